// The one main of the test programs. A folder's test files make one program; ctest runs each file in a
// process of its own by naming it (--test-file=report_print_test.cpp), so that a file's tests still meet
// no other file's tests at run time.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace {

const char kFileOption[] = "--test-file=";

// Takes --test-file=NAME off the command line; empty when it is not there.
QString takeFileOption(int &argc, char **argv)
{
    QString file;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], kFileOption, sizeof kFileOption - 1) == 0)
            file = QString::fromLocal8Bit(argv[i] + sizeof kFileOption - 1);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return file;
}

// Leaves only the tests written in the named file to run (within any --gtest_filter given). False when
// the file has none, when one of its tests has the full name of a test in another file of the program,
// which no filter could tell apart, or when a test is written outside a *_test.cpp file: no ctest entry
// would run it.
bool keepOnlyTestsOf(const QString &file)
{
    const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
    QSet<QString> mine;
    QStringList others;
    bool lost = false;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite &suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo &info = *suite.GetTestInfo(t);
            const QString name = QString::fromUtf8(suite.name()) + u'.' + QString::fromUtf8(info.name());
            const QString source = QFileInfo(QString::fromUtf8(info.file())).fileName();
            if (source == file)
                mine.insert(name);
            else
                others.append(name);
            if (!source.endsWith(QLatin1String("_test.cpp"))) {
                std::fprintf(stderr, "%s is written in %s: move it to a *_test.cpp file\n", qPrintable(name),
                             qPrintable(source));
                lost = true;
            }
        }
    }
    if (lost)
        return false;
    if (mine.isEmpty()) {
        std::fprintf(stderr, "No tests of %s in this program\n", qPrintable(file));
        return false;
    }
    bool clash = false;
    for (const QString &name : others) {
        if (mine.contains(name)) {
            std::fprintf(stderr, "%s of %s is also a test of another file of this program: rename one\n",
                         qPrintable(name), qPrintable(file));
            clash = true;
        }
    }
    if (clash)
        return false;
    if (!others.isEmpty()) {
        QString filter = QString::fromStdString(GTEST_FLAG_GET(filter));
        filter += filter.contains(u'-') ? u':' : u'-';
        filter += others.join(u':');
        GTEST_FLAG_SET(filter, filter.toStdString());
    }
    return true;
}

// What a test measures of drawn text depends on the fonts: the tests see those scripts/setup installs and
// no others (fonts.conf beside this file).
void useSetupFonts()
{
    for (const char *font : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"}) {
        if (!QFile::exists(QString::fromLatin1(font))) {
            std::fprintf(stderr, "%s is missing (scripts/setup installs it): drawn text takes other fonts\n",
                         font);
            return;
        }
    }
    qputenv("FONTCONFIG_FILE", TNK_TEST_SOURCE_DIR "/support/fonts.conf");
}

// The process's working folder and its XDG configuration and runtime folders, all inside own.
bool ownFolders(const QTemporaryDir &own)
{
    const QString work = own.filePath(QStringLiteral("work"));
    const QString config = own.filePath(QStringLiteral("config"));
    const QString runtime = own.filePath(QStringLiteral("runtime"));
    const bool made = own.isValid() && QDir().mkpath(work) && QDir().mkpath(config) &&
                      QDir().mkpath(runtime) &&
                      QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner) &&
                      QDir::setCurrent(work);
    if (!made) {
        std::fprintf(stderr, "no folders of its own under %s\n", qPrintable(own.path()));
        return false;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    useSetupFonts();
    // No test may touch the operator's own program folder.
    QTemporaryDir home;
    qputenv("TARNWICK_HOME", home.path().toUtf8());
    // Nor the build folder it starts in, Qt's settings in the user's folder (the file dialog's last
    // folder) or the shared runtime folder (the CW link's socket): what a test leaves in them, a grid's
    // layout written beside the program among others, would meet the next run or a test beside it.
    QTemporaryDir own;
    if (!ownFolders(own))
        return 1;
    const QString file = takeFileOption(argc, argv);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!file.isEmpty() && !keepOnlyTestsOf(file))
        return 1;
    return RUN_ALL_TESTS();
}

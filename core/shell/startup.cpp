#include "core/shell/startup.h"
#include "core/shell/window_probe.h"

#include "core/base/process_exit.h"

#include "core/base/connection_string_text.h"
#include "core/base/delivered_files.h"
#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/file_replace.h"
#include "core/seams/logview_seam.h"
#include "core/seams/qsl_seam.h"
#include "core/seams/qso_seam.h"
#include "core/seams/stats_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/help_viewer.h"
#include "core/widgets/messages.h"
#include "core/widgets/splash_screen.h"
#include "platform/instance/single_instance.h"
#include "platform/jet/jet_types.h"
#include "platform/profile/profile_file.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

TStartupServices defaultServices()
{
    TStartupServices s;
    const auto opened = [](const QString &, bool) { return true; };
    s.OpenStatDB = opened;
    s.OpenCtryDB = opened;
    s.OpenLogDB = opened;
    s.DisconnectLogDB = [] {};
    s.SetCtryLanguage = [](const QString &) {};
    s.LoadCurrentMyQTH = [] { return true; };
    s.LogConnectionString = [] { return QString(); };
    s.RecreateBandModeLists = [] {};
    s.FreeReferenceLists = [] {};
    s.StartInternetStatusCheck = [] {};
    s.ContinueWizard = [](qintptr) {};
    s.FatalError = [](const QString &detail) {
        ShowMessageBox(ProgramValues().MainWindowHandle,
                       {TMsgBox::Critical, QStringLiteral("Fatal Error"), detail, TMsgBox::Ok, TMsgBox::Ok});
        ProcessExit(999);
    };
    return s;
}

QString &rememberedDataSource()
{
    static QString source;
    return source;
}

// Exceptions that no window handles end here instead of ending the program.
class TTNKApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const TFatalExit &) {
            return false; // the fatal message was shown and the event loop told to end
        } catch (...) {
            ShowProgramException(std::current_exception());
            return false;
        }
    }
};

// For tests of the real program: TARNWICK_CLOSE_AFTER_START makes it print the status line once the
// start-up is done (and save a picture of the main window to TARNWICK_SCREENSHOT, when set), then close
// its main window as the close box would.
void closeAfterStartWhenAsked(TMainForm *main)
{
    if (!qEnvironmentVariableIsSet("TARNWICK_CLOSE_AFTER_START"))
        return;
    QObject::connect(main, &TMainForm::Started, main, [main] {
        QTimer::singleShot(0, main, [main] {
            const QString picture = qEnvironmentVariable("TARNWICK_SCREENSHOT");
            if (!picture.isEmpty())
                main->grab().save(picture);
            std::fprintf(stdout, "TARNWICK started: %s\n", qUtf8Printable(main->StatusLine()->text()));
            std::fflush(stdout);
            main->close();
        });
    });
}

// For tests of the real program: TARNWICK_TEST_ANSWERS answers every message box with its default
// button and cancels every file dialog, printing what was asked.
void answerQuestionsWhenAsked()
{
    if (!qEnvironmentVariableIsSet("TARNWICK_TEST_ANSWERS"))
        return;
    DialogPresenter().ShowMessageBox = [](QWidget *, const TMessageBoxRequest &request) {
        std::fprintf(stdout, "TARNWICK message: %s\n", qUtf8Printable(request.text));
        std::fflush(stdout);
        if (request.defaultButton != TMsgBox::NoButton)
            return request.defaultButton;
        return (request.buttons & TMsgBox::Ok) ? TMsgBox::Ok : TMsgBox::Cancel;
    };
    DialogPresenter().ChooseFileName = [](QWidget *, const QString &current, const QString &, bool,
                                          const QString &title, const QString &, const QString &) {
        std::fprintf(stdout, "TARNWICK file dialog: %s\n", qUtf8Printable(title));
        std::fflush(stdout);
        return current;
    };
}

// A program folder that cannot be written ends the start with one message naming the folder and
// why, in the language of the settings when they can be read.
bool programFolderUsable()
{
    QString reason;
    if (ProgramFolderWritable(&reason))
        return true;
    QString dictionary = ProgramDir() + QStringLiteral("TARNWIK5.MLD");
    for (const QString &delivered : DeliveredDataDirs()) {
        if (QFileInfo::exists(dictionary))
            break;
        dictionary = delivered + QStringLiteral("/TARNWIK5.MLD");
    }
    LoadDictionary(SettingsIni().ReadInteger(QStringLiteral("COMMON"), QStringLiteral("Language"), -1),
                   dictionary);
    try {
        StartupServices().FatalError(FormatPattern(
            TranslateText(QStringLiteral("Der Programmordner %s kann nicht beschrieben werden: %s")),
            {QDir::toNativeSeparators(ProgramDir()), reason}));
    } catch (const TFatalExit &) {
        // the message was shown; the caller ends the start
    }
    return false;
}

// The end of the program, in an order in which no object outlives one it uses: the windows, then the
// objects of the subsystems above core, then the data module, the help viewer, the dictionary and
// last the settings file. Everything here is gone before the static objects of the libraries below.
void releaseProcessObjects()
{
    RemoveHtmlHelpViewer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        windows.append(window);
    for (const QPointer<QWidget> &window : windows)
        delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RunProcessEndReleases();
    ResetDBForm();
    UnloadDictionary();
    ResetSettingsIni();
}

} // namespace

TStartupServices &StartupServices()
{
    static TStartupServices services = defaultServices();
    return services;
}

void ResetStartupServices()
{
    StartupServices() = defaultServices();
}

void ShowProgramException(std::exception_ptr error, const QString &step)
{
    if (!error)
        return;
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const tnk::profile::WriteError &e) {
        // which file, and why in the system's words ("No space left on device")
        text = FormatPattern(TranslateText(QStringLiteral("Die Datei %s kann nicht geschrieben werden: %s")),
                             {QDir::toNativeSeparators(e.FileName()), e.Reason()});
    } catch (const tnk::jet::DbError &e) {
        // The engine's words alone ("database is locked") say neither which database nor what failed.
        const QString file = e.fileName().isEmpty() ? TranslateText(QStringLiteral("unbekannt"))
                                                    : QDir::toNativeSeparators(e.fileName());
        text = step.isEmpty()
                   ? FormatPattern(TranslateText(QStringLiteral("Datenbank %s: %s")), {file, e.message()})
                   : FormatPattern(TranslateText(QStringLiteral("Datenbank %s, Schritt \"%s\": %s")),
                                   {file, TranslateText(step), e.message()});
    } catch (const TNKException &e) {
        text = e.Message();
    } catch (const TNKInputError &e) {
        text = e.Message();
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unbekannter Fehler");
    }
    ShowErrorMessage(text, ProgramValues().MainWindowHandle);
}

void CheckDatabaseChanged()
{
    TStartupServices &db = StartupServices();
    const QString source = GetConnStrValue(QStringLiteral("Data Source"), db.LogConnectionString()).left(80);
    QString &remembered = rememberedDataSource();
    if (!remembered.isNull() && remembered.compare(source, Qt::CaseInsensitive) == 0)
        return;
    db.RecreateBandModeLists();
    StatsSeam().FreeSTCheckStatList();
    if (!db.LoadCurrentMyQTH()) {
        ShowInfoMessage(TranslateText(QStringLiteral("NEEDMYCONDS")), ProgramValues().MainWindowHandle);
        QsoSeam().EditOwnStationConditions();
    }
    StatsSeam().ReloadSTCheckStatList();
    remembered = source.isNull() ? QStringLiteral("") : source;
}

void ResetCheckDatabaseChanged()
{
    rememberedDataSource() = QString();
}

TProgramStart::TProgramStart() = default;
TProgramStart::~TProgramStart() = default;
TProgramStart::TProgramStart(TProgramStart &&) noexcept = default;

TProgramStart StartProgram(const QString &instanceKey)
{
    TProgramStart start;
    const QString key = instanceKey.isEmpty() ? tnk::instance::SingleInstance::keyForProgram(
                                                    QCoreApplication::applicationFilePath(), ProgramDir())
                                              : instanceKey;
    start.instance = std::make_unique<tnk::instance::SingleInstance>(key);
    if (!start.instance->tryAcquire()) {
        start.anotherInstanceRuns = true;
        return start;
    }
    QApplication::setApplicationName(QStringLiteral("TARNWICK V5"));
    QApplication::setWindowIcon(QIcon(ProgramPicture()));
    answerQuestionsWhenAsked();
    StartWindowProbeWhenAsked(qApp);
    if (!programFolderUsable()) {
        start.folderUnusable = true;
        return start;
    }
    RemoveProgramFolderLeftovers(ProgramDir());
    InstallHtmlHelpViewer();

    auto *main = new TMainForm();
    main->setAttribute(Qt::WA_DeleteOnClose);
    start.mainForm = main;
    QObject::connect(start.instance.get(), &tnk::instance::SingleInstance::activationRequested, main,
                     [main] { tnk::instance::bringWindowForward(main); });
    // The program ends with its main window, also when a free window stays open.
    QObject::connect(main, &QObject::destroyed, qApp, &QCoreApplication::quit);
    LogviewSeam().CreateStyledefDM();
    main->SetCommandsEnabled(false);
    main->show();
    ShowSplashScreen();
    QApplication::processEvents();
    QslSeam().CreateQSLInfo();
    tnk::messages::post(main, MsgProgramCommand, 2, 0);
    return start;
}

int RunTarnwick(int argc, char **argv)
{
    TTNKApplication app(argc, argv);
    // A fatal end leaves the event loop instead of the process, so that everything is released in
    // order on the way out.
    int fatalCode = 0;
    ProcessExitHook() = [&fatalCode](int code) {
        fatalCode = code;
        QCoreApplication::exit(code);
    };
    int code = 0;
    try {
        TProgramStart start = StartProgram();
        if (!start.anotherInstanceRuns && !start.folderUnusable && fatalCode == 0) {
            closeAfterStartWhenAsked(start.mainForm);
            code = app.exec();
        }
    } catch (const TFatalExit &) {
        // ended before the event loop ran; the code is taken below
    }
    releaseProcessObjects();
    ProcessExitHook() = nullptr;
    return fatalCode != 0 ? fatalCode : code;
}

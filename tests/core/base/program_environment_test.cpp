/*
 * Checks where the program folder is found, how simulated time replaces the clock, how help topics
 * reach a viewer and what the exception types carry. The folder tests change environment
 * variables, and the clock and help tests set process-wide switches, so each one undoes its change
 * before it ends. The folder is looked up anew on each call, which lets one test walk through the
 * possible places.
 */
#include "core/base/exceptions.h"
#include "core/base/program_environment.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using tnk::test::TempHome;

namespace {

// Remembers one environment variable and restores it at the end of the scope, removing it again if
// it was not set before.
class EnvGuard {
public:
    explicit EnvGuard(const char *name)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name))
    {
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    // Keeps the pointer, not a copy, so the name must outlive the guard; the string literals used
    // here do.
    const char *m_name;
    bool m_had;
    QByteArray m_value;
};

} // namespace

TEST(ProgramDir, FollowsTheEnvironmentAndCreatesTheFolder)
{
    // Declared before TempHome, so the guards are destroyed after it and have the last word on the
    // variables.
    EnvGuard home("HOME"), xdg("XDG_DATA_HOME"), tarnwick("TARNWICK_HOME");
    TempHome temp;
    EXPECT_EQ(ProgramDir(), QDir(temp.path()).absolutePath() + "/");

    qputenv("TARNWICK_HOME", temp.file("nested/home").toUtf8());
    EXPECT_EQ(ProgramDir(), temp.file("nested/home") + "/");
    EXPECT_TRUE(QFileInfo(temp.file("nested/home")).isDir());

    // With TARNWICK_HOME gone the folder comes from XDG_DATA_HOME, and with that gone too from
    // .local/share below HOME. A subfolder named tarnwick is added in these two cases, but not to
    // TARNWICK_HOME.
    qunsetenv("TARNWICK_HOME");
    qputenv("XDG_DATA_HOME", temp.file("xdg").toUtf8());
    EXPECT_EQ(ProgramDir(), temp.file("xdg/tarnwick/"));
    EXPECT_TRUE(QFileInfo(temp.file("xdg/tarnwick")).isDir());

    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", temp.file("user").toUtf8());
    EXPECT_EQ(ProgramDir(), temp.file("user/.local/share/tarnwick/"));
    EXPECT_TRUE(QFileInfo(temp.file("user/.local/share/tarnwick")).isDir());
}

TEST(Clock, SimulatedTimeWhileTheSwitchIsOn)
{
    const QDateTime simulated(QDate(2000, 1, 1), QTime(12, 0));
    DateTimeSimulation().Value = simulated;
    DateTimeSimulation().Active = true;
    EXPECT_EQ(CurrentDateTime(), simulated);
    DateTimeSimulation().Active = false;
    // The real time cannot be compared with a fixed value, so the result is held between two
    // readings taken around the call. The simulated Value is still stored but no longer counts.
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = CurrentDateTime();
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentDateTime());
}

TEST(HelpTopic, GoesToTheRegisteredViewerAndIsSilentWithout)
{
    ShowHelpTopic("Features/Date and Time Simulation.htm"); // no viewer: nothing happens
    QStringList shown;
    // The hook refers to the local list, so it has to be taken out again before the test returns.
    SetHelpViewerHook([&](const QString &topic) { shown << topic; });
    ShowHelpTopic("Features/Date and Time Simulation.htm");
    SetHelpViewerHook(nullptr);
    ShowHelpTopic("ignored.htm");
    EXPECT_EQ(shown, QStringList{"Features/Date and Time Simulation.htm"});
}

TEST(Exceptions, CarryTheirMessage)
{
    try {
        throw TNKInputError(QString::fromUtf8("Feld darf nicht leer sein – QRG"));
    } catch (const TNKException &) {
        FAIL() << "an input error is no internal error";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromStdString(e.what()), QString::fromUtf8("Feld darf nicht leer sein – QRG"));
        // The cast is valid because the object thrown above is a TNKInputError. The dash in the
        // text shows that what() carries UTF-8.
        EXPECT_EQ(static_cast<const TNKInputError &>(e).Message(),
                  QString::fromUtf8("Feld darf nicht leer sein – QRG"));
    }
    EXPECT_EQ(TNKException("Database may be corrupted").Message(), "Database may be corrupted");
}

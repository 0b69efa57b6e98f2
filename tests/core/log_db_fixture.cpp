/*
 * Prepares and clears the surroundings of the data module's tests. SetUp resets global state,
 * creates a temporary home and installs hooks that record message boxes and exit codes, and a test
 * may then open a log database in that home. TearDown undoes this, with the home going last.
 */
#include "log_db_fixture.h"

#include "core/log_schema.h"
#include "core/settings_file.h"
#include "core/startup.h"
#include "core/stat_schema.h"
#include "core/stored_queries.h"

#include <QDialog>

namespace tnk::test {

void CreateLogFile(const QString &fileName, bool withQueries)
{
    CreateNewLogDatabase(fileName);
    if (!withQueries)
        return;
    TZDQ_ADOConnection connection;
    connection.SetDatabase(fileName);
    connection.Open();
    QStringList errors;
    // A failed assertion leaves only this function, so the calling test carries on after the
    // failure is recorded.
    ASSERT_TRUE(CreateLogStoredQueries(connection, &errors)) << errors.join(u'\n').toStdString();
}

void DataModuleTest::SetUp()
{
    home = std::make_unique<TempHome>();
    ResetSettingsIni();
    ResetDBForm();
    ResetCheckDatabaseChanged();
    logFile = home->file(QStringLiteral("TKLOG.MDB"));
    statFile = home->file(QStringLiteral("DEZOZIV.MDB"));
    m_hooks = std::make_unique<TDialogHookScope>(
        [this](const TMessageBoxRequest &request) {
            boxes.push_back(request);
            // Queued answers are used up in order. Once the queue is empty, each further box gets
            // defaultAnswer.
            if (!answers.empty()) {
                const QMessageBox::StandardButton answer = answers.front();
                answers.pop_front();
                return answer;
            }
            return defaultAnswer;
        },
        [this](QDialog &dialog) { return onModal ? onModal(dialog) : int(QDialog::Rejected); });
    ProcessExitHook() = [this](int code) { exitCodes.push_back(code); };
}

void DataModuleTest::TearDown()
{
    // The data module goes before the home, since its databases are files in that folder.
    ResetDBForm();
    ProcessExitHook() = nullptr;
    LogDBUpgradeHook() = nullptr;
    CompactWizardHook() = nullptr;
    DatabaseEngineCheckHook() = nullptr;
    m_hooks.reset();
    ResetSettingsIni();
    home.reset();
}

void DataModuleTest::OpenFixtureLog(bool withStatDB)
{
    CreateLogFile(logFile);
    if (withStatDB)
        CreateNewStatDatabase(statFile);
    TdbformP &module = DBForm();
    // Only the log connection is set up here. A statistics database is created when asked for, but
    // left unopened.
    module.MTNKDB->SetDatabase(logFile);
    module.Connect();
}

void DataModuleTest::Exec(const QString &sql)
{
    MainConnection().Execute(sql);
}

QVariant DataModuleTest::Scalar(const QString &sql)
{
    return MainConnection().Scalar(sql);
}

QStringList DataModuleTest::boxTexts() const
{
    QStringList texts;
    for (const TMessageBoxRequest &box : boxes)
        texts.append(box.text);
    return texts;
}

} // namespace tnk::test

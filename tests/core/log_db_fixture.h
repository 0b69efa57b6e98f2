#pragma once

// Databases of the data module's tests: a log database with its schema, seed rows and stored
// queries, a statistics database, and the data module on them. Message boxes and dialogs are answered
// and recorded, the process exit is recorded instead of taken.

#include "core/data_module.h"
#include "core/dialog_hooks.h"
#include "support/test_support.h"

#include <QMessageBox>
#include <QStringList>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace tnk::test {

// A new log database file with schema, seeds and (optionally) every stored query.
void CreateLogFile(const QString &fileName, bool withQueries = true);

class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates TKLOG.MDB in the program folder (and DEZOZIV.MDB when asked) and connects the module's
    // log connection to it (Connect, as the opening does).
    void OpenFixtureLog(bool withStatDB = false);
    // Runs one statement on the module's log connection.
    void Exec(const QString &sql);
    QVariant Scalar(const QString &sql);

    std::unique_ptr<TempHome> home;
    QString logFile;
    QString statFile;

    // Boxes shown so far; the next answers come from `answers`, then `defaultAnswer`.
    std::vector<TMessageBoxRequest> boxes;
    std::deque<QMessageBox::StandardButton> answers;
    QMessageBox::StandardButton defaultAnswer = QMessageBox::Ok;
    // Answers a modal dialog (Rejected when unset).
    std::function<int(QDialog &)> onModal;
    // Exit codes the program would have ended with.
    std::vector<int> exitCodes;

    QStringList boxTexts() const;

private:
    std::unique_ptr<TDialogHookScope> m_hooks;
};

} // namespace tnk::test

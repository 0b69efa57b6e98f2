#pragma once

#include "core/dialog_hooks.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// A fresh program folder and settings file per test; message boxes are answered and recorded
// instead of shown, modal dialogs are answered by `onModal` (Cancel when unset).
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The texts of the message boxes shown so far.
    QStringList boxes;
    QMessageBox::StandardButton boxAnswer = QMessageBox::Ok;
    std::function<int(QDialog &)> onModal;

    std::unique_ptr<tnk::test::TempHome> home;

private:
    std::unique_ptr<TDialogHookScope> m_hooks;
};

// Runs the event loop until the condition holds or the time is up.
template <class F> bool waitFor(F condition, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

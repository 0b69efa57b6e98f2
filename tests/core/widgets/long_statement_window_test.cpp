// The window of a statement that runs long, driven as the operator does: it opens after a second with
// what runs and for how long, its Cancel ends the statement, and the error says it was cancelled.

#include "core/widgets/long_statement_window.h"
#include "platform/dataset/dataset.h"
#include "platform/jet/bounded_statements.h"
#include "support/test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(LongStatementWindow, CancelEndsARecursiveQueryAndTheWindowGoes)
{
    tnk::test::TempHome home;
    tnk::jet::Connection db;
    db.open(home.file(QStringLiteral("log.mdb")), tnk::jet::OpenMode::CreateNew);
    InstallLongStatementWindow();

    tnk::dataset::TDataSet data;
    data.SetConnection(&db);
    data.SetSQL(QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                               "SELECT Count(*) FROM r"));
    data.SetBounded(QStringLiteral("Bericht Rekursion"));

    QElapsedTimer running, sinceCancel;
    QString shown;
    qint64 openedAfter = -1;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        auto *window = qApp->findChild<QProgressDialog *>(QStringLiteral("LongStatementProgress"));
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!window && w->objectName() == QLatin1String("LongStatementProgress"))
                window = qobject_cast<QProgressDialog *>(w);
        if (!window || !window->isVisible() || sinceCancel.isValid())
            return;
        if (openedAfter < 0)
            openedAfter = running.elapsed();
        shown = window->labelText();
        // The operator reads it for a moment, then presses Cancel.
        if (running.elapsed() - openedAfter < 300)
            return;
        auto *cancel = window->findChild<QPushButton *>();
        ASSERT_TRUE(cancel);
        sinceCancel.start();
        cancel->click();
    });
    operatorHand.start(20);
    running.start();
    try {
        data.Open();
        FAIL() << "the statement ended by itself";
    } catch (const tnk::jet::StatementStopped &e) {
        EXPECT_EQ(e.reason(), tnk::jet::StatementStop::Cancelled);
        EXPECT_EQ(e.message(), QStringLiteral("Die Abfrage wurde abgebrochen."));
    }
    operatorHand.stop();
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), 2000);
    EXPECT_GE(openedAfter, 900);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Bericht Rekursion\nDie Abfrage läuft seit ")))
        << shown.toStdString();
    QApplication::processEvents();
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == QLatin1String("LongStatementProgress") && w->isVisible());
    tnk::jet::LongStatementProgress() = {};
}

} // namespace

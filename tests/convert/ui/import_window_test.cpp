#include "convert/convert_fixture.h"
#include "convert/ui/convert_services.h"
#include "convert/ui/import_progress_window.h"
#include "core/base/dialog_hooks.h"
#include "core/seams/convert_seam.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class ImportWindow : public ConvertTest {
protected:
    void TearDown() override
    {
        DialogPresenter().ChooseFileName = nullptr;
        ResetConvertSeam();
        ConvertTest::TearDown();
    }

    QString WriteFile(int records)
    {
        QByteArray adif = "ADIF export\r\n<EOH>\r\n";
        for (int i = 1; i <= records; ++i)
            adif += AdifRecord(QStringLiteral("DL%1A").arg(i), "20240301", "1000");
        const QString file = home->file("log.adi");
        home->writeFile("log.adi", adif);
        return file;
    }
};

TEST_F(ImportWindow, CancelStopsReadingAndKeepsCompleteQSOs)
{
    auto reader = std::make_unique<TConvADIF>();
    reader->InputFile = WriteFile(300);
    TImportProgressWindow window(std::move(reader));
    window.show();
    QWidget *modal = nullptr;
    QObject::connect(&window, &TImportProgressWindow::RecordShown, [&](int record) {
        modal = QApplication::activeModalWidget();
        if (record == 150)
            window.findChild<QPushButton *>("ConvCancelBtn")->click();
    });
    window.Run();
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 150);
    EXPECT_EQ(modal, &window); // no other window takes input during the run
    EXPECT_EQ(window.findChild<QLabel *>("ConvRecordLabel")->text(), "150");
    EXPECT_EQ(window.findChild<QLabel *>("ConvCallLabel")->text(), "DL150A");
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK WHERE L_CALLID NOT IN (SELECT C_CALLID FROM CALLBOOK) "
                  "OR L_QTHID NOT IN (SELECT P_QTHID FROM PQTH)"),
              0);
    EXPECT_EQ(Int("SELECT Count(*) FROM CALLBOOK"), 150);
    EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
    EXPECT_FALSE(window.findChild<QPushButton *>("ConvCancelBtn")->isEnabled());
    EXPECT_TRUE(window.findChild<QPushButton *>("ConvCloseBtn")->isEnabled());
    EXPECT_TRUE(window.findChild<QLabel *>("ConvSummaryLabel")->text().contains("gespeichert: 150"));
}

TEST_F(ImportWindow, TheImportCommandAsksForAFileAndShowsTheRun)
{
    RegisterConvertServices();
    const QString file = WriteFile(3);
    DialogPresenter().ChooseFileName = [&](QWidget *, const QString &, const QString &, bool, const QString &,
                                           const QString &) { return file; };
    home->writeFile(
        "log.adi", "<EOH>" + AdifRecord("DL1A", "20240301", "1000") + AdifRecord("DL1A", "20240301", "1000") +
                       AdifRecord("DL2A", "20240301", "1000", "20m", "FT8", AdifField("COUNTRY", "x")) +
                       AdifRecord("DL3A", "20240301", "1000", "20m", "QQQ"));
    ConvertSeam().RunImportWizard(TConvertSeam::ImportKind::Adif);
    QPointer<TImportProgressWindow> window;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<TImportProgressWindow *>(w))
            window = found;
    ASSERT_TRUE(window);
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 2);
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK WHERE L_MyQTHID = 1 AND L_MyCondID = 2 AND L_MyEventID = 3"),
              2);
    // The records not stored, then the rejections by reason and the fields the log has no place for.
    const QStringList lines = window->findChild<QPlainTextEdit *>("ConvErrorList")->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("DUPCALL: DL1A"));
    EXPECT_TRUE(lines[1].startsWith("Invalid Mode: DL3A"));
    EXPECT_EQ(lines[2], "Abgewiesen (Invalid Mode): 1");
    EXPECT_EQ(lines[3], "Gelesen, nicht gespeichert: COUNTRY (1)");
    EXPECT_EQ(window->findChild<QLabel *>("ConvSummaryLabel")->text(),
              "Gelesen: 4, gespeichert: 2, doppelt: 1, abgewiesen: 1");
    window->findChild<QPushButton *>("ConvCloseBtn")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_FALSE(ConvUtilExists());
}

} // namespace

// "Send DX" of the DX-cluster window beside an open QSO entry window proposes its frequency and call.

#include "qso/qso_entry_fixture.h"
#include "support/widget_probe.h"

#include "cluster/ui/telnet_server_forms.h"
#include "qso/ui/qso_edit.h"

#include <QInputDialog>
#include <QPushButton>

namespace {

class DXSpotProposal : public QsoEntryTest {
protected:
    void TearDown() override
    {
        delete QSOEditWindow();
        QsoEntryTest::TearDown();
    }
};

TEST_F(DXSpotProposal, QSOWindowsFrequencyAndCall)
{
    TDXCServerForm window;
    QStringList proposed;
    TDialogHookScope modal({}, [&](QDialog &d) {
        if (auto *box = qobject_cast<QInputDialog *>(&d))
            proposed << box->textValue();
        return int(QDialog::Rejected);
    });
    window.InputEdit()->setText(QStringLiteral("typed"));
    tnk::test::control<QPushButton>(&window, "SendDXBtn")->click();

    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *qso = QSOEditWindow();
    ASSERT_NE(qso, nullptr);
    tnk::test::control<QLineEdit>(qso, "LQRGEdit")->setText(QStringLiteral(" 14025,5 "));
    tnk::test::control<QLineEdit>(qso, "LCallEdit")->setText(QStringLiteral("DL1ABC "));
    tnk::test::control<QPushButton>(&window, "SendDXBtn")->click();
    EXPECT_EQ(proposed, QStringList({"typed", "14025.5 DL1ABC"}));
}

} // namespace

#include "qsl_manager_fixture.h"
#include "qso_entry_fixture.h"
#include "support/widget_probe.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/outside/internet_status.h"
#include "core/outside/secret_store.h"
#include "core/seams/qsl_seam.h"
#include "qsl/internet_qsl_manager.h"
#include "qsl/qsl_manager_controller.h"
#include "qsl/ui/qsl_manager_calls_view.h"
#include "qsl/ui/qsl_manager_options.h"
#include "qsl/ui/qsl_manager_window.h"
#include "qsl/ui/qsl_services.h"
#include "qso/ui/qso_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tnk::test;

namespace {

class QSLManagerWindowTest : public QsoEntryTest {
protected:
    void SetUp() override
    {
        QsoEntryTest::SetUp();
        ResetSecretStore(std::make_unique<TSecretStore>(std::make_unique<MemoryKeyStore>(&keyStore)));
        ResetQSLManagerState();
        ResetQslSeam();
        RegisterQslServices();
        SetInternetProbe([] { return true; });
        InternetStatus().State = 1;
    }
    void TearDown() override
    {
        delete QSLManagerWindow();
        delete QSLManagerCallsView();
        delete QSOEditWindow();
        ResetQSLManagerState();
        ResetQslSeam();
        SetInternetProbe({});
        InternetStatus().State = 0;
        ResetSecretStore();
        QsoEntryTest::TearDown();
    }
    // A manager list and the GoList stand-in that both know VP8XYZ.
    void LocalSources(const QString &types)
    {
        SettingsIni().WriteString("QSL_Manager", "MGRLS",
                                  WriteManagerList(home->path(), {{"VP8XYZ", "G0MGR", "bureau", "20230505"},
                                                                  {"VP8XYZ/MM", "G1MGR", "maritime", ""}}));
        ASSERT_TRUE(InstallGoList(home->path(), home->file("golist")));
        SettingsIni().WriteString("QSL_Manager", "QSLMGRType", types);
    }
    static QStringList Tree(const QTreeWidget *tree)
    {
        QStringList rows;
        for (int g = 0; g < tree->topLevelItemCount(); ++g) {
            const QTreeWidgetItem *group = tree->topLevelItem(g);
            rows << group->text(0);
            for (int c = 0; c < group->childCount(); ++c)
                rows << "  " + group->child(c)->text(0) + " " + group->child(c)->text(1);
        }
        return rows;
    }
    static void Enter(QLineEdit *edit) { KeyClick(edit, Qt::Key_Return); }

    std::map<QString, QString> keyStore;
};

TEST_F(QSLManagerWindowTest, OptionsWriteTheSourcesAndTemplatesInTheirOrder)
{
    const QString mgr = WriteManagerList(home->path(), {{"VP8XYZ", "G0MGR", "", ""}});
    SettingsIni().WriteString("QSL_Manager", "GOLISTPW", "old secret");
    {
        TQSLMOptiondialog dialog;
        // the clear password moved to the key store when read
        EXPECT_EQ(dialog.GoListPasswordEdit->text(), "old secret");
        EXPECT_TRUE(SettingsIni().ReadString("QSL_Manager", "GOLISTPW").isEmpty());
        control<QCheckBox>(&dialog, "MGRLSCheck")->setChecked(true);
        control<QCheckBox>(&dialog, "InternetCheck")->setChecked(true);
        type(control<QLineEdit>(&dialog, "MGRLSFileEdit"), mgr);
        QTreeWidget *list = control<QTreeWidget>(&dialog, "TemplateList");
        list->setCurrentItem(list->topLevelItem(2));
        control<QPushButton>(&dialog, "UpButton")->click();
        control<QPushButton>(&dialog, "UpButton")->click();
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        list->topLevelItem(1)->setCheckState(0, Qt::Checked);
        list->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
        type(control<QLineEdit>(&dialog, "GoListPasswordEdit"), "n3w pass");
        dialog.show();
        dialog.OKBtn()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(boxTexts().isEmpty());
    }
    EXPECT_EQ(SettingsIni().ReadString("QSL_Manager", "QSLMGRType"), "MGRLS,INTERNET,");
    EXPECT_EQ(SettingsIni().ReadString("QSL_Manager", "INTERNET"), "3,1,");
    EXPECT_EQ(SettingsIni().ReadString("QSL_Manager", "MGRLS"), mgr);
    EXPECT_EQ(GoListPassword(), "n3w pass");
    QFile ini(home->file("TARNWIK5.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray written = ini.readAll();
    EXPECT_FALSE(written.contains("n3w pass"));
    EXPECT_FALSE(written.contains("old secret"));

    // the ticked templates show ticked again; every template unticked keeps the list
    {
        TQSLMOptiondialog dialog;
        QTreeWidget *list = control<QTreeWidget>(&dialog, "TemplateList");
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
        EXPECT_EQ(list->topLevelItem(2)->checkState(0), Qt::Checked);
        for (int i = 0; i < 3; ++i)
            list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        dialog.show();
        dialog.OKBtn()->click();
    }
    EXPECT_EQ(SettingsIni().ReadString("QSL_Manager", "INTERNET"), "3,1,");

    // a ticked source without its file asks; No keeps the dialog open, Yes closes it
    TQSLMOptiondialog dialog;
    control<QCheckBox>(&dialog, "GoListCheck")->setChecked(true);
    type(control<QLineEdit>(&dialog, "GoListFileEdit"), home->file("none.ovl"));
    dialog.show();
    answers = {TMsgBox::No};
    dialog.OKBtn()->click();
    EXPECT_EQ(boxTexts(), QStringList{"GOLIST: " + TranslateText("NOMGRFILE")});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(SettingsIni().ReadString("QSL_Manager", "QSLMGRType"), "MGRLS,INTERNET,");
    answers = {TMsgBox::Yes};
    dialog.OKBtn()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(SettingsIni().ReadString("QSL_Manager", "QSLMGRType"), "MGRLS,GOLIST,INTERNET,");
}

TEST_F(QSLManagerWindowTest, NoSourceShowsTheOptionsFirst)
{
    SettingsIni().WriteString("QSL_Manager", "QSLMGRType", "NONE");
    int asked = 0;
    onModal = [&](QDialog &d) {
        ++asked;
        EXPECT_TRUE(control<QCheckBox>(&d, "NoneCheck")->isChecked());
        EXPECT_FALSE(control<QWidget>(&d, "SourcesPanel")->isVisibleTo(&d));
        return int(QDialog::Rejected);
    };
    QslSeam().ShowQSLManagerWindow(QString());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(QSLManagerWindow(), nullptr);

    const QString mgr = WriteManagerList(home->path(), {{"VP8XYZ", "G0MGR", "", ""}});
    onModal = [&](QDialog &d) {
        auto &options = static_cast<TQSLMOptiondialog &>(d);
        options.NoneCheck->setChecked(false);
        options.MGRLSCheck->setChecked(true);
        type(options.MGRLSFileEdit, mgr);
        options.accept();
        return options.result();
    };
    QslSeam().ShowQSLManagerWindow(QString());
    ASSERT_NE(QSLManagerWindow(), nullptr);
    EXPECT_EQ(QSLManagerWindow()->Controller().Sources.size(), 1u);
}

TEST_F(QSLManagerWindowTest, SearchShowsTheGroupsInSourceOrderAndTakesOverTheManager)
{
    TlsServer server;
    server.handler = [](const HttpRequest &) {
        return HttpReply{"200 OK", "text/html", QRZPage({{"VP8XYZ", "W9WEB", "web", "2025"}})};
    };
    UseServer(server.base());
    SettingsIni().WriteString("QSL_Manager", "INTERNET", "1,");
    LocalSources("INTERNET,GOLIST,MGRLS,");
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));

    QslSeam().ShowQSLManagerWindow(QString());
    TQSLManagerform *window = QSLManagerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    auto *call = control<QLineEdit>(window, "CallEdit");
    auto *tree = control<QTreeWidget>(window, "ResultTree");
    call->setFocus();
    type(call, "VP8XYZ/P");
    Enter(call);
    EXPECT_FALSE(call->isEnabled()); // until the web templates are done
    ASSERT_TRUE(WaitUntil([&] { return call->isEnabled(); }));
    Enter(call);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(Tree(tree), (QStringList{"MGRLS", "  VP8XYZ G0MGR", "  VP8XYZ/MM G1MGR", "GOLIST",
                                       "  VP8XYZ XX1XX", "  VP8XYZ G0ABC", "QRZ", "  VP8XYZ W9WEB"}));
    EXPECT_TRUE(tree->topLevelItem(2)->isExpanded());

    // the focused cell goes into the QSO being entered
    tree->setCurrentItem(tree->topLevelItem(0)->child(1), 1);
    control<QPushButton>(window, "TakeOverButton")->click();
    EXPECT_EQ(QSOEditWindow()->Entry().LogBook().FieldByName("L_QSL_MGR").Value().toString(), "G1MGR");

    // the callbook window's hand-over searches a new call
    QslSeam().SearchQSLManagerCall(" VP8ABC ");
    EXPECT_EQ(call->text(), "VP8ABC");
    ASSERT_TRUE(WaitUntil([&] { return call->isEnabled(); }));
    EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(QSLManagerWindowTest, StopKeepsTheCallFieldDisabledUntilTheSearchEnds)
{
    HoldingServer server;
    SettingsIni().WriteString("QSL_Manager", "URL_QRZ", server.base());
    SettingsIni().WriteString("QSL_Manager", "INTERNET", "1,");
    SettingsIni().WriteString("QSL_Manager", "QSLMGRType", "INTERNET,");
    TQSLManagerform *window = ShowQSLManagerWindow(QString());
    ASSERT_NE(window, nullptr);
    auto *call = control<QLineEdit>(window, "CallEdit");
    type(call, "VP8XYZ");
    Enter(call);
    ASSERT_TRUE(WaitUntil([&] { return !server.held.isEmpty(); }));
    control<QPushButton>(window, "StopButton")->click();
    EXPECT_FALSE(call->isEnabled());
    // a second search meanwhile is refused
    TQSLMGRList other;
    EXPECT_FALSE(window->Controller().Internet()->StartLookUp("K1ABC", other));
    ASSERT_TRUE(WaitUntil([&] { return call->isEnabled(); }));
    EXPECT_EQ(server.held.size(), 1);
}

TEST_F(QSLManagerWindowTest, CallsViewListsTheStationsOfAManager)
{
    StoreQSO(1, "VP8XYZ", 5);
    StoreQSO(2, "VP8XYZ", 5);
    StoreQSO(3, "K1ABC", 6);
    Exec("UPDATE CALLBOOK SET C_City = 'Stanley' WHERE C_CALLID = 5");
    Exec("UPDATE LOGBOOK SET L_QSL_MGR = 'G0MGR' WHERE L_QSONR IN (1, 2)");
    QslSeam().ShowQSLManagerCalls("G0MGR");
    TQSLMgrsCallViewForm *view = QSLManagerCallsView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), TranslateText("Calls of QSL - Manager :") + " G0MGR");
    ASSERT_EQ(view->Grid().VisibleCount(), 1);
    const auto *row = view->Grid().VisibleNode(0);
    EXPECT_EQ(view->Grid().NodeValue(row, view->Grid().FindColumnByField("Call")).toString(), "VP8XYZ");
    EXPECT_EQ(view->Grid().NodeValue(row, view->Grid().FindColumnByField("City")).toString(), "Stanley");
}

TEST_F(QSLManagerWindowTest, ScreenshotWithTwoGroups)
{
    LocalSources("MGRLS,GOLIST,");
    TQSLManagerform *window = ShowQSLManagerWindow(QString());
    ASSERT_NE(window, nullptr);
    window->SearchCall("VP8XYZ");
    window->resize(640, 320);
    window->show();
    QCoreApplication::processEvents();
    auto *tree = control<QTreeWidget>(window, "ResultTree");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(QDir::current().filePath("qsl_manager_window.png")));
    EXPECT_TRUE(tree->isVisible());
}

} // namespace

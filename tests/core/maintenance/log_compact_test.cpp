#include "core/maintenance/log_compact.h"
#include "core/maintenance/ui/log_compact_dialog.h"

#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/maintenance/db_backup.h"

#include "core/widgets/dialog_presenter.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace tnk::test {
namespace {

class LogCompactTest : public DataModuleTest {
protected:
    // A log file that grew and shrank again: compaction has free pages to give back.
    QString MakeGrownLog(const QString &name)
    {
        const QString file = home->file(name);
        CreateLogFile(file, false);
        tnk::jet::Connection db;
        db.open(file);
        db.beginTransaction();
        for (int n = 1; n <= 3000; ++n)
            db.execute(QStringLiteral(
                           "INSERT INTO Logbook (L_CALLID, L_CALL, L_QSONR, L_CONDID, L_BANDID, L_MODEID, "
                           "L_NOTE) VALUES (:n, 'DL1ABC', :n, 0, 5, 3, :note)"),
                       {{QStringLiteral("n"), n}, {QStringLiteral("note"), QString(200, u'n')}});
        db.execute(QStringLiteral("DELETE FROM Logbook WHERE L_QSONR > 10"));
        db.commit();
        return file;
    }

    qint64 Size(const QString &file) const { return QFileInfo(file).size(); }
    qint64 Rows(const QString &file) const
    {
        tnk::jet::Connection db;
        db.open(file);
        return db.scalar(QStringLiteral("SELECT count(*) FROM Logbook")).toLongLong();
    }
};

TEST_F(LogCompactTest, BackupNamesCutTheStemAtItsFirstDot)
{
    EXPECT_EQ(DatabaseBackupName(QStringLiteral("/log/MYLOG.MDB"), true),
              QStringLiteral("/log/MYLOG_BAK.MDB"));
    EXPECT_EQ(DatabaseBackupName(QStringLiteral("/log/MY.LOG.MDB"), true), QStringLiteral("/log/MY_BAK.MDB"));
    EXPECT_EQ(DatabaseBackupName(QStringLiteral("/log/MY.LOG.MDB"), false),
              QStringLiteral("/log/MY.LOG_BAK.MDB"));
}

TEST_F(LogCompactTest, TheCompactedFileTakesThePlaceAndTheOldOneStaysAsBak)
{
    for (const QString &name : {QStringLiteral("MYLOG.MDB"), QStringLiteral("MY.LOG.MDB")}) {
        const QString file = MakeGrownLog(name);
        const QString bak = home->file(name == QStringLiteral("MYLOG.MDB") ? QStringLiteral("MYLOG_BAK.MDB")
                                                                           : QStringLiteral("MY_BAK.MDB"));
        const QByteArray before = home->readFile(name);

        TWIZComprForm1 page;
        page.FilenameEdit()->setText(u'"' + file + u'"');
        page.FwdBtn()->click();

        EXPECT_TRUE(DBForm().LastCompactSucceeded) << name.toStdString();
        EXPECT_EQ(page.FilenameEdit()->text(), file);
        EXPECT_EQ(page.result(), wrOK);
        EXPECT_EQ(home->readFile(QFileInfo(bak).fileName()), before);
        EXPECT_LT(Size(file), before.size() / 4);
        EXPECT_EQ(Rows(file), 10);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LogCompactTest, AnOlderCopyIsDeletedOnlyWhenTheOperatorAgrees)
{
    const QString file = MakeGrownLog(QStringLiteral("MYLOG.MDB"));
    home->writeFile(QStringLiteral("MYLOG_BAK.MDB"), "older copy");
    const QByteArray before = home->readFile(QStringLiteral("MYLOG.MDB"));

    answers = {TMsgBox::No};
    EXPECT_FALSE(CompactLogDatabaseFile(file));
    EXPECT_EQ(home->readFile(QStringLiteral("MYLOG_BAK.MDB")), QByteArray("older copy"));
    EXPECT_EQ(home->readFile(QStringLiteral("MYLOG.MDB")), before);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(home->file(QStringLiteral("MYLOG_BAK.MDB"))));

    answers = {TMsgBox::Yes};
    EXPECT_TRUE(CompactLogDatabaseFile(file));
    EXPECT_EQ(home->readFile(QStringLiteral("MYLOG_BAK.MDB")), before);
}

TEST_F(LogCompactTest, AFailedSwapLeavesTheOriginalAndClearsTheFlag)
{
    const QString file = MakeGrownLog(QStringLiteral("MYLOG.MDB"));
    const QByteArray before = home->readFile(QStringLiteral("MYLOG.MDB"));
    DBForm().LastCompactSucceeded = true;
    // Another connection of the program holds the file: the swap is refused.
    TZDQ_ADOConnection holder;
    holder.SetDatabase(file);
    holder.Open();

    TWIZComprForm1 page;
    page.FilenameEdit()->setText(file);
    page.FwdBtn()->click();

    EXPECT_FALSE(DBForm().LastCompactSucceeded);
    holder.Close();
    EXPECT_EQ(home->readFile(QStringLiteral("MYLOG.MDB")), before);
    EXPECT_FALSE(QFileInfo::exists(home->file(QStringLiteral("MYLOG_BAK.MDB"))));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text,
              QStringLiteral("Die Datenbank %1 konnte nicht komprimiert werden").arg(file));
}

TEST_F(LogCompactTest, OnlyASuccessfulCompactionStartsTheCounterAgain)
{
    const QString file = MakeGrownLog(QStringLiteral("MYLOG.MDB"));
    const auto counter = [&] {
        tnk::jet::Connection db;
        db.open(file);
        return db.scalar(QStringLiteral("select Info from Version where ID = 'COMPRESSCNT'")).toString();
    };
    {
        tnk::jet::Connection db;
        db.open(file);
        db.execute(QStringLiteral("Delete from Version where ID = 'COMPRESSCNT'"));
        db.execute(QStringLiteral("Insert into Version (ID, Info) values ('COMPRESSCNT', '26')"));
    }
    ASSERT_EQ(counter(), QStringLiteral("26"));

    // Refused while another connection holds the file: the reminder must come again.
    {
        TZDQ_ADOConnection holder;
        holder.SetDatabase(file);
        holder.Open();
        EXPECT_FALSE(CompactLogDatabaseFile(file));
        holder.Close();
    }
    EXPECT_EQ(counter(), QStringLiteral("26"));

    EXPECT_TRUE(CompactLogDatabaseFile(file));
    EXPECT_EQ(counter(), QStringLiteral("0"));
    // The copy keeps the state before the compaction.
    tnk::jet::Connection bak;
    bak.open(home->file(QStringLiteral("MYLOG_BAK.MDB")));
    EXPECT_EQ(bak.scalar(QStringLiteral("select Info from Version where ID = 'COMPRESSCNT'")).toString(),
              QStringLiteral("26"));
}

TEST_F(LogCompactTest, TheBusyIndicatorEndsOnSuccessAndOnFailure)
{
    const QString file = MakeGrownLog(QStringLiteral("MYLOG.MDB"));
    std::vector<bool> busy;
    const auto record = [&](bool on) { busy.push_back(on); };
    EXPECT_TRUE(CompactLogDatabaseFile(file, nullptr, record));
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));

    QFile::remove(home->file(QStringLiteral("MYLOG_BAK.MDB")));
    TZDQ_ADOConnection holder;
    holder.SetDatabase(file);
    holder.Open();
    busy.clear();
    EXPECT_FALSE(CompactLogDatabaseFile(file, nullptr, record));
    holder.Close();
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
}

TEST_F(LogCompactTest, AMissingFileKeepsThePageOpen)
{
    TWIZComprForm1 page;
    page.FilenameEdit()->setText(home->file(QStringLiteral("NONE.MDB")));
    page.FwdBtn()->click();

    EXPECT_EQ(page.result(), wrNone);
    EXPECT_EQ(
        boxTexts(),
        QStringList{
            QStringLiteral("Die Datenbank %1 existiert nicht").arg(home->file(QStringLiteral("NONE.MDB")))});
}

// The log named in the page's file dialog by its name alone, without ".MDB", is the one compacted.
TEST_F(LogCompactTest, ALogTypedWithoutItsExtensionInTheFileDialogIsCompacted)
{
    const QString file = MakeGrownLog(QStringLiteral("MYLOG.MDB"));
    const TDialogPresenter saved = DialogPresenter();
    InstallWidgetPresenters();
    QStringList refused; // what the file dialog itself refused
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            refused << box->text();
            box->reject();
        }
    });
    watch.start(10);
    onModal = [](QDialog &dialog) {
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name)
            return int(QDialog::Rejected);
        dialog.show();
        name->setFocus();
        KeyClicks(name, QStringLiteral("MYLOG"));
        KeyClick(name, Qt::Key_Return);
        return dialog.result();
    };
    TWIZComprForm1 page;
    page.FilenameEdit()->setText(home->file(QStringLiteral("OTHER.MDB"))); // the dialog opens in its folder
    page.findChild<QToolButton *>(QStringLiteral("FilenameSearchBtn"))->click();
    EXPECT_TRUE(refused.isEmpty()) << refused.join(" | ").toStdString();
    EXPECT_EQ(page.FilenameEdit()->text(), file);
    page.FwdBtn()->click();
    EXPECT_TRUE(DBForm().LastCompactSucceeded);
    EXPECT_TRUE(QFileInfo::exists(home->file(QStringLiteral("MYLOG_BAK.MDB"))));
    DialogPresenter() = saved;
}

TEST_F(LogCompactTest, TheWizardOffersTheOpenLogAndRunsFromTheReminder)
{
    const QString file = MakeGrownLog(QStringLiteral("MYLOG.MDB"));
    LogDBState().LogDBConnectionString =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file;
    QString offered;
    onModal = [&](QDialog &dialog) {
        auto &page = static_cast<TWIZComprForm1 &>(dialog);
        offered = page.FilenameEdit()->text();
        page.FwdBtn()->click();
        return page.result();
    };

    ShowCompactWizard();

    EXPECT_EQ(offered, file);
    EXPECT_TRUE(DBForm().LastCompactSucceeded);
    EXPECT_TRUE(QFileInfo::exists(home->file(QStringLiteral("MYLOG_BAK.MDB"))));
    LogDBState().LogDBConnectionString.clear();
}

} // namespace
} // namespace tnk::test

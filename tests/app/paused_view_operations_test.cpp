// The program's own work on the log beside a view that reads as it scrolls: every operation that writes,
// changes the schema, attaches or detaches on the log connection, run with the log view paused halfway
// through a log of 1,000 QSOs (its statement stopped between two rows) and the QSO window open. Each
// completes without an error; the log then holds the tables it had and those the operation makes; the
// view reads on to its last row, no QSO lost or shown twice.
//
// Every file of the program that changes the log's schema or attaches to its connection (found in the
// sources, as the window catalogue finds its windows) has its operation in the table: a file added later
// without one fails the table's own check.

#include "program_fixture.h"
#include "window_catalogue_fixture.h"

#include "convert/adif_reader.h"
#include "convert/merge_db.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/shell/main_window.h"
#include "core/shell/menu_targets.h"
#include "core/shell/startup.h"
#include "country/info_table.h"
#include "country/info_update.h"
#include "logview/ui/grid_log_window.h"
#include "platform/grid/widgets/grid_view.h"
#include "stats/stat_conflicts.h"
#include "stats/stat_definitions.h"
#include "stats/stat_sql.h"
#include "support/user_log.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <set>

namespace {

using tnk::test::ClassNameOf;
using Answer = std::function<int(QDialog &)>;

constexpr int kQsos = 1000;

// The statements of the connection stopped between two rows.
int PausedStatements(sqlite3 *db)
{
    int paused = 0;
    for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        paused += sqlite3_stmt_busy(s) ? 1 : 0;
    return paused;
}

QStringList Sorted(QStringList names)
{
    for (QString &name : names)
        name = name.toUpper();
    names.sort();
    return names;
}

// ---- answers to the program's dialogs

int Pressed(QDialog &dialog, const char *button)
{
    dialog.show();
    auto *b = dialog.findChild<QAbstractButton *>(QString::fromLatin1(button));
    EXPECT_NE(b, nullptr) << ClassNameOf(&dialog).toStdString() << ": no " << button;
    if (b)
        QTest::mouseClick(b, Qt::LeftButton);
    return dialog.result();
}

Answer Pressing(const char *button)
{
    return [=](QDialog &dialog) { return Pressed(dialog, button); };
}

Answer ChoosingFile(const QString &path)
{
    return [=](QDialog &dialog) {
        auto &files = static_cast<QFileDialog &>(dialog);
        files.show();
        files.setDirectory(QFileInfo(path).absolutePath());
        auto *edit = files.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(edit, nullptr);
        if (!edit)
            return int(QDialog::Rejected);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QFileInfo(path).fileName());
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        return files.isVisible() ? int(QDialog::Rejected) : files.result();
    };
}

Answer Typing(const char *field, const QString &text, const char *then)
{
    return [=](QDialog &dialog) {
        dialog.show();
        auto *edit = dialog.findChild<QLineEdit *>(QString::fromLatin1(field));
        EXPECT_NE(edit, nullptr) << field;
        if (edit) {
            edit->clear();
            QTest::keyClicks(edit, text);
        }
        return Pressed(dialog, then);
    };
}

class OperationsBesideAPausedView;

struct TOperation {
    const char *what; // in the operator's words
    // The files of the sources whose work on the log connection it runs.
    QStringList sources;
    std::function<void(OperationsBesideAPausedView &)> run;
    // Tables of the log the operation makes, and those it drops, by design.
    QStringList made = {};
    QStringList dropped = {};
};

const std::vector<TOperation> &Operations();

class OperationsBesideAPausedView : public tnk::test::WindowCatalogueTest {
public:
    void SetUp() override
    {
        WindowCatalogueTest::SetUp();
        PrepareLog();
        // The log's QSOs are the user's: those of the catalogue's log make room for them.
        for (const char *table : {"LOGBOOK", "PQTH", "CALLBOOK"})
            MainConnection().Execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        tnk::test::FillUserLog(MainConnection().Jet(), kQsos, 300);
        // Opened again as the program opens a log it finds: its counters read.
        DBForm().MTNKDB->Close();
        DBForm().Connect(SettingsIni());
        ASSERT_EQ(DBForm().QSORowCount, kQsos);
        StartProgram(-1);
        onModal = [this](QDialog &dialog) {
            const QString name = ClassNameOf(&dialog);
            const auto it = m_dialogs.find(name);
            if (it == m_dialogs.end()) {
                ADD_FAILURE() << "a dialog not expected: " << name.toStdString();
                return int(QDialog::Rejected);
            }
            return it->second(dialog);
        };
    }

    // The next message boxes answered so (then OK).
    void AnswerBoxes(std::initializer_list<TMsgBox::StandardButton> given) { answers = given; }
    // A dialog of the class answered so.
    void AnswerDialog(const char *className, Answer answer)
    {
        m_dialogs[QString::fromLatin1(className)] = std::move(answer);
    }

    // A file of n QSOs not in the log.
    static QByteArray Adif(int n)
    {
        QByteArray adif = "<eoh>\n";
        for (int i = 1; i <= n; ++i) {
            const QByteArray call = "DL" + QByteArray::number(i) + "ZZZ";
            adif += "<call:" + QByteArray::number(call.size()) + ">" + call +
                    "<qso_date:8>20240305<time_on:4>" + QByteArray::number(1000 + i) +
                    "<band:3>20m<mode:2>CW<eor>\n";
        }
        return adif;
    }
    // A log of 20 QSOs of other stations, for the merge.
    QString OtherLog()
    {
        const QString file = ProgramDir() + QStringLiteral("OTHERLOG.MDB");
        if (!QFile::exists(file)) {
            tnk::test::CreateLogFile(file);
            TZDQ_ADOConnection source;
            source.SetDatabase(file);
            source.Open();
            tnk::test::FillUserLog(source.Jet(), 20, 10);
        }
        return file;
    }
    // A statement script of the operator's: a table made, written and dropped.
    QString Script()
    {
        home->writeFile(QStringLiteral("Scratch.sql"),
                        "CREATE TABLE TNK_SCRATCH (A INTEGER);\nINSERT INTO TNK_SCRATCH VALUES (1);\n"
                        "DROP TABLE TNK_SCRATCH;\n");
        return home->file(QStringLiteral("Scratch.sql"));
    }
    int newLogs = 0;
    int countryFiles = 0;
    QString LogFile() const { return logFile; }
    // Whether the operator was told that the log is a replica that cannot be sorted.
    bool ToldReplica() const { return BoxTexts().join(u'\n').contains(QStringLiteral("Replicate")); }

protected:
    TGridLogWindow *View() const
    {
        for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
            if (auto *view = qobject_cast<TGridLogWindow *>(sub->widget()))
                return view;
        return nullptr;
    }
    static QAbstractItemView *Rows(TGridLogWindow *view) { return view->GridControl()->View(); }

    // The log view opened as the operator opens it, and paged down to its middle: its statement stands
    // between two rows.
    void OpenViewPausedHalfway()
    {
        Choose("GridWindowMnu");
        TGridLogWindow *view = View();
        ASSERT_NE(view, nullptr);
        QAbstractItemView *rows = Rows(view);
        rows->setFocus();
        for (int page = 0; page < 400 && rows->currentIndex().row() < kQsos / 2; ++page)
            QTest::keyClick(rows, Qt::Key_PageDown);
        ASSERT_GE(rows->currentIndex().row(), kQsos / 2);
        ASSERT_FALSE(view->TabQuery().AllFetched());
    }

    // Pages the view down to its last row; the QSO numbers of its rows.
    std::vector<qint64> ReadViewToItsEnd()
    {
        TGridLogWindow *view = View();
        if (!view) { // closed with the log, and not brought back with the desktop
            Choose("GridWindowMnu");
            view = View();
        }
        EXPECT_NE(view, nullptr);
        if (!view)
            return {};
        tnk::dataset::TDataSet &rows = view->TabQuery();
        QAbstractItemView *shown = Rows(view);
        shown->setFocus();
        // From the first row (a view opened again at its QSO has the rows above it still to come).
        QTest::keyClick(shown, Qt::Key_Home, Qt::ControlModifier);
        const auto atEnd = [&] { return shown->currentIndex().row() == shown->model()->rowCount() - 1; };
        for (int page = 0; page < 2000 && !atEnd(); ++page)
            QTest::keyClick(shown, Qt::Key_PageDown);
        EXPECT_TRUE(atEnd());
        EXPECT_EQ(rows.FetchedCount(), shown->model()->rowCount());
        const tnk::dataset::TField *key = rows.FindField(QStringLiteral("L_QSONR"));
        EXPECT_NE(key, nullptr);
        std::vector<qint64> numbers;
        for (int r = 0; key && r < rows.FetchedCount(); ++r)
            numbers.push_back(rows.RowValue(r, key->Index()).toLongLong());
        return numbers;
    }

    std::set<qint64> LogQSONumbers()
    {
        std::set<qint64> numbers;
        tnk::jet::Query q = MainConnection().OpenQuery(QStringLiteral("SELECT L_QSONR FROM LOGBOOK"));
        while (q.next())
            numbers.insert(q.value(0).toLongLong());
        return numbers;
    }

    std::map<QString, Answer> m_dialogs;
};

const std::vector<TOperation> &Operations()
{
    using T = OperationsBesideAPausedView;
    static const std::vector<TOperation> operations = {
        {"Ansicht › Kreuztabelle (the sort's check with its write test, the cross table)",
         {"core/db/qso_sort.cpp"},
         [](T &t) {
             t.AnswerDialog(
                 "QFileDialog",
                 ChoosingFile(ProgramDir() + QStringLiteral("Reports/Pivot Tables/DXCC pro Band.PVT")));
             t.Choose("Kreuztabelle1");
             EXPECT_NE(t.OpenWindowOf(QStringLiteral("TPivotWindow")), nullptr);
             EXPECT_FALSE(t.ToldReplica());
         }},
        {"the date and time sort (the menu's own closes the windows first)",
         {"core/db/qso_sort.cpp"},
         [](T &t) {
             t.AnswerBoxes({TMsgBox::Yes, TMsgBox::Yes, TMsgBox::Ok});
             MenuTargets().SortLogbookByDateTime();
             EXPECT_FALSE(t.ToldReplica());
             EXPECT_EQ(MainConnection().Scalar("SELECT Info FROM Version WHERE ID = 'Sortcount'").toInt(),
                       kQsos);
         }},
        {"Werkzeuge › Re-Sequence QSOs",
         {"core/db/qso_sort.cpp"},
         [](T &t) {
             t.AnswerBoxes({TMsgBox::Yes});
             t.Choose("ResequenceQSOs1");
         }},
        {"Werkzeuge › For Experts only › Execute SQL Script (a table made, written and dropped)",
         {"core/db/sql_script.cpp"},
         [](T &t) {
             t.AnswerDialog("QFileDialog", ChoosingFile(t.Script()));
             t.Choose("ExecuteSQLScript1");
             EXPECT_TRUE(t.BoxTexts().join(u'\n').contains(QStringLiteral("successfully executed")))
                 << t.BoxTexts().join(u'\n').toStdString();
         }},
        {"Datei › Neue Logbuch-DB erstellen, twice (with the band and mode groups rebuilt)",
         {"core/maintenance/new_log_database.cpp", "country/report_groups.cpp"},
         [](T &t) {
             for (int i = 0; i < 2; ++i) {
                 const QString name = QStringLiteral("NEW%1").arg(++t.newLogs);
                 t.AnswerDialog("TWizardCreateDB1", Typing("FilenameEdit", name, "FwdBtn"));
                 t.AnswerDialog("TWizardCreateDB2", [](QDialog &page) {
                     page.show();
                     QTest::mouseClick(page.findChild<QCheckBox *>(QStringLiteral("BandCheck")),
                                       Qt::LeftButton, {}, QPoint(6, 6));
                     return Pressed(page, "FwdBtn");
                 });
                 t.Choose("NewDBMnu");
                 EXPECT_TRUE(
                     QFile::exists(ProgramDir() + QStringLiteral("DB/") + name + QStringLiteral(".MDB")));
             }
         }},
        {"a statistic's key table made and dropped (as its definition is saved and changed)",
         {"stats/stat_sql.cpp"},
         [](T &) {
             EXPECT_TRUE(CreateStatKeyTable(MainConnection(), QStringLiteral("TNK_KEYS"), false));
             EXPECT_TRUE(DropStatKeyTable(MainConnection(), QStringLiteral("TNK_KEYS")));
         }},
        {"New Functions › Award Administration, \"My DXCC\" picked (its work table)",
         {"stats/award_helper.cpp"},
         [](T &t) {
             // Chosen twice (the second time closes the first): its work table is there and made anew.
             for (int i = 0; i < 2; ++i) {
                 t.AnswerDialog("TStatRepEingabe", Pressing("OKBtn"));
                 t.Choose("TestAwardMnu");
                 EXPECT_NE(t.OpenWindowOf(QStringLiteral("TAwardAdminForm")), nullptr);
             }
         }},
        {"Werkzeuge › Resolve Statistic Field Conflicts: a statistic's field moved to a key table and back",
         {"stats/stat_conflicts.cpp"},
         [](T &) {
             MainConnection().Execute(
                 "INSERT INTO PRIV_STAT (STATID, NAME, FIELD, DBTABLE, CHECKSQL, STATTYPE, KEYSTART, "
                 "KEYLENGTH, "
                 "LOTW, STATTABLE) VALUES (5, 'Mine', 'P_DIPL_2', 'PQTH', '', '', 0, 0, 0, '')");
             ReloadSTCheckStatList(MainConnection());
             TStatFieldMover mover(MainConnection());
             EXPECT_TRUE(mover.ChangeField(5, QStringLiteral("S_Key"), QStringLiteral("PRIV_Stat")));
             EXPECT_TRUE(mover.ChangeField(5, QStringLiteral("P_DIPL_2"), QStringLiteral("PRIV_Stat")));
         }},
        {"Werkzeuge › Update QSO's for Call Sign based Statistics (a key table made anew from an information "
         "table)",
         {"country/info_update.cpp"},
         [](T &t) {
             MainConnection().Execute("CREATE TABLE INF_AREAS (CALL VARCHAR(15), AREA VARCHAR(10))");
             tnk::jet::Query calls =
                 MainConnection().OpenQuery("SELECT C_CALL FROM CALLBOOK WHERE C_CALLID <= 50");
             while (calls.next())
                 MainConnection().Execute("INSERT INTO INF_AREAS VALUES (:c, 'A1')", {{"c", calls.value(0)}});
             t.AnswerBoxes({TMsgBox::Yes, TMsgBox::Ok, TMsgBox::Yes});
             TInfoStatisticUpdate update(MainConnection(), LogDBState());
             TInfoStatistic areas;
             areas.Name = QStringLiteral("Areas");
             areas.Field = QStringLiteral("S_Key");
             areas.StatType = QStringLiteral("V");
             areas.StatTable = QStringLiteral("TNK_AREAS");
             areas.DescTable = QStringLiteral("INF_AREAS");
             areas.DescKey = QStringLiteral("AREA");
             areas.DescCall = QStringLiteral("CALL");
             EXPECT_GT(update.Run(areas), 0) << t.BoxTexts().join(u'\n').toStdString();
             EXPECT_GT(update.Run(areas), 0); // and again: the key table dropped and made anew
         },
         {"INF_AREAS", "TNK_AREAS"}},
        {"Werkzeuge › Informations-Tabellen: a table dropped",
         {"country/info_table.cpp"},
         [](T &) {
             TStatisticInfoTabUtility tables(DBForm());
             tables.TableName = QStringLiteral("INF_WAE");
             EXPECT_TRUE(tables.DropTable()) << tables.ErrorList.join(u'\n').toStdString();
         },
         {},
         {"INF_WAE"}},
        {"Datei › Länder-Datenbank öffnen, another file chosen (the country tables linked to it)",
         {"core/maintenance/callbook_upkeep.cpp"},
         [](T &t) {
             const QString other =
                 ProgramDir() + QStringLiteral("OTHERCOUNTRIES%1.VOZ").arg(++t.countryFiles);
             ASSERT_TRUE(QFile::copy(MainConnection().Jet().linkSource(QStringLiteral("DXCC_Tab")), other));
             // What the menu item runs once the file is chosen.
             ASSERT_TRUE(StartupServices().OpenCtryDB(other, false));
             MenuTargets().LinkCountryTables();
             EXPECT_EQ(QFileInfo(MainConnection().Jet().linkSource(QStringLiteral("DXCC_Tab"))).fileName(),
                       QFileInfo(other).fileName());
         }},
        {"Datei › QSO's Importieren › ADIF Datei (the import's run)",
         {},
         [](T &) {
             TConvADIF reader;
             reader.OwnQTHID = LogDBState().CurrentMyQTHID;
             reader.ConvertBytes(T::Adif(20));
         }},
        {"Datei › QSO's Importieren › TARNWICK-DB (the merge's run)",
         {},
         [](T &t) {
             TMergeDB merge(MainConnection(), LogDBState());
             ASSERT_TRUE(merge.OpenSource(t.OtherLog()));
             EXPECT_TRUE(merge.Import());
             merge.CloseSource();
         }},
        {"Datei › Sichern...",
         {},
         [](T &t) {
             t.AnswerDialog("TSaveDLG", Pressing("SaveBtn"));
             t.Choose("Sichern1");
         }},
        {"Datei › Datenbank komprimieren",
         {"core/db/db_catalogue.cpp"},
         [](T &t) {
             t.AnswerDialog("TWIZComprForm1", Typing("FilenameEdit", t.LogFile(), "FwdBtn"));
             t.AnswerBoxes({TMsgBox::Yes});
             t.Choose("HMnuDBComp");
         }},
        {"Datei › Wiederherstellen... (the backup made before)",
         {},
         [](T &t) {
             t.AnswerDialog("TRestoreDLG", [](QDialog &dialog) {
                 dialog.show();
                 auto *list = dialog.findChild<QListWidget *>(QStringLiteral("BackupList"));
                 EXPECT_TRUE(list && list->count() > 0);
                 if (list && list->count() > 0)
                     QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                       list->visualItemRect(list->item(0)).center());
                 return Pressed(dialog, "RestoreBtn");
             });
             t.AnswerBoxes({TMsgBox::Yes, TMsgBox::Yes, TMsgBox::Yes});
             t.Choose("Wiederherstellen1");
         }},
        {"Optionen › Sprache, English and back",
         {},
         [](T &t) {
             for (const char *language : {"English", "Deutsch"}) {
                 t.AnswerDialog("QInputDialog", [language](QDialog &dialog) {
                     auto &input = static_cast<QInputDialog &>(dialog);
                     input.setTextValue(QString::fromLatin1(language));
                     input.accept();
                     return input.result();
                 });
                 t.Choose("Language");
             }
         }},
    };
    return operations;
}

TEST_F(OperationsBesideAPausedView, EachCompletesAndTheViewReadsOnToItsLastRow)
{
    for (const TOperation &operation : Operations()) {
        SCOPED_TRACE(operation.what);
        CloseWindows();
        OpenViewPausedHalfway();
        Choose("QSOaddieren1");
        ASSERT_NE(OpenWindowOf(QStringLiteral("TQSOEdit")), nullptr);
        ASSERT_GT(PausedStatements(MainConnection().Jet().handle()), 0);
        const QStringList tables = MainConnection().Jet().localTableNames();
        const std::set<qint64> before = LogQSONumbers();
        boxes.clear();
        m_dialogs.clear();

        operation.run(*this);
        QApplication::processEvents();

        for (const TMessageBoxRequest &box : boxes)
            EXPECT_NE(box.icon, TMsgBox::Critical) << box.text.toStdString();
        ASSERT_TRUE(DBForm().MTNKDB->Connected());
        QStringList expected = tables + operation.made;
        for (const QString &gone : operation.dropped)
            expected.removeAll(gone);
        EXPECT_EQ(Sorted(MainConnection().Jet().localTableNames()), Sorted(expected));
        // Every QSO shown once, each one the log has, and every QSO the log had and still has among them.
        const std::vector<qint64> shown = ReadViewToItsEnd();
        const std::set<qint64> once(shown.begin(), shown.end());
        EXPECT_EQ(once.size(), shown.size()) << "QSOs shown twice";
        EXPECT_EQ(shown.size(), LogQSONumbers().size()) << "shown of the log";
        const std::set<qint64> logged = LogQSONumbers();
        for (const qint64 nr : shown)
            EXPECT_TRUE(logged.count(nr)) << "a QSO shown that the log does not have: " << nr;
        for (const qint64 nr : before) {
            if (logged.count(nr)) {
                EXPECT_TRUE(once.count(nr)) << "a QSO of the log not shown: " << nr;
            }
        }
    }
    CloseWindows();
}

// The table's operations come from the sources: every file of the program that changes the log's
// schema or attaches another file to a connection has its operation in the table above, or is named
// here with the reason it never runs beside an open view.
TEST(OperationsOnTheLogConnection, EveryFileThatChangesTheSchemaHasItsOperationInTheTable)
{
    const std::map<QString, const char *> apart{
        {QStringLiteral("core/db/db_upgrade.cpp"),
         "the upgrade runs as the log is connected, before any window"},
        {QStringLiteral("core/db/db_upgrade_scripts.cpp"), "the upgrade's scripts"},
        {QStringLiteral("core/db/db_migration_v5.cpp"), "the upgrade's migration"},
        {QStringLiteral("core/db/db_band_mode_upgrade.cpp"), "the upgrade's band and mode tables"},
        {QStringLiteral("core/db/db_connect_prep.cpp"), "the preparation as the log is connected"},
        {QStringLiteral("core/db/log_schema_scripts.cpp"), "the creation script, run on a new file"},
        {QStringLiteral("core/db/stat_schema.cpp"), "the statistics database, another file"},
        {QStringLiteral("core/db/ado_connection.cpp"), "the connection's catalogue calls, run by the others"},
        {QStringLiteral("cluster/ui/telnet_control_window.cpp"), "the server list's own database"},
    };
    std::set<QString> run;
    for (const TOperation &operation : Operations())
        run.insert(operation.sources.begin(), operation.sources.end());
    static const QRegularExpression schemaWork(
        QStringLiteral("\\b(DROP\\s+TABLE|CREATE\\s+TABLE|SELECT\\s+\\*\\s+INTO|dropObject|"
                       "DeleteCatalogObject|\\.attach\\(|\\.detach\\(|compactInto)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList missing;
    for (const auto &file : tnk::test::ProgramSources(
             {QStringLiteral("*.cpp")}, {QStringLiteral("tools/"), QStringLiteral("platform/")}))
        if (schemaWork.match(file.text).hasMatch() && !apart.count(file.relative) &&
            !run.count(file.relative))
            missing << file.relative;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

} // namespace

/*
 * Drives the statistics half of the QSO edit window through its widgets. The fixture opens a
 * country database, fills a DISTRICTS table and puts fakes behind the statistic services, so that
 * two statistics, DOK and WAB, share one table. A test opens the window, types a call to fill the
 * statistics grid, then moves through either grid or the search field. It reads back which
 * district row is current and, where a key is copied, what arrived in the entry.
 */
#include "qso/qso_entry_fixture.h"
#include "support/widget_probe.h"

#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country_fixture.h"
#include "qso/ui/qso_edit.h"
#include "qso/ui/var_stat_info_panel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <gtest/gtest.h>

using tnk::test::KeyClick;

namespace {

// A missing widget is reported by name, but the null pointer is still returned, because a function
// with a return value cannot use ASSERT_NE. The test then stops at the first use of the pointer.
template <class T> T *Control(QWidget *window, const char *name)
{
    T *w = window->findChild<T *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// DOK finds its keys through the call, WAB is typed; both pick from the district table.
class TwoKeyStats : public TEntryStatCheck {
public:
    int FirstStat() override { return m_at = 0; }
    // A pass gives 0 from FirstStat, then 1, then -1 for the end. m_at keeps its value past the
    // end, so a new pass has to begin with FirstStat again.
    int NextStat() override { return ++m_at < 2 ? m_at : -1; }
    QString StatName() const override { return m_at == 0 ? "DOK" : "WAB"; }
    QString StatType() const override { return "V"; }
    bool StatActive() const override { return true; }
    bool StatApplies() override { return true; }

private:
    int m_at = 0;
};

class VarStatEditor : public QsoEntryTest {
protected:
    void SetUp() override
    {
        QsoEntryTest::SetUp();
        ASSERT_TRUE(tnk::test::OpenCountryFixture(home->file("CTRY.MDB")));
        Exec("CREATE TABLE DISTRICTS (DKEY TEXT(10), DCALL TEXT(20), DNAME TEXT(40))");
        // The rows are stored in neither key nor name order, so a sort shows: by name they run
        // Alt, Nord, Zentrum, which is G22, G21, B01.
        Exec("INSERT INTO DISTRICTS VALUES ('G21', 'DL1ABC/P', 'Nord')");
        Exec("INSERT INTO DISTRICTS VALUES ('B01', 'DK9ZZ', 'Zentrum')");
        Exec("INSERT INTO DISTRICTS VALUES ('G22', 'DL2XX', 'Alt')");
        TQsoEntryServices &s = QsoEntryServices();
        s.MakeStatCheck = [] { return std::make_unique<TwoKeyStats>(); };
        // The list services capture the fixture and work on its names member, so the window that
        // calls them must not outlive the fixture.
        s.VarStatListClear = [this] { names.clear(); };
        s.VarStatListAdd = [this](const QString &name) { names << name; };
        s.VarStatNames = [this] { return names; };
        // The last value is true for DOK alone: its table row is looked up by the QSO's call, that
        // of WAB by the value typed.
        s.VarStatDescription = [](const QString &name) {
            return TVarStatDescription{"DISTRICTS", "DKEY", "DCALL", name == "DOK"};
        };
    }

    void TearDown() override
    {
        // The window is deleted first, while the country objects and the base fixture it was
        // opened on still exist.
        delete QSOEditWindow();
        DestroyCtryInfo();
        DestroyCtryDBForm();
        QsoEntryTest::TearDown();
    }

    TQSOEdit *Open()
    {
        EXPECT_TRUE(OpenQSOEntryWindow(QString()));
        TQSOEdit *window = QSOEditWindow();
        // Keyboard focus is given only within the active window, so without this setFocus in
        // TypeCall would have no effect.
        QApplication::setActiveWindow(window);
        return window;
    }
    void TypeCall(TQSOEdit *window, const QString &call)
    {
        auto *edit = Control<QLineEdit>(window, "LCallEdit");
        edit->setFocus();
        edit->setText(call);
        // setText clears the modified flag and does not emit textEdited, so both marks of typing
        // are added by hand, and only after the text is set. The Tab key then leaves the field as
        // an operator would.
        edit->setModified(true);
        emit edit->textEdited(call);
        KeyClick(edit, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // The key column of the grid's current row.
    QString CurrentKeyShown(QTableView *grid)
    {
        const QModelIndex at = grid->currentIndex();
        return at.isValid() ? grid->model()->index(at.row(), 0).data().toString() : QString("(none)");
    }
    QStringList KeysInOrder(QTableView *grid)
    {
        QStringList keys;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            keys << grid->model()->index(row, 0).data().toString();
        return keys;
    }

    QStringList names;
};

TEST_F(VarStatEditor, TheDescriptionTableStandsOnTheCallAndCopiesAPickedKeyIntoTheRow)
{
    TQSOEdit *window = Open();
    TypeCall(window, "DL1ABC");
    auto *stats = Control<QTableWidget>(window, "StatGrid");
    auto *grid = Control<QTableView>(window, "InfoGrid");
    auto *copy = Control<QPushButton>(window, "CopyBtn");
    ASSERT_EQ(stats->rowCount(), 2);
    EXPECT_EQ(stats->currentRow(), 0);
    EXPECT_EQ(Control<QLabel>(window, "InfoHeader")->text(),
              FormatWithText(TranslateText("INFOHDR"), "DISTRICTS"));
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_EQ(grid->columnWidth(1), 230);
    // "DL1ABC" is the start of the row's call "DL1ABC/P", in any case.
    EXPECT_EQ(CurrentKeyShown(grid), "G21");

    // Searching goes through the selected column, without regard to case.
    auto *search = Control<QLineEdit>(window, "DBSearch");
    search->setText("b0");
    EXPECT_EQ(CurrentKeyShown(grid), "B01");
    copy->click();
    // The key must arrive twice: in the cell the operator sees and in the row held by the entry.
    EXPECT_EQ(stats->item(0, 1)->text(), "B01");
    EXPECT_EQ(window->Entry().StatPanel().VarStats->Rows()[0].Value, "B01");

    // A double click takes the key of the row clicked.
    const QModelIndex g22 = grid->model()->index(2, 0);
    grid->setCurrentIndex(g22);
    // Emitting the signal does not move the current row as a real click would, hence
    // setCurrentIndex before it.
    emit grid->doubleClicked(g22);
    EXPECT_EQ(window->Entry().StatPanel().VarStats->Rows()[0].Value, "G22");
}

TEST_F(VarStatEditor, AnotherColumnOrdersTheTableAndATypedKeyIsFoundInThatOrder)
{
    TQSOEdit *window = Open();
    TypeCall(window, "DL1ABC");
    auto *stats = Control<QTableWidget>(window, "StatGrid");
    auto *grid = Control<QTableView>(window, "InfoGrid");
    ASSERT_EQ(KeysInOrder(grid), (QStringList{"G21", "B01", "G22"}));

    // Entering the name column orders by name and stays on the row it stood on.
    grid->setCurrentIndex(grid->model()->index(0, 2));
    EXPECT_EQ(KeysInOrder(grid), (QStringList{"G22", "G21", "B01"}));
    EXPECT_EQ(CurrentKeyShown(grid), "G21");
    Control<QLineEdit>(window, "DBSearch")->setText("ze");
    EXPECT_EQ(CurrentKeyShown(grid), "B01");

    // WAB is not call-based: its typed value finds the first key starting with it, in the order shown,
    // and the key column becomes the search column.
    stats->item(1, 1)->setText("g2");
    stats->setCurrentCell(1, 1);
    // Both G22 and G21 start with "g2"; G22 wins because Alt sorts before Nord.
    EXPECT_EQ(CurrentKeyShown(grid), "G22");
    EXPECT_EQ(grid->currentIndex().column(), 0);
    // No district name starts with B, so finding B01 proves that the search now runs over the
    // keys.
    Control<QLineEdit>(window, "DBSearch")->setText("B");
    EXPECT_EQ(CurrentKeyShown(grid), "B01");
}

TEST_F(VarStatEditor, AStatisticWithoutDescriptionTableEmptiesTheHalf)
{
    QsoEntryServices().VarStatDescription = [](const QString &name) {
        return name == "DOK" ? TVarStatDescription{"DISTRICTS", "DKEY", "DCALL", true} : TVarStatDescription{};
    };
    TQSOEdit *window = Open();
    TypeCall(window, "DL1ABC");
    auto *stats = Control<QTableWidget>(window, "StatGrid");
    stats->setCurrentCell(1, 1);
    auto *panel = Control<TVarStatInfoPanel>(window, "InfoPanel");
    EXPECT_TRUE(Control<QLabel>(window, "InfoHeader")->text().isEmpty());
    EXPECT_FALSE(Control<QPushButton>(window, "CopyBtn")->isEnabled());
    EXPECT_FALSE(panel->Info().Table().Active());
    // Copying has nothing to take.
    stats->item(1, 1)->setText("x");
    // Called directly because the disabled button would swallow a click. The "x" would be
    // overwritten if a key were copied after all.
    panel->CopyKey();
    EXPECT_EQ(stats->item(1, 1)->text(), "x");
}

} // namespace

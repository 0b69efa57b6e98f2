// Escape in the QSO window abandons the QSO being entered: from whatever field of whatever page it is
// pressed, no stored row changes and the next QSO is taken as usual.

#include "qso/qso_entry_fixture.h"
#include "support/widget_probe.h"

#include "core/base/utc_offset.h"
#include "core/db/data_module.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country_fixture.h"
#include "qso/ui/own_station_selector.h"
#include "qso/ui/qso_edit.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using tnk::test::KeyClick;

namespace {

class QsoEscapeWindow : public QsoEntryTest {
protected:
    void SetUp() override
    {
        QsoEntryTest::SetUp();
        ASSERT_TRUE(tnk::test::OpenCountryFixture(home->file("CTRY.MDB")));
        // The log has own stations at the computer's offset from UTC, so that leaving the
        // own-conditions page asks nothing.
        Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_QTH, MY_TIMEDIFF, MY_ADDRID, "
             "My_DefaultCondID, My_DefaultEventID) VALUES (2, \"Berlin\", \"DL9ZZ\", \"Berlin\", " +
             QString::number(WindowsUtcOffset()) + ", 0, 0, 0), (3, \"Bonn\", \"DL9ZZ\", \"Bonn\", " +
             QString::number(WindowsUtcOffset()) + ", 0, 0, 0)");
        LogDBState().CurrentMyQTHID = 2;
        onModal = [this](QDialog &dialog) {
            modals << dialog.windowTitle();
            return int(QDialog::Rejected);
        };
    }
    void TearDown() override
    {
        delete QSOEditWindow();
        DestroyCtryInfo();
        DestroyCtryDBForm();
        QsoEntryTest::TearDown();
    }
    // DL1ABC worked before, from his home QTH in NRW.
    void StoreDL1ABC()
    {
        StoreQSO(1, "DL1ABC", 1, 1);
        Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_REGION, P_DXCC, P_QTH, P_SOURCEIND) "
             "VALUES (1, 1, \"HomeQTH\", \"NRW\", \"DL\", \"Bonn\", 0)");
        Exec("UPDATE CALLBOOK SET C_QTHID = 1, C_DXCC = \"DL\" WHERE C_CALLID = 1");
    }
    // Every stored row of a table, column by column.
    QStringList Rows(const QString &table, const QString &key)
    {
        QStringList rows;
        tnk::jet::Query q = MainConnection().OpenQuery("SELECT * FROM " + table + " ORDER BY " + key);
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < q.columnCount(); ++c)
                row << q.columnName(c) + "=" + q.value(c).toString();
            rows << row.join(u';');
        }
        return rows;
    }
    TQSOEdit *Open()
    {
        EXPECT_TRUE(OpenQSOEntryWindow(QString()));
        TQSOEdit *window = QSOEditWindow();
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        return window;
    }
    // The call typed and taken with Return, the band list that Return drops closed with Escape, as the
    // operator does it.
    void TypeCall(TQSOEdit *window, const QString &call)
    {
        auto *field = tnk::test::control<QLineEdit>(window, "LCallEdit");
        tnk::test::TypeInto(field, call);
        KeyClick(field, Qt::Key_Return);
        auto *band = tnk::test::control<QComboBox>(window, "LBandEdit");
        QTRY_VERIFY_WITH_TIMEOUT(window->Entry().CurrentCall == call.toUpper() && band->view()->isVisible(),
                                 5000);
        QTest::keyClick(band->view(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!band->view()->isVisible(), 5000);
    }
    // What the operator types into a field of that kind: text, or (for a list) the Down key; nothing
    // for a field he does not type into.
    struct TKeys {
        QString Text;
        bool Down = false;
        bool Some() const { return !Text.isEmpty() || Down; }
    };
    static TKeys KeysFor(QWidget *field)
    {
        if (qobject_cast<QLineEdit *>(field) || qobject_cast<QPlainTextEdit *>(field))
            return {QStringLiteral("\x01"
                                   "BY")};
        if (auto *box = qobject_cast<QComboBox *>(field))
            return {QString(), !box->isEditable()};
        if (qobject_cast<QAbstractSpinBox *>(field))
            return {QStringLiteral("1")};
        if (qobject_cast<QCheckBox *>(field))
            return {QStringLiteral(" ")};
        if (qobject_cast<QAbstractItemView *>(field))
            return {QString(), true};
        return {};
    }
    // The operator's input fields of a page as they stand in front: an editable box is typed into
    // through its line.
    static QList<QWidget *> FieldsOf(QWidget *page)
    {
        QList<QWidget *> fields;
        for (QWidget *w : page->findChildren<QWidget *>()) {
            if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) ||
                !KeysFor(w).Some())
                continue;
            if (auto *line = qobject_cast<QLineEdit *>(w); line && line->isReadOnly())
                continue;
            fields << w;
        }
        return fields;
    }
    // Types into every field of every page and presses Escape there; after each, no stored row has
    // changed, nothing was said, and the window stands on an empty new QSO with its defaults.
    void EscapeFromEveryField(TQSOEdit *window)
    {
        const QStringList qths = Rows("PQTH", "P_QTHID");
        const QStringList calls = Rows("CALLBOOK", "C_CALLID");
        const QStringList qsos = Rows("LOGBOOK", "L_QSONR");
        auto *notebook = tnk::test::control<QTabWidget>(window, "NoteBook");
        TQSOEntry &e = window->Entry();
        int pressed = 0;
        for (int page = 0; page < notebook->count(); ++page) {
            if (!notebook->isTabVisible(page))
                continue;
            TypeCall(window, "dk2xy");
            tnk::test::MouseClick(notebook->tabBar(), notebook->tabBar()->tabRect(page).center());
            QCoreApplication::processEvents();
            const QList<QWidget *> fields = FieldsOf(notebook->widget(page));
            for (int f = 0; f < fields.size(); ++f) {
                QWidget *field = fields[f];
                const std::string where =
                    QString("page %1, %2 %3")
                        .arg(page)
                        .arg(QString::fromLatin1(field->metaObject()->className()), field->objectName())
                        .toStdString();
                if (f > 0)
                    TypeCall(window, "dk2xy");
                ASSERT_EQ(notebook->currentIndex(), page) << where;
                const TKeys keys = KeysFor(field);
                tnk::test::TypeInto(field, keys.Text);
                if (keys.Down)
                    KeyClick(QApplication::focusWidget(), Qt::Key_Down);
                KeyClick(QApplication::focusWidget(), Qt::Key_Escape);
                QCoreApplication::processEvents();
                ++pressed;
                EXPECT_EQ(Rows("PQTH", "P_QTHID"), qths) << where;
                EXPECT_EQ(Rows("CALLBOOK", "C_CALLID"), calls) << where;
                EXPECT_EQ(Rows("LOGBOOK", "L_QSONR"), qsos) << where;
                EXPECT_TRUE(boxTexts().isEmpty()) << where << ": " << boxTexts().join(" | ").toStdString();
                EXPECT_TRUE(modals.isEmpty()) << where << ": " << modals.join(" | ").toStdString();
                boxes.clear();
                modals.clear();
                EXPECT_TRUE(e.IsNewMode()) << where;
                EXPECT_EQ(e.LogBook().State(), tnk::dataset::DataSetState::Insert) << where;
                EXPECT_TRUE(e.LogBook().FieldByName("L_CALL").AsString().isEmpty()) << where;
                EXPECT_GT(e.LogBook().FieldByName("L_BANDID").AsInteger(), 0) << where;
                EXPECT_GT(e.LogBook().FieldByName("L_MODEID").AsInteger(), 0) << where;
                EXPECT_FALSE(e.LogBook().FieldByName("L_DATE").IsNull()) << where;
                if (HasFailure())
                    return;
            }
        }
        // Fields of the QTH, station, note, list and callbook pages at least.
        EXPECT_GT(pressed, 25);
    }
    // The next QSO is stored as any other.
    void TakeNextQSO(TQSOEdit *window, const QString &call)
    {
        const int before = Int("SELECT count(*) FROM LOGBOOK");
        TypeCall(window, call);
        KeyClick(QApplication::focusWidget(), Qt::Key_F10);
        QTRY_COMPARE_WITH_TIMEOUT(Int("SELECT count(*) FROM LOGBOOK"), before + 1, 5000);
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
        EXPECT_GT(Int("SELECT L_BANDID FROM LOGBOOK WHERE L_CALL = \"" + call.toUpper() + "\""), 0);
        EXPECT_GT(Int("SELECT P_CALLID FROM PQTH, LOGBOOK WHERE P_QTHID = L_QTHID AND L_CALL = \"" +
                      call.toUpper() + "\""),
                  0);
    }

    QStringList modals;
};

TEST_F(QsoEscapeWindow, EscapeFromEveryFieldLeavesAnotherStationsQTHAsItWas)
{
    StoreDL1ABC();
    TQSOEdit *window = Open();
    EscapeFromEveryField(window);
    EXPECT_EQ(Text("SELECT P_REGION FROM PQTH WHERE P_QTHID = 1"), "NRW");
    EXPECT_EQ(Text("SELECT P_DXCC FROM PQTH WHERE P_QTHID = 1"), "DL");
    TakeNextQSO(window, "dk3ab");
}

TEST_F(QsoEscapeWindow, EscapeFromEveryFieldInALogWithoutQTHRows)
{
    TQSOEdit *window = Open();
    EscapeFromEveryField(window);
    EXPECT_EQ(Int("SELECT count(*) FROM PQTH"), 0);
    TakeNextQSO(window, "dk3ab");
}

} // namespace

// The QSO window's dates typed with a two-digit year, in each of the operator's date formats: the QSO's
// date and the QSL page's dates are stored in the year of the hundred years around today.

#include "qso/qso_entry_fixture.h"
#include "support/widget_probe.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "platform/jet/jet_types.h"
#include "qso/qso_entry_services.h"
#include "qso/ui/qso_edit.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

using tnk::test::KeyClick;
using tnk::test::KeyClicks;

namespace {

class QsoDatesWindow : public QsoEntryTest {
protected:
    void TearDown() override
    {
        delete QSOEditWindow();
        ResetProgramValues();
        QsoEntryTest::TearDown();
    }
    template <class W> W *Control(QWidget *window, const char *name)
    {
        W *control = window->findChild<W *>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QDate StoredDate(const char *field, const QString &call)
    {
        const QVariant v = Scalar(QStringLiteral("SELECT %1 FROM LOGBOOK WHERE L_CALL = '%2'")
                                      .arg(QString::fromLatin1(field), call));
        return v.isNull() ? QDate() : tnk::jet::fromJetDate(v.toDouble()).date();
    }
};

TEST_F(QsoDatesWindow, TwoDigitYearsTypedIntoTheQSOAndQSLDatesAreStoredInTheirCentury)
{
    ASSERT_LT(QDate::currentDate().year(), 2049) << "1999 is no longer in the hundred years around today";
    const struct {
        const char *box, *field, *keys;
        QDate stored;
    } dates[] = {
        {"LDateEdit", "L_DATE", "15.03.24", QDate(2024, 3, 15)},
        {"LQSLRDateEdit", "L_QSL_RECEIVED_date", "01.04.25", QDate(2025, 4, 1)},
        {"LQSLSDateEdit", "L_QSL_Send_date", "160324", QDate(2024, 3, 16)},
        {"LLOTWRDateEdit", "L_LOTW_RECEIVED_date", "02.04.25", QDate(2025, 4, 2)},
        {"LLOTWSDateEdit", "L_LOTW_Send_date", "17.03.24", QDate(2024, 3, 17)},
        {"LEQSLRDateEdit", "L_eQSL_RECEIVED_date", "030425", QDate(2025, 4, 3)},
        {"LEQSLSDateEdit", "L_eQSL_Send_date", "01.01.99", QDate(1999, 1, 1)},
    };
    // QSOs of the past are typed with the clock stopped; with it running the QSO's date is the clock's.
    SettingsIni().WriteString("QSO_Edit", "RealTime", "0");
    int n = 0;
    for (const char *format : {"dd.MM.yy", "dd.MM.yyyy", "d MMM yyyy"}) {
        SCOPED_TRACE(format);
        ProgramValues().ShortDateFormatCopy = QString::fromLatin1(format);
        ASSERT_TRUE(OpenQSOEntryWindow(QString()));
        TQSOEdit *window = QSOEditWindow();
        QApplication::setActiveWindow(window);
        const QString call = QStringLiteral("DL%1ABC").arg(++n);
        auto *callEdit = Control<QLineEdit>(window, "LCallEdit");
        tnk::test::TypeInto(callEdit, call);
        KeyClick(callEdit, Qt::Key_Tab);
        // The call looked up (which takes the clock's date for a new QSO) before the date is typed.
        QCoreApplication::processEvents();
        auto *notebook = Control<QTabWidget>(window, "NoteBook");
        for (const auto &d : dates) {
            auto *box = Control<QDateEdit>(window, d.box);
            ASSERT_NE(box, nullptr);
            // The QSL page chosen by its tab, as the operator reaches its boxes.
            if (!box->isVisible()) {
                QTabBar *tabs = notebook->tabBar();
                tnk::test::MouseClick(tabs, tabs->tabRect(3).center());
            }
            ASSERT_TRUE(box->isVisible()) << d.box;
            tnk::test::TypeInto(box, QString::fromLatin1(d.keys));
            KeyClick(box, Qt::Key_Tab);
            EXPECT_FALSE(box->hasFocus()) << d.box << ": " << boxTexts().join(" | ").toStdString();
        }
        KeyClick(Control<QLineEdit>(window, "LRSTREdit"), Qt::Key_F10);
        QCoreApplication::processEvents();
        ASSERT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
        for (const auto &d : dates)
            EXPECT_EQ(StoredDate(d.field, call), d.stored) << d.field;
        delete window;
    }
}

} // namespace

/*
 * Drives the propagation chart and its parameters dialog through their real widgets and compares
 * what they show with the values in the shared engine. A test usually sets a partner with
 * PredictTo, opens the chart, clicks or types, and then reads the engine's slots, results and
 * date, with a spy on Changed counting the recalculations. GetPropEngine hands out the same engine
 * to test, chart and dialog, so a value written by one is seen by the others. The fetch tests also
 * switch the internet state and use the loopback server's request count to tell whether a fetch
 * took place.
 */
#include "prop_chart_fixture.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/seams/map_seam.h"
#include "core/shell/core_services.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_settings.h"
#include "map/ui/propagation_parameters.h"
#include "map/ui/sunspot_update.h"
#include "platform/dataset/widgets/date_typing.h"
#include "platform/jet/jet_types.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QImage>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QValueAxis>

namespace tnk::test {
namespace {

// Gives null when the chart has no vertical axis or its first one is not a value axis, so callers
// that switch the display can assert on it before reading the range.
QValueAxis *valueAxis(TPPChartForm *form)
{
    auto *view = control<QChartView>(form, "Chart1");
    const auto axes = view->chart()->axes(Qt::Vertical);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis *>(axes.first());
}

QStringList labels(const QVector<QPair<QString, double>> &lines)
{
    QStringList out;
    for (const auto &line : lines)
        out << line.first;
    return out;
}

// Sends the focus event straight to the field, so its leave handling runs even when the field
// never had the real keyboard focus.
void leave(QWidget *edit)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

TEST_F(PropChartTest, PowerAxisAndSMeterLinesFollowTheHighestPower)
{
    PredictTo(6.5, 3.4);
    TPPChartForm *form = OpenChart();
    struct Case {
        int highest;
        double axisMax;
        QStringList lines;
    };
    // The axis top is a multiple of ten at least 10 dB above the highest power: -100 gives -90,
    // and -85 gives -70. By the usual shortwave convention S9 is -73 dBm and one S unit is 6 dB,
    // so S5 lies at -97 and S1 at -121. A top of -90 therefore leaves out S9, and a top of -110
    // leaves only S1.
    const Case cases[] = {{-100, -90, {"S5", "S1"}}, {-85, -70, {"S9", "S5", "S1"}}, {-125, -110, {"S1"}}};
    for (const Case &c : cases) {
        // Written straight into the stored results. The click must redraw from them without
        // calculating anew, or the planted value would be lost.
        GetPropEngine(SettingsIni(), LogDBState(), ProgramValues()).Results(false).HighestPower = c.highest;
        control<QPushButton>(form, "dbmbtn")->click();
        ASSERT_EQ(form->DisplayType, 1);
        QValueAxis *axis = valueAxis(form);
        ASSERT_NE(axis, nullptr);
        EXPECT_EQ(axis->min(), -130) << c.highest;
        EXPECT_EQ(axis->max(), c.axisMax) << c.highest;
        EXPECT_EQ(labels(form->ReferenceLines()), c.lines) << c.highest;
    }
    // field strength and frequencies have their own axes; the frequency lines below the axis's top
    control<QPushButton>(form, "uvmBtn")->click();
    EXPECT_EQ(valueAxis(form)->min(), -40);
    EXPECT_EQ(form->UnitText(), "dBuV/m");
    control<QPushButton>(form, "MufBtn")->click();
    EXPECT_EQ(form->SeriesTitles(), (QStringList{"MUF", "LUF", "FOT"}));
    // The top is the highest frequency plus 5 with the fraction cut off, so 21.7 would give 26.
    // The 14 MHz line has to fit below it, while 144 lies far above.
    const double top = valueAxis(form)->max();
    EXPECT_EQ(
        top,
        std::trunc(
            GetPropEngine(SettingsIni(), LogDBState(), ProgramValues()).Results(false).HighestFrequency + 5));
    EXPECT_TRUE(labels(form->ReferenceLines()).contains("14"));
    EXPECT_FALSE(labels(form->ReferenceLines()).contains("144"));
}

TEST_F(PropChartTest, SeriesPerSlotInUseFromTheChosenPath)
{
    PredictTo(6.5, 3.4);
    // Slots are counted from 2 here: slot 2 is 1.8 MHz and slot 6 is 14 MHz. With 6 as the last
    // slot in use and slot 3 emptied by a zero frequency, four series remain.
    GetPropEngine(SettingsIni(), LogDBState(), ProgramValues()).NumberOfQRG = 6;
    GetPropEngine(SettingsIni(), LogDBState(), ProgramValues()).Slots[3].Frequency = 0;
    TPPChartForm *form = OpenChart();
    EXPECT_EQ(form->SeriesTitles(), (QStringList{"1.8 MHz", "7 MHz", "10.1 MHz", "14 MHz"}));
    auto *view = control<QChartView>(form, "Chart1");
    // Series 3 belongs to slot 6, because the empty slot 3 takes no place in the chart. That is
    // why it is compared with Power[6].
    auto *series = qobject_cast<QLineSeries *>(view->chart()->series().at(3));
    ASSERT_NE(series, nullptr);
    // 25 points cover the hours 0 to 24, so the point's index is also the hour in the results.
    ASSERT_EQ(series->count(), 25);
    EXPECT_EQ(series->at(12).y(),
              GetPropEngine(SettingsIni(), LogDBState(), ProgramValues()).Results(false).Power[6][12]);
    control<QCheckBox>(form, "LongPCheck")->click();
    // Looked up again after the click, since the rebuild may have replaced the series objects and
    // the old pointer must not be relied on.
    series = qobject_cast<QLineSeries *>(view->chart()->series().at(3));
    EXPECT_EQ(series->at(12).y(),
              GetPropEngine(SettingsIni(), LogDBState(), ProgramValues()).Results(true).Power[6][12]);
    EXPECT_TRUE(view->chart()->title().endsWith("Longpath"));
}

TEST_F(PropChartTest, HourLabelsFollowTheTimeBase)
{
    // Tokyo: zone hour 9
    GetPropEngine(SettingsIni(), LogDBState(), ProgramValues())
        .SetPartnerStation(QStringLiteral("JA1XYZ"), 99,
                           tnk::jet::toJetDate(QDateTime(QDate(2026, 3, 15), QTime(0, 0))), 35.7, 139.7);
    TPPChartForm *form = OpenChart();
    control<QRadioButton>(form, "PartnerBtn")->click();
    EXPECT_EQ(form->TzType, 2);
    // The label is the UTC hour plus the offset, wrapped into 1 to 24: 3 + 9 is 12, 15 + 9 stays
    // 24, and 16 + 9 = 25 becomes 1.
    EXPECT_EQ(form->HourLabel(3), "12");
    EXPECT_EQ(form->HourLabel(15), "24");
    EXPECT_EQ(form->HourLabel(16), "1");
    auto *axis = qobject_cast<QCategoryAxis *>(
        control<QChartView>(form, "Chart1")->chart()->axes(Qt::Horizontal).first());
    ASSERT_NE(axis, nullptr);
    EXPECT_TRUE(axis->categoriesLabels().contains("11")); // hour 2
    // a known time difference wins over the zone hour
    GetPropEngine(SettingsIni(), LogDBState(), ProgramValues()).PartnerTimeDiff = 5;
    // No click comes between the assignment and this call: HourLabel reads the difference from the
    // engine each time, and 3 + 5 gives 8.
    EXPECT_EQ(form->HourLabel(3), "8");
    control<QRadioButton>(form, "UTCBtn")->click();
    // Midnight is written as 24, not 0, in UTC too.
    EXPECT_EQ(form->HourLabel(0), "24");
    EXPECT_EQ(form->HourLabel(3), "3");
    EXPECT_EQ(form->TimeBaseText(), "UTC");
    control<QRadioButton>(form, "LocalBtn")->click();
    GetPropEngine(SettingsIni(), LogDBState(), ProgramValues()).UtcOffset = -5;
    // A negative sum wraps upwards: 3 - 5 = -2 becomes 22.
    EXPECT_EQ(form->HourLabel(3), "22");
}

TEST_F(PropChartTest, LeavingTheCallSetsThePartnerFromTheCountryData)
{
    TPPChartForm *form = OpenChart();
    QSignalSpy changed(&GetPropEngine(SettingsIni(), LogDBState(), ProgramValues()), &TtnkProp::Changed);
    auto *call = control<QLineEdit>(form, "CallEdit");
    // Typed in lower case on purpose; the field itself turns the letters into capitals before it
    // is left.
    type(call, QStringLiteral("ja1xyz"));
    EXPECT_EQ(call->text(), "JA1XYZ");
    leave(call);
    TtnkProp &e = GetPropEngine(SettingsIni(), LogDBState(), ProgramValues());
    EXPECT_EQ(e.PartnerCall, "JA1XYZ");
    EXPECT_NEAR(e.PartnerLatitude, 36, 3);
    // Only the size of the longitude is checked, so this line says nothing about whether east
    // counts as positive.
    EXPECT_NEAR(std::abs(e.PartnerLongitude), 138, 5);
    EXPECT_EQ(tnk::jet::fromJetDate(e.Date).date(), QDate::currentDate());
    // Call, place and date reach the engine in one step, so leaving the field costs a single
    // recalculation.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_GT(e.Results(false).HighestFrequency, 0);
    // a call the country data cannot resolve changes nothing
    type(call, QStringLiteral("Q"));
    leave(call);
    EXPECT_EQ(e.PartnerCall, "JA1XYZ");
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PropChartTest, ProgramCommand100StoresTheView)
{
    TPPChartForm *form = OpenChart();
    control<QPushButton>(form, "uvmBtn")->click();
    control<QRadioButton>(form, "UTCBtn")->click();
    control<QCheckBox>(form, "LongPCheck")->click();
    tnk::messages::send(form, MsgProgramCommand, 100);
    TFormINI *ini = form->FormINI();
    ASSERT_NE(ini, nullptr);
    // The fallback -1 is no display type, so a key that was never written cannot pass for the
    // stored 0.
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("display_type"), -1), 0);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("tz_type"), -1), 0);
    EXPECT_TRUE(ini->ReadBool(QStringLiteral("LongPath"), false));
    // closing keeps them for the next window
    form->close();
    delete form;
    // TearDown deletes whatever this pointer holds, so it has to be cleared after the delete
    // above.
    chart = nullptr;
    EXPECT_EQ(PropagationChart(), nullptr);
    TPPChartForm *again = OpenChart();
    EXPECT_EQ(again->DisplayType, 0);
    EXPECT_EQ(again->TzType, 0);
    EXPECT_TRUE(control<QCheckBox>(again, "LongPCheck")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(again, "UTCBtn")->isChecked());
}

// Runs the parameters dialog from the chart's button; act works on the dialog while it is shown.
void withParameters(TPPChartForm *form, const std::function<void(TPropParameterForm *)> &act)
{
    bool seen = false;
    // The click below does not return while the dialog is open, so the work is queued beforehand
    // and runs inside the dialog's own event loop.
    QTimer::singleShot(0, form, [&] {
        auto *dialog = qobject_cast<TPropParameterForm *>(QApplication::activeModalWidget());
        if (!dialog) {
            // Where no modal widget is reported as active, the visible dialog is searched for
            // among the top-level windows.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TPropParameterForm *>(w); d && d->isVisible())
                    dialog = d;
        }
        ASSERT_NE(dialog, nullptr);
        seen = true;
        act(dialog);
    });
    // Returns only once the dialog has closed, so act must end by pressing OK or Cancel. That also
    // keeps the locals captured by reference alive for as long as the timer's work needs them.
    control<QPushButton>(form, "ParamBtn")->click();
    // Catches the case where no dialog came up and act was never run, which would otherwise pass
    // unnoticed.
    EXPECT_TRUE(seen);
}

// Typed in each short date format the program may take from the user's settings, digits alone or with
// the format's separators, with four digits of the year or two, the date is the one the prediction is
// made for; a date the month does not have is refused with the message and the prediction keeps its date.
TEST_F(PropChartTest, TheDateTypedInEachFormatIsThePredictionsDate)
{
    QStringList shown;
    // Message boxes are answered with OK at once and their text is kept, so a refused date does
    // not halt the test.
    TDialogHookScope hooks([&shown](const TMessageBoxRequest &r) {
        shown << r.text;
        return TMsgBox::Ok;
    });
    InstallDateTypingMessage();
    TtnkProp &e = GetPropEngine(SettingsIni(), LogDBState(), ProgramValues());
    const struct {
        const char *format;
        QStringList typed;
        const char *impossible;
        const char *message;
    } cases[] = {
        {"dd.MM.yyyy",
         {"15032024", "15.03.2024", "150324", "15.03.24"},
         "31022024",
         "'31.02.2024' is not a valid date"},
        {"dd.MM.yy",
         {"15032024", "15.03.2024", "150324", "15.03.24"},
         "31022024",
         "'31.02.2024' is not a valid date"},
        {"d MMM yyyy",
         {"15032024", "15.03.2024", "15 Mar 2024", "150324", "15.03.24"},
         "31022024",
         "'31 Feb 2024' is not a valid date"},
        {"M/d/yy",
         {"03152024", "3/15/2024", "031524", "3/15/24"},
         "02312024",
         "'2/31/2024' is not a valid date"},
        {"yyyy-MM-dd",
         {"20240315", "2024-03-15", "24-03-15"},
         "20240231",
         "'2024-02-31' is not a valid date"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        // Set before the chart is opened, and the chart is opened anew for each format, so that
        // the date field is built with the format under test.
        ProgramValues().ShortDateFormatCopy = QString::fromLatin1(c.format);
        TPPChartForm *form = OpenChart();
        auto *date = control<QDateEdit>(form, "DateEdit");
        for (const QString &typed : c.typed) {
            SCOPED_TRACE(typed.toStdString());
            date->setDate(QDate(2020, 1, 1)); // another date in front, so that a dropped one shows
            // Created after the date was set to 2020, so that only signals caused by the typing
            // and the Tab are counted.
            QSignalSpy changed(&e, &TtnkProp::Changed);
            TypeInto(date, typed);
            KeyClick(date, Qt::Key_Tab);
            // Focus tells acceptance from refusal: after a good date Tab moves on, while after an
            // impossible one the field keeps the focus.
            EXPECT_FALSE(date->hasFocus());
            EXPECT_EQ(date->date(), QDate(2024, 3, 15)) << date->text().toStdString();
            EXPECT_EQ(tnk::jet::fromJetDate(e.Date).date(), QDate(2024, 3, 15));
            // The engine holds the date a second time as year, month and day, and both forms have
            // to agree.
            EXPECT_EQ(QDate(e.Year, e.Month, e.Day), QDate(2024, 3, 15));
            EXPECT_GE(changed.count(), 1);
        }
        // Drops anything shown for the good dates, so that the comparison below allows exactly one
        // message for the refused one.
        shown.clear();
        TypeInto(date, QString::fromLatin1(c.impossible));
        KeyClick(date, Qt::Key_Tab);
        EXPECT_EQ(shown, QStringList{c.message});
        EXPECT_TRUE(date->hasFocus());
        // The field falls back to the last date it accepted, 15 March 2024, and not to the 2020
        // date set before it.
        EXPECT_EQ(date->date(), QDate(2024, 3, 15));
        EXPECT_EQ(tnk::jet::fromJetDate(e.Date).date(), QDate(2024, 3, 15));
        delete chart;
        chart = nullptr;
    }
    tnk::dataset::DateTypingEnvironment() = {};
}

TEST_F(PropChartTest, ParametersCancelStillRecalculatesAndKeepsTheTableEdits)
{
    PredictTo(6.5, 3.4);
    TPPChartForm *form = OpenChart();
    TtnkProp &e = GetPropEngine(SettingsIni(), LogDBState(), ProgramValues());
    e.SunSpotNumber = 80;
    QSignalSpy changed(&e, &TtnkProp::Changed);
    withParameters(form, [](TPropParameterForm *d) {
        auto *table = control<QTableWidget>(d, "ParameterTable");
        // The 14 rows stand for slots 2 to 15: table row r is slot r + 2, so row 4 is slot 6, the
        // 14 MHz one.
        EXPECT_EQ(table->rowCount(), 14);
        EXPECT_EQ(table->item(4, TPropParameterForm::FrequencyColumn)->text(), "14.00");
        table->item(4, TPropParameterForm::GainColumn)->setText(QStringLiteral("7.5"));
        table->item(12, TPropParameterForm::PowerColumn)->setText(QStringLiteral("3"));
        EXPECT_EQ(d->Scratch(12, TPropParameterForm::PowerColumn), 3);
        auto *ssn = control<QLineEdit>(d, "ssnEdit");
        ssn->setText(QStringLiteral("20"));
        control<QComboBox>(d, "ProbabilityBox")->setCurrentIndex(0);
        d->CancelBtn()->click();
    });
    // Table edits go into the slots as they are made, so Cancel does not take them back. Sunspot
    // number and probability are handed over only by OK and keep 80 and 50 here.
    EXPECT_EQ(e.Slots[6].Gain, 7.5);
    EXPECT_EQ(e.SunSpotNumber, 80);
    EXPECT_EQ(e.Probability, 50);
    // Cancel recalculates once as well, since the slots may have changed.
    EXPECT_EQ(changed.count(), 1);

    withParameters(form, [](TPropParameterForm *d) {
        control<QLineEdit>(d, "ssnEdit")->setText(QStringLiteral("20"));
        control<QComboBox>(d, "ProbabilityBox")->setCurrentIndex(0);
        d->OKBtn()->click();
    });
    EXPECT_EQ(e.SunSpotNumber, 20);
    // Index 0 of the box is 10 percent; the choice reaches the engine this time because OK closed
    // the dialog.
    EXPECT_EQ(e.Probability, 10);
    // OK shares anew: the slot with its own gain computes on its own
    EXPECT_EQ(e.Slots[6].Mark, 6);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(PropChartTest, FluxFieldsConvertBothWays)
{
    TPPChartForm *form = OpenChart();
    TtnkProp &e = GetPropEngine(SettingsIni(), LogDBState(), ProgramValues());
    // Despite its name this field of the chart holds the solar flux. In the dialog ssnEdit holds
    // the sunspot number and FluxEdit the flux.
    auto *flux = control<QLineEdit>(form, "SsnEdit");
    EXPECT_EQ(flux->text().trimmed(), QString::number(SSNToFlux(e.SunSpotNumber)));
    flux->setText(QStringLiteral("150"));
    leave(flux);
    // The engine stores only the sunspot number: a flux of 150 becomes 102, and the dialog below
    // turns 102 back into 150.
    EXPECT_EQ(e.SunSpotNumber, 102);
    TPropParameterForm dialog(e, form);
    EXPECT_EQ(control<QLineEdit>(&dialog, "FluxEdit")->text(), "150");
    auto *ssn = control<QLineEdit>(&dialog, "ssnEdit");
    ssn->setText(QStringLiteral("0"));
    // Setting the text from code does not raise this signal, so it is sent by hand to start the
    // conversion. Sunspot number 0 corresponds to a flux of 66.
    emit ssn->editingFinished();
    EXPECT_EQ(control<QLineEdit>(&dialog, "FluxEdit")->text(), "66");
}

// What is typed where a value stands replaces it, and what a field cannot hold is not typed at all: the
// flux entered after Tab is the flux taken, and the parameter cells show the values the prediction uses.
TEST_F(PropChartTest, TypedValuesReplaceTheShownOnesAndAreTheOnesTaken)
{
    PredictTo(6.5, 3.4);
    TPPChartForm *form = OpenChart();
    TtnkProp &e = GetPropEngine(SettingsIni(), LogDBState(), ProgramValues());
    auto *flux = control<QLineEdit>(form, "SsnEdit");
    // If the field showed 95 from the start, the checks below would prove nothing.
    ASSERT_NE(flux->text(), "95");
    // With no text to type, this only brings the focus to the date field, from which Tab leads on
    // to the flux.
    TypeInto(control<QDateEdit>(form, "DateEdit"), QString());
    KeyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(flux->hasFocus());
    // Nothing is cleared first: arriving by Tab must leave the old value selected, or the digits
    // would be added to it.
    KeyClicks(flux, QStringLiteral("95"));
    KeyClick(flux, Qt::Key_Tab);
    EXPECT_EQ(flux->text(), "95");
    EXPECT_EQ(e.SunSpotNumber, FluxToSSN(95));

    withParameters(form, [&e](TPropParameterForm *d) {
        auto *table = control<QTableWidget>(d, "ParameterTable");
        QApplication::setActiveWindow(d);
        // Typed into a cell clicked with the mouse, taken with Tab.
        const auto typeInto = [table](int row, int column, const QString &keys) {
            // Mouse positions in a table count from its viewport, which is also what visualRect
            // refers to, so the click goes there and not to the table.
            QWidget *view = table->viewport();
            table->setFocus(Qt::MouseFocusReason);
            MouseClick(view, table->visualRect(table->model()->index(row, column)).center());
            // The focus is asked for again before each key, because the first key can open a cell
            // editor that must receive the rest.
            for (const QChar c : keys)
                KeyClicks(QApplication::focusWidget(), QString(c));
            KeyClick(QApplication::focusWidget(), Qt::Key_Tab);
            return table->item(row, column)->text();
        };
        const struct {
            int row, column;
            const char *typed, *shown;
            // A pointer to the member lets one loop check frequency, gain and power alike.
            double TPropSlot::*value;
            double taken;
        } cases[] = {
            {4, TPropParameterForm::FrequencyColumn, "14.5", "14.50", &TPropSlot::Frequency, 14.5},
            {4, TPropParameterForm::FrequencyColumn, "abc", "14.50", &TPropSlot::Frequency, 14.5},
            {4, TPropParameterForm::FrequencyColumn, "x7", "7.00", &TPropSlot::Frequency, 7},
            {3, TPropParameterForm::GainColumn, "1,5", "1.500", &TPropSlot::Gain, 1.5},
            {3, TPropParameterForm::PowerColumn, "12345", "1234.000", &TPropSlot::Power, 1234},
        };
        // The order of the cases matters: abc is refused whole, so the cell still shows the 14.5
        // of the case before. In x7 only the x is dropped, a comma counts as the decimal point,
        // and the fifth digit of 12345 is not taken.
        for (const auto &c : cases) {
            SCOPED_TRACE(c.typed);
            EXPECT_EQ(typeInto(c.row, c.column, QString::fromLatin1(c.typed)), c.shown);
            // Checked while the dialog is still open, so a cell's value is in its slot as soon as
            // Tab takes it.
            EXPECT_EQ(e.Slots[c.row + 2].*c.value, c.taken);
        }
        d->CancelBtn()->click();
    });
}

// A gain below 0 dB typed into its cell keeps its sign: the cell shows it, and the prediction made
// after OK is that many dB lower than with the gain it had, at every hour.
TEST_F(PropChartTest, ANegativeGainTypedIsTheGainPredicted)
{
    PredictTo(6.5, 3.4);
    TPPChartForm *form = OpenChart();
    TtnkProp &e = GetPropEngine(SettingsIni(), LogDBState(), ProgramValues());
    // Slot 5 is table row 3. Its gain has to start at 0 for the expected difference to be exactly
    // 3 dB.
    ASSERT_EQ(e.Slots[5].Frequency, 10.1);
    ASSERT_EQ(e.Slots[5].Gain, 0);
    // A copy, because the recalculation after OK overwrites the engine's results; the later
    // reference reads the new ones.
    const TPropResults before = e.Results(false);
    QString shown;
    withParameters(form, [&shown](TPropParameterForm *d) {
        auto *table = control<QTableWidget>(d, "ParameterTable");
        QApplication::setActiveWindow(d);
        table->setFocus(Qt::MouseFocusReason);
        MouseClick(table->viewport(),
                   table->visualRect(table->model()->index(3, TPropParameterForm::GainColumn)).center());
        // The minus sign is sent alone, so that the 3 goes to whichever widget has the focus after
        // the first key.
        KeyClicks(QApplication::focusWidget(), QStringLiteral("-"));
        KeyClicks(QApplication::focusWidget(), QStringLiteral("3"));
        KeyClick(QApplication::focusWidget(), Qt::Key_Tab);
        shown = table->item(3, TPropParameterForm::GainColumn)->text();
        d->OKBtn()->click();
    });
    EXPECT_EQ(shown, "-3.000");
    EXPECT_EQ(e.Slots[5].Gain, -3);
    const TPropResults &after = e.Results(false);
    int compared = 0;
    // Hours whose earlier field strength is -990 or less are left out. The counter makes the test
    // fail if that leaves no hour to compare.
    for (int h = 1; h <= 24; ++h)
        if (before.FieldStrength[5][h] > -990) {
            EXPECT_EQ(after.FieldStrength[5][h], before.FieldStrength[5][h] - 3) << h;
            ++compared;
        }
    EXPECT_GT(compared, 0);
}

TEST_F(PropChartTest, TheProgramsEndStopsAFetchThatGetsNoAnswer)
{
    TtnkProp &e = GetPropEngine(SettingsIni(), LogDBState(), ProgramValues());
    e.SunSpotNumber = 40;
    SetOnline(true);
    web.silent = true;
    ASSERT_TRUE(UpdateSSNFromInternet(e));
    // Waits until the request has reached the server, so the stop hits a fetch that is really
    // waiting for its answer.
    ASSERT_TRUE(WaitUntil([&] { return web.requests == 1; }));
    QElapsedTimer stopping;
    stopping.start();
    StopSSNFetches();
    // the read would otherwise wait for its minute-long transfer limit
    EXPECT_LT(stopping.elapsed(), 5000);
    // Stopping and ending are checked apart: the count of running fetches may reach zero only
    // after further events have been processed.
    ASSERT_TRUE(WaitUntil([&] { return SSNFetchesRunning() == 0; }));
    EXPECT_FALSE(e.FetchRunning);
    EXPECT_EQ(e.SunSpotNumber, 40);
}

TEST_F(PropChartTest, SunspotNumberFollowsTheBulletinOnceAnHour)
{
    TtnkProp &e = GetPropEngine(SettingsIni(), LogDBState(), ProgramValues());
    e.SunSpotNumber = 40;
    // offline: no fetch
    EXPECT_FALSE(UpdateSSNFromInternet(e));
    SetOnline(true);
    std::vector<std::tuple<bool, QString, bool>> atTaking;
    // Notes the state at the very moment the number is announced, which could no longer be seen
    // once the fetch is over.
    QObject::connect(&e, &TtnkProp::SunSpotNumberTaken, &e, [&](double) {
        atTaking.emplace_back(
            QThread::currentThread() == qApp->thread(),
            SettingsIni().ReadString(QStringLiteral("Propagation"), QStringLiteral("SunSpotNumbers")),
            e.FetchSucceeded);
    });
    // the first rebuild online fetches
    TPPChartForm *form = OpenChart();
    // Still running for certain: the server shares this thread and cannot answer before WaitUntil
    // runs the event loop.
    EXPECT_TRUE(e.FetchRunning);
    ASSERT_TRUE(WaitUntil([&] { return !e.FetchRunning; }));
    EXPECT_EQ(web.requests, 1);
    EXPECT_EQ(e.SunSpotNumber, 102);
    ASSERT_EQ(atTaking.size(), 1u);
    // on the main thread; the settings and the mark come after the number
    EXPECT_EQ(atTaking[0], std::make_tuple(true, QString(), false));
    EXPECT_EQ(
        SettingsIni().ReadString(QStringLiteral("Propagation"), QStringLiteral("SunSpotNumbers")).toDouble(),
        102);
    EXPECT_FALSE(SettingsIni()
                     .ReadString(QStringLiteral("Propagation"), QStringLiteral("SunSpotUpdateTime"))
                     .isEmpty());
    EXPECT_TRUE(e.FetchSucceeded);
    // the next rebuild shows the new flux and clears the mark; within the hour it fetches nothing
    control<QPushButton>(form, "dbmbtn")->click();
    EXPECT_EQ(control<QLineEdit>(form, "SsnEdit")->text().trimmed(), "150");
    EXPECT_FALSE(e.FetchSucceeded);
    EXPECT_FALSE(e.FetchRunning);
    EXPECT_EQ(web.requests, 1);

    // an hour later a bulletin without a flux: a fetch that changes nothing ...
    e.LastFetch = QDateTime::currentDateTime().addSecs(-3601);
    const QDateTime last = e.LastFetch;
    web.body = "No flux today.\n";
    ASSERT_TRUE(UpdateSSNFromInternet(e));
    EXPECT_FALSE(UpdateSSNFromInternet(e)); // one at a time
    ASSERT_TRUE(WaitUntil([&] { return !e.FetchRunning; }));
    EXPECT_EQ(web.requests, 2);
    EXPECT_EQ(e.SunSpotNumber, 102);
    // A bulletin without a flux leaves the time of the last fetch alone, so the hour's pause does
    // not start again and the next rebuild may try at once.
    EXPECT_EQ(e.LastFetch, last);
    EXPECT_FALSE(e.FetchSucceeded);
    // ... so the next rebuild tries again
    web.body = "Solar flux 66 and estimated planetary A-index 5.\n";
    control<QPushButton>(form, "uvmBtn")->click();
    ASSERT_TRUE(WaitUntil([&] { return !e.FetchRunning; }));
    EXPECT_EQ(web.requests, 3);
    // The flux of 66 in the new bulletin is the lower end of the conversion and gives 0.
    EXPECT_EQ(e.SunSpotNumber, 0);
    // offline again: none
    e.LastFetch = QDateTime();
    SetOnline(false);
    EXPECT_FALSE(UpdateSSNFromInternet(e));
    EXPECT_EQ(web.requests, 3);
}

TEST_F(PropChartTest, SeamsFollowTheEngineOnlyWhileItExists)
{
    const double today = tnk::jet::toJetDate(QDateTime(QDate::currentDate(), QTime(0, 0)));
    // Without an engine both calls are dropped; they must not create one, as the next check shows.
    MapSeam().SetPropagationPartner(QStringLiteral("JA1XYZ"), 9, today, 35.7, 139.7);
    MapSeam().SetPropagationSunSpotNumber(33);
    EXPECT_FALSE(PropEngineExists());
    EXPECT_FALSE(MapSeam().PropagationChartExists());
    // The conversion is plain arithmetic and works without an engine.
    EXPECT_EQ(MapSeam().FluxToSSN(150), 102);

    MapSeam().OpenPropagationChart(QStringLiteral("Default"));
    // Kept in the fixture's pointer so that TearDown deletes the chart the seam has opened.
    chart = PropagationChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(MapSeam().PropagationChartExists());
    QSignalSpy changed(&GetPropEngine(SettingsIni(), LogDBState(), ProgramValues()), &TtnkProp::Changed);
    MapSeam().SetPropagationPartner(QStringLiteral("JA1XYZ"), 9, today, 35.7, 139.7);
    EXPECT_EQ(GetPropEngine(SettingsIni(), LogDBState(), ProgramValues()).PartnerCall, "JA1XYZ");
    EXPECT_EQ(changed.count(), 1);
    // the windows hear of it by the message, and the chart takes the partner
    ASSERT_TRUE(WaitUntil([&] { return control<QLineEdit>(chart, "CallEdit")->text() == "JA1XYZ"; }));
    EXPECT_TRUE(chart->windowTitle().endsWith("JA1XYZ"));

    MapSeam().SetPropagationSunSpotNumber(33);
    EXPECT_EQ(GetPropEngine(SettingsIni(), LogDBState(), ProgramValues()).SunSpotNumber, 33);
    // the date simulation: the chart takes the program clock's date and recalculates
    control<QDateEdit>(chart, "DateEdit")->setDate(QDate(2020, 1, 1));
    MapSeam().PropagationDateChanged();
    EXPECT_EQ(control<QDateEdit>(chart, "DateEdit")->date(), CurrentDateTime().date());
    // One signal for the partner and one for the date; setting the sunspot number or the date
    // field from code adds none.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(PropChartTest, ScreenshotOfTheChart)
{
    PredictTo(6.5, 3.4);
    TPPChartForm *form = OpenChart();
    control<QLineEdit>(form, "CallEdit")->setText(QStringLiteral("5N0ABC"));
    // Setting the call's text from code does not redraw the chart, so the rebuild is asked for,
    // and the pending events are processed before the picture is taken.
    form->Rebuild();
    QCoreApplication::processEvents();
    const QImage shot = form->grab().toImage();
    const QString file =
        QDir(QStringLiteral(TNK_SCREENSHOT_DIR)).filePath(QStringLiteral("propagation_chart.png"));
    ASSERT_TRUE(shot.save(file)) << file.toStdString();
    // the daylight bars and the slot colours are on it
    int yellow = 0, red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            // The yellow has to match exactly, while red is given some room, since smoothed line
            // edges blend with the background.
            yellow += p == qRgb(255, 255, 0);
            red += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    // Low limits on purpose: a chart of 900 by 520 has 468,000 pixels at a pixel ratio of 1, so
    // these only show that bars and lines were drawn, not where.
    EXPECT_GT(yellow, 200);
    EXPECT_GT(red, 100);
}

} // namespace
} // namespace tnk::test

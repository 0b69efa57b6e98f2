/*
 * Draws the results of a propagation engine as curves over 24 hours and lets the operator change
 * what the engine calculates. Display, time base and path only choose among results and labels, so
 * they lead straight to Rebuild; partner, date and flux are written to the engine when their box
 * loses the focus. A MsgPropChanged message brings engine changes back: PropChanged refills the
 * boxes and calls Rebuild. The chart view paints reference lines, daylight bars and the current
 * time over the curves, asking the window for axis limits and texts, so both must use the same
 * AxisMin and AxisMax.
 */
#include "map/ui/propagation_chart.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/shell/main_window.h"
#include "core/widgets/messages.h"
#include "core/widgets/property_sets.h"
#include "core/widgets/window_settings.h"
#include "country/country_info.h"
#include "map/map_logging.h"
#include "map/propagation.h"
#include "map/ui/propagation_parameters.h"
#include "map/ui/sunspot_update.h"
#include "platform/dataset/widgets/date_typing.h"
#include "platform/jet/jet_types.h"

#include <QCategoryAxis>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>
#include <memory>

namespace {

using S = QLatin1String;

// Holds the window that was opened last. QPointer does not own it and turns null by itself once
// the window is gone.
QPointer<TPPChartForm> &chartWindow()
{
    static QPointer<TPPChartForm> window;
    return window;
}

QString &configuration()
{
    static QString name;
    return name;
}

const QString kFamily = QStringLiteral("PropagationForm");

// Empty parts are skipped, so leading blanks do no harm: " AB CD" gives "AB", and a blank text
// gives an empty one.
QString firstWord(const QString &text)
{
    return text.section(u' ', 0, 0, QString::SectionSkipEmpty);
}

} // namespace

// Rounds to one decimal and shortens: 14.0 gives "14", 10.12 gives "10.1", 0.47 gives ".5". The
// trailing ".0" must go before the leading zero, otherwise 0.04 would first become ".0" and then
// an empty text; in this order it gives "0".
QString FormatFrequency(double mhz)
{
    QString text = QString::number(std::round(mhz * 10) / 10, 'f', 1);
    if (text.endsWith(S(".0")))
        text.chop(2);
    if (text.startsWith(S("0.")))
        text.remove(0, 1);
    return text;
}

// ---- chart control ---------------------------------------------------------------------------------

TPropChartView::TPropChartView(TPPChartForm *form) : QChartView(form), m_form(form)
{
    setObjectName(QStringLiteral("Chart1"));
    setRenderHint(QPainter::Antialiasing);
}

// Runs on each repaint, after the chart itself, and converts values and hours into positions
// inside the plot area by hand. Anything drawn here follows the axes only because Rebuild sets the
// value axis from the same limits.
void TPropChartView::drawForeground(QPainter *painter, const QRectF &rect)
{
    QChartView::drawForeground(painter, rect);
    if (chart()->series().isEmpty())
        return;
    const QRectF area = chart()->plotArea();
    const double yMin = m_form->AxisMin(), yMax = m_form->AxisMax();
    // Linear from the bottom edge: with an axis from -130 to -70, the value -100 lies at half
    // height. Likewise hour 6 lies a quarter of the width from the left.
    auto yPos = [&](double v) { return area.bottom() - (v - yMin) / (yMax - yMin) * area.height(); };
    auto xPos = [&](double hour) { return area.left() + hour / 24.0 * area.width(); };
    painter->save();
    painter->setPen(Qt::black);
    const QFontMetrics fm(painter->font());
    // the time base right of the hour axis, the unit above the value axis
    painter->drawText(QPointF(area.right() + 4, area.bottom() + fm.height()), m_form->TimeBaseText());
    painter->drawText(QPointF(area.left() - fm.horizontalAdvance(m_form->UnitText()) / 2.0, area.top() - 6),
                      m_form->UnitText());
    painter->setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
    for (const auto &[label, value] : m_form->ReferenceLines()) {
        const double y = yPos(value);
        painter->drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter->drawText(QPointF(area.left() + 3, y - 2), label);
    }
    // daylight at both stations below the hour axis
    const TtnkProp &engine = m_form->Engine();
    // Space left under the plot after two lines of text, never below zero. With 60 units under the
    // plot and a text height of 18, 24 remain and a bar gets a third, 8; the clamp keeps bars
    // between 5 and 10 when the window is very small or large.
    const double room = std::max(0.0, chart()->rect().bottom() - area.bottom() - 2.0 * fm.height());
    const double barHeight = std::clamp(room / 3, 5.0, 10.0);
    const double top0 = area.bottom() + fm.height() + 6;
    struct Station {
        double lat, lon;
        QString label;
    };
    const Station stations[] = {
        {engine.OwnLatitude, engine.OwnLongitude, TranslateText(QStringLiteral("Home"))},
        {engine.PartnerLatitude, engine.PartnerLongitude, firstWord(engine.PartnerCall)}};
    painter->drawText(QPointF(area.left() - fm.horizontalAdvance(TranslateText(QStringLiteral("Sonne"))) - 4,
                              top0 + barHeight),
                      TranslateText(QStringLiteral("Sonne")));
    for (int i = 0; i < 2; ++i) {
        int rise = 0, set = 0;
        // Both times are minutes of the day, divided by 60 below to get a position on the hour
        // axis.
        engine.SunRiseSet(stations[i].lon, stations[i].lat, rise, set);
        const double top = top0 + i * (barHeight + 2);
        painter->setPen(Qt::black);
        painter->setBrush(Qt::yellow);
        auto bar = [&](double from, double to) {
            if (to > from)
                painter->drawRect(QRectF(QPointF(xPos(from), top), QPointF(xPos(to), top + barHeight)));
        };
        // Seen in UTC, a station's day can run across midnight. Sunrise at 1200 and sunset at 480
        // then need two pieces, 0 to 8 and 20 to 24; a piece without length is left out by the
        // test inside bar.
        if (set >= rise)
            bar(rise / 60.0, set / 60.0);
        else {
            bar(0, set / 60.0);
            bar(rise / 60.0, 24);
        }
        painter->drawText(QPointF(area.right() + 4, top + barHeight), stations[i].label);
    }
    // now
    const QTime now = QDateTime::currentDateTimeUtc().time();
    // The axis positions are UTC hours whatever time base is chosen, since HourLabel shifts only
    // the labels. 14:30 UTC is therefore drawn at 14.5 in all three time bases.
    const double hour = now.hour() + now.minute() / 60.0;
    painter->setPen(QPen(Qt::red, 1, Qt::DashLine));
    painter->drawLine(QPointF(xPos(hour), area.top()), QPointF(xPos(hour), area.bottom()));
    painter->restore();
}

// ---- window ----------------------------------------------------------------------------------------

TPPChartForm::TPPChartForm(const QString &configName, QWidget *parent)
    : TTNKBaseForm(parent), m_engine(GetPropEngine(SettingsIni(), LogDBState(), ProgramValues()))
{
    setObjectName(QStringLiteral("TPPChartForm"));
    setWindowTitle(TranslateText(QStringLiteral("Propagation Prediction")));
    auto *bar = new QHBoxLayout;
    auto *callLabel = new QLabel(TranslateText(QStringLiteral("Partner")) + QStringLiteral(":"), this);
    m_call = new QLineEdit(this);
    m_call->setObjectName(QStringLiteral("CallEdit"));
    m_call->setMaxLength(40);
    // textEdited comes from typing and not from setText, so writing the upper-case text back does
    // not call this again. setText moves the cursor to the end, which is why its position is kept
    // and restored.
    connect(m_call, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int pos = m_call->cursorPosition();
        m_call->setText(text.toUpper());
        m_call->setCursorPosition(pos);
    });
    callLabel->setBuddy(m_call);
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("DateEdit"));
    m_date->setDisplayFormat(ShortDateFormat(ProgramValues()));
    auto *fluxLabel = new QLabel(QStringLiteral("SFI:"), this);
    m_ssn = new QLineEdit(this);
    m_ssn->setObjectName(QStringLiteral("SsnEdit"));
    // Up to four digits; a validator rather than a mask, so that a value typed after Tab replaces the
    // one shown instead of filling the mask's gaps around it.
    m_ssn->setValidator(new QIntValidator(0, 9999, m_ssn));
    m_ssn->setMaximumWidth(60);
    fluxLabel->setBuddy(m_ssn);
    m_param = new QPushButton(TranslateText(QStringLiteral("Parameters")) + QStringLiteral("..."), this);
    m_param->setObjectName(QStringLiteral("ParamBtn"));
    auto *uvm = new QPushButton(QStringLiteral("uV/m"), this);
    uvm->setObjectName(QStringLiteral("uvmBtn"));
    auto *dbm = new QPushButton(QStringLiteral("dBm"), this);
    dbm->setObjectName(QStringLiteral("dbmbtn"));
    auto *muf = new QPushButton(QStringLiteral("MUF"), this);
    muf->setObjectName(QStringLiteral("MufBtn"));
    m_utc = new QRadioButton(QStringLiteral("UTC"), this);
    m_utc->setObjectName(QStringLiteral("UTCBtn"));
    m_local = new QRadioButton(TranslateText(QStringLiteral("Local")), this);
    m_local->setObjectName(QStringLiteral("LocalBtn"));
    m_partner = new QRadioButton(TranslateText(QStringLiteral("Partner")), this);
    m_partner->setObjectName(QStringLiteral("PartnerBtn"));
    m_longPath = new QCheckBox(TranslateText(QStringLiteral("Longpath")), this);
    m_longPath->setObjectName(QStringLiteral("LongPCheck"));
    for (QWidget *w : std::initializer_list<QWidget *>{callLabel, m_call, m_date, fluxLabel, m_ssn, m_param,
                                                       uvm, dbm, muf, m_utc, m_local, m_partner, m_longPath})
        bar->addWidget(w);
    bar->addStretch();

    m_view = new TPropChartView(this);
    auto *chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->setMargins(QMargins(40, 20, 60, 40));
    // The view gives up its first chart without freeing it.
    std::unique_ptr<QChart> first(m_view->chart());
    m_view->setChart(chart);
    m_axisX = new QCategoryAxis;
    m_axisX->setRange(0, 24);
    // Puts each label at its hour; by default it would stand in the middle between two category
    // borders.
    m_axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_axisY = new QValueAxis;
    chart->addAxis(m_axisX, Qt::AlignBottom);
    chart->addAxis(m_axisY, Qt::AlignLeft);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);

    // These buttons set displays 0 to 2. Display 3, the one in dB, has no button here but is
    // accepted from the stored settings.
    connect(uvm, &QPushButton::clicked, this, [this] { setDisplay(0); });
    connect(dbm, &QPushButton::clicked, this, [this] { setDisplay(1); });
    connect(muf, &QPushButton::clicked, this, [this] { setDisplay(2); });
    connect(m_utc, &QRadioButton::clicked, this, [this] { setTimeBase(0); });
    connect(m_local, &QRadioButton::clicked, this, [this] { setTimeBase(1); });
    connect(m_partner, &QRadioButton::clicked, this, [this] { setTimeBase(2); });
    connect(m_longPath, &QCheckBox::clicked, this, [this](bool on) {
        Q_UNUSED(on);
        Rebuild();
    });
    connect(m_param, &QPushButton::clicked, this, &TPPChartForm::ParamBtnClick);
    // The filter sees the focus leaving these three boxes, which is the moment their contents go
    // to the engine.
    for (QWidget *w : std::initializer_list<QWidget *>{m_call, m_date, m_ssn})
        w->installEventFilter(this);
    // Typed as every date box of the program; it watches the box before this window does, so that
    // the date is complete (or refused) when the prediction takes it.
    tnk::dataset::TDateTimeTyping::Attach(m_date, false);

    // The configuration name and the group have to be set before ReadIni. The three values are
    // then read with "Default" as the section, and StoreProperties writes the same keys without
    // choosing a section again.
    m_ini = new TFormINI(this);
    m_ini->SetSection(configName);
    m_ini->SetGroup(kFamily);
    m_ini->ReadIni();
    m_ini->SetSection(QStringLiteral("Default"));
    // The clamp matters because DisplayType is used as an index in AxisMin: a stored 7 becomes 3
    // instead of reaching past the table.
    DisplayType = std::clamp(m_ini->ReadInteger(QStringLiteral("display_type"), 1), 0, 3);
    TzType = std::clamp(m_ini->ReadInteger(QStringLiteral("tz_type"), 1), 0, 2);
    // setChecked does not emit clicked, so restoring the path and time base does not start Rebuild
    // before the other boxes are filled.
    m_longPath->setChecked(m_ini->ReadBool(QStringLiteral("LongPath"), false));
    (TzType == 0 ? m_utc : TzType == 1 ? m_local : m_partner)->setChecked(true);
    resize(900, 520);
    m_ini->RestoreWindowPos(this);
    SetFormINI(m_ini);

    // An engine without a date yet, 0 or less, shows today's date; the engine's own value is not
    // changed by this.
    const QDate date =
        m_engine.Date > 0 ? tnk::jet::fromJetDate(m_engine.Date).date() : CurrentDateTime().date();
    m_date->setDate(date);
    m_call->setText(m_engine.PartnerCall);
    // The box shows the solar flux while the engine keeps a sunspot number, so each way needs a
    // conversion: SSNToFlux here, FluxToSSN in SsnEditExit.
    m_ssn->setText(QString::number(SSNToFlux(m_engine.SunSpotNumber)));
    chartWindow() = this;
    // Comes last, as it reads the path box and uses the view, both axes and the display and time
    // base restored above.
    Rebuild();
}

// The comparison keeps an older window from clearing the entry of a newer one. Clearing it here
// also means PropagationChart no longer hands out a window that is already being destroyed.
TPPChartForm::~TPPChartForm()
{
    if (chartWindow() == this)
        chartWindow() = nullptr;
}

// A failure to store the settings is only logged: the window still closes, and no exception gets
// out into Qt's event handling.
void TPPChartForm::closeEvent(QCloseEvent *event)
{
    try {
        StoreProperties();
        m_ini->WriteIni();
    } catch (const std::exception &e) {
        qCWarning(lcMap) << "propagation chart settings:" << e.what();
    }
    TTNKBaseForm::closeEvent(event);
}

void TPPChartForm::StoreProperties()
{
    m_ini->WriteInteger(QStringLiteral("display_type"), DisplayType);
    m_ini->WriteInteger(QStringLiteral("tz_type"), TzType);
    m_ini->WriteBool(QStringLiteral("LongPath"), m_longPath->isChecked());
}

void TPPChartForm::HandleMessage(tnk::messages::MessageEvent &message)
{
    if (message.message() == MsgPropChanged)
        PropChanged();
}

// Return in the partner or date box moves on to the next control. The focus-out event this causes
// then takes the value, so Return and Tab have the same effect. The key press is consumed, while
// focus-out events go on to the base class and the box still handles them.
bool TPPChartForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (watched == m_call || watched == m_date)) {
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == m_call)
            CallEditExit();
        else if (watched == m_date)
            DateEditExit();
        else if (watched == m_ssn)
            SsnEditExit();
    }
    return TTNKBaseForm::eventFilter(watched, event);
}

// No new calculation is needed, because the engine's results hold the values for all displays side
// by side.
void TPPChartForm::setDisplay(int display)
{
    DisplayType = display;
    Rebuild();
}

void TPPChartForm::setTimeBase(int base)
{
    TzType = base;
    Rebuild();
}

// The date is passed on with midnight as its time, so no time of day enters the engine. The
// calculation runs each time the box is left, even with an unchanged date.
void TPPChartForm::DateEditExit()
{
    m_engine.Date = tnk::jet::toJetDate(QDateTime(m_date->date(), QTime(0, 0)));
    m_engine.Recalculate();
}

// Setting the date by program moves no focus, so the step that normally follows leaving the box is
// called directly.
void TPPChartForm::TakeClockDate()
{
    m_date->setDate(CurrentDateTime().date());
    DateEditExit();
}

void TPPChartForm::CallEditExit()
{
    const QString call = m_call->text().trimmed();
    if (call.isEmpty() || call == m_engine.PartnerCall)
        return;
    try {
        TTKCtryInfo &info = GetCtryInfo();
        if (info.SetCall(call, QDate::currentDate()) > 0)
            m_engine.SetPartnerStation(call, int(std::trunc(info.GetTimeDiff())),
                                       tnk::jet::toJetDate(QDateTime(QDate::currentDate(), QTime(0, 0))),
                                       info.GetLatitude(), info.GetLongitude());
    } catch (const std::exception &e) {
        // without the country data the prediction stays as it is
        qCWarning(lcMap) << "propagation partner" << call << ":" << e.what();
    }
}

// Text that is not a number, including an empty box, leaves the sunspot number as it was. A valid
// flux is only stored here; nothing is calculated or redrawn at this point.
void TPPChartForm::SsnEditExit()
{
    bool ok = false;
    const double flux = m_ssn->text().trimmed().toDouble(&ok);
    if (ok)
        m_engine.SunSpotNumber = FluxToSSN(flux);
}

// The inner block destroys the dialog before the calculation starts. The result of exec is not
// looked at, so the engine recalculates however the dialog was closed.
void TPPChartForm::ParamBtnClick()
{
    {
        TPropParameterForm dialog(m_engine, this);
        dialog.exec();
    }
    m_engine.Recalculate();
}

// Carries engine values into the boxes. Filling them by program triggers neither the upper-case
// handler nor the focus-out steps, so nothing is written back to the engine. The box gets only the
// first word of the partner text, the window title all of it.
void TPPChartForm::PropChanged()
{
    // the path box keeps the operator's choice: the engine's flag is cleared after every calculation
    if (m_engine.Date > 0)
        m_date->setDate(tnk::jet::fromJetDate(m_engine.Date).date());
    m_call->setText(firstWord(m_engine.PartnerCall));
    m_ssn->setText(QString::number(SSNToFlux(m_engine.SunSpotNumber)));
    setWindowTitle(TranslateText(QStringLiteral("Propagation Prediction")) + u' ' +
                   TranslateText(QStringLiteral("for")) + QStringLiteral("  ") + m_engine.PartnerCall);
    Rebuild();
}

// One fixed lower limit per display, in the order field strength, power, frequency,
// signal-to-noise. DisplayType must stay within 0 to 3.
double TPPChartForm::AxisMin() const
{
    static constexpr double kMin[] = {-40, -130, 0, -30};
    return kMin[DisplayType];
}

// Leaves headroom above the highest value of the chosen path and, except for frequencies, ends on
// a multiple of ten. A field strength of 34 gives 50, a power of -85 gives -70 (-7.5 is cut to
// -7), a frequency of 21.3 gives 26 and a ratio of 27 gives 40.
double TPPChartForm::AxisMax() const
{
    const TPropResults &r = m_engine.Results(m_longPath->isChecked());
    switch (DisplayType) {
    case 0:
        return std::trunc(r.HighestFieldStrength / 10.0 + 2) * 10;
    case 1:
        return std::trunc(r.HighestPower / 10.0 + 1) * 10;
    case 2:
        return std::trunc(r.HighestFrequency + 5);
    default:
        return std::trunc(r.HighestSNR / 10 + 2) * 10;
    }
}

// Only lines below the upper axis limit are returned, as others would be painted above the plot:
// with a limit of -90, S5 and S1 remain and S9 is dropped. Displays 0 and 3 have none.
QVector<QPair<QString, double>> TPPChartForm::ReferenceLines() const
{
    QVector<QPair<QString, double>> lines;
    const double top = AxisMax();
    if (DisplayType == 1) {
        const QPair<QString, double> sLines[] = {{S("S9"), -73}, {S("S5"), -97}, {S("S1"), -121}};
        for (const auto &line : sLines)
            if (top > line.second)
                lines << line;
    } else if (DisplayType == 2) {
        // Slots are used from 2 up to and including NumberOfQRG. A frequency of 0 marks a slot to
        // be skipped, as in Rebuild.
        for (int n = 2; n <= m_engine.NumberOfQRG; ++n) {
            const double f = m_engine.Slots[n].Frequency;
            if (f > 0 && f < top)
                lines << qMakePair(FormatFrequency(f), f);
        }
    }
    return lines;
}

QString TPPChartForm::UnitText() const
{
    switch (DisplayType) {
    case 0:
        return QStringLiteral("dBuV/m");
    case 1:
        return QStringLiteral("dBm");
    case 2:
        return TranslateText(QStringLiteral("Frequenz (MHz)"));
    default:
        return QStringLiteral("dB");
    }
}

QString TPPChartForm::TimeBaseText() const
{
    if (TzType == 0)
        return QStringLiteral("UTC");
    return TranslateText(TzType == 1 ? QStringLiteral("Local") : QStringLiteral("Partner"));
}

// Turns a UTC hour of the axis into the label of the chosen time base, always from 1 to 24, so
// midnight reads 24 and not 0. With a shift of 5, hour 22 becomes 27 and then 3; with -5, hour 2
// becomes -3 and then 21. For the partner, a time difference outside -22 to 23 is not used and
// PartnerZoneHour takes its place.
QString TPPChartForm::HourLabel(int hour) const
{
    if (hour == 0)
        hour = 24;
    int shift = 0;
    if (TzType == 1)
        shift = m_engine.UtcOffset;
    else if (TzType == 2)
        shift = m_engine.PartnerTimeDiff >= -22 && m_engine.PartnerTimeDiff <= 23 ? m_engine.PartnerTimeDiff
                                                                                  : m_engine.PartnerZoneHour;
    int h = hour + shift;
    while (h < 1)
        h += 24;
    while (h > 24)
        h -= 24;
    return QString::number(h);
}

QStringList TPPChartForm::SeriesTitles() const
{
    QStringList titles;
    for (QAbstractSeries *s : m_view->chart()->series())
        titles << s->name();
    return titles;
}

// Old labels have to go first, because the axis ignores an appended label it already has. The loop
// runs over a separate list of labels, so removing them does not disturb it.
void TPPChartForm::updateHourAxis()
{
    for (const QString &label : m_axisX->categoriesLabels())
        m_axisX->remove(label);
    m_axisX->setStartValue(0);
    // labels must differ: hour 0 repeats hour 24's label with a trailing blank
    for (int h = 0; h <= 24; h += 2)
        m_axisX->append(HourLabel(h) + (h == 0 ? QStringLiteral(" ") : QString()), h);
}

// Makes the chart anew from the engine's present results and is the common end of each change to
// display, time base, path or engine. It does not calculate by itself.
void TPPChartForm::Rebuild()
{
    // The flag works once: the new sunspot number is shown as flux and the flag cleared, so later
    // calls leave alone what the operator is typing in the box.
    if (m_engine.FetchSucceeded) {
        m_ssn->setText(QString::number(SSNToFlux(m_engine.SunSpotNumber)));
        m_engine.FetchSucceeded = false;
    }
    const bool longPath = m_longPath->isChecked();
    QChart *chart = m_view->chart();
    chart->setTitle((TranslateText(QStringLiteral("Propagation Prediction")) + u' ' +
                     TranslateText(longPath ? QStringLiteral("Longpath") : QStringLiteral("Short-Path")))
                        .left(40));
    // The chart owns its series and deletes them here, so no pointer to a series may be kept from
    // one call to the next.
    chart->removeAllSeries();
    m_axisY->setRange(AxisMin(), AxisMax());
    updateHourAxis();

    const TPropResults &r = m_engine.Results(longPath);
    auto addLine = [&](const QString &title, qint32 color, auto value) {
        auto *series = new QLineSeries;
        series->setName(title);
        QPen pen(TColorToQColor(color));
        pen.setWidth(2);
        series->setPen(pen);
        // 25 points, with hour 24 included, so that a curve reaches the right edge. The result
        // arrays must therefore be filled up to index 24.
        for (int h = 0; h <= 24; ++h)
            series->append(h, value(h));
        chart->addSeries(series);
        // Axes can be attached only after addSeries, when series and axes belong to the same
        // chart. Without them the curve would not be scaled to the ranges set above.
        series->attachAxis(m_axisX);
        series->attachAxis(m_axisY);
    };
    // These three curves belong to no single frequency and borrow the colours of slots 2 to 4. The
    // slot frequencies themselves appear in this display as the dotted reference lines.
    if (DisplayType == 2) {
        addLine(S("MUF"), m_engine.Slots[2].Color, [&](int h) { return r.MUF[1][h]; });
        addLine(S("LUF"), m_engine.Slots[3].Color, [&](int h) { return r.LUF[h]; });
        addLine(S("FOT"), m_engine.Slots[4].Color, [&](int h) { return r.FOT[1][h]; });
    } else {
        // The same n selects the slot and its row in the results, so skipped slots must not be
        // closed up. Display 2 was handled above, which leaves the signal-to-noise ratio for the
        // last case.
        for (int n = 2; n <= m_engine.NumberOfQRG; ++n) {
            if (m_engine.Slots[n].Frequency == 0)
                continue;
            addLine(FormatFrequency(m_engine.Slots[n].Frequency) + QStringLiteral(" MHz"),
                    m_engine.Slots[n].Color, [&](int h) {
                        return DisplayType == 0   ? double(r.FieldStrength[n][h])
                               : DisplayType == 1 ? double(r.Power[n][h])
                                                  : r.SNR[n][h];
                    });
        }
    }
    // Reference lines, sun bars and the time line belong to the view and not to the chart, so the
    // whole viewport is repainted.
    m_view->viewport()->update();
    UpdateSSNFromInternet(m_engine);
}

// Null while no chart window is open, so callers have to check.
TPPChartForm *PropagationChart()
{
    return chartWindow();
}

// A given name, cut to 80 characters, is used without asking; an empty one lets the operator
// choose a stored property set. The result is null if that choice is cancelled or the window
// cannot be created, the latter with a log entry and an error message.
TPPChartForm *OpenPropagationChart(const QString &configName)
{
    QString name = configName.left(80);
    configuration() = name;
    if (name.isEmpty())
        name = ChooseWindowPropertySet(kFamily, TranslateText(QStringLiteral("SELFORM")));
    if (name == WindowCancelled)
        return nullptr;
    try {
        auto *window = new TPPChartForm(name);
        // The window deletes itself when closed, so the returned pointer is valid only until then
        // and the caller must not delete it.
        window->setAttribute(Qt::WA_DeleteOnClose);
        ShowAsMdiChild(window);
        return window;
    } catch (const std::exception &e) {
        qCWarning(lcMap) << "propagation chart:" << e.what();
        ShowErrorMessage(TranslateText(QStringLiteral("DXDECREATWIN")));
        return nullptr;
    }
}

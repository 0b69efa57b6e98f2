/*
 * Looks up the day's schedules in the log database, shows them in a modal alert and arms one-shot
 * timers for those still ahead. A timer that fires runs the same check again, this time with the
 * alert. The pointer to the current alert is shared state: while it is set, a further check
 * returns at once, so alerts do not stack up. The time comes from one replaceable clock, used both
 * for choosing the rows and for the headline.
 */
#include "core/shell/schedule_reminder.h"

#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/cluster_seam.h"
#include "core/shell/startup.h"
#include "core/widgets/dialog_presenter.h"
#include "platform/jet/jet_types.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <iterator>
#include <limits>

namespace {

QPointer<TSchedMsgDlg> &alertRef()
{
    static QPointer<TSchedMsgDlg> alert;
    return alert;
}

QDateTime hostNow()
{
    return QDateTime::currentDateTime();
}

QString jetDate(const QDate &date)
{
    // Jet reads a #...# date literal month first whatever the locale: 5 March 2024 must be written
    // 03/05/2024.
    return date.toString(QStringLiteral("MM/dd/yyyy"));
}

constexpr int kMinimumDelayMs = 55;

QDateTime toDateTime(const QVariant &value)
{
    // A null date becomes an invalid QDateTime, which CheckSchedules() recognises and arms no
    // timer for.
    return value.isNull() ? QDateTime() : tnk::jet::fromJetDate(value.toDouble());
}

// The reminder armed by a timer: its failure is shown, never thrown into the event loop.
void remindFromTimer()
{
    try {
        CheckSchedules(false);
    } catch (...) {
        ShowProgramException(std::current_exception());
    }
}

} // namespace

std::function<QDateTime()> &ScheduleClock()
{
    static std::function<QDateTime()> clock = hostNow;
    return clock;
}

TSchedMsgDlg *ScheduleAlert()
{
    return alertRef().data();
}

TSchedMsgDlg::TSchedMsgDlg(QWidget *parent)
    : TTNKDialogForm(parent), m_label(new QLabel(this)), m_grid(new QTableWidget(this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this)),
      m_show(new QPushButton(QStringLiteral("Show Schedules"), this))
{
    setObjectName(QStringLiteral("TSchedMsgDlg"));
    setWindowTitle(QStringLiteral("Schedule Alert"));
    m_label->setObjectName(QStringLiteral("Label1"));
    QFont headline(QStringLiteral("Arial"), 14, QFont::Bold);
    m_label->setFont(headline);
    QPalette red = m_label->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_label->setPalette(red);
    m_grid->setObjectName(QStringLiteral("TabGrid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setDefault(true);
    m_show->setObjectName(QStringLiteral("ShowBtn"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // The result 6 differs from QDialog's Accepted (1) and Rejected (0), so the caller can tell
    // this button from OK or closing the dialog.
    connect(m_show, &QPushButton::clicked, this, [this] { done(ShowSchedulesResult); });

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_show);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(620, 280);
}

void TSchedMsgDlg::Load(const QString &sql)
{
    static const char *const columns[] = {"S_Call", "S_Date", "S_Description", "S_Status", "S_Remark"};
    tnk::jet::Query query = MainConnection().OpenQuery(sql);
    query.fetchAll();
    m_grid->clear();
    // The dates are kept beside the grid, one entry per row in the same order, because the cells
    // hold only locale-formatted text. Both are emptied together so that a second Load() does not
    // mix old and new rows.
    m_dates.clear();
    m_grid->setColumnCount(int(std::size(columns)));
    QStringList heads;
    QList<int> indexes;
    for (const char *c : columns) {
        heads << ColumnCaption(QString::fromLatin1(c));
        // A negative index marks a column the query lacks: its heading stays and its cells are
        // left empty.
        indexes << query.columnIndex(QString::fromLatin1(c));
    }
    m_grid->setHorizontalHeaderLabels(heads);
    m_grid->setRowCount(query.rowCount());
    const int dateColumn = query.columnIndex(QStringLiteral("S_Date"));
    for (int row = 0; row < query.rowCount(); ++row) {
        const QVariantList &values = query.at(row);
        for (int c = 0; c < indexes.size(); ++c) {
            const int index = indexes[c];
            QString text;
            if (index == dateColumn && index >= 0) {
                text = QLocale().toString(toDateTime(values.value(index)), QLocale::ShortFormat);
            } else if (index >= 0) {
                text = values.value(index).toString();
                // c is the position in columns: 2 is S_Description, cut to 80 characters, and 3 is
                // S_Status, cut to 30.
                if (c == 2)
                    text = text.left(80);
                else if (c == 3)
                    text = text.left(30);
            }
            m_grid->setItem(row, c, new QTableWidgetItem(text));
        }
        // Appends an invalid date when there is none, since skipping the row would shift the later
        // dates against the grid.
        m_dates << (dateColumn >= 0 ? toDateTime(values.value(dateColumn)) : QDateTime());
    }
}

int TSchedMsgDlg::RowCount() const
{
    return int(m_dates.size());
}

QDateTime TSchedMsgDlg::RowDate(int row) const
{
    // A row out of range gives an invalid QDateTime instead of failing.
    return m_dates.value(row);
}

void TSchedMsgDlg::UpdateHeadline()
{
    m_label->setText(TranslateText(QStringLiteral("Schedules are due!")) + QStringLiteral(" (") +
                     ScheduleClock()().toString(QStringLiteral("hh:mm")) + QLatin1Char(')'));
}

void TSchedMsgDlg::ActivationStep()
{
    // Refreshes the time in the headline on activation, but leaves the label alone once the
    // application is shutting down.
    if (!QApplication::closingDown())
        UpdateHeadline();
}

void CheckSchedules(bool silent)
{
    // Without an open log there are no schedules to look at (the query would open the connection).
    if (alertRef() || !DBFormExists() || !DBForm().MTNKDB->Connected())
        return;
    // Read once, so that the day limits and the timer delays refer to the same instant even around
    // midnight.
    const QDateTime now = ScheduleClock()();
    const QString today = jetDate(now.date());
    const QString tomorrow = jetDate(now.date().addDays(1));
    // The first condition takes what starts today, from midnight up to but not including the next.
    // The second adds what began earlier and has not ended before today: on 5 March, a schedule
    // running from 3 to 7 March is found by it.
    const QStringList sql{QStringLiteral("Select * from Schedule where (S_Date "),
                          QStringLiteral(" >= #") + today + QStringLiteral("#") +
                              QStringLiteral(" and S_Date < #") + tomorrow + QStringLiteral("#) "),
                          QStringLiteral(" or (S_EndDate >= #") + today + QStringLiteral("#") +
                              QStringLiteral(" and S_Date <= #") + today + QStringLiteral("#) "),
                          QStringLiteral("order by S_Date")};

    auto *alert = new TSchedMsgDlg();
    alertRef() = alert;
    // Cleans up on each way out, including an exception from Load(); a pointer left set would
    // block later checks. It is cleared before the delete, so ScheduleAlert() gives null while the
    // dialog is being destroyed.
    struct Release {
        TSchedMsgDlg *alert;
        ~Release()
        {
            alertRef() = nullptr;
            delete alert;
        }
    } release{alert};

    alert->Load(sql.join(QLatin1Char('\n')));
    if (alert->RowCount() == 0)
        return;
    for (int row = 0; row < alert->RowCount(); ++row) {
        const QDateTime start = alert->RowDate(row);
        // Rows without a date or already begun get no timer. With now at 14:00, a 12:00 row is
        // skipped and an 18:30 row waits 16,200,000 ms.
        if (!start.isValid() || start <= now)
            continue;
        // The lower bound lifts a start 10 ms away to 55 ms; the upper bound below keeps the
        // conversion to int from overflowing.
        const qint64 delay = qMax<qint64>(now.msecsTo(start), kMinimumDelayMs);
        CommonTimerPool().AddOneShot(remindFromTimer,
                                     int(qMin<qint64>(delay, std::numeric_limits<int>::max())));
    }
    // The timers are armed by now, which is all a silent check is for.
    if (silent)
        return;
    alert->UpdateHeadline();
    // The alert still exists while the schedule window is opened, so a check started from there
    // would return at once.
    if (ExecModalDialog(*alert) == TSchedMsgDlg::ShowSchedulesResult)
        ClusterSeam().OpenScheduleWindow(QString());
}

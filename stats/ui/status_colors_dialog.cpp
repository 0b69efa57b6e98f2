/*
 * Two modal dialogs: one edits the background and font colours of the statuses, the other ticks
 * which statistics a window shows. Each works on its own copy of the state, and the two free
 * functions EditStatusColors and SelectStatistics write back to the caller's variables only after
 * OK. In the colour dialog a click leads through ChooseColor and Color to one value in m_colors,
 * and Repaint then shows it on the samples. In the selection dialog comma-separated ids become
 * check marks and are read back from them.
 */
#include "stats/ui/status_colors_dialog.h"

#include "core/base/settings_file.h"
#include "core/base/text_fields.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/db/data_module.h"
#include "core/widgets/dialog_presenter.h"
#include "stats/stat_definitions.h"
#include "stats/ui/status_cells.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using tnk::S;

// The id travels with the item in UserRole, because a sorted box may place the item at another row
// than the one it was added as.
void AddChecked(QListWidget *box, const QString &text, qint32 id)
{
    auto *item = new QListWidgetItem(text, box);
    item->setData(Qt::UserRole, id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

// Sets every entry one way or the other, so marks left from an earlier call are cleared. An id
// without an entry in the box has no effect and is therefore missing from what CheckedIDs returns
// later.
void CheckIDs(QListWidget *box, const QString &ids)
{
    QList<qint32> wanted;
    for (const QString &id : ids.split(u',', Qt::SkipEmptyParts))
        wanted << StrToIntLoose(id);
    for (int i = 0; i < box->count(); ++i)
        box->item(i)->setCheckState(
            wanted.contains(box->item(i)->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
}

// The ids come out in the order of the box, not in the order CheckIDs was given: with 7 standing
// above 3 and both checked the result is "7,3". Ids of 0 or less are left out, and nothing checked
// gives an empty string.
QString CheckedIDs(const QListWidget *box)
{
    QStringList ids;
    for (int i = 0; i < box->count(); ++i) {
        const qint32 id = box->item(i)->data(Qt::UserRole).toInt();
        if (box->item(i)->checkState() == Qt::Checked && id > 0)
            ids << QString::number(id);
    }
    return ids.join(u',');
}

} // namespace

TStatColorDlg::TStatColorDlg(const TStatusColors &colors, int mode, QWidget *parent)
    : TTNKDialogForm(parent), m_colors(colors), m_mode(mode)
{
    setObjectName(S("StatColorDlg"));
    setWindowTitle(S("Farbauswahl für Statistikanzeige"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *grid = new QGridLayout;
    // Row 4 is the only one whose label depends on the mode, and it has to agree with the status
    // that Color picks for that row.
    const char *keys[] = {"New", "Needed", "Worked", "Confirmed", mode == 1 ? "SelectedQV" : "Not Needed"};
    for (int row = 0; row < 5; ++row) {
        auto *sample = new QLabel(TranslateText(S(keys[row])), this);
        sample->setObjectName(S("Sample%1").arg(row));
        // A label does not paint its own background by default; without this the Window colour set
        // by Repaint would not show.
        sample->setAutoFillBackground(true);
        sample->setFrameShape(QFrame::Box);
        sample->setMinimumWidth(140);
        auto *back = new QPushButton(S("Hintergrund..."), this);
        back->setObjectName(S("BackBtn%1").arg(row));
        auto *font = new QPushButton(S("Schrift..."), this);
        font->setObjectName(S("FontBtn%1").arg(row));
        // The row is captured by value, since the loop variable is gone by the time a button is
        // clicked.
        connect(back, &QPushButton::clicked, this, [this, row] { ChooseColor(row, true); });
        connect(font, &QPushButton::clicked, this, [this, row] { ChooseColor(row, false); });
        grid->addWidget(sample, row, 0);
        grid->addWidget(back, row, 1);
        grid->addWidget(font, row, 2);
        m_samples[size_t(row)] = sample;
        // In other modes the fifth row is built but hidden, so m_samples has no null entry and
        // Repaint can walk all five rows.
        if (row == 4 && mode != 1 && mode != 2) {
            sample->hide();
            back->hide();
            font->hide();
        }
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // Has to come after the loop, because Repaint dereferences every sample.
    Repaint();
}

// Row 2 (Worked) gives status 3, while row 4 gives 5 in mode 1 and 0 otherwise. The result refers
// into m_colors, so assigning to it changes the dialog's copy and not yet the caller's colours.
qint32 &TStatColorDlg::Color(int row, bool background)
{
    // rows New, Needed, Worked, Confirmed, then Selected (mode 1) or Not Needed
    const int status = row <= 3 ? row + 1 : m_mode == 1 ? 5 : 0;
    return StatusColorValue(m_colors, status, background);
}

void TStatColorDlg::ChooseColor(int row, bool background)
{
    // The reference stays valid while the colour dialog runs, as m_colors is a member and is not
    // replaced meanwhile. Cancelling leaves before anything is assigned.
    qint32 &color = Color(row, background);
    QColorDialog dialog(TColorToQColor(color), this);
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return;
    color = QColorToTColor(dialog.currentColor());
    Repaint();
}

void TStatColorDlg::Repaint()
{
    for (int row = 0; row < 5; ++row) {
        QPalette palette = m_samples[size_t(row)]->palette();
        palette.setColor(QPalette::Window, TColorToQColor(Color(row, true)));
        palette.setColor(QPalette::WindowText, TColorToQColor(Color(row, false)));
        m_samples[size_t(row)]->setPalette(palette);
    }
}

bool EditStatusColors(TStatusColors &colors, int mode, QWidget *parent)
{
    TStatColorDlg dialog(colors, mode, parent);
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return false;
    colors = dialog.Colors();
    return true;
}

// ---------------------------------------------------------------------------

TStatisticselectionDlg::TStatisticselectionDlg(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(S("StatisticselectionDlg"));
    setWindowTitle(S("Statistik Auswahl:"));
    m_statBox = new QListWidget(this);
    m_statBox->setObjectName(S("StatBox"));
    m_statBox->setSortingEnabled(true);
    const TSTCheckStatList &list = GetSTCheckStatList(MainConnection());
    // The names are sorted by the box, so the order of the definition list does not matter here.
    for (int i = 0; i < list.Count(); ++i)
        AddChecked(m_statBox, list.At(i).NAME, list.At(i).STATID);
    // The own QTHs are kept as handed in: the operator does not see them.
    auto *qthPanel = new QWidget(this);
    qthPanel->setObjectName(S("MyQTHPanel"));
    m_qthBox = new QListWidget(qthPanel);
    m_qthBox->setObjectName(S("QTHBox"));
    // The hidden box still holds its items and their check marks, which is how the station ids
    // pass through the dialog.
    qthPanel->hide();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_statBox);
    layout->addWidget(qthPanel);
    layout->addWidget(buttons);
}

void TStatisticselectionDlg::SetSelectedStatistics(const QString &ids)
{
    CheckIDs(m_statBox, ids);
}

void TStatisticselectionDlg::SetSelectedQTHs(const QString &ids)
{
    // The box is refilled from the database on each call; without clearing it a second call would
    // list every station twice.
    m_qthBox->clear();
    std::vector<std::pair<QString, qint32>> stations;
    DBForm().GetStationList(&stations);
    for (const auto &[name, id] : stations)
        AddChecked(m_qthBox, name, id);
    CheckIDs(m_qthBox, ids);
}

QString TStatisticselectionDlg::SelectedStatistics() const
{
    return CheckedIDs(m_statBox);
}

QString TStatisticselectionDlg::SelectedQTHs() const
{
    return CheckedIDs(m_qthBox).left(255);
}

bool SelectStatistics(QString &statIDs, QString &qthIDs, QWidget *parent)
{
    // SetSelectedQTHs also fills the station box, so it has to run before SelectedQTHs is read, or
    // the ids would come back empty.
    TStatisticselectionDlg dialog(parent);
    dialog.SetSelectedStatistics(statIDs);
    dialog.SetSelectedQTHs(qthIDs);
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return false;
    statIDs = dialog.SelectedStatistics();
    qthIDs = dialog.SelectedQTHs();
    return true;
}

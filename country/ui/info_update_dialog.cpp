/*
 * Lists the call-sign based statistics in a grid and runs the update for the selected one, with
 * its progress in a bar. The statistics are loaded once in the constructor, and grid row r stands
 * for m_statistics[r], so the rows must stay in that order. A shared pointer cell records the open
 * dialog and keeps ShowUpdateFromInfoDialog from opening a second one.
 */
#include "country/ui/info_update_dialog.h"

#include "core/db/data_module.h"
#include "core/widgets/dialog_presenter.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QPointer<TUpdtfromInfodlg> &updateDialogCell()
{
    static QPointer<TUpdtfromInfodlg> cell;
    return cell;
}

} // namespace

TUpdtfromInfodlg::TUpdtfromInfodlg(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("TUpdtfromInfodlg"));
    setWindowTitle(QStringLiteral("Update QSO's for Call Sign based Statistics"));
    m_statistics = LoadCallStatistics(MainConnection());
    m_grid = new QTableWidget(int(m_statistics.size()), 4, this);
    m_grid->setObjectName(QStringLiteral("StatGrid"));
    m_grid->setHorizontalHeaderLabels({"Informations-Tabelle", "Statistik-Name", "Statistik-Feld", "Prompt"});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    for (int r = 0; r < int(m_statistics.size()); ++r) {
        const TInfoStatistic &s = m_statistics[size_t(r)];
        const QString cells[] = {s.DescTable, s.Name, s.Field, s.Prompt};
        for (int c = 0; c < 4; ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Selecting the first row lets Update work without a click. With no statistics the current row
    // stays -1 and UpdateChosen returns at once.
    if (!m_statistics.empty())
        m_grid->setCurrentCell(0, 0);
    auto *explain =
        new QLabel(QStringLiteral("Diese Funktion aktualisiert die QSOs rufzeichenbezogener Statistiken aus "
                                  "Informations-Tabellen, zum Beispiel aus der Mitgliederliste eines Clubs."),
                   this);
    explain->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setValue(0);
    auto *update = new QPushButton(QStringLiteral("Update"), this);
    update->setObjectName(QStringLiteral("UpdateBtn"));
    auto *close = new QPushButton(QStringLiteral("Schließen"), this);
    close->setObjectName(QStringLiteral("CloseBtn"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Statistik Auswahl:"), this));
    layout->addWidget(m_grid, 1);
    layout->addWidget(explain);
    layout->addWidget(new QLabel(QStringLiteral("Progress:"), this));
    layout->addWidget(m_progress);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(update);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(560, 380);
    connect(update, &QPushButton::clicked, this, &TUpdtfromInfodlg::UpdateChosen);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

TUpdtfromInfodlg::~TUpdtfromInfodlg()
{
    // The comparison leaves the entry of another dialog alone when this one was created without
    // ShowUpdateFromInfoDialog.
    if (updateDialogCell() == this)
        updateDialogCell() = nullptr;
}

void TUpdtfromInfodlg::UpdateChosen()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= int(m_statistics.size()))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_progress->setValue(0);
    TInfoStatisticUpdate update(MainConnection(), LogDBState());
    // A Qt progress bar with the range 0 to 0 shows a busy animation, so an empty table gets the
    // maximum 1.
    update.OnMaximum = [this](int maximum) { m_progress->setMaximum(std::max(1, maximum)); };
    update.OnProgress = [this](int value) {
        // Repainting every row would cost more than the update itself.
        if (value % 500 == 0 || value == m_progress->maximum())
            m_progress->setValue(value);
    };
    update.Run(m_statistics[size_t(row)]);
    QApplication::restoreOverrideCursor();
}

void ShowUpdateFromInfoDialog()
{
    if (updateDialogCell())
        return;
    TUpdtfromInfodlg dialog;
    // The cell is set before the modal loop starts, because a second call can only arrive while
    // that loop runs. The destructor clears it on return.
    updateDialogCell() = &dialog;
    ExecModalDialog(dialog);
}

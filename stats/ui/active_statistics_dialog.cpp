/*
 * Builds the dialog that switches statistics on and off for the check. The constructor lists the
 * definitions with a check box each and keeps the STATID in the item's user data, so that sorting
 * by name cannot separate the two. Accepting gathers the ids of the unchecked items, writes them
 * and then reloads the definitions; cancelling writes nothing.
 */
#include "stats/ui/active_statistics_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/widgets/dialog_presenter.h"
#include "stats/logging.h"
#include "stats/stat_conflicts.h"
#include "stats/stat_definitions.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TStatisticInactiveDialog::TStatisticInactiveDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StatisticInactiveDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Acitve Statistics")));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(TranslateText(QStringLiteral(
        "Please mark all Statistics that will be checked when a new QSO is entered. Deactivating Statistics "
        "improves the Performance.")));
    label->setWordWrap(true);
    layout->addWidget(label);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("CheckList"));
    m_list->setSortingEnabled(true);
    layout->addWidget(m_list);
    auto *row = new QHBoxLayout;
    auto *all = new QPushButton(TranslateText(QStringLiteral("Activate All")));
    all->setObjectName(QStringLiteral("ActivateAll"));
    auto *none = new QPushButton(TranslateText(QStringLiteral("Deactivate All")));
    none->setObjectName(QStringLiteral("DeactivateAll"));
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch();
    layout->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    layout->addWidget(buttons);
    connect(all, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { CheckAll(false); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const QSet<qint32> inactive = ReadInactiveStatistics();
    try {
        const TSTCheckStatList &list = GetSTCheckStatList(MainConnection());
        for (int i = 0; i < list.Count(); ++i) {
            // Giving m_list to the constructor inserts the item at once at its sorted place. The
            // settings below therefore go through the pointer, as row i of the widget may be
            // another item.
            auto *item = new QListWidgetItem(list.At(i).NAME, m_list);
            item->setData(Qt::UserRole, list.At(i).STATID);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The file names the inactive statistics, so a definition it does not mention shows as
            // checked.
            item->setCheckState(inactive.contains(list.At(i).STATID) ? Qt::Unchecked : Qt::Checked);
        }
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "the definitions for the active statistics:" << e.what();
    }
    resize(420, 480);
}

void TStatisticInactiveDialog::CheckAll(bool checked)
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Runs on OK in place of the plain QDialog slot. If the write fails, the message is shown and the
// dialog stays open with its marks, ready for another try. A failed reload is logged and the
// dialog still closes, because the choice is already written by then.
void TStatisticInactiveDialog::accept()
{
    QList<qint32> ids;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() != Qt::Checked)
            ids << m_list->item(i)->data(Qt::UserRole).toInt();
    QString error;
    if (!WriteInactiveStatistics(ids, &error)) {
        ShowMessageBox(this, {TMsgBox::Critical, QString(),
                              QStringLiteral("InactiveStatistics.txt: ") + error, TMsgBox::Ok, TMsgBox::Ok});
        return;
    }
    try {
        ReloadSTCheckStatList(MainConnection());
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "definitions not reloaded:" << e.what();
    }
    QDialog::accept();
}

void ShowActiveStatisticsDialog()
{
    TStatisticInactiveDialog dialog;
    ExecModalDialog(dialog);
}

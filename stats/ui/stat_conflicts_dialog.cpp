/*
 * Lists private and standard statistics in a tree and moves the keys of a chosen private one to
 * another column. Fill reads the definitions and works out a proposal for each private row; the
 * delegate lets the operator pick another one in the tree. ShowSelected copies the current row
 * into the fields below, and ChangeField works from the New Field box there, not from the tree
 * cell. STATID travels as text in a hidden column and decides, against kFirstStandardStatID,
 * whether a row may be changed. After a move the tree is built anew, so no item pointer outlives
 * it.
 */
#include "stats/ui/stat_conflicts_dialog.h"

#include "core/base/help_topics.h"
#include "core/base/program_environment.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/widgets/base_forms.h"
#include "core/widgets/dialog_presenter.h"
#include "stats/logging.h"
#include "stats/stat_conflicts.h"
#include "stats/stat_definitions.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// ColID is hidden from the operator but needed: ShowSelected and ChangeField read the statistic's
// id back from it. The order must match the header labels set in the constructor.
enum Column { ColName, ColField, ColProposed, ColCheck, ColID };

const QString kConflictsHelpTopic = tnk::help::At(tnk::help::StatisticViews, "StatisticConflicts");

// "Prop. Field" is picked from the columns a statistic's keys can move to.
class TProposedFieldDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The combo offers the same MovableStatFields list as the New Field box, so a pick made here
    // can be found there by its text.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("ProposedFieldBox"));
        box->addItems(MovableStatFields());
        // Chosen from the list, the value is taken at once, not only when the cell is left.
        connect(box, &QComboBox::activated, this, [this, box] {
            // commitData is a non-const signal while createEditor is const, hence the cast.
            emit const_cast<TProposedFieldDelegate *>(this)->commitData(box);
        });
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        // The match ignores case. A value that is not in the list gives -1, so the box opens with
        // nothing chosen.
        box->setCurrentIndex(box->findText(index.data().toString(), Qt::MatchFixedString));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // An empty text means nothing was chosen; the cell then keeps its old proposal instead of
        // being blanked.
        const QString chosen = static_cast<QComboBox *>(editor)->currentText();
        if (!chosen.isEmpty())
            model->setData(index, chosen);
    }
};

} // namespace

// The signals are connected before Fill runs, and Fill ends in ShowSelected, which touches the
// edits, the combo and the button. Those widgets must therefore exist before the last line.
TStatConflicts::TStatConflicts(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StatConflicts"));
    setWindowTitle(TranslateText(QStringLiteral("Resolve Statistic Field Conflicts")));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(TranslateText(QStringLiteral("Statistic-Conflict Resolution"))));
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("StatTree"));
    m_tree->setHeaderLabels({TranslateText(QStringLiteral("Statistic")),
                             TranslateText(QStringLiteral("Act. Field")),
                             TranslateText(QStringLiteral("Prop. Field")),
                             TranslateText(QStringLiteral("Check SQL")), QStringLiteral("STATID")});
    m_tree->setColumnHidden(ColID, true);
    m_tree->header()->resizeSection(ColName, 220);
    m_tree->setItemDelegateForColumn(ColProposed, new TProposedFieldDelegate(m_tree));
    m_tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed);
    layout->addWidget(m_tree, 1);
    auto *form = new QFormLayout;
    m_statistic = new QLineEdit;
    m_statistic->setObjectName(QStringLiteral("StatisticEdit"));
    m_statistic->setReadOnly(true);
    m_actual = new QLineEdit;
    m_actual->setObjectName(QStringLiteral("ActualField"));
    m_actual->setReadOnly(true);
    m_newField = new QComboBox;
    m_newField->setObjectName(QStringLiteral("NewField"));
    m_newField->addItems(MovableStatFields());
    form->addRow(TranslateText(QStringLiteral("Statistic")), m_statistic);
    form->addRow(TranslateText(QStringLiteral("Actual Field")), m_actual);
    form->addRow(TranslateText(QStringLiteral("New Field")), m_newField);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    m_change = new QPushButton(TranslateText(QStringLiteral("Change Field")));
    m_change->setObjectName(QStringLiteral("ChangeFieldBtn"));
    auto *close = new QPushButton(TranslateText(QStringLiteral("Schliessen")));
    close->setObjectName(QStringLiteral("CloseBtn"));
    auto *help = new QPushButton(TranslateText(QStringLiteral("Hilfe")));
    help->setObjectName(QStringLiteral("HelpBtn"));
    buttons->addStretch();
    buttons->addWidget(m_change);
    buttons->addWidget(close);
    buttons->addWidget(help);
    SetWindowHelpKeyword(this, kConflictsHelpTopic);
    layout->addLayout(buttons);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { ShowSelected(); });
    connect(m_change, &QPushButton::clicked, this, [this] { ChangeField(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(kConflictsHelpTopic); });
    // A proposal picked for the row shown becomes its new field.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // Fill also raises itemChanged while it writes its cells; the test against the current
        // item lets through only a proposal that belongs to the row shown below.
        if (column == ColProposed && item == m_tree->currentItem())
            ShowSelected();
    });
    // Return in the list presses no button: only a click on "Change Field" moves a statistic's keys.
    for (QPushButton *button : {m_change, close, help})
        button->setAutoDefault(false);
    resize(760, 520);
    Fill();
}

// Builds two group nodes and hangs the statistics below them. Clearing the tree drops the
// selection, so the fields below end up empty and the button off until a row is picked. When the
// definitions cannot be read, the error is logged and the window stays open with the rows made so
// far.
void TStatConflicts::Fill()
{
    m_tree->clear();
    auto *priv = new QTreeWidgetItem(m_tree, {TranslateText(QStringLiteral("Private Statistics"))});
    auto *standard = new QTreeWidgetItem(m_tree, {TranslateText(QStringLiteral("Standard Statistics"))});
    try {
        const TSTCheckStatList &list = GetSTCheckStatList(MainConnection());
        for (int i = 0; i < list.Count(); ++i) {
            const TStatisticRecord &r = list.At(i);
            const bool isPrivate = r.STATID < kFirstStandardStatID;
            // An inactive private statistic is left out; standard ones are listed whether active
            // or not.
            if (isPrivate && !r.Active)
                continue;
            auto *item = new QTreeWidgetItem(isPrivate ? priv : standard);
            item->setText(ColName, r.NAME);
            item->setText(ColField, r.FIELD);
            // Only a private statistic can be moved, so a standard row gets no proposal, and below
            // it is not made editable either.
            item->setText(ColProposed, isPrivate ? ProposedStatField(r.FIELD) : QString());
            item->setText(ColCheck, CheckSQLFromWhere(r.CheckSQL));
            item->setText(ColID, QString::number(r.STATID));
            if (isPrivate)
                item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "the definitions for the conflicts window:" << e.what();
    }
    m_tree->expandAll();
    ShowSelected();
}

// The two group nodes have no parent and count as no statistic: for them, as for no selection, the
// fields are emptied and the id is 0.
void TStatConflicts::ShowSelected()
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    const bool statistic = item && item->parent();
    const qint32 id = statistic ? item->text(ColID).toInt() : 0;
    m_statistic->setText(statistic ? item->text(ColName) : QString());
    m_actual->setText(statistic ? item->text(ColField) : QString());
    m_newField->setCurrentIndex(
        statistic ? m_newField->findText(item->text(ColProposed), Qt::MatchFixedString) : -1);
    // An id of 0, which stands for no statistic, and the ids from kFirstStandardStatID upwards
    // leave the button off.
    m_change->setEnabled(id >= 1 && id < kFirstStandardStatID);
}

// Checks the selection again rather than relying on the button, because the method is public. The
// id is taken before the move, since Fill deletes the tree items afterwards. The tree is filled
// anew whether or not the move succeeded.
bool TStatConflicts::ChangeField()
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || !item->parent() || m_newField->currentText().trimmed().isEmpty() ||
        m_actual->text().trimmed().isEmpty())
        return false;
    const qint32 id = item->text(ColID).toInt();
    if (id < 1 || id >= kFirstStandardStatID)
        return false;
    TStatFieldMover mover(MainConnection());
    std::unique_ptr<QProgressDialog> progress;
    mover.Progress = [this, &progress](const QString &name, int done, int count) {
        // The progress window is made on the first report, because only then is the number of
        // steps known; a move that reports nothing shows none. Its empty button text leaves it
        // without a cancel button.
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(
                TranslateText(QStringLiteral("Moving Statistic values")) + u'(' + name + u')', QString(), 0,
                count, this);
            progress->setObjectName(QStringLiteral("MoveProgress"));
        }
        progress->setValue(done);
    };
    const bool moved =
        mover.ChangeField(id, m_newField->currentText().trimmed(), QStringLiteral("PRIV_Stat"));
    // Closes the progress window before the list is read again.
    progress.reset();
    Fill();
    return moved;
}

void ShowStatConflictsDialog()
{
    // The flag is cleared before the dialog opens, so it is off however the operator leaves the
    // window.
    StatConflictsStartupFlag() = false;
    TStatConflicts dialog;
    ExecModalDialog(dialog);
}

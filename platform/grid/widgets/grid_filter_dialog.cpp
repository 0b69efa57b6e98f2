/*
 * Lets the user build a filter for one grid column from one or two conditions. The constructor
 * fills the boxes and shows the column's present filter through Fill; on OK, accept calls
 * TakeEntries, which reads each row through ValueOf and builds the result. Both directions share
 * one convention: an item's data holds the condition number or the raw value, and an entry without
 * data means nothing chosen. The result is replaced only after every row has been read.
 */
#include "platform/grid/widgets/grid_filter_dialog.h"

#include "platform/grid/grid_model.h"
#include "platform/grid/widgets/db_grid.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tnk::grid {

namespace {

// Each entry carries its condition number as data, so readers don't depend on its index. The
// optional empty entry has no data, and its currentData() is therefore invalid, which means no
// condition.
QComboBox *ConditionBox(const char *name, bool withNone, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    if (withNone)
        box->addItem(QString());
    for (int i = 0; i < kFilterConditionCount; ++i)
        box->addItem(GridText(FilterConditionText(TFilterCondition(i))), i);
    return box;
}

} // namespace

TGridCustomFilterDlg::TGridCustomFilterDlg(TGridModel &model, int column, const QVariantList &values,
                                           QWidget *parent)
    : QDialog(parent), m_model(model), m_column(column)
{
    setObjectName(QStringLiteral("GridCustomFilterDlg"));
    setWindowTitle(GridText(QStringLiteral("Benutzerdefinierter Filter")));
    const QString caption =
        column >= 0 && column < model.ColumnCount() ? model.Column(column).Caption : QString();

    auto *intro = new QLabel(GridText(QStringLiteral("Zeilen anzeigen, in denen:")), this);
    auto *columnLabel = new QLabel(caption, this);
    columnLabel->setObjectName(QStringLiteral("ColumnLabel"));
    QFont bold = columnLabel->font();
    bold.setBold(true);
    columnLabel->setFont(bold);

    Condition1 = ConditionBox("Condition1", false, this);
    Condition2 = ConditionBox("Condition2", true, this);
    Value1 = new QComboBox(this);
    Value1->setObjectName(QStringLiteral("Value1"));
    Value2 = new QComboBox(this);
    Value2->setObjectName(QStringLiteral("Value2"));
    // Index 0 is the empty text in both value boxes and the column's values start at 1, which is
    // why later tests ask for an index above 0. NoInsert keeps Enter from adding typed text as an
    // entry that has no value behind it.
    for (QComboBox *value : {Value1, Value2}) {
        value->setEditable(true);
        value->setInsertPolicy(QComboBox::NoInsert);
        value->setMinimumWidth(180);
        value->addItem(QString());
        for (const QVariant &v : values)
            value->addItem(model.DisplayText(column, v), v);
        value->setCurrentIndex(0);
    }
    AndBtn = new QRadioButton(GridText(QStringLiteral("Und")), this);
    AndBtn->setObjectName(QStringLiteral("AndBtn"));
    OrBtn = new QRadioButton(GridText(QStringLiteral("Oder")), this);
    OrBtn->setObjectName(QStringLiteral("OrBtn"));
    AndBtn->setChecked(true);
    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
    ErrorLabel->setTextFormat(Qt::PlainText);
    ErrorLabel->setStyleSheet(QStringLiteral("color: #a00000"));
    ErrorLabel->hide();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setText(GridText(QStringLiteral("Abbrechen")));
    // accept is virtual, so this connection reaches the override below and the entries are checked
    // before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *grid = new QGridLayout;
    grid->addWidget(Condition1, 0, 0);
    grid->addWidget(Value1, 0, 1);
    auto *joins = new QHBoxLayout;
    joins->addWidget(AndBtn);
    joins->addWidget(OrBtn);
    joins->addStretch(1);
    grid->addLayout(joins, 1, 0, 1, 2);
    grid->addWidget(Condition2, 2, 0);
    grid->addWidget(Value2, 2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(columnLabel);
    layout->addLayout(grid);
    layout->addWidget(ErrorLabel);
    layout->addWidget(buttons);

    // A condition without a value leaves its value box empty and closed.
    auto follow = [](QComboBox *condition, QComboBox *value) {
        // Invalid data comes from the empty entry of the second box and closes the value box just
        // like a condition that needs no value.
        const QVariant c = condition->currentData();
        const bool takes = c.isValid() && ConditionTakesValue(TFilterCondition(c.toInt()));
        value->setEnabled(takes);
        if (!takes)
            value->setCurrentIndex(0);
    };
    connect(Condition1, &QComboBox::currentIndexChanged, this,
            [this, follow] { follow(Condition1, Value1); });
    connect(Condition2, &QComboBox::currentIndexChanged, this,
            [this, follow] { follow(Condition2, Value2); });

    // The column's present filter, as far as two conditions show it.
    Condition2->setCurrentIndex(0);
    // A single criterion fills the first row, and a list of two plain criteria fills both rows and
    // the And/Or choice. A list of three, a negated list or one holding another list can't be
    // shown in two rows, so the boxes keep their starting entries.
    if (const TCriteriaItem *item = ColumnFilter(model.Filter(), column)) {
        if (!item->IsList) {
            Fill(Condition1, Value1, item->Criterion, false);
        } else if (!item->List.Not && item->List.Items.size() <= 2 &&
                   std::none_of(item->List.Items.begin(), item->List.Items.end(),
                                [](const TCriteriaItem &i) { return i.IsList; })) {
            Fill(Condition1, Value1, item->List.Items[0].Criterion, false);
            if (item->List.Items.size() == 2)
                Fill(Condition2, Value2, item->List.Items[1].Criterion, true);
            (item->List.BoolOperator == TBoolOperator::Or ? OrBtn : AndBtn)->setChecked(true);
        }
    }
    // The change signal isn't sent when an index stays the same, so the state of both value boxes
    // is set once by hand.
    follow(Condition1, Value1);
    follow(Condition2, Value2);
}

void TGridCustomFilterDlg::Fill(QComboBox *condition, QComboBox *value, const TCriterion &criterion,
                                bool second)
{
    TFilterCondition c;
    // A criterion that matches none of the offered conditions leaves its row as it was.
    if (!ConditionOfCriterion(criterion, c))
        return;
    // The second box has the empty entry in front, so condition 3 sits at index 3 in the first box
    // and at index 4 in the second.
    condition->setCurrentIndex(int(c) + (second ? 1 : 0));
    if (!ConditionTakesValue(c))
        return;
    // A value missing from the list gives -1 and is shown as text only; ValueOf has to read it
    // back from that text.
    const int at = value->findData(criterion.Value);
    if (at > 0)
        value->setCurrentIndex(at);
    else
        value->setEditText(m_model.DisplayText(m_column, criterion.Value));
}

bool TGridCustomFilterDlg::ValueOf(QComboBox *value, QVariant &result)
{
    const QString text = value->currentText();
    const int index = value->currentIndex();
    // Typing in an editable box can leave the current index on the old entry, so the index counts
    // only while its text is still the one shown. Testing it before the search also keeps the
    // exact value picked when several values show the same text.
    if (index > 0 && value->itemText(index) == text) {
        result = value->itemData(index);
        return true;
    }
    // A text that one of the column's values shows is that value.
    if (const int shown = value->findText(text, Qt::MatchFixedString); shown > 0) {
        result = value->itemData(shown);
        return true;
    }
    result = m_model.ParseText(m_column, text);
    // Blank text is refused here even if ParseText makes a valid value of it.
    return result.isValid() && !text.trimmed().isEmpty();
}

bool TGridCustomFilterDlg::TakeEntries()
{
    const QString field =
        m_column >= 0 && m_column < m_model.ColumnCount() ? m_model.Column(m_column).FieldName : QString();
    std::vector<TCriterion> criteria;
    for (auto [condition, value] : {std::pair{Condition1, Value1}, std::pair{Condition2, Value2}}) {
        const QVariant chosen = condition->currentData();
        if (!chosen.isValid())
            continue;
        const auto c = TFilterCondition(chosen.toInt());
        QVariant v;
        // ValueOf runs only for conditions that take a value; for the others v stays an invalid
        // QVariant. The first entry that can't be read ends the loop, keeps the earlier result and
        // gets the focus.
        if (ConditionTakesValue(c) && !ValueOf(value, v)) {
            ErrorLabel->setText(GridText(QStringLiteral("Ungültiger Wert:")) + u' ' + value->currentText());
            ErrorLabel->show();
            value->setFocus();
            return false;
        }
        criteria.push_back(CriterionOf(c, m_column, field, v));
    }
    ErrorLabel->hide();
    m_result = TCriteriaItem();
    // One condition becomes a plain criterion, the same form the constructor shows in the first
    // row; And/Or then has no effect.
    if (criteria.size() == 1) {
        m_result.Criterion = criteria.front();
        return true;
    }
    m_result.IsList = true;
    m_result.List.BoolOperator = OrBtn->isChecked() ? TBoolOperator::Or : TBoolOperator::And;
    for (const TCriterion &c : criteria) {
        TCriteriaItem item;
        item.Criterion = c;
        m_result.List.Items.push_back(item);
    }
    return true;
}

// When an entry can't be read the dialog stays open with the error label showing.
void TGridCustomFilterDlg::accept()
{
    if (TakeEntries())
        QDialog::accept();
}

} // namespace tnk::grid

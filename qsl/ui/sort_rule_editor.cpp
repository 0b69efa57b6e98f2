/*
 * Edits the sort rules of the SORTRULE table in a window that stays open beside others. The grid,
 * the key field and the two radio groups all work on one dataset, m_rules. A click on a radio
 * button writes to the dataset, and the dataset's signals bring the buttons back in line through
 * ShowChoices(). Changes stay pending in the record until it is posted, which Save does, as do New
 * and closing the window after a question.
 */
#include "qsl/ui/sort_rule_editor.h"

#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/shell/main_window.h"
#include "core/widgets/confirm_dialogs.h"
#include "platform/dataset/model.h"
#include "platform/dataset/widgets/binder.h"
#include "platform/grid/widgets/data_view_link.h"
#include "qsl/logging.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

using tnk::dataset::TDataSet;

namespace {

// Builds a titled box of radio buttons numbered from 0 in the order of the texts. That number is
// what gets stored in the rule's field, so reordering the texts would change the meaning of saved
// rules: "By call area" is second in its list and is stored as 1. The group belongs to its box and
// is freed with it.
QButtonGroup *Choice(QWidget *parent, QVBoxLayout *into, const char *caption, const char *name,
                     std::initializer_list<const char *> texts)
{
    auto *box = new QGroupBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    auto *group = new QButtonGroup(box);
    auto *layout = new QVBoxLayout(box);
    int id = 0;
    for (const char *text : texts) {
        auto *radio = new QRadioButton(QString::fromUtf8(text), box);
        radio->setObjectName(QString::fromLatin1(name) + QString::number(id));
        group->addButton(radio, id++);
        layout->addWidget(radio);
    }
    into->addWidget(box);
    return group;
}

void Report(const std::exception &e, QWidget *parent)
{
    ShowErrorMessage(QString::fromUtf8(e.what()), parent);
}

} // namespace

TSortRuleEditForm::TSortRuleEditForm(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("SortRuleEditForm"));
    setWindowTitle(QStringLiteral("Define Sort Rules"));
    m_rules.SetConnection(&MainConnection().Jet());
    m_rules.SetTableName(QStringLiteral("SORTRULE"));
    m_rules.SetKeyFields(QStringLiteral("RuleID"));
    // Starting values of a new rule, set before Open() so that they hold from the first append.
    // The 0 and 1 for Rule_QSL and Rule_QSLMgr match the defaults in ShowChoices(), and the two
    // places must stay in step. Rule_QSLCtry has no control in this window, so a new rule keeps
    // the 0 given here.
    m_rules.OnNewRecord = [](TDataSet &d) {
        d.FieldByName(QStringLiteral("RuleType")).SetValue(QStringLiteral("QSL"));
        d.FieldByName(QStringLiteral("Rule_QSL")).SetValue(0);
        d.FieldByName(QStringLiteral("Rule_QSLMgr")).SetValue(1);
        d.FieldByName(QStringLiteral("Rule_QSLCtry")).SetValue(0);
    };
    m_rules.Open();
    m_rules.FieldByName(QStringLiteral("RuleType")).SetDisplayLabel(QStringLiteral("Rule"));
    m_rules.FieldByName(QStringLiteral("RuleKey")).SetDisplayLabel(QStringLiteral("DXCC"));

    auto *layout = new QHBoxLayout(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("RuleGrid"));
    auto *model = new tnk::dataset::TDataSetModel(&m_rules, m_grid);
    model->SetFieldNames(QStringLiteral("RuleType;RuleKey"));
    m_grid->setModel(model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid, 1);
    auto *link = new tnk::grid::TDataSetViewLink(m_grid, &m_rules);
    link->ReportError = [this](const QString &message) { ShowErrorMessage(message, this); };

    auto *right = new QVBoxLayout;
    auto *fields = new QFormLayout;
    auto *type = new QComboBox(this);
    type->setObjectName(QStringLiteral("RuleType"));
    type->addItem(QStringLiteral("QSL"));
    fields->addRow(QStringLiteral("Rule Type:"), type);
    auto *key = new QLineEdit(this);
    key->setObjectName(QStringLiteral("RuleKey"));
    key->setMaxLength(40);
    fields->addRow(QStringLiteral("DXCC:"), key);
    right->addLayout(fields);
    auto *binder = new tnk::dataset::TDataBinder(&m_rules, this);
    binder->BindEdit(key, QStringLiteral("RuleKey"), true);
    m_order = Choice(
        this, right, "QSL Sort Rule", "RuleQSL",
        {"Fully Alphabetically", "By call area (the digit of the call)", "By number of characters in Call "});
    m_manager = Choice(this, right, "QSL Manager Sort Rule", "RuleQSLMgr",
                       {"At the beginning of the country stack", "Alphabetically within  the country stack",
                        "At the end of the country stack"});
    // idClicked comes only from the user's clicks, not from setChecked(). ShowChoices() can
    // therefore set the buttons without putting the record into edit.
    connect(m_order, &QButtonGroup::idClicked, this, [this](int id) { ChoiceClicked("Rule_QSL", id); });
    connect(m_manager, &QButtonGroup::idClicked, this, [this](int id) { ChoiceClicked("Rule_QSLMgr", id); });

    auto *buttons = new QHBoxLayout;
    const auto button = [&](const char *name, const char *text, void (TSortRuleEditForm::*slot)()) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button("NewBtn", "New", &TSortRuleEditForm::NewRule);
    button("SaveBtn", "Save", &TSortRuleEditForm::SaveRule);
    button("DeleteBtn", "Delete", &TSortRuleEditForm::DeleteRule);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CloseBtn"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close);
    right->addStretch(1);
    right->addLayout(buttons);
    layout->addLayout(right);

    // Connected once both groups exist, because ShowChoices() uses them. The dataset was opened
    // before these connections, so the first display needs the direct call below.
    connect(&m_rules, &TDataSet::RecordChanged, this, &TSortRuleEditForm::ShowChoices);
    connect(&m_rules, &TDataSet::DataSetReset, this, &TSortRuleEditForm::ShowChoices);
    connect(&m_rules, &TDataSet::FieldChanged, this, &TSortRuleEditForm::ShowChoices);
    ShowChoices();
    resize(560, 320);
}

// Brings both radio groups, and outside an edit the grid's selected row, in line with the current
// record.
void TSortRuleEditForm::ShowChoices()
{
    // The editing test lets a rule just appended to an empty table show its values before it is
    // posted.
    const bool any = m_rules.Active() && (m_rules.IsEditing() || !m_rules.IsEmpty());
    const auto show = [&](QButtonGroup *group, const char *field, int def) {
        const QVariant v = any ? m_rules.FieldByName(QString::fromLatin1(field)).Value() : QVariant();
        // A null field or a missing record shows the default: with no rule, the manager group
        // shows 1, "Alphabetically within  the country stack". A number without a button, such as
        // 5, leaves the group as it was.
        const int id = v.isNull() ? def : v.toInt();
        if (QAbstractButton *b = group->button(id))
            b->setChecked(true);
    };
    show(m_order, "Rule_QSL", 0);
    show(m_manager, "Rule_QSLMgr", 1);
    // RecNo() serves directly as the grid row, counted from 0, and a negative value means there is
    // no row to select. During an edit the selection is left alone, as this also runs on each
    // field change.
    if (m_rules.Active() && m_rules.RecNo() >= 0 && !m_rules.IsEditing())
        m_grid->selectRow(m_rules.RecNo());
}

// Opens the record for editing if needed and writes the button's number, leaving the post to a
// later step. In an empty table the click itself starts a rule: choosing the third manager option
// appends one with the starting values 0 and 1, then sets Rule_QSLMgr to 2.
void TSortRuleEditForm::ChoiceClicked(const char *field, int value)
{
    try {
        if (!m_rules.IsEditing()) {
            if (m_rules.IsEmpty())
                m_rules.Append();
            else
                m_rules.Edit();
        }
        m_rules.FieldByName(QString::fromLatin1(field)).SetValue(value);
    } catch (const std::exception &e) {
        Report(e, this);
    }
}

// Settles a pending edit before appending: it is posted if the user agrees and dropped otherwise.
// If the post throws, the append is skipped and the error is shown.
void TSortRuleEditForm::NewRule()
{
    try {
        if (m_rules.IsEditing()) {
            if (ConfirmChange(TranslateText(QStringLiteral("Rule"))))
                m_rules.Post();
            else
                m_rules.Cancel();
        }
        m_rules.Append();
    } catch (const std::exception &e) {
        Report(e, this);
    }
}

void TSortRuleEditForm::SaveRule()
{
    try {
        if (m_rules.IsEditing())
            m_rules.Post();
    } catch (const std::exception &e) {
        Report(e, this);
    }
}

// A rule still being inserted is not in the table yet, so it is cancelled rather than deleted.
// With an empty table and no insert, nothing happens.
void TSortRuleEditForm::DeleteRule()
{
    try {
        if (m_rules.State() == tnk::dataset::DataSetState::Insert)
            m_rules.Cancel();
        else if (!m_rules.IsEmpty())
            m_rules.Delete();
    } catch (const std::exception &e) {
        Report(e, this);
    }
}

// The window closes only with no edit pending. If the question is declined or the post fails, the
// event is ignored and the window stays open with the user's input.
void TSortRuleEditForm::closeEvent(QCloseEvent *event)
{
    if (m_rules.IsEditing()) {
        if (!ConfirmSave(TranslateText(QStringLiteral("Rule")))) {
            event->ignore();
            return;
        }
        try {
            m_rules.Post();
        } catch (const std::exception &e) {
            Report(e, this);
            event->ignore();
            return;
        }
    }
    TTNKBaseForm::closeEvent(event);
}

void OpenSortRuleEditor()
{
    auto *form = new TSortRuleEditForm;
    // Nothing here keeps the pointer, so the form frees itself once a close is accepted; a close
    // refused in closeEvent() does not delete it. Each call creates another form with its own
    // dataset.
    form->setAttribute(Qt::WA_DeleteOnClose);
    ShowAsMdiChild(form);
}

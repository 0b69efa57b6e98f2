/*
 * Builds the two-page window for the bands or modes of a log and their report groups, and runs the
 * group rebuilds around it. Rows and group state live in m_editor: user signals write into it, and
 * showGroup copies the group state back into the widgets. The kind given at construction picks
 * captions, object names and fields for both pages. accept() and reject() both end in done(),
 * where the editor can refuse the close. showEditor puts one rebuild before the window, and a
 * second rebuild and a reload after it.
 */
#include "country/ui/band_mode_editor_form.h"

#include "core/base/dialog_hooks.h"
#include "core/db/data_module.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/field_captions.h"
#include "country/band_list.h"
#include "country/logging.h"
#include "country/mode_list.h"
#include "platform/dataset/model.h"
#include "platform/dataset/widgets/binder.h"
#include "platform/grid/widgets/data_view_link.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using tnk::dataset::TDataSet;

namespace {

QPushButton *button(QWidget *parent, QBoxLayout *into, const char *name, const QString &caption,
                    const QString &hint = QString())
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    into->addWidget(b);
    return b;
}

// A grid over the data set; followed: it shows the data set's current record (a grid whose moves
// the window handles itself).
QTableView *grid(QWidget *parent, const char *name, TDataSet &ds, const QString &fields, bool followed)
{
    auto *view = new QTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(18);
    auto *model = new tnk::dataset::TDataSetModel(&ds, view);
    model->SetFieldNames(fields);
    view->setModel(model);
    QObject::connect(&ds, &TDataSet::DataSetReset, view, [model, fields] { model->SetFieldNames(fields); });
    HeadByCaptions(ds, view);
    if (!followed)
        return view;
    const auto follow = [view, &ds] {
        // RecNo is used directly as the zero-based row. An inactive set gives -1 and is skipped,
        // as are the row already current and a row the model does not have: record 2 is picked
        // when the model has 3 rows, but left alone when it has 2.
        const int row = ds.Active() ? ds.RecNo() : -1;
        if (row < 0 || row >= view->model()->rowCount() || view->currentIndex().row() == row)
            return;
        // Keeps this move from coming back as currentRowChanged. The name grid answers that signal
        // with MoveToGroup, so a record change made in the data set would otherwise ask the editor
        // to move once more.
        const QSignalBlocker quiet(view->selectionModel());
        view->setCurrentIndex(view->model()->index(row, 0));
    };
    QObject::connect(&ds, &TDataSet::RecordChanged, view, follow);
    // Connected after the SetFieldNames handler above: Qt calls slots in the order of connection,
    // so on a reset the columns are set before the row is picked.
    QObject::connect(&ds, &TDataSet::DataSetReset, view, follow);
    return view;
}

} // namespace

// m_editor is built before this body runs, so the page builders can already bind to its data sets.
// The callbacks are set after the pages are built and before Open(), so a call made while opening
// finds the widgets showGroup writes to.
TBandModeForm::TBandModeForm(TBandModeEditor::Kind kind, QWidget *parent)
    : TTNKBaseForm(parent), m_editor(DBForm(), kind, this)
{
    const bool bands = kind == TBandModeEditor::BandKind;
    setObjectName(bands ? QStringLiteral("bandForm") : QStringLiteral("ModeForm"));
    setWindowTitle(bands ? QStringLiteral("Band-Angaben ändern oder zufügen")
                         : QStringLiteral("Mode-Angaben ändern oder zufügen"));
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->addTab(buildTablePage(), bands ? QStringLiteral("QSO Bands") : QStringLiteral("QSO Modes"));
    m_pages->addTab(buildGroupPage(),
                    bands ? QStringLiteral("Report Bands") : QStringLiteral("Report Modes"));
    layout->addWidget(m_pages);
    resize(560, 440);

    m_editor.AskChange = ConfirmChange;
    m_editor.AskDelete = ConfirmDelete;
    m_editor.AskSave = ConfirmSave;
    m_editor.GroupShown = [this] { showGroup(); };
    m_editor.Open();
    // currentChanged names only the new page, so m_shownPage keeps the one being left. From 0 to 1
    // the group page is only entered; on the way back m_shownPage is still 1, so the page is left
    // first and 0 stored afterwards. The numbers rely on the order of the addTab calls.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (m_shownPage == 1)
            m_editor.LeaveGroupPage();
        m_shownPage = page;
        if (page == 1)
            m_editor.EnterGroupPage();
    });
}

TBandModeForm::~TBandModeForm()
{
    // The editor is a member and is destroyed after this body. Its callback captures the form, so
    // it is cut first and cannot reach showGroup while the form is being taken down.
    m_editor.GroupShown = nullptr;
}

QWidget *TBandModeForm::buildTablePage()
{
    const bool bands = m_editor.EditorKind == TBandModeEditor::BandKind;
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    const QString idField = m_editor.IDField();
    layout->addWidget(
        grid(page, "DBGrid1", m_editor.Table,
             bands ? QStringLiteral("BAND;LOW_FREQ;HIGH_FREQ;BANDID") : QStringLiteral("MODE;MODEID"), false),
        1);
    auto *fields = new QFormLayout;
    auto *binder = new tnk::dataset::TDataBinder(&m_editor.Table, this);
    const auto edit = [&](const char *name, const QString &field, const QString &label, bool upper = false) {
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        binder->BindEdit(e, field, upper);
        fields->addRow(label, e);
        return e;
    };
    if (bands) {
        edit("BandEdit", QStringLiteral("BAND"), QStringLiteral("Band"));
        edit("LowFreqEdit", QStringLiteral("LOW_FREQ"), QStringLiteral("LOW_FREQ"));
        edit("HighFreqEdit", QStringLiteral("HIGH_FREQ"), QStringLiteral("HIGH_FREQ"));
    } else {
        edit("ModeEdit", QStringLiteral("MODE"), QStringLiteral("Mode"), true);
    }
    // QSOs refer to the row by its id: it is shown, never edited.
    QLineEdit *id = edit("IDEdit", idField, bands ? idField : QStringLiteral("ID"));
    binder->SetControlReadOnly(id, true);
    layout->addLayout(fields);

    auto *buttons = new QHBoxLayout;
    QPushButton *add = button(page, buttons, "NewBtn", QStringLiteral("Neu"));
    QPushButton *save = button(page, buttons, "SaveBtn", QStringLiteral("Speichern"));
    QPushButton *remove = button(page, buttons, "DeleteBtn", QStringLiteral("Löschen"));
    QPushButton *refresh = button(page, buttons, "RefreshBtn", QStringLiteral("Auffrischen"));
    QPushButton *cancel = button(page, buttons, "CancelBtn", QStringLiteral("Cancel"));
    QPushButton *ok = button(page, buttons, "OKBtn", QStringLiteral("OK"));
    layout->addLayout(buttons);

    // The grid edits the table; the id QSOs refer to is shown, never edited.
    auto *link = new tnk::grid::TDataSetViewLink(page->findChild<QTableView *>(QStringLiteral("DBGrid1")),
                                                 &m_editor.Table);
    // The link above found its grid by object name, so the name "DBGrid1" has to stay the same
    // there and in the grid() call.
    link->SetEditable(true, idField);
    link->PostEdit = [this] { return m_editor.SaveRow(); };
    link->ReportError = [this](const QString &message) { ShowErrorMessage(message, this); };
    // Exceptions must not leave a Qt slot, so a new row that fails ends as a message and the
    // window stays open.
    connect(add, &QPushButton::clicked, this, [this] {
        try {
            m_editor.NewRow();
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromStdString(e.what()), this);
        }
    });
    connect(save, &QPushButton::clicked, this, [this] { m_editor.SaveRow(); });
    connect(remove, &QPushButton::clicked, this, [this] { m_editor.DeleteRow(); });
    connect(refresh, &QPushButton::clicked, this, [this] { m_editor.RefreshTable(); });
    connect(cancel, &QPushButton::clicked, this, [this] { m_editor.CancelRow(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    return page;
}

QWidget *TBandModeForm::buildGroupPage()
{
    const bool bands = m_editor.EditorKind == TBandModeEditor::BandKind;
    const QString item = bands ? QStringLiteral("Band") : QStringLiteral("Mode");
    auto *page = new QWidget(this);
    auto *layout = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    m_nameGrid = grid(page, "NameGrid", m_editor.NameList, QStringLiteral("Name"), true);
    left->addWidget(m_nameGrid, 1);
    auto *nameRow = new QFormLayout;
    m_nameEdit = new QLineEdit(page);
    m_nameEdit->setObjectName(QStringLiteral("NameEdit"));
    m_nameEdit->setMaxLength(30);
    nameRow->addRow(QStringLiteral("Rapport-%1-Name:").arg(item), m_nameEdit);
    left->addLayout(nameRow);
    auto *buttons = new QHBoxLayout;
    QPushButton *remove = button(page, buttons, "GroupDeleteBtn", QStringLiteral("Löschen"),
                                 QStringLiteral("selektiertes Rapport-%1 löschen").arg(item));
    QPushButton *save = button(page, buttons, "GroupSaveBtn", QStringLiteral("Speichern"),
                               QStringLiteral("aktuelles Rapport-%1 speichern").arg(item));
    QPushButton *add = button(page, buttons, "GroupNewBtn", QStringLiteral("Neu"),
                              QStringLiteral("Neues Rapport-%1 erstellen").arg(item));
    QPushButton *ok = button(page, buttons, "GroupOKBtn", QStringLiteral("OK"));
    left->addLayout(buttons);
    layout->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(
        bands ? QStringLiteral("Selektierte QSO-Bands") : QStringLiteral("Selektierte QSO-Modes "), page));
    m_checkList = new QListWidget(page);
    m_checkList->setObjectName(QStringLiteral("CheckList"));
    m_checkList->setFlow(QListView::TopToBottom);
    m_checkList->setWrapping(true);
    right->addWidget(m_checkList, 1);
    m_ruleBox = new QComboBox(page);
    m_ruleBox->setObjectName(QStringLiteral("RuleBox"));
    // The position is the value: index 0 (one needed) and 1 (all needed) are stored as
    // m_editor.Rule and shown from it, so the texts must keep this order. The box is filled before
    // its handler is connected, so its own jump to index 0 does not reach the editor.
    m_ruleBox->addItems(bands ? QStringList{QStringLiteral("One Band out of the List is needed"),
                                            QStringLiteral("All Bands of the List are needed")}
                              : QStringList{QStringLiteral("One Mode out of the List is needed"),
                                            QStringLiteral("All Modes of the List are needed")});
    auto *rule = new QFormLayout;
    rule->addRow(QStringLiteral("Rule:"), m_ruleBox);
    right->addLayout(rule);
    layout->addLayout(right, 1);

    // The selection model exists because grid() has already set the view's model; another setModel
    // would replace it and lose this connection. An invalid index means that no row is current.
    connect(m_nameGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    m_editor.MoveToGroup(current.row());
            });
    connect(m_nameEdit, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_editor.GroupNameText = text; });
    // Sent for any change to an item, not only its tick, so the handler copies the present state
    // instead of toggling. textEdited above is sent for typing only, so setText in showGroup does
    // not come back.
    connect(m_checkList, &QListWidget::itemChanged, this, [this](QListWidgetItem *changed) {
        const int row = m_checkList->row(changed);
        if (row >= 0 && row < m_editor.CheckList.size())
            m_editor.CheckList[row].checked = changed->checkState() == Qt::Checked;
    });
    connect(m_ruleBox, &QComboBox::currentIndexChanged, this, [this](int index) { m_editor.Rule = index; });
    connect(save, &QPushButton::clicked, this, [this] { m_editor.SaveGroup(true); });
    // The request comes first: showGroup enables the name edit only for a current or a requested
    // group, and a disabled widget takes no focus.
    connect(add, &QPushButton::clicked, this, [this] {
        m_editor.RequestNewGroup();
        m_nameEdit->setFocus();
    });
    connect(remove, &QPushButton::clicked, this, [this] { m_editor.DeleteGroup(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    return page;
}

void TBandModeForm::showGroup()
{
    {
        // Without the block the loop would spoil what it reads. setFlags sends itemChanged while
        // the item still has its old tick: with row 0 ticked and CheckList[0].checked now false,
        // the handler would write true into the editor and setCheckState would then show the old
        // tick.
        const QSignalBlocker quiet(m_checkList);
        // Items are made anew only when their number differs, otherwise they are rewritten in
        // place. After this the count equals the size, so item(i) below is never null.
        if (m_checkList->count() != m_editor.CheckList.size()) {
            m_checkList->clear();
            for (const TBandModeEditor::TCheckItem &item : m_editor.CheckList)
                m_checkList->addItem(item.name);
        }
        for (int i = 0; i < m_editor.CheckList.size(); ++i) {
            QListWidgetItem *row = m_checkList->item(i);
            row->setText(m_editor.CheckList[i].name);
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(m_editor.CheckList[i].checked ? Qt::Checked : Qt::Unchecked);
        }
    }
    {
        const QSignalBlocker quiet(m_ruleBox);
        m_ruleBox->setCurrentIndex(m_editor.Rule);
    }
    // setText moves the cursor to the end, so an equal text is left alone and the cursor stays
    // where the user is typing.
    if (m_nameEdit->text() != m_editor.GroupNameText)
        m_nameEdit->setText(m_editor.GroupNameText);
    m_nameEdit->setEnabled(m_editor.CurrentRepID() > 0 || m_editor.NewGroupRequested());
}

void TBandModeForm::done(int result)
{
    // A cell typed into and not left is an edit the close asks about.
    for (auto *link : findChildren<tnk::grid::TDataSetViewLink *>())
        link->CloseOpenCell(true);
    // Returning without the base call keeps the dialog open and its modal loop running.
    if (!m_editor.CanClose())
        return;
    TTNKBaseForm::done(result);
}

namespace {

template <class List> void showEditor(TBandModeEditor::Kind kind, List &list)
{
    list.RebuildGroups(false);
    try {
        // The form lives only inside the try block, so it and its editor are gone before the
        // groups are rebuilt. An error from building or running it is logged and not passed on,
        // which lets the rebuild and reload below still run.
        TBandModeForm form(kind);
        ExecModalDialog(form);
    } catch (const std::exception &e) {
        qCWarning(lcCountry) << "band or mode editor:" << e.what();
    }
    // The groups follow what was edited, whatever happened in the window.
    list.RebuildGroups(true);
    list.Reload();
}

} // namespace

void ShowBandEditor()
{
    showEditor(TBandModeEditor::BandKind, GetBandList());
}

void ShowModeEditor()
{
    showEditor(TBandModeEditor::ModeKind, GetModeList());
}

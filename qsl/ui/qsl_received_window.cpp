/*
 * Lets the operator find a logged QSO, correct it and mark its card received or sent. The grid's
 * focused row sets the current QSO: moving on saves what was typed into the old one, then reads
 * the new one into the data sets behind the fields and the detail grid. The two boxes, also worked
 * by double click, F5 and F6, lead through BoxToggled to TQSLReceivedMarks. Posted messages bring
 * the focus back to the search field, and flags such as UpdatingBoxes and SettingSearch keep
 * values set by the code from acting like the operator's input.
 */
#include "qsl/ui/qsl_received_window.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/db/data_module.h"
#include "core/shell/main_window.h"
#include "core/widgets/field_captions.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "platform/dataset/model.h"
#include "platform/dataset/widgets/binder.h"
#include "platform/grid/widgets/db_grid.h"
#include "platform/grid/widgets/grid_view.h"
#include "qsl/logging.h"
#include "qsl/qsl_action.h"
#include "qso/qso_groups.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>

using tnk::dataset::TDataBinder;
using tnk::dataset::TDataSet;

namespace {

// Codes the window posts to itself and takes up in HandleCommandMessage. The last one also carries
// out the key kept in m_pendingKey.
enum Command : tnk::messages::WParam {
    CmdDeferredInit = 2,
    CmdRefocus = 1003,
    CmdRefocusAfterKey = 1004,
};

// Holds the one open window. The QPointer empties itself when that window is destroyed, so no
// closing code has to reset it.
QPointer<TQSLEINGANG_New> &ReceivedWindowCell()
{
    static QPointer<TQSLEINGANG_New> window;
    return window;
}

using tnk::S;

// Gives 0 for a closed or empty data set, a missing column and NULL alike, so callers can use it
// without a QSO at hand.
qint32 IntField(const TDataSet &ds, const char *name)
{
    const tnk::dataset::TField *f = ds.Active() && ds.RecNo() >= 0 ? ds.FindField(S(name)) : nullptr;
    return f && !f->IsNull() ? qint32(f->AsInteger()) : 0;
}

QLineEdit *ShownEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(S(name));
    return e;
}

// Finds the entry without regard to case; a text not in the list leaves the box empty (index -1).
// Signals are held back, so showing a value does not look like a change.
void SelectText(QComboBox *combo, const QString &text)
{
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString));
}

} // namespace

tnk::logview::TsrwReport QSLReceivedViewDefinition()
{
    using tnk::logview::TspqQueryValue;
    tnk::logview::TsrwReport r;
    r.Kind = 0;
    r.Query.Tables = {{"QSO", "QSO"}};
    // The QSO's date is one column, shown as every grid shows a date.
    static const char *const columns[][2] = {
        {"Rufzeichen", "L_CALL"},
        {"Operator", "L_OPERATOR"},
        {"Datum", "L_DATE"},
        {"Band", "BAND"},
        {"Mode", "MODE"},
        {"Qslr", "L_QSL_RECEIVED"},
        {"Qsls", "L_QSL_SEND"},
        {"Rsts", "L_RSTS"},
        {"Rsts_nr", "L_RSTSNR"},
        {"Rstr", "L_RSTR"},
        {"Rstr_nr", "L_RSTRNR"},
        {"Qth", "P_QTH"},
        {"QTH-Lokator", "P_QTHLOCATOR"},
        {"Dxcc", "P_DXCC"},
        {"Waz", "P_WAZ"},
        {"QSL-Mgr", "L_QSL_MGR"},
        {"Iota", "P_IOTA"},
        {"Itu", "P_ITU"},
        {"Wae", "P_WAE"},
        {"Wpx", "P_WPX"},
        {"Sat_name", "L_SAT_NAME"},
        {"Sat_mode", "L_SAT_MODE"},
        {"Continent", "P_CONTINENT"},
    };
    int position = 0;
    // Positions count from 1 in the order of the table. The call must stay first, because the
    // window starts with column 0 as its search column.
    for (const auto &c : columns) {
        TspqQueryValue v;
        v.ValueAlias = S(c[0]);
        v.Expression = S(c[1]);
        v.TableAlias = QStringLiteral("QSO");
        v.Position = ++position;
        r.Query.Values.push_back(v);
    }
    return r;
}

TQSLEINGANG_New::TQSLEINGANG_New(QWidget *parent) : TLogViewWindow(parent)
{
    setObjectName(QStringLiteral("TQSLEINGANG_New"));
    // All four data sets work on the main connection; only the QSO and the partner can be edited.
    for (TDataSet *ds : {&m_qso, &m_partner, &m_own, &m_detail})
        ds->SetConnection(&MainConnection().Jet());
    // Edits go to the base tables Logbook and PQTH, each row found by its key field.
    m_qso.SetUpdateTable(QStringLiteral("Logbook"));
    m_qso.SetKeyFields(QStringLiteral("L_QSONR"));
    m_partner.SetUpdateTable(QStringLiteral("PQTH"));
    m_partner.SetKeyFields(QStringLiteral("P_QTHID"));
    m_own.SetReadOnly(true);
    m_detail.SetReadOnly(true);
    m_qso.AfterPost = [this](TDataSet &) { AfterQSOSaved(); };
    // The grid shows partner columns too, so a saved partner row makes its rows out of date.
    m_partner.AfterPost = [this](TDataSet &) { SetRefreshNeeded(true); };
    BuildPages();

    GridControl()->View()->setToolTip(
        TranslateText(S("Doppel-Click oder F5 um Erhalt zu bestätigen, F6 um QSL geschickt zu setzen")));
    // A double click confirms the card, it opens no editor here.
    disconnect(GridControl()->View(), &QTreeView::doubleClicked, this, nullptr);
    // Checking the box starts the same path as a click on it. A box already checked is left alone,
    // so a second double click does not take the mark back.
    connect(GridControl()->View(), &QTreeView::doubleClicked, this, [this] {
        if (!m_received->isChecked())
            m_received->setChecked(true);
    });
    // Watching the search field as well lets the arrow keys, F5 and F6 work on the grid while the
    // operator types.
    for (QWidget *w : {static_cast<QWidget *>(GridControl()->View()), static_cast<QWidget *>(m_search)})
        w->installEventFilter(this);
    GridControl()->View()->viewport()->installEventFilter(this);
    // The base runs the header's filter drop-down first (modal); once it is closed the grid, not the
    // search field, gets the focus.
    auto dropDownClosed = [this] {
        // Tells the next Refocus to leave the focus in the grid; Refocus clears it again.
        FilterDropDownUsed = true;
        tnk::grid::TGridView *view = GridControl()->View();
        // Read before setFocus, because a view that already has the focus gets no new focus event.
        const bool hadFocus = view->hasFocus();
        view->setFocus();
        // Gaining the focus posts the refocus that clears the mark; without that, post it here.
        if (hadFocus || !view->hasFocus())
            tnk::messages::post(this, MsgProgramCommand, CmdRefocus);
    };
    // Qt calls slots in the order they were connected, so this one runs after the base class's
    // own.
    connect(GridControl()->View()->header(), &QHeaderView::customContextMenuRequested, this, dropDownClosed);
    connect(GridControl()->View()->GridHeader(), &tnk::grid::TGridHeader::FilterButtonClicked, this,
            dropDownClosed);
    connect(&Grid(), &QAbstractItemModel::modelReset, this, [this] { ShowGroupPanel(); });
    connect(&Grid(), &tnk::grid::TGridModel::ViewStateChanged, this, [this] {
        // The signal also comes for changes that leave the row where it is. Comparing with
        // m_currentNr lets only a move to another QSO through, and nothing is done while the rows
        // are being loaded.
        if (Initialising || Loading || CurrentQSONr(true) == m_currentNr)
            return;
        CurrentQSOChanged();
        // After a move within the grid the search text gets selected, so the next call typed
        // replaces it.
        if (GridControl()->View()->hasFocus())
            SelectAllOnRefocus = true;
        tnk::messages::post(this, MsgProgramCommand, CmdRefocus);
    });

    // The window has no menu of its own: the item is in the grid's pop-up menu and on the toolbar.
    m_searchMenu = PopupMenu()->addAction(TranslateText(S("Set Search-Field to:")));
    m_searchMenu->setObjectName(QStringLiteral("SetSearchFieldMnu"));
    ToolBar()->addAction(m_searchMenu);
    connect(m_searchMenu, &QAction::triggered, this, [this] { SetSearchColumn(Grid().FocusedColumn()); });
    connect(PopupMenu(), &QMenu::aboutToShow, this, [this] { UpdateSearchMenuText(); });
    connect(&Grid(), &tnk::grid::TGridModel::ViewStateChanged, this, [this] { UpdateSearchMenuText(); });
    // Columns retitled after the focus came to them (a view loaded in English) rename the item and the
    // search column's label.
    connect(&Grid(), &QAbstractItemModel::headerDataChanged, this, [this] {
        UpdateSearchMenuText();
        // SearchColumn may lie outside the present columns, so it is checked before the caption is
        // read.
        if (SearchColumn >= 0 && SearchColumn < Grid().ColumnCount())
            m_searchLabel->setText(Grid().Column(SearchColumn).Caption);
    });
    // The view retitles its columns first; the search column's caption follows them.
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, this, [this] {
            UpdateSearchMenuText();
            // The same column is set again only to fetch its new caption.
            SetSearchColumn(SearchColumn);
        });
}

// Without a focused column the item shows its text with no column name.
void TQSLEINGANG_New::UpdateSearchMenuText()
{
    const int c = Grid().FocusedColumn();
    const QString caption = c >= 0 && c < Grid().ColumnCount() ? Grid().Column(c).Caption : QString();
    m_searchMenu->setText(TranslateText(S("Set Search-Field to:")) + u' ' + caption);
}

void TQSLEINGANG_New::ShowGroupPanel()
{
    // Only a grid that reads every row builds groups.
    GridControl()->GroupPanel()->setVisible(Grid().Mode() == tnk::grid::TGridMode::LoadAll &&
                                            !Grid().Grouping().isEmpty());
}

TQSLEINGANG_New::~TQSLEINGANG_New() = default;

// Builds the pages for the fields, the rules and the whole QSO. The fields page must stay the
// first, as Refocus returns to index 0.
void TQSLEINGANG_New::BuildPages()
{
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));

    auto *fields = new QWidget(m_pages);
    fields->setObjectName(QStringLiteral("QSOFieldsPage"));
    auto *fieldsLayout = new QHBoxLayout(fields);
    auto *left = new QVBoxLayout;
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(S("Suchen:"), fields));
    m_search = ShownEdit(fields, "SearchEdit");
    m_search->setToolTip(TranslateText(S("Enter the call you want to search ")));
    // textEdited comes from typing and not from setText, so filling the field from the grid starts
    // no search.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QSignalBlocker blocker(m_search);
        m_search->setText(text.toUpper());
        // The text goes on as typed, not in capitals; Search compares without regard to case.
        if (!SettingSearch)
            Search(text);
    });
    searchRow->addWidget(m_search, 1);
    m_searchLabel = new QLabel(fields);
    m_searchLabel->setObjectName(QStringLiteral("SearchColumnLabel"));
    searchRow->addWidget(m_searchLabel);
    left->addLayout(searchRow);

    auto *form = new QFormLayout;
    m_qsoBinder = new TDataBinder(&m_qso, this);
    m_partnerBinder = new TDataBinder(&m_partner, this);
    m_ownBinder = new TDataBinder(&m_own, this);
    // The own station's data set is read-only, so just the two binders that can write report
    // errors.
    for (TDataBinder *b : {m_qsoBinder, m_partnerBinder})
        b->OnError = [this](const QString &message) { ShowErrorMessage(message, this); };

    QLineEdit *call = ShownEdit(fields, "LCallEdit");
    m_qsoBinder->BindEdit(call, QStringLiteral("L_CALL"));
    m_qsoBinder->SetControlReadOnly(call, true);
    form->addRow(S("Rufzeichen"), call);
    auto *date = new QDateEdit(fields);
    date->setObjectName(QStringLiteral("LDateEdit"));
    date->setDisplayFormat(ShortDateFormat(ProgramValues()));
    m_qsoBinder->BindDateTime(date, QStringLiteral("L_DATE"));
    auto *time = new QTimeEdit(fields);
    time->setObjectName(QStringLiteral("LTimeEdit"));
    time->setDisplayFormat(TimeOfDayFormat(false));
    m_qsoBinder->BindDateTime(time, QStringLiteral("L_TIME"));
    auto *when = new QHBoxLayout;
    when->addWidget(date);
    when->addWidget(time);
    form->addRow(S("Datum / Zeit"), when);

    m_band = new QComboBox(fields);
    m_band->setObjectName(QStringLiteral("BandCombo"));
    m_mode = new QComboBox(fields);
    m_mode->setObjectName(QStringLiteral("ModeCombo"));
    for (int i = 0; i < GetBandList().Bands.Count(); ++i)
        m_band->addItem(GetBandList().Bands.Strings(i));
    for (int i = 0; i < GetModeList().Modes.Count(); ++i)
        m_mode->addItem(GetModeList().Modes.Strings(i));
    // The logbook holds a number for band and mode, not the name, so these boxes are not bound but
    // go through BandOrModePicked. The signal comes only from the operator's choice, not from
    // SelectText.
    connect(m_band, &QComboBox::textActivated, this, [this](const QString &t) { BandOrModePicked(true, t); });
    connect(m_mode, &QComboBox::textActivated, this,
            [this](const QString &t) { BandOrModePicked(false, t); });
    auto *bandMode = new QHBoxLayout;
    bandMode->addWidget(m_band);
    bandMode->addWidget(m_mode);
    form->addRow(S("Band / Mode"), bandMode);

    QLineEdit *rsts = ShownEdit(fields, "LRstsEdit");
    m_qsoBinder->BindEdit(rsts, QStringLiteral("L_RSTS"));
    QLineEdit *rstr = ShownEdit(fields, "LRstrEdit");
    m_qsoBinder->BindEdit(rstr, QStringLiteral("L_RSTR"));
    auto *rst = new QHBoxLayout;
    rst->addWidget(rsts);
    rst->addWidget(rstr);
    form->addRow(S("RST s / r"), rst);
    QLineEdit *manager = ShownEdit(fields, "LQslMgrEdit");
    m_qsoBinder->BindEdit(manager, QStringLiteral("L_QSL_MGR"), true);
    form->addRow(S("QSL-Mgr"), manager);
    QLineEdit *op = ShownEdit(fields, "LOperatorEdit");
    m_qsoBinder->BindEdit(op, QStringLiteral("L_OPERATOR"));
    form->addRow(S("Operator"), op);
    QLineEdit *qth = ShownEdit(fields, "PQthEdit");
    m_partnerBinder->BindEdit(qth, QStringLiteral("P_QTH"));
    // Makes the first letter a capital, "bern" to "Bern". setText moves the cursor to the end, so
    // its place is noted before and restored after.
    connect(qth, &QLineEdit::textEdited, this, [qth](const QString &text) {
        if (!text.isEmpty() && text.front().isLower()) {
            const int at = qth->cursorPosition();
            qth->setText(text.front().toUpper() + text.mid(1));
            qth->setCursorPosition(at);
        }
    });
    form->addRow(S("QTH"), qth);

    m_action = new QComboBox(fields);
    m_action->setObjectName(QStringLiteral("LQslActionCombo"));
    m_action->addItems(GetQSLAction().Actions);
    // The choice only changes the open record. It reaches the database with the next
    // SaveCurrentQSO, when the operator moves to another QSO, marks the card or closes the window.
    connect(m_action, &QComboBox::textActivated, this, [this](const QString &text) {
        if (!m_qso.Active() || m_qso.RecNo() < 0)
            return;
        if (!m_qso.IsEditing())
            m_qso.Edit();
        m_qso.FieldByName(QStringLiteral("L_QSL_ACTION")).SetValue(text);
    });
    form->addRow(S("QSL-Action"), m_action);
    m_received = new QCheckBox(S("erhalten"), fields);
    m_received->setObjectName(QStringLiteral("ReceivedBox"));
    m_sent = new QCheckBox(S("geschickt"), fields);
    m_sent->setObjectName(QStringLiteral("SentBox"));
    // toggled also fires when the code sets a box, which is why ShowCurrentQSO and the undo in
    // BoxToggled raise UpdatingBoxes.
    connect(m_received, &QCheckBox::toggled, this, [this](bool on) { BoxToggled(true, on); });
    connect(m_sent, &QCheckBox::toggled, this, [this](bool on) { BoxToggled(false, on); });
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(m_received);
    boxes->addWidget(m_sent);
    form->addRow(S("QSL"), boxes);
    left->addLayout(form);
    fieldsLayout->addLayout(left, 1);

    auto *shown = new QFormLayout;
    const std::pair<const char *, const char *> partnerFields[] = {
        {"P_IOTA", "IOTA"}, {"P_REGION", "Region"}, {"P_SUB_REGION", "Sub-Region"}};
    // The column name serves as the object name and as the bound field; the caption is only for
    // the eye.
    for (const auto &[field, caption] : partnerFields) {
        QLineEdit *e = ShownEdit(fields, field);
        m_partnerBinder->BindEdit(e, S(field));
        m_partnerBinder->SetControlReadOnly(e, true);
        shown->addRow(S(caption), e);
    }
    for (const auto &[field, caption] : {std::pair{"MY_CALL", "Mein Call"}, {"MY_STATION", "Station"}}) {
        QLineEdit *e = ShownEdit(fields, field);
        m_ownBinder->BindEdit(e, S(field));
        m_ownBinder->SetControlReadOnly(e, true);
        shown->addRow(S(caption), e);
    }
    fieldsLayout->addLayout(shown);
    m_pages->addTab(fields, S("QSO Fields"));

    auto *rules = new QWidget(m_pages);
    rules->setObjectName(QStringLiteral("QSLRulesPage"));
    auto *rulesLayout = new QFormLayout(rules);
    m_confirm = new QCheckBox(S("Automatically set the QSL-Action to:"), rules);
    m_confirm->setObjectName(QStringLiteral("ConfirmBox"));
    m_confirmAction = new QComboBox(rules);
    m_confirmAction->setObjectName(QStringLiteral("ConfirmActionCombo"));
    m_confirmAction->addItems(GetQSLAction().Actions);
    rulesLayout->addRow(m_confirm, m_confirmAction);
    m_addToGroup = new QCheckBox(S("Aotomatically add to Group :"), rules);
    m_addToGroup->setObjectName(QStringLiteral("AddToGroupBox"));
    m_group = new QComboBox(rules);
    m_group->setObjectName(QStringLiteral("QSLGroupCombo"));
    // The group's number is kept apart from the box, as the list can be filled again and its
    // indexes change.
    connect(m_group, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            ChosenGroupID = m_group->itemData(index).toInt();
    });
    rulesLayout->addRow(m_addToGroup, m_group);
    m_autoRefresh = new QCheckBox(S("Refresh Automatically "), rules);
    m_autoRefresh->setObjectName(QStringLiteral("AutoRefreshBox"));
    rulesLayout->addRow(m_autoRefresh);
    m_pages->addTab(rules, S("QSL - Rules"));

    // Every column of the current QSO, read-only.
    auto *detail = new QWidget(m_pages);
    detail->setObjectName(QStringLiteral("DetailPage"));
    auto *detailLayout = new QVBoxLayout(detail);
    m_detailGrid = new tnk::grid::TTKDBGrid(detail);
    // The name gives its layout file: unlike the data model's detail grid.
    m_detailGrid->setObjectName(QStringLiteral("QSODetailGrid"));
    // Labelled before the grid makes its columns of the opened QSO; a change of language retitles them.
    HeadByCaptions(m_detail, m_detailGrid);
    m_detailGrid->SetDataSet(&m_detail);
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, m_detailGrid, [this] {
            // Columns are matched to fields by name and not by index, so the titles stay right
            // whatever order the columns stand in.
            for (int p = 0; p < m_detailGrid->ColumnCount(); ++p) {
                tnk::grid::TDBGridColumn &column = m_detailGrid->ColumnAt(p);
                if (const tnk::dataset::TField *field = m_detail.FindField(column.FieldName))
                    column.Title = field->DisplayLabel();
            }
            // Called once after the loop, when the new titles are all in place.
            m_detailGrid->ApplyColumnProperties();
        });
    m_detailGrid->verticalHeader()->setVisible(false);
    detailLayout->addWidget(m_detailGrid, 1);
    auto *layoutBtn = new QPushButton(S("Layout anpassen"), detail);
    layoutBtn->setObjectName(QStringLiteral("CustomizeLayoutBtn"));
    connect(layoutBtn, &QPushButton::clicked, m_detailGrid, &tnk::grid::TTKDBGrid::CustomizeLayout);
    detailLayout->addWidget(layoutBtn, 0, Qt::AlignLeft);
    m_pages->addTab(detail, S("QSO"));

    BottomLayout()->addWidget(m_pages);
}

void TQSLEINGANG_New::CreateWindow(const QString &settingsName)
{
    // The settings names are in place before Create and before ReadOwnSettings reads this window's
    // own values. The section name is cut to 32 characters.
    SectionName = settingsName.left(32);
    SettingsGroup = QStringLiteral("QSLEING_New");
    OwnSection = true;
    Create();
    Definition().OwnerClassName = QStringLiteral("TQSLEINGANG_New");
    // The built-in definition replaces the one Create left, and both file names are emptied
    // because it comes from no file.
    Definition().Report.Assign(QSLReceivedViewDefinition());
    Definition().Report.FileName.clear();
    SetFileName(QString());
    Query().OrderSetting = QStringLiteral("QSO.L_CALL");
    ReadOwnSettings();
}

void TQSLEINGANG_New::ReadOwnSettings()
{
    TFormINI *ini = Settings();
    m_confirm->setChecked(ini->ReadBool(QStringLiteral("Confirm"), true));
    // An action no longer in the list leaves the box empty. Rules then gives an empty action, and
    // marking a card leaves the QSO's action as it is.
    SelectText(m_confirmAction, ini->ReadString(QStringLiteral("ConfirmAction"), QString()).left(40));
    m_addToGroup->setChecked(ini->ReadBool(QStringLiteral("AddToGroup"), false));
    // Must be read before FillGroupPickList, which selects the entry with this number.
    ChosenGroupID = ini->ReadInteger(QStringLiteral("QSLQSOGroup"), 1);
    m_autoRefresh->setChecked(ini->ReadBool(QStringLiteral("AutoRefresh"), false));
    FillGroupPickList();
}

void TQSLEINGANG_New::FillGroupPickList()
{
    // Clearing and filling the box changes its index; the signals of that are held back.
    const QSignalBlocker blocker(m_group);
    m_group->clear();
    TGroupList groups;
    QSOGroups().ListGroups(&groups, false);
    // Only groups with a positive number are offered, so the print selection, group -3, does not
    // appear.
    for (const auto &[name, id] : groups)
        if (id > 0)
            m_group->addItem(name, id);
    // A group that is no longer there gives index -1, and the box shows nothing.
    m_group->setCurrentIndex(m_group->findData(ChosenGroupID));
}

// Taken from the rules page at the moment of marking, so a changed rule applies at once and not
// only after the settings are saved.
TQSLReceivedRules TQSLEINGANG_New::Rules() const
{
    TQSLReceivedRules rules;
    rules.SetAction = m_confirm->isChecked();
    rules.Action = m_confirmAction->currentText();
    rules.AddToGroup = m_addToGroup->isChecked();
    rules.GroupID = ChosenGroupID;
    return rules;
}

void TQSLEINGANG_New::SaveSettings()
{
    TFormINI *ini = Settings();
    // The keys and the limit of 40 characters match ReadOwnSettings; change them in both places.
    ini->WriteBool(QStringLiteral("Confirm"), m_confirm->isChecked());
    ini->WriteBool(QStringLiteral("AddToGroup"), m_addToGroup->isChecked());
    ini->WriteString(QStringLiteral("ConfirmAction"), m_confirmAction->currentText().left(40));
    ini->WriteInteger(QStringLiteral("QSLQSOGroup"), ChosenGroupID);
    ini->WriteBool(QStringLiteral("AutoRefresh"), m_autoRefresh->isChecked());
    TLogViewWindow::SaveSettings();
}

QString TQSLEINGANG_New::GetWindowKindName() const
{
    return TranslateText(S("QSL-Eingang bearbeiten"));
}

// A request that comes while rows are being loaded is dropped, so one load does not start another
// inside itself.
void TQSLEINGANG_New::Requery(bool force)
{
    if (!Loading)
        TLogViewWindow::Requery(force);
}

void TQSLEINGANG_New::HandleCommandMessage(tnk::messages::WParam code)
{
    // The base handles the message first; the steps below for the deferred start need the columns
    // to be there.
    TLogViewWindow::HandleCommandMessage(code);
    if (code == CmdDeferredInit) {
        if (Grid().ColumnCount() > 0)
            Grid().SetFocusedColumn(0);
        SetSearchColumn(0);
        // Called directly for the first row, so that the fields are filled without waiting for a
        // move in the grid.
        CurrentQSOChanged();
    } else if (code == CmdRefocus || code == CmdRefocusAfterKey) {
        Refocus(code);
    }
}

void TQSLEINGANG_New::SetSearchColumn(int column)
{
    // An index outside the columns keeps the search column as it was.
    if (column < 0 || column >= Grid().ColumnCount())
        return;
    // Both the index and the field name are kept: Refocus reads the grid's cell by index, Search
    // reads the data set by name.
    SearchColumn = column;
    SearchFieldName = Grid().Column(column).FieldName;
    m_searchLabel->setText(Grid().Column(column).Caption);
}

// Moves the grid to the first row, in the order of the query, whose search field begins with the
// text, reading further rows as it needs them. An empty text, a closed query or a missing column
// leaves the grid alone.
void TQSLEINGANG_New::Search(const QString &text)
{
    TDataSet &ds = TabQuery();
    const tnk::dataset::TField *f = ds.Active() ? ds.FindField(SearchFieldName) : nullptr;
    const tnk::dataset::TField *key = ds.Active() ? ds.FindField(QStringLiteral("L_QSONR")) : nullptr;
    if (text.isEmpty() || !f || !key)
        return;
    // While the grid moves, its footer is hidden and it paints nothing.
    struct Quiet {
        tnk::grid::TGridModel &grid;
        QLabel *footer;
        bool footerShown;
        // isHidden tells whether the footer itself was hidden, where isVisible would also be false
        // because of a hidden parent. The destructor puts back exactly this state, on whichever
        // way Search is left.
        Quiet(tnk::grid::TGridModel &g, QLabel *f) : grid(g), footer(f), footerShown(!f->isHidden())
        {
            footer->hide();
            if (grid.RedrawHook)
                grid.RedrawHook(false);
        }
        ~Quiet()
        {
            if (grid.RedrawHook)
                grid.RedrawHook(true);
            footer->setVisible(footerShown);
        }
    } quiet(Grid(), GridControl()->Footer());
    // If 100 rows are fetched and none fits, row 100 asks for more; the loop ends once all are
    // fetched or FetchMore brings none. "dl1" finds "DL1ABC" but not "F/DL1ABC", since only the
    // beginning counts.
    for (int row = 0;; ++row) {
        if (row >= ds.FetchedCount() && (ds.AllFetched() || ds.FetchMore() == 0))
            return; // nothing matches: the grid stays where it was
        if (!ds.RowValue(row, f->Index()).toString().startsWith(text, Qt::CaseInsensitive))
            continue;
        // Looked up by the QSO's key and not by row number, because the grid may sort or group its
        // rows differently from the data set.
        if (tnk::grid::TGridNode *node = Grid().FindNodeByKey(ds.RowValue(row, key->Index()))) {
            Grid().SetFocusedNode(node);
            MarkFocusedRow();
        }
        // The first match ends the search, even when the grid has no node for it.
        return;
    }
}

void TQSLEINGANG_New::MarkFocusedRow()
{
    // The row the search or a key moved to is the one shown: the operator sees it without the focus.
    Grid().ClearSelection();
    if (tnk::grid::TGridNode *node = Grid().FocusedNode())
        Grid().SetSelected(node, true);
}

// Reads the QSO and what belongs to it. Both callers run SaveCurrentQSO first, because each data
// set is closed here before it gets its new query.
void TQSLEINGANG_New::OpenDetailQueries(qint32 qsoNr)
{
    m_qso.Close();
    m_qso.SetSQL(QStringLiteral("select * from Logbook where (L_QSONR =   :L_QSONR)"), {{"L_QSONR", qsoNr}});
    m_qso.Open();
    m_partner.Close();
    // The QSO must be open by now, as its L_QTHID picks the partner row and its L_MyQTHID the own
    // station below. Without a QSO both are 0.
    m_partner.SetSQL(QStringLiteral("select *") + QStringLiteral(" from PQTH where (P_QTHID = :L_QTHID)"),
                     {{"L_QTHID", IntField(m_qso, "L_QTHID")}});
    m_partner.Open();
    m_own.Close();
    m_own.SetSQL(QStringLiteral("select  MY_Call, MY_Station") +
                     QStringLiteral(" From MyQTH where (MY_QTHID =  :L_MyQTHID)"),
                 {{"L_MyQTHID", IntField(m_qso, "L_MyQTHID")}});
    m_own.Open();
    m_detail.Close();
    // The detail page reads from QSO for display, while m_qso above reads the Logbook table itself
    // so that it can be edited.
    m_detail.SetSQL(QStringLiteral("select * from QSO where (L_QSONR =   :L_QSONR)"), {{"L_QSONR", qsoNr}});
    m_detail.Open();
}

// Returns true when nothing was being edited or all was written. False means the error has been
// shown and the caller must not go on to another QSO.
bool TQSLEINGANG_New::SaveCurrentQSO()
{
    if (!m_partner.IsEditing() && !m_qso.IsEditing())
        return true;
    const qint32 nr = IntField(m_qso, "L_QSONR");
    try {
        // The partner's QTH row is shared by every QSO made with the station there.
        emit DatabaseNotifier().QSOsAboutToChange(QSOsSharingRows(
            MainConnection(), nr, m_partner.IsEditing() ? IntField(m_partner, "P_QTHID") : 0, 0));
        // The partner goes first. If its post fails the QSO is not posted either, and no notice of
        // a change is sent.
        if (m_partner.IsEditing())
            m_partner.Post();
        if (m_qso.IsEditing())
            m_qso.Post();
    } catch (const std::exception &e) {
        ExplainDatabaseError(LogDBState(), ProgramValues(), e, TranslateText(S("QSL-Eingang bearbeiten")),
                             true);
        return false;
    }
    {
        // Left for another row: the window reads its rows again by its own rule, not at its own notice.
        const QScopedValueRollback<bool> ownRule(AutoRefresh, false);
        emit DatabaseNotifier().QSOsChanged(QSOEditedSaved, nr);
    }
    return true;
}

// Runs when the grid's focus comes to another QSO, and once at the start.
void TQSLEINGANG_New::CurrentQSOChanged()
{
    // The QSO left behind keeps what was typed into it.
    if (!SaveCurrentQSO())
        return;
    // Set only after the save succeeded. After a failed one it still names the old QSO, so the
    // next change in the grid tries the save again.
    m_currentNr = CurrentQSONr(true);
    try {
        OpenDetailQueries(m_currentNr);
    } catch (const std::exception &e) {
        ExplainDatabaseError(LogDBState(), ProgramValues(), e, TranslateText(S("QSL-Eingang bearbeiten")),
                             true);
        return;
    }
    ShowCurrentQSO();
    // The grid is read again only here, when a change is pending and the operator has switched
    // this on, so rows do not shift under him in the middle of an entry.
    if (!Loading && RefreshNeeded && m_autoRefresh->isChecked())
        Requery(true);
}

void TQSLEINGANG_New::ShowCurrentQSO()
{
    // Up to the line that clears it, BoxToggled takes no notice; otherwise showing a QSO would
    // write marks to it.
    UpdatingBoxes = true;
    SelectText(m_band, GetBandList().NameOfID(IntField(m_qso, "L_BANDID")));
    SelectText(m_mode, GetModeList().NameOfID(IntField(m_qso, "L_MODEID")));
    const QString action = m_qso.Active() && m_qso.RecNo() >= 0
                               ? m_qso.FieldByName(QStringLiteral("L_QSL_ACTION")).AsString()
                               : QString();
    {
        const QSignalBlocker blocker(m_action);
        // An action stored in the QSO but not in the list is added, so that it can be shown and
        // not appear as empty.
        if (m_action->findText(action, Qt::MatchFixedString) < 0 && !action.isEmpty())
            m_action->addItem(action);
        m_action->setCurrentIndex(m_action->findText(action, Qt::MatchFixedString));
    }
    ShownReceived = IntField(m_qso, "L_QSL_RECEIVED");
    // Only the value 1 shows as checked, the same test TQSLReceivedMarks makes.
    m_received->setChecked(ShownReceived == 1);
    m_sent->setChecked(IntField(m_qso, "L_QSL_SEND") == 1);
    UpdatingBoxes = false;
    if (GridControl()->View()->hasFocus())
        GridControl()->View()->viewport()->update();
}

void TQSLEINGANG_New::BandOrModePicked(bool band, const QString &name)
{
    if (!m_qso.Active() || m_qso.RecNo() < 0)
        return;
    // Turns the name picked into the number the logbook stores. An unknown name gives no usable
    // number and changes nothing.
    const qint32 id = band ? GetBandList().BandIDOfName(name) : GetModeList().IDOfName(name);
    const char *field = band ? "L_BANDID" : "L_MODEID";
    // Picking the value already stored does not open the record for editing, so no needless save
    // and notice follow.
    if (id <= 0 || id == IntField(m_qso, field))
        return;
    if (!m_qso.IsEditing())
        m_qso.Edit();
    m_qso.FieldByName(S(field)).SetValue(id);
}

void TQSLEINGANG_New::AfterQSOSaved()
{
    UpdateQuickInfo(false);
    SetRefreshNeeded(true);
}

// Writes the mark for a box the operator has changed. Typed changes are saved first, then the mark
// is written straight to the table, and the QSO is read again to show the new date and action.
void TQSLEINGANG_New::BoxToggled(bool received, bool on)
{
    if (UpdatingBoxes)
        return;
    QCheckBox *box = received ? m_received : m_sent;
    // Puts the box back to its former state when nothing could be written. setChecked fires
    // toggled again, hence the flag around it.
    auto undo = [this, box, on] {
        UpdatingBoxes = true;
        box->setChecked(!on);
        UpdatingBoxes = false;
    };
    const qint32 nr = m_currentNr;
    // Without a QSO there is nothing to mark; after a failed save the typed values must not be
    // lost by reading the QSO again.
    if (nr <= 0 || !SaveCurrentQSO()) {
        undo();
        return;
    }
    try {
        // The window reads its rows again as the operator moves on, not at its own notice.
        const QScopedValueRollback<bool> ownRule(AutoRefresh, false);
        // The result is not needed: false only means that nothing had to be written, and the QSO
        // is read again in either case.
        if (received)
            m_marks.MarkReceived(nr, on, Rules());
        else
            m_marks.MarkSent(nr, on, Rules());
    } catch (const std::exception &e) {
        ExplainDatabaseError(LogDBState(), ProgramValues(), e, TranslateText(S("QSL-Eingang bearbeiten")),
                             true);
        undo();
        return;
    }
    // The mark is already in the database here, so a failure to read it back is logged and the box
    // is not undone.
    try {
        OpenDetailQueries(nr);
    } catch (const std::exception &e) {
        qCWarning(lcQsl) << "QSO not read again:" << e.what();
    }
    ShowCurrentQSO();
    UpdateQuickInfo(false);
    SetRefreshNeeded(true);
    // After a received mark the search text is selected wherever the focus was, so the call on the
    // next card can be typed over it.
    if (received || GridControl()->View()->hasFocus())
        SelectAllOnRefocus = true;
    tnk::messages::post(this, MsgProgramCommand, CmdRefocus);
}

// Brings the focus back to the search field and shows there the focused row's value. It runs from
// a posted message, after the event that asked for it is finished.
void TQSLEINGANG_New::Refocus(tnk::messages::WParam code)
{
    tnk::grid::TGridView *view = GridControl()->View();
    // eventFilter swallowed the arrow key, so the move up or down is made here.
    if (code == CmdRefocusAfterKey) {
        if (m_pendingKey == Qt::Key_Up)
            MoveFocus(1);
        else if (m_pendingKey == Qt::Key_Down)
            MoveFocus(2);
        MarkFocusedRow();
        m_pendingKey = 0;
        SelectAllOnRefocus = true;
    }
    // Text put in by the code must not start a search, which could move the grid away from its
    // row.
    SettingSearch = true;
    // The field is filled from the grid only when the operator was in the grid or moved by key;
    // otherwise what he typed stays.
    if ((view->hasFocus() || code == CmdRefocusAfterKey) && !Loading) {
        QString value;
        // Without a focused node, on a group row or with a search column beyond the grid's
        // columns, the field is emptied.
        if (const tnk::grid::TGridNode *node = Grid().FocusedNode();
            node && !node->IsGroup() && SearchColumn < Grid().ColumnCount())
            value = Grid().NodeValue(node, SearchColumn).toString();
        m_search->setText(value);
    }
    SettingSearch = false;
    m_pages->setCurrentIndex(0);
    if (SelectAllOnRefocus)
        m_search->selectAll();
    // After the header's filter was used the focus stays in the grid, this one time.
    if (!FilterDropDownUsed)
        m_search->setFocus();
    FilterDropDownUsed = false;
    // Kept after a key move: when that move reaches another QSO it posts a CmdRefocus of its own,
    // which must select the text as well before the mark is cleared.
    if (code == CmdRefocus)
        SelectAllOnRefocus = false;
}

// Takes the keys meant for the grid from the grid and the search field alike. Returning true keeps
// a key from the widget itself; the rest goes on to the base.
bool TQSLEINGANG_New::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Noted for Refocus, which acts on it when the posted message arrives. There is room
            // for one key, so a later one replaces it.
            m_pendingKey = key->key();
            tnk::messages::post(this, MsgProgramCommand, CmdRefocusAfterKey);
            return true;
        case Qt::Key_F5:
        case Qt::Key_F6:
            MarkByKey(key->key());
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::FocusIn && watched == GridControl()->View()) {
        // Focus coming to the grid is passed on to the search field. The mark is dropped, so text
        // is selected only if a change of row sets it again before the message arrives.
        SelectAllOnRefocus = false;
        tnk::messages::post(this, MsgProgramCommand, CmdRefocus);
    }
    return TLogViewWindow::eventFilter(watched, event);
}

// Sets a mark but does not clear one, so pressing F5 twice leaves the card received. The change of
// the box runs BoxToggled.
void TQSLEINGANG_New::MarkByKey(int key)
{
    QCheckBox *box = key == Qt::Key_F5 ? m_received : m_sent;
    if (!box->isChecked())
        box->setChecked(true);
}

void TQSLEINGANG_New::keyPressEvent(QKeyEvent *event)
{
    // Covers F5 and F6 while the focus is in a part of the window that eventFilter does not watch;
    // with a modifier they go to the base.
    if ((event->key() == Qt::Key_F5 || event->key() == Qt::Key_F6) && event->modifiers() == Qt::NoModifier) {
        MarkByKey(event->key());
        event->accept();
        return;
    }
    TLogViewWindow::keyPressEvent(event);
}

void TQSLEINGANG_New::closeEvent(QCloseEvent *event)
{
    TLogViewWindow::closeEvent(event);
    // Typed changes are written whether or not the base accepted the close.
    SaveCurrentQSO();
    if (m_own.IsEditing())
        m_own.Cancel();
}

// Null while no such window is open.
TQSLEINGANG_New *QSLReceivedWindow()
{
    return ReceivedWindowCell().data();
}

TQSLEINGANG_New *ShowQSLReceivedWindow(const QString &settingsName)
{
    QPointer<TQSLEINGANG_New> &cell = ReceivedWindowCell();
    // There is one window at a time. If it is open it comes to the front as it is, and the
    // settings name given is not used.
    if (cell) {
        BringWindowToFront(cell);
        return cell;
    }
    QString name = settingsName.left(80);
    // An empty name takes this fixed one, so the window finds the same settings each time.
    if (name.isEmpty())
        name = QStringLiteral("RegisterQSL_New");
    auto *window = new TQSLEINGANG_New;
    // Closing destroys the window, which empties the cell, and the next call builds a new one.
    window->setAttribute(Qt::WA_DeleteOnClose);
    cell = window;
    window->CreateWindow(name);
    ShowAsMdiChild(window);
    return window;
}

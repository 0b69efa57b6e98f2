/*
 * Provides three callbook windows: a look-up form, an editor for one callbook row and a grid over
 * the table. The look-up form hands a call to m_callData and is filled through its callbacks. The
 * editor leaves the row and its saving to a TCallBookRowEditor and ties widgets to it. The grid
 * reads its own query and opens the editor for the focused call. CallBookWindows holds the
 * pointers that the open functions check before they make another window. An editor embedded in a
 * parent is not entered there.
 */
#include "qso/ui/callbook_windows.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/db/data_module.h"
#include "core/db/field_map.h"
#include "core/seams/logview_seam.h"
#include "core/seams/qsl_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "platform/dataset/widgets/binder.h"
#include "platform/grid/widgets/grid_view.h"
#include "platform/messages/window_messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

using tnk::dataset::TDataSet;

namespace {

// The list's columns headed by the captions of the call-book fields behind their names.
void captionColumns(tnk::grid::TGridModel &grid, const QString &sql)
{
    // Each field name is traced through the SQL to the field behind its alias, so a column
    // selected as "Operator" can be captioned as C_OP_NAME.
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        tnk::grid::TGridColumn &c = grid.Column(i);
        c.Caption = ColumnCaption(c.FieldName, MapQueryFieldName(sql, c.FieldName));
    }
    // Without columns the last index would be -1, so the signal goes out only when there are some.
    if (grid.ColumnCount() > 0)
        emit grid.headerDataChanged(Qt::Horizontal, 0, grid.ColumnCount() - 1);
}

// Enter in CallEdit posts this number to its own window, and HandleProgramCommand answers it with
// LookUpCall.
constexpr tnk::messages::WParam kLookUpCommand = 1010;

using tnk::S;

QLineEdit *ResultEdit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

QLineEdit *Edit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QPushButton *Button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // In a QDialog, Enter in an edit field presses an auto-default button; switched off, Enter
    // does not set off a button such as Stop or Save.
    b->setAutoDefault(false);
    return b;
}

// With a main window the form becomes one of its MDI children; without one it opens as a window of
// its own.
void Show(QWidget *window)
{
    if (TMainForm *main = MainForm())
        main->AddMdiChild(window);
    else
        window->show();
}

// The free editor's colours, as Windows colour numbers (0x00BBGGRR).
constexpr qint32 kEditColor = 16247513;
constexpr qint32 kHotColor = 16749885;
constexpr qint32 kPanelColor = 15451300;

// Style sheets want #rrggbb, while the Windows number has red in its lowest byte. 16749885 is
// 0xFF953D, that is blue 255, green 149 and red 61, and becomes #3d95ff.
QString ColorName(qint32 color)
{
    return TColorToQColor(color).name();
}

// The selectors rely on the class name and on the object names set in the constructor: renaming
// BasePanel or NotePage there would lose its background without any error. %1 is the panel colour,
// %2 that of fields and buttons, %3 the border and hover colour.
QString FreeEditorStyle()
{
    const QString edit = ColorName(kEditColor);
    return S("TCallBookEditForm, #BasePanel, #Bottompanel, #NotePage, #AddressPage "
             "{ background-color: %1; }\n"
             "QLineEdit, QComboBox, QTextEdit { background-color: %2; }\n"
             "QPushButton { background-color: %2; border: 1px solid %3; border-radius: 2px; "
             "padding: 3px 10px; }\n"
             "QPushButton:hover, QPushButton:pressed { background-color: %3; }")
        .arg(ColorName(kPanelColor), edit, ColorName(kHotColor));
}

} // namespace

// Made on the first call and shared from then on, so the functions below all see the same window
// pointers.
TCallBookWindows &CallBookWindows()
{
    static TCallBookWindows windows;
    return windows;
}

// ---- look-up window -----------------------------------------------------------------------------------

TCDCallBookform::TCDCallBookform(const QString &settingsName, QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(S("TCDCallBookform"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(S("Radio Amateur Callbook"));
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::CallbookDatabase));
    m_ini = new TFormINI(this);
    m_ini->SetGroup(S("CDCallBook"));
    m_ini->SetSection(settingsName.isEmpty() ? S("Default") : settingsName.left(80));
    SetFormINI(m_ini);
    m_ini->ReadIni();
    const QString description = m_ini->Getdescription();
    if (!description.isEmpty())
        setWindowTitle(description);
    // Only the description comes from the caller's section. From here on m_ini is set to Default,
    // for the position and font read below and for what closeEvent writes.
    m_ini->SetSection(S("Default"));
    if (!CallBookController())
        EnsureCallBook(SettingsIni(), ProgramValues(), true);
    // Two callbacks bring the look-up back into the window: OnStatus reports its progress, the
    // fields event delivers the record.
    m_callData.OnStatus = [this](TCDCallBook *sender) { UpdateStatusBar(sender); };
    m_callData.Interactive = true;
    m_callData.SetFieldsEvent([this](TCDCallData *record) { FieldsAvailable(record); });

    CallEdit = Edit(S("CallEdit"), this);
    CallEdit->setMaxLength(15);
    CallEdit->installEventFilter(this);
    // textEdited is emitted for typing but not for setText, so the handler does not call itself.
    // setText moves the cursor to the end: an "a" typed after "DL1" in "DL1BC" gives cursor
    // position 4, which would jump to 6 if it were not put back.
    connect(CallEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text != text.toUpper()) {
            const int at = CallEdit->cursorPosition();
            CallEdit->setText(text.toUpper());
            CallEdit->setCursorPosition(at);
        }
    });
    ShowQSLManager = Button(S("ShowQSLManager"), S("Search QSL-Manager...."), this);
    ShowQSLManager->setToolTip(S("Search the QSL Managers and display result in the QSL-Manager View"));
    StopBtn = Button(S("StopBtn"), S("Stop"), this);
    StopBtn->setToolTip(S("Press to stop the current Internet operation"));
    QTHName = new QPlainTextEdit(this);
    QTHName->setObjectName(S("QTHName"));
    QTHName->setReadOnly(true);
    QTHName->setMaximumHeight(90);
    StateTxt = ResultEdit(S("StateTxt"), this);
    countytxt = ResultEdit(S("countytxt"), this);
    LongitudeTxt = ResultEdit(S("LongitudeTxt"), this);
    Latitudetxt = ResultEdit(S("Latitudetxt"), this);
    GebdatTxt = ResultEdit(S("GebdatTxt"), this);
    VorWahlTxt = ResultEdit(S("VorWahlTxt"), this);
    TimeZoneTxt = ResultEdit(S("TimeZoneTxt"), this);
    DXCCtxt = ResultEdit(S("DXCCtxt"), this);
    PostTxt = ResultEdit(S("PostTxt"), this);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(S("StatusBar"));
    m_panel = new QLabel(StatusBar);
    m_panel->setObjectName(S("StatusPanel"));
    m_panel->setMinimumWidth(200);
    StatusBar->addWidget(m_panel, 1);

    const auto pair = [this](QWidget *a, QWidget *b) {
        auto *row = new QHBoxLayout;
        row->addWidget(a);
        row->addWidget(b);
        return row;
    };
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(S("Rufzeichen:"), this));
    top->addWidget(CallEdit);
    top->addWidget(ShowQSLManager);
    top->addWidget(StopBtn);
    auto *form = new QFormLayout;
    form->addRow(S("QTH / Name:"), QTHName);
    form->addRow(S("State:"), StateTxt);
    form->addRow(S("County:"), countytxt);
    form->addRow(S("Länge / Breite:"), pair(LongitudeTxt, Latitudetxt));
    form->addRow(S("Geb. Datum:"), GebdatTxt);
    form->addRow(S("Vorwahl:"), VorWahlTxt);
    form->addRow(S("Zeitzone:"), TimeZoneTxt);
    form->addRow(S("DXCC-Land:"), DXCCtxt);
    form->addRow(S("Post-Land:"), PostTxt);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(form);
    layout->addWidget(StatusBar);

    connect(StopBtn, &QPushButton::clicked, this, &TCDCallBookform::Stop);
    connect(ShowQSLManager, &QPushButton::clicked, this, &TCDCallBookform::SearchQSLManager);
    m_ini->RestoreWindowPos(this);
    FontFromString(m_ini->GetValue(S("FormFont")), this);
    CallEdit->setFocus();
}

TCDCallBookform::~TCDCallBookform()
{
    // the record's events point at this window
    m_callData.OnStatus = nullptr;
    m_callData.SetFieldsEvent(nullptr);
}

QString TCDCallBookform::StatusText() const
{
    return m_panel->text();
}

bool TCDCallBookform::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == CallEdit) {
        // Queued, because a mouse click first gives the focus and then places the cursor, which
        // would undo a selection made at once. The queued call runs after the click has been
        // handled.
        if (event->type() == QEvent::FocusIn)
            QMetaObject::invokeMethod(CallEdit, &QLineEdit::selectAll, Qt::QueuedConnection);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Posted, not called, so that the look-up starts only after this key event has
                // returned; LookUpCall disables the very edit that is receiving the key.
                tnk::messages::post(this, MsgProgramCommand, kLookUpCommand, 0);
                return true;
            }
            // Escape empties the field and ends here, so it is not passed on.
            if (key == Qt::Key_Escape) {
                CallEdit->clear();
                return true;
            }
        }
    }
    return TTNKBaseForm::eventFilter(watched, event);
}

void TCDCallBookform::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    if (code == kLookUpCommand)
        LookUpCall();
    else
        TTNKBaseForm::HandleProgramCommand(code, lParam);
}

// Looks up the call in CallEdit, clearing the former results first so that a call without data
// leaves empty fields. Nothing is returned: m_callData.LookUp answers through the callbacks set in
// the constructor. When no controller can be had, the old results stay and the text is merely
// selected again.
void TCDCallBookform::LookUpCall()
{
    // an internet look-up keeps the event loop running: a second Enter must not start another
    if (m_busy)
        return;
    m_busy = true;
    TCallBookController *controller = CallBookController();
    // The pointer is fetched again afterwards, since EnsureCallBook may have put another
    // controller in place.
    if (!controller || !controller->CanLookUp()) {
        EnsureCallBook(SettingsIni(), ProgramValues(), false);
        controller = CallBookController();
    }
    if (controller) {
        const QString call = CallEdit->text().toUpper();
        CallEdit->setText(call);
        // Locked while the look-up runs; UpdateStatusBar with a null sender or Stop unlocks it.
        CallEdit->setEnabled(false);
        m_panel->clear();
        QTHName->clear();
        for (QLineEdit *e : {StateTxt, countytxt, LongitudeTxt, Latitudetxt, GebdatTxt, VorWahlTxt,
                             TimeZoneTxt, DXCCtxt, PostTxt})
            e->clear();
        m_callData.LookUp(call);
    }
    m_busy = false;
    CallEdit->selectAll();
}

// Shows a delivered record and then calls UpdateStatusBar with null, which unlocks CallEdit and
// writes the closing message. A null record changes nothing here.
void TCDCallBookform::FieldsAvailable(TCDCallData *record)
{
    if (!record)
        return;
    QTHName->setPlainText(record->Address.str());
    StateTxt->setText(record->State.str());
    countytxt->setText(record->County.str());
    LongitudeTxt->setText(QString::number(record->Longitude));
    Latitudetxt->setText(QString::number(record->Latitude));
    GebdatTxt->setText(record->BirthDate.str());
    VorWahlTxt->setText(record->AreaCode.str());
    TimeZoneTxt->setText(QString::number(record->TimeZone));
    DXCCtxt->setText(record->Dxcc.str());
    PostTxt->setText(record->Country.str());
    UpdateStatusBar(nullptr);
}

// The sender tells the two uses apart. With one, the look-up is still running and its progress
// text is shown, the edit staying locked. With null it is over: the edit is unlocked and focused,
// and the panel says where the call was found or that it was not.
void TCDCallBookform::UpdateStatusBar(TCDCallBook *sender)
{
    if (sender) {
        m_panel->setText(m_callData.StatusText.str());
        return;
    }
    CallEdit->setEnabled(true);
    CallEdit->setFocus();
    // %s is replaced after translating, so a translation must keep it to name the source.
    // Untranslated, a SourceName of "RACB" gives "found in RACB".
    if (m_callData.Found)
        m_panel->setText(TranslateText(S("found in %s")).replace(S("%s"), m_callData.SourceName.str()));
    else
        m_panel->setText(CallEdit->text() + QLatin1Char(' ') + TranslateText(S("RACBNOTFOUND")));
}

// Unlocks the edit before asking the controller to stop. m_busy is left alone: while LookUpCall
// has not returned, Enter is still ignored, although the field can be typed in again.
void TCDCallBookform::Stop()
{
    CallEdit->setEnabled(true);
    CallEdit->setFocus();
    if (TCallBookController *controller = CallBookController())
        controller->StopLookUp();
}

// The manager window is opened first and then asked to search for the text as it stands in the
// edit, whether it was looked up or not.
void TCDCallBookform::SearchQSLManager()
{
    QslSeam().ShowQSLManagerWindow(QString());
    QslSeam().SearchQSLManagerCall(CallEdit->text());
}

void TCDCallBookform::closeEvent(QCloseEvent *event)
{
    // The position has to be in m_ini before WriteIni saves it.
    m_ini->StoreWindowPos(this);
    m_ini->WriteIni();
    TTNKBaseForm::closeEvent(event);
}

// A window already open is only brought to the front; settingsName then has no effect.
void OpenCallBookWindow(const QString &settingsName)
{
    TCallBookWindows &windows = CallBookWindows();
    if (windows.LookUp) {
        BringWindowToFront(windows.LookUp);
        return;
    }
    auto *window = new TCDCallBookform(settingsName);
    windows.LookUp = window;
    Show(window);
}

// ---- row editor ---------------------------------------------------------------------------------------

TCallBookEditForm::TCallBookEditForm(bool free, QWidget *parent)
    : TChildForm(parent),
      m_editor(new TCallBookRowEditor(MainConnection(), SettingsIni(), ProgramValues(), this))
{
    // free decides how the editor lives: the free window deletes itself on close, shows the button
    // bar, restores its position and has its own colours. The embedded one does none of this and
    // is left to its parent.
    RunsAsFreeWindow = free;
    CallBookWindows().EditStandalone = false;
    setObjectName(S("TCallBookEditForm"));
    setWindowTitle(S("Edit Callbook Entry"));
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::QSOEntryVarStat));
    if (free)
        setAttribute(Qt::WA_DeleteOnClose);
    m_ini = new TFormINI(this);
    m_ini->SetSection(S("CallBookEdit"));
    m_ini->SetGroup(S("CallBookEdit"));
    SetFormINI(m_ini);
    m_ini->ReadIni();

    m_editor->FreeWindow = free;
    m_editor->ConfirmChange = [](const QString &name) { return ConfirmChange(name); };
    TDataSet &row = m_editor->CallBook();
    m_binder = new tnk::dataset::TDataBinder(&row, this);

    BasePanel = new QWidget(this);
    BasePanel->setObjectName(S("BasePanel"));
    CallBookCallEdit = Edit(S("CallBookCallEdit"), BasePanel);
    CALLBOOKOPNameEdit = Edit(S("CALLBOOKOPNameEdit"), BasePanel);
    CallQTHBox = new QComboBox(BasePanel);
    CallQTHBox->setObjectName(S("CallQTHBox"));
    // a two-column list: the QTH's name, and the place
    auto *qthModel = new QStandardItemModel(0, 2, CallQTHBox);
    qthModel->setHorizontalHeaderLabels({S("QTH - Name"), S("QTH")});
    CallQTHBox->setModel(qthModel);
    auto *qthView = new QTreeView(CallQTHBox);
    qthView->setObjectName(S("CallQTHList"));
    qthView->setRootIsDecorated(false);
    qthView->setItemsExpandable(false);
    qthView->setAllColumnsShowFocus(true);
    qthView->setMinimumWidth(260);
    CallQTHBox->setView(qthView);
    CallBookQSLMgrEdit = Edit(S("CallBookQSLMgrEdit"), BasePanel);
    CBDXCCBOX = new QComboBox(BasePanel);
    CBDXCCBOX->setObjectName(S("CBDXCCBOX"));
    CBDXCCBOX->setEditable(true);
    QSLMgrCheckBox = new QCheckBox(S("Is QSL-Manager"), BasePanel);
    QSLMgrCheckBox->setObjectName(S("QSLMgrCheckBox"));
    // shown like an enabled box, but only the row decides it
    QSLMgrCheckBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    QSLMgrCheckBox->setFocusPolicy(Qt::NoFocus);
    ShowCallBtn = Button(S("ShowCallBtn"), S("Show Calls"), BasePanel);

    PageControl = new QTabWidget(BasePanel);
    PageControl->setObjectName(S("PageControl"));
    auto *notePage = new QWidget;
    notePage->setObjectName(S("NotePage"));
    CallBookMemoEdit = new QTextEdit(notePage);
    CallBookMemoEdit->setObjectName(S("CallBookMemoEdit"));
    (new QVBoxLayout(notePage))->addWidget(CallBookMemoEdit);
    auto *addressPage = new QWidget;
    addressPage->setObjectName(S("AddressPage"));
    CBNameEdit = Edit(S("CBNameEdit"), addressPage);
    CBStreetEdit = Edit(S("CBStreetEdit"), addressPage);
    CBZIPEdit = Edit(S("CBZIPEdit"), addressPage);
    CBCityEdit = Edit(S("CBCityEdit"), addressPage);
    CBCountryEdit = Edit(S("CBCountryEdit"), addressPage);
    CBRegionEdit = Edit(S("CBRegionEdit"), addressPage);
    GetAddrBtn = Button(S("GetAddrBtn"), S("Get Address"), addressPage);
    auto *address = new QFormLayout(addressPage);
    address->addRow(S("Name / Vorname:"), CBNameEdit);
    address->addRow(S("Strasse:"), CBStreetEdit);
    address->addRow(S("PLZ:"), CBZIPEdit);
    address->addRow(S("Ort:"), CBCityEdit);
    address->addRow(S("Land:"), CBCountryEdit);
    address->addRow(S("Region:"), CBRegionEdit);
    address->addRow(QString(), GetAddrBtn);
    PageControl->addTab(notePage, S("Bemerkung"));
    PageControl->addTab(addressPage, S("Adresse"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(S("Rufzeichen: "), BasePanel), 0, 0);
    grid->addWidget(CallBookCallEdit, 0, 1);
    grid->addWidget(new QLabel(S("Name:"), BasePanel), 0, 2);
    grid->addWidget(CALLBOOKOPNameEdit, 0, 3);
    grid->addWidget(new QLabel(S("Heim-QTH: "), BasePanel), 1, 0);
    grid->addWidget(CallQTHBox, 1, 1);
    grid->addWidget(new QLabel(S("QSL_Manager: "), BasePanel), 1, 2);
    grid->addWidget(CallBookQSLMgrEdit, 1, 3);
    grid->addWidget(new QLabel(S("Heim-DXCC"), BasePanel), 2, 0);
    grid->addWidget(CBDXCCBOX, 2, 1);
    grid->addWidget(QSLMgrCheckBox, 2, 2);
    grid->addWidget(ShowCallBtn, 2, 3);
    auto *base = new QVBoxLayout(BasePanel);
    base->setContentsMargins(0, 0, 0, 0);
    base->addLayout(grid);
    base->addWidget(PageControl, 1);

    Bottompanel = new QWidget(this);
    Bottompanel->setObjectName(S("Bottompanel"));
    StatusPanel = new QLabel(Bottompanel);
    StatusPanel->setObjectName(S("StatusPanel"));
    SaveBtn = Button(S("SaveBtn"), S("Save"), Bottompanel);
    ResetBtn = Button(S("ResetBtn"), S("Reset"), Bottompanel);
    auto *bottom = new QHBoxLayout(Bottompanel);
    bottom->addWidget(StatusPanel, 1);
    bottom->addWidget(SaveBtn);
    bottom->addWidget(ResetBtn);
    // Save, Reset and the status text are created in both uses but shown only in the free window.
    Bottompanel->setVisible(free);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(BasePanel, 1);
    layout->addWidget(Bottompanel);
    resize(520, 330);

    m_binder->BindEdit(CallBookCallEdit, S("C_CALL"), true);
    m_binder->BindEdit(CALLBOOKOPNameEdit, S("C_OP_NAME"));
    // The box lists P_QTHNAME and keeps the P_QTHID of the chosen entry in C_QTHID.
    m_binder->BindLookup(CallQTHBox, S("C_QTHID"), &m_editor->PqthList(), S("P_QTHID"), S("P_QTHNAME"));
    // after the binder has refilled the names
    connect(&m_editor->PqthList(), &TDataSet::DataSetReset, this, &TCallBookEditForm::FillQthColumn);
    m_binder->BindEdit(CallBookQSLMgrEdit, S("C_QSL_MGR"), true);
    m_binder->BindEdit(CBNameEdit, S("C_AddrName"));
    m_binder->BindEdit(CBStreetEdit, S("C_STREET"));
    m_binder->BindEdit(CBZIPEdit, S("C_ZIP"));
    m_binder->BindEdit(CBCityEdit, S("C_City"));
    m_binder->BindEdit(CBCountryEdit, S("C_Country"));
    m_binder->BindEdit(CBRegionEdit, S("C_REGION"));

    connect(m_editor, &TCallBookRowEditor::RowShown, this, &TCallBookEditForm::RowShown);
    connect(m_editor, &TCallBookRowEditor::StatusChanged, StatusPanel, &QLabel::setText);
    connect(CBDXCCBOX, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        TDataSet &row = m_editor->CallBook();
        // C_DXCC is not bound through m_binder, so this handler writes it. m_showing holds back
        // the changes RowShown makes in the box. The upper-case comparison spares a needless Edit:
        // with "DL" in the row, a text of "dl" leaves it untouched.
        if (m_showing || !row.Active() || row.FieldByName(S("C_DXCC")).AsString() == text.toUpper())
            return;
        row.Edit();
        row.FieldByName(S("C_DXCC")).SetValue(text.toUpper());
    });
    connect(GetAddrBtn, &QPushButton::clicked, this, [this] {
        // Typed text must be in the row before the look-up, which is done by m_editor and not from
        // the widgets.
        m_binder->UpdateRecord();
        m_editor->LookUpAddress();
    });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveRow(); });
    connect(ResetBtn, &QPushButton::clicked, this, [this] { m_editor->ResetRow(); });
    connect(ShowCallBtn, &QPushButton::clicked, this,
            [this] { QslSeam().ShowQSLManagerCalls(m_editor->CurrentCall()); });
    if (free) {
        m_ini->RestoreWindowPos(this);
        setStyleSheet(FreeEditorStyle());
    }
    Loaded();
    // The signal reports later rows; the present one has to be shown by a direct call.
    RowShown();
}

TCallBookEditForm::~TCallBookEditForm() = default;

// Fills the place column of the QTH list. The names in column 0 carry their P_QTHID as user data;
// a hash from P_QTHID to P_QTH, made from the rows of PqthList, supplies the text for column 1. An
// id that is not found gets an empty text, and so does each row when the list is closed or lacks
// one of the two fields.
void TCallBookEditForm::FillQthColumn()
{
    TDataSet &list = m_editor->PqthList();
    QHash<qint64, QString> places;
    const tnk::dataset::TField *key = list.Active() ? list.FindField(S("P_QTHID")) : nullptr;
    const tnk::dataset::TField *place = list.Active() ? list.FindField(S("P_QTH")) : nullptr;
    if (key && place) {
        // FetchedCount covers only rows already read, so without this the later places would be
        // missing.
        list.FetchAll();
        for (int row = 0; row < list.FetchedCount(); ++row)
            places.insert(list.RowValue(row, key->Index()).toLongLong(),
                          list.RowValue(row, place->Index()).toString());
    }
    auto *model = qobject_cast<QStandardItemModel *>(CallQTHBox->model());
    for (int row = 0; model && row < model->rowCount(); ++row)
        model->setItem(row, 1,
                       new QStandardItem(places.value(model->item(row, 0)->data(Qt::UserRole).toLongLong())));
}

// Brings the widgets in line with the row of m_editor. m_showing must be set before the DXCC box
// is touched: clear and addItems change its text, and the handler in the constructor would
// otherwise write those passing texts into C_DXCC and put the row into editing.
void TCallBookEditForm::RowShown()
{
    m_showing = true;
    const bool manager = m_editor->IsQSLManager();
    QSLMgrCheckBox->setChecked(manager);
    ShowCallBtn->setVisible(manager);
    CBDXCCBOX->clear();
    CBDXCCBOX->addItems(m_editor->DxccItems);
    // Filling an empty combo box selects its first entry, so the row's own entry has to be set
    // afterwards.
    if (!m_editor->DxccItems.isEmpty())
        CBDXCCBOX->setCurrentIndex(m_editor->DxccIndex);
    m_binder->Refresh();
    // Without a call the window keeps the title it had.
    if (!m_editor->CurrentCall().isEmpty())
        setWindowTitle(m_editor->Caption());
    m_showing = false;
}

// Writes the widgets to the row, lets m_editor save it and shows the row anew. An exception from
// any of these steps becomes a message and false, and closeEvent then keeps the window open so
// that the input is not lost.
bool TCallBookEditForm::SaveRow()
{
    try {
        m_binder->UpdateRecord();
        m_editor->SaveRow();
        RowShown();
        return true;
    } catch (const std::exception &error) {
        ShowErrorMessage(QString::fromUtf8(error.what()), this);
        return false;
    }
}

void TCallBookEditForm::HandleProgramCommand(tnk::messages::WParam, tnk::messages::LParam)
{
    // accepted and ignored
}

void TCallBookEditForm::closeEvent(QCloseEvent *event)
{
    // An embedded editor closes without a question. In the free window SaveRow runs only after a
    // Yes, and both a No and a failed save ignore the event. An unchanged row skips the question.
    if (RunsAsFreeWindow && m_editor->RowChanged()) {
        // Yes keeps what was typed; No leaves the window open, where Reset drops it
        if (!ConfirmSave(S("Callbook")) || !SaveRow()) {
            event->ignore();
            return;
        }
    }
    // An embedded editor has no position of its own to keep, but its settings are written all the
    // same.
    if (RunsAsFreeWindow)
        m_ini->StoreWindowPos(this);
    m_ini->WriteIni();
    TChildForm::closeEvent(event);
}

// Makes the embedded kind, which is not entered in CallBookWindows; the caller keeps the pointer.
TCallBookEditForm *CreateCallBookEditor(QWidget *parent)
{
    CallBookWindows().EditStandalone = false;
    return new TCallBookEditForm(false, parent);
}

TCallBookEditForm *ShowCallBookEditWindow()
{
    TCallBookWindows &windows = CallBookWindows();
    // Set before the editor is made: its value is passed to the constructor as free, and the
    // constructor then resets the flag. The new window is therefore free although the flag reads
    // false again.
    windows.EditStandalone = true;
    if (!windows.FreeEditor) {
        auto *editor = new TCallBookEditForm(windows.EditStandalone);
        windows.FreeEditor = editor;
        Show(editor);
    } else
        BringWindowToFront(windows.FreeEditor);
    return windows.FreeEditor;
}

// ---- table view ---------------------------------------------------------------------------------------

TCallBookViewForm::TCallBookViewForm(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(S("TCallBookViewForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The delivered help's page about the call books.
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::CallbookDatabase));
    setWindowTitle(S("Calls in Callbook Table "));
    m_ini = new TFormINI(this);
    m_ini->SetSection(S("QSLMgrsCallView"));
    m_ini->SetGroup(S("CallBookView"));
    SetFormINI(m_ini);
    m_ini->ReadIni();

    m_query.SetConnection(&MainConnection().Jet());
    m_query.SetReadOnly(true);
    m_query.SetKeyFields(S("C_CALLID"));
    // The aliases are the field names the grid knows: Load and FocusedCall look for "IsQSLMgr",
    // "Call" and "C_CALLID", so a change here must be made there too. IIF turns '1' into Yes and
    // any other value, null included, into No. Rows with a C_CALLID of 0 or below are left out.
    m_query.SetSQL(S("SELECT IIF(CALLBOOK.C_IsQSLMgr='1','Yes','No') AS IsQSLMgr, C_CALL AS [Call], "
                     "C_OP_NAME AS Operator, C_DXCC AS DXCC, C_AddrName AS Name, C_STREET AS Street, "
                     "C_ZIP AS ZIP, C_City AS City, C_REGION AS Region, C_Country AS Country, C_CALLID "
                     "FROM CALLBOOK WHERE C_CALLID > 0"));
    m_grid.SetKeyFieldName(S("C_CALLID"));

    auto *top = new QToolBar(S("TopBar"), this);
    top->setObjectName(S("TopBar"));
    EditAction = top->addAction(S("Edit Callbook Entry"));
    RefreshAction = top->addAction(S("Refresh Record"));
    auto *functions = new QToolBar(S("Grid Functions"), this);
    functions->setObjectName(S("GridFunctions"));
    BestFitAction = functions->addAction(S("Best &Fit"));
    ExpandAction = functions->addAction(S("Expand"));
    CollapseAction = functions->addAction(S("Collaps"));
    StyleAction = functions->addAction(S("Style"));
    m_control = new tnk::grid::TGridControl(this);
    m_control->setObjectName(S("CallBookGrid"));
    m_control->View()->setToolTip(S("Double-Click to edit Callbook Entry"));
    // Without editing in the cells, typed keys are free for the search in SearchKey and a double
    // click for the editor window.
    m_control->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_control->View()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_control->View()->installEventFilter(this);
    m_search = new tnk::grid::TGridIncSearch(&m_grid, this);
    auto *bars = new QHBoxLayout;
    bars->addWidget(top);
    bars->addWidget(functions);
    bars->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bars);
    layout->addWidget(m_control, 1);
    resize(760, 420);

    connect(EditAction, &QAction::triggered, this, &TCallBookViewForm::EditEntry);
    connect(RefreshAction, &QAction::triggered, this, &TCallBookViewForm::RefreshRecord);
    connect(BestFitAction, &QAction::triggered, this, [this] { m_control->View()->BestFitAll(); });
    connect(ExpandAction, &QAction::triggered, this, [this] {
        // This changes the grid model only; the view follows with SyncFromModel.
        m_grid.ExpandAll();
        m_control->View()->SyncFromModel();
    });
    connect(CollapseAction, &QAction::triggered, this, [this] {
        m_grid.CollapseAll();
        m_control->View()->SyncFromModel();
    });
    connect(StyleAction, &QAction::triggered, this,
            [this] { LogviewSeam().EditGridStyles(m_control->View()); });
    LogviewSeam().LoadGridStyles(m_control->View());
    connect(m_control->View(), &QAbstractItemView::doubleClicked, this, [this] { EditEntry(); });
    connect(m_control->View(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(StyleAction);
        // For a scroll area the signal gives the position in viewport coordinates, so the viewport
        // has to map it; mapped by the view itself, the menu could be shifted by the header.
        menu.exec(m_control->View()->viewport()->mapToGlobal(at));
    });

    // Captions are otherwise set only when the columns are made, so a change of language has to
    // set them again.
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, this,
                [this] { captionColumns(m_grid, m_query.SQL()); });
    Load();
    m_ini->RestoreWindowPos(this);
}

TCallBookViewForm::~TCallBookViewForm() = default;

// Opens the query and builds the grid from it, both for the new window and for RefreshRecord,
// which closes the query first. The dataset has to be open before the default columns are made
// from its fields.
void TCallBookViewForm::Load()
{
    m_query.Open();
    m_grid.SetDataSet(&m_query);
    // Only the first run finds no columns. A later one keeps them, and with them the sorting and
    // grouping set in the meantime.
    if (m_grid.ColumnCount() == 0) {
        m_grid.CreateDefaultColumns();
        captionColumns(m_grid, m_query.SQL());
        const int group = m_grid.FindColumnByField(S("IsQSLMgr"));
        m_grid.SortBy(group, Qt::DescendingOrder); // "Yes" first
        m_grid.SetGrouping({group});
        m_grid.SortBy(m_grid.FindColumnByField(S("Call")), Qt::AscendingOrder, true);
        // Hidden but kept, as it holds the row key by which RefreshRecord finds its row again.
        m_grid.Column(m_grid.FindColumnByField(S("C_CALLID"))).Visible = false;
    }
    m_grid.Rebuild();
    m_grid.ExpandAll();
    m_control->SetGridModel(&m_grid);
    m_control->View()->SyncFromModel();
    const int call = m_grid.FindColumnByField(S("Call"));
    // The call column gets its best width but at most 80 pixels: a best fit of 62 stays 62, one of
    // 130 becomes 80. As this runs in each Load, a refresh also resets a width set by hand.
    m_control->View()->setColumnWidth(call, std::min(80, m_control->View()->BestFitWidth(call)));
}

// Empty when nothing or a group row is focused, which EditEntry takes as nothing to edit.
QString TCallBookViewForm::FocusedCall() const
{
    const tnk::grid::TGridNode *node = m_grid.FocusedNode();
    if (!node || node->IsGroup())
        return QString();
    return m_grid.NodeValue(node, m_grid.FindColumnByField(S("Call"))).toString();
}

void TCallBookViewForm::EditEntry()
{
    const QString call = FocusedCall();
    if (call.isEmpty())
        return;
    // The one free editor is used for each call: it is made or brought to the front, then set to
    // this call.
    if (TCallBookEditForm *editor = ShowCallBookEditWindow())
        editor->SetCall(call);
}

// Reads the whole query again, not just one record, and then returns to the row that was focused.
// The row is remembered by its C_CALLID value and not by its node, because Load rebuilds the
// nodes.
void TCallBookViewForm::RefreshRecord()
{
    const tnk::grid::TGridNode *node = m_grid.FocusedNode();
    const QVariant key = node && !node->IsGroup() ? m_grid.KeyValue(node) : QVariant();
    m_query.Close();
    Load();
    tnk::grid::TGridNode *back = key.isValid() ? m_grid.FindNodeByKey(key) : nullptr;
    // When the row is gone or a group was focused, the first visible row is taken. That is
    // normally the "Yes" or "No" group, from which the loop goes down to its first data row. An
    // empty grid ends with no focus.
    if (!back)
        back = m_grid.VisibleCount() > 0 ? m_grid.VisibleNode(0) : nullptr;
    // the first data row, not its group row
    while (back && back->IsGroup() && back->HasChildren())
        back = back->Children.front().get();
    m_grid.SetFocusedNode(back);
    m_control->View()->SyncFromModel();
}

bool TCallBookViewForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_control->View() && event->type() == QEvent::KeyPress &&
        SearchKey(*static_cast<QKeyEvent *>(event)))
        return true;
    return TTNKBaseForm::eventFilter(watched, event);
}

// Decides what a key means for the search and returns true when it has been used up. Printable
// keys start or extend the search. While one is running, Ctrl+Down and Ctrl+Up go to the next and
// previous match, Backspace shortens the text and Escape ends it. Other keys end the search and
// return false, so the grid handles them itself.
bool TCallBookViewForm::SearchKey(const QKeyEvent &key)
{
    tnk::grid::TGridView *view = m_control->View();
    // Shift and the keypad flag are ignored, so a capital letter or a keypad digit counts as plain
    // typing. Ctrl and Alt remain and keep shortcuts out of the search text.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const bool searching = m_search->Active() && m_grid.FocusedNode() && m_search->Column() >= 0;
    bool found = false;
    if (searching && mods == Qt::ControlModifier && (key.key() == Qt::Key_Down || key.key() == Qt::Key_Up))
        found = m_search->FindNext(key.key() == Qt::Key_Down);
    else if (searching && mods == Qt::NoModifier && key.key() == Qt::Key_Backspace)
        m_search->Backspace();
    else if (searching && mods == Qt::NoModifier && key.key() == Qt::Key_Escape)
        m_search->Clear();
    else if (mods == Qt::NoModifier && !key.text().isEmpty() && key.text().at(0).isPrint()) {
        // The search runs in the column of the current cell. With no current cell, or when that
        // column is hidden or used for grouping, it runs in "Call" instead; with the focus on
        // IsQSLMgr, typing "DL" thus looks for calls.
        int column = view->currentIndex().isValid() ? view->currentIndex().column() : -1;
        if (column < 0 || !m_grid.Column(column).Visible || m_grid.Column(column).GroupIndex >= 0)
            column = m_grid.FindColumnByField(S("Call"));
        m_search->SetColumn(column);
        found = m_search->Type(key.text());
        if (!found)
            QApplication::beep();
    } else {
        // An arrow key ends up here: it drops the search text, so the next letter starts a new
        // search from the row reached.
        m_search->Clear();
        return false; // the view moves as usual
    }
    if (found)
        view->scrollTo(view->currentIndex());
    return true;
}

void TCallBookViewForm::closeEvent(QCloseEvent *event)
{
    m_ini->StoreWindowPos(this);
    m_ini->WriteIni();
    TTNKBaseForm::closeEvent(event);
}

// Keeps the table view to one window: a second request only brings the open one to the front,
// without reading the table again.
void OpenCallBookView()
{
    TCallBookWindows &windows = CallBookWindows();
    if (windows.View) {
        BringWindowToFront(windows.View);
        return;
    }
    auto *view = new TCallBookViewForm;
    windows.View = view;
    Show(view);
}

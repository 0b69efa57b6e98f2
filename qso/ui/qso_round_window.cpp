/*
 * Puts a QSO round on screen and turns the operator's clicks, drags and shortcuts into calls on
 * its TQSORound object. The signals of that object lead back to ShowRounds, ShowMembers and
 * ShowActive, which refill the box and the two grids from its lists. What the form writes straight
 * into the round is the selected row, counted from 1 there and from 0 in the grids; m_showing
 * holds this back while a list is being refilled. The open window is kept in one cell, through
 * which the call picker finds the round it adds to.
 */
#include "qso/ui/qso_round_window.h"

#include "core/base/help_topics.h"
#include "core/base/program_environment.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/db/data_module.h"
#include "core/shell/main_window.h"
#include "core/widgets/base_controls.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/model.h"
#include "qso/logging.h"
#include "qso/ui/qso_edit.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDataStream>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using tnk::S;

// The one place that holds the open window; RoundWindow, ShowQSORoundWindow and the destructor
// work on it through the returned reference.
QPointer<TRoundQSO> &roundWindowCell()
{
    // A QPointer turns null by itself when the window is destroyed, so a closed window leaves no
    // dangling pointer here.
    static QPointer<TRoundQSO> window;
    return window;
}

// The action supplies text, tooltip and click handling, so the button needs no connection of its
// own. Its object name is built from the action's: "JoinAct" gives "JoinActBtn".
QToolButton *ButtonOf(QAction *action, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setObjectName(action->objectName() + S("Btn"));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// The active list: the operator drags a station to its place in the net. A drop reaches the round
// through the model, which hands the dragged row and the row it goes before (grid rows from 0) on.
class TActiveStationGrid : public TTKStringGrid {
public:
    using TTKStringGrid::TTKStringGrid;
    // Must be set before a drop can succeed: dropMimeData refuses while it is empty. A `before`
    // equal to the row count means the end of the list.
    std::function<void(int from, int before)> RowMoved;

protected:
    // Offering the move alone keeps a drag from duplicating a station.
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

    // Finds the dragged row in Qt's own item format, which holds one record per dragged cell: row,
    // column and a map of the cell's roles. The cells of one station all carry the same row
    // number, so a second number means more than one row and refuses the drop. The grid itself is
    // not changed here; RowMoved has the round do the reordering.
    bool dropMimeData(int row, int column, const QMimeData *data, Qt::DropAction action) override
    {
        Q_UNUSED(column);
        const QString format = QStringLiteral("application/x-qabstractitemmodeldatalist");
        if (action != Qt::MoveAction || !RowMoved || !data || !data->hasFormat(format))
            return false;
        QByteArray encoded = data->data(format);
        QDataStream stream(&encoded, QIODevice::ReadOnly);
        int from = -1;
        while (!stream.atEnd()) {
            int r = -1;
            int c = -1;
            QMap<int, QVariant> values;
            // The role values are not used, but they have to be read to bring the stream to the
            // next record.
            stream >> r >> c >> values;
            if (stream.status() != QDataStream::Ok || (from >= 0 && r != from))
                return false; // one station at a time
            from = r;
        }
        if (from < 0 || from >= rowCount())
            return false;
        // A negative row or one past the end is taken as a drop behind the last station.
        RowMoved(from, row < 0 || row > rowCount() ? rowCount() : row);
        return true;
    }

    // Works out the row the station goes before and passes it through the model to dropMimeData
    // above. Drops from any other widget are ignored, since their row numbers mean nothing in this
    // list.
    void dropEvent(QDropEvent *event) override
    {
        if (event->source() != this) {
            event->ignore();
            return;
        }
        const QModelIndex target = indexAt(event->position().toPoint());
        // The default holds for a drop on the empty area below the rows: the station goes to the
        // end.
        int before = rowCount();
        if (target.isValid()) {
            before = target.row();
            const DropIndicatorPosition where = dropIndicatorPosition();
            // On an item, the direction decides, so that the station ends up where the target was.
            // Row 1 dropped on row 3 gives 4, behind the target; row 3 dropped on row 1 gives 1,
            // in front of it. Without the step down, dropping a station on its lower neighbour
            // would ask for the place it already has.
            if (where == BelowItem || (where == OnItem && currentRow() < target.row()))
                ++before;
        }
        if (model()->dropMimeData(event->mimeData(), Qt::MoveAction, before, 0, QModelIndex())) {
            // The rows are in place already: the drag must not remove the source row.
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
        // The base class's dropEvent is not called, so its closing work is done here: ending the
        // scrolling and the dragging state and painting the drop indicator away.
        stopAutoScroll();
        setState(NoState);
        viewport()->update();
    }
};

// Default pixel widths by column, used where the settings hold none. Entry 0 is the narrow first
// column, which has the same width every time.
constexpr int kActiveWidths[] = {12, 80, 110, 70, 70};
constexpr int kMemberWidths[] = {12, 55, 80, 110};

} // namespace

// Builds the form from top to bottom, then hooks it to the round and loads the round list last.
// The order matters in several places, as noted at the steps.
TRoundQSO::TRoundQSO(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(S("TRoundQSO"));
    // Closing destroys the window, so the next ShowQSORoundWindow builds a new one from the stored
    // settings.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(S("QSO Round T"));
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::RoundTableQSO));
    // Has to exist before the first call of Action, which dereferences m_round for its handler.
    m_round = new TQSORound(MainConnection(), this);
    m_settings = new TFormINI(this);
    m_settings->SetSection(S("RoundQSO"));
    SetFormINI(m_settings);
    m_settings->ReadIni();
    if (!m_settings->Getdescription().isEmpty())
        setWindowTitle(m_settings->Getdescription());

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_roundBox = new QComboBox(this);
    m_roundBox->setObjectName(S("RoundBox"));
    top->addWidget(m_roundBox, 1);
    for (QAction *a : {Action("NewRound", "New Round", "Create a new template for a QSO Round"),
                       Action("DelRoundAct", "Delete Round", "Delete the currently selected Round")})
        top->addWidget(ButtonOf(a, this));
    auto *help = new QPushButton(S("Hilfe"), this);
    help->setObjectName(S("HelpBtn"));
    connect(help, &QPushButton::clicked, this,
            [] { ShowHelpTopic(QString::fromUtf8(tnk::help::RoundTableQSO)); });
    top->addWidget(help);
    layout->addLayout(top);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(S("Splitter"));
    layout->addWidget(splitter, 1);

    // The stations of the net.
    auto *activePanel = new QWidget(splitter);
    auto *activeLayout = new QVBoxLayout(activePanel);
    activeLayout->setContentsMargins(0, 0, 0, 0);
    auto *activeGrid = new TActiveStationGrid(activePanel);
    m_activeGrid = activeGrid;
    m_activeGrid->setObjectName(S("ActiveGrid"));
    m_activeGrid->setDragEnabled(true);
    m_activeGrid->setAcceptDrops(true);
    m_activeGrid->setDropIndicatorShown(true);
    m_activeGrid->setDragDropOverwriteMode(false);
    m_activeGrid->setDragDropMode(QAbstractItemView::InternalMove);
    m_activeGrid->setDefaultDropAction(Qt::MoveAction);
    // Grid rows count from 0, the round's from 1, so both numbers go up by one: dragging row 1
    // before row 4 calls MoveActive(2, 5).
    activeGrid->RowMoved = [this](int from, int before) { m_round->MoveActive(from + 1, before + 1); };
    m_activeGrid->setColumnCount(5);
    activeLayout->addWidget(m_activeGrid, 1);
    auto *activeButtons = new QHBoxLayout;
    for (QAction *a : {Action("OnAirAct", "On Air", "Set Station as currently on Air (dbl.-click)"),
                       Action("PrevStatAct", "Previous", "Set previous Station as 'on Air'"),
                       Action("NextStatAct", "NEXT", "Set next Station as 'on Air'"),
                       Action("DelActiveAct", "Delete", "Delete Station from Active List"),
                       Action("DelAllAct", "Del. All", "Delete all active Stations")})
        activeButtons->addWidget(ButtonOf(a, activePanel));
    activeLayout->addLayout(activeButtons);

    // Between the lists: moving stations across.
    auto *middle = new QWidget(splitter);
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->addStretch(1);
    for (QAction *a : {Action("JoinAct", "<", "Selected Station joins the Round"),
                       Action("AddActtoMembers", ">", "Add Station as member to Round"),
                       Action("AddAllCallAct", ">>", "Add all Sations  to the Round")})
        middleLayout->addWidget(ButtonOf(a, middle));
    middleLayout->addStretch(1);

    // The round's members.
    auto *memberPanel = new QWidget(splitter);
    auto *memberLayout = new QVBoxLayout(memberPanel);
    memberLayout->setContentsMargins(0, 0, 0, 0);
    m_memberGrid = new TTKStringGrid(memberPanel);
    m_memberGrid->setObjectName(S("MemberGrid"));
    m_memberGrid->setColumnCount(4);
    // Both grids must exist with their column counts set by now, because Qt applies header labels
    // only to columns that are there.
    ShowHeadings();
    memberLayout->addWidget(m_memberGrid, 1);
    auto *memberButtons = new QHBoxLayout;
    for (QAction *a : {Action("AddCall", "New", "Add a Sation to the Round"),
                       Action("DelAction", "Delete", "Delete a Station from the Round"),
                       Action("SaveAction", "Save Round", "Save QSO Round List")})
        memberButtons->addWidget(ButtonOf(a, memberPanel));
    memberLayout->addLayout(memberButtons);

    // Whole rows with single selection make a drag carry the cells of exactly one station, as
    // dropMimeData demands. Editing in place is off because the cells are only a picture of the
    // round's lists and the next refill would overwrite any text typed there.
    for (TTKStringGrid *grid : {m_activeGrid, m_memberGrid}) {
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->verticalHeader()->hide();
    }
    // The keys ACol1 to ACol4 and MCol1 to MCol3 are the ones closeEvent writes; a change on one
    // side needs the same change on the other.
    for (int c = 1; c <= 4; ++c)
        m_activeGrid->setColumnWidth(c, m_settings->ReadInteger(S("ACol%1").arg(c), kActiveWidths[c]));
    for (int c = 1; c <= 3; ++c)
        m_memberGrid->setColumnWidth(c, m_settings->ReadInteger(S("MCol%1").arg(c), kMemberWidths[c]));
    m_activeGrid->setColumnWidth(0, kActiveWidths[0]);
    m_memberGrid->setColumnWidth(0, kMemberWidths[0]);

    TQSORound &r = *m_round;
    // The round asks for names and reaches the entry window through these callbacks. Cancel
    // returns an empty string, which the round cannot tell from a confirmed empty name.
    r.AskName = [this](const QString &caption, const QString &prompt, const QString &defaultName) {
        QInputDialog dialog(this);
        dialog.setObjectName(S("RoundNameDialog"));
        dialog.setWindowTitle(caption);
        dialog.setLabelText(prompt);
        dialog.setTextValue(defaultName);
        return ExecModalDialog(dialog) == QDialog::Accepted ? dialog.textValue() : QString();
    };
    // The callbook key of the call now in the QSO entry; 0 when no entry window is open or its
    // callbook is not active. The window is looked up on each call because it can come and go
    // while this one stays open.
    r.EntryCallId = [] {
        TQSOEdit *entry = QSOEditWindow();
        if (!entry || !entry->Entry().CallBook().Active())
            return qint32(0);
        return qint32(entry->Entry().CallBook().FieldByName(S("C_CALLID")).AsInteger());
    };
    r.SaveEntryQSO = [] {
        if (TQSOEdit *entry = QSOEditWindow())
            if (entry->Entry().SaveQSO)
                entry->Entry().SaveQSO();
    };
    r.OpenQSO = [](const QString &call, qint32 qsoNr) { OpenQSOFromRound(call, qsoNr); };
    // Connected before LoadRoundList below, so whatever the round signals while loading already
    // reaches the display.
    connect(&r, &TQSORound::RoundsChanged, this, &TRoundQSO::ShowRounds);
    connect(&r, &TQSORound::MembersShown, this, &TRoundQSO::ShowMembers);
    connect(&r, &TQSORound::ActiveShown, this, &TRoundQSO::ShowActive);
    connect(&r, &TQSORound::CaptionChanged, this, &QWidget::setWindowTitle);
    // The signal `activated` comes from the operator's choice only, not from setCurrentIndex, so
    // showing the rounds does not select one again. The index is the position in Rounds, as
    // ShowRounds adds the items in that order.
    connect(m_roundBox, &QComboBox::activated, this, [this](int index) {
        if (!m_showing)
            m_round->SelectRound(index);
    });
    // Keeps the round's MemberRow on the selected row. Row -1, sent when the grid loses its
    // current cell, is skipped, so MemberRow then keeps its last value.
    connect(m_memberGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!m_showing && row >= 0)
            m_round->MemberRow = row + 1;
    });
    connect(m_activeGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!m_showing && row >= 0)
            m_round->ActiveRow = row + 1;
    });
    // No row is passed: the press that begins the double click has already made the cell current
    // and so set ActiveRow.
    connect(m_activeGrid, &QTableWidget::cellDoubleClicked, this, [this] { m_round->GiveTurn(); });
    ShowMembers();
    ShowActive();
    r.LoadRoundList();
    // The headings and the members' "On"/"Off" are the window's own texts, written by code: a change of
    // language writes them anew.
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, this, [this] {
            // ShowActive is left out because its cells hold only data of the round and no
            // translated words.
            ShowHeadings();
            ShowMembers();
        });
}

// Looks the captions up in the current language on every call, so it serves both the first build
// and a change of language. Column 0 has no caption in either grid.
void TRoundQSO::ShowHeadings()
{
    m_activeGrid->setHorizontalHeaderLabels({QString(), TranslateText(S("Call")), TranslateText(S("Name")),
                                             TranslateText(S("Time on")), TranslateText(S("Last Active"))});
    m_memberGrid->setHorizontalHeaderLabels(
        {QString(), TranslateText(S("In Round")), TranslateText(S("Call")), TranslateText(S("Name"))});
}

// Clears the cell at once, so RoundWindow() no longer returns a window whose base classes are
// being torn down. The comparison leaves the cell alone when it holds a different window.
TRoundQSO::~TRoundQSO()
{
    if (roundWindowCell() == this)
        roundWindowCell() = nullptr;
}

// Makes an action whose object name is also the key that picks its handler below, so a name
// changed in the constructor must be changed here too; an unknown name does nothing. The rows are
// read from the round when the action fires, not when it is made, so they are those selected at
// that moment.
QAction *TRoundQSO::Action(const char *name, const char *caption, const char *hint)
{
    auto *action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(S(name));
    action->setToolTip(S(hint));
    addAction(action);
    const QString n = S(name);
    TQSORound &r = *m_round;
    connect(action, &QAction::triggered, this, [this, &r, n] {
        if (n == QLatin1String("NewRound"))
            r.NewRound();
        else if (n == QLatin1String("DelRoundAct"))
            r.DeleteRound();
        else if (n == QLatin1String("AddCall")) {
            // The picker adds its calls to the round itself while it is open, so its result is not
            // needed.
            TSelectCallDlg dialog(this);
            ExecModalDialog(dialog);
        } else if (n == QLatin1String("SaveAction"))
            r.SaveMembers();
        else if (n == QLatin1String("DelAction"))
            r.DeleteMember(r.MemberRow);
        else if (n == QLatin1String("JoinAct"))
            r.JoinStation();
        else if (n == QLatin1String("AddActtoMembers"))
            r.AddActiveToMembers(r.ActiveRow);
        else if (n == QLatin1String("AddAllCallAct"))
            r.AddAllActiveToMembers();
        else if (n == QLatin1String("DelAllAct"))
            r.DeleteAllActive();
        else if (n == QLatin1String("DelActiveAct"))
            r.DeleteActive(r.ActiveRow);
        else if (n == QLatin1String("OnAirAct"))
            r.GiveTurn();
        else if (n == QLatin1String("PrevStatAct"))
            r.PreviousStation();
        else if (n == QLatin1String("NextStatAct"))
            r.NextStation();
    });
    if (n == QLatin1String("PrevStatAct"))
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));
    else if (n == QLatin1String("NextStatAct"))
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6));
    return action;
}

// Rebuilds the box from Rounds, with each round's Id as item data. A RoundIndex of -1 leaves the
// box without a selection.
void TRoundQSO::ShowRounds()
{
    m_showing = true;
    m_roundBox->clear();
    for (const TRoundName &round : m_round->Rounds)
        m_roundBox->addItem(round.Name, round.Id);
    m_roundBox->setCurrentIndex(m_round->RoundIndex);
    m_showing = false;
}

// Writes Members into the grid, list entry r to grid row r, and puts the selection back on
// MemberRow. Setting the row count and the current cell both can send currentCellChanged;
// m_showing keeps these passing rows from overwriting MemberRow.
void TRoundQSO::ShowMembers()
{
    m_showing = true;
    const auto &members = m_round->Members;
    m_memberGrid->setRowCount(int(members.size()));
    for (int r = 0; r < int(members.size()); ++r) {
        const TRoundMember &m = members[r];
        // A row with neither a call nor a callbook key is an empty line and shows no "Off".
        const bool blank = m.Call.trimmed().isEmpty() && m.CallId <= 0;
        m_memberGrid->SetCell(r, 1, blank ? QString() : TranslateText(m.On ? S("On") : S("Off")));
        m_memberGrid->SetCell(r, 2, m.Call);
        m_memberGrid->SetCell(r, 3, m.Name);
        m_memberGrid->SetCellObject(r, 1, m.CallId);
    }
    // From the round's count to the grid's: MemberRow 3 selects grid row 2. MemberRow 0 would give
    // -1 and is raised to the first row.
    m_memberGrid->setCurrentCell(std::max(0, m_round->MemberRow - 1), 2);
    m_showing = false;
}

// The same for the running net, with ActiveRow as the selection. The callbook key is attached to
// the call's cell and the QSO number to the name's cell.
void TRoundQSO::ShowActive()
{
    m_showing = true;
    const auto &active = m_round->Active;
    m_activeGrid->setRowCount(int(active.size()));
    for (int r = 0; r < int(active.size()); ++r) {
        const TRoundStation &s = active[r];
        m_activeGrid->SetCell(r, 1, s.Call);
        m_activeGrid->SetCell(r, 2, s.Name);
        m_activeGrid->SetCell(r, 3, s.TimeOn);
        m_activeGrid->SetCell(r, 4, s.LastActive);
        m_activeGrid->SetCellObject(r, 1, s.CallId);
        m_activeGrid->SetCellObject(r, 2, s.QSONr);
    }
    m_activeGrid->setCurrentCell(std::max(0, m_round->ActiveRow - 1), 1);
    m_showing = false;
}

// Asks about changed members first; a refusal keeps the window open and writes no settings. Column
// 0 is not stored, as its width is fixed.
void TRoundQSO::closeEvent(QCloseEvent *event)
{
    if (!m_round->ConfirmMemberChanges()) {
        event->ignore();
        return;
    }
    for (int c = 1; c <= 4; ++c)
        m_settings->WriteInteger(S("ACol%1").arg(c), m_activeGrid->columnWidth(c));
    for (int c = 1; c <= 3; ++c)
        m_settings->WriteInteger(S("MCol%1").arg(c), m_memberGrid->columnWidth(c));
    m_settings->StoreWindowPos(this);
    m_settings->WriteIni();
    event->accept();
    TTNKBaseForm::closeEvent(event);
}

TRoundQSO *RoundWindow()
{
    return roundWindowCell();
}

// Builds the window only when the cell is empty; an open one is just brought to the front and
// keeps its place and content.
void ShowQSORoundWindow()
{
    if (!roundWindowCell()) {
        auto *window = new TRoundQSO;
        // Filled before the window is embedded, so code that runs during AddMdiChild already finds
        // it through RoundWindow().
        roundWindowCell() = window;
        if (TMainForm *main = MainForm())
            main->AddMdiChild(window);
        window->FormINI()->RestoreWindowPos(window);
    }
    BringWindowToFront(roundWindowCell());
}

// ---- member picker --------------------------------------------------------------------------------

TSelectCallDlg::TSelectCallDlg(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(S("TSelectCallDlg"));
    setWindowTitle(S("Select Calls"));
    m_calls = new tnk::dataset::TDataSet(this);
    m_calls->SetConnection(&MainConnection().Jet());
    // The order by call is what Search relies on when it steps through the rows, and the key comes
    // first because column 0 is hidden below.
    m_calls->SetSQL(S("select C_Callid,c_Call,C_OP_name from Callbook order by C_Call"));
    auto *layout = new QVBoxLayout(this);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(S("Suche "), this));
    searchRow->addWidget(new QLabel(S("Rufzeichen:"), this));
    m_search = new QLineEdit(this);
    m_search->setObjectName(S("SearchEdit"));
    searchRow->addWidget(m_search, 1);
    layout->addLayout(searchRow);
    m_grid = new QTableView(this);
    m_grid->setObjectName(S("CallGrid"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(S("Add to Round"), this);
    add->setObjectName(S("AddBtn"));
    add->setToolTip(S("Add Call to Round (Dbl.-Click)"));
    auto *ok = new QPushButton(S("OK"), this);
    ok->setObjectName(S("OKBtn"));
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    try {
        m_calls->Open();
        // Headed by the columns' captions, not by their names.
        for (int i = 0; i < m_calls->FieldCount(); ++i)
            m_calls->Field(i).SetDisplayLabel(ColumnCaption(m_calls->Field(i).FieldName()));
    } catch (const std::exception &e) {
        // A failed Open leaves the dialog usable but without rows: Search and AddToRound both test
        // Active() and then do nothing.
        qCWarning(lcQso) << "call list of the round picker:" << e.what();
    }
    // Must come before the connection to selectionModel(), since setModel gives the view a new
    // selection model.
    m_grid->setModel(new tnk::dataset::TDataSetModel(m_calls, m_grid));
    m_grid->setColumnHidden(0, true); // the key of the row taken, no caption of its own
    connect(m_search, &QLineEdit::textChanged, this, &TSelectCallDlg::Search);
    connect(add, &QPushButton::clicked, this, &TSelectCallDlg::AddToRound);
    connect(m_grid, &QTableView::doubleClicked, this, &TSelectCallDlg::AddToRound);
    // The dataset follows the grid's current row, so AddToRound can read the fields of the row
    // clicked without knowing the grid.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &index) {
                if (index.isValid() && m_calls->Active())
                    m_calls->MoveTo(index.row());
            });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

TSelectCallDlg::~TSelectCallDlg() = default;

// Steps from the current record, not from the top, so each further letter usually costs few moves.
// With DK1A, DL1A, DL1B, DL2C and the last one current, "DL1" steps back to DK1A, sees that it is
// smaller, and goes one forward to DL1A. Without a match it stops at the first greater call, or at
// the last row when all are smaller. An empty text matches every call and so leads to the first
// row.
void TSelectCallDlg::Search(const QString &typed)
{
    if (!m_calls->Active() || m_calls->IsEmpty())
        return;
    const QString text = typed.toUpper();
    if (m_calls->RecNo() < 0)
        m_calls->First();
    const auto call = [this] { return m_calls->FieldByName(S("c_Call")).AsString(); };
    const auto starts = [&] { return call().startsWith(text, Qt::CaseInsensitive); };
    // Forward while the row is smaller than the text; then backward while it is greater or matches,
    // so that the first match is reached.
    while (!starts() && call().compare(text, Qt::CaseInsensitive) < 0 &&
           m_calls->RecNo() < m_calls->RecordCount() - 1)
        m_calls->Next();
    while (m_calls->RecNo() > 0 && (starts() || call().compare(text, Qt::CaseInsensitive) > 0)) {
        m_calls->Prior();
        if (!starts() && call().compare(text, Qt::CaseInsensitive) < 0) {
            m_calls->Next();
            break;
        }
    }
    // RecNo counts from 0 like the model's rows; column 1 is taken because column 0 is hidden.
    m_grid->setCurrentIndex(m_grid->model()->index(m_calls->RecNo(), 1));
}

// Takes the call from the dataset's current record and leaves the picker open, so several calls
// can be added in turn. Without a round window or a current record nothing happens.
void TSelectCallDlg::AddToRound()
{
    TRoundQSO *window = RoundWindow();
    if (!window || !m_calls->Active() || m_calls->IsEmpty() || m_calls->RecNo() < 0)
        return;
    window->Round().AddMember(qint32(m_calls->FieldByName(S("C_Callid")).AsInteger()),
                              m_calls->FieldByName(S("c_Call")).AsString(),
                              m_calls->FieldByName(S("C_OP_name")).AsString());
}

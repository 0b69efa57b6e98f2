/*
 * Runs the one QSL-manager window. ShowQSLManagerWindow() makes sure some source is configured,
 * then raises the open window or builds a new one, whose constructor creates the search
 * controller, hands it to the shared state and hooks up its callbacks. A search goes from the call
 * field through SearchTyped() to the controller, which reports entries to Results() and progress
 * to Status(). The call field is disabled from the start of a search until Results() gets a null
 * sender, which marks the end. The destructor unhooks the callbacks before it releases the
 * controller.
 */
#include "qsl/ui/qsl_manager_window.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/shell/main_window.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "qsl/internet_qsl_manager.h"
#include "qsl/qsl_manager_controller.h"
#include "qsl/ui/qsl_manager_options.h"
#include "qso/ui/qso_edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using tnk::S;

// The window deletes itself on close; QPointer then turns null, so the next ShowQSLManagerWindow()
// builds a new one.
QPointer<TQSLManagerform> &ManagerWindowCell()
{
    static QPointer<TQSLManagerform> window;
    return window;
}

enum { kColCall, kColManager, kColInfo, kColDate };

// The tree's images: 0 local group, 1 entry, 2 internet group.
QIcon Image(int index)
{
    QStyle *style = QApplication::style();
    switch (index) {
    case 0:
        return style->standardIcon(QStyle::SP_DirIcon);
    case 2:
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    default:
        return style->standardIcon(QStyle::SP_FileIcon);
    }
}

// Read afresh on each call, so the second test in ShowQSLManagerWindow() sees what the options
// dialog has just written.
QString SourceTypes()
{
    return SettingsIni().ReadString(QStringLiteral("QSL_Manager"), QStringLiteral("QSLMGRType")).trimmed();
}

bool NoSources(const QString &types)
{
    return types.isEmpty() || types.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0;
}

} // namespace

TQSLManagerform::TQSLManagerform(const QString &settingsName, QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(S("TQSLManagerform"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(S("QSL-Manager"));
    m_ini = new TFormINI(this);
    m_ini->SetSection(settingsName);
    m_ini->SetGroup(S("QSLManagerDB"));
    SetFormINI(m_ini);
    m_ini->ReadIni();
    const QString description = m_ini->Getdescription();
    if (!description.isEmpty())
        setWindowTitle(description);
    // The named section serves the read above. From here on "Default" is set, so
    // RestoreWindowPos() and the writing in closeEvent() run with it whatever name the window was
    // opened with.
    m_ini->SetSection(S("Default"));

    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(S("MainMenu"));
    QMenu *functions = menuBar->addMenu(S("&Funktionen"));
    OptionsAction = new QAction(S("Options"), this);
    CollapseAction = new QAction(S("Collaps All Nodes"), this);
    ExpandAction = new QAction(S("Expand all Nodes"), this);
    ShowLinesAction = new QAction(S("ShowLines"), this);
    ShowGridAction = new QAction(S("ShowGrid"), this);
    AutoWidthAction = new QAction(S("AutoWidth"), this);
    CopyAction = new QAction(S("&Copy"), this);
    CopyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    CopyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    for (QAction *a : {ShowLinesAction, ShowGridAction, AutoWidthAction})
        a->setCheckable(true);
    ShowLinesAction->setChecked(true);
    m_popup = new QMenu(this);
    m_popup->setObjectName(S("PopupMenu"));
    for (QMenu *menu : {functions, m_popup}) {
        menu->addAction(OptionsAction);
        menu->addSeparator();
        menu->addActions({CollapseAction, ExpandAction});
        menu->addSeparator();
        menu->addActions({ShowLinesAction, ShowGridAction, AutoWidthAction});
        menu->addSeparator();
        menu->addAction(CopyAction);
    }
    // A shortcut works for the widgets its action is added to and, with the context set above, for
    // their children. Adding it to the form lets Ctrl+C work with the focus in the tree, without
    // opening a menu.
    addAction(CopyAction);

    auto *label = new QLabel(S("Rufzeichen: "), this);
    CallEdit = new QLineEdit(this);
    CallEdit->setObjectName(S("CallEdit"));
    // Also cuts longer text set by SearchCall(); the search then uses the shortened call.
    CallEdit->setMaxLength(20);
    label->setBuddy(CallEdit);
    TakeOverButton = new QPushButton(S("QSL-Manager übernehmen"), this);
    TakeOverButton->setObjectName(S("TakeOverButton"));
    TakeOverButton->setAutoDefault(false);
    StopButton = new QPushButton(S("Stop"), this);
    StopButton->setObjectName(S("StopButton"));
    StopButton->setToolTip(S("Press to stop the current Internet operation"));
    StopButton->setAutoDefault(false);

    ResultTree = new QTreeWidget(this);
    ResultTree->setObjectName(S("ResultTree"));
    ResultTree->setHeaderLabels({S("Call"), S("Manager"), S("Information"), S("Date")});
    ResultTree->setWordWrap(true);
    ResultTree->setContextMenuPolicy(Qt::CustomContextMenu);
    ResultTree->setMouseTracking(true);
    ResultTree->viewport()->installEventFilter(this);
    // The sort handler below needs the clicks. The tree's own sorting stays off, so new rows are
    // appended in the order they arrive.
    ResultTree->header()->setSectionsClickable(true);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(S("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    m_status = new QLabel(StatusBar);
    m_status->setMinimumWidth(200);
    m_detail = new QLabel(StatusBar);
    m_detail->setMinimumWidth(50);
    StatusBar->addWidget(m_status);
    StatusBar->addWidget(m_detail, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(CallEdit);
    top->addWidget(TakeOverButton);
    top->addWidget(StopButton);
    top->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addLayout(top);
    layout->addWidget(ResultTree, 1);
    layout->addWidget(StatusBar);
    resize(620, 360);

    connect(CallEdit, &QLineEdit::returnPressed, this, &TQSLManagerform::SearchTyped);
    // Enter sends both signals and leaving the field can send this one; m_lastSearched keeps the
    // same text from being searched twice in a row.
    connect(CallEdit, &QLineEdit::editingFinished, this, &TQSLManagerform::SearchTyped);
    connect(TakeOverButton, &QPushButton::clicked, this, &TQSLManagerform::TakeOverManager);
    connect(StopButton, &QPushButton::clicked, this, &TQSLManagerform::StopSearch);
    connect(OptionsAction, &QAction::triggered, this, [] { ShowQSLManagerOptions(); });
    connect(CollapseAction, &QAction::triggered, ResultTree, &QTreeWidget::collapseAll);
    connect(ExpandAction, &QAction::triggered, ResultTree, &QTreeWidget::expandAll);
    connect(ShowLinesAction, &QAction::toggled, this,
            [this](bool on) { ResultTree->setRootIsDecorated(on); });
    connect(ShowGridAction, &QAction::toggled, this, [this](bool on) {
        ResultTree->setStyleSheet(on ? S("QTreeView::item { border: 1px solid #d0d0d0; }") : QString());
    });
    connect(AutoWidthAction, &QAction::toggled, this, [this] { ApplyAutoWidth(); });
    connect(CopyAction, &QAction::triggered, this, &TQSLManagerform::CopyFocused);
    connect(ResultTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ShowPopupMenu(ResultTree->viewport()->mapToGlobal(at)); });
    // Sorting compares the cell texts exactly; the order is kept here, as the header may have turned
    // its own indicator before it reports the click.
    connect(ResultTree->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_sortOrder = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                  : Qt::AscendingOrder;
        m_sortColumn = column;
        ResultTree->header()->setSortIndicatorShown(true);
        ResultTree->sortItems(column, m_sortOrder);
    });

    auto controller = std::make_unique<TQSLMSearchController>();
    // The raw pointer is taken before the move, as the unique_ptr is empty afterwards. The state
    // owns the controller; the callbacks capture this, so they must not outlive the window.
    m_controller = controller.get();
    QSLManagerState().Controller = std::move(controller);
    m_controller->OnResult = [this](TQSLMBase *sender) { Results(sender); };
    m_controller->OnStatus = [this](bool running) { Status(running); };
    m_controller->LoadSources(SettingsIni(), ProgramValues());
    Status(false);
    FitColumns();
    m_ini->RestoreWindowPos(this);
}

TQSLManagerform::~TQSLManagerform()
{
    // The call field loses the focus while the base class takes it down: no search then.
    disconnect(CallEdit, nullptr, this, nullptr);
    // at the process end the state may have gone first
    if (QSLManagerState().Controller.get() == m_controller) {
        // Cleared before the reset, so a report made while the controller is torn down can't call
        // into a half-destroyed window.
        m_controller->OnResult = nullptr;
        m_controller->OnStatus = nullptr;
        QSLManagerState().Controller.reset();
    }
}

void TQSLManagerform::closeEvent(QCloseEvent *event)
{
    m_ini->StoreWindowPos(this);
    m_ini->WriteIni();
    TTNKBaseForm::closeEvent(event);
}

void TQSLManagerform::SearchCall(const QString &call)
{
    const QString trimmed = call.trimmed();
    if (!trimmed.isEmpty())
        CallEdit->setText(trimmed);
    // A child stays invisible while its parent is hidden, so a parent, when there is one, is shown
    // before the form itself.
    QWidget *frame = parentWidget() ? parentWidget() : this;
    frame->show();
    show();
    SearchTyped();
}

void TQSLManagerform::SearchTyped()
{
    const QString text = CallEdit->text().trimmed();
    if (!text.isEmpty() && text != m_lastSearched && CallEdit->isEnabled()) {
        m_controller->Results.clear();
        ResultTree->clear();
        // Remembered before the field is disabled: disabling moves the focus on, which can send
        // editingFinished and call this method again, and the comparison with the last text then
        // ends that call.
        m_lastSearched = text;
        m_lastGroup.clear();
        // Disabled before the search starts, so that an end reported from within Search() can
        // enable the field again and isn't undone afterwards.
        CallEdit->setEnabled(false);
        m_controller->Search(text);
    }
    CallEdit->selectAll();
}

void TQSLManagerform::Results(TQSLMBase *sender)
{
    if (!sender) {
        CallEdit->setEnabled(true);
        Status(false);
        return;
    }
    ResultTree->setUpdatesEnabled(false);
    QTreeWidgetItem *group = nullptr;
    bool first = true;
    for (const auto &entry : m_controller->Results) {
        // A change of source name starts a new group: A, A, B gives group A with two rows and
        // group B with one. The first entry of a call starts one even when m_lastGroup still
        // matches from the call before, because group is null then and the row would have no
        // parent.
        if (first || entry->SourceName != m_lastGroup) {
            group = new QTreeWidgetItem(ResultTree, {entry->SourceName});
            group->setIcon(0, Image(m_controller->Phase == QLatin1Char('I') ? 2 : 0));
            m_lastGroup = entry->SourceName;
            first = false;
        }
        auto *row = new QTreeWidgetItem(group, {entry->Call, entry->Manager, entry->Info, entry->Date});
        row->setIcon(0, Image(1));
    }
    if (group)
        group->setExpanded(true);
    ResultTree->expandAll();
    ResultTree->setUpdatesEnabled(true);
    // Puts the focus on the first entry's manager cell when no row has it, so the take-over button
    // and Copy work without a click in the tree.
    if (!ResultTree->currentItem() && ResultTree->topLevelItemCount() > 0 &&
        ResultTree->topLevelItem(0)->childCount() > 0)
        ResultTree->setCurrentItem(ResultTree->topLevelItem(0)->child(0), kColManager);
    if (AutoWidthAction->isChecked())
        ApplyAutoWidth();
    else
        FitColumns(); // the columns take the width of what they now hold
}

void TQSLManagerform::Status(bool running)
{
    m_status->setText(running ? m_controller->StatusText : QString());
    m_detail->setText(running ? m_controller->StatusDetail : QString());
}

void TQSLManagerform::StopSearch()
{
    // the call field stays disabled until the search has ended
    m_controller->Stop();
}

QString TQSLManagerform::FocusedText() const
{
    // The column counts too: on a group row the first cell gives the source name and the others
    // nothing. With no current cell the text is empty.
    const QTreeWidgetItem *item = ResultTree->currentItem();
    const int column = ResultTree->currentColumn();
    return item && column >= 0 ? item->text(column) : QString();
}

void TQSLManagerform::TakeOverManager()
{
    // Hands over whichever cell has the focus, not the manager column as such; without a QSO entry
    // window nothing happens.
    if (TQSOEdit *entry = QSOEditWindow())
        entry->SetQSLManager(FocusedText());
}

void TQSLManagerform::CopyFocused()
{
    QApplication::clipboard()->setText(FocusedText());
}

void TQSLManagerform::ShowPopupMenu(const QPoint &at)
{
    m_popup->popup(at);
}

void TQSLManagerform::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    if (code == 9) {
        ShowPopupMenu(mapToGlobal(QPoint(10, 105)));
        return;
    }
    TTNKBaseForm::HandleProgramCommand(code, lParam);
}

void TQSLManagerform::FitColumns()
{
    for (int c = 0; c < ResultTree->columnCount(); ++c)
        ResultTree->resizeColumnToContents(c);
}

void TQSLManagerform::ApplyAutoWidth()
{
    // Stretch shares the header's width among the columns and rules out sizing them by hand or by
    // code, so Results() and resizeEvent() call FitColumns() only while it is off.
    ResultTree->header()->setSectionResizeMode(AutoWidthAction->isChecked() ? QHeaderView::Stretch
                                                                            : QHeaderView::Interactive);
}

void TQSLManagerform::resizeEvent(QResizeEvent *event)
{
    TTNKBaseForm::resizeEvent(event);
    if (!AutoWidthAction->isChecked())
        FitColumns();
}

bool TQSLManagerform::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ResultTree->viewport() && event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = ResultTree->indexAt(help->pos());
        const QString text = index.data().toString();
        // The room left for the text: a column 100 wide with a 16-pixel image leaves 100 - 8 - 16
        // = 76, so a text 80 wide gets a tooltip and one 70 wide gets none.
        int room = ResultTree->visualRect(index).width() - 8;
        // the text stands beside the cell's image
        if (!index.data(Qt::DecorationRole).isNull())
            room -= ResultTree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, ResultTree);
        if (index.isValid() && index.column() != kColInfo &&
            ResultTree->fontMetrics().horizontalAdvance(text) > room)
            QToolTip::showText(help->globalPos(), text, ResultTree->viewport(),
                               ResultTree->visualRect(index));
        else
            QToolTip::hideText();
        // Consumes the event, so the view's own tooltip handling doesn't run after this one.
        return true;
    }
    if (watched == ResultTree->viewport() &&
        (event->type() == QEvent::Leave || event->type() == QEvent::KeyPress))
        QToolTip::hideText();
    return TTNKBaseForm::eventFilter(watched, event);
}

TQSLManagerform *ShowQSLManagerWindow(const QString &settingsName)
{
    QString name = settingsName.left(80);
    if (name.isEmpty())
        name = S("Default");
    if (NoSources(SourceTypes())) {
        // Accepting isn't enough: the dialog can be accepted with NONE or with no source ticked,
        // so the setting is read again.
        if (ShowQSLManagerOptions() != QDialog::Accepted || NoSources(SourceTypes()))
            return nullptr;
    }
    QPointer<TQSLManagerform> &cell = ManagerWindowCell();
    // The settings name counts only when a new window is built; an open one is raised as it is.
    if (cell) {
        BringWindowToFront(cell);
        return cell;
    }
    auto *window = new TQSLManagerform(name);
    // Set before the window is shown, so code that runs during the showing already finds it
    // through QSLManagerWindow().
    cell = window;
    if (TMainForm *main = MainForm())
        main->AddMdiChild(window);
    else
        window->show();
    return window;
}

TQSLManagerform *QSLManagerWindow()
{
    return ManagerWindowCell();
}

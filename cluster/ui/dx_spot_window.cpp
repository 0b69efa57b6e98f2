#include "cluster/ui/dx_spot_window.h"

#include "cluster/agw_link.h"
#include "cluster/logging.h"
#include "cluster/packet_controller.h"
#include "cluster/spot_filter.h"
#include "cluster/spot_list.h"
#include "cluster/ui/agw_connect.h"
#include "cluster/ui/spot_selection_dialog.h"
#include "cluster/ui/window_style.h"
#include "cluster/web_spots.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/text_fields.h"
#include "core/base/translate.h"
#include "core/seams/cluster_seam.h"
#include "core/seams/convert_seam.h"
#include "core/seams/map_seam.h"
#include "core/seams/stats_seam.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/messages.h"
#include "core/widgets/property_sets.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "platform/grid/widgets/tnk_col_head.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFontDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

using S = QString;

int &openCount()
{
    static int count = 0;
    return count;
}

QPointer<TDXDEForm> &lastWindow()
{
    static QPointer<TDXDEForm> window;
    return window;
}

// The five status colour keys in status order, with the background each has when none is stored.
struct ColorKey {
    const char *name;
    qint32 background;
};
constexpr qint32 clWindowText = qint32(0xFF000008);
const ColorKey kColorKeys[5] = {
    {"Not Needed", 0xFFFFFF}, {"New", 0x00FFFF},        {"Needed", 0x0000FF},
    {"Worked", 0xFF0000},     {"Confirmed", clBtnFace},
};

// The title row draws the spot columns' headings across and the statistics' names turned.
class TDXSpotColHead : public tnk::grid::TTNKColHead {
public:
    using TTNKColHead::TTNKColHead;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        if (logicalIndex < TDXSpotTableModel::kFixedColumns)
            return QHeaderView::sectionSizeFromContents(logicalIndex);
        return TTNKColHead::sectionSizeFromContents(logicalIndex);
    }
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (logicalIndex < TDXSpotTableModel::kFixedColumns)
            QHeaderView::paintSection(painter, rect, logicalIndex);
        else
            TTNKColHead::paintSection(painter, rect, logicalIndex);
    }
};

// Every spot moves each visible row up by one, so the whole table is painted again per spot. The
// cells paint their text from a layout kept per spot and column: only the new row's text is laid out.
class TSpotCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = static_cast<const TDXSpotTableModel *>(index.model());
        const int row = index.row();
        const int column = index.column();
        const TPkLine *line = model->LineOfRow(row);
        if (!line || (option.state & QStyle::State_HasFocus)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                                   : QPalette::Inactive;
        const bool selected = option.state & QStyle::State_Selected;
        QColor pen = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        const int status = model->CellStatus(row, column);
        if (selected) {
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        } else if (status >= 0) {
            const TSpotStatusColor &colors = model->Colors()[size_t(status)];
            painter->fillRect(option.rect, TColorToQColor(colors.Background));
            pen = TColorToQColor(colors.Font);
        }
        const QString text = model->CellText(row, column);
        if (text.isEmpty())
            return;

        if (option.font != m_font) {
            m_font = option.font;
            m_bold = option.font;
            m_bold.setBold(true);
            m_cells.clear();
        }
        const QFont &font = column == TDXSpotTableModel::kCallColumn ? m_bold : m_font;
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
        const QRect box = option.rect.adjusted(margin, 0, -margin, 0);
        if (box.width() <= 0)
            return;
        if (m_cells.size() > kMaxCells)
            m_cells.clear();
        Cell &cell = m_cells[(quint64(quint32(line->Number)) << 8) | quint8(column)];
        if (cell.width != box.width() || cell.text != text) {
            cell.width = box.width();
            cell.text = text;
            cell.shown.setTextFormat(Qt::PlainText);
            cell.shown.setText(text);
            cell.shown.prepare(QTransform(), font);
            if (cell.shown.size().width() > box.width()) {
                cell.shown.setText(QFontMetrics(font).elidedText(text, option.textElideMode, box.width()));
                cell.shown.prepare(QTransform(), font);
            }
        }
        const QSizeF size = cell.shown.size();
        qreal x = box.left();
        if (column >= TDXSpotTableModel::kFixedColumns) // the status columns are centred
            x += (box.width() - size.width()) / 2;
        const qreal y = box.top() + (box.height() - size.height()) / 2;
        painter->save();
        painter->setFont(font);
        painter->setPen(pen);
        painter->drawStaticText(QPointF(x, y), cell.shown);
        painter->restore();
    }

private:
    // a few screens' worth of cells; past that the layouts start anew
    static constexpr qsizetype kMaxCells = 4096;
    struct Cell {
        int width = -1;
        QString text;
        QStaticText shown;
    };
    mutable QHash<quint64, Cell> m_cells;
    mutable QFont m_font;
    mutable QFont m_bold;
};

// A spot in and the oldest out leave the rows' count and every size as they were, yet the view lays
// out its headers and scroll bars again for it, and that repainted the scroll bar each time.
class TSpotGrid : public QTableView {
public:
    using QTableView::QTableView;

    // The rows stand below the title row as it is now, once it has been given another height.
    void FollowTitleHeight() { updateGeometries(); }

protected:
    void updateGeometries() override
    {
        const QHeaderView *head = horizontalHeader();
        const QHeaderView *side = verticalHeader();
        const std::array<int, 14> layout{model() ? model()->rowCount() : -1,
                                         model() ? model()->columnCount() : -1,
                                         width(),
                                         height(),
                                         head->length(),
                                         head->isHidden() ? -1 : head->sizeHint().height(),
                                         head->minimumHeight(),
                                         head->maximumHeight(),
                                         side->length(),
                                         side->isHidden() ? -1 : side->sizeHint().width(),
                                         verticalScrollBar()->value(),
                                         horizontalScrollBar()->value(),
                                         int(verticalScrollMode()) * 2 + int(horizontalScrollMode()),
                                         isVisible() ? 1 : 0};
        if (layout == m_layout)
            return;
        m_layout = layout;
        QTableView::updateGeometries();
    }

private:
    std::array<int, 14> m_layout{};
};

// The numbers of the "GRID" key: widths of columns 0 to 5, then the title row height.
QList<int> gridFields(const QString &text)
{
    QList<int> fields;
    for (const QString &f : text.split(QLatin1Char(',')))
        fields << StrToIntLoose(f);
    while (fields.size() < 7)
        fields << 0;
    return fields;
}

QString idChars(const QString &list, const std::function<qint32(const QString &)> &idOfName)
{
    QString chars;
    for (const QString &name : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qint32 id = idOfName(name.left(20).trimmed());
        if (id > 0 && id <= 0xFFFF)
            chars += QChar(char16_t(id));
    }
    return chars.left(255);
}

} // namespace

TDXDEForm::TDXDEForm(const QString &configName, QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("TDXDEForm"));
    setWindowTitle(QStringLiteral("DX-Meldungen"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetCapabilities(128);

    m_ini = new TFormINI(this);
    m_ini->SetGroup(QStringLiteral("PacketMsgs"));
    m_ini->SetSection(configName.isEmpty() ? QStringLiteral("Default") : configName.left(60));
    m_ini->ReadIni();
    SetFormINI(m_ini);

    ++openCount();
    lastWindow() = this;
    buildControls();

    const QString description = m_ini->Getdescription();
    if (!description.isEmpty()) {
        setWindowTitle(description);
        // what changes from here on belongs to the window's own section, not to the configuration
        m_ini->SetSection(QStringLiteral("Default"));
    }
    readSettings();
    BuildGrid();
    SetInternetText();
    ShowLinkState();
    WindowStyle = m_ini->ReadBool(S("WindowStyle"), false);
    tnk::messages::post(this, MsgProgramCommand, 2, 0);
}

TDXDEForm::~TDXDEForm()
{
    m_mapTest->stop();
    try {
        SaveSettings();
        m_ini->WriteIni();
    } catch (const std::exception &e) {
        qCWarning(lcCluster) << "DX spot window settings not written:" << e.what();
    }
    m_model->SetFilter(nullptr);
    m_filter.reset();
    if (lastWindow() == this)
        lastWindow() = nullptr;
    if (--openCount() == 0) {
        // the sources go on; only the web page is no longer read for nobody
        if (TInternetDXSpot *reader = InternetDXSpot())
            reader->Paused = true;
    }
}

int TDXDEForm::OpenCount()
{
    return openCount();
}

QAction *TDXDEForm::addAction(const char *name, const char *caption, void (TDXDEForm::*slot)(),
                              const QKeySequence &shortcut)
{
    QAction *a = AddFormAction(this, name, caption, shortcut);
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    return a;
}

QAction *TDXDEForm::Action(const char *name) const
{
    return findChild<QAction *>(QString::fromLatin1(name));
}

void TDXDEForm::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QAction *band = addAction("BandAct", "Band-Auswahl", &TDXDEForm::BandAuswahlClick);
    QAction *quick = addAction("Quickact", "Statistik-Q&uick-Infos", &TDXDEForm::QuickactExecute,
                               QKeySequence(Qt::CTRL | Qt::Key_V));
    QAction *tune = addAction("TuneTXAct", "Tune Transceiver", &TDXDEForm::NameBtnClick,
                              QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction *restore = addAction("AcRestoreQRGAct", "Restore QRG", &TDXDEForm::RestoreQRGClick,
                                 QKeySequence(Qt::CTRL | Qt::Key_R));
    QAction *turn =
        addAction("TurnBeamact", "Turn Antena to DX Station", nullptr, QKeySequence(Qt::CTRL | Qt::Key_B));
    connect(turn, &QAction::triggered, this, [this] { TurnToSpot(false); });
    QAction *longPath = addAction("AntennaLP", "Antenne drehen (LP)", nullptr);
    connect(longPath, &QAction::triggered, this, [this] { TurnToSpot(true); });
    QAction *tuneTurn = addAction("TuneAndTurnAct", "Tune and Turn", &TDXDEForm::TuneAndTurnClick);
    QAction *log =
        addAction("LogQSOAct", "Log QSO", &TDXDEForm::EditQSOBtnClick, QKeySequence(Qt::CTRL | Qt::Key_L));
    QAction *colours = addAction("FarbAct", "Farben", &TDXDEForm::ColorMnuClick);
    QAction *title = addAction("TitAct", "Titelhöhe", &TDXDEForm::TitleHtClick);
    QAction *connectAct = addAction("Connectact", "Connect to Cluster", &TDXDEForm::ConnectactExecute);
    QAction *disc = addAction("DiscAct", "Disconnect from Cluster", nullptr);
    connect(disc, &QAction::triggered, this, [this] { DisconnectCluster(false); });
    QAction *force = addAction("DiscForce", "Force Disconnect", nullptr);
    connect(force, &QAction::triggered, this, [this] { DisconnectCluster(true); });
    QAction *internet = addAction("SSInternet", "Start Internet", &TDXDEForm::SSInternetExecute);
    QAction *scroll = addAction("SSCroll", "Stop Scrolling", &TDXDEForm::ScrollBtnClick);
    QAction *sound = addAction("SetSound", "Set Sound Options", &TDXDEForm::SetSoundExecute);
    QAction *stats = addAction("SelectStatistics1", "Select Statistics", &TDXDEForm::SelectStatisticsClick);
    QAction *exportAct = addAction("HMnuExport", "Export", &TDXDEForm::ExportClick);
    QAction *styleAct = addAction("Windowstylemnu", "Standalone Window", &TDXDEForm::WindowstyleClick);
    QAction *quickUpdate = addAction("QuickStatUpdatehmnu", "Quick-Stati. automatisch nachführen",
                                     &TDXDEForm::QuickStatUpdateClick);
    quickUpdate->setCheckable(true);
    QAction *toMap = addAction("ShowOnMapAct", "Show on Map", &TDXDEForm::ShowOnMapBtnClick);
    QAction *copy = addAction("CopyAct", "Copy", &TDXDEForm::CopyCell);
    copy->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_X)});
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    scroll->setToolTip(TranslateText(S("Stop Scrolling")) + S(" / ") + TranslateText(S("Start Scrolling")));
    scroll->setText(TranslateText(S("Stop Scrolling")));

    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(S("MainMenu"));
    QMenu *functions = menuBar->addMenu(S("&Funktionen"));
    functions->setObjectName(S("FunctionsMenu"));
    const QList<QAction *> menuActions = {
        band,       stats,   nullptr, tune,        restore, turn,    longPath,  tuneTurn, log,
        toMap,      nullptr, quick,   quickUpdate, nullptr, colours, title,     sound,    nullptr,
        connectAct, disc,    force,   internet,    scroll,  nullptr, exportAct, styleAct};
    m_popup = new QMenu(this);
    m_popup->setObjectName(S("PopupMenu"));
    for (QAction *a : menuActions) {
        if (a) {
            functions->addAction(a);
            m_popup->addAction(a);
        } else {
            functions->addSeparator();
            m_popup->addSeparator();
        }
    }
    layout->setMenuBar(menuBar);

    auto *tools = new QToolBar(this);
    tools->setObjectName(S("ToolBar"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction *a : {band, quick, tune, restore, turn, tuneTurn, log, toMap})
        tools->addAction(a);
    tools->addSeparator();
    m_internetBtn = new QToolButton(tools);
    m_internetBtn->setObjectName(S("SSInternetBtn"));
    connect(m_internetBtn, &QToolButton::clicked, this, &TDXDEForm::SSInternetExecute);
    tools->addWidget(m_internetBtn);
    m_scrollBtn = new QToolButton(tools);
    m_scrollBtn->setObjectName(S("ScrollBtn"));
    m_scrollBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_scrollBtn->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
    m_scrollBtn->setToolTip(scroll->text());
    connect(m_scrollBtn, &QToolButton::clicked, this, &TDXDEForm::ScrollBtnClick);
    tools->addWidget(m_scrollBtn);
    tools->addSeparator();
    tools->addAction(connectAct);
    tools->addAction(disc);
    m_connectLabel = new QLabel(S("Connected to :"), tools);
    m_connectLabel->setObjectName(S("ConnectLabel"));
    // A tool bar shows the widgets it lays out again: they are hidden through their actions.
    m_connectLabelAction = tools->addWidget(m_connectLabel);
    m_conStatus = new QLineEdit(tools);
    m_conStatus->setObjectName(S("ConStatus"));
    m_conStatus->setReadOnly(true);
    m_conStatus->setMaximumWidth(110);
    m_conStatusAction = tools->addWidget(m_conStatus);
    m_toolPopup = new QMenu(tools);
    m_toolPopup->setObjectName(S("ToolPopupMenu"));
    m_toolPopup->addAction(S("TestFunction"), this, &TDXDEForm::TestFunctionClick)
        ->setObjectName(S("TestFunction"));
    m_toolPopup->addAction(S("MapTest Start"), this, &TDXDEForm::MapTestStart)
        ->setObjectName(S("MapTestStart"));
    m_toolPopup->addAction(S("MapTest Stop"), this, &TDXDEForm::MapTestStop)->setObjectName(S("MapTestStop"));
    tools->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tools, &QWidget::customContextMenuRequested, this,
            [this, tools](const QPoint &at) { m_toolPopup->exec(tools->mapToGlobal(at)); });
    layout->addWidget(tools);

    m_model = new TDXSpotTableModel(this);
    m_grid = new TSpotGrid(this);
    m_grid->setObjectName(S("DXDEGrid"));
    m_head = new TDXSpotColHead(m_grid);
    m_grid->setHorizontalHeader(m_head);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new TSpotCellDelegate(m_grid));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    m_grid->setWordWrap(false);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popup->exec(m_grid->viewport()->mapToGlobal(at)); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) { ShowInQuickView(m_model->LineOfRow(index.row()), true); });
    connect(m_grid, &QTableView::doubleClicked, this, &TDXDEForm::NameBtnClick);
    layout->addWidget(m_grid, 1);

    m_status = new QStatusBar(this);
    m_status->setObjectName(S("StatusBar"));
    m_status->setSizeGripEnabled(false);
    m_status->hide();
    layout->addWidget(m_status);

    m_mapTest = new QTimer(this);
    m_mapTest->setInterval(0);
    connect(m_mapTest, &QTimer::timeout, this, &TDXDEForm::mapTestStep);
}

void TDXDEForm::readSettings()
{
    UpdateQuickInfo = m_ini->ReadBool(S("UpadteQuickInfo"), false);
    Action("QuickStatUpdatehmnu")->setChecked(UpdateQuickInfo);
    for (int i = 0; i < 5; ++i) {
        const QString key = QString::fromLatin1(kColorKeys[i].name);
        Colors[size_t(i)].Background = m_ini->ReadColor(key + S("_ColorB"), kColorKeys[i].background);
        Colors[size_t(i)].Font = m_ini->ReadColor(key + S("_ColorF"), clWindowText);
    }
    if (Colors[1].Background == 0)
        Colors[1].Background = kColorKeys[1].background;
    m_model->SetColors(Colors);
    StatIDs = m_ini->ReadString(S("Disp_Statistcs"), QString());
    if (StatIDs.isEmpty())
        StatIDs = DXSpotLinks().DisplayedStatisticIDs();
    OwnQTHs = m_ini->ReadString(S("MyQths"), QString());

    QString bandChars, modeChars;
    try {
        bandChars = idChars(m_ini->ReadString(S("BandList"), QString()),
                            [](const QString &name) { return GetBandList().BandIDOfName(name); });
        modeChars = idChars(m_ini->ReadString(S("ModeList"), QString()),
                            [](const QString &name) { return GetModeList().IDOfName(name); });
    } catch (const std::exception &e) {
        qCWarning(lcCluster) << "bands and modes of the spot filter not read:" << e.what();
    }
    const int maxStatus = qBound(1, m_ini->ReadInteger(S("NeededStatus"), 4), 4);
    m_filter = std::make_unique<TPKLineNrList>(SettingsIni(), 0, maxStatus, StatIDs, modeChars, bandChars);

    const QList<int> grid = gridFields(m_ini->ReadString(S("GRID"), QString()));
    TitleHeight = grid[6] > 0 ? grid[6] : 0;
}

void TDXDEForm::BuildGrid()
{
    m_ready = false;
    if (!GetPKList(SettingsIni())) {
        m_model->SetStatColumns({});
        m_model->SetFilter(nullptr);
        return;
    }
    QFont headFont = font();
    headFont.setBold(true);
    m_head->setFont(headFont);
    const QFontMetrics metrics(headFont);
    int widest = metrics.horizontalAdvance(S("O"));
    int highest = metrics.height();
    std::vector<TSpotStatColumn> columns = DXSpotLinks().PrepareStatistics(StatIDs, OwnQTHs);
    // spots checked before these statistics were held lack their statuses
    GetPKList(SettingsIni())->StatisticsChanged();
    for (const TSpotStatColumn &c : columns) {
        widest = qMax(widest, metrics.horizontalAdvance(c.ShortName.left(TDXSpotTableModel::kMaxCellText)));
        highest = qMax(highest, metrics.height());
    }
    m_model->SetStatColumns(std::move(columns));
    m_model->SetFilter(m_filter.get());

    const QList<int> grid = gridFields(m_ini->ReadString(S("GRID"), QString()));
    for (int c = 0; c < TDXSpotTableModel::kFixedColumns; ++c) {
        m_head->setSectionResizeMode(c, QHeaderView::Interactive);
        if (grid[c] > 0)
            m_grid->setColumnWidth(c, grid[c]);
    }
    for (int c = TDXSpotTableModel::kFixedColumns; c < m_model->columnCount(); ++c) {
        m_head->setSectionResizeMode(c, QHeaderView::Fixed);
        m_grid->setColumnWidth(c, highest + 6);
    }
    m_head->setProperty("computedHeight", widest + 6);
    applyTitleHeight();
    m_ready = true;
}

void TDXDEForm::applyTitleHeight()
{
    const int height = TitleHeight > 0 ? TitleHeight : m_head->property("computedHeight").toInt();
    if (height > 0) {
        m_head->setFixedHeight(height);
        static_cast<TSpotGrid *>(m_grid)->FollowTitleHeight();
    }
}

void TDXDEForm::SaveSettings()
{
    m_ini->WriteBool(S("WindowStyle"), WindowStyle);
    m_ini->WriteBool(S("UpadteQuickInfo"), UpdateQuickInfo);
    for (int i = 0; i < 5; ++i) {
        const QString key = QString::fromLatin1(kColorKeys[i].name);
        m_ini->WriteColor(key + S("_ColorB"), Colors[size_t(i)].Background);
        m_ini->WriteColor(key + S("_ColorF"), Colors[size_t(i)].Font);
    }
    QString grid;
    for (int c = 0; c <= TDXSpotTableModel::kFixedColumns; ++c)
        grid += QString::number(c < m_model->columnCount() ? m_grid->columnWidth(c) : 0) + QLatin1Char(',');
    m_ini->WriteString(S("GRID"), grid + QString::number(TitleHeight));
    m_ini->WriteString(S("Displayed_Statistcs"), QString());
    m_ini->WriteString(S("Disp_Statistcs"), StatIDs);
    m_ini->WriteString(S("MyQths"), OwnQTHs);
}

void TDXDEForm::StoreProperties()
{
    SaveSettings();
}

void TDXDEForm::DeferredInit()
{
    ApplyFont();
}

void TDXDEForm::ApplyFont()
{
    QFont f = font();
    m_ini->ReadFont(S("FormFont"), f);
    setFont(f);
    m_grid->setFont(f);
    m_grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 4);
}

void TDXDEForm::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    if (code == 30)
        ShowLinkState();
    else
        TTNKBaseForm::HandleProgramCommand(code, lParam);
}

void TDXDEForm::HandleMessage(tnk::messages::MessageEvent &message)
{
    if (message.message() == MsgSpotLine) {
        try {
            spotLine(int(message.wParam()), int(message.lParam()));
        } catch (const std::exception &e) {
            // a spot that cannot be shown is left out; the next one comes in its own message
            qCWarning(lcCluster) << "spot not shown:" << e.what();
        }
    } else if (message.message() == MsgActiveFormCommand) {
        if (message.wParam() == 9) {
            ShowPopupMenu();
        } else if (message.wParam() == 11) {
            QFontDialog dialog(font(), this);
            dialog.setObjectName(S("FontDialog"));
            if (ExecModalDialog(dialog) == QDialog::Accepted) {
                m_ini->SetValue(S("FormFont"), FontToString(dialog.selectedFont()));
                ApplyFont();
                BuildGrid();
            }
        }
    }
}

void TDXDEForm::ShowPopupMenu()
{
    const QPoint at = WindowFrame(this)->mapToGlobal(QPoint(10, 105));
    m_popup->popup(at);
}

void TDXDEForm::spotLine(int kind, int number)
{
    TInternetDXSpot *reader = InternetDXSpot();
    if (kind == 5) {
        if (reader)
            showWebError();
        return;
    }
    if (reader && (reader->ErrorCode == 0 || reader->Paused))
        m_status->hide();
    if (kind != 0 || number < 0 || !m_ready || !m_filter->AddNumber(number))
        return;
    // one row in, the oldest perhaps out: the view repaints only what moved, once the event loop runs
    m_model->LineAccepted();
    if (AutoScroll)
        m_grid->scrollToBottom();
    TPkLine *line = GetPKList(SettingsIni()) ? GetPKList(SettingsIni())->FindLine(0, number) : nullptr;
    if (!line)
        return;
    if (MapSeam().MapWindowExists())
        MapSeam().AddDXSpot(line->GetSpotter(), line->GetDXCall(), false, line->GetTime(),
                            line->GetFrequency());
    if (UpdateQuickInfo)
        ShowInQuickView(line, false);
}

void TDXDEForm::showWebError()
{
    TInternetDXSpot *reader = InternetDXSpot();
    m_status->show();
    m_status->showMessage(TranslateText(S("Internet Error: ")) + QString::number(reader->ErrorCode) +
                          S(" / ") + reader->ErrorText);
}

int TDXDEForm::SelectedRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

TPkLine *TDXDEForm::SelectedLine() const
{
    return m_model->LineOfRow(SelectedRow());
}

void TDXDEForm::SelectRow(int row)
{
    const int column = qMax(0, m_grid->currentIndex().column());
    m_grid->setCurrentIndex(m_model->index(row, column));
}

void TDXDEForm::ShowInQuickView(TPkLine *line, bool force)
{
    if (ProgramValues().ProgramClosing || (!UpdateQuickInfo && !force))
        return;
    m_quickLine = line ? line->Number : -1;
    if (line)
        StatsSeam().CheckSpot(line->GetDXCall(), line->ModeID, line->BandID);
}

void TDXDEForm::QuickactExecute()
{
    StatsSeam().OpenQuickInfoWindow(QString());
    ShowInQuickView(SelectedLine(), true);
}

void TDXDEForm::NameBtnClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    Spot.Tune(m_model->CellText(row, 1), m_model->CellText(row, 2), m_model->CellText(row, 3));
}

void TDXDEForm::RestoreQRGClick()
{
    Spot.Restore();
}

void TDXDEForm::TurnToSpot(bool longPath)
{
    const int row = SelectedRow();
    if (row >= 0)
        Spot.TurnTo(m_model->CellText(row, 2), longPath);
}

void TDXDEForm::TuneAndTurnClick()
{
    NameBtnClick();
    TurnToSpot(false);
}

void TDXDEForm::EditQSOBtnClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    DXSpotLinks().NewQSOFromSpot(m_model->CellText(row, 2).left(20), m_model->CellText(row, 1).left(20));
}

void TDXDEForm::ConnectactExecute()
{
    if (TPKAGW *agw = GetAGWControl()) {
        AskConnect(*agw, true, this);
        return;
    }
    TTKDDEServer *server = GetDDEServerControl();
    if (!server)
        return;
    QInputDialog box(this);
    box.setObjectName(S("DDETopicDialog"));
    box.setWindowTitle(TranslateText(S("Connect to DXTelnet Window")));
    box.setLabelText(TranslateText(S("Use the name in [] as connect name ")));
    box.setTextValue(server->DDETopic);
    if (ExecModalDialog(box) != QDialog::Accepted)
        return;
    server->DDETopic = box.textValue().left(80);
    server->Connect();
}

void TDXDEForm::DisconnectCluster(bool force)
{
    if (TPKAGW *agw = GetAGWControl())
        agw->DisconnectCluster(force);
}

void TDXDEForm::ShowLinkState()
{
    TPKAGW *agw = GetAGWControl();
    const bool link = agw || GetDDEServerControl();
    Action("Connectact")->setVisible(link);
    Action("DiscAct")->setVisible(link);
    Action("DiscForce")->setVisible(agw);
    m_connectLabelAction->setVisible(agw);
    m_conStatusAction->setVisible(agw);
    ShowConnectedCall(*m_conStatus);
}

void TDXDEForm::SSInternetExecute()
{
    if (TInternetDXSpot *reader = InternetDXSpot())
        reader->Paused = !reader->Paused;
    else
        StartInternetDXSpots(SettingsIni(), ProgramValues(), true);
    SetInternetText();
}

void TDXDEForm::SetInternetText()
{
    TInternetDXSpot *reader = InternetDXSpot();
    const bool stopped = !reader || reader->Paused;
    const QString word = TranslateText(stopped ? S("Start") : S("Stop"));
    if (stopped)
        m_status->hide();
    Action("SSInternet")->setText(word + S(" Internet"));
    m_internetBtn->setText(word);
}

void TDXDEForm::ScrollBtnClick()
{
    AutoScroll = !AutoScroll;
    if (AutoScroll)
        m_grid->scrollToBottom();
    QAction *scroll = Action("SSCroll");
    scroll->setText(TranslateText(AutoScroll ? S("Stop Scrolling") : S("Start Scrolling")));
    m_scrollBtn->setIcon(style()->standardIcon(AutoScroll ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    m_scrollBtn->setToolTip(scroll->text());
}

void TDXDEForm::BandAuswahlClick()
{
    TDXCMSGSelection dialog(this);
    dialog.BandList = m_ini->ReadString(S("BandList"), QString()).left(255);
    dialog.ModeList = m_ini->ReadString(S("ModeList"), QString()).left(255);
    dialog.NeededStatus = m_ini->ReadInteger(S("NeededStatus"), 4);
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return;
    m_ini->WriteString(S("BandList"), dialog.BandList);
    m_ini->WriteString(S("ModeList"), dialog.ModeList);
    m_ini->WriteInteger(S("NeededStatus"), dialog.NeededStatus);
    ApplySelection(dialog.BandChars, dialog.ModeChars, dialog.NeededStatus);
}

void TDXDEForm::ApplySelection(const QString &bandChars, const QString &modeChars, int neededStatus)
{
    m_filter->SetBands(bandChars);
    m_filter->SetModes(modeChars);
    m_filter->MaxStatus = neededStatus;
    m_filter->Rebuild(StatIDs);
    m_model->Reload();
    if (AutoScroll)
        m_grid->scrollToBottom();
}

void TDXDEForm::SelectStatisticsClick()
{
    QString stats = StatIDs, qths = OwnQTHs;
    if (!StatsSeam().SelectStatistics(stats, qths))
        return;
    StatIDs = stats;
    OwnQTHs = qths;
    BuildGrid();
    m_filter->Rebuild(StatIDs);
    m_model->Reload();
}

void TDXDEForm::ColorMnuClick()
{
    TStatusColors colors;
    colors.NotNeededBackground = Colors[0].Background;
    colors.NotNeededFont = Colors[0].Font;
    colors.NewBackground = Colors[1].Background;
    colors.NewFont = Colors[1].Font;
    colors.NeededBackground = Colors[2].Background;
    colors.NeededFont = Colors[2].Font;
    colors.WorkedBackground = Colors[3].Background;
    colors.WorkedFont = Colors[3].Font;
    colors.ConfirmedBackground = Colors[4].Background;
    colors.ConfirmedFont = Colors[4].Font;
    if (!StatsSeam().EditStatusColors(colors, 2))
        return;
    Colors = {{{colors.NotNeededBackground, colors.NotNeededFont},
               {colors.NewBackground, colors.NewFont},
               {colors.NeededBackground, colors.NeededFont},
               {colors.WorkedBackground, colors.WorkedFont},
               {colors.ConfirmedBackground, colors.ConfirmedFont}}};
    m_model->SetColors(Colors);
}

void TDXDEForm::TitleHtClick()
{
    QInputDialog box(this);
    box.setObjectName(S("TitleHeightDialog"));
    box.setWindowTitle(TranslateText(S("TITHT")));
    box.setLabelText(TranslateText(S("TITHT")) + S(":"));
    box.setTextValue(QString::number(m_head->height()));
    if (ExecModalDialog(box) != QDialog::Accepted)
        return;
    const int height = StrToIntLoose(box.textValue());
    if (height == 0)
        return;
    TitleHeight = qAbs(height);
    applyTitleHeight();
}

void TDXDEForm::WindowstyleClick()
{
    WindowStyle = !WindowStyle;
    SwitchWindowStyle(this, WindowStyle, Action("Windowstylemnu"));
    m_ini->WriteBool(S("WindowStyle"), WindowStyle);
    SettingsIni().WriteString(m_ini->GetSection(), S("WindowStyle"), WindowStyle ? S("1") : S("0"));
}

void TDXDEForm::QuickStatUpdateClick()
{
    UpdateQuickInfo = !UpdateQuickInfo;
    Action("QuickStatUpdatehmnu")->setChecked(UpdateQuickInfo);
}

void TDXDEForm::ExportClick()
{
    ConvertSeam().ExportGrid(m_grid);
}

int TDXDEForm::placeSpots(int stopAt)
{
    int placed = 0;
    for (int row = m_model->rowCount() - 1; row >= 0 && placed < stopAt; --row) {
        TPkLine *line = m_model->LineOfRow(row);
        if (line && MapSeam().AddDXSpot(line->GetSpotter(), line->GetDXCall(), true, line->GetTime(),
                                        line->GetFrequency()))
            ++placed;
    }
    return placed;
}

void TDXDEForm::ShowOnMapBtnClick()
{
    MapSeam().OpenMapWindow(QString());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Reset {
        ~Reset()
        {
            MapSeam().SetStatusText(QString());
            QApplication::restoreOverrideCursor();
        }
    } reset;
    try {
        MapSeam().SetStatusText(TranslateText(S("Adding DX Spots to the Map")));
        MapSeam().ClearDXSpots();
        placeSpots(MapSeam().NrOfDXStations());
    } catch (const std::exception &e) {
        qCWarning(lcCluster) << "spots not shown on the map:" << e.what();
    }
}

void TDXDEForm::MapTestStart()
{
    m_mapTestRow = m_model->rowCount() - 1;
    m_mapTest->start();
}

void TDXDEForm::MapTestStop()
{
    m_mapTest->stop();
}

bool TDXDEForm::MapTestRunning() const
{
    return m_mapTest->isActive();
}

void TDXDEForm::mapTestStep()
{
    // one spot per turn of the event loop, over all rows again and again; it ends with the window
    if (m_model->rowCount() == 0)
        return;
    if (m_mapTestRow < 0 || m_mapTestRow >= m_model->rowCount())
        m_mapTestRow = m_model->rowCount() - 1;
    if (TPkLine *line = m_model->LineOfRow(m_mapTestRow))
        MapSeam().AddDXSpot(line->GetSpotter(), line->GetDXCall(), true, line->GetTime(),
                            line->GetFrequency());
    --m_mapTestRow;
}

void TDXDEForm::TestFunctionClick()
{
    const QString name =
        ChooseFileName(this, QString(), S("Textfiles (*.txt)"), false, S("Test-File for DX-ClusterTests"));
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    TPKList *list = GetPKList(SettingsIni());
    if (!list)
        return;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype de = line.indexOf(S("DE"), 0, Qt::CaseInsensitive);
        const QString text = de >= 0 ? line.mid(de + 2).trimmed() : line;
        if (text.trimmed().isEmpty())
            continue;
        list->AddLine(std::make_unique<TPkLine>(0, text));
    }
}

void TDXDEForm::SetSoundExecute()
{
    ClusterSeam().ShowPacketSettingsDialog(true);
}

void TDXDEForm::CopyCell()
{
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid())
        QGuiApplication::clipboard()->setText(m_model->CellText(current.row(), current.column()));
}

void TDXDEForm::ActivationStep()
{
    if (QApplication::closingDown())
        return;
    m_quickLine = -1;
    ShowInQuickView(SelectedLine(), false);
}

void TDXDEForm::showEvent(QShowEvent *event)
{
    TTNKBaseForm::showEvent(event);
    if (!m_posRestored) {
        m_posRestored = true;
        m_ini->RestoreWindowPos(this);
        SetNativeText(Action("Windowstylemnu"), WindowStyle ? S("Child Window") : S("Standalone Window"));
    }
    ShowLinkState();
}

void TDXDEForm::closeEvent(QCloseEvent *event)
{
    m_mapTest->stop();
    if (lastWindow() == this)
        lastWindow() = nullptr;
    TTNKBaseForm::closeEvent(event);
}

TDXDEForm *LastDXSpotWindow()
{
    return lastWindow();
}

TDXDEForm *OpenDXSpotWindow(const QString &configName)
{
    QString name = configName.left(60);
    if (name.isEmpty())
        name = ChooseWindowPropertySet(S("PacketMsgs"), TranslateText(S("SELFORM")));
    if (name == WindowCancelled || !StartDXClusterSource(SettingsIni(), ProgramValues()))
        return nullptr;
    try {
        auto *window = new TDXDEForm(name);
        ApplyWindowStyle(window, window->WindowStyle);
        return window;
    } catch (const std::exception &e) {
        qCWarning(lcCluster) << "DX spot window:" << e.what();
        ShowErrorMessage(TranslateText(S("DXDECREATWIN")));
        return nullptr;
    }
}

/*
 * Shows one statistic in a window with a grid for worked and needed keys, a grid of totals,
 * printing and style commands. The constructor copies the data module's CurrentReport, so that
 * must be set before, and acquires a report which the destructor releases. Worked and Needed are
 * one grid and one model behind a row filter that the tab flips; Totals has its own model. Both
 * models read cells from the report on demand, and its AboutToChange and Changed signals bracket
 * their resets, so a recalculation reaches every window on it. The tab also selects the grid and
 * print link that commands work on.
 */
#include "stats/ui/statistic_window.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/stats_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/window_settings.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "logview/ui/styles_handler_form.h"
#include "logview/ui/view_styles.h"
#include "stats/in_memory_statistics.h"
#include "stats/logging.h"
#include "stats/statistics_engine.h"
#include "stats/ui/print_preset_dialog.h"
#include "stats/ui/statistic_color_dialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Reads the live properties on every call and keeps no copy, so a repaint is enough to show new
// texts, fonts and colours.
const TStatisticViewPropertieList &ViewProperties()
{
    return GetStatisticDataModule(SettingsIni()).ViewProperties;
}

// The lowest byte is red: 0x0000FF gives pure red and 0xFF8000 gives red 0, green 128, blue 255.
// Bits above the third byte are ignored.
QColor BGRColor(qint32 value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The name becomes a heading or row title, the id is what the report is asked with.
struct Group {
    QString name;
    qint32 id = 0;
};

// The list carries each group's id in its object slot. Its order is kept and becomes the order of
// the grids' columns and rows.
std::vector<Group> Groups(const TStatisticReportRecord &definition, bool bands)
{
    TTKStringlist list;
    if (bands)
        definition.BandGroupList(list);
    else
        definition.ModeGroupList(list);
    std::vector<Group> groups;
    for (int i = 0; i < list.Count(); ++i)
        groups.push_back({list.Strings(i), TtnkID::GetID(list.Objects(i))});
    return groups;
}

// The image of a status code as the data module holds it (the operator's file, choice or our own).
QPixmap StatusImage(int statusIndex)
{
    const auto &images = GetStatisticDataModule(SettingsIni()).StatisticImageList;
    // The range is checked before the cast to size_t; a null image gives the same empty pixmap as
    // an unknown status.
    if (statusIndex < 0 || statusIndex >= int(images.size()) || images[size_t(statusIndex)].isNull())
        return {};
    return QPixmap::fromImage(images[size_t(statusIndex)]);
}

} // namespace

// ---- models ----------------------------------------------------------------------------------------

int TStatRepModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, hence 0 below a valid parent. Without a report the model is
    // empty, so no cell is asked for after the report has gone.
    return parent.isValid() || !Report ? 0 : Report->Count();
}

int TStatRepModel::columnCount(const QModelIndex &parent) const
{
    // Columns 0 and 1 are key and description; status column n is Columns[n - 2], an offset that
    // data, headerData, BuildStatusGrid and ShowCellQSOs all share.
    return parent.isValid() ? 0 : 2 + int(Columns.size());
}

// A status cell shows either text in its own font and colours or an image, depending on UseText.
// In image mode the text, colour and font roles stay empty, and in text mode the image does.
QVariant TStatRepModel::data(const QModelIndex &index, int role) const
{
    if (!Report || !index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    if (column < 2) {
        if (role == Qt::DisplayRole)
            return column == 0 ? Report->KeyText(row) : Report->Description(row);
        return {};
    }
    const Column &c = Columns.at(size_t(column - 2));
    // An empty status text means needed and becomes -1; "2" becomes 2. A text that is no number
    // reads as 0, since toInt gives 0 then.
    const QString text = Report->CellStatusText(row, c.modeGroup, c.bandGroup);
    const int value = text.isEmpty() ? -1 : text.toInt();
    const int statusIndex = TStatisticViewPropertieList::StatusIndex(value);
    switch (role) {
    case Qt::DisplayRole:
        return UseText ? ViewProperties().Text(statusIndex) : QString();
    case Qt::DecorationRole:
        if (UseText)
            return {};
        return StatusImage(statusIndex);
    // The bare status number, the same in text and image mode, for callers that need the status
    // and not its look.
    case kStatusValueRole:
        return value;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        if (UseText)
            return BGRColor(ViewProperties().Color(statusIndex));
        return {};
    case Qt::ForegroundRole:
        // An unset font colour is left to the view, which then uses its normal text colour.
        if (UseText && ViewProperties().FontColor(statusIndex).isValid())
            return ViewProperties().FontColor(statusIndex);
        return {};
    case Qt::FontRole:
        if (UseText)
            return ViewProperties().Font(statusIndex);
        return {};
    default:
        return {};
    }
}

QVariant TStatRepModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        if (section == 0)
            return TranslateText(QStringLiteral("Key"));
        if (section == 1)
            return QStringLiteral("Description");
        // With 3 status columns the sections 2 to 4 have a heading; a section past them gives an
        // empty text instead of reading beyond the vector.
        return section - 2 < int(Columns.size()) ? Columns[size_t(section - 2)].inner : QString();
    }
    // The outer group's title, which TBandedHeader draws over neighbouring columns. Key and
    // description give an empty one and so stay unspanned.
    if (role == kBandCaptionRole)
        return section >= 2 && section - 2 < int(Columns.size()) ? Columns[size_t(section - 2)].outer
                                                                 : QString();
    return {};
}

Qt::ItemFlags TStatRepModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

int TStatTotalModel::rowCount(const QModelIndex &parent) const
{
    // Unlike the status model this one keeps its rows without a report; data then leaves the
    // number cells empty.
    return parent.isValid() ? 0 : int(Rows.size());
}

int TStatTotalModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1 + int(Columns.size());
}

QVariant TStatTotalModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(Rows.size()))
        return {};
    const Row &row = Rows[size_t(index.row())];
    if (index.column() == 0)
        return role == Qt::DisplayRole ? QVariant(row.name) : QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole || !Report)
        return {};
    const Column &c = Columns.at(size_t(index.column() - 1));
    // The last row is known by its id, not its position, so SumRowID must differ from the band
    // groups' ids. Its value is not added up from the cells above: the report gets the ids of the
    // other rows and works out one total over them.
    if (row.bandGroup == SumRowID) {
        std::vector<qint32> ids;
        for (const Row &r : Rows)
            if (r.bandGroup != SumRowID)
                ids.push_back(r.bandGroup);
        return Report->BandsTotal(c.modeGroup, c.tier, ids);
    }
    return Report->Total(c.modeGroup, c.tier, row.bandGroup);
}

QVariant TStatTotalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return section == 0
                   ? TranslateText(QStringLiteral("Band"))
                   : (section - 1 < int(Columns.size()) ? Columns[size_t(section - 1)].inner : QString());
    if (role == kBandCaptionRole)
        return section == 0
                   ? QStringLiteral("Mode")
                   : (section - 1 < int(Columns.size()) ? Columns[size_t(section - 1)].outer : QString());
    return {};
}

// A row passes when the filter text is empty or found in its key or description, in any case, and
// its needed state fits the tab. As that state is compared with ShowNeeded, a row matching the
// text shows on exactly one of the tabs Worked and Needed.
bool TStatRowFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (!Report)
        return !ShowNeeded;
    if (!FilterText.isEmpty() && !Report->KeyText(sourceRow).contains(FilterText, Qt::CaseInsensitive) &&
        !Report->Description(sourceRow).contains(FilterText, Qt::CaseInsensitive))
        return false;
    return Report->RowIsNeeded(sourceRow, BandIDs, ModeIDs) == ShowNeeded;
}

// ---- header ----------------------------------------------------------------------------------------

TBandedHeader::TBandedHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setDefaultAlignment(Qt::AlignCenter);
}

QSize TBandedHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // Room for two lines of text, the outer title above the column heading: a font height of 15
    // gives 42.
    size.setHeight(2 * fontMetrics().height() + 12);
    return size;
}

// Draws only the column's own heading, in the lower part; paintEvent fills the upper one. With a
// height of 43 the upper part gets 21 and the lower 22, so an odd pixel leaves no gap.
void TBandedHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const int top = rect.height() / 2;
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = QRect(rect.left(), rect.top() + top, rect.width(), rect.height() - top);
    option.section = logicalIndex;
    option.text =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    option.textAlignment = Qt::AlignCenter;
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
}

void TBandedHeader::paintEvent(QPaintEvent *event)
{
    // The base class paints the columns first, through paintSection; the group titles then go over
    // the free upper half.
    QHeaderView::paintEvent(event);
    if (!model())
        return;
    QPainter painter(viewport());
    const int height = viewport()->height() / 2;
    int visual = 0;
    // Walks the columns in the order on screen, since a group is a run of neighbours there. For
    // the titles "", "", "80m", "80m", "40m" it draws two single fields, one field across two
    // columns and one more single field: empty titles are never joined. A hidden column adds no
    // width but does not break its group.
    while (visual < count()) {
        const int first = logicalIndex(visual);
        const QString caption = model()->headerData(first, orientation(), kBandCaptionRole).toString();
        int width = isSectionHidden(first) ? 0 : sectionSize(first);
        int next = visual + 1;
        // One outer group spans its neighbouring columns of the same caption.
        while (next < count() && !caption.isEmpty() &&
               model()->headerData(logicalIndex(next), orientation(), kBandCaptionRole).toString() ==
                   caption) {
            if (!isSectionHidden(logicalIndex(next)))
                width += sectionSize(logicalIndex(next));
            ++next;
        }
        QStyleOptionHeader option;
        initStyleOption(&option);
        // The position follows the scrolling and may be negative; the viewport then cuts off the
        // left part of the title.
        option.rect = QRect(sectionViewportPosition(first), 0, width, height);
        option.text = caption;
        option.textAlignment = Qt::AlignCenter;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        visual = next;
    }
}

// ---- window ----------------------------------------------------------------------------------------

TStatisticWinForm::TStatisticWinForm(bool standAlone, QWidget *parent) : TChildForm(parent)
{
    setObjectName(QStringLiteral("StatisticWinForm"));
    RunsAsFreeWindow = standAlone;
    // An own copy, as CurrentReport is shared and gets overwritten when another statistic window
    // opens.
    m_definition.Assign(&GetStatisticDataModule(SettingsIni()).CurrentReport);
    m_bandIDs = m_definition.BandGroupIDs();
    m_modeIDs = m_definition.ModeGroupIDs();
    // Pairs with Release in the destructor. The settings section and window title below need its
    // StatName, so this comes first.
    m_report = GetStatisticController().AcquireReport(MainConnection(), m_definition);

    m_settings = new TFormINI(this);
    m_settings->SetSection(QStringLiteral("Statistic-") + m_report->StatName);
    m_settings->SetGroup(QStringLiteral("STATISTICN"));
    m_settings->ReadIni();
    SetFormINI(m_settings);
    m_isAward = m_definition.AwardID() > 0;
    // Remembers the mode the grids were built for; RefreshDisplayMode compares it with the live
    // switch.
    m_useText = ViewProperties().UseText;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window's commands under "&Funktionen" (Alt+F), the printing ones also as buttons beside it.
    m_bar = new QMenuBar(this);
    m_bar->setObjectName(QStringLiteral("StatBarManager"));
    auto *functions = m_bar->addMenu(QStringLiteral("&Funktionen"));
    functions->setObjectName(QStringLiteral("FunctionsMenu"));
    // Puts a command into the menu and, when button is set, the same action directly on the bar
    // too, so both places run one slot.
    const auto action = [this, functions](const char *name, const QString &text, bool button, auto slot) {
        QAction *a = functions->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        if (button)
            m_bar->addAction(a);
        return a;
    };
    action("actRefresh", QStringLiteral("Statistik auffrischen"), false, [this] { RefreshStatistic(); });
    action("actColors", QStringLiteral("Farben"), false, [this] { ChangeColors(); });
    action("actStyle", QStringLiteral("Style"), false, [this] { EditGridStyle(); });
    functions->addSeparator();
    action("actPrint", QStringLiteral("Print"), true, [this] { Print(false); });
    action("actPreview", QStringLiteral("Print Preview"), true, [this] { Print(true); });
    action("actPrintDesigner", QStringLiteral("Print Designer"), false, [this] { DesignPrint(); });
    action("actPageSetup", QStringLiteral("Page Setup"), false, [this] { PageSetup(); });
    action("actPrintStyles", QStringLiteral("Print Styles"), false, [this] { EditPrintStyles(); });
    layout->setMenuBar(m_bar);
    // One link for each grid; CurrentLink picks between them by the tab.
    m_statLink = TPrintLink::Open(QStringLiteral("AwardQSOPrintStyles.INI"));
    m_totalLink = TPrintLink::Open(QStringLiteral("AWDSelectPrintStyles.INI"));

    m_basePanel = new QWidget(this);
    m_basePanel->setObjectName(QStringLiteral("BasePanel"));
    auto *panel = new QVBoxLayout(m_basePanel);
    panel->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabBar(m_basePanel);
    m_tabs->setObjectName(QStringLiteral("TabControl"));
    m_tabs->addTab(QStringLiteral("Worked"));
    m_tabs->addTab(QStringLiteral("Needed"));
    m_tabs->addTab(QStringLiteral("Totals"));
    panel->addWidget(m_tabs);
    m_filterBar = new QLineEdit(m_basePanel);
    m_filterBar->setObjectName(QStringLiteral("FilterBar"));
    m_filterBar->setPlaceholderText(TranslateText(QStringLiteral("Filter")));
    m_filterBar->setClearButtonEnabled(true);
    panel->addWidget(m_filterBar);

    m_statGrid = new QTableView(m_basePanel);
    m_statGrid->setObjectName(QStringLiteral("StatGrid"));
    m_statGrid->setHorizontalHeader(new TBandedHeader(m_statGrid));
    m_statGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_statGrid->verticalHeader()->setVisible(false);
    m_statModel = new TStatRepModel(this);
    m_statModel->Report = m_report;
    m_filter = new TStatRowFilter(this);
    m_filter->Report = m_report;
    m_filter->BandIDs = m_bandIDs;
    m_filter->ModeIDs = m_modeIDs;
    // The filter gets its report and groups before its source, so no row is judged without them.
    m_filter->setSourceModel(m_statModel);
    m_statGrid->setModel(m_filter);
    // Surrounding blanks do not count: " dl " filters by "dl", and blanks alone show the
    // unfiltered rows.
    connect(m_filterBar, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter->FilterText = text.trimmed();
        m_filter->Refilter();
    });
    connect(m_statGrid, &QTableView::doubleClicked, this, &TStatisticWinForm::ShowCellQSOs);
    panel->addWidget(m_statGrid);

    m_totalGrid = new QTableView(m_basePanel);
    m_totalGrid->setObjectName(QStringLiteral("TotalGrid"));
    m_totalGrid->setHorizontalHeader(new TBandedHeader(m_totalGrid));
    m_totalGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_totalGrid->verticalHeader()->setVisible(false);
    m_totalModel = new TStatTotalModel(this);
    m_totalModel->Report = m_report;
    m_totalGrid->setModel(m_totalModel);
    panel->addWidget(m_totalGrid);
    layout->addWidget(m_basePanel);

    // The report may go before the window does. The pointers are cleared inside a reset, so the
    // views drop their old indexes and find no rows or empty cells instead of reading a destroyed
    // object.
    connect(m_report, &QObject::destroyed, this, [this] {
        m_statModel->BeginReset();
        m_totalModel->BeginReset();
        m_statModel->Report = nullptr;
        m_filter->Report = nullptr;
        m_totalModel->Report = nullptr;
        m_totalModel->EndReset();
        m_statModel->EndReset();
    });
    // Opens the resets that the Changed handler closes, so the two signals must come in pairs;
    // between them the views must not rely on the old rows.
    connect(m_report, &TInMemoryStatisticReport::AboutToChange, this, [this] {
        m_statModel->BeginReset();
        m_totalModel->BeginReset();
    });
    connect(m_report, &TInMemoryStatisticReport::Changed, this, [this] {
        m_totalModel->EndReset();
        m_statModel->EndReset();
        // Needed states may have changed with the new figures, so rows can move between the tabs
        // Worked and Needed.
        m_filter->Refilter();
    });

    // The grids' popup menu offers the window's commands.
    for (QTableView *grid : {m_statGrid, m_totalGrid}) {
        // With this policy a grid shows its own actions as the pop-up menu. The menu's actions are
        // copied over once, so a command added to it after this loop would be missing there.
        grid->setContextMenuPolicy(Qt::ActionsContextMenu);
        grid->addActions(functions->actions());
    }

    // The grids' own style sheets, as the operator last kept them.
    LoadGridViewStyle(m_statGrid, QStringLiteral("StatisticView"), QStringLiteral("StatisticView"));
    // Both grids start from the same predefined sheet, but each keeps its style under a caption of
    // its own.
    LoadGridViewStyle(m_totalGrid, QStringLiteral("StatisticTotal"), QStringLiteral("StatisticView"));

    BuildTotalGrid();
    BuildStatusGrid();
    connect(m_tabs, &QTabBar::currentChanged, this, &TStatisticWinForm::TabChanged);
    m_tabs->setCurrentIndex(0);
    // Called by hand because tab 0 became current when it was added: setCurrentIndex(0) changes
    // nothing and sends no signal, and the totals grid would stay visible below the other.
    TabChanged(0);

    setWindowTitle(TranslateText(QStringLiteral("Statistic")) + QStringLiteral(": ") + m_report->StatName);
    resize(640, 420);
    Loaded();
    if (standAlone)
        m_settings->RestoreWindowPos(this);
}

TStatisticWinForm::~TStatisticWinForm()
{
    // The models are children and go only after this body has run, so they lose the report before
    // it is released.
    m_statModel->Report = nullptr;
    m_filter->Report = nullptr;
    m_totalModel->Report = nullptr;
    if (m_report)
        m_report->Release();
}

// Rows are the band groups plus the sum row, columns are each mode group with its counts. Two
// modes give 4 number columns, or 10 for an award, whose selected, submitted and accepted counts
// come on top of worked and confirmed.
void TStatisticWinForm::BuildTotalGrid()
{
    m_totalModel->Rows.clear();
    for (const Group &band : Groups(m_definition, true))
        m_totalModel->Rows.push_back({band.name, band.id});
    const qint32 sumRow = m_report ? m_report->ColumnCount : 0;
    m_totalModel->SumRowID = sumRow;
    m_totalModel->Rows.push_back({TranslateText(QStringLiteral("Total all Bands")), sumRow});
    m_totalModel->Columns.clear();
    std::vector<std::pair<int, QString>> tiers = {
        {TStatTotalKind::Worked, TranslateText(QStringLiteral("Worked"))},
        {TStatTotalKind::Confirmed, TranslateText(QStringLiteral("Confirmed"))}};
    if (m_isAward) {
        tiers.emplace_back(TStatTotalKind::Selected, TranslateText(QStringLiteral("Sel.Award")));
        tiers.emplace_back(TStatTotalKind::Submitted, TranslateText(QStringLiteral("Submitted")));
        tiers.emplace_back(TStatTotalKind::Accepted, TranslateText(QStringLiteral("Accepted")));
    }
    for (const Group &mode : Groups(m_definition, false))
        for (const auto &[tier, caption] : tiers)
            m_totalModel->Columns.push_back({mode.id, tier, mode.name, caption});
    m_totalModel->Rebuild();
    // Starts at 1 because column 0 holds the band names. A heading 50 pixels wide gives 58, one of
    // 20 gives the minimum of 40.
    for (int column = 1; column < m_totalModel->columnCount(); ++column)
        m_totalGrid->setColumnWidth(column,
                                    std::max(40, m_totalGrid->fontMetrics().horizontalAdvance(
                                                     m_totalModel->Columns[size_t(column - 1)].inner) +
                                                     8));
}

// The definition decides whether bands or modes form the upper heading line. Bands 80m and 40m
// with modes CW and SSB give 80m/CW, 80m/SSB, 40m/CW, 40m/SSB, or CW/80m, CW/40m, SSB/80m,
// SSB/40m. In both layouts the first id stored is the band's and the second the mode's, so cell
// lookups need not know the layout.
void TStatisticWinForm::BuildStatusGrid()
{
    const std::vector<Group> bands = Groups(m_definition, true);
    const std::vector<Group> modes = Groups(m_definition, false);
    const bool bandOuter = m_definition.IsBandMode();
    m_statModel->Columns.clear();
    for (const Group &outer : bandOuter ? bands : modes)
        for (const Group &inner : bandOuter ? modes : bands)
            m_statModel->Columns.push_back(
                {bandOuter ? outer.id : inner.id, bandOuter ? inner.id : outer.id, outer.name, inner.name});
    m_statModel->UseText = m_useText;
    m_statModel->Rebuild();
    // A column is never narrower than its heading ("160m" cut to "60r" says nothing).
    const int width = std::max(15, int(ViewProperties().ColWidth));
    const QFontMetrics heading = m_statGrid->horizontalHeader()->fontMetrics();
    for (int column = 2; column < m_statModel->columnCount(); ++column)
        m_statGrid->setColumnWidth(
            column,
            std::max(width, heading.horizontalAdvance(m_statModel->Columns[size_t(column - 2)].inner) + 12));
}

// The numbers follow the order in which the constructor adds the tabs: 0 worked, 1 needed, 2
// totals. Going to the totals leaves the filter as it was, since its grid is hidden then.
void TStatisticWinForm::TabChanged(int tab)
{
    const bool totals = tab == 2;
    if (!totals) {
        m_filter->ShowNeeded = tab == 1;
        m_filter->Refilter();
    }
    m_statGrid->setVisible(!totals);
    m_filterBar->setVisible(!totals);
    m_totalGrid->setVisible(totals);
}

QTableView *TStatisticWinForm::CurrentGrid() const
{
    return m_tabs->currentIndex() == 2 ? m_totalGrid : m_statGrid;
}

// Returns a reference, so the designer and the page setup work on the window's link itself and not
// on a copy.
TPrintLink &TStatisticWinForm::CurrentLink()
{
    return m_tabs->currentIndex() == 2 ? m_totalLink : m_statLink;
}

void TStatisticWinForm::Recalculate()
{
    RefreshStatistic();
}

// Nothing is redrawn here: the report's signals reset the models. An exception is only logged, and
// the window stays open.
void TStatisticWinForm::RefreshStatistic()
{
    if (!m_report)
        return;
    // The calculation shows its status text and the wait cursor itself.
    try {
        m_report->Calculate(); // the grids of every window on the report follow its signals
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "statistic not recalculated:" << e.what();
    }
}

// Runs the refresh after Cancel as well; it then finds the mode unchanged and merely repaints.
void TStatisticWinForm::ChangeColors()
{
    ShowStatisticColorDialog();
    RefreshDisplayMode();
}

void TStatisticWinForm::RefreshDisplayMode()
{
    // Same mode: the models fetch texts, images and colours at paint time, so a repaint shows new
    // ones. Only a switch between text and images needs the columns rebuilt.
    if (ViewProperties().UseText == m_useText) {
        m_statGrid->viewport()->update();
        return;
    }
    // Read before the rebuild, which resets the model and sets widths for the status columns only;
    // put back below so that the operator's widths of key and description survive.
    const int keyWidth = m_statGrid->columnWidth(0);
    const int descriptionWidth = m_statGrid->columnWidth(1);
    m_useText = ViewProperties().UseText;
    BuildTotalGrid();
    BuildStatusGrid();
    m_statGrid->setColumnWidth(0, keyWidth);
    m_statGrid->setColumnWidth(1, descriptionWidth);
}

// Prints what the grid shows: the status grid's model is the row filter, so only the rows of the
// current tab that match the filter text go out. The result is that of PrintGrid, and Print takes
// 0 as nothing printed.
int TStatisticWinForm::PrintTab(QPagedPaintDevice &device, const TPrintPreset &preset)
{
    const bool totals = m_tabs->currentIndex() == 2;
    QTableView *grid = CurrentGrid();
    TGridPrintOptions options;
    // A hidden column gets the width 0 rather than being left out, so the entries stay in step
    // with the column numbers.
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        options.ColumnWidths.push_back(grid->isColumnHidden(column) ? 0 : grid->columnWidth(column));
    // Status cells print their property text; in its colours only when the operator asks for them.
    options.CellColors = !totals && m_useText && ViewProperties().UseColor;
    return PrintGrid(*grid->model(), device, preset, options);
}

// Prints without asking, with the page and style the link has in effect.
int TStatisticWinForm::PrintCurrentTab(QPagedPaintDevice &device)
{
    return PrintTab(device, CurrentLink().Effective());
}

void TStatisticWinForm::Print(bool preview)
{
    // A copy, so paper and orientation chosen for this print do not change the link.
    TPrintPreset preset = CurrentLink().Effective();
    QPrinter printer(QPrinter::HighResolution);
    // Set before either dialog is created, so both open with the preset's paper and orientation.
    printer.setPageLayout(preset.Page.Layout());
    if (preview) {
        QPrintPreviewDialog dialog(&printer, this);
        dialog.setObjectName(QStringLiteral("PrintPreview"));
        // The preview asks again whenever its page changes, and each request starts from the
        // unchanged preset with the page it shows now. Capturing the preset by reference works
        // because the modal dialog ends before this method does.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this, &preset](QPrinter *target) {
            TPrintPreset shown = preset;
            shown.Page.PaperSize = target->pageLayout().pageSize().id();
            shown.Page.Orientation = target->pageLayout().orientation();
            PrintTab(*target, shown);
        });
        ExecModalDialog(dialog);
        return;
    }
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return;
    // The operator's choice of paper and orientation in the dialog wins.
    const QPageLayout taken = printer.pageLayout();
    // The id Custom names no particular size, so the preset keeps its own paper then; the
    // orientation is taken in either case.
    if (taken.pageSize().id() != QPageSize::Custom)
        preset.Page.PaperSize = taken.pageSize().id();
    preset.Page.Orientation = taken.orientation();
    if (PrintTab(printer, preset) == 0)
        qCWarning(lcStats) << "the statistic was not printed on" << printer.printerName();
}

void TStatisticWinForm::EditGridStyle()
{
    EditViewStyle(CurrentGrid());
}

// Starts from the predefined banded sheet of the given caption, or from the grid's present look
// when the name is empty or unknown. The sheet is renamed before the stored styles are read, so
// two grids sharing one template keep separate captions.
void LoadGridViewStyle(QAbstractItemView *grid, const QString &caption, const QString &predefinedSheet)
{
    tnk::grid::TStyleRepository kept;
    for (const tnk::grid::TStyleSheet &sheet : tnk::grid::PredefinedStyleSheets().Sheets)
        if (!predefinedSheet.isEmpty() && sheet.Caption == predefinedSheet &&
            sheet.Kind == tnk::grid::TSheetKind::BandedTable)
            kept.Sheets << sheet;
    // Ensures at least one sheet, which front() below needs.
    if (kept.Sheets.isEmpty())
        kept.Sheets << tnk::grid::StyleSheetFromView(grid, tnk::grid::TSheetKind::BandedTable);
    kept.Sheets.front().Caption = caption;
    // A failed read is logged only; the grid still gets a sheet.
    try {
        LoadViewStyles(kept, tnk::grid::TSheetKind::BandedTable);
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "grid styles not read:" << e.what();
    }
    tnk::grid::SetViewStyleSheet(grid, kept.Sheets.front());
}

// Lets the operator edit the view's style, then reads the sheet back from the view and saves it. A
// view without a sheet saves nothing. A failed save is shown, as the operator would otherwise
// believe the change was kept.
void EditViewStyle(QAbstractItemView *grid)
{
    ShowStylesHandler(grid);
    if (const tnk::grid::TStyleSheet *sheet = tnk::grid::ViewStyleSheet(grid)) {
        tnk::grid::TStyleRepository kept;
        kept.Sheets << *sheet;
        try {
            SaveViewStyles(kept);
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
        }
    }
}

void TStatisticWinForm::DesignPrint()
{
    ShowPrintDesigner(CurrentLink(), this);
}

void TStatisticWinForm::PageSetup()
{
    ShowLinkPageSetup(CurrentLink(), this);
}

void TStatisticWinForm::EditPrintStyles()
{
    ShowPrintPresetDialog(this);
}

// The clicked index belongs to the filtered rows, while keys and columns are counted in the source
// model: the first row shown may be source row 7. Columns 0 and 1 stand for no band or mode and
// are ignored; column 5 leads to Columns[3].
void TStatisticWinForm::ShowCellQSOs(const QModelIndex &index)
{
    if (!index.isValid() || !m_report)
        return;
    const QModelIndex source = m_filter->mapToSource(index);
    if (source.column() < 2)
        return;
    const TStatRepModel::Column &c = m_statModel->Columns.at(size_t(source.column() - 2));
    const QString key = m_report->KeyText(source.row());
    m_report->BuildCellQSOSelect(m_cellSQL, c.bandGroup, key, c.modeGroup);
    // The three texts go in by one arg call, so a key that itself contains "%2" is not replaced
    // again.
    const QString title = QStringLiteral("%1, Band=%2,Mode=%3")
                              .arg(key, GetBandList().GroupNameOfRepID(c.bandGroup),
                                   GetModeList().GroupNameOfRepID(c.modeGroup));
    StatsSeam().ShowCellQSOList(m_cellSQL, title);
}

// Only sets the values, for example "Name,5,STD" for the report; closeEvent writes them to the
// file. The definition is stored even without a report, the statistic only with one.
void TStatisticWinForm::StoreProperties()
{
    m_settings->SetValue(QStringLiteral("Report"),
                         m_definition.Name + u',' + QString::number(m_definition.RepID) + u',' +
                             (m_definition.IsStandard ? QStringLiteral("STD") : QStringLiteral("PRIV")));
    if (!m_report)
        return;
    m_settings->SetValue(QStringLiteral("Statistic"),
                         m_report->StatName + u',' + QString::number(m_report->StatID));
}

void TStatisticWinForm::closeEvent(QCloseEvent *event)
{
    // The values must be set before WriteIni, or the file would keep those of the last time.
    StoreProperties();
    m_settings->WriteIni();
    TChildForm::closeEvent(event);
}

// The colours may have been changed from another window meanwhile, so this one catches up when it
// is activated.
void TStatisticWinForm::ActivationStep()
{
    RefreshDisplayMode();
}

// ---- entry points ----------------------------------------------------------------------------------

void OpenStatisticWinForm(const QString &section)
{
    // The constructor takes no report but reads CurrentReport, so loading comes first; when it
    // fails or finds none, no window opens.
    if (!LoadWindowStatisticReport(MainConnection(), SettingsIni(), section))
        return;
    TStatisticWinForm *form = nullptr;
    try {
        form = new TStatisticWinForm(true);
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "statistic window not created:" << e.what();
        ShowInfoMessage(TranslateText(QStringLiteral("TkCreatWnd")));
        return;
    }
    // Nobody deletes the window by hand: closing it runs the destructor, which releases the
    // report.
    form->setAttribute(Qt::WA_DeleteOnClose);
    ShowAsMdiChild(form);
}

// Overwrites the shared CurrentReport to hand the definition to the constructor. The window comes
// without parent, saved position or deletion on close, all of which are left to the caller, as is
// an exception from the constructor.
TStatisticWinForm *CreateAwardStatisticWindow(const TStatisticReportRecord &definition)
{
    GetStatisticDataModule(SettingsIni()).CurrentReport.Assign(&definition);
    return new TStatisticWinForm(false);
}

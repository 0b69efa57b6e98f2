/*
 * Shows one statistic report as a grid of key statuses, band groups against mode groups, with the
 * held QSO's cell marked. The constructor builds the controls and creates an empty report list;
 * the load step fills that list, lays out the table and hands ownership to the quick-view
 * controller, while form and model go on using plain pointers to it. From then on every key comes
 * through ShowKey, which evaluates it inside the report, and the model reads each cell's status
 * back from there when it paints. The data module's CurrentReport is the shared input: it must
 * name the wanted statistic before a window is created or its report loaded.
 */
#include "stats/ui/quick_view_window.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/db/data_module.h"
#include "core/seams/stats_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_pos.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "stats/in_memory_statistics.h"
#include "stats/logging.h"
#include "stats/report_list.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/ui/status_cells.h"
#include "stats/ui/status_colors_dialog.h"

#include "platform/grid/widgets/tnk_col_head.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using tnk::S;

// Names from a statistic definition become part of the description statement: only plain names pass.
bool PlainName(const QString &name)
{
    // The name must start with a letter or underscore and go on with letters, digits or
    // underscores. P_DXCC passes; an empty name, 1X or A B does not.
    static const QRegularExpression plain(S("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

} // namespace

// ---- model -----------------------------------------------------------------------------------------

int TQuickViewModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no children. Without a report the grid is empty,
    // which lets the window exist before its report is loaded.
    return parent.isValid() || !Report ? 0 : int(Report->InnerList().size());
}

int TQuickViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !Report ? 0 : int(Report->OuterList().size());
}

void TQuickViewModel::Repaint()
{
    // An empty table has no last cell: the bottom right index would be built from row or column
    // -1.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant TQuickViewModel::data(const QModelIndex &index, int role) const
{
    if (!Report || !index.isValid())
        return {};
    // The report counts rows and columns from 1, the view from 0. View cell (0, 0) is therefore
    // status cell (1, 1), and CurrentRow and CurrentColumn use the report's counting as well.
    int status = Report->KeyCellStatus(index.row() + 1, index.column() + 1);
    // A cell without a status is displayed as status 2, both in its character and in its colours.
    if (status == 0)
        status = 2;
    switch (role) {
    case Qt::DisplayRole:
        return QuickStatusChar(status);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        if (!Colors)
            return {};
        const bool current = index.row() + 1 == CurrentRow && index.column() + 1 == CurrentColumn;
        // Statuses 1 to 4 have colour pairs of their own. Pair 5 is kept for the marked cell, so
        // an unmarked cell with a higher status falls back to the view's default colours. A marked
        // cell of status 3 still shows the character for 3, but in pair 5.
        if (!current && status > 4)
            return {};
        const int pair = current ? 5 : status;
        return role == Qt::BackgroundRole ? StatusBackground(*Colors, pair) : StatusFont(*Colors, pair);
    }
    default:
        return {};
    }
}

QVariant TQuickViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !Report)
        return {};
    const TStatGroupList &groups = orientation == Qt::Horizontal ? Report->OuterList() : Report->InnerList();
    return section >= 0 && section < int(groups.size()) ? QVariant(groups[size_t(section)].name) : QVariant();
}

// ---- window ----------------------------------------------------------------------------------------

TQuickViewForm::TQuickViewForm(const QString &windowName, QWidget *parent) : TTNKBaseForm(parent)
{
    // CurrentReport is shared by all quick views, so the names are copied here, cut to 40
    // characters. The statistic name is needed at once, to choose the settings section before
    // ReadIni runs.
    setObjectName(S("TQuickViewForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetCapabilities(128);
    const TStatisticReportRecord &record = GetStatisticDataModule(SettingsIni()).CurrentReport;
    m_statName = record.CurrentStatName.left(40);
    m_reportName = record.Name.left(40);

    m_ini = new TFormINI(this);
    m_ini->SetGroup(S("QUICKVIEW"));
    // Opened without a name, it reads the section of its statistic, where it writes once loaded.
    m_ini->SetSection(windowName == QLatin1String("Default") && !m_statName.isEmpty() ? m_statName
                                                                                      : windowName);
    m_ini->ReadIni();
    SetFormINI(m_ini);
    m_ini->ReadStatisticColors(m_colors, S("QUICKVIEW"));
    // Zero counts as not set and gets the default; any other stored value is kept.
    if (m_colors.NewBackground == 0)
        m_colors.NewBackground = 0x00FFFF;

    m_keyLabel = new QLabel(this);
    m_keyLabel->setObjectName(S("LKey"));
    QFont bold = m_keyLabel->font();
    bold.setBold(true);
    m_keyLabel->setFont(bold);
    m_table = new QTableView(this);
    m_table->setObjectName(S("QuickViewGrid"));
    m_table->setHorizontalHeader(new tnk::grid::TTNKColHead(m_table));
    m_table->setToolTip(TranslateText(S("Doppel-Klick um QSO's anzuzeigen")));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_model = new TQuickViewModel(this);
    // The model keeps a pointer to the form's own colours, so a changed colour needs only a
    // repaint.
    m_model->Colors = &m_colors;
    m_table->setModel(m_model);
    connect(m_table, &QTableView::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu(m_table->viewport()->mapToGlobal(pos)); });
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // Status 2 asks for the needed QSOs (-1) and status 4 for the confirmed ones (1). Every
        // other status, and a window without a report, passes 0.
        const int status = m_report ? m_report->KeyCellStatus(index.row() + 1, index.column() + 1) : 0;
        ShowCellQSOs(index, status == 2 ? -1 : (status == 4 ? 1 : 0));
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    layout->addWidget(m_keyLabel);
    layout->addWidget(m_table, 1);

    // The form owns the list only until it registers. m_report is the plain pointer to the same
    // object and stays in use after ownership has moved on.
    m_ownReport = std::make_unique<TStatReportList>();
    m_report = m_ownReport.get();
    m_ini->RestoreWindowPos(this);
    // This can only be asked after RestoreWindowPos. The answer keeps the first layout from
    // resizing the window.
    m_placeRestored = HasRestoredPlace(this);
    tnk::messages::post(this, MsgProgramCommand, 2, 0);
}

TQuickViewForm::~TQuickViewForm()
{
    // The model is a child object and is destroyed only with the base class, after this body and
    // after the members. Its pointer is cleared first so that it never refers to a report that has
    // already been released.
    m_model->Report = nullptr;
    GetStQuickViewController().UnregisterView(this);
}

void TQuickViewForm::LoadReport()
{
    // Everything is taken from the shared CurrentReport, and the list needs its statistic and its
    // report before it is filled. Exceptions go to the caller. Clearing m_lastKey makes the next
    // ShowKey look up the description again, even for an unchanged key.
    const TStatisticReportRecord &record = GetStatisticDataModule(SettingsIni()).CurrentReport;
    m_report->SetStatistic(MainConnection(), record.CurrentStatID, record.CurrentStatName);
    m_report->SetReport(MainConnection(), record);
    TStatisticDataModule::FillReportList(MainConnection(), m_report, ProgramValues().MainWindowHandle);
    m_descSQL.clear();
    m_lastKey.clear();
    m_description.clear();
    if (!m_report->DescTable.isEmpty()) {
        // Table and field names cannot be bound as parameters, so they are checked and joined into
        // the text, while the key itself is bound as :Key. Field NAME, table T and key ID give
        // "select NAME from T where ID= :Key". If one name fails, m_descSQL stays empty and
        // ShowKey skips the lookup.
        if (PlainName(m_report->DescField) && PlainName(m_report->DescTable) && PlainName(m_report->DescKey))
            m_descSQL = S(" select ") + m_report->DescField + S(" from ") + m_report->DescTable +
                        S(" where ") + m_report->DescKey + S("= :Key");
        else
            qCWarning(lcStats) << "quick view: no descriptions from" << m_report->DescTable;
    }
}

void TQuickViewForm::DeferredInit()
{
    if (!m_report) {
        close();
        return;
    }
    try {
        LoadReport();
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "quick view not loaded:" << e.what();
        close();
        return;
    }
    // The layout comes before the registration because ShowKey ignores every key until LayoutTable
    // has set m_ready.
    LayoutTable();
    setWindowTitle(m_report->StatName + u' ' + TranslateText(S("QuickView")));
    if (m_ownReport) {
        // Ownership passes to the controller here. m_ownReport is empty afterwards, so the block
        // runs once at most.
        GetStQuickViewController().RegisterView(GetSTCheck(MainConnection()), this, std::move(m_ownReport));
        if (!GetStQuickViewController().ItemOfWindow(this)) {
            // The controller did not take it: its statistic is gone.
            close();
            return;
        }
    }
    m_ini->SetSection(m_report->StatName);
}

void TQuickViewForm::LayoutTable()
{
    // ShowKey returns at once while this is false, so no key is evaluated against a half-built
    // table.
    m_ready = false;
    m_model->Report = m_report;
    m_model->Reset();
    const QFontMetrics metrics(m_table->font());
    int widestGroup = 0;
    int highestGroup = metrics.height();
    for (const TStatGroup &g : m_report->OuterList())
        widestGroup = std::max(widestGroup, metrics.horizontalAdvance(g.name));
    int widestInner = 0;
    for (const TStatGroup &g : m_report->InnerList())
        widestInner = std::max(widestInner, metrics.horizontalAdvance(g.name));
    // The column width comes from the text height and the header height from the longest name,
    // which leaves room for headings that run vertically. Wide band names thus make the header
    // taller, not the columns wider.
    const int columnWidth = std::max(highestGroup, metrics.height()) + 6;
    m_table->horizontalHeader()->setMinimumSectionSize(1);
    m_table->horizontalHeader()->setDefaultSectionSize(columnWidth);
    m_table->horizontalHeader()->setFixedHeight(widestGroup + 12);
    m_table->verticalHeader()->setFixedWidth(widestInner + 12);
    m_table->verticalHeader()->setDefaultSectionSize(metrics.height() + 4);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setMinimumSize(1, 1); // a scroll area's own minimum would outgrow a one-row table
    const int columns = int(m_report->OuterList().size());
    const int rows = int(m_report->InnerList().size());
    // With a font height of 16, inner names up to 40 wide, group names up to 30, ten columns and
    // five rows, a column is 22 wide. The width is 40 + 12 + 10 * 24 + 4 = 296. With a key label
    // 16 high, the height is 22 * 5 + 30 + 12 + 16 + 6 = 174. Two columns would give only 104, so
    // the minimum of 120 applies.
    const int width = widestInner + 12 + columns * (columnWidth + 2) + 4;
    const int height = (metrics.height() + 6) * rows + widestGroup + 12 + m_keyLabel->sizeHint().height() + 6;
    const QSize client(std::max(width, 120), height);
    layout()->activate(); // the window's minimum follows the table's before it is sized
    // Reopened, it keeps the size it was left at; a new layout of the table fits the window to it.
    if (!m_placeRestored) {
        // a frame of the main window keeps the size it opened with unless told
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->resize(client + (sub->size() - size()));
        // The frame comes first because its border is the difference between the two old sizes. A
        // 310 x 200 frame around a 300 x 170 form adds 10 x 30, so a client of 296 x 174 needs a
        // frame of 306 x 204.
        resize(client);
    }
    // The restored size is respected once. Later layouts, after a refresh or a change of report,
    // fit the window to the table.
    m_placeRestored = false;
    m_ready = true;
}

void TQuickViewForm::ShowKey(const QString &key, qint32 bandID, qint32 modeID)
{
    if (!m_ready || !m_report)
        return;
    const QString cut = key.left(40);
    // The key is evaluated before the repaint because the cells read their status from the report.
    // Only the part of the key that the report uses is shown and looked up.
    m_report->EvaluateKey(cut);
    m_shownKey = m_report->KeyPart(cut).left(20);
    m_bandID = bandID;
    m_modeID = modeID;
    m_model->CurrentColumn = m_report->FindGroupColumn(bandID, modeID);
    m_model->CurrentRow = m_report->FindGroupRow(bandID, modeID);
    // The description is fetched only when the key part changes, so a mere change of band costs no
    // query. m_lastKey is set before the query runs, and a key that has no description or whose
    // lookup failed is not asked for again until the report is reloaded.
    if (m_shownKey != m_lastKey && !m_descSQL.isEmpty()) {
        m_lastKey = m_shownKey;
        m_description.clear();
        ++m_lookups;
        try {
            tnk::jet::Query q = MainConnection().OpenQuery(m_descSQL, {{S("Key"), m_shownKey}});
            if (q.next())
                m_description = q.value(0).toString().left(40);
        } catch (const std::exception &e) {
            // A key without description shows the key alone.
            qCDebug(lcStats) << "quick view description:" << e.what();
        }
    }
    m_keyLabel->setText(KeyText());
    m_model->Repaint();
}

QString TQuickViewForm::KeyText() const
{
    QString text = m_shownKey;
    if (!m_description.isEmpty())
        text += u'=' + m_description;
    // Key AB with the description Name, while the check holds CALL, reads "AB=Name    (CALL)".
    // Without a description the equals sign is left out too.
    text += S("    (") + GetSTCheck(MainConnection()).Call() + u')';
    return text;
}

QString TQuickViewForm::KeyPattern() const
{
    // The shown key may be just a section of the field, so the pattern also needs the position and
    // length of that section.
    return m_report ? StatKeyPattern(m_shownKey, m_report->KeyStart, m_report->KeyLength) : m_shownKey;
}

void TQuickViewForm::ShowCellQSOs(const QModelIndex &index, int kind)
{
    if (!m_report || !index.isValid())
        return;
    QString table;
    TSTCheck &check = GetSTCheck(MainConnection());
    // Only statistics of type V pass a table name. FindStatByID has to succeed first, because
    // StatTable takes no argument and answers for the statistic found.
    if (m_report->StatType == u'V' && check.FindStatByID(m_report->StatID) >= 0)
        table = check.StatTable();
    const QString outer = m_model->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
    const QString inner = m_model->headerData(index.row(), Qt::Vertical, Qt::DisplayRole).toString();
    // Orientation 1 has the bands across and the modes down; otherwise they change places. Column
    // 20m and row CW give band 20m and mode CW under orientation 1. The group names are then
    // resolved to the IDs of their members.
    const bool bandMode = m_report->Orientation() == 1;
    const QString band = (bandMode ? outer : inner).left(20);
    const QString mode = (bandMode ? inner : outer).left(20);
    const QString title =
        (m_report->StatName + S(": ") + m_shownKey + S(", ") + band + S(", ") + mode).left(106);
    StatsSeam().ShowStatCellQSOs(table, *m_report, KeyPattern(), kind, title,
                                 GetModeList().GroupMemberIDsByName(mode),
                                 GetBandList().GroupMemberIDsByName(band));
}

void TQuickViewForm::RefreshValues()
{
    if (!m_report)
        return;
    try {
        // Only the values are read again; statistic, report and description statement stay. If
        // that fails, the error is logged and the table is still laid out and the last key shown
        // again.
        TStatisticDataModule::FillReportList(MainConnection(), m_report, ProgramValues().MainWindowHandle);
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "quick view not refreshed:" << e.what();
    }
    LayoutTable();
    ShowKey(m_shownKey, m_bandID, m_modeID);
}

void TQuickViewForm::ChangeReport()
{
    if (!m_report)
        return;
    // Another window may have left its own statistic in the shared record, so this window's
    // statistic is put back before the selection opens. LoadReport then reads whatever the record
    // holds.
    GetStatisticDataModule(SettingsIni()).CurrentReport.CurrentStatID = m_report->StatID;
    StatsSeam().ShowStatRepSelection(0);
    try {
        LoadReport();
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "quick view not loaded:" << e.what();
    }
    LayoutTable();
    setWindowTitle(m_report->StatName + u' ' + TranslateText(S("QuickView")));
    // The controller's entry has to follow the new report, since field changes are matched by its
    // Field and StatID. The emptied LastKey lets the next non-empty key through the check for
    // unchanged values.
    if (TStQuickViewWindowItem *item = GetStQuickViewController().ItemOfWindow(this)) {
        item->StatID = m_report->StatID;
        item->Field = m_report->KeyField;
        item->LastKey.clear();
    }
    ShowKey(m_shownKey, m_bandID, m_modeID);
}

void TQuickViewForm::ChangeColors()
{
    if (EditStatusColors(m_colors, 1, this))
        m_model->Repaint();
}

void TQuickViewForm::PopupMenu(const QPoint &globalPos)
{
    QMenu menu(this);
    menu.addAction(TranslateText(S("&Farben")), this, &TQuickViewForm::ChangeColors)
        ->setObjectName(S("ColorMnu"));
    menu.addAction(TranslateText(S("Statistikwerte auffrischen")), this, &TQuickViewForm::RefreshValues)
        ->setObjectName(S("RefreshMnu"));
    menu.addAction(TranslateText(S("Layout ändern")), this, &TQuickViewForm::ChangeReport)
        ->setObjectName(S("ChangeRepMnu"));
    // With no current cell the index is invalid and ShowCellQSOs does nothing.
    menu.addAction(TranslateText(S("Alle QSO's für ausgewählte Zelle anzeigen")), this,
                   [this] { ShowCellQSOs(m_table->currentIndex(), 0); })
        ->setObjectName(S("AlleQSOsfrausgewhlteZelleanzeigen1"));
    menu.exec(globalPos);
}

void TQuickViewForm::HandleMessage(tnk::messages::MessageEvent &message)
{
    if (message.message() == MsgActiveFormCommand && message.wParam() == 9) {
        // The menu opens near the middle of the window, at least 10 pixels from the corner. A
        // window of 300 x 174 gives (100, 75); one 100 wide gives x = 10.
        const int x = std::max(width() / 2 - 50, 10);
        const int y = std::max(height() / 2 - 12, 10);
        PopupMenu(mapToGlobal(QPoint(x, y)));
    }
}

void TQuickViewForm::StoreProperties()
{
    if (m_report) {
        // The values are stored as name and number, such as "Name,12", and the report with its
        // kind added, such as "Name,3,STD".
        m_ini->SetValue(S("Statistic"), m_report->StatName + u',' + QString::number(m_report->StatID));
        m_ini->SetValue(S("Report"), m_report->ReportName + u',' + QString::number(m_report->RepID) + u',' +
                                         (m_report->IsStandard ? S("STD") : S("PRIV")));
    }
    m_ini->WriteStatisticColors(m_colors, S("QUICKVIEW"));
}

void TQuickViewForm::closeEvent(QCloseEvent *event)
{
    try {
        // StoreProperties puts the values into m_ini and WriteIni writes them out, so the order
        // matters. A failure is logged and the window closes all the same.
        StoreProperties();
        m_ini->WriteIni();
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "quick view settings not written:" << e.what();
    }
    TTNKBaseForm::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------------

TQuickViewForm *CreateStatQuickView(const QString &windowName)
{
    try {
        auto *form = new TQuickViewForm(windowName.left(80));
        ShowAsMdiChild(form);
        return form;
    } catch (const std::exception &e) {
        // The operator sees no window and no message; the log keeps why.
        qCWarning(lcStats) << "quick view not created:" << e.what();
        return nullptr;
    }
}

void ShowQuickView(const QString &windowName)
{
    // This fills the shared CurrentReport, from which the statistic ID below and a new window's
    // constructor read. When it fails, nothing is opened.
    if (!LoadWindowStatisticReport(MainConnection(), SettingsIni(), windowName))
        return;
    const QString name = windowName == QLatin1String("Default") ? QString() : windowName;
    const qint32 statID = GetStatisticDataModule(SettingsIni()).CurrentReport.CurrentStatID;
    TStQuickViewController &views = GetStQuickViewController();
    for (int i = 0; i < views.Count(); ++i) {
        auto &item = static_cast<TStQuickViewWindowItem &>(views.Item(i));
        // There is one view per statistic, whatever name was asked for. An entry whose window is
        // already gone does not count.
        if (item.StatID == statID && item.Window) {
            BringWindowToFront(qobject_cast<QWidget *>(item.Window.data()));
            return;
        }
    }
    CreateStatQuickView(name.isEmpty() ? S("Default") : name);
}

void OpenStatQuickView(const QString &windowName)
{
    ShowQuickView(windowName.left(80));
}

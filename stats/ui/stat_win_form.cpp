/*
 * Shows a statistic report as a detail table and a totals table, each under a bar of group titles.
 * The two models hold no data: they ask the form, which reads its TStatReportList, and they stay
 * empty until the form is ready. DeferredInit takes over the data module's CurrentReport and calls
 * Rebuild, which fills the list, arranges the panes and measures the texts. New options or another
 * statistic run Rebuild again; a new font needs only MeasureReport. The form counts rows and
 * columns from 1, with 0 for the headings, while Qt's indexes start at 0.
 */
#include "stats/ui/stat_win_form.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/text_fields.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/db/data_module.h"
#include "core/seams/convert_seam.h"
#include "core/seams/stats_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/messages.h"
#include "core/widgets/pane_splitter.h"
#include "platform/grid/widgets/tnk_col_head.h"
#include "stats/in_memory_statistics.h"
#include "stats/logging.h"
#include "stats/report_list.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/ui/report_list_print.h"
#include "stats/ui/status_cells.h"
#include "stats/ui/status_colors_dialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using tnk::S;

constexpr int kSplitterHeight = 4;

// Sections are fixed because SizeTables computes the column widths and heading sizes from the
// report's texts; the user can't drag them.
QTableView *MakeTable(QWidget *parent, const char *name)
{
    auto *table = new QTableView(parent);
    table->setObjectName(S(name));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(19);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    return table;
}

} // namespace

// A saved height that would leave less than 30 pixels for the other pane is replaced by about half
// the space. With 500 to share, a saved 300 stays 300, but 480 exceeds 470 and becomes (500 - 3) /
// 2 = 248.
int StatPaneHeight(int clientHeight, int savedHeight)
{
    return savedHeight > clientHeight - 30 ? (clientHeight - 3) / 2 : savedHeight;
}

// ---- heading bar -------------------------------------------------------------------------------------

QSize TGroupHeaderBar::sizeHint() const
{
    return {100, fontMetrics().height() + 6};
}

// Draws the sections side by side from FirstWidth on, which leaves the space above the table's row
// headings free. FillHeadingBars supplies both, so this does no measuring of its own.
void TGroupHeaderBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    int x = FirstWidth;
    painter.setPen(palette().buttonText().color());
    for (const Section &s : Sections) {
        const QRect cell(x, 0, s.width, height());
        // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it is
        // made one pixel smaller to stay inside the cell.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.drawText(cell, Qt::AlignCenter, s.title);
        x += s.width;
    }
}

// ---- models ------------------------------------------------------------------------------------------

int TStatDetailModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no children. While the form is not ready the model
    // reports no rows, which keeps the view away from a list that is being refilled.
    return parent.isValid() || !m_form->Ready() ? 0 : m_form->Report().RowCount();
}

int TStatDetailModel::columnCount(const QModelIndex &parent) const
{
    // A negative cell count is raised to 0, as Qt expects a column count of at least zero.
    return parent.isValid() || !m_form->Ready() ? 0 : std::max(m_form->Report().CellCount(), 0);
}

QVariant TStatDetailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_form->Ready())
        return {};
    // From model index to the form's counting: the cell at index (0, 0) is row 1, column 1 of the
    // report.
    const int r = index.row() + 1;
    const int c = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return m_form->DetailText(r, c);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        // A status outside 1 to 3 takes the colours of status 4, so the colour lookup gets a value
        // from 1 to 4 whatever the report returns.
        int status = m_form->Report().CellStatus(r, c);
        if (status < 1 || status > 3)
            status = 4;
        return role == Qt::BackgroundRole ? StatusBackground(m_form->Colors(), status)
                                          : StatusFont(m_form->Colors(), status);
    }
    default:
        return {};
    }
}

QVariant TStatDetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_form->Ready())
        return {};
    // Headings come from the same DetailText as the cells: row 0 holds the column titles, column 0
    // the row titles.
    return orientation == Qt::Horizontal ? m_form->DetailText(0, section + 1)
                                         : m_form->DetailText(section + 1, 0);
}

int TStatTotalsModel::rowCount(const QModelIndex &parent) const
{
    // One row for each band group and a last one for the total over them.
    return parent.isValid() || !m_form->Ready() ? 0 : int(m_form->Report().BandGroups.size()) + 1;
}

int TStatTotalsModel::columnCount(const QModelIndex &parent) const
{
    // Each mode group takes two or three columns, and one more group holds the total. With 4 mode
    // groups and the needed counts shown that makes 3 * (4 + 1) = 15 columns.
    return parent.isValid() || !m_form->Ready()
               ? 0
               : m_form->TotalsPerGroup() * (int(m_form->Report().ModeGroups.size()) + 1);
}

QVariant TStatTotalsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_form->Ready())
        return {};
    if (role == Qt::DisplayRole)
        return m_form->TotalText(index.row() + 1, index.column() + 1);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TStatTotalsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_form->Ready())
        return {};
    return orientation == Qt::Horizontal ? m_form->TotalText(0, section + 1)
                                         : m_form->TotalText(section + 1, 0);
}

// ---- options dialog ------------------------------------------------------------------------------------

TStatWinOptDlg::TStatWinOptDlg(qint32 layout, const QString &qthIDs, QWidget *parent)
    : TTNKDialogForm(parent), m_layout(layout)
{
    // The dialog works on its own copy of the layout bits, changed at each click. The caller reads
    // Layout() and QTHs() after acceptance, so a cancelled dialog leaves the report as it was.
    setObjectName(S("StatWinOptDlg"));
    setWindowTitle(S("Ansicht Optionen"));
    auto *order = new QGroupBox(this);
    m_bandMode = new QRadioButton(S("Band / Mode"), order);
    m_bandMode->setObjectName(S("BandModeRB"));
    m_modeBand = new QRadioButton(S("Mode / Band"), order);
    m_modeBand->setObjectName(S("ModeBandRB"));
    auto *orderLayout = new QVBoxLayout(order);
    orderLayout->addWidget(m_bandMode);
    orderLayout->addWidget(m_modeBand);
    (layout & 1 ? m_bandMode : m_modeBand)->setChecked(true);
    // Bits 1 and 2 exclude each other, so choosing one order sets its bit and clears the other's.
    // The remaining bits are kept.
    connect(m_bandMode, &QRadioButton::clicked, this, [this] { m_layout = (m_layout | 1) & ~2; });
    connect(m_modeBand, &QRadioButton::clicked, this, [this] { m_layout = (m_layout & ~1) | 2; });

    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->addWidget(order);
    struct BoxDef {
        const char *name;
        const char *caption;
        qint32 bit;
    };
    const BoxDef boxes[] = {
        {"DetailCB", "Detail-Tabelle anzeigen", 4},         {"TotalCB", "Total-Tabelle anzeigen", 8},
        {"DeletedCB", "Gelöschte (deleted)  anzeigen", 32}, {"DescriptionCB", "Beschreibungen anzeigen", 16},
        {"NeededCB", "Benötigte (needed) anzeigen", 128},   {"NeededOnlyCB", "nur benötigte", 64}};
    for (const BoxDef &def : boxes) {
        auto *box = new QCheckBox(S(def.caption), this);
        box->setObjectName(S(def.name));
        box->setChecked(layout & def.bit);
        // Copied out of the loop's table because the lambda runs long after the constructor's
        // local array is gone.
        const qint32 bit = def.bit;
        connect(box, &QCheckBox::clicked, this, [this, box, bit] { Bit(box, bit); });
        layoutBox->addWidget(box);
    }
    auto *qthGroup = new QGroupBox(S("Eigene QTH's"), this);
    m_qthBox = new QListWidget(qthGroup);
    m_qthBox->setObjectName(S("QTHBox"));
    auto *qthLayout = new QVBoxLayout(qthGroup);
    qthLayout->addWidget(m_qthBox);
    std::vector<std::pair<QString, qint32>> stations;
    DBForm().GetStationList(&stations);
    QList<qint32> checked;
    // The saved selection is a comma-separated list of station IDs. Empty parts are skipped, so an
    // empty text checks no station.
    for (const QString &id : qthIDs.split(u',', Qt::SkipEmptyParts))
        checked << StrToIntLoose(id);
    for (const auto &[name, id] : stations) {
        auto *item = new QListWidgetItem(name, m_qthBox);
        item->setData(Qt::UserRole, id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.contains(id) ? Qt::Checked : Qt::Unchecked);
    }
    layoutBox->addWidget(qthGroup);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layoutBox->addWidget(buttons);
}

// Sets or clears one layout bit. Bit 64 is the exception when switched on: 208 is 128 + 64 + 16,
// so "only needed" brings the needed counts and the descriptions with it. Switching it off clears
// 64 alone and leaves those two on.
void TStatWinOptDlg::Bit(QCheckBox *box, qint32 bit)
{
    if (bit == 64)
        m_layout = box->isChecked() ? (m_layout | 208) : (m_layout & ~64);
    else
        m_layout = box->isChecked() ? (m_layout | bit) : (m_layout & ~bit);
}

// Builds the list in the form the constructor reads, for example "3,7". Entries without a positive
// ID are left out even when checked.
QString TStatWinOptDlg::QTHs() const
{
    QStringList ids;
    for (int i = 0; i < m_qthBox->count(); ++i) {
        const qint32 id = m_qthBox->item(i)->data(Qt::UserRole).toInt();
        if (m_qthBox->item(i)->checkState() == Qt::Checked && id > 0)
            ids << QString::number(id);
    }
    return ids.join(u',').left(255);
}

// ---- window -------------------------------------------------------------------------------------------

TStatwinForm::TStatwinForm(const QString &windowName, QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(S("TStatwinForm"));
    setWindowTitle(S("Statistik - Auswahl"));
    // The window deletes itself after closing, so a pointer to it is good only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    SetCapabilities(1);
    m_ini = new TFormINI(this);
    m_ini->SetGroup(S("STATISTIC"));
    m_ini->SetSection(windowName.isEmpty() ? S("Default") : windowName);
    m_ini->ReadIni();
    SetFormINI(m_ini);
    if (const QString description = m_ini->Getdescription(); !description.isEmpty())
        setWindowTitle(description);
    m_ini->ReadStatisticColors(m_colors, S("STATISTIC"));
    BuildControls();
    // Has to follow BuildControls, which ends with a resize to 700 by 500 that would otherwise
    // overwrite the restored size.
    m_ini->RestoreWindowPos(this);
    // Created after the controls: the models are attached before there is a report, and only the
    // ready check keeps them from reading it.
    m_report = std::make_unique<TStatReportList>();
    // Filling the report is left to a posted command, so the constructor doesn't close the window
    // itself when there is nothing to show.
    tnk::messages::post(this, MsgProgramCommand, 2, 0);
}

// The report is a member and is destroyed before QWidget deletes the remaining child objects. The
// views therefore let go of the models, and the models are deleted here, while the form and report
// they read still exist.
TStatwinForm::~TStatwinForm()
{
    m_ready = false;
    m_statTable->setModel(nullptr);
    m_totalGrid->setModel(nullptr);
    delete m_detailModel;
    delete m_totalsModel;
}

void TStatwinForm::BuildControls()
{
    m_splitter = new TPaneSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(S("Splitbar"));
    m_splitter->setHandleWidth(kSplitterHeight);
    // Neither pane can be dragged to nothing; hiding one is left to ArrangePanes, which follows
    // the layout bits.
    m_splitter->setChildrenCollapsible(false);
    // During a drag only the bar's outline moves; the tables are laid out and drawn once, on release.
    m_splitter->setOpaqueResize(false);
    m_splitter->setStyleSheet(S("QSplitter::handle { background: black; }"));

    m_statPanel = new QWidget(m_splitter);
    m_statPanel->setObjectName(S("StatPanel"));
    m_mainHdr = new TGroupHeaderBar(m_statPanel);
    m_mainHdr->setObjectName(S("MainHdr"));
    m_statTable = MakeTable(m_statPanel, "StatTable");
    // Replaces the header that MakeTable set up, so the fixed resize mode must be set again on the
    // new one. It also has to come before the header's signals are connected below.
    m_statTable->setHorizontalHeader(new tnk::grid::TTNKColHead(m_statTable));
    m_statTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_statTable->setToolTip(TranslateText(S("Doppel-Klick um QSO's anzuzeigen")));
    // A child of the table rather than an entry in a layout: SizeTables places it over the corner
    // above the row headings.
    m_search = new QLineEdit(m_statTable);
    m_search->setObjectName(S("SearchEdit"));
    m_search->setToolTip(S("Incrementale Suchfunktion"));
    // textEdited reports only what the user types, so the setText below doesn't call this again.
    // setText moves the cursor to the end, which is why its position is put back; otherwise typing
    // in the middle of the text would jump.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int pos = m_search->cursorPosition();
            m_search->setText(upper);
            m_search->setCursorPosition(pos);
        }
        Search(upper);
    });
    auto *statLayout = new QVBoxLayout(m_statPanel);
    statLayout->setContentsMargins(0, 0, 0, 0);
    statLayout->setSpacing(0);
    statLayout->addWidget(m_mainHdr);
    statLayout->addWidget(m_statTable, 1);

    m_totPanel = new QWidget(m_splitter);
    m_totPanel->setObjectName(S("TotPanel"));
    m_totHdr = new TGroupHeaderBar(m_totPanel);
    m_totHdr->setObjectName(S("TotalRowHdr"));
    m_totalGrid = MakeTable(m_totPanel, "TotalGrid");
    auto *totLayout = new QVBoxLayout(m_totPanel);
    totLayout->setContentsMargins(0, 0, 0, 0);
    totLayout->setSpacing(0);
    totLayout->addWidget(m_totHdr);
    totLayout->addWidget(m_totalGrid, 1);

    m_detailModel = new TStatDetailModel(this);
    m_totalsModel = new TStatTotalsModel(this);
    // The selection model connected further down belongs to this model. Another setModel call
    // would bring a new selection model without that connection.
    m_statTable->setModel(m_detailModel);
    m_totalGrid->setModel(m_totalsModel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    // Comes after both panes are in the splitter, since the handle between them also gets the
    // pop-up menu.
    BuildCommands(layout);
    // The heading bars don't scroll with the tables, so they are refilled for each horizontal
    // scroll position.
    for (QTableView *table : {m_statTable, m_totalGrid}) {
        connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                &TStatwinForm::FillHeadingBars);
    }
    for (QHeaderView *header : {m_statTable->horizontalHeader(), m_statTable->verticalHeader()})
        connect(header, &QHeaderView::sectionPressed, this, &TStatwinForm::HeadingClicked);
    // Moving to another cell clears the mark that makes CellDoubleClicked ignore a double click.
    connect(m_statTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { m_headingClick = false; });
    connect(m_statTable, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { CellDoubleClicked(index.row() + 1, index.column() + 1); });
    // With opaque resizing off this arrives when the bar is released, so the height written is the
    // final one.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        m_ini->WriteInteger(S("StatHeight"), m_statPanel->height());
        FillHeadingBars();
    });
    resize(700, 500);
}

// Worked and confirmed, plus needed when the report shows it. The models, TotalText,
// TotalGroupTitle and SizeTables all derive their column arithmetic from this number, so a further
// count has to be added in each of them.
int TStatwinForm::TotalsPerGroup() const
{
    return m_report && m_report->ShowNeeded() ? 3 : 2;
}

// The second half of opening, run once the window exists. The constructor read the settings under
// the window's name; from here on the section is "Default", set before Rebuild because
// ArrangePanes reads the saved pane height.
void TStatwinForm::DeferredInit()
{
    if (!m_report) {
        close();
        return;
    }
    LoadCurrentReport();
    m_ini->SetSection(S("Default"));
    Rebuild();
}

// Copies the shared CurrentReport into this window's own list. A later choice made elsewhere
// therefore has no effect here until this runs again.
void TStatwinForm::LoadCurrentReport()
{
    const TStatisticReportRecord &record = GetStatisticDataModule(SettingsIni()).CurrentReport;
    m_report->SetStatistic(MainConnection(), record.CurrentStatID, record.CurrentStatName);
    m_report->SetReport(MainConnection(), record);
}

// Fills the list anew and shows it. Readiness is withdrawn and both models are reset first, so the
// views drop their rows before the list changes under them. If filling fails or throws, the window
// closes and the result is false; since closing also deletes it, a caller should not go on using
// the form then.
bool TStatwinForm::Rebuild()
{
    m_ready = false;
    m_detailModel->Reset();
    m_totalsModel->Reset();
    bool filled = false;
    try {
        filled = TStatisticDataModule::FillReportList(MainConnection(), m_report.get(),
                                                      ProgramValues().MainWindowHandle);
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "statistics window not filled:" << e.what();
    }
    if (!filled) {
        close();
        return false;
    }
    ArrangePanes();
    setWindowTitle(TranslateText(S("Statistic")) + m_ini->Getdescription() + S(" [") + m_report->StatName +
                   S(" / ") + m_report->ReportName + u']');
    // Makes the form ready again, so it comes last, after the panes and title are set.
    MeasureReport();
    return true;
}

// Has the report build its rows and groups with text sizes from the given function, then makes the
// form ready. The order matters: the models must report the new columns before SizeTables sets
// their width, and the heading bars read the finished column positions.
void TStatwinForm::MeasureReport()
{
    // Bold because the detail table's column titles are bold; SizeTables measures with the same
    // font, so the sizes agree.
    QFont bold = m_statTable->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    m_report->Build(MainConnection(), [&metrics](const QString &text) { return metrics.size(0, text); });
    m_ready = true;
    m_detailModel->Reset();
    m_totalsModel->Reset();
    SizeTables();
    FillHeadingBars();
}

// Passes the window's font on to the tables, their headers and the heading bars. It also runs
// before the report is loaded; then only the fonts are set, and Rebuild measures with them later.
void TStatwinForm::ApplyFont()
{
    const QFont f = font();
    QFont bold = f;
    bold.setBold(true);
    for (QTableView *table : {m_statTable, m_totalGrid}) {
        table->setFont(f);
        table->verticalHeader()->setFont(f);
        table->horizontalHeader()->setFont(f);
    }
    // Set after the loop, which has just given this header the normal font.
    m_statTable->horizontalHeader()->setFont(bold);
    // The group titles above the columns are measured in the tables' font; the splitter's style sheet
    // keeps them from inheriting the window's.
    m_mainHdr->setFont(f);
    m_totHdr->setFont(f);
    // rows and columns were measured with the old font
    if (m_ready)
        MeasureReport();
}

// Shows the panes the layout asks for: bit 4 is the detail table, bit 8 the totals. With only one
// of them it gets the whole splitter, and with neither the detail table is shown, so the window is
// never empty.
void TStatwinForm::ArrangePanes()
{
    const bool detail = m_report->Layout & 4;
    const bool totals = m_report->Layout & 8;
    if (detail && totals) {
        m_statPanel->show();
        m_totPanel->show();
        // The panes share the splitter's height, not the window's (the menu bar takes its part): given
        // more than it has, the splitter would shrink the detail pane at each opening.
        if (layout())
            layout()->activate();
        const int client = m_splitter->height();
        // The detail pane keeps this height through every resize; the totals pane takes the rest.
        m_splitter->SetKeptSize(
            StatPaneHeight(client, m_ini->ReadInteger(S("StatHeight"), m_statPanel->height())));
    } else {
        m_statPanel->setVisible(!totals);
        m_totPanel->setVisible(totals);
    }
}

// Sets all row heading widths, column widths and header heights from the report's widest texts. It
// needs a built report and the final fonts, and must run before FillHeadingBars.
void TStatwinForm::SizeTables()
{
    QFont bold = m_statTable->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int h = metrics.height() + 6;
    const TStatReportList &r = *m_report;
    int first = r.WidestKey.width + 6;
    if (r.ShowDescription())
        first = metrics.horizontalAdvance(r.WidestRow.text + S(" - ")) + 6;
    m_statTable->verticalHeader()->setFixedWidth(first);
    m_search->setGeometry(m_statTable->frameWidth(), 1, first, m_statTable->horizontalHeader()->height() - 2);
    // At least 1, as the next line divides by it when a report has no inner groups.
    const int perGroup = std::max(int(r.InnerList().size()), 1);
    // Columns must be wide enough for one line of text and together for the group title above
    // them. With a 100-pixel title over 3 columns, (100 + 3) / 3 = 34 each gives 102 in all. The
    // titles' height, not their width, counts here, because their width goes into the header's
    // height below.
    const int width = std::max({h, r.WidestInner.height + 6, (r.WidestOuter.width + perGroup) / perGroup});
    m_statTable->horizontalHeader()->setDefaultSectionSize(width);
    int widestTitle = 0;
    for (const TStatGroup &g : r.InnerList())
        widestTitle = std::max(widestTitle, metrics.horizontalAdvance(g.name));
    // The style's margins around a header's text come on top of the text, or titles lose letters.
    const auto margins = [](const QHeaderView *header) {
        return 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 6;
    };
    m_statTable->horizontalHeader()->setFixedHeight(std::max(widestTitle, metrics.height()) +
                                                    margins(m_statTable->horizontalHeader()));
    // Placed again now that the header has its new height; the first placing still used the old
    // one. Raised so that the header doesn't cover it.
    m_search->setGeometry(m_statTable->frameWidth(), 1, first, m_statTable->horizontalHeader()->height() - 2);
    m_search->raise();

    // Measured in the widest of the grid's and its headers' fonts, bold included.
    const auto widest = [this](const QString &text) {
        int w = 0;
        for (QFont font : {m_totalGrid->font(), m_totalGrid->horizontalHeader()->font(),
                           m_totalGrid->verticalHeader()->font()}) {
            w = std::max(w, QFontMetrics(font).horizontalAdvance(text));
            font.setBold(true);
            w = std::max(w, QFontMetrics(font).horizontalAdvance(text));
        }
        return w;
    };
    int rowTitle = 0;
    // One step past the band groups, so the "Total" row's title is measured too.
    for (int i = 1; i <= int(r.BandGroups.size()) + 1; ++i)
        rowTitle = std::max(rowTitle, widest(TotalText(i, 0)));
    m_totalGrid->verticalHeader()->setFixedWidth(rowTitle + margins(m_totalGrid->verticalHeader()));
    int count = 0;
    // The columns share one width, taken from their widest title. "needed" counts only when its
    // column is shown.
    for (const char *key : {"confirmed", "worked", "needed"})
        if (TotalsPerGroup() == 3 || QLatin1String(key) != QLatin1String("needed"))
            count = std::max(count, widest(TranslateText(S(key))));
    m_totalGrid->horizontalHeader()->setDefaultSectionSize(count + margins(m_totalGrid->horizontalHeader()));
}

// Text of any detail cell, with row 0 and column 0 as headings and an empty corner. A row title is
// the key alone, or "key - description" when descriptions are on and the row has one.
QString TStatwinForm::DetailText(int r, int c) const
{
    const TStatReportList &list = *m_report;
    if (r == 0)
        return c == 0 ? QString() : list.InnerName(c);
    if (c == 0) {
        const QString description = list.ShowDescription() ? list.RowDescription(r) : QString();
        return description.isEmpty() ? list.RowKeyText(r) : list.RowKeyText(r) + S(" - ") + description;
    }
    return QString(list.CellChar(r, c));
}

// Gives a group's title for its first column and an empty text for the rest, by comparing the
// group's start with the one from the previous call. Columns must be asked from left to right
// after ResetGroupTitles. If columns 1 to 3 form one group, column 1 returns the title and 2 and 3
// return nothing.
QString TStatwinForm::DetailGroupTitle(int c)
{
    int first = 0;
    const QString title = m_report->OuterName(c, &first).left(32);
    if (first == m_lastGroupStart)
        return QString();
    m_lastGroupStart = first;
    return title;
}

// Text of any totals cell, headings included. The row after the last band group and the group
// after the last mode group are the totals, for which the report is asked in the same way.
QString TStatwinForm::TotalText(int r, int c) const
{
    const TStatReportList &list = *m_report;
    const int k = TotalsPerGroup();
    const int b = int(list.BandGroups.size());
    if (r > 0 && c == 0)
        return r <= b ? list.BandGroups[size_t(r - 1)].name : TranslateText(S("Total"));
    if (c == 0)
        return QString();
    // g is the mode group, counted from 1, and j the place within it, where 0 means the last. With
    // three counts, column 5 gives g = (5 + 2) / 3 = 2 and j = 2, confirmed; column 6 gives g = 2
    // and j = 0, needed. With two counts, j = 0 is confirmed.
    const int g = (c + k - 1) / k;
    const int j = c % k;
    const char *kind =
        j == 1 ? "worked" : (k == 2 ? (j == 0 ? "confirmed" : "") : (j == 2 ? "confirmed" : "needed"));
    if (r == 0)
        return TranslateText(S(kind));
    const TStatTotalCol &totals = list.Totals();
    const QLatin1String which(kind);
    const int value = which == QLatin1String("worked")      ? totals.Worked(r, g)
                      : which == QLatin1String("confirmed") ? totals.Confirmed(r, g)
                                                            : totals.Needed(r, g);
    return QString::number(value);
}

// Works like DetailGroupTitle, with the group counted from 0 and remembered in m_lastTotalGroup,
// which must be -1 before the first column. With 3 counts and 4 mode groups, column 13 gives 12 /
// 3 = 4, the group after the last, titled "Total".
QString TStatwinForm::TotalGroupTitle(int c)
{
    const int k = TotalsPerGroup();
    const int group = (c - 1) / k;
    if (group == m_lastTotalGroup)
        return QString();
    m_lastTotalGroup = group;
    const int m = int(m_report->ModeGroups.size());
    return group == m ? TranslateText(S("Total")) : m_report->ModeGroups.at(size_t(group)).name.left(32);
}

// Rebuilds the titles above both tables from the columns now in view. It has to run after anything
// that moves or resizes columns: scrolling, resizing, dragging the splitter or measuring the
// report.
void TStatwinForm::FillHeadingBars()
{
    if (!m_ready)
        return;
    auto fill = [](QTableView *table, TGroupHeaderBar *bar, int limit,
                   const std::function<QString(int)> &title) {
        bar->Sections.clear();
        // The columns start behind the row headings and the table's frame, and the bar must start
        // its sections at the same place.
        bar->FirstWidth = table->verticalHeader()->width() + table->frameWidth() + 1;
        const int columns = table->model()->columnCount();
        int seen = 0;
        for (int c = 1; c <= columns && seen < limit; ++c) {
            const int x = table->columnViewportPosition(c - 1);
            const int w = table->columnWidth(c - 1);
            // Columns scrolled out on either side are passed over without asking for a title, so a
            // group that is partly scrolled away still shows its title over its first visible
            // column.
            if (x + w <= 0 || x >= table->viewport()->width())
                continue;
            ++seen;
            const QString text = title(c);
            // A title opens a new section and an empty text widens the last one. The first visible
            // column opens one in any case, so back() below has something to widen.
            if (!text.isEmpty() || bar->Sections.empty())
                bar->Sections.push_back({text, 0});
            // At x = -10 with a width of 34, 24 pixels are still in view.
            bar->Sections.back().width += x < 0 ? x + w : w; // a half-scrolled first column shows its rest
        }
        bar->update();
    };
    // The title functions remember the last group they named. Without clearing that memory, the
    // group at the left edge could stay untitled on the next call.
    ResetGroupTitles();
    fill(m_statTable, m_mainHdr, 500, [this](int c) { return DetailGroupTitle(c); });
    m_lastTotalGroup = -1;
    fill(m_totalGrid, m_totHdr, 100, [this](int c) { return TotalGroupTitle(c); });
}

// rowAt gives -1 when there is no row at the top; that counts as the first row.
int TStatwinForm::TopRow() const
{
    return std::max(m_statTable->rowAt(0), 0) + 1;
}

// Scrolls to the first row whose key starts with the text. The comparison is case-sensitive, hence
// the capitals made by the search field. An empty text matches row 1, and with no match the view
// stays where it is.
void TStatwinForm::Search(const QString &text)
{
    if (!m_ready || m_report->RowCount() == 0)
        return;
    const QString wanted = text.left(40);
    const QString top = m_report->RowKeyText(TopRow()).left(40);
    // When the wanted first letter lies behind that of the top row, the search starts there
    // instead of at row 1. With "F" on top, "K" is looked for from the top row on and "D" from the
    // beginning. This relies on keys in ascending order.
    const int start =
        !wanted.isEmpty() && !top.isEmpty() && wanted.at(0).unicode() > top.at(0).unicode() ? TopRow() : 1;
    for (int r = start; r <= m_report->RowCount(); ++r)
        if (m_report->RowKeyText(r).startsWith(wanted)) {
            m_statTable->scrollTo(m_detailModel->index(r - 1, 0), QAbstractItemView::PositionAtTop);
            m_statTable->verticalScrollBar()->setValue(r - 1);
            return;
        }
}

void TStatwinForm::CellDoubleClicked(int r, int c)
{
    // Column 0 is the row heading, and a double click that began on a heading is not meant for a
    // cell.
    if (c < 1 || m_headingClick)
        return;
    const int status = m_report->CellStatus(r, c);
    // The status picks which QSOs are listed: -1 for status 2, 1 for status 4, otherwise 0, the
    // value the menu entry for all QSOs also passes.
    ShowCellQSOs(r, c, status == 2 ? -1 : (status == 4 ? 1 : 0));
}

void TStatwinForm::ShowCellQSOs(int r, int c, int kind)
{
    // Without a current cell the menu passes 0 for row and column, as an invalid index has -1 for
    // both; that ends here.
    if (!m_ready || r < 1 || c < 1)
        return;
    QString table;
    TSTCheck &check = GetSTCheck(MainConnection());
    // Only a statistic of type V that the check knows brings its own table; for the others the
    // name stays empty.
    if (m_report->StatType == u'V' && check.FindStatByID(m_report->StatID) >= 0)
        table = check.StatTable();
    const QString key = m_report->RowKeyText(r);
    const QString title = m_report->StatName + S(": ") + key + S(", ") + m_report->OuterName(c).left(32) +
                          S(", ") + m_report->InnerName(c);
    // The window doesn't list QSOs itself: it passes on the cell's key as a pattern, with the mode
    // and band IDs its column stands for.
    StatsSeam().ShowStatCellQSOs(table, *m_report,
                                 StatKeyPattern(key, m_report->KeyStart, m_report->KeyLength), kind, title,
                                 m_report->ModeIDsOfColumn(c), m_report->BandIDsOfColumn(c));
}

void TStatwinForm::OptionsClick()
{
    TStatWinOptDlg dialog(m_report->Layout, m_report->MyQTHs, this);
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return;
    // Written only after OK. Both values influence what the list contains, so it is filled again
    // rather than just redrawn.
    m_report->Layout = dialog.Layout();
    m_report->MyQTHs = dialog.QTHs();
    Rebuild();
}

void TStatwinForm::ChangeStatisticClick()
{
    // CurrentReport is shared through the data module and may hold another choice by now, so this
    // window's statistic is put there before the selection opens.
    GetStatisticDataModule(SettingsIni()).CurrentReport.CurrentStatID = m_report->StatID;
    StatsSeam().ShowStatRepSelection(0);
    // Left without a statistic, the window keeps the one it shows.
    if (GetStatisticDataModule(SettingsIni()).CurrentReport.CurrentStatID <= 0)
        return;
    LoadCurrentReport();
    Rebuild();
}

bool TStatwinForm::PrintDetail()
{
    return m_ready && PrintStatReportList(*m_report, false, this);
}

bool TStatwinForm::PrintTotals()
{
    return m_ready && PrintStatReportList(*m_report, true, this);
}

void TStatwinForm::ExportDetails()
{
    ConvertSeam().ExportGrid(m_statTable);
}

void TStatwinForm::ExportTotals()
{
    ConvertSeam().ExportGrid(m_totalGrid);
}

// Colours don't change what a cell holds, so resetting the detail model is enough to fetch them
// again.
void TStatwinForm::ColorsClick()
{
    if (EditStatusColors(m_colors, 0, this))
        m_detailModel->Reset();
}

void TStatwinForm::BuildCommands(QLayout *layout)
{
    m_popup = new QMenu(this);
    m_popup->setObjectName(S("PopupMenu"));
    auto add = [this](const char *name, const char *caption, auto slot) {
        m_popup->addAction(S(caption), this, slot)->setObjectName(S(name));
    };
    add("AnsichtMnu", "Ansicht...", &TStatwinForm::OptionsClick);
    add("MnuRefresh", "Statistik auffrischen", &TStatwinForm::Rebuild);
    // An extra entry beside the double click: it passes kind 0 whatever the cell's status is.
    add("AllQSOMnu", "Alle QSO's für ausgewählte Zelle anzeigen", [this] {
        const QModelIndex index = m_statTable->currentIndex();
        ShowCellQSOs(index.row() + 1, index.column() + 1, 0);
    });
    add("MnuChange", "Statistik wählen / anpassen ", &TStatwinForm::ChangeStatisticClick);
    add("PrintMnu", "Detail drucken", &TStatwinForm::PrintDetail);
    add("PrintTotalmnu", "Total drucken", &TStatwinForm::PrintTotals);
    add("mnuExport", "Export Details", &TStatwinForm::ExportDetails);
    add("MnuExportTotals", "Export Totals", &TStatwinForm::ExportTotals);
    add("ColorMnuP", "Farben", &TStatwinForm::ColorsClick);
    add("Schliessen1", "&Schliessen", &QWidget::close);

    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(S("MainMenu"));
    QMenu *functions = menuBar->addMenu(S("&Funktionen"));
    functions->setObjectName(S("FunctionsMenu"));
    // The menu bar takes the same action objects as the pop-up, so a change to one entry shows in
    // both.
    functions->addActions(m_popup->actions());
    layout->setMenuBar(menuBar);

    // Both tables, both heading bars and the splitter offer the same pop-up menu.
    const auto offer = [this](QWidget *control, QWidget *mapper) {
        control->setContextMenuPolicy(Qt::CustomContextMenu);
        // The mapper is the widget whose coordinates the signal uses. For a table that is its
        // viewport; mapping from the table itself would shift the menu by the size of the headers.
        connect(control, &QWidget::customContextMenuRequested, this,
                [this, mapper](const QPoint &pos) { PopupMenu(mapper->mapToGlobal(pos)); });
    };
    offer(m_statTable, m_statTable->viewport());
    offer(m_totalGrid, m_totalGrid->viewport());
    offer(m_mainHdr, m_mainHdr);
    offer(m_totHdr, m_totHdr);
    offer(m_splitter, m_splitter);
    if (QSplitterHandle *handle = m_splitter->handle(1))
        offer(handle, handle);
}

void TStatwinForm::PopupMenu(const QPoint &globalPos)
{
    m_popup->popup(globalPos);
}

// Code 9 opens the pop-up menu at a fixed place in the window, without a mouse position; other
// codes go to the base class.
void TStatwinForm::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    if (code == 9)
        PopupMenu(mapToGlobal(QPoint(10, 105)));
    else
        TTNKBaseForm::HandleProgramCommand(code, lParam);
}

void TStatwinForm::HandleMessage(tnk::messages::MessageEvent &message)
{
    if (message.message() != MsgActiveFormCommand)
        return;
    if (message.wParam() == 3)
        PrintDetail();
    else if (message.wParam() == 11)
        ApplyFont();
}

// Puts the shown report, the colours and the pane height into the settings object; closeEvent then
// writes it out. The texts are "name,ID" for the statistic and "name,ID,STD" or "name,ID,PRIV" for
// the report.
void TStatwinForm::StoreProperties()
{
    if (m_report) {
        m_ini->SetValue(S("Statistic"), m_report->StatName + u',' + QString::number(m_report->StatID));
        m_ini->SetValue(S("Report"), m_report->ReportName + u',' + QString::number(m_report->RepID) + u',' +
                                         (m_report->IsStandard ? S("STD") : S("PRIV")));
    }
    m_ini->WriteStatisticColors(m_colors, S("STATISTIC"));
    // The height the detail pane keeps, also while the window is too low to give it all.
    m_ini->WriteInteger(S("StatHeight"),
                        m_splitter->KeptSize() >= 0 ? m_splitter->KeptSize() : m_statPanel->height());
}

void TStatwinForm::closeEvent(QCloseEvent *event)
{
    // A failure to store the settings is only logged, so it can't keep the window from closing.
    try {
        StoreProperties();
        m_ini->WriteIni();
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "statistics window settings not written:" << e.what();
    }
    TTNKBaseForm::closeEvent(event);
}

// The saved font is applied at each showing, with the current one as the default. ApplyFont must
// follow, as the tables and heading bars get their fonts set explicitly.
void TStatwinForm::showEvent(QShowEvent *event)
{
    TTNKBaseForm::showEvent(event);
    QFont f = font();
    setFont(m_ini->ReadFont(S("FormFont"), f));
    ApplyFont();
}

void TStatwinForm::resizeEvent(QResizeEvent *event)
{
    TTNKBaseForm::resizeEvent(event);
    // A wider or narrower window shows other columns, and the bars hold sections only for the
    // visible ones.
    FillHeadingBars();
}

// ---------------------------------------------------------------------------------------------------

TStatwinForm *OpenStatWinForm(const QString &windowName)
{
    // Returns null when the window's report can't be loaded or the window can't be created. A
    // returned form is not filled yet: that happens in DeferredInit, which may still close it.
    const QString name = windowName.left(80);
    if (!LoadWindowStatisticReport(MainConnection(), SettingsIni(), name))
        return nullptr;
    try {
        auto *form = new TStatwinForm(name);
        ShowAsMdiChild(form);
        return form;
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "statistics window not created:" << e.what();
        ShowInfoMessage(TranslateText(S("TkCreatWnd")));
        return nullptr;
    }
}

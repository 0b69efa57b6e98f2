/*
 * Runs the window in which an award's QSOs are selected, submitted and credited. A helper object
 * prepares a working table and the SQL; the select page lists that table, the organize page the
 * award's own rows, and two further pages create a statistic and a report on first use. Opening a
 * key shows other qualifying QSOs; closing it writes the checked ones to the database and posts a
 * command that reloads the list. Flags record what changed, so that turning pages reloads stale
 * lists and asks about saving, while m_loading silences the form's own changes.
 */
#include "stats/ui/award_admin_form.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/shell/main_window.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/messages.h"
#include "logview/ui/report_window.h"
#include "platform/grid/widgets/grid_styles.h"
#include "platform/messages/window_messages.h"
#include "platform/profile/profile_file.h"
#include "stats/grid_print.h"
#include "stats/logging.h"
#include "stats/ui/print_preset_dialog.h"
#include "stats/ui/stat_rep_selection.h"
#include "stats/ui/statistic_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Holds the form that the entry points act on. The QPointer turns null by itself when the form is
// destroyed, so a caller has to test it before use.
QPointer<TAwardAdminForm> &OpenForm()
{
    static QPointer<TAwardAdminForm> form;
    return form;
}

constexpr int kQSONrRole = TAwardListModel::QSONrRole;
constexpr int kKeyRole = TAwardListModel::KeyRole;
constexpr int kSelStatusRole = TAwardListModel::SelStatusRole;
constexpr int kBandRole = TAwardListModel::BandRole;
constexpr int kModeRole = TAwardListModel::ModeRole;

// The values matter: ColumnsOf sorts by them, which makes this the order of the bands from left to
// right, and Fill uses them as the index into kBandCaptions. A new band needs its caption at the
// same place. Hidden stays last so that the hidden columns end up behind the visible ones.
enum Band { AwardInfo, QSL, QSOInfo, StatusBand, Qualifying, Hidden };
const char *const kBandCaptions[] = {"Award Information", "QSL", "QSO Information", "Status",
                                     "Qualifying for",    ""};

// The status boxes of the select page's master, in the order the stored status is read.
struct StatusBox {
    const char *caption;
    int status;
};
// The captions double as column names, since Fill finds the box columns by them. The position here
// is also the index into m_boxColumns, and CheckChanged counts on 0 being New, 1 Selected, 2
// Submit. and 3 Accept.
constexpr StatusBox kStatusBoxes[] = {{"New", TAwardStatus::Proposed},
                                      {"Selected", TAwardStatus::Selected},
                                      {"Submit.", TAwardStatus::Submitted},
                                      {"Accept.", TAwardStatus::Credited}};
const QString kSelectCaption = QStringLiteral("Select");

// Collects the names in square brackets from a piece of a select list and ignores the text between
// them. A doubled closing bracket stands for one inside the name: "[20m],[A]]B]" gives "20m" and
// "A]B".
QStringList GroupNames(const QString &columns)
{
    static const QRegularExpression name(QStringLiteral("\\[((?:[^\\]]|\\]\\])*)\\]"));
    QStringList names;
    for (auto it = name.globalMatch(columns); it.hasNext();)
        names << it.next().captured(1).replace(QLatin1String("]]"), QLatin1String("]"));
    return names;
}

// The banded header with the arrow of the column the list is sorted by.
class TSortedBandedHeader : public TBandedHeader {
public:
    using TBandedHeader::TBandedHeader;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        TBandedHeader::paintSection(painter, rect, logicalIndex);
        if (!isSortIndicatorShown() || sortIndicatorSection() != logicalIndex)
            return;
        // A small triangle at the right of the caption line: up ascending, down descending.
        const int top = rect.height() / 2;
        // The arrow sits in the middle of the lower half of the section: with a height of 40 the
        // centre lies 20 + 20 / 2 = 30 below the top edge.
        const QPointF centre(rect.right() - 8, rect.top() + top + (rect.height() - top) / 2.0);
        // As y grows downwards, -3 puts the tip above the centre and the base, at -tip = 3, below
        // it, which points the arrow up. For descending order both signs turn round.
        const qreal tip = sortIndicatorOrder() == Qt::AscendingOrder ? -3 : 3;
        const QPolygonF triangle{centre + QPointF(-4, -tip), centre + QPointF(4, -tip), centre + QPointF(0, tip)};
        painter->save();
        // The section's caption leaves the painter clipped to nothing.
        painter->setClipRect(rect);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->drawPolygon(triangle);
        painter->restore();
    }
};

// Compares keys as text without regard to case, so a number and its text form match. Two null keys
// both become empty strings and match as well.
bool SameKey(const QVariant &a, const QVariant &b)
{
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
}

TMsgBox::StandardButton Ask(QWidget *parent, TMsgBox::Icon icon, const QString &text,
                            TMsgBox::StandardButtons buttons)
{
    TMessageBoxRequest request;
    request.icon = icon;
    request.title = QApplication::applicationName();
    request.text = text;
    request.buttons = buttons;
    return ShowMessageBox(parent, request);
}

void Warn(QWidget *parent, const QString &text)
{
    Ask(parent, TMsgBox::Warning, TranslateText(text), TMsgBox::Ok);
}

// The grids' look and feel, one section per grid, kept for the next window.
const QString kLookFile = QStringLiteral("INI/AwardForm.ini");

// The section is the grid's object name, so the grid must have been named before this call.
// Without a stored section the grid keeps the look it has.
void LoadLook(QAbstractItemView *grid)
{
    const TPrivateINI ini(kLookFile);
    const QString section = grid->objectName();
    if (!ini.SectionExists(section))
        return;
    tnk::grid::TLookAndFeel look;
    // The clamp keeps an edited or damaged entry in range: a stored 7 becomes 3. A missing entry
    // falls back to the default of a fresh look.
    look.Kind = std::clamp(ini.ReadInteger(section, QStringLiteral("Kind"), look.Kind), 0, 3);
    look.Native = ini.ReadBool(section, QStringLiteral("NativeStyle"));
    tnk::grid::SetViewLookAndFeel(grid, look);
}

// Writes both values under the grid's name, where LoadLook finds them. A failed write is logged
// without a message, so it cannot hold up closing the window.
void StoreLook(QAbstractItemView *grid)
{
    const tnk::grid::TLookAndFeel look = tnk::grid::ViewLookAndFeel(grid);
    const TPrivateINI ini(kLookFile);
    try {
        ini.File().WriteEntries(
            grid->objectName(),
            {{QStringLiteral("Kind"), QString::number(look.Kind)},
             {QStringLiteral("NativeStyle"), look.Native ? QStringLiteral("1") : QStringLiteral("0")}});
    } catch (const tnk::profile::WriteError &e) {
        qCWarning(lcStats) << "grid look not kept:" << e.what();
    }
}

} // namespace

// Lays the bars out anew from the left, in the order given. A row without a QHBoxLayout is left
// alone.
void PackTopDockBars(QWidget *dockRow, const std::vector<QToolBar *> &bars)
{
    auto *row = qobject_cast<QHBoxLayout *>(dockRow->layout());
    if (!row)
        return;
    // takeAt hands over the layout item, which is deleted here; the tool bar it stood for is a
    // child of the dock row and lives on.
    while (row->count() > 0)
        delete row->takeAt(0);
    // isHidden asks whether a bar was hidden on purpose. isVisible would not do, because it is
    // false for all bars while the form itself is not yet shown, as in the constructor.
    for (QToolBar *bar : bars)
        if (!bar->isHidden())
            row->addWidget(bar);
    row->addStretch(1);
}

// Database work is done right here, so an error can leave the constructor as an exception.
// OpenAwardAdministration catches it and tells the operator.
TAwardAdminForm::TAwardAdminForm(const TStatisticReportRecord &award, QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("AwardAdminForm"));
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, this, [this] {
            HeadColumns(m_selectModel);
            HeadColumns(m_organizeModel);
        });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor of this local object gives the cursor back on every way out, also when the
    // helper or the first query throws.
    struct CursorBack {
        ~CursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;

    m_helper = std::make_unique<TAwardHelper>(award, MainConnection());
    m_helper->LoadGroupMasks();
    m_helper->BuildQualifyTable();
    m_selectLink = TPrintLink::Open(QStringLiteral("AWDSelectPrintStyles.INI"));
    m_organizeLink = TPrintLink::Open(QStringLiteral("AwardQSOPrintStyles.INI"));

    const TAwardHelper &h = *m_helper;
    // The pieces are joined without further separators, and m_qslList and the last field names are
    // appended later. BandColumns and ModeColumns must therefore bring their own closing commas.
    // The aliases become the field names by which ColumnsOf sorts the columns into bands.
    m_columnList =
        QStringLiteral("QSONR,S_Key as ") + h.KeyCaption + u',' +
        (h.HasDescription && h.DescUsable ? QStringLiteral("I_Description as ") + h.DescField + u','
                                          : QString()) +
        QStringLiteral("Sel_Status,L_Call as Call,L_QSL_CardNr as QSL_Card_Nr,L_date as [Date],[Band],"
                       "Mode,") +
        h.BandColumns + h.ModeColumns;
    // The Card column comes along only when LoTW or eQSL counts too. Otherwise m_qslList stays
    // empty and the QSL band has no columns.
    if (h.CountLoTW || h.CountEQSL)
        m_qslList = QStringLiteral("L_QSL_RECEIVED as Card,") +
                    (h.CountLoTW ? QStringLiteral("L_LOTW_RECEIVED as LoTW,") : QString()) +
                    (h.CountEQSL ? QStringLiteral("L_eQSL_RECEIVED as eQSL,") : QString());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_dockRow = new QWidget(this);
    m_dockRow->setObjectName(QStringLiteral("TopDock"));
    auto *dock = new QHBoxLayout(m_dockRow);
    dock->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_dockRow);
    BuildToolBars();

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    // Creates one list page's tree. It sets the model member through the reference and starts with
    // an empty list, so that the grid has a model before Fill replaces it with a filled one.
    const auto makeGrid = [this](const char *name, TAwardListModel *&model, bool organize) {
        auto *grid = new QTreeView(this);
        grid->setObjectName(QString::fromLatin1(name));
        auto *header = new TSortedBandedHeader(grid);
        grid->setHeader(header);
        header->setSectionsClickable(true);
        header->setSortIndicatorShown(false);
        connect(header, &QHeaderView::sectionClicked, this, [this, grid](int column) { SortBy(grid, column); });
        model = AttachModel(grid, new TAwardListModel({}, m_helper->KeyCaption, organize, QString(), grid));
        grid->setUniformRowHeights(true);
        grid->setAlternatingRowColors(true);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // One key's detail rows open at a time; closing one takes its checked rows in.
        connect(grid, &QTreeView::expanded, this, [this, grid](const QModelIndex &index) {
            // Expanding from code sends this signal too. Without the test, OpenDetail would call
            // itself through its own expand.
            if (!m_loading)
                OpenDetail(grid, index.row());
        });
        connect(grid, &QTreeView::collapsed, this, [this, grid](const QModelIndex &) {
            if (!m_loading)
                CloseDetail(grid);
        });
        return grid;
    };
    m_selectGrid = makeGrid("SelectGrid", m_selectModel, false);
    m_organizeGrid = makeGrid("OrganizeGrid", m_organizeModel, true);
    LoadGridViewStyle(m_selectGrid, QStringLiteral("AwardSelectView"));
    LoadGridViewStyle(m_organizeGrid, QStringLiteral("AwardOrganizeView"));
    // Must follow makeGrid, since the object name set there selects the section to read.
    LoadLook(m_selectGrid);
    LoadLook(m_organizeGrid);
    m_pages->addTab(m_selectGrid, QStringLiteral("Select QSOs for Award"));
    m_pages->addTab(m_organizeGrid, QStringLiteral("Organize QSOs for Award"));
    m_statPage = new QWidget(this);
    m_statPage->setObjectName(QStringLiteral("StatisticPage"));
    auto *statLayout = new QVBoxLayout(m_statPage);
    statLayout->setContentsMargins(0, 0, 0, 0);
    m_calculating = new QLabel(QStringLiteral("I am calculating the Statistic"), m_statPage);
    m_calculating->setObjectName(QStringLiteral("CalculatingLabel"));
    m_calculating->setAlignment(Qt::AlignCenter);
    statLayout->addWidget(m_calculating);
    m_pages->addTab(m_statPage, QStringLiteral("Statistic"));
    m_reportPage = new QWidget(this);
    m_reportPage->setObjectName(QStringLiteral("ReportsPage"));
    auto *reportLayout = new QVBoxLayout(m_reportPage);
    reportLayout->setContentsMargins(0, 0, 0, 0);
    m_pages->addTab(m_reportPage, QStringLiteral("Reports"));
    layout->addWidget(m_pages);

    // Only the page shown is read; the organize page waits until the operator turns to it.
    ReloadSelectPage();
    // Connected after the pages are added and the first list is read: a tab widget reports a page
    // change as soon as it gets its first tab, and PageChanged would then run on a half-built
    // form.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) { PageChanged(page); });
    setWindowTitle(TranslateText(QStringLiteral("Award Administration")) + QStringLiteral(": ") + award.Name);
    ArrangeBars();
    resize(900, 560);
}

TAwardAdminForm::~TAwardAdminForm()
{
    // A newer form may already be registered while this one still waits for its deletion. The
    // comparison keeps the old form from wiping out the new entry.
    if (OpenForm() == this)
        OpenForm() = nullptr;
}

// Creates the actions once and shares them between the menu and the bars, so that hiding an action
// in ArrangeBars acts on both places.
void TAwardAdminForm::BuildToolBars()
{
    m_mainBar = new QToolBar(QStringLiteral("MainMenu"), m_dockRow);
    m_mainBar->setObjectName(QStringLiteral("MainMenu"));
    auto *functions = new QMenu(QStringLiteral("Funktionen"), this);
    functions->setObjectName(QStringLiteral("FunctionsMenu"));
    m_mainBar->addAction(functions->menuAction());
    m_markBar = new QToolBar(QStringLiteral("Mark QSOs "), m_dockRow);
    m_markBar->setObjectName(QStringLiteral("MarkQSOs"));
    m_printBar = new QToolBar(QStringLiteral("Print"), m_dockRow);
    m_printBar->setObjectName(QStringLiteral("PrintBar"));
    // The form owns the action and is the context of the connection, so the slot ends with the
    // form.
    const auto action = [this](const char *name, const QString &text, auto slot) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QAction *save =
        action("actSaveSelection", QStringLiteral("&Save Selection"), [this] { SaveSelection(); });
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    QAction *accept =
        action("actAcceptProposed", QStringLiteral("&Accept Proposed"), [this] { AcceptProposed(); });
    accept->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    accept->setVisible(false);
    addAction(accept);
    QAction *submitted = action("actSubmitted", QStringLiteral("S&ubmitted"),
                                [this] { SetStatusOfChecked(TAwardStatus::Submitted); });
    submitted->setShortcut(QKeySequence(QStringLiteral("Ctrl+U")));
    QAction *credited = action("actCredited", QStringLiteral("&Credited"),
                               [this] { SetStatusOfChecked(TAwardStatus::Credited); });
    QAction *rejected = action("actRejected", QStringLiteral("Rejected"),
                               [this] { SetStatusOfChecked(TAwardStatus::Rejected); });
    // -1 is no status; SetStatusOfChecked takes it as the order to delete the rows.
    QAction *remove = action("actDelete", QStringLiteral("Delete"), [this] { SetStatusOfChecked(-1); });
    // The buttons of the statuses carry the statuses' images as the statistics show them.
    const auto &images = GetStatisticDataModule(SettingsIni()).StatisticImageList;
    const auto image = [&images](int status) {
        return QIcon(QPixmap::fromImage(images[size_t(TStatusCodes::StatusIndex(status))]));
    };
    accept->setIcon(image(TAwardStatus::Selected));
    submitted->setIcon(image(TAwardStatus::Submitted));
    credited->setIcon(image(TAwardStatus::Credited));
    rejected->setIcon(image(TAwardStatus::Rejected));
    m_markBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *style = action("actStyle", QStringLiteral("Style"), [this] {
        if (QTreeView *grid = CurrentGrid()) {
            EditViewStyle(grid);
            StoreLook(grid);
        }
    });
    functions->addActions({submitted, credited, rejected, remove});
    functions->addSeparator();
    functions->addActions({save, style});

    m_markBar->addAction(save);
    auto *label = new QLabel(QStringLiteral("Change Status to:"), m_markBar);
    label->setObjectName(QStringLiteral("ChangeStatusLabel"));
    QAction *labelAction = m_markBar->addWidget(label);
    m_markBar->addActions({submitted, credited, rejected, remove});
    m_selectActions = {save};
    // The label is listed through its action, because a widget in a tool bar is shown and hidden
    // by the action that addWidget returned.
    m_awardActions = {labelAction, submitted, credited, rejected, remove};

    m_printBar->addAction(action("actPrint", QStringLiteral("Print"), [this] { Print(false); }));
    m_printBar->addAction(action("actPreview", QStringLiteral("Print Preview"), [this] { Print(true); }));
    m_printBar->addAction(action("actPrintDesigner", QStringLiteral("Print Designer"),
                                 [this] { ShowPrintDesigner(CurrentLink(), this); }));
    m_printBar->addAction(action("actPageSetup", QStringLiteral("Page Setup"),
                                 [this] { ShowLinkPageSetup(CurrentLink(), this); }));
    m_printBar->addAction(
        action("actPrintStyles", QStringLiteral("Print Styles"), [this] { ShowPrintPresetDialog(this); }));
    m_printBar->addAction(style);
}

TStatisticWinForm *TAwardAdminForm::StatisticWindow() const
{
    return m_statWindow;
}

TTNKReportForm *TAwardAdminForm::ReportWindow() const
{
    return m_reportWindow;
}

// Gives null on the Statistic and Reports pages, which have no list; printing and styling stop
// there.
QTreeView *TAwardAdminForm::CurrentGrid() const
{
    if (m_pages->currentIndex() == SelectPage)
        return m_selectGrid;
    if (m_pages->currentIndex() == OrganizePage)
        return m_organizeGrid;
    return nullptr;
}

// Turns the field names of a query into columns. The tests run from top to bottom and the first
// that fits decides the band, so a key caption that equals a group name stays in the award band. A
// field that fits none becomes a plain QSO column 96 wide. The select page gets the four status
// boxes in addition.
std::vector<TAwardAdminForm::Column> TAwardAdminForm::ColumnsOf(const QStringList &fields, bool selectMaster,
                                                                bool organizeMaster) const
{
    const TAwardHelper &h = *m_helper;
    // The group columns have names that vary with the award, so they are recognised by the
    // bracketed names in the helper's own column lists.
    const QStringList groups = GroupNames(h.BandColumns + h.ModeColumns);
    std::vector<Column> columns;
    // The check of a detail row (taking it in), or of an organize row (the status commands).
    columns.push_back({QString(), kSelectCaption, AwardInfo, true, true, false, 38});
    for (const QString &f : fields) {
        Column c{f, f, QSOInfo, false, false, false, 96};
        if (f.compare(QLatin1String("QSONR"), Qt::CaseInsensitive) == 0 ||
            f.compare(QLatin1String("L_BandID"), Qt::CaseInsensitive) == 0 ||
            f.compare(QLatin1String("L_ModeID"), Qt::CaseInsensitive) == 0 ||
            f.compare(QLatin1String("Sel_Status"), Qt::CaseInsensitive) == 0) {
            c.band = Hidden;
            c.hidden = true;
        } else if (f.compare(h.KeyCaption, Qt::CaseInsensitive) == 0 ||
                   (!h.DescField.isEmpty() && f.compare(h.DescField, Qt::CaseInsensitive) == 0) ||
                   f.compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0) {
            c.band = AwardInfo;
        } else if (f.compare(QLatin1String("Needed"), Qt::CaseInsensitive) == 0 ||
                   groups.contains(f, Qt::CaseInsensitive)) {
            c.band = Qualifying;
            c.check = true;
        } else if (f == QLatin1String("Card") || f == QLatin1String("LoTW") || f == QLatin1String("eQSL")) {
            c.band = QSL;
            c.check = true;
            c.width = 40;
        }
        columns.push_back(c);
    }
    if (selectMaster)
        for (const StatusBox &box : kStatusBoxes)
            columns.push_back({QString(), QString::fromLatin1(box.caption), StatusBand, true,
                               box.status == TAwardStatus::Proposed || box.status == TAwardStatus::Selected,
                               false, 20});
    Q_UNUSED(organizeMaster);
    // The stable sort keeps the order of the query within a band. As "Select" was added first and
    // belongs to the lowest band, it remains column 0, which Fill relies on for the tree's
    // indentation.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const Column &a, const Column &b) { return a.band < b.band; });
    return columns;
}

int TAwardAdminForm::ColumnOf(const QAbstractItemModel *model, const QString &name) const
{
    const auto *list = qobject_cast<const TAwardListModel *>(model);
    return list ? list->ColumnOf(name) : -1;
}

// Looks through the keys' own rows, not their detail rows, and gives the first match, or -1 if the
// QSO is not listed.
int TAwardAdminForm::RowOfQSO(const QAbstractItemModel *model, qint32 qsoNr) const
{
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data(kQSONrRole).toInt() == qsoNr)
            return row;
    return -1;
}

TAwardListModel *TAwardAdminForm::ModelOf(const QTreeView *grid) const
{
    return grid == m_selectGrid ? m_selectModel : m_organizeModel;
}

// Reads a whole result into memory with the field names in the order of the values. Both lists are
// emptied before the query is opened, so if that throws they are empty and not left from an
// earlier read.
void TAwardAdminForm::LoadDetails(std::vector<QVariantList> &rows, QStringList &fields,
                                  const QStringList &sql)
{
    rows.clear();
    fields.clear();
    tnk::jet::Query q = MainConnection().OpenQuery(sql.join(u'\n'));
    for (int c = 0; c < q.columnCount(); ++c)
        fields << q.columnName(c);
    q.fetchAll();
    for (int r = 0; r < q.rowCount(); ++r)
        rows.push_back(q.at(r));
}

// A view frees neither its old model nor its old selection model, so both are deleted here, after
// setModel has let go of them. Each new list needs its own connection to CheckChanged, which is
// why lists are set through this method.
TAwardListModel *TAwardAdminForm::AttachModel(QTreeView *grid, TAwardListModel *model)
{
    QAbstractItemModel *previous = grid->model();
    QItemSelectionModel *previousSelection = grid->selectionModel();
    grid->setModel(model);
    delete previousSelection;
    if (previous != model)
        delete previous;
    connect(model, &TAwardListModel::CheckChanged, this, [this](const QModelIndex &index) { CheckChanged(index); });
    return model;
}

// Translates from the native captions kept as properties, not from the headings now shown, so it
// can be repeated for any language. The empty list of a new grid has no such properties, and the
// loop then does nothing.
void TAwardAdminForm::HeadColumns(TAwardListModel *model)
{
    if (!model)
        return;
    const QStringList captions = model->property("tnkNativeCaptions").toStringList();
    const QStringList bandCaptions = model->property("tnkNativeBandCaptions").toStringList();
    for (int i = 0; i < captions.size(); ++i)
        model->SetHeader(i, TranslateText(captions[i]),
                         bandCaptions.value(i).isEmpty() ? QString() : TranslateText(bandCaptions.value(i)));
}

// Replaces a page's list with the result of a query: read the rows, derive the columns, build and
// head a new model, then fill, sort and attach it. The member behind the reference changes before
// the view does, so in between ModelOf already gives the new list while the grid still shows the
// old one.
void TAwardAdminForm::Fill(QTreeView *grid, TAwardListModel *&model, const QStringList &sql, bool selectMaster,
                           const QString &caption)
{
    const bool loading = m_loading;
    m_loading = true;
    tnk::jet::Query q = MainConnection().OpenQuery(sql.join(u'\n'));
    QStringList fields;
    for (int c = 0; c < q.columnCount(); ++c)
        fields << q.columnName(c);
    // Each row read is moved into the list: the result keeps no second copy.
    q.setKeepRows(false);
    std::vector<QVariantList> rows;
    while (q.next())
        rows.push_back(q.at(q.currentRow()));
    // The rows go into a model no view watches yet: a view told of every row one by one costs more than
    // the rows themselves.
    const std::vector<Column> columns = ColumnsOf(fields, selectMaster, !selectMaster);
    model = new TAwardListModel(columns, m_helper->KeyCaption, !selectMaster, ShortDateFormat(ProgramValues()),
                                grid);
    // The native headings stay with the model: a change of language heads the columns anew.
    QStringList captions, bandCaptions;
    for (const Column &c : columns) {
        captions << c.caption;
        bandCaptions << (c.band == Hidden ? QString() : QString::fromLatin1(kBandCaptions[c.band]));
    }
    model->setProperty("tnkNativeCaptions", captions);
    model->setProperty("tnkNativeBandCaptions", bandCaptions);
    HeadColumns(model);
    model->DetailCaption = TranslateText(QStringLiteral("Other QSOs which qualify for the Award"));
    model->SetMasters(fields, std::move(rows));
    // The box columns are looked up for every new list, since their place depends on the fields of
    // the query. m_proposed starts at false and SetStatusBoxes raises it for the first row that is
    // still proposed.
    if (selectMaster) {
        m_proposed = false;
        for (size_t b = 0; b < std::size(kStatusBoxes); ++b)
            m_boxColumns[b] = model->ColumnOf(QString::fromLatin1(kStatusBoxes[b].caption));
        for (int r = 0; r < model->rowCount(); ++r)
            SetStatusBoxes(r, model->index(r, 0).data(kSelStatusRole).toInt());
    }
    // The order the operator chose stays.
    if (const SortState &sorted = grid == m_selectGrid ? m_selectSort : m_organizeSort; sorted.column >= 0)
        model->sort(sorted.column, sorted.order);
    // Attached last, with boxes set and rows sorted. This deletes the previous list, so a
    // QModelIndex taken from it is of no use afterwards; rows have to be found again by QSO
    // number.
    AttachModel(grid, model);
    for (size_t i = 0; i < columns.size(); ++i) {
        grid->setColumnHidden(int(i), columns[i].hidden);
        if (columns[i].hidden)
            continue;
        // For "Select" this gives 38, and with an indentation of 20 the column becomes 58 wide.
        int width = columns[i].check ? std::max(columns[i].width, 17) : columns[i].width;
        // The first column also carries the tree's indentation, a step deeper for a key's other QSOs:
        // their "Select" box must still show beside it.
        if (i == 0)
            width += grid->indentation();
        grid->setColumnWidth(int(i), width);
    }
    grid->setToolTip(TranslateText(caption));
    grid->setProperty("bandCaption", TranslateText(caption));
    m_loading = loading;
}

void TAwardAdminForm::SortBy(QTreeView *grid, int column)
{
    // The header has turned its arrow already; the order is the list's own.
    SortState &sorted = grid == m_selectGrid ? m_selectSort : m_organizeSort;
    // The first click on a column sorts ascending, the next on the same one descending, the third
    // ascending again. A click on another column starts with ascending, whatever the old order
    // was. The result is kept for Fill, which applies it to the next list.
    sorted.order = sorted.column == column && sorted.order == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                : Qt::AscendingOrder;
    sorted.column = column;
    QHeaderView *header = grid->header();
    // Sets the arrow explicitly, so that it agrees with the order worked out above and not with
    // the header's own toggling.
    header->setSortIndicator(column, sorted.order);
    header->setSortIndicatorShown(true);
    ModelOf(grid)->sort(column, sorted.order);
    if (const QModelIndex current = grid->currentIndex(); current.isValid())
        grid->scrollTo(current);
}

// Checks the box that belongs to the status and clears the others; a status without a box leaves
// all four empty.
void TAwardAdminForm::SetStatusBoxes(int row, int status)
{
    const bool loading = m_loading;
    // Setting a box would otherwise be taken for a click by CheckChanged. The earlier value is put
    // back, not false, because Fill calls this while it is loading itself.
    m_loading = true;
    for (size_t b = 0; b < std::size(kStatusBoxes); ++b)
        m_selectModel->setData(m_selectModel->index(row, m_boxColumns[b]),
                               kStatusBoxes[b].status == status ? Qt::Checked : Qt::Unchecked,
                               Qt::CheckStateRole);
    // Any proposed QSO makes the question due: it asks about the proposed QSOs.
    if (status == TAwardStatus::Proposed)
        m_proposed = true;
    m_loading = loading;
}

// Reads the detail rows of one page at the first key opened and keeps them for all its keys. The
// flag is set after the read, so a query that threw is tried again at the next key. L_BandID and
// L_ModeID are asked for because TakeIn writes them into the working table.
void TAwardAdminForm::EnsureDetails(bool select)
{
    bool &read = select ? m_selectDetailsRead : m_organizeDetailsRead;
    if (read)
        return;
    m_helper->BuildAwardQuery(select ? TAwardHelper::OtherQualifying : TAwardHelper::QualifyingWithoutControl,
                              m_columnList + m_qslList + QStringLiteral("L_BandID,L_ModeID"));
    if (select)
        LoadDetails(m_selectDetails, m_selectDetailFields, m_helper->Statement);
    else
        LoadDetails(m_organizeDetails, m_organizeDetailFields, m_helper->Statement);
    read = true;
}

// Reads the working table again without rebuilding it; where the qualifying rows must be worked
// out anew, BuildQualifyTable has to run first. The detail rows are dropped too, since a QSO may
// have moved from there into the list.
void TAwardAdminForm::ReloadSelectPage()
{
    m_helper->BuildAwardQuery(TAwardHelper::WorkingSet, m_columnList + m_qslList + QStringLiteral("Needed"));
    QStringList master = m_helper->Statement;
    m_selectDetails.clear();
    m_selectDetailFields.clear();
    m_selectDetailsRead = false;
    Fill(m_selectGrid, m_selectModel, master, true,
         QStringLiteral("QSOs selected or proposed for Award"));
}

void TAwardAdminForm::ReloadOrganizePage(bool withDetail)
{
    RefreshJetCache(&MainConnection());
    m_helper->BuildAwardQSOQuery();
    QStringList master = m_helper->Statement;
    // Without, the other QSOs stay as last read (or are read at the first key opened).
    if (withDetail) {
        m_organizeDetails.clear();
        m_organizeDetailFields.clear();
        m_organizeDetailsRead = false;
    }
    Fill(m_organizeGrid, m_organizeModel, master, false,
         QStringLiteral("QSOs currently selected for Award"));
    // The checked QSOs stay checked, the focused one focused.
    const bool loading = m_loading;
    m_loading = true;
    const int select = ColumnOf(m_organizeModel, kSelectCaption);
    // Rows may have moved or gone, so the checks are restored by QSO number. With 5, 7 and 9
    // checked and 7 deleted, 5 and 9 are checked again and 7 is dropped from the set.
    QSet<qint32> still;
    for (int r = 0; r < m_organizeModel->rowCount(); ++r) {
        const qint32 nr = m_organizeModel->index(r, 0).data(kQSONrRole).toInt();
        if (m_organizeChecked.contains(nr)) {
            m_organizeModel->setData(m_organizeModel->index(r, select), Qt::Checked, Qt::CheckStateRole);
            still.insert(nr);
        }
        if (nr == m_organizeFocus)
            m_organizeGrid->setCurrentIndex(m_organizeModel->index(r, 0));
    }
    m_organizeChecked = still;
    m_loading = loading;
    // The list now shows what is stored, so earlier saves no longer call for a reload.
    // m_controlRowsChanged is left as it is, because the select page still has to react to it.
    m_savedSinceOrganizeFilled = false;
    // The first fill changes nothing the statistic counts.
    if (m_organizeFilled)
        m_statisticOutOfDate = true;
    m_organizeFilled = true;
}

// Reacts to a click on a box in a key's own row and keeps the boxes consistent. Detail rows are
// passed over here: their checks count when TakeIn collects them. On the organize page the QSO
// number is noted, so that the check outlives a reload.
void TAwardAdminForm::CheckChanged(const QModelIndex &index)
{
    if (m_loading || index.parent().isValid())
        return;
    const int row = index.row();
    const auto checked = [](const QModelIndex &box) { return box.data(Qt::CheckStateRole) == Qt::Checked; };
    if (index.model() == m_organizeModel) {
        if (index.column() == ColumnOf(m_organizeModel, kSelectCaption)) {
            const qint32 nr = m_organizeModel->index(row, 0).data(kQSONrRole).toInt();
            if (checked(index))
                m_organizeChecked.insert(nr);
            else
                m_organizeChecked.remove(nr);
        }
        return;
    }
    const auto box = [this, row](int b) { return m_selectModel->index(row, m_boxColumns[b]); };
    const auto set = [this](const QModelIndex &target, Qt::CheckState state) {
        const bool loading = m_loading;
        m_loading = true;
        m_selectModel->setData(target, state, Qt::CheckStateRole);
        m_loading = loading;
    };
    if (index == box(0)) {
        // "New" can be cleared by hand but not set. The box is reset before the message appears,
        // so the list is right while the message is open.
        if (checked(index)) {
            set(index, Qt::Unchecked);
            Warn(this,
                 QStringLiteral("You can not set a QSO to 'New Proposed' !\r\n\r\nSet or reset 'Selected'."));
        } else {
            m_boxesChanged = true;
        }
    } else if (index == box(1)) {
        if (checked(index)) {
            // A submitted or accepted QSO cannot go back to merely selected here. Otherwise "New"
            // is cleared along with the choice, because StoreStatusBoxes takes the first checked
            // box and would still read the row as proposed.
            if (checked(box(2)) || checked(box(3))) {
                set(index, Qt::Unchecked);
                Warn(this, QStringLiteral("You can not change the 'Submitted' or 'Accepted' Status!"));
                return;
            }
            set(box(0), Qt::Unchecked);
        }
        m_boxesChanged = true;
    }
}

// Carries the boxes over into the helper's working table in one transaction: either all changed
// rows are written or none. It returns false after showing the error, and callers that go on to
// save must stop then.
bool TAwardAdminForm::StoreStatusBoxes()
{
    tnk::jet::Connection &jet = MainConnection().Jet();
    const QString table = m_helper->TempTable;
    try {
        jet.beginTransaction();
        // The inner try starts after beginTransaction, so a rollback is attempted only for a
        // transaction that was really opened. The error is then passed on to the outer handler for
        // the message.
        try {
            for (int r = 0; r < m_selectModel->rowCount(); ++r) {
                const QModelIndex first = m_selectModel->index(r, 0);
                const qint32 nr = first.data(kQSONrRole).toInt();
                if (nr <= 0)
                    continue;
                int status = 0;
                // The first checked box wins, in the order of kStatusBoxes; if none is checked,
                // status remains 0.
                for (size_t b = 0; b < std::size(kStatusBoxes); ++b)
                    if (m_selectModel->index(r, m_boxColumns[b]).data(Qt::CheckStateRole) == Qt::Checked) {
                        status = kStatusBoxes[b].status;
                        break;
                    }
                // Compares with the status the row was read with, so an untouched row costs no
                // statement. A row read as proposed with "Selected" now checked differs and is
                // updated to 10.
                if (status == first.data(kSelStatusRole).toInt())
                    continue;
                if (status == TAwardStatus::Deselected)
                    jet.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE QSONr = :q"),
                                {{"q", nr}});
                else if (status == TAwardStatus::Selected)
                    jet.execute(QStringLiteral("UPDATE ") + table +
                                    QStringLiteral(" SET Sel_Status = 10 WHERE QSONr = :q"),
                                {{"q", nr}});
            }
            jet.commit();
        } catch (...) {
            jet.rollback();
            throw;
        }
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "award status boxes not stored:" << e.what();
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
        return false;
    }
    return true;
}

// The order matters: the boxes go into the working table first, the helper saves from there, and
// then the table is rebuilt and shown. If one of the first two steps fails, the flags stay up and
// the changes still count as unsaved. On success the organize page is marked for a reload.
bool TAwardAdminForm::SaveSelection()
{
    if (!StoreStatusBoxes() || !m_helper->SaveSelection())
        return false;
    m_helper->BuildQualifyTable();
    ReloadSelectPage();
    m_workingSetChanged = m_boxesChanged = m_proposed = false;
    m_savedSinceOrganizeFilled = true;
    return true;
}

// The boxes are stored first, since the reload fills them from the table and would lose clicks not
// yet written. The working set then counts as changed.
void TAwardAdminForm::AcceptProposed()
{
    if (!StoreStatusBoxes())
        return;
    m_helper->AcceptProposed();
    ReloadSelectPage();
    m_workingSetChanged = true;
}

// Applies one status to all checked rows of the organize page, in a single transaction. Submitted
// and Credited also set their date to today, Rejected leaves the dates alone, and any value
// besides these three deletes the rows from AWARD_CTRL.
bool TAwardAdminForm::SetStatusOfChecked(int status)
{
    const qint32 id = m_helper->AwardID();
    QString sql;
    if (status == TAwardStatus::Submitted)
        sql = QStringLiteral(
            "UPDATE AWARD_CTRL SET A_Status = :ST, A_SUBMit_Date = :D WHERE A_QSONR = :Q AND A_Repid = :A");
    else if (status == TAwardStatus::Credited)
        sql = QStringLiteral(
            "UPDATE AWARD_CTRL SET A_Status = :ST, A_Credit_Date = :D WHERE A_QSONR = :Q AND A_Repid = :A");
    else if (status == TAwardStatus::Rejected)
        sql = QStringLiteral("UPDATE AWARD_CTRL SET A_Status = :ST WHERE A_QSONR = :Q AND A_Repid = :A");
    else
        sql = QStringLiteral("DELETE FROM AWARD_CTRL WHERE A_QSONR = :Q AND A_Repid = :A");
    const int select = ColumnOf(m_organizeModel, kSelectCaption);
    // Remembers the focused QSO for the reload below. If the focus is on a detail row, the QSO
    // noted earlier stays.
    if (const QModelIndex current = m_organizeGrid->currentIndex();
        current.isValid() && !current.parent().isValid())
        m_organizeFocus = m_organizeModel->index(current.row(), 0).data(kQSONrRole).toInt();
    tnk::jet::Connection &jet = MainConnection().Jet();
    bool done = true;
    try {
        jet.beginTransaction();
        try {
            for (int r = 0; r < m_organizeModel->rowCount(); ++r) {
                if (m_organizeModel->index(r, select).data(Qt::CheckStateRole) != Qt::Checked)
                    continue;
                tnk::jet::Params params{{"Q", m_organizeModel->index(r, 0).data(kQSONrRole).toInt()},
                                        {"A", id}};
                // Binds just the parameters that the chosen statement contains: a delete with -1
                // has neither status nor date, Rejected has a status but no date.
                if (status >= 0)
                    params.bind(QStringLiteral("ST"), status);
                if (status == TAwardStatus::Submitted || status == TAwardStatus::Credited)
                    params.bind(QStringLiteral("D"), QDate::currentDate());
                jet.execute(sql, params);
            }
            jet.commit();
        } catch (...) {
            jet.rollback();
            throw;
        }
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "award status not changed:" << e.what();
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
        done = false;
    }
    // Done after a failure as well, so that the list shows what is really stored. The detail rows
    // are kept, and the select page is rebuilt when the operator turns back to it.
    m_controlRowsChanged = true;
    ReloadOrganizePage(false);
    return done;
}

// Shows the other QSOs of one key. It first closes any other open key and takes in its checked
// rows, then makes sure the page's detail rows are read, picks those with the same key and hands
// them to the model.
void TAwardAdminForm::OpenDetail(QTreeView *grid, int row)
{
    TAwardListModel *model = ModelOf(grid);
    const bool loading = m_loading;
    m_loading = true;
    for (int r = 0; r < model->rowCount(); ++r)
        if (r != row && grid->isExpanded(model->index(r, 0))) {
            m_loading = loading;
            TakeIn(grid, r);
            m_loading = true;
            // Collapses under m_loading, as the collapsed signal would otherwise start CloseDetail
            // in the middle of this loop.
            grid->collapse(model->index(r, 0));
        }
    // The taking-in may have reloaded the list: the row is looked up again by its QSO.
    if (row >= model->rowCount()) {
        m_loading = loading;
        return;
    }
    const bool select = grid == m_selectGrid;
    try {
        // After a failed read the operator sees the message and the key opens without QSOs, since
        // no field and no row is there to match.
        EnsureDetails(select);
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "award detail rows not read:" << e.what();
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
    const std::vector<QVariantList> &details = select ? m_selectDetails : m_organizeDetails;
    const QStringList &fields = select ? m_selectDetailFields : m_organizeDetailFields;
    // The position is looked up by name, because the fields differ between awards. A negative
    // result means the key is not among them, and then no row matches.
    const qsizetype keyIndex = TAwardListModel::FieldPosition(fields, m_helper->KeyCaption);
    const QVariant key = model->index(row, 0).data(kKeyRole);
    std::vector<QVariantList> rows;
    for (const QVariantList &values : details)
        if (keyIndex >= 0 && SameKey(values.value(keyIndex), key))
            rows.push_back(values);
    model->SetDetailFields(fields);
    model->SetDetails(row, std::move(rows));
    // When called from the expanded signal the row is open already; a call from elsewhere opens it
    // here.
    if (!grid->isExpanded(model->index(row, 0)))
        grid->expand(model->index(row, 0));
    m_loading = loading;
}

// Takes in the checked rows of all keys of a grid, not just of one, since leaving a page or
// closing the window names no row. After the collapsed signal the row is closed already; in the
// other cases it is collapsed here.
void TAwardAdminForm::CloseDetail(QTreeView *grid)
{
    TAwardListModel *model = ModelOf(grid);
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex first = model->index(r, 0);
        // A first child without a QSO number is no loaded detail row, so such a key has nothing to
        // take in.
        if (model->rowCount(first) > 0 && model->index(0, 0, first).data(kQSONrRole).isValid()) {
            const bool wasExpanded = grid->isExpanded(first);
            TakeIn(grid, r);
            if (wasExpanded && r < model->rowCount()) {
                const bool loading = m_loading;
                m_loading = true;
                grid->collapse(model->index(r, 0));
                m_loading = loading;
            }
        }
    }
}

// Writes the checked detail rows of one key to the database: on the select page into the working
// table as needed and selected, on the organize page into AWARD_CTRL with status 10. Without a
// checked row it returns early and no reload is posted.
void TAwardAdminForm::TakeIn(QTreeView *grid, int row)
{
    TAwardListModel *model = ModelOf(grid);
    const QModelIndex first = model->index(row, 0);
    const bool select = grid == m_selectGrid;
    const int check = ColumnOf(model, kSelectCaption);
    std::vector<QModelIndex> taken;
    for (int c = 0; c < model->rowCount(first); ++c)
        if (model->index(c, check, first).data(Qt::CheckStateRole) == Qt::Checked)
            taken.push_back(model->index(c, 0, first));
    if (taken.empty())
        return;
    tnk::jet::Connection &jet = MainConnection().Jet();
    const QVariant key = first.data(kKeyRole);
    try {
        jet.beginTransaction();
        try {
            for (const QModelIndex &item : taken) {
                const qint32 nr = item.data(kQSONrRole).toInt();
                if (select)
                    jet.execute(
                        QStringLiteral("INSERT INTO ") + m_helper->TempTable +
                            QStringLiteral(" (QSONr, S_Key, Needed, Sel_Status, L_BandID, L_ModeID) VALUES "
                                           "(:q, :k, 1, 10, :b, :m)"),
                        {{"q", nr}, {"k", key}, {"b", item.data(kBandRole)}, {"m", item.data(kModeRole)}});
                else
                    jet.execute(
                        QStringLiteral(
                            "INSERT INTO AWARD_CTRL (A_REPID, A_QSONR, A_Status) VALUES (:a, :q, 10)"),
                        {{"a", m_helper->AwardID()}, {"q", nr}});
                // Ends up as the last QSO of the batch; command 1001 puts the focus on it after
                // the reload.
                m_lastTakenIn = nr;
            }
            jet.commit();
        } catch (...) {
            jet.rollback();
            throw;
        }
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "QSOs not taken in:" << e.what();
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
        return;
    }
    // Runs after the commit, so if the insert fails the rows stay checked in the list. The indexes
    // collected in taken must not be used beyond this point.
    model->RemoveCheckedDetails(row);
    if (select) {
        m_workingSetChanged = true;
        m_helper->RecomputeKey(key);
        // The reload is posted and not called, because this often runs inside a signal of the
        // tree, and Fill would delete the model the view is still working on.
        tnk::messages::post(this, MsgProgramCommand, 1001, 0);
    } else {
        m_controlRowsChanged = true;
        tnk::messages::post(this, MsgProgramCommand, 1003, 1);
    }
}

// Carries out the work this form posts to itself: 1001 reloads the select page, 1002 creates the
// statistic, 1003 reloads the organize page. Other codes go to the base class.
void TAwardAdminForm::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    switch (code) {
    case 1001:
        // Stores boxes changed by hand before the reload, which sets them again from the table.
        StoreStatusBoxes();
        ReloadSelectPage();
        if (const int row = RowOfQSO(m_selectModel, m_lastTakenIn); row >= 0)
            m_selectGrid->setCurrentIndex(m_selectModel->index(row, 0));
        return;
    case 1002:
        // The command can be queued twice if the operator leaves the page and returns before the
        // first one ran; the second then finds the window and does nothing.
        if (!m_statWindow) {
            m_statWindow = CreateAwardStatisticWindow(m_helper->Definition);
            m_calculating->hide();
            m_statPage->layout()->addWidget(m_statWindow);
            m_statWindow->show();
            m_statisticOutOfDate = false;
        }
        return;
    case 1003:
        // The detail rows are read anew as well, because the QSOs just taken in no longer belong
        // among them.
        ReloadOrganizePage(true);
        Q_UNUSED(lParam);
        return;
    default:
        TTNKBaseForm::HandleProgramCommand(code, lParam);
    }
}

// Finishes the page being left by taking in its checked detail rows, then brings the new page up
// to date as far as the flags demand. A database error is shown and the form stays usable, with
// the bars arranged for the new page.
void TAwardAdminForm::PageChanged(int page)
{
    // The signal names just the new page, so the old one is remembered in m_page.
    const int previous = m_page;
    m_page = page;
    if (previous == SelectPage)
        CloseDetail(m_selectGrid);
    if (previous == OrganizePage)
        CloseDetail(m_organizeGrid);
    try {
        if (page == OrganizePage) {
            // The page shows its QSOs behind the save question, as the operator left them.
            if (!m_organizeFilled)
                ReloadOrganizePage();
            AskSave(false);
            // On a first visit the list is filled before the question. If the operator then saves,
            // m_savedSinceOrganizeFilled turns true and the list is read a second time, now with
            // the saved QSOs.
            if (m_savedSinceOrganizeFilled || m_controlRowsChanged)
                ReloadOrganizePage();
        } else if (page == SelectPage && m_controlRowsChanged) {
            // Rows of AWARD_CTRL have changed, so what still qualifies is worked out again before
            // the page is read, and the flags are cleared with it.
            m_helper->BuildQualifyTable();
            ReloadSelectPage();
            m_controlRowsChanged = m_workingSetChanged = m_boxesChanged = false;
        } else if (page == StatisticPage) {
            if (!m_statWindow) {
                m_calculating->show();
                // Posted so that the label saying the statistic is being calculated can be painted
                // before the long work starts. Later visits recalculate only after the organize
                // list was reloaded.
                tnk::messages::post(this, MsgProgramCommand, 1002, 0);
            } else if (m_statisticOutOfDate) {
                m_statWindow->Recalculate();
                m_statisticOutOfDate = false;
            }
        } else if (page == ReportsPage && !m_reportWindow) {
            // The views are registered before the report window gets the view's name.
            m_helper->RegisterViews();
            m_reportWindow = CreateAwardReportForm(
                ProgramDir() + QStringLiteral("Reports/Awards/Generic Award QSO List.rpt"),
                m_helper->Definition.Name, m_helper->ViewName(), m_helper->AwardID(), m_reportPage);
            m_reportPage->layout()->addWidget(m_reportWindow);
            m_reportWindow->show();
        }
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "award page not loaded:" << e.what();
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
    ArrangeBars();
}

// Shows the commands that fit the page and then packs the bars. The visibility has to be set
// first, because PackTopDockBars leaves out the hidden ones. Before the pages exist, the select
// page is assumed.
void TAwardAdminForm::ArrangeBars()
{
    const int page = m_pages ? m_pages->currentIndex() : SelectPage;
    for (QAction *a : m_selectActions)
        a->setVisible(page == SelectPage);
    for (QAction *a : m_awardActions)
        a->setVisible(page == OrganizePage);
    const bool list = page == SelectPage || page == OrganizePage;
    m_mainBar->setVisible(page != ReportsPage && page != StatisticPage);
    m_markBar->setVisible(list);
    m_printBar->setVisible(list);
    PackTopDockBars(m_dockRow, {m_mainBar, m_markBar, m_printBar});
}

// Returns whether the caller may go on. The question about proposed QSOs takes precedence over the
// one about unsaved changes, so at most one appears. With nothing to ask, the answer stays No and
// the result is true.
bool TAwardAdminForm::AskSave(bool closing)
{
    TMsgBox::StandardButton answer = TMsgBox::No;
    if (m_proposed)
        answer = Ask(this, TMsgBox::Information,
                     TranslateText(QStringLiteral("Would You like to accept the proposed QSOs as selected?")),
                     TMsgBox::Yes | TMsgBox::No | TMsgBox::Cancel);
    else if (Changed())
        answer = Ask(
            this, TMsgBox::Warning,
            TranslateText(QStringLiteral("You did not save the changes You made!\r\n\r\nTo save the changes "
                                         "press 'YES'")),
            TMsgBox::Yes | TMsgBox::No | TMsgBox::Cancel);
    if (answer == TMsgBox::Cancel)
        return false;
    // A failed save holds back the closing of the window but not a change of page: with closing
    // false the result is true either way.
    if (answer == TMsgBox::Yes)
        return SaveSelection() || !closing;
    return true;
}

// Takes in the checked detail rows, asks about saving and keeps the window open if the operator
// cancels or the save fails. The grids' looks are stored once closing is settled.
void TAwardAdminForm::closeEvent(QCloseEvent *event)
{
    CloseDetail(m_selectGrid);
    CloseDetail(m_organizeGrid);
    // Taking rows in has posted reload commands. They are delivered now, so that the question
    // below is based on the refreshed list and no command is left for a closing form.
    QCoreApplication::sendPostedEvents(this);
    if (!AskSave(true)) {
        event->ignore();
        return;
    }
    event->accept();
    StoreLook(m_selectGrid);
    StoreLook(m_organizeGrid);
    TTNKBaseForm::closeEvent(event);
}

// Every page but the organize page uses the link of the select page, so there is a link to return
// on pages without a list as well.
TPrintLink &TAwardAdminForm::CurrentLink()
{
    return m_pages->currentIndex() == OrganizePage ? m_organizeLink : m_selectLink;
}

// Prints the list of the page shown, with its visible columns and the award's name in the header.
// Both the print dialog and the preview end up here; without a list it returns 0.
int TAwardAdminForm::PrintCurrentList(QPagedPaintDevice &device)
{
    QTreeView *grid = CurrentGrid();
    if (!grid)
        return 0;
    const TPrintLink &link = CurrentLink();
    TPrintPreset preset = link.Effective();
    // Without a page setup of its own in the link, fixed paper, margins and header distance are
    // used on the copied preset, so the link itself is not changed.
    if (!link.Page) {
        preset.Page.PaperSize = QPageSize::A4;
        preset.Page.Margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
        preset.Page.Header = preset.Page.Footer = 6.35;
    }
    preset.Page.HeaderLeft =
        TranslateText(grid == m_selectGrid ? QStringLiteral("QSOs proposed / selected for Award")
                                           : QStringLiteral("QSO selected for Award")) +
        QStringLiteral(": ") + m_helper->Definition.Name;
    TGridPrintOptions options;
    // The widths are matched to the columns by position, so a hidden column must not be skipped.
    // It gets 0: a visible column 96 wide followed by a hidden one gives 96, 0.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        options.ColumnWidths.push_back(grid->isColumnHidden(c) ? 0 : grid->columnWidth(c));
    return PrintGrid(*grid->model(), device, preset, options);
}

void TAwardAdminForm::Print(bool preview)
{
    if (!CurrentGrid())
        return;
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialogs open, so that they start from the page layout of the link.
    printer.setPageLayout(CurrentLink().Effective().Page.Layout());
    if (preview) {
        QPrintPreviewDialog dialog(&printer, this);
        dialog.setObjectName(QStringLiteral("PrintPreview"));
        // The preview asks for the pages whenever it needs them, and the list is then printed to
        // the printer it passes in.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
                [this](QPrinter *target) { PrintCurrentList(*target); });
        ExecModalDialog(dialog);
        return;
    }
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (ExecModalDialog(dialog) == QDialog::Accepted)
        PrintCurrentList(printer);
}

// ---- entry points ----------------------------------------------------------------------------------

TAwardAdminForm *AwardAdminForm()
{
    return OpenForm();
}

// Falls back to the select grid on pages without a list, so the result is null only when no form
// is open.
QWidget *AwardAdministrationGrid()
{
    TAwardAdminForm *form = OpenForm();
    if (!form)
        return nullptr;
    return form->CurrentGrid() ? form->CurrentGrid() : form->SelectGrid();
}

// Closes an award that is still open, lets the operator choose one and opens it in a new form.
// Nothing opens if the choice is cancelled or the report has no positive award id.
void OpenAwardAdministration()
{
    if (TAwardAdminForm *open = OpenForm()) {
        // As an MDI child the form sits in a frame, and closing the frame closes both.
        QWidget *frame = open->parentWidget() ? open->parentWidget() : open;
        frame->close();
        QCoreApplication::processEvents();
        // A form still visible after the close means that the operator cancelled or the save
        // failed, so it stays and no other award is chosen.
        if (OpenForm() && OpenForm()->isVisible())
            return;
    }
    if (!ShowStatRepSelection(1))
        return;
    TStatisticReportRecord award;
    award.Assign(&GetStatisticDataModule(SettingsIni()).CurrentReport);
    if (award.AwardID() <= 0)
        return;
    TAwardAdminForm *form = nullptr;
    try {
        // Registered as the open form further down, after the constructor has succeeded. If it
        // throws, OpenForm does not point to a form that was not finished.
        form = new TAwardAdminForm(award);
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "award administration not opened:" << e.what();
        ShowErrorMessage(TranslateText(QStringLiteral("The award could not be opened.")) +
                         QStringLiteral("\n\n") + QString::fromUtf8(e.what()));
        return;
    }
    // The form deletes itself when closed, which also empties the entry behind OpenForm.
    form->setAttribute(Qt::WA_DeleteOnClose);
    OpenForm() = form;
    ShowAsMdiChild(form);
}

/*
 * Shows what is known about the call held by the shared statistics check: country and region, a
 * grid of statistic states and, if wanted, the earlier QSOs. Refresh drives it all: it first
 * brings the entity and region lists in line with the check, then fills the info fields, reads the
 * QSO list and last evaluates the statistic rows. A choice in a list goes into the country
 * information and the check, sets m_manual and refreshes again. One window exists at a time, and
 * its settings are read in the constructor and written on closing.
 */
#include "stats/ui/quick_info_window.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/db/data_module.h"
#include "core/db/field_map.h"
#include "core/seams/convert_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/messages.h"
#include "core/widgets/pane_splitter.h"
#include "core/widgets/window_pos.h"
#include "country/callsign_analyser.h"
#include "country/country_info.h"
#include "country/locator.h"
#include "platform/grid/widgets/db_grid.h"
#include "platform/grid/widgets/tnk_col_head.h"
#include "qso/ui/qso_edit.h"
#include "stats/in_memory_statistics.h"
#include "stats/logging.h"
#include "stats/report_list.h"
#include "stats/stat_check.h"
#include "stats/stat_sql.h"
#include "stats/ui/quick_views.h"
#include "stats/ui/status_cells.h"
#include "stats/ui/status_colors_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace {

using tnk::S;

// Holds the single open window. The QPointer empties itself when the window is deleted, so callers
// get either a live window or null and never own what they get.
QPointer<TQuickIForm> &TheWindow()
{
    static QPointer<TQuickIForm> window;
    return window;
}

// Object names of the read-only fields, matched by position with kFieldLabels, so both arrays must
// keep the same length and order. InfoField finds the fields by these names.
const char *const kFieldNames[] = {"ITUEdit",       "WAZEdit",      "WAEEdit",     "TimeDiffEdit",
                                   "ContinentEdit", "DistanceEdit", "HeadingEdit", "WPXEdit"};
const char *const kFieldLabels[] = {
    "ITU:", "WAZ:", "WAE:", "Zeitdifferenz:", "Kontinent:", "Entfernung:", "Richtung:", "WPX:"};

// The aliases are used elsewhere in the code: double-click reads L_qsonr, RefreshQSOs formats
// QSOTime and Duration, and TitleQSOColumns hands this same text to MapQueryFieldName to get from
// an alias to its column. Renaming an alias means changing those places too. The newest QSO comes
// first.
const QString kEarlierQSOs =
    S("select L_Call AS Call, L_DATE AS QSODate, L_TIME AS QSOTime, L_DURATION AS Duration, [Band], "
      "L_QRG AS Qrg, Mode, L_OPERATOR AS Operator, L_RSTS AS Rsts, L_RSTSNR AS Rsts_nr, L_RSTR AS Rstr, "
      "L_RSTRNR AS Rstr_nr, L_QSL_RECEIVED AS Qslr, L_LOTW_RECEIVED AS LoTW_R, L_QSL_SEND AS Qsls, "
      "L_QSL_ACTION AS QSLA, L_SPEZ AS Spez, P_QTH AS Qth, P_QTHLOCATOR AS QTHLocator, MY_QTH AS Myqth, "
      "MY_CONTEST AS Contest, L_QSL_MGR AS Qslmgr, L_SAT_Mode AS Sat_mode, L_SAT_Name AS Sat_name, "
      "P_REGION AS Region, P_QTHNAME AS QTHName, P_CONTINENT AS Continent, P_DXCC AS Dxcc, P_WPX AS Wpx, "
      "P_WAE AS Wae, P_WAZ AS Waz, P_ITU AS Itu, P_TIMEDIFF AS Timediff, P_LATITUDE AS Latitude, "
      "MY_STATION AS My_station, MY_CALL AS My_call, MY_OPERATOR AS My_operator, L_QSONR AS L_qsonr "
      "from QSO where C_Call = :call  order by L_Date Desc,L_Time Desc");

} // namespace

// Height of the statistic grid above the QSO list, leaving the list at least 30 pixels where the
// pane allows it. With a pane of 400, a saved 0 gives 200, a saved 150 stays 150, and a saved 390
// is cut to 370. A pane of 50 with a saved 40 would leave the grid only 20, so it is halved to 25.
int QuickInfoGridHeight(int paneHeight, int savedHeight)
{
    if (savedHeight == 0)
        return paneHeight / 2;
    if (paneHeight - savedHeight >= 30)
        return savedHeight;
    return paneHeight - 30 < 30 ? paneHeight / 2 : paneHeight - 30;
}

// ---- status grid -----------------------------------------------------------------------------------

int TQuickInfoModel::rowCount(const QModelIndex &parent) const
{
    // Reports one row even when there are no statistics, so data and headerData must cope with a
    // row index that has no entry in Rows.
    return parent.isValid() ? 0 : std::max(int(Rows.size()), 1);
}

int TQuickInfoModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Titles.size());
}

QVariant TQuickInfoModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(Rows.size()))
        return {};
    const TQuickInfoRow &row = Rows[size_t(index.row())];
    // The column titles come from one report, while each row has as many cells as its own report
    // has groups. A column beyond the end of a row therefore counts as status 0.
    const int status = index.column() < int(row.cells.size()) ? row.cells[size_t(index.column())] : 0;
    switch (role) {
    case Qt::DisplayRole:
        return QuickStatusChar(status);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // Without a colour table an empty value is returned and the view paints with its own
        // colours.
        return Colors ? QVariant(StatusBackground(*Colors, status)) : QVariant();
    case Qt::ForegroundRole:
        return Colors ? QVariant(StatusFont(*Colors, status)) : QVariant();
    default:
        return {};
    }
}

QVariant TQuickInfoModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return Titles.value(section);
    // Row headings are cut to 32 characters, and the filler row of an empty grid gets an empty
    // heading.
    return section < int(Rows.size()) ? QVariant(Rows[size_t(section)].name.left(32)) : QVariant(QString());
}

// ---- window ----------------------------------------------------------------------------------------

TQuickIForm::TQuickIForm(const QString &windowName, QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(S("TQuickIForm"));
    // The title names the call in the current language.
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, this, [this] {
            // Runs only when the language changes, by which time BuildControls has made
            // m_callEdit, although the connection is set up before it.
            setWindowTitle(TranslateText(S("SiWTit")) + u' ' + m_callEdit->text());
        });
    setWindowTitle(S("Statistik - Quick-Informationen"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetCapabilities(128);
    m_ini = new TFormINI(this);
    m_ini->SetGroup(S("QUICKINFO"));
    m_ini->SetSection(windowName);
    // The settings are read under the window's own name. The section is then switched to Default,
    // and the single values below, like those StoreProperties writes later, go through that
    // section.
    m_ini->ReadIni();
    m_ini->SetSection(S("Default"));
    SetFormINI(m_ini);

    // Preset before reading, and checked again afterwards: a zero in either of these two colours
    // counts as not set and is replaced by its default.
    m_colors.NotNeededBackground = clBtnFace;
    m_ini->ReadStatisticColors(m_colors, S("QUICKINFO"));
    if (m_colors.NewBackground == 0)
        m_colors.NewBackground = 0x00FFFF;
    if (m_colors.NotNeededBackground == 0)
        m_colors.NotNeededBackground = clBtnFace;
    m_showQSOs = m_ini->ReadBool(S("ShowQSOs"), true);
    m_savedGridHeight = m_ini->ReadInteger(S("InfoGridHeight"), 0);
    m_statIDs = m_ini->ReadString(S("Disp_Statistcs"), QString());
    // With no stored selection the window starts with the statistics that DisplayedStatisticIDs
    // names.
    if (m_statIDs.isEmpty())
        m_statIDs = DisplayedStatisticIDs(MainConnection());
    m_qthIDs = m_ini->ReadString(S("MyQths"), QString());

    // The controls must exist before the font is read, because ApplyFont sets it on both grids and
    // measures the headings.
    BuildControls();
    ReadFormFont();
    try {
        GetInMemoryStatisticController().Prepare(MainConnection(), m_statIDs, m_qthIDs,
                                                 ProgramValues().MainWindowHandle);
    } catch (const std::exception &e) {
        // The rows of statistics without a report stay away.
        qCWarning(lcStats) << "quick information: statistics not prepared:" << e.what();
    }
    m_gridReady = true;
    // OpenQuickInfoWindow discards the form when this is false, and the delayed refreshes in
    // changeEvent and ActivationStep also depend on it.
    m_ready = GetSTCheck(MainConnection()).Ready();
    // Registered as the last step, so a constructor that throws leaves no window registered.
    TheWindow() = this;
}

TQuickIForm::~TQuickIForm()
{
    // The query is a member and is destroyed before the base class deletes the child grid.
    // Detaching it first keeps the grid from holding a pointer to a dead data set.
    m_qsoGrid->SetDataSet(nullptr);
    if (TheWindow() == this)
        TheWindow() = nullptr;
}

// Builds the info panel on top and, below it, a splitter with the statistic grid over the QSO
// list. Nothing is filled in here; that happens in Refresh once the window is shown.
void TQuickIForm::BuildControls()
{
    auto *info = new QWidget(this);
    info->setObjectName(S("InfoPanel"));
    auto *grid = new QGridLayout(info);
    grid->setContentsMargins(4, 4, 4, 4);
    m_callEdit = new QLineEdit(info);
    m_callEdit->setObjectName(S("CallEdit"));
    QFont bold = m_callEdit->font();
    bold.setBold(true);
    m_callEdit->setFont(bold);
    m_callEdit->setStyleSheet(S("color: red;"));
    // textEdited is sent for typing only, so the setText inside does not call this again. setText
    // moves the cursor to the end, which is why the position is saved and put back; otherwise
    // typing in the middle of a call would jump.
    connect(m_callEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int pos = m_callEdit->cursorPosition();
        m_callEdit->setText(text.toUpper());
        m_callEdit->setCursorPosition(pos);
    });
    connect(m_callEdit, &QLineEdit::returnPressed, this, &TQuickIForm::CallEntered);
    m_dxccBox = new QComboBox(info);
    m_dxccBox->setObjectName(S("DXCCBox"));
    m_regBox = new QComboBox(info);
    m_regBox->setObjectName(S("RegBox"));
    // activated is sent only when the operator picks an entry. The setCurrentIndex calls made
    // while the lists are rebuilt therefore do not count as a manual choice.
    connect(m_dxccBox, &QComboBox::activated, this, &TQuickIForm::ChooseDXCC);
    connect(m_regBox, &QComboBox::activated, this, &TQuickIForm::ChooseRegion);
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, this, &TQuickIForm::TitleQSOColumns);
    grid->addWidget(new QLabel(S("Rufzeichen:"), info), 0, 0);
    grid->addWidget(m_callEdit, 0, 1);
    grid->addWidget(new QLabel(S("DXCC(s):"), info), 0, 2);
    grid->addWidget(m_dxccBox, 0, 3);
    grid->addWidget(new QLabel(S("Region(en):"), info), 0, 4);
    grid->addWidget(m_regBox, 0, 5);
    m_countryMemo = new QPlainTextEdit(info);
    m_countryMemo->setObjectName(S("ctryname"));
    m_regionMemo = new QPlainTextEdit(info);
    m_regionMemo->setObjectName(S("RegionName"));
    for (QPlainTextEdit *memo : {m_countryMemo, m_regionMemo}) {
        memo->setReadOnly(true);
        // Room for two lines of text plus 10 pixels for the frame and margins.
        memo->setMaximumHeight(QFontMetrics(memo->font()).height() * 2 + 10);
    }
    grid->addWidget(new QLabel(S("Land:"), info), 1, 0);
    grid->addWidget(m_countryMemo, 1, 1, 1, 5);
    grid->addWidget(new QLabel(S("Region:"), info), 2, 0);
    grid->addWidget(m_regionMemo, 2, 1, 1, 5);
    auto *fields = new QHBoxLayout;
    for (size_t i = 0; i < std::size(kFieldNames); ++i) {
        auto *edit = new QLineEdit(info);
        edit->setObjectName(S(kFieldNames[i]));
        edit->setReadOnly(true);
        edit->setMaximumWidth(80);
        fields->addWidget(new QLabel(S(kFieldLabels[i]), info));
        fields->addWidget(edit);
        m_fields << edit;
    }
    fields->addStretch();
    grid->addLayout(fields, 3, 0, 1, 6);

    m_splitter = new TPaneSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(S("GridPanel"));
    m_grid = new QTableView(m_splitter);
    m_grid->setObjectName(S("QuickinfoGrid"));
    m_grid->setHorizontalHeader(new tnk::grid::TTNKColHead(m_grid));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_model = new TQuickInfoModel(this);
    // The model points at the form's own colour table. Colours edited in place therefore need only
    // a model reset to show.
    m_model->Colors = &m_colors;
    m_grid->setModel(m_model);
    // A child of the grid rather than of a layout, so PlaceQSOButton has to position it by hand
    // over the corner between the two headers.
    m_qsoBtn = new QPushButton(m_grid);
    m_qsoBtn->setObjectName(S("ShowQSOBtn"));
    connect(m_qsoBtn, &QPushButton::clicked, this, [this] { SetShowQSOs(!m_showQSOs); });
    connect(m_grid, &QTableView::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu(m_grid->viewport()->mapToGlobal(pos)); });

    m_qsoGrid = new tnk::grid::TTKDBGrid(m_splitter);
    m_qsoGrid->setObjectName(S("prevQSOGrid"));
    m_qsoGrid->setToolTip(S("Rechte Maustaste für Menu, Dbl-Click für ändern"));
    m_qsoGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_qsoGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_qsoGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_qsoGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_qsoGrid->SetLayOutFileName(S("QuickViewQSOs"));
    m_qsoQuery.setObjectName(S("QSOQuery"));
    m_qsoQuery.SetReadOnly(true);
    // Without a database connection the query stays unconnected, and RefreshQSOs returns at once.
    if (MainConnection().Connected())
        m_qsoQuery.SetConnection(&MainConnection().Jet());
    m_qsoGrid->SetDataSet(&m_qsoQuery);
    connect(m_qsoGrid, &QTableView::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu(m_qsoGrid->viewport()->mapToGlobal(pos)); });
    connect(m_qsoGrid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!m_qsoQuery.Active() || !index.isValid())
            return;
        // The query has to stand on the clicked row before its number is read, since FieldByName
        // answers for the current record. Only a positive number opens the editor.
        if (!m_qsoQuery.MoveTo(index.row()))
            return;
        const qint64 nr = m_qsoQuery.FieldByName(S("L_qsonr")).AsInteger();
        if (nr > 0)
            EditQSO(qint32(nr));
    });
    m_splitter->setCollapsible(0, false);
    m_splitter->setHandleWidth(5);
    // A height dragged by the operator is remembered at once, so it is there when the list is
    // hidden and shown again.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_savedGridHeight = m_grid->height(); });

    m_info = info;
    // Both panes send their drag events through eventFilter.
    for (QWidget *pane : {static_cast<QWidget *>(m_info), static_cast<QWidget *>(m_splitter)}) {
        pane->setAcceptDrops(true);
        pane->installEventFilter(this);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(info);
    layout->addWidget(m_splitter, 1);
    resize(640, 420);
}

// Finds an info field by its object name. Callers use the result unchecked, so the name must be
// one of kFieldNames.
QLineEdit *TQuickIForm::InfoField(const QString &name) const
{
    for (QLineEdit *edit : m_fields)
        if (edit->objectName() == name)
            return edit;
    return nullptr;
}

void TQuickIForm::CallEntered()
{
    CheckSpot(m_callEdit->text().trimmed(), 0, 0);
    // Leaves the call selected, so the next one typed replaces it.
    m_callEdit->selectAll();
}

// Drops a manual choice of entity or region and shows what the check holds. Refresh alone would
// keep that choice.
void TQuickIForm::UpdateInfo()
{
    m_manual = false;
    Refresh();
}

// The order matters: RebuildDXCCList sets m_candidates and selects the entity and region that
// FillInfoFields reads, and both may change values in the check that RefreshRows then evaluates.
void TQuickIForm::Refresh()
{
    // A minimized window only notes that it is out of date. changeEvent or ActivationStep catches
    // up later, so several updates in the meantime cost one refresh.
    if (isMinimized()) {
        m_pending = true;
        return;
    }
    m_pending = false;
    TSTCheck &check = GetSTCheck(MainConnection());
    setWindowTitle(TranslateText(S("SiWTit")) + u' ' + check.Call());
    m_callEdit->setText(check.Call());
    // After a manual choice the list is left alone, as rebuilding it would go back to the entity
    // the call itself leads to.
    if (!m_manual)
        RebuildDXCCList();
    FillInfoFields();
    if (m_showQSOs)
        RefreshQSOs();
    RefreshRows();
}

// Fills the entity list for the call on the date of its QSO and selects the entity the check
// holds, or the first one when it holds none. The entries stand in the order the country
// information delivers them, so the list index also serves as the index for SelectDXCC.
void TQuickIForm::RebuildDXCCList()
{
    TSTCheck &check = GetSTCheck(MainConnection());
    m_dxccBox->clear();
    m_candidates = 0;
    try {
        TTKCtryInfo &info = GetCtryInfo();
        m_candidates = info.SetCall(check.Call(), check.QSODate().date());
        // FillInfoFields later takes the prefix from this field when the check has none yet.
        InfoField(S("WPXEdit"))->setText(LogKey().WPXPrefix);
        for (bool more = info.FirstDXCC(); more && m_dxccBox->count() < m_candidates; more = info.NextDXCC())
            m_dxccBox->addItem(info.GetDXCCAbbr());
        const QString held = check.DXCC().toUpper();
        if (!held.isEmpty()) {
            const int index = m_dxccBox->findText(held, Qt::MatchFixedString);
            if (index >= 0) {
                m_dxccBox->setCurrentIndex(index);
                info.SelectDXCC(int16_t(index));
            } else {
                // The held entity is not among the candidates of the call. It is appended, and
                // since its list index means nothing to the country information, it is selected
                // there by abbreviation.
                m_dxccBox->addItem(held);
                m_dxccBox->setCurrentIndex(m_dxccBox->count() - 1);
                info.SelectDXCCByAbbr(held);
            }
        } else if (m_dxccBox->count() > 0) {
            m_dxccBox->setCurrentIndex(0);
            info.SelectDXCC(0);
        }
    } catch (const std::exception &e) {
        // Without the country database the lists and memos stay empty.
        qCWarning(lcStats) << "quick information: no country information:" << e.what();
        // Zero candidates tell RebuildRegionList and FillInfoFields not to ask the country
        // information. The entity held by the check is still listed.
        m_candidates = 0;
        if (const QString held = check.DXCC().toUpper(); !held.isEmpty() && m_dxccBox->findText(held) < 0)
            m_dxccBox->addItem(held);
    }
    RebuildRegionList();
}

// Lists the regions of the entity now selected in the country information and passes the chosen
// one to the check. An entity must therefore be selected there first. Without candidates, or after
// an error, the region in the check stays as it was.
void TQuickIForm::RebuildRegionList()
{
    m_regBox->clear();
    if (m_candidates <= 0)
        return;
    TSTCheck &check = GetSTCheck(MainConnection());
    QString region;
    try {
        TTKCtryInfo &info = GetCtryInfo();
        for (bool more = info.FirstRegion(); more && m_regBox->count() < info.RegionCount();
             more = info.NextRegion()) {
            // A region without an abbreviation is listed by its number, so the list has no blank
            // entries and its index still matches the one SelectRegion takes.
            const QString abbr = info.GetRegionAbbr().trimmed().left(40);
            m_regBox->addItem(abbr.isEmpty() ? QString::number(info.GetRegionNr()) : abbr);
        }
        const QString held = check.FieldValue(S("P_REGION")).toUpper().left(40);
        if (m_regBox->count() > 0) {
            // After a new entity was picked by hand, the region held for the previous one no
            // longer counts, so the first region is taken.
            if (m_manual || held.isEmpty()) {
                m_regBox->setCurrentIndex(0);
                info.SelectRegion(0);
                region = m_regBox->itemText(0);
            } else {
                int index = m_regBox->findText(held, Qt::MatchFixedString);
                // A held region that this entity does not list is appended and stays the one shown
                // and passed to the check, while the country information is set to its first
                // region.
                if (index < 0) {
                    m_regBox->addItem(held);
                    index = m_regBox->count() - 1;
                    info.SelectRegion(0);
                } else {
                    info.SelectRegion(int16_t(index));
                }
                m_regBox->setCurrentIndex(index);
                region = held;
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "quick information: no regions:" << e.what();
        return;
    }
    // Only the part before an equals sign goes to the check: "ab=xyz" becomes "AB". An entity
    // without regions sets an empty one.
    check.SetRegion(region.section(u'=', 0, 0).toUpper());
}

// Takes the memos and the time difference from the country information. The remaining fields show
// the values of the check, or after a manual choice those of the chosen entity, which then also
// fill gaps in the check.
void TQuickIForm::FillInfoFields()
{
    m_countryMemo->clear();
    m_regionMemo->clear();
    TSTCheck &check = GetSTCheck(MainConnection());
    auto field = [this](const char *name, const QString &text) { InfoField(S(name))->setText(text); };
    // The values the check holds for its QSO.
    auto fromCheck = [&] {
        field("ITUEdit", check.FieldValue(S("P_ITU")));
        field("WAZEdit", check.FieldValue(S("P_WAZ")));
        field("WAEEdit", check.FieldValue(S("P_WAE")));
        field("ContinentEdit", check.FieldValue(S("P_CONTINENT")));
        field("DistanceEdit", check.FieldValue(S("L_DISTANZ")));
        field("HeadingEdit", QString::number(std::lround(check.FieldValue(S("L_AZIMUTH")).toDouble())));
    };
    if (m_candidates <= 0) {
        // Without candidates a manual choice has no values to show, and the fields keep their last
        // content.
        if (!m_manual)
            fromCheck();
        return;
    }
    try {
        TTKCtryInfo &info = GetCtryInfo();
        const QString abbr = info.GetDXCCAbbr();
        if (!abbr.isEmpty()) {
            // The abbreviation is padded to eight characters, so "DL" is followed by six blanks
            // before " = " and the name. Name, country and the deleted mark are added only where
            // they are present, and "N" counts as not deleted.
            QString text = abbr.leftJustified(8);
            if (const QString name = info.GetDXCCName(); !name.isEmpty())
                text += S(" = ") + name;
            if (const QString country = info.GetCountryName(); !country.isEmpty())
                text += S(", ") + country;
            const QString deleted = info.GetDeleted().toUpper();
            if (!deleted.isEmpty() && deleted != QLatin1String("N"))
                text += S(", Deleted = ") + deleted;
            m_countryMemo->setPlainText(text);
        }
        QStringList region;
        for (const QString &part : {info.GetRegionAbbr(), info.GetRegionName(),
                                    info.GetRegionNr() != 0 ? QString::number(info.GetRegionNr()) : QString(),
                                    info.GetRegionType()})
            if (!part.trimmed().isEmpty())
                region << part.trimmed();
        m_regionMemo->setPlainText(region.join(S(", ")));
        field("TimeDiffEdit", QString::number(info.GetTimeDiff()));
        if (m_manual) {
            const double latitude = info.GetLatitude();
            const double longitude = info.GetLongitude();
            const TLogDBState &own = LogDBState();
            int distance = 0;
            double heading = 0;
            // A position of 0/0 counts as unknown. If the station or the own location has none,
            // distance and heading stay 0.
            if ((latitude != 0 || longitude != 0) && (own.MyLatitude != 0 || own.MyLongitude != 0))
                DistanceAndBearing(distance, heading, longitude, latitude, own.MyLongitude, own.MyLatitude);
            field("ITUEdit", QString::number(info.GetITU()));
            field("WAZEdit", QString::number(info.GetWAZ()));
            field("WAEEdit", info.GetWAE());
            field("ContinentEdit", info.GetContinentAbbr());
            field("DistanceEdit", QString::number(distance));
            field("HeadingEdit", QString::number(std::lround(heading)));
            // What the check does not know yet it takes from the chosen entity.
            if (check.FieldValue(S("P_LATITUDE")).toDouble() == 0)
                check.SetLatitude(latitude);
            if (check.FieldValue(S("P_LONGITUDE")).toDouble() == 0)
                check.SetLongitude(longitude);
            if (check.FieldValue(S("P_CONTINENT")).isEmpty())
                check.SetContinent(info.GetContinentAbbr());
            if (check.FieldValue(S("P_WAE")).isEmpty())
                check.SetWAE(info.GetWAE());
            if (check.FieldValue(S("P_WPX")).isEmpty())
                check.SetWPX(InfoField(S("WPXEdit"))->text());
            if (check.FieldValue(S("P_WAZ")).toInt() == 0)
                check.SetWAZ(info.GetWAZ());
            if (check.FieldValue(S("P_ITU")).toInt() == 0)
                check.SetITU(info.GetITU());
            // Leaves before fromCheck, which would overwrite the values of the chosen entity with
            // those of the check.
            return;
        }
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "quick information: fields not filled:" << e.what();
    }
    // Reached without a manual choice, and also when the country information failed partway, so
    // that the fields still show what the check knows.
    fromCheck();
}

// Reads the earlier QSOs for the base call of the check. A failure is only logged, and the rest of
// the window is still refreshed.
void TQuickIForm::RefreshQSOs()
{
    if (!m_qsoQuery.Connection())
        return;
    try {
        m_qsoQuery.Close();
        m_qsoQuery.SetSQL(kEarlierQSOs, {{S("call"), GetSTCheck(MainConnection()).BaseCall()}});
        m_qsoQuery.Open();
        // Set before TitleQSOColumns, whose closing ApplyColumnProperties puts formats and titles
        // into effect together. A column that is not in the grid has a negative position and is
        // skipped.
        for (const char *name : {"QSOTime", "Duration"}) {
            const int position = m_qsoGrid->PositionOfField(S(name));
            if (position >= 0)
                m_qsoGrid->ColumnAt(position).DisplayFormat = S("hh:nn");
        }
        TitleQSOColumns();
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "quick information: earlier QSOs not read:" << e.what();
    }
}

void TQuickIForm::TitleQSOColumns()
{
    // The language may change while the list is hidden and its query has never been opened; there
    // are no columns to title then.
    if (!m_qsoQuery.Active())
        return;
    // The grid made its columns when the query opened, before the labels were set: each is headed by
    // the caption of the column its alias stands for.
    for (int i = 0; i < m_qsoQuery.FieldCount(); ++i) {
        tnk::dataset::TField &f = m_qsoQuery.Field(i);
        f.SetDisplayLabel(ColumnCaption(f.FieldName(), MapQueryFieldName(kEarlierQSOs, f.FieldName())));
        if (const int position = m_qsoGrid->PositionOfField(f.FieldName()); position >= 0)
            m_qsoGrid->ColumnAt(position).Title = f.DisplayLabel();
    }
    m_qsoGrid->ApplyColumnProperties();
}

// Builds one row for each selected statistic that has a report, is known to the check and applies
// to its QSO. Entries that are not numbers are passed over.
void TQuickIForm::RefreshRows()
{
    TSTCheck &check = GetSTCheck(MainConnection());
    const TinMemoryStatisticController &memory = GetInMemoryStatisticController();
    QStringList titles;
    std::vector<TQuickInfoRow> rows;
    QStringList shown;
    const TStatReportList *first = nullptr;
    for (const QString &entry : m_statIDs.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint32 id = entry.trimmed().toInt(&ok);
        TinMemoryStatisticItem *item = ok ? memory.ItemByStatID(id) : nullptr;
        // FindStatByID also makes the statistic current in the check: StatApplies, StatField and
        // StatName below take no id and answer for the one found here.
        if (!item || !item->Report || check.FindStatByID(id) < 0)
            continue;
        TStatReportList &report = *item->Report;
        // Noted before the test whether the statistic applies, so the column titles remain even
        // when no row is left for this QSO.
        if (!first)
            first = &report;
        if (!check.StatApplies())
            continue;
        report.EvaluateKey(check.FieldValue(check.StatField()));
        TQuickInfoRow row{check.StatName(), {}};
        // KeyCellStatus counts columns from 1, while cells is filled from 0. With three groups,
        // columns 1 to 3 land in cells 0 to 2.
        for (int c = 1; c <= int(report.OuterList().size()); ++c)
            row.cells.push_back(report.KeyCellStatus(1, c));
        rows.push_back(std::move(row));
        shown << QString::number(id);
    }
    if (first)
        for (const TStatGroup &g : first->OuterList())
            titles << g.name;
    m_shown = shown.join(u',');
    m_model->Titles = titles;
    m_model->Rows = std::move(rows);
    m_model->Reset();
    // The titles may have changed, and the heading height depends on the longest of them.
    SizeColumns();
}

// Sizes the headings from their font, so it has to run after each change of font or titles. With a
// font height of 16 and an "O" 11 wide, a column gets 22 pixels; a longest title of 40 gives a
// heading 46 high. The row heading is wide enough for the text of the button in the corner.
void TQuickIForm::SizeColumns()
{
    const QFontMetrics metrics(m_grid->horizontalHeader()->font());
    m_grid->verticalHeader()->setFixedWidth(metrics.horizontalAdvance(S("QSOs verbergen  ")) + 6);
    m_grid->horizontalHeader()->setDefaultSectionSize(
        std::max(metrics.height(), metrics.horizontalAdvance(u'O')) + 6);
    int widest = 0;
    for (const QString &t : m_model->Titles)
        widest = std::max(widest, metrics.horizontalAdvance(t));
    m_grid->horizontalHeader()->setFixedHeight(widest + 6);
    PlaceQSOButton();
}

// Fits the button to the corner between the headers, so it must run again whenever a header
// changes size. raise keeps it above the headers, which are children of the same grid.
void TQuickIForm::PlaceQSOButton()
{
    m_qsoBtn->setText(TranslateText(m_showQSOs ? S("Hide QSOs") : S("Show QSOs")));
    m_qsoBtn->setGeometry(0, 0, m_grid->verticalHeader()->width() + 1,
                          m_grid->horizontalHeader()->height() + 1);
    m_qsoBtn->raise();
}

// Shows or hides the QSO list. The height is saved only on a real change from shown to hidden;
// hiding again would store the height of a grid that already fills the pane.
void TQuickIForm::SetShowQSOs(bool on)
{
    // The height the grid keeps, also while the window is too low to give it.
    if (!on && m_showQSOs)
        m_savedGridHeight = m_splitter->KeptSize() >= 0 ? m_splitter->KeptSize() : m_grid->height();
    m_showQSOs = on;
    m_qsoGrid->setVisible(on);
    if (on) {
        // The statistic grid keeps this height through every resize; the QSO list takes the rest.
        m_splitter->SetKeptSize(QuickInfoGridHeight(m_splitter->height(), m_savedGridHeight));
        // The query is not run while the list is hidden, so its content has to be read now.
        Refresh();
    }
    PlaceQSOButton();
}

// The entity is selected before RebuildRegionList, which lists the regions of the selected one.
// m_manual is set before both calls below, so the first region is taken and Refresh keeps the
// entity list.
void TQuickIForm::ChooseDXCC(int index)
{
    TSTCheck &check = GetSTCheck(MainConnection());
    const QString abbr = index >= 0 ? m_dxccBox->itemText(index) : QString();
    try {
        // Chosen by abbreviation, because the list may end with a held entity that the country
        // information did not deliver as a candidate.
        GetCtryInfo().SelectDXCCByAbbr(abbr);
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "quick information: entity not chosen:" << e.what();
    }
    check.SetDXCC(abbr);
    m_manual = true;
    RebuildRegionList();
    Refresh();
}

void TQuickIForm::ChooseRegion(int index)
{
    try {
        GetCtryInfo().SelectRegion(int16_t(index));
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "quick information: region not chosen:" << e.what();
    }
    m_manual = true;
    const QString abbr = index >= 0 ? m_regBox->itemText(index).trimmed() : QString();
    GetSTCheck(MainConnection()).SetRegion(abbr.section(u'=', 0, 0).toUpper());
    Refresh();
}

void TQuickIForm::ChangeColors()
{
    if (EditStatusColors(m_colors, 2, this))
        m_model->Reset();
}

// Works on copies, so leaving the dialog without accepting changes nothing. After accepting, the
// reports are prepared for the new selection before UpdateInfo evaluates them, and a manual choice
// of entity or region is dropped.
void TQuickIForm::SelectStatisticsClick()
{
    QString stats = m_statIDs;
    QString qths = m_qthIDs;
    if (!SelectStatistics(stats, qths, this))
        return;
    m_statIDs = stats;
    m_qthIDs = qths;
    try {
        GetInMemoryStatisticController().Prepare(MainConnection(), m_statIDs, m_qthIDs,
                                                 ProgramValues().MainWindowHandle);
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "quick information: statistics not prepared:" << e.what();
    }
    UpdateInfo();
}

void TQuickIForm::ExportQSOs()
{
    ConvertSeam().ExportGrid(m_qsoGrid);
}

// The same menu serves both grids and the form command. Layout and export act on the QSO list,
// whichever grid was clicked.
void TQuickIForm::PopupMenu(const QPoint &globalPos)
{
    QMenu menu(this);
    menu.addAction(TranslateText(S("&Farben")), this, &TQuickIForm::ChangeColors)
        ->setObjectName(S("ColorMnu"));
    menu.addAction(TranslateText(S("Layout anpassen")), m_qsoGrid, &tnk::grid::TTKDBGrid::CustomizeLayout)
        ->setObjectName(S("Layoutanpassen1"));
    menu.addAction(TranslateText(S("Export")), this, &TQuickIForm::ExportQSOs)->setObjectName(S("Export1"));
    QAction *select =
        menu.addAction(TranslateText(S("Select Statistics")), this, &TQuickIForm::SelectStatisticsClick);
    select->setObjectName(S("SelectStatistics1"));
    select->setToolTip(S("Select the Statistics you want to display"));
    menu.exec(globalPos);
}

void TQuickIForm::HandleMessage(tnk::messages::MessageEvent &message)
{
    if (message.message() != MsgActiveFormCommand)
        return;
    // Opens the menu near the middle of the window, but at least 10 pixels from its left and top
    // edges. At 640 by 420 that is 270, 198; at a width of 100 the result would be 0 and becomes
    // 10.
    if (message.wParam() == 9)
        PopupMenu(mapToGlobal(QPoint(std::max(width() / 2 - 50, 10), std::max(height() / 2 - 12, 10))));
    else if (message.wParam() == 11)
        ApplyFont();
}

void TQuickIForm::ReadFormFont()
{
    QFont f = font();
    setFont(m_ini->ReadFont(S("FormFont"), f));
    ApplyFont();
}

// Both headers of the statistic grid are bold, everything else is plain.
void TQuickIForm::ApplyFont()
{
    const QFont f = font();
    QFont bold = f;
    bold.setBold(true);
    m_grid->setFont(f);
    m_grid->horizontalHeader()->setFont(bold);
    m_grid->verticalHeader()->setFont(bold);
    m_qsoGrid->setFont(f);
    // the band columns and the heading height are measured with the heading font
    SizeColumns();
}

// Hands the current settings to m_ini; closeEvent then writes them out with WriteIni.
void TQuickIForm::StoreProperties()
{
    m_ini->WriteStatisticColors(m_colors, S("QUICKINFO"));
    m_ini->WriteBool(S("ShowQSOs"), m_showQSOs);
    // The height the grid keeps beside the QSO list, also while the window is too low to give it; with
    // the list hidden the grid fills the pane, and the height it had beside the list is the one kept.
    m_ini->WriteInteger(S("InfoGridHeight"), !m_showQSOs                   ? m_savedGridHeight
                                             : m_splitter->KeptSize() >= 0 ? m_splitter->KeptSize()
                                                                           : m_grid->height());
    m_ini->WriteString(S("Displayed_Statistcs"), QString());
    m_ini->WriteString(S("Disp_Statistcs"), m_statIDs);
    // The choice of own QTHs lasts only as long as the window; the next one starts with an empty
    // list.
    m_qthIDs.clear();
    m_ini->WriteString(S("MyQths"), QString());
}

void TQuickIForm::closeEvent(QCloseEvent *event)
{
    // Settings that cannot be written are logged and do not keep the window from closing. The base
    // class gets the event last, since accepting it leads to deletion under WA_DeleteOnClose.
    try {
        StoreProperties();
        m_ini->StoreWindowPos(this);
        m_ini->WriteIni();
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "quick information settings not written:" << e.what();
    }
    TTNKBaseForm::closeEvent(event);
}

void TQuickIForm::changeEvent(QEvent *event)
{
    TTNKBaseForm::changeEvent(event);
    // Restoring a minimized window makes up for the refresh that was put off while it was
    // minimized.
    if (event->type() == QEvent::WindowStateChange && !isMinimized() && m_ready && m_pending)
        Refresh();
}

void TQuickIForm::ActivationStep()
{
    if (m_ready && m_pending)
        Refresh();
}

void TQuickIForm::resizeEvent(QResizeEvent *event)
{
    TTNKBaseForm::resizeEvent(event);
    PlaceQSOButton();
}

// A drag that ends over the panes brings both back; nothing is taken from it, so a moving source
// keeps its data.
bool TQuickIForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_info || watched == m_splitter) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // The cast holds for both cases, because QDragEnterEvent derives from QDragMoveEvent.
            static_cast<QDragMoveEvent *>(event)->acceptProposedAction();
            return true;
        case QEvent::DragLeave:
        case QEvent::Drop:
            m_info->show();
            m_splitter->show();
            m_grid->show();
            m_info->update();
            m_grid->viewport()->update();
            event->ignore();
            return true;
        default:
            break;
        }
    }
    return TTNKBaseForm::eventFilter(watched, event);
}

void TQuickIForm::showEvent(QShowEvent *event)
{
    TTNKBaseForm::showEvent(event);
    // The stored position is applied on the first showing only, so hiding and showing again leaves
    // the window where the operator moved it.
    if (!m_placed) {
        m_placed = true;
        m_ini->RestoreWindowPos(this);
    }
    ReadFormFont();
    // Puts the stored state into effect now that the window has been placed. With the list shown
    // this call also refreshes; with it hidden it does not, hence the separate Refresh below.
    SetShowQSOs(m_showQSOs);
    if (!m_showQSOs)
        Refresh();
}

// ---------------------------------------------------------------------------------------------------

TQuickIForm *QuickInfoWindow()
{
    return TheWindow();
}

// Brings an open window to the front, whatever name is given, or creates one. The name, cut to 80
// characters or Default when empty, selects the settings section that is read.
bool OpenQuickInfoWindow(const QString &windowName)
{
    QString name = windowName.left(80);
    if (TQuickIForm *open = TheWindow()) {
        BringWindowToFront(open);
        return true;
    }
    if (name.isEmpty())
        name = S("Default");
    TQuickIForm *form = nullptr;
    try {
        form = new TQuickIForm(name);
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "quick information not created:" << e.what();
        ShowInfoMessage(TranslateText(S("SiCreatWnd")));
        return false;
    }
    if (!form->Ready()) {
        // The form was never shown, so WA_DeleteOnClose cannot remove it. Its destructor also
        // clears the pointer in TheWindow.
        delete form;
        ShowInfoMessage(TranslateText(S("SiCreatWnd")));
        return true;
    }
    // From here on the window belongs to itself and is deleted when it closes; other code reaches
    // it through QuickInfoWindow.
    ShowAsMdiChild(form);
    return true;
}

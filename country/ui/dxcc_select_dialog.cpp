/*
 * Shows a list of DXCC entities in a modal dialog and hands back the id and abbreviation of the
 * row that is current when it closes. ShowDXCCSelectionDialog keeps one dialog, refreshes its
 * captions and query, runs it and reads the result from the query's current record. A tab click
 * sets m_filter, which RequeryDXCCList turns into the LIKE pattern before it reopens the query.
 * Two connections keep grid row and query record in step, so the result getters look at the query
 * alone.
 */
#include "country/ui/dxcc_select_dialog.h"

#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/field_captions.h"
#include "country/country_db.h"
#include "platform/dataset/model.h"

#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The QPointer turns null by itself when the dialog is destroyed, so the next
// ShowDXCCSelectionDialog builds a new one instead of using a dead pointer.
QPointer<TDXCCSelDlg> &dialogCell()
{
    static QPointer<TDXCCSelDlg> cell;
    return cell;
}
} // namespace

TDXCCSelDlg::TDXCCSelDlg(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("DXCCSelDlg"));
    DXCCSelDlgQuery.SetConnection(&GetCtryDBConnection().Jet());
    DXCCSelDlgQuery.SetReadOnly(true);
    // Both names are joined through the string table in one language, so an entity that lacks a
    // string for either name in that language isn't listed. L1, L2 and sSearch have no values yet;
    // RequeryDXCCList supplies them before it opens the query.
    DXCCSelDlgQuery.SetSQL(QStringLiteral(
        "select \n  D.DXCC_Abbr, \n  S.Str AS DXCC_Str,\n  S1.Str AS Country_Str, \n  deleted,\n  "
        "ctryinfoid,\n"
        "  DXCCID,\n  DXCC_Name,\n  Country_name\nfrom \n  DXCC_Tab D,\n  ctry_str_tab s,\n  ctry_str_tab "
        "S1\n"
        "where\n  D.Dxcc_name =S.strid and  S.LanguageID = :L1 and\n"
        "  D.country_name = s1.Strid and S1.LanguageID = :L2 and\n  ucase(D.DXCC_abbr) like :sSearch\n"
        "order by D.DXCC_Abbr "));

    auto *layout = new QVBoxLayout(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setToolTip(QStringLiteral("gewünschtes DXCC wählen"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *model = new tnk::dataset::TDataSetModel(&DXCCSelDlgQuery, this);
    model->SetFieldNames(QStringLiteral("DXCC_Abbr;deleted;DXCC_Str;Country_Str"));
    m_grid->setModel(model);
    HeadByCaptions(DXCCSelDlgQuery, m_grid,
                   {{QStringLiteral("DXCC_Abbr"), QStringLiteral("DXCC_Abk.")},
                    {QStringLiteral("deleted"), QStringLiteral("del.")},
                    {QStringLiteral("DXCC_Str"), QStringLiteral("DXCC-Bezeichnung")},
                    {QStringLiteral("Country_Str"), QStringLiteral("Landes-Bezeichnung")}});
    layout->addWidget(m_grid);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabSet1"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    // The first tab's caption comes from the dictionary each time the dialog is shown; the others are
    // letters and digits.
    m_tabs->setProperty("tnkTextsByCode", true);
    // The tab index selects the filter: 0 is the unfiltered list, 1 to 26 are A to Z and 27 to 36
    // are 0 to 9.
    m_tabs->addTab(QString());
    for (char c = 'A'; c <= 'Z'; ++c)
        m_tabs->addTab(QString(QChar(c)));
    for (char c = '0'; c <= '9'; ++c)
        m_tabs->addTab(QString(QChar(c)));
    layout->addWidget(m_tabs);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    layout->addWidget(ok, 0, Qt::AlignRight);
    resize(560, 420);
    ShowCaptions();

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_grid, &QTableView::doubleClicked, this, &QDialog::accept);
    // Connected after the tabs are filled, because adding the first tab already changes the
    // current index and would run the query from the constructor. A click on the tab that is
    // already current sends no currentChanged; tabBarClicked covers that case.
    connect(m_tabs, &QTabBar::tabBarClicked, this, &TDXCCSelDlg::TabSet1Click);
    connect(m_tabs, &QTabBar::currentChanged, this, &TDXCCSelDlg::TabSet1Click);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    DXCCSelDlgQuery.MoveTo(current.row());
            });
    // The way back from record to row. The comparison ends the loop: a row change moves the
    // record, which reports back with the row the grid already has.
    connect(&DXCCSelDlgQuery, &tnk::dataset::TDataSet::RecordChanged, this, [this] {
        const int row = DXCCSelDlgQuery.RecNo();
        if (row >= 0 && m_grid->currentIndex().row() != row)
            m_grid->setCurrentIndex(m_grid->model()->index(row, 0));
    });
}

void TDXCCSelDlg::ShowCaptions()
{
    setWindowTitle(TranslateText(QStringLiteral("DXCCDLG")));
    m_tabs->setTabText(0, TranslateText(QStringLiteral("ALL")));
}

void TDXCCSelDlg::TabSet1Click(int index)
{
    m_filter = index <= 0 ? QString() : m_tabs->tabText(index).toUpper();
    RequeryDXCCList();
}

void TDXCCSelDlg::RequeryDXCCList()
{
    // Tab C gives the pattern C%, and an empty filter gives a bare %, which matches any
    // abbreviation that isn't null. A trailing * is replaced by the %.
    QString pattern = m_filter.left(255);
    if (pattern.endsWith(u'*'))
        pattern.chop(1);
    pattern += u'%';
    DXCCSelDlgQuery.Close();
    DXCCSelDlgQuery.SetSQL(DXCCSelDlgQuery.SQL(),
                           {{"L1", CtryLanguageID()}, {"L2", CtryLanguageID()}, {"sSearch", pattern}});
    DXCCSelDlgQuery.Open();
    if (DXCCSelDlgQuery.RecNo() >= 0)
        m_grid->setCurrentIndex(m_grid->model()->index(DXCCSelDlgQuery.RecNo(), 0));
}

int32_t TDXCCSelDlg::DialogDXCCID() const
{
    return DXCCSelDlgQuery.Active() && DXCCSelDlgQuery.RecNo() >= 0
               ? int32_t(DXCCSelDlgQuery.FieldByName(QStringLiteral("DXCCID")).AsInteger())
               : 0;
}

QString TDXCCSelDlg::DialogDXCCAbbr() const
{
    return DXCCSelDlgQuery.Active() && DXCCSelDlgQuery.RecNo() >= 0
               ? DXCCSelDlgQuery.FieldByName(QStringLiteral("DXCC_Abbr")).AsString()
               : QString();
}

TDXCCSelDlg *DXCCSelectionDialog()
{
    return dialogCell();
}

void ShowDXCCSelectionDialog(int32_t &dxccID, QString &abbr)
{
    if (!dialogCell())
        dialogCell() = new TDXCCSelDlg;
    TDXCCSelDlg &dialog = *dialogCell();
    dialog.ShowCaptions();
    // m_filter and the current tab outlive the closing, so a kept dialog opens again with the
    // filter last chosen.
    dialog.RequeryDXCCList();
    ExecModalDialog(dialog);
    dxccID = dialog.DialogDXCCID();
    abbr = dialog.DialogDXCCAbbr();
}

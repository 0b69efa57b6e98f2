/*
 * Builds and runs the window that maintains the country tables: entities, their search arguments,
 * regions, region arguments, and a page that traces how a call is resolved. The window owns the
 * widgets, while m_table holds the data sets, the current page and the values being edited, and
 * redraws the window through callbacks. In the other direction the read methods copy plain fields
 * into m_table before it saves; other fields are bound straight to a data set. ShowPage switches
 * pages and prepares their data. Tracing uses an engine of its own, and closing the window
 * discards the program's shared one.
 */
#include "country/ui/country_table_window.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_values.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "core/shell/main_window.h"
#include "core/widgets/base_controls.h"
#include "core/widgets/field_captions.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country/ui/dxcc_select_dialog.h"
#include "country/ui/language_editor.h"
#include "country/ui/translation_dialog.h"
#include "platform/dataset/model.h"
#include "platform/dataset/widgets/binder.h"
#include "platform/dataset/widgets/date_typing.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using tnk::dataset::TBookmark;
using tnk::dataset::TDataSet;

namespace {

// The QPointer turns null by itself when the window is deleted, and the window deletes itself on
// closing. Callers can therefore test the cell at any time without being told that the window has
// gone.
QPointer<TCtryTabForm> &windowCell()
{
    static QPointer<TCtryTabForm> cell;
    return cell;
}

QString titleWithDatabase()
{
    return TranslateText(QStringLiteral("Unterhalt der Ländertabelle")) + QStringLiteral(" (") +
           GetCtryDBConnection().Database() + u')';
}

// The order is a contract: the tab index is used unchanged as the index in the notebook and as
// m_table.Page. A page added or moved here must move in the constructor's addWidget calls and in
// the page numbers of TCountryTable too.
const char *const pageCaptions[] = {"DXCC-Definitionen", "DXCC-Suchargumente", "Regions-Definitionen",
                                    "Regionen-Suchargumente", "Test"};

QLineEdit *namedEdit(QWidget *parent, const char *name, const QString &hint = QString())
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setToolTip(hint);
    return edit;
}

QPushButton *namedButton(QWidget *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    return button;
}

// Takes a box that already exists instead of making one, so that the caller can pass a subclass
// such as TChoiceDropBox. With multi set, Ctrl and Shift extend the selection, which lets the
// remove buttons act on several rows at once.
QListWidget *choiceBox(QListWidget *box, const char *name, const QString &hint, bool multi)
{
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(hint);
    box->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    return box;
}

// The list shows the items in their order; the rows stand for the same positions in the list.
void fillBox(QListWidget *box, const TChoiceList &items)
{
    // Clearing and refilling would otherwise report changes of the current row to the box's
    // listeners. The selection does not survive the refill, so positions have to be read with
    // selectedRows before the list changes.
    const QSignalBlocker quiet(box);
    box->clear();
    QStringList texts;
    texts.reserve(items.size());
    for (const TChoiceItem &item : items)
        texts << item.text;
    box->addItems(texts);
}

QList<int> selectedRows(const QListWidget *box)
{
    QList<int> rows;
    // The rows come in the order of the selection model and are not sorted. Whoever removes
    // entries by these positions must not rely on ascending or descending order; without a
    // selection the result is empty.
    for (const QModelIndex &index : box->selectionModel()->selectedIndexes())
        rows << index.row();
    return rows;
}

// Listens to textEdited, which reports typing but not setText, so the setText inside does not call
// the handler again.
void upperCaseTyping(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const int pos = edit->cursorPosition();
        edit->setText(text.toUpper());
        // setText clears the modified flag and puts the cursor at the end, so both are restored.
        // Typing b between A and C gives "AbC" with the cursor at 2; the text becomes "ABC" and
        // the cursor goes back to 2 instead of jumping to 3. Without the flag, readEntityFields
        // would report the field as untouched.
        edit->setModified(true);
        edit->setCursorPosition(pos);
    });
}

// The content takes all spare height under its title, while stretch is the column's share of the
// row it is put into: two columns added with 2 and 1 divide the spare width two to one.
QVBoxLayout *titled(QBoxLayout *into, QWidget *parent, const QString &title, QWidget *content,
                    int stretch = 1)
{
    auto *column = new QVBoxLayout;
    column->addWidget(new QLabel(title, parent));
    column->addWidget(content, 1);
    into->addLayout(column, stretch);
    return column;
}

// A grid row on its way to a choice list: the grid's name and the row, so that a list takes rows
// only from the grid it is meant for.
const QString gridRowMime = QStringLiteral("application/x-tarnwick-grid-row");

// The grids of the pages: captions for their columns, dates as the pages show them, and a row as
// the payload of a drag.
class TPageGridModel : public tnk::dataset::TDataSetModel {
public:
    TPageGridModel(TDataSet *ds, QObject *parent) : tnk::dataset::TDataSetModel(ds, parent) {}

    QHash<QString, QString> Captions; // by upper-cased field name
    QString DragSource;               // empty: the rows cannot be dragged

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && DataSet()) {
            // A section counts the columns shown, not the fields of the data set, so it has to be
            // mapped first. A column without a field, or a field without a caption, falls through
            // to the heading of the base model.
            const int field = FieldOfColumn(section);
            if (field >= 0) {
                const auto caption = Captions.constFind(DataSet()->Field(field).FieldName().toUpper());
                if (caption != Captions.constEnd())
                    return TranslateText(*caption);
            }
        }
        return tnk::dataset::TDataSetModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole) {
            // The display text is asked for as the edit value, because its type must still be
            // visible to tell a date from other values. A date with time is shown as the date
            // alone in the program's short format; everything else goes on to the base class with
            // the role it came with.
            const QVariant value = tnk::dataset::TDataSetModel::data(index, Qt::EditRole);
            if (value.typeId() == QMetaType::QDateTime)
                return value.toDateTime().date().toString(ShortDateFormat(ProgramValues()));
        }
        return tnk::dataset::TDataSetModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = tnk::dataset::TDataSetModel::flags(index);
        if (index.isValid() && !DragSource.isEmpty())
            f |= Qt::ItemIsDragEnabled;
        return f;
    }
    QStringList mimeTypes() const override { return {gridRowMime}; }
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        // The payload is the grid's name and the row, so row 7 of strgrid travels as "strgrid\n7".
        // Where several rows are selected, only the row of the first index is carried. A null
        // result means that Qt starts no drag.
        if (DragSource.isEmpty() || indexes.isEmpty())
            return nullptr;
        auto *payload = new QMimeData;
        payload->setData(gridRowMime, (DragSource + u'\n' + QString::number(indexes.first().row())).toUtf8());
        return payload;
    }
};

// The row a payload carries when it comes from the named grid; -1 otherwise.
int droppedRow(const QMimeData *payload, const QString &source)
{
    if (!payload || !payload->hasFormat(gridRowMime))
        return -1;
    const QStringList parts = QString::fromUtf8(payload->data(gridRowMime)).split(u'\n');
    bool ok = false;
    // With the source "strgrid", the payload "strgrid\n7" gives 7. "RegprxGrid\n7" gives -1
    // because the name differs, and "strgrid\nx" gives -1 because ok is false after toInt. When
    // the conversion is not reached at all, ok keeps its initial false, which the next line relies
    // on.
    const int row = parts.size() == 2 && parts[0] == source ? parts[1].toInt(&ok) : -1;
    return ok && row >= 0 ? row : -1;
}

// The region columns of pages 2 and 3.
const QString regionColumns =
    QStringLiteral("Region_abbr=Regions-Abkürzung:;Region_Str=Regions-Bezeichnung:;Type_Str=Regions-Art");

// The grid's rows can be dragged onto a choice list; the payload names the grid.
void dragRows(QTableView *grid)
{
    // The cast is unchecked, so the grid must already have a TPageGridModel as its model. Its
    // object name must be set as well, since it is copied here and later compared with what the
    // drop target expects.
    static_cast<TPageGridModel *>(grid->model())->DragSource = grid->objectName();
    grid->setDragEnabled(true);
    grid->setDragDropMode(QAbstractItemView::DragOnly);
    grid->setDefaultDropAction(Qt::CopyAction);
}

// A choice list that takes the rows dragged from one grid.
class TChoiceDropBox : public QListWidget {
public:
    // The source is the object name of the grid whose rows this box accepts. It has to equal that
    // grid's DragSource, which is why callers pass the grid's objectName instead of a second
    // literal.
    TChoiceDropBox(QWidget *parent, QString source) : QListWidget(parent), m_source(std::move(source))
    {
        setDragDropMode(QAbstractItemView::DropOnly);
        viewport()->setAcceptDrops(true);
    }
    // Receives the row in the source grid, not a position in this box. The base class does not see
    // the drop, so the box inserts nothing by itself: the handler changes m_table, and the new
    // entries come back through fillBox.
    std::function<void(int row)> Dropped;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { judge(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { judge(event); }
    void dropEvent(QDropEvent *event) override
    {
        const int row = droppedRow(event->mimeData(), m_source);
        if (row < 0) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        if (Dropped)
            Dropped(row);
    }

private:
    // Serves entering and moving alike, as QDragEnterEvent derives from QDragMoveEvent. Rows of a
    // foreign grid are refused while still hovering, so the cursor shows it before the button is
    // released.
    void judge(QDragMoveEvent *event)
    {
        if (droppedRow(event->mimeData(), m_source) >= 0)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    QString m_source;
};

} // namespace

TCtryTabForm::TCtryTabForm(QWidget *parent)
    : TTNKBaseForm(parent), m_table(LogDBState(), ProgramValues(), this)
{
    setObjectName(QStringLiteral("CtryTabForm"));
    setWindowTitle(QStringLiteral("Unterhalt der Ländertabelle"));
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::CountryTable));
    setAttribute(Qt::WA_DeleteOnClose);
    SetFormINI(new TFormINI(this));

    auto *layout = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    QMenu *functions = menu->addMenu(QStringLiteral("&Funktionen"));
    QAction *language = functions->addAction(QStringLiteral("Sprache addieren / ändern"));
    language->setObjectName(QStringLiteral("Spracheaddierenndern1"));
    layout->setMenuBar(menu);

    auto *toolbar = new QHBoxLayout;
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("SpeedButton1"));
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    auto *insertBtn =
        namedButton(this, "DBInsertBtn", QStringLiteral("Neu"), QStringLiteral("Datensatz einfügen"));
    auto *deleteBtn =
        namedButton(this, "DBDeleteBtn", QStringLiteral("Löschen"), QStringLiteral("Datensatz löschen"));
    auto *editBtn =
        namedButton(this, "DBEditBtn", QStringLiteral("Bearbeiten"), QStringLiteral("Datensatz bearbeiten"));
    auto *postBtn =
        namedButton(this, "DBPostBtn", QStringLiteral("Speichern"), QStringLiteral("Datensatz speichern"));
    m_dxccLabel = new QLabel(QStringLiteral("DXCC :"), this);
    m_dxccLabel->setObjectName(QStringLiteral("DxccLabel"));
    m_selDxcc = namedEdit(this, "SelDxcc", QStringLiteral("ausgewähltes DXCC"));
    m_selDxcc->setReadOnly(true);
    m_dxccSearchBtn =
        namedButton(this, "DxccSearchBtn", QStringLiteral("Suchen"), QStringLiteral("DXCC auswählen"));
    for (QWidget *w :
         {static_cast<QWidget *>(close), static_cast<QWidget *>(insertBtn), static_cast<QWidget *>(deleteBtn),
          static_cast<QWidget *>(editBtn), static_cast<QWidget *>(postBtn),
          static_cast<QWidget *>(m_dxccLabel), static_cast<QWidget *>(m_selDxcc), m_dxccSearchBtn})
        toolbar->addWidget(w);
    toolbar->addStretch();
    layout->addLayout(toolbar);

    m_notebook = new QStackedWidget(this);
    m_notebook->setObjectName(QStringLiteral("notebook"));
    // The pages come in the order of the page numbers, and before the panels: buildStrPanel
    // installs event filters on the name fields that buildEntitiesPage and buildRegionsPage
    // create.
    m_notebook->addWidget(buildEntitiesPage());
    m_notebook->addWidget(buildArgumentsPage());
    m_notebook->addWidget(buildRegionsPage());
    m_notebook->addWidget(buildRegionArgsPage());
    m_notebook->addWidget(buildTestPage());
    layout->addWidget(m_notebook, 1);
    m_strPanel = buildStrPanel();
    m_infoPanel = buildInfoPanel();
    auto *panels = new QHBoxLayout;
    panels->addWidget(m_strPanel, 1);
    panels->addWidget(m_infoPanel, 1);
    layout->addLayout(panels);
    m_tabSet = new QTabBar(this);
    m_tabSet->setObjectName(QStringLiteral("TabSet"));
    m_tabSet->setShape(QTabBar::RoundedSouth);
    m_tabSet->setExpanding(false);
    for (const char *caption : pageCaptions)
        m_tabSet->addTab(QString::fromUtf8(caption));
    layout->addWidget(m_tabSet);
    resize(820, 600);

    connect(close, &QToolButton::clicked, this, &QWidget::close);
    connect(insertBtn, &QPushButton::clicked, this, &TCtryTabForm::DBInsertBtnClick);
    connect(deleteBtn, &QPushButton::clicked, this, &TCtryTabForm::DBDeleteBtnClick);
    connect(editBtn, &QPushButton::clicked, this, [this] {
        if (m_table.Page == TCountryTable::RegionArgsPage)
            m_table.EditRegionArg();
    });
    connect(postBtn, &QPushButton::clicked, this, &TCtryTabForm::DBPostBtnClick);
    connect(static_cast<QPushButton *>(m_dxccSearchBtn), &QPushButton::clicked, this,
            &TCtryTabForm::SelectDXCCwithDialog);
    connect(language, &QAction::triggered, this, [] { ShowLanguageEditor(); });

    // From here on m_table can redraw the window. The callbacks use the fields, the lists and the
    // binder without checking them, so they are set after all pages and panels have been built.
    m_table.EntityShown = [this] { showEntityFields(); };
    m_table.SelectionChanged = [this] { showSelection(); };
    m_table.UpdateInfoRecord = [this] { m_infoBinder->UpdateRecord(); };
    m_table.ArgumentsShown = [this] { showArguments(); };
    m_table.RegionShown = [this] { showRegion(); };

    m_table.StrSearchChange(QString());
    ShowSelectedDXCC(false);
    // The tab bar's signal is connected at the very end, so choosing the tab does not show the
    // page yet and ShowPage is called by hand. m_creating is still set at this point, which keeps
    // ShowPage from moving the focus while the window is being built.
    m_tabSet->setCurrentIndex(TCountryTable::TestPage);
    ShowPage(TCountryTable::TestPage);
    m_creating = false;
    // An engine separate from the one GetCtryInfo returns, so tracing a call here does not change
    // the call the rest of the program has set. It gets the addresses of the two trace tables and
    // writes into them, and the window copies them into its grids with fillTraceGrid.
    m_traceEngine = std::make_unique<TTKCtryInfoT>();
    m_traceEngine->CreateScanners();
    m_traceEngine->SetRegionTraceGrid(&m_regionTrace);
    m_traceEngine->SetDXCCTraceGrid(&m_dxccTrace);
    fillTraceGrid(m_dxccTraceGrid, m_dxccTrace);
    fillTraceGrid(m_regTraceGrid, m_regionTrace);
    // The traces' headings and the title with the database's name are the window's own texts: a change
    // of language writes them anew.
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, this, [this] {
            // Handing over the tables again makes the engine write their headings in the new
            // language; the grids then have to be filled again because they hold copies.
            m_traceEngine->SetRegionTraceGrid(&m_regionTrace);
            m_traceEngine->SetDXCCTraceGrid(&m_dxccTrace);
            fillTraceGrid(m_dxccTraceGrid, m_dxccTrace);
            fillTraceGrid(m_regTraceGrid, m_regionTrace);
            // Before the first showing the title is left alone, since showEvent will set it with
            // the database's name.
            if (m_positioned)
                setWindowTitle(titleWithDatabase());
        });
    m_trDate->setDate(QDate::currentDate());
    // The box must have its entries before ctryinfo opens. Opening resets the data set, and the
    // handler made in buildInfoPanel then looks for the record's continent among them; in an empty
    // box it would find nothing.
    m_continentBox->addItems(GetContinentList().Abbreviations());
    m_table.ctryinfo.Open();
    // Connected last, so that the choice of the first tab above did not prepare its page a second
    // time.
    connect(m_tabSet, &QTabBar::currentChanged, this, &TCtryTabForm::ShowPage);
}

// m_table is a member and is destroyed after this body, when the window's own part is already
// gone. The two callbacks capture the window, so they are cleared here to keep data sets that
// close during that time from drawing into it.
TCtryTabForm::~TCtryTabForm()
{
    m_table.Closing = true;
    m_table.ArgumentsShown = nullptr;
    m_table.RegionShown = nullptr;
    // The QPointer would clear itself only later, in the destructor of QObject. Until then
    // CountryTableWindow would hand out a window that is half destroyed. The comparison leaves the
    // cell alone if it already holds another window.
    if (windowCell() == this)
        windowCell() = nullptr;
}

QWidget *TCtryTabForm::buildEntitiesPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("DXCCPage"));
    auto *layout = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    m_dxccSearch = namedEdit(page, "DXCCSearch");
    left->addWidget(new QLabel(QStringLiteral("Suchargument"), page));
    left->addWidget(m_dxccSearch);
    m_dxccGrid = new QTableView(page);
    m_dxccGrid->setObjectName(QStringLiteral("dxccgrid"));
    m_dxccGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_dxccGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_dxccGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *model = new tnk::dataset::TDataSetModel(&m_table.DXCCQuery, this);
    model->SetFieldNames(
        QStringLiteral("DXCC_Abbr;DXCC_Str;Country_Str;deleted;ctryinfoid;DXCCID;DXCC_Code"));
    m_dxccGrid->setModel(model);
    HeadByCaptions(m_table.DXCCQuery, m_dxccGrid,
                   {{QStringLiteral("DXCC_Abbr"), QStringLiteral("DXCC Abkürzung")},
                    {QStringLiteral("DXCC_Str"), QStringLiteral("DXCC-Bezeichnung")},
                    {QStringLiteral("Country_Str"), QStringLiteral("Landes-Bezeichnung")},
                    {QStringLiteral("deleted"), QStringLiteral("del.")},
                    {QStringLiteral("ctryinfoid"), QStringLiteral("Info-Nr.")},
                    {QStringLiteral("DXCCID"), QStringLiteral("DXCC-Nr.")},
                    {QStringLiteral("DXCC_Code"), QStringLiteral("ADIF")}});
    left->addWidget(m_dxccGrid, 1);
    layout->addLayout(left, 2);

    auto *panel = new QWidget(page);
    panel->setObjectName(QStringLiteral("DXCCPanel"));
    auto *form = new QFormLayout(panel);
    m_abbr = namedEdit(panel, "DXCCABBREDIT");
    m_abbr->setMaxLength(10);
    m_dxccName = namedEdit(panel, "DXCCNAMEEdit");
    m_ctryName = namedEdit(panel, "DXCCCtryNameEdit");
    m_deleted = namedEdit(panel, "DXCCDeleteEdit");
    m_deleted->setMaxLength(1);
    m_adif = namedEdit(panel, "AdifEdit");
    m_adif->setMaxLength(4);
    m_adif->setValidator(new QIntValidator(0, 9999, m_adif));
    form->addRow(QStringLiteral("Abkürzung:"), m_abbr);
    form->addRow(QStringLiteral("DXCC-Bezeichnung:"), m_dxccName);
    form->addRow(QStringLiteral("Landes-Bezeichnung:"), m_ctryName);
    form->addRow(QStringLiteral("Deleted:"), m_deleted);
    form->addRow(QStringLiteral("ADIF:"), m_adif);
    layout->addWidget(panel, 1);
    for (QLineEdit *upper : {m_dxccSearch, m_abbr, m_deleted})
        upperCaseTyping(upper);
    // The query is shared with the search arguments page, which has a search field of its own. The
    // page check keeps a change in this field from filtering the list while another page is
    // showing.
    connect(m_dxccSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_table.Page == TCountryTable::EntitiesPage)
            m_table.DXCCSearch(text);
    });
    // Moves the data set to the row clicked. showEntityFields goes the other way and sets the
    // grid's row from RecNo; the comparison ends that circle. If the data set moves to 5, the grid
    // is set to 5, this handler sees 5 on both sides and does nothing.
    connect(m_dxccGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && current.row() != m_table.DXCCQuery.RecNo())
                    m_table.DXCCQuery.MoveTo(current.row());
            });
    return page;
}

QWidget *TCtryTabForm::buildStrPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("StrPanel"));
    auto *layout = new QVBoxLayout(panel);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Suchbegriff:"), panel));
    m_strSearch = namedEdit(panel, "StrSearch", QStringLiteral("Suchbegriff für Bezeichnungen"));
    row->addWidget(m_strSearch);
    auto *save = namedButton(panel, "SaveStrBtn", QStringLiteral("Ändern"),
                             QStringLiteral("Geänderte Bezeichnung speichern"));
    row->addWidget(save);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Verfügbare Bezeichnungen:"), panel));
    m_strGrid = new QTableView(panel);
    m_strGrid->setObjectName(QStringLiteral("strgrid"));
    m_strGrid->setToolTip(QStringLiteral("Verfügbare Bezeichnungen zur Auswahl (Drag)"));
    m_strGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_strGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *model = new TPageGridModel(&m_table.ctrystr, this);
    model->SetFieldNames(QStringLiteral("str"));
    model->Captions.insert(QStringLiteral("STR"), QStringLiteral("Bezeichnung"));
    m_strGrid->setModel(model);
    // The filter watches for the list receiving the focus, which is when a stale list is loaded
    // again.
    m_strGrid->installEventFilter(this);
    dragRows(m_strGrid);
    // The name fields take the designations dragged from the list, and nothing else dragged.
    for (QLineEdit *field : {m_dxccName, m_ctryName, m_regName, m_regTyp})
        field->installEventFilter(this);
    layout->addWidget(m_strGrid, 1);
    connect(m_strSearch, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_table.StrSearchChange(text); });
    connect(m_strGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    m_table.ctrystr.MoveTo(current.row());
            });
    // Double-clicking a designation puts it into the name field of the page that last had the focus
    // (the click on the list took it), as dropping it there does.
    connect(m_strGrid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        // The field used last counts only if it belongs to the current page. After work in the
        // country name field, a double click on the regions page goes to the region name, since
        // m_lastNameField is not m_regTyp; back on the entities page it goes to the country name
        // again. Without a matching field the region name or the DXCC name is taken.
        if (m_table.Page == TCountryTable::RegionsPage)
            DropDesignation(m_lastNameField == m_regTyp ? m_regTyp : m_regName, index.row());
        else
            DropDesignation(m_lastNameField == m_ctryName ? m_ctryName : m_dxccName, index.row());
    });
    connect(save, &QPushButton::clicked, this, &TCtryTabForm::SaveStrBtnClick);
    return panel;
}

QWidget *TCtryTabForm::buildInfoPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("ctrypanel"));
    auto *form = new QFormLayout(panel);
    // The binder ties the edits to the current record of ctryinfo. The fields therefore need no
    // read or show method like those of the entities, and m_table asks for their contents through
    // its UpdateInfoRecord callback.
    m_infoBinder = new tnk::dataset::TDataBinder(&m_table.ctryinfo, this);
    const auto bound = [&](const char *name, const char *field, const QString &label, const QString &hint,
                           const QString &picture = QString(), bool upper = false) {
        QLineEdit *edit = namedEdit(panel, name, hint);
        m_infoBinder->BindEdit(edit, QString::fromLatin1(field), upper);
        if (!picture.isEmpty())
            m_infoBinder->SetEditPicture(edit, picture);
        form->addRow(label, edit);
    };
    bound("CtriITU", "ITU", QStringLiteral("ITU:"), QStringLiteral("ITU Zone für DXCC/Region"));
    bound("CTRIWAZ", "WAZ", QStringLiteral("WAZ:"), QStringLiteral("WAZ Zone für DXCC/Region"));
    bound("CTRIWAE", "WAE", QStringLiteral("WAE:"), QStringLiteral("WAE Bezeichung für DXCC/Region"),
          QString(), true);
    bound("CTRILongitude", "LONGITUDE", QStringLiteral("Länge:"),
          QStringLiteral("geographische Länge für DXCC/Region"), QStringLiteral("####.###"));
    bound("CTRILatitude", "LATITUDE", QStringLiteral("Breite:"),
          QStringLiteral("geographische Breite für DXCC/Region"), QStringLiteral("###.###"));
    bound("CTRITimeDIFF", "TIMEDIFF", QStringLiteral("Zeitdiff:"),
          QStringLiteral("Zeitdifferenz zu GMT für DXCC/Region"), QStringLiteral("##.##"));
    m_continentBox = new QComboBox(panel);
    m_continentBox->setObjectName(QStringLiteral("continentbox"));
    form->addRow(QStringLiteral("Kontinent:"), m_continentBox);
    m_ctryLink = new QLabel(panel);
    m_ctryLink->setObjectName(QStringLiteral("CtryLinkPanel"));
    m_ctryLink->setToolTip(QStringLiteral("Länderinformation, welche für diesen Suchbegrff verwendet wird"));
    form->addRow(m_ctryLink);
    // The continent is not bound to a field. The record holds a number and the box shows an
    // abbreviation, so the choice is kept in m_table.ContinentAbbr.
    connect(m_continentBox, &QComboBox::currentTextChanged, this,
            [this](const QString &abbr) { m_table.ContinentAbbr = abbr; });
    // Brings the box in line with the record. Without an open data set, a current record or a
    // stored number, the abbreviation looked for is empty. Whenever the new index changes the
    // text, the connection above also updates m_table.ContinentAbbr, so it follows the record as
    // well as the user's choice.
    const auto showContinent = [this] {
        const QVariant id = m_table.ctryinfo.Active() && m_table.ctryinfo.RecNo() >= 0
                                ? m_table.ctryinfo.FieldByName(QStringLiteral("CONTINENTID")).Value()
                                : QVariant();
        const QString abbr = id.isNull() ? QString() : GetContinentList().AbbrOfID(id.toInt());
        m_continentBox->setCurrentIndex(m_continentBox->findText(abbr));
    };
    connect(&m_table.ctryinfo, &TDataSet::RecordChanged, this, showContinent);
    connect(&m_table.ctryinfo, &TDataSet::DataSetReset, this, showContinent);
    return panel;
}

QWidget *TCtryTabForm::buildTestPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TestPage"));
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    auto *input = new QFormLayout;
    m_trCall = namedEdit(page, "TRCalledit");
    // Leaving the field or pressing Return starts the trace; eventFilter handles both.
    m_trCall->installEventFilter(this);
    m_trDate = new QDateEdit(page);
    m_trDate->setObjectName(QStringLiteral("TRDateEdit"));
    m_trDate->setCalendarPopup(true);
    m_trDate->setDisplayFormat(ShortDateFormat(ProgramValues()));
    tnk::dataset::TDateTimeTyping::Attach(m_trDate, false);
    input->addRow(QStringLiteral("Rufzeichen:"), m_trCall);
    input->addRow(QStringLiteral("Datum:"), m_trDate);
    const auto readOnly = [page](const char *name) {
        QLineEdit *edit = namedEdit(page, name);
        edit->setReadOnly(true);
        return edit;
    };
    m_trITU = readOnly("TRITU");
    m_trWAZ = readOnly("TRWAZ");
    m_trWAE = readOnly("TRWAE");
    m_trTimeDiff = readOnly("TRTimeDiff");
    m_trLongitude = readOnly("TRLongitude");
    m_trLatitude = readOnly("TRLatitude");
    m_trContinent = readOnly("TRContinent");
    input->addRow(QStringLiteral("ITU:"), m_trITU);
    input->addRow(QStringLiteral("WAZ:"), m_trWAZ);
    input->addRow(QStringLiteral("WAE:"), m_trWAE);
    input->addRow(QStringLiteral("Zeitdiff:"), m_trTimeDiff);
    input->addRow(QStringLiteral("Länge:"), m_trLongitude);
    input->addRow(QStringLiteral("Breite:"), m_trLatitude);
    input->addRow(QStringLiteral("Kontinent:"), m_trContinent);
    top->addLayout(input);
    // Builds one headed list and hands its count label and its box back through the two
    // references, which are members of the window. Both lists share the width of the row equally.
    const auto list = [&](const char *countName, const char *boxName, const QString &caption, QLabel *&count,
                          QListWidget *&box) {
        auto *column = new QVBoxLayout;
        auto *head = new QHBoxLayout;
        head->addWidget(new QLabel(caption, page));
        count = new QLabel(page);
        count->setObjectName(QString::fromLatin1(countName));
        head->addWidget(count);
        head->addStretch();
        column->addLayout(head);
        box = new QListWidget(page);
        box->setObjectName(QString::fromLatin1(boxName));
        column->addWidget(box);
        top->addLayout(column, 1);
    };
    list("TRNrDXCC", "TRDXCCBox", QStringLiteral("DXCC(s):"), m_trNrDXCC, m_trDXCCBox);
    list("TRNrReg", "TRRegBox", QStringLiteral("Region(en):"), m_trNrReg, m_trRegBox);
    layout->addLayout(top);
    auto *traces = new QTabWidget(page);
    traces->setObjectName(QStringLiteral("TraceTabs"));
    m_dxccTraceGrid = new QTableWidget(page);
    m_dxccTraceGrid->setObjectName(QStringLiteral("DXCCTraceGrid"));
    m_regTraceGrid = new QTableWidget(page);
    m_regTraceGrid->setObjectName(QStringLiteral("RegTraceGrid"));
    for (QTableWidget *grid : {m_dxccTraceGrid, m_regTraceGrid}) {
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(18);
    }
    traces->addTab(m_dxccTraceGrid, QStringLiteral("&DXCC-Trace"));
    traces->addTab(m_regTraceGrid, QStringLiteral("&Regionen-Trace"));
    layout->addWidget(traces, 1);

    // The row can be passed to the engine as it is, because RunTrace fills the box in the engine's
    // own order. A row of -1 means that nothing is current, and the engine does not exist until
    // the constructor is nearly done. Choosing an entity replaces the list of regions as well.
    connect(m_trDXCCBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || !m_traceEngine)
            return;
        m_traceEngine->SelectDXCC(int16_t(row));
        ShowTraceRegions();
    });
    // The same link one level down: ShowTraceRegions adds the regions in the engine's order, so
    // the row is the region's index. Only the zone, position and continent fields are refreshed,
    // as the list itself stays the same.
    connect(m_trRegBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || !m_traceEngine)
            return;
        m_traceEngine->SelectRegion(int16_t(row));
        ShowTraceCtryInfo();
    });
    return page;
}

void TCtryTabForm::ShowSelectedDXCC(bool visible)
{
    m_dxccLabel->setVisible(visible);
    m_dxccSearchBtn->setVisible(visible);
    m_selDxcc->setVisible(visible);
}

// Reached from the tab bar and from code. Everything a page needs is prepared here, so the pages
// do not depend on the order in which they are visited.
void TCtryTabForm::ShowPage(int page)
{
    // When code asks for page 2 while tab 0 is current, setCurrentIndex emits currentChanged, the
    // nested call finds the tab already on 2 and does the work, and the outer call returns. During
    // construction that signal is not connected yet, so the outer call has to carry on itself.
    if (m_tabSet->currentIndex() != page) {
        m_tabSet->setCurrentIndex(page); // comes back here through the tab bar's signal
        if (!m_creating)
            return;
    }
    m_notebook->setCurrentIndex(page);
    // Set before any query is prepared or any search runs, because the search handlers and the
    // buttons decide by this number.
    m_table.Page = page;
    switch (page) {
    case TCountryTable::EntitiesPage: {
        m_table.TrackDXCCID = 0;
        ShowSelectedDXCC(false);
        m_strPanel->show();
        m_infoPanel->show();
        m_table.PrepareDXCCQuery();
        // The entity chosen so far is forgotten before the search runs again, so the page does not
        // start from a selection made elsewhere.
        m_table.SelectedDXCCID = 0;
        m_table.SelectedDXCCAbbr.clear();
        m_table.DXCCSearch(m_dxccSearch->text());
        if (!m_dxccSearch->text().isEmpty())
            m_table.TrackDXCCID = -1;
        m_table.EntityRowChanged();
        // Notes the entity the query stands on after the search, or 0 when the search left no
        // current record; the field must not be read in that case.
        m_table.TrackDXCCID =
            m_table.DXCCQuery.RecNo() >= 0
                ? int32_t(m_table.DXCCQuery.FieldByName(QStringLiteral("DXCCID")).AsInteger())
                : 0;
        if (!m_creating)
            m_dxccSearch->setFocus();
        break;
    }
    case TCountryTable::ArgumentsPage: {
        m_table.TrackDXCCID = 0;
        ShowSelectedDXCC(false);
        m_strPanel->hide();
        m_infoPanel->show();
        {
            // m_table.Page already names this page, so a change of text would start a search of
            // its own before OpenArgumentsPage has run.
            const QSignalBlocker quiet(m_dxccSearch1);
            m_dxccSearch1->setText(m_table.SelectedDXCCAbbr);
        }
        m_table.OpenArgumentsPage();
        showArguments();
        if (!m_creating)
            m_dxccSearch1->setFocus();
        break;
    }
    // Both region pages work on the regions of one chosen entity and differ only in the panels and
    // in the arguments opened. The entity's designation list and info panel belong to the page
    // where regions are defined.
    case TCountryTable::RegionsPage:
    case TCountryTable::RegionArgsPage:
        ShowSelectedDXCC(true);
        m_strPanel->setVisible(page == TCountryTable::RegionsPage);
        m_infoPanel->setVisible(page == TCountryTable::RegionsPage);
        if (page == TCountryTable::RegionArgsPage)
            m_table.OpenRegionArgsPage();
        m_table.PrepareRegionQuery();
        // Regions can be listed for a chosen entity only, so without one the user is asked first.
        // SelectDXCCwithDialog shows the selection and opens the regions itself, which the other
        // branch does here.
        if (m_table.SelectedDXCCID == 0)
            SelectDXCCwithDialog();
        else {
            showSelection();
            m_table.OpenRegionsOfSelected();
        }
        showRegion();
        break;
    default:
        ShowSelectedDXCC(false);
        m_strPanel->hide();
        m_infoPanel->hide();
        // The constructor shows this page before it creates the engine, hence the check.
        if (m_traceEngine)
            m_traceEngine->ResetScanners();
        if (!m_creating)
            m_trCall->setFocus();
        break;
    }
}

void TCtryTabForm::SelectDXCCwithDialog()
{
    // The dialog works on the selection held in m_table. Its outcome is not looked at: the steps
    // below run in either case and show whatever entity is selected afterwards.
    ShowDXCCSelectionDialog(m_table.SelectedDXCCID, m_table.SelectedDXCCAbbr);
    showSelection();
    m_table.OpenRegionsOfSelected();
    showRegion();
}

void TCtryTabForm::showSelection()
{
    m_selDxcc->setText(m_table.SelectedDXCCAbbr.toUpper());
}

// Copies m_table.Entity into the fields. The flags follow the texts because setText resets them;
// in the other order a redraw in the middle of an edit would make changed fields look untouched.
void TCtryTabForm::showEntityFields()
{
    const TEntityEdit &e = m_table.Entity;
    m_abbr->setText(e.abbr);
    m_dxccName->setText(e.dxccName);
    m_ctryName->setText(e.countryName);
    m_deleted->setText(e.deleted);
    m_adif->setText(e.adif);
    m_abbr->setModified(e.abbrModified);
    m_dxccName->setModified(e.dxccNameModified);
    m_ctryName->setModified(e.countryNameModified);
    m_deleted->setModified(e.deletedModified);
    m_adif->setModified(e.adifModified);
    m_ctryLink->setText(m_table.CtryLinkText);
    // Brings the grid to the query's record. The comparison avoids setting a row that is already
    // current, and without a record the grid keeps its row.
    if (m_table.DXCCQuery.RecNo() >= 0 && m_dxccGrid->currentIndex().row() != m_table.DXCCQuery.RecNo())
        m_dxccGrid->setCurrentIndex(m_dxccGrid->model()->index(m_table.DXCCQuery.RecNo(), 0));
}

// The counterpart of showEntityFields. It has to run before m_table works with the entity, in
// DBPostBtnClick and DropDesignation; otherwise m_table would use the old values and the next
// showEntityFields would overwrite what was typed.
void TCtryTabForm::readEntityFields()
{
    TEntityEdit &e = m_table.Entity;
    e.abbr = m_abbr->text();
    e.dxccName = m_dxccName->text();
    e.countryName = m_ctryName->text();
    e.deleted = m_deleted->text();
    e.adif = m_adif->text();
    e.abbrModified = m_abbr->isModified();
    e.dxccNameModified = m_dxccName->isModified();
    e.countryNameModified = m_ctryName->isModified();
    e.deletedModified = m_deleted->isModified();
    e.adifModified = m_adif->isModified();
}

// m_table creates the new record first, then the focus goes to the field the user has to fill
// first on that page. The trace page has no records, so the button does nothing there.
void TCtryTabForm::DBInsertBtnClick()
{
    switch (m_table.Page) {
    case TCountryTable::ArgumentsPage:
        m_table.NewArgument();
        m_dxprxStrEdit->setFocus();
        return;
    case TCountryTable::RegionsPage:
        m_table.NewRegion();
        m_regAbbr->setFocus();
        return;
    case TCountryTable::RegionArgsPage:
        m_table.NewRegionArg();
        m_regPrxStrEdit->setFocus();
        return;
    case TCountryTable::EntitiesPage:
        m_table.NewEntity();
        m_abbr->setFocus();
        return;
    default:
        return;
    }
}

void TCtryTabForm::DBPostBtnClick()
{
    // What was saved must show in the next trace, also of the call traced last.
    m_lastTraceCall.clear();
    // The fields of the two argument pages are bound to their data sets, so nothing is copied
    // before saving. The fields for regions and entities are plain ones and need their read method
    // first.
    if (m_table.Page == TCountryTable::ArgumentsPage) {
        m_table.SaveArgument();
        showArguments();
        return;
    }
    if (m_table.Page == TCountryTable::RegionsPage) {
        readRegionFields();
        m_table.SaveRegion();
        showRegion();
        return;
    }
    if (m_table.Page == TCountryTable::RegionArgsPage) {
        m_table.SaveRegionArg();
        showRegion();
        return;
    }
    if (m_table.Page != TCountryTable::EntitiesPage)
        return;
    readEntityFields();
    // m_table decides which search text applies after saving. It is put into the field with
    // signals off, since textChanged would start the search again. EntityRowChanged then refreshes
    // the fields from the current row. If SaveEntity returns false, the fields stay as they were
    // typed.
    if (m_table.SaveEntity()) {
        const QSignalBlocker quiet(m_dxccSearch);
        m_dxccSearch->setText(m_table.DXCCSearchText);
        m_table.EntityRowChanged();
    }
}

void TCtryTabForm::DBDeleteBtnClick()
{
    // As after saving, the call traced last is forgotten, so that entering it again shows the
    // result without the deleted data.
    m_lastTraceCall.clear();
    if (m_table.Page == TCountryTable::ArgumentsPage) {
        m_table.DeleteArgument();
        showArguments();
        return;
    }
    if (m_table.Page == TCountryTable::RegionsPage) {
        m_table.DeleteRegion();
        showRegion();
        return;
    }
    if (m_table.Page == TCountryTable::RegionArgsPage) {
        m_table.DeleteRegionArg();
        showRegion();
        return;
    }
    if (m_table.Page != TCountryTable::EntitiesPage)
        return;
    // The fields are refreshed only if a record was really deleted; otherwise they keep their
    // contents.
    if (m_table.DeleteEntity())
        m_table.EntityRowChanged();
}

void TCtryTabForm::SaveStrBtnClick()
{
    const TDataSet &list = m_table.ctrystr;
    if (list.RecNo() < 0)
        return;
    // The number is read before the dialog opens. Reloading the list afterwards moves its
    // position, and a changed name may sort or filter differently, so the row is no guide to the
    // designation.
    const int32_t strID = int32_t(list.FieldByName(QStringLiteral("strid")).AsInteger());
    m_lastTraceCall.clear();
    try {
        ShowTranslationDialog(strID, this);
        // Loads the list again under the search text in force and goes back to the same
        // designation by its number.
        m_table.StrSearchChange(m_strSearch->text());
        m_table.ctrystr.Locate(QStringLiteral("strid"), {strID});
    } catch (const std::exception &e) {
        // The failure is reported and the method goes on, so the lists below are refreshed in that
        // case too.
        ShowErrorMessage(QString::fromStdString(e.what()));
    }
    // The names may have changed in the lists that show them.
    if (m_table.Page == TCountryTable::EntitiesPage) {
        // Repeating the search loses the position in the query. The bookmark brings it back, so
        // the user stays on the entity being edited.
        const TBookmark mark = m_table.DXCCQuery.GetBookmark();
        m_table.DXCCSearch(m_table.DXCCSearchText);
        m_table.DXCCQuery.GotoBookmark(mark);
    } else if (m_table.Page == TCountryTable::RegionsPage) {
        m_table.ReopenRegions();
    }
}

// Row 0 of the trace table holds the headings, so grid row r shows table row r + 1. A table of 4
// rows gives a header and 3 grid rows; one with the headings alone gives none, and the lower bound
// of 0 covers a table without any row. The grid takes ownership of the items and deletes those
// they replace.
void TCtryTabForm::fillTraceGrid(QTableWidget *view, const TTraceTable &table)
{
    view->setColumnCount(table.ColumnCount());
    QStringList header;
    for (int c = 0; c < table.ColumnCount(); ++c)
        header << table.Cell(c, 0);
    view->setHorizontalHeaderLabels(header);
    const int rows = std::max(0, table.RowCount() - 1);
    view->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < table.ColumnCount(); ++c)
            view->setItem(r, c, new QTableWidgetItem(table.Cell(c, r + 1)));
}

// Called when the field loses the focus and when Return is pressed. Return followed by leaving the
// field therefore traces once, because the second time the call equals m_lastTraceCall. Saving and
// deleting clear that member, which makes the same call run again.
void TCtryTabForm::TRCalleditExit()
{
    const QString call = m_trCall->text().left(25);
    if (call == m_lastTraceCall)
        return;
    m_lastTraceCall = call;
    RunTrace();
}

// SetCall resolves the call for the date given, fills both trace tables and returns the number
// shown beside the entity list. The rest shows that result from the top down: entities, then the
// regions of the first entity, then the details of its first region.
void TCtryTabForm::RunTrace()
{
    if (!m_traceEngine)
        return;
    const int n = m_traceEngine->SetCall(m_trCall->text(), m_trDate->date());
    fillTraceGrid(m_dxccTraceGrid, m_dxccTrace);
    fillTraceGrid(m_regTraceGrid, m_regionTrace);
    {
        // Setting the current row would otherwise run the row handler, which selects an entity and
        // redraws the regions while this list is still being built.
        const QSignalBlocker quiet(m_trDXCCBox);
        m_trDXCCBox->clear();
        if (m_traceEngine->FirstDXCC()) {
            do {
                m_trDXCCBox->addItem(QStringList{m_traceEngine->GetDXCCAbbr(), m_traceEngine->GetDXCCName(),
                                                 m_traceEngine->GetDeleted(), m_traceEngine->GetCountryName()}
                                         .join(u','));
            } while (m_traceEngine->NextDXCC());
            m_trDXCCBox->setCurrentRow(0);
        }
    }
    m_trNrDXCC->setText(QString::number(n));
    // The loop above has walked the engine to its last entity. It goes back to the first, so that
    // the regions shown next belong to the row marked in the list.
    m_traceEngine->FirstDXCC();
    ShowTraceRegions();
    // Filled a second time because ShowTraceRegions drives the engine, which holds the address of
    // m_regionTrace, after the first copy was made.
    fillTraceGrid(m_regTraceGrid, m_regionTrace);
}

// Shows the regions of the entity the engine stands on, so that entity has to be selected before
// the call. RunTrace and the entity list's row handler both do so.
void TCtryTabForm::ShowTraceRegions()
{
    {
        // As with the entities, the row handler must stay silent while the list is built, since it
        // would select a region in the middle of the walk.
        const QSignalBlocker quiet(m_trRegBox);
        m_trRegBox->clear();
        if (m_traceEngine->FirstRegion()) {
            do {
                m_trRegBox->addItem(
                    QStringList{m_traceEngine->GetRegionAbbr(), m_traceEngine->GetRegionName(),
                                QString::number(m_traceEngine->GetRegionNr()), m_traceEngine->GetRegionType()}
                        .join(u','));
            } while (m_traceEngine->NextRegion());
            m_trRegBox->setCurrentRow(0);
        }
    }
    m_trNrReg->setText(QString::number(m_traceEngine->RegionCount()));
    // Returns from the end of the walk to the first region, which is the row marked, so that the
    // details read next belong to it.
    m_traceEngine->FirstRegion();
    ShowTraceCtryInfo();
}

// Reads the engine's present position, which the caller sets through FirstRegion or SelectRegion.
// The fields are rewritten in full each time, so nothing of the previous region is left behind.
void TCtryTabForm::ShowTraceCtryInfo()
{
    m_trITU->setText(QString::number(m_traceEngine->GetITU()));
    m_trWAZ->setText(QString::number(m_traceEngine->GetWAZ()));
    m_trWAE->setText(m_traceEngine->GetWAE());
    m_trLongitude->setText(QString::number(m_traceEngine->GetLongitude()));
    m_trContinent->setText(m_traceEngine->GetContinentName());
    // Rounded to two decimals, which hides the tail of a fraction that has no exact binary form:
    // 3.3333333 becomes 333.33333, is rounded to 333 and shown as 3.33.
    m_trTimeDiff->setText(QString::number(std::round(m_traceEngine->StoredTimeDiff() * 100) / 100));
    m_trLatitude->setText(QString::number(m_traceEngine->GetLatitude()));
}

// Puts the designation in the given list row into a name field, for a drop and for a double click
// alike. A row that the list cannot move to changes nothing. The number goes along with the text,
// so m_table knows which stored designation is meant and not just how it reads.
void TCtryTabForm::DropDesignation(QLineEdit *field, int row)
{
    if (!m_table.ctrystr.MoveTo(row))
        return;
    const QString text = m_table.ctrystr.FieldByName(QStringLiteral("str")).AsString();
    const int32_t id = int32_t(m_table.ctrystr.FieldByName(QStringLiteral("strid")).AsInteger());
    if (field == m_regName || field == m_regTyp) {
        // What has been typed so far is read into m_table first; the redraw at the end writes all
        // the fields of the page back and would wipe it out otherwise.
        readRegionFields();
        m_table.DropRegionDesignation(field == m_regTyp, text, id);
        showRegionFields();
    } else {
        readEntityFields();
        m_table.DropDesignation(field == m_dxccName, text, id);
        showEntityFields();
    }
}

bool TCtryTabForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dxccName || watched == m_ctryName || watched == m_regName || watched == m_regTyp) {
        auto *field = static_cast<QLineEdit *>(watched);
        switch (event->type()) {
        case QEvent::FocusIn:
            // Only remembered for a later double click on the list. The event still goes on to the
            // field, which needs it to show its cursor.
            m_lastNameField = field;
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The enter event can be treated as a move event because it derives from it. The
            // filter returns true for both outcomes, which keeps the line edit's own handling of
            // dragged text from accepting other payloads.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (droppedRow(drag->mimeData(), m_strGrid->objectName()) >= 0)
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const int row = droppedRow(drop->mimeData(), m_strGrid->objectName());
            if (row < 0) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            DropDesignation(field, row);
            return true;
        }
        default:
            break;
        }
    }
    if (watched == m_trCall) {
        // Losing the focus starts the trace, but the event is passed on. Return is consumed
        // instead, so it does not also act on something else in the window.
        if (event->type() == QEvent::FocusOut)
            TRCalleditExit();
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                TRCalleditExit();
                return true;
            }
        }
    } else if ((watched == m_selDXBox || watched == m_regPrxSelBox) && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // The Delete key does the same as the remove button beside the list, with all selected
        // rows. It is consumed here, so the list does not handle it as well.
        if (watched == m_selDXBox)
            m_table.RemoveChosenDXCC(selectedRows(m_selDXBox));
        else
            m_table.RemoveChosenRegions(selectedRows(m_regPrxSelBox));
        return true;
    } else if (watched == m_strGrid && event->type() == QEvent::FocusIn) {
        // Loading the designations is put off until the list is about to be used. The search text
        // in force is applied again, and the mark is cleared so that the next focus does not load
        // it once more.
        if (m_table.StrListStale)
            m_table.StrSearchChange(m_strSearch->text());
        m_table.StrListStale = false;
    }
    return TTNKBaseForm::eventFilter(watched, event);
}

void TCtryTabForm::showEvent(QShowEvent *event)
{
    TTNKBaseForm::showEvent(event);
    // Position and title are set at the first showing alone. Later show events, such as after the
    // window was hidden, must not move it back from where the user has put it. The language
    // handler also uses this flag to tell whether the title already carries the database's name.
    if (m_positioned)
        return;
    m_positioned = true;
    FormINI()->RestoreWindowPos(this);
    setWindowTitle(titleWithDatabase());
}

void TCtryTabForm::closeEvent(QCloseEvent *event)
{
    // Set before the data sets close, so that m_table can tell the changes this causes from the
    // user's own.
    m_table.Closing = true;
    FormINI()->StoreWindowPos(this);
    FormINI()->WriteIni();
    // All data sets are closed before the engine is dropped below, so no edit is pending when the
    // engine next reads the tables.
    m_table.DXCCQuery.Close();
    m_table.ctryinfo.Close();
    m_table.ctrystr.Close();
    m_table.Region.Close();
    m_table.AllDXPRXStrQUery.Close();
    m_table.AllRegprxStr.Close();
    m_table.dxprxTable.Close();
    m_table.CtryPrefix.Close();
    // The program's engine keeps the country tables in memory: it starts afresh on the edited data.
    DestroyCtryInfo();
    TTNKBaseForm::closeEvent(event);
}

// Returns null while no such window is open.
TCtryTabForm *CountryTableWindow()
{
    return windowCell();
}

TCtryTabForm *OpenCountryTableWindow()
{
    // There is one window at most: a second request brings the existing one to the front, with its
    // page and its unsaved input untouched.
    if (TCtryTabForm *window = windowCell()) {
        BringWindowToFront(window);
        return window;
    }
    auto *window = new TCtryTabForm;
    // Entered before the window is shown, so code that runs during the showing already finds it.
    windowCell() = window;
    ShowAsMdiChild(window);
    return window;
}

// ---- search arguments and regions ------------------------------------------------------------

QTableView *TCtryTabForm::followingGrid(QWidget *parent, const char *name, TDataSet &ds,
                                        const QString &fields)
{
    // Makes a grid that is tied to its data set in both directions: a row chosen in the grid moves
    // the data set, and a move of the data set brings the grid along. The guards in the two
    // handlers keep one from setting off the other endlessly.
    auto *grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
    // "FIELD=Caption;FIELD": the fields shown, some with their caption.
    auto *model = new TPageGridModel(&ds, grid);
    QStringList names;
    for (const QString &item : fields.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = item.indexOf(u'=');
        // For "deleted" there is no equals sign, the position is -1, and left(-1) returns the
        // whole text. "Region_abbr=Regions-Abkürzung:" gives the field Region_abbr and the rest as
        // its caption, stored under the upper-cased name that headerData looks up.
        names << item.left(equals).trimmed();
        if (equals >= 0)
            model->Captions.insert(names.last().toUpper(), item.mid(equals + 1));
    }
    const QString shown = names.join(u';');
    model->SetFieldNames(shown);
    grid->setModel(model);
    // The model resolves its columns when the data set opens.
    connect(&ds, &TDataSet::DataSetReset, grid, [model, shown] { model->SetFieldNames(shown); });
    // Does nothing when the data set has no record, when the model does not have that row yet, as
    // can happen during a reset, or when the row is both current and selected. Checking the
    // selection too matters, because a row can be current without being marked.
    const auto follow = [grid, &ds] {
        const int row = ds.Active() ? ds.RecNo() : -1;
        if (row < 0 || row >= grid->model()->rowCount() ||
            (grid->currentIndex().row() == row && grid->selectionModel()->isRowSelected(row, {})))
            return;
        {
            // With the signals on, the handler below would take this for a click. The view itself
            // also learns of the change through those signals, so it has to be told to repaint
            // afterwards.
            const QSignalBlocker quiet(grid->selectionModel());
            grid->setCurrentIndex(grid->model()->index(row, 0));
        }
        grid->viewport()->update();
    };
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [grid, &ds, follow](const QModelIndex &current) {
                // An invalid index comes when the model is reset, and an equal row is one the data
                // set already stands on. While the record is being edited, a click does not move
                // the data set away from it.
                if (!current.isValid() || current.row() == ds.RecNo() || ds.IsEditing())
                    return;
                // An exception must not leave a slot and pass through Qt's event loop, so a failed
                // move ends here as a message.
                try {
                    ds.MoveTo(current.row());
                } catch (const std::exception &e) {
                    ShowErrorMessage(QString::fromStdString(e.what()));
                }
                // A move the page refused took the data set back; the click still selects the row
                // clicked once this returns, so the grid goes back after it.
                if (ds.RecNo() != current.row())
                    QTimer::singleShot(0, grid, follow);
            });
    // The grid is the context of these connections, so they end when it is deleted. The data set
    // belongs to m_table and outlives the grid's use of it.
    connect(&ds, &TDataSet::RecordChanged, grid, follow);
    connect(&ds, &TDataSet::DataSetReset, grid, follow);
    return grid;
}

QWidget *TCtryTabForm::buildArgumentsPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("DXPrxPage"));
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;

    auto *entities = new QVBoxLayout;
    m_dxccSearch1 = namedEdit(page, "DXCCSearch1", QStringLiteral("Suchbegriff für DXCC's"));
    upperCaseTyping(m_dxccSearch1);
    entities->addWidget(m_dxccSearch1);
    // Shows the same query as the entities page, so both pages share its position and its filter.
    // ShowPage runs the search again when the entities page is entered.
    m_dxPrxDXGrid =
        followingGrid(page, "DXprxDXGrid", m_table.DXCCQuery,
                      QStringLiteral("DXCC_Abbr=DXCC Abkürzung;DXCC_Str=DXCC-Bezeichnung;deleted"));
    dragRows(m_dxPrxDXGrid);
    m_dxPrxDXGrid->setToolTip(
        QStringLiteral("Verfügbare DXCC's, mit Angaben Im Suchbegriff kann gesucht weden"));
    entities->addWidget(m_dxPrxDXGrid, 1);
    top->addLayout(entities, 3);

    auto *buttons = new QVBoxLayout;
    m_includeOneBtn =
        namedButton(page, "IncludeoneBtndx", QStringLiteral(">"), QStringLiteral("gewähltes DXCC einfügen"));
    m_remSelBtn =
        namedButton(page, "remselBtndx", QStringLiteral("<"), QStringLiteral("gewähltes DXCC entfernen"));
    m_remAllBtn =
        namedButton(page, "RemAllBtndx", QStringLiteral("<<"), QStringLiteral("alle DXCC's entfernen"));
    auto *forArg =
        namedButton(page, "DXCCforArgBtn", QStringLiteral("DXCC -> Arg."),
                    QStringLiteral("DXCC's anzeigen, welche mit dem gewählten Suchbegriff verbunden sind"));
    buttons->addStretch();
    for (QPushButton *b : {m_includeOneBtn, m_remSelBtn, m_remAllBtn, forArg})
        buttons->addWidget(b);
    buttons->addStretch();
    // Nothing has been chosen yet; showArguments switches both buttons on as soon as the list of
    // chosen entities has entries.
    m_remSelBtn->setEnabled(false);
    m_remAllBtn->setEnabled(false);
    top->addLayout(buttons);

    // Built after the grid, because the box needs the grid's name to recognize its rows.
    auto *selDXBox = new TChoiceDropBox(page, m_dxPrxDXGrid->objectName());
    m_selDXBox = choiceBox(
        selDXBox, "dxprxselDXbox",
        QStringLiteral("DXCC's, welche dem Suchargument im Bearbeitungsfeld zugeordnet werden sollen"), true);
    m_selDXBox->installEventFilter(this);
    // A row dropped from the entity grid is added as the button adds the current one; the drag
    // started on it, so it is made current first.
    selDXBox->Dropped = [this](int row) {
        TDataSet &entities = m_table.DXCCQuery;
        // If the query cannot move to the dropped row, nothing is added; otherwise the entity that
        // happens to be current would be included instead.
        if (entities.Active() && row != entities.RecNo() && !entities.MoveTo(row))
            return;
        m_table.IncludeCurrentDXCC();
    };
    titled(top, page, QStringLiteral("Gewählte DXCC's"), m_selDXBox, 2);
    m_selStrBox = new TMyListBox(page);
    m_selStrBox->setObjectName(QStringLiteral("DXprxSelStrBox"));
    m_selStrBox->setToolTip(
        QStringLiteral("Suchargumente, welchen die DXCC's  in 'Gewählte DXCCs'  zugeordnet sind"));
    titled(top, page, QStringLiteral("Suchargumente für gewählte DXCC's"), m_selStrBox, 2);
    layout->addLayout(top, 1);

    auto *bottom = new QHBoxLayout;
    m_dxPrxAllGrid =
        followingGrid(page, "dxPrxAllGrid", m_table.AllDXPRXStrQUery,
                      QStringLiteral("DXCC_Pref_Str=Suchargument:;From_Date=Gültig von;To_date=Gültig bis"));
    titled(bottom, page, QStringLiteral("Verfügbare Suchargumente"), m_dxPrxAllGrid, 2);
    auto *edit = new QWidget(page);
    auto *form = new QFormLayout(edit);
    // Binds the argument and its dates to the current record of dxprxTable, which is a different
    // data set from the list of available arguments on the left.
    auto *binder = new tnk::dataset::TDataBinder(&m_table.dxprxTable, this);
    m_dxprxStrEdit = namedEdit(edit, "DXPRXSTREDIT",
                               QStringLiteral("Bearbeitungsfeld für Suchargument, 'DXCC->Arg.' drücken. um "
                                              "zugeordnete DXCC's anzuzeigen"));
    binder->BindEdit(m_dxprxStrEdit, QStringLiteral("DXCC_PREF_STR"), true);
    const auto dateEdit = [&](const char *name, const char *field, const QString &hint) {
        auto *date = new QDateEdit(edit);
        date->setObjectName(QString::fromLatin1(name));
        date->setToolTip(hint);
        date->setDisplayFormat(ShortDateFormat(ProgramValues()));
        date->setCalendarPopup(true);
        binder->BindDateTime(date, QString::fromLatin1(field));
        return date;
    };
    m_dxprxFrom = dateEdit("dxprxfromEdit", "FROM_DATE", QStringLiteral("Begin der Gültigkeit"));
    m_dxprxTo = dateEdit("dxprxtoedit", "TO_DATE", QStringLiteral("Ende der Gültigkeit"));
    form->addRow(QStringLiteral("Suchargument:"), m_dxprxStrEdit);
    form->addRow(QStringLiteral("von:"), m_dxprxFrom);
    form->addRow(QStringLiteral("bis:"), m_dxprxTo);
    bottom->addWidget(edit, 1);
    layout->addLayout(bottom, 1);

    // The mirror of the check on the entities page: this field filters the shared query only while
    // its own page is showing.
    connect(m_dxccSearch1, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_table.Page == TCountryTable::ArgumentsPage)
            m_table.DXCCSearch(text);
    });
    connect(m_includeOneBtn, &QPushButton::clicked, this, [this] { m_table.IncludeCurrentDXCC(); });
    connect(m_remSelBtn, &QPushButton::clicked, this,
            [this] { m_table.RemoveChosenDXCC(selectedRows(m_selDXBox)); });
    connect(m_remAllBtn, &QPushButton::clicked, this, [this] { m_table.RemoveAllChosenDXCC(); });
    connect(forArg, &QPushButton::clicked, this, [this] { m_table.DXCCForArg(); });
    // The position in the box is the position in m_table.ArgsOfChosenDXCC, because fillBox keeps
    // the order. -1 stands for no item.
    const auto pick = [this](QListWidgetItem *item) {
        m_table.PickArgOfChosenDXCC(item ? m_selStrBox->row(item) : -1);
    };
    connect(m_selStrBox, &QListWidget::itemClicked, this, pick);
    connect(m_selStrBox, &QListWidget::itemDoubleClicked, this, pick);
    return page;
}

QWidget *TCtryTabForm::buildRegionsPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("RegionPage"));
    auto *layout = new QHBoxLayout(page);
    // This grid and the one on the region arguments page show the same data set, so a region
    // chosen on one page is current on the other.
    m_regionGrid = followingGrid(page, "RegionGrid", m_table.Region,
                                 regionColumns + QStringLiteral(";CtryInfoID=Info-Nr."));
    m_regionGrid->setToolTip(QStringLiteral("Verfügbare Regionen für gewähltes DXCC"));
    layout->addWidget(m_regionGrid, 2);
    auto *panel = new QWidget(page);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *form = new QFormLayout(panel);
    // These fields are not bound to the data set. showRegionFields and readRegionFields carry them
    // to and from m_table.RegionFields together with their modified flags.
    m_regAbbr = namedEdit(panel, "RegAbbrEdit");
    m_regAbbr->setMaxLength(10);
    upperCaseTyping(m_regAbbr);
    m_regNr = namedEdit(panel, "RegNrEdit", QStringLiteral("Bearbeitungsfeld für Regions-Nummer"));
    m_regNr->setMaxLength(4);
    // Together with the length of 4 this limits the number to whole values from 0 to 9999.
    m_regNr->setValidator(new QIntValidator(0, 9999, m_regNr));
    m_regName = namedEdit(panel, "RegNameEdit");
    m_regName->setMaxLength(80);
    m_regTyp = namedEdit(panel, "RegTypEdit");
    m_regTyp->setMaxLength(80);
    form->addRow(QStringLiteral("Regions-Abkürzung:"), m_regAbbr);
    form->addRow(QStringLiteral("Regions-Nummer:"), m_regNr);
    form->addRow(QStringLiteral("Regions-Bezeichnung:"), m_regName);
    form->addRow(QStringLiteral("Regions-Art:"), m_regTyp);
    layout->addWidget(panel, 1);
    return page;
}

// Built like the page for the entities' search arguments, with the regions of the chosen entity in
// place of the entities: rows go from the grid into the list of chosen regions by button or by
// drag, and m_table keeps that list.
QWidget *TCtryTabForm::buildRegionArgsPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("RegPrxPage"));
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    m_regprxGrid = followingGrid(page, "RegprxGrid", m_table.Region, regionColumns);
    dragRows(m_regprxGrid);
    m_regprxGrid->setToolTip(QStringLiteral("Verfügbare Regionen für gewähltes DXCC"));
    top->addWidget(m_regprxGrid, 3);
    auto *buttons = new QVBoxLayout;
    m_insertOneBtnReg =
        namedButton(page, "InsertOneBtnReg", QStringLiteral(">"), QStringLiteral("gewählte Region einfügen"));
    m_remSelBtnReg =
        namedButton(page, "RemSelBtnREG", QStringLiteral("<"), QStringLiteral("gewählte Region entfernen"));
    m_remAllBtnReg =
        namedButton(page, "RemAllBtnReg", QStringLiteral("<<"), QStringLiteral("alle Regionen entfernen"));
    auto *forArg =
        namedButton(page, "RegForArgBtn", QStringLiteral("Reg -> Arg."),
                    QStringLiteral("Regionen anzeigen, welche mit dem gewählten Suchbegriff verbunden sind"));
    buttons->addStretch();
    for (QPushButton *b : {m_insertOneBtnReg, m_remSelBtnReg, m_remAllBtnReg, forArg})
        buttons->addWidget(b);
    buttons->addStretch();
    m_remSelBtnReg->setEnabled(false);
    m_remAllBtnReg->setEnabled(false);
    top->addLayout(buttons);
    auto *regPrxSelBox = new TChoiceDropBox(page, m_regprxGrid->objectName());
    m_regPrxSelBox =
        choiceBox(regPrxSelBox, "RegPrxSelBox",
                  QStringLiteral("Regionen, welche dem Suchargument im Bearbeitungsfeld zugeordnet "
                                 "werden sollen"),
                  true);
    m_regPrxSelBox->installEventFilter(this);
    regPrxSelBox->Dropped = [this](int row) {
        TDataSet &regions = m_table.Region;
        // A failed move adds nothing, as including the current region would then add a different
        // one from the row dropped.
        if (regions.Active() && row != regions.RecNo() && !regions.MoveTo(row))
            return;
        m_table.IncludeCurrentRegion();
    };
    titled(top, page, QStringLiteral("gewählte Regionen"), m_regPrxSelBox, 2);
    m_regPrxSelStrBox = new TMyListBox(page);
    m_regPrxSelStrBox->setObjectName(QStringLiteral("RegPrxSelStrBox"));
    m_regPrxSelStrBox->setToolTip(
        QStringLiteral("Suchargumente, welchen die Regionen  in 'Gewählte Regionen'  zugeordnet sind"));
    titled(top, page, QStringLiteral("Suchargumente für gewählte Regionen"), m_regPrxSelStrBox, 2);
    layout->addLayout(top, 1);

    auto *bottom = new QHBoxLayout;
    m_regPrxStrGrid = followingGrid(page, "RegPrxStrGrid", m_table.AllRegprxStr,
                                    QStringLiteral("Ctry_pref_str=Suchargument:"));
    m_regPrxStrGrid->setToolTip(QStringLiteral("Verfügbare Suchargumente für Regionen des gewählten DXCC"));
    titled(bottom, page, QStringLiteral("Verfügbare Suchargumente"), m_regPrxStrGrid, 2);
    auto *edit = new QWidget(page);
    auto *form = new QFormLayout(edit);
    // Binds to CtryPrefix, the record being edited, while the grid beside it lists AllRegprxStr.
    // The last argument has the binder take the input in upper case.
    auto *binder = new tnk::dataset::TDataBinder(&m_table.CtryPrefix, this);
    m_regPrxStrEdit = namedEdit(edit, "RegPrxStrEdit",
                                QStringLiteral("Bearbeitungsfeld für Suchargument, 'REG->Arg.' drücken. um "
                                               "zugeordnete Regionen anzuzeigen"));
    binder->BindEdit(m_regPrxStrEdit, QStringLiteral("CTRY_PREF_STR"), true);
    form->addRow(QStringLiteral("Präfixargument:"), m_regPrxStrEdit);
    bottom->addWidget(edit, 1);
    layout->addLayout(bottom, 1);

    connect(m_insertOneBtnReg, &QPushButton::clicked, this, [this] { m_table.IncludeCurrentRegion(); });
    connect(m_remSelBtnReg, &QPushButton::clicked, this,
            [this] { m_table.RemoveChosenRegions(selectedRows(m_regPrxSelBox)); });
    connect(m_remAllBtnReg, &QPushButton::clicked, this, [this] { m_table.RemoveAllChosenRegions(); });
    connect(forArg, &QPushButton::clicked, this, [this] { m_table.RegionsForArg(); });
    // Passes the position in the box, which matches m_table.ArgsOfChosenRegions, or -1 without an
    // item.
    const auto pick = [this](QListWidgetItem *item) {
        m_table.PickArgOfChosenRegions(item ? m_regPrxSelStrBox->row(item) : -1);
    };
    connect(m_regPrxSelStrBox, &QListWidget::itemClicked, this, pick);
    connect(m_regPrxSelStrBox, &QListWidget::itemDoubleClicked, this, pick);
    return page;
}

// Redraws the arguments page from m_table, which holds the chosen entities; the boxes are copies
// and are rebuilt in full. It is called after every change, by m_table's ArgumentsShown callback
// and by the buttons, so it must be harmless to run twice in a row.
void TCtryTabForm::showArguments()
{
    fillBox(m_selDXBox, m_table.ChosenDXCC);
    fillBox(m_selStrBox, m_table.ArgsOfChosenDXCC);
    // An entity can be added only if the query stands on one, whereas removing depends on the
    // chosen list alone.
    m_includeOneBtn->setEnabled(m_table.DXCCQuery.Active() && m_table.DXCCQuery.RecNo() >= 0);
    m_remSelBtn->setEnabled(!m_table.ChosenDXCC.isEmpty());
    m_remAllBtn->setEnabled(!m_table.ChosenDXCC.isEmpty());
    m_ctryLink->setText(m_table.CtryLinkText);
}

// Serves both region pages and fills the widgets of both, whichever is showing. The two therefore
// agree when the user changes from one to the other.
void TCtryTabForm::showRegion()
{
    showRegionFields();
    fillBox(m_regPrxSelBox, m_table.ChosenRegions);
    fillBox(m_regPrxSelStrBox, m_table.ArgsOfChosenRegions);
    m_insertOneBtnReg->setEnabled(m_table.Region.Active() && m_table.Region.RecNo() >= 0);
    m_remSelBtnReg->setEnabled(!m_table.ChosenRegions.isEmpty());
    m_remAllBtnReg->setEnabled(!m_table.ChosenRegions.isEmpty());
    m_ctryLink->setText(m_table.CtryLinkText);
}

void TCtryTabForm::showRegionFields()
{
    const TRegionEdit &r = m_table.RegionFields;
    const std::pair<QLineEdit *, std::pair<QString, bool>> fields[] = {{m_regAbbr, {r.abbr, r.abbrModified}},
                                                                       {m_regNr, {r.nr, r.nrModified}},
                                                                       {m_regName, {r.name, r.nameModified}},
                                                                       {m_regTyp, {r.type, r.typeModified}}};
    // The text has to be set before the flag, since setText clears it.
    for (const auto &[edit, value] : fields) {
        edit->setText(value.first);
        edit->setModified(value.second);
    }
}

// Must run before SaveRegion and DropRegionDesignation, which work on m_table.RegionFields and not
// on the widgets. The flags tell m_table which fields the user has touched.
void TCtryTabForm::readRegionFields()
{
    TRegionEdit &r = m_table.RegionFields;
    r.abbr = m_regAbbr->text();
    r.nr = m_regNr->text();
    r.name = m_regName->text();
    r.type = m_regTyp->text();
    r.abbrModified = m_regAbbr->isModified();
    r.nrModified = m_regNr->isModified();
    r.nameModified = m_regName->isModified();
    r.typeModified = m_regTyp->isModified();
}

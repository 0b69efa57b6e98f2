#include "stats/ui/stat_cell_qsos.h"

#include "core/base/program_environment.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/logview_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/window_settings.h"
#include "logview/report_query.h"
#include "logview/ui/group_view.h"
#include "platform/files/whole_file.h"
#include "platform/grid/widgets/db_grid.h"
#include "qso/qso_groups.h"
#include "qso/ui/qso_edit.h"
#include "stats/logging.h"
#include "stats/report_list.h"
#include "stats/ui/stat_calls_sql.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using tnk::dataset::TBookmark;
using tnk::grid::TTKDBGrid;

namespace {

const QString kSettingsGroup = QStringLiteral("StatCall");

QPointer<TStatCalls> &StatCallsInstance()
{
    static QPointer<TStatCalls> window;
    return window;
}

QPointer<TStatCellQSOForm> &CellQSOInstance()
{
    static QPointer<TStatCellQSOForm> window;
    return window;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QAction *MakeAction(QWidget *parent, const char *name, const QString &text, const QKeySequence &keys = {})
{
    auto *action = new QAction(text, parent);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    parent->addAction(action);
    return action;
}

// The statement runs only when it is one plain select; one that does not compile fails here too, before
// the list is touched.
void CheckReadOnly(tnk::dataset::TDataSet &query, const QString &sql)
{
    tnk::jet::Connection *db = query.Connection();
    if (!db)
        throw std::runtime_error("no log database");
    tnk::logview::RequirePlainSelect(*db, sql);
}

void OpenReadOnly(tnk::dataset::TDataSet &query, const QString &sql, const tnk::jet::Params &params = {})
{
    CheckReadOnly(query, sql);
    query.Close();
    query.SetSQL(sql, params);
    query.SetBounded(TranslateText(QStringLiteral("Die Abfrage wird ausgeführt")));
    query.Open();
}

} // namespace

// ---------------------------------------------------------------------------------------------------

TStatQSOListForm::TStatQSOListForm(const QString &section, QWidget *parent) : TTNKBaseForm(parent)
{
    m_query.setObjectName(QStringLiteral("Query"));
    m_query.SetReadOnly(true);
    if (MainConnection().Connected())
        m_query.SetConnection(&MainConnection().Jet());

    m_grid = new TTKDBGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_grid->SetDataSet(&m_query);
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, this, [this] { RetitleColumns(); });

    m_groupCombo = new QComboBox(this);
    m_groupCombo->setObjectName(QStringLiteral("GroupCombo"));
    m_groupCombo->setMinimumContentsLength(20);
    auto *createBtn = MakeButton(this, "CreateGroupBtn", QStringLiteral("Erstellen"));
    createBtn->setToolTip(QStringLiteral("Gruppe erstellen"));
    auto *showBtn = MakeButton(this, "ShowGroupBtn", QStringLiteral("Show Group"));
    m_editBtn = MakeButton(this, "EditBtn", QStringLiteral("Ändern"));
    m_deleteBtn = MakeButton(this, "DeleteBtn", QStringLiteral("Löschen"));
    m_printBtn = MakeButton(this, "PrintBtn", QStringLiteral("Ausgewählte QSO's drucken"));
    m_addToGroupBtn = MakeButton(this, "AddToGroupBtn", QStringLiteral("QSO zur Gruppe addieren"));
    m_printSelectedAction =
        MakeAction(m_grid, "PrintSelectedAction", QStringLiteral("Ausgewählte QSO's drucken"),
                   QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_printAllAction = MakeAction(m_grid, "PrintAllAction", QStringLiteral("Alle QSO's drucken"),
                                  QKeySequence(Qt::CTRL | Qt::Key_P));
    m_layoutAction = MakeAction(m_grid, "LayoutAction", QStringLiteral("Layout anpassen"));

    auto *bar = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(m_editBtn), static_cast<QWidget *>(m_deleteBtn),
                       static_cast<QWidget *>(m_printBtn), static_cast<QWidget *>(m_addToGroupBtn),
                       static_cast<QWidget *>(m_groupCombo), static_cast<QWidget *>(createBtn),
                       static_cast<QWidget *>(showBtn)})
        bar->addWidget(w);
    bar->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);

    connect(m_groupCombo, &QComboBox::activated, this, &TStatQSOListForm::GroupComboChange);
    connect(createBtn, &QPushButton::clicked, this, &TStatQSOListForm::CreateGroupClick);
    connect(showBtn, &QPushButton::clicked, this, &TStatQSOListForm::ShowGroupClick);

    m_ini = new TFormINI(this);
    m_ini->SetGroup(kSettingsGroup);
    m_ini->SetSection(section);
    m_ini->ReadIni();
    SetFormINI(m_ini);
    if (const QString caption = m_ini->Getdescription(); !caption.isEmpty())
        setWindowTitle(caption);
    FillGroupCombo();
}

TStatQSOListForm::~TStatQSOListForm()
{
    m_grid->SetDataSet(nullptr);
}

void TStatQSOListForm::FillGroupCombo()
{
    TGroupList groups;
    QSOGroups().ListGroups(&groups, false);
    m_groupCombo->clear();
    for (const auto &[name, id] : groups)
        m_groupCombo->addItem(name, id);
    int index = m_groupCombo->findData(m_groupId);
    if (index < 0 && !groups.empty()) {
        index = 0;
        m_groupId = groups.front().second;
    }
    if (groups.empty())
        m_groupId = 0;
    m_groupCombo->setCurrentIndex(index);
}

void TStatQSOListForm::GroupComboChange()
{
    if (m_groupCombo->currentIndex() >= 0)
        m_groupId = m_groupCombo->currentData().toInt();
}

void TStatQSOListForm::CreateGroupClick()
{
    QString name;
    int id = m_groupId;
    LogviewSeam().SelectQSOGroup(name, id);
    if (id >= 0)
        m_groupId = id;
    FillGroupCombo();
}

void TStatQSOListForm::ShowGroupClick()
{
    if (m_groupId != 0)
        CreateGroupView(m_groupId, true);
}

void TStatQSOListForm::showEvent(QShowEvent *event)
{
    if (!m_positioned) {
        m_positioned = true;
        m_ini->RestoreWindowPos(this);
    }
    TTNKBaseForm::showEvent(event);
}

void TStatQSOListForm::closeEvent(QCloseEvent *event)
{
    m_ini->WriteIni();
    TTNKBaseForm::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------------

TStatCalls::TStatCalls(QWidget *parent) : TStatQSOListForm(QStringLiteral("StatCall"), parent)
{
    setObjectName(QStringLiteral("TStatCalls"));
    connect(m_editBtn, &QPushButton::clicked, this, &TStatCalls::EditClick);
    connect(m_deleteBtn, &QPushButton::clicked, this, &TStatCalls::DeleteClick);
    connect(m_printBtn, &QPushButton::clicked, this, &TStatCalls::PrintSelectedClick);
    connect(m_printSelectedAction, &QAction::triggered, this, &TStatCalls::PrintSelectedClick);
    connect(m_printAllAction, &QAction::triggered, this, &TStatCalls::PrintAllClick);
    connect(m_addToGroupBtn, &QPushButton::clicked, this, &TStatCalls::AddToGroupClick);
    connect(m_layoutAction, &QAction::triggered, m_grid, &TTKDBGrid::CustomizeLayout);
}

bool TStatCalls::Fill(const QString &keyTable, const TStatReportList &list, const QString &keyPattern,
                      int mode, const QString &title, const QString &modeIds, const QString &bandIds)
{
    m_reportSQL = list.SQL;
    m_query.Close();
    m_query.SetSQL(QString());
    const QString caption = TranslateText(QStringLiteral("QSOs for :"));
    if (mode == -1) {
        setWindowTitle(caption);
        return true;
    }
    setWindowTitle(caption + u' ' + title);

    TStatCallsRequest request;
    request.ReportSQL = m_reportSQL;
    request.KeyTable = keyTable;
    request.KeyField = list.KeyField;
    request.KeyPattern = keyPattern;
    request.Mode = mode;
    request.LoTW = list.LoTW;
    request.eQSL = list.eQSL;
    request.ModeIDs = modeIds;
    request.BandIDs = bandIds;
    TStatCallsQuery query;
    const bool built = BuildStatCallsSQL(request, query);
    if (built && !keyTable.isEmpty() && !MainConnection().TableOrViewExists(keyTable)) {
        qCWarning(lcStats) << "QSO list of a cell: no key table" << keyTable;
        return false;
    }
    if (!built) {
        qCWarning(lcStats) << "QSO list of a cell:" << query.Error;
        return false;
    }
    const QString sql = query.Lines.join(u'\n');
    QString error;
    if (!tnk::files::WriteFileWhole(ProgramDir() + QStringLiteral("Statcall.sql"), sql.toUtf8(), &error))
        qCWarning(lcStats) << "Statcall.sql not written:" << error;
    try {
        OpenReadOnly(m_query, sql, query.Params);
    } catch (const std::exception &e) {
        // The statement stays in Statcall.sql; the window keeps its empty list.
        qCWarning(lcStats) << "QSO list of a cell:" << e.what();
        m_query.Close();
        return false;
    }
    ArrangeColumns();
    return true;
}

// The list's columns in their order: field, native heading, display format.
const struct {
    const char *field;
    const char *title;
    const char *format;
} kCallColumns[] = {
    {"L_CALL", "Rufzeichen", ""},
    {"Band", "Band", ""},
    {"Mode", "Mode", ""},
    {"L_DATE", "Datum", "dd.mm.yyyy"},
    {"L_Time", "Start", "hh:nn"},
    {"L_DURATION", "End", "hh:nn"},
    {"L_OPERATOR", "Operator", ""},
    {"L_QRG", "QRG", ""},
    {"L_QSL_RECEIVED", "QSLR", ""},
    {"L_QSL_SEND", "QSLS", ""},
    {"L_RSTR", "RSTR", ""},
    {"L_RSTS", "RSTS", ""},
    {"L_QSONR", "L_QSONR", ""},
    {"P_DXCC", "DXCC", ""},
    {"P_CONTINENT", "Kontinent", ""},
    {"P_IOTA", "IOTA", ""},
    {"P_ITU", "ITU", ""},
    {"P_QTHLOCATOR", "QTH-Lokator", ""},
    {"P_QTH", "QTH", ""},
    {"P_WAE", "WAE", ""},
    {"P_WAZ", "WAZ", ""},
    {"P_WPX", "P_WPX", ""},
    {"L_LOTW_RECEIVED", "LOTW", ""},
    {"L_QSL_ACTION", "L_QSL_ACTION", ""},
    {"L_QSL_MGR", "L_QSL_MGR", ""},
};

void TStatCalls::ArrangeColumns()
{
    int to = 0;
    for (const auto &c : kCallColumns) {
        const int at = m_grid->PositionOfField(QLatin1String(c.field));
        if (at < 0)
            continue;
        m_grid->MoveColumn(at, to);
        tnk::grid::TDBGridColumn &column = m_grid->ColumnAt(to);
        if (*c.format)
            column.DisplayFormat = QLatin1String(c.format);
        // Every action finds its QSO by this number; the operator does not need to see it.
        column.Visible = qstrcmp(c.field, "L_QSONR") != 0;
        ++to;
    }
    RetitleColumns();
}

void TStatCalls::RetitleColumns()
{
    for (const auto &c : kCallColumns)
        if (const int at = m_grid->PositionOfField(QLatin1String(c.field)); at >= 0)
            m_grid->ColumnAt(at).Title = TranslateText(QString::fromUtf8(c.title));
    m_grid->ApplyColumnProperties();
}

qint32 TStatCalls::CurrentQSONr()
{
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : m_query.RecNo();
    if (!m_query.Active() || row < 0 || !m_query.MoveTo(row))
        return 0;
    const tnk::dataset::TField *field = m_query.FindField(QStringLiteral("L_QSONR"));
    return field ? qint32(field->AsInteger()) : 0;
}

QList<int> TStatCalls::MarkedRows() const
{
    QList<int> rows;
    if (m_grid->selectionModel())
        for (const QModelIndex &index : m_grid->selectionModel()->selectedRows())
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TStatCalls::RestoreMarks(const QList<int> &rows, int current)
{
    QAbstractItemModel *model = m_grid->model();
    QItemSelectionModel *marks = m_grid->selectionModel();
    if (!model || !marks)
        return;
    if (current >= 0 && current < model->rowCount())
        m_grid->setCurrentIndex(model->index(current, 0));
    marks->clearSelection();
    for (int row : rows)
        if (row < model->rowCount())
            marks->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

std::vector<TBookmark> TStatCalls::MarkedBookmarks() const
{
    std::vector<TBookmark> marks;
    for (int row : MarkedRows()) {
        TBookmark mark;
        mark.Row = row;
        marks.push_back(mark);
    }
    return marks;
}

void TStatCalls::EditClick()
{
    if (const qint32 nr = CurrentQSONr(); nr > 0)
        EditQSO(nr);
}

void TStatCalls::DeleteClick()
{
    const qint32 nr = CurrentQSONr();
    if (nr <= 0 || !DeleteQSOs(nr))
        return;
    // The deleted QSO leaves the list.
    try {
        m_query.Close();
        m_query.Open();
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "QSO list of a cell:" << e.what();
    }
}

void TStatCalls::PrintSelectedClick()
{
    if (MarkedRows().size() < 2) {
        const qint32 nr = CurrentQSONr();
        if (nr == 0)
            return;
        QSOGroups().SetTempSelectionToQSO(nr);
    } else {
        // Walking the rows resets the grid: the marks are put back.
        const QList<int> rows = MarkedRows();
        const int current = m_grid->currentIndex().row();
        QSOGroups().SelectBookmarksToTemp(MarkedBookmarks(), m_query, QStringLiteral("L_QSONR"));
        RestoreMarks(rows, current);
    }
    LogviewSeam().ShowReportForm(this, QString());
}

void TStatCalls::PrintAllClick()
{
    if (!m_query.Active())
        return;
    const QList<int> rows = MarkedRows();
    const int current = m_grid->currentIndex().row();
    try {
        QSOGroups().SelectAllToTemp(m_query, QStringLiteral("L_QSONR"));
    } catch (const std::exception &e) {
        // The rows inserted before the failing one make the selection.
        qCWarning(lcStats) << "QSO list of a cell:" << e.what();
    }
    RestoreMarks(rows, current);
    LogviewSeam().ShowReportForm(this, QString());
}

void TStatCalls::AddToGroupClick()
{
    if (MarkedRows().size() < 2) {
        const qint32 nr = CurrentQSONr();
        if (nr >= 1 && m_groupId >= 1)
            QSOGroups().AddQSO(nr, m_groupId);
    } else if (m_groupId >= 1) {
        const QList<int> rows = MarkedRows();
        const int current = m_grid->currentIndex().row();
        QSOGroups().AddBookmarksToGroup(m_groupId, MarkedBookmarks(), QStringLiteral("L_QSONR"), m_query);
        RestoreMarks(rows, current);
    }
}

// ---------------------------------------------------------------------------------------------------

TStatCellQSOForm::TStatCellQSOForm(QWidget *parent) : TStatQSOListForm(QStringLiteral("StatCellQSOs"), parent)
{
    setObjectName(QStringLiteral("TStatCellQSOForm"));
    // The award window's list only shows its QSOs.
    for (QWidget *w : {m_editBtn, m_deleteBtn, m_printBtn, m_addToGroupBtn})
        w->setEnabled(false);
    for (QAction *a : {m_printSelectedAction, m_printAllAction, m_layoutAction})
        a->setEnabled(false);
}

bool TStatCellQSOForm::Fill(const QStringList &sqlLines, const QString &title)
{
    setWindowTitle(TranslateText(QStringLiteral("QSOs for :")) + u' ' + title);
    const QString sql = sqlLines.join(u'\n');
    try {
        // A statement that fails leaves the list as it was.
        OpenReadOnly(m_query, sql);
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "QSO list of an award cell:" << e.what();
        return false;
    }
    if (m_columnsMade)
        return true;
    m_columnsMade = true;
    for (int i = 0; i < m_grid->ColumnCount(); ++i) {
        tnk::grid::TDBGridColumn &column = m_grid->ColumnAt(i);
        if (column.FieldName.compare(QLatin1String("L_DATE"), Qt::CaseInsensitive) == 0)
            column.DisplayFormat = QStringLiteral("dd.mm.yyyy");
        else if (column.FieldName.compare(QLatin1String("L_TIME"), Qt::CaseInsensitive) == 0 ||
                 column.FieldName.compare(QLatin1String("L_DURATION"), Qt::CaseInsensitive) == 0)
            column.DisplayFormat = QStringLiteral("hh:nn");
    }
    RetitleColumns();
    return true;
}

void TStatCellQSOForm::RetitleColumns()
{
    // Headed by the columns' captions, not by their names.
    for (int i = 0; i < m_grid->ColumnCount(); ++i)
        m_grid->ColumnAt(i).Title = ColumnCaption(m_grid->ColumnAt(i).FieldName);
    m_grid->ApplyColumnProperties();
}

// ---------------------------------------------------------------------------------------------------

void ShowStatCellQSOs(const QString &keyTable, const TStatReportList &list, const QString &keyPattern,
                      int mode, const QString &title, const QString &modeIds, const QString &bandIds)
{
    QPointer<TStatCalls> &window = StatCallsInstance();
    const bool made = !window;
    if (made) {
        window = new TStatCalls;
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (window->Fill(keyTable, list, keyPattern, mode, title, modeIds, bandIds))
        ShowAsMdiChild(window);
    else if (made)
        delete window;
}

void ShowCellQSOList(const QStringList &sqlLines, const QString &title)
{
    QPointer<TStatCellQSOForm> &window = CellQSOInstance();
    const bool made = !window;
    if (made) {
        window = new TStatCellQSOForm;
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (window->Fill(sqlLines, title))
        ShowAsMdiChild(window);
    else if (made)
        delete window;
}

TStatCalls *StatCallsWindow()
{
    return StatCallsInstance();
}

TStatCellQSOForm *StatCellQSOWindow()
{
    return CellQSOInstance();
}

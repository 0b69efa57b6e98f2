/*
 * Shows the callbook entries of the stations whose logged QSOs name a given QSL manager, in one
 * reusable window. ShowQSLManagerCalls finds or creates the window and has ShowManager run the
 * query and fill the grid; the window is brought on screen once that has worked. The query feeds
 * m_grid, which in turn is the model of the control's view, so a change of manager has to pass
 * through all three in that order. The window deletes itself on close, and the next request builds
 * a new one.
 */
#include "qsl/ui/qsl_manager_calls_view.h"

#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/db/data_module.h"
#include "core/seams/logview_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "platform/grid/widgets/grid_view.h"
#include "platform/jet/connection.h"
#include "qsl/logging.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

using tnk::S;

// Holds the single window without owning it. As a QPointer it turns null when the window is
// destroyed, which is how later calls know to create another.
QPointer<TQSLMgrsCallViewForm> &ViewCell()
{
    static QPointer<TQSLMgrsCallViewForm> view;
    return view;
}

// The log has a row per QSO, so DISTINCT folds repeats: three QSOs with one callbook entry give
// one line. The inner join leaves out QSOs that have no callbook entry. The manager's call is
// bound as parameter c and not pasted into the text.
const QString kCallsOfManager =
    QStringList{
        S("SELECT DISTINCT"),
        S(" CALLBOOK.C_CALL as Call,"),
        S(" CALLBOOK.C_OP_NAME As Operator,"),
        S(" CALLBOOK.C_DXCC as DXCC,"),
        S(" CALLBOOK.C_AddrName as Name,"),
        S(" CALLBOOK.C_STREET as Street,"),
        S(" CALLBOOK.C_ZIP as ZIP,"),
        S(" CALLBOOK.C_City as City,"),
        S(" CALLBOOK.C_REGION as Region,"),
        S(" CALLBOOK.C_Country as Country"),
        S("FROM Logbook INNER JOIN CALLBOOK ON Logbook.L_CALLID = CALLBOOK.C_CALLID"),
        S("WHERE (((Logbook.L_QSL_MGR)=:c));"),
    }
        .join(QLatin1Char('\n'));

} // namespace

TQSLMgrsCallViewForm::TQSLMgrsCallViewForm(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(S("TQSLMgrsCallViewForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(TranslateText(S("Calls of QSL - Manager :")));
    m_ini = new TFormINI(this);
    m_ini->SetSection(S("QSLMgrsCallView"));
    SetFormINI(m_ini);
    m_ini->ReadIni();

    m_query.SetConnection(&MainConnection().Jet());
    m_query.SetReadOnly(true);
    auto *bar = new QToolBar(S("Functions"), this);
    bar->setObjectName(S("Functions"));
    StyleAction = bar->addAction(S("Style"));
    m_control = new tnk::grid::TGridControl(this);
    m_control->setObjectName(S("CallsGrid"));
    m_control->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_control->View()->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(m_control, 1);
    // This is the starting size; RestoreWindowPos runs at the end of the constructor so that it is
    // not overridden by it.
    resize(720, 320);
    connect(StyleAction, &QAction::triggered, this,
            [this] { LogviewSeam().EditGridStyles(m_control->View()); });
    connect(m_control->View(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(StyleAction);
        // For a scroll area the signal's position is in viewport coordinates, hence the mapping
        // through the viewport and not the view.
        menu.exec(m_control->View()->viewport()->mapToGlobal(at));
    });
    LogviewSeam().LoadGridStyles(m_control->View());
    m_ini->RestoreWindowPos(this);
}

TQSLMgrsCallViewForm::~TQSLMgrsCallViewForm() = default;

bool TQSLMgrsCallViewForm::ShowManager(const QString &managerCall)
{
    setWindowTitle(TranslateText(S("Calls of QSL - Manager :")) + QLatin1Char(' ') + managerCall);
    try {
        // The query object is reused for each manager, so the previous result is closed before the
        // SQL and parameter are replaced.
        m_query.Close();
        m_query.SetSQL(kCallsOfManager, tnk::jet::Params{{S("c"), managerCall}});
        m_query.Open();
    } catch (const std::exception &e) {
        qCWarning(lcQsl) << "calls of a QSL manager:" << e.what();
        return false;
    }
    m_grid.SetDataSet(&m_query);
    // Default columns are made just for a grid that has none; a second manager shown in the same
    // window keeps the existing columns.
    if (m_grid.ColumnCount() == 0)
        m_grid.CreateDefaultColumns();
    m_grid.Rebuild();
    m_control->SetGridModel(&m_grid);
    m_control->View()->SyncFromModel();
    return true;
}

void TQSLMgrsCallViewForm::closeEvent(QCloseEvent *event)
{
    // The position must be stored in m_ini before WriteIni, or it would be missing from what is
    // written.
    m_ini->StoreWindowPos(this);
    m_ini->WriteIni();
    TTNKBaseForm::closeEvent(event);
}

TQSLMgrsCallViewForm *ShowQSLManagerCalls(const QString &managerCall)
{
    QPointer<TQSLMgrsCallViewForm> &cell = ViewCell();
    const bool made = !cell;
    if (made)
        cell = new TQSLMgrsCallViewForm;
    if (!cell->ShowManager(managerCall)) {
        // A window created for this call is deleted on failure, which also empties the cell; one
        // that was already open stays.
        if (made)
            delete cell.data();
        return nullptr;
    }
    if (made) {
        if (TMainForm *main = MainForm())
            main->AddMdiChild(cell);
        else
            cell->show();
    } else {
        BringWindowToFront(cell);
    }
    return cell;
}

TQSLMgrsCallViewForm *QSLManagerCallsView()
{
    return ViewCell();
}

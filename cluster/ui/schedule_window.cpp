#include "cluster/ui/schedule_window.h"

#include "cluster/logging.h"
#include "cluster/ui/window_style.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/convert_seam.h"
#include "core/shell/main_window.h"
#include "core/shell/schedule_reminder.h"
#include "core/widgets/field_captions.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "platform/dataset/model.h"
#include "platform/dataset/widgets/binder.h"
#include "platform/grid/widgets/data_view_link.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

using tnk::dataset::DataSetState;
using tnk::dataset::TDataBinder;
using tnk::dataset::TDataSet;

namespace {

using S = QString;

QPointer<TSchedWindow> &schedWindowRef()
{
    static QPointer<TSchedWindow> window;
    return window;
}

void replanReminder()
{
    try {
        CheckSchedules(true);
    } catch (const std::exception &e) {
        // the schedules are stored; only the next alert is not planned
        qCWarning(lcCluster) << "schedule reminder not planned:" << e.what();
    }
}

void clearMainStatus()
{
    if (TMainForm *main = MainForm())
        main->StatusLine()->clear();
}

} // namespace

TSchedWindow::TSchedWindow(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(S("TSchedWindow"));
    setWindowTitle(S("Termine / Schedules  Ansicht"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_ini = new TFormINI(this);
    m_ini->SetSection(S("Default"));
    m_ini->SetGroup(S("SCHEDVIEW"));
    m_ini->ReadIni();
    SetFormINI(m_ini);

    m_schedules.SetConnection(&MainConnection().Jet());
    // the key comes along (not shown) so that a changed row is written back to its own record
    m_schedules.SetSQL(S("SELECT S_Call, S_Date, S_EndDate, S_Description, S_Status, S_Remark, S_ScheduleID "
                         "FROM SCHEDULE ORDER BY S_Date"));
    m_schedules.SetUpdateTable(S("SCHEDULE"));
    m_schedules.SetKeyFields(S("S_ScheduleID"));
    m_schedules.AfterPost = [](TDataSet &) { replanReminder(); };

    auto *layout = new QVBoxLayout(this);
    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(S("MainMenu"));
    QMenu *edit = menuBar->addMenu(S("&Bearbeiten"));
    m_popup = new QMenu(this);
    m_popup->setObjectName(S("PopupMenu"));
    const auto action = [this](const char *name, const char *caption, void (TSchedWindow::*slot)()) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        TTNKBaseForm::addAction(a);
        return a;
    };
    QAction *newAct = action("NewItem", "Neuer Eintrag", &TSchedWindow::NewClick);
    QAction *editAct = action("EditItem", "&Eintrag ändern", &TSchedWindow::EditClick);
    QAction *deleteAct = action("DeleteItem", "Delete record", &TSchedWindow::DeleteClick);
    QAction *exportAct = action("ExportItem", "Export", &TSchedWindow::ExportClick);
    m_countAction =
        action("ShowNrOfRecordsItem", "Anzahl Datensätze anzeigen", &TSchedWindow::ShowNrOfRecordsClick);
    m_countAction->setCheckable(true);
    for (QMenu *menu : {edit, m_popup}) {
        menu->addActions({newAct, editAct, deleteAct});
        menu->addSeparator();
        menu->addActions({exportAct, m_countAction});
    }
    layout->setMenuBar(menuBar);

    m_grid = new QTableView(this);
    m_grid->setObjectName(S("SchedGrid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *model = new tnk::dataset::TDataSetModel(&m_schedules, m_grid);
    model->SetFieldNames(S("S_Call;S_Date;S_EndDate;S_Description;S_Status;S_Remark"));
    m_grid->setModel(model);
    // The columns are headed in words, in the language of the program; the export takes the same.
    HeadByCaptions(m_schedules, m_grid,
                   {{S("S_Call"), S("Rufzeichen")},
                    {S("S_Date"), S("Datum")},
                    {S("S_EndDate"), S("End-Date")},
                    {S("S_Description"), S("Beschreibung")},
                    {S("S_Status"), S("Status")},
                    {S("S_Remark"), S("Bemerkungen")}});
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popup->exec(m_grid->viewport()->mapToGlobal(at)); });
    layout->addWidget(m_grid, 1);

    auto *panel = new QFormLayout;
    auto *call = new QLineEdit(this);
    call->setObjectName(S("SCallEdit"));
    panel->addRow(S("Rufzeichen"), call);
    const auto dateRow = [&](const char *label, const char *dateName, const char *timeName) {
        auto *date = new QDateEdit(this);
        date->setObjectName(QString::fromLatin1(dateName));
        date->setDisplayFormat(ShortDateFormat(ProgramValues()));
        date->setCalendarPopup(true);
        auto *time = new QTimeEdit(this);
        time->setObjectName(QString::fromLatin1(timeName));
        time->setDisplayFormat(S("hh:mm"));
        auto *row = new QHBoxLayout;
        row->addWidget(date);
        row->addWidget(time);
        row->addStretch();
        panel->addRow(QString::fromUtf8(label), row);
        return std::pair{date, time};
    };
    const auto [startDate, startTime] = dateRow("Start-Datum", "SDateEdit", "STimeEdit");
    const auto [endDate, endTime] = dateRow("End-Datum", "SEndDateEdit", "SEndTimeEdit");
    auto *description = new QLineEdit(this);
    description->setObjectName(S("SDescriptionEdit"));
    panel->addRow(S("Beschreibung"), description);
    auto *status = new QLineEdit(this);
    status->setObjectName(S("SStatusEdit"));
    panel->addRow(S("Status"), status);
    auto *remark = new QPlainTextEdit(this);
    remark->setObjectName(S("SRemarkEdit"));
    remark->setMaximumHeight(80);
    panel->addRow(S("Bemerkung"), remark);
    layout->addLayout(panel);

    auto *buttons = new QHBoxLayout;
    const auto button = [&](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton *newBtn = button("NewBtn", "Neu");
    QPushButton *editBtn = button("EditBtn", "Ändern");
    QPushButton *deleteBtn = button("DeleteBtn", "Löschen");
    m_save = button("SaveBtn", "Speichern");
    m_cancel = button("CancelBtn", "Abbrechen");
    buttons->addStretch();
    m_count = new QLabel(this);
    m_count->setObjectName(S("RecordCount"));
    buttons->addWidget(m_count);
    QPushButton *exportBtn = button("ExportBtn", "Export");
    QPushButton *ok = button("OKBtn", "OK");
    layout->addLayout(buttons);
    connect(newBtn, &QPushButton::clicked, this, &TSchedWindow::NewClick);
    connect(editBtn, &QPushButton::clicked, this, &TSchedWindow::EditClick);
    connect(deleteBtn, &QPushButton::clicked, this, &TSchedWindow::DeleteClick);
    connect(m_save, &QPushButton::clicked, this, &TSchedWindow::SaveClick);
    connect(m_cancel, &QPushButton::clicked, this, &TSchedWindow::CancelClick);
    connect(exportBtn, &QPushButton::clicked, this, &TSchedWindow::ExportClick);
    connect(ok, &QPushButton::clicked, this, &TSchedWindow::OKClick);
    connect(m_grid, &QTableView::doubleClicked, this, &TSchedWindow::EditClick);

    m_binder = new TDataBinder(&m_schedules, this);
    m_binder->BindEdit(call, S("S_Call"), true);
    m_binder->BindDateTime(startDate, S("S_Date"));
    m_binder->BindDateTime(startTime, S("S_Date"));
    m_binder->BindDateTime(endDate, S("S_EndDate"));
    m_binder->BindDateTime(endTime, S("S_EndDate"));
    m_binder->BindEdit(description, S("S_Description"));
    m_binder->BindEdit(status, S("S_Status"));
    m_binder->BindMemo(remark, S("S_Remark"));
    m_binder->OnError = [this](const QString &message) { ShowErrorMessage(message, this); };

    connect(&m_schedules, &TDataSet::StateChanged, this, &TSchedWindow::stateChanged);
    auto *link = new tnk::grid::TDataSetViewLink(m_grid, &m_schedules);
    link->PostEdit = [this] { return SaveClick(); };
    link->ReportError = [this](const QString &message) { ShowErrorMessage(message, this); };
    connect(&m_schedules, &TDataSet::DataSetReset, this, &TSchedWindow::showRecordCount);
    connect(&m_schedules, &TDataSet::RowInserted, this, &TSchedWindow::showRecordCount);
    connect(&m_schedules, &TDataSet::RowRemoved, this, &TSchedWindow::showRecordCount);

    m_schedules.Open();
    ShowNrOfRecords = m_ini->ReadBool(S("ShowNrOfRecords"), false);
    m_countAction->setChecked(ShowNrOfRecords);
    stateChanged();
    showRecordCount();
    resize(620, 460);
}

TSchedWindow::~TSchedWindow()
{
    if (schedWindowRef() == this)
        schedWindowRef() = nullptr;
}

void TSchedWindow::stateChanged()
{
    const bool editing = m_schedules.IsEditing();
    m_save->setEnabled(editing);
    m_cancel->setEnabled(editing);
}

void TSchedWindow::showRecordCount()
{
    m_count->setVisible(ShowNrOfRecords);
    if (ShowNrOfRecords && m_schedules.Active())
        m_count->setText(TranslateText(S("Datensätze:")) + QLatin1Char(' ') +
                         QString::number(m_schedules.RecordCount()));
}

void TSchedWindow::GoToNextDue()
{
    if (m_schedules.IsEditing() || !m_schedules.Active())
        return;
    const QDateTime today(ScheduleClock()().date(), QTime(0, 0));
    m_schedules.First();
    while (!m_schedules.Eof()) {
        const QDateTime start = m_schedules.FieldByName(S("S_Date")).AsDateTime();
        if (!start.isValid() || start >= today)
            break;
        m_schedules.Next();
    }
    // past the last row: the last one stays current
    if (m_schedules.Eof() && m_schedules.RecNo() < 0)
        m_schedules.Last();
}

void TSchedWindow::NewClick()
{
    if (m_schedules.IsEditing() && !SaveClick())
        return;
    m_schedules.Insert();
}

void TSchedWindow::EditClick()
{
    if (m_schedules.IsEditing() || m_schedules.IsEmpty())
        return;
    m_schedules.Edit();
}

void TSchedWindow::DeleteClick()
{
    // A new schedule not yet stored goes with its edit; a stored one being changed is deleted with
    // its changes.
    const bool inserting = m_schedules.State() == DataSetState::Insert;
    if (m_schedules.IsEditing())
        m_schedules.Cancel();
    if (inserting || m_schedules.IsEmpty())
        return;
    try {
        m_schedules.Delete();
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromStdString(e.what()), this);
    }
}

bool TSchedWindow::SaveClick()
{
    if (!m_schedules.IsEditing())
        return true;
    const bool inserting = m_schedules.State() == DataSetState::Insert;
    try {
        m_binder->UpdateRecord();
        const QVariant start = m_schedules.FieldByName(S("S_Date")).Value();
        m_schedules.Post();
        if (inserting) {
            // the new row gets its key from the database: read it back and stay on it
            m_schedules.Refresh();
            m_schedules.Locate(S("S_Date"), {start});
        }
        return true;
    } catch (const std::exception &e) {
        ShowErrorMessage(ExplainDatabaseError(LogDBState(), ProgramValues(), e,
                                              TranslateText(S("Termin nicht gespeichert")), false),
                         this);
        return false;
    }
}

void TSchedWindow::CancelClick()
{
    if (m_schedules.IsEditing())
        m_schedules.Cancel();
}

void TSchedWindow::OKClick()
{
    if (m_schedules.IsEditing()) {
        if (AskYesNo(TranslateText(S("notSaved")), this)) {
            if (!SaveClick())
                return;
        } else {
            m_schedules.Cancel();
        }
    }
    close();
}

void TSchedWindow::ExportClick()
{
    ConvertSeam().ExportGrid(m_grid);
}

void TSchedWindow::ShowNrOfRecordsClick()
{
    ShowNrOfRecords = !ShowNrOfRecords;
    m_countAction->setChecked(ShowNrOfRecords);
    showRecordCount();
}

void TSchedWindow::ShowPopupMenu()
{
    m_popup->popup(WindowFrame(this)->mapToGlobal(QPoint(10, 105)));
}

void TSchedWindow::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    if (code == 9)
        ShowPopupMenu();
    else if (code == 100)
        m_ini->WriteBool(S("ShowNrOfRecords"), ShowNrOfRecords);
    else
        TTNKBaseForm::HandleProgramCommand(code, lParam);
}

void TSchedWindow::showEvent(QShowEvent *event)
{
    TTNKBaseForm::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_ini->RestoreWindowPos(this);
    QFont f = font();
    setFont(m_ini->ReadFont(S("FormFont"), f));
    GoToNextDue();
}

void TSchedWindow::ActivationStep()
{
    clearMainStatus();
}

void TSchedWindow::DeactivationStep()
{
    clearMainStatus();
}

void TSchedWindow::closeEvent(QCloseEvent *event)
{
    if (m_schedules.IsEditing())
        m_schedules.Cancel();
    m_ini->WriteBool(S("ShowNrOfRecords"), ShowNrOfRecords);
    try {
        m_ini->WriteIni();
    } catch (const std::exception &e) {
        qCWarning(lcCluster) << "schedule window settings not written:" << e.what();
    }
    replanReminder();
    TTNKBaseForm::closeEvent(event);
}

TSchedWindow *ScheduleWindow()
{
    return schedWindowRef();
}

void OpenScheduleWindow(const QString &)
{
    if (TSchedWindow *window = schedWindowRef()) {
        BringWindowToFront(window);
        return;
    }
    try {
        auto *window = new TSchedWindow();
        schedWindowRef() = window;
        ShowAsMdiChild(window);
    } catch (const std::exception &e) {
        ShowErrorMessage(
            ExplainDatabaseError(LogDBState(), ProgramValues(), e, TranslateText(S("Termine")), false));
    }
}

/*
 * Drives the exchange of the log with LoTW: exporting, signing and uploading contacts, downloading
 * and importing reports, and updating the send status, either step by step or as one automatic
 * run. The work is done by a shared helper object, which reports back through numbered
 * notifications that HelperNotify turns into labels, progress and error text. ShowStep makes a
 * step current and ExecuteStep runs it; the web steps 2 and 6 return while the transfer is still
 * going on, and StepEnded later clears the running flag and resumes an automatic run through
 * RunNext. Passwords and name maps are written back when the user leaves them, changes the tab or
 * closes the window. ShowLOTWOperations keeps a single window open, and its destructor frees the
 * helper unless that was marked as abandoned.
 */
#include "qsl/ui/lotw_operations_window.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "core/outside/internet_status.h"
#include "core/shell/main_window.h"
#include "core/widgets/base_forms.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/window_pos.h"
#include "platform/dataset/widgets/date_typing.h"
#include "platform/shell/desktop_open.h"
#include "qsl/logging.h"
#include "qsl/lotw_helper.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// A map cell chosen from a list of names, or typed where the list is empty or lacks the name.
class TLotwPickListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The names offered for the column, set by ShowConfigItem. They are read when an editor is
    // opened, so a change shows at the next edit; an empty list gives the plain text editor.
    QStringList Items;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        if (Items.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("MapPickBox"));
        box->setEditable(true);
        // A typed name is not added to the box's own list, but it still reaches the cell, because
        // setModelData takes the box's text.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(Items);
        return box;
    }
    // The cast tells apart the two kinds of editor createEditor can return. The box is editable,
    // so it shows the cell's text even if the list lacks that name.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setCurrentText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    // Stores the text and not the index, so a typed name is kept in the same way as a chosen one.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor))
            model->setData(index, box->currentText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
};

namespace {

using tnk::Tr;

// Holds the one open window. A QPointer becomes null by itself when its object is deleted, so
// after a close the next ShowLOTWOperations finds the cell empty and creates a new window.
QPointer<TLOTWConvForm> &WindowCell()
{
    static QPointer<TLOTWConvForm> cell;
    return cell;
}

// The numbers are the step ids kept in both trees and used by ShowStep and ExecuteStep. 7 and 8
// share caption and action, because an automatic run can update the status before the export and
// does so again at its end; 9 and 10 only mark waiting points of such a run. The captions are
// untranslated, so callers pass them through Tr.
const char *StepCaption(int step)
{
    switch (step) {
    case 2:
        return "Get LOTW QSOs";
    case 3:
        return "Import LOTW QSOs";
    case 4:
        return "Export QSOs";
    case 5:
        return "Sign QSOs";
    case 6:
        return "Upload to LOTW";
    case 7:
    case 8:
        return "Update Status";
    case 9:
        return "Wait for Download completion";
    case 10:
        return "Wait for Upload completion";
    default:
        return "";
    }
}

// Sections of the helper's settings file whose keys are the work files. The names also serve as
// user data in the file tree, from which AddFiles learns the section of the selected entry.
const QString kExportFiles = QStringLiteral("ExportFiles");
const QString kImportFiles = QStringLiteral("ImportFiles");

// Sets the object name and returns the same pointer with its own type, so that a widget can be
// created, named and assigned in one expression. It does not change the parent.
template <class T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Appends the step to the tree. The step id travels in the user role, so nothing depends on the
// caption, which is translated and is the same for steps 7 and 8.
QTreeWidgetItem *StepItem(QTreeWidget *tree, int step)
{
    auto *item = new QTreeWidgetItem(tree, {Tr(StepCaption(step))});
    item->setData(0, Qt::UserRole, step);
    return item;
}

// The section names and directions of the four map items: true when the key is the LoTW name.
struct TMapItem {
    // Runs from 52 to 55 without a gap. ShowConfigItem subtracts 52 to index its own tables, so
    // the ids and the order of kMaps must stay in line with them.
    int Item;
    const char *Section;
    bool KeyIsLotw;
};
// A key stands once in a section, so the direction decides what may repeat: for bands and modes
// several LoTW names can lead to one log value, for the other two several log values can lead to
// one LoTW name.
constexpr TMapItem kMaps[] = {{52, "BandConvTNKtoADIF", true},
                              {53, "ModeConvTNKtoADIF", true},
                              {54, "PropConvTNKtoADIF", false},
                              {55, "SatNameConvTNKtoADIF", false}};

// One column of a log table, in the table's order.
QStringList LogNames(const char *sql)
{
    QStringList names;
    try {
        tnk::jet::Query q = MainConnection().OpenQuery(QString::fromLatin1(sql));
        while (q.next())
            if (const QString name = q.value(0).toString().trimmed(); !name.isEmpty())
                names << name;
    } catch (const std::exception &e) {
        // A failed query is logged and does not stop the window: the names read so far are
        // returned, and if there are none the column takes free text.
        qCWarning(lcQsl) << "names of the log for the LoTW maps:" << e.what();
    }
    return names;
}

// Null for an item that is no map, such as 50 or 51; ShowConfigItem and SaveConfigItem choose
// their branch by that. The result points into the constant table and stays valid.
const TMapItem *MapOf(int item)
{
    for (const TMapItem &m : kMaps)
        if (m.Item == item)
            return &m;
    return nullptr;
}

} // namespace

TLOTWConvForm::TLOTWConvForm(TLOTWHelper &helper, QWidget *parent) : QWidget(parent), m_helper(helper)
{
    setObjectName(QStringLiteral("TLOTWConvForm"));
    setWindowTitle(Tr("LOTW Operations"));
    auto *layout = new QVBoxLayout(this);
    m_pages = Named(new QTabWidget(this), "PageControl");
    // The order of the tabs is fixed by numbers used elsewhere: 0 is Processing, 1 Configuration,
    // 2 Files and 3 the Error List. The tab handler, CheckConfiguration and the help table rely on
    // it.
    m_pages->addTab(BuildProcessingPage(), Tr("Processing"));
    m_pages->addTab(BuildConfigurationPage(), Tr("Configuration"));
    m_pages->addTab(BuildFilesPage(), Tr("Files"));
    m_pages->addTab(BuildErrorPage(), Tr("Error List"));
    layout->addWidget(m_pages);
    auto *bottom = new QHBoxLayout;
    m_addFiles = Named(new QPushButton(Tr("AddFiles"), this), "AddFilesButton");
    m_erase = Named(new QPushButton(Tr("Erase processed Files"), this), "EraseFilesButton");
    m_delete = Named(new QPushButton(Tr("Delete"), this), "DeleteFileButton");
    auto *close = Named(new QPushButton(Tr("Close"), this), "CloseButton");
    // Named by a key, which the translator does not know the text by: written anew with the language.
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, m_addFiles,
                [this] { m_addFiles->setText(Tr("AddFiles")); });
    bottom->addWidget(m_addFiles);
    bottom->addWidget(m_erase);
    bottom->addWidget(m_delete);
    bottom->addStretch();
    bottom->addWidget(close);
    layout->addLayout(bottom);
    // The three file buttons belong to the Files tab; the tab handler shows them there and hides
    // them on the other tabs.
    for (QPushButton *b : {m_addFiles, m_erase, m_delete})
        b->hide();
    connect(m_addFiles, &QPushButton::clicked, this, &TLOTWConvForm::AddFiles);
    connect(m_delete, &QPushButton::clicked, this, &TLOTWConvForm::DeleteFile);
    connect(m_erase, &QPushButton::clicked, this, [this] {
        m_helper.EraseProcessedFiles();
        // The tree is a copy of the settings sections, so it has to be rebuilt after the helper
        // has worked on the files.
        RefreshFiles();
    });
    // Closing saves the configuration item shown.
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // F1 shows the page of the tab in front.
    const QString pageHelp[] = {QString::fromUtf8(tnk::help::LOTWSupport),
                                QString::fromUtf8(tnk::help::LOTWPreparation),
                                tnk::help::At(tnk::help::LOTWDetail, "FilesPage"),
                                tnk::help::At(tnk::help::LOTWDetail, "ErrorListPage")};
    // The help table needs one entry per tab, in tab order; a tab added without one would make
    // this loop read past the array.
    for (int i = 0; i < m_pages->count(); ++i)
        SetWindowHelpKeyword(m_pages->widget(i), pageHelp[i]);
    SetWindowHelpKeyword(this, pageHelp[0]);
    // Connected after the tabs were added, because adding the first tab already changes the
    // current index. The item being left is saved before the configuration is checked, since the
    // check may load another item into the same widgets. The check may also move to the
    // Configuration tab, which runs this handler a second time; m_inCheck ends the nested check.
    // ShowStep then redraws the Processing page with the file states as they are now.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        SetWindowHelpKeyword(this, HelpKeywordOf(m_pages->widget(index)));
        SaveConfigItem();
        const bool files = index == 2;
        for (QPushButton *b : {m_addFiles, m_erase, m_delete})
            b->setVisible(files);
        if (files)
            RefreshFiles();
        CheckConfiguration();
        ShowStep(m_step);
    });
    connect(&m_helper, &TLOTWHelper::Notify, this, &TLOTWConvForm::HelperNotify);

    // The setting tells whether times are in UTC, the box whether they are local, hence the
    // negation. This is only the starting value: ExecuteStep hands the state of the box to the
    // helper at each export.
    m_localTime->setChecked(!SettingsIni().ReadBool(QStringLiteral("QSO_Edit"), QStringLiteral("UTCTime")));
    m_qsosSince->setChecked(m_helper.GetQSOs);
    m_qslsSince->setChecked(m_helper.GetQSLs);
    LoadDefaultWindowPos(this);
    // The deferred start: the window is shown before the configuration is checked.
    QTimer::singleShot(0, this, [this] {
        ShowStep(4);
        // Moving to tab 0 runs the check through the tab handler. With tab 0 already in front no
        // change is signalled, so the check is called directly.
        if (m_pages->currentIndex() == 0)
            CheckConfiguration();
        else
            m_pages->setCurrentIndex(0);
        ShowConfigItem(50);
    });
}

// After a close confirmed during a web operation the helper is marked as abandoned and must
// outlive the window, because the request still has to end in it. In the other cases it goes with
// the window.
TLOTWConvForm::~TLOTWConvForm()
{
    if (!m_helper.Abandoned)
        FreeLOTWHelper();
}

// Creates every panel the steps use; which of them is visible is decided later by ShowStep. The
// widgets are made without a parent and get one when they are put into the layouts.
QWidget *TLOTWConvForm::BuildProcessingPage()
{
    auto *page = Named(new QWidget, "ProcessingPage");
    auto *layout = new QVBoxLayout(page);
    auto *buttons = new QHBoxLayout;
    auto *sync = Named(new QPushButton(Tr("Synchronize  LOTW")), "SynchronizeButton");
    QFont bold = sync->font();
    bold.setBold(true);
    sync->setFont(bold);
    sync->setToolTip(Tr("Automatically perform all steps to synchronize your log with the LOTW"));
    auto *stop = Named(new QPushButton(Tr("Stop")), "StopButton");
    auto *web = Named(new QPushButton(Tr("Open LOTW WEB Page")), "WebPageButton");
    buttons->addWidget(sync);
    buttons->addWidget(stop);
    buttons->addStretch();
    buttons->addWidget(web);
    layout->addLayout(buttons);
    connect(sync, &QPushButton::clicked, this, &TLOTWConvForm::Synchronize);
    connect(stop, &QPushButton::clicked, this, &TLOTWConvForm::Stop);
    // The browser asks for the login itself: no credentials in the address.
    connect(web, &QPushButton::clicked, this,
            [this] { tnk::shell::openDocument(m_helper.AccountPageUrl()); });

    auto *split = new QHBoxLayout;
    auto *trees = new QVBoxLayout;
    m_stepTree = Named(new QTreeWidget, "StepTree");
    m_stepTree->setHeaderLabels({Tr("Steps")});
    // Step 8 is left out because it does the same as 7, and 9 and 10 because they have a meaning
    // only in an automatic run.
    for (int step : {2, 3, 4, 5, 6, 7})
        StepItem(m_stepTree, step);
    // Filled by Synchronize and shown in place of the step tree. A click in it opens no step; its
    // current item is where StartSynch begins.
    m_runTree = Named(new QTreeWidget, "RunTree");
    m_runTree->setHeaderLabels({Tr("Steps")});
    m_runTree->hide();
    trees->addWidget(m_stepTree);
    trees->addWidget(m_runTree);
    split->addLayout(trees, 1);
    connect(m_stepTree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { ShowStep(item->data(0, Qt::UserRole).toInt()); });

    auto *right = new QVBoxLayout;
    m_stepTitle = Named(new QLabel, "StepTitle");
    m_stepTitle->setFont(bold);
    right->addWidget(m_stepTitle);

    m_selectionPanel = Named(new QWidget, "SelectionPanel");
    auto *sel = new QGridLayout(m_selectionPanel);
    m_localTime = Named(new QCheckBox(Tr("Logbook contains Local Time")), "LocalTimeCheck");
    m_fromDate = Named(new QDateEdit, "FromDateEdit");
    m_toDate = Named(new QDateEdit, "ToDateEdit");
    // Both fields start out cleared. ExecuteStep passes a limit on only when ShownDate returns a
    // valid date, so either end of the range can stay open.
    for (QDateEdit *d : {m_fromDate, m_toDate}) {
        d->setMinimumDate(QDate(1900, 1, 1));
        d->setDisplayFormat(ShortDateFormat(ProgramValues()));
        tnk::dataset::TDateTimeTyping::Attach(d)->Clear();
    }
    m_stations = Named(new QListWidget, "StationList");
    // A copy is sorted here; the helper's list keeps its own order, which the boxes of the station
    // grid show.
    QStringList stations = m_helper.StationNames;
    stations.sort();
    // An item shows a check box only once it has been given a check state. If no station is
    // ticked, the export runs with "ALL".
    for (const QString &s : stations) {
        auto *item = new QListWidgetItem(s, m_stations);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_bands = Named(new QListWidget, "BandList");
    try {
        tnk::jet::Query q =
            MainConnection().OpenQuery(QStringLiteral("select BandID, [band] from bands order by Low_Freq"));
        while (q.next()) {
            auto *item = new QListWidgetItem(q.value(1).toString().trimmed(), m_bands);
            // The export selects bands by this id, not by the name shown.
            item->setData(Qt::UserRole, q.value(0));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    } catch (const std::exception &e) {
        // Without the list no band can be ticked, and the export then runs without a band
        // restriction.
        qCWarning(lcQsl) << "the band list of the LoTW selection:" << e.what();
    }
    sel->addWidget(m_localTime, 0, 0, 1, 4);
    sel->addWidget(new QLabel(Tr("Datum von:")), 1, 0);
    sel->addWidget(m_fromDate, 1, 1);
    sel->addWidget(new QLabel(Tr("bis:")), 1, 2);
    sel->addWidget(m_toDate, 1, 3);
    sel->addWidget(new QLabel(Tr("LOTW Station:")), 2, 0, 1, 2);
    sel->addWidget(new QLabel(Tr("Band:")), 2, 2, 1, 2);
    sel->addWidget(m_stations, 3, 0, 1, 2);
    sel->addWidget(m_bands, 3, 2, 1, 2);
    right->addWidget(m_selectionPanel);

    m_sincePanel = Named(new QWidget, "SincePanel");
    auto *since = new QGridLayout(m_sincePanel);
    m_qsosSince = Named(new QCheckBox(Tr("QSOs since:")), "QsosSinceCheck");
    m_qslsSince = Named(new QCheckBox(Tr("QSLs since:")), "QslsSinceCheck");
    m_qsosSinceDate = Named(new QDateTimeEdit, "QsosSinceEdit");
    m_qslsSinceDate = Named(new QDateTimeEdit, "QslsSinceEdit");
    for (QDateTimeEdit *d : {m_qsosSinceDate, m_qslsSinceDate}) {
        d->setDisplayFormat(ShortDateFormat(ProgramValues()) + u' ' + TimeOfDayFormat());
        tnk::dataset::TDateTimeTyping::Attach(d, false);
    }
    since->addWidget(m_qsosSince, 0, 0);
    since->addWidget(m_qsosSinceDate, 0, 1);
    since->addWidget(m_qslsSince, 1, 0);
    since->addWidget(m_qslsSinceDate, 1, 1);
    right->addWidget(m_sincePanel);
    // Takes effect in the helper at once and is written to its settings file. The constructor sets
    // the box after this connection exists, so ticking it there writes the same value back.
    connect(m_qsosSince, &QCheckBox::toggled, this, [this](bool on) {
        m_helper.GetQSOs = on;
        m_helper.Ini().WriteString(QStringLiteral("COMMON"), QStringLiteral("GetQSOs"),
                                   on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(m_qslsSince, &QCheckBox::toggled, this, [this](bool on) {
        m_helper.GetQSLs = on;
        m_helper.Ini().WriteString(QStringLiteral("COMMON"), QStringLiteral("GetQSLs"),
                                   on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    // This signal comes on Return or when the field loses the focus, not when ShowStep or
    // HelperNotify sets a date, so only the user's own input is passed on here.
    connect(m_qsosSinceDate, &QDateTimeEdit::editingFinished, this,
            [this] { m_helper.SetQSORXSinceDate(m_qsosSinceDate->dateTime()); });
    connect(m_qslsSinceDate, &QDateTimeEdit::editingFinished, this,
            [this] { m_helper.SetQSLSinceDate(m_qslsSinceDate->dateTime()); });

    m_progressPanel = Named(new QWidget, "ProgressPanel");
    auto *prog = new QFormLayout(m_progressPanel);
    m_description = Named(new QLabel, "DescriptionLabel");
    m_description->setWordWrap(true);
    m_fileName = Named(new QLabel, "FileNameLabel");
    m_nrOfQsos = Named(new QLineEdit, "NrOfQsosEdit");
    m_currentQso = Named(new QLineEdit, "CurrentQsoEdit");
    m_nrOfQsos->setReadOnly(true);
    m_currentQso->setReadOnly(true);
    m_progress = Named(new QProgressBar, "ProgressBar");
    m_filesMemo = Named(new QPlainTextEdit, "FilesMemo");
    m_filesMemo->setReadOnly(true);
    m_completion = Named(new QLabel, "CompletionLabel");
    prog->addRow(m_description);
    prog->addRow(m_fileName);
    prog->addRow(Tr("Nr of QSOs:"), m_nrOfQsos);
    prog->addRow(Tr("Current QSO:"), m_currentQso);
    prog->addRow(m_progress);
    prog->addRow(m_filesMemo);
    prog->addRow(m_completion);
    right->addWidget(m_progressPanel);
    right->addStretch();

    auto *foot = new QHBoxLayout;
    m_execute = Named(new QPushButton(Tr("Execute Step")), "ExecuteButton");
    m_startSynch = Named(new QPushButton(Tr("Start Synch")), "StartSynchButton");
    // Shares its place with the Execute button: ShowStep shows this one in an automatic run and
    // the other one otherwise.
    m_startSynch->hide();
    m_status = Named(new QLabel, "StatusLabel");
    m_status->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    foot->addWidget(m_execute);
    foot->addWidget(m_startSynch);
    foot->addWidget(m_status, 1);
    right->addLayout(foot);
    split->addLayout(right, 3);
    layout->addLayout(split);
    connect(m_execute, &QPushButton::clicked, this, [this] { ExecuteStep(); });
    connect(m_startSynch, &QPushButton::clicked, this, &TLOTWConvForm::StartSynch);
    return page;
}

QWidget *TLOTWConvForm::BuildConfigurationPage()
{
    auto *page = Named(new QWidget, "ConfigurationPage");
    auto *layout = new QHBoxLayout(page);
    m_configTree = Named(new QTreeWidget, "ConfigTree");
    m_configTree->setHeaderLabels({Tr("Configuration Item")});
    // The ids are what ShowConfigItem and SaveConfigItem work with; the captions serve the display
    // only.
    const std::pair<int, const char *> items[] = {{50, "Passwords"},   {51, "Station / QTH"},
                                                  {52, "Bands"},       {53, "Modes"},
                                                  {54, "Prop. Modes"}, {55, "Satellites"}};
    for (const auto &[id, caption] : items) {
        auto *item = new QTreeWidgetItem(m_configTree, {Tr(caption)});
        item->setData(0, Qt::UserRole, id);
    }
    connect(m_configTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        // The item being left has to be saved first. ShowConfigItem changes m_configItem and
        // refills the grid that the four maps share, so afterwards the edits would be gone.
        SaveConfigItem();
        ShowConfigItem(item->data(0, Qt::UserRole).toInt());
    });
    layout->addWidget(m_configTree, 1);
    auto *right = new QVBoxLayout;
    m_configTitle = Named(new QLabel, "ConfigTitle");
    right->addWidget(m_configTitle);
    // ShowConfigItem picks the panel by position: 0 for passwords, 1 for stations and 2 for the
    // one panel used by all four maps. The panels must be added in that order.
    m_configPanels = Named(new QStackedWidget, "ConfigPanels");

    auto *passwords = Named(new QWidget, "PasswordPanel");
    auto *pw = new QVBoxLayout(passwords);
    auto *text = new QLabel(Tr("Please enter the Password for the WEB access and the LOTW Certificates $$"));
    text->setWordWrap(true);
    pw->addWidget(text);
    m_passwordGrid = Named(new QTableWidget(0, 2), "PasswordGrid");
    m_passwordGrid->setHorizontalHeaderLabels({Tr("Certificate Callsign"), Tr("Password")});
    m_passwordGrid->horizontalHeader()->setStretchLastSection(true);
    pw->addWidget(m_passwordGrid);
    auto *web = new QFormLayout;
    m_webUser = Named(new QLineEdit, "WebUserEdit");
    m_webPassword = Named(new QLineEdit, "WebPasswordEdit");
    m_webPassword->setEchoMode(QLineEdit::Password);
    web->addRow(Tr("LOTW Web User (Callsign)"), m_webUser);
    web->addRow(Tr("LOTW Web Password"), m_webPassword);
    pw->addLayout(web);
    m_configPanels->addWidget(passwords);

    auto *station = Named(new QWidget, "StationPanel");
    auto *st = new QVBoxLayout(station);
    m_stationMemo = Named(new QPlainTextEdit, "StationMemo");
    m_stationMemo->setReadOnly(true);
    m_stationGrid = Named(new QTableWidget(0, 4), "StationGrid");
    m_stationGrid->setHorizontalHeaderLabels(
        {Tr("LOTW Station:"), Tr("My QTH Name"), Tr("QTH Call"), Tr("QTH")});
    m_stationGrid->horizontalHeader()->setStretchLastSection(true);
    st->addWidget(m_stationMemo, 1);
    st->addWidget(m_stationGrid, 1);
    m_configPanels->addWidget(station);

    auto *maps = Named(new QWidget, "MapPanel");
    auto *mp = new QVBoxLayout(maps);
    m_mapLabel = Named(new QLabel, "MapLabel");
    m_mapGrid = Named(new QTableWidget(0, 2), "MapGrid");
    m_mapGrid->setHorizontalHeaderLabels({Tr("TNK Value"), Tr("LOTW Value")});
    m_mapGrid->horizontalHeader()->setStretchLastSection(true);
    // Each column has its own list of names and so its own delegate. The grid does not take
    // ownership of a delegate by using it; being their parent is what deletes them.
    m_logPicks = new TLotwPickListDelegate(m_mapGrid);
    m_lotwPicks = new TLotwPickListDelegate(m_mapGrid);
    m_mapGrid->setItemDelegateForColumn(0, m_logPicks);
    m_mapGrid->setItemDelegateForColumn(1, m_lotwPicks);
    auto *mapButtons = new QHBoxLayout;
    auto *add = Named(new QPushButton(Tr("Add")), "MapAddButton");
    auto *remove = Named(new QPushButton(Tr("Delete")), "MapDeleteButton");
    mapButtons->addWidget(add);
    mapButtons->addWidget(remove);
    mapButtons->addStretch();
    mp->addWidget(m_mapLabel);
    mp->addWidget(m_mapGrid);
    mp->addLayout(mapButtons);
    m_configPanels->addWidget(maps);
    // The new row has no cell items yet. SaveConfigItem reads such cells as empty and skips a row
    // as long as one side is blank.
    connect(add, &QPushButton::clicked, this, [this] { m_mapGrid->insertRow(m_mapGrid->rowCount()); });
    connect(remove, &QPushButton::clicked, this, [this] {
        // The current row is -1 when no cell was selected.
        if (m_mapGrid->currentRow() >= 0)
            m_mapGrid->removeRow(m_mapGrid->currentRow());
    });

    right->addWidget(m_configPanels);
    layout->addLayout(right, 3);
    return page;
}

// Builds the empty tree only; RefreshFiles fills it each time the tab comes to the front.
QWidget *TLOTWConvForm::BuildFilesPage()
{
    auto *page = Named(new QWidget, "FilesPage");
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(Tr(" List of Files")));
    m_fileTree = Named(new QTreeWidget, "FileTree");
    m_fileTree->setHeaderLabels({Tr("File Name:"), Tr("Status")});
    layout->addWidget(m_fileTree);
    return page;
}

// The list gathers the messages of successive steps and runs through AppendErrors until the button
// clears it.
QWidget *TLOTWConvForm::BuildErrorPage()
{
    auto *page = Named(new QWidget, "ErrorListPage");
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(Tr("List of Error-Messages")));
    m_errors = Named(new QPlainTextEdit, "ErrorMemo");
    m_errors->setReadOnly(true);
    layout->addWidget(m_errors);
    auto *clear = Named(new QPushButton(Tr("Clear Error-List")), "ClearErrorsButton");
    layout->addWidget(clear);
    connect(clear, &QPushButton::clicked, m_errors, &QPlainTextEdit::clear);
    return page;
}

// ---- configuration --------------------------------------------------------------------------------

void TLOTWConvForm::CheckConfiguration()
{
    // Changing the tab below fires the tab handler, which calls this method again; the flag ends
    // that inner call at once.
    if (m_inCheck)
        return;
    m_inCheck = true;
    // Severity 2 leads to the station item and goes before a missing web login; any other value
    // goes on to the login. The messages of the check are dropped so that they do not turn up as
    // errors of the next step; ShowConfigItem collects them anew for item 51.
    const int severity = m_helper.CheckStations();
    m_helper.Messages.clear();
    if (severity == 2) {
        m_pages->setCurrentIndex(1);
        ShowConfigItem(51);
    } else {
        // The login is loaded before it is judged. If either the user name or the password is
        // missing, the password item is brought to the front.
        m_helper.LoadWebLogin();
        if (m_helper.WebUser.isEmpty() || !m_helper.HasWebPassword()) {
            m_pages->setCurrentIndex(1);
            ShowConfigItem(50);
        }
    }
    m_inCheck = false;
}

// Records the item first, because SaveConfigItem goes by m_configItem, and then fills the item's
// panel from the helper, the log or the settings file. Input not yet saved in that panel is
// overwritten, so a caller that leaves an item saves it beforehand.
void TLOTWConvForm::ShowConfigItem(int item)
{
    m_configItem = item;
    m_logPicks->Items.clear();
    m_lotwPicks->Items.clear();
    // Needed when the item was chosen by code, as in CheckConfiguration. Setting the current item
    // does not emit itemClicked, so this does not come back here. The title below is read from the
    // item selected.
    for (int i = 0; i < m_configTree->topLevelItemCount(); ++i)
        if (m_configTree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == item)
            m_configTree->setCurrentItem(m_configTree->topLevelItem(i));
    m_configTitle->setText(m_configTree->currentItem() ? m_configTree->currentItem()->text(0) : QString());
    if (item == 50) {
        m_configPanels->setCurrentIndex(0);
        m_passwordGrid->setRowCount(0);
        // One row per certificate the library has: a removed certificate's password goes with it.
        for (const QString &call : m_helper.ListCertificates(false)) {
            const int row = m_passwordGrid->rowCount();
            m_passwordGrid->insertRow(row);
            auto *callItem = new QTableWidgetItem(call);
            // The callsign is the key its password is stored under, so it must not be edited.
            callItem->setFlags(callItem->flags() & ~Qt::ItemIsEditable);
            m_passwordGrid->setItem(row, 0, callItem);
            // A line edit placed in the cell can hide the characters, which a plain table item
            // would show. SaveConfigItem therefore reads this column through cellWidget.
            auto *edit = new QLineEdit(m_helper.CertificatePassword(call));
            edit->setEchoMode(QLineEdit::Password);
            m_passwordGrid->setCellWidget(row, 1, edit);
        }
        m_webUser->setText(m_helper.WebUser);
        // The stored web password is not put into the field; the placeholder only tells that there
        // is one. SaveConfigItem accordingly takes an empty field to mean no change.
        m_webPassword->clear();
        m_webPassword->setPlaceholderText(m_helper.HasWebPassword() ? Tr("(stored)") : QString());
    } else if (item == 51) {
        m_configPanels->setCurrentIndex(1);
        m_stationMemo->clear();
        QStringList lines;
        // Called here for its messages and not for its severity. They are cleared after being
        // copied, so that the next step starts without them.
        m_helper.CheckStations();
        if (!m_helper.Messages.isEmpty())
            lines << Tr("Warnings / Errors:") << QString() << m_helper.Messages;
        m_helper.Messages.clear();
        // Put in front last, so that the instruction heads the text whether or not warnings
        // follow.
        lines.prepend(Tr(
            "Please assign a LOTW Station Location to each of your QTHs participating in the LOTW process"));
        m_stationMemo->setPlainText(lines.join(QLatin1Char('\n')));
        m_stationGrid->setRowCount(0);
        try {
            tnk::jet::Query q = MainConnection().OpenQuery(
                QStringLiteral("select My_QTHID, My_Station, My_Call, My_QTH,My_LotwStation from MyQTH"));
            while (q.next()) {
                const int row = m_stationGrid->rowCount();
                m_stationGrid->insertRow(row);
                auto *combo = new QComboBox;
                combo->addItem(QString());
                combo->addItems(m_helper.StationNames);
                combo->addItem(QStringLiteral("NONE"));
                const QString current = q.value(4).toString();
                // The comparison ignores case but needs the whole text. A stored station that the
                // helper does not list is appended, so that it stays visible instead of turning
                // into the blank entry. With two known stations the box holds blank, two names and
                // NONE, so an unknown one lands at index 4.
                int at = combo->findText(current, Qt::MatchFixedString);
                if (at < 0 && !current.isEmpty()) {
                    combo->addItem(current);
                    at = combo->count() - 1;
                }
                combo->setCurrentIndex(qMax(0, at));
                const int qthId = q.value(0).toInt();
                // Connected after the current entry was set, so filling the grid writes nothing to
                // the log. Each later choice is written at once, which is why SaveConfigItem has
                // no branch for item 51. The id is captured by value because the query has moved
                // on by then.
                connect(combo, &QComboBox::currentTextChanged, this, [qthId](const QString &text) {
                    try {
                        MainConnection().Execute(
                            QStringLiteral("update MyQTH set My_LotwStation = :s where My_QTHID = :id"),
                            {{QStringLiteral("s"), text}, {QStringLiteral("id"), qthId}});
                    } catch (const std::exception &e) {
                        qCWarning(lcQsl) << "LoTW station of an own QTH:" << e.what();
                    }
                });
                m_stationGrid->setCellWidget(row, 0, combo);
                // Columns 1 to 3 of the query match columns 1 to 3 of the grid. The id in column 0
                // is not shown; its place is taken by the station box.
                for (int c = 1; c <= 3; ++c) {
                    auto *cell = new QTableWidgetItem(q.value(c).toString());
                    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
                    m_stationGrid->setItem(row, c, cell);
                }
            }
        } catch (const std::exception &e) {
            qCWarning(lcQsl) << "own QTHs:" << e.what();
        }
    } else if (const TMapItem *map = MapOf(item)) {
        m_configPanels->setCurrentIndex(2);
        // The LoTW column offers LoTW's names; the log column the log's bands or modes, else free text.
        const QStringList *lotw[] = {&m_helper.LotwBands, &m_helper.LotwModes, &m_helper.LotwPropModes,
                                     &m_helper.LotwSatellites};
        // Item 52 takes the first list and 55 the last. The assignment makes a copy, so sorting
        // leaves the helper's list alone.
        m_lotwPicks->Items = *lotw[item - 52];
        m_lotwPicks->Items.sort(Qt::CaseInsensitive);
        m_logPicks->Items = item == 52   ? LogNames("select [band] from bands order by Low_Freq")
                            : item == 53 ? LogNames("select Mode from Modes order by Mode")
                                         : QStringList();
        const char *words[] = {"Band", "Mode", "Propagation Mode", "Satelliten-Name"};
        QString word = QString::fromLatin1(words[item - 52]);
        if (item >= 54)
            word = TranslateText(word);
        m_mapLabel->setText(Tr("Your private definitions for conversion of %s from Tarnwick to ADIF (LOTW)")
                                .replace(QLatin1String("%s"), word));
        m_mapGrid->setRowCount(0);
        QStringList lines;
        m_helper.Ini().ReadSectionValues(QString::fromLatin1(map->Section), &lines);
        for (const QString &line : lines) {
            // The first equals sign divides the line, so a value may contain further ones: "a=b=c"
            // gives key "a" and value "b=c". A line without the sign is skipped.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const QString key = line.left(eq), value = line.mid(eq + 1);
            const int row = m_mapGrid->rowCount();
            m_mapGrid->insertRow(row);
            // The log's name stands on the left and LoTW's on the right, whichever of them is the
            // key. A line "X=Y" of the bands section therefore shows Y on the left and X on the
            // right; SaveConfigItem turns the pair round again.
            m_mapGrid->setItem(row, 0, new QTableWidgetItem(map->KeyIsLotw ? value : key));
            m_mapGrid->setItem(row, 1, new QTableWidgetItem(map->KeyIsLotw ? key : value));
        }
    }
}

// Saves the item named by m_configItem, whichever tab is in front. It is called when another item
// is chosen, on each change of tab and when the window closes, so it has to cope with an item that
// was not changed.
void TLOTWConvForm::SaveConfigItem()
{
    if (m_configItem == 50) {
        // The grid lists the certificates there are: a cleared password and that of a certificate no
        // longer listed leave the key store.
        QStringList calls;
        for (int row = 0; row < m_passwordGrid->rowCount(); ++row) {
            auto *edit = qobject_cast<QLineEdit *>(m_passwordGrid->cellWidget(row, 1));
            const QString call =
                m_passwordGrid->item(row, 0) ? m_passwordGrid->item(row, 0)->text() : QString();
            if (!edit || call.isEmpty())
                continue;
            calls << call;
            m_helper.SetCertificatePassword(call, edit->text());
        }
        // With no rows the list of calls would be empty and would ask the helper to keep no
        // password at all, so the call is left out.
        if (m_passwordGrid->rowCount() > 0)
            m_helper.KeepCertificatePasswordsOf(calls);
        // The password field starts empty even when a password is stored, so an empty one means
        // unchanged. A new user name is therefore saved only together with a password typed in.
        if (!m_webUser->text().trimmed().isEmpty() && !m_webPassword->text().isEmpty())
            m_helper.SaveWebLogin(m_webUser->text().trimmed(), m_webPassword->text());
    } else if (const TMapItem *map = MapOf(m_configItem)) {
        // An emptied grid leaves the section as it was.
        if (m_mapGrid->rowCount() == 0)
            return;
        const QString section = QString::fromLatin1(map->Section);
        QList<QPair<QString, QString>> entries;
        for (int row = 0; row < m_mapGrid->rowCount(); ++row) {
            // Cuts the text at the first equals sign, because that sign separates key and value in
            // the file: "a=b" is saved as "a". A cell that was never filled has no item and counts
            // as empty.
            auto text = [&](int c) {
                return m_mapGrid->item(row, c)
                           ? m_mapGrid->item(row, c)->text().section(QLatin1Char('='), 0, 0).trimmed()
                           : QString();
            };
            const QString log = text(0), lotw = text(1);
            if (!log.isEmpty() && !lotw.isEmpty())
                entries << (map->KeyIsLotw ? qMakePair(lotw, log) : qMakePair(log, lotw));
        }
        // The entries were gathered before this point. Erasing the section removes the keys of
        // deleted or renamed rows, which writing alone would leave behind; a grid with only
        // incomplete rows leaves it empty.
        m_helper.Ini().EraseSection(section);
        // Written in the order of the grid, so of two rows with the same key the lower one is
        // written last.
        for (const auto &[key, value] : entries)
            m_helper.Ini().WriteString(section, key, value);
    }
}

// ---- steps ----------------------------------------------------------------------------------------

QTreeWidget *TLOTWConvForm::ShownTree() const
{
    return m_runMode ? m_runTree : m_stepTree;
}

// Makes a step current without running it: blanks the page, then shows the panels and the file
// list the step needs. The text of the last download is kept in m_downloadText and so comes back
// when step 2 is shown again. The tab handler calls this too, so it must not start any work.
void TLOTWConvForm::ShowStep(int step)
{
    m_step = step;
    for (QWidget *w : {m_selectionPanel, m_progressPanel, m_sincePanel})
        w->hide();
    m_filesMemo->hide();
    m_completion->clear();
    m_status->clear();
    m_helper.CurrentWorkFile.clear();
    m_description->clear();
    m_fileName->clear();
    m_nrOfQsos->clear();
    m_currentQso->clear();
    // A range of 0 to 0 would turn the bar into a moving busy display; 0 to 1 with the value 0
    // shows it empty.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    // Has to come before the switch below, where the internet check may disable the button again.
    m_execute->setEnabled(true);
    m_execute->setVisible(!m_runMode);
    m_startSynch->setVisible(m_runMode);
    m_stepTitle->setText(Tr(StepCaption(step)));
    QTreeWidget *tree = ShownTree();
    // In an automatic run Synchronize and RunNext select the entry themselves.
    if (!m_runMode)
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == step)
                tree->setCurrentItem(tree->topLevelItem(i));
    // Lists the files in the state that the step takes as its input: Downloaded for the import,
    // Exported for signing, Signed for the upload and Uploaded for the status update.
    const auto filesToProcess = [this](const QString &section, const QString &state) {
        QStringList lines{Tr("Files to Process"), QString()};
        lines << m_helper.KeysInState(section, state);
        m_filesMemo->setPlainText(lines.join(QLatin1Char('\n')));
        m_filesMemo->show();
    };
    // State 1 counts as connected, as it does in Synchronize. Only the Execute button is blocked,
    // since an automatic run settles beforehand which web steps it contains.
    const auto internetCheck = [this] {
        if (InternetStatus().State.load() != 1) {
            m_status->setText(Tr("Internet") + QLatin1Char(' ') + Tr("Disconnected"));
            m_execute->setEnabled(false);
        }
    };
    switch (step) {
    case 2:
        // Read from the helper each time, because a finished download can have changed the dates.
        m_qsosSinceDate->setDateTime(m_helper.QSORXSinceDate());
        m_qslsSinceDate->setDateTime(m_helper.QSLSinceDate());
        m_progressPanel->show();
        m_sincePanel->show();
        m_description->setText(m_downloadText);
        internetCheck();
        break;
    case 3:
        m_progressPanel->show();
        filesToProcess(kImportFiles, LotwState::Downloaded);
        break;
    case 5:
        m_progressPanel->show();
        filesToProcess(kExportFiles, LotwState::Exported);
        break;
    case 7:
    case 8:
        m_progressPanel->show();
        filesToProcess(kExportFiles, LotwState::Uploaded);
        break;
    case 4:
        m_selectionPanel->show();
        break;
    case 6:
        m_progressPanel->show();
        filesToProcess(kExportFiles, LotwState::Signed);
        internetCheck();
        break;
    default:
        break;
    }
}

// Runs the current step. Import, export, signing and status update are finished on return, and the
// result tells whether they succeeded. The web steps 2 and 6 leave by their own return with
// m_running still set, and StepEnded clears it when the web side reports the end.
bool TLOTWConvForm::ExecuteStep()
{
    // Covers both a step of this window and a transfer the helper is still busy with. Nothing has
    // been changed at this point, so the step under way is not disturbed.
    if (m_running || m_helper.WebBusy) {
        m_status->setText(Tr("Another step is running, try later"));
        return false;
    }
    m_running = true;
    // Nothing counts as shown yet, so every message of this step reaches the Error List, even one
    // that an earlier step also gave.
    m_shownErrors.clear();
    m_helper.Total = 0;
    m_helper.SetRecordCount(0);
    bool result = true;
    switch (m_step) {
    case 2:
        m_downloadText.clear();
        // Passed on once more, since a date still being typed has not been reported by
        // editingFinished.
        m_helper.SetQSORXSinceDate(m_qsosSinceDate->dateTime());
        m_helper.SetQSLSinceDate(m_qslsSinceDate->dateTime());
        result = m_helper.DownloadReports();
        // Without a running download no end will be reported; if the flag stayed set, every later
        // step would be refused.
        if (!result)
            m_running = false;
        // The step goes on until the web side reports its end.
        return result;
    case 3:
        result = m_helper.ImportReports();
        break;
    case 4: {
        // Clears the results of an earlier export but hides the progress panel, which is then
        // shown along with the selection.
        ShowStep(4);
        m_progressPanel->show();
        m_selectionPanel->show();
        QStringList bandIds, stations;
        for (int i = 0; i < m_bands->count(); ++i)
            if (m_bands->item(i)->checkState() == Qt::Checked)
                bandIds << m_bands->item(i)->data(Qt::UserRole).toString();
        for (int i = 0; i < m_stations->count(); ++i)
            if (m_stations->item(i)->checkState() == Qt::Checked)
                stations << m_stations->item(i)->text();
        QStringList selection;
        // A limit that was not set is left out of the selection altogether. Ticked bands with the
        // ids 3 and 5 give "BandList=3,5"; dates are passed in ISO form.
        if (!bandIds.isEmpty())
            selection << QStringLiteral("BandList=") + bandIds.join(QLatin1Char(','));
        const QDate from = tnk::dataset::ShownDate(m_fromDate), to = tnk::dataset::ShownDate(m_toDate);
        if (from.isValid())
            selection << QStringLiteral("FromDate=") + from.toString(Qt::ISODate);
        if (to.isValid())
            selection << QStringLiteral("ToDate=") + to.toString(Qt::ISODate);
        m_helper.Selection = selection;
        m_helper.LocalTime = m_localTime->isChecked();
        result =
            m_helper.ExportQSOs(stations.isEmpty() ? QStringLiteral("ALL") : stations.join(QLatin1Char(',')));
        break;
    }
    case 5:
        result = m_helper.SignExportFiles();
        break;
    case 6:
        result = m_helper.UploadNextFile();
        return result;
    case 7:
    case 8:
        result = m_helper.UpdateSendStatus();
        break;
    default:
        break;
    }
    m_running = false;
    return result;
}

// Takes the end of a web step from HelperNotify. m_waiting tells an automatic run, which goes on
// from here, from a step started by hand or a run that was stopped in the meantime. The result has
// to be stored before RunNext, which looks at it to decide whether to go on.
void TLOTWConvForm::StepEnded(bool failed)
{
    m_running = false;
    if (!m_waiting)
        return;
    m_waiting = false;
    m_runFailed = failed;
    RunNext();
}

// Goes by whether there are any messages, not by the result of the step.
QString TLOTWConvForm::Summary(const QStringList &messages)
{
    return messages.isEmpty() ? Tr("without errors!")
                              : Tr("with errors!") + QLatin1Char(' ') + Tr("See Errorlist");
}

// A step's list grows from file to file, or starts afresh for each file: what is already on the
// Error List is not put there twice.
QStringList TLOTWConvForm::UnshownErrors() const
{
    // After a, b were shown, a list a, b, c yields only c. A list holding just d is shorter than
    // what was shown, and x, b, c does not begin with it, so both are taken as new and returned
    // whole.
    const QStringList &messages = m_helper.Messages;
    if (messages.size() >= m_shownErrors.size() && messages.mid(0, m_shownErrors.size()) == m_shownErrors)
        return messages.mid(m_shownErrors.size());
    return messages;
}

// Marks the whole list as shown, even when nothing was new, so that the next comparison starts
// from the present state. After this call UnshownErrors is empty; a caller that wants a summary of
// the new messages has to make it beforehand. The heading uses the description and file name on
// display at that moment.
void TLOTWConvForm::AppendErrors(const QString &description)
{
    const QStringList fresh = UnshownErrors();
    m_shownErrors = m_helper.Messages;
    if (fresh.isEmpty())
        return;
    m_errors->appendPlainText(QStringLiteral("------------ ") + description + QStringLiteral(" -> ") +
                              m_fileName->text());
    m_errors->appendPlainText(fresh.join(QLatin1Char('\n')));
}

// Receives each event of the helper as a number; the details are read from the helper's own
// fields. Codes 5, 9 and 11 can end a web step through StepEnded. That call comes last in its
// branch, because in an automatic run it may go straight to the next step and reset the page.
void TLOTWConvForm::HelperNotify(int code)
{
    const bool web = m_step == 2 || m_step == 6;
    switch (code) {
    case 1:
        // A count above the total is ignored, so neither the bar nor the field goes beyond it.
        if (m_helper.Current <= m_helper.Total) {
            m_progress->setValue(m_helper.Current);
            m_currentQso->setText(QString::number(m_helper.Current));
        }
        break;
    case 2: {
        m_nrOfQsos->setText(QString::number(m_helper.Total));
        m_currentQso->setText(QString::number(m_helper.Current));
        m_fileName->setText(m_helper.CurrentWorkFile);
        // Signing gets two positions more than there are contacts: with a total of 10 the bar runs
        // to 12 and is not yet full at the last contact. A total of 0 still gives a range of 0 to
        // 1, which avoids the busy display.
        const int extra = m_step == 5 ? 2 : 0;
        m_progress->setRange(0, qMax(1, m_helper.Total + extra));
        // Indexed by the step number. The range test keeps the index within the nine entries, and
        // the blank one at 6 leaves the description of the upload in place.
        const char *texts[] = {"",
                               "",
                               "",
                               "Importing QSOs downloaded from LOTW:",
                               "Exporting QSOs to ADIF File:",
                               "Signing QSOs of ADIF File:",
                               "",
                               "Set QSOs Status to \"Uploaded\":",
                               "Set QSOs Status to \"Uploaded\":"};
        if (m_step >= 3 && m_step <= 8 && *texts[m_step])
            m_description->setText(Tr(texts[m_step]));
        break;
    }
    case 3: {
        // A file's summary speaks of that file's messages only.
        const QString summary = Summary(UnshownErrors());
        AppendErrors(m_description->text());
        m_completion->setText(Tr("File Operation completed %s ").replace(QLatin1String("%s"), summary));
        m_helper.CurrentWorkFile.clear();
        break;
    }
    case 4:
        AppendErrors(m_description->text());
        // The end of a step is judged by all messages the helper holds, where code 3 speaks of the
        // current file alone.
        m_status->setText(Tr("Step Completed") + QLatin1Char(' ') + Summary(m_helper.Messages));
        m_helper.CurrentWorkFile.clear();
        break;
    case 5:
        AppendErrors(m_description->text());
        m_status->setText(Tr("Internet Error!") + QLatin1Char(' ') + Tr("See Errorlist"));
        // Ends the step as failed. An automatic run then stops in RunNext, with the failed step
        // still selected for a restart.
        StepEnded(true);
        break;
    case 6:
        m_status->setText(Tr("Internet busy, try later"));
        break;
    case 7:
        m_status->setText(Tr("No QSOs to upload"));
        break;
    case 8:
        AppendErrors(m_description->text());
        m_status->setText(Tr("Upload failed!") + QLatin1Char(' ') + Tr("See Errorlist"));
        break;
    case 9: {
        const bool qsl = m_helper.Report == TLOTWHelper::QSLReport;
        // Report tells which of the two downloads this is about. Its field is refreshed from the
        // helper because ExecuteStep writes the fields back before the next download, and an old
        // date would undo the new one.
        if (qsl)
            m_qslsSinceDate->setDateTime(m_helper.QSLSinceDate());
        else
            m_qsosSinceDate->setDateTime(m_helper.QSORXSinceDate());
        QString text = Tr("%d QSOs downloaded from LOTW")
                           .replace(QLatin1String("%d"), QString::number(m_helper.ReportRecords));
        // One translated sentence serves both reports: "12 QSOs" becomes "12 QSLs" for the QSL
        // report. A translation has to keep the word QSOs for this to work.
        text.replace(QLatin1String("QSOs"), qsl ? QStringLiteral("QSLs") : QStringLiteral("QSOs"));
        m_status->setText(text);
        m_downloadText += text + QStringLiteral("\n");
        m_description->setText(m_downloadText);
        // Contacts and confirmations are reported separately, each with this code, so the step is
        // over only when the web side as a whole has finished.
        if (m_helper.WebStateNow == TLOTWHelper::WebFinished)
            StepEnded(false);
        break;
    }
    // Announces a transfer. The line for a download is added to the text gathered since the step
    // began, so that the lines of both reports stay readable.
    case 10:
        if (m_step == 2) {
            m_downloadText += Tr("Downloading QSOs from LOTW")
                                  .replace(QLatin1String("QSOs"), m_helper.Report == TLOTWHelper::QSLReport
                                                                      ? QStringLiteral("QSLs")
                                                                      : QStringLiteral("QSOs")) +
                              QStringLiteral("\n");
            m_description->setText(m_downloadText);
        } else if (m_step == 6) {
            m_description->setText(Tr("Uploading QSOs to LOTW"));
        }
        break;
    case 11:
        AppendErrors(m_description->text());
        m_status->setText(Tr("Upload Completed!") + QLatin1Char(' ') + Summary(m_helper.Messages));
        StepEnded(false);
        break;
    case 12: {
        const QString summary = Summary(UnshownErrors());
        AppendErrors(m_description->text());
        m_currentQso->setText(QString::number(m_helper.Current));
        m_completion->setText(Tr("%d QSOs exported, Status: %s")
                                  .replace(QLatin1String("%d"), QString::number(m_helper.Total))
                                  .replace(QLatin1String("%s"), summary));
        m_helper.CurrentWorkFile.clear();
        break;
    }
    default:
        break;
    }
    Q_UNUSED(web);
}

// ---- automatic run --------------------------------------------------------------------------------

QList<int> TLOTWConvForm::RunList() const
{
    // Takes the steps in the order in which RunNext will go through them; the list is empty until
    // Synchronize has filled the tree.
    QList<int> list;
    for (int i = 0; i < m_runTree->topLevelItemCount(); ++i)
        list << m_runTree->topLevelItem(i)->data(0, Qt::UserRole).toInt();
    return list;
}

// Only plans the run and shows its first step; StartSynch sets it going, so the user can select a
// later entry before that. Online, with a download due and uploaded files left over, the order is
// 2, 7, 4, 5, 9, 6, 3, 10, 8. Offline and with nothing left over it is 4, 5, 3, 8. Signing needs
// the exported files and the upload the signed ones, so these three must keep their order.
void TLOTWConvForm::Synchronize()
{
    m_runFailed = false;
    m_runTree->clear();
    const bool online = InternetStatus().State.load() == 1;
    // A since date that lies in the future leaves the download out of the run, and the waiting
    // entry 9 with it.
    const bool download = online && QDate::currentDate() >= m_helper.QSORXSinceDate().date();
    if (download)
        StepItem(m_runTree, 2);
    // Files still marked as uploaded from before get their status set ahead of the new export.
    if (!m_helper.KeysInState(kExportFiles, LotwState::Uploaded).isEmpty())
        StepItem(m_runTree, 7);
    StepItem(m_runTree, 4);
    StepItem(m_runTree, 5);
    if (download)
        StepItem(m_runTree, 9);
    if (online)
        StepItem(m_runTree, 6);
    StepItem(m_runTree, 3);
    if (online)
        StepItem(m_runTree, 10);
    StepItem(m_runTree, 8);
    m_runMode = true;
    m_stepTree->hide();
    m_runTree->show();
    // The tree has a first item in every case, because the export is added without a condition.
    m_runTree->setCurrentItem(m_runTree->topLevelItem(0));
    ShowStep(m_runTree->topLevelItem(0)->data(0, Qt::UserRole).toInt());
}

void TLOTWConvForm::StartSynch()
{
    if (!m_runMode || m_running)
        return;
    // A failure left over from the last attempt would make RunNext stop before its first step.
    m_runFailed = false;
    // RunNext begins one entry after m_position, so the entry before the selected one is stored:
    // with the third selected, index 2, this gives 1. Without a selection -1 starts at the top.
    // After a failure the failed entry is still selected and is therefore repeated.
    m_position = m_runTree->currentItem() ? m_runTree->indexOfTopLevelItem(m_runTree->currentItem()) - 1 : -1;
    RunNext();
}

// Works through the entries after m_position until a web step has to be waited for, a step has
// failed or the list ends. StepEnded calls it again when the web step is over.
void TLOTWConvForm::RunNext()
{
    // A web step can end while ExecuteStep is still being called from the loop below. StepEnded's
    // call then returns here, and the outer loop carries on by itself.
    if (m_inRun)
        return;
    m_inRun = true;
    const int count = m_runTree->topLevelItemCount();
    if (m_position + 1 >= count) {
        m_status->setText(Tr("Synchronization complete!") + QLatin1Char(' ') + Tr("See Errorlist"));
        m_inRun = false;
        return;
    }
    for (int i = m_position + 1; i < count; ++i) {
        // A failure is noticed at the start of the next pass, when m_position still names the
        // failed entry and the next one has not been selected. The selection thus stays on the
        // step to be repeated.
        if (m_position >= 0 && m_runFailed) {
            const int failedStep = m_runTree->topLevelItem(m_position)->data(0, Qt::UserRole).toInt();
            m_description->setText(Tr("Error encountered during auto Synchronization!") +
                                   QStringLiteral("\r\n") + Tr("in Step:") + QLatin1Char(' ') +
                                   Tr(StepCaption(failedStep)) + QStringLiteral("\r\n") +
                                   Tr("Correct the error and press Start Synch to restart"));
            // The description lies on this panel, which ShowStep keeps hidden for the export step.
            m_progressPanel->show();
            break;
        }
        QTreeWidgetItem *item = m_runTree->topLevelItem(i);
        m_runTree->setCurrentItem(item);
        const int step = item->data(0, Qt::UserRole).toInt();
        ShowStep(step);
        // Stored before the step runs, because StepEnded continues from here.
        m_position = i;
        if (step == 9 || step == 10)
            continue; // web steps are waited for as they run
        // Set before the step starts, so that an end reported during the call is already
        // recognised as part of the run.
        m_waiting = step == 2 || step == 6;
        const bool ok = ExecuteStep();
        // A web step still under way has left m_running set. If it ended during the call,
        // StepEnded has cleared both flags and the loop goes on directly.
        if (m_waiting && ok && m_running)
            break; // the web step's end continues the run
        m_waiting = false;
        m_runFailed = !ok;
        if (i + 1 == count)
            m_status->setText(Tr("Synchronization complete!") + QLatin1Char(' ') + Tr("See Errorlist"));
    }
    m_inRun = false;
}

// Returns to the single steps. With m_waiting cleared, a late end of the cancelled transfer only
// resets m_running and does not resume the run. m_runMode has to be cleared before ShowStep, which
// chooses the tree and the button by it.
void TLOTWConvForm::Stop()
{
    m_helper.Cancel();
    m_runMode = false;
    m_waiting = false;
    m_runTree->hide();
    m_stepTree->show();
    ShowStep(4);
}

// ---- files ----------------------------------------------------------------------------------------

void TLOTWConvForm::RefreshFiles()
{
    // Rebuilt from the settings file, so no entry is selected afterwards. The two headings carry
    // their section as well, so that AddFiles works with a heading selected; DeleteFile recognises
    // them by their lack of a parent.
    m_fileTree->clear();
    const std::pair<QString, std::pair<const char *, const char *>> roots[] = {
        {kExportFiles, {"Export Files:", "Export"}}, {kImportFiles, {"Downloaded Files:", "Download"}}};
    for (const auto &[section, captions] : roots) {
        auto *root = new QTreeWidgetItem(m_fileTree, {Tr(captions.first), Tr(captions.second)});
        root->setData(0, Qt::UserRole, section);
        QStringList keys = m_helper.Ini().ReadSection(section);
        keys.sort(Qt::CaseInsensitive);
        for (const QString &key : keys) {
            auto *item = new QTreeWidgetItem(root, {key, m_helper.StateOf(section, key)});
            item->setData(0, Qt::UserRole, section);
        }
        root->setExpanded(true);
    }
}

// Enters a file in the section of the selected entry, or gives a listed file another state. A
// selected file fills in its name, a heading leaves the field empty, and without a selection
// nothing happens.
void TLOTWConvForm::AddFiles()
{
    QTreeWidgetItem *item = m_fileTree->currentItem();
    if (!item)
        return;
    const QString section = item->data(0, Qt::UserRole).toString();
    const bool download = section == kImportFiles;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("TLOTWAddFileForm"));
    SetWindowHelpKeyword(&dialog, tnk::help::At(tnk::help::LOTWDetail, "FilesPage"));
    dialog.setWindowTitle(Tr("Add LOTW File for Processing"));
    auto *layout = new QFormLayout(&dialog);
    layout->addRow(new QLabel(Tr("Please select the LOTW file and enter the processing Status")));
    auto *file = Named(new QLineEdit(item->parent() ? item->text(0) : QString()), "FileNameEdit");
    auto *browse = new QPushButton(QStringLiteral("..."));
    auto *row = new QHBoxLayout;
    row->addWidget(file);
    row->addWidget(browse);
    layout->addRow(Tr("File Name:"), row);
    auto *status = Named(new QComboBox, "StatusCombo");
    // The state chosen decides which step takes the file up next: one entered as Signed, for
    // example, is listed for the upload.
    status->addItems(download ? QStringList{LotwState::Downloaded, LotwState::Imported}
                              : QStringList{LotwState::Exported, LotwState::Signed, LotwState::Uploaded});
    layout->addRow(Tr("Status"), status);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The captured locals stay alive while the modal dialog runs, and the connection ends with the
    // dialog.
    connect(browse, &QPushButton::clicked, &dialog, [&] {
        file->setText(ChooseFileName(&dialog, file->text(), QStringLiteral("*.adi"), false, QString(),
                                     m_helper.WorkFolder()));
    });
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return;
    const QString key = m_helper.KeyOfFile(file->text());
    // A name that yields no key is not entered.
    if (!key.isEmpty())
        m_helper.SetState(section, key, status->currentText());
    RefreshFiles();
}

// Deletes the file itself and not just its entry. The headings have no parent and are left alone.
void TLOTWConvForm::DeleteFile()
{
    QTreeWidgetItem *item = m_fileTree->currentItem();
    if (!item || !item->parent())
        return;
    const QString listed = item->text(0);
    const QString key = m_helper.KeyOfFile(listed);
    const QString path = m_helper.PathOf(key);
    // Either file may be absent; remove then returns false, and the entries are deleted all the
    // same.
    QFile::remove(path + QStringLiteral(".adi"));
    QFile::remove(path + QStringLiteral(".tq8"));
    // The name as listed can differ from the key the helper forms of it, so both spellings are
    // removed, and from both sections.
    for (const QString &section : {kExportFiles, kImportFiles})
        for (const QString &name : {listed, key})
            m_helper.Ini().DeleteKey(section, name);
    RefreshFiles();
}

void TLOTWConvForm::closeEvent(QCloseEvent *event)
{
    if (m_helper.WebBusy) {
        const auto answer = ShowMessageBox(
            this,
            {TMsgBox::Warning, windowTitle(),
             Tr("An Internetoperation is in progress. If You close LoTW now,the operation will be aborted.") +
                 QStringLiteral("\n\n") + Tr("Reply Yes if You want to stop the operation") +
                 QStringLiteral("\n\n") +
                 Tr("Reply No if You want to wait for the completion of the Internetoperation"),
             TMsgBox::Yes | TMsgBox::No});
        // Only a clear Yes goes on; any other answer leaves the window, the helper and the
        // transfer as they were.
        if (answer != TMsgBox::Yes) {
            event->ignore();
            return;
        }
        // Abandoned first: the request's end then starts nothing further.
        m_helper.Abandoned = true;
        m_helper.Cancel();
    }
    // The frame's close box keeps what was typed into the item shown, as the Close button does.
    SaveConfigItem();
    SaveDefaultWindowPos(this);
    // The window has WA_DeleteOnClose, so accepting leads to its destructor and may free the
    // helper. Saving needs the helper and therefore comes before.
    event->accept();
}

// ---- opening --------------------------------------------------------------------------------------

TLOTWConvForm *LOTWOperationsWindow()
{
    // Null as long as no window is open.
    return WindowCell();
}

void ShowLOTWOperations()
{
    QPointer<TLOTWConvForm> &cell = WindowCell();
    // A second request brings the open window forward, since the helper is shared and goes with
    // the window that uses it.
    if (cell) {
        BringWindowToFront(cell);
        return;
    }
    TLOTWHelper &helper = GetLOTWHelper(MainConnection(), SettingsIni(), ProgramValues());
    if (!helper.LibraryLoaded) {
        // Copied before the helper is freed, because the text belongs to it. Freeing it also means
        // that the next call sets the helper up anew, so a library installed meanwhile can be
        // tried.
        const QString why = helper.SetupError;
        FreeLOTWHelper();
        ShowMessageBox(nullptr, {TMsgBox::Critical, Tr("LOTW Operations"),
                                 Tr("The LOTW Library could not be loaded !") + QStringLiteral("\n\n") +
                                     Tr("Probably LOTW (TrustedQSL) is not installed.  Please ") +
                                     Tr("install Debian's trustedqsl package (apt install trustedqsl), or "
                                        "download TrustedQSL from:") +
                                     QStringLiteral("\n\nhttps://www.arrl.org/tqsl-download\n\n") +
                                     Tr("and install it.") + QStringLiteral("\n\n(") + why + QLatin1Char(')'),
                                 TMsgBox::Ok});
        return;
    }
    auto *window = new TLOTWConvForm(helper);
    // Nothing else deletes the window after its close; the cell only watches it and becomes null
    // at that moment.
    window->setAttribute(Qt::WA_DeleteOnClose);
    cell = window;
    ShowAsMdiChild(window);
}

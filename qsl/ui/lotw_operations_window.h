#pragma once

// The "LOTW Operations" window: runs the synchronisation's steps one at a time or as an automatic
// run, shows their progress, keeps the configuration the steps need (passwords, the own QTHs' LoTW
// station locations, the name maps) and lists the work files with their states.

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TLOTWHelper;
class TLotwPickListDelegate;

class TLOTWConvForm : public QWidget {
    Q_OBJECT
public:
    explicit TLOTWConvForm(TLOTWHelper &helper, QWidget *parent = nullptr);
    ~TLOTWConvForm() override;

    // The step shown (2 to 10) and the configuration item shown (50 to 55).
    int CurrentStep() const { return m_step; }
    int CurrentConfigItem() const { return m_configItem; }
    void ShowStep(int step);
    void ShowConfigItem(int item);
    // Runs the step shown; false when refused or failed.
    bool ExecuteStep();
    // Enters run mode with the run list built; StartSynch runs it.
    void Synchronize();
    void StartSynch();
    void Stop();
    // The run list's step ids, in order.
    QList<int> RunList() const;
    bool StepRunning() const { return m_running; }
    // The configuration check of the window's start and of every page change.
    void CheckConfiguration();
    void HelperNotify(int code);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *BuildProcessingPage();
    QWidget *BuildConfigurationPage();
    QWidget *BuildFilesPage();
    QWidget *BuildErrorPage();
    void SaveConfigItem();
    void StepEnded(bool failed);
    void RunNext();
    void RefreshFiles();
    void AddFiles();
    void DeleteFile();
    QStringList UnshownErrors() const;
    void AppendErrors(const QString &description);
    static QString Summary(const QStringList &messages);
    QTreeWidget *ShownTree() const;

    TLOTWHelper &m_helper;
    int m_step = 4;
    int m_configItem = 50;
    bool m_running = false;
    bool m_runMode = false;
    bool m_runFailed = false;
    bool m_waiting = false;
    bool m_inRun = false;
    bool m_inCheck = false;
    int m_position = -1;
    QString m_downloadText;
    // The step's messages already on the Error List.
    QStringList m_shownErrors;

    QTabWidget *m_pages = nullptr;
    QTreeWidget *m_stepTree = nullptr, *m_runTree = nullptr, *m_configTree = nullptr, *m_fileTree = nullptr;
    QLabel *m_stepTitle = nullptr, *m_status = nullptr, *m_description = nullptr, *m_fileName = nullptr,
           *m_completion = nullptr, *m_configTitle = nullptr, *m_mapLabel = nullptr;
    QWidget *m_selectionPanel = nullptr, *m_progressPanel = nullptr, *m_sincePanel = nullptr;
    QCheckBox *m_localTime = nullptr, *m_qsosSince = nullptr, *m_qslsSince = nullptr;
    QDateEdit *m_fromDate = nullptr, *m_toDate = nullptr;
    QDateTimeEdit *m_qsosSinceDate = nullptr, *m_qslsSinceDate = nullptr;
    QListWidget *m_stations = nullptr, *m_bands = nullptr;
    QLineEdit *m_nrOfQsos = nullptr, *m_currentQso = nullptr, *m_webUser = nullptr, *m_webPassword = nullptr;
    QProgressBar *m_progress = nullptr;
    QPlainTextEdit *m_filesMemo = nullptr, *m_stationMemo = nullptr, *m_errors = nullptr;
    QPushButton *m_execute = nullptr, *m_startSynch = nullptr, *m_addFiles = nullptr, *m_erase = nullptr,
                *m_delete = nullptr;
    QStackedWidget *m_configPanels = nullptr;
    QTableWidget *m_passwordGrid = nullptr, *m_stationGrid = nullptr, *m_mapGrid = nullptr;
    // The pick lists of the map grid's log and LoTW columns.
    TLotwPickListDelegate *m_logPicks = nullptr, *m_lotwPicks = nullptr;
};

// Opens the window (once) when TrustedQSL's library is there; otherwise says where to get it.
void ShowLOTWOperations();
// The open window, if any (tests).
TLOTWConvForm *LOTWOperationsWindow();

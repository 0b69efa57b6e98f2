#pragma once

// The dialog "Verbindung zu Packet": everything of [Packet] that the cluster sources, the web spot
// reader and the spot sounds read, and the proxy of [Internet]; it starts and stops the chosen source,
// asks the AGW engine for its radio ports, and can open on its sound page alone.

#include "core/widgets/base_forms.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QComboBox;
class QListWidget;
class QPushButton;
class QTabWidget;

class TWINPRInit : public TTNKDialogForm {
    Q_OBJECT
public:
    // Pages of the notebook.
    enum Page { ChoicePage, WinPRPage, WinPacketPage, EnginePage, GenericPage, SoundPage };
    // Sound classes as the page numbers them.
    enum SoundClass { SoundNew = 1, SoundNeeded, SoundWorked, SoundAll };

    explicit TWINPRInit(bool soundOnly, QWidget *parent = nullptr);
    ~TWINPRInit() override;

    QString PacketType;   // at most 80
    QString ChannelFlags; // 20 characters "0" or "1": the monitor, then channels 1 to 10
    int RadioPortIndex = 0;
    bool SoundOnly = false;

    // "1" stays, every other character becomes "0"; cut or padded to 20.
    static QString ChannelFlagsOf(const QString &stored);
    // The [Packet] "Packet_Type" value of a program list entry.
    static QString PacketTypeOfItem(int item);

    QTabWidget *Notebook() const { return m_notebook; }
    int EditedSoundClass() const { return m_editedClass; }
    QString SoundFlags(int soundClass) const { return m_sounds[size_t(soundClass - 1)].Flags; }
    QString SoundFile(int soundClass) const { return m_sounds[size_t(soundClass - 1)].File; }

    void SaveSettings();
    // The checks and writes of a close; false refuses it (the line count is no number).
    bool FormCloseQuery();
    void StartBtnClick();
    void StopBtnClick();
    void RadioPortBtnClick();
    // Shows the sound class for editing after storing the one edited so far.
    void ChooseSoundClass(int soundClass);

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Sound {
        QString Flags; // 5 characters
        QString File;
    };

    void buildChoicePage();
    void buildWinPRPage();
    void buildWinPacketPage();
    void buildEnginePage();
    void buildGenericPage();
    void buildSoundPage();
    QWidget *buildPanel();
    QLineEdit *fileField(QWidget *page, const char *name, const char *caption, class QGridLayout *grid,
                         int row);
    void loadSettings();
    void progBoxClick();
    void storeSoundClass();
    void showSoundClass(int soundClass);
    void fillPorts(const QStringList &ports);
    void radioPortBoxChange(int index);
    void pageChanged(int page);

    QTabWidget *m_notebook = nullptr;
    QListWidget *m_progBox = nullptr;
    std::array<QCheckBox *, 11> m_channels{};
    QLineEdit *m_prgName = nullptr;
    QLineEdit *m_winpcPrgName = nullptr;
    QLineEdit *m_agwEngine = nullptr;
    QLineEdit *m_agwTerminal = nullptr;
    QLineEdit *m_connectCall = nullptr;
    QLineEdit *m_myCall = nullptr;
    QComboBox *m_radioPortBox = nullptr;
    QCheckBox *m_autoConnect = nullptr;
    QCheckBox *m_useMonitor = nullptr;
    QCheckBox *m_tcp = nullptr;
    QLineEdit *m_tcpPort = nullptr;
    QLineEdit *m_tcpAddr = nullptr;
    QLineEdit *m_serverName = nullptr;
    QLineEdit *m_topic = nullptr;
    QLineEdit *m_item = nullptr;
    QLineEdit *m_genericPrg = nullptr;
    QLineEdit *m_soundPath = nullptr;
    std::array<QCheckBox *, 4> m_classBoxes{};
    std::array<QCheckBox *, 4> m_announce{};
    QLabel *m_classTitle = nullptr;
    QLineEdit *m_privateSound = nullptr;
    QCheckBox *m_internet = nullptr;
    QLineEdit *m_pollEdit = nullptr;
    QLineEdit *m_proxy = nullptr;
    QLineEdit *m_proxyPort = nullptr;
    QLabel *m_linesLabel = nullptr;
    QLineEdit *m_lines = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stop = nullptr;
    std::array<Sound, 4> m_sounds;
    int m_editedClass = SoundNeeded;
    bool m_soundBusy = false;
    bool m_closing = false;
};

// The dialog, modal; true when it was closed with OK.
bool ShowPacketSettingsDialog(bool soundOnly);

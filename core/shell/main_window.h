#pragma once

#include "core/base/program_values.h"
#include "platform/messages/window_messages.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QWidget;
class TDeskTopINI;

// The DX-sound settings read at start (the spot window's own reading replaces them later).
struct TStartDXSoundSettings {
    QString Needed, NeededFile, New, NewFile, Worked, WorkedFile, All, AllFile;
    QString SoundPath;
};

// What the main window shares with the rest of the shell; its widgets are forgotten when they go.
struct TShellState {
    TStartDXSoundSettings DXSoundSettings;
    QPointer<QLabel> SecondStatusPanel;
    QPointer<QLineEdit> RotorAzimuthEdit;
};
TShellState &ShellState();

// The MDI main window: the frame of every other window, with its menu, tool panel and status line.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    bool RotorAutoStart = false;
    bool TransceiverAutoStart = false;
    bool SaveDesktopAtExit = false;
    bool Initialized = false;
    bool RotorTypeSet = false;
    bool TransceiverTypeSet = false;
    QString InternetCallbookURL;
    TDeskTopINI *DesktopIni() const { return m_desktopIni; }

    // The desktop: re-creating and saving the open windows; set by the desktop handling.
    std::function<void()> OpenDesktop;
    std::function<void()> SaveDesktop;

    // The menu, the tool panel and their keys. The program start turns them off until its deferred part
    // has opened the databases, so that no window opens before what it needs is there.
    void SetCommandsEnabled(bool on);
    bool CommandsEnabled() const;
    // The start has opened the three databases (the country database may be written from then on).
    bool DatabasesOpened() const { return m_databasesOpened; }

    void HandleCommandMessage(tnk::messages::WParam code, tnk::messages::LParam lParam);
    void LanguageChanged();
    void SetHelpFile(bool warn);
    void SetDateFormats();
    void UpdateMenuItemsintern();
    void UpdateMenuItems();
    // Shows the hint, or without one the log summary, in the status line.
    void ShowHint(const QString &hint = QString());
    // Close and reopen the log database around a maintenance command (the desktop is saved and
    // re-opened).
    void CloseLogDB();
    void ReopenLogDB();
    // The azimuth edit was left (or Enter typed): a valid number turns the rotor there.
    void RotorEditExit();
    // The internet-status button; state as InternetState (1 connected).
    void SetInternetState(int state);

    QMdiArea *MdiArea() const { return m_mdiArea; }
    // Adds a window as an MDI child and shows it.
    void AddMdiChild(QWidget *form);
    int MdiChildCount() const;
    QAction *MenuAction(const QString &name) const;
    QMenu *Menu(const QString &name) const;
    QLabel *StatusLine() const { return m_statusLine; }
    QLabel *SecondStatusLine() const { return m_secondStatusLine; }
    QWidget *RotorPanel() const { return m_rotorPanel; }
    QLineEdit *RotorEdit() const { return m_rotorEdit; }

signals:
    // The deferred start-up has opened the databases and released the splash screen.
    void Started();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // A delivered file the program folder lacks and could not get (a full disk), and why; the start
    // ends naming it before any database is made.
    QString m_missingDeliveredFile;
    QString m_missingDeliveredCause;
    bool m_databasesOpened = false;

    void buildToolPanel();
    void buildStatusPanels();
    void FormCreate();
    void DeferredStart();
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    // The child in front, while the main window is the window the operator works in, is told it is the
    // active one (and the child before it that it is no longer); without one, no capabilities apply.
    void FollowActiveChild();

    QMdiArea *m_mdiArea = nullptr;
    TDeskTopINI *m_desktopIni = nullptr;
    QLabel *m_statusLine = nullptr;
    QLabel *m_secondStatusLine = nullptr;
    QWidget *m_rotorPanel = nullptr;
    QLineEdit *m_rotorEdit = nullptr;
    QPushButton *m_printBtn = nullptr;
    QPushButton *m_internetBtn = nullptr;
    QPushButton *m_callbookBtn = nullptr;
    int m_rotorDragOffset = -1; // while the rotor panel is dragged
    // The child last told it is the active one; a step it takes meanwhile (a box it shows) is followed
    // once the step is over.
    QPointer<QWidget> m_toldActive;
    bool m_toldHere = false;
    bool m_following = false;
    bool m_followAgain = false;
    bool m_closed = false;
};

// The main window while it exists.
TMainForm *MainForm();
// Shows a window in the main window's MDI area, or free when there is no main window (tests, tools).
void ShowAsMdiChild(QWidget *form);
// Takes a window out of the MDI area into a window of its own (free), or back into the area: it stays
// where it stands on the screen, at its size and in its state. A window not shown yet is shown so,
// at the place it was given.
void SetFreeWindow(QWidget *form, bool free);

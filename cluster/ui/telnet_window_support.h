#pragma once

// What the telnet and IRC windows share: the settings section of their positions and fonts, finding
// a connection by its name, the status-bar texts, asking the operator for a line, and the spot the
// QSO entry window proposes.

#include "core/base/help_topics.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QBoxLayout;
class QLabel;
class QWidget;
class TTerminalPane;
class TServerConnection;
class TIRCServer;
struct TIRCChannel;

// The section of the windows' positions, fonts and switches.
inline const QString kTelnetFormsSection = QStringLiteral("TelnetForms");
inline const QString kTelnetHelpTopic = QString::fromUtf8(tnk::help::TelnetSupport);

// The open connection of that name; none while the controller does not exist (it is not made here).
TServerConnection *FindServerConnection(const QString &name);
TIRCServer *FindIRCConnection(const QString &name);
// The joined channel of that connection; none when either is missing.
const TIRCChannel *FindJoinedChannel(const QString &serverName, const QString &channelName);

// Whether the last internet check said "not connected", and what the status bars show then.
bool InternetReportedDown();
QString InternetDownText();
// " (host :port)" unless the text holds the host already (the port only when not 0).
QString HostPart(const TServerConnection &c, const QString &text);
// The status-bar text of a terminal window (state: the line code of a state, -1 none).
QString ServerStatusText(const QString &text, int state, const TServerConnection *c);

// What the operator typed, as one line: line breaks and CTCP delimiters taken out.
QString TypedLine(const QString &text);

// A modal box asking for one line; false when cancelled.
bool AskLine(QWidget *parent, const QString &objectName, const QString &title, const QString &prompt,
             QString &text);
// The font dialog starting from the control's font; on OK the font is applied and stored under the key
// of [TelnetForms]. False when cancelled.
bool ChooseAndStoreFont(QWidget *control, const QString &key);
// The font dialog for the focused pane of the window, stored under its key; without a focused pane a
// note where to place the cursor.
void ChangeFocusedPaneFont(QWidget *window, const std::function<QString(const TTerminalPane *)> &key);
// The font stored under the key, applied to the control (nothing when none is stored).
void LoadStoredFont(QWidget *control, const QString &key);

// Closes a window, with its frame inside the main window.
void CloseWindowFrame(QWidget *window);

// The spot "<kHz> <call>" the QSO entry window proposes (the rig's frequency, else its frequency field,
// "," as "."); the fallback without a QSO window.
QString DXSpotProposal(const QString &fallback);

// Asks for the spot to send, proposing DXSpotProposal(fallback); the spot as one line, false when
// cancelled.
bool AskDXSpot(QWidget *parent, const QString &fallback, QString &spot);

// The window's status bar with its one text panel, added at the end of the layout, and the help page of
// the telnet windows as the window's help keyword.
QLabel *AddStatusPanel(QWidget *window, QBoxLayout *layout);
void AddTelnetHelpKey(QWidget *window);

// A short beep as a wave file.
QByteArray TalkBeepWave();

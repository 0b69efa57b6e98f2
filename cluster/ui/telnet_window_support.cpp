#include "cluster/ui/telnet_window_support.h"

#include "cluster/irc_server.h"
#include "cluster/tcp_controller.h"
#include "cluster/ui/terminal_pane.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/outside/internet_status.h"
#include "core/widgets/base_forms.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/window_pos.h"
#include "qso/ui/qso_edit.h"

#include <QBoxLayout>
#include <QDataStream>
#include <QFontDialog>
#include <QIODevice>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

#include <cmath>

TServerConnection *FindServerConnection(const QString &name)
{
    if (name.isEmpty() || !TCPControllerExists())
        return nullptr;
    return GetTCPConnectionControler(SettingsIni()).Servers.FindByName(name);
}

TIRCServer *FindIRCConnection(const QString &name)
{
    return qobject_cast<TIRCServer *>(FindServerConnection(name));
}

const TIRCChannel *FindJoinedChannel(const QString &serverName, const QString &channelName)
{
    const TIRCServer *c = FindIRCConnection(serverName);
    return c && !channelName.isEmpty() ? c->IRCClient()->FindChannel(channelName) : nullptr;
}

bool InternetReportedDown()
{
    return InternetStatus().State.load() == 2;
}

QString InternetDownText()
{
    return QStringLiteral("Internet ") + TranslateText(QStringLiteral("Disconnected"));
}

QString HostPart(const TServerConnection &c, const QString &text)
{
    const QString host = c.ClientHost();
    if (text.contains(host))
        return QString();
    QString part = QStringLiteral(" (") + host;
    if (c.ClientPort() != 0)
        part += QStringLiteral(" :") + QString::number(c.ClientPort());
    return part + QLatin1Char(')');
}

QString ServerStatusText(const QString &text, int state, const TServerConnection *c)
{
    if (InternetReportedDown())
        return InternetDownText();
    QString s = text.isEmpty() ? QString() : text + QLatin1Char(' ');
    if (!c)
        return s;
    if (c->IsConnected()) {
        s += TranslateText(QStringLiteral("Connected"));
        if (state == 1)
            s = TranslateText(QStringLiteral("Connecting"));
        else if (state == 3)
            s = TranslateText(QStringLiteral("Disconnecting"));
    } else {
        s += TranslateText(QStringLiteral("Disconnected"));
    }
    s += HostPart(*c, s);
    if (!c->LastErrorText.isEmpty()) {
        QString error = TranslateText(c->LastErrorText);
        if (const qsizetype lf = error.indexOf(u'\n'); lf >= 0)
            error[lf] = u' ';
        if (const qsizetype cr = error.indexOf(u'\r'); cr >= 0)
            error[cr] = u' ';
        s += QStringLiteral(" / ") + error;
    }
    if (c->LastErrorCode != 0)
        s += QLatin1Char(' ') + TranslateText(QStringLiteral("RACBErrorCode")) + QLatin1Char(' ') +
             QString::number(c->LastErrorCode);
    return s;
}

QString TypedLine(const QString &text)
{
    QString line = text;
    line.remove(QChar(1)).remove(u'\r').remove(u'\n');
    return line;
}

bool AskLine(QWidget *parent, const QString &objectName, const QString &title, const QString &prompt,
             QString &text)
{
    QInputDialog box(parent);
    box.setObjectName(objectName);
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(text);
    if (ExecModalDialog(box) != QDialog::Accepted)
        return false;
    text = box.textValue();
    return true;
}

bool ChooseAndStoreFont(QWidget *control, const QString &key)
{
    QFontDialog dialog(control->font(), control->window());
    dialog.setObjectName(QStringLiteral("PaneFontDialog"));
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return false;
    control->setFont(dialog.selectedFont());
    SettingsIni().WriteString(kTelnetFormsSection, key, FontToString(control));
    return true;
}

void ChangeFocusedPaneFont(QWidget *window, const std::function<QString(const TTerminalPane *)> &key)
{
    if (auto *pane = qobject_cast<TTerminalPane *>(window->focusWidget()))
        ChooseAndStoreFont(pane, key(pane));
    else
        ShowInfoMessage(
            TranslateText(QStringLiteral("To change the font, please place the cursor where the messages are "
                                         "displayed")),
            window);
}

void LoadStoredFont(QWidget *control, const QString &key)
{
    const QString text = SettingsIni().ReadString(kTelnetFormsSection, key);
    if (!text.isEmpty())
        FontFromString(text, control);
}

void CloseWindowFrame(QWidget *window)
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        frame->close();
    else
        window->close();
}

QString DXSpotProposal(const QString &fallback)
{
    TQSOEdit *qso = QSOEditWindow();
    if (!qso)
        return fallback;
    QString frequency;
    const qint32 hz = qso->Entry().TakeRigFrequency();
    if (hz > 0) {
        frequency = QString::number(hz / 1000.0, 'f', 1);
    } else if (const auto *qrg = qso->findChild<QLineEdit *>(QStringLiteral("LQRGEdit"))) {
        frequency = qrg->text().trimmed();
        if (const qsizetype comma = frequency.indexOf(u','); comma >= 0)
            frequency[comma] = u'.';
    }
    const auto *call = qso->findChild<QLineEdit *>(QStringLiteral("LCallEdit"));
    return frequency + QLatin1Char(' ') + (call ? call->text().trimmed() : QString());
}

bool AskDXSpot(QWidget *parent, const QString &fallback, QString &spot)
{
    spot = DXSpotProposal(fallback);
    if (!AskLine(parent, QStringLiteral("SendDXBox"), TranslateText(QStringLiteral("Send DX-Spot")),
                 TranslateText(QStringLiteral("Spot (<frequency> <dxcall> [info]): ")), spot))
        return false;
    spot = TypedLine(spot);
    return true;
}

QLabel *AddStatusPanel(QWidget *window, QBoxLayout *layout)
{
    auto *bar = new QStatusBar(window);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    auto *status = new QLabel(bar);
    status->setObjectName(QStringLiteral("StatusPanel"));
    status->setTextFormat(Qt::PlainText); // server and error texts are not markup
    bar->addWidget(status, 1);
    layout->addWidget(bar);
    return status;
}

void AddTelnetHelpKey(QWidget *window)
{
    SetWindowHelpKeyword(window, kTelnetHelpTopic);
}

QByteArray TalkBeepWave()
{
    constexpr quint32 rate = 8000;
    constexpr int samples = rate / 8; // an eighth of a second
    QByteArray wave;
    QDataStream out(&wave, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataSize = samples * 2;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataSize);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataSize;
    for (int i = 0; i < samples; ++i)
        out << qint16(8000 * std::sin(2 * M_PI * 1000 * i / rate));
    return wave;
}

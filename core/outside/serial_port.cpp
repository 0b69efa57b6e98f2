#include "core/outside/serial_port.h"

#include "core/base/dialog_hooks.h"
#include "core/base/logging.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "platform/files/whole_file.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSerialPort>
#include <QThread>
#include <algorithm>
#include <poll.h>
#include <termios.h>

bool &SerialErrorReported()
{
    static bool reported = false;
    return reported;
}

namespace {

bool portNotAvailable(int code)
{
    return code == SerialErrorInvalidHandle || code == SerialErrorNotOpen || code == SerialErrorNoPortNumber;
}

} // namespace

QString ComPortDevice(TTNKINI &ini, int comNumber)
{
    if (comNumber < 1)
        return QString();
    const QString configured =
        ini.ReadString(QStringLiteral("ComPorts"), QStringLiteral("COM%1").arg(comNumber)).trimmed();
    if (configured.isEmpty())
        return QStringLiteral("/dev/ttyS%1").arg(comNumber - 1);
    static const QRegularExpression serial(
        QStringLiteral("^/dev/(tty[A-Za-z0-9]+|pts/\\d+|serial/[^\\0]+)$"));
    if (!serial.match(configured).hasMatch() || configured.contains(QLatin1String("/../")))
        return QString();
    return configured;
}

TTKComBase::TTKComBase(TTNKINI &ini, const QString &section, QObject *parent)
    : QObject(parent), m_ini(ini), m_port(std::make_unique<QSerialPort>()), m_section(section.left(40))
{
    connect(m_port.get(), &QSerialPort::readyRead, this, [this] {
        m_readFailures = 0;
        emit DataAvailable(int(m_port->bytesAvailable()));
    });
    connect(m_port.get(), &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { readFailed(int(error)); });
}

TTKComBase::~TTKComBase()
{
    if (m_tracing && !DumpTrace())
        qCWarning(lcCoreOutside) << "port trace not written:" << m_traceFile;
    if (m_port->isOpen())
        m_port->close();
}

void TTKComBase::LoadSettings()
{
    if (m_section.isEmpty())
        return;
    TTNKINI &ini = m_ini;
    const QString &s = m_section;
    ForceDTROff = ini.ReadBool(s, QStringLiteral("ForceDTRoff"));
    ForceRTSOff = ini.ReadBool(s, QStringLiteral("ForceRTSoff"));
    TComPortSettings &p = m_settings;
    p.ComNumber = ini.ReadInteger(s, QStringLiteral("ComPort"), p.ComNumber);
    p.BaudRate = ini.ReadInteger(s, QStringLiteral("BaudRate"), p.BaudRate);
    p.Parity = ini.ReadInteger(s, QStringLiteral("Parity"), p.Parity);
    p.DataBits = ini.ReadInteger(s, QStringLiteral("DataBits"), p.DataBits);
    p.StopBits = ini.ReadInteger(s, QStringLiteral("StopBits"), p.StopBits);
    p.XOn = ini.ReadInteger(s, QStringLiteral("XOn"), p.XOn);
    p.XOff = ini.ReadInteger(s, QStringLiteral("XOff"), p.XOff);
    p.HWDtrDsr = ini.ReadBool(s, QStringLiteral("HWDTRRTS"));
    p.HWRtsCts = ini.ReadBool(s, QStringLiteral("HWRTSCTS"));
    p.SWTransmit = ini.ReadBool(s, QStringLiteral("TKComSWXMIT"));
    p.SWReceive = ini.ReadBool(s, QStringLiteral("TKComSWRCV"));
}

void TTKComBase::SaveSettings()
{
    if (m_section.isEmpty())
        return;
    TTNKINI &ini = m_ini;
    const QString &s = m_section;
    const TComPortSettings &p = m_settings;
    ini.WriteBool(s, QStringLiteral("ForceDTRoff"), ForceDTROff);
    ini.WriteBool(s, QStringLiteral("ForceRTSoff"), ForceRTSOff);
    ini.WriteInteger(s, QStringLiteral("ComPort"), p.ComNumber);
    ini.WriteInteger(s, QStringLiteral("BaudRate"), p.BaudRate);
    ini.WriteInteger(s, QStringLiteral("Parity"), p.Parity);
    ini.WriteInteger(s, QStringLiteral("DataBits"), p.DataBits);
    ini.WriteInteger(s, QStringLiteral("StopBits"), p.StopBits);
    ini.WriteInteger(s, QStringLiteral("XOn"), p.XOn);
    ini.WriteInteger(s, QStringLiteral("XOff"), p.XOff);
    ini.WriteBool(s, QStringLiteral("HWDTRRTS"), p.HWDtrDsr);
    ini.WriteBool(s, QStringLiteral("HWRTSCTS"), p.HWRtsCts);
    ini.WriteBool(s, QStringLiteral("TKComSWXMIT"), p.SWTransmit);
    ini.WriteBool(s, QStringLiteral("TKComSWRCV"), p.SWReceive);
}

TComPortSettingsEditor &ComPortSettingsEditor()
{
    static TComPortSettingsEditor editor;
    return editor;
}

bool TTKComBase::EditSettings()
{
    if (!ComPortSettingsEditor())
        return false;
    try {
        LoadSettings();
    } catch (const std::exception &e) {
        // The dialog then starts from the settings in memory; saving writes them anew.
        qCWarning(lcCoreOutside) << "port settings not read:" << e.what();
    }
    TComPortSettings edited = m_settings;
    bool dtrOff = ForceDTROff;
    bool rtsOff = ForceRTSOff;
    if (!ComPortSettingsEditor()(edited, dtrOff, rtsOff))
        return false;
    const bool wasOpen = IsOpen();
    Close();
    m_settings = edited;
    ForceDTROff = dtrOff;
    ForceRTSOff = rtsOff;
    SaveSettings();
    if (wasOpen)
        Open();
    return true;
}

int TTKComBase::errorCode() const
{
    switch (m_port->error()) {
    case QSerialPort::NoError:
        return 0;
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::PermissionError:
        return SerialErrorInvalidHandle;
    case QSerialPort::OpenError:
    case QSerialPort::NotOpenError:
        return SerialErrorNotOpen;
    default:
        return SerialErrorBase - int(m_port->error());
    }
}

bool TTKComBase::applyLineSettings()
{
    const TComPortSettings &p = m_settings;
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                   QSerialPort::SpaceParity};
    const auto parity = p.Parity >= 0 && p.Parity <= 4 ? parities[p.Parity] : QSerialPort::NoParity;
    const auto dataBits = static_cast<QSerialPort::DataBits>(std::clamp(p.DataBits, 5, 8));
    const auto stopBits = p.StopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
    if (!m_port->setBaudRate(p.BaudRate) || !m_port->setParity(parity) || !m_port->setDataBits(dataBits) ||
        !m_port->setStopBits(stopBits) ||
        !m_port->setFlowControl(p.HWRtsCts ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl))
        return false;
    // Software flow control one way only and the XOn/XOff characters are beyond the serial layer.
    termios tio{};
    const int fd = int(m_port->handle());
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0)
        return false;
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    if (p.SWTransmit)
        tio.c_iflag |= IXON;
    if (p.SWReceive)
        tio.c_iflag |= IXOFF;
    tio.c_cc[VSTART] = cc_t(p.XOn);
    tio.c_cc[VSTOP] = cc_t(p.XOff);
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

void TTKComBase::Open(bool offerDialog)
{
    Close();
    LoadSettings();
    for (;;) {
        const QString device = ComPortDevice(m_ini, m_settings.ComNumber);
        int code = SerialErrorNoPortNumber;
        if (!device.isEmpty()) {
            m_port->setPortName(device);
            m_port->clearError();
            if (m_port->open(QIODevice::ReadWrite)) {
                ++m_openings;
                m_readFailures = 0;
                m_vanishing = false;
                if (applyLineSettings()) {
                    if (ForceDTROff)
                        m_port->setDataTerminalReady(false);
                    if (ForceRTSOff)
                        m_port->setRequestToSend(false);
                    return;
                }
                code =
                    errorCode() ? errorCode() : SerialErrorBase - int(QSerialPort::UnsupportedOperationError);
                m_port->close();
            } else {
                code = errorCode();
            }
        }
        if (portNotAvailable(code)) {
            if (!offerDialog || !EditSettings())
                return;
            continue;
        }
        ReportError(code);
        m_errorCount = 7;
        return;
    }
}

void TTKComBase::Close()
{
    if (m_port->isOpen())
        m_port->close();
    m_errorReported = false;
}

void TTKComBase::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

bool TTKComBase::IsOpen() const
{
    return m_port->isOpen();
}

bool TTKComBase::hungUp() const
{
    const int fd = int(m_port->handle());
    if (fd < 0)
        return true;
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void TTKComBase::readFailed(int serialPortError)
{
    const auto error = QSerialPort::SerialPortError(serialPortError);
    if ((error != QSerialPort::ReadError && error != QSerialPort::ResourceError) || !m_port->isOpen() ||
        m_vanishing)
        return;
    // A gone device wakes the reader on every turn of the event loop and gives nothing. A live line
    // may wake it once for input flushed in between, and shows no hang-up.
    if (error == QSerialPort::ReadError && !hungUp() && ++m_readFailures < 3)
        return;
    m_vanishing = true;
    // Closed from the event loop: the port's reader is still running this notice.
    const int opening = m_openings;
    QMetaObject::invokeMethod(
        this,
        [this, opening] {
            if (!m_port->isOpen() || m_openings != opening)
                return;
            qCInfo(lcCoreOutside) << "serial device gone:" << m_port->portName();
            Close();
            m_vanishing = false;
            emit Vanished();
        },
        Qt::QueuedConnection);
}

bool TTKComBase::IsFailed() const
{
    return !IsOpen() || m_errorCount > 5;
}

void TTKComBase::serialFailure(int code, bool reading)
{
    if (portNotAvailable(code)) {
        m_lastFailed = true;
        return;
    }
    ++m_errorCount;
    if (m_errorCount > 5) {
        ReportError(code);
        m_lastFailed = !reading;
    } else {
        m_lastFailed = true;
    }
}

bool TTKComBase::PutString(const QByteArray &text)
{
    if (!IsOpen()) {
        m_lastFailed = true;
        return false;
    }
    m_port->clearError();
    auto send = [this](const QByteArray &bytes) {
        traceBytes('T', bytes);
        if (m_port->write(bytes) != bytes.size())
            return false;
        // time for the bytes at the line's speed, with room for a slow device
        const int ms = 1000 + int(qint64(bytes.size()) * 11000 / std::max(m_settings.BaudRate, 1));
        while (m_port->bytesToWrite() > 0) {
            if (!m_port->waitForBytesWritten(ms))
                return false;
        }
        return m_port->error() == QSerialPort::NoError;
    };
    bool ok = true;
    if (CharDelay < 1) {
        ok = send(text);
    } else {
        for (qsizetype i = 0; ok && i < text.size(); ++i) {
            ok = send(text.mid(i, 1));
            if (ok)
                QThread::msleep(ulong(CharDelay));
        }
    }
    if (ok) {
        m_errorCount = 0;
        m_errorReported = false;
        m_lastFailed = false;
        return true;
    }
    int code = errorCode();
    if (code == 0)
        code = SerialErrorBase - int(QSerialPort::TimeoutError);
    if (m_port->isOpen())
        m_port->clear(QSerialPort::Output);
    serialFailure(code, false);
    m_lastFailed = true;
    return false;
}

char TTKComBase::GetChar()
{
    m_lastFailed = false;
    if (!IsOpen())
        return ' ';
    m_port->clearError();
    char c = ' ';
    if (m_port->getChar(&c)) {
        traceBytes('R', QByteArray(1, c));
        m_errorCount = 0;
        m_errorReported = false;
        return c;
    }
    const int code = errorCode();
    if (code == 0) {
        // nothing received: not a fault of the line
        m_lastFailed = true;
        return ' ';
    }
    serialFailure(code, true);
    return ' ';
}

bool TTKComBase::CharReady() const
{
    return IsOpen() && m_port->bytesAvailable() > 0;
}

void TTKComBase::FlushInBuffer()
{
    if (IsOpen())
        m_port->clear(QSerialPort::Input);
}

void TTKComBase::ReportError(int code)
{
    if (m_errorReported)
        return;
    const QString text = code >= 1 && code <= 8 ? QStringLiteral("Line Error") : m_port->errorString();
    TMessageBoxRequest box;
    box.icon = TMsgBox::Critical;
    box.text = FormatPattern(TranslateText(QStringLiteral("COMPORTERROR")),
                             {QString::number(code), text, QString::number(m_settings.ComNumber)});
    box.buttons = TMsgBox::Ok;
    ShowMessageBox(nullptr, box);
    if (m_port->isOpen())
        m_port->close();
    SerialErrorReported() = true;
    m_errorReported = true;
}

void TTKComBase::SetTrace(bool on, const QString &fileName, int maxEntries)
{
    if (!on) {
        if (m_tracing && !DumpTrace())
            qCWarning(lcCoreOutside) << "port trace not written:" << m_traceFile;
        m_tracing = false;
        m_trace.clear();
        return;
    }
    m_tracing = true;
    if (!fileName.isEmpty())
        m_traceFile = fileName;
    m_traceMax = std::max(maxEntries, 1);
}

void TTKComBase::traceBytes(char direction, const QByteArray &bytes)
{
    if (!m_tracing)
        return;
    for (char b : bytes) {
        m_trace += direction;
        m_trace += b;
    }
    const qsizetype over = m_trace.size() - 2 * qsizetype(m_traceMax);
    if (over > 0)
        m_trace.remove(0, over);
}

bool TTKComBase::DumpTrace()
{
    if (m_traceFile.isEmpty())
        return false;
    // One line per run of one direction, at most 16 bytes a line.
    QByteArray text;
    char direction = 0;
    int inLine = 0;
    for (qsizetype i = 0; i + 1 < m_trace.size(); i += 2) {
        if (m_trace[i] != direction || inLine == 16) {
            if (direction)
                text += '\n';
            direction = m_trace[i];
            text += direction == 'T' ? "Sent:" : "Recv:";
            inLine = 0;
        }
        text += ' ' + QByteArray(1, m_trace[i + 1]).toHex().toUpper();
        ++inLine;
    }
    if (direction)
        text += '\n';
    return tnk::files::WriteFileWhole(ProgramDir() + m_traceFile, text);
}

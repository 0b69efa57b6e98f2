#include "core/serial_port.h"

#include "core/dialog_hooks.h"
#include "core/general_utilities.h"
#include "core/settings_file.h"
#include "core/translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSerialPort>
#include <QThread>
#include <algorithm>
#include <termios.h>

bool SerialErrorReported = false;

namespace {

const int kBaudRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

bool portNotAvailable(int code)
{
    return code == SerialErrorInvalidHandle || code == SerialErrorNotOpen || code == SerialErrorNoPortNumber;
}

} // namespace

QString ComPortDevice(int comNumber)
{
    if (comNumber < 1)
        return QString();
    const QString configured =
        SettingsIni()
            .ReadString(QStringLiteral("ComPorts"), QStringLiteral("COM%1").arg(comNumber))
            .trimmed();
    if (configured.isEmpty())
        return QStringLiteral("/dev/ttyS%1").arg(comNumber - 1);
    static const QRegularExpression serial(
        QStringLiteral("^/dev/(tty[A-Za-z0-9]+|pts/\\d+|serial/[^\\0]+)$"));
    if (!serial.match(configured).hasMatch() || configured.contains(QLatin1String("/../")))
        return QString();
    return configured;
}

TTKComBase::TTKComBase(const QString &section, QObject *parent)
    : QObject(parent), m_port(std::make_unique<QSerialPort>()), m_section(section.left(40))
{
    connect(m_port.get(), &QSerialPort::readyRead, this,
            [this] { emit DataAvailable(int(m_port->bytesAvailable())); });
}

TTKComBase::~TTKComBase()
{
    if (m_port->isOpen())
        m_port->close();
}

void TTKComBase::LoadSettings()
{
    if (m_section.isEmpty())
        return;
    TTNKINI &ini = SettingsIni();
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
    TTNKINI &ini = SettingsIni();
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

bool TTKComBase::EditSettings()
{
    TComPortDialog dialog;
    try {
        LoadSettings();
    } catch (...) {
    }
    dialog.SetValues(m_settings, ForceDTROff, ForceRTSOff);
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return false;
    const bool wasOpen = IsOpen();
    Close();
    dialog.GetValues(m_settings, ForceDTROff, ForceRTSOff);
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

void TTKComBase::Open()
{
    Close();
    LoadSettings();
    for (;;) {
        const QString device = ComPortDevice(m_settings.ComNumber);
        int code = SerialErrorNoPortNumber;
        if (!device.isEmpty()) {
            m_port->setPortName(device);
            m_port->clearError();
            if (m_port->open(QIODevice::ReadWrite)) {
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
            if (!EditSettings())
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
    box.icon = QMessageBox::Critical;
    box.text = FormatPattern(TranslateText(QStringLiteral("COMPORTERROR")),
                             {QString::number(code), text, QString::number(m_settings.ComNumber)});
    box.buttons = QMessageBox::Ok;
    ShowMessageBox(nullptr, box);
    if (m_port->isOpen())
        m_port->close();
    SerialErrorReported = true;
    m_errorReported = true;
}

// ---------------------------------------------------------------------------

TComPortDialog::TComPortDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TComPortDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Serial port")));
    auto *form = new QFormLayout(this);
    auto combo = [&](const char *name, const QString &label) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        form->addRow(label, c);
        return c;
    };
    auto check = [&](const char *name, const QString &label) {
        auto *c = new QCheckBox(label, this);
        c->setObjectName(QLatin1String(name));
        form->addRow(c);
        return c;
    };
    m_port = combo("PortCombo", TranslateText(QStringLiteral("Port")));
    for (int i = 1; i <= 32; ++i)
        m_port->addItem(QStringLiteral("Direct to COM%1").arg(i), i);
    m_baud = combo("BaudCombo", TranslateText(QStringLiteral("Baud")));
    for (int b : kBaudRates)
        m_baud->addItem(QString::number(b), b);
    m_parity = combo("ParityCombo", TranslateText(QStringLiteral("Parity")));
    m_parity->addItems({QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"),
                        QStringLiteral("Mark"), QStringLiteral("Space")});
    m_dataBits = combo("DataBitsCombo", TranslateText(QStringLiteral("Data bits")));
    for (int d : {8, 7, 6, 5})
        m_dataBits->addItem(QString::number(d), d);
    m_stopBits = combo("StopBitsCombo", TranslateText(QStringLiteral("Stop bits")));
    for (int s : {1, 2})
        m_stopBits->addItem(QString::number(s), s);
    m_dtrDsr = check("DtrDsrCheck", QStringLiteral("DTR/DSR"));
    m_dtrOff = check("DtrForceOffCheck", TranslateText(QStringLiteral("Force Off")));
    m_rtsCts = check("RtsCtsCheck", QStringLiteral("RTS/CTS"));
    m_rtsOff = check("RtsForceOffCheck", TranslateText(QStringLiteral("Force Off")));
    m_swTransmit = check("SwTransmitCheck", TranslateText(QStringLiteral("Software transmit")));
    m_swReceive = check("SwReceiveCheck", TranslateText(QStringLiteral("Software receive")));
    m_xon = new QLineEdit(this);
    m_xon->setObjectName(QStringLiteral("XOnEdit"));
    form->addRow(QStringLiteral("XOn"), m_xon);
    m_xoff = new QLineEdit(this);
    m_xoff->setObjectName(QStringLiteral("XOffEdit"));
    form->addRow(QStringLiteral("XOff"), m_xoff);
    // forcing a line low and using it for flow control exclude each other
    auto exclusive = [](QCheckBox *a, QCheckBox *b) {
        QObject::connect(a, &QCheckBox::toggled, b, [b](bool on) {
            if (on)
                b->setChecked(false);
        });
    };
    exclusive(m_dtrOff, m_dtrDsr);
    exclusive(m_dtrDsr, m_dtrOff);
    exclusive(m_rtsOff, m_rtsCts);
    exclusive(m_rtsCts, m_rtsOff);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void TComPortDialog::SetValues(const TComPortSettings &s, bool forceDtrOff, bool forceRtsOff)
{
    auto select = [](QComboBox *c, int value) {
        int i = c->findData(value);
        if (i < 0) {
            c->addItem(QString::number(value), value);
            i = c->count() - 1;
        }
        c->setCurrentIndex(i);
    };
    if (m_port->findData(s.ComNumber) < 0 && s.ComNumber > 0)
        m_port->addItem(QStringLiteral("Direct to COM%1").arg(s.ComNumber), s.ComNumber);
    select(m_port, s.ComNumber);
    select(m_baud, s.BaudRate);
    m_parity->setCurrentIndex(std::clamp(s.Parity, 0, 4));
    select(m_dataBits, s.DataBits);
    select(m_stopBits, s.StopBits);
    m_dtrDsr->setChecked(s.HWDtrDsr);
    m_rtsCts->setChecked(s.HWRtsCts);
    m_swTransmit->setChecked(s.SWTransmit);
    m_swReceive->setChecked(s.SWReceive);
    m_xon->setText(QString::number(s.XOn));
    m_xoff->setText(QString::number(s.XOff));
    m_dtrOff->setChecked(forceDtrOff);
    m_rtsOff->setChecked(forceRtsOff);
}

void TComPortDialog::GetValues(TComPortSettings &s, bool &forceDtrOff, bool &forceRtsOff) const
{
    s.ComNumber = m_port->currentData().toInt();
    s.BaudRate = m_baud->currentData().toInt();
    s.Parity = m_parity->currentIndex();
    s.DataBits = m_dataBits->currentData().toInt();
    s.StopBits = m_stopBits->currentData().toInt();
    s.HWDtrDsr = m_dtrDsr->isChecked();
    s.HWRtsCts = m_rtsCts->isChecked();
    s.SWTransmit = m_swTransmit->isChecked();
    s.SWReceive = m_swReceive->isChecked();
    bool ok = false;
    if (const int v = m_xon->text().trimmed().toInt(&ok); ok)
        s.XOn = v;
    if (const int v = m_xoff->text().trimmed().toInt(&ok); ok)
        s.XOff = v;
    forceDtrOff = m_dtrOff->isChecked();
    forceRtsOff = m_rtsOff->isChecked();
}

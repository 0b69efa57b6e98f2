#include "station/kenwood_driver.h"

#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/text_fields.h"
#include "core/outside/serial_port.h"
#include "station/station_time.h"

#include <cmath>

namespace {

const QString kTransceiver = QStringLiteral("Transceiver");

const char *const kAnswerNames[] = {
    "AI", "AN", "AT", "CK", "DI", "DN", "DS", "DT", "FA", "FB", "FC", "FL", "FN", "FR", "FT", "HD", "ID",
    "IF", "LK", "LO", "MC", "MD", "MR", "MS", "MW", "MX", "OS", "PB", "PS", "PT", "RC", "RD", "RU", "RM",
    "RT", "RX", "TX", "SB", "SC", "SH", "SL", "SM", "SP", "ST", "TN", "TO", "UP", "VB", "VR", "XT"};
enum Answer { FA = 9, FB = 10, FC = 11, ID = 17, IF = 18, MD = 22 };

bool allDigits(const QString &text)
{
    for (QChar c : text)
        if (!c.isDigit())
            return false;
    return !text.isEmpty();
}

QString grouped(const QString &digits)
{
    return digits.mid(0, 5) + QLatin1Char('.') + digits.mid(5, 3) + QLatin1Char('.') + digits.mid(8, 3);
}

} // namespace

TTXKenwood::TTXKenwood(QObject *parent) : TTKTransComControl(QStringLiteral("TX-Kenwood"), parent)
{
    Port().Settings().BaudRate = 4800;
    connect(&Port(), &TTKComBase::DataAvailable, this, [this] { receiveData(); });
    Port().LoadSettings();
    ModeList = QStringLiteral("LSB,USB,CW,FM,AM,FSK,CW-R,Tune,FSK-R");
    LogModeList = QStringLiteral("SSB,SSB,CW,FM,AM,FSK,CW,Tune,FSK");
    LastStatusRequest = 0;
    ModelID.clear();
    AINeeded = true;
    int delay = SettingsIni().ReadInteger(kTransceiver, QStringLiteral("Polldelay"), 0);
    if (delay <= 0)
        delay = 10;
    PollSeconds = delay;
    TickInterval = delay * 100;
    PollTimer = -1;
    LastAnswer = StationTime().Now();
    if (AutoStart)
        EnsureStarted();
    if (Option == QLatin1String("13")) {
        ModelID = QStringLiteral("013");
        registerPoll();
    }
}

TTXKenwood::~TTXKenwood()
{
    StationTime().Remove(m_deferredIF);
    StationTime().Remove(PollTimer);
}

bool TTXKenwood::IsConnected()
{
    return Port().IsOpen();
}

void TTXKenwood::StopLink()
{
    TTKTransComControl::StopLink();
    m_pending = nullptr;
}

void TTXKenwood::registerPoll()
{
    if (PollTimer < 0)
        PollTimer = StationTime().Add([this] { PollTick(); }, TickInterval);
}

// ---------------------------------------------------------------------------
// Sending

void TTXKenwood::SendText(QString command)
{
    if (!EnsureStarted())
        return;
    QChar argument = QLatin1Char('1');
    if (!Option.isEmpty() && QStringLiteral("123").contains(Option[0]))
        argument = Option[0];
    if (AINeeded) {
        if (ModelID == QLatin1String("019"))
            argument = QLatin1Char('0');
        AINeeded = false;
        if (ModelID != QLatin1String("013")) {
            if (!Port().PutString(QByteArray("AI") + char(argument.unicode()) + ';')) {
                StopLink();
                return;
            }
        }
    }
    if (!command.endsWith(QLatin1Char(';')))
        command += QLatin1Char(';');
    if (!Port().PutString(command.toLatin1()))
        StopLink();
}

void TTXKenwood::StatusRequest(Operation operation)
{
    const qint64 now = StationTime().Now();
    const qint64 age = now - LastAnswer;
    const qint64 requestAge = now - LastStatusRequest;
    if (LastAnswer == 0 || (age > 5000 && requestAge > 60000)) {
        const bool renewAI = requestAge > 60000;
        if (ModelID.isEmpty()) {
            m_pending = nullptr;
            SendText(QStringLiteral("ID;"));
            // The rig needs a moment after "ID;"; the status request follows from a one-shot
            // instead of holding up the program.
            LastStatusRequest = now;
            if (m_deferredIF < 0) {
                m_deferredIF = StationTime().AddOneShot(
                    [this, operation, renewAI] {
                        m_deferredIF = -1;
                        deferredStatus(operation, renewAI);
                    },
                    200);
            }
            return;
        }
        deferredStatus(operation, renewAI);
        return;
    }
    if (!ModelID.isEmpty()) {
        m_pending = nullptr;
        if (operation)
            (this->*operation)();
        return;
    }
    SendText(QStringLiteral("ID;"));
}

void TTXKenwood::deferredStatus(Operation operation, bool renewAI)
{
    if (renewAI)
        AINeeded = true;
    m_pending = operation;
    SendText(QStringLiteral("IF;"));
    LastStatusRequest = StationTime().Now();
}

void TTXKenwood::sendFrequency()
{
    m_pending = nullptr;
    const QString f = PadLeftWith(QString::number(std::llround(QRG)), QLatin1Char('0'), 11);
    if (!PendingMode.isEmpty()) {
        ModeText = PendingMode;
        PendingMode.clear();
    }
    const int index = ModeIndex(ModeList, ModeText);
    const QString digit = index >= 1 && index <= 9 ? QString::number(index) : QStringLiteral("0");
    const QString m = QStringLiteral("MD") + digit + QLatin1Char(';');
    if (VFOChar == QLatin1Char('2')) {
        SendText(QStringLiteral("MW00") + MemoryChannel + f + digit + QLatin1Char('0') + LastIF.mid(33, 4) +
                 QLatin1Char(';'));
        return;
    }
    // Without a status that names the VFO, VFO A takes the frequency.
    const QString command = VFOChar == QLatin1Char('1') ? QStringLiteral("FB") : QStringLiteral("FA");
    SendText(command + f + QLatin1Char(';') + m);
}

void TTXKenwood::sendMode()
{
    m_pending = nullptr;
    const int index = ModeIndex(ModeList, PendingMode);
    ModeText = PendingMode;
    PendingMode.clear();
    SendText(QStringLiteral("MD%1;").arg(index >= 1 && index <= 9 ? index : 0));
}

// ---------------------------------------------------------------------------
// Receiving

void TTXKenwood::receiveData()
{
    while (Port().CharReady()) {
        const char c = Port().GetChar();
        if (Port().LastFailed()) {
            StopLink();
            return;
        }
        Receive(c);
    }
}

void TTXKenwood::Receive(char c)
{
    if (c == ';') {
        RxBuffer += QLatin1Char(';');
        parseAnswer();
        RxBuffer.clear();
        return;
    }
    if (RxBuffer.size() >= 254)
        return;
    if (quint8(c) < 32)
        RxBuffer += QLatin1Char('$');
    else if (c == ' ')
        RxBuffer += QLatin1Char('.');
    else
        RxBuffer += QChar(quint8(c));
}

int TTXKenwood::AnswerCode(const QString &answer)
{
    const QString name = answer.left(2);
    for (int i = 0; i < int(std::size(kAnswerNames)); ++i)
        if (name == QLatin1String(kAnswerNames[i]))
            return i + 1;
    return 51;
}

void TTXKenwood::parseAnswer()
{
    const QString &a = RxBuffer; // ends with ';'
    const int length = int(a.size()) - 1;
    const int code = AnswerCode(a);
    bool changed = false;
    // Answers shorter than the positions read are cut, and change nothing.
    switch (code) {
    case FA:
    case FB:
    case FC:
        if (length < 13 || !allDigits(a.mid(2, 11)))
            return;
        QRGText = a.mid(2, 11);
        QRGDisplay = grouped(QRGText);
        changed = true;
        break;
    case ID:
        if (length < 5)
            return;
        AINeeded = true;
        ModelID = a.mid(2, 3);
        if (ModelID == QLatin1String("013") || ModelID == QLatin1String("019"))
            registerPoll();
        break;
    case IF:
        if (length < 37 || !allDigits(a.mid(2, 11)) || !a[29].isDigit())
            return;
        LastIF = a;
        VFOChar = a[30];
        ModeChar = a[29];
        ModeText = ModeListItem(ModeChar, ModeList);
        QRGText = a.mid(2, 11);
        QRGDisplay = grouped(QRGText);
        MemoryChannel = a.mid(26, 2);
        changed = true;
        break;
    case MD:
        if (length < 3 || !a[2].isDigit())
            return;
        ModeChar = a[2];
        ModeText = ModeListItem(ModeChar, ModeList);
        changed = true;
        break;
    default:
        break;
    }
    LastAnswer = StationTime().Now();
    if (changed)
        ReportChange();
    if (m_pending) {
        const Operation operation = m_pending;
        m_pending = nullptr;
        (this->*operation)();
    }
}

// ---------------------------------------------------------------------------

void TTXKenwood::PollTick()
{
    const qint64 now = StationTime().Now();
    const bool stale = LastAnswer != 0 && now - LastAnswer > 5000;
    if (!stale || now - LastPoll > qint64(PollSeconds) * 1000) {
        LastPoll = now;
        SendText(QStringLiteral("IF;"));
    }
}

QString TTXKenwood::GetQRGText()
{
    if (!EnsureStarted())
        return QString();
    StatusRequest(nullptr);
    return QRGDisplay;
}

qint32 TTXKenwood::GetQRG()
{
    if (!EnsureStarted())
        return 0;
    StatusRequest(nullptr);
    return StrToIntLoose(QRGText);
}

void TTXKenwood::SetQRG(qint32 hz)
{
    QRG = hz;
    StatusRequest(&TTXKenwood::sendFrequency);
}

void TTXKenwood::SetQRGText(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char('\'')).remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    bool ok = false;
    const double value = plain.trimmed().toDouble(&ok);
    if (ok)
        SetQRG(qint32(std::llround(value)));
}

QString TTXKenwood::GetModeText()
{
    if (!EnsureStarted())
        return QString();
    StatusRequest(nullptr);
    return ModeText;
}

void TTXKenwood::SetMode(const QString &mode)
{
    PendingMode = mode.left(20);
    StatusRequest(&TTXKenwood::sendMode);
}

QString TTXKenwood::GetLogMode()
{
    if (!EnsureStarted() || LastIF.size() < 30)
        return QString();
    return ModeListItem(LastIF[29], LogModeList);
}

void TTXKenwood::TuneToSpot(qint32 hz, const QString &call, const QString &comment)
{
    Q_UNUSED(call);
    Q_UNUSED(comment);
    const QString mode = BandPlanModeOf(hz);
    if (!mode.isEmpty())
        PendingMode = mode;
    SetQRG(hz);
}

bool TTXKenwood::Start()
{
    if (ComStopped())
        return false;
    Starting = true;
    try {
        if (OpenPort()) {
            Started = true;
            AINeeded = true;
            StatusRequest(nullptr);
        }
    } catch (...) {
        Started = false;
        Starting = false;
        throw;
    }
    Starting = false;
    return false;
}

void TTXKenwood::SaveSettings()
{
    Port().SaveSettings();
}

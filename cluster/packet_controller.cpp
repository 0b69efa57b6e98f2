#include "cluster/packet_controller.h"

#include "cluster/logging.h"
#include "cluster/spot_list.h"
#include "core/base/dialog_hooks.h"
#include "core/base/product_name.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/translate.h"
#include "core/outside/dde_link.h"

#include <QFileInfo>

using namespace tnk::dde;

namespace {

std::unique_ptr<TAPacketControler> &current()
{
    static std::unique_ptr<TAPacketControler> c;
    return c;
}

QString readPacket(const TTNKINI &ini, const QString &key, int cut = 80)
{
    return ini.ReadString(kPacketSection, key).left(cut);
}

void writePacketType(TTNKINI &ini, const QString &type)
{
    ini.WriteString(kPacketSection, QStringLiteral("Packet_Type"), type);
}

void showNoConnection()
{
    ShowErrorMessage(TranslateText(QStringLiteral("NOPACKETCON")));
}

} // namespace

// ---------------------------------------------------------------------------

TAPacketControler::TAPacketControler(TTNKINI &ini, QObject *owner) : QObject(owner), m_ini(ini)
{
    NrOfLines = m_ini.ReadInteger(kPacketSection, QStringLiteral("Nr_of_Lines"), 0);
    ListReady = InitPKList(NrOfLines);
}

TAPacketControler::~TAPacketControler() = default;

void TAPacketControler::SendFrame(QChar, const QString &) {}

TPkLine *TAPacketControler::ReceiveText(const QString &text)
{
    TPKList *list = GetPKList(m_ini);
    return list ? list->ProcessBlock(text) : nullptr;
}

TAPacketControler *CurrentPacketController()
{
    return current().get();
}

void SetCurrentPacketController(std::unique_ptr<TAPacketControler> controller)
{
    // the old one goes first, so that it leaves the names and sockets it holds
    current().reset();
    current() = std::move(controller);
}

void FreeCurrentPacketController()
{
    current().reset();
}

bool SettingsFileExists(const TTNKINI &ini)
{
    return QFileInfo::exists(ini.GetFileName());
}

// ---------------------------------------------------------------------------
// DDE client link

TTKDDEClient::TTKDDEClient(TTNKINI &ini, QObject *owner)
    : TAPacketControler(ini, owner), m_item(std::make_unique<TDdeClientItem>())
{
    NewConversation();
}

TTKDDEClient::~TTKDDEClient()
{
    m_item.reset();
    m_conv.reset();
}

void TTKDDEClient::NewConversation()
{
    m_conv = std::make_unique<TDdeClientConv>();
    m_conv->ManualConnect = true;
    connect(m_conv.get(), &TDdeClientConv::Closed, this, [this] { ConversationClosed(); });
    m_item->SetConversation(m_conv.get());
}

void TTKDDEClient::SetINISection(const QString &name)
{
    TAPacketControler::SetINISection(name);
    LoadDDENames();
}

void TTKDDEClient::LoadDDENames()
{
    TDDELinkNames names{DDEService, DDETopic, DDEItem};
    QString path;
    names.Load(m_ini, INISection, &path);
    DDEService = names.Service;
    DDETopic = names.Topic;
    DDEItem = names.Item;
    if (!path.isEmpty())
        SetServiceName(path);
}

QString TTKDDEClient::GetServiceName() const
{
    const QString app = m_conv ? m_conv->ServiceApplication : QString();
    return app.isEmpty() ? QString() : ForceFileExt(app, QStringLiteral("EXE"));
}

void TTKDDEClient::SetServiceName(const QString &path)
{
    int dot = 0;
    m_conv->ServiceApplication = HasFileExt(path, dot) ? path.left(dot - 1) : path;
    if (!INISection.isEmpty() && SettingsFileExists(m_ini))
        m_ini.WriteString(INISection, QStringLiteral("Prog_Path"), path);
}

bool TTKDDEClient::Connect()
{
    if (Started)
        return true;
    m_conv->ManualConnect = true;
    LoadDDENames();
    m_item->SetConversation(m_conv.get());
    m_item->SetItemName(DDEItem);
    disconnect(m_item.get(), &TDdeClientItem::Changed, this, nullptr);
    connect(m_item.get(), &TDdeClientItem::Changed, this, [this] { DataChanged(); });
    bool ok = false;
    for (int attempt = 0; attempt < 2 && !ok; ++attempt)
        ok = m_conv->SetLink(DDEService, DDETopic) && m_conv->OpenLink();
    m_item->SetItemName(DDEItem);
    Started = ok;
    return ok;
}

void TTKDDEClient::Disconnect()
{
    m_conv->CloseLink();
    SaveSettings();
    Started = false;
}

void TTKDDEClient::SaveSettings()
{
    TDDELinkNames{DDEService, DDETopic, DDEItem}.Save(m_ini, INISection);
}

void TTKDDEClient::DataChanged()
{
    if (m_item->Lines.isEmpty())
        return;
    if (OnDataChange)
        OnDataChange(this, m_item->Lines);
    Started = true;
}

bool TTKDDEClient::ExecuteMacro(const QString &text, bool wait)
{
    return m_conv->ExecuteMacro(text.left(255), wait);
}

bool TTKDDEClient::ExecuteMacroLines(const QStringList &lines, bool wait)
{
    return m_conv->ExecuteMacroLines(lines, wait);
}

bool TTKDDEClient::PokeData(const QString &text)
{
    return m_conv->PokeData(DDEItem, text.left(255));
}

// ---------------------------------------------------------------------------
// Generic DDE packet program

TDDEWINGeneric::TDDEWINGeneric(TTNKINI &ini, QObject *owner) : TTKDDEClient(ini, owner)
{
    m_conv->FormatChars = true;
    OnDataChange = [this](TTKDDEClient *, const QStringList &lines) { GenericDataChanged(lines); };
}

TDDEWINGeneric::~TDDEWINGeneric()
{
    if (FallbackConversation() == m_conv.get())
        SetFallbackConversation(nullptr);
}

bool TDDEWINGeneric::InitPacket()
{
    m_conv->ManualConnect = true;
    DDETopic = readPacket(m_ini, QStringLiteral("Packet-Topic"));
    DDEService = readPacket(m_ini, QStringLiteral("Packet-Server"));
    DDEItem = readPacket(m_ini, QStringLiteral("Packet-Item"));
    const QString prog = readPacket(m_ini, QStringLiteral("Generic_Packet_Prog"));
    if (!prog.isEmpty())
        SetServiceName(prog);
    return Connect();
}

void TDDEWINGeneric::ProcessQueue()
{
    for (const QString &line : std::as_const(m_queue)) {
        try {
            ReceiveText(line);
        } catch (const std::exception &e) {
            qCWarning(lcCluster) << "DDE line dropped:" << e.what();
        }
    }
}

void TDDEWINGeneric::GenericDataChanged(const QStringList &lines)
{
    m_queue += lines;
    if (m_busy)
        return; // the running handler takes these lines too
    m_busy = true;
    // the program repeated its last update
    if (!m_queue.isEmpty() && m_queue.first() != LastFirstLine) {
        LastFirstLine = m_queue.first().left(255);
        ProcessQueue();
    }
    m_busy = false;
    m_queue.clear();
}

bool StartGenericDDE(TTNKINI &ini)
{
    if (!CurrentPacketController() ||
        CurrentPacketController()->metaObject() != &TDDEWINGeneric::staticMetaObject)
        SetCurrentPacketController(std::make_unique<TDDEWINGeneric>(ini));
    TAPacketControler *c = CurrentPacketController();
    bool ok = c && c->ListReady;
    if (ok) {
        ok = c->InitPacket();
        if (!ok)
            showNoConnection();
    }
    writePacketType(ini, QStringLiteral("Generic"));
    return ok;
}

// ---------------------------------------------------------------------------
// WinPack

TDDEWINPC::~TDDEWINPC()
{
    if (FallbackConversation() == m_conv.get())
        SetFallbackConversation(nullptr);
}

bool TDDEWINPC::InitPacket()
{
    OnDataChange = [this](TTKDDEClient *, const QStringList &lines) { DDEDataChanged(lines); };
    m_conv->ManualConnect = true;
    SetFallbackConversation(m_conv.get());
    DDEService = QStringLiteral("Packet");
    DDETopic = QStringLiteral("WinpDDE");
    DDEItem = QStringLiteral("labDDE2");
    const QString prog = readPacket(m_ini, QStringLiteral("WINPacket_Program"));
    if (!prog.isEmpty())
        SetServiceName(prog);
    return Connect();
}

void TDDEWINPC::DDEDataChanged(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    const QString marker = lines.first().left(1);
    // the first character marks the update; WinPack repeats an update with the same mark
    if (marker == LastFirstLine)
        return;
    LastFirstLine = marker;
    m_queue.append(lines.first().mid(1, 254));
    m_queue += lines.mid(1);
    if (m_busy)
        return;
    m_busy = true;
    ProcessQueue();
    m_busy = false;
    m_queue.clear();
}

bool TDDEWINPC::StartPACKET(TTNKINI &ini)
{
    if (!CurrentPacketController() || CurrentPacketController()->metaObject() != &TDDEWINPC::staticMetaObject)
        SetCurrentPacketController(std::make_unique<TDDEWINPC>(ini));
    TAPacketControler *c = CurrentPacketController();
    bool ok = c->ListReady;
    if (ok) {
        ok = c->InitPacket();
        if (!ok)
            showNoConnection();
    }
    writePacketType(ini, QStringLiteral("WinPack"));
    return ok;
}

// ---------------------------------------------------------------------------
// WinPR

TDDEWINPR::TDDEWINPR(TTNKINI &ini, QObject *owner) : TDDEWINGeneric(ini, owner)
{
    InitPacket();
    Channels = readPacket(m_ini, QStringLiteral("WINPR-CH"), 20);
    const QString prog = readPacket(m_ini, QStringLiteral("WinPR_Program"), 255);
    if (!prog.isEmpty())
        SetServiceName(prog);
}

TDDEWINPR::~TDDEWINPR()
{
    m_conv->CloseLink();
    m_serverItem.reset();
    m_serverConv.reset();
}

bool TDDEWINPR::InitPacket()
{
    SetAppServerName(ProductName());
    m_serverItem.reset();
    m_serverConv = std::make_unique<TDdeServerConv>(AppServer(), QStringLiteral("TNKPACKET"));
    m_serverItem = std::make_unique<TDdeServerItem>(*m_serverConv, QStringLiteral("PACKET"));
    connect(m_serverItem.get(), &TDdeServerItem::PokeData, this,
            [this] { ProcessWinPRLines(m_serverItem->Lines); });
    const QString app = m_conv->ServiceApplication;
    NewConversation();
    m_conv->ServiceApplication = app;
    return true;
}

QString TDDEWINPR::ChannelFlag(int n) const
{
    if (n < 0 || n > 10 || Channels.size() < n + 1)
        return QStringLiteral("0");
    return Channels.mid(n, 1);
}

bool TDDEWINPR::SendChannelCommand(int n, const QString &command)
{
    const QString shortForm = QString::number(n);
    const QString twoDigits = PadLeftWith(shortForm, u'0', 2);
    // the platform starts no program, so the folder of WinPR is not needed here
    bool open = false;
    if (m_conv->SetLink(QStringLiteral("WINPR"), QStringLiteral("CHANNEL") + shortForm))
        for (int attempt = 0; attempt < 2 && !open; ++attempt)
            open = m_conv->OpenLink();
    if (!open)
        return false;
    return ExecuteMacro(twoDigits + QLatin1Char(' ') + command + QLatin1Char(' ') + ProductName(), false);
}

bool TDDEWINPR::ConnectChannels()
{
    bool any = false, flagged = false;
    for (int n = 0; n <= 10; ++n) {
        if (ChannelFlag(n) != QLatin1String("1"))
            continue;
        flagged = true;
        SendChannelCommand(n, QStringLiteral("DDDE"));
        any = SendChannelCommand(n, QStringLiteral("CDDE")) || any;
    }
    if (!flagged) {
        SendChannelCommand(0, QStringLiteral("DDDE"));
        any = SendChannelCommand(0, QStringLiteral("CDDE"));
    }
    return any;
}

void TDDEWINPR::Disconnect()
{
    for (int n = 0; n <= 10; ++n)
        if (ChannelFlag(n) == QLatin1String("1"))
            SendChannelCommand(n, QStringLiteral("DDDE"));
}

void TDDEWINPR::ProcessWinPRLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    const QString tag = lines.first().mid(3, 4);
    if (tag != QLatin1String("INFO") && tag != QLatin1String("MONI"))
        return;
    ReceiveText(lines.first().mid(8));
    for (qsizetype i = 1; i < lines.size(); ++i)
        ReceiveText(lines[i]);
}

bool StartWinPR(TTNKINI &ini)
{
    if (!CurrentPacketController() || CurrentPacketController()->metaObject() != &TDDEWINPR::staticMetaObject)
        SetCurrentPacketController(std::make_unique<TDDEWINPR>(ini));
    auto *c = static_cast<TDDEWINPR *>(CurrentPacketController());
    if (!c->ListReady)
        return false;
    const QString prog = readPacket(ini, QStringLiteral("WinPR_Program"), 255);
    if (!prog.isEmpty())
        c->SetServiceName(prog);
    const bool ok = c->ConnectChannels();
    if (!ok)
        showNoConnection();
    writePacketType(ini, QStringLiteral("WinPR"));
    return ok;
}

// ---------------------------------------------------------------------------
// Telnet program as DDE partner

TTKDDEServer::TTKDDEServer(TTNKINI &ini, QObject *owner) : TTKDDEClient(ini, owner)
{
    InitPacket();
}

TTKDDEServer::~TTKDDEServer()
{
    try {
        m_ini.WriteString(kPacketSection, QStringLiteral("Topic"), DDETopic);
    } catch (const std::exception &e) {
        qCWarning(lcCluster) << "DX-Telnet topic not kept:" << e.what();
    }
    if (FallbackConversation() == m_conv.get())
        SetFallbackConversation(nullptr);
}

bool TTKDDEServer::InitPacket()
{
    SetAppServerName(ProductName());
    m_serverItem.reset();
    m_serverConv = std::make_unique<TDdeServerConv>(AppServer(), QStringLiteral("TNKPACKET"));
    m_serverItem = std::make_unique<TDdeServerItem>(*m_serverConv, QStringLiteral("PACKET"));
    connect(m_serverItem.get(), &TDdeServerItem::PokeData, this, [this] { PokeReceived(); });
    m_conv->ManualConnect = true;
    SetFallbackConversation(m_conv.get());
    DDETopic = readPacket(m_ini, QStringLiteral("Topic"));
    if (DDETopic.isEmpty())
        DDETopic = QStringLiteral("WEB:1");
    DDEService = QStringLiteral("DXTELNET");
    DDEItem = QStringLiteral("Textin");
    return Connect();
}

void TTKDDEServer::PokeReceived()
{
    if (TPKList *list = GetPKList(m_ini))
        list->ProcessBlock(m_serverItem->Text());
}

void StartDDEServer(TTNKINI &ini)
{
    if (!CurrentPacketController() ||
        CurrentPacketController()->metaObject() != &TTKDDEServer::staticMetaObject)
        SetCurrentPacketController(std::make_unique<TTKDDEServer>(ini));
    if (CurrentPacketController()->ListReady)
        writePacketType(ini, QStringLiteral("DX-Telnet"));
}

TTKDDEServer *GetDDEServerControl()
{
    return qobject_cast<TTKDDEServer *>(CurrentPacketController());
}

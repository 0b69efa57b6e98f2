/*
 * Exchanges QSO data with an external PSK program over DDE and lets a rig controller work through
 * the same link. A change in a DDE item runs through the client's ItemChanged and Forward to
 * PSKFieldSink, together with the item's tag as field code. In the other direction, call and name
 * are poked into items, while frequency and mode go out as macros on a second conversation. The
 * process holds one client, and GetPSKClient destroys it when PSKProgramName has changed, so the
 * rig controller fetches the client on each use instead of keeping a pointer.
 */
#include "station/psk_clients.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/outside/dde_link.h"
#include "platform/dde/dde.h"
#include "station/logging.h"
#include "station/program_rigs.h"
#include "station/station_time.h"

#include <QPointer>
#include <cmath>

using tnk::dde::TDdeClientConv;
using tnk::dde::TDdeClientItem;

namespace {

std::unique_ptr<TPSKClient> &clientCell()
{
    static std::unique_ptr<TPSKClient> client;
    return client;
}

bool isOn(const QString &text)
{
    return text.trimmed().compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
}

double toNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

} // namespace

std::function<void(const QString &text, int code)> &PSKFieldSink()
{
    static std::function<void(const QString &, int)> sink;
    return sink;
}

// ---------------------------------------------------------------------------

TPSKClient::TPSKClient(TTNKINI &ini, const TProgramValues &values, QObject *parent)
    : QObject(parent), m_ini(ini), m_values(values), m_conv(std::make_unique<TDdeClientConv>())
{
    m_conv->ManualConnect = false;
}

TPSKClient::~TPSKClient()
{
    // The items are deleted in the destructor body because m_conv, to which they are bound, is
    // destroyed only after it.
    qDeleteAll(m_items);
    m_items.clear();
}

void TPSKClient::Disconnect()
{
    m_conv->CloseLink();
}

bool TPSKClient::CheckConnected()
{
    // A program started here is not waited for: Connect returns false after the launch, and a
    // later call has to make the link.
    return m_conv->IsOpen() || Connect(true);
}

TDdeClientItem *TPSKClient::AddItem(TDdeClientConv &conv, const QString &name, int tag, bool handler)
{
    auto *item = new TDdeClientItem;
    // The field code travels with the item as a dynamic property, which Tag reads back.
    item->setProperty("tag", tag);
    item->SetConversation(&conv);
    item->SetItemName(name);
    // Without a handler the item can still be found and read by name, but its changes are not
    // reported.
    if (handler)
        connect(item, &TDdeClientItem::Changed, this, [this, item] { ItemChanged(item); });
    m_items.append(item);
    return item;
}

int TPSKClient::Tag(const TDdeClientItem *item)
{
    // A missing item gives 0, so callers may pass the result of Item unchecked.
    return item ? item->property("tag").toInt() : 0;
}

TDdeClientItem *TPSKClient::Item(const QString &name) const
{
    // The first match in order of adding wins. MixW has two items named "Command", and this finds
    // the one with tag 21, not the one with tag 31.
    for (TDdeClientItem *item : m_items)
        if (item->ItemName().compare(name, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

QString TPSKClient::ItemText(const QString &name) const
{
    const TDdeClientItem *item = Item(name);
    return item ? item->Text() : QString();
}

void TPSKClient::Poke(TDdeClientConv &conv, const QString &item, const QString &text)
{
    // A closed link is passed over silently; the warning below is only for a poke that failed on
    // an open one.
    if (!conv.IsOpen())
        return;
    if (conv.PokeData(item, text))
        return;
    TMessageBoxRequest box;
    box.icon = TMsgBox::Warning;
    box.text = FormatPattern(TranslateText(QStringLiteral("Poke failed for %s data = %s")), {item, text});
    box.buttons = TMsgBox::Ok;
    ShowMessageBox(nullptr, box);
}

void TPSKClient::Forward(const QString &text, int tag)
{
    if (PSKFieldSink())
        PSKFieldSink()(text, tag);
}

QString TPSKClient::ProgramOf(const QString &section) const
{
    return m_ini.ReadString(section, QStringLiteral("PogramPath"));
}

void TPSKClient::StartProgram(const QString &path)
{
    const qint64 now = StationTime().Now();
    // An empty path means that nothing is to be started. After a start at 50000, a call at 59999
    // is refused and one at 60000 goes through.
    if (path.isEmpty() || (m_programStarted != 0 && now - m_programStarted < 10000))
        return;
    // Noted before the launch, so a failed start also holds back the next try.
    m_programStarted = now;
    const QString error = StartOutsideProgram(path);
    if (!error.isEmpty())
        qCWarning(lcStation) << "PSK program not started:" << path << error;
}

// ---------------------------------------------------------------------------
// HamScope

THamScopeClient::THamScopeClient(TTNKINI &ini, const TProgramValues &values, QObject *parent)
    : TPSKClient(ini, values, parent)
{
    struct Field {
        const char *name;
        int tag;
        bool handler;
    };
    // "call" and "name" are the items written by SendCall and SendName and have no handler; what
    // the program reports comes in through "call_c" and "name_c".
    static const Field fields[] = {
        {"call", 1, false},      {"call_c", 2, true},   {"name", 3, false},      {"name_c", 4, true},
        {"QTH", 5, true},        {"rst_sent", 6, true}, {"rst_sent_c", 7, true}, {"rst_rcv", 8, true},
        {"Comment", 9, true},    {"ITUZ", 10, true},    {"CQZ", 11, true},       {"Grid", 12, true},
        {"County", 13, true},    {"City", 14, true},    {"State", 15, true},     {"Country", 16, true},
        {"Continent", 17, true}, {"seq_rcv", 18, true}, {"radio", 19, true},     {"log_it", 29, true},
        {"clear", 22, true},     {"mode", 23, true},
    };
    for (const Field &f : fields)
        AddItem(*m_conv, QString::fromLatin1(f.name), f.tag, f.handler);
}

bool THamScopeClient::Connect(bool startProgram)
{
    // Without startProgram the path stays empty, which also turns the StartProgram call below into
    // a no-op.
    const QString path = startProgram ? ProgramOf(QStringLiteral("HamScope")) : QString();
    // The conversation gets the path without extension, StartProgram the full one.
    m_conv->ServiceApplication = StripFileExt(path);
    if (!m_conv->SetLink(QStringLiteral("HamScope"), QStringLiteral("LogData")) || !m_conv->OpenLink()) {
        StartProgram(path);
        return false;
    }
    // Names are set again once the link is open. "County" becomes "county" here; Item ignores
    // case, so lookups find it either way.
    for (TDdeClientItem *item : m_items)
        item->SetItemName(Tag(item) == 13 ? QStringLiteral("county") : item->ItemName());
    return true;
}

void THamScopeClient::SendCall(const QString &call)
{
    // A single blank passes this test, which is how ItemChanged overwrites the call in the program
    // after logging or clearing.
    if (m_values.PSKExchange.SetCall && !call.isEmpty())
        Poke(*m_conv, QStringLiteral("call"), call);
}

void THamScopeClient::SendName(const QString &name)
{
    const TPSKExchange &x = m_values.PSKExchange;
    // The name goes out only when the call is sent as well.
    if (x.SetName && x.SetCall && !name.isEmpty())
        Poke(*m_conv, QStringLiteral("name"), name);
}

void THamScopeClient::ItemChanged(TDdeClientItem *item)
{
    const int tag = Tag(item);
    const QString text = item->Text();
    // Only ON acts. The OFF poked back may arrive as another change of this item and is then
    // dropped further down.
    if (tag == 22 && isOn(text)) {
        Forward(QStringLiteral("ON"), 22);
        Poke(*m_conv, QStringLiteral("clear"), QStringLiteral("OFF"));
        SendCall(QStringLiteral(" "));
        return;
    }
    if (tag == 29 && isOn(text)) {
        // Reset before the call is checked, so the flag goes off even when there is no call to
        // log.
        Poke(*m_conv, QStringLiteral("log_it"), QStringLiteral("OFF"));
        TDdeClientItem *call = Item(QStringLiteral("call_c"));
        if (!call || call->Text().trimmed().isEmpty())
            return;
        // The call goes first and is read before its lines are blanked in the next step.
        Forward(call->Text(), 2);
        call->Lines = QStringList{QStringLiteral(" ")};
        for (const char *name : {"name_c", "rst_sent_c", "radio", "mode"}) {
            const TDdeClientItem *field = Item(QString::fromLatin1(name));
            // Forwarded even when empty, unlike ordinary changes, so that an old value does not
            // stay in the entry.
            Forward(field ? field->Text() : QString(), Tag(field));
        }
        // Sent after the fields, so the sink already has them when the log signal arrives.
        Forward(QStringLiteral("ON"), 29);
        SendCall(QStringLiteral(" "));
        return;
    }
    if (tag == 29 || tag == 22)
        return; // the program switching its flag off again
    // An empty text is not passed on, but one made of blanks is, since nothing is trimmed here.
    if (!text.isEmpty())
        Forward(text, tag);
}

double THamScopeClient::GetFrequency()
{
    // Scales by 1000, so "14.070" gives 14070; an empty or unreadable item gives 0.
    return toNumber(ItemText(QStringLiteral("radio"))) * 1000.0;
}

QString THamScopeClient::GetModeText()
{
    return ItemText(QStringLiteral("mode"));
}

// ---------------------------------------------------------------------------
// MixW

TMixWClient::TMixWClient(TTNKINI &ini, const TProgramValues &values, QObject *parent)
    : TPSKClient(ini, values, parent), m_cat(std::make_unique<TDdeClientConv>())
{
    m_cat->ManualConnect = false;
    struct Field {
        const char *name;
        int tag;
    };
    // "Domain " carries a trailing blank until Connect trims the names on an open link.
    static const Field fields[] = {
        {"Call", 2},     {"Name", 4},     {"Qth", 5},        {"RstSnt", 7}, {"RstRcv", 8},
        {"Notes", 9},    {"ITU", 10},     {"WAZ", 11},       {"Loc", 12},   {"County", 13},
        {"Domain ", 15}, {"Country", 16}, {"Continent", 17}, {"Mhz", 19},   {"Command", 21},
        {"Mode", 23},    {"IOTA", 24},    {"Lat", 25},       {"Long", 26},  {"Manager", 28},
    };
    for (const Field &f : fields)
        AddItem(*m_conv, QString::fromLatin1(f.name), f.tag, true);
    // These two are bound to the second conversation but share m_items with the rest; Connect
    // tells them apart by tags 20 and 31.
    AddItem(*m_cat, QStringLiteral("Khz"), 20, true);
    AddItem(*m_cat, QStringLiteral("Command"), 31, true);
}

TMixWClient::~TMixWClient()
{
    // The items go before the conversations they are bound to.
    qDeleteAll(m_items);
    // The base destructor deletes the contents of m_items again, so the list must be empty by
    // then.
    m_items.clear();
}

bool TMixWClient::Connect(bool startProgram)
{
    const QString path = startProgram ? ProgramOf(QStringLiteral("MixW")) : QString();
    m_conv->ServiceApplication = StripFileExt(path);
    m_cat->ServiceApplication = m_conv->ServiceApplication;
    bool result = false;
    // This link alone decides the result and whether the program is started.
    if (m_conv->SetLink(QStringLiteral("MixW"), QStringLiteral("QSO")) && m_conv->OpenLink()) {
        for (TDdeClientItem *item : m_items)
            if (Tag(item) != 20 && Tag(item) != 31)
                item->SetItemName(item->ItemName().trimmed());
        result = true;
    } else {
        StartProgram(path);
    }
    // Tried whether or not the first link opened; a failure here does not change the result.
    if (m_cat->SetLink(QStringLiteral("MixW"), QStringLiteral("CAT")) && m_cat->OpenLink())
        if (TDdeClientItem *khz = Item(QStringLiteral("Khz")))
            khz->SetItemName(QStringLiteral("Khz"));
    return result;
}

void TMixWClient::Disconnect()
{
    m_cat->CloseLink();
    m_conv->CloseLink();
}

void TMixWClient::SetFrequency(const QString &kHz)
{
    // Opens the CAT link when needed but never starts the program. "14070" is sent as
    // "<ZFQ:14070>".
    if (m_cat->IsOpen() || m_cat->OpenLink())
        m_cat->ExecuteMacro(QStringLiteral("<ZFQ:") + kHz + QLatin1Char('>'), false);
}

void TMixWClient::SetMode(const QString &mode)
{
    if (m_cat->IsOpen() || m_cat->OpenLink())
        m_cat->ExecuteMacro(QStringLiteral("<MODE:") + mode + QLatin1Char('>'), false);
}

void TMixWClient::ItemChanged(TDdeClientItem *item)
{
    const int tag = Tag(item);
    const QString text = item->Text();
    if (tag == 21 && text.trimmed().compare(QLatin1String("Save"), Qt::CaseInsensitive) == 0) {
        // The program logs now: empty fields are told too, so that nothing of the last QSO stays.
        for (const char *name : {"RstSnt", "RstRcv", "Khz", "Mode", "Loc"}) {
            const TDdeClientItem *field = Item(QString::fromLatin1(name));
            if (field && field->Text().trimmed().isEmpty())
                Forward(field->Text(), Tag(field));
        }
    }
    // Runs after the loop above, so "Save" itself reaches the sink behind the empty fields.
    if (!text.isEmpty())
        Forward(text, tag);
    // Rig listeners are told of a new frequency or mode only while a TTXMIXW has claimed the link.
    if ((tag == 20 || tag == 23) && RigLink)
        emit TransControlNotices().Changed();
}

double TMixWClient::GetFrequency()
{
    return toNumber(ItemText(QStringLiteral("Khz")));
}

qint32 TMixWClient::GetQRG()
{
    // From kHz to Hz: "14070.15" gives 14070150. Rounding keeps a product just below a whole
    // number from losing 1 Hz.
    return qint32(std::llround(GetFrequency() * 1000.0));
}

QString TMixWClient::GetModeText()
{
    return ItemText(QStringLiteral("Mode"));
}

// ---------------------------------------------------------------------------

TPSKClient *ExistingPSKClient()
{
    return clientCell().get();
}

TPSKClient *GetPSKClient(TTNKINI &ini, const TProgramValues &values)
{
    std::unique_ptr<TPSKClient> &cell = clientCell();
    const QString wanted = PSKProgramName();
    // The old client is destroyed before the new one is made, which invalidates pointers callers
    // still hold. With a name that matches neither program, the result is nullptr.
    if (cell && cell->GetProgramName() != wanted)
        cell.reset();
    if (!cell) {
        if (wanted == QLatin1String("HamScope"))
            cell = std::make_unique<THamScopeClient>(ini, values);
        else if (wanted == QLatin1String("MixW"))
            cell = std::make_unique<TMixWClient>(ini, values);
    }
    return cell.get();
}

void FreePSKClient()
{
    clientCell().reset();
}

bool DetectPSKProgram(TTNKINI &ini, const TProgramValues &values)
{
    for (const QString &name : {QStringLiteral("HamScope"), QStringLiteral("MixW")}) {
        // Set first, because GetPSKClient chooses the class by this name.
        PSKProgramName() = name;
        // Connect(false) starts nothing, so only a running program can answer. Its client stays in
        // place, already linked.
        if (TPSKClient *client = GetPSKClient(ini, values); client && client->Connect(false))
            return true;
        FreePSKClient();
    }
    return false;
}

// ---------------------------------------------------------------------------
// The rig through the PSK program

TTXMIXW::TTXMIXW(TTNKINI &ini, const TProgramValues &values, QObject *parent)
    : TTKTransControl(ini, parent), m_values(values)
{
    ModeList = QStringLiteral("LSB,USB,AM,FM,CW,BPSK31,QPSK31,FSK31,RTTY,PACKET,PACTOR,AMTOR,MFSK,THROB,MT63,"
                              "HELL,FAX,SSTV");
}

TPSKClient *TTXMIXW::pskClient()
{
    return GetPSKClient(Ini(), m_values);
}

TTXMIXW::~TTXMIXW()
{
    // Reads the cell directly, since pskClient() could create a client just to switch its flag
    // off.
    if (TPSKClient *client = clientCell().get())
        client->RigLink = false;
}

bool TTXMIXW::Start()
{
    // The controller itself stays stopped: the QSO entry reads frequency and mode from the client.
    TPSKClient *client = pskClient();
    if (client && client->CheckConnected())
        client->RigLink = true;
    return false;
}

qint32 TTXMIXW::GetQRG()
{
    TPSKClient *client = pskClient();
    // Also 0 with HamScope, whose client does not override GetQRG.
    return client ? client->GetQRG() : 0;
}

QString TTXMIXW::GetQRGText()
{
    return QString::number(GetQRG());
}

void TTXMIXW::SetQRG(qint32 hz)
{
    // Integer division sends whole kHz: 14070150 becomes "14070".
    if (TPSKClient *client = pskClient())
        client->SetFrequency(QString::number(hz / 1000));
}

void TTXMIXW::SetQRGText(const QString &text)
{
    qint32 hz = 0;
    // Text that is no number leaves the rig as it is.
    if (ParseTypedHz(text, hz))
        SetQRG(hz);
}

QString TTXMIXW::GetModeText()
{
    TPSKClient *client = pskClient();
    return client ? client->GetModeText().left(20) : QString();
}

void TTXMIXW::SetMode(const QString &mode)
{
    if (TPSKClient *client = pskClient())
        client->SetMode(mode);
}

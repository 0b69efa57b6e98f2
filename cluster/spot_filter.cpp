/*
 * Keeps, for one window, the numbers of the spot list's lines that pass its filter, and starts the
 * cluster source named in the settings. New lines come in through AddNumber and stored ones
 * through Rebuild; both end in Accept, the one place that appends a number. Since numbers are kept
 * and not pointers, LineAt looks the line up anew and gives null once the spot list has dropped
 * it. Accept does not look for the number first, so a line passed twice stands twice.
 */
#include "cluster/spot_filter.h"

#include "cluster/agw_link.h"
#include "cluster/packet_controller.h"
#include "cluster/spot_list.h"
#include "cluster/spot_sound.h"
#include "cluster/web_spots.h"
#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"

// The settings are kept by reference and must outlive this object.
TPKLineNrList::TPKLineNrList(const TTNKINI &ini, int kind, int maxStatus, const QString &statIds,
                             const QString &modeChars, const QString &bandChars)
    : Kind(kind), BandChars(bandChars), ModeChars(modeChars), MaxStatus(maxStatus), m_ini(ini)
{
    Rebuild(statIds);
}

void TPKLineNrList::readStatIDs()
{
    m_statIds = StatIDs;
    m_allStats = StatIDs.trimmed().isEmpty();
    m_statIdList = TPkLine::StatIDList(StatIDs);
}

bool TPKLineNrList::Accept(TPkLine *line)
{
    if (!line || line->Kind != Kind)
        return false;
    // The id is compared as a character code: band id 3 passes when BandChars holds the character
    // with code 3.
    if (!BandChars.isEmpty() && !BandChars.contains(QChar(char16_t(line->BandID))))
        return false;
    if (!ModeChars.isEmpty() && !ModeChars.contains(QChar(char16_t(line->ModeID))))
        return false;
    if (StatIDs != m_statIds)
        readStatIDs();
    // Empty StatIDs asks for all statistics; text without a number, such as "abc", names none and
    // gives 4, so it passes only with MaxStatus 4 or more.
    const int best = m_allStats             ? line->GetBestStatus(std::vector<qint32>{})
                     : m_statIdList.empty() ? 4
                                            : line->GetBestStatus(m_statIdList);
    if (best > MaxStatus)
        return false;
    if (TPKList *list = GetPKList(m_ini)) {
        // Numbers below the first one held belong to dropped lines; they stand at the front
        // because numbers are appended in order.
        const qint32 first = list->GetFirstNumber(Kind);
        while (!m_numbers.isEmpty() && m_numbers.first() < first)
            m_numbers.removeFirst();
    }
    m_numbers.append(line->Number);
    PlaySpotSound(*line);
    return true;
}

bool TPKLineNrList::AddNumber(qint32 number)
{
    TPKList *list = GetPKList(m_ini);
    TPkLine *line = list ? list->FindLine(Kind, number) : nullptr;
    return line && Accept(line);
}

TPkLine *TPKLineNrList::LineAt(int index) const
{
    TPKList *list = GetPKList(m_ini);
    if (!list || index < 0 || index >= m_numbers.size())
        return nullptr;
    return list->FindLine(Kind, m_numbers[index]);
}

void TPKLineNrList::Rebuild(const QString &statIds)
{
    m_numbers.clear();
    StatIDs = statIds;
    TPKList *list = GetPKList(m_ini);
    if (!list)
        return;
    for (qint32 n = list->GetFirstNumber(Kind);; ++n) {
        TPkLine *line = list->FindLine(Kind, n);
        if (!line)
            break;
        Accept(line);
    }
}

bool StartDXClusterSource(TTNKINI &ini, const TProgramValues &values)
{
    QString type = ini.ReadString(QStringLiteral("Packet"), QStringLiteral("Packet_Type")).left(80);
    if (type.trimmed().isEmpty())
        type = QStringLiteral("None");
    const auto is = [&type](const char *name) {
        return type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    const auto kindIs = [](const QMetaObject &meta) {
        return CurrentPacketController() && CurrentPacketController()->metaObject() == &meta;
    };
    bool result = true;
    if (is("None")) {
        FreeCurrentPacketController();
    } else if (is("PKTENG")) {
        StartAGWController(ini);
        return true;
    } else if (is("Generic")) {
        // A running controller of another class is freed before the start; one of the same class
        // is kept.
        if (!kindIs(TDDEWINGeneric::staticMetaObject))
            FreeCurrentPacketController();
        if (!StartGenericDDE(ini))
            StartGenericDDE(ini);
    } else if (is("WinPR")) {
        if (!kindIs(TDDEWINPR::staticMetaObject))
            FreeCurrentPacketController();
        StartWinPR(ini);
    } else if (is("WinPack")) {
        if (!kindIs(TDDEWINPC::staticMetaObject))
            FreeCurrentPacketController();
        if (TDDEWINPC::StartPACKET(ini))
            TDDEWINPC::StartPACKET(ini);
    } else if (is("DX-Telnet")) {
        if (!kindIs(TTKDDEServer::staticMetaObject))
            FreeCurrentPacketController();
        StartDDEServer(ini);
    } else {
        result = false;
    }
    // The reader stands left of the || so that it starts even when result is already true; the
    // message comes only when both are false.
    result = StartInternetDXSpots(ini, values, false) || result;
    if (!result)
        ShowErrorMessage(TranslateText(
            QStringLiteral("No Packet-Program-Type selected, can not start DX-Cluster Function")));
    return result;
}

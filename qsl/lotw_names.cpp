// The log names its bands, modes, satellite modes and satellites its own way; LoTW takes only the names
// TrustedQSL lists. A name no rule translates is asked once and the answer kept in TNK_LOTW.INI.
#include "qsl/lotw_helper.h"
#include "qsl/lotw_records.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "qsl/logging.h"

#include <limits>

namespace {

// The band and mode sections hold LoTW name = log name, so both directions of the mapping share
// them. The propagation and satellite sections hold log name = LoTW name. Swapping key and value
// in one of the writes below would make the later lookup miss.
const QString kBandSection = QStringLiteral("BandConvTNKtoADIF");
const QString kModeSection = QStringLiteral("ModeConvTNKtoADIF");
const QString kPropSection = QStringLiteral("PropConvTNKtoADIF");
const QString kSatSection = QStringLiteral("SatNameConvTNKtoADIF");

bool Contains(const QStringList &list, const QString &value)
{
    return list.contains(value, Qt::CaseInsensitive);
}

} // namespace

// Puts one question through the hook and passes the answer on. For names the result may be empty
// or the unchanged value; the callers store neither as a translation.
QString TLOTWHelper::Ask(int kind, const QString &value, const QStringList &offered, const QString &note)
{
    const auto &hook = LotwQuestionHook();
    // Nothing is noted in m_unanswered here, so a hook set later still gets the question.
    if (!hook)
        return kind == 20 ? QString() : value;
    // A password question skips the memory below, because a retry for the same call sign must
    // reach the operator again.
    if (kind == 20)
        return hook(TLotwQuestion{kind, value, offered, note});
    // a name the operator left unmapped goes out (or is read) unchanged without asking at every QSO
    const QString asked = QString::number(kind) + QLatin1Char('=') + value.toUpper();
    if (m_unanswered.contains(asked))
        return value;
    const QString answer = hook(TLotwQuestion{kind, value, offered, note});
    // The kind is part of the remembered key: log mode "usb" left unmapped on the way out is kept
    // as "2=USB", which does not silence the question for that name under kind 1.
    if (answer.isEmpty() || answer == value)
        m_unanswered.insert(asked);
    return answer;
}

QString TLOTWHelper::IniMapEntry(const QString &section, const QString &key) const
{
    return m_ini->ReadString(section, key);
}

// Bands and modes try the library's own list, then the remembered map, then (bands only) the
// frequency, and last the operator; the first hit wins. A name nothing translates comes back
// unchanged.
QString TLOTWHelper::MapToLOTW(const QString &field, const QString &value)
{
    if (value.isEmpty())
        return value;
    const QString name = field.toUpper();
    if (name == QLatin1String("BAND") || name == QLatin1String("MODE")) {
        const bool band = name == QLatin1String("BAND");
        const QStringList &lotw = band ? LotwBands : LotwModes;
        QMap<QString, QString> &map = band ? BandMap : ModeMap;
        if (Contains(lotw, value))
            return value;
        const QString mapped = map.value(value.toUpper());
        // A remembered name counts only while the library lists it; otherwise the search goes on.
        if (!mapped.isEmpty() && Contains(lotw, mapped))
            return mapped;
        if (band) {
            TTKBand &bands = GetBandList();
            // The sum is taken in 64 bits, as two large 32-bit limits could overflow together.
            // Limits of 144000 and 146000 kHz give 145000, which fits the LoTW band whose record
            // spans it.
            const qint32 centre =
                qint32((qint64(bands.LowFreqOfName(value)) + bands.HighFreqOfName(value)) / 2);
            // A centre of 0 would match an empty record, whose limits are both 0.
            if (centre > 0)
                for (const QString &lotwBand : LotwBands) {
                    const TLotwBandRec rec = BandRecs.value(lotwBand);
                    if (rec.LowFreq <= centre && centre <= rec.HighFreq)
                        return lotwBand;
                }
        }
        const QString answer = Ask(band ? 4 : 2, value, lotw);
        if (answer.isEmpty() || answer == value)
            return value;
        // Answering SSB for the log's USB writes SSB=USB, the direction LOTWModeToModeID reads,
        // while the map gets USB to SSB, so the next QSO finds it without a question.
        m_ini->WriteString(band ? kBandSection : kModeSection, answer, value);
        map.insert(value.toUpper(), answer);
        return answer;
    }
    if (name == QLatin1String("PROP_MODE")) {
        if (Contains(LotwPropModes, value))
            return value;
        QString result = IniMapEntry(kPropSection, value);
        if (result.isEmpty()) {
            const QString answer = Ask(5, value, LotwPropModes);
            if (!answer.isEmpty() && answer != value) {
                m_ini->WriteString(kPropSection, value, answer);
                result = answer;
            }
        }
        return result.isEmpty() ? value : result;
    }
    if (name == QLatin1String("SAT_NAME")) {
        for (const QString &line : LotwSatellites)
            if (line.section(QLatin1Char('='), 0, 0).compare(value, Qt::CaseInsensitive) == 0)
                return value;
        QString result = IniMapEntry(kSatSection, value);
        if (result.isEmpty()) {
            const QString answer = Ask(6, value, LotwSatellites);
            if (!answer.isEmpty() && answer != value) {
                // The offered lines carry their description.
                result = answer.section(QLatin1Char('='), 0, 0);
                // Only the name is stored, so later lookups return the same text as this first
                // answer.
                m_ini->WriteString(kSatSection, value, result);
            }
        }
        return result.isEmpty() ? value : result;
    }
    return value;
}

// Tries the log's own names, then the frequencies of the library's band, then the stored
// translation, and asks the operator last.
qint32 TLOTWHelper::LOTWBandToBandID(const QString &name)
{
    TTKBand &bands = GetBandList();
    qint32 id = bands.BandIDOfName(name);
    if (id > 0)
        return id;
    if (BandRecs.contains(name.toUpper())) {
        const TLotwBandRec rec = BandRecs.value(name.toUpper());
        // The middle comes first as the best sign of the band; the edges help when the log's band
        // covers only part of LoTW's.
        for (const qint64 qrg : {rec.MidFreq, rec.LowFreq, rec.HighFreq}) {
            // the log keeps frequencies as a 32-bit kHz count
            if (qrg <= 0 || qrg > std::numeric_limits<qint32>::max())
                continue;
            id = bands.BandIDOfQRG(qint32(qrg));
            if (id > 0)
                return id;
        }
    }
    QString text = IniMapEntry(kBandSection, name);
    if (text.isEmpty()) {
        QStringList logBands;
        // A failed query costs only the list of offered names; the question is still put.
        try {
            tnk::jet::Query q = m_log.OpenQuery(QStringLiteral("select [band] from bands order by BandID"));
            while (q.next())
                logBands << q.value(0).toString().trimmed();
        } catch (const std::exception &e) {
            qCWarning(lcQsl) << "the log's bands:" << e.what();
        }
        text = Ask(3, name, logBands);
        if (!text.isEmpty() && text != name)
            m_ini->WriteString(kBandSection, name, text);
    }
    // If the operator left the name as it was, this repeats the first lookup, which found no ID.
    return bands.BandIDOfName(text);
}

// Works like the band lookup without the frequency step. A stored translation is used as it
// stands; only a missing one leads to a question.
qint32 TLOTWHelper::LOTWModeToModeID(const QString &name)
{
    TTKMode &modes = GetModeList();
    const qint32 id = modes.IDOfName(name);
    if (id > 0)
        return id;
    QString text = IniMapEntry(kModeSection, name);
    if (text.isEmpty()) {
        QStringList logModes;
        try {
            tnk::jet::Query q = m_log.OpenQuery(QStringLiteral("select [Mode] from modes order by ModeID"));
            while (q.next())
                logModes << q.value(0).toString().trimmed();
        } catch (const std::exception &e) {
            qCWarning(lcQsl) << "the log's modes:" << e.what();
        }
        text = Ask(1, name, logModes);
        if (!text.isEmpty() && text != name)
            m_ini->WriteString(kModeSection, name, text);
    }
    return modes.IDOfName(text);
}

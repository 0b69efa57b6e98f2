/*
 * Decodes fixed-layout records from byte arrays and finds calls in the special-country data
 * through an index file. Texts are stored as a length byte followed by the characters.
 * SpezCntryInfo opens data and index together or throws; Find then walks the index entries of a
 * country call, loads their records through ReadRecord and compares the full call. The last record
 * read stays in m_record and its number in m_found, where both the caller and the next search use
 * them.
 */
#include "convert/v3_files.h"

#include "convert/logging.h"
#include "core/base/exceptions.h"
#include "country/callsign_analyser.h"
#include "platform/jet/text_driver.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

// The length byte comes from the file and may be damaged, so the field's maximum and the bytes
// available limit it: a stored 200 in a field of 13 gives 13 characters. The outer max guards
// against a size of 0.
QByteArray PrefixedText(const uint8_t *bytes, int size, int maxLength)
{
    const int length = std::min({int(bytes[0]), maxLength, size - 1});
    return QByteArray(reinterpret_cast<const char *>(bytes) + 1, std::max(length, 0));
}

// Cuts after encoding, so the limit counts bytes. The field takes maxLength + 1 bytes, and those
// behind the text are left as they are; Set clears the record beforehand.
void SetPrefixedText(uint8_t *bytes, int maxLength, const QString &text)
{
    const QByteArray encoded = tnk::jet::encodeWindows1252(text).left(maxLength);
    bytes[0] = uint8_t(encoded.size());
    std::memcpy(bytes + 1, encoded.constData(), size_t(encoded.size()));
}

} // namespace

// Replaces the part behind the last dot, or appends the extension if there is none: "LOG.old" with
// "dat" gives "LOG.dat". When no such file exists in any case, the wanted name is returned, so it
// serves for creating files too.
QString WithExtension(const QString &fileName, const QString &extension)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    const QString wanted = stem + QLatin1Char('.') + extension;
    if (QFileInfo::exists(wanted))
        return wanted;
    // The old files come from a system that ignored case: TARNSPEZ.DXD is the file asked for as .DXd.
    const QFileInfo target(wanted);
    const QDir dir = target.dir();
    for (const QString &name : dir.entryList(QDir::Files)) {
        if (name.compare(target.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return wanted;
}

bool IsDeletedV3Record(const TV3LogRecord &record)
{
    // These bytes lie inside the call text, which starts at offset 0. The mark therefore destroys
    // part of the call and has to be tested before the call is read.
    return record.Bytes[4] == 255 && record.Bytes[5] == 255 && record.Bytes[6] == 255 &&
           record.Bytes[7] == 255;
}

QByteArray V3Text(const TV3LogRecord &record, int offset, int maxLength)
{
    return PrefixedText(record.Bytes.data() + offset, V3LogRecordSize - offset, maxLength);
}

QByteArray V3SpecialText(const TV3LogRecord &record)
{
    // The field has four bytes, 85 to 88, with the notes right behind. A first byte of 2 followed
    // by "CA" gives "CA"; the four letters "OHIO" fill it completely and leave no room for a
    // length.
    const uint8_t *bytes = record.Bytes.data() + V3Log::Special;
    if (bytes[0] < 4)
        return PrefixedText(bytes, 4, 3);
    QByteArray text;
    for (int i = 0; i < 4; ++i) {
        if (bytes[i] != 0)
            text.append(char(bytes[i]));
    }
    return text;
}

// ---------------------------------------------------------------------------

QByteArray TSpezRecord::Region() const
{
    // The record is laid out without gaps from here: region 5 to 11, entity 12 to 17, zones 18 to
    // 21, prefix 22 to 29, continent 30 to 32, call 33 to 47. Set writes the same offsets, so both
    // must change together.
    return PrefixedText(Bytes.data() + 5, 7, 6);
}

QByteArray TSpezRecord::DXCC() const
{
    return PrefixedText(Bytes.data() + 12, 6, 5);
}

int TSpezRecord::CQZone() const
{
    // Low byte first, as a signed 16-bit number: the bytes 14 and 0 give 14.
    return int16_t(Bytes[18] | (Bytes[19] << 8));
}

int TSpezRecord::ITUZone() const
{
    return int16_t(Bytes[20] | (Bytes[21] << 8));
}

QByteArray TSpezRecord::WPX() const
{
    return PrefixedText(Bytes.data() + 22, 8, 7);
}

QByteArray TSpezRecord::Continent() const
{
    return PrefixedText(Bytes.data() + 30, 3, 2);
}

QByteArray TSpezRecord::Call() const
{
    return PrefixedText(Bytes.data() + 33, 15, 14);
}

void TSpezRecord::Set(const QString &call, const QString &region, const QString &dxcc, int cq, int itu,
                      const QString &wpx, const QString &continent)
{
    // The zeros in bytes 0 to 3 are what makes InUse true, and a zero in byte 4 keeps ReadRecord
    // from treating the record as one of the older layout.
    Bytes.fill(0);
    SetPrefixedText(Bytes.data() + 5, 6, region);
    SetPrefixedText(Bytes.data() + 12, 5, dxcc);
    Bytes[18] = uint8_t(cq & 0xFF);
    Bytes[19] = uint8_t((cq >> 8) & 0xFF);
    Bytes[20] = uint8_t(itu & 0xFF);
    Bytes[21] = uint8_t((itu >> 8) & 0xFF);
    SetPrefixedText(Bytes.data() + 22, 7, wpx);
    SetPrefixedText(Bytes.data() + 30, 2, continent);
    SetPrefixedText(Bytes.data() + 33, 14, call);
}

// Cutting to seven characters lets different calls share a key, so a key found does not yet mean
// the call is found; Find compares the full call as well.
QByteArray SpezKeyOfCall(const QString &call)
{
    TTKLogKey key;
    key.SetCall(call);
    return key.GetCountryCall().toLatin1().left(SpezKeyLength);
}

// ---------------------------------------------------------------------------

SpezCntryInfo::SpezCntryInfo(const QString &fileName)
{
    IsamOpenDataFile(m_data, WithExtension(fileName, QStringLiteral("DXd")), SpezRecordSize);
    if (IsamState().OK && m_data.isOpen()) {
        const QString indexName = WithExtension(fileName, QStringLiteral("DXi"));
        try {
            // Opening can fail in two ways, by an exception or by a state that is not OK. Both
            // leave m_open false and lead to the rebuild below.
            IsamOpenIndexFile(m_index, indexName, SpezKeyLength, true);
            m_open = IsamState().OK && m_index.data.isOpen();
        } catch (const TNKException &error) {
            // An empty or cut-short index cannot be read: it is built anew from the data file.
            qCInfo(lcConvert) << "special-country index not readable:" << error.what();
            // The engine left the unread file open; nothing of it is worth writing back.
            if (m_index.data.fd >= 0)
                ::close(m_index.data.fd);
            // The descriptor is closed already; -1 marks it as gone before RebuildIndex closes the
            // index file once more.
            m_index.data.fd = -1;
            m_open = false;
        }
        if (!m_open)
            m_open = RebuildIndex(indexName);
    }
    // The destructor does not run for an object whose constructor throws, so the files must be
    // closed here.
    if (!m_open) {
        IsamCloseDataFile(m_data);
        IsamCloseIndexFile(m_index);
        throw TNKException(QStringLiteral("SPEZCtryInfo: Could not open File"));
    }
}

SpezCntryInfo::~SpezCntryInfo()
{
    IsamCloseDataFile(m_data);
    IsamCloseIndexFile(m_index);
}

bool SpezCntryInfo::RebuildIndex(const QString &indexName)
{
    qCInfo(lcConvert) << "rebuilding the special-country index" << indexName;
    IsamCloseIndexFile(m_index);
    IsamCreateIndexFile(m_index, indexName, SpezKeyLength, true);
    if (!IsamState().OK || !m_index.data.isOpen())
        return false;
    TSpezRecord record;
    const int32_t slotCount = IsamFileLength(m_data);
    for (int32_t n = 1; n < slotCount; ++n) {
        IsamReadRecord(m_data, n, record.Bytes.data());
        // Slots not in use get no key, so a search cannot lead to them.
        if (!record.InUse())
            continue;
        IsamAddKey(m_index, n, SpezKeyOfCall(QString::fromLatin1(record.Call())));
    }
    IsamState().OK = true;
    return true;
}

bool SpezCntryInfo::ReadRecord(int32_t n)
{
    // Cleared first, so that after a failed read Find does not take the buffer for the record
    // found before.
    m_found = 0;
    if (n < 1 || n >= IsamFileLength(m_data))
        return false;
    IsamReadRecord(m_data, n, m_record.Bytes.data());
    if (!m_record.InUse())
        return false;
    m_found = n;
    uint8_t *bytes = m_record.Bytes.data();
    // Records of an older layout carry the call's length at byte 4.
    if (bytes[4] != 0) {
        const int count = std::min(int(bytes[4]) + 1, SpezRecordSize - 33);
        std::memmove(bytes + 4, bytes + 33, size_t(count));
        bytes[5] = 0;
    }
    // A length beyond the six characters of the field counts as no region. Without this, Region()
    // would return the first six bytes as if they were text.
    if (bytes[5] > 6)
        bytes[5] = 0;
    return true;
}

int32_t SpezCntryInfo::Find(const QString &countryCall, const QString &call)
{
    if (!m_open || call.isEmpty())
        return 0;
    const QByteArray wanted = call.left(14).toUpper().toLatin1();
    // Repeated QSOs with one call are answered from the buffer without an index search. Only the
    // call is compared here, not the country call.
    if (m_found > 0 && m_record.Call().toUpper() == wanted)
        return m_found;
    const QByteArray sought = countryCall.left(20).toUpper().toLatin1().left(SpezKeyLength);
    QByteArray key = sought;
    int32_t ref = 0;
    IsamFindKey(m_index, ref, key);
    // Entries with the same key follow each other in the index, so the walk ends at the first
    // different key or when the index has no more.
    while (IsamState().OK && key == sought) {
        if (ReadRecord(ref) && m_record.Call().toUpper() == wanted)
            return m_found;
        IsamNextKey(m_index, ref, key);
    }
    // ReadRecord has set m_found for records of other calls on the way; without this reset Found()
    // would name one of them.
    m_found = 0;
    return 0;
}

bool SpezCntryInfo::Create(const QString &fileName, const std::vector<TSpezRecord> &records)
{
    IsamDataFile data;
    IsamIndexFile index;
    IsamCreateDataFile(data, WithExtension(fileName, QStringLiteral("DXd")), SpezRecordSize);
    if (!IsamState().OK)
        return false;
    IsamCreateIndexFile(index, WithExtension(fileName, QStringLiteral("DXi")), SpezKeyLength, true);
    if (!IsamState().OK)
        return false;
    for (const TSpezRecord &record : records) {
        // The number given to the new record is stored with its key; Find gets it back as `ref`
        // and reads the record by it.
        const int32_t n = IsamAddRecord(data, record.Bytes.data());
        IsamAddKey(index, n, SpezKeyOfCall(QString::fromLatin1(record.Call())));
    }
    IsamCloseDataFile(data);
    IsamCloseIndexFile(index);
    return IsamState().OK;
}

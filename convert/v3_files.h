#pragma once

// What the version-3 import reads besides the log records: the special field of a log record, the
// deleted mark, and the special-country file TARNSPEZ.DXD (48-byte records of zones, prefix, continent
// and region per call) with its index TARNSPEZ.DXi over the country calls.

#include "convert/v3_log_file.h"
#include "core/records/btree_index.h"

#include <QString>

#include <array>
#include <cstdint>

namespace V3Log {
constexpr int Call = 0;
constexpr int Date = 14;
constexpr int StartTime = 16;
constexpr int EndTime = 18;
constexpr int NameQTH = 22;
constexpr int RSTSent = 48;
constexpr int RSTRcvd = 56;
constexpr int Band = 64;
constexpr int Mode = 70;
constexpr int QSLSent = 76;
constexpr int QSLRcvd = 77;
constexpr int Locator = 78;
constexpr int Special = 85;
constexpr int Notes = 89;
} // namespace V3Log

// Bytes 4 to 7 of a deleted record are all 255.
bool IsDeletedV3Record(const TV3LogRecord &record);
// A length-prefixed text at the offset, never beyond the record nor beyond `maxLength` characters.
QByteArray V3Text(const TV3LogRecord &record, int offset, int maxLength);
// The special field: a length-prefixed text when its first byte is below 4, else four characters
// without their zero bytes.
QByteArray V3SpecialText(const TV3LogRecord &record);

constexpr int SpezRecordSize = 48;
constexpr int SpezKeyLength = 7;

struct TSpezRecord {
    std::array<uint8_t, SpezRecordSize> Bytes{};
    bool InUse() const { return Bytes[0] == 0 && Bytes[1] == 0 && Bytes[2] == 0 && Bytes[3] == 0; }
    QByteArray Region() const; // 6
    QByteArray DXCC() const;   // 5
    int CQZone() const;
    int ITUZone() const;
    QByteArray WPX() const;       // 7
    QByteArray Continent() const; // 2
    QByteArray Call() const;      // 14
    // Fills a record (tests and tools write special-country files with it).
    void Set(const QString &call, const QString &region, const QString &dxcc, int cq, int itu,
             const QString &wpx, const QString &continent);
};

// The key of a special-country record: the country call of its call, cut to the key length.
QByteArray SpezKeyOfCall(const QString &call);

class SpezCntryInfo {
public:
    // Opens the file (extension .DXd) and its index (.DXi), rebuilding an index that cannot be opened.
    // Throws TNKException "SPEZCtryInfo: Could not open File" when that fails.
    explicit SpezCntryInfo(const QString &fileName);
    virtual ~SpezCntryInfo();
    SpezCntryInfo(const SpezCntryInfo &) = delete;
    SpezCntryInfo &operator=(const SpezCntryInfo &) = delete;

    bool IsOpen() const { return m_open; }
    // Reads record n into the buffer and repairs it; false for a record out of range or not in use.
    bool ReadRecord(int32_t n);
    // The record of the call under the country call; 0 when none. The record stays in Record().
    int32_t Find(const QString &countryCall, const QString &call);
    const TSpezRecord &Record() const { return m_record; }
    int32_t Found() const { return m_found; }

    // Creates a special-country file and its index with the records (tests and tools).
    static bool Create(const QString &fileName, const std::vector<TSpezRecord> &records);

private:
    bool RebuildIndex(const QString &indexName);
    IsamDataFile m_data;
    IsamIndexFile m_index;
    bool m_open = false;
    int32_t m_found = 0;
    TSpezRecord m_record;
};

// The file name with its extension replaced; an existing file of that name in another case is found.
QString WithExtension(const QString &fileName, const QString &extension);

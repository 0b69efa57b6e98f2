#pragma once

// The log file of the old DOS version 3: 128-byte records in a file of the record-file engine. The
// date and time words of its records, and the routines that create such a file and append and read
// its records.

#include "core/records/record_file.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <array>
#include <cstdint>
#include <memory>

namespace tnk::files {
class WholeFileWriter;
}

constexpr int V3LogRecordSize = 128;

// One record; texts are length-prefixed (one length byte, then the characters).
struct TV3LogRecord {
    std::array<uint8_t, V3LogRecordSize> Bytes{};

    void Clear() { Bytes.fill(0); }
    // The text cut to maxLength characters at the offset, in code page 850 as the DOS version reads
    // it; false when a character of what was written is not in it and became "?".
    bool SetText(int offset, int maxLength, const QString &text);
    QByteArray Text(int offset) const;
    void SetWord(int offset, uint16_t value);
    uint16_t Word(int offset) const;
};

// (year - 1900) * 512 + month * 32 + day, in 16 bits.
uint16_t DosDateWord(const QDate &date);
// hour * 256 + minute.
uint16_t DosTimeWord(const QTime &time);
// The date of a date word: years 0 to 27 are 2000 to 2027.
QDate DateOfDosWord(uint16_t word);
QTime TimeOfDosWord(uint16_t word);
// The years a date word holds.
constexpr int FirstDosYear = 1928;
constexpr int LastDosYear = 2027;

// Creates (rewrites) the file; false after the message "Could not create DOS Version Logfile :".
bool CreateV3LogFile(IsamDataFile &file, const QString &fileName);
// Appends the record; its number.
int32_t AddV3LogRecord(IsamDataFile &file, const TV3LogRecord &record);
void ReadV3LogRecord(IsamDataFile &file, int32_t number, TV3LogRecord &record);

// A new version-3 log written whole: it takes the file's name only when every record is on the disk,
// so that a kill or a full disk leaves the file that was there before as it was. What the file holds
// in the end is what CreateV3LogFile, AddV3LogRecord and closing the file would have written.
class TV3LogFileWriter {
public:
    explicit TV3LogFileWriter(const QString &fileName);
    ~TV3LogFileWriter();
    TV3LogFileWriter(const TV3LogFileWriter &) = delete;
    TV3LogFileWriter &operator=(const TV3LogFileWriter &) = delete;

    bool Open();
    bool Add(const TV3LogRecord &record);
    // The header with the count, then the file takes its name.
    bool Commit();
    // The cause of the first failure, in the system's words.
    QString ErrorString() const;
    int Records() const { return m_records; }

private:
    std::unique_ptr<tnk::files::WholeFileWriter> m_out;
    IsamDataFile m_state;
    int m_records = 0;
};

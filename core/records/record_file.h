#pragma once

// Fixed-size record files of the older binary formats (callbook index, TARNSPEZ.DXD, version-3 logs).
// Record 0 of a file is its header; data records count from 1. All integers are little-endian.

#include <QByteArray>
#include <QString>
#include <cstdint>

// What the last engine operation left: its status (0 = no error; see the Isam status constants) and
// the result of the last open, find or step.
struct TIsamState {
    int Status = 0;
    bool OK = true;
};
TIsamState &IsamState();

constexpr int IsamStatusReadBeyondEnd = 100;
constexpr int IsamStatusWriteFailed = 101;
constexpr int IsamStatusRecordTooLarge = 1000;
constexpr int IsamStatusRecordTooSmall = 1001;
constexpr int IsamStatusKeyTooLong = 1002;
constexpr int IsamStatusDataSizeMismatch = 1003;
constexpr int IsamStatusPageSizeMismatch = 1004;
constexpr int IsamStatusNotClosed = 2222;

constexpr int IsamMinRecordSize = 24;
constexpr int IsamMaxRecordSize = 128;
// Written into the header only when the engine closes the file.
constexpr uint16_t IsamClosedSignature = 335;

struct IsamDataFile {
    IsamDataFile() = default;
    ~IsamDataFile();
    IsamDataFile(const IsamDataFile &) = delete;
    IsamDataFile &operator=(const IsamDataFile &) = delete;

    bool isOpen() const { return fd >= 0; }

    int fd = -1;
    QString name; // as given to create or open
    int32_t recordSize = 0;
    int32_t records = 0; // including the header record

    // header fields
    int32_t firstFree = -1;
    int32_t freeCount = 0;
    int32_t rootPage = 0;
    int32_t lastAdded = 0;
    uint16_t signature = 0;
    int32_t lastWritten = 0;
};

void IsamCreateDataFile(IsamDataFile &file, const QString &name, int recordSize);
void IsamOpenDataFile(IsamDataFile &file, const QString &name, int recordSize);
void IsamCloseDataFile(IsamDataFile &file);
// Reads record n (recordSize bytes) into buffer.
void IsamReadRecord(IsamDataFile &file, int32_t n, void *buffer);
// Writes record n >= 1 in place; n = 0 writes the header from the file's state instead.
void IsamWriteRecord(IsamDataFile &file, int32_t n, const void *buffer);
// Stores the buffer in the first free record, else after the last one; returns its number.
int32_t IsamAddRecord(IsamDataFile &file, const void *buffer);
int32_t IsamFileLength(const IsamDataFile &file);
int32_t IsamUsedRecords(const IsamDataFile &file);

// Record 0 as the engine writes it from the file's state: recordSize bytes.
QByteArray IsamHeaderRecord(const IsamDataFile &file);

// Raises TNKException with the translated "FATALERROR", the file name and IsamState().Status.
[[noreturn]] void IsamFatalError(const IsamDataFile &file);

namespace tnk::isam {

// Shared by the index files, whose pages are records larger than a data file may have.
// sizeMismatchStatus is the status given when the stored record size differs.
void createFile(IsamDataFile &file, const QString &name, int recordSize);
bool openFile(IsamDataFile &file, const QString &name, int recordSize, int sizeMismatchStatus);
// Takes a record number for a new record (first free record, else the end) without writing it.
int32_t takeRecordNumber(IsamDataFile &file);

} // namespace tnk::isam

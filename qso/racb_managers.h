#pragma once

// The QSL managers of the RACB CD: a file of fixed-size records (record 0 a header, then one station
// and its manager each), which has no index of its own. The source keeps two B-tree indexes of its own
// in the program's "Data" folder, by station and by manager base call, and builds them again when the
// file's date stamp no longer matches the one stored with them.

#include "core/records/btree_index.h"
#include "qso/qsl_manager_sources.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>

// Record layouts: 53 bytes with an information field, 37 without. Texts are a length byte followed by
// room for the characters.
constexpr int RACBExtendedRecordSize = 53;
constexpr int RACBShortRecordSize = 37;

// One record's fields; source name "RACB". Short or damaged bytes give empty fields, never a read
// past the record.
TQSLMGRData ReadManagerRecord(const QByteArray &bytes, bool extended);
// Whether the file's first bytes announce the 53-byte layout (header information "INFO", any case).
bool IsExtendedManagerHeader(const QByteArray &header);
// The DOS date and time of a moment as one number (date in the high word, time in 2-second steps).
qint32 DosDateStamp(const QDateTime &moment);

class TTNKINI;

class TQSLMRACB : public TQSLMBase {
public:
    // Opening reads the manager file's name from the settings, which outlive the source.
    explicit TQSLMRACB(const TTNKINI &settings);
    ~TQSLMRACB() override;

    void LookUp(const QString &call, TQSLMGRList &result) override;
    // Exact key in the manager index.
    bool FindKey(qint32 &recordNr, const QString &key) override;
    std::unique_ptr<TQSLMGRData> ReadRecord(qint32 recordNr) override;
    std::unique_ptr<TQSLMGRData> ReadNextRecord() override;
    // Next key of the manager index.
    bool FindNextKey(qint32 &recordNr, QString &key) override;
    bool IsSource(const QString &name) const override;
    // Opens the file named in [QSL_Manager] RACB and its indexes, offering to build them when they are
    // missing or older than the file.
    bool Open() override;
    // The five address lines of a callbook look-up of the call.
    void GetAddress(const QString &call, TQSLMAddress &address) override;

    virtual bool OpenIndexes();
    // Indexes every record; the date stamp is stored only after a complete build.
    virtual bool BuildIndexes();
    virtual bool CreateIndexes();

    void CloseIndexes();
    bool ReadInto(TQSLMGRData &data);
    bool ReadRecordAt(qint32 recordNr, TQSLMGRData &data);
    // As FindKey and FindNextKey, on the station index.
    bool FindCallKey(qint32 &recordNr, const QString &key);
    bool FindNextCallKey(qint32 &recordNr, QString &key);

    // The manager file's date stamp now.
    qint32 FileDateStamp() const;

    QString IndexFolder;
    QString ManagerFileName;
    bool ExtendedFormat = false;
    int RecordSize = RACBShortRecordSize;
    bool Opened = false;

private:
    const TTNKINI &m_settings;
    void close();
    bool addKey(IsamIndexFile &index, const QString &call, qint32 recordNr, const char *failureText);

    QFile m_file;
    IsamIndexFile m_stationIndex; // RACBMGR.IXN
    IsamIndexFile m_managerIndex; // RACBCALL.IXN
    bool m_stationOpen = false;
    bool m_managerOpen = false;
};

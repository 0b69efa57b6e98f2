#pragma once

// The QSL-manager list in dBase files: MGR.DBF (RUFZEICHEN, MANAGER, HINWEIS, DATUM) and, in the same
// folder, DIR.DBF (Call, Adr1 to Adr5). The call column is read once at Open into a sorted index, so a
// look-up is a range of it; texts are decoded by the file's code page, else as Windows-1252.

#include "qso/qsl_manager_sources.h"

#include <QHash>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class TDBaseFile;
class TTNKINI;

class TQSLMGRLS : public TQSLMBase {
public:
    // Open reads the list's path from the settings.
    explicit TQSLMGRLS(const TTNKINI &settings);
    ~TQSLMGRLS() override;

    // The base call as key, without the not-found entry.
    void Search(const QString &call) override;
    // The rows of the call and of the call followed by "/" and a suffix, in the list's order.
    void LookUp(const QString &call, TQSLMGRList &result) override;
    bool IsSource(const QString &name) const override;
    // Reads [QSL_Manager] MGRLS; a missing file is said once ("MGRFILENOTFND") and the source finds nothing.
    bool Open() override;
    // The address lines from DIR.DBF, else from the callbook.
    void GetAddress(const QString &call, TQSLMAddress &address) override;

    QString FilePath; // at most 100 characters
    bool Opened = false;

private:
    const TTNKINI &m_settings;
    std::unique_ptr<TDBaseFile> m_managers;
    std::unique_ptr<TDBaseFile> m_addresses;
    // RUFZEICHEN upper-cased, record number; sorted
    std::vector<std::pair<QString, int>> m_callIndex;
    QHash<QString, int> m_addressIndex; // upper-cased Call, first record
};

// One dBase table opened for reading, through shapelib.
class TDBaseFile {
public:
    ~TDBaseFile();
    // Null when the file cannot be opened.
    static std::unique_ptr<TDBaseFile> Open(const QString &fileName);
    int RecordCount() const;
    // -1 when the table has no such column (any case).
    int Field(const QString &name) const;
    // The trimmed text of a cell; empty for a missing column or record.
    QString Text(int record, int field) const;

private:
    TDBaseFile() = default;
    void *m_handle = nullptr;
    void *m_codec = nullptr;
    int m_records = 0; // what the header claims, bounded by what the file can hold
};

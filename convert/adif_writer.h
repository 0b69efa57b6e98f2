#pragma once

// The ADIF writer of the export: each exported column becomes a field whose tag and value form come
// from the column map of adif_tags.h. In LoTW mode the file starts with the station line, ends with
// the record count, and band, mode, propagation mode and satellite take their LoTW names; otherwise a
// mode is written as the format's enumeration has it, with its submode.
//
// The file is UTF-8 throughout, without a byte-order mark; the lengths count its bytes, and blanks
// after a value make up for the bytes beyond its characters, so that readers counting bytes and
// readers counting characters both read it whole. A record holds each tag once.

#include "convert/export_writer.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

// What the LoTW synchronisation lends the writer's LoTW mode.
struct TAdifLotwHooks {
    // The LoTW name of a value of BAND, MODE, PROP_MODE or SAT_NAME. Unset: the value as it stands.
    std::function<QString(const QString &tag, const QString &value)> MapToLOTW;
    // The operator chose to stop the run. Unset: the export alone stops.
    std::function<void()> Cancel;
    // The records written so far. Unset: not reported.
    std::function<void(int count)> SetRecordCount;
};
TAdifLotwHooks &AdifLotwHooks();

// A date as ADIF writes it, "yyyyMMdd" (the year's last four digits); a time of day as "HHmm", or
// "HHmmss" where it has seconds, rounded to the second it stands for.
QString AdifDateText(const QDate &date);
QString AdifTimeOfDayText(const QTime &time);

class TADIFExport : public TCustomTextExport {
public:
    TADIFExport(TExportJob &component, TExportType type, const QString &fileName);
    ~TADIFExport() override;

    void BeginExport(const TExportColumns &columns) override;
    void WriteItem(const TExportRow &row, int rowNumber) override;
    void EndExport() override;

    // The column name behind a cell: the field's name, or the column an alias of the exported query
    // stands for.
    QString ColumnNameOf(const TExportCell &cell);

private:
    struct TCellTag;
    void WriteHeader(const TExportRow &row);
    bool CheckSatellite(TExportRow &row);
    // The row's entity and its number.
    QString RowDXCC(const TExportRow &row, int &code);
    // The row's region, which a US county is written with.
    QString RowRegion(const TExportRow &row) const;
    TCellTag TagOf(const TExportCell &cell, int position);
    void AddPiece(QStringView tag, QStringView value, QChar type);
    void AddMultiLine(const QString &tag, const QString &value);
    // The place of a tag among those of the run, whatever its case.
    int TagSlot(const QString &tag);
    // False when the record already has the tag (by its slot).
    bool FirstOfRecord(int slot);
    // The entity of a DXCC column's text and its number, each distinct text looked up once.
    struct TEntity {
        QString Abbreviation; // as the row's entity
        int Code = 0;         // its number
        QString CodeText;     // the number written for the text as a DXCC value
    };
    const TEntity &EntityOf(const QString &text);
    // A log's mode as the format's enumeration names it, with its submode; each mode looked up once.
    const std::pair<QString, QString> &AdifModeOf(const QString &logMode);
    QString LotwName(const QString &tag, const QString &value) const;
    void LoadDXCCList();
    // The text so far written to the target as UTF-8.
    void FlushText();

    QString m_text; // the file as written so far
    bool m_headerPending = true;
    bool m_stopped = false;
    int m_lineLength = 0;
    QHash<QString, int> m_tagSlots; // upper-case tag to its slot
    std::vector<int> m_slotWritten; // the record whose tag the slot holds
    int m_record = 0;               // the record being written
    int m_submodeSlot = -1;
    QHash<QString, TEntity> m_entities;
    QHash<QString, std::pair<QString, QString>> m_modes;
    int m_dxccColumn = -1, m_callColumn = -1, m_satNameColumn = -1, m_satModeColumn = -1, m_regionColumn = -1;
    QHash<QString, QString> m_dxccCodes; // abbreviation (upper case) to code
    QHash<QString, QString> m_columnNames;
    // The tag of each column, found on the first record (the columns stay for the run).
    std::vector<std::unique_ptr<TCellTag>> m_columnTags;
};

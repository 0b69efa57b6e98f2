#pragma once

// The import of the old DOS version-3 log: its 128-byte records, the note files (*.NOT) of a notes
// directory and the special-country file TARNSPEZ.DXD. The record fields are fixed; only key:value
// items written into the name/QTH and notes texts are assigned, as input fields "VF" plus the key.

#include "convert/conv_data.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class SpezCntryInfo;
struct TV3LogRecord;

// The frequency in kHz of a version-3 band text ("20M", "14,025", "3.5"); 0 when it names none.
qint32 V3BandFrequency(const QString &bandText);
// The RST and serial number of an RST text: "599012" in CW gives 599 and 12, "5990" in SSB 59 and 90.
void SplitV3RST(const QString &text, const QString &modeName, QString &rst, qint32 &number);

// Takes the key:value items out of a name/QTH or notes text ("x:1 Hans" gives the item x, 1 and the
// rest "Hans"); each item with a value goes to `item`.
QString ScanV3Items(const QString &text, const std::function<void(QChar key, const QString &value)> &item);

class TConvV3 : public TConvData {
public:
    TConvV3();
    ~TConvV3() override;

    bool Convert() override;
    bool Prepare() override;
    void WriteOptions(TTNKINI &ini) override;
    void ReadOptions(const TTNKINI &ini) override;

    // Converts one record into the converted QSO; false for a record to skip (no country call).
    bool ConvertRecord(const TV3LogRecord &record);
    // Takes the key:value items out of the text and stores them.
    QString TakeItems(const QString &text);

    QString SpezFile;
    QString NoteDir;       // 255
    QStringList NoteFiles; // names of the *.NOT files not used yet
    QHash<QString, QString> EntityTranslation;
    bool FirstName = true;
    bool HaveQTH = true;
    bool SpeztoSub = false;
    bool UStoRegion = false;
    QString Separators = QStringLiteral(" ,/;"); // the set, in ascending order

    // Fills NoteFiles with the *.NOT files of NoteDir.
    void ListNoteFiles();
    // Adds every character of the text to the separator set (code 254 counts as a blank).
    void SetSeparators(const QString &text);

private:
    void StoreItem(QChar key, const QString &value);
    void ConvertBand(const QString &bandText);
    std::unique_ptr<SpezCntryInfo> m_spez;
};

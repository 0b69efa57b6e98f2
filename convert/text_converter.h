#pragma once

// The import of a text file with one QSO per line, delimited or in fixed columns, and the per-field
// conversion that the table import shares. The input-field names of a delimited file are the field
// numbers ("1", "2", ...), those of a fixed-column file the start columns.

#include "convert/conv_data.h"

#include <QHash>
#include <QString>
#include <QStringList>

class QIODevice;

// The fields of a delimited line: a delimiter outside quotes ends a field, each quote character toggles
// quoting and is dropped. A line of 100 or more fields gives none.
QStringList SplitDelimitedLine(const QString &line, QChar delimiter, QChar quote);
constexpr int MaxDelimitedFields = 100;

// A frequency in kHz from a band or frequency column: the number the text begins with, below 999 MHz,
// else kHz; 0 when there is none.
qint32 ReadFrequencyKHz(const QString &value);

// Date and time pictures: in dates m/M month, d/D day, y/Y year, n/N month name; in times h/H hours,
// m/M minutes, s/S seconds, t/T "am"/"pm". Lower case letters stand for zero-padded digits, upper case
// for blank-padded ones; other characters stand for themselves. False when the value does not fit.
bool ReadPictureDate(const QString &picture, const QString &value, int &year, int &month, int &day);
bool ReadPictureTime(const QString &picture, const QString &value, int &hour, int &minute, int &second);

// The assignments a delimited header line proposes: "number=BASE" for each field named by a base field
// name or a usual other name of one (TIME_ON, FREQ, GRIDSQUARE, ...), "number=$" for the others; empty
// when fewer than two fields are named so.
QStringList ProposeFromHeader(const QString &line, QChar delimiter, QChar quote);

// C_SP1..C_SP15 (text 10) and P_DIPL_1..P_DIPL_15 (text 20) by their codes; false for other codes.
bool SetNumberedField(TConvRecord &rec, ConvFieldCode code, const QString &value);
// Loads the converter's assignment file when it names one; false (after the message) when that fails.
bool LoadNamedAssignment(const TConvData &converter);

class TConvASCI : public TConvData {
public:
    TConvASCI();

    bool Convert() override;
    bool Prepare() override;
    void WriteOptions(TTNKINI &ini) override;
    void ReadOptions(const TTNKINI &ini) override;

    // Reads the lines of an open device (Convert opens the input file).
    bool ConvertDevice(QIODevice &input);
    // Converts the value list into the record field of the code.
    virtual void ConvertRecord(ConvFieldCode code);

    // The lines of the field value being converted.
    QStringList Values;
    // The file's first line names its fields and is no QSO.
    bool HeaderLine = false;

protected:
    void ResetParseState();
    // The code of an input field, kept while the assignments stay as they are.
    ConvFieldCode CodeOf(const QString &inputName);
    // A date or time taken from a typed source: the text is not parsed again.
    bool PartsKnown = false;
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;

private:
    // False ends the conversion (a fixed column that does not fit the line, or a cancel during it).
    bool ConvertFixedLine(const QString &line);
    void ConvertDelimitedLine(const QString &line);
    void ConvertTime(const QString &value, double &target);
    void ConvertDate(const QString &value, double &target);
    void ConvertBand(const QString &value);
    void ConvertQSL(const QString &value, bool received);
    bool TryTime(const QString &value, double &result, bool &nonZero);
    bool TryDate(const QString &value, double &result);
    QString m_lastTimePicture;
    QString m_lastDatePicture;
    QHash<QString, ConvFieldCode> m_codes;
    quint64 m_codesStamp = ~quint64(0);
};

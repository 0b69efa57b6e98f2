#pragma once

// Reader of the country file (cty.dat) and its companion table (cty.csv) for the ADIF entity numbers.
// Positions and time offsets come out east positive: the file counts west as positive.

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <stdexcept>

namespace tnk::ctygen {

class CtyFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a prefix or exact call overrides of its entity.
struct CtyOverrides {
    std::optional<int> cqZone;
    std::optional<int> ituZone;
    std::optional<double> latitude;
    std::optional<double> longitude; // east positive
    std::optional<QString> continent;
    std::optional<double> timeOffset; // hours, east positive

    bool isEmpty() const
    {
        return !cqZone && !ituZone && !latitude && !longitude && !continent && !timeOffset;
    }
};

struct CtyPrefix {
    QString text;       // upper case, without "=" and modifiers
    bool exact = false; // "=CALL": this call alone
    CtyOverrides overrides;
};

struct CtyEntity {
    QString name;
    int cqZone = 0;
    int ituZone = 0;
    QString continent;
    double latitude = 0;
    double longitude = 0;  // east positive
    double timeOffset = 0; // hours, east positive
    QString primaryPrefix; // upper case, without the "*"
    bool waeOnly = false;  // "*": an area of the WAE list inside a DXCC entity
    int adif = 0;          // from cty.csv; 0 when unknown
    QList<CtyPrefix> prefixes;
};

// Parses the text of cty.dat. Throws CtyFileError with the line number on a malformed record.
QList<CtyEntity> parseCtyDat(const QString &text);
// Primary prefix (as written, "*" kept, upper case) to ADIF entity number, from the text of cty.csv.
QMap<QString, int> parseCtyCsvAdif(const QString &text);
// Reads both files; fills adif from the csv where its primary prefix is listed.
QList<CtyEntity> readCountryFiles(const QString &ctyDatPath, const QString &ctyCsvPath);

} // namespace tnk::ctygen

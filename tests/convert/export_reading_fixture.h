#pragma once

// Readers of exported files written from the formats' own rules, not from the writers' code: CSV
// records, the worksheet's binary records (compound file, BIFF8 strings and cells with their number
// formats), and LibreOffice run headless to convert what it opens.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

QString WithoutBom(const QByteArray &bytes);
// RFC 4180 records: quoted fields may hold the separator, quotes doubled, line ends CR LF.
std::vector<QStringList> ParseCsv(const QString &text, QChar separator);

struct SheetCell {
    int type = 0;
    QString text;
    double number = 0;
    QString format; // the number format's pattern; "General" for none
};

// The stream of the compound file's entry of that name, followed through the file's own allocation
// table (its first 109 sectors named in the header, the rest in the chain of extension sectors).
QByteArray CompoundStream(const QByteArray &file, const QString &name);
// A BIFF8 string at `p`: its count of UTF-16 units (16 or 8 bits), a flag byte (bit 0: two bytes a
// character), the characters. `end` is set after it.
QString Biff8String(const QByteArray &bytes, qsizetype p, bool shortCount, qsizetype *end = nullptr);

// The records of the workbook stream: type and length words, then the data; the cells of its sheet.
struct Sheet {
    quint16 bofVersion = 0, bofKind = 0, globalsKind = 0;
    int codePage = 0;
    std::map<std::pair<int, int>, SheetCell> cells;
    std::map<int, int> widths;
    int dimensionRows = -1;
    int sheetEnds = 0; // end records: of the globals and of the sheet
};
Sheet ReadSheet(const QByteArray &file);

// The records of a converted CSV file, empty cells and rows left out.
std::vector<QStringList> ConvertedCsv(const QString &file);
// Runs LibreOffice headless on the files with a profile of its own; true when it ended well within
// its bound.
bool Soffice(const QString &program, const QString &profile, const QStringList &arguments,
             const QString &outDir, const QStringList &files);

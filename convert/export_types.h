#pragma once

// The vocabulary of the export: the export types with their names and extensions, the options that
// shape the output, the kinds of columns and the rows handed from a source to a writer.

#include <QFlags>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace tnk::dataset {
class TField;
}

// The ordinal is what the settings keep.
enum class TExportType : int {
    xHTML = 0,
    xMicrosoft_Word = 1,
    xMicrosoft_Excel = 2,
    xText = 3,
    xRichText = 4,
    xText_Comma_Delimited = 5,
    xText_Tab_Delimited = 6,
    xDIF = 7,
    xADIF = 8,
    xSYLK = 9,
    xClipboard = 10,
    xV3DOS = 11,
};
constexpr int ExportTypeCount = 12;

// The name as the program writes it (before translation).
QString ExportTypeName(TExportType type);
// The name shown: the translated ExportTypeName.
QString ExportTypeDisplayName(TExportType type);
// "htm", "xls", ...; empty for the clipboard.
QString ExportTypeExtension(TExportType type);
// The first type whose shown name equals the text; xText when none does.
TExportType ExportTypeOfName(const QString &displayName);

// A set of export types, bit = ordinal.
class TExportTypeSet {
public:
    constexpr TExportTypeSet() = default;
    static TExportTypeSet All() { return TExportTypeSet(quint16((1u << ExportTypeCount) - 1)); }
    bool Contains(TExportType type) const { return m_bits & Bit(type); }
    void Include(TExportType type) { m_bits |= Bit(type); }
    void Exclude(TExportType type) { m_bits &= quint16(~Bit(type)); }
    quint16 Bits() const { return m_bits; }

private:
    constexpr explicit TExportTypeSet(quint16 bits) : m_bits(bits) {}
    static quint16 Bit(TExportType type) { return quint16(1u << int(type)); }
    quint16 m_bits = 0;
};

enum class TExportOption : quint16 {
    DetailedMode = 1 << 0,              // text and clipboard: one line per field
    ExportAllWhenNoneSelected = 1 << 1, // with no selection every row
    ExportInvisibleCols = 1 << 2,       // hidden columns too
    NumberRows = 1 << 3,                // a first column "Item" with the running row number
    SelectedRowsOnly = 1 << 4,
    ShowColHeaders = 1 << 5,
    ShowClipboardMsg = 1 << 6,
    ShowProgress = 1 << 7,
    TimeStamp = 1 << 8,          // a "Created:" line
    TimeDisplaySeconds = 1 << 9, // sheet time patterns with seconds
    Time24HourFormat = 1 << 10,  // sheet time patterns without AM/PM
};
Q_DECLARE_FLAGS(TExportOptions, TExportOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TExportOptions)

enum class THTMLOption : quint8 {
    htShowGridLines = 1 << 0,
    htColHeadersBold = 1 << 1,
    htAutoLink = 1 << 2,
    htOddRowColoring = 1 << 3,
    htDisplayTitle = 1 << 4,
    htHorzRules = 1 << 5,
    htIgnoreLineBreaks = 1 << 6,
};
Q_DECLARE_FLAGS(THTML_Options, THTMLOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(THTML_Options)

enum class THTML_Template : int {
    htClassic,
    htSimple,
    htPlain,
    htMurky,
    htMS_Money,
    htColorful,
    htGray,
    htOlive,
    htBW
};
constexpr int HTMLTemplateCount = 9;

// What a column holds; 0 lets the writer decide per cell.
enum class ExportColumnKind : quint8 {
    Automatic = 0,
    Text = 1,
    Memo = 2,
    FormattedMemo = 3,
    Number = 4,
    Currency = 5,
    Boolean = 6,
    Date = 7,
    Time = 8,
    DateTime = 9,
    DatePart = 10, // the date of a date-time value
    TimePart = 11, // the time of a date-time value
};

struct TXL_Options {
    bool PrintGridlines = false;
    bool PrintHeadings = false;
    QString PageHeader;
    QString PageFooter = QStringLiteral("Page &P of &N");
};

// Page margins in twips.
struct TRTF_Options {
    quint16 LeftMargin = 1250;
    quint16 RightMargin = 1250;
    quint16 TopMargin = 1000;
    quint16 BottomMargin = 1000;
};

// What a source knows of one cell besides its text.
struct TExportItemInfo {
    bool HasDisplayText = false;
    QString DisplayText;
    quint8 BoolState = 0; // 0 unknown or null, 1 false, 2 true
    const tnk::dataset::TField *Field = nullptr;
    qint32 RowKey = 0;
    QVariant Value; // the value behind the text, when the source has one
};

// The row number cell of NumberRows carries this row key.
constexpr qint32 RowNumberKey = 999999;

struct TExportCell {
    QString Text;
    bool HasInfo = false;
    TExportItemInfo Info;
};
using TExportRow = std::vector<TExportCell>;

struct TExportColumn {
    QString Caption;
    ExportColumnKind Kind = ExportColumnKind::Automatic;
};
using TExportColumns = std::vector<TExportColumn>;

// The locale's short date pattern (Qt's letters) with the whole year, and its short time pattern with
// seconds when asked: the forms in which the export writes dates and times.
QString ExportDateFormat(const QLocale &locale);
QString ExportTimeFormat(const QLocale &locale, bool seconds);

// A pattern whose number specifiers (d, u, f, n, g, e, m with flags, width and precision) take the
// values in order; "%%" is a percent sign. A specifier without a value, or of another kind, stays as
// written rather than failing.
QString FormatNumberPattern(const QString &pattern, const std::vector<double> &values, const QLocale &locale);

// The text without any character below 32.
QString CleanText(const QString &text);
// The lines without the blank lines at their end.
QStringList DropTrailingBlankLines(QStringList lines);
// Whether no line holds more than blanks.
bool IsBlankLines(const QStringList &lines);
// The lines as one text, every line followed by a line feed.
QString BlockText(const QStringList &lines);

#pragma once

// The text language of report labels and memos: literal text with field references ("[Call]"),
// functions ("@DATE", "@PAGENO", "@SUM([Freq])") and "@ISDATA~...~" blocks that vanish when their
// fields are empty; its parser, the expansion into printable lines for the current record, and the
// running totals per column and group level that the aggregate functions read.

#include "core/base/program_values.h"
#include "platform/dataset/dataset.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace tnk::logview {

enum TTextTokenKind : quint8 {
    ttEmptyLine = 0,
    ttText = 1,
    ttField = 2,
    ttIsDataStart = 3,
    ttIsDataEnd = 4,
    ttDate = 5,
    ttTime = 6,
    ttPageNo = 7,
    ttPageCount = 8,
    ttSum = 9,
    ttCount = 10,
    ttMin = 11,
    ttMax = 12,
    ttAvg = 13,
    ttPercent = 14,
    ttError = 15,
};

struct TTextToken {
    quint8 Kind = ttText;
    quint16 Line = 0;
    int Start = 0;
    int Length = 0;
    int Field = 0; // the column, or the error number of an error token
    bool LastOfLine = false;
};

// A text object's parsed form; the token list is reused between parses.
struct TParsedText {
    QStringList Lines;
    std::vector<TTextToken> Tokens;
    int Count = 0;
};

// What a column collects and how its values compare.
enum class TTotalKind { None, Text, Integer, Float, Date };

struct TTotalRecord {
    qint64 IntSum = 0;
    double FloatSum = 0;
    qint64 IntMin = 0, IntMax = 0;
    double FloatMin = 0, FloatMax = 0;
    QDateTime DateMin, DateMax;
    QString TextMin, TextMax;
    bool HasMin = false, HasMax = false;
    int Count = 0;
};

// Text of an error number as the printed text shows it (without the line suffix).
QString TextErrorMessage(int number, const QString &reference = QString());

class TReportTexts {
public:
    static constexpr int kLevels = 11;
    static constexpr int kMaxLineLength = 255;

    // The program values give the slashed-zero switch and character.
    explicit TReportTexts(const TProgramValues &values) : m_values(&values) {}

    // The rows the texts refer to; null prints every field as unknown.
    void SetDataSet(dataset::TDataSet *dataSet) { m_dataSet = dataSet; }
    dataset::TDataSet *DataSet() const { return m_dataSet; }
    // Display formats by result column ("#,##0.00", "dd.mm.yyyy"); missing entries mean none.
    QStringList ColumnFormats;
    // The query values' data types by result column ("ftGraphic", "ftMemo"); empty where unknown.
    QStringList ColumnDataTypes;
    QString DateFormat = QStringLiteral("dd.MM.yyyy");
    QString TimeFormat = QStringLiteral("hh:mm:ss");

    // Page numbers of the run in progress.
    int PageNumber = 0;
    int PageCount = 0;
    // Set by a parse that meets PAGECOUNT; cleared by the caller before parsing every text.
    bool NeedsPageCount = false;
    // Totals are collected only while a run draws.
    bool Drawing = true;
    // The deepest group level that collects (1 the whole report) and the level a section shows.
    int CollectLevel = 1;
    int ShowLevel = 1;

    int FieldIndexByLabel(const QString &name) const;
    // Parses the lines into text; returns the number of tokens (an error token ends them).
    int ParseText(const QStringList &lines, TParsedText &text);
    // Fills lines with the text for the current record; returns whether the lines were word-wrapped
    // to width - 6 pixels with the font (memos always, labels once a memo field spilt lines).
    bool ExpandText(const TParsedText &text, bool memo, const QFont &font, int width, QStringList &lines);
    // The pictures of picture fields met by the last ExpandText, for the object's box.
    const std::vector<QImage> &Pictures() const { return m_pictures; }
    QString FunctionValueText(int code, int field) const;
    // The display text of a column in the current record, zeros slashed when the switch is on.
    QString FieldText(int field) const;

    void PrepareTotals();
    void AllocateTotals();
    void ResetTotals(bool includeLevel1, int first, int last);
    void AccumulateTotals();
    void FreeTotals() { m_columns.clear(); }

private:
    struct Column {
        TTotalKind Kind = TTotalKind::None;
        jet::JetType Type = jet::JetType::Unknown;
        bool Sum = false, Min = false, Max = false, Count = false;
        std::vector<TTotalRecord> Levels; // index 1..11; empty until allocated
        bool Collects() const { return Sum || Min || Max || Count; }
    };
    QString Format(int field) const;
    QString NumberText(double value, int field) const;
    QString DateText(const QDateTime &value, int field) const;
    bool FieldHasData(int field) const;
    enum class FieldShape { Plain, Lines, Picture };
    // How a column prints: as its display text, as the lines of a stored text, or as a picture.
    FieldShape ShapeOf(int field) const;
    // The picture of a picture field; false with the reader's message when its bytes are none.
    bool FieldPicture(int field, QImage &image, QString &error) const;

    const TProgramValues *m_values;
    dataset::TDataSet *m_dataSet = nullptr;
    std::vector<Column> m_columns;
    std::vector<QImage> m_pictures;
};

// Delphi display formats: "#,##0.00" numbers and "dd.mm.yyyy hh:nn" dates.
QString FormatFloatText(const QString &format, double value);
QString DelphiDateFormatToQt(const QString &format);

} // namespace tnk::logview

#pragma once

// The number format under which a spreadsheet shows a number or a moment as a list showed it: a list
// hands the export its cells as the texts it shows, with the values behind them; a worksheet keeps the
// value and shows it again through a format. The format is found from the text itself, so that a
// list's own patterns ("d mmm yyyy", "hh:nn:ss", "#,##0.000") need not be known; a text no format
// reproduces stays text.
//
// Formats are written in the worksheet's letters (y, m, d, h, mm after h, ss, AM/PM, "0", "#,##0");
// names of months and days are the English ones the list shows, marked so for the spreadsheet.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <vector>

// The format showing the number as `shown` with the locale's separators ("0.000", "#,##0"); empty when
// the plain "General" form shows it so; false when the text is not the number.
bool ShownNumberFormat(double value, QStringView shown, const QLocale &locale, QString &format);
// The same with the locale's decimal point and group separator, taken once for many cells.
bool ShownNumberFormat(double value, QStringView shown, QStringView point, QStringView group,
                       QString &format);

// A date, time or date-time pattern found in a shown text.
class TShownMomentFormat {
public:
    // The pattern that shows the moment as `shown`; false when none does.
    bool Find(const QDateTime &moment, QStringView shown);
    // Whether the pattern shows the moment as `shown` (cheap: for every cell of a column).
    bool Shows(const QDateTime &moment, QStringView shown) const;
    // The pattern in the worksheet's letters.
    QString WorksheetFormat() const;
    bool HasDate() const;
    bool HasTime() const;

private:
    enum class Part : quint8 {
        Literal,
        Year4,
        Year2,
        Month,
        Month2,
        MonthShort,
        MonthLong,
        Day,
        Day2,
        DayShort,
        DayLong,
        Hour,
        Hour2,
        Hour12,
        Hour12Two,
        Minute,
        Minute2,
        Second,
        Second2,
        AmPm,
    };
    struct Token {
        Part Kind = Part::Literal;
        QString Text; // a literal's text
    };
    static void AppendPart(QString &out, const Token &t, const QDateTime &moment);
    void Render(const QDateTime &moment, QString &out) const;
    bool Search(const QDateTime &moment, QStringView shown, qsizetype at, std::vector<Token> &tokens);

    std::vector<Token> m_tokens;
    mutable QString m_scratch;
};

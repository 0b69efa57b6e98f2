// The worksheet format found in a list's shown text: numbers with and without groups and decimals,
// dates and times in the patterns lists use, and texts no format shows, which stay text.
#include "convert/shown_formats.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownFormats, NumbersKeepTheirGroupsAndDecimals)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        const QLocale &locale;
        double value;
        const char *shown;
        const char *format; // "": General; nullptr: no number
    } cases[] = {
        {english, 14025, "14025", ""},
        {english, 14025, "14,025", "#,##0"},
        {german, 14025, "14.025", "#,##0"},
        {english, 14025.5, "14025.500", "0.000"},
        {german, 1234567.25, "1.234.567,25", "#,##0.00"},
        {english, 14.0253, "14.03", "0.00"},
        {english, -3, "-3", ""},
        {english, 0.5, "0.5", "0.0"},
        {english, 7, "007", nullptr},            // a leading zero a format of its own would need
        {english, 14025, "14.025 MHz", nullptr}, // a unit after it
        {english, 14025, "14025.", nullptr},
        {english, 14025, "1,4025", nullptr}, // no group of three
        {english, 14026, "14025", nullptr},  // another number
        {english, 1, "Ja", nullptr},
        {english, 123456789012, "123456789012", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        QString format = QStringLiteral("unchanged");
        const bool found = ShownNumberFormat(c.value, QString::fromUtf8(c.shown), c.locale, format);
        EXPECT_EQ(found, c.format != nullptr);
        if (c.format) {
            EXPECT_EQ(format, QString::fromUtf8(c.format));
        }
    }
}

TEST(ShownFormats, DatesAndTimesInTheListsPatterns)
{
    const QDateTime qso(QDate(2025, 1, 2), QTime(14, 7, 9));
    const QDateTime day(QDate(2025, 11, 23), QTime(0, 0));
    const QDateTime timeOnly(QDate(1899, 12, 30), QTime(9, 5, 0));
    const struct {
        QDateTime moment;
        const char *shown;
        const char *format; // nullptr: no format shows it
        bool hasDate, hasTime;
    } cases[] = {
        {day, "23.11.2025", "dd.mm.yyyy", true, false},
        {day, "2025-11-23", "yyyy-mm-dd", true, false},
        {day, "11/23/25", "mm\\/dd\\/yy", true, false},
        {qso, "2 Jan 2025", "[$-409]d mmm yyyy", true, false},
        {qso, "Thursday, 2 January 2025", "[$-409]dddd\\, d mmmm yyyy", true, false},
        {timeOnly, "09:05:00", "hh:mm:ss", false, true},
        {timeOnly, "9:05", "h:mm", false, true},
        {qso, "2:07 PM", "[$-409]h:mm AM/PM", false, true},
        {qso, "02.01.2025 14:07:09", "dd.mm.yyyy hh:mm:ss", true, true},
        {qso, "14.07 Uhr", "hh.mm \\U\\h\\r", false, true},
        {qso, "2025", "yyyy", true, false},
        {qso, "2025-01-02 14:07:09.000", nullptr, false, false}, // milliseconds are no part of them
        {qso, "2.1.2024", nullptr, false, false},                // another year
        {qso, "14:07:10", nullptr, false, false},                // another second
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        TShownMomentFormat format;
        const bool found = format.Find(c.moment, QString::fromUtf8(c.shown));
        ASSERT_EQ(found, c.format != nullptr);
        if (!found)
            continue;
        EXPECT_EQ(format.WorksheetFormat(), QString::fromUtf8(c.format));
        EXPECT_EQ(format.HasDate(), c.hasDate);
        EXPECT_EQ(format.HasTime(), c.hasTime);
        EXPECT_TRUE(format.Shows(c.moment, QString::fromUtf8(c.shown)));
    }
}

TEST(ShownFormats, APatternFoundOnOneCellIsCheckedOnTheNext)
{
    // 3 March shows day and month alike: the pattern found may take either; the next cell tells.
    TShownMomentFormat format;
    ASSERT_TRUE(format.Find(QDateTime(QDate(2024, 3, 3), QTime(0, 0)), u"03.03.2024"));
    const QDateTime next(QDate(2024, 3, 14), QTime(0, 0));
    if (!format.Shows(next, u"14.03.2024")) {
        ASSERT_TRUE(format.Find(next, u"14.03.2024"));
    }
    EXPECT_EQ(format.WorksheetFormat(), QStringLiteral("dd.mm.yyyy"));
    EXPECT_FALSE(format.Shows(next, u"03.14.2024"));
}

} // namespace

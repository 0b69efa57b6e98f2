/*
 * Checks how a database value becomes the text shown in a field. Display formats are first
 * completed from the program values, then ResolveFieldFormat chooses a format from the query's
 * value, the column type and those formats, and FormatFieldText applies it. The pattern
 * conversions between the system's notation and the class library's are tested in both directions.
 * The program values are global, so a test that changes them has to reset them.
 */
#include "core/base/program_values.h"
#include "logview/field_formats.h"
#include "logview/report_text.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

using namespace tnk::logview;
using tnk::jet::JetType;

namespace {

TEST(FieldFormats, ValuesShowByKindOrByTheDefinitionsFormat)
{
    // DateTime is left empty on purpose: resolving joins it from date and time, which gives
    // "12.01.2020 10:05" below.
    TDisplayFormats formats;
    formats.Date = "dd.mm.yyyy";
    formats.Time = "hh:nn";
    formats = ResolvedDisplayFormats(formats, ProgramValues());

    TspqQuery query;
    TspqQueryValue own;
    own.ValueAlias = "STAMP", own.Expression = "L_TIME", own.Format = "yyyy-mm-dd hh:nn";
    TspqQueryValue qrg;
    qrg.ValueAlias = "FREQ", qrg.Expression = "L_QRG", qrg.Format = "0.000";
    TspqQueryValue call;
    call.ValueAlias = "L_CALL", call.Expression = "L_CALL", call.Format = ">LLLL";
    query.Values = {own, qrg, call};

    const QDateTime day(QDate(2020, 1, 12), QTime(0, 0));
    const QDateTime time(QDate(1899, 12, 30), QTime(10, 5));
    const QDateTime both(QDate(2020, 1, 12), QTime(10, 5));
    // The thousands separator depends on the default locale, so the expected currency text is
    // built with it.
    const QString group = QLocale().groupSeparator();
    struct Case {
        const char *field;
        JetType type;
        QVariant value;
        QString shown;
    };
    // Midnight on 1899-12-30 must show as "00:00", since that day stands for no date at all; a
    // midnight on a real day shows the date alone.
    const std::vector<Case> cases = {
        {"L_DATE", JetType::DateTime, day, "12.01.2020"},
        {"L_TIME", JetType::DateTime, time, "10:05"},
        {"L_TIME", JetType::DateTime, QDateTime(QDate(1899, 12, 30), QTime(0, 0)), "00:00"},
        {"L_LOTW_SEND_DATE", JetType::DateTime, both, "12.01.2020 10:05"},
        // A format of the definition holds for every value, the base day too.
        {"STAMP", JetType::DateTime, time, "1899-12-30 10:05"},
        {"L_QRG", JetType::Double, 14074.5, "14074.5"},
        {"L_QRG", JetType::Double, 7010.0, "7010"},
        {"FREQ", JetType::Double, 7010.0, "7010.000"},
        {"L_FEE", JetType::Currency, 1234.5, "1" + group + "234.50"},
        {"L_FLAG", JetType::YesNo, -1, "True"},
        {"L_FLAG", JetType::YesNo, 0, "False"},
        {"L_QSONR", JetType::Integer, qlonglong(1234567), "1234567"},
        // A text format is an edit mask: the shown text stays.
        {"L_CALL", JetType::Text, "dl1aa", "dl1aa"},
        {"L_DATE", JetType::DateTime, QVariant(), ""},
    };
    for (const Case &c : cases) {
        const TFieldFormat f = ResolveFieldFormat(query, c.field, c.type, formats);
        EXPECT_EQ(FormatFieldText(c.value, f, formats), c.shown) << c.field << " " << c.shown.toStdString();
    }
    // The mask only governs editing, which is why ">LLLL" above leaves "dl1aa" in lower case.
    EXPECT_EQ(ResolveFieldFormat(query, "L_CALL", JetType::Text, formats).Use, TFormatUse::EditMask);
    EXPECT_EQ(ResolveFieldFormat(query, "FREQ", JetType::Double, formats).Caption, "FREQ");
    // L_QRG occurs in the query as an expression, not as an alias, so it gets neither the caption
    // nor the format "0.000".
    EXPECT_TRUE(ResolveFieldFormat(query, "L_QRG", JetType::Double, formats).Caption.isEmpty());
}

TEST(FieldFormats, SystemPatternsReadTheSameInTheClassLibrarysNotation)
{
    // Minutes become "nn" because "mm" is the month there, and quoted words change from single to
    // double quotes.
    const struct {
        QString qt, delphi;
    } cases[] = {
        {"dd.MM.yyyy", "dd.mm.yyyy"},     {"M/d/yy", "m/d/yy"},
        {"HH:mm:ss", "hh:nn:ss"},         {"h:mm AP", "h:nn am/pm"},
        {"d 'de' MMMM", "d \"de\" mmmm"}, {"d MMM yyyy", "d mmm yyyy"},
    };
    // An afternoon hour and one-digit day, month, minute and second make a lost zero or a mixed-up
    // 12-hour clock visible.
    const QDateTime at(QDate(2020, 1, 2), QTime(15, 4, 5));
    for (const auto &c : cases) {
        EXPECT_EQ(QtPatternToDelphi(c.qt), c.delphi) << c.qt.toStdString();
        // Compares the rendered text, not the pattern, so the way back may spell a pattern
        // differently as long as it reads the same.
        EXPECT_EQ(at.toString(DelphiDateFormatToQt(QtPatternToDelphi(c.qt))), at.toString(c.qt))
            << c.qt.toStdString();
    }
}

TEST(FieldFormats, EmptyFormatsFollowTheSystem)
{
    ProgramValues().ShortDateFormatCopy = "dd.MM.yyyy";
    const TDisplayFormats f = ResolvedDisplayFormats({}, ProgramValues());
    EXPECT_EQ(f.Date, "dd.mm.yyyy");
    // Times show as every window shows a time of day, without a day.
    const QDateTime time(QDate(1899, 12, 30), QTime(10, 5, 7));
    const TFieldFormat format = ResolveFieldFormat({}, "L_TIME", JetType::DateTime, f);
    EXPECT_EQ(FormatFieldText(time, format, f), QTime(10, 5, 7).toString(TimeOfDayFormat()));
    // Formats set in the model stay.
    TDisplayFormats set;
    set.Time = "hh:nn";
    // A set time is kept and also used in the joined format, beside the system's date.
    EXPECT_EQ(ResolvedDisplayFormats(set, ProgramValues()).Time, "hh:nn");
    EXPECT_EQ(ResolvedDisplayFormats(set, ProgramValues()).DateTime, "dd.mm.yyyy hh:nn");
    // EXPECT failures don't leave the test, so this reset is reached and the changed date format
    // does not leak into later tests.
    ResetProgramValues();
}

} // namespace

/*
 * Checks the text form of geo objects: keyword lines, a block of points, and angles written by
 * patterns. Reading takes two steps, ParseGeoObjectLines to collect the text and
 * ApplyGeoObjectText to put it into an object, so errors in the points show up in the second.
 * Exported files are read back through the same steps, in both angle notations and both character
 * encodings.
 */
#include "map/geo_object_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QStringList lines(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

} // namespace

TEST(GeoObjectFile, ReadsFlagsPresenterAndPoints)
{
    struct Case {
        const char *text;
        bool hidden;
        int presenter;
        bool chain;
        size_t points;
    };
    // One point becomes the Location, while two or more form a chain. In the third case the line
    // "bad" is skipped, which leaves 2 points. Keywords match in any letter case. A missing
    // presenter gives 1, "7x" gives 7 and "abc" gives 0.
    const Case cases[] = {
        {"Title=A\nHidden=Yes\nPoints:\n  8.30.00W;  50.00.00N\nEnd of Points", true, 1, false, 0},
        {"Title=B\nPresenter=  7x\nHidden=no\nPoints:\n  1.00.00E;  1.00.00N\n  2.00.00E;  2.00.00N\nEnd of "
         "Points",
         false, 7, true, 2},
        {"title=C\nPRESENTER=abc\nhidden= y\npoints:\n  1.00.00E;  1.00.00N\n  bad\n  3.00.00E;  "
         "3.00.00N\nend of points",
         true, 0, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TGeoDataObject o;
        ApplyGeoObjectText(o, ParseGeoObjectLines(lines(c.text)), false, false);
        EXPECT_EQ(o.Hidden, c.hidden);
        EXPECT_EQ(o.PresenterID, c.presenter);
        EXPECT_EQ(o.HasChains(), c.chain);
        // front() on an empty list is undefined, so the size is checked only where a chain is
        // expected.
        if (c.chain) {
            EXPECT_EQ(o.Chains.front().size(), c.points);
        }
    }
    TGeoDataObject point;
    ApplyGeoObjectText(point, ParseGeoObjectLines(lines(cases[0].text)), false, false);
    // One degree is 5400000 units: 8.5 degrees west give -45900000 and 50 degrees north give
    // 270000000.
    EXPECT_EQ(point.Location, (TGlobePoint{-45900000, 270000000, 0}));
}

TEST(GeoObjectFile, AnglePatterns)
{
    EXPECT_EQ(FormatAngle(LongitudePattern, DegToGU(-8.5)), "8.30.00W");
    EXPECT_EQ(ParseAngle(LongitudePattern, "8.30.00W"), -45900000);
    EXPECT_EQ(FormatAngle(LatitudePattern, DegToGU(50.1)), "50.06.00N");
    // without a sign letter the minus stands before the first field
    EXPECT_EQ(FormatAngle("%d:%m", DegToGU(-1.5)), "-1:30");
    EXPECT_EQ(ParseAngle("%d:%m", "-1:30"), -DegToGU(1.5));
    // %i counts thousandths of a minute. A minute has 90000 units, so one thousandth is 90 and 500
    // of them are half a minute.
    EXPECT_EQ(ParseAngle("%d.%m.%i", "1.02.500"), GU_DEGREE + 2 * GU_MINUTE + 500 * 90);
    try {
        ParseAngle("%q", "1");
        FAIL() << "an unknown field was read";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "StrToLL: format error");
    }
}

TEST(GeoObjectFile, ExportReadsBackInBothNotations)
{
    tnk::test::TempHome home;
    TGeoDataObject o;
    o.Title = "Route";
    o.PresenterID = 12;
    o.Closed = true;
    // The angles are whole seconds, 10.125 being 10 degrees 7 minutes 30 seconds, so neither
    // notation rounds and the chains can be compared exactly.
    o.Chains = {{PointFromDegrees(-8.5, 50.25), PointFromDegrees(10.125, -33.5)}};
    for (bool decimal : {true, false}) {
        ASSERT_TRUE(ExportGeoObject(o, decimal, "route.txt", home.path()));
        const QStringList written = ReadGeoObjectFile(home.file("route.txt"));
        // value() returns an empty string when the file is too short, so the check fails instead
        // of reading past the end.
        EXPECT_EQ(written.value(4), decimal ? "Decimal=Y" : "Decimal=N");
        const TGeoObjectText text = ParseGeoObjectLines(written);
        EXPECT_EQ(text.Decimal, decimal);
        TGeoDataObject back;
        ApplyGeoObjectText(back, text, text.Decimal, true);
        EXPECT_EQ(back.Title, "Route");
        EXPECT_EQ(back.PresenterID, 12);
        EXPECT_TRUE(back.Closed);
        ASSERT_EQ(back.Chains.size(), 1u);
        EXPECT_EQ(back.Chains.front(), o.Chains.front());
    }
    // an empty name is the program folder's mygeoobject.txt; the edit dialog's form has no Decimal line
    ASSERT_TRUE(ExportGeoObject(o, false, QString(), home.path(), false));
    EXPECT_FALSE(ReadGeoObjectFile(home.file("mygeoobject.txt")).join('\n').contains("Decimal="));
}

TEST(GeoObjectFile, AnUnreadableSinglePointStopsWithTheReadersError)
{
    TGeoDataObject o;
    o.Location = PointFromDegrees(1, 1);
    const TGeoObjectText text =
        ParseGeoObjectLines(lines("Title=X\nPoints:\n  abc;  50.00.00N\nEnd of Points"));
    // A bad line among several points is skipped, but here it is the only point and the error
    // reaches the caller. The object is then partly changed.
    EXPECT_THROW(ApplyGeoObjectText(o, text, false, false), std::runtime_error);
    // the values before the points are already taken
    EXPECT_EQ(o.Title, "X");
    EXPECT_EQ(o.Location, PointFromDegrees(1, 1));
}

TEST(GeoObjectFile, TitlesAreWrittenInWindows1252WhenTheyFitElseInUtf8)
{
    tnk::test::TempHome home;
    struct Case {
        const char *title;
        QByteArray bytes; // the title line as it stands in the file
    };
    // Windows-1252 has ö and ä as single bytes but lacks Ł and ź, so the second title is written
    // in UTF-8 as a whole, its ä included. The literal is split before "d" because that letter
    // would be read as part of the hex escape.
    const Case cases[] = {{"Wörthersee ä", "Title=W\xF6rthersee \xE4\r\n"},
                          {"Łódź ä", "Title=\xC5\x81\xC3\xB3"
                                     "d\xC5\xBA \xC3\xA4\r\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        TGeoDataObject o;
        o.Title = QString::fromUtf8(c.title);
        o.Location = PointFromDegrees(14, 46.6);
        ASSERT_TRUE(ExportGeoObject(o, true, "lake.txt", home.path()));
        QFile f(home.file("lake.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().startsWith(c.bytes));
        // The file carries no mark before the title, so the reader has to tell the encodings apart
        // from the bytes.
        EXPECT_EQ(ParseGeoObjectLines(ReadGeoObjectFile(home.file("lake.txt"))).Title, o.Title);
    }
}

/*
 * Checks the helpers that cut a connection string into "name=value" lines, join such lines again
 * and look up a value by its name.
 */
#include "core/db/ado_connection_string.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionString, SplitKeepsQuotedSeparatorsAndDropsEmptyPairs)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {QStringLiteral("a=1;;b=2;"), {QStringLiteral("a=1"), QStringLiteral("b=2")}},
        {QStringLiteral("Extended Properties=\"Text;HDR=Yes\";Data Source=c:\\x"),
         {QStringLiteral("Extended Properties=\"Text;HDR=Yes\""), QStringLiteral("Data Source=c:\\x")}},
        {QStringLiteral("Provider=P; Data Source=;"),
         {QStringLiteral("Provider=P"), QStringLiteral(" Data Source=")}},
        {QStringLiteral(";;"), {}},
        {QString(), {}},
    };
    for (const Case &c : cases) {
        // The old entry must vanish even for ";;" and the empty text, which yield no lines of
        // their own.
        QStringList lines{QStringLiteral("stale")};
        SplitConnectionString(c.text, lines, u';');
        EXPECT_EQ(lines, c.lines) << c.text.toStdString();
    }
}

TEST(ConnectionString, JoinAddsTrailingSeparatorOnlyWhenAsked)
{
    const QStringList pairs{QStringLiteral("a=1"), QStringLiteral("b=2")};
    EXPECT_EQ(JoinConnectionString(pairs, u';', false), QStringLiteral("a=1;b=2"));
    EXPECT_EQ(JoinConnectionString(pairs, u';', true), QStringLiteral("a=1;b=2;"));
    EXPECT_EQ(JoinConnectionString({}, u';', false), QString());
}

TEST(ConnectionString, NameLookupIgnoresCaseButNotBlanks)
{
    const QStringList pairs{QStringLiteral("no pair here"), QStringLiteral(" Data Source=a"),
                            QStringLiteral("data source=b=c")};
    EXPECT_EQ(IndexOfPairName(pairs, QStringLiteral("Data Source")), 2);
    // The value begins after the first "=", so later ones belong to it.
    EXPECT_EQ(PairValueAt(pairs, 2), QStringLiteral("b=c"));
    // A line without "=" has no name, even if its whole text equals the one sought.
    EXPECT_EQ(IndexOfPairName(pairs, QStringLiteral("no pair here")), -1);
}

} // namespace

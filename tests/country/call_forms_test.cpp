// A single letter before the call names the country, as a prefix with digits does.

#include "country/callsign_analyser.h"

#include <gtest/gtest.h>

namespace {

struct Form {
    const char *call;
    const char *baseCall;
    const char *countryCall;
    const char *wpx;
    const char *designator;
    const char *qthName;
    int senseCode;
};

TEST(CallForms, SingleLetterBeforeTheCallIsAPrefix)
{
    const Form cases[] = {
        {"K/DL1ABC", "DL1ABC", "K", "K0", "", "K", 0},
        {"w/dl1abc", "DL1ABC", "W", "W0", "", "W", 0},
        {"R/DL1ABC/P", "DL1ABC", "R", "R0", "P", "R/P", 0},
        {"U/DL1ABC", "DL1ABC", "U", "U0", "", "U", 0},
        {"W1/DL1ABC", "DL1ABC", "W1", "W1", "", "W1", 0},
        // Behind the call a single letter stays a designator; alone it stays doubtful.
        {"DL1ABC/K", "DL1ABC", "DL1ABC", "DL1", "K", "/K", 0},
        {"K", "K", "K", "", "K", "K", 34},
        {"K/", "K", "K", "", "K", "K", 34},
    };
    TTKLogKey key;
    for (const Form &c : cases) {
        SCOPED_TRACE(c.call);
        key.SetCall(QString::fromLatin1(c.call));
        EXPECT_EQ(key.BaseCall.toStdString(), c.baseCall);
        EXPECT_EQ(key.CountryCall.toStdString(), c.countryCall);
        EXPECT_EQ(key.WPXPrefix.toStdString(), c.wpx);
        EXPECT_EQ(key.Designator.toStdString(), c.designator);
        EXPECT_EQ(key.QTHName.toStdString(), c.qthName);
        EXPECT_EQ(key.SenseCode, c.senseCode);
    }
}

} // namespace

#include "core/widgets/dialog_presenter.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogPresenter, WindowsFileFiltersBecomeQtFilters)
{
    const struct {
        const char *given, *shown;
    } cases[] = {
        {"Query (*.spq)|*.spq|All Files (*.*)|*.*", "Query (*.spq);;All Files (*.*)"},
        {"Reports and queries (*.RPT *.SPQ)|*.RPT;*.SPQ", "Reports and queries (*.RPT *.SPQ)"},
        {"Bericht Vorlagen (*.*)|*.RPT", "Bericht Vorlagen (*.RPT)"}, // the pattern, not the text, matches
        {"ASCII (*.TXT *.txt);;ALL (*)", "ASCII (*.TXT *.txt);;ALL (*)"},
        {"TARNWICK DB (*.MDB *.mdb)", "TARNWICK DB (*.MDB *.mdb)"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtFileFilter(QString::fromUtf8(c.given)), QString::fromUtf8(c.shown)) << c.given;
}

} // namespace

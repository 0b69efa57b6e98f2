/*
 * Gives the country table's pages the database connection, translated messages, a yes/no question,
 * and the sorting and repositioning of lists.
 */
#include "country/country_table_support.h"

#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "country/country_db.h"

#include <algorithm>

namespace ctry_table {

tnk::jet::Connection &ctryJet()
{
    return GetCtryDBConnection().Jet();
}

QString withText(const char *key, const char *argumentKey)
{
    // Both keys are translated separately, and each "%s" in the first text is replaced, not just
    // the first one.
    return TranslateText(QString::fromUtf8(key))
        .replace(QStringLiteral("%s"), TranslateText(QString::fromUtf8(argumentKey)));
}

bool askYesNoText(const QString &text)
{
    return ShowMessageBox(nullptr, {TMsgBox::Question, QString(), text, TMsgBox::Yes | TMsgBox::No,
                                    TMsgBox::NoButton}) == TMsgBox::Yes;
}

void sortByText(TChoiceList &list)
{
    // The stable sort keeps entries whose texts differ only in case in the order they came in.
    std::stable_sort(list.begin(), list.end(), [](const TChoiceItem &a, const TChoiceItem &b) {
        return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
    });
}

QList<int32_t> idsOf(const TChoiceList &list)
{
    QList<int32_t> ids;
    for (const TChoiceItem &item : list)
        ids << item.id;
    return ids;
}

void backToEditedArgument(tnk::dataset::TDataSet &list, const QString &keyField, int32_t edited,
                          const tnk::dataset::TBookmark &atNew)
{
    // An id of 0 or less means a new argument, which has no key to locate yet.
    if (edited > 0)
        list.Locate(keyField, {edited});
    else if (atNew.IsValid())
        list.GotoBookmark(atNew);
}

} // namespace ctry_table

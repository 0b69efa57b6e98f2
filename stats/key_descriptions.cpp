/*
 * Supplies the keys a statistic knows, with their descriptions, and the comparison that orders
 * such keys. MakeStatDescList picks the source: the country database for DXCC columns, otherwise a
 * description table of the log. LoadList then appends the rows through Add, which folds the
 * deleted mark into the text, and Key, Description and IsDeleted read the entry at Cursor back
 * out. A read that throws is only logged, so the caller sees a shorter or empty list.
 */
#include "stats/key_descriptions.h"

#include "core/base/text_fields.h"
#include "core/db/data_module.h"
#include "country/country_db.h"
#include "stats/logging.h"
#include "stats/stat_definitions.h"

#include <QVariant>

#include <exception>

int CompareStatKeys(const QString &a, const QString &b, bool integerKeys)
{
    if (integerKeys) {
        // Compared rather than subtracted, because the difference of two distant 32-bit values can
        // overflow.
        const qint32 x = StrToIntLoose(a);
        const qint32 y = StrToIntLoose(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    // QString::compare promises only the sign, so the result is reduced to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::unique_ptr<TStatDescList> TStatDescList::MakeStatDescList(const QString &keyColumn)
{
    // The match is case-sensitive and finds DXCC anywhere in the name, so DXCC_Abbr takes the
    // country list.
    if (keyColumn.contains(QLatin1String("DXCC")))
        return std::make_unique<TStatDXCCDescList>();
    return std::make_unique<TStatDBDescList>();
}

bool TStatDescList::DeletedValue(const QVariant &value)
{
    // An invalid QVariant gives an empty string and so counts as not deleted; LoadList relies on
    // this for tables without a deleted column.
    const QString v = value.toString().toUpper();
    return v.startsWith(u'D') || v.startsWith(u'J') || v.startsWith(u'Y');
}

void TStatDescList::Add(const QString &key, const QString &description, const QVariant &deletedValue)
{
    const QString k = key.trimmed();
    if (k.isEmpty())
        return;
    // A description "Name" with the deleted value "D" is stored as "Name@D". Duplicate keys are
    // kept.
    m_entries.push_back({k, DeletedValue(deletedValue) ? description + QStringLiteral("@D") : description});
}

QString TStatDescList::Key() const
{
    return Cursor >= 0 && Cursor < Count() ? At(Cursor).key : QString();
}

QString TStatDescList::Description() const
{
    if (Cursor < 0 || Cursor >= Count())
        return QString();
    const QString &t = At(Cursor).text;
    const qsizetype at = t.indexOf(u'@');
    return at < 0 ? t : t.left(at);
}

bool TStatDescList::IsDeleted() const
{
    if (Cursor < 0 || Cursor >= Count())
        return false;
    // The size check keeps at + 1 inside the text when it ends in "@".
    const QString &t = At(Cursor).text;
    const qsizetype at = t.indexOf(u'@');
    return at >= 0 && at < t.size() - 1 && t.at(at + 1) == u'D';
}

void TStatDXCCDescList::LoadList(TZDQ_ADOConnection &, const QString &, const QString &, const QString &)
{
    try {
        // DXCC_Name holds a string id; the join turns it into the name in the language of
        // CtryLanguageID.
        tnk::jet::Query q = GetCtryDBConnection().OpenQuery(
            QStringLiteral(" select D.DXCC_Abbr, S.Str ,  deleted from DXCC_Tab D, ctry_str_tab s"
                           " where d.DXCC_Name = S.Strid and s.LanguageId = :Lang order by d.DXCC_Abbr"),
            {{"Lang", CtryLanguageID()}});
        while (q.next())
            Add(q.value(0).toString(), q.value(1).toString(), q.value(2));
    } catch (const std::exception &e) {
        // A report without descriptions is still a report.
        qCInfo(lcStats) << "country descriptions not read:" << e.what();
    }
}

void TStatDBDescList::LoadList(TZDQ_ADOConnection &db, const QString &descTable, const QString &keyColumn,
                               const QString &textColumn)
{
    const QString table = descTable.trimmed();
    const QString key = keyColumn.trimmed();
    const QString text = textColumn.trimmed();
    // The names come from a definition that may have been imported: only plain names reach SQL.
    if (table.isEmpty() || !IsPlainSqlName(table) || !IsPlainSqlName(key) ||
        (!text.isEmpty() && !IsPlainSqlName(text)))
        return;
    bool hasDeleted = false;
    try {
        // The condition matches no row, but the result still carries the column names. If the
        // probe fails, the list is read without deleted marks.
        tnk::jet::Query probe = db.OpenQuery(QStringLiteral("select * from %1 where 1 = 0").arg(table));
        const auto &columns = probe.columns();
        for (size_t i = 1; i < columns.size(); ++i)
            if (columns[i].name.compare(QLatin1String("DELETED"), Qt::CaseInsensitive) == 0)
                hasDeleted = true;
    } catch (const std::exception &e) {
        qCInfo(lcStats) << "description table columns not read:" << e.what();
    }
    try {
        QString sql = QStringLiteral(" select ") + key;
        if (!text.isEmpty())
            sql += QStringLiteral(",") + text;
        if (hasDeleted)
            sql += QStringLiteral(", deleted ");
        sql += QStringLiteral(" from ") + table + QStringLiteral(" order by ") + key;
        tnk::jet::Query q = db.OpenQuery(sql);
        // The deleted column moves up when no text column is selected: key 0, text 1, deleted 2,
        // or key 0, deleted 1.
        const int deletedColumn = text.isEmpty() ? 1 : 2;
        while (q.next())
            Add(q.value(0).toString(), text.isEmpty() ? QString() : q.value(1).toString(),
                hasDeleted ? q.value(deletedColumn) : QVariant());
    } catch (const std::exception &e) {
        // The rows read so far stay; a report shows the other keys without descriptions.
        qCInfo(lcStats) << "descriptions not read:" << e.what();
    }
}

/*
 * Keeps a list of variable statistics and reads, writes and deletes the key each one holds for a
 * QSO, through SQL on that statistic's own table. Entries are sorted by name without regard to
 * case, and an index is only good until the list changes. Table and column names are joined into
 * the statements after passing Usable, while values are bound as parameters. Database exceptions
 * in these statements are logged and end as an empty answer or an unchanged row. Two shared lists
 * exist, one filled through the QSO entry's services and one rebuilt from the active definitions
 * when their generation changes.
 */
#include "stats/variable_stats.h"

#include "core/db/data_module.h"
#include "qso/qso_entry_services.h"
#include "stats/logging.h"
#include "stats/stat_definitions.h"
#include "stats/stat_sql.h"

#include <algorithm>
#include <memory>

namespace {

// A key table or description table name from a definition: written into a statement only when plain.
bool Usable(const QString &name)
{
    // A bound parameter can stand for a value but not for a table or column name, so this check is
    // what allows a name to be concatenated into SQL.
    return !name.isEmpty() && IsPlainSqlName(name);
}

} // namespace

// Only makes tables and leaves the list empty; entries arrive through AddStatistic. Inactive
// definitions get their table too, as Active is not looked at.
TVarStatList::TVarStatList(TZDQ_ADOConnection &db) : m_db(db)
{
    try {
        const TSTCheckStatList &list = GetSTCheckStatList(m_db);
        for (int i = 0; i < list.Count(); ++i) {
            const TStatisticRecord &r = list.At(i);
            if (r.STATTYPE == u'V' && Usable(r.STATTABLE) && !m_db.TableOrViewExists(r.STATTABLE))
                CreateStatKeyTable(m_db, r.STATTABLE, false);
        }
    } catch (const std::exception &e) {
        // Without its key table a statistic reads no keys; the QSO entry goes on.
        qCWarning(lcStats) << "key tables of the variable statistics:" << e.what();
    }
}

// Only bit 0 of STATSTATUS counts for CallBased: 3 sets it, 2 does not.
void TVarStatList::AddStatistic(const TStatisticRecord &r)
{
    TEntry entry;
    entry.Name = r.NAME;
    entry.StatTable = r.STATTABLE.trimmed();
    entry.DescTable = r.DESCTABLE.trimmed();
    entry.DescKey = r.DESCKEY.trimmed();
    entry.CallBased = (r.STATSTATUS & 1) != 0;
    entry.DescCall = r.DESCCALL.trimmed();
    // Has to order names as the list is already ordered, without regard to case, or the binary
    // search below would miss entries.
    const auto less = [](const TEntry &a, const QString &name) {
        return a.Name.compare(name, Qt::CaseInsensitive) < 0;
    };
    // Finds the first entry not less than the new name, which is either the same name, to be
    // replaced, or the place to insert. Adding "beta" to "Alpha" and "Gamma" yields index 1 and
    // moves "Gamma" to 2, so indexes fetched earlier may no longer fit.
    auto at = std::lower_bound(m_entries.begin(), m_entries.end(), entry.Name, less);
    if (at != m_entries.end() && at->Name.compare(entry.Name, Qt::CaseInsensitive) == 0)
        *at = std::move(entry);
    else
        m_entries.insert(at, std::move(entry));
}

// The -1 for an unknown name may be passed straight on to KeyOfQSO and SetKey, which both reject
// it.
int TVarStatList::IndexOfName(const QString &name) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QStringList TVarStatList::Names() const
{
    QStringList names;
    for (const TEntry &e : m_entries)
        names << e.Name;
    return names;
}

std::optional<QString> TVarStatList::KeyOfQSO(qint32 qsoNr, int index)
{
    // The range test stands before At, which throws on an index out of range; this line is outside
    // the try block.
    if (qsoNr <= 0 || index < 0 || index >= Count() || !Usable(At(index).StatTable))
        return std::nullopt;
    try {
        tnk::jet::Query query = m_db.OpenQuery(QStringLiteral("select S_Key from ") + At(index).StatTable +
                                                   QStringLiteral(" where S_QSONr = :N"),
                                               {{QStringLiteral("N"), qsoNr}});
        if (query.next())
            return query.value(0).toString();
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "TVarStatList::KeyOfQSO:" << e.what();
    }
    return std::nullopt;
}

// Compares the new value with the stored key and runs at most one statement. With "A1" stored,
// "A1" does nothing, "B2" updates and a blank value deletes; with no row, "B2" inserts and a blank
// value does nothing.
void TVarStatList::SetKey(qint32 qsoNr, int index, const QString &value)
{
    if (qsoNr <= 0 || index < 0 || index >= Count() || !Usable(At(index).StatTable))
        return;
    const std::optional<QString> stored = KeyOfQSO(qsoNr, index);
    // The comparison is exact, so a change of case or an added space counts as a new key and is
    // written.
    if (stored && *stored == value)
        return;
    if (!stored && value.trimmed().isEmpty())
        return;
    const QString &table = At(index).StatTable;
    // Shared by the insert and the update; the delete has no :K in its text and so brings a
    // parameter list of its own.
    const tnk::jet::Params params{{QStringLiteral("K"), value}, {QStringLiteral("N"), qsoNr}};
    try {
        if (!stored)
            m_db.Execute(QStringLiteral("Insert into ") + table +
                             QStringLiteral(" (S_Key,S_QSONR) Values (:K,:N)"),
                         params);
        else if (value.trimmed().isEmpty())
            m_db.Execute(QStringLiteral("Delete from ") + table + QStringLiteral(" where S_QSONr = :N"),
                         {{QStringLiteral("N"), qsoNr}});
        else
            m_db.Execute(QStringLiteral("Update ") + table +
                             QStringLiteral(" set S_Key = :K where S_QSONr = :N"),
                         params);
        // Reached only when the statement did not throw, so a failed write is not counted.
        ++m_writes;
    } catch (const std::exception &e) {
        // The stored key stays; the operator sees it again when the QSO is loaded next.
        qCWarning(lcStats) << "TVarStatList::SetKey:" << table << e.what();
    }
}

// An unknown name, a missing row and an empty stored key all give an empty string here; KeyOfQSO
// keeps the missing row apart from the empty key.
QString TVarStatList::KeyByName(qint32 qsoNr, const QString &name)
{
    const int index = IndexOfName(name);
    if (index < 0)
        return {};
    return KeyOfQSO(qsoNr, index).value_or(QString());
}

QString TVarStatList::KeyByCall(const QString &call, const QString &name)
{
    return DescriptionKeyOfCall(call, name, false);
}

QString TVarStatList::ProposedKey(const QString &call, const QString &name)
{
    return DescriptionKeyOfCall(call, name, true);
}

QString TVarStatList::DescriptionKeyOfCall(const QString &call, const QString &name, bool callStartsWith)
{
    const int index = IndexOfName(name);
    // An empty call has to stop here: in the prefix search it would compare zero characters and
    // match any row with a call.
    if (index < 0 || call.isEmpty())
        return {};
    const TEntry &e = At(index);
    if (!e.CallBased || !Usable(e.DescTable) || !Usable(e.DescKey) || !Usable(e.DescCall))
        return {};
    try {
        // There is no ORDER BY, so among several matching rows the one the database returns first
        // decides.
        const QString select = QStringLiteral("select ") + e.DescKey + QStringLiteral(" from ") + e.DescTable;
        tnk::jet::Query query =
            callStartsWith
                ? m_db.OpenQuery(select + QStringLiteral(" where UCASE(LEFT(") + e.DescCall +
                                     QStringLiteral(", :N)) = :C"),
                                 {{QStringLiteral("N"), int(call.size())}, {QStringLiteral("C"), call.toUpper()}})
                : m_db.OpenQuery(select + QStringLiteral(" where ") + e.DescCall + QStringLiteral(" = :C"),
                                 {{QStringLiteral("C"), call}});
        if (query.next())
            return query.value(0).toString();
    } catch (const std::exception &ex) {
        qCWarning(lcStats) << "TVarStatList: description key of" << call << "in" << e.DescTable << ex.what();
    }
    return {};
}

void TVarStatList::DeleteQSO(qint32 qsoNr)
{
    for (const TEntry &e : m_entries) {
        // A statistic without a usable key table is passed over, and the loop goes on with the
        // next one.
        if (!Usable(e.StatTable))
            continue;
        try {
            m_db.Execute(QStringLiteral("Delete from ") + e.StatTable + QStringLiteral(" where S_QSONr = :N"),
                         {{QStringLiteral("N"), qsoNr}});
            ++m_writes;
        } catch (const std::exception &ex) {
            // One missing key table keeps no key of the deleted QSO; the others are cleared.
            qCWarning(lcStats) << "TVarStatList::DeleteQSO:" << e.StatTable << ex.what();
        }
    }
}

// ---------------------------------------------------------------------------

namespace {

// The two shared lists; a ForStatGeneration of -1 marks that ForStat has not been built.
struct TVarStatHolder {
    std::unique_ptr<TVarStatList> Entry;
    std::unique_ptr<TVarStatList> ForStat;
    int ForStatGeneration = -1;
};

TVarStatHolder &Holder()
{
    static TVarStatHolder holder;
    return holder;
}

} // namespace

// The connection counts only on the call that creates the list, which then keeps a reference to
// it. It must stay alive until FreeVarStatLists; a different one passed in between is ignored.
TVarStatList &GetVarStatList(TZDQ_ADOConnection &db)
{
    TVarStatHolder &h = Holder();
    if (!h.Entry)
        h.Entry = std::make_unique<TVarStatList>(db);
    return *h.Entry;
}

// A rebuild destroys the previous list, so a caller must fetch the reference anew after the
// definitions were reloaded instead of keeping it.
TVarStatList &GetVarStatListforStat(TZDQ_ADOConnection &db)
{
    TVarStatHolder &h = Holder();
    const TSTCheckStatList &list = GetSTCheckStatList(db);
    if (h.ForStat && h.ForStatGeneration == list.Generation())
        return *h.ForStat;
    // Built aside and moved in at the end, so an exception on the way leaves the former list and
    // its generation in place.
    auto fresh = std::make_unique<TVarStatList>(db);
    for (int i = 0; i < list.Count(); ++i) {
        const TStatisticRecord &r = list.At(i);
        if (r.STATTYPE == u'V' && r.Active)
            fresh->AddStatistic(r);
    }
    h.ForStat = std::move(fresh);
    h.ForStatGeneration = list.Generation();
    return *h.ForStat;
}

// Ends the life of every reference the two getters handed out. The next call of a getter builds
// its list again on the connection it is given.
void FreeVarStatLists()
{
    Holder().Entry.reset();
    Holder().ForStat.reset();
    Holder().ForStatGeneration = -1;
}

// The functions fetch the list on each call instead of capturing it, so they keep working after
// FreeVarStatLists.
void RegisterVarStatServices()
{
    TQsoEntryServices &s = QsoEntryServices();
    s.VarStatDeleteQSO = [](qint32 qsoNr) { GetVarStatList(MainConnection()).DeleteQSO(qsoNr); };
    s.VarStatListClear = [] { GetVarStatList(MainConnection()).Clear(); };
    s.VarStatListAdd = [](const QString &name) {
        const TSTCheckStatList &list = GetSTCheckStatList(MainConnection());
        const int index = list.IndexOfName(name);
        // A name the definition list does not know, or one of another type, is ignored without
        // notice.
        if (index >= 0 && list.At(index).STATTYPE == u'V')
            GetVarStatList(MainConnection()).AddStatistic(list.At(index));
    };
    s.VarStatNames = [] { return GetVarStatList(MainConnection()).Names(); };
    s.VarStatKeyOfQSO = [](qint32 qsoNr, const QString &name) -> std::optional<QString> {
        TVarStatList &list = GetVarStatList(MainConnection());
        return list.KeyOfQSO(qsoNr, list.IndexOfName(name));
    };
    s.VarStatSetKey = [](qint32 qsoNr, const QString &name, const QString &key) {
        TVarStatList &list = GetVarStatList(MainConnection());
        list.SetKey(qsoNr, list.IndexOfName(name), key);
    };
    s.VarStatKeyByCall = [](const QString &call, const QString &name) {
        // Despite the service's name this is the prefix search of ProposedKey and not the exact
        // match of KeyByCall.
        return GetVarStatList(MainConnection()).ProposedKey(call, name);
    };
    s.VarStatDescription = [](const QString &name) {
        TVarStatList &list = GetVarStatList(MainConnection());
        TVarStatDescription d;
        const int index = list.IndexOfName(name);
        if (index < 0)
            return d;
        const TVarStatList::TEntry &e = list.At(index);
        // Only names the SQL of the page can take as they stand.
        if (Usable(e.DescTable)) {
            d.Table = e.DescTable;
            // The field names are filled only together with a usable table, each one only if it is
            // plain itself; CallBased below is copied in either case.
            d.KeyField = Usable(e.DescKey) ? e.DescKey : QString();
            d.CallField = Usable(e.DescCall) ? e.DescCall : QString();
        }
        d.CallBased = e.CallBased;
        return d;
    };
}

#include "support/user_log.h"

#include "platform/jet/connection.h"

#include <cmath>
#include <random>

namespace tnk::test {

QString FillUserLog(tnk::jet::Connection &db, int qsos, int calls)
{
    std::mt19937 random(4711);
    const auto pick = [&random](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    static const char *const prefixes[] = {"DL", "K", "G", "JA", "VK", "OH", "I", "F", "EA", "W", "UA", "PY",
                                           "LU", "ZS", "VE", "SM", "OK", "SP", "YO", "HA", "9A", "EI"};
    static const char *const continents[] = {"EU", "NA", "EU", "AS", "OC", "EU", "EU", "EU", "EU", "NA", "EU",
                                             "SA", "SA", "AF", "NA", "EU", "EU", "EU", "EU", "EU", "EU", "EU"};
    static const char *const towns[] = {"Boston", "Koeln", "Tokyo", "Madrid", "Oslo", "Lyon", "Perth",
                                        "Austin", "Graz", "Turku", "Porto", "Bergen", "Dallas", "Kyiv"};
    static const char *const names[] = {"John", "Peter", "Hans", "Maria", "Bob", "Yuri", "Kenji", "Luis"};
    const int bands[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const int modes[] = {1, 2, 3, 4, 5};
    db.beginTransaction();
    for (int c = 1; c <= calls; ++c) {
        const int p = c % 22;
        const QString call = QStringLiteral("%1%2%3%4%5")
                                 .arg(prefixes[p])
                                 .arg(c % 10)
                                 .arg(QChar(u'A' + c / 10 % 26))
                                 .arg(QChar(u'A' + c / 260 % 26))
                                 .arg(QChar(u'A' + c / 6760 % 26));
        db.execute("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME, C_QTHID, C_DXCC) VALUES (:id, :call, "
                   ":name, :id, :dxcc)",
                   {{"id", c}, {"call", call}, {"name", names[pick(8)]}, {"dxcc", prefixes[p]}});
        db.execute("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_CONTINENT, P_DXCC, P_WAZ, P_ITU, "
                   "P_QTHLOCATOR, P_QTH) VALUES (:id, :id, 'HomeQTH', :cont, :dxcc, :waz, :itu, :loc, :qth)",
                   {{"id", c},
                    {"cont", continents[p]},
                    {"dxcc", prefixes[p]},
                    {"waz", 1 + p % 40},
                    {"itu", 1 + p % 75},
                    {"loc", QStringLiteral("JO%1%2LK").arg(p % 10).arg(c % 10)},
                    {"qth", towns[pick(14)]}});
    }
    const double first = 38353; // 1 January 2005
    // Twenty years whatever the count.
    const double daysPerQso = 7300.0 / qsos;
    for (int i = 1; i <= qsos; ++i) {
        // Every call once, then the busy ones again.
        const int callId = i <= calls ? i : 1 + int(std::pow(pick(calls) / double(calls), 3) * calls);
        const int b = pick(10);
        db.execute("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, L_QRG, "
                   "L_DATE, L_TIME, L_RSTS, L_RSTR, L_MyQTHID) SELECT :n, C_CALL, C_CALLID, C_QTHID, 1, :b, :m, :q, "
                   ":d, :t, '599', '579', 1 FROM CALLBOOK WHERE C_CALLID = :c",
                   {{"n", i},
                    {"c", callId},
                    {"b", bands[b]},
                    {"m", modes[pick(5)]},
                    {"q", 1800 + b * 3000},
                    {"d", std::floor(first + i * daysPerQso)},
                    {"t", pick(1440) / 1440.0}});
    }
    db.commit();
    return db.scalar("SELECT C_CALL FROM CALLBOOK WHERE C_CALLID = (SELECT L_CALLID FROM LOGBOOK "
                     "GROUP BY L_CALLID HAVING Count(*) = 1 ORDER BY Max(L_QSONR) DESC LIMIT 1)")
        .toString();
}

} // namespace tnk::test

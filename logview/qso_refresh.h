#pragma once

// Refreshes the stored country and station data of QSOs from the country table and the callbook: per
// field the operator chooses whether an existing value is replaced or only an empty one filled.
// Consecutive QSOs of one station and one QTH refresh those rows once.

#include <QString>
#include <QStringList>
#include <functional>

class TCDCallData;

namespace tnk::jet {
class Connection;
}

namespace tnk::logview {

struct TRefreshBox {
    bool On = false;
    bool Replace = false;
};

struct TRefreshOptions {
    // From the country table.
    TRefreshBox Continent, WAE, WAZ, ITU, TimeDiff, Coordinates, DXCC, Region, WPX, Distance;
    // From the callbook.
    bool FirstName = false, MiddleName = false, FamilyName = false, NameReplace = false;
    TRefreshBox City, State, SubRegion, TimeZone, Position;

    bool AnyCountry() const;
    bool AnyCallbook() const;
    bool Any() const;
};

class TQSORefresher {
public:
    explicit TQSORefresher(tnk::jet::Connection &log) : m_log(log) {}
    TRefreshOptions Options;
    // The entity among the candidates (abbreviations in the engine's order); present is the QSO's DXCC.
    // Empty keeps the engine's own entity.
    std::function<QString(const QString &call, const QStringList &candidates, const QString &present)>
        ChooseDXCC;
    // Before each QSO (its index in the list); false stops the run there.
    std::function<bool(int index)> Progress;
    // The callbook look-up; by default the callbook controller's, when there is one.
    std::function<bool(const QString &call, TCDCallData &record)> LookUp;

    // Refreshes the QSOs in list order; the number of QSOs refreshed. Throws on a database error.
    int Run(const QStringList &qsoNumbers);

private:
    int RunQSOs(const QStringList &qsoNumbers);
    tnk::jet::Connection &m_log;
};

// A value counts as empty: blank text, a number 0, null.
bool RefreshValueEmpty(const QVariant &value);

} // namespace tnk::logview

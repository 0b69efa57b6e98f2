#include "core/seams/country_seam.h"

#include "core/seams/seam_defaults.h"

namespace {

TCountrySeam countrySeamDefaults()
{
    TCountrySeam s;
    using S = const QString &;

    s.RebuildBandGroups = [](bool) {};
    s.RebuildModeGroups = [](bool) {};
    s.CountryHasKC4 = answer(false);
    s.BandGroupNameOfRepID = [](int) { return QString(); };
    s.ModeGroupNameOfRepID = [](int) { return QString(); };
    s.ShowBandEditor = notAvailable("Bänder");
    s.ShowBandPlanEditor = notAvailable("Bandplan");
    s.ShowModeEditor = notAvailable("Modes");
    s.OpenCountryTableWindow = notAvailable("Länderdatenbank");
    s.ShowInfoTableCreate = notAvailable("Informations-Tabellen");
    s.ShowInfoTableEdit = notAvailable("Informations-Tabellen");
    s.ShowInfoFieldsDialog = notAvailable("Info-Tabellen zuweisen");
    s.ShowUpdateFromInfoDialog = notAvailable("Update QSO's");
    s.DXCCAbbrOfCall = [](S, const QDate &) { return QString(); };
    s.PrefixDigitsOfCall = [](S) { return QString(); };
    s.CountryDatabaseFile = [] { return QString(); };
    return s;
}

} // namespace

TCountrySeam &CountrySeam()
{
    static TCountrySeam seam = countrySeamDefaults();
    return seam;
}

void ResetCountrySeam()
{
    CountrySeam() = countrySeamDefaults();
}

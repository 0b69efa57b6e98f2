#pragma once

// What core/ (and the subsystems below it) call in country resolution and reference data: functions that
// subsystem registers at start; until then each default does nothing, answers no, or says the feature is not
// available.

#include <QDate>
#include <QString>
#include <functional>

struct TCountrySeam {
    // Band and mode lists of country resolution: rebuild the report groups and their cross table
    // (BandXREF, ModeXREF); crossTableMissing when the log database has none yet.
    std::function<void(bool crossTableMissing)> RebuildBandGroups;
    std::function<void(bool crossTableMissing)> RebuildModeGroups;
    // What the log database's upgrade asks of them: whether the country database knows the entity
    // abbreviation KC4, and the name of a report band or mode group by its id (empty when none).
    std::function<bool()> CountryHasKC4;
    std::function<QString(int repId)> BandGroupNameOfRepID;
    std::function<QString(int repId)> ModeGroupNameOfRepID;
    // Editors of the reference tables.
    std::function<void()> ShowBandEditor;
    std::function<void()> ShowBandPlanEditor;
    std::function<void()> ShowModeEditor;
    std::function<void()> OpenCountryTableWindow; // brings an existing one to the front
    std::function<void()> ShowInfoTableCreate;
    std::function<void()> ShowInfoTableEdit;
    std::function<void()> ShowInfoFieldsDialog;
    std::function<void()> ShowUpdateFromInfoDialog;

    // Country resolution for the call-book upkeep: the DXCC abbreviation of a call on a date (empty
    // when unknown), the digits of the call's prefix, and the country database's file (empty when
    // none is open).
    std::function<QString(const QString &call, const QDate &date)> DXCCAbbrOfCall;
    std::function<QString(const QString &call)> PrefixDigitsOfCall;
    std::function<QString()> CountryDatabaseFile;
};

TCountrySeam &CountrySeam();
// Puts every function back to its default (tests).
void ResetCountrySeam();

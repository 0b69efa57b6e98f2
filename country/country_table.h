#pragma once

// The work behind the country table window: the entity list, the shared designation list and
// country-information panel, and the statements that change entities and designations. It runs
// without windows; the window binds its controls to the data sets and texts kept here.

#include "platform/dataset/dataset.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

struct TLogDBState;
struct TProgramValues;

// A search text as a LIKE pattern: blanks and "?" match one character, "*" any; the pattern ends in
// "%". An empty text matches any non-empty value.
QString MakeLikePattern(const QString &text);

// The StrID that names `text`: the designation strID itself gets the new text in the current
// language when the operator agrees; otherwise an existing designation of that text in any language,
// or a new one written for every language. An empty text gives 0 and writes nothing.
int32_t StoreDesignation(const QString &text, int32_t strID);

// Copies `text` into the designation's rows of every language id up to PeekNextLanguageID, except
// ownLanguage; all: also over texts that are not empty. Missing rows are written.
void CopyDesignationText(int32_t strID, int32_t ownLanguage, const QString &text, bool all);

// Deletes the entity with everything that belongs to it alone: its search arguments that stand for
// no other entity, all its links, its region search arguments and their links, its regions, and the
// information rows of these that nothing else refers to. One transaction: all or nothing.
void DeleteEntityRows(int32_t dxccID);

// One item of a choice list: its text and the id it stands for.
struct TChoiceItem {
    QString text;
    int32_t id = 0;
    bool operator==(const TChoiceItem &other) const = default;
};
using TChoiceList = QList<TChoiceItem>;

// Appends the item unless one of the same text is there already; true when appended.
bool AddUniqueItem(TChoiceList &list, const QString &text, int32_t id);
// Removes the items at these positions.
void RemoveItems(TChoiceList &list, QList<int> rows);

// The search arguments linked to exactly the chosen entities (DXCCREF), as (mask, DXCCREFID) sorted
// by mask; empty for no entity.
TChoiceList ArgumentsOfExactly(const QList<int32_t> &dxccIDs);
// The region search arguments of the entity linked to exactly the chosen regions (RegionREF).
TChoiceList RegionArgumentsOfExactly(int32_t dxccID, const QList<int32_t> &regionIDs);

// Deletes the information row unless an entity, a region or a search argument still refers to it.
void DeleteUnusedCtryInfo(int32_t ctryInfoID);

// The texts of the entity being edited, with whether the operator changed each.
struct TEntityEdit {
    QString abbr, dxccName, countryName, deleted, adif;
    bool abbrModified = false, dxccNameModified = false, countryNameModified = false;
    bool deletedModified = false, adifModified = false;
    bool AnyModified() const
    {
        return abbrModified || dxccNameModified || countryNameModified || deletedModified || adifModified;
    }
};

// The texts of the region being edited (page 2).
struct TRegionEdit {
    QString abbr, nr, name, type;
    bool abbrModified = false, nrModified = false, nameModified = false, typeModified = false;
    bool AnyModified() const { return abbrModified || nrModified || nameModified || typeModified; }
};

class TCountryTable : public QObject {
    Q_OBJECT
public:
    enum Page { EntitiesPage = 0, ArgumentsPage = 1, RegionsPage = 2, RegionArgsPage = 3, TestPage = 4 };

    // A failed deletion's database error is kept in the log's state.
    TCountryTable(TLogDBState &state, const TProgramValues &values, QObject *parent = nullptr);
    ~TCountryTable() override;

    // Data sets on the country connection.
    tnk::dataset::TDataSet DXCCQuery;        // the entity list
    tnk::dataset::TDataSet ctryinfo;         // table CTRY_INFO_TAB
    tnk::dataset::TDataSet ctrystr;          // the designation list
    tnk::dataset::TDataSet AllDXPRXStrQUery; // every DXCC search argument
    tnk::dataset::TDataSet dxprxTable;       // the DXCC search argument being edited
    tnk::dataset::TDataSet Region;           // the regions of the selected entity
    tnk::dataset::TDataSet AllRegprxStr;     // the region search arguments of the selected entity
    tnk::dataset::TDataSet CtryPrefix;       // the region search argument being edited

    int Page = TestPage;
    int32_t SelectedDXCCID = 0;
    QString SelectedDXCCAbbr;
    int32_t TrackDXCCID = 0;
    bool Closing = false;

    // Entities page.
    TEntityEdit Entity;
    int32_t EditDXCCID = 0, DXCCNameStrID = 0, CountryNameStrID = 0;
    bool DXCCNameDropped = false;
    QString DXCCSearchText;

    // Shared panels.
    bool StrListStale = false;
    int32_t ShownContinentID = 0;
    int NewCtryInfoMarker = 0;
    QString ContinentAbbr; // chosen in the continent box
    QString CtryLinkText;

    void PrepareDXCCQuery();
    // Re-runs the entity list with the search text (upper-cased, as a LIKE pattern).
    void DXCCSearch(const QString &text);
    void StrSearchChange(const QString &text);
    // The designation list's search text.
    QString StrSearchText;

    // The entity list moved: loads the fields (page 0), positions the panel, follows the selection.
    void EntityRowChanged();
    void ShowCtryInfoLink();
    bool CtryInfoModified() const;
    int32_t SaveCtryInfo();

    void NewEntity();
    // Saves the entity being edited; false when nothing was to save or a step failed.
    bool SaveEntity();
    // Deletes the entity of the list's current row after asking; false when not asked or refused.
    bool DeleteEntity();

    // A designation dropped onto a name field of page 0 (dxccName: the DXCC name, else the country name).
    void DropDesignation(bool dxccName, const QString &text, int32_t strID);

    bool AskSaveChanges();
    bool AskDeleteEntry(const QString &name);

    // ---- DXCC search arguments (page 1) ------------------------------------------------------
    TChoiceList ChosenDXCC;       // the entities the edited argument is to stand for
    TChoiceList ArgsOfChosenDXCC; // the arguments standing for exactly those, sorted
    bool ArgListBusy = false;
    bool SuppressArgPost = false;
    const QDate DefaultFromDate{1900, 1, 1};
    const QDate DefaultToDate{2999, 12, 31};

    // Empties both lists, opens the argument list and the edited argument, refreshes.
    void OpenArgumentsPage();
    // The argument list moved: the edited argument follows it.
    void ArgumentRowChanged();
    void GotoDXCCArg(int32_t dxccRefID);
    void ShowFirstArgOfDXCC();
    void PositionDXCCArgList(int32_t dxccRefID);
    // The entities of the edited argument become the chosen list.
    void DXCCForArg();
    void IncludeCurrentDXCC();
    void RemoveChosenDXCC(const QList<int> &rows);
    void RemoveAllChosenDXCC();
    void FillArgsOfChosenDXCC();
    // An argument of ArgsOfChosenDXCC was picked: the lists move to it.
    void PickArgOfChosenDXCC(int index);
    void RefreshDXCCArgs();
    void NewArgument();
    // False when nothing was saved (refused, declined or failed).
    bool SaveArgument();
    bool DeleteArgument();
    int32_t EditedArgRefID() const;

    // ---- regions and region search arguments (pages 2 and 3) ---------------------------------
    TRegionEdit RegionFields;
    int32_t EditRegionID = 0, RegionNameStrID = 0, RegionTypeStrID = 0;
    bool RegionNameDropped = false;
    TChoiceList ChosenRegions;
    TChoiceList ArgsOfChosenRegions;

    void PrepareRegionQuery();
    // Opens the regions and region search arguments of SelectedDXCCID.
    void OpenRegionsOfSelected();
    void OpenRegionArgsPage();
    void RegionRowChanged();
    void ShowFirstArgOfRegion();
    void PositionRegionArgList(int32_t countryRefID);
    void RegionArgRowChanged();
    void GotoRegionArg(int32_t countryRefID);
    void RegionsForArg();
    void IncludeCurrentRegion();
    void RemoveChosenRegions(const QList<int> &rows);
    void RemoveAllChosenRegions();
    void FillArgsOfChosenRegions();
    void PickArgOfChosenRegions(int index);
    void RefreshRegionArgs();
    // Reads the regions again and returns to the one that was current, so that changed names show.
    void ReopenRegions();
    void DropRegionDesignation(bool typeField, const QString &text, int32_t strID);
    void NewRegion();
    bool SaveRegion();
    bool DeleteRegion();
    void NewRegionArg();
    void EditRegionArg();
    bool SaveRegionArg();
    bool DeleteRegionArg();
    int32_t EditedRegionArgRefID() const;

    // Told after the entity fields or the selection changed, so that the window shows them.
    std::function<void()> EntityShown;
    std::function<void()> SelectionChanged;
    // Told after the choice lists or the edited argument or region changed.
    std::function<void()> ArgumentsShown;
    std::function<void()> RegionShown;
    // Writes what the controls hold into the information row before it is saved.
    std::function<void()> UpdateInfoRecord;

private:
    int32_t currentInt(const char *field) const;
    int32_t regionInt(const char *field) const;
    void setupArgumentSets();
    void setupRegionSets();
    void openArgument(int32_t dxccRefID);
    void openRegionArg(int32_t countryRefID);
    // Posts the edited argument with its links in one transaction; throws on failure, with the
    // database and the data sets as they were before.
    void postArgument(const std::function<void()> &before = {});
    void postRegionArg();
    // With no entity (region) chosen: the warning that refuses the save, and true.
    bool refusedWithoutEntities();
    bool refusedWithoutRegions();
    void argumentsShown();
    void regionShown();
    TLogDBState &m_state;
    const TProgramValues &m_values;
    bool m_inRowChange = false;
    bool m_inRegionChange = false;
    bool m_inRegionArgChange = false;
    // Where the lists of search arguments stood when a new one was begun.
    tnk::dataset::TBookmark m_argListAtNew;
    tnk::dataset::TBookmark m_regionArgListAtNew;
};

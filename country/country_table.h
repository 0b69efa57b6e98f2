#pragma once

// The work behind the country table window: the entity list, the shared designation list and
// country-information panel, and the statements that change entities and designations. It runs
// without windows; the window binds its controls to the data sets and texts kept here.

#include "platform/dataset/dataset.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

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

class TCountryTable : public QObject {
    Q_OBJECT
public:
    enum Page { EntitiesPage = 0, ArgumentsPage = 1, RegionsPage = 2, RegionArgsPage = 3, TestPage = 4 };

    explicit TCountryTable(QObject *parent = nullptr);
    ~TCountryTable() override;

    // Data sets on the country connection.
    tnk::dataset::TDataSet DXCCQuery; // the entity list
    tnk::dataset::TDataSet ctryinfo;  // table CTRY_INFO_TAB
    tnk::dataset::TDataSet ctrystr;   // the designation list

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

    // Told after the entity fields or the selection changed, so that the window shows them.
    std::function<void()> EntityShown;
    std::function<void()> SelectionChanged;
    // Writes what the controls hold into the information row before it is saved.
    std::function<void()> UpdateInfoRecord;

private:
    int32_t currentInt(const char *field) const;
    bool m_inRowChange = false;
};

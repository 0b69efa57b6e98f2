#pragma once

// The operator's own station: own QTHs, working conditions, events and postal addresses, and which of
// them are current (LogDBState: every new QSO is stamped with the three current ids). The editor's
// work (TOwnStationEditor) and the selector's (TOwnStationSelector) run headless; their windows are
// thin layers in qso/ui.

#include "platform/dataset/dataset.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace tnk::jet {
class Connection;
}
class TTNKINI;
struct TLogDBState;
struct TProgramValues;

// The pages of the editor and the lists of the selector, by their tags.
enum TOwnStationPage : int { PageQTH = 1, PageConditions = 2, PageEvents = 3, PageAddresses = 4 };

// Makes the QTH current in the log's state with its position and locator, and sets the program's UTC
// offset from its offset (asking once per combination, as the settings keep it).
void MakeOwnQTHCurrent(TLogDBState &state, TTNKINI &settings, TProgramValues &values, qint32 qthId,
                       double longitude, double latitude, const QString &locator, double timeDiff);
// The current own station whole (its ids, position, locator and the program's UTC offset), for a
// choice that holds for one task only (an import): Restore puts every part back and tells the readers.
struct TOwnStationSnapshot {
    qint32 QTHId = 0;
    qint32 CondId = 0;
    qint32 EventId = 0;
    double Longitude = 0;
    double Latitude = 0;
    QString Locator;
    double UtcOffset = 0;

    static TOwnStationSnapshot Take(const TLogDBState &state, const TProgramValues &values);
    void Restore(TLogDBState &state, TProgramValues &values) const;
};
// How often an own QTH was made current, the same one again included (its call may have changed):
// who keeps something of the current own station reads it again when this changes.
quint64 OwnQTHChangeCount();

// What the coordinates/locator conflict dialog shows; it answers 1 (the coordinates follow the
// locator), 4 (the locator follows the coordinates) or 2 (cancel).
struct TCoordConflict {
    double LocatorLongitude = 0;
    double LocatorLatitude = 0;
    double Longitude = 0;
    double Latitude = 0;
    QString Locator;
    QString ComputedLocator;
};
enum TCoordConflictAnswer : int { CoordsFollowLocator = 1, ConflictCancelled = 2, LocatorFollowsCoords = 4 };

class TOwnStationEditor : public QObject {
    Q_OBJECT
public:
    // On the log connection and the log's state; nothing is opened yet.
    TOwnStationEditor(tnk::jet::Connection &connection, TLogDBState &state, TTNKINI &settings,
                      TProgramValues &values, QObject *parent = nullptr);
    ~TOwnStationEditor() override;

    // Opens the lists and the editors, the QTH list on the current QTH.
    void Open();

    // The list (left) and the editor (right) of a page.
    tnk::dataset::TDataSet &List(int page);
    tnk::dataset::TDataSet &Detail(int page);

    // "Neu": a new row of the page with the id -1 until it is posted.
    void NewRow(int page);
    // "Ändern".
    void ChangeRow(int page);
    // "Speichern": posts the address, QTH, conditions and event editors that are editing, in that order.
    // Throws what the posting throws (the editor stays in its state).
    void SaveAll();
    void CancelAll();
    // Before the window closes or a list moves: asks "notSaved" when an editor is editing; Yes saves,
    // No cancels. Throws what SaveAll throws.
    void AskSaveChanges();
    bool AnyEditing();
    // "Löschen": deletes the page's current row unless a QSO (an own QTH, for an address) uses it;
    // then "MCDelete" shows. True when deleted.
    bool DeleteRow(int page);

    // Makes the rows shown on the three pages current (QTH, and conditions and event when their ids are
    // above 0), then stores the ids as DBIDS, also when taking them fails.
    void TakeSelection();

    // True unless the operator cancelled the conflict dialog; may fill the locator or the coordinates.
    bool CheckLocatorCoordinates();
    // The conflict dialog; without it a conflict counts as cancelled.
    std::function<int(const TCoordConflict &)> AskCoordConflict;

private:
    void ValidateQTH(tnk::dataset::TDataSet &ds);
    void CheckQTHUnused(tnk::dataset::TDataSet &ds);
    void LocatorChanged(tnk::dataset::TField &field);
    void CoordinateChanged(bool latitude);
    void ReopenList(int page, const QString &keyField, const QVariant &id);

    tnk::jet::Connection &m_connection;
    TLogDBState &m_state;
    TTNKINI &m_settings;
    TProgramValues &m_values;
    std::array<tnk::dataset::TDataSet *, 4> m_lists{};
    std::array<tnk::dataset::TDataSet *, 4> m_details{};
    bool m_coordBusy = false; // a coordinate handler or the check is writing the fields itself
    bool m_saving = false;
};

// The selector of the current QTH, conditions and event: three sorted lists of (name, id).
class TOwnStationSelector : public QObject {
    Q_OBJECT
public:
    struct Item {
        QString Name;
        qint32 Id = 0;
    };

    TOwnStationSelector(tnk::jet::Connection &connection, TLogDBState &state, TTNKINI &settings,
                        TProgramValues &values, QObject *parent = nullptr);
    ~TOwnStationSelector() override;

    // The table behind a list (QTH read-only, ordered by MY_Station).
    tnk::dataset::TDataSet &Table(int tag);
    const std::vector<Item> &Items(int tag) const { return m_items[size_t(tag - 1)]; }
    // Index of the chosen item of a list, -1 when none.
    int Selected(int tag) const { return m_selected[size_t(tag - 1)]; }
    int IndexOfId(int tag, qint32 id) const;
    // The header of the list's panel: "Aktueller Standort=Home" and its like.
    // The list's title with the chosen name, in the current language; empty before a choice.
    QString Header(int tag) const;

    // Fills the three lists and chooses the current ids; the current conditions and event stay even
    // when the current QTH names other defaults.
    void Initboxes();
    // The operator chose an item: it becomes current; a QTH pulls its default conditions and event
    // when they are in their lists.
    void Choose(int tag, int index);
    // Shows these ids (where present) without making anything current.
    void SelectIds(qint32 qthId, qint32 condId, qint32 eventId);

signals:
    // The lists or the chosen items changed.
    void Changed();

private:
    void Position(int tag, qint32 id);

    tnk::jet::Connection &m_connection;
    TLogDBState &m_state;
    TTNKINI &m_settings;
    TProgramValues &m_values;
    std::array<tnk::dataset::TDataSet *, 3> m_tables{};
    std::array<std::vector<Item>, 3> m_items;
    std::array<int, 3> m_selected{-1, -1, -1};
    std::array<QString, 3> m_chosenNames;
    std::array<bool, 3> m_chosen{};
    bool m_filling = false;
};

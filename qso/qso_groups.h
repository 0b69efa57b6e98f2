#pragma once

// Sets of QSOs under a group id: named groups (id above 0, rows of QSOGrp), the temporary selection
// through which windows hand the QSOs chosen in them to each other (-2, table GRPTemp) and the QSL-print
// selection (-3, table QSLTemp). Windows that show a group register as listeners and are told of every
// change of a named group by MsgQSOGroupChanged (lParam the group id). Every statement runs on the log
// of the data module the service is given; every database error is dropped (the tables stay as the
// failed statement left them).

#include "platform/dataset/dataset.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <utility>
#include <vector>

inline constexpr qint32 GroupIdTempSelection = -2;
inline constexpr qint32 GroupIdQSLPrint = -3;

// Delivers MsgQSOGroupChanged to one listener (synchronously); filled by the windows library.
using TGroupMessageSender = std::function<void(QObject *listener, qint32 groupId)>;
TGroupMessageSender &QSOGroupMessageSender();

// A named list as the group lists hand it out: the text and the group id.
using TGroupList = std::vector<std::pair<QString, qint32>>;

class TdbformP;
// The data module a service works on: its log, and the compacting counter a cleared group adds to.
using TQSOGroupModule = std::function<TdbformP &()>;

class TQSOGROUP : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxListeners = 32;

    // The module is asked for at each statement: the program's is made after the service is named.
    // Without one every statement is refused.
    explicit TQSOGROUP(TQSOGroupModule module, QObject *parent = nullptr);
    ~TQSOGROUP() override;

    // Listeners: 32 slots; a listener already registered keeps its slot, a 33rd is not registered.
    void AddListener(QObject *window);
    void RemoveListener(QObject *window);
    // Slot 1..32 of the window, -1 when none; for nullptr the first empty slot.
    int ListenerIndex(QObject *window) const;

    void SetNotifySuspended(bool value);
    bool NotifySuspended() const { return m_suspended; }
    void NotifyGroupChanged(qint32 groupId);

    // NAME of the group (at most 40 characters), empty when none.
    QString GetGroupName(qint32 groupId);
    // The named groups in name order; the QSL-print selection under its translated name where its row
    // stands when asked; never the temporary selection.
    void ListGroups(TGroupList *list, bool includeQSLPrint);
    qint32 CountQSOs(qint32 groupId);

    void AddQSO(qint32 qsoNr, qint32 groupId);
    void RemoveQSOFromGroup(qint32 qsoNr, qint32 groupId);
    // Removes from the group every QSO of the temporary selection; tells no listener.
    void RemoveSelectionFromGroup(qint32 groupId);
    void ClearGroup(qint32 groupId);
    // Marks the group's QSOs as QSL sent today with that action.
    void MarkQSLSent(qint32 groupId, const QString &action);

    // The temporary selection becomes the QSO numbers of the bookmarked rows (of all rows).
    void SelectBookmarksToTemp(const std::vector<tnk::dataset::TBookmark> &bookmarks,
                               tnk::dataset::TDataSet &dataSet, const QString &field);
    // Throws: a QSO number that occurs twice ends the fill; the rows inserted so far stay.
    void SelectAllToTemp(tnk::dataset::TDataSet &dataSet, const QString &field);
    // Adds the bookmarked rows' QSO numbers to the group, with one notification at the end. Nothing
    // for a group without a name row.
    void AddBookmarksToGroup(qint32 groupId, const std::vector<tnk::dataset::TBookmark> &bookmarks,
                             const QString &field, tnk::dataset::TDataSet &dataSet);

    void ClearTempSelection();
    // Appends the numbers (one decimal number a line; blank lines skipped) to the temporary selection,
    // all or none.
    void ImportTempSelection(const QStringList &numbers);
    void EndImport() {}
    void SetTempSelectionToQSO(qint32 qsoNr);

    void ResetQuery();
    void PrepareInsert(qint32 groupId);

private:
    enum class Target { None, QSLTemp, GrpTemp, QSOGrp };
    static Target TargetOf(qint32 groupId);
    // Runs a statement; false (logged) on a database error.
    bool Run(const QString &sql, const tnk::jet::Params &params = {});
    bool RunInsert(qint32 qsoNr, qint32 groupId);
    // The log of the module; throws when the service has none.
    tnk::jet::Connection &Log();

    TQSOGroupModule m_module;
    std::array<QPointer<QObject>, MaxListeners> m_listeners;
    bool m_suspended = false;
    qint32 m_pending = 0;
    Target m_prepared = Target::None;
};

// The data module the one service works on: the qso registration names the program's, a test's
// fixture its own.
TQSOGroupModule &QSOGroupsModule();
// The one service, created on first use over QSOGroupsModule.
TQSOGROUP &QSOGroups();
// Destroys it (program end, tests); the module named stays.
void ResetQSOGroups();

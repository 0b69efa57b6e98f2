#pragma once

// The work behind the band and the mode editor: the table of the log's bands (modes) and the report
// groups made of them. One class serves both; the kind picks the tables, the list and the texts.
// It runs without windows; the editor window binds its controls to the data sets and state here.

#include "platform/dataset/dataset.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class TReportGroupSet;
class TdbformP;

class TBandModeEditor : public QObject {
    Q_OBJECT
public:
    enum Kind { BandKind, ModeKind };

    // Edits the tables of the module's log database.
    TBandModeEditor(TdbformP &module, Kind kind, QObject *parent = nullptr);
    ~TBandModeEditor() override;

    const Kind EditorKind;
    tnk::dataset::TDataSet Table;    // BANDS or Modes
    tnk::dataset::TDataSet NameList; // the groups that are no single-item groups
    tnk::dataset::TDataSet Members;  // the members of the current group

    // One band (mode) of the check list.
    struct TCheckItem {
        QString name;
        qint32 id = 0;
        bool checked = false;
    };
    QList<TCheckItem> CheckList;
    // 0: one member is needed ("|"), 1: all are needed ("&").
    int Rule = 0;
    // What the group's name field holds.
    QString GroupNameText;

    // The questions to the operator (the window gives the program's own boxes); true on Yes.
    std::function<bool(const QString &name)> AskChange;
    std::function<bool(const QString &name)> AskDelete;
    std::function<bool(const QString &name)> AskSave;
    // Told when the check list, the rule or the name changed.
    std::function<void()> GroupShown;

    // Opens the tables and selects the first group.
    void Open();

    // ---- table page ------------------------------------------------------------------------
    void NewRow();
    // Posts the row being edited; false when refused (the row stays in edit).
    bool SaveRow();
    // Deletes the current row; false when refused or failed.
    bool DeleteRow();
    void RefreshTable();
    void CancelRow();
    // The column that holds the id (BANDID / MODEID), which the grid shows read-only.
    QString IDField() const;
    // Whether the window may close: an unsaved row is dropped only when the operator agrees.
    bool CanClose();

    // ---- group page ------------------------------------------------------------------------
    void FillCheckList();
    void ShowMembers();
    void SelectGroup();
    // The check marks or the rule differ from the stored members.
    bool MembersChanged() const;
    // Saves the shown group (asks first unless the save button started it); false when nothing was
    // written.
    bool SaveGroup(bool fromButton);
    // "Neu": the name typed next makes a new group.
    void RequestNewGroup();
    bool DeleteGroup();
    // Moves the name list to another group, saving the shown one first.
    void MoveToGroup(int row);
    // Entering and leaving the group page.
    void EnterGroupPage();
    void LeaveGroupPage();
    qint32 CurrentRepID() const;
    QString ShownGroupName() const { return m_shownName; }
    bool NewGroupRequested() const { return m_newGroup; }

private:
    TReportGroupSet &groups() const;
    void reloadList() const;
    QString ruleChar() const { return Rule == 0 ? QStringLiteral("|") : QStringLiteral("&"); }
    qint32 saveName();
    void reopenNames(qint32 repId);
    void groupShown();

    TdbformP &m_module;
    QString m_shownName;
    QString m_storedRule = QStringLiteral("|");
    bool m_ready = false;
    bool m_newGroup = false;
    bool m_saving = false;
    bool m_deleting = false;
};

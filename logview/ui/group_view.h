#pragma once

// "GroupView": the log view of the QSOs of one QSO group (a named group, the temporary selection or
// the QSL print selection). Deleting here removes QSOs from the group, never from the log; the view
// follows every change of its group.

#include "logview/ui/log_view_window.h"

class QToolButton;

class TGroupView : public TLogViewWindow {
    Q_OBJECT
public:
    explicit TGroupView(QWidget *parent = nullptr);
    ~TGroupView() override;

    // Settings from the values handed to the next group view, registration, then the base creation.
    void CreateGroupWindow();
    // The combo lists the groups and selects the one shown.
    void SetGroup(qint32 groupId);
    void GrpNameChange() override;
    void DeleteQSOs(qint32 qsoNr, const QList<qint32> *numbers) override;
    void HandleCommandMessage(tnk::messages::WParam code) override;
    QString GetWindowKindName() const override;
    // Every QSO out of the shown group (after asking).
    void DeleteAllBtnClick();
    // The group combo and its id box take part in the choice or are locked.
    void SetGroupChoiceEnabled(bool enabled);

protected:
    void HandleMessage(tnk::messages::MessageEvent &message) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
    // The combo is being refilled around the shown group: it chooses nothing meanwhile.
    bool m_settingGroup = false;
};

// The values handed to the next group view; numbered stays set once set.
struct TGroupViewPending {
    QString WindowName;
    qint32 GroupId = 0;
    bool Numbered = false;
};
TGroupViewPending &GroupViewPending();
void ResetGroupViewPending();

TGroupView *CreateGroupView(qint32 groupId, bool groupChoiceEnabled);
TGroupView *CreateNumberedGroupView(qint32 groupId, bool groupChoiceEnabled);
// A stored group view by name; an empty name lets the operator choose one. Null when cancelled.
TGroupView *OpenGroupView(const QString &windowName);
// What the QSL card print wizard asks of a log view: 3, 28 print all; 24 QSL sent for all, 25 for the
// selected; 26, 27 print the selected. The text is the report to print.
void RunLogViewCommand(TLogViewWindow *window, qint32 command, const QString &text);

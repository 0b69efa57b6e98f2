#include "logview/ui/group_view.h"

#include "core/base/translate.h"
#include "core/shell/main_window.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/messages.h"
#include "core/widgets/property_sets.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "logview/chosen_qsos.h"
#include "platform/grid/widgets/grid_view.h"
#include "qso/qso_groups.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <memory>

namespace {

// The group dialog closed: groups may have been made or renamed.
constexpr tnk::messages::WParam CmdGroupsChosen = 20;

std::unique_ptr<TGroupViewPending> &PendingCell()
{
    static std::unique_ptr<TGroupViewPending> cell;
    return cell;
}

} // namespace

TGroupViewPending &GroupViewPending()
{
    auto &cell = PendingCell();
    if (!cell)
        cell = std::make_unique<TGroupViewPending>();
    return *cell;
}

void ResetGroupViewPending()
{
    PendingCell().reset();
}

TGroupView::TGroupView(QWidget *parent) : TLogViewWindow(parent)
{
    setObjectName(QStringLiteral("TGroupView"));
    // A layout file of its own: arranging a group view leaves the table views of the same report alone.
    Definition().OwnerClassName = QStringLiteral("TGroupView");
    if (auto *label = GroupBar()->findChild<QLabel *>(QStringLiteral("GroupLabel")))
        label->setText(QStringLiteral("Gruppe:"));
    for (const char *name : {"AddGrpBtn", "AddAllGrpBtn", "ShowGroupButton", "ChangeDestGrpBtn"})
        if (auto *b = GroupBar()->findChild<QPushButton *>(QString::fromLatin1(name)))
            b->setVisible(false);
    QMenu *menu = PopupMenu();
    for (const char *name : {"SourceMnu", "ChangeDestGrpMnu", "DeleteAllMnu"})
        if (auto *a = menu->findChild<QAction *>(QString::fromLatin1(name)))
            a->setVisible(false);
    // The refresh from the country table stays in the pop-up, the automatic quick information in the
    // window's menu.
    ShowOnlyInPopup(menu->findChild<QAction *>(QStringLiteral("RefreshCountryMnu")));
    ShowOnlyInMainMenu(menu->findChild<QAction *>(QStringLiteral("QuickInfoMnu")));
    if (auto *a = menu->findChild<QAction *>(QStringLiteral("DeleteSelectedMnu")))
        a->setText(QStringLiteral("Ausgewählte QSO aus Gruppe löschen"));
    if (auto *del = menu->findChild<QMenu *>(QStringLiteral("DeleteMenu"))) {
        QAction *all = del->addAction(QStringLiteral("Alle QSO's aus der Gruppe löschen"));
        all->setObjectName(QStringLiteral("DeleteGroupAllMnu"));
        connect(all, &QAction::triggered, this, [this] { DeleteAllBtnClick(); });
    }
    QAction *deleteAll = ToolBar()->addAction(QStringLiteral("DelAll"));
    deleteAll->setObjectName(QStringLiteral("DeleteAllBtn"));
    deleteAll->setToolTip(QStringLiteral("Alle QSO's in der Gruppe löschen"));
    connect(deleteAll, &QAction::triggered, this, [this] { DeleteAllBtnClick(); });
    QAction *qslAll = ToolBar()->addAction(QStringLiteral("QSL"));
    qslAll->setObjectName(QStringLiteral("QSLAllBtn"));
    qslAll->setToolTip(QStringLiteral("QSL-Send Indikator für alle QSO's setzen"));
    connect(qslAll, &QAction::triggered, this, [this] { SetQSLSent(true); });
}

TGroupView::~TGroupView()
{
    QSOGroups().RemoveListener(this);
}

void TGroupView::CreateGroupWindow()
{
    const TGroupViewPending &pending = GroupViewPending();
    SectionName = pending.WindowName.left(32);
    SettingsGroup = QStringLiteral("GROUPVIEWS");
    OwnSection = pending.Numbered;
    SourceGroupID = pending.GroupId;
    QSOGroups().AddListener(this);
    SetRefreshNeeded(false);
    Create();
}

QString TGroupView::GetWindowKindName() const
{
    return QStringLiteral("GroupView");
}

void TGroupView::showEvent(QShowEvent *event)
{
    TLogViewWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // A view without its own section stands again at the place of the set it read; a set saved without
    // a place leaves it where group views were left, in the section they write to.
    if (!OwnSection)
        Settings()->RestoreWindowPos(this);
    SetGroup(SourceGroupID);
}

void TGroupView::SetGroupChoiceEnabled(bool enabled)
{
    GroupCombo()->setEnabled(enabled);
    GroupIdLabel()->setEnabled(enabled);
}

void TGroupView::SetGroup(qint32 groupId)
{
    TargetGroupID = groupId;
    GroupBar()->setVisible(true);
    // Filling the list would otherwise take its first group for the shown one.
    m_settingGroup = true;
    FillGroupList();
    // The temporary selection is in no list: the combo shows it by its id alone.
    if (SelectedGroupId() != groupId) {
        GroupCombo()->addItem(QString::number(groupId), groupId);
        GroupCombo()->setCurrentIndex(GroupCombo()->count() - 1);
        QStringList names = GroupCombo()->property("tnkNative_items").toStringList();
        GroupCombo()->setProperty("tnkNative_items", names << QString::number(groupId));
    }
    m_settingGroup = false;
    ShowGroupId(SourceGroupID);
}

void TGroupView::GrpNameChange()
{
    if (FillingGroupList || m_settingGroup)
        return;
    if (GroupCombo()->currentIndex() < 0 && GroupCombo()->count() > 0)
        GroupCombo()->setCurrentIndex(0);
    const qint32 id = SelectedGroupId();
    if (GroupCombo()->currentIndex() >= 0 && id != SourceGroupID) {
        SourceGroupID = id;
        TargetGroupID = id;
        UpdateCaption();
        LoadView(0);
    }
    ShowGroupId(SourceGroupID);
}

void TGroupView::DeleteQSOs(qint32 qsoNr, const QList<qint32> *numbers)
{
    if (numbers && SourceGroupID == GroupIdTempSelection) {
        // The chosen QSOs are handed over in the temporary selection, which is the shown group here:
        // they leave it one by one, and its listeners hear of it once.
        const bool suspended = QSOGroups().NotifySuspended();
        QSOGroups().SetNotifySuspended(true);
        for (qint32 nr : *numbers)
            QSOGroups().RemoveQSOFromGroup(nr, SourceGroupID);
        QSOGroups().SetNotifySuspended(suspended);
    } else if (numbers) {
        QStringList list;
        for (qint32 nr : *numbers)
            list << QString::number(nr);
        tnk::logview::FillTempSelection(list);
        QSOGroups().RemoveSelectionFromGroup(SourceGroupID);
    } else if (qsoNr > 0) {
        QSOGroups().RemoveQSOFromGroup(qsoNr, SourceGroupID);
    }
    GridControl()->setUpdatesEnabled(false);
    SetRefreshNeeded(true);
    Requery(false);
    GridControl()->setUpdatesEnabled(true);
}

void TGroupView::DeleteAllBtnClick()
{
    if (ConfirmDelete(TranslateText(QStringLiteral("ALLQSOG")) + u' ' + GroupCombo()->currentText()))
        QSOGroups().ClearGroup(SourceGroupID);
}

void TGroupView::HandleCommandMessage(tnk::messages::WParam code)
{
    TLogViewWindow::HandleCommandMessage(code);
    if (code == CmdGroupsChosen)
        SetGroup(SourceGroupID);
}

void TGroupView::HandleMessage(tnk::messages::MessageEvent &message)
{
    if (message.message() == MsgQSOGroupChanged) {
        SetRefreshNeeded(qint32(message.lParam()) == SourceGroupID);
        if (isVisible())
            Requery(false);
        return;
    }
    TLogViewWindow::HandleMessage(message);
}

void TGroupView::closeEvent(QCloseEvent *event)
{
    if (!OwnSection)
        Settings()->WriteInteger(QStringLiteral("QSOGroup_ID"), SourceGroupID);
    TLogViewWindow::closeEvent(event);
    QSOGroups().RemoveListener(this);
}

// ---- creation ----------------------------------------------------------------------------------------

namespace {

TGroupView *NewGroupView()
{
    auto *view = new TGroupView;
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->CreateGroupWindow();
    ShowAsMdiChild(view);
    return view;
}

} // namespace

TGroupView *CreateGroupView(qint32 groupId, bool groupChoiceEnabled)
{
    TGroupViewPending &pending = GroupViewPending();
    pending.WindowName = pending.Numbered ? (QStringLiteral("Groupview") + QString::number(groupId)).left(80)
                                          : QStringLiteral("Default");
    pending.GroupId = groupId;
    TGroupView *view = NewGroupView();
    view->SetGroupChoiceEnabled(groupChoiceEnabled);
    return view;
}

TGroupView *CreateNumberedGroupView(qint32 groupId, bool groupChoiceEnabled)
{
    GroupViewPending().Numbered = true;
    return CreateGroupView(groupId, groupChoiceEnabled);
}

TGroupView *OpenGroupView(const QString &windowName)
{
    TGroupViewPending &pending = GroupViewPending();
    pending.WindowName = windowName.left(80);
    pending.GroupId = 0;
    if (pending.WindowName.isEmpty()) {
        pending.WindowName =
            ChooseWindowPropertySet(QStringLiteral("GROUPVIEWS"), TranslateText(QStringLiteral("SELFORM")));
        if (pending.WindowName == WindowCancelled)
            return nullptr;
    }
    return NewGroupView();
}

void RunLogViewCommand(TLogViewWindow *window, qint32 command, const QString &text)
{
    if (!window)
        return;
    window->WizardReportName = text;
    switch (command) {
    case 3:
    case 28:
        window->PrintReport(true);
        break;
    case 24:
        window->SetQSLSent(true);
        break;
    case 25:
        window->SetQSLSent(false);
        break;
    case 26:
    case 27:
        window->PrintReport(false);
        break;
    default:
        break;
    }
}

/*
 * Turns the round window's actions into SQL on RNDNAME and RNDQSO and into edits of two in-memory
 * row lists, then announces the result by signals. LoadRoundList fills the rounds and goes on to
 * LoadMembers, which asks about unsaved changes before it replaces the members; SaveMembers writes
 * them back. Active stations are not stored: they come in through JoinStation or through a QSO
 * reported to HandleQSOChanged. Both lists are matched by call id, and UpdateOnAirMarks must run
 * after either gains or loses a station. The turn moves by saving the entry's QSO first and then
 * calling OpenQSO.
 */
#include "qso/qso_round.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/db/data_module.h"
#include "qso/logging.h"

#include <QDateTime>

#include <algorithm>

namespace {

using tnk::S;

TMsgBox::StandardButton AskYesNoCancel(const QString &text)
{
    TMessageBoxRequest request;
    request.icon = TMsgBox::Question;
    request.text = text;
    request.buttons = TMsgBox::Yes | TMsgBox::No | TMsgBox::Cancel;
    return ShowMessageBox(nullptr, request);
}

// An invalid time gives an empty text. RecordActivity relies on that: an empty TimeOn counts as
// not yet set and is filled by a later report.
QString TimeText(const QDateTime &value)
{
    return value.isValid() ? value.time().toString(TimeOfDayFormat()) : QString();
}

} // namespace

TQSORound::TQSORound(TZDQ_ADOConnection &log, QObject *parent) : QObject(parent), m_log(log)
{
    // Both lists start with their blank row, so MemberRow and ActiveRow, which start at 1, point
    // at an existing row.
    Members.emplace_back();
    Active.emplace_back();
}

// A list of one blank row returns 1 and does not grow; two filled rows grow to three and return 3.
// Callers index with the result minus 1. Growing may move the rows in memory, so take references
// into the list after this call.
int TQSORound::AppendRowIfNeeded(std::vector<TRoundMember> &rows)
{
    if (rows.empty() || !rows.back().Call.trimmed().isEmpty())
        rows.emplace_back();
    return int(rows.size());
}

int TQSORound::AppendRowIfNeeded(std::vector<TRoundStation> &rows)
{
    if (rows.empty() || !rows.back().Call.trimmed().isEmpty())
        rows.emplace_back();
    return int(rows.size());
}

// ---- rounds and members -------------------------------------------------------------------------

void TQSORound::LoadRoundList()
{
    // RoundsChanged is emitted while this flag is set, so a handler that asks for the list again
    // returns here at once.
    if (RoundListLoading)
        return;
    RoundListLoading = true;
    // The selection is remembered by name, because the index can shift when rounds are added or
    // removed.
    const QString selected =
        RoundIndex >= 0 && RoundIndex < int(Rounds.size()) ? Rounds[RoundIndex].Name : QString();
    Rounds.clear();
    try {
        tnk::jet::Query q = m_log.OpenQuery(S("Select R_RoundNameID,R_NAME from RNDNAME order by R_NAME"));
        while (q.next())
            Rounds.push_back({q.value(0).toInt(), q.value(1).toString()});
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "round list:" << e.what();
    }
    // The first round is the fallback when the remembered name is gone. With A, B, C and B
    // selected the index stays 1; once B is deleted it becomes 0, and an empty list gives -1.
    RoundIndex = Rounds.empty() ? -1 : 0;
    for (int i = 0; i < int(Rounds.size()); ++i)
        if (Rounds[i].Name == selected)
            RoundIndex = i;
    emit RoundsChanged();
    RoundListLoading = false;
    LoadMembers();
}

void TQSORound::SelectRound(int index)
{
    if (index == RoundIndex)
        return;
    const int previous = RoundIndex;
    // LoadMembers reads RoundIndex, so it has to be set before the call. An index outside the list
    // becomes -1, which shows the blank member row.
    RoundIndex = index >= 0 && index < int(Rounds.size()) ? index : -1;
    if (!LoadMembers()) {
        // The operator kept the changed members: the box shows their round again.
        RoundIndex = previous;
        emit RoundsChanged();
    }
}

bool TQSORound::LoadMembers()
{
    // The question comes before Members is touched, because answering Yes saves the rows still in
    // the grid. MembersLoading is tested first, so a nested call returns without asking;
    // SaveMembers uses this to protect its grid.
    if (MembersLoading || !ConfirmMemberChanges())
        return false;
    MembersLoading = true;
    // This blank row is what remains when no round is selected or the query cannot be opened.
    Members.assign(1, TRoundMember());
    MemberRow = 1;
    if (RoundIndex >= 0 && RoundIndex < int(Rounds.size())) {
        const TRoundName &round = Rounds[RoundIndex];
        CurrentRoundName = round.Name.left(255);
        emit CaptionChanged(TranslateText(S("QSO Round")) + S(": ") + CurrentRoundName);
        try {
            // The join with Callbook supplies call and name, so a member whose call-book row no
            // longer exists does not appear.
            tnk::jet::Query q =
                m_log.OpenQuery(S("Select C_CallID,C_Call,C_OP_Name from Callbook,RNDQSO where "
                                  "C_CallID = R_CallID and R_RNDID = :id"),
                                {{S("id"), round.Id}});
            Members.clear();
            while (q.next())
                Members.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), false});
            if (Members.empty())
                Members.emplace_back();
        } catch (const std::exception &e) {
            qCWarning(lcQso) << "round members:" << e.what();
        }
    }
    MembersLoading = false;
    // Also drops the changes after the answer No, since ConfirmMemberChanges leaves the flag set
    // in that case.
    MembersChanged = false;
    UpdateOnAirMarks();
    return true;
}

// True means the caller may replace the members. An answer other than Yes or No counts as cancel.
bool TQSORound::ConfirmMemberChanges()
{
    if (!MembersChanged)
        return true;
    switch (AskYesNoCancel(TranslateText(S("Member List was changed !")) + S("\n\n") +
                           TranslateText(S("Do you want to save it ?")))) {
    case TMsgBox::Yes:
        SaveMembers();
        return true;
    case TMsgBox::No:
        return true;
    default:
        return false;
    }
}

QString TQSORound::AskRoundName(const QString &defaultName)
{
    if (!AskName)
        return QString();
    return AskName(TranslateText(S("QSO Round T")), TranslateText(S("Name of QSO Round")), defaultName)
        .trimmed();
}

// Both sides are converted to upper case, so "Sunday" finds "SUNDAY". A failed query returns 0 as
// well, so callers cannot tell it from a missing round.
qint32 TQSORound::FindRound(const QString &name)
{
    try {
        return m_log
            .Scalar(S("select R_RoundNameID from RNDNAME where UCase(R_Name) = :name"),
                    {{S("name"), name.toUpper()}})
            .toInt();
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "round look-up:" << e.what();
        return 0;
    }
}

// Returns true when the insert went through. An empty or existing name returns before the database
// is changed and before the list is reloaded.
bool TQSORound::CreateRound(const QString &name)
{
    if (name.isEmpty())
        return false;
    if (FindRound(name) > 0) {
        ShowInfoMessage(TranslateText(S("The QSO Round %s exists already")).replace(S("%s"), name));
        return false;
    }
    bool created = false;
    try {
        m_log.Execute(S("insert into RNDNAME (R_Name) values(:name)"), {{S("name"), name}});
        created = true;
    } catch (const std::exception &e) {
        // The list is read again below and shows what the database holds.
        qCWarning(lcQso) << "round not created:" << e.what();
    }
    // Reloading keeps the former round selected by name, so a new round joins the list without
    // being opened. It also reaches LoadMembers, which may ask about unsaved changes.
    LoadRoundList();
    return created;
}

void TQSORound::NewRound()
{
    CreateRound(AskRoundName(QString()));
}

// The operator may enter a name other than the current one, which stores the grid's members under
// that other round.
void TQSORound::SaveMembers()
{
    const QString name = AskRoundName(CurrentRoundName);
    qint32 id = FindRound(name);
    if (id <= 0) {
        const auto answer =
            AskYesNoCancel(TranslateText(S("The QSO Round \"%s\" does not exist !")).replace(S("%s"), name) +
                           S("\n\n") + TranslateText(S("Do you want to create it ?")));
        if (answer == TMsgBox::Cancel)
            return;
        if (answer == TMsgBox::Yes) {
            // The members in the grid are kept while the round list is read again.
            const std::vector<TRoundMember> members = Members;
            const bool changed = MembersChanged;
            // CreateRound ends in LoadRoundList and so in LoadMembers. With MembersLoading set,
            // that call returns before it asks or reloads; otherwise the former round's stored
            // members would replace the grid about to be saved.
            MembersChanged = false;
            MembersLoading = true;
            const bool created = CreateRound(name);
            MembersLoading = false;
            Members = members;
            MembersChanged = changed;
            if (!created)
                return;
            // LoadRoundList went back to the former round, so the new one is looked up here,
            // ignoring case as FindRound does. The second RoundsChanged shows that selection.
            for (int i = 0; i < int(Rounds.size()); ++i)
                if (Rounds[i].Name.compare(name, Qt::CaseInsensitive) == 0)
                    RoundIndex = i;
            CurrentRoundName = name.left(255);
            emit RoundsChanged();
            emit CaptionChanged(TranslateText(S("QSO Round")) + S(": ") + CurrentRoundName);
        }
        // If the id is still 0, as after No, the block below is skipped and MembersChanged stays
        // as it was.
        id = FindRound(name);
    }
    if (id > 0) {
        try {
            // The stored set is replaced as a whole: clearing it first spares a comparison of
            // which members came or went.
            m_log.Execute(S("Delete from RNDQSO where R_RNDID = :id"), {{S("id"), id}});
        } catch (const std::exception &e) {
            qCWarning(lcQso) << "round members not cleared:" << e.what();
        }
        for (const TRoundMember &m : Members) {
            // Leaves out the blank row, whose call id is -1. A member that cannot be stored is
            // logged and the others still follow.
            if (m.CallId < 1 || m.Call.trimmed().isEmpty())
                continue;
            try {
                m_log.Execute(S("insert into RNDQSO (R_CALLID,R_RNDID) values(:cid,:id)"),
                              {{S("cid"), m.CallId}, {S("id"), id}});
            } catch (const std::exception &e) {
                qCWarning(lcQso) << "round member" << m.Call << "not stored:" << e.what();
            }
        }
        MembersChanged = false;
    }
    emit MembersShown();
}

// A call id already in the list is ignored, so adding a station twice is harmless. The new member
// reaches the database with SaveMembers.
void TQSORound::AddMember(qint32 callId, const QString &call, const QString &name)
{
    for (const TRoundMember &m : Members)
        if (m.CallId == callId)
            return;
    const int row = AppendRowIfNeeded(Members);
    Members[row - 1] = {callId, call, name, false};
    MembersChanged = true;
    UpdateOnAirMarks();
}

void TQSORound::DeleteMember(int row)
{
    if (row < 1 || row > int(Members.size()))
        return;
    // The grid keeps one row: the last member's row is blanked.
    if (Members.size() == 1)
        Members[0] = TRoundMember();
    else
        Members.erase(Members.begin() + (row - 1));
    // Keeps the current row inside the list: with three members and row 3 current, a deletion
    // makes row 2 current.
    MemberRow = std::min(MemberRow, int(Members.size()));
    MembersChanged = true;
    emit MembersShown();
}

void TQSORound::DeleteRound()
{
    if (RoundIndex < 0 || RoundIndex >= int(Rounds.size()))
        return;
    // A copy, because the id and name must outlast whatever happens to Rounds while the question
    // is open.
    const TRoundName round = Rounds[RoundIndex];
    if (AskYesNoCancel(TranslateText(S("Are you sure, thatyou want to delete the QSO-Round :")) + S("\n\n") +
                       S("   %1  ?").arg(round.Name)) != TMsgBox::Yes)
        return;
    try {
        // The member links go before the name. If this statement fails, the next is skipped and
        // the round stays in the list.
        m_log.Execute(S("Delete from RNDQSO where R_RNDID = :id"), {{S("id"), round.Id}});
        m_log.Execute(S("Delete from RNDNAME where R_RoundNameID = :id"), {{S("id"), round.Id}});
    } catch (const std::exception &e) {
        // The list is read again below and shows what the database holds.
        qCWarning(lcQso) << "round not deleted:" << e.what();
    }
    // The deleted round's members are not offered for saving.
    MembersChanged = false;
    LoadRoundList();
}

// ---- active stations ------------------------------------------------------------------------------

int TQSORound::ActiveRowOfCall(qint32 callId) const
{
    // Blank rows in both lists carry -1. Without this test a blank member row would match a blank
    // active row and be marked as on the air.
    if (callId <= 0)
        return -1;
    for (int i = 0; i < int(Active.size()); ++i)
        if (Active[i].CallId == callId)
            return i + 1;
    return -1;
}

void TQSORound::UpdateOnAirMarks()
{
    for (TRoundMember &m : Members)
        m.On = ActiveRowOfCall(m.CallId) > 0;
    emit MembersShown();
}

void TQSORound::SaveCurrentQSO()
{
    // The entry is left alone when its station is not in the active list, so a QSO outside the
    // round is not saved by passing the turn.
    if (EntryCallId && SaveEntryQSO && ActiveRowOfCall(EntryCallId()) > 0)
        SaveEntryQSO();
}

void TQSORound::JoinStation()
{
    SaveCurrentQSO();
    if (MemberRow < 1 || MemberRow > int(Members.size()))
        return;
    const TRoundMember member = Members[MemberRow - 1];
    if (member.CallId <= 0)
        return;
    // A station already active is not added again: it becomes current and its last QSO is
    // reopened. A new one is opened with number 0, and its TimeOn stays empty until RecordActivity
    // fills it.
    int row = ActiveRowOfCall(member.CallId);
    if (row < 0) {
        row = AppendRowIfNeeded(Active);
        TRoundStation &station = Active[row - 1];
        station.Call = member.Call;
        station.Name = member.Name;
        station.CallId = member.CallId;
        ActiveRow = row;
        emit ActiveShown();
        if (OpenQSO)
            OpenQSO(member.Call, 0);
    } else {
        ActiveRow = row;
        emit ActiveShown();
        if (OpenQSO)
            OpenQSO(Active[row - 1].Call, Active[row - 1].QSONr);
    }
    UpdateOnAirMarks();
}

void TQSORound::GiveTurn()
{
    SaveCurrentQSO();
    if (ActiveRow < 1 || ActiveRow > int(Active.size()))
        return;
    const TRoundStation &station = Active[ActiveRow - 1];
    if (station.Call.trimmed().isEmpty())
        return;
    if (OpenQSO)
        OpenQSO(station.Call, station.QSONr);
}

void TQSORound::NextStation()
{
    // Wraps round: with three rows, row 3 is followed by row 1. PreviousStation goes from row 1 to
    // row 3.
    ActiveRow = ActiveRow >= int(Active.size()) ? 1 : ActiveRow + 1;
    emit ActiveShown();
    GiveTurn();
}

void TQSORound::PreviousStation()
{
    ActiveRow = ActiveRow <= 1 ? int(Active.size()) : ActiveRow - 1;
    emit ActiveShown();
    GiveTurn();
}

void TQSORound::DeleteAllActive()
{
    Active.assign(1, TRoundStation());
    ActiveRow = 1;
    emit ActiveShown();
    UpdateOnAirMarks();
}

void TQSORound::MoveActive(int from, int before)
{
    const int count = int(Active.size());
    // Placing a row before itself or before its successor would leave the order unchanged, so both
    // are refused along with rows out of range.
    if (from < 1 || from > count || before < 1 || before > count + 1 || before == from || before == from + 1)
        return;
    // Removing the row shifts those behind it up by one. Moving row 1 before row 4 in A, B, C, D
    // ends in row 3 and gives B, C, A, D.
    const int to = before > from ? before - 1 : before; // the row it ends up in
    const TRoundStation station = Active[from - 1];
    Active.erase(Active.begin() + (from - 1));
    Active.insert(Active.begin() + (to - 1), station);
    // In that example a current row 2 (B) becomes 1. Moving row 4 before row 2 gives A, D, B, C,
    // and a current row 2 becomes 3.
    if (ActiveRow == from)
        ActiveRow = to;
    else if (from < ActiveRow && ActiveRow <= to)
        --ActiveRow;
    else if (to <= ActiveRow && ActiveRow < from)
        ++ActiveRow;
    emit ActiveShown();
}

void TQSORound::DeleteActive(int row)
{
    if (row < 1 || row > int(Active.size()))
        return;
    if (Active.size() == 1)
        Active[0] = TRoundStation();
    else
        Active.erase(Active.begin() + (row - 1));
    ActiveRow = std::min(ActiveRow, int(Active.size()));
    emit ActiveShown();
    UpdateOnAirMarks();
}

void TQSORound::AddActiveToMembers(int row)
{
    // Blank rows end here, which lets AddAllActiveToMembers pass every row without checking.
    if (row < 1 || row > int(Active.size()) || Active[row - 1].CallId <= 0)
        return;
    const TRoundStation station = Active[row - 1];
    AddMember(station.CallId, station.Call, station.Name);
}

void TQSORound::AddAllActiveToMembers()
{
    for (int row = 1; row <= int(Active.size()); ++row)
        AddActiveToMembers(row);
}

void TQSORound::HandleQSOChanged(quint32 kind, qint32 qsoNr)
{
    try {
        tnk::jet::Query q = m_log.OpenQuery(
            S("select L_CallID,L_Call, L_OPERATOR, L_TIME,L_DURATION From Logbook where L_QSONr = :nr"),
            {{S("nr"), qsoNr}});
        if (!q.next())
            return; // a deleted QSO
        // The low 16 bits of kind are passed on, so 0x10007 arrives as 7. L_DURATION is read as
        // the end time and L_TIME as the start.
        RecordActivity(q.value(0).toInt(), qsoNr, kind & 0xFFFF, TimeText(q.dateTime(4)),
                       TimeText(q.dateTime(3)), q.value(1).toString(), q.value(2).toString());
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "round activity of QSO" << qsoNr << e.what();
    }
}

void TQSORound::RecordActivity(qint32 callId, qint32 qsoNr, quint32 kind, const QString &endTime,
                               const QString &startTime, const QString &call, const QString &name)
{
    int row = ActiveRowOfCall(callId);
    if (row < 0) {
        // Kind 7 alone may bring a new station into the list; other kinds update a station that is
        // already there.
        if (kind != 7)
            return;
        row = AppendRowIfNeeded(Active);
    }
    TRoundStation &station = Active[row - 1];
    station.Call = call;
    station.Name = name;
    // TimeOn is set once and then kept, while LastActive and QSONr follow the QSO reported last.
    if (station.TimeOn.isEmpty())
        station.TimeOn = startTime;
    station.LastActive = endTime;
    station.QSONr = qsoNr;
    station.CallId = callId;
    emit ActiveShown();
    UpdateOnAirMarks();
}

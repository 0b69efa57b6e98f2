// The reaction of the QSO entry to a typed or changed call: the analysis, the call-book row and worked
// QTH of the station, the defaults it brings, the duplicate check, and the renaming or copying of a
// stored QSO's call-book row.

#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/program_values.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/station_seam.h"
#include "country/callsign_analyser.h"
#include "country/country_info.h"
#include "platform/jet/jet_types.h"
#include "qso/callbook.h"
#include "qso/entry_support.h"
#include "qso/logging.h"
#include "qso/qso_entry.h"

using tnk::dataset::DataSetState;
using tnk::dataset::TDataSet;

using qso_support::IdOf;
using qso_support::S;

namespace {

// Carries a changed L_CALL through the whole entry. ReactToCallChange normalises the call, settles
// what happens to an unsaved QSO, has the call analysed and then either sets up a new entry
// (NewCallDefaults) or moves a stored QSO to another call-book row (ChangeCallOfStoredQSO). Both
// bring the call-book row in line before choosing a worked QTH, as the QTHs depend on it. The
// Updating flag holds off nested reactions and the information panes until the data sets agree;
// the panes are refreshed last.
constexpr qint32 kRed = 0x0000FF; // a Windows colour value: blue, green, red from the high byte down
constexpr qint32 kBlack = 0;

// A date as a data set gives it (QDateTime) or as a query gives it (the Jet day number).
QDateTime DateOf(const QVariant &value)
{
    // Null gives an invalid date, which IsSet reports as not set and Moment turns into midnight
    // when it stands for the time.
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    return tnk::jet::fromJetDate(value.toDouble());
}

// The date of one field and the time of another as one moment.
QDateTime Moment(const QVariant &date, const QVariant &time)
{
    const QDateTime d = DateOf(date);
    const QDateTime t = DateOf(time);
    // The two fields each hold a full date and time value, of which only one half counts. A
    // missing time becomes 00:00; a missing date leaves the result invalid.
    return QDateTime(d.date(), t.isValid() ? t.time() : QTime(0, 0));
}

// A date of the Events table that is not 0 (Jet's day 0 is 30 December 1899).
bool IsSet(const QDateTime &value)
{
    return value.isValid() && value.date() > QDate(1899, 12, 30);
}

} // namespace

void TQSOEntry::SetCallFontColor(qint32 color)
{
    CallFontColor = color;
    emit CallColorChanged(color);
}

// Gives the id of a base call in the call book, or -1 if it has no row. The query keeps its SQL
// and is reopened with the new parameter.
qint32 TQSOEntry::LookUpCallId(const QString &baseCall)
{
    TDataSet &ids = CallBookIDQuery();
    ids.Close();
    ids.SetSQL(ids.SQL(), {{S("Call"), baseCall}});
    ids.Open();
    return ids.IsEmpty() ? -1 : qint32(ids.FieldByName(S("C_CALLID")).AsInteger());
}

qint32 TQSOEntry::CountQSOsOfCall(qint32 callId)
{
    try {
        return m_log
            .Scalar(S("Select Count(L_CallID) From LogBook where L_CALLID = :CID"), {{S("CID"), callId}})
            .toInt();
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "QSOs of call id" << callId << e.what();
        return 0;
    }
}

// Counts the logged QSOs with this call at one worked QTH; NewCallDefaults takes 0 as a first
// contact. A failed query is logged and also gives 0.
qint32 TQSOEntry::CountQSOsOfCallAtQTH(qint32 callId, qint32 qthId)
{
    try {
        return m_log
            .Scalar(S("Select Count(L_CallID) From LogBook where L_CALLID = :CID and L_QTHID = :QTHID"),
                    {{S("CID"), callId}, {S("QTHID"), qthId}})
            .toInt();
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "QSOs of call id" << callId << "at QTH" << qthId << e.what();
        return 0;
    }
}

// Runs the whole reaction to the call now in L_CALL. Changes made to the data sets on the way
// don't start it again, since Updating is set.
void TQSOEntry::ReactToCallChange()
{
    if (Updating)
        return;
    Updating = true;
    // Ends each path, also after an exception. The order matters: EntryReloaded goes out while
    // Updating still blocks reactions, and the flag falls before RefreshInfoPanes, which would
    // otherwise return without doing anything. CallFromPSK is cleared only here because
    // TellPSKProgram still reads it.
    const auto finish = [this] {
        RigLink().CallFromPSK = false;
        emit EntryReloaded();
        Updating = false;
        // The country's coordinates came in while the reaction ran: distance and heading follow now.
        if (IsNewMode())
            ComputeDistanceAndHeading();
        RefreshInfoPanes();
        FillCallbookDXCCList();
        RefreshPrevQSOs();
        emit EntryShown();
    };
    try {
        int kind = QTHForNewCall;
        QString call = Value(LogBook(), "L_CALL").toString();
        // Typed text such as "dl1 abc" becomes DL1ABC, and the field is written only if that
        // changed something.
        call.remove(u' ');
        call = call.toUpper();
        if (Value(LogBook(), "L_CALL").toString() != call)
            Set(LogBook(), "L_CALL", call);
        call = call.left(20);
        // The same call once spaces and case are evened out needs no new defaults, only the
        // refresh in finish.
        if (call == CurrentCall)
            return finish();
        if (IsNewMode() && !CurrentCall.isEmpty()) {
            const QString previous = CurrentCall;
            // The answer decides the fate of the QSO begun under the previous call: 4 saves it, 5
            // treats the new call as a correction of the old one, 6 discards it. Any other answer,
            // and the 1 used without a dialog, clears the lists and goes on with the new call.
            switch (AskUnsavedQSO ? AskUnsavedQSO() : 1) {
            case 4:
                // The QSO must be saved under the call it was made with, so the old call returns
                // to the field for the save and the new one follows afterwards.
                Set(LogBook(), "L_CALL", previous);
                if (SaveQSO)
                    SaveQSO();
                // The save started a new entry, which ends with Updating cleared.
                Updating = true;
                Set(LogBook(), "L_CALL", call);
                break;
            case 5:
                // NewCallDefaults then keeps the date and time already entered, as the contact is
                // the same one.
                kind = QTHForCorrectedCall;
                break;
            case 6:
                ResetEntry(false);
                // Set again after the reset, so that writing the call below can't get a nested
                // reaction past the guard.
                Updating = true;
                Set(LogBook(), "L_CALL", call);
                break;
            default:
                ClearInfoBoxes();
                StopTickTimer();
            }
        }
        // A call with a placeholder is not a complete call: no call-book row or defaults are made
        // for it.
        if (IsNewMode() && (call.contains(u'_') || call.contains(u'%') || call.contains(u'?')))
            return finish();
        AnalyseCall(call);
        if (IsNewMode()) {
            NewCallDefaults(kind);
            TakeRigFrequency();
            // Comes after the defaults and the rig frequency, so that these belong to the
            // remembered state.
            RememberLoadedQSO();
        } else if (IsEditMode()) {
            try {
                ChangeCallOfStoredQSO();
            } catch (const std::exception &e) {
                // Shown, and the entry stays as far as it got.
                ShowErrorMessage(QString::fromUtf8(e.what()));
            }
        }
        TellPSKProgram();
    } catch (...) {
        // Without this Updating would stay set and every later call change would be ignored.
        finish();
        throw;
    }
    finish();
}

// A PSK program linked before follows the station being logged: its name, and its call unless the
// program gave it.
void TQSOEntry::TellPSKProgram()
{
    TStationSeam &station = StationSeam();
    // The hook may be unset, so it is tested before it is called.
    if (!station.PSKClientExists || !station.PSKClientExists())
        return;
    const TDataSet &book = CallBook();
    station.PSKSendName(book.Active() ? book.FieldByName(S("C_OP_NAME")).AsString() : QString());
    if (!RigLink().CallFromPSK)
        station.PSKSendCall(CurrentCall);
}

// Moves a stored QSO to the base call now entered. An unknown call either renames the old row or
// gets a copy of it, depending on how many QSOs use that row; a known call has its own row loaded.
// Except after a rename, the worked QTH is then chosen anew.
void TQSOEntry::ChangeCallOfStoredQSO()
{
    StopTickTimer();
    // Counted by the old id before anything changes it. The stored QSO is one of the uses, so
    // below 2 means that no other QSO needs the row.
    const qint32 uses = CountQSOsOfCall(OldCallID);
    // Both states were reached under the old call, so they are emptied whichever branch follows.
    Set(LogBook(), "L_LOTW_Status", QString());
    Set(LogBook(), "L_eQSL_Status", QString());
    const qint32 id = LookUpCallId(BaseCall);
    TDataSet &cb = CallBook();
    if (id < 0) {
        if (uses < 2) {
            // No other QSO uses the old row: it takes the new call.
            EditCallBook();
            Set(cb, "C_CALL", BaseCall);
            return;
        }
        // Read before Cancel and Insert, since both change the current record and the values would
        // be gone.
        QVariantList values;
        for (int i = 0; i < cb.FieldCount(); ++i)
            values.append(cb.Field(i).Value());
        if (cb.IsEditing())
            cb.Cancel();
        cb.Insert();
        // Read-only fields can't be written, and null ones are left as the insert made them.
        for (int i = 0; i < cb.FieldCount(); ++i)
            if (!cb.Field(i).ReadOnly() && !values[i].isNull())
                cb.Field(i).SetValue(values[i]);
        Set(cb, "C_CALL", BaseCall);
        // The copy brought along the ids of the old row. They are taken out again so that the new
        // row doesn't pass for the old one; -1 stands for an id not yet given.
        Set(cb, "C_QTHID", QVariant());
        Set(LogBook(), "L_QTHID", -1);
        Set(cb, "C_CALLID", -1);
        Set(LogBook(), "L_CALLID", -1);
    } else {
        if (cb.IsEditing())
            cb.Cancel();
        cb.Close();
        cb.SetSQL(cb.SQL(), {{S("CallID"), id}});
        cb.Open();
        Set(LogBook(), "L_CALLID", Value(cb, "C_CALLID"));
        Set(LogBook(), "L_QTHID", -1);
        // An operator name already in the stored QSO is kept, unlike in NewCallDefaults, where the
        // call book's name replaces it.
        if (Value(LogBook(), "L_OPERATOR").toString().isEmpty())
            Set(LogBook(), "L_OPERATOR", Value(cb, "C_OP_NAME"));
    }
    ReloadStationQTHs();
    const qint32 callId = IdOf(Value(cb, "C_CALLID"));
    const qint32 qthId = IdOf(Value(cb, "C_QTHID"));
    // The call book's own QTH is taken only for a stored row with a QTH and a log key set to the
    // home QTH. A fresh copy has call id -1 and so goes by name.
    if (callId > 0 && qthId > 0 && LogKey().IsHomeQTH())
        SelectQTH(qthId);
    else
        ChooseQTHByName(LogKey().QTHName, QTHByProgram);
}

// Fills a new entry from the call book. The kind tells a new call from a corrected one and decides
// whether the time is taken again. SettingDefaults is set throughout and cleared in finish, also
// when an exception passes.
void TQSOEntry::NewCallDefaults(int kind)
{
    SettingDefaults = true;
    const auto finish = [this] {
        FillCallbookDXCCList();
        ProposeQSLAction();
        SettingDefaults = false;
    };
    try {
        TDataSet &lb = LogBook();
        // The ids of the previous call are cleared first, so that the new entry can't point to its
        // row or QTH.
        Set(lb, "L_CALLID", -1);
        PrepareCallBookRow();
        Set(lb, "L_QTHID", -1);
        ReloadStationQTHs();
        TTKLogKey &key = LogKey();
        // An id below 1 means that PrepareCallBookRow has just inserted the row: the station is
        // not in the call book, so this is its first QSO and no duplicate check is needed.
        if (IdOf(Value(CallBook(), "C_CALLID")) < 1) {
            SetCallFontColor(Options.ColorofFirstQSO);
            FirstQSO = true;
            ChooseQTHByName(key.QTHName, kind);
            if (kind == QTHForNewCall) {
                TakeCurrentTime();
                SetEndTimeRunning(true);
            }
        } else {
            const qint32 qthId = IdOf(Value(CallBook(), "C_QTHID"));
            if (qthId < 1 || !key.IsHomeQTH())
                ChooseQTHByName(key.QTHName, kind);
            else
                SelectQTH(qthId);
            Set(lb, "L_QSL_MGR", Value(CallBook(), "C_QSL_MGR").toString());
            Set(lb, "L_OPERATOR", Value(CallBook(), "C_OP_NAME").toString());
            if (kind != QTHForCorrectedCall)
                TakeCurrentTime();
            // The worked QTH must have been chosen by now. A known station counts as a first
            // contact again if it has no QSO at this QTH.
            FirstQSO = CountQSOsOfCallAtQTH(IdOf(Value(CallBook(), "C_CALLID")),
                                            IdOf(Value(PQTH(), "P_QTHID"))) == 0;
            // Needs the call-book id and the date and time, so it follows both.
            DuplicateCheck();
        }
        // Marks the entry as not yet stored; the own QTH, working conditions and event come from
        // the current state of the log.
        Set(lb, "L_QSONR", -1);
        const TLogDBState &own = m_logState;
        Set(lb, "L_MyQTHID", own.CurrentMyQTHID);
        Set(lb, "L_MyCondID", own.CurrentMyWCondID);
        Set(lb, "L_MyEventID", own.CurrentMyEventID);
        // Bit 0 of the mask turns on the automatic call-book look-up, which also needs a
        // controller and the panel's data object.
        if ((CallbookFillMask() & 1) && CallBookController() && m_callbookPanel.CallData)
            m_callbookPanel.CallData->LookUp(Value(lb, "L_CALL").toString());
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Makes the call book stand on the row of BaseCall: kept if already there, loaded if known, else
// newly inserted with id -1.
void TQSOEntry::PrepareCallBookRow()
{
    TDataSet &cb = CallBook();
    // A row with id -1 is not kept even if the call matches; it is cancelled and looked up again,
    // as the call may have been stored since.
    if (Value(cb, "C_CALL").toString() == BaseCall && IdOf(Value(cb, "C_CALLID")) != -1)
        return;
    if (cb.IsEditing())
        cb.Cancel();
    const qint32 id = LookUpCallId(BaseCall);
    if (id < 0) {
        if (!cb.Active())
            cb.Open();
        cb.Insert();
        Set(cb, "C_CALL", BaseCall);
        Set(cb, "C_CALLID", -1);
        return;
    }
    cb.Close();
    cb.SetSQL(cb.SQL(), {{S("CallID"), id}});
    cb.Open();
    // The id was found a moment ago, so an empty result means that the two queries disagree. The
    // exception passes through NewCallDefaults and ReactToCallChange, which both tidy up and pass
    // it on.
    if (cb.IsEmpty()) {
        ShowErrorMessage(TranslateText(S("EQNoCB")));
        throw TNKException(S("Database may be corrupted:  CallBOOK Call and CallBookID inconsistent"));
    }
}

// Looks for an earlier QSO with the same call on the same band, within the current event and, if
// the option asks for it, in the same mode. The call turns red on a hit and black otherwise.
// Errors are only logged, so logging can go on.
void TQSOEntry::DuplicateCheck()
{
    if (!Options.DupCheck)
        return;
    try {
        TDataSet &lb = LogBook();
        const QDateTime t = Moment(Value(lb, "L_DATE"), Value(lb, "L_TIME"));
        QDateTime start, end;
        tnk::jet::Query event =
            m_log.OpenQuery(S("SELECT MY_START, MY_END FROM Events WHERE MY_EVENTID = :ID"),
                            {{S("ID"), m_logState.CurrentMyEventID}});
        if (event.next()) {
            start = DateOf(event.value(0));
            end = DateOf(event.value(1));
        }
        // A QSO outside the event's time is not checked, and the colour stays as it is. A limit
        // that isn't set doesn't restrict.
        if ((IsSet(start) && start > t) || (IsSet(end) && end < t))
            return;
        QString sql =
            S("select L_QSONr,L_Date,L_Time,L_QTHID from Logbook WHERE ") + S("L_CallID = :CallID and ");
        tnk::jet::Params params;
        params.bind(S("CallID"), Value(CallBook(), "C_CALLID"));
        if (Options.ModeMakesQSODup) {
            sql += S("L_ModeID = :ModeID and ");
            params.bind(S("ModeID"), Value(lb, "L_MODEID"));
        }
        sql += S("L_BandID = :BandID and ") + S(" (L_Date  >=  :fdate  and L_Date <= :tDate)");
        params.bind(S("BandID"), Value(lb, "L_BANDID"));
        // L_Date is compared by day only, so the query may return too much at the edges. With a
        // start on 10 May at 12:00, a QSO of that day at 09:00 passes here and is dropped by the
        // comparison of full moments below.
        params.bind(S("fdate"), tnk::jet::toJetDate(IsSet(start) ? start.date() : QDate(1901, 1, 1)));
        params.bind(S("tDate"), tnk::jet::toJetDate(IsSet(end) ? end.date() : QDate(2999, 12, 31)));
        const QDateTime last = IsSet(end) ? end : QDateTime(QDate(2999, 12, 31), QTime(23, 59, 59, 999));
        tnk::jet::Query rows = m_log.OpenQuery(sql, params);
        QDateTime found;
        while (rows.next()) {
            const QDateTime at = Moment(rows.value(1), rows.value(2));
            // Later rows replace earlier ones, so the message names the last match in the order
            // the query returns.
            if ((!IsSet(start) || at >= start) && at <= last)
                found = at;
        }
        if (!found.isValid()) {
            SetCallFontColor(kBlack);
            return;
        }
        if (Beep)
            Beep();
        SetCallFontColor(kRed);
        if (Options.DupCheckMsg)
            ShowMessageBox(nullptr, {TMsgBox::Warning, QString(),
                                     FormatWithTexts(TranslateText(S("DUPQSO")),
                                                     {found.date().toString(ShortDateFormat(m_program)),
                                                      found.time().toString(TimeOfDayFormat(false))}),
                                     TMsgBox::Ok, TMsgBox::Ok});
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "duplicate check:" << e.what();
    }
}

// Lists the DXCC entities possible for the base call and selects the one in the call-book row. If
// the base call also determines the country of the call, the QSO's own list is simply shared.
void TQSOEntry::FillCallbookDXCCList()
{
    const QString dxcc = Value(CallBook(), "C_DXCC").toString().toUpper();
    if (BaseCallIsCountryCall || BaseCall.isEmpty()) {
        m_callbookPanel.DXCCList = DXCCList;
        m_callbookPanel.DXCCIndex = DXCCIndex;
        return;
    }
    m_callbookPanel.DXCCList.clear();
    m_callbookPanel.DXCCIndex = -1;
    TTKCtryInfo *engine = CountryEngine ? CountryEngine() : nullptr;
    if (!engine)
        return;
    // Uses today's date, as the list describes the call-book row and not the time of the QSO.
    if (engine->SetCall(BaseCall, tnk::jet::toJetDate(QDate::currentDate())) > 0)
        for (bool more = engine->FirstDXCC(); more; more = engine->NextDXCC())
            m_callbookPanel.DXCCList.append(engine->GetDXCCAbbr());
    if (!dxcc.isEmpty()) {
        // The stored entity stays selectable even if the engine doesn't offer it: with two entries
        // in the list it is appended as the third and gets index 2. Without a stored one the first
        // entry is selected.
        m_callbookPanel.DXCCIndex = int(m_callbookPanel.DXCCList.indexOf(dxcc));
        if (m_callbookPanel.DXCCIndex < 0) {
            m_callbookPanel.DXCCList.append(dxcc);
            m_callbookPanel.DXCCIndex = int(m_callbookPanel.DXCCList.size()) - 1;
        }
    } else if (!m_callbookPanel.DXCCList.isEmpty()) {
        m_callbookPanel.DXCCIndex = 0;
    }
    // The engine goes back to the QSO's call, which the worked QTH's lists follow.
    CountryLookup();
}

// Empties the lists that depend on the call. The signals follow only when all of them are clear,
// so no receiver sees lists of two different calls.
void TQSOEntry::ClearInfoBoxes()
{
    QTHNameList.clear();
    QTHList.clear();
    DXCCList.clear();
    DXCCIndex = -1;
    RegionList.clear();
    RegionIndex = -1;
    m_callbookPanel.DXCCList.clear();
    m_callbookPanel.DXCCIndex = -1;
    CallQTHList.clear();
    CallQTHIndex = -1;
    CountryName.clear();
    m_qslPage.GridRows.clear();
    m_qslPage.GridHeader.clear();
    m_reactions.ClearLongPath();
    emit QTHListsChanged();
    emit QSLPanelChanged();
    emit LongPathChanged();
}

void TQSOEntry::RefreshPrevQSOs()
{
    TDataSet &prev = PrevQSO();
    const qint32 callId = IdOf(Value(CallBook(), "C_CALLID"));
    prev.Close();
    // A row not yet stored has id -1; 0 is bound for it and for any other id below 1.
    prev.SetSQL(prev.SQL(), {{S("C_CALLID"), callId < 1 ? 0 : callId}});
    prev.Open();
    PrevQSOCount = prev.RecordCount();
    // While a stored QSO is edited the list stands on that QSO, or on its first row if it isn't
    // found.
    if (IsEditMode() && PrevQSOCount > 0 && !prev.Locate(S("L_qsonr"), {Value(LogBook(), "L_QSONR")}))
        prev.First();
    emit PrevQSOsChanged();
}

void TQSOEntry::RefreshInfoPanes()
{
    // The panes wait for the country values being applied.
    if (Updating || m_reactions.CountryApplying)
        return;
    // The panes only show: one that cannot be filled (statistics missing from the log) must not stop
    // the entry or the opening of the window.
    try {
        // Must come before ShowVariableStatistics, which shows only if this has listed names. An
        // exception in one pane also skips those after it.
        RefreshStatPrompts();
        ShowVariableStatistics(IdOf(Value(LogBook(), "L_QSONR")));
        RefreshStatCheck();
        UpdateMap(false);
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "information panes:" << e.what();
    }
}

// Loads the statistic checks for the current entry and brings the country engine back to the
// worked QTH's choice.
void TQSOEntry::RefreshStatCheck()
{
    if (Updating)
        return;
    LoadStatCheck(m_statPanel.Check.get());
    // The quick views read the program-wide check, which another window may have loaded meanwhile.
    LoadStatCheck(QsoEntryServices().ProgramStatCheck());
    QsoEntryServices().RefreshQuickViews();
    // The analysis starts from the call alone, so the DXCC and region stored for the QTH are
    // selected again afterwards, the DXCC first because the region lies within it.
    AnalyseCall(Value(LogBook(), "L_CALL").toString().toUpper());
    TTKCtryInfo *engine = CountryEngine ? CountryEngine() : nullptr;
    if (engine && (CtryCandidates > 0 || engine->GetDXCCID() > 0)) {
        engine->SelectDXCCByAbbr(Value(PQTH(), "P_DXCC").toString());
        const QString region = Value(PQTH(), "P_REGION").toString();
        if (!region.isEmpty())
            engine->SelectRegionByAbbr(region);
    }
}

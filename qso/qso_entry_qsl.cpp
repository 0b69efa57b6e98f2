// The QSL page of the QSO entry (the four received/sent boxes, the proposal of the QSL action by the
// QSL rules, the grid of the station's QSL state) and the own conditions the QSO is logged under.

#include "qso/qso_entry_qsl.h"

#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "core/base/utc_offset.h"
#include "core/db/data_module.h"
#include "qso/entry_support.h"
#include "qso/logging.h"
#include "qso/qso_entry.h"

#include <QMetaObject>

using tnk::dataset::TDataSet;

using qso_support::IdOf;
using qso_support::S;

namespace {

// A box number from 0 to 3 indexes the table below, so its order decides which fields a box reads
// and writes. The range checks in QSLBoxChecked and QSLBoxClicked must follow its length.
struct TQSLBox {
    const char *Flag;
    const char *Date;
};
// Paper QSL received and sent, LoTW received, eQSL received.
const TQSLBox kQSLBoxes[] = {{"L_QSL_RECEIVED", "L_QSL_RECEIVED_date"},
                             {"L_QSL_SEND", "L_QSL_Send_date"},
                             {"L_LOTW_RECEIVED", "L_LOTW_RECEIVED_date"},
                             {"L_eQSL_RECEIVED", "L_eQSL_RECEIVED_date"}};

} // namespace

TQSOEntryQSLPage::TQSOEntryQSLPage(TZDQ_ADOConnection &log) : m_log(log) {}

// Defined here because the header only forward-declares TQSLActionProposer, and the unique_ptr
// needs the complete type to delete it.
TQSOEntryQSLPage::~TQSOEntryQSLPage() = default;

TQSLActionProposer &TQSOEntryQSLPage::Proposer()
{
    // The service is asked once per page, so a MakeQSLProposer installed after the first call no
    // longer reaches this page. The proposer has to stay the same object because it remembers its
    // last proposal and the operator's choice.
    if (!m_proposer)
        m_proposer = QsoEntryServices().MakeQSLProposer();
    return *m_proposer;
}

bool TQSOEntryQSLPage::OwnRow(const QString &table, const QString &idField, qint32 id, QVariantMap &row)
{
    // The table names are the program's own; only the id comes from the log.
    for (const bool byId : {true, false}) {
        // The first pass looks for the id; only when it finds no row does the second take the
        // lowest id in the table. With rows 2 and 5, an id of 9 yields row 2, so callers must read
        // the id back from the row.
        tnk::jet::Query q =
            byId ? m_log.OpenQuery(S("SELECT * FROM %1 WHERE %2 = :ID").arg(table, idField), {{S("ID"), id}})
                 : m_log.OpenQuery(S("SELECT * FROM %1 ORDER BY %2").arg(table, idField));
        if (q.next()) {
            // The row is added to without being cleared, so callers pass an empty map. The
            // upper-case names are the keys SyncOwnStation looks up, such as MY_QTHID.
            for (int i = 0; i < q.columnCount(); ++i)
                row.insert(q.columnName(i).toUpper(), q.value(i));
            return true;
        }
    }
    return false;
}

bool TQSOEntry::QSLBoxChecked(int box)
{
    return box >= 0 && box < 4 && IdOf(Value(LogBook(), kQSLBoxes[box].Flag)) > 0;
}

void TQSOEntry::QSLBoxClicked(int box, bool checked)
{
    if (box < 0 || box >= 4 || !LogBook().Active())
        return;
    const TQSLBox &b = kQSLBoxes[box];
    // A click that agrees with the stored flag must not open the row for editing or replace the
    // stored date with today's.
    if ((checked ? 1 : 0) == IdOf(Value(LogBook(), b.Flag)))
        return;
    EditLogBook();
    Set(LogBook(), b.Flag, checked ? 1 : 0);
    // The computer's date, without the UTC correction.
    Set(LogBook(), b.Date, checked ? QVariant(QDateTime(QDate::currentDate(), QTime(0, 0))) : QVariant());
}

// Gathers the QSO as it stands, asks the proposer and writes back only what the answer asks for.
// It may run repeatedly while the QSO is entered, since the proposer keeps the state between
// calls.
void TQSOEntry::ProposeQSLAction()
{
    TDataSet &lb = LogBook();
    // Stored QSOs keep their action; only a new one whose row is already open gets a proposal.
    if (!IsNewMode() || !lb.IsEditing())
        return;
    TQSLProposalInput input;
    input.Incomplete = IdOf(Value(lb, "L_Incomplete")) > 0;
    input.FirstQSO = FirstQSO;
    input.CallID = IdOf(Value(CallBook(), "C_CALLID"));
    input.BandID = IdOf(Value(lb, "L_BANDID"));
    input.ModeID = IdOf(Value(lb, "L_MODEID"));
    input.MyQTHID = m_logState.CurrentMyQTHID;
    input.PartnerQTHID = IdOf(Value(PQTH(), "P_QTHID"));
    input.Manager = Value(lb, "L_QSL_MGR").toString();
    input.CallbookManager = CallBook().Active() ? Value(CallBook(), "C_QSL_MGR").toString() : QString();
    input.Action = Value(lb, "L_QSL_ACTION").toString();
    const TQSLProposal proposal = m_qslPage.Proposer().Propose(input);
    if (proposal.SetCallbookManager && CallBook().Active()) {
        EditCallBook();
        Set(CallBook(), "C_QSL_MGR", input.Manager);
    }
    // Checked after the manager is stored, because a proposal may set the call book's manager
    // without touching the action.
    if (!proposal.WriteAction)
        return;
    // The earlier value is put back instead of false, so a nested call does not end the outer
    // call's protection.
    const bool was = m_qslPage.Proposing;
    m_qslPage.Proposing = true;
    Set(lb, "L_QSL_ACTION", proposal.Action);
    m_qslPage.Proposing = was;
}

// While defaults are being filled in, the fields a proposal depends on are still incomplete.
void TQSOEntry::QSLActionBaseChanged()
{
    if (!SettingDefaults)
        ProposeQSLAction();
}

void TQSOEntry::QSLActionChosen(const QString &action)
{
    // The proposer is told before the field is written, so that a proposal set off by the write
    // already knows of the operator's choice.
    m_qslPage.Proposer().OperatorChose();
    Set(LogBook(), "L_QSL_ACTION", action.left(10));
}

// Learns a new action name from the field. Writes by defaults, by a proposal or during an update
// are passed over, and so is a cleared field.
void TQSOEntry::QSLActionFieldChanged()
{
    if (SettingDefaults || m_qslPage.Proposing || Updating)
        return;
    const QString action = Value(LogBook(), "L_QSL_ACTION").toString().left(10);
    if (action.isEmpty())
        return;
    m_qslPage.RulesChanged = true;
    QsoEntryServices().AddQSLAction(action);
    // Read back after the action was added, so the list offered includes it.
    m_qslPage.ActionList = QsoEntryServices().QSLActionNames();
    emit QSLActionsChanged();
}

void TQSOEntry::FillQSLInfoPanel()
{
    // The header names the current call; a new QSO without one has none.
    if (!CurrentCall.isEmpty()) {
        m_qslPage.GridHeader = TranslateText(S("EQQSLIH")) + u' ' + Value(CallBook(), "C_CALL").toString();
        ProposeQSLAction();
    } else {
        m_qslPage.GridHeader.clear();
    }
    const qint32 callId = IdOf(Value(CallBook(), "C_CALLID"));
    // Without a call-book row the service is asked for call id -1 and no DXCC, which replaces the
    // previous station's rows.
    m_qslPage.GridRows = callId > 0
                             ? QsoEntryServices().QSLGridRows(callId, DXCCBoxText().trimmed().toUpper())
                             : QsoEntryServices().QSLGridRows(-1, QString());
    m_qslPage.ActionList = QsoEntryServices().QSLActionNames();
    emit QSLPanelChanged();
}

// ---- own conditions -------------------------------------------------------------------------

void TQSOEntry::SyncOwnStation(TOwnStationSource source, bool askWhenMissing)
{
    // The signals and field writes below can lead back here; a nested call ends at once.
    if (OpeningOwnStation || Closing)
        return;
    OpeningOwnStation = true;
    // The destructor clears the guard on each way out, including the early returns for a missing
    // station.
    struct TEnd {
        bool &flag;
        ~TEnd() { flag = false; }
    } end{OpeningOwnStation};
    TLogDBState &own = m_logState;
    qint32 qthId = own.CurrentMyQTHID, condId = own.CurrentMyWCondID, eventId = own.CurrentMyEventID;
    // When the log book is not active, the current selection stands in even for FromQSO.
    if (source == FromQSO && LogBook().Active()) {
        qthId = IdOf(Value(LogBook(), "L_MyQTHID"));
        condId = IdOf(Value(LogBook(), "L_MyCondID"));
        eventId = IdOf(Value(LogBook(), "L_MyEventID"));
    }
    emit OwnStationIdsShown(qthId, condId, eventId);
    QVariantMap qth, cond, event;
    // A row with id 1 and no call sign does not count as a station, while a higher id counts even
    // without a call.
    const bool stationExists =
        m_qslPage.OwnRow(S("MYQTH"), S("MY_QTHID"), qthId, qth) &&
        (IdOf(qth.value(S("MY_QTHID"))) > 1 || !qth.value(S("MY_CALL")).toString().isEmpty());
    if (!stationExists) {
        if (OwnStationAsked || !askWhenMissing)
            return;
        emit PageWanted(0);
        ShowInfoMessage(TranslateText(S("NEEDMYCONDS")));
        if (EditOwnStationConditions) {
            // The second pass is queued because OpeningOwnStation is still set here and a direct
            // call would return at once. With this as context, Qt drops the queued call if the
            // entry is destroyed first.
            EditOwnStationConditions();
            // Once the window's current event has returned, as the posted command did.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Keeps the second pass from asking again when the operator closed the
                    // conditions without entering a station.
                    OwnStationAsked = true;
                    SyncOwnStation(FromCurrentSelection);
                    OwnStationAsked = false;
                },
                Qt::QueuedConnection);
        }
        return;
    }
    // Events and conditions are optional: the results are ignored, and an empty table leaves its
    // map empty.
    m_qslPage.OwnRow(S("Events"), S("MY_EVENTID"), eventId, event);
    m_qslPage.OwnRow(S("WCONDS"), S("MY_WCONDID"), condId, cond);
    // The ids are taken from the rows found, not from those asked for, since OwnRow may have
    // fallen back to the first row.
    const qint32 myQth = IdOf(qth.value(S("MY_QTHID")));
    const qint32 myCond = IdOf(cond.value(S("MY_WCONDID")));
    const qint32 myEvent = IdOf(event.value(S("MY_EVENTID")));
    // Only a new QSO moves the current own station; looking at a stored one leaves the selection
    // for the next QSO alone.
    if (IsNewMode()) {
        own.MyLongitude = qth.value(S("MY_LONGITUDE")).toDouble();
        own.MyLatitude = qth.value(S("MY_LATITUDE")).toDouble();
        own.MyQTHLocator = qth.value(S("MY_QTHLOCATOR")).toString().left(6);
        own.CurrentMyQTHID = myQth;
        own.CurrentMyEventID = myEvent;
        own.CurrentMyWCondID = myCond;
        CheckQthUtcOffset(m_settings, m_program, qth.value(S("MY_TIMEDIFF")).toDouble());
        emit OwnStationTaken(qth, cond);
    }
    TDataSet &lb = LogBook();
    // The QSO's own row only: a new QSO's once it is inserted, a stored one's once it is loaded.
    const bool ownRow = lb.Active() && (lb.IsEditing() || (IsEditMode() && !lb.IsEmpty()));
    // Written only on a difference, so that merely showing a stored QSO does not put it into
    // editing.
    if (ownRow && (IdOf(Value(lb, "L_MyQTHID")) != myQth || IdOf(Value(lb, "L_MyCondID")) != myCond ||
                   IdOf(Value(lb, "L_MyEventID")) != myEvent)) {
        // Must be worked out before the fields are set, because afterwards the ids agree.
        const bool otherQTH = IdOf(Value(lb, "L_MyQTHID")) != myQth;
        EditLogBook();
        Set(lb, "L_MyQTHID", myQth);
        Set(lb, "L_MyCondID", myCond);
        Set(lb, "L_MyEventID", myEvent);
        // The path, and the map with it, starts at the QSO's own QTH.
        if (otherQTH)
            DistBaseChanged();
    }
    UpdateCaption();
}

void TQSOEntry::OwnConditionsPageEntered()
{
    // With a call entered the page shows the QSO's own conditions, otherwise those that a next QSO
    // would get.
    SyncOwnStation(CurrentCall.isEmpty() ? FromCurrentSelection : FromQSO);
}

void TQSOEntry::OwnConditionsPageLeft()
{
    // What the operator picked on the page is the current own station by now.
    SyncOwnStation(FromCurrentSelection);
}

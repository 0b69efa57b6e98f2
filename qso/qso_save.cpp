// Writing and deleting QSOs: the checks before the write, the call-book, worked-QTH and QSO rows in
// one transaction, the band/QRG check, what the next QSO remembers, the clean-up of rows no QSO uses
// any more, and the deletion of one QSO.

#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "country/band_list.h"
#include "country/band_plan_editor.h"
#include "country/callsign_analyser.h"
#include "platform/jet/jet_types.h"
#include "qso/entry_support.h"
#include "qso/logging.h"
#include "qso/qso_entry.h"

#include <QCoreApplication>
#include <QScopedValueRollback>

#include <optional>

using tnk::dataset::DataSetState;
using tnk::dataset::TDataSet;

using qso_support::IdOf;
using qso_support::S;

namespace {

// A data set as it stood before a save: its state, its buffer and the key of its row.
struct TRowState {
    // Inactive marks a data set that was closed at the time; Restore then leaves it closed.
    DataSetState State = DataSetState::Inactive;
    // Field values by field index, so Restore can put them back by position; empty for a closed
    // data set.
    QVariantList Values;
    QVariant Key;
};

TRowState Capture(TDataSet &ds, const char *keyField)
{
    TRowState s;
    s.State = ds.State();
    if (!ds.Active())
        return s;
    for (int i = 0; i < ds.FieldCount(); ++i)
        s.Values.append(ds.Field(i).Value());
    // An insert into an empty table has a buffer although the set holds no row, hence the second
    // test. Otherwise an empty set leaves Key null.
    if (!ds.IsEmpty() || ds.IsEditing())
        s.Key = ds.FieldByName(S(keyField)).Value();
    return s;
}

// After a rollback: the rows read again as the database now holds them, and the state and values of
// before the save put back.
void Restore(TDataSet &ds, const TRowState &s, const char *keyField)
{
    // The edit left over from the failed save is dropped before the set is closed; the operator's
    // input comes back from the captured values instead.
    if (ds.IsEditing())
        ds.Cancel();
    ds.Close();
    if (s.State == DataSetState::Inactive)
        return;
    ds.Open();
    // A new row has no stored counterpart to find, so a fresh insert is started. Otherwise the
    // former row is located by its key before editing resumes.
    if (s.State == DataSetState::Insert) {
        ds.Insert();
    } else {
        if (!s.Key.isNull())
            ds.Locate(S(keyField), {s.Key});
        if (s.State == DataSetState::Edit)
            ds.Edit();
    }
    // A set that was just being browsed has no buffer to refill; the reopened row is enough.
    if (!ds.IsEditing())
        return;
    // Twice, so that values one field's change handler rewrote (reports after the mode) end as they were.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < ds.FieldCount() && i < s.Values.size(); ++i) {
            tnk::dataset::TField &f = ds.Field(i);
            // Writing just the values that differ avoids setting off change handlers for fields
            // that already match.
            if (!f.ReadOnly() && f.Value() != s.Values[i])
                f.SetValue(s.Values[i]);
        }
}

// Database errors get the fuller explanation, while other exceptions show their own text. The cast
// is needed because the caller catches both as std::exception.
void ReportSaveError(TLogDBState &state, const TProgramValues &values, const std::exception &error)
{
    if (dynamic_cast<const tnk::jet::DbError *>(&error))
        ExplainDatabaseError(state, values, error, S("DB-Error: "), true);
    else
        ShowErrorMessage(QString::fromUtf8(error.what()));
}

} // namespace

// ---- save ------------------------------------------------------------------------------------

bool TQSOEntry::HasUnsavedChanges()
{
    // An entry without a call has nothing worth saving, even if one of its data sets is in an
    // editing state.
    if (!LogBook().Active() || Value(LogBook(), "L_CALL").toString().trimmed().isEmpty())
        return false;
    QString reference;
    return LogBook().IsEditing() || CallBook().IsEditing() || PQTH().IsEditing() ||
           ChangedQTHStatValue(reference);
}

void TQSOEntry::OfferToSaveChanges()
{
    if (!HasUnsavedChanges())
        return;
    QString mode;
    if (IsNewMode())
        mode = TranslateText(S("Add QSO's "));
    else if (IsEditMode())
        mode = TranslateText(S("Edit QSO's "));
    const QString text =
        mode + S(" : ") + Value(LogBook(), "L_CALL").toString() + S("\r\n\n") + TranslateText(S("notSaved"));
    // Refusing discards the input: the entry is reset, and the same changes are not offered again.
    if (AskYesNo(text))
        SaveEntry();
    else
        ResetEntry(false);
}

// Decides whether edits to an existing QTH belong to that row or to another one. Returns false
// when the operator cancels, and SaveEntry then stops before anything is written.
bool TQSOEntry::ResolveChangedQTH()
{
    TDataSet &q = PQTH();
    // Without an edit in progress or a row id there is no stored QTH whose meaning could change.
    if (!q.IsEditing() || IdOf(Value(q, "P_QTHID")) <= 0)
        return true;
    const TQTHSnapshot &s = QTHSnapshot;
    const auto now = [&](const char *field) { return Value(q, field).toString(); };
    // Filling in an empty value does not count as a change: "" to "JO62" is false, while "JO62" to
    // "JN58" and "JO62" to "" are true. Added details thus stay with the same QTH.
    const auto differs = [](const QString &old, const QString &current) {
        return !old.isEmpty() && old != current;
    };
    QString reference;
    const bool referenceChanged = ChangedQTHStatValue(reference);
    const bool changed = differs(s.IOTA, now("P_IOTA")) || differs(s.DXCC, now("P_DXCC")) ||
                         differs(s.Region, now("P_REGION")) || differs(s.SubRegion, now("P_SUB_REGION")) ||
                         referenceChanged || differs(s.QTH, now("P_QTH")) ||
                         differs(s.Locator, now("P_QTHLOCATOR"));
    if (!changed)
        return true;
    // If a QTH with these values is already there, the entry switches to it and no question is
    // needed.
    const qint32 same = FindSameQTH();
    if (same > 0) {
        SelectQTH(same);
        return true;
    }
    // The first differing value in this order names the new QTH. If both region and locator
    // changed, the region is used. A value changed to empty leads to "unknown" below.
    QString name;
    if (differs(s.DXCC, now("P_DXCC")))
        name = now("P_DXCC");
    else if (differs(s.IOTA, now("P_IOTA")))
        name = now("P_IOTA");
    else if (differs(s.Region, now("P_REGION")))
        name = now("P_REGION");
    else if (differs(s.SubRegion, now("P_SUB_REGION")))
        name = now("P_SUB_REGION");
    else if (differs(s.Locator, now("P_QTHLOCATOR")))
        name = now("P_QTHLOCATOR");
    else if (referenceChanged)
        name = reference;
    else
        name = now("P_QTH");
    if (name.isEmpty())
        name = S("unknown");
    // For a new QSO with the warning switched off no box appears, and the preset Yes selects a QTH
    // under the proposed name.
    TMsgBox::StandardButton answer = TMsgBox::Yes;
    if (Options.WarnOnNewQTHNeeded || IsEditMode()) {
        const QString text = TranslateText(S("QTHVALUECHGD")) + S("\r\n") + S("\n") +
                             FormatWithText(TranslateText(S("QTHVALUECHGD1")), name) + S("\r\n\n") +
                             TranslateText(S("QTHVALUECHGD2")) + S("\r\n\n") +
                             TranslateText(S("QTHVALUECHGD3"));
        answer = ShowMessageBox(nullptr, {TMsgBox::Question, QString(), text,
                                          TMsgBox::Yes | TMsgBox::No | TMsgBox::Cancel, TMsgBox::Yes});
    }
    // No keeps the edited row, so the save writes the new values into it for the other QSOs that
    // use it too. Cancel makes the function return false.
    if (answer == TMsgBox::Yes)
        ChooseQTHByName(name, QTHForChangedValues);
    return answer == TMsgBox::Yes || answer == TMsgBox::No;
}

void TQSOEntry::SaveEntry()
{
    TDataSet &lb = LogBook();
    // Until the rows are written.
    SaveLeftUnfinished = true;
    if (!lb.Active())
        return;
    const QString required = S(" ") + TranslateText(S("Für dieses Feld wird ein Wert verlangt"));
    // These checks run before the timer is stopped and before a transaction begins, so a refusal
    // leaves the entry open for correction with the focus on the field.
    if (Value(lb, "L_CALL").toString().trimmed().isEmpty()) {
        ShowErrorMessage(TranslateText(S("Rufzeichen")) + required);
        emit FocusField(S("L_CALL"));
        return;
    }
    if (Value(PQTH(), "P_QTHNAME").toString().trimmed().isEmpty()) {
        ShowErrorMessage(TranslateText(S("QTH-Name")) + required);
        emit FocusField(S("P_QTHNAME"));
        return;
    }
    // A locator no position can be read from never reaches the QTH row other QSOs share, whichever
    // way the save was asked for.
    if (PQTH().IsEditing()) {
        int code = 0;
        const QString error = LocatorInputError(Value(PQTH(), "P_QTHLOCATOR").toString(), code);
        if (!error.isEmpty()) {
            ShowErrorMessage(error);
            emit FocusField(S("P_QTHLOCATOR"));
            return;
        }
    }
    // Must come before the rows are captured below, because it may switch the entry to another QTH
    // row.
    if (!ResolveChangedQTH())
        return;
    StopTickTimer();
    InputRejected = false;
    bool failed = false;

    // Counts kept of stored QSOs read them before the rows are written: the QSO and every QSO that
    // shares the worked-QTH or call-book row the save writes (a QTH changed for all its QSOs).
    QList<qint32> touched =
        QSOsSharingRows(m_log, IsEditMode() ? IdOf(Value(lb, "L_QSONR")) : 0, IdOf(Value(PQTH(), "P_QTHID")),
                        IdOf(Value(CallBook(), "C_CALLID")));
    // An edited QSO may move to another station or QTH. The QSOs sharing its former rows are
    // affected as well, and the test keeps numbers from being listed twice.
    if (IsEditMode())
        for (const qint32 nr : QSOsSharingRows(m_log, 0, OldQTHID, OldCallID))
            if (!touched.contains(nr))
                touched << nr;
    emit DatabaseNotifier().QSOsAboutToChange(touched);

    const TRowState logRow = Capture(lb, "L_QSONR");
    const TRowState callRow = Capture(CallBook(), "C_CALLID");
    const TRowState qthRow = Capture(PQTH(), "P_QTHID");
    // These counters live in memory, so a database rollback does not reset them. They are put back
    // by hand if the write fails.
    const qint32 qsoCount = DBForm().QSORowCount;
    const qint32 callCount = DBForm().CallBookRowCount;
    // The three rows are written as one: a failure after the call-book or QTH row leaves neither.
    const bool ownTransaction = !m_logState.InTransaction;
    std::optional<std::pair<int, qint32>> saved; // kind and number, once the rows are written
    try {
        if (ownTransaction)
            DBBeginTrans(m_log, m_logState);
        EditLogBook();
        lb.Post();
        if (ownTransaction)
            DBCommitTrans(m_log, m_logState);
        LogChanged = true;
        // The kind is fixed here because SetQSOMode below changes the mode. FromRound outranks the
        // other two, so an edited QSO saved from a round is reported as coming from the round.
        saved = {FromRound      ? QSOSavedFromRound
                 : IsEditMode() ? QSOEditedSaved
                                : QSONewSaved,
                 IdOf(Value(lb, "L_QSONR"))};
    } catch (const std::exception &e) {
        // LogBookBeforePost leaves this flag set when it succeeds, for LogBookAfterPost to clear.
        // If the write fails in between, it has to be cleared here, or the next save would skip
        // its checks.
        Posting = false;
        try {
            if (ownTransaction)
                DBRollbackTrans(m_log, m_logState);
        } catch (const std::exception &r) {
            // A failed rollback is logged without hiding the first error. Clearing the flag lets
            // the next save begin its own transaction.
            qCWarning(lcQso) << "rollback of the save:" << r.what();
            m_logState.InTransaction = false;
        }
        if (dynamic_cast<const TNKInputError *>(&e)) {
            // Refused before anything was written; the rows stay as they are, the focus on the field.
            InputRejected = true;
        } else {
            failed = true;
            // Both flags stay set while the rows are put back and regain their former values when
            // the block ends, also after an exception.
            const QScopedValueRollback<bool> updating(Updating, true);
            const QScopedValueRollback<bool> defaults(SettingDefaults, true);
            try {
                Restore(lb, logRow, "L_QSONR");
                Restore(CallBook(), callRow, "C_CALLID");
                Restore(PQTH(), qthRow, "P_QTHID");
            } catch (const std::exception &r) {
                qCWarning(lcQso) << "entry after a failed save:" << r.what();
            }
            DBForm().QSORowCount = qsoCount;
            DBForm().CallBookRowCount = callCount;
            emit EntryReloaded();
            emit QTHListsChanged();
            ReportSaveError(m_logState, m_program, e);
        }
    }
    SaveLeftUnfinished = !saved;
    // Sent after the commit when the save owns the transaction, so listeners that read the log
    // find the finished rows.
    if (saved)
        emit DatabaseNotifier().QSOsChanged(saved->first, saved->second);
    // A failed write keeps the entry on screen for the next try instead of offering to save it again.
    // Once the rows are written the new QSO starts without a question: nothing of this QSO is left to
    // save, and asking again would run this save again.
    if (!InputRejected && !failed)
        SetQSOMode(QSOModeNew);
    FromRound = false;
}

// Runs the checks and posts the rows the QSO depends on: first the call-book row, then the QTH,
// which needs the call id, and last the QSO's own references to both. A check that throws stops
// the post; the QSO row is still unwritten then.
void TQSOEntry::LogBookBeforePost(TDataSet &lb)
{
    // A post started while one is in progress returns here instead of repeating the checks and the
    // numbering.
    if (Posting)
        return;
    Posting = true;
    QString errorField;
    try {
        StopTickTimer();
        TakeRigFrequency();
        ValidateCall(Value(lb, "L_CALL").toString());
        // A new QSO takes the operator's current own-station settings. An edited one keeps those
        // it was stored with.
        if (IsNewMode()) {
            AnalyseCall(Value(lb, "L_CALL").toString().toUpper());
            const TLogDBState &own = m_logState;
            Set(lb, "L_MyQTHID", own.CurrentMyQTHID);
            Set(lb, "L_MyCondID", own.CurrentMyWCondID);
            Set(lb, "L_MyEventID", own.CurrentMyEventID);
            Set(lb, "L_CONDID", 0);
        } else {
            if (m_statPanel.Check)
                LoadStatCheckQTH(*m_statPanel.Check);
        }
        if (IdOf(Value(lb, "L_QRG")) != 0) {
            // Set for the duration of the check, so an input error thrown from it puts the focus
            // on the QRG. Cleared afterwards, so that a later error does not point to this field.
            errorField = S("L_QRG");
            if (BandQRGCheck)
                BandQRGCheck(true);
            errorField.clear();
        } else {
            // A QSO without a QRG gets the lower edge of its band.
            Set(lb, "L_QRG", GetBandList().LowFreqOfID(IdOf(Value(lb, "L_BANDID"))));
        }
        // Shows the message, notes the field and throws. The handler below moves the focus there,
        // and SaveEntry recognises the exception type and keeps the input as it is.
        const auto require = [&](bool present, const QString &name, const char *field) {
            if (present)
                return;
            ShowErrorMessage(name + S(": ") + TranslateText(S("Dieses Feld darf nicht leer bleiben !")));
            errorField = S(field);
            throw TNKInputError(S("Feld darf nicht leer sein"));
        };
        require(IdOf(Value(lb, "L_BANDID")) > 0, S("Band"), "L_BANDID");
        require(IdOf(Value(lb, "L_MODEID")) > 0, S("Mode"), "L_MODEID");
        require(!Value(lb, "L_DATE").isNull(), TranslateText(S("L_Date")), "L_DATE");

        TDataSet &cb = CallBook();
        // A name entered with the QSO fills an empty call-book name but does not replace an
        // existing one.
        if (Value(cb, "C_OP_NAME").toString().isEmpty() && !Value(lb, "L_OPERATOR").toString().isEmpty())
            Set(cb, "C_OP_NAME", Value(lb, "L_OPERATOR"));
        if (cb.IsEditing()) {
            // Stops the save if the call-book row in the buffer belongs to another call, which
            // would otherwise overwrite that station's data.
            if (Value(cb, "C_CALL").toString() != BaseCall)
                throw TNKException(S("Program Error: Logbook Call and CallBOOK Call are not alike in Post"));
            cb.Post();
        }
        // Read after the post, because a new call-book row receives its id in CallBookBeforePost.
        const qint32 callId = IdOf(Value(cb, "C_CALLID"));
        if (callId < 1)
            throw TNKException(S("Database may be corrupted: Callbook C_CallID is < 1"));
        TDataSet &q = PQTH();
        if (q.State() == DataSetState::Insert) {
            Set(q, "P_CALLID", callId);
            q.Post();
        } else if (q.State() == DataSetState::Edit) {
            // An edited QTH must already belong to this station; otherwise the write would change
            // a place of another one.
            if (IdOf(Value(q, "P_CALLID")) != callId)
                throw TNKException(S("Program Error: Callid of PQTH is not correct in Post"));
            q.Post();
        }
        const qint32 qthId = IdOf(Value(q, "P_QTHID"));
        Set(lb, "L_QTHID", qthId);
        // A station's "HomeQTH" becomes its call-book QTH if none is set. This goes by direct SQL
        // because the call-book row has already been posted.
        if (Value(q, "P_QTHNAME").toString() == S("HomeQTH") && IdOf(Value(cb, "C_QTHID")) == 0)
            m_log.Execute(S("update CallBook set C_QTHID = :QID where C_CallID= :CID"),
                          {{S("QID"), qthId}, {S("CID"), callId}});
        Set(lb, "L_CALLID", callId);

        // The QSO number first: on an empty log the counter reads the log's numbers, the sequence
        // counter among them, and would undo a sequence number raised below.
        if (lb.State() == DataSetState::Insert)
            Set(lb, "L_QSONR", DBForm().NextQSONr());
        // What the next QSO takes over is remembered for new QSOs alone, so correcting an old one
        // does not disturb running input.
        if (IsNewMode()) {
            LastBandID = IdOf(Value(lb, "L_BANDID"));
            LastModeID = IdOf(Value(lb, "L_MODEID"));
            LastQSODate = Value(lb, "L_DATE").toDateTime().date();
            LastEndTime = Value(lb, "L_DURATION").toDateTime().time();
            LastQSOTime = Value(lb, "L_TIME").toDateTime().time();
            LastRSTR = Value(lb, "L_RSTR").toString().left(10);
            LastRSTS = Value(lb, "L_RSTS").toString().left(10);
            SatModeUsed = Value(lb, "L_SAT_Mode").toString().left(40);
            SatName = Value(lb, "L_SAT_NAME").toString().left(40);
            if (Options.AutoNumberRSTS)
                LastRSTSNr = IdOf(Value(lb, "L_RSTSNR"));
            LastQRG = IdOf(Value(lb, "L_QRG"));
            // With 57 next in line, a 57 is drawn from the counter, a 60 entered by hand raises
            // the counter to 60, and a 12 is kept without touching it.
            const qint32 seq = IdOf(Value(lb, "L_QSOSEQNR"));
            const qint32 next = DBForm().PeekQSOSeqNr();
            if (seq == next)
                Set(lb, "L_QSOSEQNR", DBForm().NextQSOSeqNr());
            else if (seq > next)
                DBForm().SetQSOSeqNr(seq);
        }
        if (IdOf(Value(lb, "L_QSONR")) < 1)
            throw TNKException(S("Database may be corrupted: Logbook L_QSONR is < 1"));
    } catch (const TNKInputError &) {
        if (!errorField.isEmpty())
            emit FocusField(errorField);
        Posting = false;
        throw;
    } catch (...) {
        Posting = false;
        throw;
    }
}

void TQSOEntry::CallBookBeforePost(TDataSet &cb)
{
    ValidateCall(cb.FieldByName(S("C_CALL")).AsString());
    tnk::dataset::TField &manager = cb.FieldByName(S("C_QSL_MGR"));
    if (!manager.AsString().isEmpty())
        manager.SetValue(manager.AsString().toUpper());
    tnk::dataset::TField &id = cb.FieldByName(S("C_CALLID"));
    // The id is given at the moment of writing, so an abandoned new entry uses up no number.
    // SaveEntry takes the raised row count back if the save fails.
    if (cb.State() == DataSetState::Insert) {
        id.SetValue(DBForm().NextCallID());
        ++DBForm().CallBookRowCount;
    }
    if (id.AsInteger() <= 0)
        throw TNKException(S("Database may be corrupted:  CallBOOK  C_CallID is < 1"));
}

void TQSOEntry::LogBookAfterPost(TDataSet &lb)
{
    const QString manager = Value(lb, "L_QSL_MGR").toString();
    if (!manager.isEmpty() && SaveQSLManagerRow)
        SaveQSLManagerRow(Value(CallBook(), "C_CALL").toString());
    if (IsNewMode()) {
        ++DBForm().QSORowCount;
    } else if (IsEditMode()) {
        const qint32 callId = IdOf(Value(CallBook(), "C_CALLID"));
        if (callId == OldCallID) {
            // The QSO already carries its new QTH here, so it no longer counts as a user of the
            // old one. If nothing else uses that row, it goes; a failure is logged and the save
            // stands.
            if (IdOf(Value(lb, "L_QTHID")) != OldQTHID && CountUsesOfQTH(callId, OldQTHID) == 0) {
                try {
                    m_log.Execute(S("Delete From PQTH where P_QTHID= :QID"), {{S("QID"), OldQTHID}});
                } catch (const std::exception &e) {
                    qCWarning(lcQso) << "unused QTH" << OldQTHID << "stays:" << e.what();
                }
            }
        } else {
            // The QSO moved to another station, so the former call-book row may be unused too.
            // False keeps the clean-up inside the transaction of the save.
            RemoveOrphanRows(OldCallID, OldQTHID, false);
        }
    }
    // The rows are written; the statistic check may take the QSO now.
    Posting = false;
    UpdateStatisticsAfterSave();
    if (m_statPanel.VarStats)
        m_statPanel.VarStats->SaveQSO(IdOf(Value(lb, "L_QSONR")));
    LogChanged = true;
    // The list in front shows the QSO just written.
    if (NotebookPage == 7) {
        emit NewQSOListChanged();
        RefreshNewQSOList();
    }
}

// ---- band and QRG -------------------------------------------------------------------------------

void TQSOEntry::CheckBandAndQRG(bool raiseWhenInvalid)
{
    // Setting the band or QRG below may lead back into this check; the flag ends such a nested
    // call.
    if (QRGChecking)
        return;
    TDataSet &lb = LogBook();
    QRGChecking = true;
    // Runs on success and on failure. The present pair becomes the basis for the next comparison
    // even after a refusal, and the flag cannot stay set.
    const auto finish = [this, &lb] {
        AcceptedQRG = IdOf(Value(lb, "L_QRG"));
        AcceptedBandID = IdOf(Value(lb, "L_BANDID"));
        QRGChecking = false;
    };
    try {
        const qint32 band = IdOf(Value(lb, "L_BANDID"));
        const qint32 qrg = IdOf(Value(lb, "L_QRG"));
        const bool bandChanged = band != AcceptedBandID;
        // An empty QRG does not count as changed; it is filled from the band instead.
        const bool qrgChanged = qrg != 0 && qrg != AcceptedQRG;
        TTKBand &bands = GetBandList();
        if (!bands.QRGInBand(band, qrg)) {
            int answer;
            // When both values changed, neither is plainly the right one, so the setting decides:
            // 1 lets the band win, 2 lets the QRG win, and other values ask. Without a question
            // callback the answer 2 ends in the cancelling exception.
            if (bandChanged && qrgChanged) {
                switch (QRGBandChoice()) {
                case 1:
                    answer = 4;
                    break;
                case 2:
                    answer = 1;
                    break;
                default:
                    answer = AskBandQRGConflict ? AskBandQRGConflict() : 2;
                }
            } else {
                // Answer 4 adapts the QRG to the band, answer 1 the band to the QRG. If just the
                // band changed the result is 4; if just the QRG changed it is 1.
                answer = qrg == 0 || bandChanged ? 4 : 1;
            }
            if (answer == 1) {
                const qint32 ofQRG = bands.BandIDOfQRG(qrg);
                if (ofQRG > 0) {
                    Set(lb, "L_BANDID", ofQRG);
                } else if (raiseWhenInvalid) {
                    emit FocusField(S("L_QRG"));
                    const QString text =
                        FormatPattern(TranslateText(S("Invalid QRG: %d")), {QString::number(qrg)});
                    if (ShowMessageBox(nullptr, {TMsgBox::Critical, QString(), text,
                                                 TMsgBox::Ok | TMsgBox::Ignore, TMsgBox::Ok}) !=
                        TMsgBox::Ignore)
                        throw TNKInputError(S("Canceled due to Invalid QRG"));
                }
                emit EntryReloaded();
            } else if (answer == 4) {
                Set(lb, "L_QRG", bands.LowFreqOfID(band));
            } else {
                throw TNKInputError(S("Canceled due to Band QRG missmatch"));
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// ---- clean-up and deletion ----------------------------------------------------------------------

qint32 TQSOEntry::CountUsesOfQTH(qint32 callId, qint32 qthId)
{
    try {
        const qint32 qsos =
            m_log
                .Scalar(S("Select Count(L_CallID) From LogBook where L_CALLID = :CID and L_QTHID = :QID"),
                        {{S("CID"), callId}, {S("QID"), qthId}})
                .toInt();
        if (qsos != 0)
            return qsos;
        return m_log
            .Scalar(S("Select Count(C_CallID) From CallBook where C_CALLID = :CID and C_QTHID = :QID"),
                    {{S("CID"), callId}, {S("QID"), qthId}})
            .toInt();
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "uses of QTH" << qthId << e.what();
        return 0;
    }
}

void TQSOEntry::RemoveOrphanRows(qint32 callId, qint32 qthId, bool ownTransaction)
{
    // The call-book row is handled first because its C_QTHID counts as a use of the QTH. Once it
    // is gone, the check further down can find that QTH unused.
    const auto work = [&] {
        if (CountQSOsOfCall(callId) == 0) {
            const QString manager =
                m_log.Scalar(S("Select C_IsQSLMgr From CallBook where C_CallID= :CID"), {{S("CID"), callId}})
                    .toString();
            // A station marked as QSL manager keeps its row even without a QSO of its own.
            if (manager != S("1")) {
                m_log.Execute(S("Delete From CallBook where C_CallID= :CID"), {{S("CID"), callId}});
                --DBForm().CallBookRowCount;
                // The station's other places go with it: a station later given the same id would find
                // them among its own QTHs.
                try {
                    // Places that some QSO in the log still refers to are spared by the subquery,
                    // whichever call that QSO has.
                    m_log.Execute(S("Delete From PQTH where P_CALLID = :CID and not exists (select L_QSONR "
                                    "From LogBook where L_QTHID = PQTH.P_QTHID)"),
                                  {{S("CID"), callId}});
                } catch (const std::exception &e) {
                    qCWarning(lcQso) << "QTHs of call id" << callId << "stay:" << e.what();
                }
            }
        }
        if (CountUsesOfQTH(callId, qthId) == 0) {
            try {
                m_log.Execute(S("Delete From PQTH where P_QTHID= :QID"), {{S("QID"), qthId}});
            } catch (const std::exception &e) {
                qCWarning(lcQso) << "unused QTH" << qthId << "stays:" << e.what();
            }
        }
    };
    // Exceptions pass to the caller here, so that its transaction is rolled back as a whole.
    if (!ownTransaction)
        return work();
    try {
        TransactionStartHook();
        work();
        TransactionCommitHook();
        LogChanged = true;
    } catch (const std::exception &e) {
        TransactionRollbackHook();
        qCWarning(lcQso) << "removing unused rows:" << e.what();
        ShowErrorMessage(TranslateText(S("EQDFail")));
    }
}

// The number of a deleted QSO is handed out again once the counters are read anew (the next start):
// the groups and the QSL-print selection must not take the new QSO for the old one.
void TQSOEntry::ForgetQSOInGroups(qint32 qsoNr)
{
    for (const char *sql :
         {"Delete From QSOGrp where GQSONR = :QSONr", "Delete From QSLTemp where GQSONR = :QSONr"}) {
        // Each table has its own try block, so a failure on the first does not keep the second
        // from being cleared.
        try {
            m_log.Execute(S(sql), {{S("QSONr"), qsoNr}});
        } catch (const std::exception &e) {
            // A log without the table has no member to forget; the QSO is deleted all the same.
            qCWarning(lcQso) << "group rows of QSO" << qsoNr << "stay:" << e.what();
        }
    }
}

// Returns true once the deletion is committed. A QSO that cannot be loaded and a database error
// both end in the message at the bottom and false.
bool TQSOEntry::DeleteOneQSO(qint32 qsoNr)
{
    const qint32 qsoCount = DBForm().QSORowCount;
    const qint32 callCount = DBForm().CallBookRowCount;
    try {
        DBBeginTrans(m_log, m_logState);
        // The QSO is loaded before it is deleted, because the clean-up below needs the ids of its
        // station and QTH.
        if (LoadQSO(qsoNr)) {
            TDataSet &pqth = PQTH();
            if (!pqth.Active())
                pqth.Open();
            // Drops a pending edit of the QTH row, so that it is not written along with the
            // deletion.
            pqth.Cancel();
            RememberLoadedQSO();
            // Counts kept of the QSO read it while it is still there.
            emit DatabaseNotifier().QSOsAboutToChange({qsoNr});
            m_log.Execute(S("Delete From LogBook where L_QSONr = :QSONr"), {{S("QSONr"), qsoNr}});
            --DBForm().QSORowCount;
            ForgetQSOInGroups(qsoNr);
            // Has to follow the deletion of the log row, or the QSO itself would still count as a
            // use of its station and QTH.
            RemoveOrphanRows(OldCallID, OldQTHID, false);
            QsoEntryServices().VarStatDeleteQSO(qsoNr);
            DBCommitTrans(m_log, m_logState);
            LogChanged = true;
            emit QSODeleted(qsoNr);
            // Pending events are handled here, so other handlers may run before the caller gets
            // its result.
            QCoreApplication::processEvents();
            return true;
        }
        // Nothing was changed for a QSO that was not found; this just closes the transaction
        // opened above.
        DBRollbackTrans(m_log, m_logState);
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "QSO" << qsoNr << "not deleted:" << e.what();
        try {
            DBRollbackTrans(m_log, m_logState);
        } catch (const std::exception &r) {
            qCWarning(lcQso) << "rollback of the deletion:" << r.what();
            m_logState.InTransaction = false;
        }
        // The rollback brings the rows back, so the counters lowered above return to their former
        // values.
        DBForm().QSORowCount = qsoCount;
        DBForm().CallBookRowCount = callCount;
    }
    ShowErrorMessage(TranslateText(S("EQDFail")));
    return false;
}

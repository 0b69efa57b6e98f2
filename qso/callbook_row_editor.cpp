/*
 * Edits one row of the Callbook table and fills its address from the callbooks. SetCall settles
 * the old row, derives the base call and opens the matching row; without a match, a new row is
 * appended and a look-up started. The look-up's result comes back through the events of m_callData
 * into that open row, where it stays unsaved until SaveRow posts it. The dataset's post handlers
 * give a new row its id and keep the row count in step, and the windows follow through RowShown
 * and StatusChanged.
 */
#include "qso/callbook_row_editor.h"
#include "qso/entry_support.h"

#include "core/base/exceptions.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "country/callsign_analyser.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "qso/logging.h"

#include <QDate>

using tnk::dataset::DataSetState;
using tnk::dataset::TDataSet;

using qso_support::S;

namespace {

const QString kCallbook = QStringLiteral("Callbook");

} // namespace

TCallBookRowEditor::TCallBookRowEditor(TZDQ_ADOConnection &log, TTNKINI &settings,
                                       const TProgramValues &values, QObject *parent)
    : QObject(parent)
{
    tnk::jet::Connection *jet = &log.Jet();
    m_callBook.SetConnection(jet);
    m_callBook.SetUpdateTable(S("CALLBOOK"));
    m_callBook.SetKeyFields(S("C_CALLID"));
    // Runs for every post. A new row swaps its placeholder id for the next free one here, and the
    // exception stops the post when that id is below 1.
    m_callBook.BeforePost = [this](TDataSet &ds) {
        if (ds.State() == DataSetState::Insert) {
            ds.FieldByName(S("C_CALLID")).SetValue(DBForm().NextCallID());
            if (ds.FieldByName(S("C_CALLID")).AsInteger() < 1)
                throw TNKException(S("Database may be corrupted:  CallBOOK  C_CallID is < 1"));
        }
        ds.FieldByName(S("C_PrefixNR")).SetValue(m_prefixNr);
        // Noted before the post, so that AfterPost can tell a new row from a changed one. It is
        // set afresh on each post, so a value left by a failed one does no harm.
        m_inserting = ds.State() == DataSetState::Insert;
    };
    m_callBook.AfterPost = [this](TDataSet &) {
        if (m_inserting)
            ++DBForm().CallBookRowCount;
        m_inserting = false;
    };
    m_pqth.SetConnection(jet);
    m_pqth.SetReadOnly(true);

    m_callData.Interactive = true;
    m_callData.OnStatus = [this](TCDCallBook *sender) { ShowStatus(sender); };
    m_callData.SetFieldsEvent([this](TCDCallData *record) { TakeAddress(record); });
    // A null result is a normal case: FillDxccList then offers just the value stored in the row.
    CountryEngine = []() -> TTKCtryInfo * {
        if (!GetCtryDBConnection().Connected())
            return nullptr;
        try {
            return &GetCtryInfo();
        } catch (const std::exception &e) {
            qCWarning(lcQso) << "country engine not available:" << e.what();
            return nullptr;
        }
    };
    // An existing controller is used as it is, and the settings are not read again;
    // CallbookFillMask then also keeps its present value.
    if (!CallBookController())
        EnsureCallBook(settings, values, true);
}

TCallBookRowEditor::~TCallBookRowEditor() = default;

void TCallBookRowEditor::SetCall(const QString &call)
{
    SaveIfConfirmed();
    // The same call keeps its open row, including edits the operator chose not to save.
    if (call == m_call && m_callBook.Active())
        return;
    m_call = call;
    TTKLogKey &key = LogKey();
    key.SetCall(call);
    // The key is a reference to an object this editor does not own, so its results are copied out
    // at once.
    m_baseCall = key.BaseCall;
    bool ok = false;
    m_prefixNr = key.PrefixNr.toInt(&ok);
    if (!ok)
        m_prefixNr = 0;
    // Edits still open here were not saved by SaveIfConfirmed and are dropped before the query
    // changes.
    if (m_callBook.IsEditing())
        m_callBook.Cancel();
    m_callBook.Close();
    m_callBook.SetSQL(S("select * from Callbook where C_Call = :call"),
                      tnk::jet::Params{{S("call"), m_baseCall}});
    OpenRow();
}

void TCallBookRowEditor::OpenRow()
{
    m_callBook.Open();
    if (m_callBook.IsEmpty()) {
        // The new row must exist before the look-up, because TakeAddress writes into the open row
        // while the look-up runs. A hit therefore emits RowShown once before the lists below are
        // filled and again at the end.
        InsertRow();
        LookUpAddress();
    }
    OpenQthList();
    FillDxccList();
    // A row already marked is left alone; editing it would make RowChanged true without a real
    // change.
    if (ManagerRole && !IsQSLManager()) {
        m_callBook.Edit();
        m_callBook.FieldByName(S("C_IsQSLMgr")).SetValue(S("1"));
    }
    emit RowShown();
}

void TCallBookRowEditor::OpenQthList()
{
    // the station's own QTHs, and the home QTH even when another station's row holds it
    m_pqth.Close();
    // Both parameters come from the call-book row, so that row must be open first.
    m_pqth.SetSQL(S("SELECT P_QTHID, P_QTHNAME, P_QTH FROM PQTH WHERE P_QTHID > 0 AND "
                    "(P_CALLID = :callid OR P_QTHID = :qthid) ORDER BY P_QTH, P_QTHNAME"),
                  tnk::jet::Params{{S("callid"), m_callBook.FieldByName(S("C_CALLID")).Value()},
                                   {S("qthid"), m_callBook.FieldByName(S("C_QTHID")).Value()}});
    m_pqth.Open();
}

void TCallBookRowEditor::InsertRow()
{
    m_callBook.Append();
    m_callBook.FieldByName(S("C_CALL")).SetValue(m_call);
    m_callBook.FieldByName(S("C_CALLID")).SetValue(-1);
}

void TCallBookRowEditor::LookUpAddress()
{
    // Asking again for the same call starts no new search while the record holds a hit; its
    // contents are just delivered again, for instance after ResetRow.
    m_callData.LookUp(m_call);
}

void TCallBookRowEditor::TakeAddress(TCDCallData *record)
{
    if (!record || !record->Found || !m_callBook.Active())
        return;
    // Only a row at rest needs Edit; a new or already edited row takes the values as it is.
    if (m_callBook.State() == DataSetState::Browse)
        m_callBook.Edit();
    // The mask chooses the parts of the operator name: 2 first, 4 middle, 8 family name. A mask of
    // 10 takes first and family name; with 0 the name is empty and C_OP_NAME keeps its value.
    const qint32 mask = CallbookFillMask();
    QStringList name;
    if (mask & 2)
        name << record->FirstName.str();
    if (mask & 4)
        name << record->MiddleName.str();
    if (mask & 8)
        name << record->FamilyName.str();
    const QString opName = name.join(u' ').trimmed();
    if (!opName.isEmpty())
        m_callBook.FieldByName(S("C_OP_NAME")).SetValue(opName);
    QStringList all;
    for (const QString &part : {record->FirstName.str(), record->MiddleName.str(), record->FamilyName.str()})
        if (!part.isEmpty())
            all << part;
    // The address fields ignore the mask and are overwritten even when the callbook has nothing
    // for them.
    m_callBook.FieldByName(S("C_AddrName")).SetValue(all.join(u' '));
    m_callBook.FieldByName(S("C_City")).SetValue(record->City.str());
    m_callBook.FieldByName(S("C_STREET")).SetValue(record->StreetAddress.str());
    m_callBook.FieldByName(S("C_ZIP")).SetValue(record->Zip.str());
    m_callBook.FieldByName(S("C_Country")).SetValue(record->Country.str());
    m_callBook.FieldByName(S("C_REGION")).SetValue(record->State.str());
    emit RowShown();
}

void TCallBookRowEditor::ShowStatus(TCDCallBook *sender)
{
    m_status = m_callData.StatusLine(sender);
    emit StatusChanged(m_status);
}

void TCallBookRowEditor::FillDxccList()
{
    DxccItems.clear();
    // Index 0 also stands when the list stays empty, so users of the index must check the list's
    // size.
    DxccIndex = 0;
    if (TTKCtryInfo *info = CountryEngine ? CountryEngine() : nullptr) {
        info->SetCall(m_call, QDate::currentDate());
        for (bool more = info->FirstDXCC(); more; more = info->NextDXCC())
            DxccItems << info->GetDXCCAbbr();
    }
    const tnk::dataset::TField *dxcc = m_callBook.Active() ? m_callBook.FindField(S("C_DXCC")) : nullptr;
    const QString stored = dxcc ? dxcc->AsString().trimmed().toUpper() : QString();
    if (stored.isEmpty())
        return;
    DxccIndex = int(DxccItems.indexOf(stored));
    // A stored value the engine does not offer is appended and selected, so that it is not lost:
    // after two offered items it gets index 2.
    if (DxccIndex < 0) {
        DxccItems << stored;
        DxccIndex = int(DxccItems.size()) - 1;
    }
}

void TCallBookRowEditor::SaveRow()
{
    if (m_callBook.IsEditing())
        m_callBook.Post();
}

void TCallBookRowEditor::ResetRow()
{
    // Read before Cancel, which ends the insert state.
    const bool inserting = m_callBook.State() == DataSetState::Insert;
    m_callBook.Cancel();
    if (inserting)
        InsertRow();
    emit RowShown();
}

void TCallBookRowEditor::SaveIfConfirmed()
{
    // Without a free window or an assigned question nothing is saved, and the row stays in edit.
    if (m_callBook.IsEditing() && FreeWindow && ConfirmChange && ConfirmChange(kCallbook))
        SaveRow();
}

bool TCallBookRowEditor::IsQSLManager() const
{
    const tnk::dataset::TField *f = m_callBook.Active() ? m_callBook.FindField(S("C_IsQSLMgr")) : nullptr;
    return f && f->AsString() == QLatin1String("1");
}

QString TCallBookRowEditor::Caption() const
{
    return TranslateText(S("Edit Callbook Entry")) + QLatin1Char(' ') + m_call;
}

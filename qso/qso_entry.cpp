/*
 * Drives the entry of one QSO, which is spread over three data sets: the log book row, the
 * callbook row and the station's QTH. Setting a mode marks a reload, and ApplyQSOMode carries it
 * out: it initializes the form once, loads the stored QSO in edit mode, and lets ResetEntry insert
 * fresh rows for a new one. While Updating is set a changed call starts no reaction; otherwise the
 * reaction is queued until the change handler has returned. Settings are kept in memory as
 * name=value lines until WriteSettingsSection stores them. In real-time entry a one-second timer
 * moves the clock and the end time.
 */
#include "qso/qso_entry.h"
#include "qso/entry_support.h"

#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/station_seam.h"
#include "country/band_list.h"
#include "country/callsign_analyser.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country/mode_list.h"
#include "platform/files/whole_file.h"
#include "platform/jet/jet_types.h"
#include "qso/callbook.h"
#include "qso/logging.h"
#include "qso/qso_input_rules.h"
#include "qso/satellite_lists.h"

#include <QMetaObject>
#include <QScopedValueRollback>

using tnk::dataset::DataSetState;
using tnk::dataset::TDataSet;
using tnk::dataset::TField;

using qso_support::IdOf;
using qso_support::S;

namespace {

const QString kEditSection = QStringLiteral("QSO_Edit");
// Day zero of Jet date values. A pure time is stored on this day, so its number is the day
// fraction alone: 06:00 is 0.25.
const QDate kJetDay0(1899, 12, 30);

// The QSO could not be loaded; the operator has been told already.
class TQSONotLoaded : public TNKException {
public:
    explicit TQSONotLoaded(qint32 nr) : TNKException(QStringLiteral("QSO %1 not loaded").arg(nr)) {}
};

// Writes one line per entry in UTF-8 with a closing line break; an empty list gives a file with a
// single line break. A failure is logged and not thrown, so the caller's saving goes on.
void WriteLines(const QString &name, const QStringList &lines)
{
    QString error;
    if (!tnk::files::WriteFileWhole(ProgramFolderFile(name), (lines.join(u'\n') + u'\n').toUtf8(), &error))
        qCWarning(lcQso) << "cannot write" << ProgramFolderFile(name) << error;
}

QDateTime TimeValue(const QTime &time)
{
    return QDateTime(kJetDay0, time);
}

} // namespace

// The statement stops after the table name, so a caller appends its own condition and order, as
// InitializeForm does for the previous QSOs. The appended text must begin with white space or
// follow the line break that ends the last line here.
QString BuildQSOListSelect()
{
    static const char *const lines[] = {"SELECT QSO.L_Call AS Rufzeichen, ",
                                        "QSO.L_DATE AS QSODate, ",
                                        "QSO.L_TIME AS QSOTime, ",
                                        "QSO.[Band] AS [Band], ",
                                        "QSO.L_QRG AS QRG, ",
                                        "QSO.Mode, ",
                                        "QSO.L_QSL_RECEIVED AS Qslr, ",
                                        "QSO.L_LOTW_RECEIVED as LoTW_R,",
                                        "QSO.L_QSL_SEND AS Qsls, ",
                                        "QSO.L_RSTS AS Rsts, ",
                                        "QSO.L_RSTR AS Rstr, ",
                                        "QSO.P_QTH AS Qth, ",
                                        "QSO.P_QTHLOCATOR AS [QTH-Lokator], ",
                                        "QSO.P_SUB_REGION AS [SUB_REGION], ",
                                        "QSO.L_DISTANZ AS Distanz, ",
                                        "QSO.L_NOTE AS Bemerkung, ",
                                        "QSO.L_OPERATOR AS Operator, ",
                                        "QSO.C_OP_NAME AS Name, ",
                                        "QSO.C_CALL AS Home_Call,  ",
                                        "QSO.L_DURATION AS Duration, ",
                                        "QSO.L_RSTSNR AS RSTS_NR,  ",
                                        "QSO.L_RSTRNR AS RSTR_NR, ",
                                        "QSO.L_SPEZ AS SPEZ, ",
                                        "QSO.L_QSL_ACTION AS QSLA, ",
                                        "QSO.MY_QTH AS MYQTH, ",
                                        "QSO.MY_EVENT AS Contest, ",
                                        "QSO.MY_Conditions AS Conditions, ",
                                        "QSO.L_QSL_MGR AS QSLMGR, ",
                                        "QSO.L_CALLID AS CALLID, ",
                                        "QSO.L_QSOSEQNR AS SEQNr,",
                                        "QSO.L_QSONR AS L_qsonr ",
                                        " FROM QSO"};
    QString sql;
    for (const char *line : lines)
        sql += QString::fromLatin1(line) + u'\n';
    return sql;
}

// The data sets get a pointer to the log's Jet connection, so the log connection has to outlive
// the entry.
TQSOEntry::TQSOEntry(TZDQ_ADOConnection &log, TTNKINI &settings, TLogDBState &logState,
                     TProgramValues &values, QObject *parent)
    : QObject(parent), m_log(log), m_settings(settings), m_logState(logState), m_program(values),
      m_statPanel(settings), m_rigLink(values), m_qslPage(log)
{
    BuildDataSets();
    // Asked anew at each look-up, so a country database connected later is found without
    // rebuilding the entry. Null is a normal answer, and CountryLookup then reports no candidates.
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
    Confirm = [](const QString &text) { return AskYesNo(text); };
    // The default reactions sit in replaceable hooks. CallChanged, AskSaveChanges and BandQRGCheck
    // are tested before they are called, so an emptied hook turns its step off instead of failing.
    CallChanged = [this] { ReactToCallChange(); };
    AskSaveChanges = [this] { OfferToSaveChanges(); };
    SaveQSO = [this] { SaveEntry(); };
    BandQRGCheck = [this](bool raiseWhenInvalid) { CheckBandAndQRG(raiseWhenInvalid); };
    LastTickDate = QDate::currentDate();
    InitStatTrees();
}

TQSOEntry::~TQSOEntry()
{
    // The timer's callback holds this object's pointer; left in the common pool it would call Tick
    // on a destroyed entry.
    StopTickTimer();
}

void TQSOEntry::BuildDataSets()
{
    tnk::jet::Connection *jet = &m_log.Jet();
    const auto make = [this, jet] {
        auto *ds = new TDataSet(this);
        ds->SetConnection(jet);
        return ds;
    };
    m_logBook = make();
    // The log book and the callbook are opened by SQL, so the table to write to and its key are
    // named separately. The QTH data set below is opened as a table on its index instead.
    m_logBook->SetUpdateTable(S("LOGBOOK"));
    m_logBook->SetKeyFields(S("L_QSONR"));
    m_logBook->OnNewRecord = [this](TDataSet &ds) { NewLogBookRow(ds); };
    m_logBook->SetFieldChangeHandler(S("L_CALL"), [this](TField &) { CallFieldChanged(); });
    m_logBook->SetFieldChangeHandler(S("L_MODEID"), [this](TField &) { ModeFieldChanged(); });
    m_logBook->SetFieldChangeHandler(S("L_BANDID"), [this](TField &) { BandFieldChanged(); });
    m_logBook->SetFieldChangeHandler(S("L_QRG"), [this](TField &) { QRGFieldChanged(); });
    m_logBook->SetFieldChangeHandler(S("L_DATE"), [this](TField &) { DateFieldChanged(); });
    m_logBook->SetFieldChangeHandler(S("L_TIME"), [this](TField &) { TimeFieldChanged(); });
    m_logBook->SetFieldChangeHandler(S("L_Incomplete"), [this](TField &) { IncompleteFieldChanged(); });
    m_logBook->SetFieldChangeHandler(S("L_QSL_MGR"), [this](TField &) { QSLManagerFieldChanged(); });
    m_logBook->SetFieldChangeHandler(S("L_QSL_ACTION"), [this](TField &) { QSLActionFieldChanged(); });
    m_logBook->BeforePost = [this](TDataSet &ds) { LogBookBeforePost(ds); };
    m_logBook->AfterPost = [this](TDataSet &ds) { LogBookAfterPost(ds); };

    m_callBook = make();
    m_callBook->SetUpdateTable(S("CALLBOOK"));
    m_callBook->SetKeyFields(S("C_CALLID"));
    // The id -1 marks a callbook row that is not stored yet; the callbook queries ask for ids
    // above 0 and so never match it.
    m_callBook->OnNewRecord = [](TDataSet &ds) { ds.FieldByName(S("C_CALLID")).SetValue(-1); };
    m_callBook->BeforePost = [this](TDataSet &ds) { CallBookBeforePost(ds); };
    m_callBook->SetFieldChangeHandler(S("C_QSL_MGR"), [this](TField &) { CallBookManagerChanged(); });

    m_pqth = make();
    m_pqth->SetTableName(S("PQTH"));
    m_pqth->SetIndexFieldNames(S("P_QTHID"));
    m_pqth->BeforePost = [this](TDataSet &ds) { PQTHBeforePost(ds); };
    m_pqth->OnNewRecord = [](TDataSet &ds) { ds.FieldByName(S("P_QTHID")).SetValue(-1); };
    m_pqth->SetFieldChangeHandler(S("P_QTHNAME"), [this](TField &) { QTHNameFieldChanged(); });
    m_pqth->SetFieldChangeHandler(S("P_QTH"), [this](TField &) { QTHTextFieldChanged(); });
    m_pqth->SetFieldChangeHandler(S("P_DXCC"), [this](TField &) { DXCCFieldChanged(); });
    m_pqth->SetFieldChangeHandler(S("P_REGION"), [this](TField &) { RegionFieldChanged(); });
    m_pqth->SetFieldChangeHandler(S("P_WPX"), [this](TField &) { UpperCaseField(*m_pqth, "P_WPX"); });
    m_pqth->SetFieldChangeHandler(S("P_WAE"), [this](TField &) { UpperCaseField(*m_pqth, "P_WAE"); });
    for (const char *field : {"P_LATITUDE", "P_LONGITUDE", "P_QTHLOCATOR"})
        m_pqth->SetFieldChangeHandler(S(field), [this](TField &) { DistBaseChanged(); });
    for (TDataSet *ds : {m_logBook, m_callBook, m_pqth})
        connect(ds, &TDataSet::FieldChanged, this, [this, ds](int field) {
            // Outside edit state the whole record changed (opened, posted, cancelled): no field did.
            if (ds->IsEditing())
                DataChanged(ds->Field(field).FieldName());
        });

    m_pqthList = make();
    m_pqthList->SetReadOnly(true);
    m_prevQSO = make();
    m_prevQSO->SetReadOnly(true);
    m_newQSOQuery = make();
    m_newQSOQuery->SetReadOnly(true);
    m_callBookIDQuery = make();
    m_callBookIDQuery->SetReadOnly(true);
}

// Runs for each inserted log book row, so the code that inserts need not set ids. The record keys
// start as -1, meaning not stored yet, and the row is stamped with the own station, conditions and
// event that are current at that moment.
void TQSOEntry::NewLogBookRow(TDataSet &ds)
{
    for (const char *id : {"L_QSONR", "L_CALLID", "L_QTHID"})
        ds.FieldByName(S(id)).SetValue(-1);
    const TLogDBState &own = m_logState;
    ds.FieldByName(S("L_MyQTHID")).SetValue(own.CurrentMyQTHID);
    ds.FieldByName(S("L_MyCondID")).SetValue(own.CurrentMyWCondID);
    ds.FieldByName(S("L_MyEventID")).SetValue(own.CurrentMyEventID);
}

void TQSOEntry::CallFieldChanged()
{
    if (Updating)
        return;
    // The reaction runs once the change handler has returned, as the posted command did, unless a save
    // ran it already.
    CallReactionPending = true;
    QMetaObject::invokeMethod(this, &TQSOEntry::RunPendingCallReaction, Qt::QueuedConnection);
}

void TQSOEntry::RunPendingCallReaction()
{
    // Several changes of the call before the event loop runs queue several of these calls. The
    // first clears the flag and does the work, the others end here.
    if (!CallReactionPending)
        return;
    CallReactionPending = false;
    RunCallReaction();
}

void TQSOEntry::RunCallReaction()
{
    if (!CallChanged)
        return;
    {
        // The rollback restores the previous value, also when the reaction throws. A reaction
        // started inside another one therefore still finds CallReacting true afterwards, and the
        // end is announced once, by the outermost.
        const QScopedValueRollback<bool> reacting(CallReacting, true);
        CallChanged();
    }
    if (!CallReacting)
        emit CallReactionEnded();
}

TTKCtryInfo *TQSOEntry::Engine()
{
    return CountryEngine ? CountryEngine() : nullptr;
}

// A closed data set gives a null value instead of an error, so text read through it is empty and a
// number is 0. Callers may therefore ask before the record is open.
QVariant TQSOEntry::Value(TDataSet &ds, const char *field) const
{
    if (!ds.Active())
        return {};
    return ds.FieldByName(S(field)).Value();
}

// Puts the data set into edit state when it is not there yet and leaves the change unposted.
// Calling it on a loaded record therefore makes that record count as being edited.
void TQSOEntry::Set(TDataSet &ds, const char *field, const QVariant &value)
{
    if (!ds.IsEditing())
        ds.Edit();
    ds.FieldByName(S(field)).SetValue(value);
}

// ---- settings -------------------------------------------------------------------------------

void TQSOEntry::LoadSettingsSection(const QString &section)
{
    m_ownValues.clear();
    // The given section is just where the values come from. Whatever was read, m_section becomes
    // QSO_Edit, and WriteSettingsSection stores the lines there.
    m_settings.ReadSectionValues(section.isEmpty() ? kEditSection : section.left(80), &m_ownValues);
    m_values = &m_ownValues;
    m_section = kEditSection;
}

// The first line whose name matches wins, without regard to case or to spaces around the name. A
// missing name and an empty value both come back empty, so callers cannot tell them apart; longer
// values are cut to 255 characters.
QString TQSOEntry::SettingsValue(const QString &name) const
{
    for (const QString &line : *m_values) {
        const int eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).left(255);
    }
    return {};
}

// Replaces the first matching line or appends a new one. The name is rewritten in the caller's
// spelling, so the case of a stored name may change.
void TQSOEntry::SetSettingsValue(const QString &name, const QString &value)
{
    for (QString &line : *m_values) {
        const int eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            line = name + u'=' + value;
            return;
        }
    }
    m_values->append(name + u'=' + value);
}

bool TQSOEntry::ReadBool(const QString &name, bool def) const
{
    const QString v = SettingsValue(name);
    // Text other than exactly "1" counts as false, "true" included; the default applies just to a
    // missing or empty value.
    return v.isEmpty() ? def : v == QLatin1String("1");
}

qint32 TQSOEntry::ReadInteger(const QString &name, qint32 def) const
{
    const QString v = SettingsValue(name).trimmed();
    if (v.isEmpty())
        return def;
    // Takes an optional sign and the digits that follow, so "12abc" gives 12. Text without leading
    // digits gives 0 and not the default, and so does a number too large for the type.
    int end = 0;
    if (end < v.size() && (v[end] == u'-' || v[end] == u'+'))
        ++end;
    while (end < v.size() && v[end].isDigit())
        ++end;
    return v.left(end).toInt();
}

void TQSOEntry::WriteBool(const QString &name, bool value)
{
    SetSettingsValue(name, value ? S("1") : S("0"));
}

void TQSOEntry::WriteInteger(const QString &name, qint32 value)
{
    SetSettingsValue(name, QString::number(value));
}

void TQSOEntry::ReadSettings()
{
    // An empty stored text counts as missing here, so a report that was saved empty comes back as
    // its default.
    const auto text = [this](const char *key, const char *def) {
        const QString v = SettingsValue(S(key));
        return v.isEmpty() ? S(def) : v;
    };
    LastBandID = ReadInteger(S("BAND"), 1);
    LastModeID = ReadInteger(S("MODE"), 9);
    DefaultRSTR = CompleteRST(text("RSTR", "599"));
    DefaultRSTS = CompleteRST(text("RSTS", "599"));
    LastRSTR = text("LASTRSTR", "59").left(10);
    LastRSTS = text("LASTRSTS", "59").left(10);
    LastRSTSNr = ReadInteger(S("RSTSNr"), 0);
    // Goes through the setter because that also emits TimeEditingChanged; assigning the option
    // directly would leave the time fields' listeners uninformed.
    SetRealTime(ReadBool(S("RealTime"), true));
    Options.WarnOnNewQTHNeeded = ReadBool(S("WarnOnNewQTHNeeded"), false);
    Options.ColorofFirstQSO = ReadInteger(S("ColorofFirstQSO"), 0);
    Options.AutoNumberRSTS = ReadBool(S("AutoNumberRSTS"), false);
    Options.AutoUpdateMap = ReadBool(S("AutoUpdateMap"), false);
    Options.DupCheck = ReadBool(S("DupCheck"), false);
    Options.ModeMakesQSODup = ReadBool(S("ModeMakesQSODup"), false);
    Options.DupCheckMsg = ReadBool(S("DupCheckMsg"), true);
    Options.UTCTime = ReadBool(S("UTCTime"), true);
    Options.NoTXMode = ReadBool(S("NoTXMode"), false);
    Options.AutoMode = ReadBool(S("AutoMode"), false);
    Options.SATMode = ReadBool(S("SATMode"), false);
    Options.AccessCD = ReadBool(S("AccessCD"), true);
    // Options.SATMode has to be read before these two lines, as it decides whether the stored
    // satellite values are taken up at all.
    SatModeUsed = Options.SATMode ? SettingsValue(S("SatModeUsed")).left(40) : QString();
    SatName = Options.SATMode ? SettingsValue(S("SatName")).left(40) : QString();
}

// Changes the lines in memory; the settings file is not touched until WriteSettingsSection runs.
// The satellite lists at the end are the exception, since they go straight to their own files.
void TQSOEntry::SaveWindowSettings()
{
    WriteInteger(S("BAND"), LastBandID);
    WriteInteger(S("MODE"), LastModeID);
    SetSettingsValue(S("RSTR"), DefaultRSTR);
    SetSettingsValue(S("RSTS"), DefaultRSTS);
    SetSettingsValue(S("LASTRSTR"), LastRSTR);
    SetSettingsValue(S("LASTRSTS"), LastRSTS);
    SetSettingsValue(S("SatModeUsed"), SatModeUsed);
    SetSettingsValue(S("SatName"), SatName);
    WriteInteger(S("RSTSNr"), LastRSTSNr);
    WriteBool(S("RealTime"), Options.RealTime);
    WriteBool(S("WarnOnNewQTHNeeded"), Options.WarnOnNewQTHNeeded);
    WriteInteger(S("ColorofFirstQSO"), Options.ColorofFirstQSO);
    WriteBool(S("UTCTime"), Options.UTCTime);
    WriteBool(S("NoTXMode"), Options.NoTXMode);
    WriteBool(S("AutoMode"), Options.AutoMode);
    // Written as "SatMode" but read as "SATMode". Both reach the same line because the name
    // comparison ignores case; an exact comparison would lose the option.
    WriteBool(S("SatMode"), Options.SATMode);
    WriteBool(S("DupCheck"), Options.DupCheck);
    WriteBool(S("ModeMakesQSODup"), Options.ModeMakesQSODup);
    WriteBool(S("DupCheckMsg"), Options.DupCheckMsg);
    WriteBool(S("AutoNumberRSTS"), Options.AutoNumberRSTS);
    WriteBool(S("AutoUpdateMap"), Options.AutoUpdateMap);
    WriteBool(S("AccessCD"), Options.AccessCD);
    WriteInteger(S("NotebookPage"), NotebookPage);
    // The satellite values stay: the settings are also stored while a QSO is being typed.
    SaveSatelliteLists();
}

void TQSOEntry::WriteSettingsSection()
{
    // SetSettingsValue changes the list m_values points to. While that is another list than
    // m_ownValues, the lines here lack those changes, so nothing is written.
    if (m_values != &m_ownValues)
        return;
    for (const QString &line : m_ownValues) {
        const int eq = line.indexOf(u'=');
        if (eq > 0)
            m_settings.WriteString(kEditSection, line.left(eq), line.mid(eq + 1));
    }
}

void TQSOEntry::LoadSatelliteLists()
{
    LoadSatModeList(m_log, SatModeList);
    LoadSatNameList(m_log, SatNameList);
    // Set last: when a load throws, the flag stays false and SaveSatelliteLists leaves the files
    // alone instead of replacing them with incomplete lists.
    SatListsLoaded = true;
}

void TQSOEntry::ReadStartValues()
{
    try {
        DBForm().ReadConstants(S("LOTWSTATUS"), m_qslPage.LoTWStatusList);
        DBForm().ReadConstants(S("eQSLSTATUS"), m_qslPage.eQSLStatusList);
    } catch (const std::exception &e) {
        // The lists only offer choices; the status fields still take what is typed.
        qCWarning(lcQso) << "LoTW and eQSL status lists:" << e.what();
    }
    // Stands outside the try block, so the fill mask is read even when the status lists could not
    // be.
    CallbookFillMask() = m_settings.ReadInteger(S("QSL_Manager"), S("QSOFields"), 0);
}

void TQSOEntry::SaveSatelliteLists()
{
    if (!SatListsLoaded)
        return;
    WriteLines(S("SatModes.Txt"), SatModeList);
    WriteLines(S("SatNames.Txt"), SatNameList);
}

// ---- mode and data sets ---------------------------------------------------------------------

void TQSOEntry::SetQSOMode(TQSOEntryMode mode)
{
    QSOMode = mode;
    ReloadPending = true;
    ApplyQSOMode();
    // The caption comes after the reload because in edit mode it names the own station stored in
    // the loaded QSO. If the reload throws, the new mode is already set but the caption is still
    // the old one.
    UpdateCaption();
}

bool TQSOEntry::OfferToSaveFirst()
{
    // Cleared before asking, so a refused save from an earlier attempt cannot block this switch.
    SaveLeftUnfinished = false;
    if (AskSaveChanges)
        AskSaveChanges();
    // A save the operator agreed to and that was refused (or failed) keeps what he typed on screen for
    // the next try, rather than the switch throwing it away.
    return !SaveLeftUnfinished;
}

void TQSOEntry::EnterNewMode(bool on)
{
    // Switching the mode off offers no save, and the reload that follows cancels a log book row in
    // edit state. A caller that wants to keep typed data has to offer the save first.
    if (!on)
        return SetQSOMode(QSOModeNone);
    if (!OfferToSaveFirst())
        return;
    SetQSOMode(QSOModeNew);
}

void TQSOEntry::EnterEditMode(bool on)
{
    if (!on)
        return SetQSOMode(QSOModeNone);
    if (!OfferToSaveFirst())
        return;
    SetQSOMode(QSOModeEdit);
    // Has to follow the mode switch: on the first use it is InitializeForm, run from there, that
    // creates the Check object.
    LoadStatCheck(m_statPanel.Check.get());
}

void TQSOEntry::EnterDeleteMode(bool on)
{
    if (!on)
        return SetQSOMode(QSOModeNone);
    // A refused save does not stop this switch. ApplyQSOMode returns early in delete mode, so it
    // does not cancel what is still being edited.
    if (AskSaveChanges)
        AskSaveChanges();
    SetQSOMode(QSOModeDelete);
}

void TQSOEntry::EditLogBook()
{
    if (!m_logBook->IsEditing())
        m_logBook->Edit();
}

void TQSOEntry::EditCallBook()
{
    if (!m_callBook->IsEditing())
        m_callBook->Edit();
}

void TQSOEntry::EditPQTH()
{
    if (!m_pqth->IsEditing())
        m_pqth->Edit();
}

// Holds the edits of the three data sets for as long as the object lives; the destructor releases
// them even when the scope is left by an exception. The entry must outlive it.
TQSOEntry::TEditHold::TEditHold(TQSOEntry &entry) : m_entry(entry)
{
    for (TDataSet *ds : {m_entry.m_logBook, m_entry.m_callBook, m_entry.m_pqth})
        ds->HoldEdits();
}

TQSOEntry::TEditHold::~TEditHold()
{
    for (TDataSet *ds : {m_entry.m_logBook, m_entry.m_callBook, m_entry.m_pqth})
        ds->ReleaseEdits();
}

// Runs once, from the first ApplyQSOMode, and returns the notebook page to show. It opens the log
// book and QTH data sets and prepares the other queries with parameters that later steps replace.
int TQSOEntry::InitializeForm()
{
    Updating = QTHChoosing = Posting = QTHCreating = false;
    // An invalid time means that no end time is known yet, which makes DefaultStartTime fall back
    // on LastQSOTime.
    LastEndTime = QTime();
    if (Options.RealTime) {
        CurrentQSODateTime(LastQSODate, LastQSOTime);
    } else {
        LastQSODate = QDate::currentDate();
        LastQSOTime = QTime(0, 0);
    }
    NewQSOFromDate = NewQSOToDate = LastQSODate;
    TickTimer = -1;
    if (!m_statPanel.Check) {
        m_statPanel.Check = QsoEntryServices().MakeStatCheck();
        // The constructor called this too, but then there was no Check object to build the trees
        // with, so it is repeated now.
        InitStatTrees();
    }
    // The options a missing callbook needs are asked for by the window once it shows its entry.
    PrepareCallBook(m_settings, m_program);
    m_callbookPanel.MakeLookUpRecord(
        [this](TCDCallData *record) {
            CallbookFieldsAvailable();
            if (CallbookFieldsArrived)
                CallbookFieldsArrived(record);
        },
        [this](TCDCallBook *sender) {
            const QString status = m_callbookPanel.CallData->StatusLine(sender);
            UpdateCaption(status);
            if (ShowCallbookStatus)
                ShowCallbookStatus(status);
        });

    m_callBook->Close();
    // The SQL texts set here stay with the data sets. LoadQSO, ApplyQSOMode and ResetEntry take
    // them back through SQL() and change just the parameters, so a renamed parameter has to be
    // changed there as well. With -1 the condition matches no row.
    m_callBook->SetSQL(S("select * from CallBook where C_CallID = :CallID and C_Callid > 0"),
                       {{S("CallID"), -1}});
    m_callBookIDQuery->Close();
    m_callBookIDQuery->SetSQL(S("select C_CallID from CallBook where C_Call = :Call and C_Callid > 0"),
                              {{S("Call"), QString()}});
    m_logBook->Close();
    m_logBook->SetSQL(S("select * from LogBook where L_QSONr = :QSONr"), {{S("QSONr"), 1}});
    m_logBook->Open();
    m_pqth->Open();

    m_prevQSO->Close();
    m_prevQSO->SetSQL(BuildQSOListSelect() +
                          S(" where L_CallID = :C_CALLID order by L_Date Desc,L_Time Desc"),
                      {{S("C_CALLID"), 0}});
    m_pqthList->Close();
    m_pqthList->SetSQL(S("select * ") + S(" from PQTH where P_CallID > 0 and P_CallID = :CallID"),
                       {{S("CallID"), 0}});

    ContinentList = GetContinentList().Abbreviations();
    SyncOwnStation(FromCurrentSelection, false);
    m_qslPage.ActionList = QsoEntryServices().QSLActionNames();

    NotebookPage = ReadInteger(S("NotebookPage"), 0);
    // A stored page outside 0 to 7 opens page 0; a value of 9, for instance, is not passed on to
    // the window.
    if (NotebookPage > 7 || NotebookPage < 0)
        NotebookPage = 0;
    // Set at the very end, so when a step above throws, the next mode change runs the whole
    // initialization again.
    Initialized = true;
    return NotebookPage;
}

void TQSOEntry::ApplyQSOMode()
{
    if (!Initialized)
        InitializeForm();
    // Delete mode leaves the record and the panes as they are. ReloadPending stays set until
    // another mode carries out the reload.
    if (IsDeleteMode())
        return;
    if (ReloadPending) {
        // Both flags end with the reload, also when it fails.
        struct TReloadEnd {
            TQSOEntry &entry;
            ~TReloadEnd() { entry.Updating = entry.ReloadPending = false; }
        } reloadEnd{*this};
        // Keeps CallFieldChanged from queueing a reaction to values that are being loaded, not
        // typed. DataReady goes false with it and turns true again after a complete load, so a
        // failed one leaves it false.
        Updating = true;
        DataReady = false;
        if (m_logBook->IsEditing())
            m_logBook->Cancel();
        emit TimeEditingChanged();
        if (IsNewMode()) {
            m_callBook->Close();
            // No callbook row has the id -1, so the result is empty and ResetEntry inserts the new
            // row into it.
            m_callBook->SetSQL(m_callBook->SQL(), {{S("CallID"), -1}});
            m_callBook->Open();
            ResetEntry(false);
            DataReady = true;
        } else if (IsEditMode()) {
            if (!LoadQSO(QSONrToLoad))
                throw TQSONotLoaded(QSONrToLoad);
            ResetEntry(false);
            AnalyseCall(Value(*m_logBook, "L_CALL").toString().toUpper());
            ReloadStationQTHs();
            // The own-conditions page lists the QSO's own station; the current one stays as it is.
            emit OwnStationIdsShown(IdOf(Value(*m_logBook, "L_MyQTHID")),
                                    IdOf(Value(*m_logBook, "L_MyCondID")),
                                    IdOf(Value(*m_logBook, "L_MyEventID")));
            SelectQTH(IdOf(Value(*m_logBook, "L_QTHID")));
            FillCallbookDXCCList();
            DataReady = true;
            // Comes after SelectQTH because the remembered DXCC is read from the QTH data set,
            // which would otherwise still show another row.
            RememberLoadedQSO();
            const QString name = Value(*m_callBook, "C_OP_NAME").toString();
            // Fills a missing operator name from the callbook. Set opens the log book row for
            // editing, so such a QSO is in edit state before the operator has typed anything.
            if (Value(*m_logBook, "L_OPERATOR").toString().isEmpty() && !name.isEmpty())
                Set(*m_logBook, "L_OPERATOR", name);
            emit IncompleteShown(IdOf(Value(*m_logBook, "L_Incomplete")) > 0);
            emit QSLManagerChanged();
            emit EntryReloaded();
        }
    }
    ReloadPending = false;
    Updating = false;
    // A loaded QSO shows what a typed one shows: prompts, award references, statistics and map.
    RefreshInfoPanes();
    RefreshPrevQSOs();
    emit EntryShown();
    emit ModeApplied();
    emit FocusFirstEntry();
}

// Brings the form to a clean start. In new mode, or when forced, it inserts rows in the three data
// sets and fills the defaults; otherwise it keeps the loaded rows and refreshes just what depends
// on them. While the form is closing it does nothing.
void TQSOEntry::ResetEntry(bool force)
{
    if (Closing)
        return;
    m_rigLink.TRXManagerButtonVisible = StationSeam().IsTRXManagerControl();
    {
        // Cancelled, each data set stands on some stored row until the new rows come: the field the
        // focus leaves now may react, but nothing it writes reaches a row.
        const QScopedValueRollback<bool> resetting(Resetting, true);
        TEditHold hold(*this);
        for (TDataSet *ds : {m_pqth, m_callBook, m_logBook})
            if (ds->IsEditing())
                ds->Cancel();
        emit FocusCallField();
    }
    SetCallFontColor(0);
    if (IsNewMode() || force) {
        emit SaveEnabled(true);
        for (TDataSet *ds : {m_logBook, m_pqth, m_callBook}) {
            if (!ds->Active())
                ds->Open();
            // Insert runs the OnNewRecord handlers, which give the rows their -1 ids. It has to
            // come before ApplyNewQSODefaults, which would otherwise write its values into a
            // stored row.
            ds->Insert();
        }
        ApplyNewQSODefaults();
        // The lists and the long path of the QSO just saved or abandoned go with it.
        ClearInfoBoxes();
        // Lets Tick move the end time again, in case it was stopped for the previous QSO.
        SetEndTimeRunning(true);
        // The new QSO is logged under the current own station, which the CW program's exchange file
        // names too. A log without one is asked for it on the own-conditions page, not at every QSO.
        SyncOwnStation(FromCurrentSelection, false);
    }
    m_callbookPanel.Clear();
    ResetStatPrompts();
    AnalyseCall(Value(*m_logBook, "L_CALL").toString().toUpper());
    if (Initialized)
        emit FocusFirstEntry();
    // The previous QSOs of the station (none for a new entry).
    const qint32 callId = IdOf(Value(*m_callBook, "C_CALLID"));
    m_prevQSO->Close();
    // A callbook row that is not stored yet carries -1; like any id below 1 it is turned into 0
    // for the query.
    m_prevQSO->SetSQL(m_prevQSO->SQL(), {{S("C_CALLID"), callId < 1 ? 0 : callId}});
    m_prevQSO->Open();
    PrevQSOCount = m_prevQSO->RecordCount();
    if (m_logBook->Active())
        emit IncompleteShown(IdOf(Value(*m_logBook, "L_Incomplete")) > 0);
    emit EntryReloaded();
    emit QTHListsChanged();
    emit PrevQSOsChanged();
}

// Loads the log book row and then the callbook row it refers to. An unknown number is reported to
// the operator, leaves both data sets closed and returns false; a missing callbook row is reported
// and thrown.
bool TQSOEntry::LoadQSO(qint32 qsoNr)
{
    for (TDataSet *ds : {m_logBook, m_callBook}) {
        if (ds->IsEditing())
            ds->Cancel();
        ds->Close();
    }
    m_logBook->SetSQL(m_logBook->SQL(), {{S("QSONr"), qsoNr}});
    m_logBook->Open();
    if (m_logBook->IsEmpty()) {
        ShowErrorMessage(TranslateText(S("EQnoQSO")));
        m_logBook->Close();
        return false;
    }
    m_callBook->SetSQL(m_callBook->SQL(), {{S("CallID"), Value(*m_logBook, "L_CALLID")}});
    m_callBook->Open();
    // Delete mode accepts a missing callbook row, so a QSO whose callbook entry is gone can still
    // be loaded there.
    if (!IsDeleteMode() && m_callBook->IsEmpty()) {
        ShowErrorMessage(TranslateText(S("EQNoCB")));
        throw TNKException(S("Database may be corrupted:  CallBOOK Call and CallBookID inconsistent"));
    }
    return true;
}

// Keeps copies of the stored values, since later edits overwrite the fields themselves. The stored
// frequency and band are also noted as the accepted pair.
void TQSOEntry::RememberLoadedQSO()
{
    OldCallID = IdOf(Value(*m_logBook, "L_CALLID"));
    OldQSLReceived = IdOf(Value(*m_logBook, "L_QSL_RECEIVED"));
    OldIncomplete = IdOf(Value(*m_logBook, "L_Incomplete"));
    OldQSLSent = IdOf(Value(*m_logBook, "L_QSL_SEND"));
    OldBandID = IdOf(Value(*m_logBook, "L_BANDID"));
    OldModeID = IdOf(Value(*m_logBook, "L_MODEID"));
    OldQTHID = IdOf(Value(*m_logBook, "L_QTHID"));
    OldMyQTHID = IdOf(Value(*m_logBook, "L_MyQTHID"));
    OldDate = Value(*m_logBook, "L_DATE").toDateTime();
    OldTime = Value(*m_logBook, "L_TIME").toDateTime();
    OldDXCC = Value(*m_pqth, "P_DXCC").toString();
    AcceptedQRG = IdOf(Value(*m_logBook, "L_QRG"));
    AcceptedBandID = OldBandID;
}

// Expects the log book row to have been inserted already. The order matters: the mode comes before
// the reports that are fitted to it, the band before the frequency that is checked against it, and
// the start time before the end time derived from it.
void TQSOEntry::ApplyNewQSODefaults()
{
    const QScopedValueRollback<bool> defaults(SettingDefaults, true);
    m_qslPage.Proposer().NewQSO();
    TDataSet &lb = *m_logBook;
    TTKBand &bands = GetBandList();
    TTKMode &modes = GetModeList();
    // A remembered id that is no longer in the band list becomes 0 instead of pointing at a
    // missing band; the mode below is treated alike.
    Set(lb, "L_BANDID", bands.NameOfID(LastBandID).isEmpty() ? 0 : LastBandID);
    Set(lb, "L_MODEID", modes.NameOfID(LastModeID).isEmpty() ? 0 : LastModeID);
    Set(lb, "L_SAT_Mode", Options.SATMode ? SatModeUsed : QString());
    Set(lb, "L_SAT_NAME", Options.SATMode ? SatName : QString());
    Set(lb, "L_Incomplete", 0);
    Set(lb, "L_QSOSEQNR", DBForm().PeekQSOSeqNr());
    Set(lb, "L_RSTR", DefaultRSTR);
    Set(lb, "L_RSTS", DefaultRSTS);
    NormalizeRSTs(modes.NameOfID(IdOf(Value(lb, "L_MODEID"))));
    // With automatic numbering the sent number is one above the last: after 41 the new QSO gets
    // 42. Without it the number is 0.
    Set(lb, "L_RSTSNR", Options.AutoNumberRSTS ? LastRSTSNr + 1 : 0);
    Set(lb, "L_RSTRNR", 0);
    Set(lb, "L_QRG", LastQRG);
    // The band the boxes took last, also for a stored QSO, is the new QSO's: a remembered frequency
    // outside it gives way to the band's own, as it does when the band is chosen in the box.
    if (const qint32 band = IdOf(Value(lb, "L_BANDID"));
        LastQRG != 0 && band > 0 && !bands.QRGInBand(band, LastQRG))
        Set(lb, "L_QRG", bands.LowFreqOfID(band));
    // Called once the remembered frequency is in place, so a frequency it sets is not overwritten
    // by the old one.
    TakeRigFrequency();
    for (const char *field : {"L_QSL_ACTION", "L_LOTW_Status", "L_eQSL_Status"})
        Set(lb, field, QString());
    for (const char *field : {"L_QSL_RECEIVED", "L_eQSL_RECEIVED", "L_LOTW_RECEIVED", "L_QSL_SEND"})
        Set(lb, field, 0);
    if (Options.RealTime) {
        TakeCurrentTime();
    } else {
        Set(lb, "L_TIME", TimeValue(DefaultStartTime()));
        Set(lb, "L_DATE", LastQSODate.isValid() ? QVariant(QDateTime(LastQSODate, QTime(0, 0))) : QVariant());
        // L_DURATION holds the end of the QSO as a time, not a length. One minute is 1/1440 of a
        // day, so a start at 14:30 (0.604167) gives an end of 14:31 (0.604861).
        Set(lb, "L_DURATION", tnk::jet::toJetDate(lb.FieldByName(S("L_TIME")).AsDateTime()) + 1.0 / 1440);
    }
}

// Typed-in QSOs follow one another: the new one starts when the last one ended, or at the last
// start when no end is known. An end of exactly 00:00 counts as not known. With neither time valid
// the result is 00:00.
QTime TQSOEntry::DefaultStartTime() const
{
    const bool endKnown = LastEndTime.isValid() && LastEndTime.msecsSinceStartOfDay() > 0;
    const QTime start = endKnown ? LastEndTime : LastQSOTime;
    return start.isValid() ? start : QTime(0, 0);
}

QString TQSOEntry::Caption(const QString &extra)
{
    const TLogDBState &own = m_logState;
    // The own station, conditions and event a stored QSO was logged under; a new QSO takes the current
    // ones.
    qint32 qthId = own.CurrentMyQTHID, condId = own.CurrentMyWCondID, eventId = own.CurrentMyEventID;
    if (IsEditMode() && m_logBook->Active() && !m_logBook->IsEmpty() &&
        !Value(*m_logBook, "L_MyQTHID").isNull()) {
        qthId = IdOf(Value(*m_logBook, "L_MyQTHID"));
        condId = IdOf(Value(*m_logBook, "L_MyCondID"));
        eventId = IdOf(Value(*m_logBook, "L_MyEventID"));
    }
    // A name that cannot be read becomes an empty part between the slashes, so a failing query
    // costs a piece of the caption and not the mode switch that asked for it.
    const auto scalar = [this](const char *sql, qint32 id) {
        try {
            return m_log.Scalar(S(sql), {{S("ID"), id}}).toString();
        } catch (const std::exception &e) {
            qCWarning(lcQso) << "own station for the caption:" << e.what();
            return QString();
        }
    };
    QString text = S("  ") + TranslateText(S("W-Conds")) + S(": ") +
                   scalar("SELECT MY_Station FROM MYQTH WHERE MY_QTHID = :ID", qthId) + u'/' +
                   scalar("SELECT MY_Conditions FROM WCONDS WHERE MY_WCONDID = :ID", condId) + u'/' +
                   scalar("SELECT MY_EVENT FROM Events WHERE MY_EVENTID = :ID", eventId);
    if (!extra.isEmpty())
        text += S(" / ") + extra;
    if (IsNewMode())
        return TranslateText(S("Add QSO's ")) + text;
    if (IsEditMode())
        return TranslateText(S("Edit QSO's ")) + text;
    return text;
}

void TQSOEntry::UpdateCaption(const QString &extra)
{
    emit CaptionChanged(Caption(extra));
}

void TQSOEntry::SetRealTime(bool on)
{
    Options.RealTime = on;
    emit TimeEditingChanged();
}

void TQSOEntry::SetEndTimeRunning(bool on)
{
    EndTimeRunning = on;
    emit TimeEditingChanged();
}

void TQSOEntry::CurrentQSODateTime(QDate &date, QTime &time) const
{
    // The computer's clock: QSO times never follow the date/time simulation.
    QDateTime now = QDateTime::currentDateTime();
    // The offset is in hours and is subtracted from local time: with an offset of 2, 14:30 becomes
    // 12:30. At 01:00 the result is 23:00 of the day before, which is why the date is taken after
    // the shift.
    if (Options.UTCTime)
        now = now.addMSecs(-qint64(m_program.ProgramUtcOffset * 3600.0 * 1000.0));
    date = now.date();
    // Rebuilt from hour, minute and second to drop the milliseconds, so stored times are whole
    // seconds.
    time = QTime(now.time().hour(), now.time().minute(), now.time().second());
}

void TQSOEntry::TakeCurrentTime()
{
    if (!IsNewMode() || !Options.RealTime)
        return;
    QDate date;
    QTime time;
    CurrentQSODateTime(date, time);
    Set(*m_logBook, "L_TIME", TimeValue(time));
    Set(*m_logBook, "L_DATE", QDateTime(date, QTime(0, 0)));
    // When the day changes, the end of the new-QSO list's range moves along; otherwise the QSO now
    // being entered would fall outside it.
    if (NewQSOToDate.isValid() && NewQSOToDate < date) {
        NewQSOToDate = date;
        emit NewQSOListChanged();
        FillNewQSOList();
    }
    // The old timer is removed before a new one is added. Without this each new QSO would leave
    // another timer calling Tick every second.
    StopTickTimer();
    if (IsNewMode())
        TickTimer = CommonTimerPool().Add([this] { Tick(); }, 1000);
}

void TQSOEntry::Tick()
{
    if (m_rigLink.CWProbeExpired() && StartCWProgram)
        StartCWProgram();
    emit LocalTimeChanged(LocalTimeText());
    const QDate today = QDate::currentDate();
    // The schedules are checked once when the computer's local date moves forward, and a clock set
    // back triggers nothing. The date is noted after the check, so a check that throws is tried
    // again on the next tick.
    if (today > LastTickDate) {
        if (CheckSchedules)
            CheckSchedules();
        LastTickDate = today;
    }
    const bool endFollowsClock = RoundEntry || (Options.RealTime && IsNewMode() && EndTimeRunning);
    // The end time starts moving once a call has been typed. The row has to be in edit state
    // already, and the field is written directly instead of through Set, so the timer never opens
    // a record for editing by itself.
    if (!endFollowsClock || !m_logBook->IsEditing() ||
        m_logBook->FieldByName(S("L_CALL")).AsString().trimmed().isEmpty())
        return;
    QDate date;
    QTime now;
    CurrentQSODateTime(date, now);
    m_logBook->FieldByName(S("L_DURATION")).SetValue(TimeValue(now));
}

// Shows the time at the other station once a call is entered, and the computer's own time before
// that. With a program offset of 1 and a station offset of -5, the clock is shifted by -6 hours,
// so 15:00 here reads 09:00. A station without a stored offset counts as 0 and shows UTC.
QString TQSOEntry::LocalTimeText()
{
    const double programOffset = m_program.ProgramUtcOffset;
    double offset = programOffset;
    if (m_logBook->Active() && !m_logBook->FieldByName(S("L_CALL")).AsString().trimmed().isEmpty())
        offset = Value(*m_pqth, "P_TIMEDIFF").toDouble();
    const QDateTime shown =
        QDateTime::currentDateTime().addMSecs(qint64((offset - programOffset) * 3600.0 * 1000.0));
    return shown.time().toString(TimeOfDayFormat());
}

// May be called at any time, also twice in a row, because -1 stands for no timer.
void TQSOEntry::StopTickTimer()
{
    if (TickTimer >= 0)
        CommonTimerPool().Remove(TickTimer);
    TickTimer = -1;
}

// ---- input rules ----------------------------------------------------------------------------

void TQSOEntry::ValidateCall(const QString &call)
{
    const QString c = call.left(20);
    bool accepted = false;
    if (c.isEmpty())
        ShowErrorMessage(TranslateText(S("EQCallReq")));
    else
        accepted = LogKey().CheckCall(c);
    if (accepted)
        return;
    emit CallRefused();
    throw TNKInputError(S("QSOEING: Call is not valid"));
}

// Fits both reports to the mode. The field named in skipField is left out, so a report that is
// being typed is not rewritten under the operator's hands. Outside edit state nothing happens,
// which keeps a merely displayed QSO unchanged.
void TQSOEntry::NormalizeRSTs(const QString &modeName, const QString &skipField)
{
    if (!m_logBook->IsEditing())
        return;
    for (const char *field : {"L_RSTR", "L_RSTS"}) {
        if (skipField.compare(S(field), Qt::CaseInsensitive) == 0)
            continue;
        TField &f = m_logBook->FieldByName(S(field));
        f.SetValue(NormalizeRST(f.AsString().trimmed(), modeName));
    }
}

void TQSOEntry::BandBoxLeft(const QString &bandName)
{
    // Read before the rig is asked, as that step may change the band. If the record had band 3,
    // the box still says 3 and the rig moved the record to 5, then 3 equals the remembered id and
    // the rig's band stays.
    const qint32 remembered = IdOf(Value(*m_logBook, "L_BANDID"));
    TakeRigFrequency();
    if (!bandName.isEmpty()) {
        const qint32 id = GetBandList().BandIDOfName(bandName.left(20));
        if (id > 0 && id != remembered) {
            Set(*m_logBook, "L_BANDID", id);
            RefreshStatCheck();
            DuplicateCheck();
            emit SaveEnabled(true);
        }
    }
    if (BandQRGCheck) {
        try {
            BandQRGCheck(false);
        } catch (const std::exception &e) {
            // The save runs the check again and stops there; leaving the box never does.
            qCInfo(lcQso) << "band/QRG check on leaving the band box:" << e.what();
        }
    }
    // Read back from the record and not from the box, so the next new QSO starts on the band that
    // finally stands there.
    LastBandID = IdOf(Value(*m_logBook, "L_BANDID"));
}

void TQSOEntry::ModeBoxLeft(const QString &modeName)
{
    if (modeName.trimmed().isEmpty())
        return;
    const qint32 id = GetModeList().IDOfName(modeName.trimmed().left(30));
    // An unknown mode name or the mode already set changes nothing, and LastModeID then keeps its
    // value too. The duplicate check and the statistics run after the field is set because they
    // depend on it.
    if (id > 0 && id != IdOf(Value(*m_logBook, "L_MODEID"))) {
        Set(*m_logBook, "L_MODEID", id);
        LastModeID = id;
        DuplicateCheck();
        RefreshStatCheck();
        emit SaveEnabled(true);
    }
}

// A frequency that lies in no known band falls back on the band stored in the record.
qint32 TQSOEntry::BandOfQRG()
{
    const qint32 id = GetBandList().BandIDOfQRG(IdOf(Value(*m_logBook, "L_QRG")));
    return id > 0 ? id : IdOf(Value(*m_logBook, "L_BANDID"));
}

// Derives the base call, country and prefix number for a call, once per call. The same call again
// returns at once, so a changed QSO date has to call CountryLookup itself to get a new answer.
// CurrentCall is set first because CountryLookup reads it.
void TQSOEntry::AnalyseCall(const QString &call)
{
    const QString c = call.left(20);
    if (c == CurrentCall)
        return;
    CurrentCall = c;
    TTKLogKey &key = LogKey();
    key.SetCall(c);
    BaseCall = key.BaseCall;
    // The program's current call: the main window's callbook button and the backup names read it.
    m_program.CurrentCallSign = BaseCall.left(10);
    CountryLookup();
    BaseCallIsCountryCall = key.IsBaseCallCountry();
    bool isNumber = false;
    // The prefix number is kept as text in the key; when it is empty or not a number, 0 stands for
    // none.
    const qint32 nr = key.PrefixNr.toInt(&isNumber);
    CallPrefixNr = isNumber ? nr : 0;
}

int TQSOEntry::CountryLookup()
{
    TTKCtryInfo *engine = Engine();
    if (!engine) {
        // Without an engine the count is reset, so the candidates of the previous call do not stay
        // behind.
        CtryCandidates = 0;
        return 0;
    }
    // The QSO's date goes into the look-up along with the call, because a prefix may have belonged
    // to different countries over time. A record without a date passes 0.0.
    CtryLookupDate = Value(*m_logBook, "L_DATE").toDateTime();
    CtryCandidates =
        engine->SetCall(CurrentCall, CtryLookupDate.isValid() ? tnk::jet::toJetDate(CtryLookupDate) : 0.0);
    return CtryCandidates;
}

/*
 * Links the QSO entry to outside programs: values from a PSK program, a CW or RTTY program,
 * TRX-Manager and the QSL manager window. PSK values arrive one at a time with a number code and
 * go through AddlogField to ApplyField, which writes them to the logbook or the worked QTH. The
 * CW/RTTY side pairs numbered commands with a shared INI file: QSO data are written there before a
 * macro command goes out, and the program's messages say which values to read back. The panel
 * button sets CWProgramDir, and while that is empty nothing is written to the exchange file and no
 * program is started.
 */
#include "qso/outside_links.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/timer_pool.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/db/data_module.h"
#include "core/outside/app_exec.h"
#include "core/seams/qsl_seam.h"
#include "core/seams/station_seam.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "platform/profile/profile_file.h"
#include "qso/cw_program_link.h"
#include "qso/logging.h"
#include "qso/qso_entry.h"

#include <QDir>
#include <QFileInfo>

using tnk::dataset::TDataSet;
using tnk::profile::ProfileFile;

namespace {

using tnk::S;

// The section read back from the exchange file. The logbook's own values go to TNKQSO in the same
// file, so neither side overwrites the other's entries.
const char *const kExchangeSection = "QSO";

// Clears a flag however the block is left.
struct TFlagScope {
    explicit TFlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~TFlagScope() { m_flag = false; }
    TFlagScope(const TFlagScope &) = delete;
    TFlagScope &operator=(const TFlagScope &) = delete;

private:
    bool &m_flag;
};

bool isEditing(TDataSet &ds)
{
    return ds.Active() && ds.IsEditing();
}

} // namespace

// The queued connection handles a program's message later, from the event loop, rather than inside
// the call that delivers it. The StartCWProgram hook keeps a pointer to this object, so the entry
// may call it only while this object lives.
TQSOLinks::TQSOLinks(TQSOEntry &entry, QObject *parent) : QObject(parent), m_entry(entry)
{
    connect(&CWProgramLink(), &TCWProgramLink::MessageReceived, this, &TQSOLinks::CWProgramMessage,
            Qt::QueuedConnection);
    // A new QSO forgets where its locator came from.
    connect(&m_entry.LogBook(), &TDataSet::StateChanged, this, [this](tnk::dataset::DataSetState state) {
        if (state == tnk::dataset::DataSetState::Insert)
            LocatorFromProgram = false;
    });
    m_entry.StartCWProgram = [this] { StartCWProgram(); };
    connect(&m_entry, &TQSOEntry::OwnStationTaken, this, &TQSOLinks::TakeOwnStation);
}

TQSOLinks::~TQSOLinks() = default;

// Lets a file be found on a case-sensitive file system whatever its spelling: asked for
// TrueTTY.ini, a folder holding TRUETTY.INI gives the path of the latter. Without a match the path
// with the given name is returned, so a result does not prove that the file exists.
QString TQSOLinks::FindFileNoCase(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &file : files)
        if (file.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(file);
    return dir.filePath(name);
}

QString TQSOLinks::CWExchangeFileName() const
{
    return FindFileNoCase(ProgramDir(), S("TNK_CWTYPE.INI"));
}

// ---- values of PSK programs -----------------------------------------------------------------------

void TQSOLinks::SetLogField(const char *field, const QVariant &value)
{
    // Does not start an edit itself: callers check that the logbook is being edited or call
    // EditLogBook first.
    m_entry.LogBook().FieldByName(S(field)).SetValue(value);
}

// Unlike SetLogField, this brings the dataset into editing by itself, and drops the value when the
// worked QTH is closed.
void TQSOLinks::SetQTHField(const char *field, const QVariant &value)
{
    TDataSet &qth = m_entry.PQTH();
    if (!qth.Active())
        return;
    if (!qth.IsEditing()) {
        // A worked QTH that is only shown gets a row of its own before a program writes into it.
        if (qth.RecordCount() > 0)
            m_entry.EditPQTH();
        else
            qth.Insert();
    }
    qth.FieldByName(S(field)).SetValue(value);
}

// Adds to the note instead of replacing it: "A" followed by "B" becomes two lines. Blank text is
// ignored, so it leaves no empty line.
void TQSOLinks::AppendNote(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    const QString note = m_entry.LogBook().FieldByName(S("L_NOTE")).AsString();
    SetLogField("L_NOTE", note.isEmpty() ? text : note + S("\n") + text);
}

// Entry point for one value of a PSK program. Code 2, the call, starts a new entry; every other
// code needs a logbook already in editing, and that includes the save and reset requests.
void TQSOLinks::AddlogField(const QString &value, int code)
{
    if (value.trimmed().isEmpty())
        return;
    // The flag stays true through StoreTyped, the reset and the field writes, and falls on each
    // early return too.
    TFlagScope adding(AddingLogField);
    if (StoreTyped)
        StoreTyped();
    TDataSet &log = m_entry.LogBook();
    if (code == 2) {
        // After a "Remove" the program may send the removed call once more. That one repeat is
        // swallowed and the memory cleared, so the same call sent again later is accepted.
        if (!RemovedCall.isEmpty() && value.compare(RemovedCall, Qt::CaseInsensitive) == 0) {
            RemovedCall.clear();
            return;
        }
        // The call already in the entry must not reset it, or the values collected for this QSO
        // would be lost.
        if (value.compare(m_entry.CurrentCall, Qt::CaseInsensitive) == 0)
            return;
        // The question has to come before ResetEntry, while the old QSO is still in the entry.
        if (m_entry.Program().PSKExchange.WarnforCall && m_entry.AskSaveChanges)
            m_entry.AskSaveChanges();
        m_entry.ResetEntry(false);
        if (!log.Active())
            return;
        m_entry.EditLogBook();
        // The PSK program knows the call it gave: the call's reaction tells it the name alone.
        m_entry.RigLink().CallFromPSK = true;
        SetLogField("L_CALL", value);
        return;
    }
    if (!isEditing(log))
        return;
    ApplyField(value, code);
}

// Maps the program's item code to a field or an action. AddlogField has already checked that the
// value is not blank and that the logbook is being edited.
void TQSOLinks::ApplyField(const QString &value, int code)
{
    // Runs the action only for a whole number: " 14 " stores 14, while "14a" leaves the field as
    // it was.
    const auto number = [&value](const auto &apply) {
        bool ok = false;
        const int n = value.trimmed().toInt(&ok);
        if (ok)
            apply(n);
    };
    switch (code) {
    case 4:
        SetLogField("L_OPERATOR", value);
        break;
    case 5:
        SetQTHField("P_QTH", value);
        break;
    case 7:
        SetLogField("L_RSTS", value);
        break;
    case 8:
        SetLogField("L_RSTR", value);
        break;
    case 9:
        AppendNote(value);
        break;
    case 10:
        number([this](int n) { SetQTHField("P_ITU", n); });
        break;
    case 11:
        number([this](int n) { SetQTHField("P_WAZ", n); });
        break;
    case 12: {
        const QString shown = m_entry.PQTH().Active()
                                  ? m_entry.PQTH().FieldByName(S("P_QTHLOCATOR")).AsString().trimmed()
                                  : QString();
        // The operator's or the look-up's locator stays; a program's may be replaced by the next one.
        if (!LocatorFromProgram && !shown.isEmpty())
            break;
        // Marks the locator as replaceable. With an empty field, JO31 is stored and a following
        // JN58 replaces it; had the operator typed JO31, the test above would have kept it.
        LocatorFromProgram = true;
        SetQTHField("P_QTHLOCATOR", value.trimmed().toUpper());
        break;
    }
    case 13:
        SetQTHField("P_SUB_REGION", value);
        break;
    case 15:
        m_entry.RegionBoxChanged(value);
        break;
    case 16:
        m_entry.CountryName = value;
        emit CountryTextChanged(value);
        break;
    // A continent that is not in the entry's list is dropped, leaving the field unchanged.
    case 17:
        if (m_entry.ContinentList.contains(value))
            SetQTHField("P_CONTINENT", value);
        break;
    case 18:
        number([this](int n) { SetLogField("L_RSTRNR", n); });
        break;
    case 19:
    case 20:
        emit FrequencyChanged();
        break;
    // "Remove" clears the entry and remembers its call for the check in AddlogField; any other
    // text asks for the QSO to be saved.
    case 21:
        LocatorFromProgram = false;
        if (value.trimmed().compare(S("Remove"), Qt::CaseInsensitive) == 0) {
            RemovedCall = m_entry.CurrentCall.left(10);
            m_entry.ResetEntry(false);
        } else {
            emit SaveRequested();
        }
        break;
    case 22:
        m_entry.ResetEntry(false);
        break;
    case 23: {
        auto &modes = GetModeList();
        qint32 id = modes.IDOfName(value);
        // A variant the mode list does not know falls back to plain PSK31: "BPSK31" contains that
        // name and gets its id. If neither is found, the mode stays.
        if (id <= 0 && value.contains(S("PSK31"), Qt::CaseInsensitive))
            id = modes.IDOfName(S("PSK31"));
        if (id > 0)
            SetLogField("L_MODEID", id);
        break;
    }
    case 24:
        SetQTHField("P_IOTA", value.trimmed().toUpper());
        break;
    case 28:
        SetLogField("L_QSL_MGR", value);
        break;
    case 29:
        if (m_entry.SaveQSO)
            m_entry.SaveQSO();
        break;
    default:
        // The other items of the programs carry nothing the entry keeps.
        break;
    }
}

// Starts the edit itself, so a manager can be set on a QSO that is only shown.
void TQSOLinks::SetQSLManager(const QString &managerCall)
{
    if (!m_entry.LogBook().Active())
        return;
    if (StoreTyped)
        StoreTyped();
    m_entry.EditLogBook();
    SetLogField("L_QSL_MGR", managerCall);
}

// ---- the CW/RTTY program ----------------------------------------------------------------------------

void TQSOLinks::SendCWCommand(int command)
{
    CWProgramLink().SendCommand(command);
}

// Sends 101 for pressed and 100 for released. The program reports its own state with the same
// numbers, which CWProgramMessage turns back into PauseDown.
void TQSOLinks::PauseBtnClick(bool down)
{
    PauseDown = down;
    SendCWCommand(100 + (down ? 1 : 0));
}

void TQSOLinks::TXBtnClick(bool down)
{
    TXDown = down;
    SendCWCommand(110 + (down ? 1 : 0));
}

// Macro numbers 0 to 32 are sent as they are, which keeps them apart from the pause and TX
// commands at 100 and above. The exchange file is written first, so that the program finds the
// current QSO when the command arrives.
void TQSOLinks::SendMacro(int number)
{
    if (number < 0 || number > 32)
        return;
    if (StoreTyped)
        StoreTyped();
    WriteQSOToCWExchange();
    SendCWCommand(number);
}

// Erasing the section drops values left from an earlier run, which would otherwise be read as new.
// A failed erase is shown, but m_exchange stays set and usable.
void TQSOLinks::OpenCWExchangeFile()
{
    m_exchange = std::make_unique<ProfileFile>(CWExchangeFileName());
    try {
        m_exchange->EraseSection(S(kExchangeSection));
    } catch (const tnk::profile::WriteError &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

void TQSOLinks::WriteQSOToCWExchange()
{
    if (CWProgramDir.isEmpty())
        return;
    if (!m_exchange)
        OpenCWExchangeFile();
    // A closed logbook gives empty strings, so the entries are still written and replace those of
    // the previous QSO.
    TDataSet &log = m_entry.LogBook();
    const auto text = [&log](const char *field) {
        return log.Active() ? log.FieldByName(S(field)).AsString() : QString();
    };
    QList<QPair<QString, QString>> entries = {{S("Call"), text("L_CALL")}, {S("Name"), text("L_OPERATOR")},
                                              {S("RSTS"), text("L_RSTS")}, {S("RSTSNR"), text("L_RSTSNR")},
                                              {S("RSTR"), text("L_RSTR")}, {S("RSTRNR"), text("L_RSTRNR")}};
    entries += m_ownStation;
    try {
        m_exchange->WriteEntries(S("TNKQSO"), entries);
    } catch (const tnk::profile::WriteError &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

// The values are kept even while no program folder is known; each later write of the exchange file
// appends them to the QSO's entries.
void TQSOLinks::TakeOwnStation(const QVariantMap &qth, const QVariantMap &conditions)
{
    const auto text = [](const QVariantMap &row, const char *column) {
        return row.value(S(column)).toString();
    };
    m_ownStation = {
        {S("MyCall"), text(qth, "MY_CALL")},         {S("MyName"), text(qth, "MY_OPERATOR")},
        {S("MyQTH"), text(qth, "MY_QTH")},           {S("MyQTHLocator"), text(qth, "MY_QTHLOCATOR")},
        {S("MyRig"), text(conditions, "MY_RIG")},    {S("MyAntenna"), text(conditions, "MY_ANTENNA")},
        {S("MyPower"), text(conditions, "MY_POWER")}};
    WriteQSOToCWExchange();
}

void TQSOLinks::WriteProgramSettings(const QString &iniName, const QString &section)
{
    if (CWProgramDir.isEmpty())
        return;
    const QString file = FindFileNoCase(CWProgramDir, iniName);
    // A program that was never set up is linked by hand: its settings file is not made here.
    if (!QFileInfo(file).isFile())
        return;
    // Both directions use one file: the program exports to QSO, which is read here, and takes its
    // input from TNKQSO, which is written here.
    const QString exchange = CWExchangeFileName();
    try {
        ProfileFile(file).WriteEntries(section, {{S("ExternIniFile"), exchange},
                                                 {S("ExportIniFile"), exchange},
                                                 {S("ExportIniSection"), S("QSO")},
                                                 {S("ExternIniSection"), S("TNKQSO")}});
    } catch (const tnk::profile::WriteError &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

// Keeps a timer the pool still knows, so repeated presses do not add a second one. The callback
// holds the entry, not this object.
void TQSOLinks::EnsureTickTimer()
{
    if (m_entry.TickTimer >= 0 && CommonTimerPool().Contains(m_entry.TickTimer))
        return;
    TQSOEntry *entry = &m_entry;
    m_entry.TickTimer = CommonTimerPool().Add([entry] { entry->Tick(); }, 1000);
}

// HamScope and MixW have no panel here: they get the operator's name and the call when connected,
// and the method ends. For TrueTTY and CwType it finds the folder, probes the program if it has
// not answered yet, and toggles the panel.
void TQSOLinks::CWTypeButtonClick(bool psk)
{
    const QString before = CWProgramDir;
    CWPanelIsRTTY = psk;
    QString iniName;
    QString section;
    if (psk) {
        PSKProgramName() = m_entry.Settings().ReadString(S("COMMON"), S("PSK"));
        if (PSKProgramName().isEmpty()) {
            StationSeam().ShowPSKSelectDialog(0);
            PSKProgramName() = m_entry.Settings().ReadString(S("COMMON"), S("PSK"));
            UpdatePSKButton();
        }
        const QString name = PSKProgramName();
        if (name == S("HamScope") || name == S("MixW")) {
            if (StationSeam().PSKCheckConnected()) {
                const TDataSet &book = m_entry.CallBook();
                StationSeam().PSKSendName(book.Active() ? book.FieldByName(S("C_OP_NAME")).AsString()
                                                        : QString());
                StationSeam().PSKSendCall(m_entry.CurrentCall);
            }
            return;
        }
        CWProgramDir = m_entry.Program().TrueTTYProgramFolder;
        iniName = S("TrueTTY.ini");
        section = S("RTTY");
        PanelLabel = S("TrueTTY");
    } else {
        CWProgramDir = m_entry.Program().CWProgramFolder;
        iniName = S("CWType.ini");
        section = S("Osv_Cw");
        PanelLabel = S("CwType");
    }
    // Another folder means another program: its answer is still to come, and the panel counts as
    // hidden so that the toggle below shows it. Going from CwType to TrueTTY thus keeps a panel
    // open, while a second press on the same button closes it.
    if (CWProgramDir != before) {
        m_entry.RigLink().CWProgramAnswered = false;
        CWPanelShown = false;
    }
    // Asked whenever no folder is known, also on the first press.
    if (CWProgramDir.isEmpty()) {
        StationSeam().ShowCWInterfaceDialog(psk ? 2 : 3);
        CWProgramDir = psk ? m_entry.Program().TrueTTYProgramFolder : m_entry.Program().CWProgramFolder;
        if (CWProgramDir != before)
            m_entry.RigLink().CWProgramAnswered = false;
    }
    if (!m_entry.RigLink().CWProgramAnswered) {
        WriteProgramSettings(iniName, section);
        m_entry.RigLink().CWProgramAwaited = true;
        m_entry.RigLink().CWProbeSeconds = 0;
        // The probe is the TX-off command, so asking for an answer does not start a transmission.
        // CWProgramMessage ends the waiting when any message comes in.
        SendCWCommand(110);
        EnsureTickTimer();
    }
    CWPanelShown = !CWPanelShown;
    MacroIndex = 0;
    emit PanelChanged();
    UpdatePSKButton();
}

// Called by the entry through its hook. A panel closed in the meantime cancels the start.
void TQSOLinks::StartCWProgram()
{
    if (!CWPanelShown || CWProgramDir.isEmpty())
        return;
    const QString exeName = CWPanelIsRTTY ? S("TRUETTY.EXE") : S("CWType.EXE");
    TAppExec exec;
    exec.SetExePath(CWProgramDir);
    exec.ExeName = FindFileNoCase(CWProgramDir, exeName);
    exec.Wait = false;
    // The program runs in its folder; the logbook's own folder is put back at once.
    const QString ownFolder = QDir::currentPath();
    try {
        exec.Execute();
    } catch (const EAppExec &e) {
        QDir::setCurrent(ownFolder);
        ShowErrorMessage(TranslateText(S("Error")) + S(": ") + exeName + S("\n") +
                         TranslateText(e.Message()));
        return;
    }
    QDir::setCurrent(ownFolder);
}

// Any message proves that the program runs. A low byte of 131 announces QSO data, with the bits of
// lParam naming the values to fetch from the exchange file; 100, 101, 110 and 111 report button
// states.
void TQSOLinks::CWProgramMessage(quint32 wParam, qint64 lParam)
{
    m_entry.RigLink().CWProgramAnswered = true;
    m_entry.RigLink().CWProgramAwaited = false;
    if (!m_exchange)
        WriteQSOToCWExchange();
    TDataSet &log = m_entry.LogBook();
    if (m_exchange && (wParam & 0xFF) == 131 && log.Active()) {
        if (StoreTyped)
            StoreTyped();
        m_entry.EditLogBook();
        const auto read = [this](const char *key, const QString &def) {
            return m_exchange->ReadString(S(kExchangeSection), S(key), def);
        };
        const auto shown = [&log](const char *field) { return log.FieldByName(S(field)).AsString(); };
        // A value is taken only when its bit is set. A key missing from the file yields the shown
        // value, and an equal value is not written, so the field is left alone.
        const auto take = [&](qint64 bit, const char *key, const char *field) {
            if (!(lParam & bit))
                return;
            const QString value = read(key, shown(field));
            if (value != shown(field))
                SetLogField(field, value);
        };
        take(CWCall, "Call", "L_CALL");
        if (lParam & CWMode) {
            const qint32 id = GetModeList().IDOfName(read("Mode", QString()));
            if (id > 0)
                SetLogField("L_MODEID", id);
        }
        if (lParam & CWBand) {
            const qint32 id = GetBandList().BandIDOfName(read("Band", QString()));
            if (id > 0)
                SetLogField("L_BANDID", id);
        }
        take(CWReport, "RprtRcvd", "L_RSTR");
        take(CWName, "Name", "L_OPERATOR");
        if (lParam & CWQTH) {
            const QString now =
                m_entry.PQTH().Active() ? m_entry.PQTH().FieldByName(S("P_QTH")).AsString() : QString();
            const QString value = read("QTH", now);
            if (value != now)
                SetQTHField("P_QTH", value);
        }
        take(CWQSLVia, "QSLVia", "L_QSL_MGR");
        if (lParam & CWNumber) {
            bool ok = false;
            const int n = read("NumberRcvd", shown("L_RSTRNR")).trimmed().toInt(&ok);
            if (ok)
                SetLogField("L_RSTRNR", n);
        }
        if (lParam & CWNote)
            AppendNote(read("Note", QString()));
    }
    // Only the state and the signal change here; no command goes back, so the two programs do not
    // echo each other.
    switch (wParam) {
    case 100:
    case 101:
        PauseDown = wParam == 101;
        emit PauseChanged(PauseDown);
        break;
    case 110:
    case 111:
        TXDown = wParam == 111;
        emit TXChanged(TXDown);
        break;
    default:
        break;
    }
}

// Returns true only when the program name changed; an unchanged name sends no signal.
bool TQSOLinks::UpdatePSKButton()
{
    const QString name = PSKProgramName();
    if (name == PSKButtonProgram)
        return false;
    PSKButtonImage = name.isEmpty()          ? PSKImageNone
                     : name == S("HamScope") ? PSKImageHamScope
                     : name == S("MixW")     ? PSKImageMixW
                                             : PSKImageOther;
    PSKButtonProgram = name.left(20);
    emit PSKButtonChanged(PSKButtonImage);
    return true;
}

// ---- transceiver and QSL manager ------------------------------------------------------------------

void TQSOLinks::TRXMgrCallBtnClick()
{
    TStationSeam &station = StationSeam();
    if (!station.IsTRXManagerControl() || !station.TransEnsureStarted())
        return;
    const QString call = station.TransGetRemoteCall().trimmed();
    // TRX-Manager without a call shown leaves the typed one.
    if (call.isEmpty() || !m_entry.LogBook().Active())
        return;
    // The edit starts only after a call has been found, so a press without result leaves the
    // logbook's state alone.
    m_entry.EditLogBook();
    SetLogField("L_CALL", call);
}

void TQSOLinks::ShowQSLManagerClick()
{
    QslSeam().ShowQSLManagerWindow(QString());
    QslSeam().SearchQSLManagerCall(m_entry.CurrentCall);
    LastQSLMgrSearch = m_entry.CurrentCall.left(20);
}

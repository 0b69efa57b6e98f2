/*
 * Finds the address data of a call in a local callbook, an internet callbook or both, with one
 * process-wide state behind it. A TCDCallData starts the look-up, the controller asks its books in
 * the configured order, and the books fill that same record. The result comes back through the
 * record's events: the controller puts its own handler into OnFieldsAvailable, and that handler
 * passes a hit on to UserFieldsEvent. A build from the settings leaves a controller only when it
 * has at least one book, so the pointer needs a null test before use.
 */
#include "qso/callbook.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/outside/internet_status.h"
#include "core/seams/qso_seam.h"
#include "country/locator.h"
#include "qso/hamcall_book.h"
#include "qso/internet_callbook.h"
#include "qso/logging.h"
#include "qso/racb_callbook.h"

#include <exception>

namespace {

const QString kSection = QStringLiteral("Callbook-CD");

TCallBookState defaultState()
{
    TCallBookState s;
    s.MakeCDBook = [](const QString &cdType, const TTNKINI &settings) -> std::unique_ptr<TCDCallBook> {
        if (cdType.compare(QLatin1String("HAMCALL"), Qt::CaseInsensitive) == 0)
            return std::make_unique<THamCallBook>(settings);
        if (cdType.compare(QLatin1String("RACB"), Qt::CaseInsensitive) == 0)
            return std::make_unique<TRACBCallBook>(settings);
        // Other types, such as "None", get no CD book; the controller then works with the internet
        // book alone or is freed.
        return nullptr;
    };
    s.MakeInternetBook = [](TTNKINI &settings, const TProgramValues &values) {
        return std::make_unique<TInternetCallBook>(settings, values);
    };
    return s;
}

} // namespace

TCallBookState &CallBookState()
{
    static TCallBookState state = defaultState();
    return state;
}

void ResetCallBookState()
{
    // The state object itself stays, so references to it remain valid, but the old controller and
    // map record are destroyed and references to those dangle.
    CallBookState() = defaultState();
}

TCallBookController *CallBookController()
{
    return CallBookState().Controller.get();
}

TCDCallData &MapCallData()
{
    auto &record = CallBookState().MapCallData;
    if (!record)
        record = std::make_unique<TCDCallData>();
    return *record;
}

qint32 &CallbookFillMask()
{
    return CallBookState().FillMask;
}

// ---------------------------------------------------------------------------
// TCDCallData

void TCDCallData::SetFieldsEvent(TCallDataEvent event)
{
    // The copy comes before the move, which may leave event empty. A controller look-up later
    // replaces OnFieldsAvailable, while UserFieldsEvent keeps the caller's handler.
    OnFieldsAvailable = event;
    UserFieldsEvent = std::move(event);
}

void TCDCallData::Clear()
{
    Call.clear();
    Address.clear();
    FamilyName.clear();
    City.clear();
    Zip.clear();
    State.clear();
    LicenceClass.clear();
    LicenceDate.clear();
    Longitude = 0;
    Latitude = 0;
    AreaCode.clear();
    County.clear();
    TimeZone = 0;
    BirthDate.clear();
    Dxcc.clear();
    Country.clear();
    FirstName.clear();
    LicenceCodes.clear();
    ExtraName.clear();
    StreetAddress.clear();
    MiddleName.clear();
    Locator.clear();
    AddressLine1.clear();
    AddressLine2.clear();
    AddressLine3.clear();
    AddressLine4.clear();
    AddressLine5.clear();
    NameLine.clear();
    StatusText.clear();
    Found = false;
    // With LastCall empty, the next look-up of the same call searches again instead of only
    // re-firing the events.
    LastCall.clear();
}

void TCDCallData::FireFieldsAvailable()
{
    // a copy: the handler may put another event into the record while it runs
    const TCallDataEvent event = OnFieldsAvailable;
    if (event)
        event(this);
}

void TCDCallData::FireStatus(TCDCallBook *sender)
{
    const TCallStatusEvent event = OnStatus;
    if (event)
        event(sender);
}

void TCDCallData::LookUp(const QString &call)
{
    // Cut to the width of LastCall: a 25-character call compared uncut would not equal the 20
    // characters stored and would be searched again every time.
    const QString c = call.left(20);
    if (c != LastCall.str() && !c.trimmed().isEmpty()) {
        // Clear empties LastCall and resets Found, so the new call is stored after it, and without
        // a controller the look-up ends as a miss.
        Clear();
        QueriedCall = c;
        LastCall = c;
        if (TCallBookController *controller = CallBookController())
            Found = controller->LookUp(LastCall, *this);
        if (!Found)
            FireStatus(nullptr);
        return;
    }
    FireFieldsAvailable();
    FireStatus(nullptr);
}

QString TCDCallData::StatusLine(const TCDCallBook *sender) const
{
    if (sender)
        return StatusText.str();
    if (Found)
        return TranslateText(QStringLiteral("Call")) + QLatin1Char(' ') +
               FormatPattern(TranslateText(QStringLiteral("found in %s")), {SourceName.str()});
    if (InternetStatus().State == 1)
        return TranslateText(QStringLiteral("Call")) + QStringLiteral(": ") +
               TranslateText(QStringLiteral("RACBNOTFOUND"));
    return QString();
}

QString TCDCallData::GetLocator() const
{
    if (!Locator.isEmpty() && Locator.str() != QLatin1String("JJ00XA"))
        return Locator;
    // A cleared record has 0 for both and gives an empty string.
    if (Longitude > 0 || Latitude > 0) {
        QString loc;
        PositionToLocator(loc, Longitude, Latitude);
        return loc.left(6);
    }
    return QString();
}

// ---------------------------------------------------------------------------
// TCDCallBook

bool TCDCallBook::LookUp(const QString &, TCDCallData &)
{
    return false;
}

bool TCDCallBook::CheckReady()
{
    return false;
}

bool TCDCallBook::IsOfType(const QString &) const
{
    return false;
}

void TCDCallBook::SetDataPath(const QString &path)
{
    DataPath = path;
}

// ---------------------------------------------------------------------------
// TCallBookController

bool TCallBookController::LookUp(const QString &call, TCDCallData &record)
{
    record.SourceName.clear();
    // looks the controller up again when it fires: the record may outlive a rebuilt controller
    record.OnFieldsAvailable = [](TCDCallData *r) {
        if (TCallBookController *controller = CallBookController())
            controller->LookUpDone(r);
    };
    // CD book first: the internet book is asked only after a miss, and not for a LocalOnly record.
    if (!InternetFirst) {
        const bool found = CDBook && CDBook->LookUp(call, record);
        if (record.LocalOnly || found)
            return found;
        return InternetBook && InternetBook->LookUp(call, record);
    }
    if (record.LocalOnly || !InternetBook)
        return CDBook && CDBook->LookUp(call, record);
    // a miss falls back to the CD book inside the internet look-up; its hit counts
    const bool found = InternetBook->LookUp(call, record);
    return found || record.Found;
}

// Passes a hit to the user's handler. After a miss it goes on to the CD book only with
// InternetFirst; in the other order LookUp itself moves on to the next book.
void TCallBookController::LookUpDone(TCDCallData *record)
{
    if (!record)
        return;
    if (record->Found) {
        const TCallDataEvent user = record->UserFieldsEvent;
        if (user)
            user(record);
        return;
    }
    if (InternetFirst && CDBook) {
        // From here the CD book's event goes straight to the user's handler. With the controller's
        // handler still in place, a miss reported by the CD book would come back here and start
        // the same look-up again.
        record->OnFieldsAvailable = record->UserFieldsEvent;
        // QueriedCall is used because Clear leaves it alone, unlike LastCall.
        CDBook->LookUp(record->QueriedCall, *record);
    }
}

void TCallBookController::StopLookUp()
{
    if (CDBook)
        CDBook->StopLookUp();
    if (InternetBook)
        InternetBook->StopLookUp();
}

bool TCallBookController::CanLookUp() const
{
    // An internet book counts without a test of its Ready flag; a CD book must have it set.
    if (InternetBook)
        return true;
    return CDBook && CDBook->Ready;
}

// ---------------------------------------------------------------------------
// Building the controller

void BuildCallBookController(TTNKINI &ini, const TProgramValues &values)
{
    TCallBookState &state = CallBookState();
    try {
        state.CDType = ini.ReadString(kSection, QStringLiteral("CDType"));
        bool internetOn = ini.ReadBool(kSection, QStringLiteral("InternetCallBook"));
        const bool internetFirst = ini.ReadBool(kSection, QStringLiteral("SearchLocalDBFirst"));
        // The type "InternetCallBook" switches the internet book on even when the separate setting
        // is off.
        if (state.CDType.str().compare(QLatin1String("InternetCallBook"), Qt::CaseInsensitive) == 0)
            internetOn = true;
        state.InternetOn = internetOn;

        if (!state.Controller)
            state.Controller = std::make_unique<TCallBookController>();
        TCallBookController &c = *state.Controller;
        c.InternetFirst = internetFirst;
        // Books that still fit are kept; the others are dropped first, so that the empty place can
        // be filled below. A book that does not override IsOfType is dropped on every build.
        if (c.CDBook && !c.CDBook->IsOfType(state.CDType))
            c.CDBook.reset();
        if (c.InternetBook && !internetOn)
            c.InternetBook.reset();
        if (!c.CDBook && state.MakeCDBook)
            c.CDBook = state.MakeCDBook(state.CDType, ini);
        if (internetOn && !c.InternetBook && state.MakeInternetBook)
            c.InternetBook = state.MakeInternetBook(ini, values);
        if (!c.CDBook && !c.InternetBook)
            state.Controller.reset();
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "callbook not built:" << e.what();
        // An exception while reading the settings or making a book leaves no controller, even if
        // an earlier one had books.
        state.Controller.reset();
    }
}

void PrepareCallBook(TTNKINI &settings, const TProgramValues &values)
{
    CallbookFillMask() = settings.ReadInteger(QStringLiteral("QSL_Manager"), QStringLiteral("QSOFields"), 0);
    BuildCallBookController(settings, values);
}

void EnsureCallBook(TTNKINI &settings, const TProgramValues &values, bool quiet)
{
    PrepareCallBook(settings, values);
    TCallBookState &state = CallBookState();
    // No callbook is wanted here, so there is neither a question nor a warning.
    if (state.CDType.str() == QLatin1String("None") && !state.InternetOn)
        return;
    bool cancelled = false;
    TCallBookController *c = CallBookController();
    if (!c || (!c->CDBook && !c->InternetBook)) {
        // Answer 2 counts as cancelled, and so does a missing dialog hook. The question comes even
        // with quiet set, which only silences the warning at the end.
        const int answer = QsoSeam().ShowCallBookOptions ? QsoSeam().ShowCallBookOptions() : 2;
        if (answer != 2)
            BuildCallBookController(settings, values);
        else
            cancelled = true;
    }
    // Fetched again, since the build may have made or freed the controller.
    c = CallBookController();
    if (c && !cancelled) {
        if (c->CDBook)
            c->CDBook->CheckReady();
        return;
    }
    if (!quiet) {
        TMessageBoxRequest box;
        box.icon = TMsgBox::Warning;
        box.text = TranslateText(QStringLiteral("RACBINVOpT"));
        box.buttons = TMsgBox::Ok;
        ShowMessageBox(nullptr, box);
    }
}

QString NormaliseCDPath(const QString &path)
{
    // A backslash anywhere decides for the upper-case form; an empty path takes that form too and
    // becomes a single backslash.
    const bool slashes = path.contains(QLatin1Char('/')) && !path.contains(QLatin1Char('\\'));
    const QChar sep = slashes ? QLatin1Char('/') : QLatin1Char('\\');
    QString p = slashes ? path : path.toUpper();
    const qsizetype at = p.indexOf(QString(sep) + QStringLiteral("DATA"), 0, Qt::CaseInsensitive);
    // Example: "c:\racb\data\x" is "C:\RACB\DATA\X" by now, "\DATA" is found at 7, and the first 8
    // characters "C:\RACB\" remain.
    if (at >= 0)
        p.truncate(at + 1);
    if (!p.endsWith(sep))
        p += sep;
    return p.left(200);
}

#pragma once

// Callbook look-ups: one look-up and its result (TCDCallData), the abstract callbook source
// (TCDCallBook) and the one process-wide dispatcher (TCallBookController) that owns at most one CD
// callbook and one internet callbook and asks them in the configured order. A look-up runs on the main
// thread and its events fire before LookUp returns.

#include <QString>

#include <functional>
#include <memory>

// A text of at most N characters: every write cuts to the width.
template <int N> class TShortText {
public:
    TShortText() = default;
    TShortText(const QString &text) : m_text(text.left(N)) {}
    TShortText &operator=(const QString &text)
    {
        m_text = text.left(N);
        return *this;
    }
    operator const QString &() const { return m_text; }
    const QString &str() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    void clear() { m_text.clear(); }
    static constexpr int Width = N;
    friend bool operator==(const TShortText &a, const QString &b) { return a.m_text == b; }

private:
    QString m_text;
};

class TCDCallBook;
class TCDCallData;
class TTNKINI;
struct TProgramValues;

using TCallDataEvent = std::function<void(TCDCallData *record)>;
// Sender: the callbook that changed StatusText, or nullptr at the end of the look-up.
using TCallStatusEvent = std::function<void(TCDCallBook *sender)>;

class TCDCallData {
public:
    TCDCallData() = default;
    TCDCallData(const TCDCallData &) = delete;
    TCDCallData &operator=(const TCDCallData &) = delete;

    // The result fields, from Call to Found.
    TShortText<20> Call;
    TShortText<255> Address;
    TShortText<30> FamilyName;
    TShortText<30> City;
    TShortText<15> Zip;
    TShortText<30> State;
    TShortText<15> LicenceClass;
    TShortText<12> LicenceDate;
    double Longitude = 0;
    double Latitude = 0;
    TShortText<15> AreaCode;
    TShortText<30> County;
    qint32 TimeZone = 0;
    TShortText<15> BirthDate;
    TShortText<30> Dxcc;
    TShortText<30> Country;
    TShortText<30> FirstName;
    TShortText<30> LicenceCodes;
    TShortText<30> ExtraName;
    TShortText<80> StreetAddress;
    TShortText<30> MiddleName;
    TShortText<6> Locator;
    TShortText<50> AddressLine1;
    TShortText<50> AddressLine2;
    TShortText<50> AddressLine3;
    TShortText<50> AddressLine4;
    TShortText<50> AddressLine5;
    TShortText<60> NameLine;
    TShortText<150> StatusText;
    bool Found = false;

    TShortText<20> LastCall;
    TShortText<50> SourceName;
    TShortText<20> QueriedCall;
    bool Interactive = false;
    bool LocalOnly = false;

    TCallDataEvent OnFieldsAvailable;
    TCallDataEvent UserFieldsEvent;
    TCallStatusEvent OnStatus;

    // Sets both OnFieldsAvailable and UserFieldsEvent.
    void SetFieldsEvent(TCallDataEvent event);
    // Empties the result fields and LastCall; SourceName, QueriedCall, the flags and the events stay.
    void Clear();
    // Looks the call up through the controller; the same call again or a blank call only re-fires
    // both events with the present contents.
    void LookUp(const QString &call);
    // Locator, or (when it is empty or the placeholder "JJ00XA") the locator of a positive position.
    QString GetLocator() const;
    // What a status event shows: with a sender the progress text; at the end of a look-up the source
    // the call was found in, else "not found" while the internet is connected, else nothing.
    QString StatusLine(const TCDCallBook *sender) const;

    // The events, each only when assigned; safe against a handler that replaces the event.
    void FireFieldsAvailable();
    void FireStatus(TCDCallBook *sender);
};

// The abstract callbook source.
class TCDCallBook {
public:
    virtual ~TCDCallBook() = default;

    virtual bool LookUp(const QString &call, TCDCallData &record);
    virtual bool CheckReady();
    virtual bool IsOfType(const QString &typeName) const;
    virtual void SetDataPath(const QString &path);
    virtual void StopLookUp() {}

    bool Ready = false;
    quint16 VersionNr = 0;
    TShortText<200> DataPath;
};

class TCallBookController {
public:
    bool LookUp(const QString &call, TCDCallData &record);
    // The completion handler that a controller look-up puts into the record's OnFieldsAvailable.
    void LookUpDone(TCDCallData *record);
    void StopLookUp();
    bool CanLookUp() const;

    std::unique_ptr<TCDCallBook> CDBook;
    std::unique_ptr<TCDCallBook> InternetBook;
    bool InternetFirst = false;
};

// The process-wide callbook state.
struct TCallBookState {
    std::unique_ptr<TCallBookController> Controller;
    TShortText<20> CDType; // the last [Callbook-CD] CDType read
    qint32 FillMask = 0;   // [QSL_Manager] QSOFields: which result fields a new QSO takes over
    bool InternetOn = false;
    // The internet callbook's first and fallback URL templates.
    QString InternetTemplate1;
    QString InternetTemplate2;
    // Makes the CD book of a type; the default knows "RACB" and "HAMCALL".
    std::function<std::unique_ptr<TCDCallBook>(const QString &cdType, const TTNKINI &settings)> MakeCDBook;
    // Makes the internet book; a login it finds still in the settings file moves to the secret store.
    std::function<std::unique_ptr<TCDCallBook>(TTNKINI &settings, const TProgramValues &values)>
        MakeInternetBook;
    // The world map's coordinate look-up.
    std::unique_ptr<TCDCallData> MapCallData;
};
TCallBookState &CallBookState();
// Frees the controller and restores the defaults (program end, tests).
void ResetCallBookState();

TCallBookController *CallBookController();
// The record of the world map's look-ups, made on first use and kept until the program ends.
TCDCallData &MapCallData();
qint32 &CallbookFillMask();

// Creates, updates or frees the controller as the settings' [Callbook-CD] describes.
void BuildCallBookController(TTNKINI &settings, const TProgramValues &values);
// Makes sure the controller exists as the settings describe; asks for the options when no book can be
// made and, unless quiet, says so when there is still none.
void EnsureCallBook(TTNKINI &settings, const TProgramValues &values, bool quiet);
// The first steps of EnsureCallBook, without asking.
void PrepareCallBook(TTNKINI &settings, const TProgramValues &values);

// Upper case; a "\DATA" folder is cut behind the separator in front of it; a separator is appended.
// A path written with "/" is cut the same way at "/data" but keeps its case.
QString NormaliseCDPath(const QString &path);

/*
 * Turns a manager query into a short key for a virtual look-up and builds the set of configured
 * sources. Search reduces the call to its base call and hands it to SearchKey, which skips a
 * repeated key and otherwise lets LookUp refill Results. The base class versions of the look-up
 * and record methods find nothing, so a source overrides just what it supports. LoadSources fills
 * the controller held by the process-wide state, which is created on first use and can be reset as
 * a whole.
 */
#include "qso/qsl_manager_sources.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "country/callsign_analyser.h"
#include "qso/racb_managers.h"

void TQSLMBase::Search(const QString &call)
{
    QString key = call.left(20);
    LogKey().SetCall(key);
    // A call that yields no base call is searched as typed, cut to the 20 characters LastKey is
    // declared with.
    if (!LogKey().BaseCall.isEmpty())
        key = LogKey().BaseCall.left(20);
    SearchKey(key, true);
}

void TQSLMBase::SearchKey(const QString &key, bool notFoundEntry)
{
    // The same key again leaves Results as the earlier search filled them.
    if (key == LastKey.str())
        return;
    LastKey = key;
    Results.clear();
    LookUp(key, Results);
    if (Results.empty() && notFoundEntry) {
        LastKey.clear();
        auto none = std::make_unique<TQSLMGRData>();
        none->Manager = TranslateText(QStringLiteral("RACBNOTFOUND"));
        Results.push_back(std::move(none));
    }
}

void TQSLMBase::LookUp(const QString &, TQSLMGRList &) {}

void CallBookAddress(const QString &call, TQSLMAddress &address)
{
    TCDCallData lookUp;
    lookUp.LookUp(call);
    address.AddressLine1 = lookUp.AddressLine1.str();
    address.AddressLine2 = lookUp.AddressLine2.str();
    address.AddressLine3 = lookUp.AddressLine3.str();
    address.AddressLine4 = lookUp.AddressLine4.str();
    address.AddressLine5 = lookUp.AddressLine5.str();
}

bool TQSLMBase::FindKey(qint32 &, const QString &)
{
    return false;
}

std::unique_ptr<TQSLMGRData> TQSLMBase::ReadRecord(qint32)
{
    return nullptr;
}

std::unique_ptr<TQSLMGRData> TQSLMBase::ReadNextRecord()
{
    return nullptr;
}

bool TQSLMBase::FindNextKey(qint32 &, QString &)
{
    return false;
}

bool TQSLMBase::IsSource(const QString &) const
{
    return false;
}

bool TQSLMBase::Open()
{
    return false;
}

void TQSLMBase::GetAddress(const QString &, TQSLMAddress &) {}

// ---------------------------------------------------------------------------

bool TQSLMBaseController::LoadSources(TTNKINI &settings, const TProgramValues &values)
{
    const QStringList words = settings.ReadString(QStringLiteral("QSL_Manager"), QStringLiteral("QSLMGRType"))
                                  .split(QLatin1Char(','));
    // Asking the existing sources lets LoadSources run again, or meet a word twice, without a
    // second copy.
    const auto has = [this](const QString &word) {
        for (const auto &s : Sources)
            if (s->IsSource(word))
                return true;
        return false;
    };
    for (const QString &w : words) {
        const QString word = w.trimmed().toUpper();
        // The first empty word ends the list: "RACB,,GOLIST" never reaches GOLIST.
        if (word.isEmpty())
            break;
        if (has(word))
            continue;
        std::unique_ptr<TQSLMBase> source;
        if (word == QLatin1String("RACB")) {
            // The callbook has to be set up before its controller is asked; if it cannot look up,
            // the word gets no source.
            EnsureCallBook(settings, values, true);
            if (CallBookController() && CallBookController()->CanLookUp())
                source = std::make_unique<TQSLMRACB>(settings);
        } else if (QSLManagerState().MakeSource) {
            source = QSLManagerState().MakeSource(word);
        }
        if (!source)
            continue;
        // a source that does not open stays and finds nothing; it has told the operator why
        source->Open();
        Sources.push_back(std::move(source));
    }
    return !Sources.empty();
}

void TQSLMBaseController::FreeSources()
{
    Sources.clear();
}

TQSLManagerState &QSLManagerState()
{
    static TQSLManagerState state;
    return state;
}

void ResetQSLManagerState()
{
    // The assignment destroys the old controller with its sources and drops both factories, so a
    // pointer obtained earlier from QSLManagerController is no longer valid.
    QSLManagerState() = TQSLManagerState();
}

TQSLMBaseController *QSLManagerController()
{
    return QSLManagerState().Controller.get();
}

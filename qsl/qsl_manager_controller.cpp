/*
 * Runs a search for a call's QSL manager and hands the entries out by events. Search asks the
 * local sources in turn, then either gives the shared Results list to the internet source and
 * returns with the search still open, or ends it itself. InternetResult forwards what the worker
 * finds, and the worker's end event leads to EndSearch. m_running spans all of this and bars a
 * second search.
 */
#include "qsl/qsl_manager_controller.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/outside/internet_status.h"
#include "country/callsign_analyser.h"
#include "qsl/golist_source.h"
#include "qsl/internet_qsl_manager.h"
#include "qsl/logging.h"
#include "qsl/manager_list_source.h"

TQSLMSearchController::~TQSLMSearchController()
{
    // the internet worker writes into Results: it goes before them
    OnResult = nullptr;
    FreeSources();
}

// The base class goes first: if freeing the sources still brings the internet source's end event,
// EndSearch has cleared m_running and no second end is reported here.
void TQSLMSearchController::FreeSources()
{
    TQSLMBaseController::FreeSources();
    // the internet source went without its end event
    if (m_running) {
        m_running = false;
        Report(nullptr);
    }
}

// The pointer is borrowed from Sources and is dead after FreeSources; null when no loaded source
// answers to the name.
TQSLMBase *TQSLMSearchController::Source(const QString &name) const
{
    for (const auto &s : Sources)
        if (s->IsSource(name))
            return s.get();
    return nullptr;
}

TInternetQSLManager *TQSLMSearchController::Internet() const
{
    return dynamic_cast<TInternetQSLManager *>(Source(QStringLiteral("INTERNET")));
}

void TQSLMSearchController::Report(TQSLMBase *sender)
{
    if (OnResult)
        OnResult(sender);
}

void TQSLMSearchController::Search(const QString &call)
{
    QString key = call.trimmed().left(20);
    if (key.isEmpty()) {
        Report(nullptr);
        return;
    }
    LogKey().SetCall(key);
    if (!LogKey().BaseCall.isEmpty())
        key = LogKey().BaseCall.left(20);
    // Refused without an event, because an end event would look to the window like the end of the
    // running search.
    if (m_running) {
        qCInfo(lcQsl) << "QSL-manager search refused: one is running";
        return;
    }
    // A repeated call gets only the end event. EndSearch clears LastKey when nothing was found, so
    // a failed call can be tried again.
    if (key == LastKey.str()) {
        Report(nullptr);
        return;
    }
    LastKey = key;
    m_running = true;
    StatusText = TranslateText(QStringLiteral("Reading Local DB"));
    StatusDetail.clear();
    Phase = QLatin1Char('L');
    Found = false;
    for (const char *name : {"RACB", "MGRLS", "GOLIST"}) {
        TQSLMBase *source = Source(QString::fromLatin1(name));
        if (!source)
            continue;
        // Emptied before each source, so a handler sees the entries of one source only and must
        // take them before it returns.
        Results.clear();
        StatusDetail = QString::fromLatin1(name);
        if (OnStatus)
            OnStatus(true);
        source->LookUp(key, Results);
        if (!Results.empty() && OnResult) {
            Found = true;
            OnResult(this);
        }
    }
    StatusText = TranslateText(QStringLiteral("Searching in URL"));
    StatusDetail.clear();
    Phase = QLatin1Char('I');
    TInternetQSLManager *internet = Internet();
    if (internet && StartInternetStatusCheck()) {
        Results.clear();
        internet->OnResult = [this](TQSLMBase *sender) { InternetResult(sender); };
        internet->OnBusy = [this, internet](TQSLMBase *) {
            StatusText = TranslateText(QStringLiteral("searching in URL ..."));
            StatusDetail = internet->TemplateAddress;
            if (OnStatus)
                OnStatus(true);
        };
        // On true the worker holds a reference to Results and the search stays open until
        // InternetResult gets a null sender.
        if (internet->StartLookUp(key, Results))
            return;
    }
    EndSearch();
}

void TQSLMSearchController::InternetResult(TQSLMBase *sender)
{
    if (!sender) {
        EndSearch();
        return;
    }
    if (!Results.empty())
        Found = true;
    Report(sender);
}

// Without a hit, a placeholder entry goes out first. m_running falls before the end event, so its
// handler may start the next search.
void TQSLMSearchController::EndSearch()
{
    if (!Found) {
        LastKey.clear();
        auto none = std::make_unique<TQSLMGRData>();
        none->Manager = TranslateText(QStringLiteral("RACBNOTFOUND"));
        none->Info = none->Manager;
        Results.push_back(std::move(none));
        Report(this);
    }
    m_running = false;
    Report(nullptr);
}

void TQSLMSearchController::Stop()
{
    TInternetQSLManager *internet = Internet();
    if (internet && internet->WorkerRunning()) {
        internet->Stop(); // its end event ends the search
        return;
    }
    Report(nullptr);
}

void TQSLMSearchController::SetInternetTemplates(const QString &templates)
{
    if (TInternetQSLManager *internet = Internet())
        internet->Templates = templates;
}

// Words other than these three, "RACB" included, give null here.
void RegisterQslSources()
{
    QSLManagerState().MakeSource = [](const QString &word) -> std::unique_ptr<TQSLMBase> {
        if (word == QLatin1String("MGRLS"))
            return std::make_unique<TQSLMGRLS>(SettingsIni());
        if (word == QLatin1String("GOLIST"))
            return std::make_unique<TQSLRoute>(SettingsIni(), ProgramValues());
        if (word == QLatin1String("INTERNET"))
            return std::make_unique<TInternetQSLManager>(SettingsIni(), ProgramValues());
        return nullptr;
    };
}

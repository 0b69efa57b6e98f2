#pragma once

// One QSL-manager search over the configured sources: the local ones (RACB, the manager list, GoList)
// in that fixed order on the main thread, then the internet templates on their worker. Entries reach
// the window through the result event, one source (or template) at a time; the event with no sender
// ends the search.

#include "qso/qsl_manager_sources.h"

#include <QString>

#include <functional>

class TInternetQSLManager;

class TQSLMSearchController : public TQSLMBaseController {
public:
    using TResultEvent = std::function<void(TQSLMBase *sender)>;
    using TStatusEvent = std::function<void(bool running)>;

    ~TQSLMSearchController() override;

    // One search over the sources (LoadSources made them; the QSL subsystem's come from the factory that
    // RegisterQslSources fills).
    void Search(const QString &call) override;
    // A search that runs ends with the sources.
    void FreeSources() override;
    // Stops the internet source; the search ends with its end event (at once when none runs).
    void Stop();
    void SetInternetTemplates(const QString &templates);
    TQSLMBase *Source(const QString &name) const;
    TInternetQSLManager *Internet() const;
    bool SearchRunning() const { return m_running; }

    TResultEvent OnResult;
    TStatusEvent OnStatus;
    QString StatusText;
    QString StatusDetail;
    QChar Phase = QLatin1Char('L'); // 'L' local sources, 'I' internet
    bool Found = false;

private:
    void InternetResult(TQSLMBase *sender);
    void EndSearch();
    void Report(TQSLMBase *sender);
    bool m_running = false;
};

// The factory of the QSL subsystem's sources ("MGRLS", "GOLIST", "INTERNET").
void RegisterQslSources();

#pragma once

// The internet QSL-manager source: three built-in request templates (a callbook site, the GoList web
// gateway, a multi-database search), used in the order the operator chose. The requests run on a
// worker thread with a web page reader of its own; each template's entries and the end of the list
// reach the main thread through queued calls, the worker waiting for the result calls to return.

#include "qso/qsl_manager_sources.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

struct TProgramValues;
class TTNKINI;

class QObject;
class QThread;
class THttpTextReader;

// One template: "name=address;method;parameter;tables;".
struct TQSLMTemplate {
    QString Name;
    QString Address; // without double quotes; for Get it holds one "%s"
    QString Method;  // "Get", "Post" or "File"
    QString Parameter;
    bool Tables = false;
};
TQSLMTemplate ParseQSLManagerTemplate(const QString &text);

// what = 1 the template text, 2 its display name, 3 its description; empty for any other number. The
// hosts are settings ([QSL_Manager] URL_QRZ, URL_GOLIST, URL_MULTIDB) with the services' HTTPS
// addresses as defaults; the own call is the program values' current call.
QString DefaultQSLManagerTemplate(int number, int what, const TTNKINI &settings, const TProgramValues &values);

// The page parsers, over the reader's lines with table-cell addresses; entries get the source name.
void ParseQRZManagerPage(const QStringList &lines, const QString &source, TQSLMGRList &result);
void ParseGoListManagerPage(const QStringList &lines, const QString &source, TQSLMGRList &result);
// A database named only by "DATABASE" and no word after it is called unknownName.
void ParseMultiDBPage(const QStringList &lines, TQSLMGRList &result, const QString &unknownName);
void ParseMultiDBPage(const QStringList &lines, TQSLMGRList &result);

class TInternetQSLManager : public TQSLMBase {
public:
    // sender: the source after a template's page, nullptr at the end of the list
    using TResultCallback = std::function<void(TQSLMBase *sender)>;
    using TBusyCallback = std::function<void(TQSLMBase *sender)>;

    // Reads the template list and the proxy from the settings, which a look-up reads again for the
    // services' hosts, as it reads the own call from the program values.
    TInternetQSLManager(const TTNKINI &settings, const TProgramValues &values, bool markedRequests = false);
    ~TInternetQSLManager() override;

    // Starts the worker over the template list and returns at once; refused (false) while it runs.
    bool StartLookUp(const QString &call, TQSLMGRList &result);
    void LookUp(const QString &call, TQSLMGRList &result) override { StartLookUp(call, result); }
    bool IsSource(const QString &name) const override;
    bool Open() override { return true; }
    // The running request fails; the worker ends at its next check and reports its end.
    void Stop();
    bool WorkerRunning() const { return m_running; }
    // Waits for a finished worker to go (tests, destruction).
    void WaitForWorker();

    // "3,1,": template numbers in the order of use, each followed by a comma.
    QString Templates;
    QString TemplateName;
    QString TemplateAddress;
    QString SearchKey;
    TResultCallback OnResult;
    TBusyCallback OnBusy;

    // Run by the worker.
    void RunTemplates();

private:
    void StartRequest(THttpTextReader &reader, const QString &templateText);
    void PageReady(const QStringList &lines);
    bool RequestFailed(THttpTextReader &reader, const QString &message);
    // Runs the call on the main thread and waits for it; false when the source is going away.
    bool Deliver(std::function<void()> call);

    const TTNKINI &m_settings;
    const TProgramValues &m_values;
    bool m_marked = false;
    QString m_proxy;
    QString m_proxyPort;
    // taken on the main thread at the start of a look-up: the worker reads no settings or dictionary
    QStringList m_templateTexts;
    QString m_errorText;
    QString m_unknownText;
    TQSLMGRList *m_result = nullptr;
    int m_position = 1;
    bool m_pageAfterError = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_abandon{false};
    std::atomic<bool> m_running{false};
    std::unique_ptr<QObject> m_context; // lives on the main thread: receives the worker's calls
    std::unique_ptr<QThread> m_thread;
    QMutex m_readerLock;
    THttpTextReader *m_reader = nullptr; // the worker's, while it runs
};

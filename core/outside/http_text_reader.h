#pragma once

// Fetches one web page or file at a time over HTTP or HTTPS and turns the answer into text lines,
// optionally prefixed with the address of the HTML table cell each line came from
// ("T(tables,outer tables,depth)[row,column]="). Requests run to their end before the call returns.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QHttpMultiPart;
class TTNKINI;
struct TProgramValues;

class THttpTextReader : public QObject {
    Q_OBJECT
public:
    // The proxy comes from the settings; no page is parsed once the program values say it is closing.
    THttpTextReader(const TTNKINI &ini, const TProgramValues &values, QObject *parent = nullptr);
    ~THttpTextReader() override;

    void Get(const QString &url);
    void GetMarked(const QString &url);
    // The post data is sent as one form line.
    void Post(const QString &url, const QString &postData);
    void PostMarked(const QString &url, const QString &postData);
    // A multipart upload: one field per "name=value" line, then the file under fieldName.
    // Nothing happens when the file does not exist.
    void PostFile(const QString &url, const QStringList &fields, const QString &fileName,
                  const QString &fieldName);
    // Parses a file as if it were the answer; no request is made.
    void LoadFromFile(const QString &fileName);
    void Request(const QString &url, const QString &postData, bool post, bool mark);

    void SetTablesEnabled(bool on) { m_tables = on; }
    bool TablesEnabled() const { return m_tables; }
    void SetProxyServer(const QString &host);
    // A decimal number; 0 when the text does not convert.
    void SetProxyPort(const QString &port);
    QString ProxyServer() const { return m_proxyHost; }
    int ProxyPort() const { return m_proxyPort; }
    void Disconnect();
    // Ends a running request as failed (operation cancelled); safe to call from another thread.
    void Abort();

    void ParseResponse();
    void ReportError(int code, const QString &message);

    QString URL;
    QString PostData;
    bool Busy = false; // for the users; the reader never changes it
    bool Mark = false;
    bool IsPost = false;
    bool ParseHtml = true;
    bool Multipart = false;
    QString UploadFile;
    int LastError = 0;
    QStringList Lines;
    QByteArray Response; // the raw body of the last answer
    // Content-Type of the last answer, for the page's character set.
    QByteArray ResponseContentType;

    std::function<void(THttpTextReader *)> OnLinesReady;
    std::function<bool(THttpTextReader *, const QString &message)> OnError; // true: handled
    std::function<void(THttpTextReader *)> OnRequestDone;

private:
    void Execute();
    void applyProxy();
    QNetworkReply *send(const QString &url);

    const TProgramValues &m_values;
    std::unique_ptr<QNetworkAccessManager> m_http;
    std::unique_ptr<QHttpMultiPart> m_multipart;
    QString m_proxyHost;
    int m_proxyPort = 80;
    bool m_tables = false;
};

// Pages beyond these bounds are refused before they are parsed: a hostile page could otherwise take
// the parser's time and memory without end.
inline constexpr qint64 kMaxPageBytes = 8 * 1024 * 1024;
inline constexpr int kMaxHtmlNesting = 1000;
// Why the page is refused (too large, nested too deep); empty when it may be parsed.
QString HtmlRefusal(const QByteArray &html);

// What the parser may spend on one page; a page that needs more is refused. Built with the address
// sanitizer the parser runs about ten times slower, and is given the time to read the same pages.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr qint64 kHtmlParserCpuNanos = 7'500'000'000;
#else
inline constexpr qint64 kHtmlParserCpuNanos = 750'000'000;
#endif
struct THtmlLimits {
    qint64 parserBytes = 48 * 1024 * 1024;
    qint64 parserCpuNanos = kHtmlParserCpuNanos;
};

// The text runs of an HTML page (none for a refused page, and `refusal` says why), with cell prefixes
// when tables is on. The bytes are decoded by the charset of contentType, else of the page's meta
// tag, else as UTF-8, else as Windows-1252.
QStringList HtmlTextLines(const QByteArray &html, const QByteArray &contentType, bool tables,
                          QString *refusal = nullptr, const THtmlLimits &limits = {});

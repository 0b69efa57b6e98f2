#include "cluster/web_spots.h"

#include "cluster/cluster_notices.h"
#include "cluster/logging.h"
#include "cluster/spot_list.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/outside/http_text_reader.h"
#include "core/outside/internet_status.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

namespace {

constexpr int kTransferTimeoutMs = 60000;
// a page is a few kilobytes; anything far beyond is no spot page
constexpr qint64 kMaxPage = 4 * 1024 * 1024;

std::unique_ptr<TInternetDXSpot> &reader()
{
    static std::unique_ptr<TInternetDXSpot> r;
    return r;
}

QString hostSetting(const TTNKINI &ini, const char *key, const char *def)
{
    const QString host = ini.ReadString(QStringLiteral("Internet"), QLatin1String(key)).trimmed();
    return host.isEmpty() ? QLatin1String(def) : host;
}

} // namespace

TInternetDXSpot::TInternetDXSpot(const TTNKINI &ini, const TProgramValues &values, QObject *parent)
    : QObject(parent), m_ini(ini), m_reader(std::make_unique<THttpTextReader>(ini, values)),
      m_http(std::make_unique<QNetworkAccessManager>())
{
    m_reader->OnLinesReady = [this](THttpTextReader *r) { ProcessPage(r->Lines); };
    m_reader->OnError = [this](THttpTextReader *r, const QString &text) {
        OnError(r->LastError, text);
        return true;
    };
    const QString proxy = m_reader->ProxyServer().trimmed();
    if (!proxy.isEmpty())
        m_http->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy, quint16(m_reader->ProxyPort())));
    else
        m_http->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    InitPKList(m_ini.ReadInteger(QStringLiteral("Packet"), QStringLiteral("Nr_of_Lines"), 0));
    RestartPollTimer();
    Poll();
}

TInternetDXSpot::~TInternetDXSpot()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    if (m_timer > 0 && DBFormExists())
        CommonTimerPool().Remove(m_timer);
}

QString TInternetDXSpot::SpotPageURL(const TTNKINI &ini)
{
    return QStringLiteral("http://") + hostSetting(ini, "DXSpotHost", "www.dxsummit.fi") +
           QStringLiteral("/text/") + QStringLiteral("dx25.html?");
}

void TInternetDXSpot::RestartPollTimer()
{
    if (m_timer > 0)
        CommonTimerPool().Remove(m_timer);
    int seconds = m_ini.ReadInteger(QStringLiteral("Packet"), QStringLiteral("InternetPoll"), 60);
    if (seconds <= 0)
        seconds = 60;
    m_timer = CommonTimerPool().Add([this] { Poll(); }, seconds * 1000);
}

void TInternetDXSpot::Poll()
{
    if (Fetching || Processing)
        return;
    Fetching = true;
    if (Paused || !StartInternetStatusCheck()) {
        Fetching = false;
        return;
    }
    ErrorCode = 0;
    ErrorText.clear();
    m_reader->URL = SpotPageURL(m_ini);
    QNetworkRequest req{QUrl(m_reader->URL)};
    req.setRawHeader("Accept", "text/html, */*");
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setTransferTimeout(kTransferTimeoutMs);
    m_reply = m_http->get(req);
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxPage)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void TInternetDXSpot::onFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    try {
        if (status >= 400) {
            const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            m_reader->ReportError(status, reason.isEmpty() ? reply->errorString() : reason);
        } else if (error != QNetworkReply::NoError &&
                   !(error == QNetworkReply::RemoteHostClosedError && status > 0)) {
            m_reader->ReportError(error < QNetworkReply::ContentAccessDenied ? int(error) : 0,
                                  reply->errorString());
        } else {
            m_reader->Response = reply->readAll().left(kMaxPage);
            m_reader->ResponseContentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
            m_reader->ParseResponse();
        }
    } catch (const std::exception &e) {
        qCWarning(lcCluster) << "spot page dropped:" << e.what();
    }
    Fetching = false;
}

QString TInternetDXSpot::ShortenPageLine(const QString &piece)
{
    qsizetype i = piece.size() - 1;
    while (i >= 0 && !piece[i].isDigit())
        --i;
    if (i < 0)
        return QString();
    while (i >= 0 && piece[i] != u' ')
        --i;
    return piece.left(i + 1);
}

void TInternetDXSpot::ProcessPage(const QStringList &textLines)
{
    Processing = true;
    try {
        PageLines.clear();
        TPKList *list = GetPKList(m_ini);
        for (const QString &text : textLines) {
            if (text.contains(QStringLiteral("DX-Summit:")))
                break;
            QString piece;
            const auto takePiece = [&] {
                if (!piece.trimmed().isEmpty() && PageLines.size() < 1000)
                    PageLines.prepend(ShortenPageLine(piece));
                piece.clear();
            };
            for (const QChar c : text) {
                if (c == u'\r' || c == u'\n')
                    takePiece();
                else
                    piece += c;
            }
            takePiece();
            qsizetype from = PageLines.indexOf(LastLine);
            if (from < 0)
                from = 0;
            for (qsizetype i = from + 1; i < PageLines.size() && list; ++i)
                list->AddLine(std::make_unique<TPkLine>(0, PageLines[i]));
            if (!PageLines.isEmpty())
                LastLine = PageLines.last();
        }
    } catch (const std::exception &e) {
        qCWarning(lcCluster) << "spot page dropped:" << e.what();
    }
    Processing = false;
}

void TInternetDXSpot::OnError(int code, const QString &text)
{
    ErrorCode = code;
    ErrorText = text;
    emit ClusterNotices().SpotLineSent(5, 0);
    Fetching = false;
}

TInternetDXSpot *InternetDXSpot()
{
    return reader().get();
}

bool StartInternetDXSpots(const TTNKINI &ini, const TProgramValues &values, bool force)
{
    const bool wanted = force || ini.ReadBool(QStringLiteral("Packet"), QStringLiteral("Internet"));
    if (wanted && !reader()) {
        reader() = std::make_unique<TInternetDXSpot>(ini, values);
        return true;
    }
    if (reader())
        reader()->Paused = !wanted;
    return false;
}

void FreeInternetDXSpot()
{
    reader().reset();
}

// ---------------------------------------------------------------------------

TInternetWWV::TInternetWWV(const TTNKINI &ini, const TProgramValues &values, QObject *parent)
    : QObject(parent), m_ini(ini), m_reader(std::make_unique<THttpTextReader>(ini, values))
{
    m_reader->OnError = [this](THttpTextReader *r, const QString &text) {
        ErrorCode = r->LastError;
        ErrorText = text;
        return true;
    };
}

TInternetWWV::~TInternetWWV() = default;

QString TInternetWWV::BulletinURL(const TTNKINI &ini)
{
    return QStringLiteral("http://") + hostSetting(ini, "WWVHost", "www.swpc.noaa.gov") +
           QStringLiteral("/ftpdir/latest/wwv.txt");
}

double TInternetWWV::SolarFluxOf(const QString &bulletin)
{
    // the bulletin comes as one text; its "Solar flux NNN" sentence stands below the header lines
    for (const QStringView line : QStringView(bulletin).split(QRegularExpression(QStringLiteral("[\r\n]")))) {
        const QString upper = line.toString().toUpper();
        qsizetype i = upper.indexOf(QStringLiteral("SOLAR FLUX"));
        if (i < 0)
            continue;
        while (i < upper.size() && !upper[i].isDigit())
            ++i;
        QString digits;
        while (i < upper.size() && upper[i].isDigit() && digits.size() < 9)
            digits += upper[i++];
        if (!digits.isEmpty())
            return digits.toDouble();
    }
    return 0;
}

double TInternetWWV::GetSolarFlux()
{
    if (Busy)
        return 0;
    Busy = true;
    double flux = 0;
    try {
        if (StartInternetStatusCheck()) {
            ErrorCode = 0;
            ErrorText.clear();
            m_reader->Lines.clear();
            m_reader->Get(BulletinURL(m_ini));
            if (ErrorCode == 0 && !m_reader->Lines.isEmpty())
                flux = SolarFluxOf(m_reader->Lines.join(u'\n'));
        }
    } catch (const std::exception &e) {
        qCWarning(lcCluster) << "solar flux:" << e.what();
    }
    Busy = false;
    return flux;
}

// The web side of the synchronisation: report downloads, the login and the uploads, one request at a
// time over HTTPS with verified certificates. User and password travel percent-encoded in the request
// only: no address or error text that holds them reaches the messages.
#include "qsl/lotw_helper.h"
#include "qsl/lotw_records.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/outside/http_text_reader.h"
#include "core/outside/internet_status.h"
#include "platform/files/whole_file.h"
#include "qsl/logging.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrlQuery>

namespace {

using tnk::Tr;

} // namespace

// Refuses a second request while one is running. WebBusy stays set, because the running request's
// own handler has to release it.
void TLOTWHelper::ReportWebBusy()
{
    Messages << Tr("Web connection is busy with an other operation, try later");
    emit Notify(6);
}

// Called after the caller has set WebBusy, so a failed check has to release the flag here; both
// callers then just return. The network manager is built after the first good check and kept,
// because its cookie jar carries the login from one upload to the next. The proxy is read only
// while building it, so a changed setting does not reach a manager that already exists.
bool TLOTWHelper::WebCanStart()
{
    // The flag goes down before Notify(5), so a slot that runs at once finds the web free.
    if (!StartInternetStatusCheck()) {
        WebBusy = false;
        Messages << Tr("Internet") + QLatin1Char(' ') + Tr("Disconnected");
        emit Notify(5);
        return false;
    }
    if (!m_web) {
        m_web = std::make_unique<QNetworkAccessManager>();
        // Redirects are followed, but never from HTTPS down to plain HTTP, since the requests
        // carry the password or the login cookie.
        m_web->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        const QString proxy = m_settings.ReadString(QStringLiteral("Internet"), QStringLiteral("Proxy"));
        if (!proxy.isEmpty())
            m_web->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy,
                                          quint16(m_settings.ReadInteger(
                                              QStringLiteral("Internet"), QStringLiteral("ProxyPort"), 80))));
    }
    return true;
}

// Starts one report only. When both are wanted, the QSO report goes first and OnReportReply starts
// the QSL report once the first has ended, so two requests never overlap. False means that neither
// kind was asked for.
bool TLOTWHelper::DownloadReports()
{
    // A Stop of an earlier step would end this one after its first report.
    Cancelled = false;
    if (GetQSOs)
        return DownloadQSOReport();
    if (GetQSLs)
        return DownloadQSLReport();
    return false;
}

// True does not mean that a request is running: a busy web and a missing connection return true as
// well and are told through Messages and Notify. The result itself arrives later in OnReportReply,
// which reads Report to know which kind came in.
bool TLOTWHelper::DownloadReport(ReportKind kind)
{
    Messages.clear();
    // A refused start leaves the running request's kind alone.
    if (WebBusy) {
        ReportWebBusy();
        return true;
    }
    Report = kind;
    ReportRecords = 0;
    WebBusy = true;
    if (!WebCanStart())
        return true;
    WebStateNow = WebReportDownload;
    emit Notify(10);
    QUrl url(QStringLiteral("https://") + ServiceHost() + QStringLiteral("/lotwuser/lotwreport.adi"));
    QUrlQuery query;
    // QUrlQuery leaves existing percent sequences alone but would let a raw "&" split the query.
    // Encoded first, a password such as "a&b+c" travels as "a%26b%2Bc".
    query.addQueryItem(QStringLiteral("login"), QString::fromLatin1(QUrl::toPercentEncoding(WebUser)));
    query.addQueryItem(QStringLiteral("password"),
                       QString::fromLatin1(QUrl::toPercentEncoding(m_webPassword)));
    query.addQueryItem(QStringLiteral("qso_query"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("qso_qsl"),
                       kind == QSLReport ? QStringLiteral("yes") : QStringLiteral("no"));
    query.addQueryItem(QStringLiteral("qso_withown"), QString());
    // Each kind has its own stored date, so the two reports advance independently; OnReportReply
    // writes the new one.
    if (kind == QSLReport)
        query.addQueryItem(QStringLiteral("qso_qslsince"),
                           QString::fromLatin1(QUrl::toPercentEncoding(ReadQSLSince())));
    else
        query.addQueryItem(QStringLiteral("qso_qsorxsince"),
                           QString::fromLatin1(QUrl::toPercentEncoding(ReadQSORXSince())));
    query.addQueryItem(QStringLiteral("qso_qsldetail"), QStringLiteral("yes"));
    query.addQueryItem(QStringLiteral("qso_withown"), QStringLiteral("yes"));
    // The query text is already fully encoded, so strict mode takes it as it stands instead of
    // trying to mend it.
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    m_reply = m_web->get(QNetworkRequest(url));
    // The reply is captured by value, so the handler does not depend on what m_reply holds by
    // then. With this as context object, the connection ends when the helper is destroyed.
    connect(m_reply, &QNetworkReply::finished, this,
            [this, reply = m_reply.data()] { OnReportReply(reply); });
    return true;
}

// Leaves WebBusy to the callers, which clear it before they come here because Notify(5) may lead
// to a new request. A host that is not found, for example, is reported with the number 3 and
// nothing more.
void TLOTWHelper::WebFailed(QNetworkReply *reply)
{
    // The reply's own text may name the address with the login: only the kind of failure is kept.
    const QString what = reply->error() == QNetworkReply::OperationCanceledError
                             ? Tr("Stopped")
                             : QStringLiteral("%1 (%2)").arg(Tr("Internet Error!")).arg(int(reply->error()));
    Messages << what;
    qCWarning(lcQsl) << "LoTW request failed, error" << int(reply->error());
    emit Notify(5);
}

// Ends one report request in a fixed order: save the body, mark the work file as Downloaded, and
// only then move the date forward. Turned round, a failed save would lose those records, because
// the next request would start after them.
void TLOTWHelper::OnReportReply(QNetworkReply *reply)
{
    // The reply is still emitting its signal, so it may only be deleted later; until the event
    // loop runs again it stays readable.
    reply->deleteLater();
    WebBusy = false;
    if (reply->error() != QNetworkReply::NoError) {
        WebFailed(reply);
    } else {
        ReportRecords = 0;
        const QByteArray body = reply->readAll();
        // Only the first 4096 bytes are searched for header fields, which spares splitting a large
        // report into lines; the file below still gets the whole body.
        const QStringList lines = ReadTextLines(body.left(4096), 15);
        const QString since =
            FindHeaderField(lines, Report == QSLReport ? QStringLiteral("APP_LoTW_LASTQSL")
                                                       : QStringLiteral("APP_LoTW_LASTQSORX"));
        // Text that is not a number becomes 0 in toInt, and then no work file is written.
        Total = ReportRecords = FindHeaderField(lines, QStringLiteral("APP_LoTW_NUMREC")).trimmed().toInt();
        // Stays true when there is nothing to save, so an empty report may still move the date.
        bool kept = true;
        if (ReportRecords > 0) {
            const QString key = NewWorkFileName(Report == QSLReport ? QStringLiteral("LOTWQSLs")
                                                                    : QStringLiteral("LOTWQSOs"));
            const QString fileName = PathOf(key) + QStringLiteral(".adi");
            QString error;
            kept = tnk::files::WriteFileWhole(fileName, body, &error);
            if (kept) {
                // Registered only after the write succeeded, so no Downloaded entry is made for a
                // report that failed to reach the disk.
                SetState(QStringLiteral("ImportFiles"), key, LotwState::Downloaded);
                CurrentWorkFile = key;
            } else {
                Messages << Tr("The report could not be saved: ") + fileName + QStringLiteral(" (") + error +
                                QLatin1Char(')');
            }
        }
        // a report that is not on the disk is asked for again from the same date
        if (kept && since.size() > 9)
            Report == QSLReport ? WriteQSLSince(since) : WriteQSORXSince(since);
        emit Notify(4);
    }
    // Tested after the saving: a report that has arrived is kept even when the helper is
    // abandoned, but no further step starts.
    if (Abandoned)
        return;
    // The QSL report follows the QSO report, also after a failed one.
    if (Report == QSLReport || !GetQSLs || Cancelled) {
        // Notify(9) goes out after each report; WebFinished is set only when no other follows. In
        // the other branch the state still reads WebReportDownload at that moment.
        WebStateNow = WebFinished;
        emit Notify(9);
    } else {
        emit Notify(9);
        DownloadQSLReport();
    }
}

// Sends the first signed file that has a .tq8 and returns; OnUploadReply calls this again for the
// next. An answer moves the file out of Signed, so each round finds a shorter list until
// Notify(11) reports the end. An entry whose .tq8 is missing is passed over and stays Signed.
bool TLOTWHelper::UploadNextFile()
{
    Cancelled = false;
    for (const QString &key : KeysInState(QStringLiteral("ExportFiles"), LotwState::Signed))
        if (QFileInfo::exists(PathOf(key) + QStringLiteral(".tq8"))) {
            UploadFile(key);
            return true;
        }
    WebStateNow = WebFinished;
    emit Notify(11);
    return true;
}

// False only when another request is running; without a connection the result is true and the file
// stays Signed. The login is done once, and later files go straight to PostUpload while LoggedIn
// holds.
bool TLOTWHelper::UploadFile(const QString &key)
{
    Messages.clear();
    if (WebBusy) {
        ReportWebBusy();
        return false;
    }
    WebBusy = true;
    if (!WebCanStart())
        return true;
    // Set only after the busy check: OnUploadReply books its result on this name, which a refused
    // call must not change.
    UploadedWorkFile = key;
    WebStateNow = WebUpload;
    emit Notify(10);
    if (LoggedIn)
        PostUpload(key);
    else
        StartLogin(key);
    return true;
}

// Logs in and, from the same handler, goes on to the upload. WebBusy stays set across both
// requests, so nothing can slip in between; each failing exit must therefore clear it.
void TLOTWHelper::StartLogin(const QString &key)
{
    QNetworkRequest request(
        QUrl(QStringLiteral("https://") + ServiceHost() + QStringLiteral("/lotwuser/default")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    // The form body is built by hand, so both values need encoding: a raw "&" would end the field
    // and a raw "+" would be read as a space.
    const QByteArray body = "login=" + QUrl::toPercentEncoding(WebUser) +
                            "&password=" + QUrl::toPercentEncoding(m_webPassword) + "&acct_sel=";
    m_reply = m_web->post(request, body);
    connect(m_reply, &QNetworkReply::finished, this, [this, key, reply = m_reply.data()] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            WebBusy = false;
            WebFailed(reply);
            return;
        }
        // Logged in only when the service set its "login" cookie.
        const QString host = reply->url().host();
        const auto cookies = reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
        for (QNetworkCookie cookie : cookies) {
            if (QString::fromLatin1(cookie.name()).compare(QLatin1String("login"), Qt::CaseInsensitive) != 0)
                continue;
            if (!cookie.domain().isEmpty() &&
                !host.endsWith(cookie.domain().mid(cookie.domain().startsWith(QLatin1Char('.')) ? 1 : 0),
                               Qt::CaseInsensitive))
                continue;
            // Bound to the host that answered and to the folder /lotwuser/, under which the upload
            // address lies, so the manager sends the cookie along with PostUpload's request.
            cookie.setPath(QStringLiteral("/lotwuser/"));
            cookie.setDomain(host);
            m_web->cookieJar()->insertCookie(cookie);
            LoggedIn = true;
        }
        // A refused password shows up as a missing cookie, not as a network error. LoggedIn stays
        // false and the file Signed, so the next UploadFile tries the login again.
        if (!LoggedIn) {
            WebBusy = false;
            Messages << Tr("The Password you entered is wrong! ");
            ShowMessageBox(nullptr,
                           {TMsgBox::Critical, QStringLiteral("LoTW"),
                            Tr("The Password you entered is wrong! ") + QStringLiteral("\r\n\r\n") +
                                Tr("Please check your UserID and Password. ") + QStringLiteral("\r\n") +
                                Tr("Try to login via the Web to verify UserID and Password"),
                            TMsgBox::Ok});
            emit Notify(5);
            return;
        }
        PostUpload(key);
    });
}

// Streams the file from disk, so it must stay open until the reply has finished. Ownership forms a
// chain for that: the reply owns the multipart and the multipart owns the file, and the
// deleteLater in OnUploadReply frees all three.
void TLOTWHelper::PostUpload(const QString &key)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    auto *file = new QFile(PathOf(key) + QStringLiteral(".tq8"), multipart);
    if (!file->open(QIODevice::ReadOnly)) {
        // No reply owns the multipart yet, so it is deleted by hand and takes the file object with
        // it.
        delete multipart;
        WebBusy = false;
        Messages << Tr("Upload failed!") << key;
        emit Notify(5);
        return;
    }
    QHttpPart part;
    // Only the bare file name is sent, without the local folder.
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"upfile\"; filename=\"%1\"")
                       .arg(QFileInfo(file->fileName()).fileName()));
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    part.setBodyDevice(file);
    multipart->append(part);
    m_reply = m_web->post(QNetworkRequest(QUrl(QStringLiteral("https://") + ServiceHost() +
                                               QStringLiteral("/lotwuser/upload"))),
                          multipart);
    multipart->setParent(m_reply);
    connect(m_reply, &QNetworkReply::finished, this,
            [this, reply = m_reply.data()] { OnUploadReply(reply); });
}

// Judges the upload by the text of the answer page, since a rejected file can also come back
// without a network error. Both outcomes take the file out of Signed, which keeps UploadNextFile
// from choosing it again.
void TLOTWHelper::OnUploadReply(QNetworkReply *reply)
{
    reply->deleteLater();
    WebBusy = false;
    if (reply->error() != QNetworkReply::NoError) {
        // Without an answer the file stays SIGNED and the chain ends here; a retry would take the same file.
        WebFailed(reply);
        return;
    }
    const QStringList lines = HtmlTextLines(
        reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), false);
    QString last;
    bool queued = false;
    for (const QString &line : lines) {
        // Upper-cased for the comparison. Without a match the loop leaves the page's last line
        // here, and the failure message shows it ahead of the full text.
        last = line.toUpper();
        if (last.contains(QLatin1String("QUEUED FOR PROCESSING"))) {
            queued = true;
            break;
        }
    }
    if (queued) {
        SetState(QStringLiteral("ExportFiles"), UploadedWorkFile, LotwState::Uploaded);
        emit Notify(3);
    } else {
        SetState(QStringLiteral("ExportFiles"), UploadedWorkFile, LotwState::UpFailed);
        Messages << Tr("Upload failed!") << UploadedWorkFile;
        if (!last.isEmpty())
            Messages << last;
        Messages << lines;
        emit Notify(8);
    }
    emit Notify(4);
    // Cancelled has to be tested here, because UploadNextFile resets it. A rejected file does not
    // stop the chain; the next one is still sent.
    if (!Abandoned && !Cancelled)
        UploadNextFile();
}

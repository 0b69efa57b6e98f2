/*
 * Looks up a call with internet services and fills a callbook record from an HTML page, a tagged
 * HamCall reply or the QRZ XML service. Templates state address, method and form field; LookUp
 * runs the first one, and RequestDone can start the second if the first finds nothing. Fetch sends
 * the request, and m_mode routes the reader's events to the parser for the request under way.
 * m_record points to the caller's record only during LookUp and is null otherwise. Helpers encode
 * login values, raise http to https for them and cut them from status texts.
 */
#include "qso/internet_callbook.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/translate.h"
#include "core/outside/http_text_reader.h"
#include "core/outside/internet_status.h"
#include "core/outside/secret_store.h"
#include "country/callsign_analyser.h"
#include "platform/files/whole_file.h"
#include "qso/callbook_xml.h"
#include "qso/hamcall_book.h"
#include "qso/logging.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

const QString kCallbookSection = QStringLiteral("Callbook-CD");

QString setting(const TTNKINI &settings, const QString &key, const QString &def = QString())
{
    return settings.ReadString(kCallbookSection, key, def);
}

QString hamCallHost(const TTNKINI &settings)
{
    return setting(settings, QStringLiteral("HamCallHost"), QStringLiteral("hamcall.net")).trimmed();
}

QString qrzXmlHost(const TTNKINI &settings)
{
    return setting(settings, QStringLiteral("QRZXMLHost"), QStringLiteral("xmldata.qrz.com")).trimmed();
}

// Separators such as "&", ";" and "=" are encoded too, so a value cannot break up the query it is
// put into.
QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

bool isLoginKey(const QString &key)
{
    static const QStringList keys{QStringLiteral("username"), QStringLiteral("password"),
                                  QStringLiteral("user"), QStringLiteral("pass"), QStringLiteral("pw")};
    return keys.contains(key.trimmed().toLower());
}

// The ";"-separated parts of a template, each without its double quotes.
QStringList templateParts(const QString &text)
{
    // Starts with one empty part, so last() is valid and even empty text gives a part. A ";"
    // inside double quotes does not split: "a;b";Get gives a;b and Get.
    QStringList parts{QString()};
    bool quoted = false;
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(';') && !quoted)
            parts.append(QString());
        else
            parts.last() += c;
    }
    return parts;
}

// Every "%s" or "%S" of the URL becomes the call, percent-encoded.
QString withCall(const QString &url, const QString &call)
{
    QString out = url;
    // The letter s is no hex digit, so the pattern cannot hit an encoded byte such as %2B. The
    // encoded call holds no backslash that replace would read as a back reference.
    static const QRegularExpression placeholder(QStringLiteral("%[sS]"));
    return out.replace(placeholder, encoded(call));
}

// A reply as lines; every opening tag starts a line, so that a reply on one line reads the same.
QStringList xmlLines(const QByteArray &reply)
{
    QStringList lines;
    for (const QString &line :
         QString::fromUtf8(reply).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        // Splits in front of an opening tag without consuming it: a Key element followed by a
        // Count element on one line gives two lines, and closing tags stay with their values.
        static const QRegularExpression openTag(QStringLiteral("(?=<[^/])"));
        for (const QString &piece : line.split(openTag, Qt::SkipEmptyParts))
            lines << piece;
    }
    return lines;
}

QString xmlText(QString value)
{
    value.replace(QLatin1String("&lt;"), QLatin1String("<"));
    value.replace(QLatin1String("&gt;"), QLatin1String(">"));
    value.replace(QLatin1String("&quot;"), QLatin1String("\""));
    value.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // The ampersand comes last: "&amp;lt;" must become "&lt;" and must not be decoded a second
    // time.
    return value.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

qint32 toLong(const QString &text)
{
    qint32 v = 0;
    if (StrToLongChecked(text.trimmed(), v))
        return v;
    // A number with a fraction can still be read here and is cut toward zero, so 5.5 gives 5;
    // unreadable text gives 0.
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok ? qint32(d) : 0;
}

// A reader's error text names the URL it asked; the status shows it without login and query.
QString withoutQueries(QString message)
{
    // Drops a login in front of the host and everything from "?" or "#" up to the next white
    // space, so "name:word@host/a?b=1" after a scheme leaves "host/a". The second pattern handles
    // addresses that have a login but no query.
    static const QRegularExpression url(
        QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)([^\\s/?#@]*@)?([^\\s?#]*)[?#]\\S*"));
    message.replace(url, QStringLiteral("\\1\\3"));
    static const QRegularExpression userInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^\\s/?#@]*@"));
    return message.replace(userInfo, QStringLiteral("\\1"));
}

} // namespace

// Gives the address for the status line, without login, query and fragment. Text that QUrl cannot
// take as an address with a host is cleaned by pattern instead.
QString ShownUrl(const QString &url)
{
    const QUrl u(url.trimmed());
    if (!u.isValid() || u.host().isEmpty())
        return withoutQueries(url.trimmed()).section(QLatin1Char('?'), 0, 0);
    return u.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// Percent-encodes the values of login keys only; others, such as a "%S" placeholder for the call,
// stay untouched. A password of "a+b" becomes "a%2Bb". An already encoded value would be encoded
// twice, so it must not be passed here.
QString EncodeLoginValues(const QString &url)
{
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    if (q < 0)
        return url;
    const QString query = url.mid(q + 1);
    const QChar sep = query.contains(QLatin1Char(';')) ? QLatin1Char(';') : QLatin1Char('&');
    QStringList items = query.split(sep);
    for (QString &item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq > 0 && isLoginKey(item.left(eq)))
            item = item.left(eq + 1) + encoded(item.mid(eq + 1));
    }
    return url.left(q + 1) + items.join(sep);
}

// Turns http into https when the address carries a login, either as a login key in the query or as
// user information before an "@". Other addresses are only trimmed.
QString SecureLoginUrl(const QString &url)
{
    QString u = url.trimmed();
    const qsizetype q = u.indexOf(QLatin1Char('?'));
    bool login = false;
    if (q >= 0) {
        const QString query = u.mid(q + 1);
        const QChar sep = query.contains(QLatin1Char(';')) ? QLatin1Char(';') : QLatin1Char('&');
        for (const QString &item : query.split(sep)) {
            const qsizetype eq = item.indexOf(QLatin1Char('='));
            login = login || (eq > 0 && isLoginKey(item.left(eq)));
        }
    }
    const qsizetype scheme = u.indexOf(QLatin1String("://"));
    const qsizetype at = u.indexOf(QLatin1Char('@'));
    if (scheme > 0 && at > scheme && (q < 0 || at < q))
        login = true;
    if (login && u.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        u = QStringLiteral("https://") + u.mid(7);
    return u;
}

QString CallbookPassword(TTNKINI &settings)
{
    return SecretStore().ReadMigrated(settings, kCallbookSection, QStringLiteral("HAMCALL_PW"));
}

void SetCallbookPassword(TTNKINI &settings, const QString &password)
{
    // The settings entry goes only once the store has taken the password; after a failed write the
    // entry remains.
    if (SecretStore().Write(TSecretStore::KeyOf(kCallbookSection, QStringLiteral("HAMCALL_PW")), password))
        settings.DeleteKey(kCallbookSection, QStringLiteral("HAMCALL_PW"));
}

QString QRZTemplate(TTNKINI &settings)
{
    return SecretStore().ReadMigrated(settings, kCallbookSection, QStringLiteral("QRZURL"));
}

// A template can contain a login, so it is kept in the store like the password, with the same
// order of writing and deleting.
void SetQRZTemplate(TTNKINI &settings, const QString &templ)
{
    if (SecretStore().Write(TSecretStore::KeyOf(kCallbookSection, QStringLiteral("QRZURL")), templ))
        settings.DeleteKey(kCallbookSection, QStringLiteral("QRZURL"));
}

// ---------------------------------------------------------------------------

TInternetCallBook::TInternetCallBook(TTNKINI &settings, const TProgramValues &values)
    : m_reader(std::make_unique<THttpTextReader>(settings, values)), m_settings(settings)
{
    CallbookFillMask() = settings.ReadInteger(QStringLiteral("QSL_Manager"), QStringLiteral("QSOFields"), 0);
    // fixed handlers that follow the request kind, so that no handler is replaced while it runs
    m_reader->OnLinesReady = [this](THttpTextReader *) {
        switch (m_mode) {
        case Mode::Page:
            LinesReady();
            break;
        case Mode::SessionKey:
            SessionKeyLines();
            break;
        case Mode::CallData:
            CallDataLines();
            break;
        }
    };
    m_reader->OnRequestDone = [this](THttpTextReader *) {
        switch (m_mode) {
        case Mode::Page:
            RequestDone();
            break;
        // FetchXML goes on by itself after the key request, so the look-up must not be ended here.
        case Mode::SessionKey:
            break;
        case Mode::CallData:
            CallDataDone();
            break;
        }
    };
    m_reader->OnError = [this](THttpTextReader *, const QString &message) {
        RequestError(message);
        return true;
    };
    // the reader takes the proxy of [Internet] itself
    FirstService = setting(settings, QStringLiteral("FirstInternetCB"), QStringLiteral("HAMCALL"));
    m_userName = setting(settings, QStringLiteral("HAMCALL_UserName"));
    m_password = CallbookPassword(settings);
    MakeTemplates();
    Ready = true;
}

TInternetCallBook::~TInternetCallBook() = default;

// Builds the HamCall template when both user name and password are known, and sets the order of
// the services: HamCall comes first if it is the chosen one and has a template, otherwise QRZ
// does.
void TInternetCallBook::MakeTemplates()
{
    QString hamCall;
    if (!m_userName.isEmpty() && !m_password.isEmpty())
        hamCall = QStringLiteral("Buck=https://") + hamCallHost(m_settings) +
                  QStringLiteral("/call?username=") + encoded(m_userName) + QStringLiteral("&password=") +
                  encoded(m_password) + QStringLiteral("&rawlookup=1&callsign=%S&program=Tarnwick;Get");
    m_hamCallTemplate = hamCall;
    TCallBookState &state = CallBookState();
    const QString qrz = QRZTemplate(m_settings);
    if (FirstService.str() != QLatin1String("HAMCALL") || hamCall.isEmpty()) {
        state.InternetTemplate1 = qrz;
        state.InternetTemplate2 = hamCall;
    } else {
        state.InternetTemplate1 = hamCall;
        state.InternetTemplate2 = qrz;
    }
}

void TInternetCallBook::StopLookUp()
{
    // Set before the disconnect, so that a RequestDone caused by it does not start the second
    // template.
    m_stopped = true;
    m_reader->Disconnect();
}

void TInternetCallBook::ReportStatus()
{
    if (m_record)
        m_record->FireStatus(this);
}

// Runs the whole look-up before it returns: the request, its events and, if needed, the second
// service. The base call is asked for if the analyser finds one, else the call as given. The
// result is the record's Found. Without a connection, the record's Call carries the message.
bool TInternetCallBook::LookUp(const QString &call, TCDCallData &record)
{
    m_stopped = false;
    m_record = &record;
    if (!StartInternetStatusCheck()) {
        record.Call = TranslateText(QStringLiteral("Not Connected"));
        m_record = nullptr;
        record.FireFieldsAvailable();
        return false;
    }
    if (call.isEmpty()) {
        m_record = nullptr;
        return false;
    }
    LogKey().SetCall(call);
    QString key = LogKey().BaseCall;
    if (key.isEmpty())
        key = call;
    m_queriedCall = key;
    record.Found = true;
    m_secondTried = false;
    Fetch(CallBookState().InternetTemplate1, m_queriedCall);
    // every event of the look-up has run; the record is the caller's again
    m_record = nullptr;
    return record.Found;
}

// Starts the request that a template describes: a name, "=", the address, then method, form field
// and table switch, separated by ";". In "QRZ=address;Post;callsign;T" the method is Post, the
// call is sent as the field callsign, and tables are on. The name before "=" later selects the
// parser.
void TInternetCallBook::Fetch(const QString &templ, const QString &call)
{
    m_failed = false;
    m_mode = Mode::Page;
    m_reader->ParseHtml = true;
    if (templ.toUpper().contains(qrzXmlHost(m_settings).toUpper() + QStringLiteral("/XML"))) {
        FetchXML(templ, call);
        return;
    }
    const qsizetype cut = templ.indexOf(QRegularExpression(QStringLiteral("[=;]")));
    TemplateName = (cut < 0 ? templ : templ.left(cut)).trimmed();
    // A template without "=" has a name but no address, and so ends in RequestDone below.
    const qsizetype eq = templ.indexOf(QLatin1Char('='));
    const QStringList parts = templateParts(eq < 0 ? QString() : templ.mid(eq + 1));
    // our HamCall template is encoded already; a typed one carries its login as plain text
    const QString typed = parts.value(0).trimmed();
    const QString url = SecureLoginUrl(templ == m_hamCallTemplate ? typed : EncodeLoginValues(typed));
    const QString method = parts.value(1).trimmed().toLower();
    const QString field = parts.value(2).trimmed();
    m_reader->SetTablesEnabled(parts.value(3).trimmed() == QLatin1String("T"));
    TCDCallData &record = *m_record;
    record.StatusText = TranslateText(QStringLiteral("Searching in URL")) + QStringLiteral(": ");

    if (method == QLatin1String("get") && !url.isEmpty()) {
        const QString target = withCall(url, call);
        record.StatusText = record.StatusText.str() + ShownUrl(target);
        ReportStatus();
        if (record.Interactive)
            m_reader->GetMarked(target);
        else
            m_reader->Get(target);
    } else if (method == QLatin1String("post") && !url.isEmpty()) {
        record.StatusText = record.StatusText.str() + ShownUrl(url);
        ReportStatus();
        const QString body = field + QLatin1Char('=') + encoded(call);
        if (record.Interactive)
            m_reader->PostMarked(url, body);
        else
            m_reader->Post(url, body);
    } else if (method == QLatin1String("file") && !url.isEmpty()) {
        m_reader->LoadFromFile(url);
        RequestDone();
    } else {
        // nothing to ask: ends like a request that found nothing, so the fallback still runs
        RequestDone();
    }
}

void TInternetCallBook::LinesReady()
{
    if (!m_record)
        return;
    m_record->Found = true;
    // The template name decides how the lines are read, and its letter case matters. Under another
    // name nothing is parsed: the emptied Call counts as no result in RequestDone, and
    // m_secondTried keeps it from trying the second template.
    if (TemplateName.str() == QLatin1String("QRZ")) {
        // The page as it was read, for finding out why a page was not understood.
        const QString debugFile = ProgramDir() + QStringLiteral("Debughelp.txt");
        QString error;
        if (!tnk::files::WriteFileWhole(
                debugFile, (m_reader->Lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), &error))
            qCWarning(lcQso) << "page not written to" << debugFile << error;
        ParseQRZPage(m_reader->Lines, *m_record);
    } else if (TemplateName.str() == QLatin1String("Buck")) {
        ParseHamCallReply();
    } else {
        m_record->Call.clear();
        m_secondTried = true;
    }
}

// Decides how the look-up goes on after a request. A Call that is not blank is a hit, unless the
// first name reads "SORRY". Otherwise the second template is fetched once. If it is empty or
// already tried, or the look-up was stopped or failed, the record is cleared and reported.
void TInternetCallBook::RequestDone()
{
    if (!m_record)
        return;
    TCDCallData &record = *m_record;
    if (!record.Call.str().trimmed().isEmpty() &&
        record.FirstName.str().trimmed().toUpper() != QLatin1String("SORRY")) {
        record.Found = true;
        record.FireFieldsAvailable();
        record.FireStatus(nullptr);
        return;
    }
    record.Found = false;
    const QString fallback = CallBookState().InternetTemplate2;
    if (fallback.isEmpty() || m_secondTried || m_stopped || m_failed) {
        record.Clear();
        record.FireFieldsAvailable();
        record.FireStatus(nullptr);
        return;
    }
    // Set before Fetch, which can call RequestDone again before it returns; without it the two
    // could call each other endlessly.
    m_secondTried = true;
    Fetch(fallback, m_queriedCall);
}

void TInternetCallBook::RequestError(const QString &message)
{
    // Makes RequestDone end the look-up instead of trying the second template.
    m_failed = true;
    if (!m_record)
        return;
    m_record->StatusText = withoutQueries(message) + QLatin1Char(' ') +
                           TranslateText(QStringLiteral("Error Code:")) + QLatin1Char(' ') +
                           QString::number(m_reader->LastError);
    ReportStatus();
}

void TInternetCallBook::ParseHamCallReply()
{
    const QByteArray &reply = m_reader->Response;
    if (reply.contains("ERROR")) {
        TMessageBoxRequest box;
        box.icon = TMsgBox::Critical;
        box.text = TranslateText(QStringLiteral("HamCall Access failed. Access is disabled")) +
                   QStringLiteral("! \r\n") + TranslateText(QStringLiteral("Error Message:")) +
                   QStringLiteral("\r\n") + QString::fromLatin1(reply.left(1001));
        box.buttons = TMsgBox::Ok;
        ShowMessageBox(nullptr, box);
        // until the book is made again; the store keeps the login
        m_userName.clear();
        m_password.clear();
        // With the login gone, the HamCall template becomes empty and QRZ becomes the first
        // service for later look-ups.
        MakeTemplates();
        return;
    }
    ParseHamCallRecord(reply, *m_record);
    m_record->SourceName = QStringLiteral("HamCall Internet");
}

// ---------------------------------------------------------------------------
// The XML service

void TInternetCallBook::FetchXML(const QString &templ, const QString &call)
{
    // Found stays false unless a reply sets it. The session key is held between look-ups, so it is
    // requested only when there is none. The second test relies on GetMarked having handled the
    // reply by the time it returns.
    m_record->Found = false;
    if (m_sessionKey.isEmpty())
        RequestSessionKey(templ);
    if (!m_sessionKey.isEmpty())
        RequestCallData(templ, call);
}

void TInternetCallBook::RequestSessionKey(const QString &templ)
{
    m_record->StatusText = QStringLiteral("Getting session key");
    ReportStatus();
    // The mode must stand before the request, as the reply is handled during GetMarked; it returns
    // to Page afterwards.
    m_mode = Mode::SessionKey;
    m_reader->ParseHtml = false;
    QString url = EncodeLoginValues(templ.trimmed());
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        url = QStringLiteral("https://") + url.mid(7);
    m_reader->GetMarked(url);
    m_mode = Mode::Page;
    m_reader->ParseHtml = true;
}

void TInternetCallBook::SessionKeyLines()
{
    QString text;
    switch (ReadXMLSessionKey(m_reader->Response, m_sessionKey, text)) {
    case TSessionKeyReply::Key:
        break;
    case TSessionKeyReply::Status:
        m_record->StatusText = text;
        ReportStatus();
        break;
    case TSessionKeyReply::Unexpected:
        m_reader->ReportError(0, text);
        break;
    }
}

// The first error, message or key in the reply decides. Tags unknown to the decoder come as
// xmlNone and are passed over, while a known tag that does not belong here is reported as
// unexpected.
TSessionKeyReply ReadXMLSessionKey(const QByteArray &reply, QString &sessionKey, QString &text)
{
    for (const QString &line : xmlLines(reply)) {
        const auto [element, value] = TXMLDecoder::NextElement(line);
        switch (element) {
        case TXMLElement::xmlError:
            text = QStringLiteral("ERROR when getting session key: ") + xmlText(value);
            return TSessionKeyReply::Status;
        case TXMLElement::xmlKey:
            sessionKey = xmlText(value);
            return TSessionKeyReply::Key;
        case TXMLElement::xmlMessage:
            text = QStringLiteral("MESSAGE when getting session key: ") + xmlText(value);
            return TSessionKeyReply::Status;
        case TXMLElement::xmlCount:
        case TXMLElement::xmlGMTime:
        case TXMLElement::xmlNone:
        case TXMLElement::xmlSession:
        case TXMLElement::xmlSubExp:
            break;
        default:
            text = QStringLiteral("unexpected element <") + TXMLDecoder::TagOf(element) +
                   QStringLiteral("> in the session key reply");
            return TSessionKeyReply::Unexpected;
        }
    }
    // A reply without any of these leaves sessionKey unchanged; FetchXML sees by the empty key
    // that it cannot go on.
    return TSessionKeyReply::Key;
}

void TInternetCallBook::RequestCallData(const QString &templ, const QString &call)
{
    m_record->StatusText = (QStringLiteral("Getting call ") + call).left(33);
    ReportStatus();
    m_mode = Mode::CallData;
    m_reader->ParseHtml = false;
    // ReadXMLCallData does not take the call from the reply, and RequestDone needs a Call for a
    // hit; CallDataDone clears it again if nothing was found.
    m_record->Call = call;
    // Only the part up to "?" is taken from the template; the session key replaces the login in
    // the query.
    const qsizetype q = templ.indexOf(QLatin1Char('?'));
    QString url = q < 0 ? QString() : templ.left(q + 1).trimmed();
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        url = QStringLiteral("https://") + url.mid(7);
    m_reader->GetMarked(url + QStringLiteral("s=") + encoded(m_sessionKey) + QStringLiteral(";callsign=") +
                        encoded(call));
    m_mode = Mode::Page;
    m_reader->ParseHtml = true;
}

void TInternetCallBook::CallDataLines()
{
    const QString status = ReadXMLCallData(m_reader->Response, *m_record, m_sessionKey);
    if (!status.isEmpty()) {
        m_record->StatusText = status;
        ReportStatus();
    }
}

// Fills the record element by element and returns a status text, empty if there is none. Only a
// first name marks the record as found. An error or message ends the reading at once; fields
// stored before it stay.
QString ReadXMLCallData(const QByteArray &reply, TCDCallData &r, QString &sessionKey)
{
    for (const QString &line : xmlLines(reply)) {
        const auto [element, raw] = TXMLDecoder::NextElement(line);
        const QString value = xmlText(raw);
        switch (element) {
        case TXMLElement::xmlAddr1:
            r.AddressLine1 = value;
            break;
        case TXMLElement::xmlAddr2:
            r.AddressLine2 = value;
            break;
        case TXMLElement::xmlAreaCode:
            r.AreaCode = value;
            break;
        case TXMLElement::xmlBorn:
            r.BirthDate = value;
            break;
        case TXMLElement::xmlClass:
            r.LicenceClass = value;
            break;
        case TXMLElement::xmlCounty:
            r.County = value;
            break;
        case TXMLElement::xmlCountry:
            r.Country = value;
            break;
        case TXMLElement::xmlEfdate:
            r.LicenceDate = value;
            break;
        case TXMLElement::xmlFName:
            r.FirstName = value;
            r.Found = true;
            break;
        case TXMLElement::xmlGMTOffset:
            r.TimeZone = toLong(value);
            break;
        case TXMLElement::xmlGrid:
            r.Locator = value;
            break;
        case TXMLElement::xmlLand:
            r.Dxcc = value;
            break;
        case TXMLElement::xmlLat:
            r.Latitude = value.trimmed().toDouble();
            break;
        case TXMLElement::xmlLon:
            r.Longitude = value.trimmed().toDouble();
            break;
        case TXMLElement::xmlName:
            r.FamilyName = value;
            break;
        case TXMLElement::xmlState:
            r.State = value;
            break;
        case TXMLElement::xmlZip:
            r.Zip = value;
            break;
        case TXMLElement::xmlError:
            return QStringLiteral("ERROR when getting call data: ") + value;
        case TXMLElement::xmlMessage:
            return QStringLiteral("MESSAGE when getting call data: ") + value;
        // A key in this reply replaces the held one for the next request. Reading ends here, so
        // later elements are not looked at.
        case TXMLElement::xmlKey:
            sessionKey = value;
            return QString();
        default:
            break;
        }
    }
    return QString();
}

// Completes a found record with address and city, or clears the Call that RequestCallData had set,
// so that RequestDone counts it as no result and can try the second template.
void TInternetCallBook::CallDataDone()
{
    TCDCallData &r = *m_record;
    r.SourceName = QStringLiteral("QRZ subscription");
    if (r.Found) {
        QString a = r.FirstName.str() + QLatin1Char(' ') + r.FamilyName.str();
        if (!r.AddressLine1.isEmpty())
            a += QStringLiteral(", ") + r.AddressLine1.str();
        if (!r.AddressLine2.isEmpty())
            a += QStringLiteral(", ") + r.AddressLine2.str();
        r.Address = a;
        QString city = r.AddressLine2;
        // The city is the second address line without digits, commas and hyphens: "10115 Berlin"
        // gives "Berlin".
        static const QRegularExpression drop(QStringLiteral("[,\\-0-9]"));
        r.City = city.remove(drop).trimmed();
    } else {
        r.Call.clear();
    }
    m_mode = Mode::Page;
    RequestDone();
}

// ---------------------------------------------------------------------------
// The QRZ web page

void ParseQRZPage(const QStringList &lines, TCDCallData &r)
{
    // The value of a line is the text after its first "=", or the whole line. Index 0 counts as no
    // line: a label that is not found gives -1, and the line after it would then be 0.
    const auto valueAt = [&lines](qsizetype i) -> QString {
        if (i <= 0 || i >= lines.size())
            return QString();
        const QString &line = lines.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        return eq < 0 ? line : line.mid(eq + 1);
    };
    const auto findLine = [&lines](const QString &text) -> qsizetype {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines.at(i).contains(text, Qt::CaseInsensitive))
                return i;
        return -1;
    };
    r.SourceName = QStringLiteral("QRZ Internet");
    if (findLine(QStringLiteral("PRODUCED NO RESULTS")) >= 0) {
        r.Call.clear();
        return;
    }
    const qsizetype k = findLine(QStringLiteral("KEEP US ON"));
    const qsizetype j = findLine(QStringLiteral("look"));
    r.Dxcc = valueAt(k + 1);
    r.Call = valueAt(k + 2);
    r.NameLine = valueAt(k + 3);
    TShortText<50> *addressLines[] = {&r.AddressLine1, &r.AddressLine2, &r.AddressLine3, &r.AddressLine4,
                                      &r.AddressLine5};
    for (int n = 0; n < 5; ++n)
        if (k + 4 + n < j)
            *addressLines[n] = valueAt(k + 4 + n);
    r.Country = valueAt(j - 1);

    // The value stands in the line after its label. If the page has none, the coordinate stays
    // unchanged.
    const QString lat = valueAt(findLine(QStringLiteral("lati")) + 1);
    if (!lat.isEmpty())
        r.Latitude = lat.trimmed().toDouble();
    const QString lon = valueAt(findLine(QStringLiteral("longi")) + 1);
    if (!lon.isEmpty())
        r.Longitude = lon.trimmed().toDouble();

    r.Locator = valueAt(findLine(QStringLiteral("Grid ")) + 1);
    r.LicenceClass = valueAt(findLine(QStringLiteral("Class")) + 1);
    r.BirthDate = valueAt(findLine(QStringLiteral("Born")) + 1);
    r.County = valueAt(findLine(QStringLiteral("County")) + 1);
    // Only the first word of the line after the label counts, so "-5 hours" gives -5.
    const qsizetype gmt = findLine(QStringLiteral("GMT"));
    if (gmt > 0)
        r.TimeZone = toLong(valueAt(gmt + 1).trimmed().section(QLatin1Char(' '), 0, 0));

    const QString line2 = r.AddressLine2;
    const QStringList words = line2.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Outside the USA the second address line is read as zip and city, as in "10115 Berlin". For
    // the USA it is city, state and zip, as in "Springfield, IL 62701".
    if (r.Country.str() != QLatin1String("USA")) {
        r.Zip = words.value(0).trimmed();
        r.City = words.value(1).remove(QLatin1Char(' ')).remove(QLatin1Char(','));
    } else {
        const qsizetype comma = line2.indexOf(QLatin1Char(','));
        r.City = line2.section(QLatin1Char(','), 0, 0).trimmed();
        const QString rest = (comma < 0 ? line2 : line2.mid(comma + 1)).trimmed();
        const QStringList stateZip = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        r.State = stateZip.value(0);
        r.Zip = stateZip.value(1);
    }

    // Joins name, street and second address line with commas, without one in front when the name
    // is empty.
    QString a = r.NameLine;
    if (!a.isEmpty())
        a += QStringLiteral(", ");
    a += r.AddressLine1.str();
    if (!a.isEmpty())
        a += QStringLiteral(", ");
    a += r.AddressLine2.str();
    r.Address = a;
    // Two words are first and family name; with three or more, the second is the middle name and
    // the third the family name.
    const QStringList names = r.NameLine.str().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    r.FirstName = names.value(0);
    if (names.size() >= 3) {
        r.MiddleName = names.value(1);
        r.FamilyName = names.value(2);
    } else {
        r.FamilyName = names.value(1);
    }
    r.StreetAddress = r.AddressLine1.str();
}

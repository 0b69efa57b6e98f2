#pragma once

// The internet callbook: a first and a fallback URL template, each naming one of three services: the
// HamCall raw look-up ("Buck", a HamCall record), a QRZ web page ("QRZ", text lines picked by
// position) or the QRZ XML service (a session key once, then the call data). Logins live in the
// secret store, go only over HTTPS and are never shown: a status shows host and path alone.

#include "qso/callbook.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

class THttpTextReader;
class TTNKINI;
struct TProgramValues;

class TInternetCallBook : public TCDCallBook {
public:
    // Reads its services, hosts and the fill mask from the settings, which outlive it, as do the
    // program values; a login still in the settings file moves to the secret store.
    TInternetCallBook(TTNKINI &settings, const TProgramValues &values);
    ~TInternetCallBook() override;

    bool LookUp(const QString &call, TCDCallData &record) override;
    bool CheckReady() override { return true; }
    bool IsOfType(const QString &) const override { return true; }
    void StopLookUp() override;

    // The HamCall template (with the account) and [Callbook-CD] QRZURL, in the configured order.
    void MakeTemplates();

    THttpTextReader &Reader() { return *m_reader; }
    bool HasSessionKey() const { return !m_sessionKey.isEmpty(); }

    TShortText<20> FirstService;
    TShortText<20> TemplateName;

private:
    enum class Mode { Page, SessionKey, CallData };

    void Fetch(const QString &templ, const QString &call);
    void LinesReady();
    void RequestDone();
    void RequestError(const QString &message);
    void ParseHamCallReply();
    void FetchXML(const QString &templ, const QString &call);
    void RequestSessionKey(const QString &templ);
    void RequestCallData(const QString &templ, const QString &call);
    void SessionKeyLines();
    void CallDataLines();
    void CallDataDone();
    void ReportStatus();

    std::unique_ptr<THttpTextReader> m_reader;
    Mode m_mode = Mode::Page;
    TShortText<20> m_queriedCall;
    bool m_secondTried = false;
    bool m_stopped = false;
    bool m_failed = false;
    TCDCallData *m_record = nullptr;
    TTNKINI &m_settings;
    QString m_userName;
    QString m_password;
    QString m_sessionKey;
    QString m_hamCallTemplate;
};

// The QRZ web page's lines, picked by position, into the record.
void ParseQRZPage(const QStringList &lines, TCDCallData &record);

// The QRZ XML replies. The call data fill the record (a key in the reply replaces sessionKey); the
// answer is a status text for an Error or Message element, else empty.
QString ReadXMLCallData(const QByteArray &reply, TCDCallData &record, QString &sessionKey);
enum class TSessionKeyReply { Key, Status, Unexpected };
// Key: sessionKey set when the reply held one. Status, Unexpected: text says why there is none.
TSessionKeyReply ReadXMLSessionKey(const QByteArray &reply, QString &sessionKey, QString &text);

// A URL as a status may show it: scheme, host, port and path; no login, query or fragment.
QString ShownUrl(const QString &url);
// "http" becomes "https" when the URL carries a login (user info, or a user or password query item).
QString SecureLoginUrl(const QString &url);
// The values of the login query items of a URL typed by the operator, percent-encoded.
QString EncodeLoginValues(const QString &url);

// The HamCall password and the QRZ template (which may carry a login), kept in the secret store; a
// value still in the settings file moves there when read.
QString CallbookPassword(TTNKINI &settings);
void SetCallbookPassword(TTNKINI &settings, const QString &password);
QString QRZTemplate(TTNKINI &settings);
void SetQRZTemplate(TTNKINI &settings, const QString &templ);

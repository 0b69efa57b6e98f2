#pragma once

// Readers of two web services: the spot page, polled on a timer, whose new spots go to the spot list,
// and the solar-data bulletin, read on request for the solar flux. Both hosts are settings.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class THttpTextReader;
struct TProgramValues;
class TTNKINI;
class QNetworkAccessManager;
class QNetworkReply;

class TInternetDXSpot : public QObject {
    Q_OBJECT
public:
    // Keeps the settings for its polls: it is to be freed before they are.
    TInternetDXSpot(const TTNKINI &ini, const TProgramValues &values, QObject *parent = nullptr);
    ~TInternetDXSpot() override;

    // [Internet] "DXSpotHost" (default www.dxsummit.fi) with the page's path.
    static QString SpotPageURL(const TTNKINI &ini);
    // Keeps the text up to the blank before the last word that holds a digit; "" without a digit.
    static QString ShortenPageLine(const QString &piece);

    void RestartPollTimer();
    // One poll; returns at once, the answer is handled when it arrives.
    void Poll();
    void ProcessPage(const QStringList &textLines);
    void OnError(int code, const QString &text);
    int PollTimer() const { return m_timer; }

    bool Fetching = false;
    bool Processing = false;
    bool Paused = false;
    QString LastLine;
    QStringList PageLines;
    int ErrorCode = 0;
    QString ErrorText;

private:
    void onFinished(QNetworkReply *reply);

    const TTNKINI &m_ini;
    std::unique_ptr<THttpTextReader> m_reader;
    std::unique_ptr<QNetworkAccessManager> m_http;
    QPointer<QNetworkReply> m_reply;
    int m_timer = -1;
};

// The reader, nullptr when none runs.
TInternetDXSpot *InternetDXSpot();
// Creates the reader when wanted (force or [Packet] "Internet") and none exists: true. Otherwise an
// existing reader is paused or resumed: false.
bool StartInternetDXSpots(const TTNKINI &ini, const TProgramValues &values, bool force);
void FreeInternetDXSpot();

class TInternetWWV : public QObject {
    Q_OBJECT
public:
    TInternetWWV(const TTNKINI &ini, const TProgramValues &values, QObject *parent = nullptr);
    ~TInternetWWV() override;
    // [Internet] "WWVHost" (default www.swpc.noaa.gov) with the bulletin's path.
    static QString BulletinURL(const TTNKINI &ini);
    // The solar flux of the bulletin; 0 when none was read.
    double GetSolarFlux();
    // The number after the first "Solar flux" that a number follows on its line; 0 when none.
    static double SolarFluxOf(const QString &bulletin);

    bool Busy = false;
    int ErrorCode = 0;
    QString ErrorText;

private:
    const TTNKINI &m_ini;
    std::unique_ptr<THttpTextReader> m_reader;
};

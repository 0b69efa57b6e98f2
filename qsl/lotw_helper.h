#pragma once

// The LoTW synchronisation: exports the QSOs not yet uploaded, station location by station location,
// into ADIF work files; has them signed by TrustedQSL's library into gzip files; uploads those and
// downloads the service's reports; applies the reports to the log and marks uploaded QSOs. Every work
// file lives in the LOTW folder of the program folder and carries a state in that folder's
// TNK_LOTW.INI, keyed by its name without extension, so that each step takes exactly the files the step
// before finished, across runs. Progress goes to the operations window as numbered notifications.
//
// Passwords (web login, certificate pass phrases) live in the key store, never in TNK_LOTW.INI; clear
// values an older file holds move there on first read.

#include "qsl/lotw_records.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
struct TProgramValues;
class TTNKINI;
class TZDQ_ADOConnection;

class TLOTWHelper : public QObject {
    Q_OBJECT
public:
    enum WebState { WebIdle, WebReportDownload, WebUpload, WebFinished };
    enum ReportKind { QSOReport, QSLReport };

    // Works on the log, reads the main settings (the library's path, the service's host, the proxy)
    // and the program values (the date format of the export's selection), and keeps its files in
    // `folder` (the program folder's LOTW folder when empty). Library loaded tells whether the
    // library answered; without it nothing else is set up.
    TLOTWHelper(TZDQ_ADOConnection &log, TTNKINI &settings, const TProgramValues &values,
                const QString &folder = QString());
    ~TLOTWHelper() override;

    bool LibraryLoaded = false;
    // Why the helper cannot work (library, folder); empty when it can.
    QString SetupError;
    QString WorkFolder() const { return m_folder; }
    TTNKINI &Ini() const { return *m_ini; }

    // ---- reference data of the library ------------------------------------------------------
    QStringList LotwModes, LotwBands, LotwPropModes, LotwSatellites; // sorted; satellites NAME=description
    QHash<QString, TLotwBandRec> BandRecs;                           // by band name
    QStringList StationNames, StationCalls;                          // names; NAME=CALL lines
    void LoadReferenceData();

    // ---- the steps --------------------------------------------------------------------------
    // 0 fine, 1 warnings, 2 errors; the texts in Messages.
    int CheckStations();
    bool ExportQSOs(const QString &stationList);
    // Adds to Messages: the export step clears them once for all its stations.
    bool ExportStation(const QString &station, const QString &workFile = QString());
    bool SignExportFiles();
    bool ImportReports();
    bool UpdateSendStatus();
    bool DownloadReports();
    bool DownloadQSOReport() { return DownloadReport(QSOReport); }
    bool DownloadQSLReport() { return DownloadReport(QSLReport); }
    bool UploadNextFile();
    void Cancel();

    // ---- work files -------------------------------------------------------------------------
    // A free name from the base and today's date; the key (file name without extension).
    QString NewWorkFileName(const QString &base) const;
    QString PathOf(const QString &key) const;
    // The key of a chosen file: its path without quotes and without the name's first "." and what
    // follows; a file of the work folder is known by its name alone, any other by its whole path.
    QString KeyOfFile(const QString &fileName) const;
    // Keys of a section ("ExportFiles", "ImportFiles") in the given state, in file order, whose ".adi"
    // file exists.
    QStringList KeysInState(const QString &section, const QString &state) const;
    void SetState(const QString &section, const QString &key, const QString &state);
    QString StateOf(const QString &section, const QString &key) const;
    // Deletes the files and keys of finished work (completed uploads, imported reports).
    void EraseProcessedFiles();
    // The station text and record count of an export work file; false when it cannot be read.
    bool ReadExportFileInfo(const QString &file, QString &station, int &total) const;

    // ---- since dates --------------------------------------------------------------------------
    QString ReadQSORXSince() const;
    void WriteQSORXSince(const QString &text);
    QString ReadQSLSince() const;
    void WriteQSLSince(const QString &text);
    QDateTime QSORXSinceDate() const { return SinceTextToDate(ReadQSORXSince()); }
    QDateTime QSLSinceDate() const { return SinceTextToDate(ReadQSLSince()); }
    void SetQSORXSinceDate(const QDateTime &date);
    void SetQSLSinceDate(const QDateTime &date);

    // ---- name mapping -------------------------------------------------------------------------
    // The LoTW name of a value of BAND, MODE, PROP_MODE or SAT_NAME (others unchanged).
    QString MapToLOTW(const QString &field, const QString &value);
    qint32 LOTWBandToBandID(const QString &name);
    qint32 LOTWModeToModeID(const QString &name);
    // log name -> LoTW name, read reversed from the settings at creation
    QMap<QString, QString> BandMap, ModeMap;

    // ---- signing ------------------------------------------------------------------------------
    // CALL or CALL=from,to (ISO dates) of each certificate with a private key.
    QStringList ListCertificates(bool withDates);
    bool SignFile(const QString &station, const QString &key);
    QString GetCertificatePassword(const QString &call);
    // The identification that heads a signed file.
    static QString ProgramIdent();

    // ---- passwords and web login --------------------------------------------------------------
    void LoadWebLogin();
    void SaveWebLogin(const QString &user, const QString &password);
    QString CertificatePassword(const QString &call) const;
    // An empty password removes the stored one.
    void SetCertificatePassword(const QString &call, const QString &password);
    // Removes the stored passwords of every call sign but these (certificates no longer there).
    void KeepCertificatePasswordsOf(const QStringList &calls);
    // The service's host (main settings [LOTW] Host, "lotw.arrl.org" by default); host:port allowed.
    QString ServiceHost() const;
    // The account page, without the login (the browser asks for it).
    QString AccountPageUrl() const;
    QString WebUser;
    bool HasWebPassword() const { return !m_webPassword.isEmpty(); }

    // ---- state the window reads and sets -----------------------------------------------------
    QStringList Messages;
    QStringList Selection; // BandList=, FromDate=, ToDate= (ISO dates)
    bool LocalTime = false;
    bool GetQSOs = true, GetQSLs = true;
    int Total = 0, Current = 0;
    QString CurrentWorkFile, UploadedWorkFile;
    bool Cancelled = false;
    WebState WebStateNow = WebIdle;
    bool WebBusy = false;
    bool LoggedIn = false;
    ReportKind Report = QSOReport;
    int ReportRecords = 0;
    bool Abandoned = false;
    bool SetRecordCount(int n);

signals:
    // 1 count, 2 file started, 3 file done, 4 step done, 5 web error, 6 web busy, 7 nothing to export,
    // 8 upload refused, 9 report fetched, 10 request started, 11 uploads done, 12 export done.
    void Notify(int code);

private:
    bool DownloadReport(ReportKind kind);
    bool UploadFile(const QString &key);
    void StartLogin(const QString &key);
    void PostUpload(const QString &key);
    bool WebCanStart();
    void ReportWebBusy();
    void OnReportReply(QNetworkReply *reply);
    void OnUploadReply(QNetworkReply *reply);
    void WebFailed(QNetworkReply *reply);
    QString PrepareSelection();
    void MigratePasswords();
    QString Ask(int kind, const QString &value, const QStringList &offered, const QString &note = QString());
    QString IniMapEntry(const QString &section, const QString &key) const;
    bool BeginSigning(void *cert, QByteArray &call);

    TZDQ_ADOConnection &m_log;
    TTNKINI &m_settings;
    const TProgramValues &m_values;
    QString m_folder;
    std::unique_ptr<TTNKINI> m_ini;
    std::unique_ptr<QNetworkAccessManager> m_web;
    QPointer<QNetworkReply> m_reply;
    QString m_webPassword;
    QString m_condition; // the selection's SQL condition of the export step
    bool m_selectionFailed = false;
    bool m_passwordRetry = false;
    // kind=NAME of the names the operator left unmapped: not asked again while the helper lives.
    QSet<QString> m_unanswered;
    bool m_uploadFailedNoAnswer = false;
};

// The one helper of the process, made on first use on the log database, the main settings and the
// program values; an
// abandoned one is left to its request and replaced.
TLOTWHelper &GetLOTWHelper(TZDQ_ADOConnection &log, TTNKINI &settings, const TProgramValues &values);
// The helper made before; only while LOTWHelperExists() (throws std::logic_error otherwise).
TLOTWHelper &GetLOTWHelper();
bool LOTWHelperExists();
void FreeLOTWHelper();

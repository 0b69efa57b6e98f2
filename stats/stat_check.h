#pragma once

// The statistic check: holds the values of one QSO, spot or logged QSO and tells, statistic by
// statistic, whether that QSO counts and what its key is, without reading the log. A one-condition
// check is decided in memory; any other runs over the checker's own STCHECK row. It is also every
// caller's cursor into the definition list.

#include "stats/stat_definitions.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <bitset>

// The STCHECK row numbers in use (1 to 255), shared by every checker of the process.
class TZDQ_ADOConnection;

class TSTCheckRows {
public:
    static constexpr int kRows = 255;
    // The lowest free row number, now taken; 0 when all are taken.
    int Take();
    void Give(int row);

private:
    std::bitset<kRows + 1> m_taken;
};
TSTCheckRows &STCheckRows();
// Frees every row number (tests).
void ResetSTCheckRows();

class TSTCheck : public QObject {
    Q_OBJECT
public:
    // Checks the QSOs held against the statistics of the given log, through a STCHECK row of its own.
    explicit TSTCheck(TZDQ_ADOConnection &db, QObject *owner = nullptr);
    ~TSTCheck() override;

    bool Ready() const { return m_ready; }
    int GetCheckRowID() const { return m_row; }

    // Setters mark the row to be rewritten when the value differs.
    void SetCall(const QString &call);
    void SetBandID(qint32 value) { set(m_bandID, value); }
    void SetQRG(qint32 value) { set(m_qrg, value); }
    void SetModeID(qint32 value) { set(m_modeID, value); }
    void SetMyQTHID(qint32 value) { set(m_myQTHID, value); }
    void SetDistance(qint32 value) { set(m_distance, value); }
    void SetAzimuth(double value) { set(m_azimuth, value); }
    void SetRegion(const QString &value) { set(m_region, value); }
    void SetContinent(const QString &value) { set(m_continent, value); }
    void SetDXCC(const QString &value) { set(m_dxcc, value); }
    void SetWPX(const QString &value) { set(m_wpx, value); }
    void SetWAE(const QString &value) { set(m_wae, value); }
    void SetWAZ(qint32 value) { set(m_waz, value); }
    void SetITU(qint32 value) { set(m_itu, value); }
    void SetLatitude(double value) { set(m_latitude, value); }
    void SetLongitude(double value) { set(m_longitude, value); }
    void SetLocator(const QString &value) { set(m_locator, value); }
    void SetSubRegion(const QString &value) { set(m_subRegion, value); }
    void SetIOTA(const QString &value) { set(m_iota, value); }
    // L_SPEZ, P_DIPL_1..15, C_SP1..15, L_SAT_MODE, L_SAT_NAME by name; false for any other name.
    bool SetSpecialField(const QString &name, const QString &value);
    QString SpecialField(const QString &name) const;

    // The date goes into the checker's row (a date condition reads it there): it marks the row
    // changed like the setters above.
    void SetQSODate(const QDateTime &value)
    {
        // The row holds the day only.
        m_changed = m_changed || value.date() != m_qsoDate.date();
        m_qsoDate = value;
    }
    QDateTime QSODate() const { return m_qsoDate; }

    // Plain values, written directly.
    qint32 QSONr = -1; // -1 none, 0 a spot
    qint16 QSLReceived = 0;
    qint16 TimeDiff = 99;
    QString CountryName;

    QString Call() const { return m_call; }
    QString BaseCall() const { return m_baseCall; }
    QString IOTA() const { return m_iota; }
    QString DXCC() const { return m_dxcc; }
    bool Changed() const { return m_changed; }

    void Clear();
    // Fills the country values of a call (the call itself is set by SetCall).
    void LocateCall(const QString &call, const QDate &date);

    // 1-based position in the field list, 0 when not in it.
    int FieldCode(const QString &name) const;
    QString FieldValue(const QString &name) const;
    int StatFieldCode() const { return FieldCode(StatField()); }

    // Iteration over the definitions; the found one becomes current.
    int FirstStat();
    int NextStat();
    qint32 FindStatByID(qint32 statID);
    bool FindStatByName(const QString &name);

    QString StatName() const { return m_stat->NAME; }
    QString StatPrompt() const { return m_stat->PROMPT; }
    QString StatDBTable() const { return m_stat->DBTABLE; }
    QString StatDescDB() const { return m_stat->DESCDB; }
    QString StatDescTable() const { return m_stat->DESCTABLE; }
    QString StatDescField() const { return m_stat->DESCFIELD; }
    QString StatDescKey() const { return m_stat->DESCKEY; }
    QString StatDescCall() const { return m_stat->DESCCALL; }
    QString StatField() const { return m_stat->FIELD.trimmed(); }
    QString StatType() const
    {
        return m_stat->STATTYPE.isNull() ? QString(QChar(0)) : QString(m_stat->STATTYPE);
    }
    QString StatTable() const { return m_stat->STATTABLE; }
    qint32 StatID() const { return m_stat->STATID; }
    qint32 StatStatus() const { return m_stat->STATSTATUS; }
    qint32 StatKeyStart() const { return m_stat->KEYSTART; }
    qint32 StatKeyLength() const { return m_stat->KEYLENGTH; }
    bool StatActive() const { return m_stat->Active; }
    bool StatLoTW() const { return m_stat->LoTW; }
    bool StatEQSL() const { return m_stat->eQSL; }
    bool StatRefused() const { return m_stat->Refused; }
    QString StatSimpleCheck() const { return m_stat->SimpleCheck; }
    QString StatCheckSQL() const { return m_stat->CheckSQL; }
    // The stored CHECKSQL of the current statistic; empty when it has no row.
    QString ReadStatCheckSQL() const;

    // Does the current statistic count the held QSO? Decided anew at every call.
    bool StatApplies();

private:
    template <class T> void set(T &field, const T &value)
    {
        if (field != value) {
            field = value;
            m_changed = true;
        }
    }
    void selectIndex(int index);
    bool simpleCheckApplies(const QString &simpleCheck) const;
    void writeRow();

    TZDQ_ADOConnection &m_db;
    bool m_ready = false;
    int m_row = 0;
    bool m_changed = false;
    int m_index = -1;
    TStatisticRecord m_empty;
    TStatisticRecord m_current;
    const TStatisticRecord *m_stat = &m_empty;
    QSet<qint32> m_stoppedChecks; // checks the operator or the storage bound stopped

    QString m_call;
    QDateTime m_qsoDate;
    QString m_baseCall;
    qint32 m_bandID = 0;
    qint32 m_qrg = 0;
    qint32 m_modeID = 0;
    qint32 m_myQTHID = 0;
    qint32 m_distance = 0;
    double m_azimuth = 0.0;
    QString m_region, m_continent, m_dxcc, m_wpx, m_wae;
    qint32 m_waz = 0;
    qint32 m_itu = 0;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    QString m_locator, m_subRegion, m_iota;
    QString m_spez, m_satMode, m_satName;
    std::array<QString, 15> m_dipl;
    std::array<QString, 15> m_sp;
};

// The process-wide checker, made over the given log on first use.
TSTCheck &GetSTCheck(TZDQ_ADOConnection &db);
// Destroys it (program end, tests).
void FreeSTCheck();

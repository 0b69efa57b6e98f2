/*
 * Lets callers of the TEntryStatCheck interface work on a TSTCheck without knowing that type.
 * Calls go through m_check, whether the object behind it belongs to the adapter or to the caller.
 * Values are set first, then the statistics are walked and queried.
 */
#pragma once

// The QSO entry window's statistic check: a TSTCheck of its own (or the process-wide one) behind the
// entry's interface, feeding saved QSOs into the in-memory statistics.

#include "qso/qso_entry_services.h"

#include <memory>

class TSTCheck;
class TZDQ_ADOConnection;

class TEntrySTCheck : public TEntryStatCheck {
public:
    // Without a check the adapter makes one of its own over the log.
    explicit TEntrySTCheck(TZDQ_ADOConnection &db, TSTCheck *check = nullptr);
    // Defined in the source file, where TSTCheck is a complete type.
    ~TEntrySTCheck() override;

    // A region set directly on this check does not reach m_region, so Region would not return it.
    TSTCheck &Check() { return *m_check; }

    void Clear() override;
    void SetCall(const QString &call) override;
    void SetBandID(qint32 id) override;
    void SetModeID(qint32 id) override;
    void SetQRG(qint32 kHz) override;
    void SetMyQTHID(qint32 id) override;
    void SetDistance(qint32 km) override;
    void SetAzimuth(double degrees) override;
    void SetRegion(const QString &region) override;
    void SetContinent(const QString &continent) override;
    void SetDXCC(const QString &dxcc) override;
    void SetWPX(const QString &wpx) override;
    void SetWAE(const QString &wae) override;
    void SetWAZ(qint32 zone) override;
    void SetITU(qint32 zone) override;
    void SetLatitude(double latitude) override;
    void SetLongitude(double longitude) override;
    void SetLocator(const QString &locator) override;
    void SetSubRegion(const QString &subRegion) override;
    void SetIOTA(const QString &iota) override;
    QString Region() const override;
    void SetQSONr(qint32 nr) override;
    void SetQSODate(const QDateTime &date) override;
    void SetQSLReceived(qint32 status) override;
    void SetTimeDiff(qint32 hours) override;
    void SetSpecialField(const QString &field, const QString &value) override;

    int FirstStat() override;
    int NextStat() override;
    QString StatField() const override;
    QString StatDescTable() const override;
    bool StatApplies() override;
    QString StatName() const override;
    QString StatPrompt() const override;
    QString StatType() const override;
    int StatFieldCode() const override;
    bool StatActive() const override;
    qint32 StatStatus() const override;
    QString StatDescKey() const override;
    QString StatDescCall() const override;
    int FieldCode(const QString &field) const override;

private:
    // Null when the caller supplied a check. It must stay declared above m_check, whose initial
    // value is read from it.
    std::unique_ptr<TSTCheck> m_own;
    // The check in use, never null. One supplied by the caller is not deleted here and must
    // outlive the adapter.
    TSTCheck *m_check;
    // The region without the "=name" part, as last passed to SetRegion.
    QString m_region;
};

#pragma once

// The statistic check a stored spot goes through, and where a spot's band and mode come from.
// The award statistics provide the real check; until they do, the default check is ready and
// reports no statuses, so that the spot list exists.

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One statistic's status of a spot: 0 not needed, 1 new, 2 needed, 3 worked, 4 confirmed.
struct TSpotStatus {
    std::int32_t StatID = 0;
    std::uint8_t Status = 0;
};

class TSpotCheck {
public:
    virtual ~TSpotCheck() = default;

    // It obtained its working slot.
    virtual bool Ready() const = 0;
    // It gives bands and modes only, in place of the statistic check that was not ready when the
    // spot list was made; the list asks for the real one again when statistics are held.
    virtual bool StandsIn() const { return false; }
    virtual void Clear() = 0;
    virtual void SetBandID(qint32 bandId) = 0;
    virtual void SetModeID(qint32 modeId) = 0;
    virtual void SetIOTA(const QString &iota) = 0;
    virtual void LocateCall(const QString &call, const QDate &date) = 0;
    virtual QString DXCC() const = 0;
    virtual QString IOTA() const = 0;
    virtual std::vector<TSpotStatus> QuickStatusList() = 0;

    // The band and the log mode's id of a frequency in kHz (0 and -1 when none).
    virtual qint32 BandIDOfQRG(qint32 kHz) = 0;
    virtual qint32 ModeIDOfQRG(qint32 kHz) = 0;
};

// Ready, no statuses; band and mode from the band list and band plan of the open log.
class TDefaultSpotCheck : public TSpotCheck {
public:
    bool Ready() const override { return true; }
    bool StandsIn() const override { return true; }
    void Clear() override;
    void SetBandID(qint32 bandId) override { m_band = bandId; }
    void SetModeID(qint32 modeId) override { m_mode = modeId; }
    void SetIOTA(const QString &iota) override { m_iota = iota; }
    void LocateCall(const QString &, const QDate &) override {}
    QString DXCC() const override { return QString(); }
    QString IOTA() const override { return m_iota; }
    std::vector<TSpotStatus> QuickStatusList() override { return {}; }
    qint32 BandIDOfQRG(qint32 kHz) override;
    qint32 ModeIDOfQRG(qint32 kHz) override;

private:
    qint32 m_band = 0;
    qint32 m_mode = 0;
    QString m_iota;
};

using TSpotCheckFactory = std::function<std::unique_ptr<TSpotCheck>()>;
// Replaces how the spot list makes its check; an empty function brings back the default.
void SetSpotCheckFactory(TSpotCheckFactory factory);
// Whether a factory replaced the default check.
bool SpotCheckFactoryInstalled();
std::unique_ptr<TSpotCheck> MakeSpotCheck();

struct TLogDBState;

// The station's own call, the fourth prefix of the cluster lines, as the source gives it; empty
// without a source. The program's registration sets the source to OwnCallOf its log state.
void SetOwnCallSource(std::function<QString()> source);
QString OwnCall();
// MY_CALL of the state's current own QTH; empty without an open log.
QString OwnCallOf(const TLogDBState &state);

// What the own call depends on: the log, its current own QTH, and the times an own QTH was made
// current. Cheap to take; a different key means the own call is to be read again.
struct TOwnStationKey {
    QString LogFile;
    qint32 QTHID = 0;
    quint64 Changes = 0;
    bool operator==(const TOwnStationKey &) const = default;
};
// As the source gives it; an empty key without a source (the program's registration sets it).
void SetOwnStationKeySource(std::function<TOwnStationKey()> source);
TOwnStationKey CurrentOwnStationKey();
TOwnStationKey OwnStationKeyOf(const TLogDBState &state);

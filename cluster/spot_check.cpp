/*
 * Supplies the spot check, the own call and the own-station key through three replaceable
 * functions, each with a plain answer for when none is set. Without a factory, MakeSpotCheck gives
 * the default check, which takes band and mode from the lists of the open log. What needs the log
 * asks logOpen first and returns 0, -1 or an empty string when it is closed. A function set later
 * counts from the next call on.
 */
#include "cluster/spot_check.h"

#include "cluster/logging.h"
#include "core/db/data_module.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "qso/own_station.h"

namespace {

TSpotCheckFactory &factory()
{
    // Made at the first call, so a setter that runs during another file's static initialization
    // finds it ready.
    static TSpotCheckFactory f;
    return f;
}

std::function<QString()> &ownCallSource()
{
    static std::function<QString()> f;
    return f;
}

std::function<TOwnStationKey()> &ownStationKeySource()
{
    static std::function<TOwnStationKey()> f;
    return f;
}

bool logOpen()
{
    return DBFormExists() && DBForm().MTNKDB && DBForm().MTNKDB->Jet().isOpen();
}

} // namespace

void TDefaultSpotCheck::Clear()
{
    m_band = 0;
    m_mode = 0;
    m_iota.clear();
}

qint32 TDefaultSpotCheck::BandIDOfQRG(qint32 kHz)
{
    if (!logOpen())
        return 0;
    return GetBandList().BandIDOfQRG(kHz);
}

qint32 TDefaultSpotCheck::ModeIDOfQRG(qint32 kHz)
{
    if (!logOpen())
        return -1;
    TTKMode &modes = GetModeList();
    return modes.IDOfName(modes.LogModeOfQRG(kHz));
}

void SetSpotCheckFactory(TSpotCheckFactory f)
{
    factory() = std::move(f);
}

bool SpotCheckFactoryInstalled()
{
    return bool(factory());
}

std::unique_ptr<TSpotCheck> MakeSpotCheck()
{
    if (factory())
        return factory()();
    return std::make_unique<TDefaultSpotCheck>();
}

void SetOwnCallSource(std::function<QString()> source)
{
    ownCallSource() = std::move(source);
}

QString OwnCall()
{
    return ownCallSource() ? ownCallSource()() : QString();
}

QString OwnCallOf(const TLogDBState &state)
{
    if (!logOpen())
        return QString();
    try {
        const QVariant call =
            DBForm().MTNKDB->Jet().scalar(QStringLiteral("SELECT MY_CALL FROM MYQTH WHERE MY_QTHID = :id"),
                                          {{QStringLiteral("id"), state.CurrentMyQTHID}});
        return call.toString().trimmed();
    } catch (const std::exception &e) {
        qCWarning(lcCluster) << "own call:" << e.what();
        return QString();
    }
}

void SetOwnStationKeySource(std::function<TOwnStationKey()> source)
{
    ownStationKeySource() = std::move(source);
}

TOwnStationKey CurrentOwnStationKey()
{
    return ownStationKeySource() ? ownStationKeySource()() : TOwnStationKey{};
}

TOwnStationKey OwnStationKeyOf(const TLogDBState &state)
{
    // The count makes the key differ even when the file and the QTH id stay the same.
    return {state.LogDBFileName, state.CurrentMyQTHID, OwnQTHChangeCount()};
}

/*
 * Gives the cluster tests a fresh home directory, settings, secret store and spot list, and puts
 * fakes in place of the spot check and the own call. SetUp installs these and records the cluster
 * notices; TearDown takes them out again, so that nothing global still points into a finished
 * test.
 */
#include "cluster_fixture.h"

#include "core/outside/secret_store.h"

#include "core/base/settings_file.h"
#include "core/db/data_module.h"

namespace tnk::test {

QString TFakeSpotCheck::DXCC() const
{
    const auto it = m_data->dxcc.find(m_call);
    return it == m_data->dxcc.end() ? QString() : it->second;
}

std::vector<TSpotStatus> TFakeSpotCheck::QuickStatusList()
{
    const auto it = m_data->statuses.find(m_call);
    return it == m_data->statuses.end() ? std::vector<TSpotStatus>{} : it->second;
}

qint32 TFakeSpotCheck::BandIDOfQRG(qint32 kHz)
{
    // A band given by the test wins over the table. Otherwise the last edge not above the
    // frequency counts: 14025 gives 5, and 7500, between two bands, still gives 3. Below 1800 and
    // above 29700 it is 0.
    if (const auto given = m_data->bandOfKHz.find(kHz); given != m_data->bandOfKHz.end())
        return given->second;
    static const qint32 edges[] = {1800, 3500, 7000, 10100, 14000, 18068, 21000, 24890, 28000};
    qint32 band = 0;
    for (qint32 i = 0; i < 9; ++i)
        if (kHz >= edges[i])
            band = i + 1;
    return kHz > 29700 ? 0 : band;
}

void ClusterTest::SetUp()
{
    home = std::make_unique<TempHome>();
    ResetSettingsIni();
    ResetSecretStore(
        std::make_unique<TSecretStore>(MakeSecretFileBackend(home->file(QStringLiteral("secrets")))));
    FreePKList();
    SetSpotCheckFactory([data = check] { return std::make_unique<TFakeSpotCheck>(data); });
    // Reads ownCall at each call, so a test may change it later.
    SetOwnCallSource([this] { return ownCall; });
    SetOwnStationKeySource([] { return OwnStationKeyOf(LogDBState()); });
    TClusterNotices &n = ClusterNotices();
    // The first number tells the signals apart: 0 posted, 1 sent, 2 program command.
    m_connections.push_back(QObject::connect(&n, &TClusterNotices::SpotLinePosted, [this](int w, int l) {
        notices.push_back({0, w, l});
    }));
    m_connections.push_back(QObject::connect(&n, &TClusterNotices::SpotLineSent, [this](int w, int l) {
        notices.push_back({1, w, l});
    }));
    m_connections.push_back(QObject::connect(&n, &TClusterNotices::ProgramCommand, [this](int w, int l) {
        notices.push_back({2, w, l});
    }));
    m_connections.push_back(
        QObject::connect(&n, &TClusterNotices::MonitorLine,
                         [this](QChar k, const QString &t) { monitor.emplace_back(k, t); }));
}

void ClusterTest::TearDown()
{
    // These connections have no receiver object that would end them with the fixture, and their
    // lambdas write to its members.
    for (const auto &c : m_connections)
        QObject::disconnect(c);
    FreePKList();
    ResetSecretStore();
    SetSpotCheckFactory({});
    SetOwnCallSource({});
    SetOwnStationKeySource({});
    ResetSettingsIni();
    home.reset();
}

void ClusterTest::WriteSetting(const QString &key, const QString &value, const QString &section)
{
    SettingsIni().WriteString(section, key, value);
}

TPKList &ClusterTest::List(int capacity)
{
    EXPECT_TRUE(InitPKList(capacity));
    TPKList *list = GetPKList(SettingsIni());
    // A reference cannot be null, so a missing list ends the test here.
    if (!list)
        throw std::runtime_error("no spot list");
    return *list;
}

} // namespace tnk::test

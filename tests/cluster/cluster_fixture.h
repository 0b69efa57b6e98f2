#pragma once

// What the cluster tests share: a program folder with its settings file, a statistic check whose
// statuses the test sets, a fixed own call, and a record of the notices sent to the windows.

#include "cluster/cluster_notices.h"
#include "cluster/spot_check.h"
#include "cluster/spot_list.h"
#include "support/test_support.h"

#include <QString>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

namespace tnk::test {

// The bell that ends a cluster line.
inline const QString kBel = QString(QChar(7));

// Statuses per DX call; bands by frequency range as the test gives them.
struct TFakeCheckData {
    bool ready = true;
    std::map<QString, std::vector<TSpotStatus>> statuses; // by DX call
    std::map<QString, QString> dxcc;                      // by DX call
    // Band ids of frequencies above the HF bands, when the test gives them.
    std::map<qint32, qint32> bandOfKHz;
    int checks = 0;
};

class TFakeSpotCheck : public TSpotCheck {
public:
    explicit TFakeSpotCheck(std::shared_ptr<TFakeCheckData> data) : m_data(std::move(data)) {}
    bool Ready() const override { return m_data->ready; }
    void Clear() override { m_call.clear(); }
    void SetBandID(qint32) override {}
    void SetModeID(qint32) override {}
    void SetIOTA(const QString &) override {}
    void LocateCall(const QString &call, const QDate &) override
    {
        m_call = call;
        ++m_data->checks;
    }
    QString DXCC() const override;
    QString IOTA() const override { return QString(); }
    std::vector<TSpotStatus> QuickStatusList() override;
    // 160 m .. 10 m as band ids 1 .. 9 by their lower edge, above them as the test gives; CW below
    // x.050 MHz is mode 1, else 2.
    qint32 BandIDOfQRG(qint32 kHz) override;
    qint32 ModeIDOfQRG(qint32 kHz) override { return kHz % 1000 < 50 ? 1 : 2; }

private:
    std::shared_ptr<TFakeCheckData> m_data;
    QString m_call;
};

struct TNotice {
    int kind; // 0 posted spot line, 1 sent spot line, 2 program command
    int wParam;
    int lParam;
    bool operator==(const TNotice &) const = default;
};

class ClusterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void WriteSetting(const QString &key, const QString &value,
                      const QString &section = QStringLiteral("Packet"));
    // The spot list with the given capacity.
    TPKList &List(int capacity = 300);

    std::unique_ptr<TempHome> home;
    std::shared_ptr<TFakeCheckData> check = std::make_shared<TFakeCheckData>();
    QString ownCall;
    std::vector<TNotice> notices;
    std::vector<std::pair<QChar, QString>> monitor;

private:
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace tnk::test

#include <QCoreApplication>
#include <QElapsedTimer>

namespace tnk::test {

// Runs the event loop until the condition holds or three seconds have passed.
template <typename F> bool WaitFor(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace tnk::test

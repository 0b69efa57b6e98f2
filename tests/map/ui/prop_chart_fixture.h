#pragma once

// What the propagation chart tests share: a fresh program folder with the delivered country database,
// the own station in Frankfurt, the program's propagation registration, a loopback web server that
// serves the solar bulletin, and the internet state set through the probe.

#include "map/propagation.h"
#include "map/ui/propagation_chart.h"
#include "support/test_support.h"

#include <QTcpServer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace tnk::test {

// Answers every GET with the body; counts the requests.
class TBulletinServer : public QObject {
    Q_OBJECT
public:
    TBulletinServer();
    QString host() const;
    QByteArray body;
    std::atomic<int> requests{0};
    bool silent = false; // counts a request but never answers it

private:
    QTcpServer m_server;
};

// Runs the event loop until the condition holds or five seconds have passed.
bool WaitUntil(const std::function<bool()> &done);

class PropChartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;
    // Sets the internet state through the probe and waits until it is known.
    void SetOnline(bool online);
    TPPChartForm *OpenChart();
    // The partner at a place on a date, calculated.
    void PredictTo(double latitude, double longitude, QDate date = QDate(2026, 3, 15));

    std::unique_ptr<TempHome> home;
    TBulletinServer web;
    TPPChartForm *chart = nullptr;
};

} // namespace tnk::test

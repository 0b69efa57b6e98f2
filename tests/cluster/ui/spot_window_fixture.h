#pragma once

#include <ostream>

// What the tests of the spot and packet windows share: a log database (bands, modes, schedules), the
// spot list with a statistic check whose statuses the test sets, the cluster's registration carrying
// its notices to the windows, and the station, map and statistics reached through recording fakes.

#include "../cluster_fixture.h"
#include "core/fixtures/log_db_fixture.h"
#include "support/widget_probe.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

class TDXDEForm;

namespace tnk::test {

struct TStationCall {
    QString what; // "tune", "restore", "turn", "qso"
    QString a;
    QString b;
    bool operator==(const TStationCall &) const = default;
};
inline void PrintTo(const TStationCall &c, std::ostream *os)
{
    *os << '{' << c.what.toStdString() << ' ' << c.a.toStdString() << ' ' << c.b.toStdString() << '}';
}

struct TMapCall {
    QString what; // "add", "status", "clear"
    QString text;
    bool force = false;
    bool operator==(const TMapCall &) const = default;
};

class SpotWindowTest : public DataModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores a DX spot line ("N0CALL: 14025.0 XX9XX CQ 1234Z") and lets the windows hear of it.
    void AddSpot(const QString &text);
    // A spot of the call on that frequency with one status per shown statistic.
    void AddSpot(const QString &call, const QString &kHz, const std::vector<int> &statuses);
    // The DX calls a window shows, top to bottom.
    static QStringList Calls(TDXDEForm *window);
    // Lets posted messages arrive.
    static void Settle();
    // Answers the next modal dialogs in turn; a dialog past the list is rejected.
    void AnswerDialogs(std::vector<std::function<int(QDialog &)>> answers);
    TDXDEForm *Open(const QString &configName);

    std::shared_ptr<TFakeCheckData> check = std::make_shared<TFakeCheckData>();
    // The statistics the windows show, in order.
    std::vector<std::pair<qint32, QString>> stats = {{1, "DXCC"}, {2, "WAZ"}, {3, "IOTA"}};

    // The station as the fakes have it.
    bool transceiverConnected = true;
    qint32 qrg = 7012000;
    QString mode = QStringLiteral("CW");
    bool rotorConfigured = true;
    QString azimuth = QStringLiteral("45");
    double countryLatitude = 10, countryLongitude = 20;
    double ownLatitude = 50, ownLongitude = 8;
    std::vector<TStationCall> station;

    // The map as the fakes have it.
    bool mapOpen = true;
    int mapStations = 10;
    std::function<bool(const QString &dxCall)> mapPlaces = [](const QString &) { return true; };
    std::vector<TMapCall> map;
    std::vector<QString> quickSpots; // calls handed to the quick view

    std::vector<QPointer<QWidget>> opened;

private:
    std::vector<std::function<int(QDialog &)>> m_answers;
};

} // namespace tnk::test

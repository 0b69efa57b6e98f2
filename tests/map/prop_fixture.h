#pragma once

// What the propagation tests share: a fresh program folder and settings file, the own station in
// Frankfurt, and the engine freed after each test.

#include "map/propagation.h"
#include "support/test_support.h"

#include <QDate>
#include <gtest/gtest.h>

#include <memory>

namespace tnk::test {

struct TPlace {
    double Latitude;
    double Longitude;
};
inline constexpr TPlace kFrankfurt{50.10, 8.70};
inline constexpr TPlace kLagos{6.50, 3.40};

class PropTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes [Propagation] key=value before the engine is made.
    void Setting(const QString &key, const QString &value);
    QString ReadSetting(const QString &key);
    // A fresh engine on the main settings file.
    TtnkProp &Engine();
    void SetOwn(TPlace place);
    // The partner at a place on a date, calculated.
    void PredictTo(TPlace place, QDate date, double ssn);
    double DayMeanMUF(bool longPath = false);

    std::unique_ptr<TempHome> home;
};

} // namespace tnk::test

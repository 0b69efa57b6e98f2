#pragma once

// A log database with its seeded bands and modes, the small country database (DL, K, ...) and the
// own station ids 1/2/3, for importing ADIF text.

#include "convert/adif_reader.h"
#include "convert/conv_util.h"
#include "core/fixtures/log_db_fixture.h"

#include <memory>

class ConvertTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Imports the bytes with a new reader; the service keeps the counts and error lines.
    void Import(const QByteArray &adif);
    QString Text(const QString &sql) { return Scalar(sql).toString(); }
    int Int(const QString &sql) { return Scalar(sql).toInt(); }
    TTNKConvUtil &Util() { return GetConvUtil(); }

    // Pages the assignment hook was asked for.
    std::vector<int> asked;
};

// One record of the usual fields plus `extra`.
QByteArray AdifRecord(const QString &call, const QString &date, const QString &time,
                      const QString &band = "20m", const QString &mode = "CW", const QByteArray &extra = {});
QByteArray AdifField(const QString &name, const QString &value);

#pragma once

// A log with own QTHs on the stand-in TrustedQSL library's station locations, the LoTW helper on it,
// a key store in the test's folder, and the conversion subsystem's LoTW functions registered as the
// program registers them.

#include "convert/convert_fixture.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "fake_tqsl.h"
#include "qsl/lotw_helper.h"

#include <QFile>
#include <QLibrary>
#include <gtest/gtest.h>

#include <memory>

class LotwTest : public ConvertTest {
protected:
    void SetUp() override;
    void TearDown() override;

    TLOTWHelper &Helper() { return GetLOTWHelper(MainConnection(), SettingsIni(), ProgramValues()); }
    // A report as LoTW sends it, laid in the work folder under its key, waiting to be imported.
    void Downloaded(const QString &key, const QByteArray &bytes)
    {
        QFile f(Helper().PathOf(key) + ".adi");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        Helper().SetState("ImportFiles", key, "DOWNLOADED");
    }
    FakeTqslControl &Fake() { return *fake; }
    // A logged QSO of QTH 1 (20m CW unless given) with its LoTW status; its QSO number.
    int AddQso(const QString &call, const QString &date, const QString &time,
               const QString &status = QString(), const QString &band = "20m", const QString &mode = "CW");
    // The text of a work file.
    QByteArray WorkFile(const QString &key, const QString &extension = ".adi");
    QString IniFile() const;

    std::unique_ptr<QLibrary> fakeLib;
    FakeTqslControl *fake = nullptr;
    FakeTqslControl fakeDefaults{};
    // Questions asked, and the answers given (in turn; then the value itself).
    QList<TLotwQuestion> questions;
    QStringList questionAnswers;
};

#include "lotw_fixture.h"

#include "convert/adif_writer.h"
#include "convert/export_component.h"
#include "convert/lotw_readers.h"
#include "core/base/settings_file.h"
#include "core/outside/internet_status.h"
#include "core/outside/secret_store.h"
#include "core/seams/convert_seam.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "qsl/tqsl_library.h"

#include <QDir>
#include <QFile>

#ifdef TNK_LOTW_ASAN
// Only the stand-in library is instrumented: what the rest of the program keeps until its exit is no
// finding of these tests.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}
#endif

void LotwTest::SetUp()
{
    ConvertTest::SetUp();
    SettingsIni().WriteString("LOTW", "TQSLLibrary", QStringLiteral(FAKE_TQSL_DIR) + "/libtqsllib.so");
    // A library or helper left from earlier would keep its old path and state, so both go before
    // the first use.
    UnloadTQSLLibrary();
    FreeLOTWHelper();
    fakeLib = std::make_unique<QLibrary>(QStringLiteral(FAKE_TQSL_DIR) + "/libtqsllib.so");
    ASSERT_TRUE(fakeLib->load()) << fakeLib->errorString().toStdString();
    fake = reinterpret_cast<FakeTqslControl *(*)()>(fakeLib->resolve("fake_tqsl_control"))();
    // The block lives in the library and can outlast a test, so its first state is kept for the
    // teardown.
    fakeDefaults = *fake;
    ResetSecretStore(std::make_unique<TSecretStore>(MakeSecretFileBackend(home->file("secrets"))));
    RegisterLotwConversion();
    LotwQuestionHook() = [this](const TLotwQuestion &q) {
        questions << q;
        // With the queue empty, kind 20 gets an empty answer and other kinds get their own value
        // back.
        return questionAnswers.isEmpty() ? (q.Kind == 20 ? QString() : q.Value) : questionAnswers.takeFirst();
    };
    InternetStatus().State = 1;
    Exec("UPDATE MYQTH SET MY_Station = 'Home', MY_CALL = 'DL1ABC', MY_LOTWSTATION = 'HOME QTH 2' WHERE "
         "MY_QTHID = 1");
}

void LotwTest::TearDown()
{
    FreeLOTWHelper();
    UnloadTQSLLibrary();
    // Has to come before fakeLib is released, as the pointer leads into the library's memory.
    if (fake)
        *fake = fakeDefaults;
    fakeLib.reset();
    LotwQuestionHook() = nullptr;
    AdifLotwHooks() = {};
    ExportEnvironment().LotwCancelRequested = nullptr;
    ResetConvertSeam();
    ResetSecretStore();
    InternetStatus().State = 0;
    ConvertTest::TearDown();
}

int LotwTest::AddQso(const QString &call, const QString &date, const QString &time, const QString &status,
                     const QString &band, const QString &mode)
{
    Import("<EOH>" + AdifRecord(call, date, time, band, mode));
    // The import gives no number back, so the highest one is taken as that of the new QSO.
    const int nr = Int("SELECT Max(L_QSONR) FROM LOGBOOK");
    Exec(QStringLiteral("UPDATE LOGBOOK SET L_LOTW_Status = '%1' WHERE L_QSONR = %2").arg(status).arg(nr));
    return nr;
}

QByteArray LotwTest::WorkFile(const QString &key, const QString &extension)
{
    QFile f(Helper().PathOf(key) + extension);
    // A file that cannot be opened gives empty bytes, which tests use as the sign of a missing
    // file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString LotwTest::IniFile() const
{
    const TLOTWHelper &helper = GetLOTWHelper(MainConnection(), SettingsIni(), ProgramValues());
    QFile f(QDir(helper.WorkFolder()).filePath("TNK_LOTW.INI"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

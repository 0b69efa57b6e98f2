// Signing export work files through the library binding: the gzip file, the passwords, a second
// certificate, a refused record, the Stop button, and the binding itself.
#include "lotw_fixture.h"

#include "core/base/settings_file.h"
#include "core/outside/secret_store.h"
#include "platform/library/library.h"
#include "qsl/tqsl_library.h"
#include "support/no_key_store.h"
#include "support/gunzip.h"

#include <QDate>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using tnk::test::Gunzip;

class LotwSign : public LotwTest {
protected:
    QString ExportOne()
    {
        TLOTWHelper &h = Helper();
        EXPECT_TRUE(h.ExportQSOs("HOME QTH 2"));
        return "HOMEQTH2_" + QDate::currentDate().toString("yyyyMMdd");
    }
};

TEST_F(LotwSign, ASignedFileIsGzipWithTheIdentificationFirst)
{
    AddQso("DL1AA", "20240305", "100000");
    AddQso("DL2AA", "20240305", "110000");
    const QString key = ExportOne();
    TLOTWHelper &h = Helper();
    h.SetCertificatePassword("DL1ABC", "secret1");
    ASSERT_TRUE(h.SignExportFiles());
    EXPECT_EQ(h.StateOf("ExportFiles", key), "SIGNED") << h.Messages.join('\n').toStdString();
    QFile raw(h.PathOf(key) + ".tq8");
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.read(2) == QByteArray("\x1f\x8b", 2));
    const QByteArray text = Gunzip(raw.fileName());
    const qsizetype close = text.indexOf('>');
    ASSERT_TRUE(text.startsWith("<TQSL_IDENT:"));
    const int n = text.mid(12, close - 12).toInt();
    EXPECT_EQ(text.mid(close + 1, n), TLOTWHelper::ProgramIdent().toLatin1());
    EXPECT_EQ(text.mid(close + 1 + n, 2), "\r\n");
    EXPECT_EQ(text.count("tCONTACT"), 2);
    EXPECT_TRUE(text.indexOf("DL1AA") < text.indexOf("DL2AA"));
    EXPECT_TRUE(questions.isEmpty());

    // A file exported again is signed again, its old signed file replaced.
    h.SetState("ExportFiles", key, "EXPORTED");
    ASSERT_TRUE(h.SignExportFiles());
    EXPECT_EQ(Gunzip(raw.fileName()).count("tCONTACT"), 2);
}

TEST_F(LotwSign, PasswordsAreAskedForEachCertificateAndAWrongOneOnceMore)
{
    Fake().SecondCertCall = "DL9SC";
    AddQso("DL1AA", "20240305", "100000");
    AddQso("DL9SC", "20240305", "110000");
    const QString key = ExportOne();
    TLOTWHelper &h = Helper();
    h.SetCertificatePassword("DL1ABC", "wrong");
    questionAnswers << "secret1"
                    << "secret2";
    ASSERT_TRUE(h.SignExportFiles());
    EXPECT_EQ(h.StateOf("ExportFiles", key), "SIGNED") << h.Messages.join('\n').toStdString();
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[0].Kind, 20);
    EXPECT_EQ(questions[0].Value, "DL1ABC");
    EXPECT_EQ(questions[1].Value, "DL2XYZ");
    // The answers replace what was stored.
    EXPECT_EQ(h.CertificatePassword("DL1ABC"), "secret1");
    EXPECT_EQ(h.CertificatePassword("DL2XYZ"), "secret2");
    EXPECT_EQ(Gunzip(h.PathOf(key) + ".tq8").count("tCONTACT"), 2);
}

TEST_F(LotwSign, RefusedRecordsAndStopEndAsTheOperatorChose)
{
    Fake().RejectCall = "DL2AA";
    for (const char *call : {"DL1AA", "DL2AA", "DL3AA"})
        AddQso(call, "20240305", "100000");
    const QString key = ExportOne();
    TLOTWHelper &h = Helper();
    h.SetCertificatePassword("DL1ABC", "secret1");
    // Ignore leaves the refused record out.
    defaultAnswer = TMsgBox::Ignore;
    ASSERT_TRUE(h.SignExportFiles());
    EXPECT_EQ(h.StateOf("ExportFiles", key), "SIGNED");
    const QByteArray text = Gunzip(h.PathOf(key) + ".tq8");
    EXPECT_TRUE(text.contains("DL1AA") && text.contains("DL3AA") && !text.contains("DL2AA"));
    ASSERT_FALSE(boxTexts().isEmpty());
    EXPECT_TRUE(boxTexts().last().startsWith("Error on line 2"));

    // Cancel ends the signing failed.
    h.SetState("ExportFiles", key, "EXPORTED");
    defaultAnswer = TMsgBox::Cancel;
    ASSERT_TRUE(h.SignExportFiles());
    EXPECT_EQ(h.StateOf("ExportFiles", key), "SIG-FAILED");
    EXPECT_TRUE(h.Messages.join('\n').contains("Signing failed for File: " + key));

    // Stop during the signing: the file is closed and failed.
    Fake().RejectCall = nullptr;
    h.SetState("ExportFiles", key, "EXPORTED");
    QObject::connect(&h, &TLOTWHelper::Notify, [&h](int code) {
        if (code == 1 && h.Current == 2)
            h.Cancel();
    });
    ASSERT_TRUE(h.SignExportFiles());
    EXPECT_EQ(h.StateOf("ExportFiles", key), "SIG-FAILED");
    EXPECT_FALSE(Gunzip(h.PathOf(key) + ".tq8").isEmpty());
}

// The stand-in library hands out certificate handles that its free call deletes; this program runs
// under AddressSanitizer, so a handle used after it was freed ends the test with a finding.
TEST_F(LotwSign, TwentyQsosWithTwoCertificatesAreSignedWithoutAMemoryFinding)
{
    Fake().SecondCertCall = "DL9SC";
    for (int i = 0; i < 20; ++i)
        AddQso(i % 5 == 4 ? QStringLiteral("DL9SC") : QStringLiteral("DL%1AA").arg(i % 9 + 1), "20240305",
               QStringLiteral("10%1").arg(i, 2, 10, QLatin1Char('0')) + "00");
    const QString key = ExportOne();
    TLOTWHelper &h = Helper();
    h.SetCertificatePassword("DL1ABC", "secret1");
    h.SetCertificatePassword("DL2XYZ", "secret2");
    ASSERT_TRUE(h.SignExportFiles());
    EXPECT_EQ(h.StateOf("ExportFiles", key), "SIGNED") << h.Messages.join('\n').toStdString();
    EXPECT_EQ(Gunzip(h.PathOf(key) + ".tq8").count("tCONTACT"), 20);
    EXPECT_TRUE(questions.isEmpty());
    // signing again begins afresh: the certificates of the first run were ended and freed
    h.SetState("ExportFiles", key, "EXPORTED");
    ASSERT_TRUE(h.SignExportFiles());
    EXPECT_EQ(Gunzip(h.PathOf(key) + ".tq8").count("tCONTACT"), 20);
}

TEST_F(LotwSign, AStationWithoutCertificateSaysSo)
{
    Exec("UPDATE MYQTH SET MY_LOTWSTATION = 'O''Hare \"2\"' WHERE MY_QTHID = 1");
    AddQso("DL1AA", "20240305", "100000");
    TLOTWHelper &h = Helper();
    ASSERT_TRUE(h.ExportQSOs("O'Hare \"2\""));
    const QStringList keys = h.KeysInState("ExportFiles", "EXPORTED");
    ASSERT_EQ(keys.size(), 1);
    ASSERT_TRUE(h.SignExportFiles());
    EXPECT_EQ(h.StateOf("ExportFiles", keys[0]), "SIG-FAILED");
    EXPECT_TRUE(h.Messages.contains("No certificates available for K9OH"))
        << h.Messages.join('\n').toStdString();
    EXPECT_FALSE(h.Messages.join('\n').contains("DXCC ENTITY"));
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(LotwSign, WithoutKeyStoreTheCertificatePasswordIsAskedOncePerRunAndNeverWritten)
{
    const QString secretFile = home->file("secrets-fallback");
    // an older version left one password in the fallback file and one in the settings
    ASSERT_TRUE(MakeSecretFileBackend(secretFile)->Write("LOTW KeyPW/DL2XYZ", "secret2"));
    ResetSecretStore(std::make_unique<TSecretStore>(std::make_unique<tnk::test::NoKeyStore>(),
                                                    MakeSecretFileBackend(secretFile)));
    Fake().SecondCertCall = "DL9SC";
    AddQso("DL1AA", "20240305", "100000");
    AddQso("DL9SC", "20240305", "110000");
    const QString key = ExportOne();
    TLOTWHelper &h = Helper();
    questionAnswers << "secret1";
    ASSERT_TRUE(h.SignExportFiles());
    EXPECT_EQ(h.StateOf("ExportFiles", key), "SIGNED") << h.Messages.join('\n').toStdString();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].Value, "DL1ABC");
    EXPECT_TRUE(questions[0].Note.contains("key store")) << questions[0].Note.toStdString();

    // the same run signs again without asking; nothing of either password is on the disk
    h.SetState("ExportFiles", key, "EXPORTED");
    ASSERT_TRUE(h.SignExportFiles());
    EXPECT_EQ(h.StateOf("ExportFiles", key), "SIGNED");
    EXPECT_EQ(questions.size(), 1);
    QFile file(secretFile);
    const QByteArray stored = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    EXPECT_FALSE(stored.contains("LOTW KeyPW")) << stored.constData();
    EXPECT_FALSE(IniFile().contains("secret"));

    // the next run asks again
    ResetSecretStore(std::make_unique<TSecretStore>(std::make_unique<tnk::test::NoKeyStore>(),
                                                    MakeSecretFileBackend(secretFile)));
    EXPECT_TRUE(h.CertificatePassword("DL1ABC").isEmpty());
    EXPECT_TRUE(h.CertificatePassword("DL2XYZ").isEmpty());
}

TEST_F(LotwSign, ALibraryLackingAnEntryPointIsNotLoaded)
{
    FreeLOTWHelper();
    UnloadTQSLLibrary();
    SettingsIni().WriteString("LOTW", "TQSLLibrary",
                              QStringLiteral(FAKE_TQSL_LACKING_DIR) + "/libtqsllib.so");
    EXPECT_FALSE(LoadTQSLLibrary(SettingsIni()));
    EXPECT_TRUE(TqslLoadError().contains("Assertion failure")) << TqslLoadError().toStdString();
    EXPECT_TRUE(TqslLoadError().contains("tqsl_getGABBItCONTACT"));
    // Remembered: no second try in this run.
    SettingsIni().WriteString("LOTW", "TQSLLibrary", QStringLiteral(FAKE_TQSL_DIR) + "/libtqsllib.so");
    EXPECT_FALSE(LoadTQSLLibrary(SettingsIni()));
    EXPECT_FALSE(Helper().LibraryLoaded);
    EXPECT_EQ(TqslEntryPoints().size(), 132u);
}

// A library that is not there yet is looked for again at the next call: once installed, it loads.
TEST_F(LotwSign, AMissingLibraryIsLookedForAgainUntilItLoads)
{
    FreeLOTWHelper();
    UnloadTQSLLibrary();
    // A machine without the library: only the configured folder and the program folder are searched.
    struct TSystemPlaces {
        TSystemPlaces() { TqslSearchesSystemPlaces() = false; }
        ~TSystemPlaces() { TqslSearchesSystemPlaces() = true; }
    } noSystemPlaces;
    SettingsIni().WriteString("LOTW", "TQSLLibrary", home->file("notyet/libtqsllib.so"));
    EXPECT_FALSE(LoadTQSLLibrary(SettingsIni()));
    EXPECT_FALSE(TqslLoadError().isEmpty());
    EXPECT_FALSE(LoadTQSLLibrary(SettingsIni()));
    SettingsIni().WriteString("LOTW", "TQSLLibrary", QStringLiteral(FAKE_TQSL_DIR) + "/libtqsllib.so");
    EXPECT_TRUE(LoadTQSLLibrary(SettingsIni())) << TqslLoadError().toStdString();
    EXPECT_TRUE(TqslLoadError().isEmpty());
    EXPECT_TRUE(Helper().LibraryLoaded);
}

TEST(TrustedQslLibrary, DebiansLibraryBindsEveryEntryPoint)
{
    const QString path = "/usr/lib/trustedqsl/libtqsllib.so";
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "Debian's trustedqsl package is not installed (" << path.toStdString() << ")";
    tnk::library::TLibrary lib("TQSLLIB2.DLL", {"/usr/lib/trustedqsl"});
    ASSERT_TRUE(lib.IsLoaded()) << lib.Description().toStdString();
    for (const char *name : TqslEntryPoints())
        EXPECT_NE(lib.Symbol(name), nullptr) << name;
    auto getVersion = lib.Function<int (*)(int *, int *)>("tqsl_getVersion");
    int major = 0, minor = 0;
    ASSERT_EQ(getVersion(&major, &minor), 0);
    EXPECT_GE(major, 2);
}

} // namespace

// Export work files signed through Debian's TrustedQSL library itself, with certificates of a root
// made for the test: the signed file's records and their signatures, and a station location whose
// only certificate has expired.
#include "tqsl_home_fixture.h"

#include "convert/adif_writer.h"
#include "convert/convert_fixture.h"
#include "convert/export_component.h"
#include "convert/lotw_readers.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/outside/internet_status.h"
#include "core/outside/secret_store.h"
#include "core/seams/convert_seam.h"
#include "qsl/lotw_helper.h"
#include "qsl/tqsl_library.h"
#include "support/gunzip.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace {

using tnk::test::Gunzip;

// The values of every <NAME:n> field in the text, in order.
QList<QByteArray> Fields(const QByteArray &text, const QByteArray &name)
{
    // The opening bracket and the colon are part of the search text, so asking for CALL finds
    // neither a longer name that starts with CALL nor one that ends in it.
    QList<QByteArray> values;
    const QByteArray open = '<' + name + ':';
    for (qsizetype at = text.indexOf(open); at >= 0; at = text.indexOf(open, at + 1)) {
        const qsizetype close = text.indexOf('>', at);
        // What stands between the colon and the closing bracket is a length with an optional type
        // after a second colon. For <CALL:6>DL1ABC it is "6", and the six bytes after the bracket
        // are the value; "6:C" would give 6 as well. The value is cut by this length, so it may
        // hold brackets or line breaks.
        const QByteArray lengthAndType = text.mid(at + open.size(), close - at - open.size());
        values << text.mid(close + 1, lengthAndType.split(':').first().toInt());
    }
    return values;
}

// Whether `signature` (base64) is the certificate's key's signature of `data` with `digest`.
bool Verifies(const QString &certificateFile, const QByteArray &data, const QByteArray &signature,
              const EVP_MD *digest)
{
    FILE *f = fopen(QFile::encodeName(certificateFile).constData(), "r");
    if (!f)
        return false;
    // The certificate read here belongs to this function and is freed at the end, apart from the
    // key, which X509_get_pubkey hands out with a reference of its own.
    X509 *cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    fclose(f);
    if (!cert)
        return false;
    EVP_PKEY *key = X509_get_pubkey(cert);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    const QByteArray raw = QByteArray::fromBase64(signature);
    // The checks run from left to right, so a null key or context never reaches OpenSSL's verify
    // calls. EVP_DigestVerify answers 1 for a match, 0 for a mismatch and may answer a negative
    // number for an error, hence the comparison with 1 instead of a plain truth test.
    const bool ok =
        key && ctx && EVP_DigestVerifyInit(ctx, nullptr, digest, nullptr, key) == 1 &&
        EVP_DigestVerify(ctx, reinterpret_cast<const uchar *>(raw.constData()), size_t(raw.size()),
                         reinterpret_cast<const uchar *>(data.constData()), size_t(data.size())) == 1;
    // These free functions accept null, so this path also serves when the key or the context could
    // not be made.
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    X509_free(cert);
    return ok;
}

// Runs the export and the signing against the installed library. SetUp points the settings at that
// library and puts hooks and a file based secret store in place, ExportAs makes a work file for
// one of the two fixture stations, and the tests sign it and read the .tq8 back.
class TrustedQslSign : public ConvertTest {
protected:
    void SetUp() override
    {
        // The check comes before the base class is set up. GoogleTest calls TearDown even after a
        // skip, which is why TearDown asks IsSkipped first and leaves the base class alone.
        if (!QFileInfo::exists(kTqslLibraryPath))
            GTEST_SKIP() << "Debian's trustedqsl package is not installed (" << kTqslLibraryPath.toStdString()
                         << ")";
        ConvertTest::SetUp();
        const TTqslHome &tqsl = TqslHome();
        ASSERT_TRUE(tqsl.Error.isEmpty()) << tqsl.Error.toStdString();
        SettingsIni().WriteString("LOTW", "TQSLLibrary", kTqslLibraryPath);
        FreeLOTWHelper();
        ResetSecretStore(std::make_unique<TSecretStore>(MakeSecretFileBackend(home->file("secrets"))));
        RegisterLotwConversion();
        // Every question the helper asks is recorded and answered with an empty string. Both tests
        // expect the list to stay empty, so a question asked during signing makes them fail
        // instead of waiting for an operator.
        LotwQuestionHook() = [this](const TLotwQuestion &q) {
            questions << q;
            return QString();
        };
        InternetStatus().State = 1;
    }

    void TearDown() override
    {
        if (IsSkipped())
            return;
        FreeLOTWHelper();
        // The hook holds this fixture's address, so it has to go before the fixture is destroyed.
        LotwQuestionHook() = nullptr;
        AdifLotwHooks() = {};
        ExportEnvironment().LotwCancelRequested = nullptr;
        ResetConvertSeam();
        ResetSecretStore();
        InternetStatus().State = 0;
        ConvertTest::TearDown();
    }

    // Exports the log's QSOs of QTH 1 as `station`; the work file's key.
    QString ExportAs(const QString &station, const QString &call)
    {
        // Call and station are changed together, as the certificate is looked for by call and the
        // location by station name.
        Exec(QStringLiteral("UPDATE MYQTH SET MY_Station = 'Home', MY_CALL = '%1', MY_LOTWSTATION = '%2' "
                            "WHERE MY_QTHID = 1")
                 .arg(call, station));
        TLOTWHelper &h = GetLOTWHelper(MainConnection(), SettingsIni(), ProgramValues());
        // EXPECT is used because ASSERT cannot return from a function that has a result. With no
        // exported key, value(0) gives an empty string instead of reading past the list.
        EXPECT_TRUE(h.LibraryLoaded) << h.SetupError.toStdString();
        EXPECT_TRUE(h.ExportQSOs(station));
        const QStringList keys = h.KeysInState("ExportFiles", LotwState::Exported);
        EXPECT_EQ(keys.size(), 1);
        return keys.value(0);
    }

    QList<TLotwQuestion> questions;
};

TEST_F(TrustedQslSign, TwentyQsosAreSignedWithTheImportedCertificate)
{
    // Twenty different QSOs with nine calls: i = 0 and i = 9 are both DL1AA, at 10:00 on 20m and
    // at 10:09 on 40m. The minute comes from i, so no two records share a time.
    for (int i = 0; i < 20; ++i)
        Import("<EOH>" + AdifRecord(QStringLiteral("DL%1AA").arg(i % 9 + 1), "20240305",
                                    QStringLiteral("10%1").arg(i, 2, 10, QLatin1Char('0')) + "00",
                                    i % 2 ? "40m" : "20m", i % 3 ? "CW" : "SSB"));
    const QString key = ExportAs(kTqslHomeStation, "DL1ABC");
    TLOTWHelper &h = GetLOTWHelper(MainConnection(), SettingsIni(), ProgramValues());
    // Only the valid certificate is expected here, although the fixture imported the expired one
    // of DL9XYZ too.
    EXPECT_EQ(h.ListCertificates(false), QStringList{"DL1ABC"})
        << TqslHome().ImportLog.join('\n').toStdString();
    h.SetCertificatePassword("DL1ABC", "unused");
    ASSERT_TRUE(h.SignExportFiles());
    ASSERT_EQ(h.StateOf("ExportFiles", key), LotwState::Signed) << h.Messages.join('\n').toStdString();
    EXPECT_TRUE(questions.isEmpty());

    const QByteArray text = Gunzip(h.PathOf(key) + ".tq8");
    ASSERT_TRUE(text.startsWith("<TQSL_IDENT:" + QByteArray::number(TLOTWHelper::ProgramIdent().size()) +
                                ">" + TLOTWHelper::ProgramIdent().toLatin1()))
        << text.left(200).constData();
    // the certificate and the station location once, then each QSO with its signature
    EXPECT_EQ(text.count("tCERT"), 1);
    EXPECT_EQ(text.count("tSTATION"), 1);
    EXPECT_EQ(text.count("tCONTACT"), 20);
    const QList<QByteArray> signatures = Fields(text, "SIGN_LOTW_V2.0");
    const QList<QByteArray> signedData = Fields(text, "SIGNDATA");
    // The sizes are asserted, not just expected, because the loop below indexes all three lists
    // with the same i.
    ASSERT_EQ(signatures.size(), 20) << text.constData();
    ASSERT_EQ(signedData.size(), 20);
    // the station's call, then the partners'
    const QList<QByteArray> calls = Fields(text, "CALL");
    // One CALL belongs to the station and twenty to the contacts, so contact i has its partner's
    // call at i + 1.
    ASSERT_EQ(calls.size(), 21);
    EXPECT_EQ(calls[0], "DL1ABC");
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(calls[i + 1], QStringLiteral("DL%1AA").arg(i % 9 + 1).toLatin1());
        EXPECT_TRUE(signedData[i].contains(calls[i + 1])) << signedData[i].constData();
        EXPECT_TRUE(Verifies(TqslHome().UserCertificate, signedData[i], signatures[i], EVP_sha1()))
            << "record " << i << ": " << signedData[i].constData();
    }
    // a signature belongs to its own record
    EXPECT_FALSE(Verifies(TqslHome().UserCertificate, signedData[1], signatures[0], EVP_sha1()));
}

TEST_F(TrustedQslSign, AStationWhoseCertificateExpiredSaysSo)
{
    Import("<EOH>" + AdifRecord("DL1AA", "20240305", "100000"));
    const QString key = ExportAs(kTqslExpiredStation, "DL9XYZ");
    TLOTWHelper &h = GetLOTWHelper(MainConnection(), SettingsIni(), ProgramValues());
    // The step itself answers true even though its one file fails; the failure shows in the file's
    // state and in Messages.
    ASSERT_TRUE(h.SignExportFiles());
    EXPECT_EQ(h.StateOf("ExportFiles", key), LotwState::SigFailed);
    EXPECT_TRUE(h.Messages.contains("No certificates available for DL9XYZ"))
        << h.Messages.join('\n').toStdString();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(Gunzip(h.PathOf(key) + ".tq8").isEmpty());
}

} // namespace

/*
 * Builds, once per process, a temporary TQSL home with two imported callsign certificates, one of
 * them expired, and a station location for each. TqslHome makes the folders and calls MakeHome,
 * which has the openssl command issue the certificates, packs each with its key into a PKCS#12
 * file, then loads the library and drives its import and station calls through resolved function
 * pointers. TQSLDIR must be set before the library loads, and the certificates imported before the
 * locations that use their calls. The QString steps return an empty string on success, otherwise
 * the error text that ends up in Error.
 */
#include "tqsl_home_fixture.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>

namespace {

// The library's object names of a callsign certificate (its subject and extensions) and of the
// request data it keeps beside an imported key.
constexpr const char *kCallOid = "1.3.6.1.4.1.12348.1.1";
// The dates and the entity are written twice under these names, as certificate extensions in
// MakeCertificates and as key bag attributes in MakePkcs12, and both places must carry the same
// values.
constexpr const char *kNotBeforeOid = "1.3.6.1.4.1.12348.1.2";
constexpr const char *kNotAfterOid = "1.3.6.1.4.1.12348.1.3";
constexpr const char *kEntityOid = "1.3.6.1.4.1.12348.1.4";
// issuer organisation and unit, e-mail, two address lines, city, state, postal code, country
constexpr const char *kRequestOids[] = {
    "1.3.6.1.4.1.12348.1.6",  "1.3.6.1.4.1.12348.1.7",  "1.3.6.1.4.1.12348.1.8",
    "1.3.6.1.4.1.12348.1.9",  "1.3.6.1.4.1.12348.1.10", "1.3.6.1.4.1.12348.1.11",
    "1.3.6.1.4.1.12348.1.12", "1.3.6.1.4.1.12348.1.13", "1.3.6.1.4.1.12348.1.14"};
// Encrypts the key bag, protects the whole file with a MAC and opens it again at the import, so
// all three must use this one constant.
constexpr const char *kP12Password = "p12-pass";
// The range of QSO dates, separate from the certificate's own validity, which comes from the days
// given to openssl. The expired certificate therefore still carries a range up to 2099.
constexpr const char *kNotBefore = "2000-01-01";
constexpr const char *kNotAfter = "2099-12-31";

// Gives the byte list that openssl expects after "DER:" in an extension: "230" becomes "32:33:30".
// The cast to uchar keeps bytes from 0x80 up from turning negative, and the padding keeps two
// digits for those below 0x10.
QString Hex(const QByteArray &text)
{
    QStringList bytes;
    for (char c : text)
        bytes << QString::number(uchar(c), 16).rightJustified(2, QLatin1Char('0'));
    return bytes.join(QLatin1Char(':'));
}

// The count is compared with the length in UTF-8 bytes, not in characters, so a short write is
// reported as a failure.
bool WriteText(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
}

// Runs openssl in `dir`; empty when it succeeded, else its words.
QString Openssl(const QString &dir, const QStringList &args)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (program.isEmpty())
        return QStringLiteral("the openssl command is not installed");
    QProcess p;
    p.setWorkingDirectory(dir);
    // openssl writes its complaints to the error channel; merged, they reach the returned text
    // through readAll.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // A program that does not start, a run longer than two minutes, a crash and a non-zero exit
    // code all end as an error.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("openssl %1: %2")
            .arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll()));
    return {};
}

// The issuing chain once, then a key and certificate per call; `days` -1 gives one that expired.
QString MakeCertificates(const QString &dir)
{
    // The middle certificate needs CA:TRUE and keyCertSign, or a chain check would not accept it
    // as the issuer of the callsign certificates.
    const QString caExtensions = QStringLiteral("[ca]\nbasicConstraints=critical,CA:TRUE\n"
                                                "keyUsage=critical,keyCertSign,cRLSign\n"
                                                "subjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n");
    if (!WriteText(QDir(dir).filePath("ca.cnf"), caExtensions))
        return QStringLiteral("cannot write ca.cnf");
    // The order counts, as each command uses files of the ones before: the self-signed root, the
    // authority's request, then the authority's certificate signed by the root. With -nodes the
    // keys stay unencrypted, so openssl does not stop to ask for a pass phrase.
    for (const QStringList &args :
         {QStringList{"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "root.key", "-out",
                      "root.pem", "-days", "3650", "-subj", "/O=TNK Test Root/OU=Tests/CN=TNK Test Root",
                      "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
          QStringList{"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.csr",
                      "-subj", "/O=TNK Test Root/OU=Tests/CN=TNK Test Authority"},
          QStringList{"x509", "-req", "-in", "ca.csr", "-CA", "root.pem", "-CAkey", "root.key", "-set_serial",
                      "2", "-days", "3650", "-extfile", "ca.cnf", "-extensions", "ca", "-out", "ca.pem"}}) {
        const QString error = Openssl(dir, args);
        if (!error.isEmpty())
            return error;
    }
    struct TCall {
        const char *Call;
        const char *Serial;
        const char *Days;
    };
    // One authority signs both certificates, so their serial numbers must differ: issuer and
    // serial together identify a certificate.
    for (const TCall &c : {TCall{"DL1ABC", "4711", "365"}, TCall{"DL9XYZ", "4712", "-1"}}) {
        const QString call = QString::fromLatin1(c.Call);
        // The call is in the subject; the dates and the entity are extensions holding plain text.
        const QString request = QStringLiteral("oid_section = oids\n[oids]\nAROcallsign = %1\n"
                                               "[req]\ndistinguished_name = dn\nprompt = no\n"
                                               "[dn]\nAROcallsign = %2\nCN = TNK Test Operator\n")
                                    .arg(QLatin1String(kCallOid), call);
        // The values go in as bare text bytes without an ASN.1 string header, so the entity line
        // ends in "=DER:32:33:30".
        const QString extensions =
            QStringLiteral("[user]\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                           "%1=DER:%2\n%3=DER:%4\n%5=DER:%6\n")
                .arg(QLatin1String(kNotBeforeOid), Hex(kNotBefore), QLatin1String(kNotAfterOid),
                     Hex(kNotAfter), QLatin1String(kEntityOid), Hex("230"));
        // Two files, because the commands take them separately: req reads the subject through
        // -config, and x509 reads the extensions through -extfile.
        if (!WriteText(QDir(dir).filePath(call + ".req.cnf"), request) ||
            !WriteText(QDir(dir).filePath(call + ".ext.cnf"), extensions))
            return QStringLiteral("cannot write the openssl files of ") + call;
        // The .key of the first command and the .pem of the second are what MakePkcs12 reads
        // later, under the same names.
        for (const QStringList &args :
             {QStringList{"req", "-new", "-config", call + ".req.cnf", "-newkey", "rsa:1024", "-nodes",
                          "-keyout", call + ".key", "-out", call + ".csr"},
              QStringList{"x509", "-req", "-in", call + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                          "-set_serial", c.Serial, "-days", c.Days, "-extfile", call + ".ext.cnf",
                          "-extensions", "user", "-out", call + ".pem"}}) {
            const QString error = Openssl(dir, args);
            if (!error.isEmpty())
                return error;
        }
    }
    return {};
}

// One deleter for the four OpenSSL types: the overload follows from the pointer type, so each
// object meets its own free function.
struct TOpensslFree {
    void operator()(X509 *x) const { X509_free(x); }
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
    void operator()(PKCS8_PRIV_KEY_INFO *p) const { PKCS8_PRIV_KEY_INFO_free(p); }
};

// Returns null both when the file cannot be opened and when it holds no readable PEM certificate;
// the caller owns the result.
std::unique_ptr<X509, TOpensslFree> ReadCertificate(const QString &file)
{
    FILE *f = fopen(QFile::encodeName(file).constData(), "r");
    if (!f)
        return nullptr;
    std::unique_ptr<X509, TOpensslFree> x(PEM_read_X509(f, nullptr, nullptr, nullptr));
    fclose(f);
    return x;
}

// Puts a zero byte before each character, so "TNK" becomes the six bytes 00 54 00 4e 00 4b. This
// holds for Latin-1 text only. OpenSSL copies the bytes, so the local array may go when the
// function returns.
bool AddTextAttribute(PKCS12_SAFEBAG *bag, const char *oid, const QByteArray &value)
{
    QByteArray bmp; // UCS-2, big-endian
    for (char c : value)
        bmp.append('\0').append(c);
    return PKCS12_add1_attr_by_txt(bag, oid, V_ASN1_BMPSTRING,
                                   reinterpret_cast<const uchar *>(bmp.constData()), int(bmp.size())) == 1;
}

// The openssl command writes no attributes on a key bag; the library's import wants the call, the
// entity, the QSO dates and the request's address fields there, as its own export writes them.
QString MakePkcs12(const QString &dir, const QString &call)
{
    FILE *f = fopen(QFile::encodeName(QDir(dir).filePath(call + ".key")).constData(), "r");
    if (!f)
        return QStringLiteral("no key for ") + call;
    std::unique_ptr<EVP_PKEY, TOpensslFree> key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    fclose(f);
    auto user = ReadCertificate(QDir(dir).filePath(call + ".pem"));
    auto ca = ReadCertificate(QDir(dir).filePath("ca.pem"));
    auto root = ReadCertificate(QDir(dir).filePath("root.pem"));
    if (!key || !user || !ca || !root)
        return QStringLiteral("cannot read the key or certificates of ") + call;
    // The same local key id goes on the key bag and on the user's certificate bag, which is how a
    // reader of the file pairs them. The authority and the root get none.
    const unsigned char keyId[] = {0x54, 0x4e, 0x4b, 0x01};
    STACK_OF(PKCS12_SAFEBAG) *certBags = sk_PKCS12_SAFEBAG_new_null();
    STACK_OF(PKCS12_SAFEBAG) *keyBags = sk_PKCS12_SAFEBAG_new_null();
    for (X509 *x : {user.get(), ca.get(), root.get()}) {
        PKCS12_SAFEBAG *bag = PKCS12_SAFEBAG_create_cert(x);
        if (x == user.get())
            PKCS12_add_localkeyid(bag, const_cast<unsigned char *>(keyId), sizeof keyId);
        sk_PKCS12_SAFEBAG_push(certBags, bag);
    }
    std::unique_ptr<PKCS8_PRIV_KEY_INFO, TOpensslFree> p8(EVP_PKEY2PKCS8(key.get()));
    // The -1 lets OpenSSL measure the password itself, and the null salt with length 0 makes it
    // draw a random one; 2048 is the iteration count.
    PKCS12_SAFEBAG *keyBag = PKCS12_SAFEBAG_create_pkcs8_encrypt(
        NID_pbe_WithSHA1And3_Key_TripleDES_CBC, kP12Password, -1, nullptr, 0, 2048, p8.get());
    // From here a failure only clears ok, and the steps after it are skipped. There is no early
    // return before the stacks are freed below.
    bool ok = keyBag != nullptr;
    if (ok) {
        // Pushed before anything else can fail, so that the stack owns the bag and frees it on
        // every path.
        sk_PKCS12_SAFEBAG_push(keyBags, keyBag);
        PKCS12_add_localkeyid(keyBag, const_cast<unsigned char *>(keyId), sizeof keyId);
        ok = AddTextAttribute(keyBag, kCallOid, call.toLatin1()) &&
             AddTextAttribute(keyBag, kEntityOid, "230") &&
             AddTextAttribute(keyBag, kNotBeforeOid, kNotBefore) &&
             AddTextAttribute(keyBag, kNotAfterOid, kNotAfter);
        for (const char *oid : kRequestOids)
            ok = ok && AddTextAttribute(keyBag, oid, "TNK");
    }
    // The first PKCS12_add_safe creates the stack, as safes starts out null. The -1 leaves the
    // safes themselves unencrypted; the private key is already encrypted in its own bag.
    STACK_OF(PKCS7) *safes = nullptr;
    ok = ok && PKCS12_add_safe(&safes, certBags, -1, 0, kP12Password) &&
         PKCS12_add_safe(&safes, keyBags, -1, 0, kP12Password);
    std::unique_ptr<PKCS12, TOpensslFree> p12(ok ? PKCS12_add_safes(safes, 0) : nullptr);
    // The bags were encoded into the safes and the safes into p12, so the stacks can go whether or
    // not this worked. Freeing a null safes does nothing.
    sk_PKCS7_pop_free(safes, PKCS7_free);
    sk_PKCS12_SAFEBAG_pop_free(certBags, PKCS12_SAFEBAG_free);
    sk_PKCS12_SAFEBAG_pop_free(keyBags, PKCS12_SAFEBAG_free);
    // The MAC covers the packed safes, so it can only be set once they are all in place.
    if (!p12 || PKCS12_set_mac(p12.get(), kP12Password, -1, nullptr, 0, 2048, nullptr) != 1)
        return QStringLiteral("cannot make the PKCS#12 file of ") + call;
    f = fopen(QFile::encodeName(QDir(dir).filePath(call + ".p12")).constData(), "wb");
    if (!f)
        return QStringLiteral("cannot write the PKCS#12 file of ") + call;
    const bool written = i2d_PKCS12_fp(f, p12.get()) == 1;
    // fclose is evaluated first, so the file is closed even after a failed write, and its result
    // counts because buffered bytes may reach the disk only there.
    return fclose(f) == 0 && written ? QString() : QStringLiteral("cannot write the PKCS#12 file of ") + call;
}

// The library's calls the set-up needs beyond the program's own.
using TqslLocation = void *;
// Resolve casts each address to the type written here without any check, so a signature must match
// the library's own exactly. As used here, 0 means success for the calls that return int.
struct TTqslSetupCalls {
    const char *(*getErrorString)();
    int (*importPKCS12File)(const char *file, const char *p12Password, const char *keyPassword,
                            int (*passwordCallback)(char *, int, void *),
                            int (*callback)(int, const char *, void *), void *userData);
    int (*initCapture)(TqslLocation *);
    int (*endCapture)(TqslLocation *);
    int (*numFields)(TqslLocation, int *);
    int (*fieldGabbi)(TqslLocation, int, char *, int);
    int (*numItems)(TqslLocation, int, int *);
    int (*item)(TqslLocation, int, int, char *, int);
    int (*setIndex)(TqslLocation, int, int);
    int (*setText)(TqslLocation, int, const char *);
    int (*update)(TqslLocation);
    int (*hasNext)(TqslLocation, int *);
    int (*next)(TqslLocation);
    int (*setName)(TqslLocation, const char *);
    int (*save)(TqslLocation, int overwrite);
};

// The import reports through this callback. userData must point to a QStringList, which MakeHome
// provides as home.ImportLog.
int CollectImport(int, const char *message, void *userData)
{
    static_cast<QStringList *>(userData)->append(QString::fromLatin1(message ? message : ""));
    return 0;
}

// Call it straight after the failing call, because the library holds one current error that a
// later call may replace.
QString LibraryError(const TTqslSetupCalls &t, const QString &what)
{
    const char *text = t.getErrorString();
    return what + QStringLiteral(": ") + QString::fromLatin1(text ? text : "");
}

// Picks the field's list item `value` (a list field), or sets its text.
bool SetField(const TTqslSetupCalls &t, TqslLocation loc, const char *name, const char *value, bool list)
{
    // Starts at 0, so that when the count cannot be read the loop is skipped and the result is
    // false.
    int fields = 0;
    t.numFields(loc, &fields);
    for (int f = 0; f < fields; ++f) {
        char gabbi[64] = {};
        if (t.fieldGabbi(loc, f, gabbi, sizeof gabbi) != 0 || std::strcmp(gabbi, name) != 0)
            continue;
        // The update after each change lets the library bring the page in line with it before the
        // next field is looked up.
        if (!list)
            return t.setText(loc, f, value) == 0 && t.update(loc) == 0;
        int items = 0;
        t.numItems(loc, f, &items);
        for (int i = 0; i < items; ++i) {
            char text[128] = {};
            // The item text must match exactly. If none does, the search runs on to the end and
            // the function returns false.
            if (t.item(loc, f, i, text, sizeof text) == 0 && std::strcmp(text, value) == 0)
                return t.setIndex(loc, f, i) == 0 && t.update(loc) == 0;
        }
    }
    return false;
}

QString DefineStation(const TTqslSetupCalls &t, const QString &name, const char *call)
{
    TqslLocation loc = nullptr;
    if (t.initCapture(&loc) != 0)
        return LibraryError(t, QStringLiteral("station location capture"));
    QString error;
    // The || stops at the first field that fails, so the error is read while it is still the
    // latest.
    if (!SetField(t, loc, "CALL", call, true) ||
        !SetField(t, loc, "DXCC", "FEDERAL REPUBLIC OF GERMANY", true) ||
        !SetField(t, loc, "GRIDSQUARE", "JO31", false))
        error = LibraryError(t, QStringLiteral("station location fields of ") + name);
    int more = 0;
    // Only fields found up to here are set; the loop just steps through the remaining pages,
    // leaving their values as the library offers them, until no further page is reported.
    while (error.isEmpty() && t.hasNext(loc, &more) == 0 && more) {
        if (t.next(loc) != 0)
            error = LibraryError(t, QStringLiteral("station location pages of ") + name);
    }
    // The 1 allows an existing location of the same name to be overwritten.
    if (error.isEmpty() && (t.setName(loc, name.toLatin1().constData()) != 0 || t.save(loc, 1) != 0))
        error = LibraryError(t, QStringLiteral("saving station location ") + name);
    // Reached on success and on failure alike once the capture was opened. The error text is
    // already copied, so this call cannot change it.
    t.endCapture(&loc);
    return error;
}

// F is deduced from the table's member, so the cast takes its type from there. A missing symbol
// leaves the slot null and returns false.
template <typename F> bool Resolve(QLibrary &lib, F &slot, const char *name)
{
    slot = reinterpret_cast<F>(lib.resolve(name));
    return slot != nullptr;
}

// Expects home.Folder to be set and both folders to exist. It fills in UserCertificate and
// ImportLog along the way and stops at the first error.
QString MakeHome(TTqslHome &home, const QString &work)
{
    const QString error = MakeCertificates(work);
    if (!error.isEmpty())
        return error;
    for (const QString &call : {QStringLiteral("DL1ABC"), QStringLiteral("DL9XYZ")}) {
        const QString p12 = MakePkcs12(work, call);
        if (!p12.isEmpty())
            return p12;
    }
    home.UserCertificate = QDir(work).filePath("DL1ABC.pem");
    // The library reads TQSLDIR once, and it stays loaded for the rest of the run: loaded a second
    // time into the same process its start fails with an OpenSSL error, and its band list then
    // throws instead of answering with an error.
    qputenv("TQSLDIR", QFile::encodeName(home.Folder));
    static QLibrary lib(kTqslLibraryPath);
    lib.setLoadHints(QLibrary::PreventUnloadHint);
    if (!lib.load())
        return lib.errorString();
    TTqslSetupCalls t{};
    // The chain stops at the first name that is missing, so the library's error text refers to
    // that one.
    if (!Resolve(lib, t.getErrorString, "tqsl_getErrorString") ||
        !Resolve(lib, t.importPKCS12File, "tqsl_importPKCS12File") ||
        !Resolve(lib, t.initCapture, "tqsl_initStationLocationCapture") ||
        !Resolve(lib, t.endCapture, "tqsl_endStationLocationCapture") ||
        !Resolve(lib, t.numFields, "tqsl_getNumLocationField") ||
        !Resolve(lib, t.fieldGabbi, "tqsl_getLocationFieldDataGABBI") ||
        !Resolve(lib, t.numItems, "tqsl_getNumLocationFieldListItems") ||
        !Resolve(lib, t.item, "tqsl_getLocationFieldListItem") ||
        !Resolve(lib, t.setIndex, "tqsl_setLocationFieldIndex") ||
        !Resolve(lib, t.setText, "tqsl_setLocationFieldCharData") ||
        !Resolve(lib, t.update, "tqsl_updateStationLocationCapture") ||
        !Resolve(lib, t.hasNext, "tqsl_hasNextStationLocationCapture") ||
        !Resolve(lib, t.next, "tqsl_nextStationLocationCapture") ||
        !Resolve(lib, t.setName, "tqsl_setStationLocationCaptureName") ||
        !Resolve(lib, t.save, "tqsl_saveStationLocationCapture"))
        return QStringLiteral("the library lacks a set-up call: ") + lib.errorString();
    // Both imports come before any station is defined, because the CALL field is a list the
    // library fills from the certificates it holds.
    for (const QString &call : {QStringLiteral("DL1ABC"), QStringLiteral("DL9XYZ")}) {
        // The key is kept without pass phrase: with one, this library's import does not match the
        // certificate to its key ("bad decrypt") and keeps the key alone.
        if (t.importPKCS12File(QFile::encodeName(QDir(work).filePath(call + ".p12")).constData(),
                               kP12Password, "", nullptr, CollectImport, &home.ImportLog) != 0)
            return LibraryError(t, QStringLiteral("importing ") + call);
    }
    // The calls must be the ones issued in MakeCertificates: the home station signs with the valid
    // certificate, the other with the one that expired a day before it was made.
    for (const auto &[name, call] :
         {std::pair{kTqslHomeStation, "DL1ABC"}, std::pair{kTqslExpiredStation, "DL9XYZ"}}) {
        const QString station = DefineStation(t, name, call);
        if (!station.isEmpty())
            return station;
    }
    return {};
}

} // namespace

// The first call does all the work and later ones return the same object. Callers have to look at
// Error first, since the other members may be only partly filled when it is set.
const TTqslHome &TqslHome()
{
    static TTqslHome home;
    static bool made = false;
    if (made)
        return home;
    // Set before the work starts, so a failed set-up is remembered with its error and not tried
    // again.
    made = true;
    // Static, so the folder lasts until the program ends: the library stays loaded and keeps using
    // its home there.
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        home.Error = QStringLiteral("no temporary folder");
        return home;
    }
    // The library gets a folder of its own, apart from the keys, requests and configuration files
    // that openssl leaves in the other.
    home.Folder = dir.filePath(QStringLiteral("tqsl"));
    const QString work = dir.filePath(QStringLiteral("openssl"));
    if (!QDir().mkpath(home.Folder) || !QDir().mkpath(work)) {
        home.Error = QStringLiteral("cannot make the folders in ") + dir.path();
        return home;
    }
    home.Error = MakeHome(home, work);
    return home;
}

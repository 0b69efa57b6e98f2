/*
 * Moves QSOs between the log database and files for Logbook of The World, taking bands, modes and
 * station locations from the TrustedQSL library. Construction loads the library, opens the work
 * folder's INI file and fills the reference lists; the other methods build on these. Export turns
 * the operator's selection into one SQL condition, then writes an ".adi" file for each station.
 * Import and status update pick files by the state recorded in the INI file and move that state on
 * after success. Messages, Total, Current and Cancelled are shared by these steps, and Notify
 * reports their progress. One helper instance serves the program.
 */
#include "qsl/lotw_helper.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "core/db/field_map.h"
#include "core/outside/secret_store.h"
#include "core/seams/convert_seam.h"
#include "qsl/logging.h"
#include "qsl/tqsl_library.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// INI sections that record work files: the key is the file name without its extension, the value
// is the state the file has reached.
const QString kExportFiles = QStringLiteral("ExportFiles");
const QString kImportFiles = QStringLiteral("ImportFiles");
const QString kCommon = QStringLiteral("COMMON");

using tnk::Tr;

// The second word of a text cut at CR, LF and "=".
QString SecondWord(const QString &text)
{
    // Empty parts are dropped, so "RECORDCOUNT=12" followed by CR LF gives the words "RECORDCOUNT"
    // and "12", and the result is "12". Text with fewer than two words gives an empty string.
    const QStringList words = text.split(QRegularExpression(QStringLiteral("[\r\n=]")), Qt::SkipEmptyParts);
    return words.size() > 1 ? words[1] : QString();
}

// Owns the one helper. Callers get the pointer itself by reference, because they fill, release and
// reset it; as a function-local static it is built on first use.
std::unique_ptr<TLOTWHelper> &Instance()
{
    static std::unique_ptr<TLOTWHelper> helper;
    return helper;
}

} // namespace

// ---- creation ------------------------------------------------------------------------------------

TLOTWHelper::TLOTWHelper(TZDQ_ADOConnection &log, TTNKINI &settings, const TProgramValues &values,
                         const QString &folder)
    : m_log(log), m_settings(settings), m_values(values)
{
    // If loading fails, the constructor returns with m_ini still null. Callers must check
    // LibraryLoaded before using a method that reads the INI file; SetupError holds the reason.
    LibraryLoaded = LoadTQSLLibrary(m_settings);
    if (!LibraryLoaded) {
        SetupError = TqslLoadError();
        return;
    }
    m_folder = folder.isEmpty() ? QDir(ProgramDir()).filePath(QStringLiteral("LOTW")) : folder;
    if (!QDir().mkpath(m_folder)) {
        SetupError = Tr("The LOTW folder could not be created: ") + m_folder;
        LibraryLoaded = false;
        return;
    }
    // The INI file lives in the work folder, so the folder has to be created first.
    m_ini = std::make_unique<TSpecialINI>(QDir(m_folder).filePath(QStringLiteral("TNK_LOTW.INI")));
    // Runs before the reference data is read, so old passwords are moved even if TrustedQSL's
    // configuration then proves unreadable. It must also come before LoadWebLogin, which reads the
    // user name that the migration may store.
    MigratePasswords();
    try {
        LoadReferenceData();
    } catch (const std::exception &error) {
        // the library throws from its C entry points when it cannot read its own configuration
        qCWarning(lcQsl) << "TrustedQSL's reference data could not be read:" << error.what();
        SetupError = Tr("The TrustedQSL library could not read its configuration: ") +
                     QString::fromLocal8Bit(error.what());
        LibraryLoaded = false;
        return;
    }
    for (const auto &[section, map] : {std::pair{QStringLiteral("BandConvTNKtoADIF"), &BandMap},
                                       {QStringLiteral("ModeConvTNKtoADIF"), &ModeMap}}) {
        QStringList lines;
        m_ini->ReadSectionValues(section, &lines);
        for (const QString &line : lines) {
            // The file maps from our name to the ADIF name, the table the other way round:
            // "USB=SSB" is stored under "SSB" with the value "USB". Lines without a name before
            // "=" are skipped.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 0)
                map->insert(line.mid(eq + 1).toUpper(), line.left(eq));
        }
    }
    // Both switches are on when the key is missing; a stored value other than exactly "1" turns
    // them off.
    GetQSOs =
        m_ini->ReadString(kCommon, QStringLiteral("GetQSOs"), QStringLiteral("1")) == QLatin1String("1");
    GetQSLs =
        m_ini->ReadString(kCommon, QStringLiteral("GetQSLs"), QStringLiteral("1")) == QLatin1String("1");
    LoadWebLogin();
}

TLOTWHelper::~TLOTWHelper()
{
    // A request still under way must not carry on for a helper that is being destroyed.
    if (m_reply)
        m_reply->abort();
}

void TLOTWHelper::LoadReferenceData()
{
    const TTqslApi &t = Tqsl();
    int n = 0;
    // TrustedQSL's calls return 0 on success. A count that fails skips its list, and an entry that
    // fails is passed over without ending the loop.
    if (t.getNumMode(&n) == 0)
        for (int i = 0; i < n; ++i) {
            const char *mode = nullptr, *group = nullptr;
            if (t.getMode(i, &mode, &group) == 0 && mode)
                LotwModes << QString::fromLatin1(mode).toUpper();
        }
    n = 0;
    if (t.getNumBand(&n) == 0)
        for (int i = 0; i < n; ++i) {
            const char *name = nullptr, *spectrum = nullptr;
            int low = 0, high = 0;
            if (t.getBand(i, &name, &spectrum, &low, &high) != 0 || !name)
                continue;
            const QString band = QString::fromLatin1(name).toUpper();
            // The first record of a band name wins; a repeated name changes neither the record nor
            // the list.
            if (BandRecs.contains(band))
                continue;
            // HF edges come in kHz, the others in MHz; the highest band ends far beyond 32 bits in kHz
            const qint64 factor =
                QString::fromLatin1(spectrum ? spectrum : "").toUpper() == QLatin1String("HF") ? 1 : 1000;
            // LowFreq, HighFreq and MidFreq are all in kHz. An HF band of 14000 to 14350 keeps its
            // edges and gets 14175 as its middle; a band given as 144 to 148 MHz becomes 144000 to
            // 148000 with 146000.
            TLotwBandRec rec{low * factor, high * factor, 0};
            rec.MidFreq = (rec.LowFreq + rec.HighFreq) / 2;
            BandRecs.insert(band, rec);
            LotwBands << band;
        }
    tQSL_Location loc = nullptr;
    if (t.initStationLocationCapture(&loc) == 0) {
        // The result of the count call is not tested, so n has to start at 0 for the loop to stay
        // empty if the call fails without setting it.
        n = 0;
        t.getNumStationLocations(loc, &n);
        for (int i = 0; i < n; ++i) {
            char name[1001] = {};
            char call[21] = {};
            t.getStationLocationName(loc, i, name, sizeof name);
            // A location without a readable call sign appears in neither list, so CheckStations
            // treats it as not existing and an export of all stations passes over it.
            if (t.getStationLocationCallSign(loc, i, call, sizeof call) != 0)
                continue;
            const QString upper = QString::fromLatin1(name).toUpper();
            // Name and call stay together in one "NAME=CALL" text. The lists are sorted separately
            // below, so an index into StationNames says nothing about StationCalls; look a call up
            // by the name before "=".
            const QString line = upper + QLatin1Char('=') + QString::fromLatin1(call).toUpper();
            if (!StationCalls.contains(line)) {
                StationNames << upper;
                StationCalls << line;
            }
        }
        // Gives back the handle that initStationLocationCapture created, so it belongs inside the
        // success branch.
        t.endStationLocationCapture(&loc);
    }
    n = 0;
    if (t.getNumPropagationMode(&n) == 0)
        for (int i = 0; i < n; ++i) {
            const char *name = nullptr, *description = nullptr;
            if (t.getPropagationMode(i, &name, &description) == 0 && name)
                LotwPropModes << QString::fromLatin1(name);
        }
    n = 0;
    if (t.getNumSatellite(&n) == 0)
        for (int i = 0; i < n; ++i) {
            const char *name = nullptr, *description = nullptr;
            tQSL_Date start{}, end{};
            if (t.getSatellite(i, &name, &description, &start, &end) == 0 && name)
                LotwSatellites << QString::fromLatin1(name).toUpper() + QLatin1Char('=') +
                                      QString::fromLatin1(description ? description : "");
        }
    for (QStringList *list :
         {&LotwModes, &LotwBands, &LotwPropModes, &LotwSatellites, &StationNames, &StationCalls}) {
        // Sorting is by text, so bands do not end up in order of frequency: "10M" comes before
        // "2M".
        list->removeDuplicates();
        list->sort(Qt::CaseInsensitive);
    }
}

// ---- passwords ------------------------------------------------------------------------------------

void TLOTWHelper::MigratePasswords()
{
    // Older files kept the passwords in clear: each moves to the key store, and leaves the file once
    // the store holds it.
    QStringList lines;
    m_ini->ReadSectionValues(QStringLiteral("KeyPW"), &lines);
    for (const QString &line : lines) {
        const QString call = line.section(QLatin1Char('='), 0, 0).trimmed();
        // Takes everything after the first "=", because a password may itself contain that
        // character: "CALL=a=b" gives "a=b".
        const QString password = line.section(QLatin1Char('='), 1);
        // The order of the tests matters: an entry without a call or a password is deleted with no
        // write to the store, and a complete one is deleted only after the write succeeded. After
        // a failed write the line stays, and the next start tries again.
        if (call.isEmpty() || password.isEmpty() ||
            SecretStore().Write(TSecretStore::KeyOf(QStringLiteral("LOTW KeyPW"), call.toUpper()), password,
                                TSecretStore::FallbackMemory))
            m_ini->DeleteKey(QStringLiteral("KeyPW"), call);
    }
    if (!m_ini->SectionExists(QStringLiteral("KeyPW")))
        m_ini->EraseSection(QStringLiteral("KeyPW"));
    m_ini->ReadSectionValues(QStringLiteral("WebPW"), &lines);
    // There is one web login, so only the first line counts. Both branches end with the section
    // erased, since SaveWebLogin does that itself.
    if (!lines.isEmpty()) {
        const QString user = lines[0].section(QLatin1Char('='), 0, 0).trimmed();
        const QString password = lines[0].section(QLatin1Char('='), 1);
        if (!user.isEmpty() && !password.isEmpty())
            SaveWebLogin(user, password);
        else
            m_ini->EraseSection(QStringLiteral("WebPW"));
    }
}

// A certificate's password opens the operator's signing key: without a key store it stays in memory
// for this run and is never written to a file.
QString TLOTWHelper::CertificatePassword(const QString &call) const
{
    // The call is put in upper case here and wherever the password is stored, so its spelling in
    // the caller's text does not matter. An empty call never reaches the store.
    return call.isEmpty()
               ? QString()
               : SecretStore().Read(TSecretStore::KeyOf(QStringLiteral("LOTW KeyPW"), call.toUpper()),
                                    TSecretStore::FallbackMemory);
}

// The call signs whose password the key store holds, which it cannot list itself; no password here.
static const QString kStoredPasswords = QStringLiteral("KeyPWStored");

void TLOTWHelper::SetCertificatePassword(const QString &call, const QString &password)
{
    if (call.isEmpty())
        return;
    // The key must be built exactly as in CertificatePassword and MigratePasswords, or a stored
    // password is no longer found.
    const QString key = TSecretStore::KeyOf(QStringLiteral("LOTW KeyPW"), call.toUpper());
    // An empty password means "forget it": both the secret and its marker in the INI file go, so
    // the two stay in step.
    if (password.isEmpty()) {
        SecretStore().Remove(key);
        m_ini->DeleteKey(kStoredPasswords, call.toUpper());
        return;
    }
    SecretStore().Write(key, password, TSecretStore::FallbackMemory);
    // The marker holds only the call sign and a "1". KeepCertificatePasswordsOf needs it to find
    // out which passwords there are.
    m_ini->WriteString(kStoredPasswords, call.toUpper(), QStringLiteral("1"));
}

void TLOTWHelper::KeepCertificatePasswordsOf(const QStringList &calls)
{
    // Removes the recorded passwords of calls that are not in the given list. An empty list
    // therefore removes all that are recorded.
    QStringList kept;
    for (const QString &call : calls)
        kept << call.toUpper();
    // Passing an empty password makes SetCertificatePassword delete the secret as well as the
    // marker that was just read.
    for (const QString &call : m_ini->ReadSection(kStoredPasswords))
        if (!kept.contains(call.toUpper()))
            SetCertificatePassword(call, QString());
}

void TLOTWHelper::LoadWebLogin()
{
    // The user name is kept in the INI file and the password in the key store, under a key made
    // from that name. Without a name there is no key to look up, and both members stay as they
    // are.
    const QString user = m_ini->ReadString(kCommon, QStringLiteral("WebUser"));
    if (user.isEmpty())
        return;
    WebUser = user;
    m_webPassword = SecretStore().Read(TSecretStore::KeyOf(QStringLiteral("LOTW WebPW"), user.toUpper()));
}

void TLOTWHelper::SaveWebLogin(const QString &user, const QString &password)
{
    // An incomplete login is ignored and does not clear the one already stored.
    if (user.isEmpty() || password.isEmpty())
        return;
    if (!SecretStore().Write(TSecretStore::KeyOf(QStringLiteral("LOTW WebPW"), user.toUpper()), password))
        qCWarning(lcQsl) << "the LoTW web password found no place in the key store";
    m_ini->EraseSection(QStringLiteral("WebPW"));
    m_ini->WriteString(kCommon, QStringLiteral("WebUser"), user);
    // The members are set whatever the store answered, so the login works for the rest of this run
    // even if the password could not be kept.
    WebUser = user;
    m_webPassword = password;
}

QString TLOTWHelper::ServiceHost() const
{
    // Read from the settings at each call, so a changed host takes effect without a new helper.
    // Trimming keeps stray blanks out of the URL built from it.
    return m_settings
        .ReadString(QStringLiteral("LOTW"), QStringLiteral("Host"), QStringLiteral("lotw.arrl.org"))
        .trimmed();
}

QString TLOTWHelper::AccountPageUrl() const
{
    return QStringLiteral("https://") + ServiceHost() + QStringLiteral("/lotwuser/default");
}

// ---- small pieces ---------------------------------------------------------------------------------

bool TLOTWHelper::SetRecordCount(int n)
{
    // Serves as the progress hook of the import and the status update. Its result, false after
    // Cancel, is how they learn that the operator wants to stop.
    Current = n;
    // Emitted before the flag is read, so a directly connected slot that calls Cancel already
    // takes effect in this call.
    emit Notify(1);
    return !Cancelled;
}

void TLOTWHelper::Cancel()
{
    // The flag must be set before the abort: aborting a network reply emits its finished signal at
    // once, and a handler must then already see the cancellation.
    Cancelled = true;
    if (m_reply)
        m_reply->abort();
}

QString TLOTWHelper::NewWorkFileName(const QString &base) const
{
    QString clean = base;
    // Keeps the name valid on any file system: "My Station/P" becomes "MyStationP", cut to 15
    // characters before the date is added. Different stations can shrink to the same name, which
    // the counter below sorts out.
    clean.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")));
    clean = clean.left(15);
    const QString stem = clean + QLatin1Char('_') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QDir dir(m_folder);
    for (int i = 0;; ++i) {
        const QString candidate = i == 0 ? stem : stem + QLatin1Char('_') + QString::number(i);
        // A name counts as taken if a file with any extension uses it, so a leftover ".tq8" also
        // blocks it. The second candidate then ends in "_1", the next in "_2". Nothing is reserved
        // here; the name is free only until someone creates the file.
        if (dir.entryList({candidate + QStringLiteral(".*"), candidate}, QDir::Files).isEmpty())
            return candidate;
    }
}

QString TLOTWHelper::PathOf(const QString &key) const
{
    // QDir::filePath returns an absolute key unchanged, which is what lets the keys that KeyOfFile
    // makes for files outside the work folder work here too.
    return QDir(m_folder).filePath(key);
}

QString TLOTWHelper::KeyOfFile(const QString &fileName) const
{
    const QDir work(m_folder);
    // A relative name lies in the work folder, as the keys' paths do.
    const QFileInfo file(work, QString(fileName).remove(QLatin1Char('"')).trimmed());
    // Cuts at the first dot, so "log.part.adi" becomes "log".
    const QString name = file.fileName().section(QLatin1Char('.'), 0, 0);
    if (name.isEmpty())
        return QString();
    const QString folder = QDir::cleanPath(file.absolutePath());
    // The canonical path resolves symbolic links, so a work folder reached by another route still
    // gives the short key. It is empty for a folder that does not exist, hence the test before
    // comparing.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (folder == QDir::cleanPath(work.absolutePath()) ||
        (!canonical.isEmpty() && canonical == work.canonicalPath()))
        return name;
    // A file from elsewhere keeps its whole path without the extension as its key, so it cannot be
    // confused with a file of the same name in the work folder.
    return QDir(folder).filePath(name);
}

QString TLOTWHelper::StateOf(const QString &section, const QString &key) const
{
    return m_ini->ReadString(section, key);
}

void TLOTWHelper::SetState(const QString &section, const QString &key, const QString &state)
{
    m_ini->WriteString(section, key, state);
}

QStringList TLOTWHelper::KeysInState(const QString &section, const QString &state) const
{
    QStringList keys;
    // An entry whose ".adi" file has gone is left out, so the import and status update loops do
    // not meet it; the entry itself stays in the INI file.
    for (const QString &key : m_ini->ReadSection(section))
        if (StateOf(section, key).compare(state, Qt::CaseInsensitive) == 0 &&
            QFileInfo::exists(PathOf(key) + QStringLiteral(".adi")))
            keys << key;
    return keys;
}

void TLOTWHelper::EraseProcessedFiles()
{
    // Only finished states are cleaned up. Files that are merely exported or downloaded are still
    // waiting for their next step and stay untouched.
    for (const QString &key : m_ini->ReadSection(kExportFiles)) {
        const QString state = StateOf(kExportFiles, key).toUpper();
        const QString path = PathOf(key);
        if (state == LotwState::Completed) {
            QFile::remove(path + QStringLiteral(".adi"));
            QFile::remove(path + QStringLiteral(".tq8"));
            m_ini->DeleteKey(kExportFiles, key);
        } else if (state == LotwState::Uploaded) {
            // The status update still needs the ".adi" file.
            QFile::remove(path + QStringLiteral(".tq8"));
            // Once the ".adi" file is gone no status update can follow, so the entry has no
            // further use.
            if (!QFileInfo::exists(path + QStringLiteral(".adi")))
                m_ini->DeleteKey(kExportFiles, key);
        }
    }
    for (const QString &key : m_ini->ReadSection(kImportFiles))
        if (StateOf(kImportFiles, key).toUpper() == LotwState::Imported) {
            QFile::remove(PathOf(key) + QStringLiteral(".adi"));
            m_ini->DeleteKey(kImportFiles, key);
        }
}

bool TLOTWHelper::ReadExportFileInfo(const QString &file, QString &station, int &total) const
{
    // Reads only the two ends of the file. False means that it could not be opened; a value that
    // is not found leaves the caller's variable unchanged.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(256);
    const qint64 size = f.size();
    // The record count is looked for in the last 30 bytes. A file shorter than that is read from
    // its start, because a negative position would be invalid.
    f.seek(qMax<qint64>(0, size - 30));
    const QString tail = QString::fromLatin1(f.read(30));
    const qsizetype at = tail.toUpper().indexOf(QLatin1String("RECORDCOUNT"));
    if (at >= 0)
        total = SecondWord(tail.mid(at)).trimmed().toInt();
    const QString headText = QString::fromLatin1(head);
    // SecondWord works on the whole head, so the station entry has to come first:
    // "LOTWSTATION=HOME" gives "HOME".
    if (headText.contains(QLatin1String("LOTWSTATION")) && headText.contains(QLatin1Char('=')))
        station = SecondWord(headText);
    return true;
}

// ---- since dates ----------------------------------------------------------------------------------

QString TLOTWHelper::ReadQSORXSince() const
{
    return m_ini->ReadString(kCommon, QStringLiteral("QSORXSINCE"));
}

void TLOTWHelper::WriteQSORXSince(const QString &text)
{
    // An empty text would wipe the date up to which reports have been fetched, so the stored one
    // is kept.
    if (!text.isEmpty())
        m_ini->WriteString(kCommon, QStringLiteral("QSORXSINCE"), text);
}

QString TLOTWHelper::ReadQSLSince() const
{
    return m_ini->ReadString(kCommon, QStringLiteral("QSLSINCE"));
}

void TLOTWHelper::WriteQSLSince(const QString &text)
{
    if (!text.isEmpty())
        m_ini->WriteString(kCommon, QStringLiteral("QSLSINCE"), text);
}

void TLOTWHelper::SetQSORXSinceDate(const QDateTime &date)
{
    // An invalid date turns into an empty string, which WriteQSORXSince ignores, so it cannot
    // clear the stored date.
    WriteQSORXSince(date.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void TLOTWHelper::SetQSLSinceDate(const QDateTime &date)
{
    WriteQSLSince(date.toString(QStringLiteral("yyyy-MM-dd  hh:mm:ss")));
}

// ---- station check --------------------------------------------------------------------------------

int TLOTWHelper::CheckStations()
{
    // Compares each QTH in the log with the TrustedQSL station locations. The result is the worst
    // finding: 0 for none, 1 for a call sign mismatch, 2 for a missing or unknown station or a
    // failed query. Messages holds the texts.
    Messages.clear();
    int severity = 0;
    try {
        tnk::jet::Query q =
            m_log.OpenQuery(QStringLiteral(" select MY_Station,My_LOTWSTATION, My_Call from MyQTH"));
        while (q.next()) {
            const QString qth = q.value(0).toString().trimmed().toUpper();
            const QString station = q.value(1).toString().trimmed().toUpper();
            const QString call = q.value(2).toString().trimmed().toUpper();
            // "NONE" marks a QTH that is deliberately without a station, unlike an empty field,
            // which is an error.
            if (station == QLatin1String("NONE"))
                continue;
            if (station.isEmpty()) {
                Messages << Tr("Error") + QStringLiteral(": ") + qth + QLatin1Char(' ') +
                                Tr("has no LOTW Station assigned");
                severity = 2;
                continue;
            }
            QString locationCall;
            bool found = false;
            for (const QString &line : StationCalls)
                if (line.section(QLatin1Char('='), 0, 0).compare(station, Qt::CaseInsensitive) == 0) {
                    found = true;
                    // Already in upper case from LoadReferenceData, so the plain comparison with
                    // the upper-case call below is enough.
                    locationCall = line.section(QLatin1Char('='), 1);
                    break;
                }
            if (!found) {
                Messages << Tr("Error") + QStringLiteral(": ") + qth + QLatin1Char(' ') +
                                Tr("has non existing LOTW Station %s assigned")
                                    .replace(QLatin1String("%s"), station);
                severity = 2;
            } else if (locationCall != call) {
                QString text = Tr("the LOTW Call sign %s and Call sign of Tarnwick QTH %s do not match");
                // Replaces one placeholder at a time, since replacing by text would put the same
                // call into both. Translations must keep the two "%s" in this order.
                text.replace(text.indexOf(QLatin1String("%s")), 2, locationCall);
                text.replace(text.indexOf(QLatin1String("%s")), 2, call);
                Messages << Tr("Warning") + QStringLiteral(": ") + qth + QStringLiteral(": ") + text;
                severity = qMax(severity, 1);
            }
        }
    } catch (const std::exception &e) {
        Messages << QString::fromUtf8(e.what());
        severity = 2;
    }
    return severity;
}

// ---- export ---------------------------------------------------------------------------------------

QString TLOTWHelper::PrepareSelection()
{
    // The range spans all certificates: one valid from the 10th to the 20th and one from the 15th
    // to the 30th give the 10th to the 30th. Without certificates both dates stay invalid and
    // limit nothing.
    QDate earliest, latest;
    for (const QString &line : ListCertificates(true)) {
        const QStringList dates = line.section(QLatin1Char('='), 1).split(QLatin1Char(','));
        QDate from = QDate::fromString(dates.value(0), Qt::ISODate);
        QDate to = QDate::fromString(dates.value(1), Qt::ISODate);
        if (!from.isValid())
            from = QDate::currentDate();
        if (!to.isValid())
            to = QDate::currentDate();
        if (!earliest.isValid() || from < earliest)
            earliest = from;
        if (!latest.isValid() || to > latest)
            latest = to;
    }
    // Finds the first "name=value" line whatever its case and returns all that follows the first
    // "=", or an empty string.
    auto value = [this](const QString &name) {
        for (const QString &line : Selection)
            if (line.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
                return line.section(QLatin1Char('='), 1);
        return QString();
    };
    const QString fromText = value(QStringLiteral("FromDate")), toText = value(QStringLiteral("ToDate"));
    QDate from = QDate::fromString(fromText, Qt::ISODate), to = QDate::fromString(toText, Qt::ISODate);
    // Set only when a date the operator entered was moved. A date that was left out is filled in
    // from the certificates without a message.
    bool changed = false;
    if (!from.isValid())
        from = earliest;
    else if (earliest.isValid() && from < earliest)
        from = earliest, changed = true;
    if (!to.isValid())
        to = latest;
    else if (latest.isValid() && to > latest)
        to = latest, changed = true;
    QStringList selection;
    for (const QString &line : Selection)
        if (!line.startsWith(QLatin1String("FromDate="), Qt::CaseInsensitive) &&
            !line.startsWith(QLatin1String("ToDate="), Qt::CaseInsensitive))
            selection << line;
    // The dates become the condition below: our own values, in the log's date literal, without a
    // round trip through the short date format.
    const QStringList forSql = selection;
    // The selection's dates are for the log's SQL, which reads them as mm/dd/yyyy.
    if (from.isValid())
        selection << QStringLiteral("FromDate=") + from.toString(Qt::ISODate);
    if (to.isValid())
        selection << QStringLiteral("ToDate=") + to.toString(Qt::ISODate);
    // Writes the dates in force back, so later readers of Selection see the limited range and not
    // the one entered.
    Selection = selection;
    if (changed) {
        QString range = Tr("The date range %s to %s ");
        range.replace(range.indexOf(QLatin1String("%s")), 2, fromText);
        range.replace(range.indexOf(QLatin1String("%s")), 2, toText);
        QString cert = Tr("is not within the daterange of the certifcate %s - %s");
        cert.replace(cert.indexOf(QLatin1String("%s")), 2, earliest.toString(Qt::ISODate));
        cert.replace(cert.indexOf(QLatin1String("%s")), 2, latest.toString(Qt::ISODate));
        ShowMessageBox(nullptr,
                       {TMsgBox::Information, QStringLiteral("LoTW"),
                        range + QStringLiteral("\r\n") + cert + QStringLiteral("\r\n\r\n") +
                            Tr("The date range was modified to") + QStringLiteral("\r\n\r\n") +
                            from.toString(Qt::ISODate) + QStringLiteral(" - ") + to.toString(Qt::ISODate),
                        TMsgBox::Ok});
    }
    QStringList sql;
    QStringList rejected;
    try {
        BuildQSOSelectionWhere(m_values, forSql, sql, &rejected);
    } catch (const std::exception &e) {
        Messages << QString::fromUtf8(e.what());
        // Tells ExportQSOs that the returned condition must not be used; without the flag, a
        // failure would look like a selection without limits.
        m_selectionFailed = true;
    }
    // The builder starts with its " Where " line; what follows is the condition.
    QStringList condition;
    bool afterWhere = false;
    for (const QString &line : sql) {
        // Drops everything up to and including the line with WHERE, since ExportStation appends
        // the condition to a query that has its own.
        if (!afterWhere) {
            afterWhere = line.toUpper().contains(QLatin1String("WHERE"));
            continue;
        }
        condition << line;
    }
    const auto jetDate = [](const QDate &date) {
        // Jet reads a date between "#" signs with the month first, so 5 March has to be written as
        // 03/05 whatever the system's date format.
        return QLatin1Char('#') + date.toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char('#');
    };
    if (from.isValid())
        condition << (condition.isEmpty() ? QString() : QStringLiteral(" and ")) +
                         QStringLiteral("L_DATE >= ") + jetDate(from);
    if (to.isValid())
        condition << (condition.isEmpty() ? QString() : QStringLiteral(" and ")) +
                         QStringLiteral("L_DATE <= ") + jetDate(to);
    // Carries no leading "and"; ExportStation adds it, and only if the text is not empty.
    return condition.join(QLatin1Char(' '));
}

bool TLOTWHelper::ExportQSOs(const QString &stationList)
{
    Cancelled = false;
    // One list for the step: a later station must not hide an earlier one's failure.
    Messages.clear();
    // Both resets come before PrepareSelection, which may set the flag and add to Messages. The
    // condition is built once and shared by all the stations exported below.
    m_selectionFailed = false;
    m_condition = PrepareSelection();
    // A selection that cannot be built exports nothing rather than every QSO.
    if (m_selectionFailed) {
        emit Notify(12);
        return false;
    }
    bool result = true;
    // An empty list means the same as "All". A list of names stops at the first station that
    // fails, while "All" goes on to the end.
    if (!stationList.trimmed().isEmpty() &&
        stationList.trimmed().compare(QLatin1String("All"), Qt::CaseInsensitive) != 0) {
        for (const QString &station : stationList.split(QLatin1Char(','))) {
            if (station.trimmed().isEmpty() || Cancelled)
                break;
            result = ExportStation(station.trimmed());
            if (!result)
                break;
        }
    } else {
        // Every station is tried; one that failed makes the step fail, whichever came last.
        for (const QString &station : StationNames) {
            if (Cancelled)
                break;
            // The call stands to the left of "&&" so that it still runs after an earlier failure;
            // the other way round, the remaining stations would be skipped.
            result = ExportStation(station) && result;
        }
    }
    emit Notify(4);
    return result;
}

bool TLOTWHelper::ExportStation(const QString &station, const QString &workFile)
{
    Cancelled = false;
    int notification = 12;
    QStringList sql;
    sql << QStringLiteral(" select L_CALL, L_QRG, L_SAT_MODE,L_SAT_NAME,[band],[Mode], L_QSONR, ");
    // Date and time are cut from the same shifted value, so the date moves along when the shift
    // crosses midnight: 01:30 with a difference of 2 becomes 23:30 on the day before.
    if (LocalTime)
        sql << QStringLiteral("DateValue(DateAdd(\"h\",-My_Timediff,L_date+L_Time)) AS QSODATE,")
            << QStringLiteral("timeValue(DateAdd(\"h\",-My_Timediff,L_date+L_Time)) AS QSOTIME ")
            << QStringLiteral("from Logbook,");
    else
        sql << QStringLiteral("L_DATE, L_TIME from Logbook,");
    // Nz turns a missing status into an empty text. Without it the comparison would yield Null for
    // QSOs that were never sent, and the query would drop them.
    sql << QStringLiteral(" MyQTH,")
        << QStringLiteral(" bands, modes where L_BandID = BandID and L_ModeID = ModeID ")
        << QStringLiteral(" and L_MyQTHID = MY_QTHID")
        << QStringLiteral(
               " and not Nz(L_LOTW_Status,\"\") in (\"Accepted\",\"Confirmed\",\"Uploaded\",\"Rejected\")");
    if (!m_condition.isEmpty())
        sql << QStringLiteral(" and ") + m_condition;
    // The station name is the operator's text: bound, never part of the SQL.
    sql << QStringLiteral(" and MY_LOTWSTATION = :Station");
    sql << QStringLiteral(" order by L_QSONR");
    const QString text = sql.join(QLatin1Char(' '));
    int rows = 0;
    try {
        // Counting first gives Total for the progress display and avoids creating an empty file.
        // It wraps the very text used for the export, so both see the same rows.
        tnk::jet::Query count =
            m_log.OpenQuery(QStringLiteral("select count(*) from (") + text + QLatin1Char(')'),
                            {{QStringLiteral("Station"), station}});
        rows = count.next() ? count.value(0).toInt() : 0;
    } catch (const std::exception &e) {
        Messages << QString::fromUtf8(e.what());
        emit Notify(12);
        return false;
    }
    // Having nothing to send is not a failure: the step goes on, with a notification of its own.
    if (rows == 0) {
        emit Notify(7);
        return true;
    }
    Total = rows;
    SetRecordCount(0);
    const QString key = workFile.isEmpty() ? NewWorkFileName(station) : workFile;
    CurrentWorkFile = key;
    emit Notify(2);
    int written = 0;
    const bool ok = ConvertSeam().ExportLotwFile(m_log, text, {{QStringLiteral("Station"), station}}, station,
                                                 PathOf(key) + QStringLiteral(".adi"), written);
    Total = written;
    // The state is recorded only after a successful export with at least one QSO, so a broken file
    // is not listed as exported. Success with no QSO written leaves neither a state nor a message.
    if (ok && written > 0)
        SetState(kExportFiles, key, LotwState::Exported);
    else if (written > 0 || !ok)
        Messages << Tr("LOTW-Export to File %s failed").replace(QLatin1String("%s"), key);
    emit Notify(notification);
    return ok;
}

// ---- report import and status update -------------------------------------------------------------

bool TLOTWHelper::ImportReports()
{
    Cancelled = false;
    // One list for the step: a later report must not hide an earlier one's failure.
    Messages.clear();
    // Collected apart from Messages, so that failures can be put in front and the reader's own
    // notes follow at the end.
    QStringList utilMessages;
    TConvertSeam::TLotwReaderHooks hooks;
    hooks.BandID = [this](const QString &name) { return LOTWBandToBandID(name); };
    hooks.ModeID = [this](const QString &name) { return LOTWModeToModeID(name); };
    hooks.SetRecordCount = [this](int n) { return SetRecordCount(n); };
    for (const QString &key : KeysInState(kImportFiles, LotwState::Downloaded)) {
        if (Cancelled)
            break;
        QFile f(PathOf(key) + QStringLiteral(".adi"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Only the first 1025 bytes are read, so the header fields used below must lie within
        // them.
        const QStringList lines = ReadTextLines(f.read(1025), 15);
        // Closed before the import, which is given the name and not this open file.
        f.close();
        Total = FindHeaderField(lines, QStringLiteral("APP_LoTW_NUMREC")).trimmed().toInt();
        const QString rx = FindHeaderField(lines, QStringLiteral("APP_LOTW_LASTQSORX"));
        // A bare date such as yyyy-MM-dd has ten characters; anything shorter cannot hold one and
        // is not stored.
        if (rx.size() > 9)
            WriteQSORXSince(rx);
        const QString qsl = FindHeaderField(lines, QStringLiteral("APP_LoTW_LASTQSL"));
        if (qsl.size() > 9)
            WriteQSLSince(qsl);
        CurrentWorkFile = key;
        // A missing or unreadable record count also ends up as 0. Such a file is not imported and
        // keeps its state.
        if (Total == 0)
            continue;
        Current = 1;
        emit Notify(2);
        // A report that fails stays in the Downloaded state, so the next call tries it again, and
        // the loop goes on with the other files.
        if (ConvertSeam().ImportLotwReport(m_log, f.fileName(), hooks, utilMessages))
            SetState(kImportFiles, key, LotwState::Imported);
        else
            Messages.prepend(Tr("Import of LOTW-QSOs from File %s failed").replace(QLatin1String("%s"), key));
    }
    Messages << utilMessages;
    emit Notify(4);
    // The result does not reflect failed files; callers have to look at Messages.
    return true;
}

bool TLOTWHelper::UpdateSendStatus()
{
    Cancelled = false;
    Messages.clear();
    QStringList utilMessages;
    TConvertSeam::TLotwReaderHooks hooks;
    // No band or mode hooks are set, as the status update is given only the progress hook.
    hooks.SetRecordCount = [this](int n) { return SetRecordCount(n); };
    for (const QString &key : KeysInState(kExportFiles, LotwState::Uploaded)) {
        if (Cancelled)
            break;
        const QString file = PathOf(key) + QStringLiteral(".adi");
        QString station;
        ReadExportFileInfo(file, station, Total);
        if (Total <= 0)
            continue;
        CurrentWorkFile = key;
        Current = 1;
        emit Notify(2);
        // Unlike the import, the first failure ends the loop. That file and those after it remain
        // Uploaded and are picked up by the next call.
        if (!ConvertSeam().UpdateLotwSendStatus(m_log, file, hooks, utilMessages)) {
            Messages.prepend(Tr("Status Update for File %s failed").replace(QLatin1String("%s"), key));
            break;
        }
        // From here on EraseProcessedFiles may delete the ".adi" file, so this must not happen
        // before the log has been updated.
        SetState(kExportFiles, key, LotwState::Completed);
    }
    Messages << utilMessages;
    emit Notify(4);
    return true;
}

// ---- the one helper -------------------------------------------------------------------------------

TLOTWHelper &GetLOTWHelper(TZDQ_ADOConnection &log, TTNKINI &settings, const TProgramValues &values)
{
    auto &helper = Instance();
    if (helper && helper->Abandoned) {
        // Its request may still run: it goes with the request's end.
        helper.release()->deleteLater();
    }
    // The arguments count only when a helper is made; while one exists it is returned as it is,
    // whatever is passed in. An abandoned helper was released above, so a fresh one is made here.
    if (!helper)
        helper = std::make_unique<TLOTWHelper>(log, settings, values);
    return *helper;
}

TLOTWHelper &GetLOTWHelper()
{
    // This form has nothing to build a helper from, so one must exist already; LOTWHelperExists
    // lets callers check without the exception.
    if (!Instance())
        throw std::logic_error("no LoTW helper has been made");
    return *Instance();
}

bool LOTWHelperExists()
{
    return Instance() != nullptr;
}

void FreeLOTWHelper()
{
    // Destroys the helper at once, aborting a running request through its destructor. References
    // obtained from GetLOTWHelper are invalid afterwards. Without a helper it does nothing.
    Instance().reset();
}

/*
 * Looks up calls in a local callbook through a library function and decodes the tagged record that
 * it returns. The constructor sets the data path, loads the library and ends with CheckReady;
 * LookUp needs that Ready state. LookUp reduces the call to its base call, lets the library fill a
 * buffer and passes it to ParseHamCallRecord, which fills the fields and derives the address
 * lines. Progress and results are announced through the record's status and fields events.
 */
#include "qso/hamcall_book.h"

#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/translate.h"
#include "country/callsign_analyser.h"
#include "platform/library/library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <array>

namespace {

constexpr int kBufferSize = 600;
constexpr int kMaxScan = 1001;

// True for a path with "/" and without "\"; all others, drive letters included, are handled as
// backslash paths.
bool slashPath(const QString &path)
{
    return path.contains(QLatin1Char('/')) && !path.contains(QLatin1Char('\\'));
}

// Stores one value under its tag byte. Only tag 181, the call, marks the record as found; unknown
// tags are ignored, and an unreadable time zone becomes 0.
void storeHamCallField(TCDCallData &r, int tag, const QString &value)
{
    switch (tag) {
    case 181:
        r.Call = value;
        r.Found = true;
        break;
    case 182:
        r.LicenceClass = value;
        break;
    case 183:
        r.LicenceCodes = value;
        break;
    case 184:
        r.FirstName = value;
        break;
    case 185:
        r.MiddleName = value;
        break;
    case 186:
        r.FamilyName = value;
        break;
    case 187:
        r.ExtraName = value;
        break;
    case 188:
        r.StreetAddress = value;
        break;
    case 191:
        r.City = value;
        break;
    case 192:
        r.State = value;
        break;
    case 193:
        r.Zip = value;
        break;
    case 194:
        r.BirthDate = value;
        break;
    case 195:
        r.LicenceDate = value;
        break;
    case 198:
        r.County = value;
        break;
    case 199: {
        qint32 v = 0;
        r.TimeZone = StrToLongChecked(value, v) ? v : 0;
        break;
    }
    case 200:
        r.Latitude = value.trimmed().toDouble();
        break;
    case 201:
        r.Longitude = value.trimmed().toDouble();
        break;
    case 202:
        r.Locator = value;
        break;
    case 203:
        r.AreaCode = value;
        break;
    case 209:
        r.Country = value;
        break;
    default:
        break;
    }
}

// Only the first letter counts, and only in upper case; an unknown letter gives an empty text.
QString classText(const QString &letter)
{
    switch (letter.isEmpty() ? char(0) : letter.at(0).toLatin1()) {
    case 'A':
        return QStringLiteral("Advanced");
    case 'E':
        return QStringLiteral("Extra");
    case 'G':
        return QStringLiteral("General");
    case 'N':
        return QStringLiteral("Novice");
    case 'P':
        return QStringLiteral("Tech. Plus");
    case 'T':
        return QStringLiteral("Technician");
    default:
        return QString();
    }
}

} // namespace

QString JoinWithDelimiter(const QString &a, const QString &b, const QString &delimiter)
{
    if (!a.isEmpty() && !b.isEmpty())
        return a + delimiter + b;
    return a + b;
}

// A byte of 180 or more ends the value before it and names the tag of the one after it; a 0 byte
// ends the record. So the call, byte 184, "Ann", byte 186, "Miller" and byte 0 fill Call,
// FirstName and FamilyName.
void ParseHamCallRecord(const QByteArray &text, TCDCallData &record)
{
    record.Found = false;
    // Text before the first tag byte is the call.
    int tag = 181;
    QByteArray value;
    const qsizetype end = std::min<qsizetype>(text.size(), kMaxScan);
    for (qsizetype i = 0; i <= end; ++i) {
        // One step past the end acts as a 0 byte, so that the last value is stored even when no 0
        // byte closes the record.
        const auto b = i < end ? quint8(text.at(i)) : quint8(0);
        if (b == 0 || b >= 180) {
            // An empty value leaves the field as it was.
            if (!value.isEmpty())
                storeHamCallField(record, tag, QString::fromLatin1(value));
            value.clear();
            if (b == 0)
                break;
            tag = b;
        } else {
            value += char(b);
        }
    }

    // Replaces the class letter by its word, which has to wait until the tags have been read.
    record.LicenceClass = classText(record.LicenceClass);
    QString note;
    // The codes "CM" give the notes for club and military, which follow the names in the address.
    for (QChar c : record.LicenceCodes.str()) {
        switch (c.toLatin1()) {
        case 'C':
            note += QStringLiteral(" (club)");
            break;
        case 'D':
            note += QStringLiteral(" (FCC Delete)");
            break;
        case 'M':
            note += QStringLiteral(" (military)");
            break;
        case 'R':
            note += QStringLiteral(" (RACES)");
            break;
        default:
            break;
        }
    }
    const QString blank = QStringLiteral(" "), comma = QStringLiteral(", ");
    QString a = record.Address;
    for (const QString &part : {record.FirstName.str(), record.MiddleName.str(), record.ExtraName.str(),
                                record.FamilyName.str(), note})
        a = JoinWithDelimiter(a, part, blank);
    // Empty parts take their delimiter with them. The names Ann and Miller, street "Main 5", zip
    // 12345, city "Town" and country "Land" add up to "Ann Miller, Main 5, 12345 Town, Land".
    a = JoinWithDelimiter(a, record.StreetAddress, comma);
    a = JoinWithDelimiter(a, record.Zip, comma);
    a = JoinWithDelimiter(a, record.City, blank);
    a = JoinWithDelimiter(a, record.Country, comma);
    record.Address = a;
    record.AddressLine1 =
        record.FirstName.str() + blank + record.MiddleName.str() + blank + record.FamilyName.str();
    record.AddressLine2 = record.StreetAddress.str();
    record.AddressLine3 = record.County.str();
    record.AddressLine4 = record.Zip.str() + blank + record.City.str() + blank + record.State.str();
    record.AddressLine5 = record.Country.str();
}

THamCallBook::THamCallBook(const TTNKINI &settings)
{
    SetDataPath(settings.ReadString(QStringLiteral("Callbook-CD"), QStringLiteral("CDDrive_HAMCALL")));
    CallbookFillMask() = settings.ReadInteger(QStringLiteral("QSL_Manager"), QStringLiteral("QSOFields"), 0);
    QStringList folders{ProgramDirectory()};
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    m_library = std::make_unique<tnk::library::TLibrary>(QStringLiteral("hamCal32.dll"), folders);
    if (m_library->IsLoaded())
        m_lookUp = m_library->Function<LookupFn>("LookupCallSign");
    // Comes last, because it needs both the path and the library function.
    CheckReady();
}

THamCallBook::~THamCallBook() = default;

// For example, "d:\cb\hamcall.dat" becomes "D:\CB\", and "/media/cd/HamCall.dat" becomes
// "/media/cd/".
void THamCallBook::SetDataPath(const QString &path)
{
    if (slashPath(path)) {
        QString p = path.left(200);
        const qsizetype at = p.indexOf(QLatin1String("HAMCALL.DAT"), 0, Qt::CaseInsensitive);
        if (at >= 0)
            p.truncate(at);
        if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')))
            p += QLatin1Char('/');
        DataPath = p;
        return;
    }
    QString p = path.toUpper().left(200);
    const qsizetype at = p.indexOf(QLatin1String("HAMCALL.DAT"));
    if (at >= 0)
        p.truncate(at);
    if (!p.endsWith(QLatin1Char(':')) && !p.endsWith(QLatin1Char('\\')))
        p += QLatin1Char('\\');
    DataPath = p;
}

// The result may name a file that does not exist; CheckReady tests for that.
QString THamCallBook::dataFile() const
{
    const QString &path = DataPath;
    if (path.contains(QLatin1String("HAMCALL.DAT"), Qt::CaseInsensitive))
        return path;
    if (!slashPath(path)) {
        QString p = path;
        if (!p.endsWith(QLatin1Char(':')) && !p.endsWith(QLatin1Char('\\')))
            p += QLatin1Char('\\');
        return p + QStringLiteral("Hamcall.dat");
    }
    // the name on the CD may be written in any case
    const QDir dir(path);
    for (const QString &name : dir.entryList(QDir::Files))
        if (name.compare(QLatin1String("HAMCALL.DAT"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return dir.filePath(QStringLiteral("Hamcall.dat"));
}

bool THamCallBook::CheckReady()
{
    Ready = QFileInfo(dataFile()).isFile() && m_lookUp != nullptr;
    return Ready;
}

// Returns true only if the parsed record holds a call, since ParseHamCallRecord resets Found first
// and sets it again at the call's tag. When the library reports a failure, the record's Call
// carries the message text instead.
bool THamCallBook::LookUp(const QString &call, TCDCallData &record)
{
    record.StatusText = TranslateText(QStringLiteral("Reading Local DB")) + QStringLiteral(": HAMCALL");
    record.FireStatus(this);
    // One byte more than the library is told about, so a full buffer is still followed by a 0.
    std::array<char, kBufferSize + 1> buffer{};
    if (!Ready)
        return false;
    LogKey().SetCall(call);
    QString key = LogKey().BaseCall;
    if (key.isEmpty())
        key = call;
    LookUpResult = -1;
    if (m_lookUp) {
        const QByteArray path = QFile::encodeName(DataPath);
        const QByteArray callText = key.toLatin1();
        LookUpResult = m_lookUp(path.constData(), callText.constData(), kBufferSize, buffer.data());
    }
    if (LookUpResult > 0) {
        record.Found = true;
        ParseHamCallRecord(QByteArray(buffer.data(), kBufferSize), record);
        record.SourceName = QStringLiteral("HamCall Local");
        record.FireFieldsAvailable();
        return record.Found;
    }
    record.Found = false;
    if (LookUpResult == -1) {
        record.Call = TranslateText(QStringLiteral("RACBNOTFOUND"));
    } else if (LookUpResult == -2) {
        record.Call = TranslateText(QStringLiteral("DB Existiert Nicht"));
    } else {
        // An answer without a text of its own, 0 included, switches the book off until CheckReady
        // succeeds again.
        record.Call = TranslateText(QStringLiteral("RACBErrorCode"));
        record.Address = QString::number(LookUpResult);
        Ready = false;
    }
    return false;
}

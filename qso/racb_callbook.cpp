/*
 * Looks up a callsign through an outside library and turns its reply into a filled call record.
 * The constructor sets the CD path and fetches the three entry points; CheckCD must then succeed
 * once and set Ready before LookUp asks the library anything. LookUp hands the reply to
 * ReadRACBBuffer, which stores the tagged fields, and CompleteRACBRecord then derives names, town
 * and address lines from them. Ready, ErrorCode and the path text are shared between these calls,
 * and an unexpected library error clears Ready again.
 */
#include "qso/racb_callbook.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "country/callsign_analyser.h"
#include "platform/library/library.h"
#include "platform/profile/profile_file.h"
#include "qso/logging.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

namespace {

double readDegrees(const QString &text)
{
    // the CD writes a decimal point whatever the operator's language
    bool ok = false;
    // Text that is not a number leaves ok false and gives 0.0, so callers get no sign of a bad
    // value.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? v : 0.0;
}

void storeRacbField(TCDCallData &r, int tag, const QString &value)
{
    // A repeated tag overwrites the earlier value. Tag 9 and other numbers without a case are
    // dropped without an error.
    switch (tag) {
    case 1:
        r.Call = value;
        break;
    case 2:
        r.Address = value;
        break;
    case 3:
        r.FamilyName = value;
        break;
    case 4:
        r.City = value;
        break;
    case 5:
        r.Zip = value;
        break;
    case 6:
        r.State = value;
        break;
    case 7:
        r.LicenceClass = value;
        break;
    case 8:
        r.LicenceDate = value;
        break;
    case 10:
        // degrees west come positive from the CD
        r.Longitude = -readDegrees(value);
        break;
    case 11:
        r.Latitude = readDegrees(value);
        break;
    case 12:
        r.AreaCode = value;
        break;
    case 13:
        r.County = value;
        break;
    case 14: {
        qint32 v = 0;
        r.TimeZone = StrToLongChecked(value, v) ? v : 0;
        break;
    }
    case 15:
        r.BirthDate = value;
        break;
    case 16:
        r.Dxcc = value;
        break;
    case 17:
        r.Country = value;
        break;
    default:
        break;
    }
}

// A part the address does not have comes back empty, so callers need not check how many commas
// there were.
QString part(const QStringList &parts, int i)
{
    return i < parts.size() ? parts.at(i).trimmed() : QString();
}

} // namespace

// A byte below 32 closes the field before it and opens the next. The bytes 1, A, B, 4, X, 0 store
// AB under tag 1 when the 4 arrives, and X under tag 4 when the 0 arrives.
void ReadRACBBuffer(const QByteArray &buffer, TCDCallData &record)
{
    const qsizetype end = std::min<qsizetype>(buffer.size(), RACBBufferSize);
    if (end == 0 || quint8(buffer.at(0)) >= 32)
        return;
    int tag = -1;
    QByteArray value;
    // The loop runs one step past the last byte and reads a 0 there, so the last field is stored
    // even when the buffer has no terminator.
    for (qsizetype i = 0; i <= end; ++i) {
        // Plain char may be signed; the cast keeps characters above 127 from coming out negative
        // and passing for tags.
        const auto b = i < end ? quint8(buffer.at(i)) : quint8(0);
        if (b < 32) {
            if (tag >= 0)
                storeRacbField(record, tag, tnk::profile::DecodeWindows1252(value));
            value.clear();
            if (b == 0)
                break;
            tag = b;
        } else {
            value += char(b);
        }
    }
}

// Runs after ReadRACBBuffer. Family name, town and postal code that the CD gave as fields of their
// own are kept, and the address block only fills the gaps; the first name and the address lines
// are always taken from the block.
void CompleteRACBRecord(TCDCallData &record)
{
    // Splitting gives one part even for an empty address, so parts.last() below has an element to
    // return.
    const QStringList parts = record.Address.str().split(QLatin1Char(','));
    const QString blank = QStringLiteral(" ");

    // the CD writes family name, first name, middle name
    const QString names = part(parts, 0);
    // For "Smith John Paul" the first word is Smith and the rest is "John Paul"; the blank in the
    // rest then splits off Paul as middle name and leaves John. A single word leaves the first
    // name empty.
    const qsizetype firstBlank = names.indexOf(blank);
    const QString firstWord = firstBlank < 0 ? names : names.left(firstBlank);
    QString rest = firstBlank < 0 ? QString() : names.mid(firstBlank + 1).trimmed();
    const qsizetype restBlank = rest.indexOf(blank);
    if (restBlank >= 0) {
        record.MiddleName = rest.mid(restBlank + 1).trimmed();
        rest.truncate(restBlank + 1);
    }
    record.FirstName = rest.trimmed();
    if (record.FamilyName.isEmpty())
        record.FamilyName = firstWord;

    // Stays empty when the CD gave a town, because the address is then not searched for a code.
    QString postalCode;
    if (record.City.isEmpty()) {
        // "D-12345 Berlin" or "12345 Berlin": the code with its country letters, then the town
        const QString last = parts.last().trimmed();
        QString town;
        bool digits = false;
        for (qsizetype i = 0; i < last.size(); ++i) {
            const QChar c = last.at(i);
            const bool codeChar = c == QLatin1Char('-') || c.isDigit();
            if (!codeChar) {
                town += c;
                digits = false;
                continue;
            }
            // A digit or hyphen joins the code only when a digit follows it or when it ends a run
            // of digits. The hyphen in "Baden-Baden" and a lone digit after a town name therefore
            // stay in the town.
            const bool nextDigit = i + 1 < last.size() && last.at(i + 1).isDigit();
            if (!nextDigit) {
                if (digits)
                    postalCode += c;
                else
                    town += c;
                continue;
            }
            postalCode += c;
            // In "D-12345" the D has already gone into town. The hyphen before a digit marks it as
            // part of the code, so it moves to the front, giving "D-", and the town starts afresh.
            if (c == QLatin1Char('-')) {
                postalCode = town + postalCode;
                town.clear();
            } else {
                digits = true;
            }
        }
        record.City = town.trimmed();
    }

    record.AddressLine1 = part(parts, 0);
    record.AddressLine2 = part(parts, 1);
    record.AddressLine3 = part(parts, 2);
    record.AddressLine4 = part(parts, 3);
    record.AddressLine5 = part(parts, 4);
    record.StreetAddress = record.AddressLine2.str();
    const QString comma = QStringLiteral(", ");
    if (!record.State.isEmpty())
        record.AddressLine3 = record.AddressLine3.str() + comma + record.State.str();
    if (record.Zip.isEmpty())
        record.Zip = postalCode;
    if (!record.Zip.isEmpty())
        record.AddressLine3 = record.AddressLine3.str() + comma + record.Zip.str();
    // The country is used only when the address has no fifth part of its own.
    if (record.AddressLine5.isEmpty())
        record.AddressLine5 = record.Country.str();
}

// ---------------------------------------------------------------------------

TRACBCallBook::TRACBCallBook(const TTNKINI &settings)
{
    // Within a constructor this virtual call reaches this class's own SetDataPath, even when a
    // derived class overrides it.
    SetDataPath(settings.ReadString(QStringLiteral("Callbook-CD"), QStringLiteral("CDDrive_RACB")));
    CallbookFillMask() = settings.ReadInteger(QStringLiteral("QSL_Manager"), QStringLiteral("QSOFields"), 0);
    QStringList folders{ProgramDirectory()};
    // applicationDirPath needs an application object; without one only the program folder is
    // searched.
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    m_library = std::make_unique<tnk::library::TLibrary>(QStringLiteral("raccd32a.dll"), folders);
    // When loading fails the three pointers stay null, and CheckCD then returns false without
    // calling through them.
    if (m_library->IsLoaded()) {
        m_getVersion = m_library->Function<VersionFn>("pGetVersionNr");
        m_checkFormat = m_library->Function<CheckFormatFn>("pCheckDatabaseFormat");
        m_getCallInfo = m_library->Function<CallInfoFn>("pGetCallInfo");
    } else {
        qCInfo(lcQso) << "RACB callbook:" << m_library->Description();
    }
}

// Defined here because the header only forward-declares TLibrary, and unique_ptr needs the
// complete type to delete it.
TRACBCallBook::~TRACBCallBook() = default;

QString TRACBCallBook::LibraryState() const
{
    return m_library ? m_library->Description() : QStringLiteral("not loaded: no settings");
}

// Keeps the path twice: as text, and as bytes in the file system's encoding for the library, which
// takes a char pointer.
void TRACBCallBook::SetDataPath(const QString &path)
{
    DataPath = NormaliseCDPath(path);
    m_pathText = QFile::encodeName(DataPath);
}

bool TRACBCallBook::IsOfType(const QString &typeName) const
{
    return typeName.compare(QLatin1String("RACB"), Qt::CaseInsensitive) == 0;
}

bool TRACBCallBook::CheckReady()
{
    return CheckCD(true);
}

// Success is remembered in Ready, so later calls return at once without asking the library.
// Missing entry points give false with no message, even with showErrors.
bool TRACBCallBook::CheckCD(bool showErrors)
{
    if (Ready)
        return true;
    if (!m_getVersion || !m_checkFormat || !m_getCallInfo)
        return false;
    qint16 version = 0;
    m_getVersion(&version);
    VersionNr = quint16(version);
    // Cleared first, so that codes from an earlier call cannot be taken for the result of this
    // check.
    ErrorCode = 0;
    FormatCode = 0;
    m_checkFormat(&ErrorCode, &FormatCode, m_pathText.constData());
    if (ErrorCode == 0 && FormatCode == 0) {
        Ready = true;
        return true;
    }
    Ready = false;
    if (showErrors) {
        TMessageBoxRequest box;
        box.icon = TMsgBox::Critical;
        box.buttons = TMsgBox::Ok;
        box.text = ErrorCode != 0 ? FormatPattern(TranslateText(QStringLiteral("RACBERROR1")),
                                                  {QString::number(ErrorCode)})
                                  : TranslateText(QStringLiteral("WRONGRACBCD"));
        ShowMessageBox(nullptr, box);
    }
    return false;
}

// A library error returns early, without completing the record or firing FieldsAvailable. When the
// book is not ready the library is skipped, but the record is still completed and announced, and
// the result is whatever Found already holds.
bool TRACBCallBook::LookUp(const QString &call, TCDCallData &record)
{
    record.StatusText = TranslateText(QStringLiteral("Reading Local DB")) + QStringLiteral(": RACB");
    record.FireStatus(this);
    // ReadRACBBuffer reads up to the first 0 byte, so nothing of the previous reply may be left
    // behind.
    m_buffer.fill(0);
    if (Ready) {
        LogKey().SetCall(call);
        QString key = LogKey().BaseCall.left(20);
        if (key.isEmpty())
            key = call.left(20);
        m_callText = key.toLower().toLatin1();
        ErrorCode = 0;
        if (m_getCallInfo)
            m_getCallInfo(&ErrorCode, m_buffer.data(), m_callText.constData(), m_pathText.constData());
        if (ErrorCode != 0) {
            // These three codes count as "call not found": the message goes into the Call field
            // and Ready stays set, so the next look-up asks the library again.
            if (ErrorCode == 1101 || ErrorCode == -2 || ErrorCode == -4) {
                record.Call = TranslateText(QStringLiteral("RACBNOTFOUND"));
            } else {
                record.Call = TranslateText(QStringLiteral("RACBErrorCode"));
                record.Address = QString::number(ErrorCode);
                // not tried again until the CD is checked anew
                Ready = false;
            }
            return false;
        }
        record.Found = true;
        record.SourceName = QStringLiteral("RACB Local");
        ReadRACBBuffer(QByteArray(m_buffer.data(), RACBBufferSize), record);
    }
    CompleteRACBRecord(record);
    record.FireFieldsAvailable();
    return record.Found;
}

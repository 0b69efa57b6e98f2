#include "convert/v3_log_file.h"

#include "convert/logging.h"
#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "platform/files/whole_file.h"
#include "platform/jet/text_driver.h"

#include <QHash>

#include <cstring>

namespace {

// The code-page-850 byte of a character; -1 when the code page has none.
int CodePage850Byte(QChar c)
{
    if (c.unicode() < 0x80)
        return c.unicode();
    static const QHash<char16_t, uint8_t> high = [] {
        QByteArray all;
        for (int b = 0x80; b <= 0xFF; ++b)
            all.append(char(b));
        const QString decoded = tnk::jet::decodeCodePage850(all);
        QHash<char16_t, uint8_t> map;
        for (int i = 0; i < decoded.size(); ++i)
            map.insert(decoded.at(i).unicode(), uint8_t(0x80 + i));
        return map;
    }();
    const auto found = high.constFind(c.unicode());
    return found == high.constEnd() ? -1 : *found;
}

} // namespace

bool TV3LogRecord::SetText(int offset, int maxLength, const QString &text)
{
    const QString kept = text.left(maxLength);
    bool fits = true;
    uint8_t *out = Bytes.data() + offset + 1;
    for (const QChar c : kept) {
        const int byte = CodePage850Byte(c);
        fits = fits && byte >= 0;
        *out++ = byte >= 0 ? uint8_t(byte) : uint8_t('?');
    }
    Bytes[size_t(offset)] = uint8_t(kept.size());
    return fits;
}

QByteArray TV3LogRecord::Text(int offset) const
{
    const int length = Bytes[size_t(offset)];
    return QByteArray(reinterpret_cast<const char *>(Bytes.data()) + offset + 1,
                      std::min(length, V3LogRecordSize - offset - 1));
}

void TV3LogRecord::SetWord(int offset, uint16_t value)
{
    Bytes[size_t(offset)] = uint8_t(value & 0xFF);
    Bytes[size_t(offset) + 1] = uint8_t(value >> 8);
}

uint16_t TV3LogRecord::Word(int offset) const
{
    return uint16_t(Bytes[size_t(offset)] | (Bytes[size_t(offset) + 1] << 8));
}

uint16_t DosDateWord(const QDate &date)
{
    return uint16_t((date.year() - 1900) * 512 + date.month() * 32 + date.day());
}

uint16_t DosTimeWord(const QTime &time)
{
    return uint16_t(time.hour() * 256 + time.minute());
}

QDate DateOfDosWord(uint16_t word)
{
    int year = (word >> 9) + 1900;
    if (year <= 1927)
        year += 100;
    int month = (word >> 5) & 0x0F;
    int day = word & 0x1F;
    if (month == 0)
        month = 1;
    if (day == 0)
        day = 1;
    if (month > 12) {
        if (day < 13)
            std::swap(month, day);
        else
            month = 12;
    }
    const int length = QDate(year, month, 1).daysInMonth();
    if (day > length && !(month == 2 && day == 29 && year % 4 == 0))
        day = length;
    const QDate date(year, month, day);
    return date.isValid() ? date : QDate(1, 1, 1);
}

QTime TimeOfDosWord(uint16_t word)
{
    int value = int16_t(word);
    if (word == 30000)
        return QTime(0, 0);
    if (value > 6144)
        value -= 6144;
    else if (value < 0)
        value += 6144;
    int hour = (value >> 8) & 0xFF;
    int minute = value & 0xFF;
    hour += minute / 60;
    minute %= 60;
    if (hour > 23)
        hour -= 24;
    const QTime time(hour, minute);
    return time.isValid() ? time : QTime(0, 0);
}

bool CreateV3LogFile(IsamDataFile &file, const QString &fileName)
{
    IsamCreateDataFile(file, fileName, V3LogRecordSize);
    if (IsamState().OK && file.isOpen())
        return true;
    qCWarning(lcConvert) << "version-3 log not created:" << fileName << IsamState().Status;
    ShowErrorMessage(TranslateText(QStringLiteral("Could not create DOS Version Logfile :")) + fileName);
    return false;
}

int32_t AddV3LogRecord(IsamDataFile &file, const TV3LogRecord &record)
{
    return IsamAddRecord(file, record.Bytes.data());
}

void ReadV3LogRecord(IsamDataFile &file, int32_t number, TV3LogRecord &record)
{
    IsamReadRecord(file, number, record.Bytes.data());
}

TV3LogFileWriter::TV3LogFileWriter(const QString &fileName)
    : m_out(std::make_unique<tnk::files::WholeFileWriter>(fileName))
{
    m_state.name = fileName;
    m_state.recordSize = V3LogRecordSize;
    m_state.records = 1;
}

TV3LogFileWriter::~TV3LogFileWriter() = default;

bool TV3LogFileWriter::Open()
{
    // Unfinished files a killed export left beside this one are of no use to anybody.
    tnk::files::RemoveUnfinishedFiles(m_out->FileName());
    return m_out->Open() && m_out->Write(IsamHeaderRecord(m_state));
}

bool TV3LogFileWriter::Add(const TV3LogRecord &record)
{
    if (!m_out->Write(reinterpret_cast<const char *>(record.Bytes.data()), V3LogRecordSize))
        return false;
    ++m_records;
    m_state.records = m_records + 1;
    m_state.lastAdded = m_state.lastWritten = m_records;
    return true;
}

bool TV3LogFileWriter::Commit()
{
    m_state.signature = IsamClosedSignature;
    return m_out->WriteAt(0, IsamHeaderRecord(m_state)) && m_out->Commit();
}

QString TV3LogFileWriter::ErrorString() const
{
    return m_out->ErrorString();
}

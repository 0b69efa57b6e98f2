#include "convert/adif_reader.h"

#include "convert/adif_tags.h"
#include "convert/conv_util.h"
#include "convert/logging.h"
#include "core/base/exceptions.h"
#include "core/base/text_fields.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "country/band_list.h"
#include "country/callsign_analyser.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country/mode_list.h"
#include "platform/jet/jet_types.h"
#include "platform/profile/profile_file.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------
// Tag scanner

namespace {

constexpr qsizetype kPiece = 256 * 1024;
// How far a tag's head (name, length and type with blanks between) may reach.
constexpr qsizetype kMaxHead = 1024;

bool IsBlank(uchar c)
{
    return c <= 32;
}

// Letters, digits and "_", looked up: the scanner asks for every byte of a tag and between tags.
constexpr std::array<bool, 256> kIdentBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    return table;
}();

bool IsIdentByte(uchar c)
{
    return kIdentBytes[c];
}

bool IsIdentStartByte(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsWord(const uchar *text, qsizetype length, const char *word)
{
    for (qsizetype i = 0; i < length; ++i) {
        if (word[i] == 0 || (text[i] & 0xDF) != uchar(word[i]))
            return false;
    }
    return word[length] == 0;
}

// The length of the valid UTF-8 sequence at `text` (1 for ASCII); 0 when it is none.
int Utf8SequenceAt(const uchar *text, qsizetype available)
{
    const uchar lead = text[0];
    if (lead < 0x80)
        return 1;
    int n = 0;
    uint c = 0;
    uint least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        c = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        c = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (available < n)
        return 0;
    for (int k = 1; k < n; ++k) {
        if ((text[k] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (text[k] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

// A tag's head as it stands in the held bytes, relative to the current position.
struct TTagScanner::THead {
    qsizetype NameAt = 0;
    qsizetype NameLength = 0;
    bool HasLength = false;
    bool Negative = false;
    bool Overflow = false;
    qint64 Length = 0;
    qsizetype TypeAt = 0;
    qsizetype TypeLength = 0;
    qsizetype End = 0; // after ">"
    bool Truncated = false;
    bool Named(const TTagScanner &scanner, const char *word) const
    {
        return IsWord(reinterpret_cast<const uchar *>(scanner.m_buf.constData()) + scanner.m_pos + NameAt,
                      NameLength, word);
    }
};

TTagScanner::TTagScanner() = default;
TTagScanner::~TTagScanner() = default;

void TTagScanner::SetBytes(const QByteArray &bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    Start(std::move(buffer));
}

void TTagScanner::OpenFile(const QString &fileName)
{
    auto file = std::make_unique<QFile>(fileName);
    // The scanner reads in pieces of its own: the device's buffer would copy every byte once more.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw TNKException(QStringLiteral("Runtim Error : %1").arg(int(file->error())));
    Start(std::move(file));
}

void TTagScanner::Start(std::unique_ptr<QIODevice> device)
{
    m_device = std::move(device);
    m_total = m_device->size();
    m_buf.clear();
    m_pos = 0;
    m_base = 0;
    m_deviceDone = false;
    m_names.clear();
    m_recentNames = {};
    Survey();
    // Read again from the start for the records.
    m_device->seek(0);
    m_buf.clear();
    m_pos = 0;
    m_base = 0;
    m_deviceDone = false;
    Advance(qsizetype(m_dataStart));
}

// One pass over the file before the records: whether it is UTF-8, and where its header ends.
void TTagScanner::Survey()
{
    m_utf8 = false;
    m_headerEnd = -1;
    m_startsWithTag = false;
    m_dataStart = 0;
    if (Have(3) && At(0) == 0xEF && At(1) == 0xBB && At(2) == 0xBF) {
        m_utf8 = true;
        m_dataStart = 3;
        Advance(3);
    }
    qsizetype first = 0;
    while (Have(first + 1) && IsBlank(At(first)))
        ++first;
    m_startsWithTag = Have(first + 1) && At(first) == '<';
    bool headerKnown = false;
    while (Have(1) && !(headerKnown && m_utf8)) {
        const qsizetype held = Held();
        const uchar *bytes = reinterpret_cast<const uchar *>(m_buf.constData()) + m_pos;
        qsizetype i = 0;
        while (i < held) {
            if (headerKnown) {
                // Only whether the file holds UTF-8 is left to find: ASCII passes eight bytes at a time.
                quint64 word = 0;
                while (i + 8 <= held &&
                       (std::memcpy(&word, bytes + i, 8), (word & 0x8080808080808080ULL) == 0))
                    i += 8;
                if (i >= held)
                    break;
            }
            const uchar c = bytes[i];
            if (c == '<' && !headerKnown) {
                THead head;
                if (ParseHead(i, head)) {
                    if (head.Named(*this, "EOH")) {
                        m_headerEnd = BytesRead() + head.End;
                        headerKnown = true;
                    } else if (head.Named(*this, "EOR")) {
                        headerKnown = true;
                    }
                }
                // ParseHead may have moved the held bytes.
                bytes = reinterpret_cast<const uchar *>(m_buf.constData()) + m_pos;
                ++i;
                continue;
            }
            if (c >= 0x80 && !m_utf8) {
                if (i + 4 > held && !m_deviceDone)
                    break; // the sequence may go on in the next piece
                const int n = Utf8SequenceAt(bytes + i, held - i);
                if (n > 1) {
                    m_utf8 = true;
                    i += n;
                    continue;
                }
            }
            ++i;
        }
        if (i == 0 && !Have(held + 1))
            break;
        Advance(i);
    }
}

bool TTagScanner::Fill(qsizetype count)
{
    while (Held() < count && !m_deviceDone) {
        // Keep what is still to be read; the bytes before it are gone.
        // Moved to the front of the storage by hand: removing the front would leave that room unused,
        // and the next piece would need new storage.
        if (m_pos > 0 && (m_pos >= kPiece || m_pos >= m_buf.size() / 2)) {
            const qsizetype held = Held();
            std::memmove(m_buf.data(), m_buf.constData() + m_pos, size_t(held));
            m_buf.truncate(held);
            m_base += m_pos;
            m_pos = 0;
        }
        // Read into the buffer's own storage, which stays from piece to piece.
        // A short file is read whole, without room to spare.
        const qint64 left = m_total - m_base - m_buf.size();
        const qsizetype want =
            std::max<qsizetype>(std::min<qint64>(kPiece, std::max<qint64>(left, 1)), count - Held());
        const qsizetype before = m_buf.size();
        m_buf.resize(before + want);
        const qint64 got = m_device->read(m_buf.data() + before, want);
        m_buf.resize(before + std::max<qint64>(got, 0));
        if (got <= 0)
            m_deviceDone = true;
    }
    return Held() >= count;
}

void TTagScanner::Advance(qsizetype count)
{
    // Past the held bytes: what lies between is skipped unread.
    while (count > Held()) {
        count -= Held();
        m_pos = m_buf.size();
        if (!Have(1))
            return;
    }
    m_pos += count;
}

bool TTagScanner::ParsePlainHead(qsizetype at, THead &head) const
{
    const auto *b = reinterpret_cast<const uchar *>(m_buf.constData()) + m_pos;
    const qsizetype end = std::min<qsizetype>(Held(), at + kMaxHead);
    qsizetype i = at + 1;
    if (i >= end || !IsIdentStartByte(b[i]))
        return false;
    head = THead();
    head.NameAt = i;
    while (i < end && IsIdentByte(b[i]))
        ++i;
    if (i >= end)
        return false;
    head.NameLength = i - head.NameAt;
    if (b[i] == ':') {
        // Up to 15 digits, which no length overflows.
        const qsizetype digits = ++i;
        while (i < end && i - digits < 15 && b[i] >= '0' && b[i] <= '9')
            head.Length = head.Length * 10 + (b[i++] - '0');
        if (i == digits || i >= end)
            return false;
        head.HasLength = true;
        if (b[i] == ':') {
            head.TypeAt = ++i;
            while (i < end && IsIdentByte(b[i]))
                ++i;
            if (i >= end)
                return false;
            head.TypeLength = i - head.TypeAt;
        }
    }
    if (b[i] != '>')
        return false;
    head.End = i + 1;
    return true;
}

bool TTagScanner::ParseHead(qsizetype at, THead &head)
{
    // "<" NAME [":" LENGTH [":" TYPE]] ">", blanks allowed between the parts.
    if (ParsePlainHead(at, head))
        return true;
    head = THead();
    qsizetype i = at + 1;
    const auto blanks = [&] {
        while (Have(i + 1) && i - at < kMaxHead && IsBlank(At(i)))
            ++i;
        return Have(i + 1) && i - at < kMaxHead;
    };
    const auto fail = [&] {
        head.Truncated = !Have(i + 1);
        return false;
    };
    if (!blanks() || !IsIdentStartByte(At(i)))
        return fail();
    head.NameAt = i;
    while (Have(i + 1) && i - at < kMaxHead && IsIdentByte(At(i)))
        ++i;
    head.NameLength = i - head.NameAt;
    if (!blanks())
        return fail();
    if (At(i) == ':') {
        ++i;
        if (!blanks())
            return fail();
        if (At(i) == '-') {
            head.Negative = true;
            ++i;
        }
        const qsizetype digits = i;
        while (Have(i + 1) && i - at < kMaxHead && At(i) >= '0' && At(i) <= '9') {
            if (head.Length > (std::numeric_limits<qint64>::max() - 9) / 10)
                head.Overflow = true;
            else
                head.Length = head.Length * 10 + (At(i) - '0');
            ++i;
        }
        if (i == digits || !blanks())
            return fail();
        head.HasLength = true;
        if (At(i) == ':') {
            ++i;
            if (!blanks())
                return fail();
            head.TypeAt = i;
            while (Have(i + 1) && i - at < kMaxHead && IsIdentByte(At(i)))
                ++i;
            head.TypeLength = i - head.TypeAt;
            if (!blanks())
                return fail();
        }
    }
    if (At(i) != '>')
        return fail();
    head.End = i + 1;
    return true;
}

bool TTagScanner::IsTagAt(qsizetype at)
{
    // A field's tag with its length, or the end of a record or the header: what a value cannot hold
    // unless its length is wrong. "<b>" or "<3" in a comment is text.
    THead head;
    return ParseHead(at, head) && (head.HasLength || head.Named(*this, "EOR") || head.Named(*this, "EOH"));
}

qsizetype TTagScanner::NextTagIn(qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        const char *start = m_buf.constData() + m_pos + i;
        const void *open = std::memchr(start, '<', size_t(to - i));
        if (!open)
            return -1;
        i += static_cast<const char *>(open) - start;
        if (IsTagAt(i))
            return i;
    }
    return -1;
}

bool TTagScanner::BoundaryAt(qsizetype at)
{
    while (Have(at + 1) && IsBlank(At(at)))
        ++at;
    return !Have(at + 1) || At(at) == '<';
}

qsizetype TTagScanner::CharsEnd(qint64 chars)
{
    // Most values are ASCII: as many characters as bytes.
    if (Have(qsizetype(chars))) {
        const auto *b = reinterpret_cast<const uchar *>(m_buf.constData()) + m_pos;
        qsizetype ascii = 0;
        while (ascii < chars && b[ascii] < 0x80)
            ++ascii;
        if (ascii == chars)
            return ascii;
    }
    // A byte that starts no UTF-8 sequence is one character, as it is read.
    qsizetype at = 0;
    for (qint64 n = 0; n < chars; ++n) {
        if (!Have(at + 1))
            return -1;
        if (At(at) < 0x80) {
            ++at;
            continue;
        }
        Have(at + 4);
        const int width =
            Utf8SequenceAt(reinterpret_cast<const uchar *>(m_buf.constData()) + m_pos + at, Held() - at);
        at += std::max(width, 1);
    }
    return at;
}

void TTagScanner::ReadValue(Tag &tag, qint64 length, bool lengthKnown)
{
    // Most values are one line of ASCII without "<", followed by a blank or the next tag: bytes and
    // characters agree, no tag lies inside, and one look at the bytes settles it.
    if (lengthKnown && length <= kValueLimit && Have(qsizetype(length))) {
        const auto *b = reinterpret_cast<const uchar *>(m_buf.constData()) + m_pos;
        qsizetype i = 0;
        while (i < length && b[i] < 0x80 && b[i] != '<' && b[i] != '\r' && b[i] != '\n')
            ++i;
        if (i == length && BoundaryAt(i)) {
            tag.Lines.append(QString::fromLatin1(m_buf.constData() + m_pos, i));
            Advance(i);
            return;
        }
    }
    if (lengthKnown && length <= kValueLimit) {
        // Held whole: the length read as bytes and as characters, the first that ends at a boundary
        // and reaches over no tag. Bytes first: a value of two-byte characters followed by a blank
        // would end at a boundary on its character count too, blank included.
        const qsizetype bytes = Have(qsizetype(length)) ? qsizetype(length) : -1;
        const qsizetype chars = CharsEnd(length);
        const qsizetype span = std::max(bytes, chars) >= 0 ? std::max(bytes, chars) : Held();
        const qsizetype tagAt = NextTagIn(0, span);
        qsizetype end = -1;
        for (const qsizetype candidate : {bytes, chars}) {
            if (end < 0 && candidate >= 0 && (tagAt < 0 || tagAt >= candidate) && BoundaryAt(candidate))
                end = candidate;
        }
        if (end < 0 && tagAt >= 0) {
            end = tagAt;
            tag.Faults |= CutAtTag;
        } else if (end < 0 && (chars >= 0 || bytes >= 0)) {
            end = bytes >= 0 ? bytes : chars; // text follows the value: it is skipped
        } else if (end < 0) {
            end = Held();
            tag.Faults |= Truncated;
        }
        SetLines(tag, m_buf.constData() + m_pos, end);
        Advance(end);
        return;
    }
    // Longer than is kept, or of no known length: read piece by piece up to its end or the next tag.
    if (!lengthKnown)
        tag.Faults |= BadLength;
    QByteArray kept;
    qint64 read = 0;
    for (;;) {
        if (lengthKnown && read == length)
            break;
        if (!Have(1)) {
            if (!lengthKnown)
                break; // the value runs to the end of the file
            tag.Faults |= Truncated;
            break;
        }
        const qsizetype take = qsizetype(std::min<qint64>(Held(), lengthKnown ? length - read : Held()));
        const qsizetype tagAt = NextTagIn(0, take);
        const qsizetype part = tagAt >= 0 ? tagAt : take;
        if (kept.size() < kValueLimit)
            kept.append(m_buf.constData() + m_pos, std::min<qsizetype>(part, kValueLimit - kept.size()));
        read += part;
        Advance(part);
        if (tagAt >= 0) {
            if (lengthKnown)
                tag.Faults |= CutAtTag;
            break;
        }
    }
    if (read > kValueLimit) {
        tag.Faults |= TooLong;
        // Not half a UTF-8 character at the cut.
        const auto *b = reinterpret_cast<const uchar *>(kept.constData());
        const qsizetype size = kept.size();
        qsizetype lead = size - 1;
        while (lead > 0 && size - lead < 4 && (b[lead] & 0xC0) == 0x80)
            --lead;
        if (lead >= 0 && b[lead] >= 0xC0 && Utf8SequenceAt(b + lead, size - lead) == 0)
            kept.truncate(lead);
    }
    SetLines(tag, kept.constData(), kept.size());
}

void TTagScanner::SetLines(Tag &tag, const char *data, qsizetype size)
{
    QString text;
    const auto *b = reinterpret_cast<const uchar *>(data);
    qsizetype i = 0;
    bool lineBreak = false;
    while (i < size && b[i] < 0x80) {
        lineBreak = lineBreak || b[i] == '\r' || b[i] == '\n';
        ++i;
    }
    if (i == size && !lineBreak) {
        // one line of ASCII, as most values are
        tag.Lines.append(QString::fromLatin1(data, size));
        return;
    }
    if (i == size) {
        text = QString::fromLatin1(data, size);
    } else {
        bool valid = true;
        while (i < size && valid) {
            const int n = Utf8SequenceAt(b + i, size - i);
            valid = n > 0;
            i += n;
        }
        if (valid) {
            text = QString::fromUtf8(data, size);
        } else {
            text = tnk::profile::DecodeWindows1252(QByteArray(data, size));
            tag.Windows1252 = true;
        }
    }
    // A line ends at CR, LF or CR LF; a break at the end adds no line.
    const QChar *c = text.constData();
    qsizetype start = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t u = c[k].unicode();
        if (u != u'\r' && u != u'\n')
            continue;
        if (u == u'\n' && k > 0 && c[k - 1] == u'\r') {
            start = k + 1;
            continue;
        }
        tag.Lines.append(text.mid(start, k - start));
        start = k + 1;
    }
    if (start == 0)
        tag.Lines.append(text);
    else if (text.size() > start)
        tag.Lines.append(text.mid(start));
}

const TTagScanner::TName &TTagScanner::NameOf(qsizetype at, qsizetype length)
{
    // A file repeats a few names: each one is made and looked up once; the last one met at a slot
    // answers without hashing.
    const char *bytes = m_buf.constData() + m_pos + at;
    quint32 slot = 2166136261u;
    for (qsizetype i = 0; i < length; ++i)
        slot = (slot ^ uchar(bytes[i])) * 16777619u;
    TRecentName &recent = m_recentNames[size_t(slot % m_recentNames.size())];
    if (recent.Name && recent.Bytes->size() == length &&
        std::memcmp(recent.Bytes->constData(), bytes, size_t(length)) == 0)
        return *recent.Name;
    const QByteArray raw = QByteArray::fromRawData(bytes, length);
    auto known = m_names.find(raw);
    if (known == m_names.end()) {
        if (m_names.size() > 1000) {
            m_names.clear();
            m_recentNames = {};
        }
        TName name;
        name.Name = QString::fromLatin1(raw.constData(), std::min<qsizetype>(length, 100));
        name.Code = CodeOf ? CodeOf(name.Name) : ConvFieldCode(ConvCode::Unknown);
        known = m_names.insert(QByteArray(raw.constData(), raw.size()), name);
        // Inserting may have moved the hash's nodes.
        m_recentNames = {};
    }
    recent.Bytes = &known.key();
    recent.Name = &*known;
    return *known;
}

bool TTagScanner::SkipHeader()
{
    if (m_headerEnd >= 0) {
        Advance(qsizetype(m_headerEnd - BytesRead()));
        return true;
    }
    return m_startsWithTag;
}

TTagScanner::TagKind TTagScanner::Next(Tag &tag)
{
    // Field by field: the list of lines keeps its storage from tag to tag.
    tag.Name.clear();
    tag.Code = 0;
    tag.Length = 0;
    tag.Type.clear();
    tag.Lines.clear();
    tag.Faults = NoFault;
    tag.Windows1252 = false;
    // The word being passed between tags: a word EOR there ends the record.
    qsizetype word = 0;
    quint32 letters = 0;
    constexpr quint32 kEOR = (quint32('E') << 16) | (quint32('O') << 8) | quint32('R');
    for (;;) {
        if (!Have(1))
            return word == 3 && letters == kEOR ? EndOfRecord : EndOfFile;
        // The held bytes up to the next "<", without a call per byte.
        const auto *b = reinterpret_cast<const uchar *>(m_buf.constData()) + m_pos;
        const qsizetype held = Held();
        qsizetype k = 0;
        for (; k < held && b[k] != '<'; ++k) {
            if (IsIdentByte(b[k])) {
                if (++word <= 3)
                    letters = (letters << 8) | quint32(b[k] & 0xDF);
                continue;
            }
            if (word == 3 && letters == kEOR) {
                m_pos += k;
                return EndOfRecord;
            }
            word = 0;
            letters = 0;
        }
        m_pos += k;
        if (k == held)
            continue; // the next piece
        if (word == 3 && letters == kEOR)
            return EndOfRecord;
        word = 0;
        letters = 0;
        THead head;
        if (!ParseHead(0, head)) {
            if (head.Truncated) {
                tag.Faults |= Truncated;
                Advance(Held());
                return Field;
            }
            Advance(1); // no tag: the text goes on after "<"
            continue;
        }
        if (head.Named(*this, "EOR") || head.Named(*this, "EOH")) {
            const bool record = head.Named(*this, "EOR");
            Advance(head.End);
            return record ? EndOfRecord : EndOfHeader;
        }
        const TName &name = NameOf(head.NameAt, head.NameLength);
        tag.Name = name.Name;
        tag.Code = name.Code;
        if (head.TypeLength > 0)
            tag.Type = QString::fromLatin1(m_buf.constData() + m_pos + head.TypeAt,
                                           std::min<qsizetype>(head.TypeLength, 5));
        tag.Length = head.Negative ? -head.Length : head.Length;
        const bool lengthKnown = head.HasLength && !head.Negative && !head.Overflow;
        Advance(head.End);
        if (!head.HasLength)
            return Field; // no value
        ReadValue(tag, head.Length, lengthKnown);
        return Field;
    }
}

// ---------------------------------------------------------------------------
// The converter

qint64 AdifFrequencyKHz(const QString &value)
{
    // "14.074150" as files write it, without the locale's conversion: kHz and the rounding digit.
    qint64 whole = 0;
    qint64 fraction = 0; // of the first four decimals
    int decimals = 0;
    qsizetype i = 0;
    const qsizetype size = value.size();
    while (i < size && value.at(i).unicode() >= u'0' && value.at(i).unicode() <= u'9' && whole < 100000000)
        whole = whole * 10 + (value.at(i++).unicode() - u'0');
    if (i > 0 && i < size && value.at(i) == u'.') {
        for (++i; i < size && value.at(i).unicode() >= u'0' && value.at(i).unicode() <= u'9'; ++i) {
            if (decimals < 4) {
                fraction = fraction * 10 + (value.at(i).unicode() - u'0');
                ++decimals;
            }
        }
    }
    if (i > 0 && i == size) {
        while (decimals < 4) {
            fraction *= 10;
            ++decimals;
        }
        const qint64 kHz = whole * 1000 + (fraction + 5) / 10;
        return kHz <= 10000000000 ? kHz : 0;
    }
    const double mhz = StrToFloatLoose(value);
    // Beyond every band there is (7.5 THz) a number is no frequency.
    if (!std::isfinite(mhz) || mhz <= 0 || mhz > 1.0e7)
        return 0;
    return qint64(std::floor(mhz * 1000 + 0.5));
}

TConvADIF::TConvADIF()
{
    Texts = {QStringLiteral("CONVOPTITADIF"), QStringLiteral("CONVOPFILADIF"), QStringLiteral("CONVADIFTIT")};
    LoadDXCCList();
    RegisterKeywords();
    // A file repeats a few names: their codes are kept while the dictionary stays as it is.
    m_scanner.CodeOf = [this](const QString &name) {
        const TDictionary &dictionary = GetConvUtil().Dictionary();
        if (dictionary.Stamp() != m_codesStamp) {
            m_codes.clear();
            m_codesStamp = dictionary.Stamp();
        }
        if (const auto known = m_codes.constFind(name); known != m_codes.constEnd())
            return *known;
        qint32 code = 0;
        const ConvFieldCode result = dictionary.Lookup(name, code) ? ConvFieldCode(code) : ConvCode::Unknown;
        if (m_codes.size() < 1000)
            m_codes.insert(name, result);
        return result;
    };
}

TConvADIF::~TConvADIF() = default;

void TConvADIF::LoadDXCCList()
{
    try {
        tnk::jet::Query query =
            GetCtryDBConnection().OpenQuery(QStringLiteral("select Dxcc_code, DXCC_abbr from DXCC_Tab"));
        while (query.next())
            m_dxcc.insert(query.value(0).toInt(), query.value(1).toString());
    } catch (const std::exception &error) {
        qCWarning(lcConvert) << "no DXCC list: DXCC numbers will not be read:" << error.what();
    }
}

void TConvADIF::RegisterKeywords()
{
    TTNKConvUtil &util = GetConvUtil();
    util.RegisterFieldNames();
    for (const TAdifReadTag &tag : AdifReadTags())
        util.AddKeyword(QString::fromLatin1(tag.Name), tag.Code);
    for (int i = 1; i <= 15; ++i) {
        util.AddKeyword(QStringLiteral("DIPL_%1").arg(i), AdifAwardCode(i));
        util.AddKeyword(QStringLiteral("SP%1").arg(i), AdifSpecialCode(i));
    }
}

bool TConvADIF::Convert()
{
    m_scanner.OpenFile(InputFile);
    return Run();
}

bool TConvADIF::ConvertBytes(const QByteArray &bytes)
{
    m_scanner.SetBytes(bytes);
    return Run();
}

bool TConvADIF::Run()
{
    TTNKConvUtil &util = GetConvUtil();
    RecordCount = 0;
    m_fieldsInRecord = false;
    m_submode.clear();
    m_freqText.clear();
    m_unstored.clear();
    m_recordNotes.clear();
    m_cut.clear();
    m_futureDate = false;
    m_bandOfText.clear();
    m_modeOfText.clear();
    util.BeginRun();
    try {
        util.RecordValid = true;
        if (!m_scanner.SkipHeader()) {
            util.AddRecordError(TranslateText(QStringLiteral("Missing <EOH>: no QSOs read")));
            util.FinishRun();
            return true;
        }
        bool truncated = false;
        TTagScanner::Tag tag;
        for (bool more = true; more && !util.Cancel;) {
            switch (m_scanner.Next(tag)) {
            case TTagScanner::EndOfFile:
                more = false;
                break;
            case TTagScanner::EndOfRecord:
                // An <EOR> with no field before it ends no record.
                if (m_fieldsInRecord)
                    EndRecord();
                break;
            case TTagScanner::EndOfHeader:
                break;
            case TTagScanner::Field:
                if (tag.Faults & TTagScanner::Truncated) {
                    truncated = true;
                    break;
                }
                // A faulty field makes a record to be reported, even without a value.
                NoteFaults(tag);
                m_fieldsInRecord = m_fieldsInRecord || tag.Faults != TTagScanner::NoFault;
                if (tag.Lines.isEmpty())
                    break;
                m_fieldsInRecord = true;
                if (tag.Code == ConvCode::Unknown)
                    tag.Code = AssignedCode(tag.Name);
                m_storingTag = tag.Name;
                if (!StoreField(tag.Code, tag.Lines))
                    NoteUnstored(tag.Name);
                break;
            }
        }
        if (!util.Cancel && (truncated || m_fieldsInRecord)) {
            ++util.ReadCount;
            util.Reject(TranslateText(QStringLiteral("Truncated record")));
            Fields().Clear();
            util.RecordValid = true;
        }
        util.FinishRun();
    } catch (...) {
        util.AbortRun();
        throw;
    }
    return true;
}

ConvFieldCode TConvADIF::AssignedCode(const QString &tagName)
{
    // Asked once a run for each name; the answers stand until the operator is asked again.
    TTNKConvUtil &util = GetConvUtil();
    if (m_assignedStamp != util.AssignmentStamp) {
        m_assigned.clear();
        m_assignedStamp = util.AssignmentStamp;
    }
    if (const auto known = m_assigned.constFind(tagName); known != m_assigned.constEnd())
        return *known;
    qint32 code = 0;
    const QString field = util.AssignField(tagName).trimmed();
    const ConvFieldCode result =
        util.Dictionary().Lookup(field, code) ? ConvFieldCode(code) : ConvFieldCode(ConvCode::NotAssigned);
    // Asking may have changed the assignments: only an answer given without asking is kept.
    if (m_assignedStamp == util.AssignmentStamp && m_assigned.size() < 1000)
        m_assigned.insert(tagName, result);
    return result;
}

void TConvADIF::NoteUnstored(const QString &tagName)
{
    if (m_unstored.size() < 100)
        m_unstored.append(tagName);
}

void TConvADIF::NoteFaults(const TTagScanner::Tag &tag)
{
    const auto note = [this, &tag](const char *text) {
        if (m_recordNotes.size() < 20)
            m_recordNotes.append(TranslateText(QString::fromUtf8(text)).arg(tag.Name));
    };
    if (tag.Faults & TTagScanner::BadLength)
        note("Ungültige Länge des Feldes %1");
    else if (tag.Faults & TTagScanner::CutAtTag)
        note("Die Länge des Feldes %1 reicht über das nächste Feld");
    if (tag.Faults & TTagScanner::TooLong)
        note("Feld %1 zu lang, gekürzt");
    if (tag.Windows1252 && m_scanner.Utf8())
        note("Feld %1 nicht in UTF-8, als Windows-1252 gelesen");
}

void TConvADIF::EndRecord()
{
    TTNKConvUtil &util = GetConvUtil();
    if (!util.Cancel) {
        if (util.RecordValid)
            SettleBandAndMode();
        for (const QString &note : std::as_const(m_recordNotes))
            util.AddRecordError(note);
        const qint32 stored = util.StoredCount;
        util.EndRecord();
        if (util.StoredCount > stored) {
            for (const QString &name : std::as_const(m_unstored))
                util.NoteUnstoredField(name);
            for (const QString &name : std::as_const(m_cut))
                util.NoteRunEvent(TranslateText(QStringLiteral("Auf die Feldbreite gekürzt: %1")).arg(name));
            if (m_futureDate)
                util.NoteRunEvent(TranslateText(QStringLiteral("QSO-Datum in der Zukunft")));
        }
    }
    m_fieldsInRecord = false;
    m_submode.clear();
    m_freqText.clear();
    m_unstored.clear();
    m_recordNotes.clear();
    m_cut.clear();
    m_futureDate = false;
    ++RecordCount;
}

void TConvADIF::SettleBandAndMode()
{
    TTNKConvUtil &util = GetConvUtil();
    TConvRecord &r = Fields().Rec;
    TTKBand &bands = GetBandList();
    if (!r.BandText.isEmpty()) {
        // The lists do not change during a run: a text once found is known.
        r.BandID = m_bandOfText.value(r.BandText, 0);
        if (r.BandID < 1)
            r.BandID = bands.BandIDOfName(r.BandText);
        // A band given as its frequency.
        if (r.BandID < 1) {
            const qint64 kHz = AdifFrequencyKHz(r.BandText);
            r.BandID = kHz > 0 ? bands.BandIDOfAdifQRG(kHz) : 0;
        }
        if (r.BandID > 0 && m_bandOfText.size() < 1000)
            m_bandOfText.insert(r.BandText, r.BandID);
        if (r.BandID < 1)
            r.BandID = util.AssignBand(r.BandText);
        if (r.BandID < 1) {
            util.InvalidateRecord(QStringLiteral("Invalid Band"));
            return;
        }
    } else if (r.QRG > 0) {
        TConvRecord::Set(r.BandText, m_freqText, 20);
        r.BandID = bands.BandIDOfAdifQRG(r.QRG);
    }
    // A frequency kept is one of the band: its edges in the log, or the enumeration's band of its name.
    if (r.QRG > 0 && r.BandID > 0 && !util.QRGFitsBand(r.BandID, r.QRG)) {
        r.QRG = 0;
        NoteUnstored(QStringLiteral("FREQ"));
    }
    if (r.ModeText.isEmpty() && m_submode.isEmpty())
        return;
    const QString modeKey = r.ModeText + u'\n' + m_submode;
    bool submodeKept = false;
    if (const auto known = m_modeOfText.constFind(modeKey); known != m_modeOfText.constEnd()) {
        r.ModeID = known->first;
        submodeKept = known->second;
    } else {
        r.ModeID = GetModeList().IDOfAdifMode(r.ModeText, m_submode, &submodeKept);
        if (r.ModeID > 0 && m_modeOfText.size() < 1000)
            m_modeOfText.insert(modeKey, {r.ModeID, submodeKept});
    }
    if (r.ModeID < 1)
        r.ModeID = util.AssignMode(r.ModeText.isEmpty() ? m_submode : r.ModeText);
    if (r.ModeID < 1)
        util.InvalidateRecord(QStringLiteral("Invalid Mode"));
    else if (!m_submode.isEmpty() && !submodeKept)
        NoteUnstored(QStringLiteral("SUBMODE"));
}

namespace {

// The number of `count` ASCII digits from `from`; -1 when one of them is no digit.
int DigitsValue(const QString &text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

double TConvADIF::ParseDate(const QString &value, bool markInvalid)
{
    // "yyyymmdd" as every file writes it, without the copies of the general form.
    const int plain = value.size() == 8 ? DigitsValue(value, 0, 8) : -1;
    const QString text = plain >= 0 ? value : value.trimmed();
    if (text.isEmpty())
        return 0;
    const QDate date = plain >= 0 ? QDate(plain / 10000, plain / 100 % 100, plain % 100)
                                  : QDate(StrToIntLoose(text.mid(0, 4)), StrToIntLoose(text.mid(4, 2)),
                                          StrToIntLoose(text.mid(6, 2)));
    if (date.isValid() && date.year() >= 100 && date.year() <= 9999)
        return tnk::jet::toJetDate(date);
    TTNKConvUtil &util = GetConvUtil();
    if (markInvalid)
        util.InvalidateRecord(QStringLiteral("Invalid Date"));
    else
        util.RecordError = QStringLiteral("Invalid Date");
    return 0;
}

bool TConvADIF::ParseTime(const QString &value, double &time)
{
    if (value.size() == 4 || value.size() == 6) {
        const int plain = DigitsValue(value, 0, value.size());
        if (plain >= 0) {
            const int hhmmss = value.size() == 4 ? plain * 100 : plain;
            const QTime parsed(hhmmss / 10000, hhmmss / 100 % 100, hhmmss % 100);
            if (!parsed.isValid())
                return false;
            time = double(parsed.msecsSinceStartOfDay()) / 86400000.0;
            return true;
        }
    }
    bool okH = false;
    bool okM = false;
    bool okS = true;
    const int h = value.mid(0, 2).toInt(&okH);
    const int m = value.mid(2, 2).toInt(&okM);
    const int s = value.size() > 4 ? value.mid(4, 2).toInt(&okS) : 0;
    const QTime parsed(h, m, s);
    if (!okH || !okM || !okS || !parsed.isValid())
        return false;
    time = double(parsed.msecsSinceStartOfDay()) / 86400000.0;
    return true;
}

bool TConvADIF::SetFrequency(const QString &value)
{
    TConvRecord &r = Fields().Rec;
    const qint64 kHz = AdifFrequencyKHz(value);
    m_freqText = value.trimmed();
    // The log keeps kHz as a 32-bit number. A QSO on a frequency beyond it is refused: stored, it
    // would get its band's edge instead.
    constexpr qint64 kMaxKHz = std::numeric_limits<qint32>::max();
    if (kHz > kMaxKHz || (kHz == 0 && StrToFloatLoose(m_freqText) * 1000 > double(kMaxKHz))) {
        r.QRG = 0;
        GetConvUtil().InvalidateRecord(TranslateText(QStringLiteral("FREQ über 2147483 MHz")));
        return true;
    }
    r.QRG = qint32(kHz);
    return r.QRG > 0;
}

void TConvADIF::SetBand(const QString &value)
{
    TConvRecord::Set(Fields().Rec.BandText, value.trimmed(), 20);
}

void TConvADIF::SetMode(const QString &value)
{
    TConvRecord::Set(Fields().Rec.ModeText, value.trimmed(), 20);
}

void TConvADIF::SetSubmode(const QString &value)
{
    m_submode = CutText(value.trimmed(), 20);
}

bool TConvADIF::ParseLocation(const QString &value, double &degrees)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return false;
    const QChar hemisphere = text.at(0).toUpper();
    if (QStringLiteral("NSEW").contains(hemisphere)) {
        // "XDDD MM.MMM": degrees and decimal minutes.
        const QStringList parts = text.mid(1).split(u' ', Qt::SkipEmptyParts);
        bool okDegrees = false;
        bool okMinutes = parts.size() < 2;
        const int whole = parts.value(0).toInt(&okDegrees);
        const double minutes = parts.size() < 2 ? 0 : parts.at(1).toDouble(&okMinutes);
        if (!okDegrees || !okMinutes || parts.size() > 2 || whole > 180 || minutes < 0 || minutes >= 60)
            return false;
        degrees = (whole + minutes / 60.0) * (hemisphere == u'S' || hemisphere == u'W' ? -1 : 1);
        return true;
    }
    bool ok = false;
    QString number = text;
    NormalizeDecimalSeparator(number);
    degrees = QLocale().toDouble(number, &ok);
    return ok && std::isfinite(degrees) && std::abs(degrees) <= 180;
}

namespace {

// "Y" as other programs write a confirmation received, "V" when it is verified: any case.
bool IsReceivedText(const QString &value)
{
    return value.startsWith(u'Y', Qt::CaseInsensitive) || value.startsWith(u'V', Qt::CaseInsensitive);
}

// A LoTW or eQSL confirmation received is the log's received flag with the state "Confirmed"; any
// other answer (N, R, I) leaves it not received.
void Received(qint32 &received, QString &status, const QString &value)
{
    received = IsReceivedText(value) ? 1 : 0;
    if (received)
        status = QStringLiteral("Confirmed");
}

// What was sent to the service as the log's state: Y uploaded, Q queued (the log's "Exported", which
// goes out with the next upload), I not to be uploaded ("Rejected"), N and R not yet. A confirmed QSO
// keeps its state. False for a value the format does not know.
bool Sent(qint32 received, QString &status, const QString &value)
{
    static const QHash<QChar, QString> states = {{u'Y', QStringLiteral("Uploaded")},
                                                 {u'Q', QStringLiteral("Exported")},
                                                 {u'I', QStringLiteral("Rejected")},
                                                 {u'N', QString()},
                                                 {u'R', QString()}};
    const QString text = value.trimmed();
    const auto state = text.size() == 1 ? states.constFind(text.at(0).toUpper()) : states.constEnd();
    if (state == states.constEnd())
        return false;
    if (received < 1)
        status = *state;
    return true;
}

} // namespace

bool TConvADIF::StoreField(ConvFieldCode code, const QStringList &lines)
{
    if (lines.isEmpty())
        return false;
    TConvFields &f = Fields();
    TConvRecord &r = f.Rec;
    const QString value = lines.first();
    const auto set = [this, &value](QString &field, int width) {
        TConvRecord::Set(field, value, width);
        // Blanks cut off are no loss.
        if (field.size() < value.size() && field.size() < value.trimmed().size() && m_cut.size() < 20 &&
            !m_cut.contains(m_storingTag.toUpper()))
            m_cut.append(m_storingTag.toUpper());
        return true;
    };
    const auto date = [&](double &field) {
        if (value.trimmed().isEmpty())
            return true;
        field = ParseDate(value, false);
        return field != 0;
    };
    const auto time = [&](double &field) {
        double parsed = 0;
        if (!ParseTime(value, parsed))
            return false;
        field = parsed;
        return true;
    };
    const auto location = [&](double &field) {
        double degrees = 0;
        if (!ParseLocation(value, degrees))
            return false;
        field = degrees;
        return true;
    };
    if (code >= 51 && code <= 54)
        return set(r.Special[size_t(code - 51)], 10);
    if (code >= 94 && code <= 104)
        return set(r.Special[size_t(code - 94 + 4)], 10);
    if (code >= 61 && code <= 65)
        return set(r.Award[size_t(code - 61)], 20);
    if (code >= 84 && code <= 93)
        return set(r.Award[size_t(code - 84 + 5)], 20);
    switch (code) {
    case 6:
        f.CallbookNote.append(lines);
        return true;
    case 9:
        SetBand(value);
        return true;
    case 10:
        return set(r.Call, 15);
    case 11:
        return set(r.SubRegion, 30);
    case 12:
    case 22:
        f.QSONote.append(lines);
        return true;
    case 13:
        return GetContinentList().IDOfAbbr(value) > 0 && set(r.Continent, 5);
    case 15:
        r.WAZ = StrToIntLoose(value);
        return r.WAZ > 0;
    case 19:
        r.ITU = StrToIntLoose(value);
        return r.ITU > 0;
    case 16:
        r.DXCC = CutText(m_dxcc.value(StrToIntLoose(value)), 6);
        return !r.DXCC.isEmpty();
    case 17:
        return SetFrequency(value);
    case 18:
        // 8 and 10 characters are kept whole; distances take the first six.
        return set(r.Locator, 10);
    case 20:
        SetMode(value);
        return true;
    case kSubmodeCode:
        SetSubmode(value);
        return true;
    case 21:
        return set(r.Operator, 30);
    case 25:
    case 37:
        return set(r.SatMode, 20);
    case 26:
        f.QSONote.append(QStringLiteral("QSL-Message = ") + value);
        return true;
    case 27:
    case 76:
        return date(r.QSLReceivedDate);
    case 28:
    case 75:
        return date(r.QSLSentDate);
    case 29:
        r.QSLReceived = IsReceivedText(value) || value.startsWith(u'1') ? 1 : 0;
        return true;
    case 30:
        r.QSLSent = value.startsWith(u'Y', Qt::CaseInsensitive) ? 1 : 0;
        return true;
    case kLotwReceivedCode:
        Received(r.LotwReceived, r.LotwStatus, value);
        return true;
    case kEqslReceivedCode:
        Received(r.EqslReceived, r.EqslStatus, value);
        return true;
    case kLotwSentCode:
        return Sent(r.LotwReceived, r.LotwStatus, value);
    case kEqslSentCode:
        return Sent(r.EqslReceived, r.EqslStatus, value);
    case 31:
        // A manager is a call; "bureau", "direct", an address or a mail address is a note of the QSO.
        if (LooksLikeCallSign(value.trimmed()))
            TConvRecord::Set(r.QSLMgr, value.trimmed().toUpper(), 15);
        else
            f.QSONote.append(QStringLiteral("QSL via = ") + value.trimmed());
        return true;
    case 32:
        // An impossible QSO date rejects the record: a QSO without its date is no QSO. One in the future
        // is stored, but said.
        r.QSODate = ParseDate(value, true);
        if (r.QSODate > tnk::jet::toJetDate(QDateTime::currentDateTimeUtc().date())) {
            m_futureDate = true;
            if (m_recordNotes.size() < 20)
                m_recordNotes.append(TranslateText(QStringLiteral("QSO-Datum in der Zukunft")));
        }
        return true;
    case 33:
        return set(r.QTH, 30);
    case 34:
        return set(r.RSTRcvd, 8);
    case 35:
        return set(r.RSTSent, 8);
    case 36:
        f.QSONote.append(QStringLiteral("Power Partner Station = ") + value);
        return true;
    case 38:
        return set(r.SatName, 30);
    case 39:
        r.RcvdNr = StrToIntLoose(value);
        return true;
    case 41:
        r.SentNr = StrToIntLoose(value);
        return true;
    case 40:
    case 46:
        return set(r.Region, 30);
    case 43:
        return time(r.EndTime);
    case 44:
        return time(r.StartTime);
    case 47:
        TConvRecord::Set(r.IOTA, FormatIOTARef(value), 10);
        return true;
    case 50:
        return set(r.OpName, 30);
    case 55:
        return set(r.QSLAction, 10);
    case 56:
        return set(r.Spez, 20);
    case 57:
        return set(r.WAE, 8);
    case 59:
        return location(r.Latitude);
    case 60:
        return location(r.Longitude);
    case 68:
        r.QSOSeqNr = StrToIntLoose(value);
        return true;
    case 69:
        r.Incomplete = StrToIntLoose(value);
        return true;
    case 71:
        return set(r.LotwStatus, 10);
    case 72:
        return set(r.EqslStatus, 10);
    case 73:
        r.EqslReceived = StrToIntLoose(value);
        return true;
    case 74:
        r.LotwReceived = StrToIntLoose(value);
        return true;
    case 77:
        return date(r.LotwSentDate);
    case 78:
        return date(r.LotwReceivedDate);
    case 79:
        return date(r.EqslSentDate);
    case 80:
        return date(r.EqslReceivedDate);
    case 81:
        r.QSLCardNr = StrToIntLoose(value);
        return true;
    case 83:
        r.Incomplete = value == QLatin1String("Y") ? 0 : 1;
        return true;
    // Kept in the record only: the log has no place for the contest, the power and the prefix (which
    // the call's analysis gives).
    case 14:
        set(r.ContestID, 40);
        return false;
    case 45:
        r.TxPower = StrToIntLoose(value);
        return false;
    case 24:
        set(r.WPX, 6);
        return false;
    default:
        // Recognised and ignored (the reader takes the time difference, azimuth and operator from the
        // log's own data, the prefix from the call), or not assigned.
        return false;
    }
}

#include "convert/adif_reader.h"

#include "convert/conv_util.h"
#include "convert/logging.h"
#include "core/base/exceptions.h"
#include "core/base/text_fields.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "country/band_list.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country/mode_list.h"
#include "platform/jet/jet_types.h"
#include "platform/profile/profile_file.h"

#include <QDate>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

bool IsIdentChar(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// A character that starts an identifier token (a digit starts a number).
bool IsIdentStart(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Characters below U+10000 are one UTF-16 unit each: copied without the general conversion.
QString FromCodePoints(const char32_t *text, qsizetype count)
{
    QString result(count, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    for (qsizetype i = 0; i < count; ++i) {
        if (text[i] > 0xFFFF)
            return QString::fromUcs4(text, count);
        out[i] = char16_t(text[i]);
    }
    return result;
}

struct TNamedCode {
    const char *Name;
    ConvFieldCode Code;
};

} // namespace

// ---------------------------------------------------------------------------
// Tag scanner

namespace {

// Decodes UTF-8 into code points with the number of bytes each one came from; a byte that starts no
// valid sequence becomes U+FFFD of width 1, so that byte counts stay those of the file. False when
// there was such a byte.
bool DecodeUtf8(const QByteArray &bytes, qsizetype from, QList<uint> &text, QList<quint8> &widths)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    // Written through pointers and cut to length at the end: a file has no more characters than bytes.
    text.resize(size - from);
    widths.resize(size - from);
    uint *out = text.data();
    quint8 *width = widths.data();
    // Most files are ASCII throughout: copied in one pass.
    bool ascii = true;
    for (qsizetype k = from; k < size && ascii; ++k)
        ascii = b[k] < 0x80;
    if (ascii) {
        for (qsizetype k = from; k < size; ++k)
            out[k - from] = b[k];
        std::fill(width, width + (size - from), quint8(1));
        return true;
    }
    qsizetype count = 0;
    qsizetype i = from;
    bool allValid = true;
    while (i < size) {
        const unsigned char lead = b[i];
        if (lead < 0x80) {
            out[count] = lead;
            width[count++] = 1;
            ++i;
            continue;
        }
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
        }
        bool valid = n > 0 && i + n <= size;
        for (int k = 1; valid && k < n; ++k) {
            if ((b[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                c = (c << 6) | (b[i + k] & 0x3F);
        }
        if (valid && (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        if (!valid) {
            c = 0xFFFD;
            n = 1;
            allValid = false;
        }
        out[count] = c;
        width[count++] = quint8(n);
        i += n;
    }
    text.resize(count);
    widths.resize(count);
    return allValid;
}

} // namespace

void TTagScanner::SetBytes(const QByteArray &bytes)
{
    m_text.clear();
    m_widths.clear();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_utf8 = true;
        DecodeUtf8(bytes, 3, m_text, m_widths);
        m_bytesRead = 3;
    } else {
        m_utf8 = DecodeUtf8(bytes, 0, m_text, m_widths);
        if (!m_utf8) {
            m_widths.clear();
            m_text = tnk::profile::DecodeWindows1252(bytes).toUcs4();
        }
        m_bytesRead = 0;
    }
    m_totalBytes = bytes.size();
    m_pos = 0;
    m_countedPos = 0;
    m_eof = false;
    Token.clear();
    Class = NoToken;
    Code = 0;
}

void TTagScanner::OpenFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TNKException(QStringLiteral("Runtim Error : %1").arg(int(file.error())));
    SetBytes(file.readAll());
}

void TTagScanner::Advance(qsizetype count)
{
    m_pos = std::min(m_text.size(), m_pos + count);
}

qint64 TTagScanner::BytesRead() const
{
    // Counted when asked: the widths of the characters passed since the last question.
    if (m_utf8 && !m_widths.isEmpty()) {
        const quint8 *width = m_widths.constData();
        qint64 sum = 0;
        for (qsizetype i = m_countedPos; i < m_pos; ++i)
            sum += width[i];
        m_bytesRead += sum;
    } else {
        m_bytesRead += m_pos - m_countedPos;
    }
    m_countedPos = m_pos;
    return m_bytesRead;
}

void TTagScanner::NextToken()
{
    Token.clear();
    Class = NoToken;
    Code = 0;
    for (;;) {
        while (!AtEnd() && Peek() <= 32)
            Advance(1);
        if (AtEnd()) {
            m_eof = true;
            return;
        }
        const char32_t c = Peek();
        if (c >= '0' && c <= '9') {
            qsizetype n = 0;
            while (true) {
                const char32_t d = Peek(n);
                if (d >= '0' && d <= '9') {
                    ++n;
                } else if (d == '.' && Peek(n + 1) != '.') {
                    ++n;
                } else {
                    break;
                }
            }
            SetToken(n);
            Advance(n);
            Class = Number;
            Code = ConvCode::Literal;
            return;
        }
        if (IsIdentChar(c)) {
            qsizetype n = 0;
            while (IsIdentChar(Peek(n)))
                ++n;
            SetToken(n);
            Advance(n);
            Class = Identifier;
            Code = CodeOf ? CodeOf(Token) : ConvCode::Unknown;
            return;
        }
        if (c == '<' || c == '>' || c == ':') {
            // Shared texts: a token of its own for every tag would cost more than the tag.
            static const QString open = QStringLiteral("<");
            static const QString close = QStringLiteral(">");
            static const QString colon = QStringLiteral(":");
            Token = c == '<' ? open : c == '>' ? close : colon;
            Advance(1);
            Class = Special;
            Code = c == '<' ? ConvCode::TagOpen : c == '>' ? ConvCode::TagClose : ConvCode::Colon;
            return;
        }
        Advance(1); // any other character is no token
    }
}

void TTagScanner::SetToken(qsizetype length)
{
    // Digits, letters, '.' and '_': one UTF-16 unit each.
    const qsizetype n = std::min<qsizetype>(length, 255);
    Token.resize(n);
    QChar *out = Token.data();
    for (qsizetype i = 0; i < n; ++i)
        out[i] = QChar(char16_t(m_text[m_pos + i]));
}

bool TTagScanner::BoundaryAt(qsizetype pos) const
{
    while (pos < m_text.size() && m_text[pos] <= 32)
        ++pos;
    return pos >= m_text.size() || m_text[pos] == '<';
}

qsizetype TTagScanner::CharsForBytes(qint32 bytes) const
{
    qint64 sum = 0;
    qsizetype n = 0;
    while (sum < bytes && m_pos + n < m_text.size())
        sum += m_widths[m_pos + n++];
    return sum == bytes ? n : -1;
}

void TTagScanner::ReadValue(Tag &tag)
{
    const qsizetype available = m_text.size() - m_pos;
    qsizetype count = -1;
    const bool charsFit = tag.Length <= available;
    if (charsFit && BoundaryAt(m_pos + tag.Length)) {
        count = tag.Length;
    } else if (m_utf8) {
        const qsizetype byBytes = CharsForBytes(tag.Length);
        if (byBytes >= 0 && BoundaryAt(m_pos + byBytes))
            count = byBytes;
    }
    if (count < 0) {
        if (charsFit) {
            count = tag.Length;
        } else {
            tag.Truncated = true;
            count = available;
        }
    }
    // A line ends at CR, LF or CR LF.
    const char32_t *text = reinterpret_cast<const char32_t *>(m_text.constData()) + m_pos;
    qsizetype start = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const char32_t c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        if (c == '\n' && i > 0 && text[i - 1] == '\r') {
            start = i + 1; // the LF of a CR LF
            continue;
        }
        tag.Lines.append(FromCodePoints(text + start, i - start));
        start = i + 1;
    }
    if (count > start)
        tag.Lines.append(FromCodePoints(text + start, count - start));
    Advance(count);
}

bool TTagScanner::SkipHeader()
{
    if (Peek() == '<')
        return true;
    NextToken();
    Tag tag;
    while (!Eof()) {
        // Only the tag ends the header: the word alone, quotes and header fields do not.
        if (Code != ConvCode::TagOpen) {
            NextToken();
            continue;
        }
        if (ReadTag(tag) == EndOfHeader)
            return true;
    }
    return false;
}

bool TTagScanner::ReadPlainTag(Tag &tag, TagKind &kind)
{
    // "<NAME:LEN>", "<NAME:LEN:TYPE>" and "<EOR>" without blanks, read as the tokens would read them.
    const qsizetype size = m_text.size();
    const uint *t = m_text.constData();
    const qsizetype name = m_pos;
    if (name >= size || !IsIdentStart(t[name]))
        return false;
    qsizetype at = name;
    while (at < size && IsIdentChar(t[at]))
        ++at;
    if (at - name > 100 || at >= size || (t[at] != ':' && t[at] != '>'))
        return false;
    QString nameText(at - name, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(nameText.data());
    for (qsizetype i = name; i < at; ++i)
        out[i - name] = char16_t(t[i]);
    const ConvFieldCode code = CodeOf ? CodeOf(nameText) : ConvCode::Unknown;
    if (code == ConvCode::EndRecord || code == ConvCode::EndHeader) {
        Advance(at - m_pos);
        NextToken();
        kind = code == ConvCode::EndRecord ? EndOfRecord : EndOfHeader;
        return true;
    }
    if (t[at] != ':')
        return false;
    const qsizetype digits = ++at;
    qint32 length = 0;
    while (at < size && at - digits < 9 && t[at] >= '0' && t[at] <= '9')
        length = length * 10 + qint32(t[at++] - '0');
    if (at == digits || at >= size)
        return false;
    QString type;
    if (t[at] == ':') {
        const qsizetype from = ++at;
        if (at >= size || !IsIdentStart(t[at]))
            return false;
        while (at < size && IsIdentChar(t[at]))
            ++at;
        if (at - from > 255)
            return false;
        type =
            FromCodePoints(reinterpret_cast<const char32_t *>(t) + from, std::min<qsizetype>(at - from, 5));
        if (at >= size)
            return false;
    }
    if (t[at] != '>')
        return false;
    tag.Code = code;
    tag.Name = std::move(nameText);
    tag.Length = length;
    tag.Type = std::move(type);
    Advance(at + 1 - m_pos);
    ReadValue(tag);
    NextToken();
    kind = Field;
    return true;
}

TTagScanner::TagKind TTagScanner::ReadTag(Tag &tag)
{
    // Field by field: the list of lines keeps its storage from tag to tag.
    tag.Name.clear();
    tag.Code = 0;
    tag.Length = 0;
    tag.Type.clear();
    tag.Lines.clear();
    tag.Truncated = false;
    TagKind kind = NoName;
    if (ReadPlainTag(tag, kind))
        return kind;
    NextToken();
    const QString name = Token;
    if (Class == Identifier && Code == ConvCode::EndRecord) {
        NextToken();
        return EndOfRecord;
    }
    if (Class == Identifier && Code == ConvCode::EndHeader) {
        NextToken();
        return EndOfHeader;
    }
    if (Class != Identifier) {
        if (Eof())
            tag.Truncated = true;
        return NoName;
    }
    tag.Code = Code;
    tag.Name = name.left(100);
    NextToken();
    if (Code == ConvCode::Colon) {
        NextToken();
        tag.Length = std::max(0, StrToIntLoose(Token));
        NextToken();
        if (Code == ConvCode::Colon) {
            NextToken();
            tag.Type = Token.left(5);
            NextToken();
        }
    }
    if (Code != ConvCode::TagClose) {
        tag.Truncated = Eof();
        return Field; // no value: the current token is the caller's
    }
    ReadValue(tag);
    NextToken();
    return Field;
}

// ---------------------------------------------------------------------------
// The converter

qint32 AdifFrequencyKHz(const QString &value)
{
    double x = StrToFloatLoose(value);
    if (!std::isfinite(x))
        return 0;
    x = std::clamp(x, -2.0e9, 2.0e9);
    return (x > 0 && x < 999) ? qint32(std::floor(x * 1000 + 0.5)) : qint32(x);
}

TConvADIF::TConvADIF()
{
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
    static const TNamedCode keywords[] = {
        {"ADDRESS", 6},   {"ADIF_VER", 5}, {"AGE", 7},         {"ARRL_SECT", 8},  {"CNTY", 11},
        {"COMMENT", 12},  {"CONT", 13},    {"CONTEST_ID", 14}, {"CONTEST", 14},   {"CQZ", 15},
        {"DISTANZ", 242}, {"EOH", 4},      {"EOR", 3},         {"FREQ", 17},      {"GRIDSQUARE", 18},
        {"ITUZ", 19},     {"NAME", 21},    {"PFX", 24},        {"PROP_MODE", 25}, {"QSLMSG", 26},
        {"QSL_VIA", 31},  {"RX_PWR", 36},  {"SRX", 39},        {"STATE", 40},     {"STX", 41},
        {"TX_PWR", 45},   {"VE_PROV", 46}, {"QSO_DATE", 32},   {"TIME_OFF", 43},  {"TIME_ON", 44},
        {"LAN", 59},      {"LON", 60},     {"COMPLETE", 83},   {"C_OP_NAME", 50}};
    for (const TNamedCode &k : keywords)
        util.AddKeyword(QString::fromLatin1(k.Name), k.Code);
    for (int i = 0; i < 15; ++i)
        util.AddKeyword(QStringLiteral("DIPL_%1").arg(i + 1), ConvFieldCode(i < 5 ? 61 + i : 84 + i - 5));
    static const TNamedCode logNames[] = {{"L_AZIMUTH", 66},
                                          {"ANT_AZ", 66},
                                          {"L_CALL", 10},
                                          {"P_SUB_REGION", 11},
                                          {"NOTE", 22},
                                          {"P_WAZ", 15},
                                          {"P_DXCC", 16},
                                          {"L_QRG", 17},
                                          {"P_QTHLOCATOR", 18},
                                          {"P_ITU", 19},
                                          {"L_OPERATOR", 23},
                                          {"P_WPX", 24},
                                          {"QSL_RECEIVED_date", 27},
                                          {"QSLRDATE", 27},
                                          {"QSL_Send_date", 28},
                                          {"QSLSDATE", 28},
                                          {"L_QSL_RECEIVED", 29},
                                          {"QSLR", 29},
                                          {"L_QSL_SEND", 30},
                                          {"QSLS", 30},
                                          {"L_QSL_MGR", 31},
                                          {"L_DATE", 32},
                                          {"P_QTH", 33},
                                          {"L_RSTR", 34},
                                          {"RSTR", 34},
                                          {"L_RSTS", 35},
                                          {"RSTS", 35},
                                          {"L_SAT_MODE", 37},
                                          {"L_PROP_MODE", 37},
                                          {"L_SAT_NAME", 38},
                                          {"L_RSTRNR", 39},
                                          {"RSTRNR", 39},
                                          {"P_REGION", 40},
                                          {"L_RSTSNR", 41},
                                          {"RSTSNR", 41},
                                          {"L_DURATION", 43},
                                          {"L_TIME", 44},
                                          {"P_IOTA", 47},
                                          {"L_QSL_ACTION", 55},
                                          {"QSLA", 55},
                                          {"L_SPEZ", 56},
                                          {"P_WAE", 57},
                                          {"P_TIMEDIFF", 58},
                                          {"P_LATITUDE", 59},
                                          {"P_LONGITUDE", 60},
                                          {"L_QSOSEQNR", 68},
                                          {"L_INCOMPLETE", 69},
                                          {"L_QSONR", 70},
                                          {"LOTW_Status", 71},
                                          {"eeQSL_Status", 72},
                                          {"eeQSL_RECEIVED", 73},
                                          {"LOTW_RECEIVED", 74},
                                          {"LOTW_Send_date", 77},
                                          {"LOTW_RECEIVED_date", 78},
                                          {"eQSL_Send_date", 79},
                                          {"eQSL_RECEIVED_date", 80},
                                          {"QSL_CardNr", 81},
                                          {"APP_LoTW_OWNCALL", 82},
                                          {"STATION_CALLSIGN", 82}};
    for (const TNamedCode &k : logNames)
        util.AddKeyword(QString::fromLatin1(k.Name), k.Code);
    for (int i = 0; i < 15; ++i)
        util.AddKeyword(QStringLiteral("SP%1").arg(i + 1), ConvFieldCode(i < 4 ? 51 + i : 94 + i - 4));
}

QString TConvADIF::GetOptionTitle() const
{
    return CutText(TranslateText(QStringLiteral("CONVOPTITADIF")), 20);
}

QString TConvADIF::GetFileCaption() const
{
    return CutText(TranslateText(QStringLiteral("CONVOPFILADIF")), 100);
}

QString TConvADIF::GetTitle() const
{
    return CutText(TranslateText(QStringLiteral("CONVADIFTIT")), 100);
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
        m_scanner.NextToken();
        while (!m_scanner.Eof() && !util.Cancel) {
            if (m_scanner.Code == ConvCode::EndRecord) {
                EndRecord();
                m_scanner.NextToken();
            } else if (m_scanner.Code == ConvCode::TagOpen) {
                switch (m_scanner.ReadTag(tag)) {
                case TTagScanner::EndOfRecord:
                    EndRecord();
                    break;
                case TTagScanner::Field:
                    truncated = truncated || tag.Truncated;
                    if (tag.Truncated || tag.Lines.isEmpty())
                        break;
                    m_fieldsInRecord = true;
                    if (tag.Code == ConvCode::Unknown) {
                        qint32 code = 0;
                        if (util.Dictionary().Lookup(util.AssignField(tag.Name).trimmed(), code))
                            tag.Code = ConvFieldCode(code);
                    }
                    StoreField(tag.Code, tag.Lines);
                    break;
                case TTagScanner::NoName:
                    truncated = truncated || tag.Truncated;
                    break;
                case TTagScanner::EndOfHeader:
                    break;
                }
            } else {
                m_scanner.NextToken();
            }
        }
        if (!util.Cancel && (truncated || m_fieldsInRecord)) {
            ++util.ReadCount;
            ++util.RejectedCount;
            util.AddRecordError(TranslateText(QStringLiteral("Truncated record")));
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

void TConvADIF::EndRecord()
{
    GetConvUtil().EndRecord();
    m_fieldsInRecord = false;
    ++RecordCount;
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

void TConvADIF::SetFrequency(const QString &value)
{
    TConvRecord &r = Fields().Rec;
    r.QRG = AdifFrequencyKHz(value);
    if (r.BandID <= 0 && r.QRG > 0) {
        TConvRecord::Set(r.BandText, value, 20);
        r.BandID = GetBandList().BandIDOfQRG(r.QRG);
    }
}

void TConvADIF::SetBand(const QString &value)
{
    TConvRecord &r = Fields().Rec;
    TConvRecord::Set(r.BandText, value, 20);
    r.BandID = GetBandList().BandIDOfName(value);
    if (r.BandID >= 1)
        return;
    const qint32 qrg = AdifFrequencyKHz(value);
    r.BandID = qrg > 0 ? GetBandList().BandIDOfQRG(qrg) : 0;
    if (r.BandID < 1)
        r.BandID = GetConvUtil().AssignBand(value);
    if (r.BandID < 1)
        GetConvUtil().InvalidateRecord(QStringLiteral("Invalid Band"));
}

void TConvADIF::SetMode(const QString &value)
{
    TConvRecord &r = Fields().Rec;
    TConvRecord::Set(r.ModeText, value, 20);
    r.ModeID = GetModeList().IDOfName(value);
    if (r.ModeID < 1)
        r.ModeID = GetConvUtil().AssignMode(value);
    if (r.ModeID < 1)
        GetConvUtil().InvalidateRecord(QStringLiteral("Invalid Mode"));
}

void TConvADIF::StoreField(ConvFieldCode code, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    TConvFields &f = Fields();
    TConvRecord &r = f.Rec;
    const QString value = lines.first();
    const auto set = [&value](QString &field, int width) { TConvRecord::Set(field, value, width); };
    const auto date = [&](double &field) {
        if (!value.isEmpty())
            field = ParseDate(value, false);
    };
    const auto time = [&](double &field) {
        double parsed = 0;
        if (ParseTime(value, parsed))
            field = parsed;
    };
    if (code >= 51 && code <= 54) {
        set(r.Special[size_t(code - 51)], 10);
        return;
    }
    if (code >= 94 && code <= 104) {
        set(r.Special[size_t(code - 94 + 4)], 10);
        return;
    }
    if (code >= 61 && code <= 65) {
        set(r.Award[size_t(code - 61)], 20);
        return;
    }
    if (code >= 84 && code <= 93) {
        set(r.Award[size_t(code - 84 + 5)], 20);
        return;
    }
    switch (code) {
    case 6:
        f.CallbookNote.append(lines);
        break;
    case 9:
        SetBand(value);
        break;
    case 10:
        set(r.Call, 15);
        break;
    case 11:
        set(r.SubRegion, 30);
        break;
    case 12:
    case 22:
        f.QSONote.append(lines);
        break;
    case 13:
        if (GetContinentList().IDOfAbbr(value) > 0)
            set(r.Continent, 5);
        break;
    case 14:
        set(r.ContestID, 40);
        break;
    case 15:
        r.WAZ = StrToIntLoose(value);
        break;
    case 19:
        r.ITU = StrToIntLoose(value);
        break;
    case 16:
        r.DXCC = CutText(m_dxcc.value(StrToIntLoose(value)), 6);
        break;
    case 17:
        SetFrequency(value);
        break;
    case 18:
        set(r.Locator, 6);
        break;
    case 20:
        SetMode(value);
        break;
    case 21:
        set(r.Operator, 30);
        break;
    case 24:
        set(r.WPX, 6);
        break;
    case 25:
    case 37:
        set(r.SatMode, 20);
        break;
    case 26:
        f.QSONote.append(QStringLiteral("QSL-Message = ") + value);
        break;
    case 27:
    case 76:
        date(r.QSLReceivedDate);
        break;
    case 28:
    case 75:
        date(r.QSLSentDate);
        break;
    case 29:
        r.QSLReceived = (value.startsWith(QLatin1Char('1')) || value.startsWith(QLatin1Char('Y'))) ? 1 : 0;
        break;
    case 30:
        r.QSLSent = value.startsWith(QLatin1Char('Y')) ? 1 : 0;
        break;
    case 31:
        TConvRecord::Set(r.QSLMgr, value.trimmed(), 15);
        break;
    case 32:
        // An impossible QSO date rejects the record: a QSO without its date is no QSO.
        r.QSODate = ParseDate(value, true);
        break;
    case 33:
        set(r.QTH, 30);
        break;
    case 34:
        set(r.RSTRcvd, 8);
        break;
    case 35:
        set(r.RSTSent, 8);
        break;
    case 36:
        f.QSONote.append(QStringLiteral("Power Partner Station = ") + value);
        break;
    case 38:
        set(r.SatName, 30);
        break;
    case 39:
        r.RcvdNr = StrToIntLoose(value);
        break;
    case 41:
        r.SentNr = StrToIntLoose(value);
        break;
    case 40:
    case 46:
        set(r.Region, 30);
        break;
    case 43:
        time(r.EndTime);
        break;
    case 44:
        time(r.StartTime);
        break;
    case 45:
        r.TxPower = StrToIntLoose(value);
        break;
    case 47:
        TConvRecord::Set(r.IOTA, FormatIOTARef(value), 10);
        break;
    case 50:
        set(r.OpName, 30);
        break;
    case 55:
        set(r.QSLAction, 10);
        break;
    case 56:
        set(r.Spez, 20);
        break;
    case 57:
        set(r.WAE, 8);
        break;
    case 59:
        r.Latitude = StrToFloatLoose(value);
        break;
    case 60:
        r.Longitude = StrToFloatLoose(value);
        break;
    case 68:
        r.QSOSeqNr = StrToIntLoose(value);
        break;
    case 69:
        r.Incomplete = StrToIntLoose(value);
        break;
    case 71:
        set(r.LotwStatus, 10);
        break;
    case 72:
        set(r.EqslStatus, 10);
        break;
    case 73:
        r.EqslReceived = StrToIntLoose(value);
        break;
    case 74:
        r.LotwReceived = StrToIntLoose(value);
        break;
    case 77:
        date(r.LotwSentDate);
        break;
    case 78:
        date(r.LotwReceivedDate);
        break;
    case 79:
        date(r.EqslSentDate);
        break;
    case 80:
        date(r.EqslReceivedDate);
        break;
    case 81:
        r.QSLCardNr = StrToIntLoose(value);
        break;
    case 83:
        r.Incomplete = value == QLatin1String("Y") ? 0 : 1;
        break;
    default:
        break; // recognised and not kept, or not assigned
    }
}

#include "cluster/irc_message.h"

#include "cluster/received_text.h"

namespace {

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The bytes cut to at most n, not inside a UTF-8 character.
QByteArray cutBytes(const QByteArray &bytes, qsizetype n)
{
    if (bytes.size() <= n)
        return bytes;
    qsizetype cut = n;
    while (cut > n - 4 && cut > 0 && isContinuation(bytes[cut]))
        --cut;
    return bytes.left(cut);
}

} // namespace

bool TIRCMessage::Parse(const QByteArray &lineIn, TIRCMessage &m)
{
    m = TIRCMessage();
    QByteArray line = cutBytes(lineIn, kMaxLine);
    while (line.endsWith('\r') || line.endsWith('\n'))
        line.chop(1);
    const QString s = DecodeReceivedBytes(line);
    qsizetype i = 0;
    const qsizetype n = s.size();
    const auto skipBlanks = [&] {
        while (i < n && s[i] == u' ')
            ++i;
    };
    const auto word = [&] {
        const qsizetype from = i;
        while (i < n && s[i] != u' ')
            ++i;
        return s.mid(from, i - from);
    };
    skipBlanks();
    if (i < n && s[i] == u'@') { // message tags: not asked for, not used
        word();
        skipBlanks();
    }
    if (i < n && s[i] == u':') {
        ++i;
        m.Prefix = word();
        const qsizetype bang = m.Prefix.indexOf(u'!');
        const qsizetype at = m.Prefix.indexOf(u'@');
        const qsizetype nickEnd = bang >= 0 ? bang : at >= 0 ? at : m.Prefix.size();
        m.Nick = m.Prefix.left(nickEnd);
        if (bang >= 0)
            m.User = m.Prefix.mid(bang + 1, at > bang ? at - bang - 1 : -1);
        if (at >= 0)
            m.Host = m.Prefix.mid(at + 1);
        skipBlanks();
    }
    m.Command = word().toUpper();
    if (m.Command.isEmpty())
        return false;
    while (true) {
        skipBlanks();
        if (i >= n)
            break;
        if (s[i] == u':' || m.Params.size() == kMaxParams - 1) {
            m.Params << s.mid(s[i] == u':' ? i + 1 : i);
            break;
        }
        m.Params << word();
    }
    return true;
}

int TIRCMessage::Numeric() const
{
    if (Command.size() != 3)
        return 0;
    for (const QChar c : Command)
        if (c < u'0' || c > u'9')
            return 0;
    return Command.toInt();
}

void TIRCLineSplitter::Feed(const QByteArray &bytes, const std::function<void(const QByteArray &)> &take)
{
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', from);
        const qsizetype end = lf < 0 ? bytes.size() : lf;
        if (!m_skipping) {
            m_line +=
                bytes.mid(from, std::min<qsizetype>(end - from, TIRCMessage::kMaxLine + 1 - m_line.size()));
            if (m_line.size() > TIRCMessage::kMaxLine) {
                // too long: what fits is the line, the rest up to its end goes
                take(cutBytes(m_line, TIRCMessage::kMaxLine));
                m_line.clear();
                m_skipping = true;
            }
        }
        if (lf < 0)
            break;
        if (!m_skipping) {
            if (m_line.endsWith('\r'))
                m_line.chop(1);
            if (!m_line.isEmpty())
                take(m_line);
        }
        m_line.clear();
        m_skipping = false;
        from = lf + 1;
    }
}

void TIRCLineSplitter::Clear()
{
    m_line.clear();
    m_skipping = false;
}

bool SplitCTCP(const QString &text, QString &command, QString &argument)
{
    if (text.size() < 2 || text[0] != QChar(1))
        return false;
    QString inner = text.mid(1);
    if (inner.endsWith(QChar(1)))
        inner.chop(1);
    const qsizetype blank = inner.indexOf(u' ');
    command = (blank < 0 ? inner : inner.left(blank)).toUpper();
    argument = blank < 0 ? QString() : inner.mid(blank + 1);
    return true;
}

QString MakeCTCP(const QString &command, const QString &argument)
{
    return QChar(1) + command + (argument.isEmpty() ? QString() : QLatin1Char(' ') + argument) + QChar(1);
}

QString StripColourCodes(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    const auto digitAt = [&](qsizetype i) { return i < n && text[i] >= u'0' && text[i] <= u'9'; };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == 3) {
            qsizetype j = i + 1;
            for (int k = 0; k < 2 && digitAt(j); ++k)
                ++j;
            if (j > i + 1 && j < n && text[j] == u',' && digitAt(j + 1)) {
                ++j;
                for (int k = 0; k < 2 && digitAt(j); ++k)
                    ++j;
            }
            i = j - 1;
        } else if (c != 2 && c != 0x0F && c != 0x16 && c != 0x1D && c != 0x1F) {
            out += text[i];
        }
    }
    return out;
}

QString SafeIRCLine(const QString &text)
{
    QString out = text;
    out.remove(u'\r').remove(u'\n').remove(QChar(0));
    return QString::fromUtf8(cutBytes(out.toUtf8(), TIRCMessage::kMaxLine - 2));
}

/*
 * Turns RTF into plain lines and splits other text in the same way. StoredTextLines picks the
 * route by the opening characters; RTF passes once, character by character, through RtfReader, and
 * the result goes to the shared line splitter. The reader keeps a stack of group states, so
 * skipping and the fallback length set inside braces end with them. Escaped bytes wait in a buffer
 * to be decoded as a run. A reader serves for one Read, since its position and output are not
 * reset.
 */
#include "logview/rtf_text.h"

#include "platform/profile/profile_file.h"

#include <QByteArray>
#include <QStringDecoder>

#include <vector>

namespace tnk::logview {

namespace {

// Destinations whose text is no part of the document.
bool SkippedDestination(const QString &word)
{
    static const char *const words[] = {"fonttbl", "colortbl",          "stylesheet", "info",
                                        "pict",    "listtable",         "filetbl",    "revtbl",
                                        "rsidtbl", "listoverridetable", "object",     "themedata"};
    for (const char *w : words)
        if (word == QLatin1String(w))
            return true;
    return false;
}

// A page other than 1252 is looked up by name, so 1250 becomes "windows-1250". If there is no such
// decoder, or the bytes are invalid in that page, the whole run is read as Windows-1252 instead.
QString Decode(const QByteArray &bytes, int codePage)
{
    if (codePage != 1252 && codePage > 0) {
        const QByteArray name = "windows-" + QByteArray::number(codePage);
        QStringDecoder decoder(name.constData());
        if (decoder.isValid()) {
            const QString text = decoder.decode(bytes);
            if (!decoder.hasError())
                return text;
        }
    }
    return profile::DecodeWindows1252(bytes);
}

// CR LF must be reduced before lone CRs, or each pair would count as two breaks. One final break
// is dropped: "a\r\nb\r" gives "a" and "b", while "a\n\n" still gives "a" and an empty line. Empty
// text gives no lines at all.
QStringList SplitLines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (text.isEmpty())
        return {};
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

class RtfReader {
public:
    explicit RtfReader(const QString &rtf) : m_in(rtf) {}

    QString Read()
    {
        while (m_at < m_in.size()) {
            const QChar c = m_in[m_at++];
            if (c == u'{') {
                // The inner group goes on with the outer state, so whatever is nested in a skipped
                // group is skipped too.
                m_groups.push_back(m_state);
                m_groupStart = true;
                continue;
            }
            if (c == u'}') {
                // A byte run and a fallback count both end with the group. A closing brace too
                // many finds the stack empty and leaves the state alone.
                FlushBytes();
                m_pendingSkip = 0;
                if (!m_groups.empty()) {
                    m_state = m_groups.back();
                    m_groups.pop_back();
                }
                m_groupStart = false;
                continue;
            }
            if (m_groups.empty())
                continue; // outside the document
            const bool first = m_groupStart;
            m_groupStart = false;
            if (c == u'\\') {
                Control(first);
                continue;
            }
            if (c == u'\r' || c == u'\n')
                continue; // line breaks of the file mean nothing
            Char(c);
        }
        FlushBytes();
        return m_out;
    }

private:
    struct State {
        bool Skip = false;
        int Uc = 1;
    };

    void Emit(const QString &text)
    {
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        if (!m_state.Skip) {
            FlushBytes();
            m_out += text;
        }
    }
    void Char(QChar c) { Emit(QString(c)); }

    // Uses up a fallback unit like Emit, but only collects: in page 932 the bytes 82 and A0 form
    // one character and must be decoded together.
    void Byte(char b)
    {
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        if (!m_state.Skip)
            m_bytes += b;
    }

    void FlushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        m_out += Decode(m_bytes, m_codePage);
        m_bytes.clear();
    }

    void Control(bool firstInGroup)
    {
        if (m_at >= m_in.size())
            return;
        const QChar c = m_in[m_at];
        if (!c.isLetter()) {
            ++m_at;
            switch (c.unicode()) {
            case '\'': {
                bool ok = false;
                // Two characters are consumed even if they are not hex digits. m_at may then lie
                // past the end, which the loop in Read allows for.
                const int value = m_in.mid(m_at, 2).toInt(&ok, 16);
                m_at += 2;
                if (ok)
                    Byte(char(value));
                return;
            }
            case '*':
                m_state.Skip = true;
                return;
            case '~':
                Char(QChar(0xA0));
                return;
            case '_':
                Char(u'-');
                return;
            case '-':
                return; // optional hyphen
            // Of a CR LF pair only the CR is taken here; Read then drops the LF, so the pair gives
            // one break.
            case '\r':
            case '\n':
                Emit(QStringLiteral("\n"));
                return;
            default:
                Char(c); // "\\", "\{", "\}" and the like stand for themselves
                return;
            }
        }
        const qsizetype start = m_at;
        while (m_at < m_in.size() && m_in[m_at].isLetter() && m_in[m_at].unicode() < 128)
            ++m_at;
        const QString word = m_in.mid(start, m_at - start);
        const qsizetype numberStart = m_at;
        if (m_at < m_in.size() && m_in[m_at] == u'-')
            ++m_at;
        while (m_at < m_in.size() && m_in[m_at].isDigit())
            ++m_at;
        bool hasNumber = false;
        const int number = m_in.mid(numberStart, m_at - numberStart).toInt(&hasNumber);
        // One blank after a control word is its delimiter, not text; a second blank is printed.
        if (m_at < m_in.size() && m_in[m_at] == u' ')
            ++m_at;

        if (firstInGroup && SkippedDestination(word)) {
            m_state.Skip = true;
            return;
        }
        if (word == QLatin1String("par") || word == QLatin1String("line") || word == QLatin1String("page") ||
            word == QLatin1String("row") || word == QLatin1String("sect"))
            Emit(QStringLiteral("\n"));
        else if (word == QLatin1String("tab") || word == QLatin1String("cell"))
            Emit(QStringLiteral("\t"));
        else if (word == QLatin1String("ansicpg") && hasNumber)
            m_codePage = number;
        else if (word == QLatin1String("uc") && hasNumber)
            m_state.Uc = qMax(0, number);
        else if (word == QLatin1String("u") && hasNumber) {
            Emit(QString(QChar(char16_t(number < 0 ? number + 65536 : number))));
            // Raw data is jumped over even in skipped groups, since a brace inside it would upset
            // the group stack.
            m_pendingSkip = m_state.Skip ? 0 : m_state.Uc;
        } else if (word == QLatin1String("bin") && hasNumber)
            m_at += qMax(0, number);
        else if (word == QLatin1String("emdash"))
            Emit(QString(QChar(0x2014)));
        else if (word == QLatin1String("endash"))
            Emit(QString(QChar(0x2013)));
        else if (word == QLatin1String("bullet"))
            Emit(QString(QChar(0x2022)));
        else if (word == QLatin1String("lquote"))
            Emit(QString(QChar(0x2018)));
        else if (word == QLatin1String("rquote"))
            Emit(QString(QChar(0x2019)));
        else if (word == QLatin1String("ldblquote"))
            Emit(QString(QChar(0x201C)));
        else if (word == QLatin1String("rdblquote"))
            Emit(QString(QChar(0x201D)));
        // Every other word formats and prints nothing.
    }

    // A reference: the caller's string must outlive the reader.
    const QString &m_in;
    qsizetype m_at = 0;
    State m_state;
    std::vector<State> m_groups;
    bool m_groupStart = false;
    int m_codePage = 1252;
    int m_pendingSkip = 0; // fallback characters after a \u escape
    QByteArray m_bytes;    // \'xx bytes not yet decoded (a character may take two)
    QString m_out;
};

} // namespace

bool IsRtfText(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return text.mid(i, 5) == QLatin1String("{\\rtf");
}

QStringList RtfToPlainLines(const QString &rtf)
{
    return SplitLines(RtfReader(rtf).Read());
}

QStringList StoredTextLines(const QString &text)
{
    return IsRtfText(text) ? RtfToPlainLines(text) : SplitLines(text);
}

} // namespace tnk::logview

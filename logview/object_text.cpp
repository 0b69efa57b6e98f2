/*
 * Turns nested "object Name: Class ... end" text into a tree of TObjectClause and back, and
 * converts between Windows-1252 bytes and QString. Parsing is recursive descent over one string
 * with a single read position: Object reads a clause and calls itself for nested ones, Value
 * chooses the property's kind from its first character, and a mismatch throws ObjectTextError with
 * a line number. Writing walks the tree and returns lines without line ends. What QuoteString and
 * Write put out must stay readable by StringValue and Value, so change both sides together.
 */
#include "logview/object_text.h"

#include "platform/profile/profile_file.h"

#include <QHash>

namespace tnk::logview {

// Case is ignored and the first of several equal names wins; null means the property is absent.
// The pointer leads into Props, so adding properties may invalidate it.
const TPropValue *TObjectClause::Find(const QString &name) const
{
    for (const auto &p : Props)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return &p.second;
    return nullptr;
}

QString DecodeAnsi(const QByteArray &bytes)
{
    return profile::DecodeWindows1252(bytes);
}

QByteArray EncodeAnsi(const QString &text)
{
    // Built once, by decoding the 256 byte values and inverting the result, so that encoding
    // follows the decoder's own table. The inversion relies on one character per byte: position in
    // the decoded text is the byte value.
    static const QHash<QChar, char> table = [] {
        QHash<QChar, char> t;
        QByteArray all(256, 0);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString decoded = profile::DecodeWindows1252(all);
        for (int i = 0; i < decoded.size() && i < 256; ++i)
            t.insert(decoded[i], char(i));
        return t;
    }();
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text)
        out += table.value(c, '?');
    return out;
}

namespace {

class Parser {
public:
    explicit Parser(const QString &text) : s(text) {}

    TObjectClause Object()
    {
        Space();
        const QString word = Ident();
        // The three keywords are read alike and the word is not kept in the clause; Write puts out
        // "object".
        if (word.compare(QLatin1String("object"), Qt::CaseInsensitive) != 0 &&
            word.compare(QLatin1String("inherited"), Qt::CaseInsensitive) != 0 &&
            word.compare(QLatin1String("inline"), Qt::CaseInsensitive) != 0)
            Fail(QStringLiteral("\"object\" expected"));
        TObjectClause clause;
        Space();
        QString first = Ident();
        Space();
        // "object Grid1: TGrid" gives the name Grid1 and the class TGrid; "object TGrid" has no
        // colon, so the first word is the class and the name stays empty.
        if (Peek() == u':') {
            ++i;
            Space();
            clause.Name = first;
            clause.ClassName = Ident();
        } else {
            clause.ClassName = first;
        }
        if (clause.ClassName.isEmpty())
            Fail(QStringLiteral("class name expected"));
        for (;;) {
            Space();
            if (i >= s.size())
                Fail(QStringLiteral("\"end\" expected"));
            const int start = i;
            // Dots are allowed here for names such as Font.Name. "end" and the object keywords are
            // tested first, so they cannot serve as property names.
            const QString name = Ident(true);
            if (name.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0)
                break;
            if (name.compare(QLatin1String("object"), Qt::CaseInsensitive) == 0 ||
                name.compare(QLatin1String("inherited"), Qt::CaseInsensitive) == 0 ||
                name.compare(QLatin1String("inline"), Qt::CaseInsensitive) == 0) {
                // Steps back to the keyword, because the nested Object call reads it itself.
                i = start;
                clause.Children.push_back(Object());
                continue;
            }
            if (name.isEmpty())
                Fail(QStringLiteral("property name expected"));
            Space();
            if (Peek() != u'=')
                Fail(QStringLiteral("\"=\" expected"));
            ++i;
            // Properties keep their order in the text, and a repeated name is stored again, not
            // merged.
            clause.Props.emplace_back(name, Value());
        }
        return clause;
    }

    void End()
    {
        // White space after the last "end" is accepted; a second top-level object is not.
        Space();
        if (i < s.size())
            Fail(QStringLiteral("text after the last \"end\""));
    }

private:
    [[noreturn]] void Fail(const QString &what) const
    {
        const int line = int(s.left(i).count(u'\n')) + 1;
        throw ObjectTextError(QStringLiteral("Error: %1 in line %2").arg(what).arg(line));
    }
    // At the end of the text this gives the null character, which matches none of the expected
    // signs, so callers stop or fail instead of reading on.
    QChar Peek() const { return i < s.size() ? s[i] : QChar(); }
    void Space()
    {
        while (i < s.size() && s[i].isSpace())
            ++i;
    }
    // Returns an empty string and leaves the position alone when no name starts here; callers turn
    // that into their own error.
    QString Ident(bool dotted = false)
    {
        const int start = i;
        while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == u'_' || (dotted && s[i] == u'.')))
            ++i;
        return s.mid(start, i - start);
    }

    // Joins adjacent quoted pieces and character codes into one value: 'It''s'#13#10'on' gives
    // It's, a carriage return, a line feed and on. Nothing is put between the pieces.
    QString StringValue()
    {
        QString out;
        for (;;) {
            if (Peek() == u'\'') {
                ++i;
                for (;;) {
                    if (i >= s.size() || s[i] == u'\n' || s[i] == u'\r')
                        Fail(QStringLiteral("unterminated string"));
                    if (s[i] == u'\'') {
                        if (i + 1 < s.size() && s[i + 1] == u'\'') {
                            out += u'\'';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    out += s[i++];
                }
            } else if (Peek() == u'#') {
                ++i;
                const int start = i;
                while (i < s.size() && s[i].isDigit())
                    ++i;
                bool ok = false;
                const uint code = s.mid(start, i - start).toUInt(&ok);
                // A "#" without digits fails the conversion. The limit of 65535 is what one UTF-16
                // unit can hold.
                if (!ok || code > 0xFFFF)
                    Fail(QStringLiteral("bad character code"));
                out += QChar(char16_t(code));
            } else {
                break;
            }
            // A long string goes on in the next line after " +".
            int j = i;
            while (j < s.size() && (s[j] == u' ' || s[j] == u'\t'))
                ++j;
            // The look-ahead passes blanks and tabs but no line break, and moves the position just
            // when a "+" follows. So in a list 'a' and 'b' on two lines are two items, while 'a' +
            // and then 'b' make the single item ab.
            if (j < s.size() && s[j] == u'+') {
                i = j + 1;
                Space();
                if (Peek() != u'\'' && Peek() != u'#')
                    Fail(QStringLiteral("string expected after \"+\""));
            }
        }
        return out;
    }

    TPropValue Value()
    {
        Space();
        const QChar c = Peek();
        if (c == u'\'' || c == u'#')
            return TPropValue::OfString(StringValue());
        if (c == u'(') {
            ++i;
            QStringList items;
            for (;;) {
                Space();
                if (Peek() == u')') {
                    ++i;
                    break;
                }
                // List items are separated by white space alone; a comma between them is an error.
                if (Peek() == u'\'' || Peek() == u'#')
                    items << StringValue();
                else
                    Fail(QStringLiteral("string expected in list"));
            }
            return TPropValue::OfList(items);
        }
        if (c == u'[') {
            ++i;
            QStringList items;
            for (;;) {
                Space();
                if (Peek() == u']') {
                    ++i;
                    break;
                }
                const QString item = Ident();
                if (item.isEmpty())
                    Fail(QStringLiteral("set element expected"));
                items << item;
                Space();
                // After a comma the loop starts over and tests for the bracket first, so a comma
                // right before "]" is accepted.
                if (Peek() == u',')
                    ++i;
                else if (Peek() != u']')
                    Fail(QStringLiteral("\",\" or \"]\" expected"));
            }
            return TPropValue::OfSet(items);
        }
        if (c == u'{') {
            ++i;
            QByteArray hex;
            for (;;) {
                if (i >= s.size())
                    Fail(QStringLiteral("\"}\" expected"));
                const QChar h = s[i++];
                if (h == u'}')
                    break;
                // Blanks and line breaks between digits are skipped, so the data may be wrapped at
                // any width.
                if (h.isSpace())
                    continue;
                if (!isxdigit(h.toLatin1()))
                    Fail(QStringLiteral("bad binary data"));
                hex += h.toLatin1();
            }
            // Two digits make one byte, so an odd count such as 0AF is refused.
            if (hex.size() % 2)
                Fail(QStringLiteral("bad binary data"));
            return TPropValue::OfBytes(QByteArray::fromHex(hex));
        }
        if (c == u'-' || c == u'+' || c.isDigit()) {
            const int start = i++;
            bool real = false;
            while (i < s.size() &&
                   (s[i].isDigit() || s[i] == u'.' || s[i] == u'e' || s[i] == u'E' ||
                    ((s[i] == u'-' || s[i] == u'+') && (s[i - 1] == u'e' || s[i - 1] == u'E')))) {
                // A dot, an exponent letter or an exponent's sign makes the number a float: -12 is
                // an integer, -1.5E-3 a float. The sign test may look one character back because
                // the first character was already taken.
                real = real || !s[i].isDigit();
                ++i;
            }
            const QString number = s.mid(start, i - start);
            bool ok = false;
            if (real) {
                const double v = number.toDouble(&ok);
                if (!ok)
                    Fail(QStringLiteral("bad number"));
                return TPropValue::OfFloat(v);
            }
            const qint64 v = number.toLongLong(&ok);
            // A lone sign and a value beyond 64 bits both end here.
            if (!ok)
                Fail(QStringLiteral("bad number"));
            return TPropValue::Of(v);
        }
        // Words such as True or an enumeration value are kept as text, with no check of their
        // meaning.
        const QString ident = Ident(true);
        if (ident.isEmpty())
            Fail(QStringLiteral("value expected"));
        return TPropValue::OfIdent(ident);
    }

    const QString &s;
    int i = 0;
};

QString QuoteString(const QString &text)
{
    // The loop would produce nothing for an empty text, and Value needs at least the two quotes to
    // read it back.
    if (text.isEmpty())
        return QStringLiteral("''");
    QString out;
    bool inQuote = false;
    for (QChar c : text) {
        // Control characters cannot stand inside quotes, so the quote is closed and the code
        // written outside: a, tab, b becomes 'a'#9'b'. inQuote tells whether a quote is open and
        // must be closed at the end.
        if (c.unicode() < 32 || c.unicode() == 127) {
            if (inQuote)
                out += u'\'';
            inQuote = false;
            out += u'#' + QString::number(c.unicode());
            continue;
        }
        if (!inQuote)
            out += u'\'';
        inQuote = true;
        out += c == u'\'' ? QStringLiteral("''") : QString(c);
    }
    if (inQuote)
        out += u'\'';
    return out;
}

QString FloatText(double v)
{
    // Fifteen significant digits without trailing zeros: 0.50 is written 0.5. A whole value such
    // as 2.0 is written 2, which Value reads back as an integer.
    return QString::number(v, 'g', 15);
}

// Appends the clause's lines to out, two blanks deeper per level, with properties before nested
// objects.
void Write(const TObjectClause &clause, int depth, QStringList &out)
{
    const QString pad(depth * 2, u' ');
    out << pad + QStringLiteral("object ") +
               (clause.Name.isEmpty() ? clause.ClassName
                                      : clause.Name + QStringLiteral(": ") + clause.ClassName);
    const QString inner = pad + QStringLiteral("  ");
    for (const auto &[name, v] : clause.Props) {
        const QString head = inner + name + QStringLiteral(" = ");
        switch (v.ValueKind) {
        case TPropValue::Integer:
            out << head + QString::number(v.Int);
            break;
        case TPropValue::Float:
            out << head + FloatText(v.Real);
            break;
        case TPropValue::String:
            out << head + QuoteString(v.Text);
            break;
        case TPropValue::Ident:
            out << head + v.Text;
            break;
        case TPropValue::Set:
            out << head + u'[' + v.Items.join(QStringLiteral(", ")) + u']';
            break;
        case TPropValue::StringList:
            if (v.Items.isEmpty()) {
                out << head + QStringLiteral("()");
                break;
            }
            out << head + u'(';
            for (int k = 0; k < v.Items.size(); ++k)
                out << inner + QStringLiteral("  ") + QuoteString(v.Items[k]) +
                           (k + 1 == v.Items.size() ? QStringLiteral(")") : QString());
            break;
        case TPropValue::Binary: {
            out << head + u'{';
            const QByteArray hex = v.Bytes.toHex().toUpper();
            // With no bytes the loop below does not run, so the brace is closed on the opening
            // line.
            if (hex.isEmpty())
                out.last() += u'}';
            // Sixty-four digits are 32 bytes a line. Forty bytes give 80 digits: a line of 64,
            // then one of 16 that carries the closing brace.
            for (int k = 0; k < hex.size(); k += 64)
                out << inner + QStringLiteral("  ") + QString::fromLatin1(hex.mid(k, 64)) +
                           (k + 64 >= hex.size() ? QStringLiteral("}") : QString());
            break;
        }
        }
    }
    for (const TObjectClause &child : clause.Children)
        Write(child, depth + 1, out);
    out << pad + QStringLiteral("end");
}

} // namespace

TObjectClause ParseObjectText(const QString &text)
{
    Parser parser(text);
    TObjectClause clause = parser.Object();
    parser.End();
    return clause;
}

QStringList WriteObjectText(const TObjectClause &clause)
{
    QStringList out;
    Write(clause, 0, out);
    return out;
}

} // namespace tnk::logview

/*
 * Translates SQL written in the Jet dialect into SQLite text, and hands over as separate parts
 * what one SQLite statement does not express. translateJet() tokenizes the source, learns the
 * column kinds of the named tables, nests parentheses into groups and branches on the first word;
 * what is left goes through finishLevelText(). That function runs a fixed series of passes over
 * one parenthesis level and recurses into the groups. The passes share one token list and replace
 * runs of it by composites with finished text, so their order matters. Ctx carries parameters,
 * learned columns and cached table shapes through all of this.
 */
#include "platform/jet/translator.h"

#include "platform/jet/jet_functions.h"
#include "platform/jet/jet_text.h"
#include "platform/jet/jet_types.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tnk::jet {

namespace {

// Word is an unquoted identifier or keyword, while Name was written in brackets or backquotes, so
// isWord() does not match it. Group stands for a whole parenthesised run once nest() has replaced
// its LParen and RParen. Composite holds finished SQLite text that the passes treat as one
// operand.
enum class T {
    Word,
    Name,
    String,
    Number,
    Date,
    Param,
    Op,
    LParen,
    RParen,
    Comma,
    Semi,
    Dot,
    Group,
    Composite
};

// SQLite text made of pieces that share what they hold: wrapping a long text in a call copies none of
// it, so that a chain of n operators costs n steps instead of n² characters. Spelled out once, at the
// end of the statement.
class Text {
public:
    Text() = default;
    Text(const QString &text) { append(text); }
    Text(const char *latin1) { append(QString::fromLatin1(latin1)); }
    Text(QChar c) { append(QString(c)); }
    Text(char c) { append(QString(QLatin1Char(c))); }
    // Refers to the shared node instead of copying its pieces, so a node must not be changed once
    // others hold it.
    explicit Text(std::shared_ptr<const Text> text) { append(std::move(text)); }
    Text(const Text &) = default;
    Text(Text &&) = default;
    Text &operator=(const Text &) = default;
    Text &operator=(Text &&) = default;
    // Taken apart by hand, not by recursion: a chain of calls nests as deep as it is long.
    ~Text()
    {
        // The nodes move onto this list because the members' own destructors would run one inside
        // the other, a few stack frames for each level, and a long operator chain could exhaust
        // the stack.
        std::vector<std::shared_ptr<const Text>> pending;
        // Takes over just the children that have no other owner. A node that someone else still
        // holds merely loses this reference, and its last owner takes it apart later.
        const auto takeChildren = [&pending](std::vector<Part> &parts) {
            for (Part &part : parts)
                if (auto *node = std::get_if<std::shared_ptr<const Text>>(&part);
                    node && node->use_count() == 1)
                    pending.push_back(std::move(*node));
        };
        takeChildren(m_parts);
        while (!pending.empty()) {
            // After its children have moved to the list, the node's own destructor at the end of
            // this turn finds no child left to release, so the destruction stays flat.
            std::shared_ptr<const Text> node = std::move(pending.back());
            pending.pop_back();
            // the last owner: its children go on the list before it goes (every node is made
            // changeable, see share())
            if (node.use_count() == 1)
                takeChildren(const_cast<Text &>(*node).m_parts);
        }
    }

    // A node that tokens and texts share.
    static std::shared_ptr<const Text> share(Text text) { return std::make_shared<Text>(std::move(text)); }

    bool isEmpty() const { return m_size == 0; }
    // Like back(), answers from a stored character, so that the spacing test in appendTokens()
    // does not walk the nested pieces.
    QChar front() const { return m_front; }
    QChar back() const { return m_back; }

    Text &operator+=(const QString &text)
    {
        append(text);
        return *this;
    }
    Text &operator+=(const char *latin1) { return *this += QString::fromLatin1(latin1); }
    Text &operator+=(QChar c) { return *this += QString(c); }
    Text &operator+=(char c) { return *this += QString(QLatin1Char(c)); }
    Text &operator+=(Text text)
    {
        // Up to four pieces are spliced in one by one, which lets neighbouring plain runs merge. A
        // longer text goes in as a single shared node, so the cost of an append is bounded however
        // many pieces the text has.
        if (text.m_parts.size() <= 4) {
            for (Part &part : text.m_parts) {
                if (auto *leaf = std::get_if<QString>(&part))
                    append(std::move(*leaf));
                else
                    append(std::move(std::get<std::shared_ptr<const Text>>(part)));
            }
        } else if (!text.isEmpty()) {
            append(share(std::move(text)));
        }
        return *this;
    }

    QString toString() const
    {
        // Walks the tree depth first: each stack entry is a node and the index of its next piece.
        // Reserving m_size, which counts the nested pieces too, means the result does not grow in
        // steps.
        QString out;
        out.reserve(m_size);
        // by hand, not by recursion: a chain of calls nests as deep as it is long
        std::vector<std::pair<const Text *, size_t>> stack{{this, 0}};
        while (!stack.empty()) {
            auto &[text, next] = stack.back();
            if (next == text->m_parts.size()) {
                stack.pop_back();
                continue;
            }
            // The index moves on before a child is pushed. emplace_back() may reallocate the
            // stack, after which `text` and `next` would refer to freed memory.
            const Part &part = text->m_parts[next++];
            if (const auto *leaf = std::get_if<QString>(&part))
                out += *leaf;
            else
                stack.emplace_back(std::get<std::shared_ptr<const Text>>(part).get(), 0);
        }
        return out;
    }

private:
    using Part = std::variant<QString, std::shared_ptr<const Text>>;

    // Keeps size, first and last character in step with the pieces. It is called once for each
    // appended piece, and m_front is set just while the text is still empty, so both append()
    // overloads return early on empty input.
    void note(qsizetype size, QChar front, QChar back)
    {
        if (size == 0)
            return;
        if (m_size == 0)
            m_front = front;
        m_back = back;
        m_size += size;
    }
    void append(QString text)
    {
        if (text.isEmpty())
            return;
        // Has to run before the text is merged or moved away below, since it reads the text's size
        // and end characters.
        note(text.size(), text.front(), text.back());
        // runs of plain text stay one piece
        if (!m_parts.empty())
            if (auto *last = std::get_if<QString>(&m_parts.back())) {
                *last += text;
                return;
            }
        m_parts.emplace_back(std::move(text));
    }
    void append(std::shared_ptr<const Text> text)
    {
        // A null or empty node is dropped, so that no piece of m_parts is without characters and
        // isEmpty() can rely on the size alone.
        if (!text || text->isEmpty())
            return;
        note(text->m_size, text->m_front, text->m_back);
        m_parts.emplace_back(std::move(text));
    }

    std::vector<Part> m_parts;
    // Characters in all pieces, nested nodes included.
    qsizetype m_size = 0;
    // The end characters of the whole text; they mean something only when m_size is not zero.
    QChar m_front, m_back;
};

// The left side comes by value, so in a chain of `+` the growing text is moved from step to step
// rather than copied.
Text operator+(Text left, const Text &right)
{
    left += right;
    return left;
}

// `text` keeps the source spelling, and that is what the keyword, operator and name tests read;
// `out` or `built` is what gets printed. A pass can therefore change the printed form without
// hiding the token from later passes. isFunctionCall() is the exception: it looks at `out`.
struct Tok {
    T type = T::Op;
    QString text; // as written (for a group holding no group: the inner source text)
    QString out;  // SQLite text
    std::shared_ptr<const Text> built; // SQLite text of a token made of others (replaces out)
    // Whether white space came before the token in the source; appendTokens() prints a single
    // blank for it.
    bool space = false;
    int pos = 0;            // offset in the source
    int end = 0;            // offset after the token in the source
    std::vector<Tok> inner; // tokens inside a group
    int seg = -1;           // the segment of its level (see assignSegments); -1 for a boundary
    bool collate = false;   // a text-valued expression: emitted with the Jet text collation
    bool boolean = false;   // a truth value of the engine (1/0), as a comparison is
};

using Toks = std::vector<Tok>;

// Where the expressions of a segment stand: their truth values are Jet's -1 in a value context, while a
// condition (WHERE, ON, HAVING) only asks whether they are true and keeps the engine's form (and its
// indexes).
enum class Cx { Neutral, Value, Condition };

// What an enclosing level tells a nested one: the context in which its first segment starts and,
// for an argument list, how dates are to print.
struct Level {
    Cx cx = Cx::Neutral;
    bool textArgs = false; // the arguments of a function that reads texts: dates print as dates
};

// What one statement's translation knows beyond its text.
struct Ctx {
    QSet<QString> params; // the declared parameters' names, case-folded
    // Not owned: the lookup must outlive the context. A null pointer or an empty function means
    // that no table is known.
    const SchemaLookup *schema = nullptr;
    QSet<QString> dateColumns;    // lower-case names of date columns of the tables the statement names
    QSet<QString> textColumns;    // ... of text columns
    QSet<QString> nonTextColumns; // ... of other columns (a name in both is no text column for sure)
    // The cache behind shape(), mutable because the passes receive the context as const. Keys are
    // lower case, and the answer for a name that is no table is kept as well.
    mutable QHash<QString, TableShape> shapes;

    TableShape shape(const QString &name) const
    {
        // Without a lookup a default shape is returned, so callers need no check of their own
        // before they test its fields.
        if (!schema || !*schema)
            return {};
        const QString key = name.toLower();
        auto it = shapes.constFind(key);
        if (it == shapes.constEnd())
            it = shapes.insert(key, (*schema)(name));
        return *it;
    }
};

// Begins with a blank so that it can be appended straight to an operand, as tokenOut() and
// columnDefinition() do.
const QString &collateSuffix()
{
    static const QString s = QStringLiteral(" COLLATE ") + QLatin1String(kTextCollation);
    return s;
}

// Seventeen significant digits are enough for a double to read back as exactly the same value.
QString numberText(double value)
{
    return QString::number(value, 'g', 17);
}

// Jet date literal body ("mm/dd/yyyy", "mm/dd/yyyy hh:nn:ss", "hh:nn", "12/30/1899 14.30") as date number.
bool parseDateLiteral(const QString &body, double &result)
{
    // Groups 1 to 4 hold the date and 5 to 8 the time. The back reference \2 asks for the same
    // separator twice, so 1/2-2003 does not match. Both halves are optional, which admits a date
    // alone and a time alone.
    static const QRegularExpression dateRe(
        QStringLiteral("^\\s*(?:(\\d{1,4})([/\\-.])(\\d{1,2})\\2(\\d{1,4}))?\\s*"
                       "(?:(\\d{1,2})[:.](\\d{1,2})(?:[:.](\\d{1,2}))?\\s*([AaPp][Mm])?)?\\s*$"));
    const auto m = dateRe.match(body);
    // Since both halves of the pattern are optional, a blank body matches too and has to be
    // refused separately.
    if (!m.hasMatch() || body.trimmed().isEmpty())
        return false;
    double value = 0;
    if (m.capturedLength(1) > 0) {
        int a = m.captured(1).toInt(), b = m.captured(3).toInt(), c = m.captured(4).toInt();
        int year, month, day;
        // Four digits in front mean year, month, day; otherwise the order is month, day, year, and
        // 3/4/2005 is the fourth of March.
        if (m.capturedLength(1) == 4) { // yyyy-mm-dd
            year = a;
            month = b;
            day = c;
        } else {
            month = a;
            day = b;
            year = c;
            // One or two digits are a short year with its turning point at 30: 29 becomes 2029 and
            // 30 becomes 1930.
            if (m.capturedLength(4) <= 2)
                year += year < 30 ? 2000 : 1900;
        }
        const QDate date(year, month, day);
        // The pattern checks digits only, so 2/30/2005 gets this far and is refused here.
        if (!date.isValid())
            return false;
        value = toJetDate(date);
    }
    if (m.capturedLength(5) > 0) {
        int hour = m.captured(5).toInt();
        const int minute = m.captured(6).toInt();
        const int second = m.capturedLength(7) > 0 ? m.captured(7).toInt() : 0;
        const QString ampm = m.captured(8).toUpper();
        // 1:05 PM becomes 13:05 while 12:05 PM stays as it is; below, 12:05 AM becomes 0:05. An
        // hour that is already above 12 is left alone.
        if (ampm == QLatin1String("PM") && hour < 12)
            hour += 12;
        if (ampm == QLatin1String("AM") && hour == 12)
            hour = 0;
        const QTime time(hour, minute, second);
        if (!time.isValid())
            return false;
        const double fraction = toJetTime(time);
        // The fraction carries the time of day whatever the sign of the date, so it moves away
        // from zero on both sides: day -1 with a fraction of 0.25 becomes -1.25 and not -0.75. A
        // time without a date starts from 0 and is the bare fraction.
        value = value >= 0 ? value + fraction : value - fraction;
    }
    result = value;
    return true;
}

// Tells a bracketed query from a bracketed name. Opening parentheses may come before SELECT, and
// the word boundary keeps a name such as [Selection] a name.
bool startsWithSelect(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*\\(*\\s*select\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

// Declared ahead because tokenize() translates a bracketed query through it, while it calls
// tokenize() itself.
QString translateQuery(const QString &jet, const Ctx &ctx);

// Folds case in the same way as isDeclaredParameter() does when it looks a name up.
QSet<QString> parameterSet(const QStringList &names)
{
    QSet<QString> set;
    for (const QString &name : names)
        set.insert(name.toCaseFolded());
    return set;
}

// The name is trimmed and case-folded first, so [ pCall ] and PCALL both match a declared pCall.
bool isDeclaredParameter(const Ctx &ctx, const QString &name)
{
    return !ctx.params.isEmpty() && ctx.params.contains(name.trimmed().toCaseFolded());
}

// Makes a flat token list in which parentheses are still single tokens. Literals, bracketed names
// and parameters get their SQLite spelling here; words mostly keep their own until rewriteWords().
// A literal or quoted name without its closer throws DbError.
Toks tokenize(const QString &s, const Ctx &ctx)
{
    Toks toks;
    toks.reserve(size_t(s.size()) + 1); // a token per character at most: no move of them all as it grows
    int i = 0;
    const int n = int(s.size());
    bool space = false;
    // Takes the token's end from `i`, so each branch moves `i` past the token before calling this.
    // The pending blank belongs to this token alone and is cleared.
    auto push = [&](T type, int start, const QString &text, const QString &out) {
        Tok t;
        t.type = type;
        t.text = text;
        t.out = out;
        t.space = space;
        t.pos = start;
        t.end = i;
        toks.push_back(std::move(t));
        space = false;
    };
    // Reads past the opening character up to its closer; a doubled closer stands for itself.
    auto readUntil = [&](QChar closer, QString &value) {
        // Leaves `i` just past the closer. With a single quote as closer, 'it''s' gives it's,
        // while a double quote inside is an ordinary character. False means that the source ended
        // first.
        for (++i; i < n;) {
            if (s[i] != closer) {
                value += s[i++];
            } else if (i + 1 < n && s[i + 1] == closer) {
                value += closer;
                i += 2;
            } else {
                ++i;
                return true;
            }
        }
        return false;
    };
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
        if (c.isSpace()) {
            space = true;
            ++i;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            QString value;
            if (!readUntil(c, value))
                throw DbError(QStringLiteral("Unterminated text literal in SQL statement"), s);
            // `text` keeps the content without quotes and doubled closers, because rewriteLike()
            // and literalValue() read it; only `out` is quoted again.
            push(T::String, start, value, sqlString(value));
            continue;
        }
        if (c == QLatin1Char('[')) {
            QString value;
            if (!readUntil(QLatin1Char(']'), value))
                throw DbError(QStringLiteral("Unterminated bracketed name in SQL statement"), s);
            // The query inside the brackets is translated at once and becomes a composite, so the
            // outer passes see one operand and do not look into it.
            if (startsWithSelect(value)) {
                // Jet's derived table: [SELECT ...]. AS x
                if (i < n && s[i] == QLatin1Char('.'))
                    ++i;
                push(T::Composite, start, value,
                     QLatin1Char('(') + translateQuery(value, ctx) + QLatin1Char(')'));
                continue;
            }
            // A declared name becomes a bound parameter, [Start date] giving :Start_date. Any
            // other bracketed text is the name of a column or table.
            if (isDeclaredParameter(ctx, value))
                push(T::Param, start, value, QLatin1Char(':') + parameterKey(value));
            else
                push(T::Name, start, value, sqlName(value));
            continue;
        }
        if (c == QLatin1Char('`')) {
            // Unlike the other quotes, a backquote has no doubled form here: the name ends at the
            // next backquote.
            const int close = int(s.indexOf(QLatin1Char('`'), i + 1));
            if (close < 0)
                throw DbError(QStringLiteral("Unterminated quoted name in SQL statement"), s);
            const QString value = s.mid(i + 1, close - i - 1);
            i = close + 1;
            push(T::Name, start, value, sqlName(value));
            continue;
        }
        if (c == QLatin1Char('#')) {
            const int close = int(s.indexOf(QLatin1Char('#'), i + 1));
            if (close < 0)
                throw DbError(QStringLiteral("Unterminated date literal in SQL statement"), s);
            // The body is turned into its date number, so the literal compares and computes as a
            // number. The token type stays Date, which is how isDateRef() recognises it where a
            // date has to print as text.
            const QString body = s.mid(i + 1, close - i - 1);
            double value = 0;
            if (!parseDateLiteral(body, value))
                throw DbError(QStringLiteral("Syntax error in date in query expression '#%1#'").arg(body), s);
            i = close + 1;
            push(T::Date, start, body, numberText(value));
            continue;
        }
        // After a word or name a dot is a qualifier's dot, so in t.5x the member is 5x; anywhere
        // else .5 is a number.
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit() &&
                            (toks.empty() || (toks.back().type != T::Word && toks.back().type != T::Name)))) {
            while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                ++i;
            // The letter e is taken as an exponent only when a digit follows, with or without a
            // sign: 1e5 and 1E-5 are numbers. In 2east the letter is left for the name branch
            // below.
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E')) && i + 1 < n &&
                (s[i + 1].isDigit() || ((s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-')) &&
                                        i + 2 < n && s[i + 2].isDigit()))) {
                i += 2;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            if (i < n && (s[i].isLetter() || s[i] == QLatin1Char('_'))) {
                // a name that begins with digits
                while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_')))
                    ++i;
                // `text` stays bare for lookups, while the printed form goes through sqlName(),
                // since SQLite does not read a bare identifier that begins with a digit.
                push(T::Word, start, s.mid(start, i - start), sqlName(s.mid(start, i - start)));
                continue;
            }
            const QString num = s.mid(start, i - start);
            push(T::Number, start, num, num);
            continue;
        }
        // Both :name and @name print as :name. The name is used as written and need not be
        // declared.
        if ((c == QLatin1Char(':') || c == QLatin1Char('@')) && i + 1 < n &&
            (s[i + 1].isLetterOrNumber() || s[i + 1] == QLatin1Char('_'))) {
            ++i;
            while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_')))
                ++i;
            const QString name = s.mid(start + 1, i - start - 1);
            push(T::Param, start, name, QLatin1Char(':') + name);
            continue;
        }
        if (c == QLatin1Char('?')) {
            ++i;
            push(T::Param, start, QStringLiteral("?"), QStringLiteral("?"));
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            // The dollar sign belongs to the word, so that Left$ and its kind reach
            // functionNames() in one piece.
            while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_') || s[i] == QLatin1Char('$')))
                ++i;
            const QString word = s.mid(start, i - start);
            // a declared parameter may stand without brackets ("PARAMETERS pCall Text; ... = pCall"),
            // but not as a member ("t.pCall"), a qualifier ("pCall.x") or a function
            int after = i;
            while (after < n && s[after].isSpace())
                ++after;
            // Looks at the token before and the next visible character, because a bare word that
            // equals a parameter's name may still be a column, a table or a function.
            const bool member = !toks.empty() && toks.back().type == T::Dot;
            const bool qualifierOrCall =
                after < n && (s[after] == QLatin1Char('.') || s[after] == QLatin1Char('('));
            if (!member && !qualifierOrCall && isDeclaredParameter(ctx, word))
                push(T::Param, start, word, QLatin1Char(':') + parameterKey(word));
            else
                push(T::Word, start, word, word);
            continue;
        }
        ++i;
        switch (c.unicode()) {
        case '(':
            push(T::LParen, start, QStringLiteral("("), QStringLiteral("("));
            continue;
        case ')':
            push(T::RParen, start, QStringLiteral(")"), QStringLiteral(")"));
            continue;
        case ',':
            push(T::Comma, start, QStringLiteral(","), QStringLiteral(","));
            continue;
        case ';':
            push(T::Semi, start, QStringLiteral(";"), QStringLiteral(";"));
            continue;
        case '.':
            push(T::Dot, start, QStringLiteral("."), QStringLiteral("."));
            continue;
        default:
            break;
        }
        QString op(c);
        // Tries the two-character operators before the single one; otherwise <= would come out as
        // < followed by =, two tokens that the comparison tests would read separately.
        if (i < n) {
            const QString two = op + s[i];
            if (two == QLatin1String("<>") || two == QLatin1String("<=") || two == QLatin1String(">=") ||
                two == QLatin1String("!=") || two == QLatin1String("||")) {
                op = two;
                ++i;
            }
        }
        // `text` keeps != for isComparison(), and the printed form is <>.
        push(T::Op, start, op, op == QLatin1String("!=") ? QStringLiteral("<>") : op);
    }
    return toks;
}

// Nests the tokens between matching parentheses into Group tokens. The outermost level is built in
// the flat list's own place (it only gets shorter), so that a long statement is not copied whole.
Toks nest(Toks &flat, size_t &i, bool inner, const QString &source)
{
    Toks result;
    size_t w = 0; // the outermost level: tokens [0, w) of `flat` are its result
    // `w` stays behind `i`, since a group uses up at least two tokens and gives back one. A write
    // at `w` therefore lands on a token that has already been read.
    const auto put = [&](Tok t) {
        if (inner)
            result.push_back(std::move(t));
        else
            flat[w++] = std::move(t);
    };
    while (i < flat.size()) {
        Tok &t = flat[i];
        if (t.type == T::LParen) {
            Tok g;
            g.type = T::Group;
            g.space = t.space;
            g.pos = t.pos;
            const int open = t.end;
            ++i;
            // The call returns with `i` just past the matching parenthesis. That closer is flat[i
            // - 1] and still intact, because closers are not moved out of the list.
            g.inner = nest(flat, i, true, source);
            g.end = flat[i - 1].end;
            // only a group without groups inside is read as text (a type's "(15)"): copying every
            // level's text would cost the square of the depth
            if (std::none_of(g.inner.begin(), g.inner.end(), [](const Tok &k) { return k.type == T::Group; }))
                g.text = source.mid(open, flat[i - 1].pos - open);
            put(std::move(g));
            continue;
        }
        if (t.type == T::RParen) {
            ++i;
            // The closer has been consumed but is not stored: the Group token that the caller
            // builds stands for both parentheses.
            if (inner)
                return result;
            throw DbError(QStringLiteral("Syntax error: unbalanced ')' in SQL statement"), source);
        }
        ++i;
        put(std::move(t));
    }
    if (inner)
        throw DbError(QStringLiteral("Syntax error: missing ')' in SQL statement"), source);
    flat.resize(w);
    // `flat` is a reference, so without the move the whole list would be copied.
    return std::move(flat);
}

// Refuses parentheses nested deeper than kMaxNesting before the recursive work that follows on them
// (one pass, so that a crafted text costs no more than its length).
void checkNesting(const Toks &flat, const QString &source)
{
    // A surplus closer does not take the depth below zero; nest() reports it as unbalanced
    // afterwards.
    int depth = 0;
    for (const Tok &t : flat) {
        if (t.type == T::LParen && ++depth > kMaxNesting)
            throw DbError(QStringLiteral("Query too complex: parentheses nested more than %1 levels deep")
                              .arg(kMaxNesting),
                          source.left(200));
        if (t.type == T::RParen && depth > 0)
            --depth;
    }
}

Toks nest(Toks flat, const QString &source)
{
    // Must come before the recursive overload, which goes one call deeper for each parenthesis.
    // The later passes recurse over the groups in the same way and rely on this limit too.
    checkNesting(flat, source);
    size_t i = 0;
    return nest(flat, i, false, source);
}

// Matches unquoted words only, so a column written as [Order] is not mistaken for the keyword.
// `upper` must be plain ASCII.
bool isWord(const Tok &t, const char *upper)
{
    return t.type == T::Word && t.text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}

const QHash<QString, QString> &functionNames()
{
    // Maps the upper-case Jet name to jet_ plus the lower-case name without its dollar sign, so
    // LEFT and LEFT$ both become jet_left. Functions that are not in the table keep their own
    // name.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        const char *names[] = {
            "IIF",     "NZ",        "MID",       "LEFT",       "RIGHT",      "LEN",   "UCASE",   "LCASE",
            "TRIM",    "LTRIM",     "RTRIM",     "INSTR",      "STR",        "VAL",   "CSTR",    "CINT",
            "CLNG",    "CDBL",      "CSNG",      "CCUR",       "CDATE",      "CBOOL", "CBYTE",   "INT",
            "FIX",     "FORMAT",    "YEAR",      "MONTH",      "DAY",        "HOUR",  "MINUTE",  "SECOND",
            "WEEKDAY", "DATEVALUE", "TIMEVALUE", "DATESERIAL", "TIMESERIAL", "NOW",   "DATE",    "TIME",
            "DATEADD", "DATEDIFF",  "DATEPART",  "ABS",        "SGN",        "FIRST", "LAST",    "ROUND",
            "SPACE",   "STRING",    "ISNULL",    "ISNUMERIC",  "ASC",        "CHR",   "STRCOMP", "SQR",
            "UCASE$",  "LCASE$",    "MID$",      "LEFT$",      "RIGHT$",     "TRIM$", "STR$",    "FORMAT$",
            "CHR$",    "SPACE$",    "STRING$",   "REPLACE",    "INSTRREV",   "DATE$", "TIME$",   "SWITCH",
            "CHOOSE",
        };
        for (const char *name : names) {
            QString key = QString::fromLatin1(name);
            QString fn = key;
            fn.remove(QLatin1Char('$'));
            m.insert(key, QStringLiteral("jet_") + fn.toLower());
        }
        return m;
    }();
    return map;
}

// Functions whose result may be a text: their result carries the Jet text collation.
bool collatedFunction(const QString &jetName)
{
    // Looked up by the mapped jet_ name, so one entry covers the form with a dollar sign as well.
    static const QSet<QString> set = {
        "jet_left",    "jet_right", "jet_mid", "jet_ucase",  "jet_lcase",  "jet_trim",  "jet_ltrim",
        "jet_rtrim",   "jet_cstr",  "jet_str", "jet_format", "jet_chr",    "jet_space", "jet_string",
        "jet_replace", "jet_iif",   "jet_nz",  "jet_switch", "jet_choose", "jet_first", "jet_last",
    };
    return set.contains(jetName);
}

// Functions that read their arguments as texts: a date column among them prints as a date.
bool textReadingFunction(const QString &upper)
{
    // Looked up by the Jet name, before any mapping, which is why the forms with a dollar sign are
    // listed here too.
    static const QSet<QString> set = {
        "CSTR",   "LEFT",   "RIGHT",    "MID",     "LEN",     "UCASE",  "LCASE", "TRIM",    "LTRIM",
        "RTRIM",  "INSTR",  "INSTRREV", "REPLACE", "STRCOMP", "NZ",     "IIF",   "SWITCH",  "CHOOSE",
        "FORMAT", "UCASE$", "LCASE$",   "MID$",    "LEFT$",   "RIGHT$", "TRIM$", "FORMAT$",
    };
    return set.contains(upper);
}

// Unquoted words that are part of the syntax and no operand. LEFT, RIGHT and ASC are also function
// names; isKeyword() lets them pass as functions once rewriteWords() has given them their jet_
// form. TRUE, FALSE, NULL and MOD are not in the set.
const QSet<QString> &keywords()
{
    static const QSet<QString> set = {
        "SELECT",     "FROM",    "WHERE",   "AND",      "OR",         "NOT",       "XOR",         "EQV",
        "IMP",        "ON",      "AS",      "BY",       "HAVING",     "ORDER",     "GROUP",       "UNION",
        "ALL",        "SET",     "VALUES",  "INTO",     "JOIN",       "INNER",     "OUTER",       "LEFT",
        "RIGHT",      "FULL",    "CROSS",   "DISTINCT", "TOP",        "LIKE",      "IS",          "IN",
        "BETWEEN",    "EXISTS",  "CASE",    "WHEN",     "THEN",       "ELSE",      "END",         "DESC",
        "ASC",        "INSERT",  "UPDATE",  "DELETE",   "LIMIT",      "TRANSFORM", "PIVOT",       "WITH",
        "ESCAPE",     "ANY",     "SOME",    "USING",    "CREATE",     "TABLE",     "INDEX",       "VIEW",
        "DROP",       "ALTER",   "ADD",     "COLUMN",   "CONSTRAINT", "PRIMARY",   "KEY",         "UNIQUE",
        "REFERENCES", "FOREIGN", "DEFAULT", "COLLATE",  "OFFSET",     "PERCENT",   "DISTINCTROW",
    };
    return set;
}

// Works only after rewriteWords(), which puts the jet_ name into `out`. Before that pass a call of
// Left still looks like the keyword.
bool isFunctionCall(const Toks &toks, size_t i)
{
    return toks[i].type == T::Word && i + 1 < toks.size() && toks[i + 1].type == T::Group &&
           toks[i].out.startsWith(QLatin1String("jet_"));
}

bool isKeyword(const Toks &toks, size_t i)
{
    return toks[i].type == T::Word && !isFunctionCall(toks, i) && keywords().contains(toks[i].text.toUpper());
}

// Whether the token can be an operand or a piece of one. Group and Composite count because a
// parenthesised or already translated run acts as a single value. A word counts unless it is a
// keyword.
bool isOperandToken(const Toks &toks, size_t i)
{
    const Tok &t = toks[i];
    switch (t.type) {
    case T::Name:
    case T::String:
    case T::Number:
    case T::Date:
    case T::Param:
    case T::Group:
    case T::Composite:
        return true;
    case T::Word:
        return !isKeyword(toks, i) || isWord(t, "NULL");
    default:
        return false;
    }
}

// Precedence of a binary operator token; -1 when the token is no arithmetic operator.
int precedence(const Tok &t)
{
    // A higher number binds tighter. The levels are rewritten from 7 down to 1, so in a & b + c
    // the sum has become one token before & is reached. Keywords and comparisons give -1, which
    // ends an operand scan at any level.
    if (t.type == T::Word && t.text.compare(QLatin1String("MOD"), Qt::CaseInsensitive) == 0)
        return 3;
    if (t.type != T::Op)
        return -1;
    const QString &op = t.text;
    if (op == QLatin1String("^"))
        return 7;
    if (op == QLatin1String("*") || op == QLatin1String("/"))
        return 5;
    if (op == QLatin1String("\\"))
        return 4;
    if (op == QLatin1String("+") || op == QLatin1String("-"))
        return 2;
    if (op == QLatin1String("&") || op == QLatin1String("||"))
        return 1;
    return -1;
}

bool isSign(const Tok &t)
{
    return t.type == T::Op && (t.text == QLatin1String("-") || t.text == QLatin1String("+"));
}

bool isComparison(const Tok &t)
{
    if (t.type != T::Op)
        return false;
    const QString &op = t.text;
    return op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") ||
           op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=") ||
           op == QLatin1String("!=");
}

// A shared text takes the place of `out`. The collation is added only while printing, so
// settleComparisons() can still clear or set the flag on a token that is otherwise finished.
Text tokenOut(const Tok &t)
{
    Text text = t.built ? Text(t.built) : Text(t.out);
    if (t.collate)
        text += collateSuffix();
    return text;
}

// Appends the tokens [from, to) as one text continues: `started` tells whether a token came before.
void appendTokens(Text &out, bool &started, const Toks &toks, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i) {
        const Tok &t = toks[i];
        Text text = tokenOut(t);
        if (started && !text.isEmpty()) {
            const QChar last = out.isEmpty() ? QChar() : out.back();
            const QChar first = text.front();
            // Two word characters, or a word followed by a parameter's colon, would run together
            // into something else if they were printed without a blank.
            const bool glue =
                (last.isLetterOrNumber() || last == QLatin1Char('_')) &&
                (first.isLetterOrNumber() || first == QLatin1Char('_') || first == QLatin1Char(':'));
            // Two minus signs side by side would begin an SQLite comment, so 5--3 is printed as 5-
            // -3.
            if (t.space || glue || (last == QLatin1Char('-') && first == QLatin1Char('-')))
                out += QLatin1Char(' ');
        }
        started = true;
        out += std::move(text);
    }
}

Text emitPieces(const Toks &toks, size_t from, size_t to)
{
    Text out;
    bool started = false;
    appendTokens(out, started, toks, from, to);
    return out;
}

QString emitText(const Toks &toks, size_t from, size_t to)
{
    return emitPieces(toks, from, to).toString();
}

QString emitText(const Toks &toks)
{
    return emitText(toks, 0, toks.size());
}

Tok composite(const Toks &toks, size_t from, size_t to, Text out)
{
    // The new token takes spacing, position and segment from the first token it replaces, so it
    // prints and groups as the run did. Within a OnePass the range covers the done tokens only,
    // and replace() sets the true end.
    Tok c;
    c.type = T::Composite;
    c.space = from < toks.size() ? toks[from].space : true;
    // The range may be empty at the end of the list, so an index past the end falls back to
    // neutral values.
    c.pos = from < toks.size() ? toks[from].pos : 0;
    c.end = to > 0 && to <= toks.size() ? toks[to - 1].end : c.pos;
    c.seg = from < toks.size() ? toks[from].seg : -1;
    c.built = Text::share(std::move(out));
    return c;
}

// One pass that rewrites a token list in place, so that n rewrites cost n steps and not n moves of the
// whole list each: the tokens before `w` are done, those from `r` on still to come. The token at work,
// once staged, stands at both places, so that the scans to its left (over the done tokens) and to its
// right (over the coming ones) see it as their neighbour.
struct OnePass {
    explicit OnePass(Toks &list) : toks(list) {}
    bool more() const { return r < toks.size(); }
    const Tok &coming() const { return toks[r]; }
    void stage()
    {
        // A copy and not a move: the token has to stay readable at `r` as well as at `w`.
        if (w != r)
            toks[w] = toks[r];
    }
    void keep()
    {
        if (w != r)
            toks[w] = std::move(toks[r]);
        ++w;
        ++r;
    }
    void drop() { ++r; }
    void put(Tok t)
    {
        // only where a token was dropped before: there is room
        toks[w++] = std::move(t);
    }
    // The done tokens from `from` on, the staged one and the coming ones before `to` become `c`.
    void replace(size_t from, size_t to, Tok c)
    {
        // The run's end in the source is read from its last token, which may still stand beyond
        // the gap; composite() could not know it from the left part.
        c.end = toks[to - 1].end;
        toks[from] = std::move(c);
        w = from + 1;
        r = to;
    }
    // The text as it stands, for a message.
    QString text() const
    {
        // Prints the done and the coming tokens without the spent ones between them.
        Text out;
        bool started = false;
        appendTokens(out, started, toks, 0, w);
        appendTokens(out, started, toks, r, toks.size());
        return out.toString();
    }
    // Closes the gap between `w` and `r`. Without this call the spent tokens of the gap would stay
    // in the list.
    void finish() { toks.erase(toks.begin() + long(w), toks.begin() + long(r)); }

    Toks &toks;
    size_t w = 0;
    size_t r = 0;
};

// Start of the left operand of the binary operator at i, for an operator of precedence p.
size_t leftStart(const Toks &toks, size_t i, int p)
{
    // Walks back over operand, operator, operand, and so on, and stops at an operator that binds
    // more loosely than p. Operators of the same level belong to the left operand: for the second
    // sign of a - b + c the operand starts at a. With p = 0 it takes in the whole arithmetic
    // expression. The result is `i` itself when there is no operand.
    size_t start = i;
    long j = long(i) - 1;
    bool expectOperand = true;
    while (j >= 0) {
        if (expectOperand) {
            if (!isOperandToken(toks, size_t(j)))
                break;
            start = size_t(j);
            --j;
            // A group after a word that is no keyword is an argument list, so the function's name
            // belongs to the operand. After a keyword the parentheses stand alone.
            if (toks[start].type == T::Group && j >= 0 && toks[size_t(j)].type == T::Word &&
                !isKeyword(toks, size_t(j))) {
                start = size_t(j);
                --j;
            }
            // Takes in the qualifiers of a member, so that for t.x the operand begins at t.
            while (j >= 1 && toks[size_t(j)].type == T::Dot && isOperandToken(toks, size_t(j - 1))) {
                start = size_t(j - 1);
                j -= 2;
            }
            expectOperand = false;
        } else {
            const Tok &t = toks[size_t(j)];
            const int q = precedence(t);
            // This test comes before the one for a sign, so a sign stays outside a tighter
            // operator: -a ^ b becomes a minus in front of jet_pow(a, b).
            if (q < p)
                break;
            const bool unary = isSign(t) && (j == 0 || !isOperandToken(toks, size_t(j - 1)));
            if (unary) {
                start = size_t(j);
                --j;
                continue;
            }
            --j;
            expectOperand = true;
        }
    }
    return start;
}

// End (exclusive) of the right operand of the binary operator at i.
size_t rightEnd(const Toks &toks, size_t i, int p)
{
    // The counterpart of leftStart(), except that an operator of the same level ends the scan: in
    // a - b - c the right operand of the first minus is b alone. `end` moves only after a complete
    // operand, so a dangling operator is not included, and the result is `i` + 1 when nothing
    // fits.
    size_t j = i + 1;
    size_t end = i + 1;
    bool expectOperand = true;
    while (j < toks.size()) {
        if (expectOperand) {
            // Signs in front of the operand are skipped and so belong to it, as in a ^ -b. NOT
            // ends the scan, since it binds more loosely than arithmetic.
            if (isSign(toks[j]) || isWord(toks[j], "NOT")) {
                if (isWord(toks[j], "NOT"))
                    break;
                ++j;
                continue;
            }
            if (!isOperandToken(toks, j))
                break;
            // A function name and its argument group are taken as one operand; the member dots
            // after it are followed below.
            if (toks[j].type == T::Word && j + 1 < toks.size() && toks[j + 1].type == T::Group)
                j += 2;
            else
                ++j;
            while (j + 1 < toks.size() && toks[j].type == T::Dot && isOperandToken(toks, j + 1))
                j += 2;
            end = j;
            expectOperand = false;
        } else {
            const int q = precedence(toks[j]);
            if (q <= p)
                break;
            ++j;
            expectOperand = true;
        }
    }
    return end;
}

// One number or date literal with at most one sign before it, so -5 qualifies and 5 * 2 does not.
bool isPlainNumber(const Toks &toks, size_t from, size_t to)
{
    size_t k = from;
    if (k < to && isSign(toks[k]))
        ++k;
    return k + 1 == to && (toks[k].type == T::Number || toks[k].type == T::Date);
}

// Bracketed names qualify whatever they say. An unquoted word must be no keyword, no constant such
// as NULL or TRUE, and must not be followed by an argument group.
bool isNameToken(const Toks &toks, size_t i)
{
    const Tok &t = toks[i];
    if (t.type == T::Name)
        return true;
    if (t.type != T::Word || isKeyword(toks, i) || isFunctionCall(toks, i))
        return false;
    const QString u = t.text.toUpper();
    return u != QLatin1String("NULL") && u != QLatin1String("TRUE") && u != QLatin1String("FALSE") &&
           !(i + 1 < toks.size() && toks[i + 1].type == T::Group);
}

// A plain column reference: name or qualifier.name (or a.b.c).
bool isColumnRef(const Toks &toks, size_t from, size_t to)
{
    if (from >= to || !isNameToken(toks, from))
        return false;
    size_t k = from + 1;
    while (k + 1 < to && toks[k].type == T::Dot && isNameToken(toks, k + 1))
        k += 2;
    return k == to;
}

// Valid for a range that isColumnRef() has accepted: the column is then the last token, whatever
// qualifiers come before it.
QString columnName(const Toks &toks, size_t to)
{
    return toks[to - 1].text;
}

bool isDateRef(const Ctx &ctx, const Toks &toks, size_t from, size_t to)
{
    if (to == from + 1 && toks[from].type == T::Date)
        return true;
    // The column is looked up by its bare name among the date columns of the tables in the
    // statement; the qualifier plays no part.
    return isColumnRef(toks, from, to) && ctx.dateColumns.contains(columnName(toks, to).toLower());
}

bool isTextColumnRef(const Ctx &ctx, const Toks &toks, size_t from, size_t to)
{
    if (!isColumnRef(toks, from, to))
        return false;
    const QString name = columnName(toks, to).toLower();
    // As the qualifier is not consulted, a name that is a text column in one table and something
    // else in another is refused.
    return ctx.textColumns.contains(name) && !ctx.nonTextColumns.contains(name);
}

Text dateWrapped(const Toks &toks, size_t from, size_t to)
{
    return "jet_dt(" + emitPieces(toks, from, to) + ')';
}

// Rewrites the binary operators of one precedence level into function calls, in one pass.
void rewriteOperators(Toks &toks, int level, const Ctx &ctx)
{
    // Spares the rewriting pass for a level whose operators do not occur, which is the usual case
    // for most levels.
    if (std::none_of(toks.begin(), toks.end(), [level](const Tok &t) { return precedence(t) == level; }))
        return;
    OnePass pass(toks);
    while (pass.more()) {
        const Tok &t = pass.coming();
        // The operand test below looks at the done tokens, so the result of an earlier operator on
        // this level counts as an operand here.
        const size_t i = pass.w; // where the operator stands among the done tokens
        if (precedence(t) != level || i == 0 || !isOperandToken(toks, i - 1)) {
            pass.keep(); // not this level's, or a unary sign
            continue;
        }
        QString fn;
        bool collated = false;
        if (level == 3)
            fn = QStringLiteral("jet_mod");
        else if (level == 4)
            fn = QStringLiteral("jet_idiv");
        else if (level == 5 && t.text == QLatin1String("/"))
            fn = QStringLiteral("jet_div");
        else if (level == 1) {
            fn = QStringLiteral("jet_concat");
            collated = true;
        } else if (level == 2 && t.text == QLatin1String("+")) {
            fn = QStringLiteral("jet_plus");
            collated = true; // "+" joins texts too
        } else if (level == 7)
            fn = QStringLiteral("jet_pow");
        // `*` and `-` got no function name above and stay SQLite's own operators.
        if (fn.isEmpty()) {
            pass.keep();
            continue;
        }
        pass.stage();
        const size_t op = pass.r;
        const size_t re = rightEnd(toks, op, level);
        // The operand scan did not move, so nothing usable follows the operator. The statement is
        // refused here instead of printing a call with an empty argument.
        if (re == op + 1)
            throw DbError(QStringLiteral("Syntax error: operator '%1' without operand").arg(t.text),
                          pass.text());
        // A number literal on either side: plain arithmetic. The right side is looked at first: a
        // chain of such sums is then never scanned back to its start.
        if (level == 2 && isPlainNumber(toks, op + 1, re)) {
            pass.keep();
            continue;
        }
        // An example with a + 1 + b: the first plus is kept because of the number, and the second
        // finds a + 1 on its left and becomes jet_plus(a + 1, b).
        const size_t ls = leftStart(toks, i, level);
        if (level == 2 && isPlainNumber(toks, ls, i)) {
            pass.keep();
            continue;
        }
        // Both sides can be printed for good: the right one holds nothing but tighter operators,
        // which earlier passes have dealt with, and the left one consists of done tokens.
        Text left = emitPieces(toks, ls, i), right = emitPieces(toks, op + 1, re);
        if (level == 1) {
            // a date joined to a text prints as a date
            if (isDateRef(ctx, toks, ls, i))
                left = dateWrapped(toks, ls, i);
            if (isDateRef(ctx, toks, op + 1, re))
                right = dateWrapped(toks, op + 1, re);
        }
        Tok c = composite(toks, ls, i, fn + '(' + std::move(left) + ", " + std::move(right) + ')');
        c.collate = collated;
        // The call takes the place of its left operand, so the next operator of this level finds
        // it there, and a & b & c nests as a concat of a concat.
        pass.replace(ls, re, std::move(c));
    }
    pass.finish();
}

// Declared ahead because translateGroups() calls it for the nested levels, while it calls
// translateGroups() itself.
Text finishLevelText(Toks toks, const Ctx &ctx, Level level = {});
// For callers that build their statement from plain strings; within the token passes the shared
// Text form is kept.
QString finishLevel(Toks toks, const Ctx &ctx, Level level = {})
{
    return finishLevelText(std::move(toks), ctx, level).toString();
}

// Looks at this level only, so a WHERE inside a sub-query is not taken for the outer one. When the
// word is missing the list's size is returned, which callers can use directly as the end of a
// range.
size_t findWord(const Toks &toks, const char *upper, size_t from = 0)
{
    for (size_t i = from; i < toks.size(); ++i)
        if (isWord(toks[i], upper))
            return i;
    return toks.size();
}

Toks slice(const Toks &toks, size_t from, size_t to)
{
    // Both ends are clamped, so a range past the end or one with `to` before `from` gives an empty
    // list. The tokens are copied and the source list stays intact.
    from = std::min(from, toks.size());
    return Toks(toks.begin() + long(from), toks.begin() + long(std::max(from, std::min(to, toks.size()))));
}

// Splits a token list at top-level commas.
std::vector<Toks> splitCommas(const Toks &toks)
{
    // There is at least one part, even for an empty list, and a,,b gives an empty part in the
    // middle. Commas inside groups are not seen.
    std::vector<Toks> parts(1);
    for (const Tok &t : toks) {
        if (t.type == T::Comma)
            parts.emplace_back();
        else
            parts.back().push_back(t);
    }
    return parts;
}

// Undoes splitCommas(). The new commas have no source position.
Toks joinCommas(const std::vector<Toks> &parts)
{
    Toks out;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) {
            Tok comma;
            comma.type = T::Comma;
            comma.text = comma.out = QStringLiteral(",");
            out.push_back(comma);
        }
        for (const Tok &t : parts[k])
            out.push_back(t);
    }
    return out;
}

// ---- segments of one level ------------------------------------------------------------------------------

// Splits a level into segments: the items between clause words and commas. Each segment gets the context
// of its clause; a SET item's value is a segment of its own.
std::vector<Cx> assignSegments(Toks &toks, Cx inherited, std::vector<bool> *selectItems = nullptr)
{
    std::vector<Cx> segCx;
    Cx current = inherited;
    // `assign` holds inside a SET list, `assignValue` once the current item's equals sign has
    // passed, and `selectList` between SELECT and the next clause word.
    bool assign = false, assignValue = false, selectList = false;
    auto newSeg = [&](Cx cx) {
        segCx.push_back(cx);
        if (selectItems)
            selectItems->push_back(selectList);
        return int(segCx.size()) - 1;
    };
    // The first segment exists even when the level opens with a clause word and nothing falls into
    // it. For an argument list it takes the context that the caller handed down.
    int seg = newSeg(current);
    for (size_t i = 0; i < toks.size(); ++i) {
        Tok &t = toks[i];
        // A clause word after a dot is a column's name, as in t.Order, and does not split the
        // level.
        const bool member = i > 0 && toks[i - 1].type == T::Dot;
        const bool call = i + 1 < toks.size() && toks[i + 1].type == T::Group &&
                          functionNames().contains(t.text.toUpper()); // Left(...), not LEFT JOIN
        if (t.type == T::Word && !member && !call && isKeyword(toks, i)) {
            const QString u = t.text.toUpper();
            bool boundary = true;
            // These words stand between SELECT and its items, so they leave the select list open.
            if (u != QLatin1String("DISTINCT") && u != QLatin1String("DISTINCTROW") &&
                u != QLatin1String("ALL") && u != QLatin1String("TOP") && u != QLatin1String("PERCENT"))
                selectList = u == QLatin1String("SELECT");
            // Items, sort keys and group keys are values that the statement shows or compares, so
            // their truth values have to be Jet's.
            if (u == QLatin1String("SELECT") || u == QLatin1String("GROUP") || u == QLatin1String("ORDER") ||
                u == QLatin1String("PIVOT") || u == QLatin1String("TRANSFORM")) {
                current = Cx::Value;
                assign = false;
            } else if (u == QLatin1String("WHERE") || u == QLatin1String("HAVING") ||
                       u == QLatin1String("ON")) {
                current = Cx::Condition;
                assign = false;
            } else if (u == QLatin1String("SET")) {
                current = Cx::Neutral;
                assign = true;
                assignValue = false;
            } else if (u == QLatin1String("FROM") || u == QLatin1String("JOIN") ||
                       u == QLatin1String("INNER") || u == QLatin1String("LEFT") ||
                       u == QLatin1String("RIGHT") || u == QLatin1String("OUTER") ||
                       u == QLatin1String("CROSS") || u == QLatin1String("FULL") ||
                       u == QLatin1String("INTO") || u == QLatin1String("VALUES") ||
                       u == QLatin1String("UNION") || u == QLatin1String("LIMIT") ||
                       u == QLatin1String("OFFSET") || u == QLatin1String("UPDATE") ||
                       u == QLatin1String("DELETE") || u == QLatin1String("INSERT") ||
                       u == QLatin1String("WITH")) {
                current = Cx::Neutral;
                assign = false;
            } else if (u == QLatin1String("BY") || u == QLatin1String("DISTINCT") ||
                       u == QLatin1String("DISTINCTROW") || u == QLatin1String("ALL") ||
                       u == QLatin1String("TOP") || u == QLatin1String("PERCENT")) {
                // keeps the clause's context
            } else {
                // Words such as AND, LIKE, IS or AS are part of an expression and stay in the
                // segment around them.
                boundary = false;
            }
            if (boundary) {
                t.seg = -1;
                seg = newSeg(current);
                // The number after TOP is no select item and is kept out of the segments.
                if (u == QLatin1String("TOP") && i + 1 < toks.size() && toks[i + 1].type == T::Number)
                    toks[++i].seg = -1;
                continue;
            }
        }
        if (t.type == T::Comma || t.type == T::Semi) {
            t.seg = -1;
            assignValue = false;
            // After a comma in a SET list the next item begins with its target column, which is no
            // value; its equals sign then opens the value segment.
            seg = newSeg(assign ? Cx::Neutral : current);
            continue;
        }
        // Only the first equals sign of a SET item assigns. In SET a = b = c the value is the
        // comparison b = c, which therefore stores Jet's truth value.
        if (assign && !assignValue && t.type == T::Op && t.text == QLatin1String("=")) {
            t.seg = -1;
            assignValue = true;
            seg = newSeg(Cx::Value);
            continue;
        }
        t.seg = seg;
    }
    return segCx;
}

// Token range [from, to) of each segment (segments are contiguous); from == to for an empty one.
std::vector<std::pair<size_t, size_t>> segmentRanges(const Toks &toks, size_t segments)
{
    // Positions are valid only until the next pass shortens the list, so callers compute them
    // anew, while the segment numbers in the tokens last.
    std::vector<std::pair<size_t, size_t>> ranges(segments, {0, 0});
    std::vector<bool> seen(segments, false);
    for (size_t i = 0; i < toks.size(); ++i) {
        const int seg = toks[i].seg;
        // Boundary tokens carry -1 and belong to no range.
        if (seg < 0 || size_t(seg) >= segments)
            continue;
        if (!seen[size_t(seg)])
            ranges[size_t(seg)].first = i;
        seen[size_t(seg)] = true;
        ranges[size_t(seg)].second = i + 1;
    }
    return ranges;
}

// Replaces segments, in one pass: `make` gives the new token of a segment's tokens [from, to) (and may
// move `to` back, to keep the segment's end), or nothing to keep the segment as it is.
void replaceSegments(Toks &toks, size_t segments,
                     const std::function<std::optional<Tok>(size_t seg, size_t from, size_t &to)> &make)
{
    // Earlier passes have moved the tokens, so the ranges are taken afresh. The segment numbers
    // survived because composite() copies them from the first token it replaces.
    const auto ranges = segmentRanges(toks, segments);
    std::vector<std::pair<size_t, Tok>> replaced; // by position: the range's start, its new token
    std::vector<size_t> ends;
    for (size_t seg = 0; seg < segments; ++seg) {
        // These are copies, so `make` can pull `to` back without touching the ranges.
        auto [from, to] = ranges[seg];
        if (from >= to)
            continue;
        if (std::optional<Tok> c = make(seg, from, to)) {
            replaced.emplace_back(from, std::move(*c));
            ends.push_back(to);
        }
    }
    if (replaced.empty())
        return;
    // segments lie in their order along the list
    Toks out;
    out.reserve(toks.size());
    size_t next = 0;
    for (size_t k = 0; k < replaced.size(); ++k) {
        for (; next < replaced[k].first; ++next)
            out.push_back(std::move(toks[next]));
        out.push_back(std::move(replaced[k].second));
        // Skips the replaced tokens. What `make` left out by moving `to` back, such as an alias,
        // is copied behind the new token.
        next = ends[k];
    }
    for (; next < toks.size(); ++next)
        out.push_back(std::move(toks[next]));
    toks = std::move(out);
}

bool isLogicalWord(const Tok &t)
{
    return isWord(t, "AND") || isWord(t, "OR") || isWord(t, "NOT") || isWord(t, "XOR");
}

// A parenthesised part of a condition that is itself a condition (not an operand of a comparison).
bool standsAsCondition(const Toks &toks, size_t i)
{
    // In WHERE (a = 1) AND b = 2 the group is a condition of its own and keeps the engine's truth
    // value. In WHERE (a = 1) = b it is an operand, so it has to be a Jet value.
    const bool prevOk = i == 0 || toks[i - 1].seg == -1 || isLogicalWord(toks[i - 1]);
    const bool nextOk = i + 1 >= toks.size() || toks[i + 1].seg == -1 || isWord(toks[i + 1], "AND") ||
                        isWord(toks[i + 1], "OR") || isWord(toks[i + 1], "XOR");
    return prevOk && nextOk;
}

void translateGroups(Toks &toks, const Ctx &ctx, const std::vector<Cx> &segCx)
{
    // Turns each group into finished text and picks its context from what stands before it. The
    // token stays a Group, so function calls are still recognised afterwards. It runs before
    // rewriteWords(), hence the names compared here are Jet's.
    for (size_t i = 0; i < toks.size(); ++i) {
        Tok &t = toks[i];
        if (t.type != T::Group)
            continue;
        Level lv;
        const bool afterWord = i > 0 && toks[i - 1].type == T::Word && !(i > 1 && toks[i - 2].type == T::Dot);
        const QString prev = afterWord ? toks[i - 1].text.toUpper() : QString();
        const bool call = afterWord && !keywords().contains(prev);
        // LEFT and RIGHT are keywords as well, but with a group right after them they can only be
        // the functions, since a join names JOIN or OUTER next.
        const bool leftRightCall =
            afterWord && (prev == QLatin1String("LEFT") || prev == QLatin1String("RIGHT") ||
                          prev == QLatin1String("LEFT$") || prev == QLatin1String("RIGHT$"));
        if (!t.inner.empty() && isWord(t.inner.front(), "SELECT")) {
            lv.cx = Cx::Neutral; // a sub-query: its own clauses decide
        } else if (call || leftRightCall) {
            // An argument is a value: a comparison passed to IIf or to any other function arrives
            // as -1 or 0.
            lv.cx = Cx::Value;
            lv.textArgs = textReadingFunction(prev);
            if ((prev == QLatin1String("FORMAT") || prev == QLatin1String("FORMAT$")) &&
                splitCommas(t.inner).size() > 1)
                lv.textArgs = false; // Format(date, "yyyy") reads the date as a date
        } else if (prev == QLatin1String("IN") || prev == QLatin1String("VALUES")) {
            lv.cx = Cx::Value;
        } else {
            // Plain parentheses take over the context of the segment they stand in, so a condition
            // stays one through extra parentheses.
            const Cx cx = t.seg >= 0 && size_t(t.seg) < segCx.size() ? segCx[size_t(t.seg)] : Cx::Neutral;
            lv.cx = cx == Cx::Condition && !standsAsCondition(toks, i) ? Cx::Value : cx;
        }
        // The inner tokens are given away here, which is why passes that need them, such as
        // collectTables(), have to run earlier.
        t.built = Text::share('(' + finishLevelText(std::move(t.inner), ctx, lv) + ')');
        t.inner.clear(); // moved: each level hands its tokens down once instead of copying them
    }
}

// Gives function names, True, False and a TOP without FROM their SQLite form. The operator passes
// depend on it: until the jet_ names are set, isKeyword() takes a call of Left or Right for the
// keyword.
void rewriteWords(Toks &toks)
{
    OnePass pass(toks);
    bool assignment = false; // the last keyword so far is SET: "SET x = True" stores -1
    std::vector<Tok> limits; // the LIMITs of TOPs without FROM, each before the next UNION or ";"
    const auto keep = [&] {
        const Tok &t = pass.coming();
        // A LIMIT ends its own select, so it is put in front of the UNION or semicolon that
        // follows. There is room for it, because each TOP dropped two tokens and puts back one.
        if (!limits.empty() && (isWord(t, "UNION") || t.type == T::Semi)) {
            for (Tok &limit : limits)
                pass.put(std::move(limit));
            limits.clear();
        }
        if (t.type == T::Word) {
            const QString u = t.text.toUpper();
            // Tracked from the unquoted words, since the rule for True below differs between an
            // assignment and a comparison.
            if (u == QLatin1String("SET"))
                assignment = true;
            else if (keywords().contains(u))
                assignment = false;
        }
        pass.keep();
    };
    while (pass.more()) {
        Tok &t = toks[pass.r];
        if (t.type != T::Word) {
            keep();
            continue;
        }
        const QString upper = t.text.toUpper();
        // A word after a dot is a column's name, even if it reads like a function or a constant.
        const bool member = pass.w > 0 && toks[pass.w - 1].type == T::Dot;
        if (member) {
            keep();
            continue;
        }
        if (pass.r + 1 < toks.size() && toks[pass.r + 1].type == T::Group) {
            const auto it = functionNames().find(upper);
            if (it != functionNames().end()) {
                t.out = *it;
                // The collation goes on the argument group and not on the name, because it must be
                // printed after the closing parenthesis.
                if (collatedFunction(*it))
                    toks[pass.r + 1].collate = true;
            }
            keep();
            continue;
        }
        // What rewriteDistinctRow() has not already removed is dropped here, as SQLite has no such
        // word.
        if (upper == QLatin1String("DISTINCTROW")) {
            pass.drop();
            continue;
        }
        if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
            const bool isTrue = upper == QLatin1String("TRUE");
            Tok *prev = pass.w > 0 ? &toks[pass.w - 1] : nullptr;
            // Jet's True is -1 but SQLite's comparisons give 1: compare with zero instead.
            if (!assignment && prev && prev->type == T::Op &&
                (prev->text == QLatin1String("=") || prev->text == QLatin1String("<>"))) {
                // x = True becomes x <> 0, x <> True becomes x = 0, and x = False becomes x = 0.
                // Only `out` changes, so the token is still recognised as a comparison.
                const bool equal = prev->text == QLatin1String("=");
                prev->out = (equal == isTrue) ? QStringLiteral("<>") : QStringLiteral("=");
                t.out = QStringLiteral("0");
            } else {
                // In an assignment, or where no comparison stands before it, the constant is
                // printed as the number Jet stores.
                t.out = isTrue ? QStringLiteral("-1") : QStringLiteral("0");
            }
            keep();
            continue;
        }
        if (upper == QLatin1String("TOP") && pass.r + 1 < toks.size() && toks[pass.r + 1].type == T::Number) {
            // what rewriteTop leaves: a TOP without FROM
            if (pass.r + 2 < toks.size() && isWord(toks[pass.r + 2], "PERCENT"))
                throw DbError(QStringLiteral("TOP n PERCENT needs a FROM clause"), pass.text());
            Tok limit;
            limit.type = T::Composite;
            limit.space = true;
            limit.out = QStringLiteral("LIMIT ") + toks[pass.r + 1].text;
            limits.push_back(std::move(limit));
            pass.drop();
            pass.drop();
            continue;
        }
        keep();
    }
    // A select that runs to the end of the level gets its LIMIT here, after its last token.
    for (Tok &limit : limits)
        pass.put(std::move(limit));
    pass.finish();
}

// LIKE: SQLite's own where it gives Jet's answer (ASCII patterns without lists), else jet_like. A prefix
// pattern on a text column also gets the range that the column's index can serve.
void rewriteLike(Toks &toks, const Ctx &ctx)
{
    if (std::none_of(toks.begin(), toks.end(), [](const Tok &t) { return isWord(t, "LIKE"); }))
        return;
    OnePass pass(toks);
    while (pass.more()) {
        if (!isWord(pass.coming(), "LIKE")) {
            pass.keep();
            continue;
        }
        pass.stage();
        // From here on the left operand is found among the done tokens and the right one among the
        // coming tokens.
        const size_t i = pass.w, like = pass.r;
        const bool negated = i > 0 && isWord(toks[i - 1], "NOT");
        // With NOT LIKE the left operand ends before the NOT, which is then replaced together with
        // the rest.
        const size_t opAt = negated ? i - 1 : i;
        // Level 0 takes in the whole arithmetic expression on either side, so in a & b LIKE c & d
        // both joins belong to the operands.
        const size_t ls = leftStart(toks, opAt, 0);
        const size_t re = rightEnd(toks, like, 0);
        if (ls == opAt || re == like + 1 || (re < toks.size() && isWord(toks[re], "ESCAPE"))) {
            pass.keep(); // left to the engine's syntax error, or the engine's own ESCAPE
            continue;
        }
        const bool literal = re == like + 2 && toks[like + 1].type == T::String;
        if (literal && sqliteLikeSuffices(toks[like + 1].text)) {
            // A range would not describe the rows that fail to match, and it is of use only on a
            // column with the text collation, so in these cases the plain LIKE stays.
            if (negated || !isTextColumnRef(ctx, toks, ls, opAt)) {
                pass.keep();
                continue;
            }
            const QString pattern = toks[like + 1].text;
            // Counts the fixed characters before the first wildcard; these make up the prefix.
            int cut = 0;
            while (cut < pattern.size() && pattern[cut] != QLatin1Char('%') &&
                   pattern[cut] != QLatin1Char('_'))
                ++cut;
            QString low = pattern.left(cut).toLower();
            // A pattern that starts with a wildcard has no prefix. The upper bound needs the
            // character after the last one, so a prefix that ends at 0x7E or above gets no range.
            if (low.isEmpty() || low.back().unicode() >= 0x7E) {
                pass.keep();
                continue;
            }
            // The range covers everything that begins with the prefix: abc% gives >= 'abc' and <
            // 'abd'. The LIKE itself stays in the condition and decides, the range merely narrows
            // the search.
            QString high = low;
            high.back() = QChar(high.back().unicode() + 1);
            // SQLite uses an index only for comparisons in the index's own collation.
            // columnDefinition() declares text columns with this same collation.
            const Text column = emitPieces(toks, ls, opAt) + collateSuffix();
            Text whole;
            bool started = false;
            // Printed in two pieces, because spent tokens may lie between the staged LIKE and its
            // right operand.
            appendTokens(whole, started, toks, ls, i + 1);
            appendTokens(whole, started, toks, like + 1, re);
            Tok c = composite(toks, ls, i,
                              '(' + std::move(whole) + " AND " + column + " >= " + sqlString(low) + " AND " +
                                  column + " < " + sqlString(high) + ')');
            // The LIKE word is now hidden inside the composite, so the flag tells jetTruthValues()
            // and rewriteXor() that a truth value stands here.
            c.boolean = true;
            pass.replace(ls, re, std::move(c));
            continue;
        }
        // The negation is printed in front of the call, so x NOT LIKE p becomes NOT jet_like(x,
        // p).
        Tok c = composite(toks, ls, i,
                          Text(negated ? "NOT jet_like(" : "jet_like(") + emitPieces(toks, ls, opAt) + ", " +
                              emitPieces(toks, like + 1, re) + ')');
        c.boolean = true;
        pass.replace(ls, re, std::move(c));
    }
    pass.finish();
}

// End of a segment's expression: without a trailing "AS alias" or ASC/DESC.
size_t expressionEnd(const Toks &toks, size_t from, size_t to)
{
    if (to >= from + 2 && isWord(toks[to - 2], "AS"))
        to -= 2;
    if (to > from && (isWord(toks[to - 1], "ASC") || isWord(toks[to - 1], "DESC")))
        to -= 1;
    return to;
}

bool isBooleanOperator(const Toks &toks, size_t i)
{
    const Tok &t = toks[i];
    // A composite that holds a rewritten LIKE shows no operator any more and is known by its flag.
    if (t.boolean || isComparison(t))
        return true;
    // After a dot the word is a column's name and says nothing about the expression.
    if (t.type != T::Word || (i > 0 && toks[i - 1].type == T::Dot))
        return false;
    // XOR is absent: jet_xor works on operands that rewriteXor() has already brought into Jet's
    // form, so its result must not be negated again.
    static const char *const words[] = {"AND", "OR", "NOT", "IS", "LIKE", "IN", "BETWEEN", "EXISTS"};
    for (const char *w : words)
        if (isWord(t, w))
            return true;
    return false;
}

// XOR, Jet's lowest operator: its operands reach to the ends of the segment.
void rewriteXor(Toks &toks)
{
    if (std::none_of(toks.begin(), toks.end(), [](const Tok &t) { return isWord(t, "XOR"); }))
        return;
    OnePass pass(toks);
    while (pass.more()) {
        if (!isWord(pass.coming(), "XOR")) {
            pass.keep();
            continue;
        }
        pass.stage();
        const size_t i = pass.w, xr = pass.r;
        // The operand before XOR tells which segment both sides must belong to. A boundary there,
        // or nothing at all, means that the left operand is missing.
        const int seg = i > 0 ? toks[i - 1].seg : -1;
        if (seg < 0)
            throw DbError(QStringLiteral("Syntax error: XOR without operand"), pass.text());
        // segments are contiguous: the left operand reaches back to the segment's start
        size_t segFrom = i;
        while (segFrom > 0 && toks[segFrom - 1].seg == seg)
            --segFrom;
        // The right operand ends at the next XOR, so a XOR b XOR c nests to the left: the first
        // call becomes the left operand of the second.
        size_t end = xr + 1;
        while (end < toks.size() && toks[end].seg == seg && !isWord(toks[end], "XOR"))
            ++end;
        // An alias or a sort direction after the right operand stays outside the call.
        end = std::max(xr + 1, expressionEnd(toks, xr + 1, end));
        if (end == xr + 1 || segFrom == i)
            throw DbError(QStringLiteral("Syntax error: XOR without operand"), pass.text());
        // an operand that is a truth value of the engine (1) becomes Jet's (-1), so that XOR stays bitwise
        auto operand = [&](size_t from, size_t to) {
            for (size_t k = from; k < to; ++k)
                if (isBooleanOperator(toks, k))
                    return "-(" + emitPieces(toks, from, to) + ')';
            return emitPieces(toks, from, to);
        };
        Tok c =
            composite(toks, segFrom, i, "jet_xor(" + operand(segFrom, i) + ", " + operand(xr + 1, end) + ')');
        // Keeps the result in the segment, so that a further XOR finds it as its left operand and
        // jetTruthValues() still sees the whole segment.
        c.seg = seg;
        pass.replace(segFrom, end, std::move(c));
    }
    pass.finish();
}

// The token that carries an operand's collation: the operand alone or a function call's argument group.
Tok *collationCarrier(Toks &toks, size_t from, size_t to)
{
    // An expression of several tokens has no single place for a suffix, so a null pointer comes
    // back and the callers leave its collation alone.
    if (to == from + 1)
        return &toks[from];
    if (to == from + 2 && toks[from].type == T::Word && toks[from + 1].type == T::Group)
        return &toks[from + 1];
    return nullptr;
}

// Comparisons: a column operand keeps its own collation (and its index); where no column takes part, a
// literal or parameter compares as Jet compares texts.
void settleComparisons(Toks &toks)
{
    for (size_t i = 0; i < toks.size(); ++i) {
        const bool comparison = isComparison(toks[i]);
        const bool listOrRange = isWord(toks[i], "IN") || isWord(toks[i], "BETWEEN");
        if (!comparison && !listOrRange)
            continue;
        // Without a left operand there is nothing to settle, and the token is passed over.
        const size_t ls = leftStart(toks, i, 0);
        if (ls == i)
            continue;
        Tok *left = collationCarrier(toks, ls, i);
        if (listOrRange) {
            // SQLite takes the collation of IN and BETWEEN from the left operand, so a literal or
            // parameter there is the one to mark.
            if (left && (left->type == T::String || left->type == T::Param))
                left->collate = true;
            continue;
        }
        const size_t re = rightEnd(toks, i, 0);
        if (re == i + 1)
            continue;
        Tok *right = collationCarrier(toks, i + 1, re);
        const bool leftColumn = isColumnRef(toks, ls, i), rightColumn = isColumnRef(toks, i + 1, re);
        // In SQLite an explicit COLLATE on either side outranks a column's own collation. A
        // collating function next to a column therefore loses its suffix, so that the column's
        // collation decides and its index fits.
        if (leftColumn && right)
            right->collate = false;
        if (rightColumn && left)
            left->collate = false;
        if (leftColumn || rightColumn)
            continue;
        const bool leftCollated = left && left->collate, rightCollated = right && right->collate;
        // One explicit collation governs the whole comparison, so a second is not needed.
        if (leftCollated || rightCollated)
            continue;
        // `plain` marks operands that bring no collation of their own, `numeric` those for which a
        // text collation has no meaning. Both accept the null pointer of an operand without a
        // carrier.
        auto plain = [](const Tok *t) { return t && (t->type == T::String || t->type == T::Param); };
        auto numeric = [](const Tok *t) { return t && (t->type == T::Number || t->type == T::Date); };
        if ((plain(left) || plain(right)) && !numeric(left) && !numeric(right)) {
            // One side is enough: the left if it can carry the suffix, otherwise the right.
            if (left && left->type != T::Number && left->type != T::Date)
                left->collate = true;
            else if (right && right->type != T::Number && right->type != T::Date)
                right->collate = true;
        }
    }
}

// In a value context a truth value is Jet's -1: the engine's 1 is negated.
void jetTruthValues(Toks &toks, const std::vector<Cx> &segCx)
{
    replaceSegments(toks, segCx.size(), [&](size_t s, size_t from, size_t &to) -> std::optional<Tok> {
        if (segCx[s] != Cx::Value)
            return std::nullopt;
        // Pulls the end back so that the negation covers the expression alone: SELECT a = b AS c
        // becomes SELECT -(a = b) AS c.
        to = expressionEnd(toks, from, to);
        bool any = false;
        // A segment without a comparison or logical word is left untouched, since negating an
        // ordinary number would change it.
        for (size_t k = from; k < to && !any; ++k)
            any = isBooleanOperator(toks, k);
        if (!any)
            return std::nullopt;
        Tok c = composite(toks, from, to, "-(" + emitPieces(toks, from, to) + ')');
        c.seg = int(s);
        return c;
    });
}

// The arguments of a function that reads texts: a date column or literal is marked as a date.
void markDateArguments(Toks &toks, const Ctx &ctx, const std::vector<Cx> &segCx)
{
    replaceSegments(toks, segCx.size(), [&](size_t s, size_t from, size_t &to) -> std::optional<Tok> {
        // The segment must be a date reference as a whole. Dates joined by & inside a larger
        // argument have been wrapped by rewriteOperators() before.
        if (!isDateRef(ctx, toks, from, to))
            return std::nullopt;
        Tok c = composite(toks, from, to, dateWrapped(toks, from, to));
        c.seg = int(s);
        return c;
    });
}

// ---- FROM clauses --------------------------------------------------------------------------------------

struct TableRef {
    QString name; // the table as named
    QString ref;  // the name the statement uses for it (alias or name)
};

// The tables of a FROM clause (joins, commas, parenthesised joins). false when a part is no named table
// (a sub-query).
bool collectTables(const Toks &toks, std::vector<TableRef> &out)
{
    // `expectTable` is set at the start and after each comma or JOIN, and `inCondition` skips the
    // expression after ON, so column names there are not taken for tables. It needs the groups'
    // inner tokens and so must run before translateGroups(). After false, `out` may hold the
    // tables found so far.
    bool expectTable = true, inCondition = false;
    for (size_t i = 0; i < toks.size(); ++i) {
        const Tok &t = toks[i];
        if (t.type == T::Comma || isWord(t, "JOIN")) {
            expectTable = true;
            inCondition = false;
            continue;
        }
        if (isWord(t, "INNER") || isWord(t, "LEFT") || isWord(t, "RIGHT") || isWord(t, "OUTER") ||
            isWord(t, "CROSS") || isWord(t, "FULL")) {
            inCondition = false;
            continue;
        }
        if (isWord(t, "ON")) {
            inCondition = true;
            continue;
        }
        if (inCondition || !expectTable)
            continue;
        if (t.type == T::Group) {
            // Parentheses around a join are searched like the level itself, while those around a
            // SELECT have no table name to offer.
            if (!t.inner.empty() && isWord(t.inner.front(), "SELECT"))
                return false;
            if (!collectTables(t.inner, out))
                return false;
            expectTable = false;
            continue;
        }
        if (t.type == T::Composite)
            return false;
        if (t.type == T::Name || (t.type == T::Word && !keywords().contains(t.text.toUpper()))) {
            TableRef r;
            r.name = r.ref = t.text;
            // The alias may come with AS or directly after the name. An unquoted keyword in that
            // second place, such as INNER or ON, is no alias.
            if (i + 2 < toks.size() && isWord(toks[i + 1], "AS") &&
                (toks[i + 2].type == T::Name || toks[i + 2].type == T::Word)) {
                r.ref = toks[i + 2].text;
                i += 2;
            } else if (i + 1 < toks.size() &&
                       (toks[i + 1].type == T::Name ||
                        (toks[i + 1].type == T::Word && !keywords().contains(toks[i + 1].text.toUpper())))) {
                r.ref = toks[i + 1].text;
                ++i;
            }
            out.push_back(r);
            expectTable = false;
            continue;
        }
    }
    return true;
}

// A comma between tables counts as a join too, and joins inside a sub-query do not count.
bool hasJoin(const Toks &toks)
{
    for (const Tok &t : toks) {
        if (isWord(t, "JOIN") || t.type == T::Comma)
            return true;
        if (t.type == T::Group && !(t.inner.size() && isWord(t.inner.front(), "SELECT")) && hasJoin(t.inner))
            return true;
    }
    return false;
}

const TableRef *findRef(const std::vector<TableRef> &tables, const QString &ref)
{
    for (const TableRef &t : tables)
        if (t.ref.compare(ref, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Compares names without regard to case. `declared` is optional and is written only when the
// column is found.
bool hasColumn(const TableShape &shape, const QString &column, QString *declared = nullptr)
{
    for (const auto &[name, type] : shape.columns) {
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            if (declared)
                *declared = type;
            return true;
        }
    }
    return false;
}

bool isAggregateName(const QString &upper)
{
    // Expects the name in upper case.
    static const QSet<QString> set = {"COUNT", "SUM",   "AVG", "MIN",    "MAX", "FIRST",
                                      "LAST",  "STDEV", "VAR", "STDEVP", "VARP"};
    return set.contains(upper);
}

// Start of the clause that follows the FROM clause of the select at `from` (or `end`).
size_t fromClauseEnd(const Toks &toks, size_t from, size_t end)
{
    // LIMIT and UNION are not looked for, so callers pass an `end` that stops at the UNION where
    // one may follow.
    for (size_t k = from + 1; k < end; ++k)
        if (isWord(toks[k], "WHERE") || isWord(toks[k], "GROUP") || isWord(toks[k], "HAVING") ||
            isWord(toks[k], "ORDER"))
            return k;
    return end;
}

// DISTINCTROW over a join: one row per record of the tables whose fields the select shows.
void rewriteDistinctRow(Toks &toks, const Ctx &ctx)
{
    // The edits are made at the end, in one pass: DISTINCTROW words go, GROUP BY clauses come in
    // before the positions noted.
    std::vector<size_t> drops;
    std::vector<std::pair<size_t, Tok>> inserts;
    for (size_t s = 0; s + 1 < toks.size(); ++s) {
        if (!isWord(toks[s], "SELECT") || !isWord(toks[s + 1], "DISTINCTROW"))
            continue;
        // The word goes whatever happens next. The `continue` statements below mean that this
        // select needs no grouping or that none can be worked out.
        drops.push_back(s + 1);
        // Each part of a UNION is handled for itself, so its clauses are searched only up to the
        // next UNION.
        const size_t end = findWord(toks, "UNION", s);
        const auto findInPart = [&](const char *word) {
            for (size_t k = s; k < end; ++k)
                if (isWord(toks[k], word))
                    return k;
            return end;
        };
        const size_t from = findInPart("FROM");
        if (from >= end || findInPart("GROUP") < end)
            continue;
        const Toks items = slice(toks, s + 2, from);
        bool aggregate = false;
        for (size_t k = 0; k + 1 < items.size(); ++k)
            if (items[k].type == T::Word && items[k + 1].type == T::Group &&
                isAggregateName(items[k].text.toUpper()))
                aggregate = true;
        const size_t fromEnd = fromClauseEnd(toks, from, end);
        std::vector<TableRef> tables;
        // With an aggregate, a sub-query among the sources or a single table no grouping is added.
        if (aggregate || !collectTables(slice(toks, from + 1, fromEnd), tables) || tables.size() < 2) {
            continue;
        }
        // In SELECT a.x FROM a INNER JOIN b the set holds just a, and the select ends up grouped
        // by a.rowid.
        QSet<QString> shown; // lower-case refs of the tables whose fields the select shows
        bool everything = false;
        for (size_t k = 0; k < items.size(); ++k) {
            const Tok &t = items[k];
            const bool named =
                t.type == T::Name || (t.type == T::Word && !keywords().contains(t.text.toUpper()));
            if (named && k + 1 < items.size() && items[k + 1].type == T::Dot) {
                shown.insert(t.text.toLower());
                // Together with the loop's own step this passes over the qualifier, the dot and
                // the member, so a.* shows table a and is not taken for a bare star.
                k += 2;
                continue;
            }
            if (t.type == T::Op && t.text == QLatin1String("*")) {
                everything = true;
                continue;
            }
            const bool call = k + 1 < items.size() && items[k + 1].type == T::Group;
            const bool alias = k > 0 && isWord(items[k - 1], "AS");
            if (!named || call || alias || isWord(t, "NULL") || isWord(t, "TRUE") || isWord(t, "FALSE"))
                continue;
            bool found = false;
            // An unqualified name is credited to each table that has such a column.
            for (const TableRef &r : tables)
                if (hasColumn(ctx.shape(r.name), t.text)) {
                    shown.insert(r.ref.toLower());
                    found = true;
                }
            if (!found)
                everything = true; // a name no table shape explains: no way to tell
        }
        // If all tables are shown, each joined row is a record of its own and grouping would
        // change nothing. If none is shown, there is no key to group by.
        if (everything || shown.isEmpty() || size_t(shown.size()) >= tables.size()) {
            continue;
        }
        QStringList keys;
        bool known = true;
        for (const TableRef &r : tables) {
            if (!shown.contains(r.ref.toLower()))
                continue;
            const TableShape shape = ctx.shape(r.name);
            if (!shape.exists) {
                known = false;
                break;
            }
            // A table's rows are told apart by rowid. A view is not relied on to have one, so all
            // its columns serve as the key.
            if (!shape.view)
                keys << sqlName(r.ref) + QStringLiteral(".rowid");
            else
                for (const auto &column : shape.columns)
                    keys << sqlName(r.ref) + QLatin1Char('.') + sqlName(column.first);
        }
        if (!known || keys.isEmpty()) {
            continue;
        }
        // GROUP BY belongs after WHERE and before HAVING or ORDER BY; without those two it goes to
        // the end of this UNION part.
        size_t at = end;
        for (size_t k = fromEnd; k < end; ++k)
            if (isWord(toks[k], "HAVING") || isWord(toks[k], "ORDER")) {
                at = k;
                break;
            }
        Tok group, by, list;
        group.type = by.type = T::Word;
        group.text = group.out = QStringLiteral("GROUP");
        by.text = by.out = QStringLiteral("BY");
        group.space = by.space = list.space = true;
        list.type = T::Composite;
        list.out = keys.join(QStringLiteral(", "));
        inserts.emplace_back(at, std::move(group));
        inserts.emplace_back(at, std::move(by));
        inserts.emplace_back(at, std::move(list));
    }
    if (drops.empty())
        return;
    Toks out;
    out.reserve(toks.size() + inserts.size());
    size_t d = 0, n = 0;
    // Runs one step past the last token, so that a clause noted for the very end is placed too.
    // `drops` and `inserts` are in ascending order because the selects were visited from left to
    // right.
    for (size_t i = 0; i <= toks.size(); ++i) {
        for (; n < inserts.size() && inserts[n].first == i; ++n)
            out.push_back(std::move(inserts[n].second));
        if (i == toks.size())
            break;
        if (d < drops.size() && drops[d] == i)
            ++d;
        else
            out.push_back(std::move(toks[i]));
    }
    toks = std::move(out);
}

// ---- TOP -----------------------------------------------------------------------------------------------

QString ceilPercent(const QString &count, double percent)
{
    const QString x =
        QLatin1Char('(') + count + QStringLiteral(" * ") + numberText(percent) + QStringLiteral(" / 100.0)");
    // Rounds up without a ceiling function: the cast cuts the fraction off, and the comparison
    // adds 1 if there was one. 25 percent of 7 rows is 1.75 and gives 2, of 8 rows exactly 2.
    // Dividing by 100.0 keeps the arithmetic in floating point.
    return QStringLiteral("(CAST(") + x + QStringLiteral(" AS INTEGER) + (") + x +
           QStringLiteral(" > CAST(") + x + QStringLiteral(" AS INTEGER)))");
}

// One part of rewriteTop: the level's tokens from `begin` on, up to the part's UNION. `out` gets the
// text up to that UNION; `restAt` where the rest of the compound begins (the list's size for none).
bool rewriteTopPart(const Toks &toks, size_t begin, const Ctx &ctx, const Level &level, QString &out,
                    size_t &restAt)
{
    // Only the first SELECT from `begin` on is examined. On a false result the caller must not use
    // `out` or `restAt`, since `restAt` may already have been set.
    size_t s = toks.size(), top = 0;
    for (size_t i = begin; i < toks.size(); ++i) {
        if (!isWord(toks[i], "SELECT"))
            continue;
        size_t k = i + 1;
        if (k < toks.size() && (isWord(toks[k], "DISTINCT") || isWord(toks[k], "ALL")))
            ++k;
        if (k + 1 < toks.size() && isWord(toks[k], "TOP") && toks[k + 1].type == T::Number) {
            s = i;
            top = k;
        }
        break;
    }
    if (s == toks.size())
        return false;
    const double n = toks[top + 1].text.toDouble();
    const bool percent = top + 2 < toks.size() && isWord(toks[top + 2], "PERCENT");
    restAt = findWord(toks, "UNION", top + (percent ? 3 : 2));
    Toks sel = slice(toks, s, restAt);
    // Removes TOP, its number and PERCENT from the copy, so the pieces below are translated as an
    // ordinary select.
    sel.erase(sel.begin() + long(top - s), sel.begin() + long(top - s + (percent ? 3 : 2)));
    const size_t from = findWord(sel, "FROM");
    // A TOP without FROM is left for rewriteWords(), which turns it into a plain LIMIT.
    if (from >= sel.size())
        return false;
    size_t order = sel.size();
    for (size_t k = from; k + 1 < sel.size(); ++k)
        if (isWord(sel[k], "ORDER") && isWord(sel[k + 1], "BY")) {
            order = k;
            break;
        }
    const bool distinct = sel.size() > 1 && isWord(sel[1], "DISTINCT");
    const Toks head = slice(sel, 0, from);
    // Head and body are translated once and then reused as text in several places, which is why
    // the size check below is needed.
    const QString headSql = finishLevel(head, ctx);
    const QString bodySql = finishLevel(slice(sel, from, order), ctx);
    const QString rows = headSql + QLatin1Char(' ') + bodySql;
    // the select is repeated inside its limit: TOP within TOP within TOP... doubles the text each time
    if (rows.size() > 200000)
        throw DbError(QStringLiteral("The statement is too complex (TOP nested too deeply)"));
    QString sql = rows;
    QString limit;
    // For PERCENT the row count comes from the select itself, duplicates removed if it says
    // DISTINCT. A plain number is cut down to a whole one.
    const QString threshold = percent
                                  ? QStringLiteral("(SELECT ") + ceilPercent(QStringLiteral("count(*)"), n) +
                                        QStringLiteral(" FROM (") + rows + QStringLiteral("))")
                                  : numberText(std::floor(n));
    // Without a sort order there are no ties to honour, and a plain LIMIT does.
    if (order >= sel.size()) {
        limit = threshold;
    } else {
        // the select's items, for keys given by position or alias
        const std::vector<Toks> items = splitCommas(slice(head, distinct ? 2 : 1, head.size()));
        QStringList keyColumns, rankOrder;
        int j = 0;
        for (Toks key : splitCommas(slice(sel, order + 2, sel.size()))) {
            bool descending = false;
            // The direction is taken off the key and put back in `rankOrder`, where the key goes
            // by its generated name.
            if (!key.empty() && (isWord(key.back(), "DESC") || isWord(key.back(), "ASC"))) {
                descending = isWord(key.back(), "DESC");
                key.pop_back();
            }
            if (key.empty())
                return false;
            if (key.size() == 1 && key[0].type == T::Number) {
                const int position = key[0].text.toInt();
                // A position outside the select list, like the star further down, gives up on
                // ties; the ordinary path then applies TOP as a plain LIMIT.
                if (position < 1 || size_t(position) > items.size())
                    return false;
                // ORDER BY 2 sorts by the second item, so the key is that item's expression
                // without its alias.
                key = items[size_t(position) - 1];
                if (key.size() >= 2 && isWord(key[key.size() - 2], "AS"))
                    key.resize(key.size() - 2);
                if (key.size() == 1 && key[0].type == T::Op)
                    return false; // "*"
            } else if (key.size() == 1 && (key[0].type == T::Word || key[0].type == T::Name)) {
                // An alias is not visible in the separate query that computes the keys, so the
                // expression behind it is used instead.
                for (const Toks &item : items)
                    if (item.size() >= 3 && isWord(item[item.size() - 2], "AS") &&
                        item.back().text.compare(key[0].text, Qt::CaseInsensitive) == 0) {
                        key = slice(item, 0, item.size() - 2);
                        break;
                    }
            }
            const QString name = QStringLiteral("tnk_k%1").arg(j++);
            // The keys get generated names, tnk_k0, tnk_k1 and so on, by which the counting
            // queries below can refer to them. They are translated as values, just as in the ORDER
            // BY clause.
            keyColumns << finishLevel(key, ctx, {Cx::Value}) + QStringLiteral(" AS ") + name;
            rankOrder << name + (descending ? QStringLiteral(" DESC") : QString());
        }
        // the rows' sort keys; the n-th row's keys; how many of the first n rows and of all rows have
        // them. The limit is n less the first, plus the second: every row tied with the n-th. Each part
        // reads n rows or looks the keys up, so an index on the keys keeps TOP n quick.
        const QString source =
            QLatin1Char('(') +
            (distinct ? headSql + QStringLiteral(", ") + keyColumns.join(QStringLiteral(", "))
                      : QStringLiteral("SELECT ") + keyColumns.join(QStringLiteral(", "))) +
            QLatin1Char(' ') + bodySql + QLatin1Char(')');
        QStringList keyNames;
        for (int k = 0; k < j; ++k)
            keyNames << QStringLiteral("tnk_k%1").arg(k);
        const QString keys = keyNames.join(QStringLiteral(", "));
        // Several keys are compared as one row value, a single one by its bare name.
        const QString rowKeys = j == 1 ? keys : QLatin1Char('(') + keys + QLatin1Char(')');
        const QString orderKeys = QStringLiteral(" ORDER BY ") + rankOrder.join(QStringLiteral(", "));
        const QString n = threshold;
        // The sort keys of the n-th row: an offset of n - 1 skips the rows before it.
        const QString nth = QStringLiteral("(SELECT ") + keys + QStringLiteral(" FROM ") + source +
                            orderKeys + QStringLiteral(" LIMIT 1 OFFSET ") + n + QStringLiteral(" - 1)");
        // Compares with IS rather than =, so that rows with a Null key count as tied with each
        // other.
        const QString tiedInFirst = QStringLiteral("(SELECT count(*) FROM (SELECT ") + keys +
                                    QStringLiteral(" FROM ") + source + orderKeys +
                                    QStringLiteral(" LIMIT ") + n + QStringLiteral(") WHERE ") + rowKeys +
                                    QStringLiteral(" IS ") + nth + QLatin1Char(')');
        const QString tiedInAll = QStringLiteral("(SELECT count(*) FROM ") + source +
                                  QStringLiteral(" WHERE ") + rowKeys + QStringLiteral(" IS ") + nth +
                                  QLatin1Char(')');
        // Counts no further than n rows, enough to tell whether there is an n-th row at all.
        const QString available = QStringLiteral("(SELECT count(*) FROM (SELECT 1 FROM ") + source +
                                  QStringLiteral(" LIMIT ") + n + QStringLiteral("))");
        // With n = 3 and the keys 9, 8, 7, 7, 5 the n-th key is 7; one of the first three rows has
        // it and two rows have it in all, so the limit is 3 - 1 + 2 = 4. With fewer than n rows
        // there is no n-th key, and n itself serves as the limit.
        limit = QStringLiteral("(CASE WHEN ") + available + QStringLiteral(" < ") + n +
                QStringLiteral(" THEN ") + n + QStringLiteral(" ELSE ") + n + QStringLiteral(" - ") +
                tiedInFirst + QStringLiteral(" + ") + tiedInAll + QStringLiteral(" END)");
        sql += QLatin1Char(' ') + finishLevel(slice(sel, order, sel.size()), ctx);
    }
    sql += QStringLiteral(" LIMIT ") + limit;
    // within a compound, the limit is the part's own
    if (restAt < toks.size())
        sql = QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") ");
    // What precedes the SELECT, an INSERT INTO or the UNION of a later part, is translated by
    // itself and put back in front.
    const QString prefix = s > begin ? finishLevel(slice(toks, begin, s), ctx, level) : QString();
    out = prefix.isEmpty() ? sql : prefix + QLatin1Char(' ') + sql;
    return true;
}

// SELECT TOP n [PERCENT] ... ORDER BY k: Jet returns the rows tied with the last one on k as well. The
// limit becomes the number of rows whose rank by k is within n. A compound's parts are taken one after
// the other (not one within the other, which a long UNION of them would take the stack for).
bool rewriteTop(const Toks &toks, const Ctx &ctx, const Level &level, QString &out)
{
    size_t begin = 0, restAt = toks.size();
    if (!rewriteTopPart(toks, begin, ctx, level, out, restAt))
        return false;
    QString part;
    while (restAt < toks.size()) {
        begin = restAt;
        if (!rewriteTopPart(toks, begin, ctx, {}, part, restAt)) {
            // The rest, from this part's UNION on, is translated as one ordinary level.
            out += finishLevel(slice(toks, begin, toks.size()), ctx);
            break;
        }
        // A part that another follows ends in a blank, so the parts can be joined as they are.
        out += part;
    }
    return true;
}

// ---- one level -----------------------------------------------------------------------------------------

// A literal or parameter that is a whole item of a select list is a text value of its own: it compares
// as Jet's texts do in DISTINCT and UNION.
void collateSelectLiterals(Toks &toks, const std::vector<bool> &selectItems)
{
    const auto ranges = segmentRanges(toks, selectItems.size());
    for (size_t s = 0; s < selectItems.size(); ++s) {
        auto [from, to] = ranges[s];
        if (!selectItems[s] || from >= to)
            continue;
        // With the alias cut off, an item such as 'x' AS kind still counts as a bare literal.
        to = expressionEnd(toks, from, to);
        if (to == from + 1 && (toks[from].type == T::String || toks[from].type == T::Param))
            toks[from].collate = true;
    }
}

Text finishLevelText(Toks toks, const Ctx &ctx, Level level)
{
    // The clause rewrites come first because they look into the groups for tables and sub-queries,
    // and translateGroups() empties the groups.
    rewriteDistinctRow(toks, ctx);
    QString topSql;
    // On success rewriteTop() has sent all pieces through finishLevel() itself, so the passes
    // below must not run over them again.
    if (rewriteTop(toks, ctx, level, topSql))
        return topSql;
    std::vector<bool> selectItems;
    // Segments are assigned while the clause words and commas are still in their places;
    // translateGroups() and jetTruthValues() both read the contexts.
    const std::vector<Cx> segCx = assignSegments(toks, level.cx, &selectItems);
    collateSelectLiterals(toks, selectItems);
    translateGroups(toks, ctx, segCx);
    rewriteWords(toks);
    // From the tightest level to the loosest, so that the operands of an operator have been
    // rewritten when its own turn comes.
    for (int op : {7, 5, 4, 3, 2, 1})
        rewriteOperators(toks, op, ctx);
    // LIKE and XOR bind more loosely than arithmetic, so their operands are complete by now, and
    // XOR then reads the truth flags that rewriteLike() sets.
    rewriteLike(toks, ctx);
    rewriteXor(toks);
    // Comes after the passes that set collation flags and before the one below that folds whole
    // segments into composites, where the operands could no longer be told apart.
    settleComparisons(toks);
    if (level.textArgs)
        markDateArguments(toks, ctx, segCx);
    // Comes last because it turns a whole item into one composite, and no pass could look into
    // that afterwards.
    jetTruthValues(toks, segCx);
    return emitPieces(toks, 0, toks.size());
}

QString translateQuery(const QString &jet, const Ctx &ctx)
{
    // Uses the context as it stands and learns no columns. For a bracketed query this happens
    // during tokenizing, before learnColumns() has filled the column sets.
    return finishLevel(nest(tokenize(jet, ctx), jet), ctx);
}

const QSet<QString> &tableConstraintWords()
{
    static const QSet<QString> set = {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK"};
    return set;
}

// Column definition tokens → SQLite text. counter is set when the type is COUNTER/AUTOINCREMENT.
QString columnDefinition(const Toks &def, const Ctx &ctx, bool &counter)
{
    // Set again below once the type is known, so the caller's old value does not matter.
    counter = false;
    if (def.empty())
        throw DbError(QStringLiteral("Syntax error in field definition"));
    QString out =
        def[0].type == T::Name || def[0].type == T::Word ? sqlName(def[0].text) : tokenOut(def[0]).toString();
    if (def.size() == 1)
        return out;
    size_t i = 1;
    QString typeWord = def[1].type == T::Word ? def[1].text.toUpper() : QString();
    QString type;
    // A keyword in the type's place, as in x NOT NULL, means that no type was given; the word then
    // belongs to the rest of the definition.
    if (!typeWord.isEmpty() && !keywords().contains(typeWord)) {
        type = def[1].text;
        ++i;
        // two-word types: "DOUBLE PRECISION", "CHARACTER VARYING"
        if (i < def.size() && (isWord(def[i], "PRECISION") || isWord(def[i], "VARYING"))) {
            type += QLatin1Char(' ') + def[i].text;
            ++i;
        }
        if (i < def.size() && def[i].type == T::Group) {
            // Uses the group's source text without blanks, so ( 10, 2 ) becomes (10,2).
            type += QLatin1Char('(') + def[i].text.simplified().remove(QLatin1Char(' ')) + QLatin1Char(')');
            ++i;
        }
    }
    const JetType jt = jetTypeOf(type);
    if (jt == JetType::Counter) {
        counter = true;
        // SQLite makes a column its automatic key only when the declared type is exactly INTEGER;
        // createTable() relies on this text when it adds the key.
        type = QStringLiteral("INTEGER");
    } else if (typeWord == QLatin1String("MEMO") || typeWord == QLatin1String("NOTE") ||
               typeWord == QLatin1String("STRING") || typeWord == QLatin1String("GUID") ||
               typeWord == QLatin1String("ALPHANUMERIC") || typeWord == QLatin1String("UNIQUEIDENTIFIER")) {
        // SQLite derives a column's affinity from parts of the type's name. MEMO or STRING alone
        // would give numeric affinity, and '007' would be stored as 7.
        type += QStringLiteral(" TEXT"); // keeps SQLite's text affinity under the Jet word
    } else if (jt == JetType::Binary && typeWord != QLatin1String("BLOB")) {
        // For the same reason BLOB is added, as a binary type's own word would otherwise lead to a
        // conversion.
        type += QStringLiteral(" BLOB");
    }
    if (!type.isEmpty())
        out += QLatin1Char(' ') + type;
    // The collation belongs to the column itself, so comparisons and indexes on it follow Jet's
    // text rules without a suffix in each query.
    if (jt == JetType::Text || jt == JetType::Memo)
        out += collateSuffix();
    Toks rest;
    bool hasDefault = false;
    for (; i < def.size(); ++i) {
        // WITH COMPRESSION has no counterpart in SQLite, so both words are dropped.
        if (isWord(def[i], "WITH") && i + 1 < def.size() &&
            (isWord(def[i + 1], "COMPRESSION") || isWord(def[i + 1], "COMP"))) {
            ++i;
            continue;
        }
        if (isWord(def[i], "DEFAULT"))
            hasDefault = true;
        rest.push_back(def[i]);
    }
    if (!rest.empty()) {
        // NOT NULL, DEFAULT, PRIMARY KEY and the like pass through the normal translation, which
        // also turns a default of True into -1.
        const QString r = finishLevel(rest, ctx);
        out += QLatin1Char(' ') + r;
    }
    if (jt == JetType::YesNo && !hasDefault)
        out += QStringLiteral(" DEFAULT 0"); // a Yes/No field is No until set
    return out;
}

QStringList groupColumnNames(const Tok &group)
{
    // Takes the first token of each part and so leaves out a sort direction after the name. Empty
    // parts are skipped.
    QStringList names;
    for (const Toks &part : splitCommas(group.inner))
        if (!part.empty())
            names << part[0].text;
    return names;
}

Translation createTable(const Toks &toks, size_t tableIndex, const Ctx &ctx)
{
    // toks: CREATE TABLE name (defs)
    size_t g = tableIndex + 1;
    // Everything before the first group is the table's name, possibly with qualifiers.
    while (g < toks.size() && toks[g].type != T::Group)
        ++g;
    if (g >= toks.size())
        throw DbError(QStringLiteral("Syntax error in CREATE TABLE statement"));
    QString head;
    for (size_t k = tableIndex + 1; k < g; ++k)
        head += toks[k].type == T::Dot ? QStringLiteral(".") : sqlName(toks[k].text);
    std::vector<Toks> defs = splitCommas(toks[g].inner);
    // One entry of the column list. The list is kept in pieces until the end because the key of a
    // counter can change other entries.
    struct Def {
        QString text;
        bool isConstraint = false;
        bool counter = false;
        QString column;
        QStringList pkColumns; // for a primary key constraint
    };
    std::vector<Def> out;
    QString counterColumn;
    for (const Toks &def : defs) {
        if (def.empty())
            continue;
        Def d;
        // Only an unquoted word can open a table constraint, so a column named [Primary] stays a
        // column.
        const QString first = def[0].type == T::Word ? def[0].text.toUpper() : QString();
        if (tableConstraintWords().contains(first)) {
            d.isConstraint = true;
            const size_t pk = findWord(def, "PRIMARY");
            // The first group after PRIMARY lists the key's columns. Other constraints leave
            // `pkColumns` empty, which is how the key is recognised further down.
            if (pk < def.size())
                for (size_t k = pk; k < def.size(); ++k)
                    if (def[k].type == T::Group) {
                        d.pkColumns = groupColumnNames(def[k]);
                        break;
                    }
            d.text = finishLevel(def, ctx);
        } else {
            d.column = def[0].text;
            d.text = columnDefinition(def, ctx, d.counter);
            if (d.counter && counterColumn.isEmpty())
                counterColumn = d.column;
        }
        out.push_back(std::move(d));
    }
    // the columns of a primary key refuse Nulls, as in Jet (SQLite's keys would take them)
    static const QRegularExpression notNullRe(QStringLiteral("\\bNOT\\s+NULL\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression inlinePkRe(QStringLiteral("\\bPRIMARY\\s+KEY\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    QStringList keyColumns;
    for (const Def &d : out)
        if (d.isConstraint)
            keyColumns << d.pkColumns;
    for (Def &d : out) {
        // A definition that says NOT NULL already must not get it twice.
        if (d.isConstraint || d.text.contains(notNullRe))
            continue;
        // The key may be declared in the table's constraint or in the column itself, and both ways
        // count.
        if (keyColumns.contains(d.column, Qt::CaseInsensitive) || d.text.contains(inlinePkRe))
            d.text += QStringLiteral(" NOT NULL");
    }
    if (!counterColumn.isEmpty()) {
        // the counter that is the table's key becomes SQLite's key; other counters stay integers
        for (const Def &d : out)
            if (d.isConstraint && d.pkColumns.size() == 1)
                for (const Def &c : out)
                    if (c.counter && c.column.compare(d.pkColumns[0], Qt::CaseInsensitive) == 0)
                        counterColumn = c.column;
        for (auto it = out.begin(); it != out.end();) {
            if (it->isConstraint && !it->pkColumns.isEmpty()) {
                if (it->pkColumns.size() == 1 &&
                    it->pkColumns[0].compare(counterColumn, Qt::CaseInsensitive) == 0) {
                    // The key moves into the column's own definition, so the separate constraint
                    // would be a second primary key.
                    it = out.erase(it);
                    continue;
                }
                // the counter needs the table's key: keep the other key's uniqueness
                static const QRegularExpression pkRe(QStringLiteral("\\bPRIMARY\\s+KEY\\b"),
                                                     QRegularExpression::CaseInsensitiveOption);
                // A table can have only one primary key, and AUTOINCREMENT claims it for the
                // counter.
                it->text.replace(pkRe, QStringLiteral("UNIQUE"));
            }
            ++it;
        }
        for (Def &d : out) {
            if (d.counter && d.column == counterColumn) {
                static const QRegularExpression pkRe(QStringLiteral("\\s*\\bPRIMARY\\s+KEY\\b"),
                                                     QRegularExpression::CaseInsensitiveOption);
                // The words come out wherever they stand, since they are put back directly after
                // the type, the place where SQLite wants them together with AUTOINCREMENT.
                d.text.replace(pkRe, QString());
                const QString name = sqlName(d.column);
                // Relies on columnDefinition() starting the text with the name and INTEGER: id
                // INTEGER NOT NULL becomes id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL.
                d.text.replace(0, name.size() + QStringLiteral(" INTEGER").size(),
                               name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT"));
            }
        }
    }
    QStringList parts;
    for (const Def &d : out)
        parts << d.text;
    Translation tr;
    tr.kind = StatementKind::CreateTable;
    tr.sql = QStringLiteral("CREATE TABLE ") + head + QStringLiteral(" (") +
             parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    return tr;
}

Translation transform(const Toks &toks, const Ctx &ctx)
{
    // The statement runs TRANSFORM aggregate SELECT ... PIVOT ..., and these two words mark where
    // the parts divide.
    const size_t select = findWord(toks, "SELECT");
    const size_t pivot = findWord(toks, "PIVOT");
    if (select >= toks.size() || pivot >= toks.size() || pivot < select)
        throw DbError(QStringLiteral("Syntax error in TRANSFORM statement"));
    Translation tr;
    tr.kind = StatementKind::Transform;
    TransformParts &p = tr.transform;

    // The aggregate: each aggregate call is followed by the filter mark.
    Toks agg = slice(toks, 1, select);
    // These passes are run by hand instead of through finishLevelText(), because the filter mark
    // has to go in after the groups are translated and before the operators fold the calls into
    // composites.
    const std::vector<Cx> segCx = assignSegments(agg, Cx::Value);
    translateGroups(agg, ctx, segCx);
    rewriteWords(agg);
    static const QSet<QString> aggregates = {"COUNT", "SUM",  "MIN",   "MAX", "AVG",
                                             "FIRST", "LAST", "STDEV", "VAR"};
    bool marked = false;
    for (size_t k = 0; k + 1 < agg.size(); ++k) {
        if (agg[k].type == T::Word && agg[k + 1].type == T::Group &&
            aggregates.contains(agg[k].text.toUpper())) {
            // The filter must follow the call itself: a collation between them is a syntax error.
            agg[k + 1].collate = false;
            agg[k + 1].built = Text::share(tokenOut(agg[k + 1]) + QString(kFilterMark));
            marked = true;
        }
    }
    for (int level : {7, 5, 4, 3, 2, 1})
        rewriteOperators(agg, level, ctx);
    p.aggregate = emitText(agg);
    // An expression without an aggregate call is put inside max(), so that there is a call for the
    // mark to follow.
    if (!marked)
        p.aggregate = QStringLiteral("max(") + p.aggregate + QLatin1Char(')') + kFilterMark;

    const size_t from = findWord(toks, "FROM", select);
    if (from >= pivot)
        throw DbError(QStringLiteral("Syntax error in TRANSFORM statement: no FROM"));
    p.selectHead = finishLevel(slice(toks, select, from), ctx);
    size_t group = findWord(toks, "GROUP", from);
    size_t order = findWord(toks, "ORDER", from);
    // A word found after PIVOT, or not at all, means that the clause is missing; moving it to
    // `pivot` makes the ranges below end there.
    if (group > pivot)
        group = pivot;
    if (order > pivot)
        order = pivot;
    const size_t fromEnd = std::min(group, order);
    p.fromRest = finishLevel(slice(toks, from, fromEnd), ctx);
    // The clause ends at the other one if that comes later, otherwise at PIVOT.
    if (group < pivot)
        p.groupBy = finishLevel(slice(toks, group, order > group ? order : pivot), ctx);
    if (order < pivot)
        p.orderBy = finishLevel(slice(toks, order, group > order ? group : pivot), ctx);
    // PIVOT expr [IN (values)]
    size_t in = findWord(toks, "IN", pivot);
    // Without IN the index is the list's size, so the expression runs to the end of the statement.
    Toks pivotExpr = slice(toks, pivot + 1, in);
    while (!pivotExpr.empty() && pivotExpr.back().type == T::Semi)
        pivotExpr.pop_back();
    p.pivotExpr = finishLevel(pivotExpr, ctx, {Cx::Value});
    // The listed values are optional; each is translated on its own and keeps its written order.
    if (in < toks.size() && in + 1 < toks.size() && toks[in + 1].type == T::Group) {
        for (const Toks &v : splitCommas(toks[in + 1].inner))
            if (!v.empty())
                p.pivotIn << finishLevel(v, ctx);
    }
    return tr;
}

Translation selectInto(const Toks &toks, size_t into, const Ctx &ctx)
{
    Translation tr;
    tr.kind = StatementKind::SelectInto;
    // Reads the target table, then an optional IN 'file', and cuts both out, so that an ordinary
    // select is left to translate.
    size_t k = into + 1;
    if (k >= toks.size())
        throw DbError(QStringLiteral("Syntax error in SELECT INTO statement"));
    tr.selectInto.table = toks[k].text;
    ++k;
    if (k + 1 < toks.size() && isWord(toks[k], "IN") && toks[k + 1].type == T::String) {
        tr.selectInto.targetFile = toks[k + 1].text;
        k += 2;
    }
    Toks rest = slice(toks, 0, into);
    for (size_t m = k; m < toks.size(); ++m)
        rest.push_back(toks[m]);
    tr.selectInto.select = finishLevel(rest, ctx);
    return tr;
}

Translation alterTable(const Toks &toks, const Ctx &ctx)
{
    // ALTER TABLE t ALTER|ADD|DROP [COLUMN] ...
    if (toks.size() < 5)
        throw DbError(QStringLiteral("Syntax error in ALTER TABLE statement"));
    const QString table = toks[2].text;
    const QString action = toks[3].text.toUpper();
    size_t k = 4;
    // COLUMN is optional, so `k` points to the column's name in either case.
    if (isWord(toks[k], "COLUMN"))
        ++k;
    if (k >= toks.size())
        throw DbError(QStringLiteral("Syntax error in ALTER TABLE statement"));
    Translation tr;
    // Handed over as a table, a column and a new definition rather than as SQL text.
    if (action == QLatin1String("ALTER")) {
        bool counter = false;
        tr.kind = StatementKind::AlterColumn;
        tr.alterColumn.table = table;
        tr.alterColumn.column = toks[k].text;
        tr.alterColumn.newDefinition = columnDefinition(slice(toks, k, toks.size()), ctx, counter);
        if (counter)
            throw DbError(QStringLiteral("Cannot change a field into a counter"));
        return tr;
    }
    if (action == QLatin1String("ADD") && isWord(toks[4], "CONSTRAINT")) {
        // ADD CONSTRAINT name PRIMARY KEY|UNIQUE (cols): an index does the work of the constraint.
        if (toks.size() >= 8 && toks.back().type == T::Group) {
            tr.sql = QStringLiteral("CREATE UNIQUE INDEX ") + sqlName(toks[5].text) + QStringLiteral(" ON ") +
                     sqlName(table) + QLatin1Char(' ') + finishLevel(Toks{toks.back()}, ctx);
            // A unique index accepts Nulls, which a primary key must not, so the columns are
            // reported for a guard against them.
            if (findWord(toks, "PRIMARY") < toks.size()) {
                tr.nullGuard.index = toks[5].text;
                tr.nullGuard.table = table;
                tr.nullGuard.columns = groupColumnNames(toks.back());
            }
            return tr;
        }
        throw DbError(QStringLiteral("This kind of constraint is not supported"));
    }
    if (action == QLatin1String("DROP") && isWord(toks[4], "CONSTRAINT")) {
        if (toks.size() < 6)
            throw DbError(QStringLiteral("Syntax error in ALTER TABLE statement"));
        // Such a constraint was created as an index under its own name, so dropping the index
        // removes it.
        tr.sql = QStringLiteral("DROP INDEX ") + sqlName(toks[5].text);
        tr.droppedIndex = toks[5].text;
        return tr;
    }
    if (action == QLatin1String("ADD")) {
        bool counter = false;
        tr.sql = QStringLiteral("ALTER TABLE ") + sqlName(table) + QStringLiteral(" ADD COLUMN ") +
                 columnDefinition(slice(toks, k, toks.size()), ctx, counter);
        return tr;
    }
    if (action == QLatin1String("DROP")) {
        tr.sql = QStringLiteral("ALTER TABLE ") + sqlName(table) + QStringLiteral(" DROP COLUMN ") +
                 sqlName(toks[k].text);
        return tr;
    }
    tr.sql = finishLevel(toks, ctx);
    return tr;
}

// ---- values written into typed columns ------------------------------------------------------------------

struct ColumnTarget {
    QString column;
    JetType type = JetType::Unknown;
    int length = 0;
};

// An empty result means that values go into the column unconverted: the column is unknown, its
// text has no length limit, or its type needs no treatment.
std::optional<ColumnTarget> targetOf(const TableShape &shape, const QString &column)
{
    QString declared;
    if (!hasColumn(shape, column, &declared))
        return std::nullopt;
    ColumnTarget t;
    t.column = column;
    t.type = jetTypeOf(declared);
    switch (t.type) {
    case JetType::Text:
        t.length = declaredLength(declared);
        // Without a declared length there is no limit to enforce, so text is stored as it comes.
        if (t.length <= 0)
            return std::nullopt;
        return t;
    case JetType::Byte:
    case JetType::SmallInt:
    case JetType::Integer:
    case JetType::Counter:
    case JetType::DateTime:
    case JetType::YesNo:
    case JetType::Currency:
    case JetType::Single:
    case JetType::Double:
    case JetType::Numeric:
        return t;
    default:
        return std::nullopt;
    }
}

// The type travels as the number of its enum value, so jet_put and JetType have to agree on the
// numbering.
QString putCall(const QString &value, const ColumnTarget &t)
{
    return QStringLiteral("jet_put(") + value + QStringLiteral(", ") + QString::number(int(t.type)) +
           QStringLiteral(", ") + QString::number(t.length) + QStringLiteral(", ") + sqlString(t.column) +
           QLatin1Char(')');
}

void countParameters(const Toks &toks, QHash<QString, int> &counts)
{
    // Counts by the printed form in lower case, so one parameter in different spellings is counted
    // as one. It descends into groups and so must run before they are translated.
    for (const Tok &t : toks) {
        if (t.type == T::Param)
            ++counts[t.out.toLower()];
        else if (t.type == T::Group)
            countParameters(t.inner, counts);
    }
}

// One value for a typed column: a named parameter used once is converted when bound; anything else is
// wrapped in jet_put.
// A literal value as Jet reads it ("-5", "1.5", "abc"); false for anything else.
bool literalValue(const Toks &value, QVariant &out)
{
    // A sign is accepted before a number only. Dates, parameters and expressions of several tokens
    // give false.
    size_t k = 0;
    bool negative = false;
    if (value.size() == 2 && isSign(value[0])) {
        negative = value[0].text == QLatin1String("-");
        k = 1;
    }
    if (k + 1 != value.size())
        return false;
    const Tok &t = value[k];
    if (t.type == T::String && k == 0) {
        out = t.text;
        return true;
    }
    if (t.type != T::Number)
        return false;
    bool ok = false;
    // Whole numbers are tried first so that they stay integers. 1.5, or digits beyond 64 bits,
    // become a double.
    const qlonglong i = t.text.toLongLong(&ok);
    if (ok) {
        out = negative ? -i : i;
        return true;
    }
    const double d = t.text.toDouble(&ok);
    out = negative ? -d : d;
    return ok;
}

QString sqlLiteral(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    // Only 64-bit integers and doubles are printed as numbers; other values go out as text
    // literals.
    if (v.typeId() == QMetaType::LongLong)
        return QString::number(v.toLongLong());
    if (v.typeId() == QMetaType::Double)
        return numberText(v.toDouble());
    return sqlString(v.toString());
}

void convertValue(Toks &value, const ColumnTarget &target, const Ctx &ctx, const QHash<QString, int> &counts,
                  Translation &tr)
{
    // A missing value is left as it is, with nothing to convert.
    if (value.empty())
        return;
    // With a single use there is one column that decides the type, so the conversion can wait for
    // binding. A parameter used twice might need two types and gets jet_put around this one use
    // instead.
    if (value.size() == 1 && value[0].type == T::Param && value[0].out != QLatin1String("?") &&
        counts.value(value[0].out.toLower()) == 1) {
        // The key is the parameter's printed name without its colon.
        tr.parameterTargets.insert(value[0].out.mid(1),
                                   ParameterTarget{target.column, target.type, target.length});
        return;
    }
    QVariant literal;
    if (literalValue(value, literal)) {
        // a literal is converted once, here; one Jet refuses is left to refuse when the statement runs
        try {
            Tok c = composite(value, 0, value.size(),
                              sqlLiteral(jetStoreValue(literal, target.type, target.length, target.column)));
            value = Toks{std::move(c)};
            return;
        } catch (const DbError &) {
        }
    }
    // The value is translated here, in value context, and wrapped. As a composite it passes
    // through the later passes of the statement unchanged.
    Tok c = composite(value, 0, value.size(), putCall(finishLevel(value, ctx, {Cx::Value}), target));
    value = Toks{std::move(c)};
}

// Type of a select item when it is a plain column of a table the select names.
std::optional<ColumnTarget> sourceColumn(const Toks &item, const std::vector<TableRef> &tables,
                                         const Ctx &ctx)
{
    if (!isColumnRef(item, 0, item.size()))
        return std::nullopt;
    const QString column = item.back().text;
    // For t.x the qualifier stands three tokens from the end, before the dot and the column; a
    // bare column has none.
    const QString qualifier = item.size() >= 3 ? item[item.size() - 3].text : QString();
    for (const TableRef &r : tables) {
        // A qualifier may be the alias or the table's own name.
        if (!qualifier.isEmpty() && r.ref.compare(qualifier, Qt::CaseInsensitive) != 0 &&
            r.name.compare(qualifier, Qt::CaseInsensitive) != 0)
            continue;
        const TableShape shape = ctx.shape(r.name);
        QString declared;
        // The first table that has the column decides. `column` stays empty in the result, since
        // sameStorage() compares type and length only.
        if (hasColumn(shape, column, &declared)) {
            ColumnTarget t;
            t.type = jetTypeOf(declared);
            t.length = t.type == JetType::Text ? declaredLength(declared) : 0;
            return t;
        }
    }
    return std::nullopt;
}

bool sameStorage(const std::optional<ColumnTarget> &source, const ColumnTarget &target)
{
    // An unknown source counts as different, so its values are converted to be on the safe side.
    if (!source)
        return false;
    if (source->type == JetType::Counter && target.type == JetType::Integer)
        return true;
    if (source->type != target.type)
        return false;
    // A text of declared length 20 fits a column of 50 without a check; the other way round the
    // values have to go through jet_put.
    return target.type != JetType::Text || (source->length > 0 && source->length <= target.length);
}

// INSERT INTO t [(cols)] VALUES (...) | SELECT ...: values are converted for their columns' types.
// Returns true when tr.sql is already the whole statement.
bool convertInsert(Toks &toks, const Ctx &ctx, Translation &tr)
{
    // The target must be a plain name. An insert into another file has a composite in this place
    // by now and is passed on unconverted.
    if (toks.size() < 4 || !isWord(toks[1], "INTO") || (toks[2].type != T::Name && toks[2].type != T::Word))
        return false;
    const TableShape shape = ctx.shape(toks[2].text);
    if (!shape.exists || shape.view)
        return false;
    size_t k = 3;
    QStringList columns;
    if (toks[3].type == T::Group) {
        columns = groupColumnNames(toks[3]);
        k = 4;
    } else {
        // Without a column list the values belong to the table's columns in their declared order.
        for (const auto &c : shape.columns)
            columns << c.first;
    }
    std::vector<std::optional<ColumnTarget>> targets;
    bool any = false;
    for (const QString &c : columns) {
        targets.push_back(targetOf(shape, c));
        any = any || targets.back().has_value();
    }
    // No column needs a conversion, so the statement can take the ordinary path unchanged.
    if (!any || k >= toks.size())
        return false;
    QHash<QString, int> counts;
    countParameters(toks, counts);
    if (isWord(toks[k], "VALUES")) {
        // Each group after VALUES is one row. The groups still hold their inner tokens, and the
        // converted values are put back into them.
        for (size_t g = k + 1; g < toks.size(); ++g) {
            if (toks[g].type != T::Group)
                continue;
            std::vector<Toks> parts = splitCommas(toks[g].inner);
            if (parts.size() != targets.size())
                continue; // the engine reports the count
            for (size_t j = 0; j < parts.size(); ++j)
                if (targets[j])
                    convertValue(parts[j], *targets[j], ctx, counts, tr);
            toks[g].inner = joinCommas(parts);
        }
        // The tokens now hold the conversions; false sends them through the ordinary translation.
        return false;
    }
    if (!isWord(toks[k], "SELECT"))
        return false;
    // INSERT ... SELECT: a column copied from a column of the same type needs nothing
    const Toks select = slice(toks, k, toks.size());
    const size_t from = findWord(select, "FROM");
    std::vector<TableRef> tables;
    if (from < select.size())
        collectTables(slice(select, from + 1, fromClauseEnd(select, from, select.size())), tables);
    // Entries start out empty, which sameStorage() takes as different, so items that cannot be
    // traced to a column get converted.
    std::vector<std::optional<ColumnTarget>> sources(targets.size());
    size_t firstItem = 1;
    while (firstItem < select.size() &&
           (isWord(select[firstItem], "DISTINCT") || isWord(select[firstItem], "ALL") ||
            isWord(select[firstItem], "DISTINCTROW")))
        ++firstItem;
    const std::vector<Toks> items = splitCommas(slice(select, firstItem, from));
    if (items.size() == 1 && items[0].size() == 1 && items[0][0].type == T::Op &&
        items[0][0].text == QLatin1String("*")) {
        // A star can be matched by position when it comes from one table; with several tables the
        // sources stay unknown.
        if (tables.size() == 1) {
            const TableShape source = ctx.shape(tables[0].name);
            for (size_t j = 0; j < sources.size() && j < source.columns.size(); ++j) {
                ColumnTarget t;
                t.type = jetTypeOf(source.columns[j].second);
                t.length = t.type == JetType::Text ? declaredLength(source.columns[j].second) : 0;
                sources[j] = t;
            }
        }
    } else if (items.size() == targets.size()) {
        for (size_t j = 0; j < items.size(); ++j) {
            Toks item = items[j];
            if (item.size() >= 3 && isWord(item[item.size() - 2], "AS"))
                item.resize(item.size() - 2);
            sources[j] = sourceColumn(item, tables, ctx);
        }
    }
    bool needed = false;
    // If every typed target receives a column of the same type, the plain INSERT ... SELECT
    // remains.
    for (size_t j = 0; j < targets.size(); ++j)
        if (targets[j] && !sameStorage(sources[j], *targets[j]))
            needed = true;
    if (!needed)
        return false;
    QStringList names, quotedColumns, values;
    for (size_t j = 0; j < targets.size(); ++j) {
        // The columns of the select get generated names, since its own items may have none or may
        // repeat one.
        const QString name = QStringLiteral("tnk_c%1").arg(j);
        names << name;
        quotedColumns << sqlName(columns[int(j)]);
        values << (targets[j] && !sameStorage(sources[j], *targets[j]) ? putCall(name, *targets[j]) : name);
    }
    // The select becomes a named source, so its translation stays separate from the conversions:
    // the outer select applies jet_put to tnk_c0, tnk_c1 and so on where the types differ.
    tr.sql = QStringLiteral("WITH tnk_src(") + names.join(QStringLiteral(", ")) + QStringLiteral(") AS (") +
             finishLevel(select, ctx) + QStringLiteral(") INSERT INTO ") + sqlName(toks[2].text) +
             QStringLiteral(" (") + quotedColumns.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") +
             values.join(QStringLiteral(", ")) + QStringLiteral(" FROM tnk_src");
    return true;
}

// UPDATE t SET c = v: v is converted for c's type.
void convertUpdate(Toks &toks, const Ctx &ctx, Translation &tr)
{
    if (toks.size() < 4 || (toks[1].type != T::Name && toks[1].type != T::Word))
        return;
    // An unknown table or a view gives no column types to convert to.
    const TableShape shape = ctx.shape(toks[1].text);
    if (!shape.exists || shape.view)
        return;
    const size_t set = findWord(toks, "SET");
    if (set >= toks.size())
        return;
    const size_t where = findWord(toks, "WHERE", set);
    QHash<QString, int> counts;
    countParameters(toks, counts);
    std::vector<Toks> items = splitCommas(slice(toks, set + 1, where));
    bool changed = false;
    for (Toks &item : items) {
        size_t eq = 0;
        while (eq < item.size() && !(item[eq].type == T::Op && item[eq].text == QLatin1String("=")))
            ++eq;
        if (eq == 0 || eq >= item.size())
            continue;
        // The token right before the equals sign is the column, with or without a qualifier.
        const auto target = targetOf(shape, item[eq - 1].text);
        if (!target)
            continue;
        Toks value = slice(item, eq + 1, item.size());
        // If convertValue() registered the parameter for binding, the value's tokens are unchanged
        // and the item can stay as it is; the grown map is the sign of that.
        const qsizetype before = tr.parameterTargets.size();
        convertValue(value, *target, ctx, counts, tr);
        if (tr.parameterTargets.size() != before)
            continue;
        value[0].space = true;
        item = slice(item, 0, eq + 1);
        item.insert(item.end(), value.begin(), value.end());
        changed = true;
    }
    if (!changed)
        return;
    // Puts the statement together again: up to SET, the items with their converted values, then
    // WHERE and what follows it.
    Toks rebuilt = slice(toks, 0, set + 1);
    const Toks assignments = joinCommas(items);
    rebuilt.insert(rebuilt.end(), assignments.begin(), assignments.end());
    rebuilt.insert(rebuilt.end(), toks.begin() + long(where), toks.end());
    toks = std::move(rebuilt);
}

// UPDATE a INNER JOIN b ON ... SET a.x = b.y WHERE ...: the joined rows are read first, then the target
// table's rows are updated by their row ids.
Translation updateOverJoin(const Toks &toks, size_t set, const Ctx &ctx)
{
    const Toks join = slice(toks, 1, set);
    std::vector<TableRef> tables;
    if (!collectTables(join, tables) || tables.empty())
        throw DbError(QStringLiteral("Syntax error in UPDATE statement: the join names no table"));
    const size_t where = findWord(toks, "WHERE", set);
    const std::vector<Toks> assignments = splitCommas(slice(toks, set + 1, where));
    // Found from the assignments: the first one sets it and the others have to agree.
    QString targetRef;
    QStringList values, sets;
    QHash<QString, int> counts;
    int k = 0;
    for (const Toks &a : assignments) {
        size_t eq = 0;
        while (eq < a.size() && !(a[eq].type == T::Op && a[eq].text == QLatin1String("=")))
            ++eq;
        if (eq == 0 || eq >= a.size())
            throw DbError(QStringLiteral("Syntax error in UPDATE statement"));
        // In a.x = b.y the qualifier stands two tokens before the column. Without one the first
        // table of the join is taken.
        const QString ref = eq >= 3 && a[eq - 2].type == T::Dot ? a[eq - 3].text : tables.front().ref;
        if (targetRef.isEmpty())
            targetRef = ref;
        else if (targetRef.compare(ref, Qt::CaseInsensitive) != 0)
            throw DbError(QStringLiteral("An UPDATE over a join may change the fields of one table only"));
        const QString value = QStringLiteral("tnk_v%1").arg(k++);
        // The new values are computed in the inner select, where all tables of the join are
        // visible, and are passed out as tnk_v0, tnk_v1 and so on.
        values << finishLevel(slice(a, eq + 1, a.size()), ctx, {Cx::Value}) + QStringLiteral(" AS ") + value;
        sets << a[eq - 1].text;
    }
    const TableRef *target = findRef(tables, targetRef);
    if (!target)
        throw DbError(QStringLiteral("The table '%1' of the UPDATE is not in its join").arg(targetRef));
    const TableShape shape = ctx.shape(target->name);
    QStringList assignmentsSql;
    for (int j = 0; j < sets.size(); ++j) {
        const QString value = QStringLiteral("tnk_j.tnk_v%1").arg(j);
        const auto t = targetOf(shape, sets[j]);
        // The conversion is applied outside, to the value already read; columns that need none get
        // the bare value.
        assignmentsSql << sqlName(sets[j]) + QStringLiteral(" = ") + (t ? putCall(value, *t) : value);
    }
    // Inside the select the table goes by its alias, while the UPDATE around it uses the real
    // name. The row id links the two: UPDATE a SET x = tnk_j.tnk_v0 FROM (SELECT a.rowid AS
    // tnk_rowid, b.y AS tnk_v0 ...) AS tnk_j.
    QString sub = QStringLiteral("SELECT ") + sqlName(target->ref) + QStringLiteral(".rowid AS tnk_rowid, ") +
                  values.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + finishLevel(join, ctx);
    if (where < toks.size())
        sub += QStringLiteral(" WHERE ") +
               finishLevel(slice(toks, where + 1, toks.size()), ctx, {Cx::Condition});
    Translation tr;
    tr.sql = QStringLiteral("UPDATE ") + sqlName(target->name) + QStringLiteral(" SET ") +
             assignmentsSql.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + sub +
             QStringLiteral(") AS tnk_j WHERE ") + sqlName(target->name) +
             QStringLiteral(".rowid = tnk_j.tnk_rowid");
    return tr;
}

// DELETE a.* FROM a INNER JOIN b ON ... WHERE ...: the rows of a that the join finds.
Translation deleteOverJoin(const Toks &toks, size_t from, const Ctx &ctx)
{
    const size_t where = findWord(toks, "WHERE", from);
    const Toks join = slice(toks, from + 1, where);
    std::vector<TableRef> tables;
    if (!collectTables(join, tables) || tables.empty())
        throw DbError(QStringLiteral("Syntax error in DELETE statement: the join names no table"));
    QString ref = tables.front().ref;
    // Looks for a.* between DELETE and FROM, which names the table to delete from; without it the
    // first table of the join is meant.
    for (size_t k = 1; k + 2 < from; ++k)
        if ((toks[k].type == T::Name || toks[k].type == T::Word) && toks[k + 1].type == T::Dot &&
            toks[k + 2].type == T::Op && toks[k + 2].text == QLatin1String("*"))
            ref = toks[k].text;
    const TableRef *target = findRef(tables, ref);
    if (!target)
        throw DbError(QStringLiteral("The table '%1' of the DELETE is not in its join").arg(ref));
    QString sub = QStringLiteral("SELECT ") + sqlName(target->ref) + QStringLiteral(".rowid FROM ") +
                  finishLevel(join, ctx);
    if (where < toks.size())
        sub += QStringLiteral(" WHERE ") +
               finishLevel(slice(toks, where + 1, toks.size()), ctx, {Cx::Condition});
    Translation tr;
    // The join runs in a sub-query that yields row ids, so a row that the join finds several times
    // is still deleted once.
    tr.sql = QStringLiteral("DELETE FROM ") + sqlName(target->name) + QStringLiteral(" WHERE rowid IN (") +
             sub + QLatin1Char(')');
    return tr;
}

} // namespace

void classifyColumns(TableShape &shape)
{
    // Cleared first, so the function can be run again on a shape whose columns have changed.
    shape.dateColumns.clear();
    shape.textColumns.clear();
    shape.nonTextColumns.clear();
    for (const auto &[name, declared] : shape.columns) {
        const JetType type = jetTypeOf(declared);
        const QString column = name.toLower();
        if (type == JetType::DateTime)
            shape.dateColumns.insert(column);
        // Everything that is not text counts as other, dates included. isTextColumnRef() needs
        // this to rule out names that are ambiguous between tables.
        if (type == JetType::Text || type == JetType::Memo)
            shape.textColumns.insert(column);
        else
            shape.nonTextColumns.insert(column);
    }
    // Spares learnColumns() the work when a lookup returns a shape that has been classified
    // before.
    shape.classified = true;
}

namespace {

// The date and text columns of the tables a statement names.
void learnColumns(const Toks &flat, Ctx &ctx)
{
    // Without a schema the column sets stay empty, so dates and text columns are not recognised by
    // name.
    if (!ctx.schema || !*ctx.schema)
        return;
    QSet<QString> seen;
    // Tries each name and non-keyword of the flat list as a table, without working out where
    // tables may stand. Being flat, the list also shows the tables of sub-queries.
    for (const Tok &t : flat) {
        if (t.type != T::Name && t.type != T::Word)
            continue;
        const QString key = t.text.toLower();
        if (seen.contains(key) || (t.type == T::Word && keywords().contains(t.text.toUpper())))
            continue;
        seen.insert(key);
        TableShape shape = ctx.shape(t.text);
        if (!shape.exists)
            continue;
        if (!shape.classified)
            classifyColumns(shape);
        const auto add = [](QSet<QString> &to, const QSet<QString> &names) {
            // Assigning the first set shares its data, as Qt's containers do, instead of inserting
            // name by name.
            if (to.isEmpty())
                to = names;
            else
                to.unite(names);
        };
        add(ctx.dateColumns, shape.dateColumns);
        add(ctx.textColumns, shape.textColumns);
        add(ctx.nonTextColumns, shape.nonTextColumns);
    }
}

} // namespace

Translation translateJet(const QString &jetSql, const QStringList &parameterNames, const SchemaLookup &schema)
{
    Ctx ctx;
    ctx.params = parameterSet(parameterNames);
    // Points at the caller's object, which is enough because the context does not outlive this
    // call.
    ctx.schema = &schema;
    Toks flat = tokenize(jetSql, ctx);
    // Has to run before nest(), which uses up the flat list, and before any pass that asks for
    // date or text columns.
    learnColumns(flat, ctx);
    Toks toks = nest(std::move(flat), jetSql);
    // Closing semicolons are dropped so that later checks on the last token and on the token count
    // see the statement itself.
    while (!toks.empty() && toks.back().type == T::Semi)
        toks.pop_back();
    Translation tr;
    // An empty statement gives a default Translation.
    if (toks.empty())
        return tr;
    const QString first = toks[0].type == T::Word ? toks[0].text.toUpper() : QString();

    if (first == QLatin1String("PARAMETERS")) {
        size_t semi = 0;
        while (semi < toks.size() && toks[semi].type != T::Semi)
            ++semi;
        // The declaration has to be closed by a semicolon. One at the very end was removed above,
        // so a declaration with nothing after it is refused.
        if (semi >= toks.size())
            throw DbError(QStringLiteral("Syntax error in PARAMETERS declaration"), jetSql);
        tr.kind = StatementKind::Parameters;
        for (const Toks &decl : splitCommas(slice(toks, 1, semi))) {
            if (decl.empty())
                continue;
            tr.parameters.names << decl[0].text.trimmed();
            QStringList type;
            for (size_t k = 1; k < decl.size(); ++k)
                type << (decl[k].type == T::Group ? QLatin1Char('(') + decl[k].text + QLatin1Char(')')
                                                  : decl[k].text);
            tr.parameters.types << type.join(QLatin1Char(' '));
        }
        // The statement after the declaration is cut from the source by offset and handed back
        // untranslated, because the names just read must be known when it is tokenized.
        tr.parameters.statement =
            semi + 1 < toks.size() ? jetSql.mid(toks[semi + 1].pos).trimmed() : QString();
        return tr;
    }
    if (first == QLatin1String("TRANSFORM"))
        return transform(toks, ctx);
    if (first == QLatin1String("SELECT")) {
        const size_t into = findWord(toks, "INTO");
        const size_t from = findWord(toks, "FROM");
        // INTO must stand before FROM to be the clause of a SELECT INTO.
        if (into < toks.size() && into < from)
            return selectInto(toks, into, ctx);
    }
    if (first == QLatin1String("DELETE")) {
        const size_t from = findWord(toks, "FROM");
        if (from < toks.size()) {
            const size_t where = findWord(toks, "WHERE", from);
            if (hasJoin(slice(toks, from + 1, where)))
                return deleteOverJoin(toks, from, ctx);
        }
        // Jet allows a star or a table between DELETE and FROM, which SQLite does not, so those
        // tokens are removed.
        if (from > 1 && from < toks.size())
            toks.erase(toks.begin() + 1, toks.begin() + long(from));
    }
    if (first == QLatin1String("UPDATE") && toks.size() > 3) {
        const size_t set = findWord(toks, "SET");
        // Must be checked before the single-table case below, which takes the token after UPDATE
        // for the only table.
        if (set < toks.size() && set > 1 && hasJoin(slice(toks, 1, set)))
            return updateOverJoin(toks, set, ctx);
    }
    if (first == QLatin1String("UPDATE") && toks.size() > 3 &&
        (toks[1].type == T::Word || toks[1].type == T::Name)) {
        // Jet lets a SET target name its table ("SET PQTH.P_Sub_Region = ..."); SQLite takes the
        // column alone.
        const QString table = toks[1].text;
        const size_t set = findWord(toks, "SET");
        const size_t where = findWord(toks, "WHERE", set);
        OnePass pass(toks);
        // `set` and `where` are positions in the list before any token was dropped. `r` still
        // counts in those positions, while `w` counts the done tokens.
        while (pass.r <= set && pass.more())
            pass.keep();
        while (pass.more()) {
            const size_t k = pass.r;
            // A target begins right after SET or after a comma of this level; commas inside
            // function calls are within groups and do not show up here.
            const bool targetStart = pass.w == set + 1 || toks[pass.w - 1].type == T::Comma;
            if (k + 2 < where && k + 2 < toks.size() && targetStart &&
                (toks[k].type == T::Word || toks[k].type == T::Name) &&
                toks[k].text.compare(table, Qt::CaseInsensitive) == 0 && toks[k + 1].type == T::Dot) {
                // The column takes over the spacing of the qualifier that goes away.
                toks[k + 2].space = toks[k].space;
                pass.drop();
                pass.drop();
            }
            pass.keep();
        }
        pass.finish();
        // Runs on the shortened list, and before the general translation, while the groups can
        // still be searched for parameters.
        convertUpdate(toks, ctx, tr);
    }
    if (first == QLatin1String("INSERT") && toks.size() > 4 && isWord(toks[1], "INTO") &&
        isWord(toks[3], "IN") && toks[4].type == T::String) {
        // The other file is reported to the caller, and the table is addressed through the schema
        // name kInSchema, so the statement relies on the file being attached under that name.
        tr.attachFile = toks[4].text;
        Tok target;
        target.type = T::Composite;
        target.space = true;
        target.out = QString::fromLatin1(kInSchema) + QLatin1Char('.') + sqlName(toks[2].text);
        // The name, IN and the file name make way for one composite that holds the qualified
        // table.
        toks.erase(toks.begin() + 2, toks.begin() + 5);
        toks.insert(toks.begin() + 2, std::move(target));
    }
    // True means that the whole statement is already in tr.sql; otherwise the tokens, perhaps with
    // converted values, go on to the end of this function.
    if (first == QLatin1String("INSERT") && convertInsert(toks, ctx, tr))
        return tr;
    if (first == QLatin1String("CREATE") && toks.size() > 2) {
        if (isWord(toks[1], "TABLE"))
            return createTable(toks, 1, ctx);
        const bool unique = isWord(toks[1], "UNIQUE");
        if (isWord(toks[1], "INDEX") || (unique && isWord(toks[2], "INDEX"))) {
            const size_t with = findWord(toks, "WITH");
            bool primary = false, disallowNull = false;
            // The WITH options of an index are read here and cut off, since SQLite's CREATE INDEX
            // has no such clause.
            if (with < toks.size()) {
                for (size_t k = with; k < toks.size(); ++k) {
                    if (isWord(toks[k], "PRIMARY"))
                        primary = true;
                    if (isWord(toks[k], "DISALLOW"))
                        disallowNull = true;
                }
                toks.erase(toks.begin() + long(with), toks.end());
            }
            const size_t on = findWord(toks, "ON");
            if ((primary || disallowNull) && on + 2 < toks.size() && toks[on + 2].type == T::Group) {
                // The index name moves one place to the right when UNIQUE stands before INDEX.
                tr.nullGuard.index = toks[unique ? 3 : 2].text;
                tr.nullGuard.table = toks[on + 1].text;
                tr.nullGuard.columns = groupColumnNames(toks[on + 2]);
            }
            // An index that serves as primary key must refuse duplicates, so UNIQUE is added where
            // the statement does not say it.
            if (primary && !unique) {
                Tok u;
                u.type = T::Word;
                u.text = u.out = QStringLiteral("UNIQUE");
                u.space = true;
                toks.insert(toks.begin() + 1, std::move(u));
            }
        }
    }
    // Jet names the table in DROP INDEX n ON t, while SQLite finds the index by its name alone.
    if (first == QLatin1String("DROP") && toks.size() >= 5 && isWord(toks[1], "INDEX") &&
        isWord(toks[3], "ON")) {
        tr.kind = StatementKind::DropIndex;
        tr.sql = QStringLiteral("DROP INDEX ") + sqlName(toks[2].text);
        tr.droppedIndex = toks[2].text;
        return tr;
    }
    if (first == QLatin1String("ALTER") && toks.size() > 2 && isWord(toks[1], "TABLE"))
        return alterTable(toks, ctx);

    // Reached by the statements that need no special treatment and by those whose tokens were
    // adjusted above.
    tr.sql = finishLevel(std::move(toks), ctx);
    return tr;
}

// Works without a schema, so a column is not known to be a date or a text; date literals are still
// recognised by their form.
QString translateJetExpression(const QString &jetSql, const QStringList &parameterNames)
{
    Ctx ctx;
    ctx.params = parameterSet(parameterNames);
    return translateQuery(jetSql, ctx);
}

QString translateColumnDefinition(const QString &jetDefinition)
{
    // Required by columnDefinition(), but the answer is not passed on: a counter simply comes out
    // as INTEGER.
    bool counter = false;
    const Ctx ctx;
    QString def = columnDefinition(nest(tokenize(jetDefinition, ctx), jetDefinition), ctx, counter);
    return def;
}

QString parameterKey(const QString &name)
{
    // Makes a name that SQLite accepts after the colon: Start date becomes Start_date. tokenize()
    // prints parameters through this function, so code that binds values by name has to use the
    // same key.
    QString key;
    for (const QChar c : name.trimmed())
        key += c.isLetterOrNumber() || c == QLatin1Char('_') ? c : QLatin1Char('_');
    return key;
}

QString pivotColumnName(const QString &value)
{
    // Tells a null string from an empty one: Null gets the heading <>, while an empty text keeps
    // its empty name.
    return value.isNull() ? QStringLiteral("<>") : value;
}

} // namespace tnk::jet

#include "platform/jet/translator.h"

#include "platform/jet/jet_types.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <vector>

namespace tnk::jet {

namespace {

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

struct Tok {
    T type = T::Op;
    QString text; // as written (for groups: the inner source text)
    QString out;  // SQLite text
    bool space = false;
    int pos = 0;            // offset in the source
    int end = 0;            // offset after the token in the source
    std::vector<Tok> inner; // tokens inside a group
};

using Toks = std::vector<Tok>;

QString sqlString(const QString &value)
{
    return quoted(value, QLatin1Char('\''));
}

QString sqlName(const QString &name)
{
    return quoted(name, QLatin1Char('"'));
}

QString numberText(double value)
{
    return QString::number(value, 'g', 17);
}

// Jet date literal body ("mm/dd/yyyy", "mm/dd/yyyy hh:nn:ss", "hh:nn", "12/30/1899 14.30") as date number.
bool parseDateLiteral(const QString &body, double &result)
{
    static const QRegularExpression dateRe(
        QStringLiteral("^\\s*(?:(\\d{1,4})([/\\-.])(\\d{1,2})\\2(\\d{1,4}))?\\s*"
                       "(?:(\\d{1,2})[:.](\\d{1,2})(?:[:.](\\d{1,2}))?\\s*([AaPp][Mm])?)?\\s*$"));
    const auto m = dateRe.match(body);
    if (!m.hasMatch() || body.trimmed().isEmpty())
        return false;
    double value = 0;
    if (m.capturedLength(1) > 0) {
        int a = m.captured(1).toInt(), b = m.captured(3).toInt(), c = m.captured(4).toInt();
        int year, month, day;
        if (m.capturedLength(1) == 4) { // yyyy-mm-dd
            year = a;
            month = b;
            day = c;
        } else {
            month = a;
            day = b;
            year = c;
            if (m.capturedLength(4) <= 2)
                year += year < 30 ? 2000 : 1900;
        }
        const QDate date(year, month, day);
        if (!date.isValid())
            return false;
        value = toJetDate(date);
    }
    if (m.capturedLength(5) > 0) {
        int hour = m.captured(5).toInt();
        const int minute = m.captured(6).toInt();
        const int second = m.capturedLength(7) > 0 ? m.captured(7).toInt() : 0;
        const QString ampm = m.captured(8).toUpper();
        if (ampm == QLatin1String("PM") && hour < 12)
            hour += 12;
        if (ampm == QLatin1String("AM") && hour == 12)
            hour = 0;
        const QTime time(hour, minute, second);
        if (!time.isValid())
            return false;
        const double fraction = toJetTime(time);
        value = value >= 0 ? value + fraction : value - fraction;
    }
    result = value;
    return true;
}

bool startsWithSelect(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*\\(*\\s*select\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

QString translateQuery(const QString &jet, const QStringList &params);

Toks tokenize(const QString &s, const QStringList &params)
{
    Toks toks;
    int i = 0;
    const int n = int(s.size());
    bool space = false;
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
            push(T::String, start, value, sqlString(value));
            continue;
        }
        if (c == QLatin1Char('[')) {
            QString value;
            if (!readUntil(QLatin1Char(']'), value))
                throw DbError(QStringLiteral("Unterminated bracketed name in SQL statement"), s);
            if (startsWithSelect(value)) {
                // Jet's derived table: [SELECT ...]. AS x
                if (i < n && s[i] == QLatin1Char('.'))
                    ++i;
                push(T::Composite, start, value,
                     QLatin1Char('(') + translateQuery(value, params) + QLatin1Char(')'));
                continue;
            }
            bool isParam = false;
            for (const QString &p : params)
                if (p.compare(value.trimmed(), Qt::CaseInsensitive) == 0)
                    isParam = true;
            if (isParam)
                push(T::Param, start, value, QLatin1Char(':') + parameterKey(value));
            else
                push(T::Name, start, value, sqlName(value));
            continue;
        }
        if (c == QLatin1Char('`')) {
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
            const QString body = s.mid(i + 1, close - i - 1);
            double value = 0;
            if (!parseDateLiteral(body, value))
                throw DbError(QStringLiteral("Syntax error in date in query expression '#%1#'").arg(body), s);
            i = close + 1;
            push(T::Date, start, body, numberText(value));
            continue;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit() &&
                            (toks.empty() || (toks.back().type != T::Word && toks.back().type != T::Name)))) {
            while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                ++i;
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
                push(T::Word, start, s.mid(start, i - start), sqlName(s.mid(start, i - start)));
                continue;
            }
            const QString num = s.mid(start, i - start);
            push(T::Number, start, num, num);
            continue;
        }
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
            while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_') || s[i] == QLatin1Char('$')))
                ++i;
            const QString word = s.mid(start, i - start);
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
        if (i < n) {
            const QString two = op + s[i];
            if (two == QLatin1String("<>") || two == QLatin1String("<=") || two == QLatin1String(">=") ||
                two == QLatin1String("!=") || two == QLatin1String("||")) {
                op = two;
                ++i;
            }
        }
        push(T::Op, start, op, op == QLatin1String("!=") ? QStringLiteral("<>") : op);
    }
    return toks;
}

// Nests the tokens between matching parentheses into Group tokens.
Toks nest(const Toks &flat, size_t &i, bool inner, const QString &source)
{
    Toks result;
    while (i < flat.size()) {
        const Tok &t = flat[i];
        if (t.type == T::LParen) {
            Tok g;
            g.type = T::Group;
            g.space = t.space;
            g.pos = t.pos;
            ++i;
            g.inner = nest(flat, i, true, source);
            g.end = i > 0 ? flat[i - 1].end : t.end;
            g.text = source.mid(t.end, (i > 0 ? flat[i - 1].pos : t.end) - t.end);
            result.push_back(std::move(g));
            continue;
        }
        if (t.type == T::RParen) {
            ++i;
            if (inner)
                return result;
            throw DbError(QStringLiteral("Syntax error: unbalanced ')' in SQL statement"), source);
        }
        result.push_back(t);
        ++i;
    }
    if (inner)
        throw DbError(QStringLiteral("Syntax error: missing ')' in SQL statement"), source);
    return result;
}

Toks nest(const Toks &flat, const QString &source)
{
    size_t i = 0;
    return nest(flat, i, false, source);
}

bool isWord(const Tok &t, const char *upper)
{
    return t.type == T::Word && t.text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}

const QHash<QString, QString> &functionNames()
{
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
            "CHR$",    "SPACE$",    "STRING$",   "REPLACE",    "INSTRREV",   "DATE$", "TIME$",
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

const QSet<QString> &keywords()
{
    static const QSet<QString> set = {
        "SELECT",     "FROM",    "WHERE",   "AND",      "OR",         "NOT",       "XOR",   "EQV",
        "IMP",        "ON",      "AS",      "BY",       "HAVING",     "ORDER",     "GROUP", "UNION",
        "ALL",        "SET",     "VALUES",  "INTO",     "JOIN",       "INNER",     "OUTER", "LEFT",
        "RIGHT",      "FULL",    "CROSS",   "DISTINCT", "TOP",        "LIKE",      "IS",    "IN",
        "BETWEEN",    "EXISTS",  "CASE",    "WHEN",     "THEN",       "ELSE",      "END",   "DESC",
        "ASC",        "INSERT",  "UPDATE",  "DELETE",   "LIMIT",      "TRANSFORM", "PIVOT", "WITH",
        "ESCAPE",     "ANY",     "SOME",    "USING",    "CREATE",     "TABLE",     "INDEX", "VIEW",
        "DROP",       "ALTER",   "ADD",     "COLUMN",   "CONSTRAINT", "PRIMARY",   "KEY",   "UNIQUE",
        "REFERENCES", "FOREIGN", "DEFAULT", "COLLATE",  "OFFSET",
    };
    return set;
}

bool isFunctionCall(const Toks &toks, size_t i)
{
    return toks[i].type == T::Word && i + 1 < toks.size() && toks[i + 1].type == T::Group &&
           toks[i].out.startsWith(QLatin1String("jet_"));
}

bool isKeyword(const Toks &toks, size_t i)
{
    return toks[i].type == T::Word && !isFunctionCall(toks, i) && keywords().contains(toks[i].text.toUpper());
}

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

QString emitText(const Toks &toks, size_t from, size_t to)
{
    QString out;
    for (size_t i = from; i < to; ++i) {
        const Tok &t = toks[i];
        if (i > from && !t.out.isEmpty()) {
            const QChar last = out.isEmpty() ? QChar() : out.back();
            const QChar first = t.out.front();
            const bool glue =
                (last.isLetterOrNumber() || last == QLatin1Char('_')) &&
                (first.isLetterOrNumber() || first == QLatin1Char('_') || first == QLatin1Char(':'));
            if (t.space || glue || (last == QLatin1Char('-') && first == QLatin1Char('-')))
                out += QLatin1Char(' ');
        }
        out += t.out;
    }
    return out;
}

QString emitText(const Toks &toks)
{
    return emitText(toks, 0, toks.size());
}

// Start of the left operand of the binary operator at i, for an operator of precedence p.
size_t leftStart(const Toks &toks, size_t i, int p)
{
    size_t start = i;
    long j = long(i) - 1;
    bool expectOperand = true;
    while (j >= 0) {
        if (expectOperand) {
            if (!isOperandToken(toks, size_t(j)))
                break;
            start = size_t(j);
            --j;
            if (toks[start].type == T::Group && j >= 0 && toks[size_t(j)].type == T::Word &&
                !isKeyword(toks, size_t(j))) {
                start = size_t(j);
                --j;
            }
            while (j >= 1 && toks[size_t(j)].type == T::Dot && isOperandToken(toks, size_t(j - 1))) {
                start = size_t(j - 1);
                j -= 2;
            }
            expectOperand = false;
        } else {
            const Tok &t = toks[size_t(j)];
            const int q = precedence(t);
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
    size_t j = i + 1;
    size_t end = i + 1;
    bool expectOperand = true;
    while (j < toks.size()) {
        if (expectOperand) {
            if (isSign(toks[j]) || isWord(toks[j], "NOT")) {
                if (isWord(toks[j], "NOT"))
                    break;
                ++j;
                continue;
            }
            if (!isOperandToken(toks, j))
                break;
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

bool isPlainNumber(const Toks &toks, size_t from, size_t to)
{
    size_t k = from;
    if (k < to && isSign(toks[k]))
        ++k;
    return k + 1 == to && (toks[k].type == T::Number || toks[k].type == T::Date);
}

// Rewrites the binary operators of one precedence level into function calls.
void rewriteOperators(Toks &toks, int level)
{
    for (size_t i = 0; i < toks.size(); ++i) {
        const Tok &t = toks[i];
        if (precedence(t) != level)
            continue;
        if (i == 0 || !isOperandToken(toks, i - 1))
            continue; // unary sign
        QString fn;
        if (level == 3)
            fn = QStringLiteral("jet_mod");
        else if (level == 4)
            fn = QStringLiteral("jet_idiv");
        else if (level == 1)
            fn = QStringLiteral("jet_concat");
        else if (level == 2 && t.text == QLatin1String("+"))
            fn = QStringLiteral("jet_plus");
        else if (level == 7)
            fn = QStringLiteral("jet_pow");
        else
            continue;
        const size_t ls = leftStart(toks, i, level);
        const size_t re = rightEnd(toks, i, level);
        if (ls == i || re == i + 1)
            throw DbError(QStringLiteral("Syntax error: operator '%1' without operand").arg(t.text),
                          emitText(toks));
        if (level == 2 && (isPlainNumber(toks, ls, i) || isPlainNumber(toks, i + 1, re)))
            continue; // a number literal: plain arithmetic
        Tok c;
        c.type = T::Composite;
        c.space = toks[ls].space;
        c.pos = toks[ls].pos;
        c.end = toks[re - 1].end;
        c.out = fn + QLatin1Char('(') + emitText(toks, ls, i) + QStringLiteral(", ") +
                emitText(toks, i + 1, re) + QLatin1Char(')');
        toks.erase(toks.begin() + long(ls), toks.begin() + long(re));
        toks.insert(toks.begin() + long(ls), std::move(c));
        i = ls;
    }
}

QString finishLevel(Toks toks, const QStringList &params);

void translateGroups(Toks &toks, const QStringList &params)
{
    for (Tok &t : toks)
        if (t.type == T::Group)
            t.out = QLatin1Char('(') + finishLevel(t.inner, params) + QLatin1Char(')');
}

void rewriteWords(Toks &toks)
{
    for (size_t i = 0; i < toks.size(); ++i) {
        Tok &t = toks[i];
        if (t.type != T::Word)
            continue;
        const QString upper = t.text.toUpper();
        const bool member = i > 0 && toks[i - 1].type == T::Dot;
        if (member)
            continue;
        if (i + 1 < toks.size() && toks[i + 1].type == T::Group) {
            const auto it = functionNames().find(upper);
            if (it != functionNames().end())
                t.out = *it;
            continue;
        }
        if (upper == QLatin1String("DISTINCTROW")) {
            toks.erase(toks.begin() + long(i));
            --i;
            continue;
        }
        if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
            const bool isTrue = upper == QLatin1String("TRUE");
            Tok *prev = i > 0 ? &toks[i - 1] : nullptr;
            // Jet's True is -1 but SQLite's comparisons give 1: compare with zero instead.
            bool assignment = false; // "SET x = True" stores -1
            for (long k = long(i) - 1; k >= 0; --k) {
                const Tok &w = toks[size_t(k)];
                if (w.type != T::Word)
                    continue;
                const QString u = w.text.toUpper();
                if (u == QLatin1String("SET")) {
                    assignment = true;
                    break;
                }
                if (keywords().contains(u))
                    break;
            }
            if (!assignment && prev && prev->type == T::Op &&
                (prev->text == QLatin1String("=") || prev->text == QLatin1String("<>"))) {
                const bool equal = prev->text == QLatin1String("=");
                prev->out = (equal == isTrue) ? QStringLiteral("<>") : QStringLiteral("=");
                t.out = QStringLiteral("0");
            } else {
                t.out = isTrue ? QStringLiteral("-1") : QStringLiteral("0");
            }
            continue;
        }
        if (upper == QLatin1String("TOP") && i + 1 < toks.size() && toks[i + 1].type == T::Number) {
            const QString count = toks[i + 1].text;
            size_t erase = 2;
            if (i + 2 < toks.size() && isWord(toks[i + 2], "PERCENT"))
                throw DbError(QStringLiteral("TOP n PERCENT is not supported"), emitText(toks));
            toks.erase(toks.begin() + long(i), toks.begin() + long(i + erase));
            size_t k = i;
            while (k < toks.size() && !isWord(toks[k], "UNION") && toks[k].type != T::Semi)
                ++k;
            Tok limit;
            limit.type = T::Composite;
            limit.space = true;
            limit.out = QStringLiteral("LIMIT ") + count;
            toks.insert(toks.begin() + long(k), std::move(limit));
            --i;
            continue;
        }
    }
}

QString finishLevel(Toks toks, const QStringList &params)
{
    translateGroups(toks, params);
    rewriteWords(toks);
    for (int level : {7, 4, 3, 2, 1})
        rewriteOperators(toks, level);
    return emitText(toks);
}

QString translateQuery(const QString &jet, const QStringList &params)
{
    return finishLevel(nest(tokenize(jet, params), jet), params);
}

size_t findWord(const Toks &toks, const char *upper, size_t from = 0)
{
    for (size_t i = from; i < toks.size(); ++i)
        if (isWord(toks[i], upper))
            return i;
    return toks.size();
}

Toks slice(const Toks &toks, size_t from, size_t to)
{
    return Toks(toks.begin() + long(from), toks.begin() + long(std::min(to, toks.size())));
}

// Splits a token list at top-level commas.
std::vector<Toks> splitCommas(const Toks &toks)
{
    std::vector<Toks> parts(1);
    for (const Tok &t : toks) {
        if (t.type == T::Comma)
            parts.emplace_back();
        else
            parts.back().push_back(t);
    }
    return parts;
}

const QSet<QString> &tableConstraintWords()
{
    static const QSet<QString> set = {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK"};
    return set;
}

// Column definition tokens → SQLite text. counter is set when the type is COUNTER/AUTOINCREMENT.
QString columnDefinition(const Toks &def, const QStringList &params, bool &counter)
{
    counter = false;
    if (def.empty())
        throw DbError(QStringLiteral("Syntax error in field definition"));
    QString out = def[0].type == T::Name || def[0].type == T::Word ? sqlName(def[0].text) : def[0].out;
    if (def.size() == 1)
        return out;
    size_t i = 1;
    QString typeWord = def[1].type == T::Word ? def[1].text.toUpper() : QString();
    QString type;
    if (!typeWord.isEmpty() && !keywords().contains(typeWord)) {
        type = def[1].text;
        ++i;
        // two-word types: "DOUBLE PRECISION", "CHARACTER VARYING"
        if (i < def.size() && (isWord(def[i], "PRECISION") || isWord(def[i], "VARYING"))) {
            type += QLatin1Char(' ') + def[i].text;
            ++i;
        }
        if (i < def.size() && def[i].type == T::Group) {
            type += QLatin1Char('(') + def[i].text.simplified().remove(QLatin1Char(' ')) + QLatin1Char(')');
            ++i;
        }
    }
    const JetType jt = jetTypeOf(type);
    if (jt == JetType::Counter) {
        counter = true;
        type = QStringLiteral("INTEGER");
    } else if (typeWord == QLatin1String("MEMO") || typeWord == QLatin1String("NOTE") ||
               typeWord == QLatin1String("STRING") || typeWord == QLatin1String("GUID") ||
               typeWord == QLatin1String("ALPHANUMERIC") || typeWord == QLatin1String("UNIQUEIDENTIFIER")) {
        type += QStringLiteral(" TEXT"); // keeps SQLite's text affinity under the Jet word
    } else if (jt == JetType::Binary && typeWord != QLatin1String("BLOB")) {
        type += QStringLiteral(" BLOB");
    }
    if (!type.isEmpty())
        out += QLatin1Char(' ') + type;
    if (jt == JetType::Text || jt == JetType::Memo)
        out += QStringLiteral(" COLLATE NOCASE");
    Toks rest;
    for (; i < def.size(); ++i) {
        if (isWord(def[i], "WITH") && i + 1 < def.size() &&
            (isWord(def[i + 1], "COMPRESSION") || isWord(def[i + 1], "COMP"))) {
            ++i;
            continue;
        }
        rest.push_back(def[i]);
    }
    if (!rest.empty()) {
        const QString r = finishLevel(rest, params);
        out += QLatin1Char(' ') + r;
    }
    return out;
}

QStringList groupColumnNames(const Tok &group)
{
    QStringList names;
    for (const Toks &part : splitCommas(group.inner))
        if (!part.empty())
            names << part[0].text;
    return names;
}

Translation createTable(const Toks &toks, size_t tableIndex, const QStringList &params)
{
    // toks: CREATE TABLE name (defs)
    size_t g = tableIndex + 1;
    while (g < toks.size() && toks[g].type != T::Group)
        ++g;
    if (g >= toks.size())
        throw DbError(QStringLiteral("Syntax error in CREATE TABLE statement"));
    QString head;
    for (size_t k = tableIndex + 1; k < g; ++k)
        head += toks[k].type == T::Dot ? QStringLiteral(".") : sqlName(toks[k].text);
    std::vector<Toks> defs = splitCommas(toks[g].inner);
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
        const QString first = def[0].type == T::Word ? def[0].text.toUpper() : QString();
        if (tableConstraintWords().contains(first)) {
            d.isConstraint = true;
            const size_t pk = findWord(def, "PRIMARY");
            if (pk < def.size())
                for (size_t k = pk; k < def.size(); ++k)
                    if (def[k].type == T::Group) {
                        d.pkColumns = groupColumnNames(def[k]);
                        break;
                    }
            d.text = finishLevel(def, params);
        } else {
            d.column = def[0].text;
            d.text = columnDefinition(def, params, d.counter);
            if (d.counter && counterColumn.isEmpty())
                counterColumn = d.column;
        }
        out.push_back(std::move(d));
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
                    it = out.erase(it);
                    continue;
                }
                // the counter needs the table's key: keep the other key's uniqueness
                static const QRegularExpression pkRe(QStringLiteral("\\bPRIMARY\\s+KEY\\b"),
                                                     QRegularExpression::CaseInsensitiveOption);
                it->text.replace(pkRe, QStringLiteral("UNIQUE"));
            }
            ++it;
        }
        for (Def &d : out) {
            if (d.counter && d.column == counterColumn) {
                static const QRegularExpression pkRe(QStringLiteral("\\s*\\bPRIMARY\\s+KEY\\b"),
                                                     QRegularExpression::CaseInsensitiveOption);
                d.text.replace(pkRe, QString());
                const QString name = sqlName(d.column);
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

Translation transform(const Toks &toks, const QStringList &params)
{
    const size_t select = findWord(toks, "SELECT");
    const size_t pivot = findWord(toks, "PIVOT");
    if (select >= toks.size() || pivot >= toks.size() || pivot < select)
        throw DbError(QStringLiteral("Syntax error in TRANSFORM statement"));
    Translation tr;
    tr.kind = StatementKind::Transform;
    TransformParts &p = tr.transform;

    // The aggregate: each aggregate call is followed by the filter mark.
    Toks agg = slice(toks, 1, select);
    translateGroups(agg, params);
    rewriteWords(agg);
    static const QSet<QString> aggregates = {"COUNT", "SUM",  "MIN",   "MAX", "AVG",
                                             "FIRST", "LAST", "STDEV", "VAR"};
    bool marked = false;
    for (size_t k = 0; k + 1 < agg.size(); ++k) {
        if (agg[k].type == T::Word && agg[k + 1].type == T::Group &&
            aggregates.contains(agg[k].text.toUpper())) {
            agg[k + 1].out += kFilterMark;
            marked = true;
        }
    }
    for (int level : {7, 4, 3, 2, 1})
        rewriteOperators(agg, level);
    p.aggregate = emitText(agg);
    if (!marked)
        p.aggregate = QStringLiteral("max(") + p.aggregate + QLatin1Char(')') + kFilterMark;

    const size_t from = findWord(toks, "FROM", select);
    if (from >= pivot)
        throw DbError(QStringLiteral("Syntax error in TRANSFORM statement: no FROM"));
    p.selectHead = finishLevel(slice(toks, select, from), params);
    size_t group = findWord(toks, "GROUP", from);
    size_t order = findWord(toks, "ORDER", from);
    if (group > pivot)
        group = pivot;
    if (order > pivot)
        order = pivot;
    const size_t fromEnd = std::min(group, order);
    p.fromRest = finishLevel(slice(toks, from, fromEnd), params);
    if (group < pivot)
        p.groupBy = finishLevel(slice(toks, group, order > group ? order : pivot), params);
    if (order < pivot)
        p.orderBy = finishLevel(slice(toks, order, group > order ? group : pivot), params);
    // PIVOT expr [IN (values)]
    size_t in = findWord(toks, "IN", pivot);
    Toks pivotExpr = slice(toks, pivot + 1, in);
    while (!pivotExpr.empty() && pivotExpr.back().type == T::Semi)
        pivotExpr.pop_back();
    p.pivotExpr = finishLevel(pivotExpr, params);
    if (in < toks.size() && in + 1 < toks.size() && toks[in + 1].type == T::Group) {
        for (const Toks &v : splitCommas(toks[in + 1].inner))
            if (!v.empty())
                p.pivotIn << finishLevel(v, params);
    }
    return tr;
}

Translation selectInto(const Toks &toks, size_t into, const QStringList &params)
{
    Translation tr;
    tr.kind = StatementKind::SelectInto;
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
    tr.selectInto.select = finishLevel(rest, params);
    return tr;
}

Translation alterTable(const Toks &toks, const QStringList &params)
{
    // ALTER TABLE t ALTER|ADD|DROP [COLUMN] ...
    if (toks.size() < 5)
        throw DbError(QStringLiteral("Syntax error in ALTER TABLE statement"));
    const QString table = toks[2].text;
    const QString action = toks[3].text.toUpper();
    size_t k = 4;
    if (isWord(toks[k], "COLUMN"))
        ++k;
    Translation tr;
    if (action == QLatin1String("ALTER")) {
        bool counter = false;
        tr.kind = StatementKind::AlterColumn;
        tr.alterColumn.table = table;
        tr.alterColumn.column = toks[k].text;
        tr.alterColumn.newDefinition = columnDefinition(slice(toks, k, toks.size()), params, counter);
        if (counter)
            throw DbError(QStringLiteral("Cannot change a field into a counter"));
        return tr;
    }
    if (action == QLatin1String("ADD") && isWord(toks[4], "CONSTRAINT")) {
        // ADD CONSTRAINT name PRIMARY KEY|UNIQUE (cols): an index does the work of the constraint.
        if (toks.size() >= 8 && toks.back().type == T::Group) {
            tr.sql = QStringLiteral("CREATE UNIQUE INDEX ") + sqlName(toks[5].text) + QStringLiteral(" ON ") +
                     sqlName(table) + QLatin1Char(' ') + finishLevel(Toks{toks.back()}, params);
            return tr;
        }
        throw DbError(QStringLiteral("This kind of constraint is not supported"));
    }
    if (action == QLatin1String("DROP") && isWord(toks[4], "CONSTRAINT")) {
        tr.sql = QStringLiteral("DROP INDEX ") + sqlName(toks[5].text);
        return tr;
    }
    if (action == QLatin1String("ADD")) {
        bool counter = false;
        tr.sql = QStringLiteral("ALTER TABLE ") + sqlName(table) + QStringLiteral(" ADD COLUMN ") +
                 columnDefinition(slice(toks, k, toks.size()), params, counter);
        return tr;
    }
    if (action == QLatin1String("DROP")) {
        tr.sql = QStringLiteral("ALTER TABLE ") + sqlName(table) + QStringLiteral(" DROP COLUMN ") +
                 sqlName(toks[k].text);
        return tr;
    }
    tr.sql = finishLevel(toks, params);
    return tr;
}

} // namespace

Translation translateJet(const QString &jetSql, const QStringList &parameterNames)
{
    const Toks flat = tokenize(jetSql, parameterNames);
    Toks toks = nest(flat, jetSql);
    while (!toks.empty() && toks.back().type == T::Semi)
        toks.pop_back();
    Translation tr;
    if (toks.empty())
        return tr;
    const QString first = toks[0].type == T::Word ? toks[0].text.toUpper() : QString();

    if (first == QLatin1String("PARAMETERS")) {
        size_t semi = 0;
        while (semi < toks.size() && toks[semi].type != T::Semi)
            ++semi;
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
        tr.parameters.statement =
            semi + 1 < toks.size() ? jetSql.mid(toks[semi + 1].pos).trimmed() : QString();
        return tr;
    }
    if (first == QLatin1String("TRANSFORM"))
        return transform(toks, parameterNames);
    if (first == QLatin1String("SELECT")) {
        const size_t into = findWord(toks, "INTO");
        const size_t from = findWord(toks, "FROM");
        if (into < toks.size() && into < from)
            return selectInto(toks, into, parameterNames);
    }
    if (first == QLatin1String("DELETE")) {
        const size_t from = findWord(toks, "FROM");
        if (from > 1 && from < toks.size())
            toks.erase(toks.begin() + 1, toks.begin() + long(from));
    }
    if (first == QLatin1String("UPDATE") && toks.size() > 3 &&
        (toks[1].type == T::Word || toks[1].type == T::Name)) {
        // Jet lets a SET target name its table ("SET PQTH.P_Sub_Region = ..."); SQLite takes the
        // column alone.
        const QString table = toks[1].text;
        const size_t set = findWord(toks, "SET");
        const size_t where = findWord(toks, "WHERE", set);
        for (size_t k = set + 1; k + 2 < where && k + 2 < toks.size(); ++k) {
            const bool targetStart = k == set + 1 || toks[k - 1].type == T::Comma;
            if (targetStart && (toks[k].type == T::Word || toks[k].type == T::Name) &&
                toks[k].text.compare(table, Qt::CaseInsensitive) == 0 && toks[k + 1].type == T::Dot) {
                toks[k + 2].space = toks[k].space;
                toks.erase(toks.begin() + long(k), toks.begin() + long(k + 2));
            }
        }
    }
    if (first == QLatin1String("INSERT") && toks.size() > 4 && isWord(toks[1], "INTO") &&
        isWord(toks[3], "IN") && toks[4].type == T::String) {
        tr.attachFile = toks[4].text;
        Tok target;
        target.type = T::Composite;
        target.space = true;
        target.out = QString::fromLatin1(kInSchema) + QLatin1Char('.') + sqlName(toks[2].text);
        toks.erase(toks.begin() + 2, toks.begin() + 5);
        toks.insert(toks.begin() + 2, std::move(target));
    }
    if (first == QLatin1String("CREATE") && toks.size() > 2) {
        if (isWord(toks[1], "TABLE"))
            return createTable(toks, 1, parameterNames);
        const bool unique = isWord(toks[1], "UNIQUE");
        if (isWord(toks[1], "INDEX") || (unique && isWord(toks[2], "INDEX"))) {
            const size_t with = findWord(toks, "WITH");
            bool primary = false;
            if (with < toks.size()) {
                for (size_t k = with; k < toks.size(); ++k)
                    if (isWord(toks[k], "PRIMARY"))
                        primary = true;
                toks.erase(toks.begin() + long(with), toks.end());
            }
            if (primary && !unique) {
                Tok u;
                u.type = T::Word;
                u.text = u.out = QStringLiteral("UNIQUE");
                u.space = true;
                toks.insert(toks.begin() + 1, std::move(u));
            }
        }
    }
    if (first == QLatin1String("DROP") && toks.size() >= 5 && isWord(toks[1], "INDEX") &&
        isWord(toks[3], "ON")) {
        tr.kind = StatementKind::DropIndex;
        tr.sql = QStringLiteral("DROP INDEX ") + sqlName(toks[2].text);
        return tr;
    }
    if (first == QLatin1String("ALTER") && toks.size() > 2 && isWord(toks[1], "TABLE"))
        return alterTable(toks, parameterNames);

    tr.sql = finishLevel(toks, parameterNames);
    return tr;
}

QString translateJetExpression(const QString &jetSql, const QStringList &parameterNames)
{
    return translateQuery(jetSql, parameterNames);
}

QString translateColumnDefinition(const QString &jetDefinition)
{
    bool counter = false;
    QString def = columnDefinition(nest(tokenize(jetDefinition, {}), jetDefinition), {}, counter);
    return def;
}

QString parameterKey(const QString &name)
{
    QString key;
    for (const QChar c : name.trimmed())
        key += c.isLetterOrNumber() || c == QLatin1Char('_') ? c : QLatin1Char('_');
    return key;
}

QString pivotColumnName(const QString &value)
{
    return value.isNull() ? QStringLiteral("<>") : value;
}

} // namespace tnk::jet

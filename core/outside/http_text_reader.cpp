/*
 * Fetches a page over HTTP, or reads it from a file, and turns its HTML into a list of text lines,
 * each marked on request with the table cell it stands in. The public calls store their parameters
 * in the reader, then Request runs Execute, which waits in a local event loop and hands a good
 * answer to ParseResponse. Before the HTML parser sees a page, its size and nesting are checked on
 * the raw bytes; the parse itself then runs under a memory and processor time budget. The result
 * reaches the owner through OnLinesReady, and a failure goes through ReportError to OnError or a
 * message box.
 */
#include "core/outside/http_text_reader.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTextCodec>
#include <QUrl>
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <gumbo.h>
#include <vector>

namespace {

const QByteArray kUserAgent = " Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr int kTransferTimeoutMs = 60000;
// The HTML standard's limits of colspan and rowspan.
constexpr int kMaxColSpan = 1000;
constexpr int kMaxRowSpan = 65534;
// Column positions stop here, so that a hostile page cannot make the span bookkeeping huge or slow.
constexpr int kMaxColumns = 10000;

// Takes the charset name from a Content-Type value, quoted or not: text/html;
// charset="windows-1251" gives windows-1251. Without one the result is empty, which sends
// decodePage on to its next source.
QByteArray charsetOf(const QByteArray &contentType)
{
    static const QRegularExpression re(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9._:-]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromLatin1(contentType));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

// Tries the sources of the encoding in order: the HTTP header, a meta tag, strict UTF-8, and last
// Windows-1252. A charset name that Qt has no codec for does not fail the page but falls through
// to the UTF-8 test. A page with a lone byte E9, for instance, is invalid UTF-8 and so reads as
// Windows-1252, where that byte is "é".
QString decodePage(const QByteArray &bytes, const QByteArray &contentType)
{
    QByteArray charset = charsetOf(contentType);
    if (charset.isEmpty()) {
        // <meta charset=...> or <meta http-equiv="Content-Type" content="...; charset=...">
        static const QRegularExpression meta(
            QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?([A-Za-z0-9._:-]+)"),
            QRegularExpression::CaseInsensitiveOption);
        // Latin-1 maps each byte to one character and cannot fail, so the tag can be searched for
        // before the encoding is known. Only the first 4096 bytes are looked at.
        const auto m = meta.match(QString::fromLatin1(bytes.left(4096)));
        if (m.hasMatch())
            charset = m.captured(1).toLatin1();
    }
    if (!charset.isEmpty()) {
        if (QTextCodec *codec = QTextCodec::codecForName(charset))
            return codec->toUnicode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work when the result becomes a QString, so the text must be formed
    // before hasError is asked. Stateless makes a sequence cut off at the end count as an error
    // too.
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QTextCodec::codecForName("Windows-1252")->toUnicode(bytes);
}

bool blankOrControl(const QString &s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isSpace() || c.unicode() < 32; });
}

// Reads a span attribute and always returns a value from 1 to the limit. A missing, unreadable,
// zero or negative value counts as 1, and a colspan of 5000 comes back as 1000.
int spanOf(const GumboElement &el, const char *name, int limit)
{
    const GumboAttribute *a = gumbo_get_attribute(&el.attributes, name);
    if (!a)
        return 1;
    bool ok = false;
    const int v = QString::fromUtf8(a->value).trimmed().toInt(&ok);
    return ok && v >= 1 ? std::min(v, limit) : 1;
}

// Where the walk stands in one open table. Row and column are -1 until the first row and the first
// cell begin; the collector keeps one such state for each table that is open, the innermost last.
struct TableState {
    int tableNo = 0; // tables started in the page so far, this one included
    int outerNo = 0; // outermost tables started so far
    int depth = 1;
    int row = -1;
    int col = -1;
    int nextCol = 0;
    // per column, the first row no longer covered by a row span from above; one entry per column,
    // so that a page of huge spans costs no more than its columns
    std::vector<int> coveredUntil;
};

// Walks the parsed tree in document order and gathers its text nodes. With tables on, enter and
// leave keep the stack of open tables in step with the walk, and changed turns the innermost state
// into the prefix that text puts before each piece.
class TextCollector {
public:
    explicit TextCollector(bool tables) : m_tables(tables) {}

    QStringList run(const GumboNode *root)
    {
        // iterative, so that deeply nested pages cannot exhaust the stack
        struct Frame {
            const GumboNode *node;
            bool leaving;
        };
        std::vector<Frame> stack{{root, false}};
        while (!stack.empty()) {
            const Frame f = stack.back();
            stack.pop_back();
            const GumboNode *n = f.node;
            if (f.leaving) {
                leave(n);
                continue;
            }
            if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_CDATA) {
                text(QString::fromUtf8(n->v.text.text));
                continue;
            }
            const GumboVector *children = nullptr;
            if (n->type == GUMBO_NODE_DOCUMENT) {
                children = &n->v.document.children;
            } else if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
                const GumboTag tag = n->v.element.tag;
                // Skipped before enter and before the leaving frame is pushed, so the two calls
                // stay paired and nothing below these elements is read.
                if (tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_TITLE)
                    continue;
                enter(n);
                // The leaving frame lies under the children on the stack, so leave runs after the
                // whole subtree is done.
                stack.push_back({n, true});
                children = &n->v.element.children;
            }
            if (!children)
                continue;
            // Pushed last to first, so that the first child is popped first and the lines keep the
            // order of the page.
            for (unsigned i = children->length; i > 0; --i)
                stack.push_back({static_cast<const GumboNode *>(children->data[i - 1]), false});
        }
        return m_lines;
    }

private:
    void enter(const GumboNode *n)
    {
        if (!m_tables)
            return;
        const GumboElement &el = n->v.element;
        switch (el.tag) {
        case GUMBO_TAG_TABLE: {
            TableState t;
            t.tableNo = ++m_tablesStarted;
            if (m_open.empty())
                ++m_outerStarted;
            t.outerNo = m_outerStarted;
            t.depth = int(m_open.size()) + 1;
            m_open.push_back(std::move(t));
            changed();
            break;
        }
        case GUMBO_TAG_TR:
            if (!m_open.empty()) {
                TableState &t = m_open.back();
                ++t.row;
                t.col = -1;
                t.nextCol = 0;
                changed();
            }
            break;
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH:
            // A cell counts only once its table has a row; before that there is no row number to
            // give it.
            if (!m_open.empty() && m_open.back().row >= 0) {
                TableState &t = m_open.back();
                int c = t.nextCol;
                // Steps over columns still taken by a cell from an earlier row. A cell in row 0,
                // column 0 with rowspan 3 sets coveredUntil[0] to 3, so the first cells of rows 1
                // and 2 land in column 1, and row 3 starts in column 0 again because 3 is not
                // greater than 3.
                while (size_t(c) < t.coveredUntil.size() && t.coveredUntil[size_t(c)] > t.row)
                    ++c;
                const int rows = spanOf(el, "rowspan", kMaxRowSpan),
                          cols = spanOf(el, "colspan", kMaxColSpan);
                // The end column stops at kMaxColumns, which also bounds the size of coveredUntil.
                // Once nextCol has reached 10000, further cells of the row all get column 10000
                // and the marking loop below has nothing to do.
                const int end = std::min(c + cols, kMaxColumns);
                if (rows > 1) {
                    if (t.coveredUntil.size() < size_t(end))
                        t.coveredUntil.resize(size_t(end), 0);
                    // The larger value is kept, so a short span that overlaps a longer one does
                    // not free the column too early.
                    for (int k = c; k < end; ++k)
                        t.coveredUntil[size_t(k)] = std::max(t.coveredUntil[size_t(k)], t.row + rows);
                }
                t.col = c;
                t.nextCol = end;
                changed();
            }
            break;
        default:
            break;
        }
    }

    void leave(const GumboNode *n)
    {
        if (!m_tables)
            return;
        const GumboTag tag = n->v.element.tag;
        if (tag == GUMBO_TAG_TABLE && !m_open.empty()) {
            // Popping the inner table makes the outer one current again with its row and column
            // untouched, so text after a nested table gets the prefix of the cell around it.
            m_open.pop_back();
            changed();
        } else if (tag == GUMBO_TAG_TR) {
            changed();
        }
    }

    // Rebuilds the prefix from the innermost table. T(2,1,2)[0,1]= stands for the second table of
    // the page, inside the first outermost one, at depth 2, row 0, column 1. While a table or row
    // has opened but no cell yet, the old prefix stays: a nested table keeps that of the outer
    // cell until its own first cell.
    void changed()
    {
        if (m_open.empty()) {
            m_prefix.clear();
            return;
        }
        const TableState &t = m_open.back();
        if (t.row >= 0 && t.col >= 0)
            m_prefix = QStringLiteral("T(%1,%2,%3)[%4,%5]=")
                           .arg(t.tableNo)
                           .arg(t.outerNo)
                           .arg(t.depth)
                           .arg(t.row)
                           .arg(t.col);
    }

    // One text node gives one entry, untrimmed and possibly with line breaks inside. Pieces of
    // nothing but blanks and control characters are dropped.
    void text(const QString &piece)
    {
        if (blankOrControl(piece))
            return;
        m_lines.append(m_prefix.isEmpty() ? piece : m_prefix + piece);
    }

    bool m_tables;
    QStringList m_lines;
    QString m_prefix;
    std::vector<TableState> m_open;
    int m_tablesStarted = 0;
    int m_outerStarted = 0;
};

} // namespace

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Elements that never hold others, or that the parser closes by themselves when the next one
// starts: neither makes the tree deeper.
bool AddsNoDepth(const QByteArray &name)
{
    // The names here and in IsRawText are lower case, so the caller has to lower the tag name
    // before it asks.
    static const QSet<QByteArray> names{
        "area",   "base",     "br",    "col",   "embed", "hr",       "img",  "image", "input", "link", "meta",
        "param",  "source",   "track", "wbr",   "p",     "li",       "dt",   "dd",    "tr",    "td",   "th",
        "option", "optgroup", "thead", "tbody", "tfoot", "colgroup", "html", "head",  "body"};
    return names.contains(name);
}

// Elements whose content is text up to their own end tag.
bool IsRawText(const QByteArray &name)
{
    static const QSet<QByteArray> names{"script", "style",  "textarea", "title",
                                        "xmp",    "iframe", "noembed",  "noframes"};
    return names.contains(name);
}

// Reads a tag from just after its name as the HTML tokenizer does (a quote opens a value only after
// "="); returns the position after its ">", or -1 when the page ends inside it (such a tag is
// dropped). `selfClosing` tells whether it ends in "/>".
qsizetype TagEnd(const char *p, qsizetype n, qsizetype i, bool *selfClosing)
{
    // The states follow where in the attribute list the reader is. They matter because a ">"
    // inside a quoted value does not end the tag: in <a title="x>y"> the first ">" is read in
    // Quoted and passed over.
    enum State { BeforeName, Name, AfterName, BeforeValue, Quoted, Unquoted, AfterQuoted, Slash };
    State state = BeforeName;
    *selfClosing = false;
    char quote = 0;
    for (; i < n; ++i) {
        const char c = p[i];
        switch (state) {
        case BeforeName:
        case AfterName:
            if (IsSpace(c))
                break;
            // An "=" introduces a value only after a name; where a name should begin it becomes
            // part of that name. In <a ="x>y"> the quote therefore opens nothing, and the tag ends
            // at the first ">".
            if (c == '/')
                state = Slash;
            else if (c == '>')
                return i + 1;
            else if (c == '=' && state == AfterName)
                state = BeforeValue;
            else
                state = Name;
            break;
        case Name:
            if (IsSpace(c))
                state = AfterName;
            else if (c == '/')
                state = Slash;
            else if (c == '=')
                state = BeforeValue;
            else if (c == '>')
                return i + 1;
            break;
        case BeforeValue:
            if (IsSpace(c))
                break;
            if (c == '"' || c == '\'') {
                quote = c;
                state = Quoted;
            } else if (c == '>') {
                return i + 1;
            } else {
                state = Unquoted;
            }
            break;
        case Quoted:
            if (c == quote)
                state = AfterQuoted;
            break;
        case Unquoted:
            if (IsSpace(c))
                state = BeforeName;
            else if (c == '>')
                return i + 1;
            break;
        // A name may follow a closing quote without a blank, as in a="1"b="2". The step back lets
        // the loop read the "b" again, this time as the start of a name.
        case AfterQuoted:
            if (c == '/')
                state = Slash;
            else if (c == '>')
                return i + 1;
            else if (!IsSpace(c))
                --i; // the next attribute's name begins here
            if (c != '/')
                state = BeforeName;
            break;
        case Slash:
            if (c == '>')
                *selfClosing = true;
            return i + 1;
            --i;
            state = BeforeName;
            break;
        }
    }
    return -1;
}

// The position after the end tag that closes the raw text of `name` begun at i (the tag's name in
// any case, followed by a blank, "/" or ">"); the page's end when there is none.
qsizetype RawTextEnd(const char *p, qsizetype n, qsizetype i, const QByteArray &name)
{
    for (; i + 1 < n; ++i) {
        if (p[i] != '<' || p[i + 1] != '/')
            continue;
        const qsizetype at = i + 2;
        // The length is tested first, so the comparison cannot read past the end of the page.
        if (at + name.size() > n || qstrnicmp(p + at, name.constData(), size_t(name.size())) != 0)
            continue;
        const qsizetype after = at + name.size();
        // The name must end here, or a longer one would match: </scripts> does not close a script,
        // since an "s" follows the name.
        if (after == n || IsSpace(p[after]) || p[after] == '/' || p[after] == '>') {
            bool ignored = false;
            // An end tag may carry attributes, so its end is found like that of any tag. If the
            // page stops inside it, the raw text takes the rest of the page.
            const qsizetype end = TagEnd(p, n, after, &ignored);
            return end < 0 ? n : end;
        }
    }
    return n;
}

// The position after a comment begun at i ("<!--"): "<!-->" and "<!--->" end at once, others at the
// next "-->" or "--!>".
qsizetype CommentEnd(const QByteArray &html, qsizetype i)
{
    const qsizetype n = html.size();
    const qsizetype body = i + 4;
    if (body < n && html[body] == '>')
        return body + 1;
    // For "<!--->" at position 0 the body starts at 4; characters 4 and 5 are "-" and ">", so
    // reading goes on at 6.
    if (body + 1 < n && html[body] == '-' && html[body + 1] == '>')
        return body + 2;
    // The bound k + 2 < n keeps all three characters inside the page. A comment that is never
    // closed swallows everything up to the end.
    for (qsizetype k = body; k + 2 < n; ++k) {
        if (html[k] != '-' || html[k + 1] != '-')
            continue;
        if (html[k + 2] == '>')
            return k + 3;
        if (k + 3 < n && html[k + 2] == '!' && html[k + 3] == '>')
            return k + 4;
    }
    return n;
}

// The deepest nesting of the page's elements as the parser would build it, read the way the HTML
// tokenizer reads tags, in one pass; stops counting past `limit`. A "/>" closes an element only where
// the parser lets it: on a void element and inside SVG or MathML.
int NestingDepth(const QByteArray &html, int limit)
{
    const char *p = html.constData();
    const qsizetype n = html.size();
    std::vector<QByteArray> open;
    // Counts the open elements of each name, so that an end tag without a partner is dismissed by
    // one lookup. Searching the stack for it instead would make a page full of stray end tags cost
    // its length times its depth.
    QHash<QByteArray, int> openCount;
    int foreign = 0; // open svg and math elements
    int deepest = 0;
    qsizetype i = 0;
    const auto skipTo = [&](char c) {
        const qsizetype at = html.indexOf(c, i);
        i = at < 0 ? n : at + 1;
    };
    while (i < n) {
        // Plain text is stepped over one byte at a time, and a "<" as the very last byte counts as
        // text too.
        if (p[i] != '<' || i + 1 >= n) {
            ++i;
            continue;
        }
        const char next = p[i + 1];
        if (next == '!') {
            if (html.mid(i, 4) == "<!--") {
                i = CommentEnd(html, i);
            } else {
                i += 2;
                skipTo('>'); // a doctype or a bogus comment
            }
            continue;
        }
        if (next == '?') {
            i += 2;
            skipTo('>');
            continue;
        }
        const bool closing = next == '/';
        const qsizetype start = i + (closing ? 2 : 1);
        if (start >= n || !IsAsciiLetter(p[start])) {
            if (closing) {
                i = start;
                if (i < n && p[i] != '>')
                    skipTo('>'); // "</ x>" is a bogus comment
                else
                    ++i; // "</>" is nothing
            } else {
                ++i; // a "<" that opens no tag is text
            }
            continue;
        }
        qsizetype end = start;
        while (end < n && !IsSpace(p[end]) && p[end] != '/' && p[end] != '>')
            ++end;
        const QByteArray name = html.mid(start, end - start).toLower();
        bool selfClosing = false;
        const qsizetype after = TagEnd(p, n, end, &selfClosing);
        if (after < 0)
            break; // the page ends inside the tag: the parser drops it
        // The position moves past the tag before any of the branches below, so each continue
        // resumes with what follows it.
        i = after;
        if (closing) {
            auto found = openCount.find(name);
            if (found == openCount.end() || found.value() == 0)
                continue;
            // An end tag closes everything opened inside its element as well: with div and b open,
            // </div> takes both off. Each element is popped once at most, so the whole scan stays
            // linear.
            while (!open.empty()) {
                const QByteArray top = std::move(open.back());
                open.pop_back();
                --openCount[top];
                if (top == "svg" || top == "math")
                    --foreign;
                if (top == name)
                    break;
            }
            continue;
        }
        // Markup inside raw text is not counted. Within SVG or MathML the same names are ordinary
        // elements, which is why the foreign count has to be zero.
        if (foreign == 0 && IsRawText(name)) {
            i = RawTextEnd(p, n, i, name);
            continue;
        }
        if (foreign == 0 && name == "plaintext")
            break; // the rest of the page is text
        if (AddsNoDepth(name) || (selfClosing && (foreign > 0 || name == "svg" || name == "math")))
            continue;
        if (name == "svg" || name == "math")
            ++foreign;
        open.push_back(name);
        ++openCount[name];
        // For <div><div></div><p><span> the stack grows to 2, falls to 1, ignores the p and grows
        // to 2 again, so the result is 2.
        deepest = std::max(deepest, int(open.size()));
        // The result goes no higher than limit + 1, enough for the caller to see that the limit is
        // passed.
        if (deepest > limit)
            break;
    }
    return deepest;
}

// What the parser may spend on one page, in memory and processor time. It asks for its memory
// through these functions: past either bound the parse is abandoned at its next request, and every
// block it held is freed at once.
struct ParseBudget {
    // A header in front of each piece of memory handed to the parser, linking all of them into a
    // list. Its alignment is the strictest a plain type needs, so the address just after the
    // header suits anything the parser stores there.
    struct alignas(std::max_align_t) Block {
        Block *prev;
        Block *next;
        size_t size;
    };

    explicit ParseBudget(const THtmlLimits &limits) : limits(limits) {}
    ~ParseBudget() { FreeAll(); }

    void FreeAll()
    {
        while (blocks) {
            Block *b = blocks;
            blocks = b->next;
            std::free(b);
        }
        held = 0;
    }

    // Processor time of this thread in nanoseconds, not time on the clock: a thread kept waiting
    // by a busy machine does not use up its budget.
    static qint64 CpuNow()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    enum class Bound { None, Memory, Time };

    // Leaves the parse (nothing on the way has a destructor to run).
    [[noreturn]] void Exceed(Bound bound)
    {
        exceeded = bound;
        std::longjmp(escape, 1);
    }

    // Meaningful only after ParseWithin returned null; any bound other than Time gives the memory
    // text. Both figures are whole units rounded down: 2500000000 ns reads as 2500 ms.
    QString Refusal() const
    {
        return exceeded == Bound::Time ? QStringLiteral("The page takes more than %1 ms to be read")
                                             .arg(limits.parserCpuNanos / 1000000)
                                       : QStringLiteral("The page needs more than %1 MB to be read")
                                             .arg(limits.parserBytes / (1024 * 1024));
    }

    static void *Allocate(void *userdata, size_t size)
    {
        auto *budget = static_cast<ParseBudget *>(userdata);
        // Checked before anything is taken, so the bytes handed out never pass the bound. The
        // headers are not counted.
        if (budget->held + size > size_t(budget->limits.parserBytes))
            budget->Exceed(Bound::Memory);
        // The clock is read at each 256th request only, since asking at each small allocation
        // would slow the parse. A parse may thus run somewhat over its deadline before it is
        // stopped.
        if ((++budget->requests & 255) == 0 && CpuNow() > budget->deadline)
            budget->Exceed(Bound::Time);
        auto *b = static_cast<Block *>(std::malloc(sizeof(Block) + size));
        if (!b)
            budget->Exceed(Bound::Memory);
        b->prev = nullptr;
        b->next = budget->blocks;
        b->size = size;
        if (budget->blocks)
            budget->blocks->prev = b;
        budget->blocks = b;
        budget->held += size;
        // The parser receives the address just behind the header; Deallocate steps back by one
        // Block to find it again.
        return b + 1;
    }

    static void Deallocate(void *userdata, void *pointer)
    {
        if (!pointer)
            return;
        auto *budget = static_cast<ParseBudget *>(userdata);
        Block *b = static_cast<Block *>(pointer) - 1;
        // A block without a predecessor is the head of the list, so the head moves on to the next
        // one. Leaving a freed block linked would make FreeAll release it twice.
        if (b->prev)
            b->prev->next = b->next;
        else
            budget->blocks = b->next;
        if (b->next)
            b->next->prev = b->prev;
        budget->held -= b->size;
        std::free(b);
    }

    const THtmlLimits limits;
    Block *blocks = nullptr;
    size_t held = 0;
    unsigned requests = 0;
    qint64 deadline = 0;
    Bound exceeded = Bound::None;
    std::jmp_buf escape;
};

// The parse within the budget; null (with the budget's refusal) when it ran out. Nothing between
// here and the parser's request for memory has a destructor, so that leaving it early skips none.
GumboOutput *ParseWithin(ParseBudget &budget, const char *utf8, size_t length)
{
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = ParseBudget::Allocate;
    options.deallocator = ParseBudget::Deallocate;
    options.userdata = &budget;
    // The parser would keep every error with a copy of its open elements: on a page of deep nesting
    // that alone is the square of the page.
    options.max_errors = 0;
    // The deadline is set here and not with the budget, so only the parse itself is charged.
    budget.deadline = ParseBudget::CpuNow() + budget.limits.parserCpuNanos;
    if (setjmp(budget.escape) != 0)
        return nullptr;
    return gumbo_parse_with_options(&options, utf8, length);
}

} // namespace

QString HtmlRefusal(const QByteArray &html)
{
    // The size comes first because it costs nothing, while the nesting check reads through the
    // page.
    if (html.size() > kMaxPageBytes)
        return QStringLiteral("The page is larger than %1 bytes").arg(kMaxPageBytes);
    if (NestingDepth(html, kMaxHtmlNesting) > kMaxHtmlNesting)
        return QStringLiteral("The page nests its elements deeper than %1 levels").arg(kMaxHtmlNesting);
    return QString();
}

// Refuses or decodes, parses and collects. A refused page gives an empty list and the reason in
// refusal, which is set to an empty string on success and may be null when the caller does not
// want it.
QStringList HtmlTextLines(const QByteArray &html, const QByteArray &contentType, bool tables,
                          QString *refusal, const THtmlLimits &limits)
{
    QString why = HtmlRefusal(html);
    QStringList lines;
    if (why.isEmpty()) {
        const QByteArray utf8 = decodePage(html, contentType).toUtf8();
        // The tree lives in the memory of this budget, so the lines must be collected before it
        // goes out of scope. They are QStrings of their own and outlast it.
        ParseBudget budget(limits);
        if (GumboOutput *out = ParseWithin(budget, utf8.constData(), size_t(utf8.size())))
            lines = TextCollector(tables).run(out->document);
        else
            why = budget.Refusal();
        // The tree goes with the budget's blocks, in one sweep (the parser's own would recurse).
    }
    if (refusal)
        *refusal = why;
    return lines;
}

THttpTextReader::THttpTextReader(const TTNKINI &ini, const TProgramValues &values, QObject *parent)
    : QObject(parent), m_values(values), m_http(std::make_unique<QNetworkAccessManager>())
{
    m_http->setObjectName(QStringLiteral("HttpCli"));
    m_http->setCookieJar(new QNetworkCookieJar(m_http.get()));
    m_proxyHost = ini.ReadString(QStringLiteral("Internet"), QStringLiteral("Proxy"));
    m_proxyPort = ini.ReadInteger(QStringLiteral("Internet"), QStringLiteral("ProxyPort"), 80);
    applyProxy();
}

THttpTextReader::~THttpTextReader()
{
    Disconnect();
}

// A blank host means a direct connection, even where the application has a proxy set for all. The
// port is brought into 0 to 65535 before the cast, so 70000 becomes 65535 and does not wrap round.
void THttpTextReader::applyProxy()
{
    if (m_proxyHost.trimmed().isEmpty())
        m_http->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    else
        m_http->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, m_proxyHost.trimmed(),
                                       quint16(std::clamp(m_proxyPort, 0, 65535))));
}

void THttpTextReader::SetProxyServer(const QString &host)
{
    m_proxyHost = host;
    applyProxy();
}

// Text that is no number sets the port to 0; the earlier port is not kept.
void THttpTextReader::SetProxyPort(const QString &port)
{
    bool ok = false;
    const int v = port.trimmed().toInt(&ok);
    m_proxyPort = ok ? v : 0;
    applyProxy();
}

void THttpTextReader::Disconnect()
{
    m_http->clearConnectionCache();
}

// The replies are children of their manager and are found that way. Aborting one makes it emit
// finished, which ends the wait in Execute, and the request is then reported as an error. With the
// manager as context, the queued call is dropped if the manager is gone by then.
void THttpTextReader::Abort()
{
    // queued to the manager's thread, whose request loop runs it
    QNetworkAccessManager *http = m_http.get();
    QMetaObject::invokeMethod(
        http,
        [http] {
            for (QNetworkReply *reply : http->findChildren<QNetworkReply *>())
                reply->abort();
        },
        Qt::QueuedConnection);
}

void THttpTextReader::Get(const QString &url)
{
    Multipart = false;
    UploadFile.clear();
    Request(url, QString(), false, false);
}

void THttpTextReader::GetMarked(const QString &url)
{
    Multipart = false;
    UploadFile.clear();
    Request(url, QString(), false, true);
}

void THttpTextReader::Post(const QString &url, const QString &postData)
{
    // Without this reset, send would choose the form left over from an earlier PostFile over the
    // new data. The mark passed to Request does not alter what is sent; it is only stored.
    Multipart = false;
    UploadFile.clear();
    Request(url, postData, true, false);
}

void THttpTextReader::PostMarked(const QString &url, const QString &postData)
{
    Multipart = false;
    UploadFile.clear();
    Request(url, postData, true, true);
}

// Sends "name=value" lines and one file as a multipart form. Each line is split at its first "=":
// a=b=c gives the name a with the value b=c, and a line without "=" is a name with an empty value.
// If the file does not exist, no request is made and no callback runs.
void THttpTextReader::PostFile(const QString &url, const QStringList &fields, const QString &fileName,
                               const QString &fieldName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    Multipart = true;
    UploadFile = fileName;
    // Kept in a member because the network code reads the form while the request runs and does not
    // take ownership of it.
    m_multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const QString &line : fields) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        QHttpPart part;
        const QString name = eq < 0 ? line : line.left(eq);
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(eq < 0 ? QByteArray() : line.mid(eq + 1).toUtf8());
        m_multipart->append(part);
    }
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                           .arg(fieldName, QFileInfo(fileName).fileName()));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    filePart.setBody(f.readAll());
    m_multipart->append(filePart);
    Request(url, QString(), true, true);
}

void THttpTextReader::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    // One byte past the bound is enough for the refusal.
    Response = f.open(QIODevice::ReadOnly) ? f.read(kMaxPageBytes + 1) : QByteArray();
    // Clears what an earlier request left, so that the file is decoded by its own meta tag or by
    // the fallbacks. A file that cannot be opened counts as an empty page.
    ResponseContentType.clear();
    ParseResponse();
}

// Stores the parameters first, because Execute and send read them from the reader. OnRequestDone
// comes last, after success and failure alike.
void THttpTextReader::Request(const QString &url, const QString &postData, bool post, bool mark)
{
    URL = url;
    PostData = postData;
    IsPost = post;
    Mark = mark;
    Execute();
    if (OnRequestDone)
        OnRequestDone(this);
}

QNetworkReply *THttpTextReader::send(const QString &url)
{
    QNetworkRequest req{QUrl(url)};
    req.setRawHeader("Accept", "text/html, */*");
    req.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    // Redirects are followed, but not from https to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setTransferTimeout(kTransferTimeoutMs);
    if (!IsPost)
        return m_http->get(req);
    // Returns before a content type is set: Qt adds the multipart one itself, with the boundary
    // that separates the parts.
    if (Multipart && m_multipart)
        return m_http->post(req, m_multipart.get());
    Lines.clear();
    Lines.append(PostData);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // The excluded characters keep the form's structure and any encoding already done: "a=b
    // c&d=%20" goes out as "a=b%20c&d=%20". Encoding "%" again would turn that %20 into %2520.
    return m_http->post(req, QUrl::toPercentEncoding(PostData, "&=+%*"));
}

void THttpTextReader::Execute()
{
    LastError = 0;
    Response.clear();
    ResponseContentType.clear();
    Disconnect();
    QNetworkReply *reply = send(URL);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool tooLarge = false;
    // The total is -1 while the server has not announced a length, so the received count is tested
    // as well. The abort emits finished and so ends the loop below.
    connect(reply, &QNetworkReply::downloadProgress, &loop,
            [reply, &tooLarge](qint64 received, qint64 total) {
                if (received > kMaxPageBytes || total > kMaxPageBytes) {
                    tooLarge = true;
                    reply->abort();
                }
            });
    // Waits here while timers and network events go on being handled; user input is held back
    // until the loop ends.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Becomes 0 when no HTTP answer arrived at all, which the checks below use to tell a failed
    // connection from an answer. Everything needed is taken from the reply before it is given up
    // for deletion.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    Response = reply->readAll();
    ResponseContentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const QNetworkReply::NetworkError error = reply->error();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QString errorText = reply->errorString();
    reply->deleteLater();

    // Has to be tested first: the abort leaves a cancelled error on the reply, and the cases below
    // would report that and not the size. The part already received is thrown away.
    if (tooLarge) {
        Response.clear();
        ReportError(0, QStringLiteral("The page is larger than %1 bytes").arg(kMaxPageBytes));
        return;
    }
    if (status >= 400) {
        ReportError(status, reason.isEmpty() ? errorText : reason);
        return;
    }
    // Qt numbers ContentAccessDenied 201, so a refused connection (1) is reported as 1, while an
    // unknown protocol (301) becomes 0 and is shown without a number.
    if (error != QNetworkReply::NoError) {
        // a server that closed the connection in an orderly way after its answer is no failure
        if (error == QNetworkReply::RemoteHostClosedError && status > 0)
            return;
        // connection-level failures keep their number; anything else is code 0
        const int code = error < QNetworkReply::ContentAccessDenied ? int(error) : 0;
        ReportError(code, errorText);
        return;
    }
    ParseResponse();
}

void THttpTextReader::ParseResponse()
{
    // While the program closes, Lines stays as it was and no callback runs.
    if (m_values.ProgramClosing)
        return;
    // With ParseHtml off the list stays empty, and a handler of OnLinesReady finds the page as raw
    // bytes in Response.
    Lines.clear();
    if (ParseHtml) {
        QString refusal;
        Lines = HtmlTextLines(Response, ResponseContentType, m_tables, &refusal);
        // A refused page ends in ReportError and does not reach OnLinesReady, so a handler of that
        // never mistakes a refusal for an empty page.
        if (!refusal.isEmpty()) {
            ReportError(0, refusal);
            return;
        }
    }
    if (OnLinesReady)
        OnLinesReady(this);
}

// Stores the code before anything else, so it is already set when the handler runs. A handler that
// returns true has dealt with the error and no box appears; with no handler, or on false, the user
// gets the message. For a code below 1 the line with the number stays empty.
void THttpTextReader::ReportError(int code, const QString &message)
{
    LastError = code;
    const QString detail =
        code < 1 ? QString()
                 : TranslateText(QStringLiteral("RACBErrorCode")) + QLatin1Char(' ') + QString::number(code);
    if (OnError && OnError(this, message))
        return;
    TMessageBoxRequest box;
    box.icon = TMsgBox::Critical;
    box.text = TranslateText(QStringLiteral("Error accessing the Internet !")) + QStringLiteral("\r\n") +
               detail + QStringLiteral("\r\n") + TranslateText(QStringLiteral("Error Message:")) +
               QLatin1Char(' ') + message;
    box.buttons = TMsgBox::Ok;
    ShowMessageBox(nullptr, box);
}

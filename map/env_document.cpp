/*
 * Keeps a tree of named elements with text attributes and converts it to and from indented XML.
 * Writing walks the tree through Qt's XML writer; reading uses a small forgiving parser that takes
 * tags and attributes, drops the text between them and does not compare end tags with start tags.
 * The typed getters give the caller's fallback when an attribute is missing or does not read,
 * which lets the pen, brush and font readers keep what the object already holds. Those readers and
 * the matching element builders have to use the same attribute names.
 */
#include "map/env_document.h"

#include <QXmlStreamWriter>

// Takes the tree apart in a loop, so that a deep tree does not use up the call stack with nested
// destructor calls. Each element's children move to `pending` before it is destroyed, which leaves
// it only emptied shells to destroy.
TEnvElement::~TEnvElement()
{
    if (Children.empty())
        return;
    std::vector<TEnvElement> pending = std::move(Children);
    while (!pending.empty()) {
        TEnvElement last = std::move(pending.back());
        pending.pop_back();
        for (auto &c : last.Children)
            pending.push_back(std::move(c));
        // what is left in `last` are moved-from children without children of their own
    }
}

void TEnvElement::Set(const QString &name, const QString &value)
{
    // The name has to match exactly here, whereas Has and Get ignore case: setting "color" beside
    // an existing "Color" adds a second attribute, and Get returns the first.
    for (auto &a : Attributes)
        if (a.first == name) {
            a.second = value;
            return;
        }
    Attributes.append({name, value});
}

void TEnvElement::SetFloat(const QString &name, double value)
{
    // 17 significant digits are enough for any double to read back as the same value.
    Set(name, QString::number(value, 'g', 17));
}

bool TEnvElement::Has(const QString &name) const
{
    for (const auto &a : Attributes)
        if (a.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString TEnvElement::Get(const QString &name, const QString &fallback) const
{
    for (const auto &a : Attributes)
        if (a.first.compare(name, Qt::CaseInsensitive) == 0)
            return a.second;
    return fallback;
}

bool TEnvElement::GetBool(const QString &name, bool fallback) const
{
    // Only a capital T or F counts; any other text, "true" included, gives the fallback.
    const QString v = Get(name);
    if (v == u"T")
        return true;
    if (v == u"F")
        return false;
    return fallback;
}

qint64 TEnvElement::GetInt(const QString &name, qint64 fallback) const
{
    bool ok = false;
    // Blanks at the ends are allowed. Text that is no whole number, such as "12.5", or one too
    // large for 64 bits gives the fallback.
    const qint64 v = Get(name).trimmed().toLongLong(&ok);
    return ok ? v : fallback;
}

double TEnvElement::GetFloat(const QString &name, double fallback) const
{
    bool ok = false;
    // Reads with a decimal point whatever the system's locale: "1.5" reads, "1,5" gives the
    // fallback.
    const double v = Get(name).trimmed().toDouble(&ok);
    return ok ? v : fallback;
}

TColorValue TEnvElement::GetColor(const QString &name, TColorValue fallback) const
{
    TColorValue v = fallback;
    // `v` is used only when the conversion succeeds, so nothing a failed one may have left in it
    // gets out.
    return Has(name) && StringToColor(Get(name), v) ? v : fallback;
}

TEnvElement &TEnvElement::Add(const QString &name)
{
    // The reference points into the Children vector. A further Add to the same parent may move the
    // elements, so it must not be used after that.
    Children.emplace_back(name);
    return Children.back();
}

// Gives the first child of that name, case ignored, or null. The pointer holds only as long as
// this element's children do not change.
const TEnvElement *TEnvElement::Child(const QString &name) const
{
    for (const auto &c : Children)
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

namespace {

void writeElement(QXmlStreamWriter &w, const TEnvElement &e)
{
    w.writeStartElement(e.Name);
    // Blanks at the ends of names and values are not kept, so a value that depends on them does
    // not survive a save.
    for (const auto &a : e.Attributes)
        w.writeAttribute(a.first.trimmed(), a.second.trimmed());
    for (const auto &c : e.Children)
        writeElement(w, c);
    w.writeEndElement();
}

class TEnvParser {
public:
    explicit TEnvParser(const QString &text) : s(text) {}

    QString Error;

    bool parse(TEnvElement &root)
    {
        int items = 0;
        // The open elements, innermost last, as pointers into the tree. They stay valid because
        // children are added only to the innermost one: a vector grows only when none of its own
        // elements is on the stack.
        std::vector<TEnvElement *> stack;
        bool any = false;
        TEnvElement top;
        while (true) {
            const qsizetype lt = s.indexOf(QLatin1Char('<'), pos);
            if (lt < 0)
                break;
            pos = lt + 1;
            if (pos < s.size() && (s[pos] == u'?' || s[pos] == u'!')) {
                const qsizetype gt = s.indexOf(QLatin1Char('>'), pos);
                if (gt < 0)
                    break;
                pos = gt + 1;
                continue;
            }
            if (pos < s.size() && s[pos] == u'/') {
                const qsizetype gt = s.indexOf(QLatin1Char('>'), pos);
                if (gt < 0)
                    break;
                pos = gt + 1;
                // An end tag closes the innermost open element whatever its name; one too many is
                // ignored. Elements still open at the end of the text are accepted as they are.
                if (!stack.empty())
                    stack.pop_back();
                continue;
            }
            TEnvElement e(readName());
            // A "<" with no name behind it is passed over like text.
            if (e.Name.isEmpty())
                continue;
            // The level is tested before the element is added, so an element without content
            // counts as well. The limit also bounds the recursion of writeElement for trees that
            // were read.
            if (stack.size() >= size_t(kMaxEnvDepth)) {
                Error = QStringLiteral("elements nested deeper than %1 levels").arg(kMaxEnvDepth);
                return false;
            }
            // Elements and attributes share one count, so neither many small elements nor one with
            // a long attribute list gets past the limit.
            if (++items > kMaxEnvItems) {
                Error = QStringLiteral("more than %1 elements and attributes").arg(kMaxEnvItems);
                return false;
            }
            bool selfClosing = false;
            while (pos < s.size()) {
                skipSpace();
                if (pos >= s.size())
                    break;
                if (s[pos] == u'>') {
                    ++pos;
                    break;
                }
                // A slash marks the element as closed, but the tag still runs on to its ">".
                if (s[pos] == u'/') {
                    selfClosing = true;
                    ++pos;
                    continue;
                }
                const QString name = readName();
                // Only a stray "=" or "<" can stand here; without the step over it the loop would
                // never move on.
                if (name.isEmpty()) {
                    ++pos;
                    continue;
                }
                skipSpace();
                QString value;
                if (pos < s.size() && s[pos] == u'=') {
                    ++pos;
                    skipSpace();
                    if (pos < s.size() && (s[pos] == u'"' || s[pos] == u'\'')) {
                        const QChar quote = s[pos++];
                        qsizetype end = s.indexOf(quote, pos);
                        // A value without its closing quote takes the rest of the text. `pos` then
                        // stands one past the end, which ends the loops.
                        if (end < 0)
                            end = s.size();
                        value = unescape(s.mid(pos, end - pos));
                        pos = end + 1;
                    }
                }
                if (++items > kMaxEnvItems) {
                    Error = QStringLiteral("more than %1 elements and attributes").arg(kMaxEnvItems);
                    return false;
                }
                e.Attributes.append({name, value});
            }
            TEnvElement *added = nullptr;
            // Elements inside a second root also find the stack empty and are dropped the same
            // way, though they still count towards the limit.
            if (stack.empty()) {
                if (any)
                    continue; // a second root: nothing to hang it on
                root = std::move(e);
                added = &root;
                any = true;
            } else {
                stack.back()->Children.push_back(std::move(e));
                added = &stack.back()->Children.back();
            }
            if (!selfClosing)
                stack.push_back(added);
        }
        if (!any)
            Error = QStringLiteral("no element found");
        return any;
    }

private:
    void skipSpace()
    {
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
    }
    QString readName()
    {
        const qsizetype start = pos;
        while (pos < s.size() && !s[pos].isSpace() && s[pos] != u'>' && s[pos] != u'/' && s[pos] != u'=' &&
               s[pos] != u'<')
            ++pos;
        return s.mid(start, pos - start);
    }
    // The five entities and character references; any other "&" is the character itself.
    static QString unescape(const QString &v)
    {
        if (!v.contains(QLatin1Char('&')))
            return v;
        QString out;
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (v[i] != u'&') {
                out += v[i];
                continue;
            }
            // The name between "&" and ";" may have at most nine characters, which leaves room for
            // the longest plain reference, "#x10FFFF".
            const qsizetype semi = v.indexOf(QLatin1Char(';'), i);
            const QString entity = semi > i && semi - i <= 10 ? v.mid(i + 1, semi - i - 1) : QString();
            QString replacement;
            if (entity == u"amp")
                replacement = QStringLiteral("&");
            else if (entity == u"lt")
                replacement = QStringLiteral("<");
            else if (entity == u"gt")
                replacement = QStringLiteral(">");
            else if (entity == u"quot")
                replacement = QStringLiteral("\"");
            else if (entity == u"apos")
                replacement = QStringLiteral("'");
            else if (entity.startsWith(u'#')) {
                bool ok = false;
                const uint code =
                    entity.startsWith(u"#x") ? entity.mid(2).toUInt(&ok, 16) : entity.mid(1).toUInt(&ok);
                if (ok && code > 0 && code <= 0x10FFFF)
                    replacement = QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
            }
            // Unknown names and codes out of range leave the "&" in place, and reading goes on
            // right behind it: "AT&T;" stays whole, while "A&amp;B" becomes "A&B".
            if (replacement.isEmpty()) {
                out += v[i];
                continue;
            }
            out += replacement;
            i = semi;
        }
        return out;
    }

    const QString s;
    qsizetype pos = 0;
};

} // namespace

// Writes no XML declaration: the text starts with the root's tag, is indented by one blank per
// level and ends with a line break.
QByteArray WriteEnvDocument(const TEnvElement &root)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    writeElement(w, root);
    out.append('\n');
    // the writer starts an indented document with a line break of its own
    while (out.startsWith('\n'))
        out.remove(0, 1);
    return out;
}

bool ReadEnvDocument(const QByteArray &text, TEnvElement &root, QString *error)
{
    // The size is tested in bytes before the text is converted or parsed.
    if (text.size() > kMaxEnvFileSize) {
        if (error)
            *error = QStringLiteral("larger than %1 MB").arg(kMaxEnvFileSize >> 20);
        return false;
    }
    TEnvParser parser(QString::fromUtf8(text));
    TEnvElement read;
    if (!parser.parse(read)) {
        if (error)
            *error = parser.Error;
        return false;
    }
    // The parser fills a tree of its own, so a failed read leaves the caller's root unchanged. The
    // error text is set only on failure, and only when the caller passed a place for it.
    root = std::move(read);
    return true;
}

TEnvElement PenElement(const QString &name, const TGlobePen &pen)
{
    TEnvElement e(name);
    e.SetColor(QStringLiteral("Color"), pen.Color);
    e.SetInt(QStringLiteral("Style"), pen.Style);
    e.SetInt(QStringLiteral("Width"), pen.Width);
    // The unit is stored by name, not by number; unitOf turns it back on reading.
    e.Set(QStringLiteral("Unit"), UnitsToStr(pen.Unit));
    return e;
}

TEnvElement BrushElement(const QString &name, const TGlobeBrush &brush)
{
    TEnvElement e(name);
    e.SetColor(QStringLiteral("Color"), brush.Color);
    e.SetColor(QStringLiteral("BkColor"), brush.BkColor);
    e.SetInt(QStringLiteral("Style"), brush.Style);
    return e;
}

TEnvElement FontElement(const QString &name, const TGlobeFont &font)
{
    TEnvElement e(name);
    e.Set(QStringLiteral("Name"), font.Name);
    e.SetColor(QStringLiteral("Color"), font.Color);
    e.SetInt(QStringLiteral("Size"), font.Size);
    e.Set(QStringLiteral("Unit"), UnitsToStr(font.Unit));
    e.SetInt(QStringLiteral("Angle"), font.Angle);
    e.SetInt(QStringLiteral("Style"), font.Style);
    return e;
}

namespace {

TGlobeUnitTypes unitOf(const TEnvElement &e, TGlobeUnitTypes fallback)
{
    // An element without the attribute keeps the fallback too, without StrToUnits being asked.
    try {
        return e.Has(QStringLiteral("Unit")) ? StrToUnits(e.Get(QStringLiteral("Unit"))) : fallback;
    } catch (const std::runtime_error &) {
        // an unknown unit keeps the one the object has
        return fallback;
    }
}

} // namespace

// A null element, as Child gives for a missing one, leaves the pen unchanged, and each missing
// attribute leaves its own field alone. The pen should therefore hold its defaults before the
// call; brush and font work the same way.
void ReadPenElement(const TEnvElement *e, TGlobePen &pen)
{
    if (!e)
        return;
    pen.Color = e->GetColor(QStringLiteral("Color"), pen.Color);
    pen.Style = quint8(e->GetInt(QStringLiteral("Style"), pen.Style));
    pen.Width = qint32(e->GetInt(QStringLiteral("Width"), pen.Width));
    pen.Unit = unitOf(*e, pen.Unit);
}

void ReadBrushElement(const TEnvElement *e, TGlobeBrush &brush)
{
    if (!e)
        return;
    brush.Color = e->GetColor(QStringLiteral("Color"), brush.Color);
    brush.BkColor = e->GetColor(QStringLiteral("BkColor"), brush.BkColor);
    brush.Style = quint8(e->GetInt(QStringLiteral("Style"), brush.Style));
}

void ReadFontElement(const TEnvElement *e, TGlobeFont &font)
{
    if (!e)
        return;
    // Only a missing attribute keeps the old name; one that is present but empty sets an empty
    // name.
    font.Name = e->Get(QStringLiteral("Name"), font.Name);
    font.Color = e->GetColor(QStringLiteral("Color"), font.Color);
    font.Size = qint16(e->GetInt(QStringLiteral("Size"), font.Size));
    font.Unit = unitOf(*e, font.Unit);
    font.Angle = qint16(e->GetInt(QStringLiteral("Angle"), font.Angle));
    font.Style = quint8(e->GetInt(QStringLiteral("Style"), font.Style));
}

#include "logview/report.h"

#include "core/base/dialog_hooks.h"
#include "logview/old_report_files.h"
#include "platform/files/whole_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <cmath>
#include <optional>

namespace tnk::logview {

namespace {

std::optional<int> &ScreenPpiOverride()
{
    static std::optional<int> value;
    return value;
}

int Scaled(int value, int to, int from)
{
    return int(std::nearbyint(double(value) * to / from)); // the default rounding: halves to even
}

quint16 U16(int v)
{
    return quint16(v & 0xFFFF);
}

} // namespace

int ScreenPixelsPerInch()
{
    if (ScreenPpiOverride())
        return *ScreenPpiOverride();
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            return qRound(screen->logicalDotsPerInch());
    return 96;
}

void SetScreenPixelsPerInch(int ppi)
{
    ScreenPpiOverride() = ppi;
}

void ResetScreenPixelsPerInch()
{
    ScreenPpiOverride().reset();
}

int PartnerSlot(int slot)
{
    if (slot == 0)
        return 27;
    if (slot == 27)
        return 0;
    if (slot == 1)
        return 28;
    if (slot == 28)
        return 1;
    if ((slot >= 2 && slot <= 11) || (slot >= 17 && slot <= 26))
        return 28 - slot;
    return -1;
}

QString TspqObject::ClassName() const
{
    switch (Type) {
    case spqObjectLabel:
        return QStringLiteral("TspqLabel");
    case spqObjectMemo:
        return QStringLiteral("TspqMemo");
    case spqObjectImage:
        return QStringLiteral("TspqImage");
    case spqObjectRectangle:
    case spqObjectCircle:
    case spqObjectHorzLine:
    case spqObjectVertLine:
        return QStringLiteral("TspqShape");
    default:
        return {};
    }
}

TsrwReport::TsrwReport()
{
    PixelsPerInch = ScreenPixelsPerInch();
    LoadOldReportFile = &tnk::logview::LoadOldReportFile;
    for (int s = 0; s < kSectionCount; ++s) {
        TspqSection &sec = m_sections[size_t(s)];
        sec.SectionIndex = s;
        if (s == 0 || s == 27)
            sec.Kind = skReport;
        else if (s == 1 || s == 28)
            sec.Kind = skPage;
        else if (s >= 12 && s <= 16)
            sec.Kind = skDetail;
        else
            sec.Kind = skGroup;
        sec.End = (s == 27 || s == 28 || (s >= 17 && s <= 26)) ? seFooter : seHeader;
    }
    for (TspqFont *f : {&Page.TitleFont, &Page.HeaderFont, &Page.FooterFont, &Page.RecordFont})
        f->Height = -Scaled(10, PixelsPerInch, 72);
}

TspqSection *TsrwReport::Sections(int slot)
{
    return slot >= 0 && slot < kSectionCount ? &m_sections[size_t(slot)] : nullptr;
}

const TspqSection *TsrwReport::Sections(int slot) const
{
    return slot >= 0 && slot < kSectionCount ? &m_sections[size_t(slot)] : nullptr;
}

TspqObject *TsrwReport::Objects(int index)
{
    return index >= 0 && index < ObjectCount() ? &m_objects[size_t(index)] : nullptr;
}

const TspqObject *TsrwReport::Objects(int index) const
{
    return index >= 0 && index < ObjectCount() ? &m_objects[size_t(index)] : nullptr;
}

int TsrwReport::AddSection(TSectionKind kind, TSectionEnd end, const QString &groupField, int height)
{
    if (kind == skDetail && end == seFooter) {
        ShowErrorMessage(QStringLiteral("Error: Detail sections cannot have footers."));
        return -1;
    }
    const bool group = kind == skGroup;
    if (!group && !groupField.trimmed().isEmpty()) {
        ShowErrorMessage(
            QStringLiteral("Error: The Report, Page and Detail sections do not use the Group Field value."));
        return -1;
    }
    if (group && groupField.trimmed().isEmpty()) {
        ShowErrorMessage(QStringLiteral("Error: Group sections require a Group Field value."));
        return -1;
    }
    int low = 0, high = 0;
    switch (kind) {
    case skReport:
        low = high = end == seHeader ? 0 : 27;
        break;
    case skPage:
        low = high = end == seHeader ? 1 : 28;
        break;
    case skGroup:
        low = end == seHeader ? 2 : 17, high = end == seHeader ? 11 : 26;
        break;
    case skDetail:
        low = 12, high = 16;
        break;
    }
    auto sameField = [&](const TspqSection &s) {
        return s.GroupField.compare(groupField, Qt::CaseInsensitive) == 0;
    };

    int slot = -1;
    bool decided = false;
    if (group) {
        const int from = end == seHeader ? 17 : 2, to = end == seHeader ? 26 : 11;
        for (int s = from; s <= to; ++s) {
            const TspqSection &other = m_sections[size_t(s)];
            if (other.Active && sameField(other)) {
                const int partner = PartnerSlot(s);
                if (!m_sections[size_t(partner)].Active)
                    slot = partner;
                decided = true;
                break;
            }
        }
    }
    if (!decided) {
        const bool upward = end == seHeader;
        for (int s = upward ? low : high; upward ? s <= high : s >= low; s += upward ? 1 : -1) {
            const TspqSection &sec = m_sections[size_t(s)];
            if (sec.Active) {
                if (group && sameField(sec))
                    break;
                continue;
            }
            if (!group || !m_sections[size_t(PartnerSlot(s))].Active) {
                slot = s;
                break;
            }
        }
    }
    if (slot < 0) {
        static const char *const kinds[] = {"Report", "Page", "Group", "Detail"};
        const QString endWord = kind == skDetail
                                    ? QStringLiteral("Section")
                                    : (end == seHeader ? QStringLiteral("Header") : QStringLiteral("Footer"));
        ShowErrorMessage(
            QStringLiteral("Error: The maximum number of ") + QLatin1String(kinds[kind]) + u' ' + endWord +
            u's' +
            (group ? QStringLiteral(" for the [") + groupField + QStringLiteral("] field") : QString()) +
            QStringLiteral(" already exist. ") + QStringLiteral("\r\r") +
            QStringLiteral("This section was not added."));
        return -1;
    }
    quint16 position = U16(height);
    for (int s = slot - 1; s >= 0; --s)
        if (m_sections[size_t(s)].Active) {
            position = U16(height + m_sections[size_t(s)].Position);
            break;
        }
    TspqSection &sec = m_sections[size_t(slot)];
    sec.Position = position;
    sec.GroupField = groupField;
    sec.Active = true;
    for (int s = slot + 1; s < kSectionCount; ++s)
        if (m_sections[size_t(s)].Active)
            m_sections[size_t(s)].Position = U16(m_sections[size_t(s)].Position + height);
    return slot;
}

void TsrwReport::ClearSections(bool addDefaults)
{
    for (TspqSection &s : m_sections) {
        s.Position = 0;
        s.GroupField.clear();
        s.StartPage = s.StartNumber = false;
        s.Active = false;
    }
    if (!addDefaults)
        return;
    const int ppi = ScreenPixelsPerInch();
    AddSection(skReport, seHeader, {}, 150 * ppi / 96);
    AddSection(skPage, seHeader, {}, 100 * ppi / 96);
    AddSection(skDetail, seHeader, {}, 100 * ppi / 96);
    AddSection(skPage, seFooter, {}, 100 * ppi / 96);
    AddSection(skReport, seFooter, {}, 100 * ppi / 96);
}

int TsrwReport::AddLabel(const QString &name, const QString &caption, int width, int height, int top,
                         int left)
{
    TspqObject o;
    o.Name = name;
    o.Caption = caption;
    o.Width = width, o.Height = height, o.Top = top, o.Left = left;
    o.Font.Height = -Scaled(10, ScreenPixelsPerInch(), 72);
    m_objects.push_back(o);
    return ObjectCount() - 1;
}

int TsrwReport::AddMemo(const QString &name, const QStringList &lines, int width, int height, int top,
                        int left)
{
    const int i = AddLabel(name, {}, width, height, top, left);
    m_objects[size_t(i)].Type = spqObjectMemo;
    m_objects[size_t(i)].Memo = lines;
    return i;
}

int TsrwReport::AddShape(const QString &name, int left, TspqObjectType type, int width, int height, int top)
{
    TspqObject o;
    o.Type = type;
    o.Name = name;
    o.Width = width, o.Height = height, o.Top = top, o.Left = left;
    m_objects.push_back(o);
    return ObjectCount() - 1;
}

int TsrwReport::AddRectangle(const QString &name, int left, int width, int height, int top)
{
    return AddShape(name, left, spqObjectRectangle, width, height, top);
}

int TsrwReport::AddCircle(const QString &name, int left, int width, int height, int top)
{
    return AddShape(name, left, spqObjectCircle, width, height, top);
}

int TsrwReport::AddLine(const QString &name, int left, int width, int height, int top)
{
    return AddShape(name, left, width < height ? spqObjectVertLine : spqObjectHorzLine, width, height, top);
}

int TsrwReport::AddImage(const QString &name, const QString &fileName, int width, int height, int top,
                         int left)
{
    QString file = fileName;
    if (file.trimmed().isEmpty()) {
        file = ChooseFileName(nullptr, {}, QStringLiteral("Bitmap Images (*.BMP)|*.BMP|All Files (*.*)|*.*"),
                              false, QStringLiteral("Select Image"), QString(), QStringLiteral("BMP"));
        if (file.isEmpty() || !QFileInfo::exists(file))
            return -1;
    }
    if (file != QLatin1String("<none>") && !QFileInfo::exists(file)) {
        const QString bare = QFileInfo(file).fileName();
        if (!QFileInfo::exists(bare)) {
            ShowErrorMessage(QStringLiteral("Error: Cannot find ") + file + u'.');
            return -1;
        }
        file = bare;
    }
    TspqObject o;
    o.Type = spqObjectImage;
    o.Name = name;
    o.Width = width, o.Height = height, o.Top = top, o.Left = left;
    if (file != QLatin1String("<none>")) {
        QImage image(file);
        if (image.isNull()) {
            ShowErrorMessage(QStringLiteral("Bitmap image is not valid"));
        } else {
            QBuffer buffer(&o.Image);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "BMP");
            o.Width = image.width();
            o.Height = image.height();
            o.ImageFile = file;
        }
    }
    m_objects.push_back(o);
    return ObjectCount() - 1;
}

void TsrwReport::Clear()
{
    Page = TspqPage();
    Labels = TspqLabels();
    Query.Clear();
}

void TsrwReport::Assign(const TsrwReport &source)
{
    if (&source == this)
        return;
    Query = source.Query;
    Page = source.Page;
    Version = source.Version;
    Labels = source.Labels;
    PixelsPerInch = source.PixelsPerInch;
    HasTNKV3Dimensions = source.HasTNKV3Dimensions;
    ClearSections(false);
    for (int s = 0; s < kSectionCount; ++s) {
        const TspqSection &from = source.m_sections[size_t(s)];
        if (!from.Active)
            continue;
        TspqSection &to = m_sections[size_t(s)];
        to.Position = from.Position;
        to.GroupField = from.GroupField;
        to.StartPage = from.StartPage;
        to.StartNumber = from.StartNumber;
        to.IsPrinted = from.IsPrinted;
        to.Active = true;
    }
    ClearObjects();
    for (const TspqObject &o : source.m_objects) {
        // Rich memos and bar codes are neither drawn nor copied.
        if (o.Type == spqObjectRichMemo || o.Type == spqObjectBarcode)
            continue;
        m_objects.push_back(o);
    }
}

void TsrwReport::Rescale(int ppi)
{
    if (ppi <= 0 || PixelsPerInch <= 0 || ppi == PixelsPerInch)
        return;
    const int from = PixelsPerInch;
    for (TspqObject &o : m_objects) {
        o.Top = Scaled(o.Top, ppi, from);
        o.Left = Scaled(o.Left, ppi, from);
        o.Height = Scaled(o.Height, ppi, from);
        o.Width = Scaled(o.Width, ppi, from);
        if (o.Type == spqObjectLabel || o.Type == spqObjectMemo)
            o.Font.Height = Scaled(o.Font.Height, ppi, from);
    }
    for (TspqSection &s : m_sections)
        s.Position = Scaled(s.Position, ppi, from);
    PixelsPerInch = ppi;
}

// ---- object text ---------------------------------------------------------------------------------

namespace {

void PutFont(TObjectClause &c, const QString &prefix, const TspqFont &f)
{
    c.Set(prefix + QStringLiteral(".Charset"), TPropValue::OfIdent(QStringLiteral("DEFAULT_CHARSET")));
    c.Set(prefix + QStringLiteral(".Color"), TPropValue::OfIdent(f.Color));
    c.Set(prefix + QStringLiteral(".Height"), TPropValue::Of(f.Height));
    c.Set(prefix + QStringLiteral(".Name"), TPropValue::OfString(f.Name));
    c.Set(prefix + QStringLiteral(".Style"), TPropValue::OfSet(f.Style));
}

void PutString(TObjectClause &c, const QString &name, const QString &v)
{
    if (!v.isEmpty())
        c.Set(name, TPropValue::OfString(v));
}

void PutFloat(TObjectClause &c, const QString &name, double v)
{
    if (v != 0)
        c.Set(name, TPropValue::OfFloat(v));
}

QString ColorText(const TPropValue &v)
{
    return v.ValueKind == TPropValue::Ident ? v.Text : QString::number(v.Int);
}

// Reads the properties of one clause through a table of setters; an unknown name is a stream error.
class Props {
public:
    explicit Props(const TObjectClause &c) : m_clause(c) {}
    void Text(const char *name, QString &out)
    {
        m_handlers.emplace_back(name, [&out](const TPropValue &v) { out = v.Text; });
    }
    void Color(const char *name, QString &out)
    {
        m_handlers.emplace_back(name, [&out](const TPropValue &v) { out = ColorText(v); });
    }
    void Int(const char *name, int &out)
    {
        m_handlers.emplace_back(name, [&out](const TPropValue &v) { out = int(v.Int); });
    }
    void Real(const char *name, double &out)
    {
        m_handlers.emplace_back(name, [&out](const TPropValue &v) { out = v.ToDouble(); });
    }
    void Bool(const char *name, bool &out)
    {
        m_handlers.emplace_back(name, [&out](const TPropValue &v) { out = v.ToBool(); });
    }
    void List(const char *name, QStringList &out)
    {
        m_handlers.emplace_back(name, [&out](const TPropValue &v) { out = v.Items; });
    }
    void Bytes(const char *name, QByteArray &out)
    {
        m_handlers.emplace_back(name, [&out](const TPropValue &v) { out = v.Bytes; });
    }
    void Font(const QString &prefix, TspqFont &f) { m_fonts.emplace_back(prefix, &f); }
    void Ignore(const char *name)
    {
        m_handlers.emplace_back(name, [](const TPropValue &) {});
    }
    void Apply()
    {
        for (const auto &[name, value] : m_clause.Props) {
            bool done = false;
            for (const auto &[key, handler] : m_handlers)
                if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) {
                    handler(value);
                    done = true;
                    break;
                }
            for (auto &[prefix, font] : m_fonts) {
                if (done || !name.startsWith(prefix + u'.', Qt::CaseInsensitive))
                    continue;
                const QString sub = name.mid(prefix.size() + 1).toLower();
                done = true;
                if (sub == QLatin1String("name"))
                    font->Name = value.Text;
                else if (sub == QLatin1String("height"))
                    font->Height = int(value.Int);
                else if (sub == QLatin1String("color"))
                    font->Color = ColorText(value);
                else if (sub == QLatin1String("style"))
                    font->Style = value.Items;
                else if (sub == QLatin1String("size"))
                    font->Height = -Scaled(int(value.Int), 96, 72);
                else if (sub != QLatin1String("charset") && sub != QLatin1String("pitch"))
                    done = false;
            }
            if (!done)
                throw ObjectTextError(QStringLiteral("Error reading %1.%2: Property %2 does not exist")
                                          .arg(m_clause.ClassName, name));
        }
    }

private:
    const TObjectClause &m_clause;
    std::vector<std::pair<const char *, std::function<void(const TPropValue &)>>> m_handlers;
    std::vector<std::pair<QString, TspqFont *>> m_fonts;
};

void IgnorePlatformProps(Props &p)
{
    // The data module's model, the data set, the preview and the parameter prompt are the program's,
    // not the file's.
    p.Ignore("DataModel");
    p.Ignore("DataQuery");
    p.Ignore("Preview");
    p.Ignore("DisplayParams");
}

void PageProps(Props &p, TspqPage &page)
{
    p.Text("Page.TitleCaption", page.TitleCaption);
    p.Text("Page.HeaderCaption", page.HeaderCaption);
    p.Text("Page.FooterCaption", page.FooterCaption);
    p.Font(QStringLiteral("Page.TitleFont"), page.TitleFont);
    p.Font(QStringLiteral("Page.HeaderFont"), page.HeaderFont);
    p.Font(QStringLiteral("Page.FooterFont"), page.FooterFont);
    p.Font(QStringLiteral("Page.RecordFont"), page.RecordFont);
    p.Real("Page.MarginTop", page.MarginTop);
    p.Real("Page.MarginBottom", page.MarginBottom);
    p.Real("Page.MarginLeft", page.MarginLeft);
    p.Real("Page.MarginRight", page.MarginRight);
    p.Real("Page.PageHeight", page.PageHeight);
    p.Real("Page.PageWidth", page.PageWidth);
    p.Text("Page.PageSize", page.PageSize);
    p.Text("Page.PageOrientation", page.PageOrientation);
}

TObjectClause QueryClause(const TspqQuery &q)
{
    TObjectClause c;
    c.ClassName = QStringLiteral("TspqQuery");
    PutString(c, QStringLiteral("QueryName"), q.QueryName);
    if (!q.QueryType.isEmpty())
        c.Set(QStringLiteral("QueryType"), TPropValue::OfIdent(q.QueryType));
    if (q.IsDistinct)
        c.Set(QStringLiteral("IsDistinct"), TPropValue::OfBool(true));
    if (q.HasOwnStatement())
        c.Set(QStringLiteral("SQL.Strings"), TPropValue::OfList(q.SQL));
    for (const TspqQueryTable &t : q.Tables) {
        TObjectClause tc;
        tc.ClassName = QStringLiteral("TspqQueryTable");
        PutString(tc, QStringLiteral("TableAlias"), t.TableAlias);
        PutString(tc, QStringLiteral("TableName"), t.TableName);
        tc.Set(QStringLiteral("Left"), TPropValue::Of(t.Left));
        tc.Set(QStringLiteral("Top"), TPropValue::Of(t.Top));
        tc.Set(QStringLiteral("Height"), TPropValue::Of(t.Height));
        tc.Set(QStringLiteral("Width"), TPropValue::Of(t.Width));
        c.Children.push_back(tc);
    }
    for (const TspqJoin &j : q.Joins) {
        TObjectClause jc;
        jc.ClassName = QStringLiteral("TspqJoin");
        PutString(jc, QStringLiteral("LeftTableAlias"), j.LeftTableAlias);
        PutString(jc, QStringLiteral("RightTableAlias"), j.RightTableAlias);
        jc.Set(QStringLiteral("JoinType"), TPropValue::OfIdent(j.JoinType));
        jc.Set(QStringLiteral("Sequence"), TPropValue::Of(j.Sequence));
        for (const TspqJoinField &f : j.Fields) {
            TObjectClause fc;
            fc.ClassName = QStringLiteral("TspqJoinField");
            PutString(fc, QStringLiteral("LeftFieldAlias"), f.LeftFieldAlias);
            PutString(fc, QStringLiteral("RightFieldAlias"), f.RightFieldAlias);
            fc.Set(QStringLiteral("JoinOper"), TPropValue::OfIdent(f.JoinOper));
            jc.Children.push_back(fc);
        }
        c.Children.push_back(jc);
    }
    for (const TspqQueryValue &v : q.Values) {
        TObjectClause vc;
        vc.ClassName = QStringLiteral("TspqQueryValue");
        PutString(vc, QStringLiteral("ValueAlias"), v.ValueAlias);
        PutString(vc, QStringLiteral("TableAlias"), v.TableAlias);
        PutString(vc, QStringLiteral("Expression"), v.Expression);
        vc.Set(QStringLiteral("Show"), TPropValue::OfIdent(v.Show));
        vc.Set(QStringLiteral("Sort"), TPropValue::OfIdent(v.Sort));
        PutString(vc, QStringLiteral("Format"), v.Format);
        if (!v.DataType.isEmpty())
            vc.Set(QStringLiteral("DataType"), TPropValue::OfIdent(v.DataType));
        vc.Set(QStringLiteral("Width"), TPropValue::Of(v.Width));
        if (!v.Alignment.isEmpty())
            vc.Set(QStringLiteral("Alignment"), TPropValue::OfIdent(v.Alignment));
        vc.Set(QStringLiteral("Position"), TPropValue::Of(v.Position));
        for (const TspqQueryFilter &f : v.Filters) {
            TObjectClause fc;
            fc.ClassName = QStringLiteral("TspqQueryFilter");
            fc.Set(QStringLiteral("Position"), TPropValue::Of(f.Position));
            fc.Set(QStringLiteral("Operator"), TPropValue::OfIdent(f.Operator));
            PutString(fc, QStringLiteral("Filter"), f.Filter);
            vc.Children.push_back(fc);
        }
        c.Children.push_back(vc);
    }
    return c;
}

void CheckClass(const TObjectClause &c, const char *name)
{
    if (c.ClassName.compare(QLatin1String(name), Qt::CaseInsensitive) != 0)
        throw ObjectTextError(QStringLiteral("Error: Class %1 not found").arg(c.ClassName));
}

TspqQuery QueryFrom(const TObjectClause &c)
{
    TspqQuery q;
    Props p(c);
    p.Text("QueryName", q.QueryName);
    p.Text("QueryType", q.QueryType);
    p.Bool("IsDistinct", q.IsDistinct);
    p.List("SQL.Strings", q.SQL);
    p.Apply();
    for (const TObjectClause &child : c.Children) {
        if (child.ClassName.compare(QLatin1String("TspqQueryTable"), Qt::CaseInsensitive) == 0) {
            TspqQueryTable t;
            Props tp(child);
            tp.Text("TableAlias", t.TableAlias);
            tp.Text("TableName", t.TableName);
            tp.Int("Left", t.Left);
            tp.Int("Top", t.Top);
            tp.Int("Height", t.Height);
            tp.Int("Width", t.Width);
            tp.Apply();
            q.Tables.push_back(t);
        } else if (child.ClassName.compare(QLatin1String("TspqJoin"), Qt::CaseInsensitive) == 0) {
            TspqJoin j;
            Props jp(child);
            jp.Text("LeftTableAlias", j.LeftTableAlias);
            jp.Text("RightTableAlias", j.RightTableAlias);
            jp.Text("JoinType", j.JoinType);
            jp.Int("Sequence", j.Sequence);
            jp.Apply();
            for (const TObjectClause &fc : child.Children) {
                CheckClass(fc, "TspqJoinField");
                TspqJoinField f;
                Props fp(fc);
                fp.Text("LeftFieldAlias", f.LeftFieldAlias);
                fp.Text("RightFieldAlias", f.RightFieldAlias);
                fp.Text("JoinOper", f.JoinOper);
                fp.Apply();
                j.Fields.push_back(f);
            }
            q.Joins.push_back(j);
        } else if (child.ClassName.compare(QLatin1String("TspqQueryValue"), Qt::CaseInsensitive) == 0) {
            TspqQueryValue v;
            Props vp(child);
            vp.Text("ValueAlias", v.ValueAlias);
            vp.Text("TableAlias", v.TableAlias);
            vp.Text("Expression", v.Expression);
            vp.Text("Show", v.Show);
            vp.Text("Sort", v.Sort);
            vp.Text("Format", v.Format);
            vp.Text("DataType", v.DataType);
            vp.Int("Width", v.Width);
            vp.Text("Alignment", v.Alignment);
            vp.Int("Position", v.Position);
            vp.Apply();
            for (const TObjectClause &fc : child.Children) {
                CheckClass(fc, "TspqQueryFilter");
                TspqQueryFilter f;
                Props fp(fc);
                fp.Int("Position", f.Position);
                fp.Text("Operator", f.Operator);
                fp.Text("Filter", f.Filter);
                fp.Apply();
                v.Filters.push_back(f);
            }
            q.Values.push_back(v);
        } else {
            throw ObjectTextError(QStringLiteral("Error: Class %1 not found").arg(child.ClassName));
        }
    }
    return q;
}

} // namespace

TObjectClause TsrwReport::ToObjectText() const
{
    TObjectClause c;
    c.Name = Name;
    c.ClassName = Kind == 1 ? QStringLiteral("TsrwReport") : QStringLiteral("TspqPowerQuery");
    // The platform streams its links to the program's model and data set; saving drops them.
    c.Set(QStringLiteral("DataModel"), TPropValue::OfIdent(QStringLiteral("dbformP.TNKDataModel")));
    c.Set(QStringLiteral("DisplayParams"), TPropValue::OfBool(false));
    PutString(c, QStringLiteral("Page.TitleCaption"), Page.TitleCaption);
    PutFont(c, QStringLiteral("Page.TitleFont"), Page.TitleFont);
    PutString(c, QStringLiteral("Page.HeaderCaption"), Page.HeaderCaption);
    PutFont(c, QStringLiteral("Page.HeaderFont"), Page.HeaderFont);
    PutString(c, QStringLiteral("Page.FooterCaption"), Page.FooterCaption);
    PutFont(c, QStringLiteral("Page.FooterFont"), Page.FooterFont);
    PutFont(c, QStringLiteral("Page.RecordFont"), Page.RecordFont);
    PutFloat(c, QStringLiteral("Page.MarginTop"), Page.MarginTop);
    PutFloat(c, QStringLiteral("Page.MarginBottom"), Page.MarginBottom);
    PutFloat(c, QStringLiteral("Page.MarginLeft"), Page.MarginLeft);
    PutFloat(c, QStringLiteral("Page.MarginRight"), Page.MarginRight);
    PutFloat(c, QStringLiteral("Page.PageHeight"), Page.PageHeight);
    PutFloat(c, QStringLiteral("Page.PageWidth"), Page.PageWidth);
    if (Page.PageSize != QLatin1String("spqPageLetter"))
        c.Set(QStringLiteral("Page.PageSize"), TPropValue::OfIdent(Page.PageSize));
    if (Page.PageOrientation != QLatin1String("spqPagePortrait"))
        c.Set(QStringLiteral("Page.PageOrientation"), TPropValue::OfIdent(Page.PageOrientation));
    PutString(c, QStringLiteral("Version"), Version);
    if (Kind == 1) {
        if (Labels.Active)
            c.Set(QStringLiteral("Labels.Active"), TPropValue::OfBool(true));
        if (Labels.NumberAcross)
            c.Set(QStringLiteral("Labels.NumberAcross"), TPropValue::Of(Labels.NumberAcross));
        if (Labels.NumberDown)
            c.Set(QStringLiteral("Labels.NumberDown"), TPropValue::Of(Labels.NumberDown));
        PutFloat(c, QStringLiteral("Labels.GutterAcross"), Labels.GutterAcross);
        PutFloat(c, QStringLiteral("Labels.GutterDown"), Labels.GutterDown);
        PutFloat(c, QStringLiteral("Labels.LabelHeight"), Labels.LabelHeight);
        PutFloat(c, QStringLiteral("Labels.LabelWidth"), Labels.LabelWidth);
        if (HasTNKV3Dimensions)
            c.Set(QStringLiteral("HasTNKV3Dimensions"), TPropValue::OfBool(true));
        c.Set(QStringLiteral("PixelsPerInch"), TPropValue::Of(PixelsPerInch));
    }
    c.Children.push_back(QueryClause(Query));
    if (Kind != 1)
        return c;
    for (const TspqSection &s : m_sections) {
        if (!s.Active)
            continue;
        TObjectClause sc;
        sc.ClassName = QStringLiteral("TspqSection");
        sc.Set(QStringLiteral("Position"), TPropValue::Of(s.Position));
        sc.Set(QStringLiteral("SectionIndex"), TPropValue::Of(s.SectionIndex));
        PutString(sc, QStringLiteral("GroupField"), s.GroupField);
        sc.Set(QStringLiteral("StartPage"), TPropValue::OfBool(s.StartPage));
        sc.Set(QStringLiteral("StartNumber"), TPropValue::OfBool(s.StartNumber));
        if (!s.IsPrinted)
            sc.Set(QStringLiteral("IsPrinted"), TPropValue::OfBool(false));
        c.Children.push_back(sc);
    }
    for (const TspqObject &o : m_objects) {
        if (o.ClassName().isEmpty())
            continue;
        TObjectClause oc;
        oc.ClassName = o.ClassName();
        PutString(oc, QStringLiteral("Name"), o.Name);
        oc.Set(QStringLiteral("Top"), TPropValue::Of(o.Top));
        oc.Set(QStringLiteral("Left"), TPropValue::Of(o.Left));
        oc.Set(QStringLiteral("Height"), TPropValue::Of(o.Height));
        oc.Set(QStringLiteral("Width"), TPropValue::Of(o.Width));
        if (o.Type == spqObjectLabel || o.Type == spqObjectMemo) {
            oc.Set(QStringLiteral("Alignment"), TPropValue::OfIdent(o.Alignment));
            PutString(oc, QStringLiteral("Caption"), o.Caption);
            oc.Set(QStringLiteral("Color"), TPropValue::OfIdent(o.Color));
            PutFont(oc, QStringLiteral("Font"), o.Font);
            if (o.Type == spqObjectMemo)
                oc.Set(QStringLiteral("Memo.Strings"), TPropValue::OfList(o.Memo));
        } else if (o.Type == spqObjectImage) {
            oc.Set(QStringLiteral("Image.Data"), TPropValue::OfBytes(o.Image));
            if (o.Transparent)
                oc.Set(QStringLiteral("Transparent"), TPropValue::OfBool(true));
        } else {
            oc.Set(QStringLiteral("Pen.Color"), TPropValue::OfIdent(o.PenColor));
            oc.Set(QStringLiteral("Pen.Style"), TPropValue::OfIdent(o.PenStyle));
            oc.Set(QStringLiteral("Pen.Width"), TPropValue::Of(o.PenWidth));
            oc.Set(QStringLiteral("Brush.Color"), TPropValue::OfIdent(o.BrushColor));
            oc.Set(QStringLiteral("Brush.Style"), TPropValue::OfIdent(o.BrushStyle));
            oc.Set(QStringLiteral("ObjectType"),
                   TPropValue::OfIdent(QStringList{"spqObjectLabel", "spqObjectMemo", "spqObjectRichMemo",
                                                   "spqObjectRectangle", "spqObjectCircle",
                                                   "spqObjectHorzLine", "spqObjectVertLine", "spqObjectImage",
                                                   "spqObjectBarcode"}[o.Type]));
        }
        c.Children.push_back(oc);
    }
    return c;
}

void TsrwReport::FromObjectText(const TObjectClause &clause)
{
    const bool report = clause.ClassName.compare(QLatin1String("TsrwReport"), Qt::CaseInsensitive) == 0;
    if (!report && clause.ClassName.compare(QLatin1String("TspqPowerQuery"), Qt::CaseInsensitive) != 0)
        throw ObjectTextError(QStringLiteral("Error: Class %1 not found").arg(clause.ClassName));
    Props p(clause);
    IgnorePlatformProps(p);
    PageProps(p, Page);
    p.Text("Version", Version);
    p.Bool("Labels.Active", Labels.Active);
    p.Int("Labels.NumberAcross", Labels.NumberAcross);
    p.Int("Labels.NumberDown", Labels.NumberDown);
    p.Real("Labels.GutterAcross", Labels.GutterAcross);
    p.Real("Labels.GutterDown", Labels.GutterDown);
    p.Real("Labels.LabelHeight", Labels.LabelHeight);
    p.Real("Labels.LabelWidth", Labels.LabelWidth);
    p.Bool("HasTNKV3Dimensions", HasTNKV3Dimensions);
    int ppi = ScreenPixelsPerInch();
    p.Int("PixelsPerInch", ppi);
    p.Apply();
    if (!clause.Name.isEmpty())
        Name = clause.Name;
    PixelsPerInch = ppi > 0 ? ppi : ScreenPixelsPerInch();
    for (const TObjectClause &child : clause.Children) {
        const QString &cls = child.ClassName;
        if (cls.compare(QLatin1String("TspqQuery"), Qt::CaseInsensitive) == 0) {
            Query = QueryFrom(child);
        } else if (report && cls.compare(QLatin1String("TspqSection"), Qt::CaseInsensitive) == 0) {
            TspqSection s;
            Props sp(child);
            sp.Int("Position", s.Position);
            sp.Int("SectionIndex", s.SectionIndex);
            sp.Text("GroupField", s.GroupField);
            sp.Bool("StartPage", s.StartPage);
            sp.Bool("StartNumber", s.StartNumber);
            sp.Bool("IsPrinted", s.IsPrinted);
            sp.Apply();
            TspqSection *slot = Sections(s.SectionIndex);
            if (!slot)
                throw ObjectTextError(
                    QStringLiteral("Error: Section index %1 out of range").arg(s.SectionIndex));
            s.Kind = slot->Kind;
            s.End = slot->End;
            s.Active = true;
            *slot = s;
        } else if (report && (cls.compare(QLatin1String("TspqLabel"), Qt::CaseInsensitive) == 0 ||
                              cls.compare(QLatin1String("TspqMemo"), Qt::CaseInsensitive) == 0 ||
                              cls.compare(QLatin1String("TspqShape"), Qt::CaseInsensitive) == 0 ||
                              cls.compare(QLatin1String("TspqImage"), Qt::CaseInsensitive) == 0)) {
            TspqObject o;
            const QString lower = cls.toLower();
            o.Type = lower == QLatin1String("tspqlabel")   ? spqObjectLabel
                     : lower == QLatin1String("tspqmemo")  ? spqObjectMemo
                     : lower == QLatin1String("tspqimage") ? spqObjectImage
                                                           : spqObjectRectangle;
            QString objectType;
            Props op(child);
            op.Text("Name", o.Name);
            op.Int("Top", o.Top);
            op.Int("Left", o.Left);
            op.Int("Height", o.Height);
            op.Int("Width", o.Width);
            op.Text("Alignment", o.Alignment);
            op.Text("Caption", o.Caption);
            op.Color("Color", o.Color);
            op.Font(QStringLiteral("Font"), o.Font);
            op.List("Memo.Strings", o.Memo);
            op.List("Memo", o.Memo);
            op.Color("Pen.Color", o.PenColor);
            op.Text("Pen.Style", o.PenStyle);
            op.Int("Pen.Width", o.PenWidth);
            op.Color("Brush.Color", o.BrushColor);
            op.Text("Brush.Style", o.BrushStyle);
            op.Text("ObjectType", objectType);
            op.Bytes("Image.Data", o.Image);
            op.Bool("Transparent", o.Transparent);
            op.Apply();
            if (!objectType.isEmpty()) {
                static const QStringList types{"spqObjectLabel",     "spqObjectMemo",   "spqObjectRichMemo",
                                               "spqObjectRectangle", "spqObjectCircle", "spqObjectHorzLine",
                                               "spqObjectVertLine",  "spqObjectImage",  "spqObjectBarcode"};
                const int t = int(types.indexOf(objectType));
                if (t < 0)
                    throw ObjectTextError(QStringLiteral("Error: Invalid property value %1").arg(objectType));
                o.Type = TspqObjectType(t);
            }
            m_objects.push_back(o);
        } else {
            throw ObjectTextError(QStringLiteral("Error: Class %1 not found").arg(cls));
        }
    }
    // Read: bring the pixel values to this screen.
    Rescale(ScreenPixelsPerInch());
}

QStringList TsrwReport::SaveToLines() const
{
    QStringList out;
    bool beforeQuery = true;
    static const char *const sizes[] = {"Page.MarginBottom",   "Page.MarginLeft",   "Page.MarginRight",
                                        "Page.MarginTop",      "Page.PageHeight",   "Page.PageWidth",
                                        "Labels.GutterAcross", "Labels.GutterDown", "Labels.LabelHeight",
                                        "Labels.LabelWidth"};
    for (QString line : WriteObjectText(ToObjectText())) {
        if (line.contains(QLatin1String("object TspqQuery")))
            beforeQuery = false;
        if (line.contains(QLatin1String("DataModel")) || line.contains(QLatin1String("DataQuery")) ||
            line.contains(QLatin1String("Font.Charset")) || line.contains(QLatin1String("Preview = ")) ||
            line.contains(QLatin1String("DisplayParams = ")))
            continue;
        if (beforeQuery) {
            const QString name = line.trimmed().section(u' ', 0, 0);
            for (const char *size : sizes)
                if (name == QLatin1String(size) && !line.mid(line.indexOf(u'=')).contains(u'.')) {
                    line += QStringLiteral(".0");
                    break;
                }
        }
        out << line;
    }
    return out;
}

bool TsrwReport::SaveToFile(const QString &fileName)
{
    QString name = fileName;
    if (!QFileInfo(name).fileName().contains(u'.'))
        name += Kind == 1 ? QStringLiteral(".srw") : QStringLiteral(".spq");
    Lines = SaveToLines();
    QString error;
    if (!tnk::files::WriteFileWhole(
            name, EncodeAnsi(Lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")), &error)) {
        ShowInfoMessage(name + QStringLiteral(": ") + error);
        return false;
    }
    FileName = name;
    return true;
}

bool TsrwReport::LoadFromFile(const QString &fileName)
{
    if (fileName.trimmed().isEmpty())
        return false;
    if (!QFileInfo::exists(fileName)) {
        ShowErrorMessage(QStringLiteral("Error: The ") + fileName + QStringLiteral(" file does not exist"));
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // The system's reason alone ("is a directory") does not say which file it meant.
        ShowInfoMessage(fileName + QStringLiteral(": ") + file.errorString());
        return false;
    }
    QString text = DecodeAnsi(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Lines = text.isEmpty() ? QStringList() : text.split(u'\n');
    if (!Lines.isEmpty() && Lines.last().isEmpty() && text.endsWith(u'\n'))
        Lines.removeLast();
    return LoadFromLines(fileName);
}

bool TsrwReport::LoadFromLines(const QString &fileName)
{
    HasTNKV3Dimensions = false;
    Query.Clear();
    ClearSections(false);
    ClearObjects();
    if (Lines.isEmpty())
        return false;
    if (Lines.first().isEmpty()) {
        ShowErrorMessage(QStringLiteral("Error: The first line of the report is blank"));
        return false;
    }
    const QString &first = Lines.first();
    bool ok = false;
    if (!first.contains(QLatin1String("TsrwReport")) && !first.contains(QLatin1String("TspqPowerQuery"))) {
        ok = LoadOldReportFile ? LoadOldReportFile(*this, fileName) : false;
        if (OnAfterReportLoaded)
            OnAfterReportLoaded(*this);
        return ok;
    }
    try {
        TsrwReport read;
        read.Kind = first.contains(QLatin1String("TsrwReport")) ? 1 : 0;
        read.FromObjectText(ParseObjectText(Lines.join(u'\n')));
        const TspqPage page = read.Page;
        Assign(read);
        if (read.Kind == 0) {
            // A query file read as a report: its query and page, no sections or objects.
            Page = page;
        }
        ok = true;
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    if (OnAfterReportLoaded)
        OnAfterReportLoaded(*this);
    return ok;
}

} // namespace tnk::logview

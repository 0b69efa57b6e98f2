/*
 * Reads label captions as fields, totals or plain text, and edits a report's layout by seeing its
 * active sections as stacked bands. The report stores absolute page positions, so an edit that
 * shifts bands follows one path: Capture turns positions into band heights and object offsets, the
 * edit changes those, and Apply writes absolute positions back from the top margin down. Capture
 * has to run before the report is touched, because it decides by position which band an object
 * belongs to. Nothing is cached between calls; the report itself is the only state, and object
 * indexes are positions in its list.
 */
#include "logview/report_layout.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tnk::logview {

namespace {

// The anchors make the whole caption count: "[CALL]" is a field, while "Call: [CALL]" stays a
// label. The static compiles the pattern once for all calls.
const QRegularExpression &FieldPattern()
{
    static const QRegularExpression field(QStringLiteral("^\\[([^\\[\\]]+)\\]$"));
    return field;
}

// Blanks are allowed around the brackets and case is ignored, so "@sum( [QSO] )" matches with
// "sum" and "QSO" captured.
const QRegularExpression &TotalPattern()
{
    static const QRegularExpression total(
        QStringLiteral("^@(SUM|COUNT|MIN|MAX|AVG)\\s*\\(\\s*\\[([^\\[\\]]+)\\]\\s*\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    return total;
}

// Scales a size given for 96 pixels per inch to the screen. Multiplying first keeps the precision
// of the integer division, which then drops the fraction: 18 at 120 pixels per inch is 2160 / 96,
// giving 22.
int Px(int pixelsAt96)
{
    return pixelsAt96 * ScreenPixelsPerInch() / 96;
}

} // namespace

// The kind isn't stored in the report but read from the object's type and, for labels, from the
// caption. Changing a caption can therefore change the kind. Object types without a case here keep
// the default, Other.
TLayoutItem DescribeItem(const TspqObject &object)
{
    TLayoutItem item;
    switch (object.Type) {
    case spqObjectLabel:
        if (const QRegularExpressionMatch m = FieldPattern().match(object.Caption.trimmed()); m.hasMatch()) {
            item.Kind = TLayoutItemKind::Field;
            item.Field = m.captured(1).trimmed();
        } else if (const QRegularExpressionMatch t = TotalPattern().match(object.Caption.trimmed());
                   t.hasMatch()) {
            item.Kind = TLayoutItemKind::Total;
            // Upper case brings "sum" and "Sum" to the spelling TotalFunctions uses.
            item.Function = t.captured(1).toUpper();
            item.Field = t.captured(2).trimmed();
        } else {
            item.Kind = TLayoutItemKind::Label;
        }
        break;
    case spqObjectMemo:
        item.Kind = TLayoutItemKind::Label;
        break;
    case spqObjectHorzLine:
    case spqObjectVertLine:
        item.Kind = TLayoutItemKind::Line;
        break;
    default:
        break;
    }
    return item;
}

// Writes what FieldPattern reads back. The name must hold no square brackets, or DescribeItem
// would take the result for a label.
QString FieldCaption(const QString &field)
{
    return u'[' + field + u']';
}

// The counterpart of TotalPattern: "sum" and "QSO" give "@SUM([QSO])". The function has to be one
// the pattern knows to be read back as a total.
QString TotalCaption(const QString &function, const QString &field)
{
    return u'@' + function.toUpper() + QStringLiteral("([") + field + QStringLiteral("])");
}

// Keep this list and the alternatives in TotalPattern the same; a function named only here would
// give captions that DescribeItem sees as labels.
const QStringList &TotalFunctions()
{
    static const QStringList functions = {"COUNT", "SUM", "MIN", "MAX", "AVG"};
    return functions;
}

// The slot numbers run in page order: 2 to 11 are group headers, 12 to 16 details and 17 to 26
// group footers. The tests rely on being made in rising order, since each gives only the upper end
// of its range.
QString SectionName(int slot)
{
    if (slot == 0)
        return QStringLiteral("Report Header");
    if (slot == 1)
        return QStringLiteral("Page Header");
    if (slot <= 11)
        return QStringLiteral("Group Header");
    if (slot <= 16)
        return QStringLiteral("Detail");
    if (slot <= 26)
        return QStringLiteral("Group Footer");
    return slot == 27 ? QStringLiteral("Report Footer") : QStringLiteral("Page Footer");
}

// ---- bands -----------------------------------------------------------------------------------------

int TReportLayoutEditor::TopMargin() const
{
    // As the run places the first band.
    return int(std::nearbyint(m_report.Page.MarginTop * ScreenPixelsPerInch()));
}

// A section stores only its bottom edge, so a height is the distance from the active section
// before it. With a top margin of 48 and positions 148 and 198 the heights are 100 and 50, and an
// object at 150 with height 18 gets offset 2 in the second band. Objects that cross an edge or lie
// in the margin get into no band.
TReportLayoutEditor::Bands_ TReportLayoutEditor::Capture() const
{
    Bands_ bands;
    // Keeps an object to one band. One of height 0 lying right on an edge would otherwise fit both
    // the band above and the one below.
    std::vector<bool> taken(size_t(m_report.ObjectCount()), false);
    int top = TopMargin();
    for (int slot = 0; slot < m_report.SectionCount(); ++slot) {
        const TspqSection &sec = *m_report.Sections(slot);
        if (!sec.Active)
            continue;
        Band &band = bands[slot];
        band.Height = sec.Position - top;
        // The run's rule: the first band an object lies wholly inside holds it.
        for (int i = 0; i < m_report.ObjectCount(); ++i) {
            const TspqObject &o = *m_report.Objects(i);
            if (!taken[size_t(i)] && o.Top >= top && o.Top + o.Height <= sec.Position) {
                taken[size_t(i)] = true;
                band.Objects.emplace_back(i, o.Top - top);
            }
        }
        top = sec.Position;
    }
    return bands;
}

// The inverse of Capture. The map is ordered by slot, which is also the order down the page, so
// each band starts where the last one ended. Objects that are in no band keep their place. The
// indexes must still be those of the capture, so deletions come after this call.
void TReportLayoutEditor::Apply(const Bands_ &bands)
{
    int top = TopMargin();
    for (const auto &[slot, band] : bands) {
        TspqSection &sec = *m_report.Sections(slot);
        sec.Active = true;
        sec.Position = top + band.Height;
        for (const auto &[index, offset] : band.Objects)
            m_report.Objects(index)->Top = top + offset;
        top = sec.Position;
    }
}

// Only ever grows the band: an object of height 18 at offset 10 raises a height of 20 to 28 and
// leaves a height of 40 alone.
void TReportLayoutEditor::Fit(Band &band, const TspqObject &object, int offset)
{
    band.Height = std::max(band.Height, offset + object.Height);
}

std::vector<TLayoutBand> TReportLayoutEditor::Bands() const
{
    std::vector<TLayoutBand> out;
    int top = TopMargin();
    for (const auto &[slot, band] : Capture()) {
        TLayoutBand b;
        b.Slot = slot;
        b.Top = top;
        b.Height = band.Height;
        for (const auto &[index, offset] : band.Objects)
            b.Objects.push_back(index);
        out.push_back(b);
        top += band.Height;
    }
    return out;
}

// Captures the whole layout for each call, so a caller asking about many objects does better with
// one call of Bands.
int TReportLayoutEditor::SlotOfObject(int index) const
{
    for (const auto &[slot, band] : Capture())
        for (const auto &[i, offset] : band.Objects)
            if (i == index)
                return slot;
    return -1;
}

int TReportLayoutEditor::ItemOffset(int index) const
{
    for (const auto &[slot, band] : Capture())
        for (const auto &[i, offset] : band.Objects)
            if (i == index)
                return offset;
    // Reached for an object outside the bands, and also for an index the report doesn't know,
    // which gives 0.
    const TspqObject *o = m_report.Objects(index);
    return o ? o->Top : 0;
}

// Names differing only in case count as one and the first spelling stays, which agrees with Value
// finding the first match regardless of case.
QStringList TReportLayoutEditor::FieldNames() const
{
    QStringList names;
    for (const TspqQueryValue &v : m_report.Query.Values)
        if (!v.Hidden() && !v.ValueAlias.isEmpty() && !names.contains(v.ValueAlias, Qt::CaseInsensitive))
            names << v.ValueAlias;
    return names;
}

bool TReportLayoutEditor::AddDefaultItems()
{
    const QStringList fields = FieldNames();
    // Slot 12 is the first detail section; without it the fields have no band to go to.
    if (m_report.ObjectCount() > 0 || fields.isEmpty() || !m_report.Sections(12)->Active)
        return false;
    // AddItem puts each new item right of those in its band. Heading and field are asked for in
    // the same size, so both rows advance in step and the columns line up.
    for (const QString &field : fields) {
        if (m_report.Sections(1)->Active)
            AddItem(1, TLayoutItemKind::Label, field, {}, field);
        AddItem(12, TLayoutItemKind::Field, field);
    }
    return true;
}

// ---- sections --------------------------------------------------------------------------------------

int TReportLayoutEditor::AddSection(TSectionKind kind, TSectionEnd end, const QString &groupField, int height)
{
    // Taken before the model activates the section; afterwards the new section would be measured
    // as a band too and could claim objects of its neighbours.
    Bands_ bands = Capture();
    const int slot = m_report.AddSection(kind, end, groupField, height);
    if (slot < 0)
        return -1;
    // The map puts the new band in its place by slot, and Apply then moves the bands below it down
    // by its height.
    bands[slot].Height = height;
    Apply(bands);
    return slot;
}

// Only the given slot is cleared; the partner of a group section stays active. Returns false for a
// section that isn't active.
bool TReportLayoutEditor::RemoveSection(int slot)
{
    Bands_ bands = Capture();
    const auto it = bands.find(slot);
    if (it == bands.end())
        return false;
    std::vector<int> gone;
    for (const auto &[index, offset] : it->second.Objects)
        gone.push_back(index);
    bands.erase(it);
    TspqSection &sec = *m_report.Sections(slot);
    sec.Active = false;
    sec.Position = 0;
    sec.GroupField.clear();
    sec.StartPage = sec.StartNumber = false;
    sec.IsPrinted = true;
    // Has to come before the deletions, as the remaining bands still name objects by their present
    // indexes.
    Apply(bands);
    // Sorts downwards, so that deleting one object doesn't shift the indexes still waiting: with 3
    // and 7, object 7 goes first.
    std::sort(gone.rbegin(), gone.rend());
    for (int index : gone)
        m_report.DeleteObject(index);
    return true;
}

// Starts from the height asked for and lets each object raise it. Asking for 10 with an object of
// height 18 at offset 2 gives 20. The result 0 means an inactive slot or an empty band set to 0.
int TReportLayoutEditor::SetSectionHeight(int slot, int height)
{
    Bands_ bands = Capture();
    const auto it = bands.find(slot);
    if (it == bands.end())
        return 0;
    Band &band = it->second;
    band.Height = std::max(0, height);
    for (const auto &[index, offset] : band.Objects)
        Fit(band, *m_report.Objects(index), offset);
    Apply(bands);
    return band.Height;
}

// Steps count active headers, not slots: with headers in 2, 4 and 5, moving 4 by -1 exchanges it
// with 2. Afterwards the group is found in the other slot, so a caller holding the old number must
// look it up again.
bool TReportLayoutEditor::MoveGroup(int headerSlot, int step)
{
    std::vector<int> headers;
    for (int s = 2; s <= 11; ++s)
        if (m_report.Sections(s)->Active)
            headers.push_back(s);
    const auto at = std::find(headers.begin(), headers.end(), headerSlot);
    if (at == headers.end())
        return false;
    const qsizetype other = (at - headers.begin()) + step;
    if (other < 0 || other >= qsizetype(headers.size()))
        return false;
    Bands_ bands = Capture();
    // Each pair of slots changes what it holds: the section's settings and the band with its objects.
    auto exchange = [&](int a, int b) {
        TspqSection &sa = *m_report.Sections(a), &sb = *m_report.Sections(b);
        std::swap(sa.GroupField, sb.GroupField);
        std::swap(sa.StartPage, sb.StartPage);
        std::swap(sa.StartNumber, sb.StartNumber);
        std::swap(sa.IsPrinted, sb.IsPrinted);
        // Active is exchanged as well, because one group may have a footer and the other none; the
        // footer then moves to the other slot.
        std::swap(sa.Active, sb.Active);
        const bool hasA = bands.count(a) > 0, hasB = bands.count(b) > 0;
        // Both bands are copied before either is erased, and a side that had none must leave no
        // entry behind, since Apply activates every slot in the map.
        Band ba = hasA ? bands[a] : Band(), bb = hasB ? bands[b] : Band();
        bands.erase(a);
        bands.erase(b);
        if (hasA)
            bands[b] = ba;
        if (hasB)
            bands[a] = bb;
        for (TspqSection *s : {&sa, &sb})
            if (!s->Active)
                s->Position = 0;
    };
    const int b = headers[size_t(other)];
    exchange(headerSlot, b);
    exchange(PartnerSlot(headerSlot), PartnerSlot(b));
    Apply(bands);
    return true;
}

// Changes no position, so no capture is needed. Slots that aren't group sections are ignored, and
// an inactive partner keeps its old field.
void TReportLayoutEditor::SetGroupField(int slot, const QString &field)
{
    TspqSection *sec = m_report.Sections(slot);
    if (!sec || sec->Kind != skGroup)
        return;
    sec->GroupField = field;
    TspqSection *partner = m_report.Sections(PartnerSlot(slot));
    if (partner->Active)
        partner->GroupField = field;
}

// ---- printed items ---------------------------------------------------------------------------------

int TReportLayoutEditor::AddItem(int slot, TLayoutItemKind kind, const QString &field,
                                 const QString &function, const QString &text)
{
    Bands_ bands = Capture();
    const auto it = bands.find(slot);
    if (it == bands.end())
        return -1;
    Band &band = it->second;
    // New items start at the left margin or 8 scaled pixels past the rightmost item. Lines don't
    // count, as one across the page would push every later item beyond its end.
    int left = int(std::nearbyint(m_report.Page.MarginLeft * ScreenPixelsPerInch()));
    for (const auto &[index, offset] : band.Objects) {
        const TspqObject &o = *m_report.Objects(index);
        if (DescribeItem(o).Kind != TLayoutItemKind::Line)
            left = std::max(left, o.Left + o.Width + Px(8));
    }
    const QString number = QString::number(m_report.ObjectCount() + 1);
    int index = -1;
    switch (kind) {
    case TLayoutItemKind::Field:
        index = m_report.AddLabel(QStringLiteral("Field") + number, FieldCaption(field), Px(100), Px(18), 0,
                                  left);
        break;
    case TLayoutItemKind::Total:
        index =
            m_report.AddLabel(QStringLiteral("Total") + number,
                              TotalCaption(function.isEmpty() ? QStringLiteral("COUNT") : function, field),
                              Px(100), Px(18), 0, left);
        break;
    case TLayoutItemKind::Label:
        index = m_report.AddLabel(QStringLiteral("Label") + number, text.isEmpty() ? field : text, Px(100),
                                  Px(18), 0, left);
        break;
    case TLayoutItemKind::Line:
        index = m_report.AddLine(QStringLiteral("Line") + number,
                                 int(std::nearbyint(m_report.Page.MarginLeft * ScreenPixelsPerInch())),
                                 Px(600), 1, 0);
        break;
    case TLayoutItemKind::Other:
        // Nothing has been added or moved at this point.
        return -1;
    }
    // The object was created with top 0; its real place comes from this offset when Apply runs.
    const int offset = kind == TLayoutItemKind::Line ? 1 : Px(2);
    band.Objects.emplace_back(index, offset);
    Fit(band, *m_report.Objects(index), offset);
    Apply(bands);
    return index;
}

// The band keeps its height and the other items their places, but indexes held by a caller must be
// read anew.
void TReportLayoutEditor::RemoveItem(int index)
{
    m_report.DeleteObject(index);
}

bool TReportLayoutEditor::MoveItem(int index, int slot)
{
    Bands_ bands = Capture();
    const auto target = bands.find(slot);
    TspqObject *o = m_report.Objects(index);
    if (target == bands.end() || !o)
        return false;
    // Stays 0 for an object that was in no band, which then goes to the top of the target.
    int offset = 0;
    for (auto &[s, band] : bands)
        for (auto at = band.Objects.begin(); at != band.Objects.end(); ++at)
            if (at->first == index) {
                offset = at->second;
                band.Objects.erase(at);
                // The erase has made the iterator invalid, so the inner loop must end here. The
                // band left behind keeps its height.
                break;
            }
    target->second.Objects.emplace_back(index, offset);
    Fit(target->second, *o, offset);
    Apply(bands);
    return true;
}

void TReportLayoutEditor::SetItemBox(int index, int offset, int left, int width, int height)
{
    TspqObject *o = m_report.Objects(index);
    if (!o)
        return;
    // Captured before the box changes: an item made taller than its band would no longer be found
    // in it.
    Bands_ bands = Capture();
    o->Left = left;
    o->Width = std::max(0, width);
    o->Height = std::max(0, height);
    // A square box counts as horizontal.
    if (o->Type == spqObjectHorzLine || o->Type == spqObjectVertLine)
        o->Type = o->Width < o->Height ? spqObjectVertLine : spqObjectHorzLine;
    for (auto &[slot, band] : bands)
        for (auto &[i, at] : band.Objects)
            if (i == index) {
                at = std::max(0, offset);
                Fit(band, *o, at);
                Apply(bands);
                return;
            }
    o->Top = offset; // outside every band the offset is the page's
}

void TReportLayoutEditor::SetTopMargin(double inches)
{
    // The heights must be measured against the old margin. Going from 48 to 96 pixels moves a
    // first band ending at 148 to 196, its height still 100.
    const Bands_ bands = Capture();
    m_report.Page.MarginTop = std::max(0.0, inches);
    Apply(bands);
}

// Shifts every object, in a band or not, by the difference of the rounded margins: from 0.25 to
// 0.5 inch at 96 pixels per inch that is 48 - 24 = 24. The old margin has to be read before it is
// overwritten.
void TReportLayoutEditor::SetLeftMargin(double inches)
{
    const auto px = [](double in) { return int(std::nearbyint(in * ScreenPixelsPerInch())); };
    const int shift = px(std::max(0.0, inches)) - px(m_report.Page.MarginLeft);
    m_report.Page.MarginLeft = std::max(0.0, inches);
    for (int i = 0; i < m_report.ObjectCount(); ++i)
        m_report.Objects(i)->Left += shift;
}

// Points into the report's own list, so callers change the report through it. Hidden values are
// never found; null means no shown value has that heading.
TspqQueryValue *TReportLayoutEditor::Value(const QString &field) const
{
    for (TspqQueryValue &v : m_report.Query.Values)
        if (!v.Hidden() && v.ValueAlias.compare(field, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

// An unknown field and a value without a format both give an empty string.
QString TReportLayoutEditor::FieldFormat(const QString &field) const
{
    const TspqQueryValue *v = Value(field);
    return v ? v->Format : QString();
}

// The format belongs to the query value, not to one item. An unknown field is ignored.
void TReportLayoutEditor::SetFieldFormat(const QString &field, const QString &format)
{
    if (TspqQueryValue *v = Value(field))
        v->Format = format;
}

} // namespace tnk::logview

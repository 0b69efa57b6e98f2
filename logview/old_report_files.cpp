/*
 * Loads old report files: the first two lines decide whether the report goes to ConvertBlockFile
 * or to the section converter here. The latter walks the sections in a fixed order and gives their
 * lines to SectionReader, which splits them into fields and writes those into the report. Settings
 * come first, since later lines need the resolution and top margin, and tables precede the filters
 * that refer to them. Both formats share the strict number parsers, the tables from file codes to
 * names and the functions that build the query. A ConvertError ends the conversion with a message.
 */
#include "logview/old_report_files.h"

#include "core/base/dialog_hooks.h"
#include "logview/old_report_common.h"
#include "logview/query_model.h"

#include <algorithm>
#include <cmath>

namespace tnk::logview {

namespace oldfmt {

// Spaces around the number are allowed, and "$1F" gives 31. Empty text and values that don't fit
// an int throw as well, so callers for which blank is legal have to test for it first.
int StrictInt(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    int value = t.startsWith(u'$') ? t.mid(1).toInt(&ok, 16) : t.toInt(&ok, 10);
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// "1,5" gives 1.5. Text with both separators, such as "1.234,5", ends up with two points and
// throws.
double StrictFloat(const QString &text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

// The trip through float keeps its rounding: 0.1 comes out as about 0.1000000015.
double Inches(const QString &text)
{
    return double(float(StrictFloat(text)));
}

// The division drops the fraction: 100 at 96 ppi becomes 125 at 120 ppi, and 5 becomes 6, not
// 6.25.
int ToResolution(int value, int to, int from)
{
    // Comes before the zero test, so equal resolutions need no division and return the value
    // untouched.
    if (from == to)
        return value;
    if (from == 0)
        throw ConvertError(QStringLiteral("Error: The file gives no resolution for its positions"));
    // The product is formed in 64 bits because value times resolution can exceed an int.
    return int(qint64(value) * to / from);
}

// 10 points at 96 ppi are 13.33 pixels, so the result is -13; a positive size gives a negative
// height.
int FontHeight(int points)
{
    const double pixels = std::nearbyint(double(points) * ScreenPixelsPerInch() / 72);
    // Clamped while still a double, since converting one outside the int range is undefined.
    return -int(std::clamp(pixels, -32767.0, 32767.0)); // a file's nonsense size stays a number
}

QStringList FontStyleFlags(bool bold, bool italic, bool underline, bool strikeOut)
{
    QStringList style;
    if (bold)
        style << QStringLiteral("fsBold");
    if (italic)
        style << QStringLiteral("fsItalic");
    if (underline)
        style << QStringLiteral("fsUnderline");
    if (strikeOut)
        style << QStringLiteral("fsStrikeOut");
    return style;
}

// A name is passed on as written and tested just for letters and digits, not against a list of
// colours. A number comes out in decimal, so "$FF" gives "255".
QString ColorValue(const QString &text)
{
    const QString t = text.trimmed();
    // A bare "cl" is too short to be a name and fails as a number below.
    if (t.size() > 2 && t.startsWith(QLatin1String("cl"), Qt::CaseInsensitive)) {
        for (QChar c : t)
            if (!c.isLetterOrNumber())
                throw ConvertError(QStringLiteral("'%1' is not a valid colour").arg(text));
        return t;
    }
    return QString::number(StrictInt(t));
}

} // namespace oldfmt

using namespace oldfmt;

namespace {

// Turns a file's code into a name. A code outside the array, negative ones included, gives an
// empty string, which callers can test to keep a default, fall back or throw.
template <size_t N> QString NameAt(const std::array<const char *, N> &names, int index)
{
    return index >= 0 && size_t(index) < N ? QLatin1String(names[size_t(index)]) : QString();
}

} // namespace

// The position in the array is the code in the file, here and in the name tables below, so entries
// can't be reordered. Code 1 gives spqFilterBetween.
QString FilterOperatorName(int index)
{
    static constexpr std::array<const char *, 11> names{
        "spqFilterEqual",      "spqFilterBetween", "spqFilterGT",       "spqFilterGE",
        "spqFilterLT",         "spqFilterLE",      "spqFilterLike",     "spqFilterNotEqual",
        "spqFilterNotBetween", "spqFilterNotLike", "spqFilterSubSelect"};
    return NameAt(names, index);
}

// Entry 0 doubles as a default: the block reader uses it for unknown codes and the section reader
// for the word Equals.
QString JoinOperatorName(int index)
{
    static constexpr std::array<const char *, 6> names{"spqJoinEqual", "spqJoinGT", "spqJoinGE",
                                                       "spqJoinLT",    "spqJoinLE", "spqJoinNotEqual"};
    return NameAt(names, index);
}

// Both readers store the result untested, so a code past 37 leaves the data type empty.
QString FieldTypeName(int index)
{
    static constexpr std::array<const char *, 38> names{
        "ftUnknown",    "ftString",     "ftSmallint", "ftInteger",     "ftWord",      "ftBoolean",
        "ftFloat",      "ftCurrency",   "ftBCD",      "ftDate",        "ftTime",      "ftDateTime",
        "ftBytes",      "ftVarBytes",   "ftAutoInc",  "ftBlob",        "ftMemo",      "ftGraphic",
        "ftFmtMemo",    "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor",    "ftFixedChar",
        "ftWideString", "ftLargeint",   "ftADT",      "ftArray",       "ftReference", "ftDataSet",
        "ftOraBlob",    "ftOraClob",    "ftVariant",  "ftInterface",   "ftIDispatch", "ftGuid",
        "ftTimeStamp",  "ftFMTBcd"};
    return NameAt(names, index);
}

// Right comes before centre in the file's numbering: 1 is right and 2 is centre.
QString AlignmentName(int index)
{
    static constexpr std::array<const char *, 3> names{"taLeftJustify", "taRightJustify", "taCenter"};
    return NameAt(names, index);
}

// Both readers leave the page size alone when the name comes back empty.
QString PageSizeName(int index)
{
    static constexpr std::array<const char *, 8> names{"spqPageCustom",  "spqPageLetter", "spqPageLegal",
                                                       "spqPageTabloid", "spqPageA3",     "spqPageA4",
                                                       "spqPageA5",      "spqPageMini"};
    return NameAt(names, index);
}

// 0 gives psSolid, so a caller that reads an absent code as 0 has to check for presence first.
QString PenStyleName(int index)
{
    static constexpr std::array<const char *, 7> names{"psSolid",      "psDash",  "psDot",        "psDashDot",
                                                       "psDashDotDot", "psClear", "psInsideFrame"};
    return NameAt(names, index);
}

QString BrushStyleName(int index)
{
    static constexpr std::array<const char *, 8> names{"bsSolid",    "bsClear",     "bsHorizontal",
                                                       "bsVertical", "bsFDiagonal", "bsBDiagonal",
                                                       "bsCross",    "bsDiagCross"};
    return NameAt(names, index);
}

// Sets both outputs whatever the code. 0 to 3 are the headers of report, page, group and detail,
// while the footers run group, report, page as 4, 5 and 6. Detail has no footer code, and a code
// outside the table is taken as a report header.
void SectionKindFromCode(int code, TSectionKind &kind, TSectionEnd &end)
{
    struct KindEnd {
        TSectionKind kind;
        TSectionEnd end;
    };
    static constexpr std::array<KindEnd, 7> kinds{{{skReport, seHeader},
                                                   {skPage, seHeader},
                                                   {skGroup, seHeader},
                                                   {skDetail, seHeader},
                                                   {skGroup, seFooter},
                                                   {skReport, seFooter},
                                                   {skPage, seFooter}}};
    const KindEnd ke =
        code >= 0 && code < int(kinds.size()) ? kinds[size_t(code)] : KindEnd{skReport, seHeader};
    kind = ke.kind;
    end = ke.end;
}

// Reads one criteria row: an unused first field, the operator code, then up to five values.
// "x|1|10|20|" has operator 1, spqFilterBetween, and gives the filter "10 And 20". Blank text
// changes nothing.
void SetValueFilter(TspqQueryValue &value, int row, const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    // Every field of the text ends with "|"; what follows the last one is no field.
    QStringList fields = text.split(u'|');
    // split gives at least one part, so there is something to remove. A text too short to hold an
    // operator leaves an empty string for StrictInt, which throws.
    fields.removeLast();
    const QString op = FilterOperatorName(StrictInt(fields.value(1)));
    if (op.isEmpty())
        throw ConvertError(QStringLiteral("Error: Unknown filter operator in \"%1\"").arg(text));
    QStringList values;
    // Blank fields are skipped, so the two ends of a range need not stand in adjacent fields.
    for (int i = 2; i <= 6 && i < fields.size(); ++i)
        if (!fields[i].trimmed().isEmpty())
            values << fields[i];
    // Today's criteria hold one value, or a range as "low And high".
    const bool range = op == QLatin1String("spqFilterBetween") || op == QLatin1String("spqFilterNotBetween");
    // A range with a single value gives that value alone. Other operators keep several values with
    // "|" between them, as in "A|B".
    QString filter =
        range && values.size() >= 2 ? values[0] + QStringLiteral(" And ") + values[1] : values.join(u'|');
    // The file's wildcards become the SQL one: "AB*" turns into "AB%". The replacement covers the
    // first & and the first *.
    if (op == QLatin1String("spqFilterLike")) {
        if (const qsizetype amp = filter.indexOf(u'&'); amp >= 0)
            filter[amp] = u'%';
        if (const qsizetype star = filter.indexOf(u'*'); star >= 0)
            filter[star] = u'%';
    }
    // A row holds one filter, so a second call for the same row replaces the operator and text of
    // the first.
    for (TspqQueryFilter &f : value.Filters)
        if (f.Position == row) {
            f.Operator = op;
            f.Filter = filter;
            return;
        }
    value.Filters.push_back({row, op, filter});
}

// The data model is asked first, with the name as written; the cuts below are for tables it
// doesn't know. "Qso.db" gives "Qso" and "dbo.Log" gives "Log".
QString ResolveOldTableName(const QString &name)
{
    if (const TModelTable *table = TNKDataModel().FindTable(name))
        return table->Alias;
    // The search runs on an upper-case copy, so the part of the name that is returned keeps its
    // case.
    const QString upper = name.toUpper();
    if (const qsizetype db = upper.indexOf(QLatin1String(".DB")); db >= 0)
        return name.left(db);
    if (const qsizetype dbo = upper.indexOf(QLatin1String("DBO.")); dbo >= 0)
        return name.mid(dbo + 4);
    return name;
}

// Both readers pass filter expressions and join fields through here, so the two sides of a join
// agree on the new name. Other text comes back unchanged, spaces included.
QString RenameOldQsoNumber(const QString &field)
{
    return field.trimmed().compare(QLatin1String("QSONR"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("L_QSONR")
               : field;
}

// Returns the new table's index, or -1 when the name is blank or the alias is taken, ignoring
// case. Aliases added here thus stay unique, and AddQueryValue relies on that to find one table
// per alias.
int AddQueryTable(TspqQuery &query, const QString &tableName, const QString &alias)
{
    const QString name = tableName.trimmed();
    // Without an alias the table name serves as one, so later lines can refer to the table by its
    // name.
    const QString as = alias.trimmed().isEmpty() ? name : alias.trimmed();
    if (name.isEmpty())
        return -1;
    for (const TspqQueryTable &t : query.Tables)
        if (t.TableAlias.compare(as, Qt::CaseInsensitive) == 0)
            return -1;
    query.Tables.push_back({as, name, 0, 0, 0, 0});
    return int(query.Tables.size()) - 1;
}

// Returns the new value's index, or -1 if its table has not been added, the expression is blank,
// or the model knows the table but not the field.
int AddQueryValue(TspqQuery &query, const QString &tableAlias, const QString &expression,
                  const QString &valueAlias)
{
    const TspqQueryTable *table = nullptr;
    for (const TspqQueryTable &t : query.Tables)
        if (t.TableAlias.compare(tableAlias.trimmed(), Qt::CaseInsensitive) == 0)
            table = &t;
    if (!table || expression.trimmed().isEmpty())
        return -1;
    // The field check applies to tables of the data model; for another table the expression is
    // taken as it is. One starting with "$" passes unchecked as well.
    if (const TModelTable *model = TNKDataModel().FindTable(table->TableName)) {
        bool known = expression.startsWith(u'$');
        for (const TModelField &f : model->Fields)
            known = known || f.Alias.compare(expression, Qt::CaseInsensitive) == 0 ||
                    f.Expression.compare(expression, Qt::CaseInsensitive) == 0;
        if (!known)
            return -1;
    }
    TspqQueryValue value;
    value.TableAlias = table->TableAlias;
    value.Expression = expression;
    value.ValueAlias = valueAlias.isEmpty() ? expression : valueAlias;
    // The number of values so far becomes the position, so values are numbered from 0 in the order
    // they are added.
    value.Position = int(query.Values.size());
    query.Values.push_back(value);
    return int(query.Values.size()) - 1;
}

// Direction counts: a join from A to B is not found when asked for B to A.
int FindQueryJoin(const TspqQuery &query, const QString &leftAlias, const QString &rightAlias)
{
    for (size_t i = 0; i < query.Joins.size(); ++i)
        if (query.Joins[i].LeftTableAlias.compare(leftAlias, Qt::CaseInsensitive) == 0 &&
            query.Joins[i].RightTableAlias.compare(rightAlias, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Adds without looking for a duplicate, so callers have to ask FindQueryJoin first. Whether the
// aliases belong to tables of the query is not checked.
int AddQueryJoin(TspqQuery &query, const QString &leftAlias, const QString &joinType,
                 const QString &rightAlias)
{
    TspqJoin join;
    join.LeftTableAlias = leftAlias;
    join.RightTableAlias = rightAlias;
    join.JoinType = joinType;
    join.Sequence = int(query.Joins.size());
    query.Joins.push_back(join);
    return int(query.Joins.size()) - 1;
}

void AddQueryJoinField(TspqJoin &join, const QString &leftField, const QString &joinOper,
                       const QString &rightField)
{
    // The braces hold both fields first and the operator last, unlike the parameter list. All
    // three are strings, so a swap would compile.
    join.Fields.push_back({leftField, rightField, joinOper});
}

// Compares with both the expression and the alias of the model's fields and returns the alias, so
// a name that is already an alias comes back in the model's spelling. An unknown table or field
// gives the text back unchanged.
QString ModelFieldAlias(const QString &table, const QString &field)
{
    if (const TModelTable *model = TNKDataModel().FindTable(table))
        for (const TModelField &f : model->Fields)
            if (f.Expression.compare(field, Qt::CaseInsensitive) == 0 ||
                f.Alias.compare(field, Qt::CaseInsensitive) == 0)
                return f.Alias;
    return field;
}

// A report without lines has an empty first line, so it goes to ConvertSectionFile, which rejects
// it.
bool LoadOldReportFile(TsrwReport &report, const QString &fileName)
{
    const QString first = report.Lines.value(0);
    bool block = false;
    for (const char *word : TOldReportHeaders::Words) {
        const QString w = QLatin1String(word);
        block = block || first == w || first == u'<' + w + u'>';
    }
    // The format word alone isn't enough: if the second line differs, the file is tried as section
    // format.
    block = block && report.Lines.value(1) == QLatin1String(TOldReportHeaders::BlockFileSecondLine);
    const bool ok = block ? ConvertBlockFile(report) : ConvertSectionFile(report, fileName);
    // Set on failure too, so it doesn't tell whether the conversion worked.
    report.HasTNKV3Dimensions = true;
    return ok;
}

// ---- section format ------------------------------------------------------------------------------

namespace {

// Every field of a line ends with its separator; a field without one reads as empty.
class Fields {
public:
    // "a~b~" splits into a, b and an empty part, and the empty one goes. Text after the last
    // separator would be lost by the same step, which is why Table adds a separator to lines that
    // lack one.
    Fields(const QString &line, QChar separator) : m_parts(line.split(separator)) { m_parts.removeLast(); }
    // Fields numbered from 1.
    QString operator[](int n) const { return m_parts.value(n - 1); }
    int Count() const { return int(m_parts.size()); }

private:
    QStringList m_parts;
};

// The order is that of the sections in the file, and the values index kSectionHeaders, so both
// have to change together. sCount is the number of sections, not a section.
enum Section { sSettings, sTables, sFilters, sLinks, sSections, sLayout, sCount };
constexpr std::array<const char *, sCount> kSectionHeaders{"[SETTINGS]", "[TABLES]",   "[FILTERS]",
                                                           "[LINKS]",    "[SECTIONS]", "[LAYOUT]"};

// One instance reads a whole file, since the resolution and the first-section flag carry over
// between lines. The version stays text and is compared as such, "2.1" coming before "2.5".
class SectionReader {
public:
    SectionReader(TsrwReport &report, const QString &version) : r(report), m_version(version) {}

    void Read(Section section, const QString &line)
    {
        switch (section) {
        case sSettings:
            Setting(line);
            break;
        case sTables:
            Table(line);
            break;
        case sFilters:
            Filter(line);
            break;
        case sLinks:
            Link(line);
            break;
        case sSections:
            SectionLine(line);
            break;
        case sLayout:
            Layout(line);
            break;
        case sCount:
            break;
        }
    }

private:
    int Screen() const { return ScreenPixelsPerInch(); }
    // A blank position throws in StrictInt instead of reading as 0.
    int Scale(const QString &text) const { return ToResolution(StrictInt(text), Screen(), m_fileResolution); }

    // Version 1.0 has size, name and style parted by backslashes and leaves the caption alone;
    // later ones have "caption|size|name|style". "Log|12|Arial|2" gives the caption Log and 12
    // point bold Arial. The body font passes a null caption, and its first field is then ignored.
    void Font(const QString &value, QString *caption, TspqFont &font) const
    {
        QString size, name, rest;
        if (m_version == QLatin1String("1.0")) {
            const QStringList parts = value.split(u'\\');
            size = parts.value(0), name = parts.value(1);
            // Takes everything from the third part on, so a further separator stays in rest, which
            // then matches no style.
            rest = parts.size() > 2 ? value.section(u'\\', 2) : QString();
        } else {
            const QStringList parts = value.split(u'|');
            if (caption)
                *caption = parts.value(0);
            size = parts.value(1), name = parts.value(2);
            rest = parts.size() > 3 ? value.section(u'|', 3) : QString();
        }
        // A blank size means 10 points, and a blank name means Arial. A size that is there but is
        // no number throws.
        font.Height = FontHeight(size.trimmed().isEmpty() ? 10 : StrictInt(size));
        font.Name = name.isEmpty() ? QStringLiteral("Arial") : name;
        // A style comes as a number or as words. Anything else gives a regular font, and underline
        // and strikeout have no code.
        const bool bold = rest == QLatin1String("2") || rest == QLatin1String("BOLD");
        const bool italic = rest == QLatin1String("3") || rest == QLatin1String("ITALICS");
        const bool both = rest == QLatin1String("4") || rest == QLatin1String("BOLD ITALICS");
        font.Style = FontStyleFlags(bold || both, italic || both, false, false);
    }

    // A setting missing from the file leaves the report's own default, and an unknown name is
    // ignored. Names such as FontTitle are accepted in version 1.0 alone.
    void Setting(const QString &line)
    {
        // Split at the first '=', so a title may contain others.
        const qsizetype eq = line.indexOf(u'=');
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        TspqPage &p = r.Page;
        TspqLabels &l = r.Labels;
        const bool v1 = m_version == QLatin1String("1.0");
        if (name == QLatin1String("PixelsPerInch"))
            m_fileResolution = StrictInt(value);
        else if (name == QLatin1String("Distinct"))
            r.Query.IsDistinct = value == QLatin1String("Y");
        else if (name == QLatin1String("Title") || (v1 && name == QLatin1String("FontTitle")))
            Font(value, &p.TitleCaption, p.TitleFont);
        else if (name == QLatin1String("SubTitle") || (v1 && name == QLatin1String("FontSubTitle")))
            Font(value, &p.HeaderCaption, p.HeaderFont);
        else if (name == QLatin1String("Footer") || (v1 && name == QLatin1String("FontFooter")))
            Font(value, &p.FooterCaption, p.FooterFont);
        else if (name == QLatin1String("BodyFont") || (v1 && name == QLatin1String("FontBody")))
            Font(value, nullptr, p.RecordFont);
        else if (name == QLatin1String("PageType")) {
            // The value has to be a number, but one outside the table keeps the present page size.
            if (const QString size = PageSizeName(StrictInt(value)); !size.isEmpty())
                p.PageSize = size;
        } else if (name == QLatin1String("PageHeight"))
            p.PageHeight = Inches(value);
        else if (name == QLatin1String("PageWidth"))
            p.PageWidth = Inches(value);
        else if (name == QLatin1String("PageOrient")) {
            // P and L stand for 0 and 1; other text has to be a number, and blank throws.
            const int o = value == QLatin1String("P")   ? 0
                          : value == QLatin1String("L") ? 1
                                                        : StrictInt(value);
            p.PageOrientation =
                o == 1 ? QStringLiteral("spqPageLandscape") : QStringLiteral("spqPagePortrait");
        } else if (name == QLatin1String("PageTop"))
            p.MarginTop = Inches(value);
        else if (name == QLatin1String("PageBottom"))
            p.MarginBottom = Inches(value);
        else if (name == QLatin1String("PageLeft"))
            p.MarginLeft = Inches(value);
        else if (name == QLatin1String("PageRight"))
            p.MarginRight = Inches(value);
        else if (name == QLatin1String("LabelsActive"))
            l.Active = StrictInt(value) != 0;
        else if (name == QLatin1String("LabelsAcross"))
            l.NumberAcross = StrictInt(value) & 0xFF;
        else if (name == QLatin1String("LabelsDown"))
            l.NumberDown = StrictInt(value) & 0xFF;
        else if (name == QLatin1String("LabelsGapHorz"))
            l.GutterAcross = Inches(value);
        else if (name == QLatin1String("LabelsGapVert"))
            l.GutterDown = Inches(value);
        else if (name == QLatin1String("LabelsHeight"))
            l.LabelHeight = Inches(value);
        else if (name == QLatin1String("LabelsWidth"))
            l.LabelWidth = Inches(value);
    }

    void Table(QString line)
    {
        // Before 2.5 the line has no closing separator, and Fields would drop its last field:
        // "C:\LOG\QSO.DB~Q" would lose the alias Q.
        if (m_version < QLatin1String("2.5"))
            line += u'~';
        const Fields f(line, u'~');
        QString table = f[1];
        // A name with a drive, as in "C:\LOG\QSO.DB", is cut to what follows the last backslash.
        // Otherwise the first character is dropped, then anything up to the next colon:
        // ":LOG:QSO.DB" gives QSO.DB.
        if (table.mid(1, 2) == QLatin1String(":\\"))
            table = table.section(u'\\', -1);
        else {
            table = table.mid(1);
            if (const qsizetype colon = table.indexOf(u':'); colon >= 0)
                table = table.mid(colon + 1);
        }
        const int index = AddQueryTable(r.Query, ResolveOldTableName(table), f[2]);
        if (index < 0)
            return;
        // Up to 2.1 no position is read, and the table keeps the zeros from AddQueryTable. Going
        // on would make StrictInt throw on fields that aren't there.
        if (m_version <= QLatin1String("2.1"))
            return;
        TspqQueryTable &t = r.Query.Tables[size_t(index)];
        t.Top = StrictInt(f[3]), t.Left = StrictInt(f[4]);
        t.Height = StrictInt(f[5]), t.Width = StrictInt(f[6]);
    }

    // Field 1 is the alias, 2 the table, 3 the expression, 4 and 5 show and sort. A line that
    // AddQueryValue refuses is skipped before its numbers are parsed, so a malformed one there
    // raises no error.
    void Filter(const QString &line)
    {
        const Fields f(line, u'~');
        const int index = AddQueryValue(r.Query, f[2], RenameOldQsoNumber(f[3]), f[1]);
        if (index < 0)
            return;
        TspqQueryValue &v = r.Query.Values[size_t(index)];
        static const std::array<std::pair<const char *, const char *>, 9> shows{
            {{"Group", "spqShowGroup"},
             {"Hide", "spqHide"},
             {"Sum", "spqShowSum"},
             {"Count", "spqShowCount"},
             {"Average", "spqShowAverage"},
             {"Min", "spqShowMin"},
             {"Max", "spqShowMax"},
             {"First", "spqShowFirst"},
             {"Last", "spqShowLast"}}};
        // Stays for words not in the table, a blank one included.
        v.Show = QStringLiteral("spqShow");
        for (const auto &[word, show] : shows)
            if (f[4] == QLatin1String(word))
                v.Show = QLatin1String(show);
        QString sort = f[5];
        // The order is in the first three characters, so "A-Z Group" sorts like "A-Z".
        if (sort.contains(QLatin1String("Group")))
            sort = sort.left(3);
        v.Sort = sort == QLatin1String("A-Z") || sort == QLatin1String("1-9")
                     ? QStringLiteral("spqSortAscending")
                 : sort == QLatin1String("Z-A") || sort == QLatin1String("9-1")
                     ? QStringLiteral("spqSortDescending")
                     : QStringLiteral("spqSortNone");
        // A word in the data-type field (wider than a type number) pushes every later field on by one.
        const int shift = f[13].size() > 2 ? 1 : 0;
        // With "12" in field 13, shift is 0, the width is field 14 and the filters are 15 to 19.
        // With a word such as "Text" there, the type is field 14, the width 15 and the filters 16
        // to 20.
        v.DataType = FieldTypeName(StrictInt(f[13 + shift]));
        v.Width = StrictInt(f[14 + shift]);
        // These fields have "|" separators of their own, which the split on "~" leaves whole for
        // SetValueFilter.
        for (int row = 1; row <= 5; ++row)
            SetValueFilter(v, row, f[14 + shift + row]);
        const QString align = f[20 + shift];
        v.Alignment = align == QLatin1String("Right")    ? QStringLiteral("taRightJustify")
                      : align == QLatin1String("Center") ? QStringLiteral("taCenter")
                                                         : QStringLiteral("taLeftJustify");
        v.Format = f[22 + shift].trimmed().left(50);
    }

    // "LOG.QSONR~Equals~QSL.QSONR~PU~" gives a left join from LOG to QSL with L_QSONR on both
    // sides. A further line for the same two tables adds a field pair, and its join type is not
    // used.
    void Link(const QString &line)
    {
        const Fields f(line, u'~');
        const QString left = f[1], right = f[3];
        // Cut at the first dot, so a field name may hold further dots.
        const QString leftTable = left.section(u'.', 0, 0), leftField = left.section(u'.', 1);
        const QString rightTable = right.section(u'.', 0, 0), rightField = right.section(u'.', 1);
        const QString op =
            f[2] == QLatin1String("Equals") ? JoinOperatorName(0) : JoinOperatorName(StrictInt(f[2]));
        // Catches a number that has no operator; a word other than Equals has already thrown in
        // StrictInt.
        if (op.isEmpty())
            throw ConvertError(QStringLiteral("Error: Unknown join operator %1").arg(f[2]));
        const QString type = f[4] == QLatin1String("PU")   ? QStringLiteral("spqJoinLeft")
                             : f[4] == QLatin1String("UP") ? QStringLiteral("spqJoinRight")
                                                           : QStringLiteral("spqJoinInner");
        int join = FindQueryJoin(r.Query, leftTable, rightTable);
        if (join < 0)
            join = AddQueryJoin(r.Query, leftTable, type, rightTable);
        AddQueryJoinField(r.Query.Joins[size_t(join)], RenameOldQsoNumber(leftField), op,
                          RenameOldQsoNumber(rightField));
    }

    void SectionLine(const QString &line)
    {
        const Fields f(line, u'|');
        // StrictInt throws on an empty string, so a blank or missing flag becomes 0, which is off.
        // The block format reads a blank flag as on.
        auto orZero = [&f](int n) { return f[n].isEmpty() ? QStringLiteral("0") : f[n]; };
        // A 0 here skips the section. The test comes before the margin step, so the top margin
        // goes to the first section that is used.
        if (StrictInt(f[2]) == 0)
            return;
        int height = StrictInt(f[4]);
        if (Screen() != m_fileResolution)
            height = ToResolution(height, Screen(), m_fileResolution);
        if (m_firstSection) {
            // Added after scaling, because margin times screen resolution is already in screen
            // pixels: 0.25 inch at 96 ppi adds 24.
            height += int(std::lround(r.Page.MarginTop * Screen()));
            m_firstSection = false;
        }
        TSectionKind kind;
        TSectionEnd end;
        SectionKindFromCode(StrictInt(f[5]), kind, end);
        // Both flags are parsed before AddSection, so a malformed one throws before the section
        // exists.
        const bool startPage = StrictInt(orZero(8)) != 0;
        const bool startNumber = StrictInt(orZero(9)) != 0;
        const int slot = r.AddSection(kind, end, f[3], height);
        if (slot >= 0) {
            r.Sections(slot)->StartPage = startPage;
            r.Sections(slot)->StartNumber = startNumber;
        }
    }

    // Fields 1 to 6 mean the same throughout: type, name, left, top, height, width. What follows
    // depends on the type. A type without a case adds nothing, though its position still has to
    // parse.
    void Layout(const QString &line)
    {
        const Fields f(line, u'|');
        int type = StrictInt(f[1]);
        // Type 1 has the same fields as a label and is handled as one.
        if (type == 1)
            type = 0;
        const QString name = f[2];
        const int left = Scale(f[3]), top = Scale(f[4]), height = Scale(f[5]), width = Scale(f[6]);
        // An exact "1" is on; blank or other text is off and doesn't throw.
        auto on = [&f](int n) { return f[n] == QLatin1String("1"); };
        switch (type) {
        case 0: {
            // The name stands in as the caption until field 7 replaces it.
            TspqObject &o = *r.Objects(r.AddLabel(name, name, width, height, top, left));
            o.Caption = f[7];
            o.Alignment = AlignmentName(StrictInt(f[8]));
            if (o.Alignment.isEmpty())
                o.Alignment = QStringLiteral("taLeftJustify");
            o.Color = ColorValue(f[9]);
            o.Font.Name = f[10];
            o.Font.Color = ColorValue(f[11]);
            o.Font.Height = FontHeight(StrictInt(f[12]));
            o.Font.Style = FontStyleFlags(on(13), on(14), on(15), on(16));
            break;
        }
        // 3 is a rectangle and 4 a circle. Both have brush fields 7 and 8, so their pen starts at
        // field 9; lines have no brush, and theirs starts at 7.
        case 3:
        case 4: {
            const int i = type == 3 ? r.AddRectangle(name, left, width, height, top)
                                    : r.AddCircle(name, left, width, height, top);
            TspqObject &o = *r.Objects(i);
            o.BrushColor = ColorValue(f[7]);
            o.BrushStyle = Named(BrushStyleName(StrictInt(f[8])), o.BrushStyle);
            Pen(o, f, 9);
            break;
        }
        // Both codes give the same kind of line object.
        case 5:
        case 6:
            Pen(*r.Objects(r.AddLine(name, left, width, height, top)), f, 7);
            break;
        case 7:
            // A blank name would ask for a file in the middle of the conversion.
            r.AddImage(name, f[7].trimmed().isEmpty() ? QStringLiteral("<none>") : f[7], width, height, top,
                       left);
            break;
        default:
            break;
        }
    }

    // Lets a style code without a name keep the object's present style.
    static QString Named(const QString &name, const QString &fallback)
    {
        return name.isEmpty() ? fallback : name;
    }

    // Reads four fields from first on: colour, mode, style and width. With first at 9 the width is
    // field 12. Unlike in the block format, a blank one throws.
    static void Pen(TspqObject &o, const Fields &f, int first)
    {
        o.PenColor = ColorValue(f[first]);
        // The result goes unused, but the call still throws if the field is no number.
        StrictInt(f[first + 1]); // the pen mode: today's shapes always draw with copy
        o.PenStyle = Named(PenStyleName(StrictInt(f[first + 2])), o.PenStyle);
        o.PenWidth = StrictInt(f[first + 3]);
    }

    TsrwReport &r;
    QString m_version;
    // Starts at the screen's resolution, so a file without PixelsPerInch keeps its positions
    // unscaled.
    int m_fileResolution = ScreenPixelsPerInch();
    bool m_firstSection = true;
};

} // namespace

// Expects the format word in brackets on the first line, the version after '=' on the second and
// [SETTINGS] on the fourth; the third is not looked at. Failure returns false after a message, and
// what was read until then stays in the report.
bool ConvertSectionFile(TsrwReport &report, const QString &fileName)
{
    Q_UNUSED(fileName) // the lines are the file as LoadFromFile read it
    const QStringList &lines = report.Lines;
    const QString first = lines.value(0);
    bool known = false;
    for (const char *word : TOldReportHeaders::Words)
        known = known || first == u'[' + QLatin1String(word) + u']';
    if (!known) {
        ShowInfoMessage(QStringLiteral("The file you have selected is not a valid report file."));
        return false;
    }
    const QString second = lines.value(1);
    const qsizetype eq = second.indexOf(u'=');
    // Without '=' the version is empty. That sorts before "2.1", so Table treats the file's lines
    // as the short old ones.
    const QString version = eq < 0 ? QString() : second.mid(eq + 1).left(5);
    // Compared as text: "3.1" passes and "3.2" does not.
    if (version > QLatin1String("3.1")) {
        ShowErrorMessage(QStringLiteral("ERROR: This is a version ") + version +
                         QStringLiteral(" report file format.") +
                         QStringLiteral("  You need a later version to open this file."));
        return false;
    }
    if (lines.value(3) != QLatin1String(kSectionHeaders[sSettings])) {
        ShowInfoMessage(QStringLiteral("The SETTINGS section is invalid or not found."));
        return false;
    }
    try {
        SectionReader reader(report, version);
        int section = sSettings;
        for (qsizetype i = 4; i < lines.size(); ++i) {
            const QString &line = lines[i];
            if (line.trimmed().isEmpty())
                continue;
            // Just the next header in order is recognised, so each one has to be there even if its
            // section is empty; with one missing, later lines stay with the section before it. The
            // bound keeps the last section from reading past the header array.
            if (section + 1 < sCount && line == QLatin1String(kSectionHeaders[size_t(section + 1)])) {
                ++section;
                continue;
            }
            reader.Read(Section(section), line);
        }
    } catch (const std::exception &e) {
        // The first bad line ends the reading; the lines after it are not looked at.
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

} // namespace tnk::logview

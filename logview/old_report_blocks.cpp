/*
 * Turns the lines of a block-format report file into a TsrwReport. ConvertBlockFile collects what
 * stands between a BEGIN line and its END line in one reused Block and hands it to BlockReader,
 * which writes it into the report's page, query, sections and objects. The reader carries state
 * between blocks: resolution, version and naming mode come from REPORT, so that block has to
 * precede those with positions. PAGE has to precede the first SECTION, whose height takes in the
 * top margin, and a TABLE the FILTER blocks that use it. A ConvertError ends the conversion with a
 * message.
 */
#include "core/base/dialog_hooks.h"
#include "logview/old_report_common.h"
#include "logview/old_report_files.h"

#include <cmath>
#include <optional>

namespace tnk::logview {

using namespace oldfmt;

namespace {

// The object and property words of the old report writer, in its numbering (word index = number - 1).
constexpr std::array<const char *, 23> kObjectWords{
    "BARCODE", "DATABASE", "DATE",   "DECIMAL", "FIELD", "FONT",
    "GLOBAL",  "TITLE",    "IMAGE",  "JOIN",    "LABEL", "LINE",
    "PAGE",    "FILTER",   "REPORT", "SECTION", "SHAPE", "SHAZAM REPORT WIZARD",
    "TABLE",   "SUBTITLE", "FOOTER", "RECORD",  "MEMO"};

// Works as a filter for ConvertBlockFile: a property whose name is not listed here is dropped
// before it reaches the Block, so a name that BlockReader is to look up needs an entry. The
// position in the list carries no meaning in this code. Spellings have to match the file's, so
// Verticle stays as it is.
constexpr std::array<const char *, 102> kPropertyWords{"Across",
                                                       "Active",
                                                       "Alias",
                                                       "Alignment",
                                                       "FontBold",
                                                       "Bottom",
                                                       "Color",
                                                       "Count",
                                                       "DatabaseName",
                                                       "DateFormat",
                                                       "DateSeparator",
                                                       "DecimalSeparator",
                                                       "Description",
                                                       "Distinct",
                                                       "Down",
                                                       "FileVersion",
                                                       "Filter",
                                                       "Footer",
                                                       "Format",
                                                       "Header",
                                                       "Height",
                                                       "Horizontal",
                                                       "FontItalic",
                                                       "Left",
                                                       "Length",
                                                       "Lookup",
                                                       "Name",
                                                       "Password",
                                                       "PixelsPerInch",
                                                       "ProductVersion",
                                                       "Right",
                                                       "Separator",
                                                       "Show",
                                                       "FontSize",
                                                       "Sort",
                                                       "FontStrikeOut",
                                                       "SubTitle",
                                                       "Caption",
                                                       "Top",
                                                       "Type",
                                                       "FontUnderline",
                                                       "Verticle",
                                                       "Width",
                                                       "PaperType",
                                                       "PaperHeight",
                                                       "PaperWidth",
                                                       "PaperOrientation",
                                                       "MarginTop",
                                                       "MarginBottom",
                                                       "MarginRight",
                                                       "MarginLeft",
                                                       "LabelsActive",
                                                       "LabelsAcross",
                                                       "LabelsDown",
                                                       "LabelsGapHorz",
                                                       "LabelsGapVert",
                                                       "LabelsHeight",
                                                       "LabelsWidth",
                                                       "FieldAlias",
                                                       "TableAlias",
                                                       "FieldExpr",
                                                       "FilterDisplay1",
                                                       "FilterDisplay2",
                                                       "FilterDisplay3",
                                                       "FilterDisplay4",
                                                       "FilterDisplay5",
                                                       "FieldName",
                                                       "DataType",
                                                       "FilterValues1",
                                                       "FilterValues2",
                                                       "FilterValues3",
                                                       "FilterValues4",
                                                       "FilterValues5",
                                                       "TotalMode",
                                                       "LeftTable",
                                                       "LeftField",
                                                       "JoinOperator",
                                                       "RightTable",
                                                       "RightField",
                                                       "JoinType",
                                                       "Index",
                                                       "Field",
                                                       "Section",
                                                       "Mode",
                                                       "KeepGroup",
                                                       "NewPage",
                                                       "NewPageNo",
                                                       "Transparent",
                                                       "FontName",
                                                       "FontColor",
                                                       "BrushColor",
                                                       "BrushStyle",
                                                       "PenColor",
                                                       "PenMode",
                                                       "PenStyle",
                                                       "PenWidth",
                                                       "FileName",
                                                       "ProductRevision",
                                                       "TableName",
                                                       "PrintSection",
                                                       "Memo",
                                                       "DataModel"};

// Repeated names take a slot each. Memo lines and label captions go to Block::Texts and take none.
constexpr int kPropertySlots = 25;

// Case is ignored here, as in Block::Find, so a name accepted in one spelling can be found under
// another.
bool IsPropertyWord(const QString &name)
{
    for (const char *word : kPropertyWords)
        if (name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Gives the word after BEGIN, or an empty string when the line opens no known block. The match is
// exact: "BEGIN LABEL" gives LABEL, while "BEGIN Label" or a trailing space gives nothing and
// makes ConvertBlockFile throw.
QString ObjectWordOf(const QString &line)
{
    if (!line.startsWith(QLatin1String("BEGIN ")))
        return {};
    const QString word = line.mid(6);
    for (const char *w : kObjectWords)
        if (word == QLatin1String(w))
            return word;
    return {};
}

// One block's properties: at most 25 of the known words, the first of a name counting.
class Block {
public:
    // Set before Clear is called and not touched by it. BlockReader chooses the handler by it, and
    // Store names it in its message.
    QString Word;
    QStringList Texts; // captions (LABEL) or memo lines

    // Has to run between blocks: Find returns the first entry of a name, so leftovers would hide
    // the new block's values.
    void Clear()
    {
        m_slots.clear();
        Texts.clear();
    }
    void Store(const QString &name, const QString &value)
    {
        // The check comes before the insert, so the 25th property still fits and the 26th throws.
        // A repeated name counts although Find will not return its value.
        if (m_slots.size() >= kPropertySlots)
            throw ConvertError(QStringLiteral("Error: The %1 block holds more than %2 properties")
                                   .arg(Word)
                                   .arg(kPropertySlots));
        m_slots.push_back({name, value});
    }
    // Tells an absent property from one with an empty value, which Text and Int can't. Callers use
    // that to keep a default when the file says nothing.
    std::optional<QString> Find(const char *name) const
    {
        for (const auto &[n, v] : m_slots)
            if (n.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return v;
        return std::nullopt;
    }
    QString Text(const char *name) const { return Find(name).value_or(QString()); }
    // Lenient, unlike Switch, Inch and Color: absent, empty or malformed text reads as 0. Where 0
    // is itself a meaningful code, as in BrushStyle, the caller has to ask Find whether the
    // property is there.
    int Int(const char *name) const
    {
        bool ok = false;
        const int v = Text(name).trimmed().toInt(&ok);
        return ok ? v : 0;
    }
    // Absent or empty reads as on.
    bool Switch(const char *name) const
    {
        const QString v = Text(name);
        // A nonzero integer is on, so "-1" and "1" read alike. Text that is no integer, such as
        // "Y", throws from StrictInt.
        return v.trimmed().isEmpty() || StrictInt(v) != 0;
    }
    // Absent or blank gives 0.0, which replaces the report's own value because the callers assign
    // the result directly. Malformed text throws.
    double Inch(const char *name) const
    {
        const QString v = Text(name);
        return v.trimmed().isEmpty() ? 0.0 : Inches(v);
    }
    // Callers pass the object's present colour as the fallback, so a missing property leaves it as
    // it was.
    QString Color(const char *name, const QString &fallback) const
    {
        const QString v = Text(name);
        return v.trimmed().isEmpty() ? fallback : ColorValue(v);
    }

private:
    // Kept in file order, which is what makes the first of a repeated name win in Find.
    std::vector<std::pair<QString, QString>> m_slots;
};

// Holds a reference to the report, which has to outlive it. One instance must serve a whole file,
// because the resolution, the version and the first-section flag carry over from block to block.
class BlockReader {
public:
    explicit BlockReader(TsrwReport &report) : r(report) {}

    // False when the file's version is too new.
    bool Handle(const Block &b)
    {
        // Pos reads through this pointer instead of taking the block as an argument, so it has to
        // be set before a handler runs. The caller refills that same block after Handle returns.
        m_block = &b;
        const QString &w = b.Word;
        // REPORT is the one block whose handler can end the conversion by its result; the others
        // can do so just by throwing.
        if (w == QLatin1String("REPORT"))
            return Report(b);
        if (w == QLatin1String("PAGE"))
            Page(b);
        else if (w == QLatin1String("TITLE"))
            Caption(b, r.Page.TitleCaption, r.Page.TitleFont);
        else if (w == QLatin1String("SUBTITLE"))
            Caption(b, r.Page.HeaderCaption, r.Page.HeaderFont);
        else if (w == QLatin1String("FOOTER"))
            Caption(b, r.Page.FooterCaption, r.Page.FooterFont);
        else if (w == QLatin1String("RECORD"))
            Font(b, r.Page.RecordFont);
        else if (w == QLatin1String("TABLE"))
            Table(b);
        else if (w == QLatin1String("FILTER"))
            Filter(b);
        else if (w == QLatin1String("JOIN"))
            Join(b);
        else if (w == QLatin1String("SECTION"))
            Section(b);
        else if (w == QLatin1String("LABEL") || w == QLatin1String("MEMO"))
            Text(b);
        else if (w == QLatin1String("LINE"))
            Pen(b,
                *r.Objects(r.AddLine(b.Text("Name"), Pos("Left"), Pos("Width"), Pos("Height"), Pos("Top"))));
        else if (w == QLatin1String("SHAPE"))
            Shape(b);
        else if (w == QLatin1String("IMAGE")) {
            // A blank name would ask for a file in the middle of the conversion.
            const QString file = b.Text("FileName");
            // AddImage, AddLabel and AddMemo take width, height, top, left, whereas AddLine,
            // AddRectangle and AddCircle take left, width, height, top. The compiler won't notice
            // a swap.
            r.AddImage(b.Text("Name"), file.trimmed().isEmpty() ? QStringLiteral("<none>") : file,
                       Pos("Width"), Pos("Height"), Pos("Top"), Pos("Left"));
        }
        // Known words without a handler, such as BARCODE or DATABASE, end up here and are skipped
        // without a message.
        return true;
    }

private:
    // A position or size at the screen's resolution; present values need the file's resolution.
    int Pos(const char *name) const
    {
        // An absent property gives 0 and skips the scaling, so a block without positions is
        // accepted even before a resolution is known. A present 96 from a 96 ppi file becomes 120
        // on a 120 ppi screen.
        const int v = m_block->Int(name);
        return m_block->Find(name) ? ToResolution(v, ScreenPixelsPerInch(), m_fileResolution) : v;
    }

    // Returns false, after a message, for a version above 3.5. The values stored here steer how
    // Table, Join and Section read their blocks.
    bool Report(const Block &b)
    {
        r.Query.IsDistinct = b.Switch("Distinct");
        // An absent resolution reads as 0, and ToResolution then throws at the first position that
        // is present.
        m_fileResolution = b.Int("PixelsPerInch");
        QString version = b.Text("FileVersion").trimmed();
        // "3,5" and "3.5" give the same number. A version that can't be read counts as 0, passes
        // the check below and makes Section read Type and Mode.
        version.replace(u',', u'.');
        bool ok = false;
        m_version = version.toDouble(&ok);
        if (!ok || !std::isfinite(m_version))
            m_version = 0;
        // The first character alone counts. An absent revision keeps the initial N, which is past
        // M and so counts as a late one.
        if (const QString revision = b.Text("ProductRevision"); !revision.isEmpty())
            m_revision = revision.at(0);
        // The 1e-9 keeps rounding in the parsed number from deciding: 3.5 passes, and 3.6 is
        // refused with "3.60" in the message.
        if (m_version > 3.5 + 1e-9) {
            QString shown = QString::number(m_version, 'f', 2);
            if (shown.startsWith(QLatin1String("0.")))
                shown.remove(0, 1);
            ShowErrorMessage(QStringLiteral("Error: Cannot open a version ") + shown +
                             QStringLiteral(" report file format."));
            return false;
        }
        // From revision M of 3.5 on, the file can say that its names need no translation, and an
        // absent DataModel reads as yes. For older files the flag stays false, and Table and Join
        // translate the names.
        if (m_version >= 3.5 - 1e-9 && m_revision >= u'M')
            m_modelNames = b.Switch("DataModel");
        return true;
    }

    void Page(const Block &b)
    {
        TspqPage &p = r.Page;
        // An absent PaperType reads as 0 and selects spqPageCustom. A code outside the table gives
        // an empty name, and the report's present size stays.
        if (const QString size = PageSizeName(b.Int("PaperType")); !size.isEmpty())
            p.PageSize = size;
        p.PageHeight = b.Inch("PaperHeight");
        p.PageWidth = b.Inch("PaperWidth");
        // Code 1 alone means landscape; absent and unknown codes give portrait.
        p.PageOrientation = b.Int("PaperOrientation") == 1 ? QStringLiteral("spqPageLandscape")
                                                           : QStringLiteral("spqPagePortrait");
        p.MarginTop = b.Inch("MarginTop");
        p.MarginBottom = b.Inch("MarginBottom");
        p.MarginLeft = b.Inch("MarginLeft");
        p.MarginRight = b.Inch("MarginRight");
        TspqLabels &l = r.Labels;
        l.Active = b.Switch("LabelsActive");
        // Cuts the count to one byte: 3 stays 3 and 260 becomes 4.
        l.NumberAcross = b.Int("LabelsAcross") & 0xFF;
        l.NumberDown = b.Int("LabelsDown") & 0xFF;
        l.GutterAcross = b.Inch("LabelsGapHorz");
        l.GutterDown = b.Inch("LabelsGapVert");
        l.LabelHeight = b.Inch("LabelsHeight");
        l.LabelWidth = b.Inch("LabelsWidth");
    }

    // Overlays the block's font on the one given. Name, height and colour stay as they are when
    // the file has no value, but the style list is replaced each time.
    void Font(const Block &b, TspqFont &font) const
    {
        if (const QString name = b.Text("FontName"); !name.isEmpty())
            font.Name = name;
        // Asks Find because an absent size would read as 0 and wipe out the present height.
        if (b.Find("FontSize"))
            font.Height = FontHeight(b.Int("FontSize"));
        font.Color = b.Color("FontColor", font.Color);
        font.Style = FontStyleFlags(b.Switch("FontBold"), b.Switch("FontItalic"), b.Switch("FontUnderline"),
                                    b.Switch("FontStrikeOut"));
    }

    // An absent Caption gives an empty string, which replaces the text the page had.
    void Caption(const Block &b, QString &caption, TspqFont &font) const
    {
        caption = b.Text("Caption");
        Font(b, font);
    }

    void Table(const Block &b)
    {
        const QString name = m_modelNames ? b.Text("TableName") : ResolveOldTableName(b.Text("TableName"));
        // The result is negative for a blank name or an alias already taken. The first table of an
        // alias then keeps its own position.
        const int index = AddQueryTable(r.Query, name, b.Text("TableAlias"));
        if (index < 0)
            return;
        TspqQueryTable &t = r.Query.Tables[size_t(index)];
        // Scaled to the screen here, whereas the section format's table positions are taken as
        // they stand.
        t.Top = Pos("Top"), t.Left = Pos("Left"), t.Height = Pos("Height"), t.Width = Pos("Width");
    }

    void Filter(const Block &b)
    {
        // Looks for the alias among the tables added so far, so a FILTER ahead of its TABLE block
        // is dropped. So is a field that the data model lacks for a table it knows.
        const int index = AddQueryValue(r.Query, b.Text("TableAlias"),
                                        RenameOldQsoNumber(b.Text("FieldExpr")), b.Text("FieldAlias"));
        if (index < 0)
            return;
        TspqQueryValue &v = r.Query.Values[size_t(index)];
        const QString show = b.Text("Show");
        // The position is the file's Show code, so the order is fixed: 3 gives spqShowSum.
        static constexpr std::array<const char *, 10> totals{
            "spqShow",        "spqShowGroup", "spqHide",    "spqShowSum",   "spqShowCount",
            "spqShowAverage", "spqShowMin",   "spqShowMax", "spqShowFirst", "spqShowLast"};
        // The words First and Last read as 0 here and are matched as text below. A number from 1
        // to 9 goes through the table, and anything else means spqShow.
        const int total = b.Int("Show");
        v.Show = show == QLatin1String("First")  ? QStringLiteral("spqShowFirst")
                 : show == QLatin1String("Last") ? QStringLiteral("spqShowLast")
                 : total >= 1 && total <= 9      ? QLatin1String(totals[size_t(total)])
                                                 : QStringLiteral("spqShow");
        const int sort = b.Int("Sort");
        v.Sort = sort == 1   ? QStringLiteral("spqSortAscending")
                 : sort == 2 ? QStringLiteral("spqSortDescending")
                             : QStringLiteral("spqSortNone");
        v.Format = b.Text("Format").trimmed().left(50);
        v.DataType = FieldTypeName(b.Int("DataType"));
        v.Width = Pos("Width");
        v.Alignment = Alignment(b);
        // Rows count from 1 in both the property name and the stored position, so FilterValues3
        // becomes row 3. The name is a temporary string that lives until the call ends, which is
        // long enough because Text doesn't keep the pointer.
        for (int row = 1; row <= 5; ++row)
            SetValueFilter(v, row, b.Text(("FilterValues" + std::to_string(row)).c_str()));
    }

    // Absent reads as 0, which is left alignment, and unknown codes fall back to the same.
    static QString Alignment(const Block &b)
    {
        const QString name = AlignmentName(b.Int("Alignment"));
        return name.isEmpty() ? QStringLiteral("taLeftJustify") : name;
    }

    // Several JOIN blocks for the same two tables form one join with several field pairs. The
    // first of them sets the join type, as the later ones find the join already there.
    void Join(const Block &b)
    {
        const QString leftTable = b.Text("LeftTable"), rightTable = b.Text("RightTable");
        QString leftField = b.Text("LeftField"), rightField = b.Text("RightField");
        // Translation comes before RenameOldQsoNumber, so a QSONR that the model doesn't know or
        // gives back is still renamed below.
        if (!m_modelNames) {
            leftField = ModelFieldAlias(leftTable, leftField);
            rightField = ModelFieldAlias(rightTable, rightField);
        }
        int join = FindQueryJoin(r.Query, leftTable, rightTable);
        if (join < 0) {
            const int type = b.Int("JoinType");
            join = AddQueryJoin(r.Query, leftTable,
                                type == 1   ? QStringLiteral("spqJoinLeft")
                                : type == 2 ? QStringLiteral("spqJoinRight")
                                            : QStringLiteral("spqJoinInner"),
                                rightTable);
        }
        // An unknown operator code is read as equality here; the section format throws for one.
        const QString op = JoinOperatorName(b.Int("JoinOperator"));
        AddQueryJoinField(r.Query.Joins[size_t(join)], RenameOldQsoNumber(leftField),
                          op.isEmpty() ? JoinOperatorName(0) : op, RenameOldQsoNumber(rightField));
    }

    void Section(const Block &b)
    {
        int height = Pos("Height");
        const bool startPage = b.Switch("NewPage");
        const bool startNumber = b.Switch("NewPageNo");
        TSectionKind kind = skReport;
        TSectionEnd end = seHeader;
        // Version 3.5 up to revision F stores one code for both kind and end, other files a Type
        // and a Mode. Without a ProductRevision the revision is N, so such a file takes the second
        // branch.
        if (std::abs(m_version - 3.5) < 1e-9 && m_revision <= u'F') {
            SectionKindFromCode(b.Int("Section"), kind, end);
        } else {
            const int k = b.Int("Type"), e = b.Int("Mode");
            // The range is tested before the cast; a number outside it falls back to a report
            // section.
            kind = k >= skReport && k <= skDetail ? TSectionKind(k) : skReport;
            end = e == 1 ? seFooter : seHeader;
        }
        // The first section in the file also takes in the top margin: 0.5 inch at 96 ppi adds 48
        // pixels. The margin comes from PAGE, so a PAGE block after this point would be too late.
        if (m_firstSection) {
            height += int(std::lround(r.Page.MarginTop * ScreenPixelsPerInch()));
            m_firstSection = false;
        }
        const int slot = r.AddSection(kind, end, b.Text("Field"), height);
        if (slot >= 0) {
            r.Sections(slot)->StartPage = startPage;
            r.Sections(slot)->StartNumber = startNumber;
        }
    }

    void Text(const Block &b)
    {
        // A label takes its caption from the first entry of Texts, or an empty string if there is
        // none; a memo takes the whole list.
        const int i =
            b.Word == QLatin1String("LABEL")
                ? r.AddLabel(b.Text("Name"), b.Texts.value(0), Pos("Width"), Pos("Height"), Pos("Top"),
                             Pos("Left"))
                : r.AddMemo(b.Text("Name"), b.Texts, Pos("Width"), Pos("Height"), Pos("Top"), Pos("Left"));
        TspqObject &o = *r.Objects(i);
        o.Alignment = Alignment(b);
        o.Color = b.Color("Color", o.Color);
        Font(b, o.Font);
    }

    // A type that is neither rectangle nor circle adds no object and raises no error.
    void Shape(const Block &b)
    {
        const int type = b.Int("Type");
        if (type != spqObjectRectangle && type != spqObjectCircle)
            return;
        TspqObject &o = *r.Objects(
            type == spqObjectRectangle
                ? r.AddRectangle(b.Text("Name"), Pos("Left"), Pos("Width"), Pos("Height"), Pos("Top"))
                : r.AddCircle(b.Text("Name"), Pos("Left"), Pos("Width"), Pos("Height"), Pos("Top")));
        o.BrushColor = b.Color("BrushColor", o.BrushColor);
        // 0 is the code of bsSolid, so the Find test is what keeps an absent BrushStyle from
        // making the shape solid.
        if (const QString style = BrushStyleName(b.Int("BrushStyle"));
            b.Find("BrushStyle") && !style.isEmpty())
            o.BrushStyle = style;
        Pen(b, o);
    }

    // Shared by lines and shapes. Colour, style and width each keep the object's present value
    // when the property is absent. For the style Find has to decide, as an absent code would read
    // as 0 and give psSolid.
    static void Pen(const Block &b, TspqObject &o)
    {
        o.PenColor = b.Color("PenColor", o.PenColor);
        if (const QString style = PenStyleName(b.Int("PenStyle")); b.Find("PenStyle") && !style.isEmpty())
            o.PenStyle = style;
        if (b.Find("PenWidth"))
            o.PenWidth = b.Int("PenWidth");
    }

    TsrwReport &r;
    // Borrowed from the Handle call in progress and not to be used outside it.
    const Block *m_block = nullptr;
    int m_fileResolution = 0;
    // These defaults hold for a file with no REPORT block. Sections are then read by Type and
    // Mode, and names are translated because m_modelNames stays false.
    double m_version = 3.5;
    QChar m_revision = u'N';
    bool m_modelNames = false;
    bool m_firstSection = true;
};

} // namespace

// Returns false after a message when a line can't be read or the version is too new. What earlier
// blocks put into the report stays there, and Lines is emptied either way.
bool ConvertBlockFile(TsrwReport &report)
{
    const QStringList lines = report.Lines;
    bool ok = true;
    try {
        BlockReader reader(report);
        Block block;
        qsizetype i = 1;
        while (i < lines.size()) {
            // Between blocks nothing but a BEGIN line is accepted, so a blank line there throws
            // too. The message counts lines from 1.
            block.Word = ObjectWordOf(lines[i]);
            if (block.Word.isEmpty())
                throw ConvertError(QStringLiteral("Error: Line %1 of the report file opens no block: \"%2\"")
                                       .arg(i + 1)
                                       .arg(lines[i].left(80)));
            block.Clear();
            // Compared exactly, so an END line for another word doesn't close the block; it is
            // dropped like an unknown property.
            const QString endLine = QStringLiteral("END ") + block.Word;
            bool closed = false;
            for (++i; i < lines.size(); ++i) {
                const QString &line = lines[i];
                if (line == endLine) {
                    closed = true;
                    // Steps past the END line so that the outer loop starts on the next BEGIN.
                    ++i;
                    break;
                }
                // Splits at the first '=', so a value may contain more of them. "  Left = 12" has
                // it at index 7: mid(2, 5) skips the two columns of indent and gives "Left ", then
                // one space comes off each side of the '=' to leave Left and 12. Further spaces in
                // the value are kept.
                const qsizetype eq = line.indexOf(u'=');
                QString name = eq < 0 ? line : line.mid(2, eq - 2);
                if (eq >= 0 && name.endsWith(u' '))
                    name.chop(1);
                QString value = eq < 0 ? QString() : line.mid(eq + 1);
                if (value.startsWith(u' '))
                    value.remove(0, 1);
                // Memo lines repeat, so they collect in file order in Texts and bypass the
                // property limit.
                if (name == QLatin1String("Memo")) {
                    block.Texts << value;
                } else if (block.Word == QLatin1String("LABEL") && name == QLatin1String("Caption")) {
                    // A caption of several lines comes as repeated Caption lines: A and B give one
                    // text with CR LF between them.
                    if (block.Texts.isEmpty())
                        block.Texts << value;
                    else
                        block.Texts[0] += QStringLiteral("\r\n") + value;
                } else if (IsPropertyWord(name)) {
                    block.Store(name, value);
                }
            }
            // The lines ran out before the END line. The unfinished block is not handled, and the
            // result stays true for the blocks before it.
            if (!closed)
                break;
            if (!reader.Handle(block)) {
                ok = false;
                break;
            }
        }
    } catch (const std::exception &e) {
        // ConvertError carries its text as UTF-8, since toStdString made it, so it has to be
        // decoded the same way.
        ShowErrorMessage(QString::fromUtf8(e.what()));
        ok = false;
    }
    report.Lines.clear();
    return ok;
}

} // namespace tnk::logview

/*
 * Writes an exported table as an HTML page or an RTF document through three calls in a fixed
 * order: BeginExport opens the document, WriteItem adds one row, EndExport closes what is still
 * open. The HTML side takes its colours and font face by position from a template string, and
 * passes cell text through escaping, line breaks and linking in that order. The RTF side leaves a
 * brace group open between the calls: a row's cells are written first, and the row itself is ended
 * by the next WriteItem or by EndExport. A skipped or reordered call therefore leaves unbalanced
 * braces or an unended row.
 */
#include "convert/export_html_rtf.h"

#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "platform/jet/text_driver.h"

namespace {

// RTF readers ignore bare line ends and HTML treats them as white space, so these breaks shape the
// file's text and not the page.
const QString kLineEnd = QStringLiteral("\r\n");

// Lower case that keeps every position (QString::toLower may change the length).
QString LowerSameLength(const QString &text)
{
    // Works one QChar at a time, so an index found in the result is valid in the original;
    // AutoLink cuts its text at such indexes. A dotted capital I, for one, becomes two characters
    // under QString::toLower and would shift each later position.
    QString out = text;
    for (QChar &c : out)
        c = c.toLower();
    return out;
}

} // namespace

// ---- HTML -----------------------------------------------------------------------------------------

QString HTMLTemplateText(THTML_Template preset)
{
    // The writer reads the tokens by position: 1 page background, 2 link, 3 visited link, 4 active
    // link, 5 font colour, 6 font face, 7 and 8 heading background and text, 9 table background,
    // 10 page text, 11 odd rows. An empty token, such as the face in the third preset, still holds
    // its place.
    static const char *const presets[HTMLTemplateCount] = {
        "#333399;#69EF7D;#FF00FF;#00FF00;#FFFFFF;Arial,Helvetica;#FF0000;#FFFFFF;#006BCE;#FFFFFF;#007AEC",
        "#FFFFFF;blue;purple;red;#004080;Arial,Helvetica;#336699;#FFFFFF;#FFFFFF;#000000;#FFFFCF",
        "#FFFFFF;blue;purple;red;#000000;;#068FE6;#FFFFFF;#FFFFFF;#000000;#FFFCD9",
        "#317676;#FFE760;#CCCC39;#FFFF00;#FFFFFF;Arial,Helvetica;#3A9393;#FFFFFF;#004040;#FFE760;#000000",
        "#FFFFFF;blue;purple;red;#000080;Arial,Helvetica;#CEC6B5;#000000;#DEE7DE;#000000;#FFFBF0",
        "#339966;#0066CC;#923FC1;red;#FFFFFF;Geneva,Arial,Helvetica;#CC0033;#FFFFFF;#FFFFFF;#000000;#FAF100",
        "#FFFFFF;blue;purple;red;#000000;Arial,Helvetica;#808080;#FFFFFF;#FFFFFF;#000000;#EEEEEE",
        "#FFFFFF;blue;purple;red;#000000;Verdana,Arial,Helvetica;#CFC890;#000000;#FFFFFF;#5F605F;#FFFFCF",
        "#FFFFFF;blue;purple;red;#000000;Arial,Helvetica;#000000;#FFFFFF;#FFFFFF;#000000;#F3F3F3",
    };
    const int i = int(preset);
    // A value outside the table falls back to the first preset instead of reading past the array.
    return QString::fromLatin1(presets[i >= 0 && i < HTMLTemplateCount ? i : 0]);
}

THTMLExport::THTMLExport(TExportJob &component, TExportType type, const QString &fileName)
    : TCustomTextExport(component, type, fileName)
{
    // A custom template wins over the preset unless it is blank. The text is fixed here, so a
    // template set on the job after this point does not reach this writer.
    m_template = component.HTML_CustomTemplate().trimmed().isEmpty()
                     ? HTMLTemplateText(component.HTML_Template)
                     : component.HTML_CustomTemplate();
}

QString THTMLExport::TemplateToken(int n) const
{
    // The split keeps empty parts, so token 6 of a template without a font face is an empty string
    // and token 7 is still the heading background.
    const QStringList tokens = m_template.split(QLatin1Char(';'));
    if (n < 1 || n > tokens.size())
        throw TExportError(
            FormatPattern(TranslateText(QStringLiteral("There is no Token \"%d\" in the String \"%s\"")),
                          {QString::number(n), m_template}));
    return tokens[n - 1];
}

// One pass over the input, so the ampersands of the entities it adds are not escaped again. It has
// to run before any step that adds tags, or those tags would show as text.
QString THTMLExport::EscapeHtml(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString THTMLExport::ConvertLineBreaks(const QString &text) const
{
    // With line breaks ignored the replacements hold no markup, and a browser runs the lines
    // together. Otherwise they hold tags and entities, which is why the text must already be
    // escaped when it comes here.
    if (m_component.HTML_Options.testFlag(THTMLOption::htIgnoreLineBreaks))
        return ConvertControlChars(text, QString(), kLineEnd);
    return ConvertControlChars(text, QStringLiteral("&nbsp;&nbsp;&nbsp;"), QStringLiteral("<br>") + kLineEnd);
}

QString THTMLExport::NbspIfBlank(const QString &text)
{
    // Keeps a table cell from being left without content. Text that is not blank loses its outer
    // white space as well.
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("&nbsp;") : trimmed;
}

// Takes the earliest marker in the remaining text, copies what stands before it, adds the link and
// goes on behind it. The text must be escaped already, since the ends of an address are recognised
// by entities and the result holds tags.
QString THTMLExport::AutoLink(const QString &text) const
{
    if (!m_component.HTML_Options.testFlag(THTMLOption::htAutoLink))
        return text;
    static const QStringList markers = {QStringLiteral("http://"), QStringLiteral("https://"),
                                        QStringLiteral("ftp://"),  QStringLiteral("news://"),
                                        QStringLiteral("nntp://"), QStringLiteral("mailto:"),
                                        QStringLiteral("@")};
    // The entities that end an address (the text is escaped); "&amp;" belongs to web addresses.
    static const QStringList stops = {QStringLiteral("&lt;"), QStringLiteral("&gt;"),
                                      QStringLiteral("&quot;"), QStringLiteral("&nbsp;")};
    const auto separator = [](QChar c) { return c.unicode() < '!' || c.unicode() == 255; };
    // Returns the first position at or after the given one where a separator or a stop entity
    // begins, or the text's size. No marker contains either, so the end lies beyond the marker and
    // the main loop moves forward.
    const auto endFrom = [&](const QString &rest, qsizetype from) {
        for (qsizetype i = from; i < rest.size(); ++i) {
            if (separator(rest[i]))
                return i;
            for (const QString &stop : stops)
                if (QStringView(rest).mid(i).startsWith(stop))
                    return i;
        }
        return rest.size();
    };
    QString out;
    QString rest = text;
    for (;;) {
        const QString lower = LowerSameLength(rest);
        qsizetype at = -1;
        QString marker;
        for (const QString &m : markers) {
            const qsizetype p = lower.indexOf(m);
            // The leftmost marker wins, so in a typed mailto address the prefix is found before
            // its @ sign and the whole address becomes one link.
            if (p >= 0 && (at < 0 || p < at)) {
                at = p;
                marker = m;
            }
        }
        if (at < 0)
            break;
        qsizetype start = at;
        const qsizetype end = endFrom(rest, at);
        QString target;
        if (marker == QLatin1String("@")) {
            // An @ sign stands in the middle of its address, so the start is searched backwards,
            // up to a separator or just behind a stop entity. An address in angle brackets thus
            // leaves the escaped bracket outside the link.
            while (start > 0 && !separator(rest[start - 1])) {
                bool entity = false;
                for (const QString &stop : stops)
                    entity = entity || QStringView(rest).left(start).endsWith(stop);
                if (entity)
                    break;
                --start;
            }
            const QString word = rest.mid(start, end - start);
            const qsizetype atInWord = at - start;
            if (atInWord == 0 || word.indexOf(u'.', atInWord + 2) < 0) {
                // The text up to and including the @ sign is passed on unlinked. Leaving the sign
                // in the rest would find it again without end.
                out += rest.left(at + 1);
                rest = rest.mid(at + 1);
                continue;
            }
            target = QStringLiteral("mailto:") + word;
        } else {
            target = rest.mid(at, end - at);
        }
        QString shown = target;
        const qsizetype mailto = LowerSameLength(shown).indexOf(QLatin1String("mailto:"));
        if (mailto >= 0)
            shown = shown.mid(mailto + 7);
        // Both values go in with one arg call. In a chained call, a percent code such as %2F
        // inside the address would be taken for the second place marker.
        out += rest.left(start) + QStringLiteral("<a href=\"%1\">%2</a>").arg(target, shown);
        rest = rest.mid(end);
    }
    return out + rest;
}

QString THTMLExport::PageText(const QString &text) const
{
    // The order matters: escaping first, so that the tags added by the two later steps survive,
    // and linking last, because it looks for entities.
    return AutoLink(ConvertLineBreaks(EscapeHtml(text)));
}

void THTMLExport::BeginExport(const TExportColumns &columns)
{
    TCustomTextExport::BeginExport(columns);
    const THTML_Options html = m_component.HTML_Options;
    // The title is escaped but neither linked nor given line breaks, as it also stands in the
    // head, where tags are not interpreted.
    const QString title = EscapeHtml(m_component.Title());
    WriteLine(
        QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                       "<title>%1</title></head>")
            .arg(title));
    // The attributes do not follow the template's order: the text colour is token 10 and the
    // active link token 4.
    WriteLine(QStringLiteral("<body bgcolor=\"%1\" link=\"%2\" vlink=\"%3\" text=\"%4\" alink=\"%5\">")
                  .arg(Token(1), Token(2), Token(3), Token(10), Token(4)));
    // This font element, like the body, stays open until EndExport closes it.
    WriteLine(QStringLiteral("<font color=\"%1\" face=\"%2\">").arg(Token(5), Token(6)));
    if (html.testFlag(THTMLOption::htDisplayTitle))
        WriteLine(QStringLiteral("<h1>%1</h1>").arg(title));
    if (m_component.HasOption(TExportOption::TimeStamp))
        WriteLine(EscapeHtml(CreatedLine()) + QStringLiteral("<br><br>"));
    if (!IsBlankLines(m_component.Header())) {
        QString rule;
        // A header is set off by a horizontal rule or an extra break, or by nothing when line
        // breaks are ignored. EndExport picks the footer's rule the same way but puts it before
        // the text.
        if (!html.testFlag(THTMLOption::htIgnoreLineBreaks))
            rule = html.testFlag(THTMLOption::htHorzRules) ? QStringLiteral("<hr>") : QStringLiteral("<br>");
        WriteLine(PageText(BlockText(m_component.Header())) + rule);
    }
    WriteLine(QStringLiteral("<table cellspacing=\"0\" cellpadding=\"4\" border=\"%1\" bgcolor=\"%2\">")
                  .arg(html.testFlag(THTMLOption::htShowGridLines) ? 1 : 0)
                  .arg(Token(9)));
    if (m_component.HasOption(TExportOption::ShowColHeaders)) {
        const bool bold = html.testFlag(THTMLOption::htColHeadersBold);
        WriteLine(QStringLiteral("<tr valign=\"top\" bgcolor=\"%1\">").arg(Token(7)));
        // Captions are escaped and may have line breaks, but are not linked. The bold tag opens
        // outside the font tag, so it has to close after it.
        for (const TExportColumn &c : columns)
            WriteLine(QStringLiteral("<td>%1<font color=\"%2\">")
                          .arg(bold ? QStringLiteral("<b>") : QString(), Token(8)) +
                      NbspIfBlank(ConvertLineBreaks(EscapeHtml(c.Caption))) +
                      QStringLiteral("</font>%1</td>").arg(bold ? QStringLiteral("</b>") : QString()));
        WriteLine(QStringLiteral("</tr>"));
    }
}

void THTMLExport::WriteItem(const TExportRow &row, int rowNumber)
{
    TCustomTextExport::WriteItem(row, rowNumber);
    // Row 1 takes token 11, row 2 token 9, and so on in turn. Token 9 is also the table's
    // background, so without the option the rows simply show that.
    if (m_component.HTML_Options.testFlag(THTMLOption::htOddRowColoring))
        WriteLine(
            QStringLiteral("<tr valign=\"top\" bgcolor=\"%1\">").arg(Token(rowNumber % 2 == 1 ? 11 : 9)));
    else
        WriteLine(QStringLiteral("<tr valign=\"top\">"));
    // The blank test comes last, on the finished text, so an empty value still yields a filled
    // cell.
    for (int i = 0; i < int(row.size()); ++i)
        WriteLine(QStringLiteral("<td>") + NbspIfBlank(PageText(CellText(row, i))) + QStringLiteral("</td>"));
    WriteLine(QStringLiteral("</tr>"));
}

void THTMLExport::EndExport()
{
    TCustomTextExport::EndExport();
    const THTML_Options html = m_component.HTML_Options;
    Write(QStringLiteral("</table>"));
    if (!IsBlankLines(m_component.FooterLines)) {
        QString rule;
        if (!html.testFlag(THTMLOption::htIgnoreLineBreaks))
            rule = html.testFlag(THTMLOption::htHorzRules) ? QStringLiteral("<hr>") : QStringLiteral("<br>");
        WriteLine(rule + PageText(BlockText(m_component.FooterLines)));
    }
    Write(QStringLiteral("</font></body></html>"));
}

// ---- RTF ------------------------------------------------------------------------------------------

TRichTextExport::TRichTextExport(TExportJob &component, TExportType type, const QString &fileName)
    : TCustomTextExport(component, type, fileName)
{
    // This changes the job itself, and the value is not put back here. The job's own
    // GetColumnWidth then gives a caption of 4 characters a width of 9.
    m_component.ExtraColumnWidth = 5;
}

QString TRichTextExport::RtfText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        // Works on UTF-16 units, so a character beyond U+FFFF comes out as two escapes. The
        // Unicode escape takes a signed 16-bit number, hence the cast below: U+FF21 is 65313 and
        // is written as -223.
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += u'\\';
            out += c;
        } else if (u == '\t') {
            // The space ends the control word and is swallowed by the reader; without it, letters
            // that follow would be read as part of the word.
            out += QLatin1String("\\tab ");
        } else if (u == '\n') {
            out += QLatin1String("\\par\r\n");
        } else if (u < 32) {
            // Carriage returns are dropped here too, so a CR LF pair gives one paragraph break.
            continue;
        } else if (u < 128) {
            out += c;
        } else if (tnk::jet::fitsWindows1252(QString(c))) {
            // The escape takes exactly two hex digits: an e with an acute accent is byte E9 and is
            // written as e9 behind the backslash and apostrophe.
            const QByteArray byte = tnk::jet::encodeWindows1252(QString(c));
            out += QStringLiteral("\\'%1").arg(uint(uchar(byte.at(0))), 2, 16, QLatin1Char('0'));
        } else {
            // Outside the document's code page: the Unicode escape with "?" for older readers.
            out += QStringLiteral("\\u%1?").arg(qint16(u));
        }
    }
    return out;
}

// Cell positions in RTF are absolute, so the widths are summed. Widths of 10 and 20 give (10 + 3)
// * 90 = 1170 and 1170 + (20 + 3) * 90 = 3240; a row-number column in front takes a fixed 6 * 90 =
// 540.
std::vector<int> TRichTextExport::RightEdges() const
{
    std::vector<int> edges;
    int edge = 0;
    const bool numbered = m_component.HasOption(TExportOption::NumberRows);
    for (int i = 0; i < int(m_component.ColumnList.size()); ++i) {
        edge += (numbered && i == 0 ? 6 : ColumnWidth(i) + 3) * 90;
        edges.push_back(edge);
    }
    return edges;
}

// Writes one line for each column, putting its right edge in place of %d. The row start goes with
// the first column and the row end with the last, so a single column gets both. With no columns
// nothing is written, not even the braces in those two pieces.
void TRichTextExport::WriteRowDefinition(const QString &cellText, const QString &rowStart,
                                         const QString &rowEnd, const QString &middleText)
{
    const std::vector<int> edges = RightEdges();
    const int n = int(edges.size());
    for (int i = 0; i < n; ++i) {
        QString line;
        if (n == 1)
            line = rowStart + cellText + rowEnd;
        else if (i == 0)
            line = rowStart + cellText;
        else if (i == n - 1)
            line = cellText + rowEnd;
        else
            line = middleText;
        WriteLine(line.replace(QLatin1String("%d"), QString::number(edges[size_t(i)])));
    }
}

QString TRichTextExport::Prelude() const
{
    const TRTF_Options &m = m_component.Word_RTF_Options;
    // The empty entry before the first colour is index 0, the reader's automatic colour. Black is
    // therefore index 1, the one the border words refer to.
    QString colors = QStringLiteral("{\\colortbl;");
    static const int rgb[][3] = {{0, 0, 0},     {0, 0, 255},   {0, 255, 255},   {0, 255, 0},
                                 {255, 0, 255}, {255, 0, 0},   {255, 255, 0},   {255, 255, 255},
                                 {0, 0, 128},   {0, 128, 128}, {0, 128, 0},     {128, 0, 128},
                                 {128, 0, 0},   {128, 128, 0}, {128, 128, 128}, {192, 192, 192}};
    for (const auto &c : rgb)
        colors += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c[0]).arg(c[1]).arg(c[2]);
    colors += u'}';
    QString numbering;
    static const char *const levels[] = {
        "\\pnucrm\\pnstart1\\pnindent720\\pnhang{\\pntxta .}",
        "\\pnucltr\\pnstart1\\pnindent720\\pnhang{\\pntxta .}",
        "\\pndec\\pnstart1\\pnindent720\\pnhang{\\pntxta .}",
        "\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxta )}",
        "\\pndec\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}",
        "\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}",
        "\\pnlcrm\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}",
        "\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}",
        "\\pnlcrm\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}",
    };
    // The bound must match the number of level strings above; RTF counts the levels from 1.
    for (int i = 0; i < 9; ++i)
        numbering += QStringLiteral("{\\*\\pnseclvl%1").arg(i + 1) + QLatin1String(levels[i]) + u'}';
    // Opens the document group, which the last brace of EndExport closes. The word uc1 announces
    // one substitute character after each Unicode escape, which is the question mark RtfText
    // writes. The margins go in unconverted, and RTF reads them as twips.
    return QStringLiteral(
               "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\\deflang1033"
               "{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
               "{\\f1\\fswiss\\fcharset0\\fprq2{\\*\\panose 020b0604020202020204}Arial;}}") +
           colors +
           QStringLiteral(
               "{\\stylesheet{\\nowidctlpar\\widctlpar\\adjustright \\fs20\\cgrid \\snext0 Normal;}"
               "{\\s1\\keepn\\nowidctlpar\\widctlpar\\outlinelevel0\\adjustright \\b\\f1\\fs28\\cgrid "
               "\\sbasedon0 \\snext0 heading 1;}{\\*\\cs10 \\additive Default Paragraph Font;}}"
               "\\widowctrl\\ftnbj\\aenddoc\\formshade\\viewkind1\\viewscale109"
               "\\margl%1\\margr%2\\margt%3\\margb%4 ")
               .arg(m.LeftMargin)
               .arg(m.RightMargin)
               .arg(m.TopMargin)
               .arg(m.BottomMargin) +
           numbering + QStringLiteral("\\pard");
}

void TRichTextExport::BeginExport(const TExportColumns &columns)
{
    TCustomTextExport::BeginExport(columns);
    WriteLine(Prelude());
    if (!m_component.Title().trimmed().isEmpty())
        WriteLine(QStringLiteral(
                      "\\plain\\s1\\keepn\\nowidctlpar\\widctlpar\\outlinelevel0\\adjustright\\b\\f1\\fs28"
                      "\\cgrid {%1}\\fs16\\par\\par")
                      .arg(RtfText(m_component.Title())));
    // The group opened at the end of this line is the one the next row definition, or EndExport,
    // closes with its leading brace.
    WriteLine(QStringLiteral("\\pard\\plain\\nowidctlpar\\widctlpar\\adjustright\\fs20\\cgrid {\\f1\\fs16"));
    if (m_component.HasOption(TExportOption::TimeStamp))
        WriteLine(RtfText(CreatedLine()) + QStringLiteral("\\par\\par"));
    if (!IsBlankLines(m_component.Header()))
        WriteLine(RtfText(BlockText(m_component.Header())) + QStringLiteral("\\par"));
    if (m_component.HasOption(TExportOption::ShowColHeaders)) {
        // A piece ends by opening the next cell's properties, and the row start ends by opening
        // the first cell's. The pieces fit together only in the order WriteRowDefinition writes
        // them.
        const QString cell = QStringLiteral("\\brdrs\\brdrw30\\brdrcf1\\clbrdrb\\brdrs\\brdrw15\\brdrcf1\\clt"
                                            "xlrtb\\cellx%d\\clvertalt\\clbrdrt");
        WriteRowDefinition(
            cell,
            QStringLiteral("}\\trowd\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw30\\brdrcf1\\trbrdrb"
                           "\\brdrs\\brdrw30\\brdrcf1\\clvertalt\\clbrdrt"),
            QStringLiteral("\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright{\\b\\f1\\fs16"), cell);
        // Only the cells are written here; the heading row is ended by the first WriteItem, or by
        // EndExport when there are no rows.
        for (const TExportColumn &c : columns)
            WriteLine(RtfText(c.Caption) + QStringLiteral("\\cell "));
    }
}

void TRichTextExport::WriteItem(const TExportRow &row, int rowNumber)
{
    TCustomTextExport::WriteItem(row, rowNumber);
    // The first row ends the heading row and sets the cell layout for the rows after it. It is
    // tested before the last-row case, so a sole row is laid out as a first one.
    if (rowNumber == 1) {
        const QString cell = QStringLiteral("\\clvertalt\\cltxlrtb\\cellx%d");
        WriteRowDefinition(
            cell,
            QStringLiteral("}\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright {\\i\\f1\\fs16\\row}"
                           "\\trowd\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw30\\brdrcf1\\trbrdrb"
                           "\\brdrs\\brdrw30\\brdrcf1"),
            QStringLiteral("\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright {\\f1\\fs16"), cell);
    } else if (!m_component.HasMoreRows()) {
        // The last row gets a definition of its own, with a border along the bottom of its cells.
        WriteRowDefinition(
            QStringLiteral("\\brdrs\\brdrw30\\brdrcf1\\cltxlrtb\\cellx%d"),
            QStringLiteral("}\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright{\\f1\\fs16\\row}\\trowd"
                           "\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw30\\brdrcf1\\trbrdrb\\brdrs"
                           "\\brdrw30\\brdrcf1\\clvertalt\\clbrdrb"),
            QStringLiteral("\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright{\\f1\\fs16"),
            QStringLiteral("\\brdrs\\brdrw30\\brdrcf1\\cltxlrtb\\cellx%d\\clvertalt\\clbrdrb"));
    } else {
        // A row in between only ends the one before it and opens a new text group; RTF keeps the
        // row definition in force until another replaces it.
        WriteLine(QStringLiteral("}\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright{\\f1\\fs16\\row}\\pard"
                                 "\\nowidctlpar\\widctlpar\\intbl\\adjustright{\\f1\\fs16"));
    }
    QString cells;
    for (int i = 0; i < int(row.size()); ++i)
        cells += RtfText(CellText(row, i)) + QStringLiteral("\\cell ") + kLineEnd;
    // The row definition has a cell for each entry of ColumnList, so a shorter row is filled up: 3
    // cells under 4 columns get one empty cell.
    for (size_t i = row.size(); i < m_component.ColumnList.size(); ++i)
        cells += QStringLiteral("\\cell ") + kLineEnd;
    Write(cells);
}

void TRichTextExport::EndExport()
{
    TCustomTextExport::EndExport();
    // Ends the last row, leaves the table, writes the footer and closes the document group with
    // the final brace. Without footer text an empty paragraph remains.
    Write(QStringLiteral(
              "}\\pard\\nowidctlpar\\widctlpar\\intbl\\adjustright{\\f1\\fs16\\row}\\pard\\nowidctlpar"
              "\\widctlpar\\adjustright{\\f1\\fs16\\par %1}}")
              .arg(RtfText(BlockText(m_component.FooterLines))));
}

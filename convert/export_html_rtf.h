#pragma once

// The HTML writer (one table, coloured by a template, web and mail addresses linked) and the RTF
// writer (a bordered table in a document a word processor opens). HTML is written in UTF-8 and says
// so; RTF declares Windows-1252 and writes every other character as an escape.

#include "convert/export_writer.h"

// The preset of a template: 11 ";"-separated colours and the font face.
QString HTMLTemplateText(THTML_Template preset);

class THTMLExport : public TCustomTextExport {
public:
    THTMLExport(TExportJob &component, TExportType type, const QString &fileName);
    void BeginExport(const TExportColumns &columns) override;
    void WriteItem(const TExportRow &row, int rowNumber) override;
    void EndExport() override;

    // The n-th token (from 1) of the template; throws TExportError when there is none.
    QString TemplateToken(int n) const;
    // &, <, > and " as entities.
    static QString EscapeHtml(const QString &text);
    QString ConvertLineBreaks(const QString &text) const;
    static QString NbspIfBlank(const QString &text);
    // Web and mail addresses of the (escaped) text as links, with htAutoLink.
    QString AutoLink(const QString &text) const;
    // A text of the page (title, header, footer): escaped, line breaks converted, linked.
    QString PageText(const QString &text) const;

private:
    QString Token(int n) const { return TemplateToken(n); }
    QString m_template;
};

class TRichTextExport : public TCustomTextExport {
public:
    TRichTextExport(TExportJob &component, TExportType type, const QString &fileName);
    void BeginExport(const TExportColumns &columns) override;
    void WriteItem(const TExportRow &row, int rowNumber) override;
    void EndExport() override;

    // Braces and backslashes escaped, characters above 127 as code-page escapes (or Unicode ones),
    // tab and line feed as RTF words, other control characters dropped.
    static QString RtfText(const QString &text);
    // The right edge in twips of each column.
    std::vector<int> RightEdges() const;

private:
    void WriteRowDefinition(const QString &cellText, const QString &rowStart, const QString &rowEnd,
                            const QString &middleText);
    QString Prelude() const;
};

#pragma once

// Plain text of a rich-text (RTF) document, as a memo or blob field of the log may hold it: the
// common control words are read (paragraph and line breaks, tabs, hex and Unicode escapes in the
// document's code page), tables and hidden destinations are left out, all formatting is dropped.

#include <QString>
#include <QStringList>

namespace tnk::logview {

// Whether the text opens a rich-text document ("{\rtf", blanks before it allowed).
bool IsRtfText(const QString &text);

// The document's lines; a break at its very end adds no empty line.
QStringList RtfToPlainLines(const QString &rtf);

// Lines of a stored text: a rich-text document read as above, any other text split at its line breaks
// (CR LF, CR or LF) the same way.
QStringList StoredTextLines(const QString &text);

} // namespace tnk::logview

#pragma once

// Text routines on short strings: number to text and back, picture masks, padding, words and fields,
// parts of file names. Arguments and results are at most 255 characters (longer input is cut);
// positions count from 1. A character set is given as a text holding its characters.

#include <QChar>
#include <QString>
#include <QtGlobal>

// The longest text these routines take or give.
inline constexpr int ShortStringMax = 255;
// Longer input is cut to that length.
inline QString CutToShortString(const QString &s)
{
    return s.size() > ShortStringMax ? s.left(ShortStringMax) : s;
}

// Numbers
QString ByteToHex(quint8 value);
// Trailing blanks are removed; leading blanks and a sign are allowed; "$" or "0x" selects hexadecimal.
// On failure value is the position of the first character that could not be converted.
bool StrToLongChecked(const QString &text, qint32 &value);
QString LongToStr(qint32 value);
QString RealToStr(double value, int width, int decimals);
// The mask's first run of picture characters (# @ * $ - + , .) is filled from the value; see the .cpp.
QString FormatRealPicture(const QString &mask, double value);
QString FormatLongPicture(const QString &mask, qint32 value);

// Case (current locale, accented letters included)
QChar UpCaseChar(QChar c);
QString UpperStr(const QString &text);
QString LowerStr(const QString &text);

// Padding and trimming
QString RepeatChar(QChar c, int count);
QString PadRightWith(const QString &text, QChar c, int length);
QString PadRight(const QString &text, int length);
QString PadLeftWith(const QString &text, QChar c, int length);
QString PadLeft(const QString &text, int length);
// Blanks (character 32) only; tabs and control characters stay.
QString TrimBlanks(const QString &text);
QString TrimTrailingSet(const QString &charSet, const QString &text);
int StripChars(const QString &text, const QString &charSet, QString &result);

// Words: runs of characters outside the delimiter set; runs of delimiters separate them.
int CountWords(const QString &text, const QString &delims);
int WordStart(int n, const QString &text, const QString &delims);
QString NthWord(int n, const QString &text, const QString &delims);
// As above, but a delimiter inside round brackets does not end a word: "Format(a,b),c" has two words.
int WordStartParen(int n, const QString &text, const QString &delims);
QString NthWordParen(int n, const QString &text, const QString &delims);

// Fields: every single delimiter separates; the quote character switches a state in which delimiters
// do not split. The quotes stay in the result of NthWordQuoted.
int WordStartQuoted(int n, const QString &text, const QString &delims, QChar quote);
QString NthWordQuoted(int n, const QString &text, const QString &delims, QChar quote);

// File names. The path separator is "/". An extension has at most 3 characters, and a "." followed
// by a "/" within 64 characters belongs to a folder name ("/data/log.old/x" has no extension).
bool HasFileExt(const QString &name, int &dotPos);
QString DefaultFileExt(const QString &name, const QString &ext);
QString ForceFileExt(const QString &name, const QString &ext);
QString FileExtOf(const QString &name);
// The part after the last "/" (at most 64 characters).
QString FileNameOf(const QString &path);
QString FileNameNoExt(const QString &path);
// The part before the last "/", without a trailing "/"; the root folder stays "/".
QString FileDirOf(const QString &path);
// Appends the separator "/" unless the path ends in one; an empty path stays empty.
QString AddBackslash(const QString &path);
QString StripFileExt(const QString &name);

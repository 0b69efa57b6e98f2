#pragma once

// Routines many parts of the program share: lenient numbers, CSV and quoted fields, connection
// strings, file operations, message broadcasts, unique component names, flag words, the insertion
// point of a condition in SQL text, the time-zone check and colour brightness.
// Texts called short are cut to 255 characters.

#include "platform/messages/window_messages.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

class QObject;
class QWidget;
class TFormINI;
class TZDQ_ADOConnection;

// ---------------------------------------------------------------------------
// Numbers

// The leading run of signs and digits of the trimmed text as a decimal number; 0 when that run does
// not convert ("12 kHz" 12, "-7" -7, "x12" 0, "5-3" 0). Never fails.
qint32 StrToIntLoose(const QString &text);
// Trimmed, the decimal separator normalised, converted in the current locale; 0 when it fails.
double StrToFloatLoose(const QString &text);
// When the text lacks the locale's decimal separator, its first "," or "." (the other one) becomes it.
void NormalizeDecimalSeparator(QString &text);

// ---------------------------------------------------------------------------
// CSV lines: fields separated by ","; a double quote switches a state in which "," belongs to the
// field; fields count from 1.

// The position of field n's first character (length + 1 for an empty last field); when the line
// has fewer fields, 0 or minus the number of its separators.
int CsvFieldPos(int n, const QString &line);
// Field n without its double quotes; empty when there is none.
QString CsvGetField(int n, const QString &line);
// The line with field n replaced by the value (inserted as it is), extended with empty fields first.
QString CsvPutField(int n, const QString &value, const QString &line);

// The same with a delimiter set and a quote character of the caller's.
int FieldStartQuoted(int n, const QString &text, const QString &delims, QChar quote);
// Field n with every quote character removed.
QString NthFieldQuoted(int n, const QString &text, const QString &delims, QChar quote);
// From start (1-based) to the next delimiter outside quotes, quotes removed; endPos is that
// delimiter's position or length + 1. Any length.
QString NextFieldQuoted(const QString &text, int start, const QString &delims, QChar quote, int &endPos);

// ---------------------------------------------------------------------------
// Connection strings: key=value pairs separated by ";". A key matches at the start of a pair,
// without regard to case, and a value in double or single quotes may hold ";".

// The value's length, with start and end (1-based) around it; -1 when the key is missing.
int FindConnStrValue(const QString &key, const QString &connStr, int &start, int &end);
// The value as written (quotes included); empty when the key is missing.
QString GetConnStrValue(const QString &key, const QString &connStr);
// The string with the key's value replaced; unchanged when the key is missing.
QString SetConnStrValue(const QString &key, const QString &value, const QString &connStr);
// The same on a connection's string, written back only when the key is present.
void SetConnectionValue(const QString &key, const QString &value, TZDQ_ADOConnection &connection);

// ---------------------------------------------------------------------------
// File operations ("from" and "to" may each list several names separated by NUL characters).

enum ShellFileOperationKind : int { ShellFoMove = 1, ShellFoCopy = 2, ShellFoDelete = 3, ShellFoRename = 4 };
enum ShellFileOperationFlag : int {
    ShellFofMultiDestFiles = 0x01, // "to" names one target per source
    ShellFofRenameOnCollision = 0x08,
    ShellFofNoConfirmation = 0x10, // an existing target file is replaced
    ShellFofAllowUndo = 0x40,      // deletion moves to the trash
};
// Result codes besides 0 (success).
enum ShellFileOperationError : int {
    ShellErrNoSource = 2,
    ShellErrFailed = 5,
    ShellErrBadArguments = 87,
    ShellErrTargetExists = 183,
};
// Copies, moves, deletes or renames files and folders; stops at the first failure and returns its
// code. An existing target is never replaced without ShellFofNoConfirmation.
int ShellFileOperation(const QString &from, const QString &to, int operation, int flags);
// A copy that never overwrites: an existing target makes the copy "name (2).ext" and so on.
int ShellCopyFile(const QString &from, const QString &to);
// Opens a document, folder or address with the desktop's default program.
bool ShellOpen(const QString &path);

// ---------------------------------------------------------------------------
// Private window messages to the registered forms (core/form_registry.h).

// Posts to every form, from the last registered to the first; returns at once.
void BroadcastPostMessage(uint message, tnk::messages::WParam wParam, tnk::messages::LParam lParam);
// Sends to every form in the same order; each form has handled it before the next one gets it.
void BroadcastSendMessage(uint message, tnk::messages::WParam wParam, tnk::messages::LParam lParam);
// Posts to the active form; false (the message is lost) when there is none.
bool PostToActiveForm(uint message, tnk::messages::WParam wParam, tnk::messages::LParam lParam);

// ---------------------------------------------------------------------------
// Components and controls (a component's owner is its QObject parent, its name its objectName).

bool ContainsComponent(const QObject *owner, const QObject *component);
// The form's window settings object as registered with the form registry; nullptr when none.
TFormINI *FindFormINI(const QObject *form);
// Names the component from the text (letters, digits and "_", from the first letter on; "AComp"
// without a letter), adding a suffix 0..9, A..Z, Z0.. while a sibling has that name. Returns the
// text, followed by "(suffix)" when one was needed. Throws TNKException when six suffix characters
// do not suffice.
QString SetUniqueName(const QString &text, QObject *component);
// SetUniqueName, and the result becomes the form's caption.
QString SetUniqueNameAndCaption(const QString &text, QWidget *form);
// The control's "DataField" property (empty without one). When it also has a "DataSource" property
// holding an object, that object is handed to the data-source edit hook, which puts its data set
// into edit mode unless it is editing or inserting already.
QString ControlDataField(QObject *control);
using DataSourceEditHook = std::function<void(QObject *dataSource)>;
DataSourceEditHook &ControlDataSourceEditHook();
// "Control : " + the name in upper case + ", DB : " + ControlDataField (with its side effect).
QString DescribeControl(QObject *control);

// ---------------------------------------------------------------------------
// Flag words

void SetFlags(quint32 &flags, quint32 mask);
void ClearFlags(quint32 &flags, quint32 mask);
// True when any bit of the mask is set.
bool FlagsSet(quint32 flags, quint32 mask);

// ---------------------------------------------------------------------------
// SQL text: where a condition goes. The caller inserts connector + condition before insertLine
// (equal to the number of lines: append). A keyword on line 0 counts as absent.
void FindWhereInsertPoint(const QStringList &lines, int &whereLine, int &insertLine, int maxLength,
                          QString &connector, int &groupLine, int &orderLine);

// ---------------------------------------------------------------------------
// Time zone

// The UTC offset (hours) of the program's local-time displays; set by CheckQthUtcOffset.
extern double ProgramUtcOffset;
// The computer's current offset of local time from UTC in whole hours (halves to even).
qint32 WindowsUtcOffset();
// Compares the computer's offset with the own QTH's, asks the operator once per new combination
// which to use (settings COMMON/UseWindowsTimeDiff, TimeDifftoWindows, TimeDiffofQTH) and sets
// ProgramUtcOffset.
void CheckQthUtcOffset(double qthOffset);

// ---------------------------------------------------------------------------
// Colours (Windows colour numbers: red in the lowest byte)

int ColorBrightness(qint32 colour);
// Black (0) on a bright background, white (0xFFFFFF) on a dark one.
qint32 ContrastTextColor(qint32 background);

// A dictionary pattern with "%s" placeholders filled in order; a value is never read as a placeholder.
QString FormatWithText(const QString &pattern, const QString &value);
QString FormatWithTexts(const QString &pattern, const QStringList &values);
// A dictionary pattern filled with the arguments in order (%d, %s, %u, %x with optional width and
// precision; "%%" is a percent sign).
QString FormatPattern(const QString &pattern, const QStringList &args);

/*
 * Collects stateless helpers for text, files, forms and colours, plus the choice of the program's
 * UTC offset. The field routines rest on two scanners, one that finds where a field starts and one
 * that reads it, and the connection-string routines on a single search that reports 1-based
 * positions. File operations check their arguments first and then work source by source without
 * rolling back. Broadcasts and window settings go through the form registry. The state kept here
 * is the UTC offset and the data-source edit hook.
 */
#include "core/general_utilities.h"

#include "core/ado_connection.h"
#include "core/dialog_hooks.h"
#include "core/exceptions.h"
#include "core/form_registry.h"
#include "core/settings_file.h"
#include "core/translate.h"
#include "platform/shell/desktop_open.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

// Stays 0 until CheckQthUtcOffset has run.
double ProgramUtcOffset = 0.0;

namespace {

constexpr int ShortMax = 255;

QString cut(const QString &s)
{
    return s.size() > ShortMax ? s.left(ShortMax) : s;
}

// The generalised CSV scan: position of field n (1-based), or minus the separators of a shorter line.
int fieldPos(int n, const QString &line, const QString &delims, QChar quote)
{
    // An empty line has no field at all, not even field 1, so callers see 0 and treat the field as
    // missing.
    if (line.isEmpty())
        return 0;
    int field = 1;
    int separators = 0;
    int pos = 0; // 0-based
    bool quoted = false;
    while (pos < line.size() && field != n) {
        // Stops at a quote or a delimiter. A doubled quote flips the state twice and so leaves it
        // as it was.
        while (pos < line.size() && line[pos] != quote && !delims.contains(line[pos]))
            ++pos;
        if (pos < line.size()) {
            if (line[pos] == quote)
                quoted = !quoted;
            else if (!quoted) {
                ++field;
                ++separators;
            }
        }
        ++pos;
    }
    // When the line ends in a separator, the empty field after it still counts: field 3 of "a,b,"
    // is at 5, the length plus 1.
    if (field == n)
        return qMin(pos, int(line.size())) + 1;
    // The negative count tells CsvPutField how many separators exist already: asking "a,b" for
    // field 3 gives -1.
    return -separators;
}

// From a 0-based start to the next delimiter outside quotes; quotes removed.
QString fieldFrom(const QString &text, int start, const QString &delims, QChar quote, int &end)
{
    QString out;
    bool quoted = false;
    int i = start;
    // Reading "a,b",c from index 0 yields a,b and leaves end at 5, the comma after the closing
    // quote. Without a closing quote the field runs to the end of the text.
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == quote)
            quoted = !quoted;
        else if (!quoted && delims.contains(c))
            break;
        else
            out += c;
    }
    end = i;
    return out;
}

// --- file operations -------------------------------------------------------------------------

QStringList splitNames(const QString &names)
{
    // Skipping empty parts means that closing NUL characters at the end of a list add no empty
    // names.
    return names.split(QChar(u'\0'), Qt::SkipEmptyParts);
}

QString collisionFreeName(const QString &path)
{
    const QFileInfo fi(path);
    const QString dir = fi.path();
    // The base name runs up to the last dot, so "log.tar.gz" becomes "log.tar (2).gz".
    const QString base = fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? QString() : QStringLiteral(".") + fi.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1/%2 (%3)%4").arg(dir, base).arg(n).arg(suffix);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

bool copyRecursively(const QString &from, const QString &to)
{
    const QFileInfo fi(from);
    // QFile::copy refuses an existing target, so nothing is overwritten here.
    if (!fi.isDir())
        return QFile::copy(from, to);
    if (!QDir().mkpath(to))
        return false;
    const QDir dir(from);
    // Hidden and system entries must be asked for explicitly. A move deletes the source after this
    // copy, so an entry left out here would be lost.
    const auto entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    // The first failure ends the copy; entries copied before it stay in the target.
    for (const QString &e : entries)
        if (!copyRecursively(dir.filePath(e), to + QStringLiteral("/") + e))
            return false;
    return true;
}

bool removeRecursively(const QString &path)
{
    const QFileInfo fi(path);
    // A link to a folder is removed as a link, because descending into it would delete the
    // contents of the folder it points to.
    if (fi.isDir() && !fi.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

bool isValidIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    auto letter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
    if (!letter(name[0]))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [&](QChar c) { return letter(c) || (c >= u'0' && c <= u'9'); });
}

// Another child of the component's owner already holds the name.
bool nameTaken(const QObject *component, const QString &name)
{
    // A component without a parent has no siblings, so its name cannot clash.
    const QObject *owner = component->parent();
    if (!owner)
        return false;
    const auto siblings = owner->children();
    // Names that differ only in case count as the same, and the component's own present name is
    // not a clash.
    return std::any_of(siblings.begin(), siblings.end(), [&](const QObject *o) {
        return o != component && o->objectName().compare(name, Qt::CaseInsensitive) == 0;
    });
}

// 0..9, A..Z, then one more character: Z0.., ZZ0..; empty when the suffix cannot grow further.
QString nextSuffix(const QString &suffix)
{
    if (suffix.isEmpty())
        return QStringLiteral("0");
    QString s = suffix;
    const QChar last = s.back();
    if (last == u'9')
        s.back() = u'A';
    else if (last == u'Z') {
        // Only the last character counts up, so each length offers 36 suffixes and six lengths
        // give 216. The empty result then makes SetUniqueName throw.
        if (s.size() >= 6)
            return {};
        s += u'0';
    } else
        s.back() = QChar(last.unicode() + 1);
    return s;
}

QString fillIntegers(QString pattern, std::initializer_list<int> values)
{
    // Each value takes the first "%d" still left. The search can restart at the beginning because
    // inserted digits never form a new placeholder.
    for (int v : values) {
        const int at = pattern.indexOf(QStringLiteral("%d"));
        if (at < 0)
            break;
        pattern.replace(at, 2, QString::number(v));
    }
    return pattern;
}

} // namespace

// ---------------------------------------------------------------------------
// Numbers

qint32 StrToIntLoose(const QString &textIn)
{
    const QString text = cut(textIn);
    int b = 0;
    int e = text.size();
    // Every character up to code 32 counts as blank, so tabs and line ends are trimmed too.
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    int r = b;
    while (r < e && (text[r] == u'+' || text[r] == u'-' || (text[r] >= u'0' && text[r] <= u'9')))
        ++r;
    const QString run = text.mid(b, r - b);
    // A sign may only lead; the rest must be digits.
    int i = 0;
    bool negative = false;
    if (i < run.size() && (run[i] == u'+' || run[i] == u'-')) {
        negative = run[i] == u'-';
        ++i;
    }
    if (i >= run.size())
        return 0;
    qint64 value = 0;
    for (; i < run.size(); ++i) {
        if (run[i] < u'0' || run[i] > u'9')
            return 0;
        value = value * 10 + (run[i].unicode() - '0');
        // Checking inside the loop keeps a long run of digits from overflowing the 64-bit value.
        // The bound is one above the largest positive result because -2147483648 is valid; the
        // unsigned 2147483648 is turned down after the sign is applied.
        if (value > 2147483648LL)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return 0;
    return static_cast<qint32>(value);
}

void NormalizeDecimalSeparator(QString &text)
{
    const QString dec = QLocale().decimalPoint();
    // A text that already has the locale's separator is left alone: with a decimal comma "3.5"
    // becomes "3,5", but "1.234,5" stays as it is.
    if (text.contains(dec))
        return;
    const QString other = dec == QStringLiteral(",") ? QStringLiteral(".") : QStringLiteral(",");
    const int at = text.indexOf(other);
    if (at >= 0)
        text.replace(at, other.size(), dec);
}

double StrToFloatLoose(const QString &textIn)
{
    QString text = textIn.trimmed();
    if (text.isEmpty())
        return 0.0;
    NormalizeDecimalSeparator(text);
    QLocale locale;
    // Group separators are refused, so in a German locale "1.234,5" gives 0 rather than 1234.5.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = locale.toDouble(text, &ok);
    return ok ? v : 0.0;
}

// ---------------------------------------------------------------------------
// CSV and quoted fields

int CsvFieldPos(int n, const QString &line)
{
    return fieldPos(n, cut(line), QStringLiteral(","), u'"');
}

QString CsvGetField(int n, const QString &lineIn)
{
    const QString line = cut(lineIn);
    const int p = CsvFieldPos(n, line);
    if (p <= 0)
        return {};
    // The next field's start less one is the position of the separator between them. For field 2
    // of "a,b,c" p is 3 and e is 4; dropping the comma makes e 3, which leaves "b". A missing next
    // field makes e negative, and the field then runs to the end of the line.
    int e = CsvFieldPos(n + 1, line) - 1;
    if (e < 0)
        e = line.size();
    if (e >= 1 && e <= line.size() && line[e - 1] == u',')
        --e;
    // For the empty last field of "a," p is 3 and e ends as 1; qMax turns the length of -1 into 0.
    QString field = line.mid(p - 1, qMax(0, e - p + 1));
    field.remove(u'"');
    return field;
}

QString CsvPutField(int n, const QString &value, const QString &lineIn)
{
    QString line = cut(lineIn);
    int p = CsvFieldPos(n, line);
    if (p <= 0) {
        // Field n needs n - 1 separators before it. For field 3 of "a" the position is 0, so two
        // commas are added and the value follows "a,,".
        for (int separators = -p; separators < n - 1; ++separators)
            line += u',';
        p = line.size() + 1;
    }
    if (p > line.size())
        return cut(line + value);
    const QString head = line.left(p - 1);
    const int q = CsvFieldPos(n + 1, line);
    if (q <= 0)
        return cut(head + value);
    // The old field is dropped together with its separator, so the comma is written again: putting
    // X into field 2 of "a,b,c" joins "a,", "X", "," and "c".
    return cut(head + value + u',' + line.mid(q - 1));
}

int FieldStartQuoted(int n, const QString &text, const QString &delims, QChar quote)
{
    return fieldPos(n, cut(text), delims, quote);
}

QString NthFieldQuoted(int n, const QString &textIn, const QString &delims, QChar quote)
{
    const QString text = cut(textIn);
    const int p = fieldPos(n, text, delims, quote);
    if (p <= 0)
        return {};
    int end = 0;
    return fieldFrom(text, p - 1, delims, quote, end);
}

QString NextFieldQuoted(const QString &text, int start, const QString &delims, QChar quote, int &endPos)
{
    int end = 0;
    const QString field = fieldFrom(text, qMax(0, start - 1), delims, quote, end);
    // To walk a text, pass endPos + 1 as the next start until endPos exceeds the length. In "a;b"
    // with ";" as delimiter, start 1 gives "a" and endPos 2, then start 3 gives "b" and endPos 4.
    endPos = end + 1;
    return field;
}

// ---------------------------------------------------------------------------
// Connection strings

int FindConnStrValue(const QString &key, const QString &s, int &start, int &end)
{
    start = 0;
    end = 0;
    if (key.isEmpty())
        return -1;
    // Only a pair's own key matches, so "Mode" is not found inside "Data Source=/x/Modes.mdb"; a
    // value that begins with a quote runs to the closing quote, ";" included.
    for (int pairStart = 0; pairStart <= s.size();) {
        int k = pairStart;
        while (k < s.size() && s[k] == u' ')
            ++k;
        const int after = k + int(key.size());
        // The key must be followed by a blank, "=", ";" or the end, so "Mode" does not match
        // "Modes=1". A key passed with its own "=" needs no such check.
        const bool keyHere = s.mid(k, key.size()).compare(key, Qt::CaseInsensitive) == 0 &&
                             (after >= s.size() || s[after] == u' ' || s[after] == u'=' || s[after] == u';' ||
                              key.endsWith(u'='));
        int i = k;
        if (keyHere) {
            i = after;
            while (i < s.size() && (s[i] == u' ' || s[i] == u'='))
                ++i;
        } else {
            // A pair with another key is still walked through to its value, so that the quote
            // handling below also keeps a ";" inside that value from starting a false pair.
            while (i < s.size() && s[i] != u'=' && s[i] != u';')
                ++i;
            if (i < s.size() && s[i] == u'=')
                ++i;
            while (i < s.size() && s[i] == u' ')
                ++i;
        }
        const int valueStart = i;
        if (i < s.size() && (s[i] == u'"' || s[i] == u'\'')) {
            const QChar quote = s[i];
            for (++i; i < s.size() && s[i] != quote; ++i) {
            }
        }
        // Whatever stands between a closing quote and the next ";" still belongs to the value.
        while (i < s.size() && s[i] != u';')
            ++i;
        // In "A=1;Mode=Read" the key Mode gives start 10, end 14 and length 4. A present but empty
        // value, as in "Mode=;", gives length 0, which callers must keep apart from -1.
        if (keyHere) {
            start = valueStart + 1;
            end = i + 1;
            return end - start;
        }
        pairStart = i + 1;
    }
    return -1;
}

QString GetConnStrValue(const QString &key, const QString &connStr)
{
    int start = 0;
    int end = 0;
    const int len = FindConnStrValue(key, connStr, start, end);
    // A missing key and an empty value look the same to the caller.
    return len > 0 ? connStr.mid(start - 1, len) : QString();
}

QString SetConnStrValue(const QString &key, const QString &value, const QString &connStr)
{
    int start = 0;
    int end = 0;
    if (FindConnStrValue(key, connStr, start, end) < 0)
        return connStr;
    QString s = connStr;
    // With an empty value the replaced length is 0, so the new value is simply inserted after the
    // "=".
    s.replace(start - 1, end - start, value);
    return s;
}

void SetConnectionValue(const QString &key, const QString &value, TZDQ_ADOConnection &connection)
{
    int start = 0;
    int end = 0;
    const QString s = connection.ConnectionString();
    if (FindConnStrValue(key, s, start, end) >= 0)
        connection.SetConnectionString(SetConnStrValue(key, value, s));
}

// ---------------------------------------------------------------------------
// File operations

int ShellFileOperation(const QString &from, const QString &to, int operation, int flags)
{
    const QStringList sources = splitNames(from);
    const QStringList targets = splitNames(to);
    if (sources.isEmpty() || operation < ShellFoMove || operation > ShellFoRename)
        return ShellErrBadArguments;
    // A rename always pairs sources with targets, even without the flag, so both lists must be
    // equally long.
    const bool pairwise = (flags & ShellFofMultiDestFiles) || operation == ShellFoRename;
    if (operation != ShellFoDelete && (targets.isEmpty() || (pairwise && targets.size() != sources.size())))
        return ShellErrBadArguments;

    // Sources are handled in order and nothing is rolled back: after an error code the earlier
    // ones have already been processed.
    for (int i = 0; i < sources.size(); ++i) {
        const QString src = sources[i];
        const QFileInfo si(src);
        // A link whose target is gone does not "exist" for QFileInfo, yet it can still be deleted
        // or moved.
        if (!si.exists() && !si.isSymLink())
            return ShellErrNoSource;
        if (operation == ShellFoDelete) {
            const bool ok = (flags & ShellFofAllowUndo) ? QFile::moveToTrash(src) : removeRecursively(src);
            if (!ok)
                return ShellErrFailed;
            continue;
        }
        QString dest = pairwise ? targets[i] : targets[0];
        // A single target that is an existing folder receives the source inside it: "/a/x.txt" to
        // "/b" becomes "/b/x.txt". Paired targets are taken literally.
        if (!pairwise && QFileInfo(dest).isDir())
            dest = QDir(dest).filePath(si.fileName());
        // Only a copy may land beside itself, under a new name; nothing replaces its own source.
        if (QFileInfo(dest).absoluteFilePath() == si.absoluteFilePath() &&
            !(operation == ShellFoCopy && (flags & ShellFofRenameOnCollision)))
            return ShellErrTargetExists;
        if (QFileInfo::exists(dest)) {
            // Renaming wins when both flags are set. Otherwise only a plain file is replaced,
            // never a folder, and never by a rename operation.
            if (flags & ShellFofRenameOnCollision)
                dest = collisionFreeName(dest);
            else if ((flags & ShellFofNoConfirmation) && QFileInfo(dest).isFile() &&
                     operation != ShellFoRename)
                QFile::remove(dest);
            else
                return ShellErrTargetExists;
        }
        bool ok = false;
        if (operation == ShellFoCopy)
            ok = copyRecursively(src, dest);
        else {
            // A failed rename is reported as it is; only a move goes on to the copy, and its
            // source is removed only after the whole copy has succeeded.
            ok = QDir().rename(src, dest);
            // Across file systems a move is a copy and a delete.
            if (!ok && operation == ShellFoMove)
                ok = copyRecursively(src, dest) && removeRecursively(src);
        }
        if (!ok)
            return ShellErrFailed;
    }
    return 0;
}

int ShellCopyFile(const QString &from, const QString &to)
{
    // ShellFofAllowUndo matters only for deletions, so the collision flag alone decides what
    // happens here. If the target is an existing folder, the copy goes into it.
    return ShellFileOperation(from, to, ShellFoCopy, ShellFofAllowUndo | ShellFofRenameOnCollision);
}

bool ShellOpen(const QString &path)
{
    return tnk::shell::openDocument(path);
}

// ---------------------------------------------------------------------------
// Messages

namespace {

// The list is a snapshot of guarded pointers: a form destroyed while a broadcast is running turns
// null in it instead of leaving a dangling pointer.
QList<QPointer<QObject>> formsLastToFirst()
{
    const QList<QWidget *> forms = FormRegistry().Forms();
    QList<QPointer<QObject>> order;
    order.reserve(forms.size());
    for (auto it = forms.crbegin(); it != forms.crend(); ++it)
        order.append(*it);
    return order;
}

} // namespace

void BroadcastPostMessage(uint message, tnk::messages::WParam wParam, tnk::messages::LParam lParam)
{
    tnk::messages::broadcastPost(formsLastToFirst(), message, wParam, lParam);
}

void BroadcastSendMessage(uint message, tnk::messages::WParam wParam, tnk::messages::LParam lParam)
{
    tnk::messages::broadcastSend(formsLastToFirst(), message, wParam, lParam);
}

bool PostToActiveForm(uint message, tnk::messages::WParam wParam, tnk::messages::LParam lParam)
{
    return tnk::messages::post(FormRegistry().ActiveForm(), message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Components and controls

bool ContainsComponent(const QObject *owner, const QObject *component)
{
    if (!owner || !component)
        return false;
    // The walk starts at the parent, so indirect children count but an object does not contain
    // itself.
    for (const QObject *o = component->parent(); o; o = o->parent())
        if (o == owner)
            return true;
    return false;
}

TFormINI *FindFormINI(const QObject *form)
{
    return form ? FormRegistry().FormINI(form) : nullptr;
}

QString SetUniqueName(const QString &text, QObject *component)
{
    QString cleaned;
    for (QChar c : text)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')
            cleaned += c;
    const auto firstLetter = std::find_if(cleaned.begin(), cleaned.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    });
    if (firstLetter == cleaned.end())
        cleaned = QStringLiteral("AComp");
    else
        cleaned.remove(0, int(firstLetter - cleaned.begin()));
    // The cut to 12 characters applies only once a suffix is needed: "Statistics_Overview" is
    // first tried in full, and if it is taken "Statistics_O0" follows.
    const QString base = cleaned.left(12);

    // Without a component there is nothing to name, and the text comes back unchanged.
    if (!component)
        return text;
    QString suffix;
    QString candidate = cleaned;
    // The cleaned name is already a valid identifier, so in practice a sibling with the same name
    // is what keeps the loop going.
    while (!isValidIdentifier(candidate) || nameTaken(component, candidate)) {
        suffix = nextSuffix(suffix);
        if (suffix.isEmpty())
            throw TNKException(QStringLiteral("No unique name left for %1").arg(base));
        candidate = base + suffix;
    }
    component->setObjectName(candidate);
    // The returned text keeps its blanks and other characters: if "QSO Log" clashes, the object is
    // named "QSOLog0" and the caption is "QSO Log(0)".
    return suffix.isEmpty() ? text : text + QStringLiteral("(") + suffix + QStringLiteral(")");
}

QString SetUniqueNameAndCaption(const QString &text, QWidget *form)
{
    const QString caption = SetUniqueName(text, form);
    if (form)
        form->setWindowTitle(caption);
    return caption;
}

DataSourceEditHook &ControlDataSourceEditHook()
{
    static DataSourceEditHook hook;
    return hook;
}

QString ControlDataField(QObject *control)
{
    if (!control)
        return {};
    const QVariant field = control->property("DataField");
    // A control without the property returns here, before its data source can be handed to the
    // hook.
    if (!field.isValid())
        return {};
    const QVariant source = control->property("DataSource");
    // This makes reading the field name more than a query: each call with a data source runs the
    // installed hook before the name is returned.
    if (source.isValid() && source.canConvert<QObject *>())
        if (QObject *ds = source.value<QObject *>(); ds && ControlDataSourceEditHook())
            ControlDataSourceEditHook()(ds);
    return cut(field.toString());
}

QString DescribeControl(QObject *control)
{
    const QString name = control ? control->objectName().toUpper() : QString();
    // The field name has been cut once already; the whole description is cut again to the same
    // limit.
    return cut(QStringLiteral("Control : ") + name + QStringLiteral(", DB : ") + ControlDataField(control));
}

// ---------------------------------------------------------------------------
// Flags

void SetFlags(quint32 &flags, quint32 mask)
{
    flags |= mask;
}
void ClearFlags(quint32 &flags, quint32 mask)
{
    flags &= ~mask;
}
bool FlagsSet(quint32 flags, quint32 mask)
{
    return (flags & mask) != 0;
}

// ---------------------------------------------------------------------------
// SQL text

void FindWhereInsertPoint(const QStringList &lines, int &whereLine, int &insertLine, int maxLength,
                          QString &connector, int &groupLine, int &orderLine)
{
    int where = 0;
    int order = 0;
    int group = 0;
    bool subSelect = false;
    // Later matches overwrite earlier ones, so the last line with each keyword counts.
    for (int i = 0; i < lines.size(); ++i) {
        const QString up = lines[i].toUpper();
        if (up.contains(QStringLiteral("WHERE")))
            where = i;
        if (up.contains(QStringLiteral("ORDER")))
            order = i;
        if (up.contains(QStringLiteral("GROUP")))
            group = i;
        // A SELECT on the WHERE line or after it marks a subquery. A GROUP found is then taken as
        // the subquery's and ignored, so that the condition is not placed inside it.
        if (where > 0 && up.contains(QStringLiteral("SELECT ")))
            subSelect = true;
    }
    whereLine = where;
    if (subSelect)
        group = 0;
    connector = (where > 0 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")).left(qMax(0, maxLength));
    insertLine = group > 0 ? group : (order > 0 ? order : int(lines.size()));
    groupLine = group;
    orderLine = order;
}

// ---------------------------------------------------------------------------
// Time zone

qint32 WindowsUtcOffset()
{
    // The offset includes daylight saving time as in force now. 19800 seconds are 5.5 hours, which
    // rounds to 6.
    const double hours = QDateTime::currentDateTime().offsetFromUtc() / 3600.0;
    return static_cast<qint32>(std::nearbyint(hours));
}

void CheckQthUtcOffset(double qthOffset)
{
    const QString common = QStringLiteral("COMMON");
    const qint32 win = WindowsUtcOffset();
    const qint32 qthRounded = static_cast<qint32>(std::nearbyint(qthOffset));
    TTNKINI &ini = SettingsIni();
    // The QTH offset is compared unrounded here, so 5.5 always differs from a whole-hour Windows
    // value, and the stored pair decides whether to ask.
    if (win != qthOffset) {
        const qint32 storedWin = ini.ReadInteger(common, QStringLiteral("TimeDifftoWindows"), 0);
        const qint32 storedQth = ini.ReadInteger(common, QStringLiteral("TimeDiffofQTH"), 0);
        // The stored QTH offset is rounded, so compare it rounded: a half-hour zone asks only once.
        if (win != storedWin || qthRounded != storedQth) {
            const QString text = TranslateText(QStringLiteral("The Timedifference to UTC for the current QTH "
                                                              "does not match the settings in Windows!")) +
                                 QStringLiteral("\n\r") +
                                 fillIntegers(TranslateText(QStringLiteral("Windows = %d, Current QTH = %d")),
                                              {win, qthRounded}) +
                                 QStringLiteral("\n\r") +
                                 TranslateText(QStringLiteral(
                                     "Press YES if you want to use the time difference defined in Windows."));
            const bool useWindows = AskYesNo(text);
            // The answer is stored together with the pair it was given for, so the question
            // returns only when one of the two offsets changes.
            ini.WriteBool(common, QStringLiteral("UseWindowsTimeDiff"), useWindows);
            ini.WriteInteger(common, QStringLiteral("TimeDifftoWindows"), win);
            ini.WriteInteger(common, QStringLiteral("TimeDiffofQTH"), qthRounded);
        }
    }
    // When the two offsets agree, either branch gives the same number, so an older answer does no
    // harm.
    ProgramUtcOffset = ini.ReadBool(common, QStringLiteral("UseWindowsTimeDiff")) ? double(win) : qthOffset;
}

// ---------------------------------------------------------------------------
// Colours

int ColorBrightness(qint32 colour)
{
    const auto c = static_cast<quint32>(colour);
    // A plain average of the three colour bytes; the top byte is ignored. Pure red, 0x0000FF,
    // gives 85 and so gets white text, while 0x00FFFF gives 170 and gets black.
    return int(((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3);
}

qint32 ContrastTextColor(qint32 background)
{
    return ColorBrightness(background) >= 128 ? 0 : 0xFFFFFF;
}

QString FormatWithText(const QString &pattern, const QString &value)
{
    return FormatWithTexts(pattern, {value});
}

QString FormatWithTexts(const QString &pattern, const QStringList &values)
{
    QString text = pattern;
    qsizetype from = 0;
    for (const QString &value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        text.replace(at, 2, value);
        // The search goes on behind the inserted value, so "%s of %s" with the values "%s" and "5"
        // gives "%s of 5". Surplus values are dropped and surplus placeholders stay.
        from = at + value.size();
    }
    return text;
}

QString FormatPattern(const QString &pattern, const QStringList &args)
{
    // Width and precision are matched so that they vanish with the placeholder, but the argument
    // goes in as given: "%5d" with "7" gives "7" without padding.
    static const QRegularExpression conversion(QStringLiteral("%(%|-?\\d*(?:\\.\\d+)?[dsux])"));
    QString out;
    qsizetype last = 0;
    int next = 0;
    for (auto it = conversion.globalMatch(pattern); it.hasNext();) {
        const auto m = it.next();
        out += pattern.mid(last, m.capturedStart() - last);
        // "%%" uses up no argument, so "%d%% of %s" with "50" and "x" gives "50% of x". A missing
        // argument becomes empty text.
        out += m.captured(1) == QLatin1String("%") ? QStringLiteral("%") : args.value(next++);
        last = m.capturedEnd();
    }
    return out + pattern.mid(last);
}

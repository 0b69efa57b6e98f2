/*
 * Turns a statistic definition into key=value text and back, and carries such a text into or out
 * of the log database. An export goes from a row through WriteStatExchange to the file. An import
 * first runs Open, which parses the file into m_row, then Import, which checks the row, deals with
 * its information table and ends in store. Open has to come first because Import and store work on
 * m_row and m_fileName, and Import may clear a field of m_row on the way. Whichever way Import
 * returns, it first has the process-wide definition list reloaded, so what users of that list see
 * follows the database.
 */
#include "stats/stat_exchange_file.h"

#include "core/base/dialog_hooks.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/outside/dde_link.h"
#include "country/info_table.h"
#include "logview/report_query.h"
#include "platform/files/whole_file.h"
#include "platform/profile/profile_file.h"
#include "stats/logging.h"
#include "stats/stat_definitions.h"
#include "stats/stat_sql.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace {

// Splits a text into the lines that are counted and numbered in the file: "a\r\nb\r\n" gives two
// lines, and "a\n\n" gives "a" and one empty line, because only a single closing break is dropped.
QStringList TextLines(const QString &text)
{
    // Splitting an empty text would give one empty line, so without this an empty text would be
    // written with a count of 1 instead of 0.
    if (text.isEmpty())
        return {};
    // The pair "\r\n" stands first in the pattern so that it counts as one break; if "\r" were
    // tried first, each such line end would yield an extra empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast(); // a closing line break ends the last line, it does not start another
    return lines;
}

// Windows-1252 when every character has a byte there, else UTF-8 (which the reader tells apart).
QByteArray EncodeText(const QString &text)
{
    // Built once, by running the bytes 0x80 to 0xFF through the same kind of decoding the table
    // has to reverse. The character at position i belongs to byte 0x80 + i, which relies on the
    // decoder giving one character for each byte.
    static const QHash<QChar, char> high = [] {
        QHash<QChar, char> map;
        QByteArray bytes;
        for (int b = 0x80; b <= 0xFF; ++b)
            bytes += char(b);
        const QString decoded = tnk::profile::DecodeWindows1252(bytes);
        for (int i = 0; i < decoded.size(); ++i)
            map.insert(decoded.at(i), char(0x80 + i));
        return map;
    }();
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Characters below 0x80 have the same single byte in Windows-1252 and UTF-8, so they need
        // no lookup.
        if (c.unicode() < 0x80) {
            out += char(c.unicode());
            continue;
        }
        const auto found = high.constFind(c);
        // A single character without a byte discards what was collected so far and encodes the
        // whole text anew; a file is in one encoding, never in a mixture.
        if (found == high.constEnd())
            return text.toUtf8();
        out += *found;
    }
    return out;
}

// The leading digits after blanks; 0 without any.
int LenientCount(const QString &value)
{
    const QString t = value.trimmed();
    qsizetype n = 0;
    // Nine digits at most keep the number within an int, as 999999999 is below 2147483647. "12
    // lines" gives 12, while "-3" stops at once and gives 0.
    while (n < t.size() && n < 9 && t.at(n).isDigit())
        ++n;
    return t.left(n).toInt();
}

// An empty or unreadable value becomes a null variant, not 0, so the database column can stay
// NULL. Unlike LenientCount this takes no partial number: " 5 " gives 5, but "12a" gives null.
QVariant NumberOf(const QString &value)
{
    if (value.isEmpty())
        return {};
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok ? QVariant(n) : QVariant();
}

// Shows a translated message with the value filled in and returns the full text. The answer
// pointer may be null when the pressed button does not matter, as with messages that offer only
// Ok.
QString Box(TMsgBox::Icon icon, const QString &key, const QString &value, int buttons,
            TMsgBox::StandardButton *answer, const QString &reason = QString())
{
    QString text = FormatWithTexts(TranslateText(key), {value});
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    // The last value passed is Cancel when that button is offered, else the lowest button flag in
    // the set: buttons & -buttons keeps just the lowest set bit, so binary 1100 gives 0100.
    const TMsgBox::StandardButton pressed =
        ShowMessageBox(nullptr, {icon, QString(), text, TMsgBox::StandardButtons(buttons),
                                 (buttons & TMsgBox::Cancel) ? TMsgBox::Cancel
                                                             : TMsgBox::StandardButton(buttons & -buttons)});
    if (answer)
        *answer = pressed;
    return text;
}

// Why a file is refused, in the operator's language.
QString Reason(const char *text, const QStringList &values = {})
{
    return FormatWithTexts(TranslateText(QString::fromUtf8(text)), values);
}

// An empty name is not a match, so a definition without a key table passes the check that uses
// this.
bool IsSchemaOrLogTable(const QString &name)
{
    return !name.isEmpty() &&
           (IsStatSchemaTable(name) || name.compare(QLatin1String("LOGBOOK"), Qt::CaseInsensitive) == 0);
}

} // namespace

// Fields without a value get no line at all, and ReadStatExchange gives an empty or null field for
// a key it does not find, so both sides agree on what a missing line means.
QByteArray WriteStatExchange(const TStatDefinitionRow &r)
{
    QString out;
    const auto put = [&out](const QString &key, const QString &value) {
        if (!value.isEmpty())
            out += key + u'=' + value + QStringLiteral("\r\n");
    };
    // Null gives no line but zero is written as "0", which keeps the two apart when the file is
    // read again.
    const auto number = [](const QVariant &v) { return v.isNull() ? QString() : QString::number(v.toInt()); };
    const auto lines = [&put](const QString &countKey, const QString &lineKey, const QString &text) {
        const QStringList list = TextLines(text);
        put(countKey, QString::number(list.size()));
        for (qsizetype i = 0; i < list.size(); ++i)
            put(lineKey + QString::number(i + 1), list.at(i));
    };
    lines(QStringLiteral("DescCOUNT"), QStringLiteral("Desc"), r.Description);
    put(QStringLiteral("NAME"), r.NAME);
    put(QStringLiteral("FIELD"), r.FIELD);
    put(QStringLiteral("DBTABLE"), r.DBTABLE);
    put(QStringLiteral("PROMPT"), r.PROMPT);
    put(QStringLiteral("STATTABLE"), r.STATTABLE);
    put(QStringLiteral("DESCDB"), r.DESCDB);
    put(QStringLiteral("DESCTABLE"), r.DESCTABLE);
    put(QStringLiteral("DESCKEY"), r.DESCKEY);
    put(QStringLiteral("DESCFIELD"), r.DESCFIELD);
    // One character at most, because ImportedDefinitionProblem refuses a file with a longer type.
    put(QStringLiteral("STATTYPE"), r.STATTYPE.left(1));
    put(QStringLiteral("STATSTATUS"), number(r.STATSTATUS));
    put(QStringLiteral("KEYSTART"), number(r.KEYSTART));
    put(QStringLiteral("KEYLENGTH"), number(r.KEYLENGTH));
    put(QStringLiteral("DESCCALL"), r.DESCCALL);
    put(QStringLiteral("LOTW"), number(r.LOTW));
    put(QStringLiteral("eQSL"), number(r.eQSL));
    lines(QStringLiteral("SQLCOUNT"), QStringLiteral("SQL"), r.CHECKSQL);
    lines(QStringLiteral("RPTCOUNT"), QStringLiteral("RPT"), r.REPORTSRC);
    put(QStringLiteral("INFOTABLE"), r.INFOTABLE);
    // ANSI bytes that happen to read as UTF-8 would come back changed: such a file is written in UTF-8.
    const QByteArray ansi = EncodeText(out);
    // The test decodes the bytes with the function the reader uses. The text "Ã¼", for example,
    // has the Windows-1252 bytes C3 BC, which are also the UTF-8 form of "ü"; the comparison then
    // fails and UTF-8 is written.
    return tnk::profile::DecodeSettingsText(ansi) == out ? ansi : out.toUtf8();
}

// Never refuses a file: lines without a key are skipped, unknown keys are ignored and missing ones
// leave their field empty or null. Whether the result is usable is decided later, in
// ImportedDefinitionProblem.
TStatDefinitionRow ReadStatExchange(const QByteArray &bytes)
{
    QHash<QString, QString> values;
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : tnk::profile::DecodeSettingsText(bytes).split(breaks)) {
        // Splits at the first equals sign, so the value may contain more of them: "SQL1=A = 1" has
        // the key SQL1 and the value "A = 1". A line that starts with the sign has no key and is
        // dropped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        // Keys are compared in upper case because the writer uses mixed spellings such as
        // DescCOUNT and eQSL.
        const QString key = line.left(eq).toUpper();
        if (!values.contains(key)) // the first occurrence wins
            values.insert(key, line.mid(eq + 1));
    }
    const auto v = [&values](const char *key) { return values.value(QString::fromLatin1(key).toUpper()); };
    // Puts a numbered text together again. The prefix is used as given, so callers must pass it in
    // upper case to match the stored keys. Each line gets a closing break, also the last one;
    // TextLines drops that break again, so a further export gives the same count.
    const auto text = [&values](const char *countKey, const char *lineKey) {
        const QString prefix = QString::fromLatin1(lineKey);
        // Empty lines are not written, so the count, not the keys present, says how many lines there are;
        // it may stand for only so many empty lines, so that a huge count makes no huge text.
        constexpr int emptyLinesAllowed = 1 << 16;
        const int count = LenientCount(values.value(QString::fromLatin1(countKey)));
        int empty = 0;
        QString out;
        for (int i = 1; i <= count; ++i) {
            const QString line = values.value(prefix + QString::number(i));
            // Counts the empty lines of the whole text, not just a run of them. With a count of
            // 999999999 and no lines at all, the loop ends at the 65537th pass.
            if (line.isEmpty() && ++empty > emptyLinesAllowed)
                break;
            out += line + QStringLiteral("\r\n");
        }
        return out;
    };
    TStatDefinitionRow r;
    r.Description = text("DESCCOUNT", "DESC");
    r.NAME = v("NAME");
    r.FIELD = v("FIELD");
    r.DBTABLE = v("DBTABLE");
    r.PROMPT = v("PROMPT");
    r.STATTABLE = v("STATTABLE");
    r.DESCDB = v("DESCDB");
    r.DESCTABLE = v("DESCTABLE");
    r.DESCKEY = v("DESCKEY");
    r.DESCFIELD = v("DESCFIELD");
    // Taken at full length, so that the later check can see and refuse a type of more than one
    // character.
    r.STATTYPE = v("STATTYPE");
    r.STATSTATUS = NumberOf(v("STATSTATUS"));
    r.KEYSTART = NumberOf(v("KEYSTART"));
    r.KEYLENGTH = NumberOf(v("KEYLENGTH"));
    r.DESCCALL = v("DESCCALL");
    r.LOTW = NumberOf(v("LOTW"));
    r.eQSL = NumberOf(v("EQSL"));
    r.CHECKSQL = text("SQLCOUNT", "SQL");
    r.REPORTSRC = text("RPTCOUNT", "RPT");
    r.INFOTABLE = v("INFOTABLE");
    return r;
}

// Only two fixed table names can get into the statement: anything but STD_Stat reads PRIV_Stat.
// When no row has the ID the result is false and r keeps its former contents.
bool ReadDefinitionRow(TZDQ_ADOConnection &log, const QString &table, qint32 statID, TStatDefinitionRow &r)
{
    const bool standard = table.compare(QLatin1String("STD_Stat"), Qt::CaseInsensitive) == 0;
    tnk::jet::Query q =
        log.OpenQuery(QStringLiteral("select * from ") +
                          (standard ? QStringLiteral("STD_Stat") : QStringLiteral("PRIV_Stat")) +
                          QStringLiteral(" where StatID = :I"),
                      {{QStringLiteral("I"), statID}});
    if (!q.next())
        return false;
    const auto t = [&q](const char *c) { return q.value(QLatin1String(c)).toString(); };
    // Hands on the variant itself, so that a NULL column stays null instead of turning into 0.
    const auto n = [&q](const char *c) { return q.value(QLatin1String(c)); };
    // Clears what the caller had in r, including INFOTABLE, which is not filled from the database
    // below.
    r = {};
    r.NAME = t("NAME");
    r.FIELD = t("FIELD");
    r.DBTABLE = t("DBTABLE");
    r.PROMPT = t("PROMPT");
    r.STATTABLE = t("STATTABLE");
    r.DESCDB = t("DESCDB");
    r.DESCTABLE = t("DESCTABLE");
    r.DESCKEY = t("DESCKEY");
    r.DESCFIELD = t("DESCFIELD");
    r.STATTYPE = t("STATTYPE");
    r.STATSTATUS = n("STATSTATUS");
    r.KEYSTART = n("KEYSTART");
    r.KEYLENGTH = n("KEYLENGTH");
    r.DESCCALL = t("DESCCALL");
    r.LOTW = n("LOTW");
    r.eQSL = n("eQSL");
    r.CHECKSQL = t("CHECKSQL");
    r.REPORTSRC = t("REPORTSRC");
    r.Description = t("Description");
    return true;
}

// Gives the first problem found as text for the operator, or an empty string when there is none.
// Import calls it twice: before anything is made, and again after the information table was
// handled, when checks skipped for a missing table can apply.
QString ImportedDefinitionProblem(TZDQ_ADOConnection &log, const TStatDefinitionRow &r)
{
    // Comes first because the checks further down use these names for lookups in the database.
    // Empty names are allowed here, as not every definition uses all of them.
    for (const QString *name :
         {&r.FIELD, &r.DBTABLE, &r.STATTABLE, &r.DESCTABLE, &r.DESCKEY, &r.DESCFIELD, &r.DESCCALL})
        if (!name->trimmed().isEmpty() && !IsPlainSqlName(name->trimmed()))
            return Reason("kein einfacher Name: %s", {*name});
    if (r.STATTYPE.size() > 1)
        return Reason("STATTYPE ist ein einziger Buchstabe");
    // For a definition of type V, in either case, table and field are not looked up in the log;
    // store has a key table made for it instead.
    const bool variable = r.STATTYPE.compare(QLatin1String("V"), Qt::CaseInsensitive) == 0;
    const QString table = r.DBTABLE.trimmed(), field = r.FIELD.trimmed();
    if (!variable) {
        if (!table.isEmpty() && !log.TableOrViewExists(table))
            return Reason("keine Tabelle %s", {table});
        // Without a table name there is nothing to look the column up in, so the field is then
        // accepted as it is.
        if (!field.isEmpty() && !table.isEmpty() && !log.ColumnExists(table, field))
            return Reason("keine Spalte %s", {field});
    }
    // For type V this name is handed to CreateStatKeyTable, so it must not be one of the log's own
    // tables.
    if (IsSchemaOrLogTable(r.STATTABLE.trimmed()))
        return Reason("eine Tabelle des Logs als Schlüsseltabelle: %s", {r.STATTABLE});
    const QString desc = r.DESCTABLE.trimmed();
    // A description table that does not exist yet is no problem, since the import may be about to
    // create it; its columns are checked once it is there.
    if (!desc.isEmpty() && log.TableOrViewExists(desc))
        for (const QString *column : {&r.DESCKEY, &r.DESCFIELD, &r.DESCCALL})
            if (!column->trimmed().isEmpty() && !log.ColumnExists(desc, column->trimmed()))
                return Reason("keine Spalte %s in %s", {*column, desc});
    if (!r.CHECKSQL.trimmed().isEmpty()) {
        // The check SQL is judged against the open log database, and the text that comes back is
        // passed on unchanged as the reason.
        const QString problem = tnk::logview::PlainSelectProblem(log.Jet(), r.CHECKSQL.trimmed());
        if (!problem.isEmpty())
            return problem;
    }
    const QString info = r.INFOTABLE.trimmed();
    // Slashes and colons would name a folder or drive, and the two dot names are folders
    // themselves. A name such as "a..b" passes, because the dots are compared with the whole name.
    if (!info.isEmpty() && (info.contains(u'/') || info.contains(u'\\') || info.contains(u':') ||
                            info == QLatin1String("..") || info == QLatin1String(".")))
        return Reason("die Informationstabelle ist kein bloßer Dateiname: %s", {info});
    return {};
}

// True means only that the file could be opened; its contents are not judged here. When opening
// fails, the row and file name of an earlier call stay in place.
bool TStatImporter::Open(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reads at most 1048576 bytes; whatever follows is left out of the definition.
    m_row = ReadStatExchange(file.read(1 << 20));
    m_fileName = fileName;
    return true;
}

// Returns true only when store has written the definition. The name comes from nameText in upper
// case, not from the NAME in the file, and standard chooses the table written to. Standard
// exceptions from the database end here as a message, not with the caller.
bool TStatImporter::Import(const QString &nameText, const QString &infoFile, const QString &folder,
                           bool standard)
{
    const QString name = nameText.toUpper();
    // A failed reload is only logged, so it does not change the result of an import that is
    // already stored. The counter goes up before the attempt and so includes failed ones.
    const auto reload = [this] {
        ++m_reloads;
        try {
            ReloadSTCheckStatList(m_log);
        } catch (const std::exception &e) {
            qCWarning(lcStats) << "definitions not reloaded after an import:" << e.what();
        }
    };
    bool stored = false;
    try {
        // 1. The name.
        qint32 existing = -1;
        // Both tables are searched, and the private one goes first so that its ID wins: with 12 in
        // PRIV_Stat and 1000003 in STD_Stat, existing becomes 12. It stays -1 when the name is
        // new.
        for (const char *table : {"PRIV_Stat", "STD_Stat"}) {
            const QVariant id = m_log.Scalar(QStringLiteral("select StatID from ") + QLatin1String(table) +
                                                 QStringLiteral(" where Name = :Name"),
                                             {{QStringLiteral("Name"), name}});
            if (!id.isNull() && existing < 0)
                existing = id.toInt();
        }
        if (existing >= 0) {
            TMsgBox::StandardButton answer;
            Box(TMsgBox::Warning, QStringLiteral("STATEXISTS"), nameText,
                TMsgBox::Yes | TMsgBox::No | TMsgBox::Cancel, &answer);
            // No and Cancel both end the import; only Yes lets an existing definition of this name
            // go on to store.
            if (answer != TMsgBox::Yes) {
                reload();
                return false;
            }
        }
        // What the file names is checked before anything is made.
        const QString problem = ImportedDefinitionProblem(m_log, m_row);
        if (!problem.isEmpty()) {
            qCWarning(lcStats) << "exchange file" << m_fileName << "refused:" << problem;
            Box(TMsgBox::Information, QStringLiteral("ERRORIMPORTStat"), name, TMsgBox::Ok, nullptr, problem);
            reload();
            return false;
        }
        // 2. The information table's files.
        const QString desc = m_row.DESCTABLE.trimmed().toUpper();
        QString dataFile;
        // INF_DXCC needs no files here and is not created further down either; the same goes for a
        // definition without a description table.
        if (!desc.isEmpty() && desc != QLatin1String("INF_DXCC")) {
            const QFileInfo given(infoFile);
            const QString fileOnly = given.fileName();
            // A slash in infoFile means it brings its own folder; a bare file name is looked for
            // in the folder given by the caller.
            const QString dataFolder = infoFile.contains(u'/') ? given.absolutePath() : folder;
            // files written on another system may differ from the names they give in case only
            const QString found = fileOnly.isEmpty() ? QString() : FindFileNoCase(dataFolder, fileOnly);
            // When nothing was found the expected path is kept, because the messages below show
            // it.
            dataFile = found.isEmpty() ? dataFolder + u'/' + fileOnly : found;
            // Asks whether to go on without the file. Ignore clears DESCTABLE, which makes step 3
            // skip the table and stores the definition without one; any other answer gives false
            // and ends the import.
            const auto missing = [&](const QString &key, const QString &path) {
                TMsgBox::StandardButton answer;
                Box(TMsgBox::Warning, key, path, TMsgBox::Cancel | TMsgBox::Ignore, &answer);
                if (answer != TMsgBox::Ignore)
                    return false;
                Box(TMsgBox::Information, QStringLiteral("INFOTABMAN"), dataFile, TMsgBox::Ok, nullptr);
                m_row.DESCTABLE.clear();
                return true;
            };
            if (found.isEmpty()) {
                if (!missing(QStringLiteral("NOINFOTAB"), dataFile)) {
                    reload();
                    return false;
                }
            } else {
                const QFileInfo data(dataFile);
                // Only the last suffix is replaced: a data file "a.b.txt" needs the layout file
                // "a.b.LOT" beside it.
                const QString layoutName = data.completeBaseName() + QStringLiteral(".LOT");
                if (FindFileNoCase(data.path(), layoutName).isEmpty() &&
                    !missing(QStringLiteral("NOLOTFILE"), data.path() + u'/' + layoutName)) {
                    reload();
                    return false;
                }
            }
        }
        // 3. The information table.
        if (!m_row.DESCTABLE.trimmed().isEmpty() && desc != QLatin1String("INF_DXCC")) {
            TStatisticInfoTabUtility utility(DBForm());
            utility.TableName = m_row.DESCTABLE.trimmed();
            utility.SourceFile = dataFile;
            bool create = true;
            // A private import asks before it changes a table that the statistics database already
            // has. Declining does not end the import: the table is left as it is and the
            // definition is stored to use it.
            if (!standard && utility.ExistsInStatDB()) {
                utility.SetUseStatDB(true);
                if (!utility.ConfirmStandardTableChange()) {
                    utility.SetUseStatDB(false);
                    create = false;
                }
            } else {
                utility.SetUseStatDB(standard);
            }
            // Ignore accepts the failed load and goes on; any other answer stops before a
            // definition is written.
            if (create && !utility.CreateAndLoad()) {
                TMsgBox::StandardButton answer;
                Box(TMsgBox::Warning, QStringLiteral("INFOTABERR"), utility.TableName,
                    TMsgBox::Cancel | TMsgBox::Ignore, &answer);
                if (answer != TMsgBox::Ignore) {
                    reload();
                    return false;
                }
            }
            // The columns DESCKEY, DESCFIELD and DESCCALL could not be checked while the table was
            // missing. A problem found now is thrown, so that the handler below shows it and
            // nothing is stored.
            const QString again = ImportedDefinitionProblem(m_log, m_row);
            if (!again.isEmpty())
                throw std::runtime_error(again.toStdString());
        }
        stored = store(name, standard, existing);
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "importing" << m_fileName << "failed:" << e.what();
        Box(TMsgBox::Information, QStringLiteral("ERRORIMPORTStat"), name, TMsgBox::Ok, nullptr,
            QString::fromUtf8(e.what()));
    }
    reload();
    return stored;
}

// Writes m_row as a new definition or over the one with the ID existing, where a negative ID means
// there is none. Gives false when the key table cannot be made, and throws when the definition to
// replace is not in the chosen table.
bool TStatImporter::store(const QString &name, bool standard, qint32 existing)
{
    const QString table = standard ? QStringLiteral("STD_Stat") : QStringLiteral("PRIV_Stat");
    qint32 id = existing;
    // A private import never overwrites a standard definition: with existing 1000005 it gets a new
    // private ID, with 12 it updates row 12.
    bool insert = existing < 0 || (!standard && existing >= kFirstStandardStatID);
    if (!insert) {
        // An update that matches no row would change nothing and still be reported as done. This
        // happens with a standard import whose name belongs to private ID 12: STD_Stat has no such
        // row, so the import fails with a reason.
        if (m_log
                .Scalar(QStringLiteral("select count(*) from ") + table +
                            QStringLiteral(" where StatID = :I"),
                        {{QStringLiteral("I"), existing}})
                .toInt() == 0)
            throw std::runtime_error(Reason("die Definition steht nicht in %s", {table}).toStdString());
    } else {
        id = NextStatID(m_log, table);
    }
    // The key table is made before the row is written, so a failure here leaves no new definition
    // that points to a missing table.
    if (m_row.STATTYPE.compare(QLatin1String("V"), Qt::CaseInsensitive) == 0 &&
        !CreateStatKeyTable(m_log, m_row.STATTABLE.trimmed(), false)) {
        Box(TMsgBox::Warning, QStringLiteral("ERRORCREAStat"), name, TMsgBox::Ok, nullptr);
        return false;
    }
    // One set of values serves both the insert and the update, so a new column needs its name here
    // and in both statements. Null variants among the numbers are passed on as null.
    const tnk::jet::Params params{{QStringLiteral("ID"), id},
                                  {QStringLiteral("NAME"), name},
                                  {QStringLiteral("FIELD"), m_row.FIELD},
                                  {QStringLiteral("DBTABLE"), m_row.DBTABLE},
                                  {QStringLiteral("PROMPT"), m_row.PROMPT},
                                  {QStringLiteral("STATTABLE"), m_row.STATTABLE},
                                  {QStringLiteral("DESCDB"), m_row.DESCDB},
                                  {QStringLiteral("DESCTABLE"), m_row.DESCTABLE},
                                  {QStringLiteral("DESCKEY"), m_row.DESCKEY},
                                  {QStringLiteral("DESCFIELD"), m_row.DESCFIELD},
                                  {QStringLiteral("STATTYPE"), m_row.STATTYPE},
                                  {QStringLiteral("STATSTATUS"), m_row.STATSTATUS},
                                  {QStringLiteral("KEYSTART"), m_row.KEYSTART},
                                  {QStringLiteral("KEYLENGTH"), m_row.KEYLENGTH},
                                  {QStringLiteral("DESCCALL"), m_row.DESCCALL},
                                  {QStringLiteral("LOTW"), m_row.LOTW},
                                  {QStringLiteral("EQSL"), m_row.eQSL},
                                  {QStringLiteral("CHECKSQL"), m_row.CHECKSQL},
                                  {QStringLiteral("REPORTSRC"), m_row.REPORTSRC},
                                  {QStringLiteral("DESCRIPTION"), m_row.Description}};
    if (insert)
        m_log.Execute(
            QStringLiteral("insert into ") + table +
                QStringLiteral(" (StatID, Name, Field, DBTable, Prompt, StatTable, DescDB, DescTable, "
                               "DescKey, DescField, StatType, StatStatus, KeyStart, KeyLength, DescCall, "
                               "LOTW, eQSL, CheckSQL, ReportSrc, Description) values (:ID, :NAME, :FIELD, "
                               ":DBTABLE, :PROMPT, :STATTABLE, :DESCDB, :DESCTABLE, :DESCKEY, :DESCFIELD, "
                               ":STATTYPE, :STATSTATUS, :KEYSTART, :KEYLENGTH, :DESCCALL, :LOTW, :EQSL, "
                               ":CHECKSQL, :REPORTSRC, :DESCRIPTION)"),
            params);
    else
        m_log.Execute(QStringLiteral("update ") + table +
                          QStringLiteral(" set Name=:NAME, Field=:FIELD, DBTable=:DBTABLE, Prompt=:PROMPT, "
                                         "StatTable=:STATTABLE, DescDB=:DESCDB, DescTable=:DESCTABLE, "
                                         "DescKey=:DESCKEY, DescField=:DESCFIELD, StatType=:STATTYPE, "
                                         "StatStatus=:STATSTATUS, KeyStart=:KEYSTART, KeyLength=:KEYLENGTH, "
                                         "DescCall=:DESCCALL, LOTW=:LOTW, eQSL=:EQSL, CheckSQL=:CHECKSQL, "
                                         "ReportSrc=:REPORTSRC, Description=:DESCRIPTION where StatID=:ID"),
                      params);
    Box(TMsgBox::Information, QStringLiteral("CREASTATOK"), name, TMsgBox::Ok, nullptr);
    return true;
}

// The operator sees only the file name in either message; the cause of a failed write goes to the
// log.
bool ExportStatDefinition(const TStatDefinitionRow &row, const QString &fileName)
{
    QString error;
    if (tnk::files::WriteFileWhole(fileName, WriteStatExchange(row), &error)) {
        Box(TMsgBox::Information, QStringLiteral("SAVEOK"), fileName, TMsgBox::Ok, nullptr);
        return true;
    }
    qCWarning(lcStats) << "exchange file" << fileName << "not written:" << error;
    Box(TMsgBox::Critical, QStringLiteral("SAVEERROR"), fileName, TMsgBox::Ok, nullptr);
    return false;
}

/*
 * Creates, fills, exports and imports information tables, using a layout text file that describes
 * the columns. CreateAndLoad reads the layout into LayoutList, BuildCreateSQL turns it into a
 * statement, and LoadRows tries a bulk import before going line by line. ExportToText goes the
 * other way and derives a layout from Schema.ini. The methods share TableName, SourceFile and
 * LayoutList, and collect messages in ErrorList. m_useStatDB decides which of two databases
 * Connection() returns, so it has to be settled before a transaction begins. Changes run inside a
 * TTableTransaction, which rolls back unless it is committed.
 */
#include "country/info_table.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/progress.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/text_fields.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "country/logging.h"
#include "platform/files/whole_file.h"
#include "platform/jet/text_driver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>

#include <sqlite3.h>

namespace {

const QString kTab = QStringLiteral("Tab");

// The file, or a file of that name in another case in the same folder (layout files written on
// Windows come as ".LOT" or ".lot").
QString existingFile(const QString &path)
{
    // The exact name wins. The folder is searched only when that fails, and the first entry that
    // differs just in case is taken; no match gives a null string.
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

QString withExtension(const QString &file, const QString &ext)
{
    // Only the last extension is replaced: "Info/a.b.txt" with LOT becomes "Info/a.b.LOT".
    // QFileInfo reports "." as the folder of a bare name, and that is left out, so "list.txt"
    // becomes "list.LOT".
    const QFileInfo info(file);
    const QString dir = info.path();
    const QString base = info.completeBaseName();
    return (dir == QLatin1String(".") && !file.startsWith(QLatin1String("./")) ? QString() : dir + u'/') +
           base + u'.' + ext;
}

bool isDuplicateKey(const tnk::jet::DbError &e)
{
    // These are SQLite's extended codes. Other constraint failures, such as a missing value in a
    // NOT NULL column, do not count as duplicates and stop a line-by-line load.
    return e.code() == SQLITE_CONSTRAINT_PRIMARYKEY || e.code() == SQLITE_CONSTRAINT_UNIQUE;
}

// The log connection runs under the data module's guard, so that its state stays right; the
// statistics connection under its own.
class TTableTransaction {
public:
    TTableTransaction(TdbformP &module, TZDQ_ADOConnection &connection)
        : m_connection(connection), m_state(module.LogState())
    {
        // The connections are compared by address, so the guard of the log database applies only
        // to the module's own MTNKDB object.
        m_main = &connection == module.MTNKDB;
        if (m_main) {
            DBBeginTrans(m_connection, m_state);
            return;
        }
        if (!connection.Connected())
            connection.Open();
        // If a transaction is already open, this object joins it and m_began stays false. Commit
        // and Rollback then do nothing on this connection, and the outcome is left to whoever
        // began it.
        if (!connection.Jet().inTransaction()) {
            connection.Jet().beginTransaction();
            m_began = true;
        }
    }
    ~TTableTransaction()
    {
        // Leaving the scope without Commit or Rollback, for example through an exception, undoes
        // the work.
        if (!m_done)
            Rollback();
    }
    // A copy would end the same transaction a second time in its destructor.
    TTableTransaction(const TTableTransaction &) = delete;
    TTableTransaction &operator=(const TTableTransaction &) = delete;

    void Commit()
    {
        // Set before the commit, so the destructor no longer rolls back once a commit has been
        // tried. Rollback itself does not look at the flag, so a caller can still call it after a
        // failed commit.
        m_done = true;
        if (m_main)
            DBCommitTrans(m_connection, m_state);
        else if (m_began)
            m_connection.Jet().commit();
    }
    void Rollback()
    {
        m_done = true;
        // Rollback also runs from the destructor, where an escaping exception would end the
        // program, so a failure is only logged.
        try {
            if (m_main)
                DBRollbackTrans(m_connection, m_state);
            else if (m_began)
                m_connection.Jet().rollback();
        } catch (const std::exception &e) {
            qCWarning(lcCountry) << "Information table: rollback failed:" << e.what();
        }
    }

private:
    TZDQ_ADOConnection &m_connection;
    TLogDBState &m_state;
    bool m_main = false;
    bool m_began = false;
    bool m_done = false;
};

const QRegularExpression &tableNamePattern()
{
    // "INF_" in any case must be followed by at least one letter, digit or underscore: "inf_List2"
    // passes, "INF_" and "INF-A" do not. BuildCreateSQL puts the name into its statement unquoted,
    // so this pattern is what keeps blanks and punctuation out of the SQL.
    static const QRegularExpression re(QStringLiteral("^[Ii][Nn][Ff]_[A-Za-z0-9_]+$"));
    return re;
}

} // namespace

bool IsInfoTableName(const QString &name)
{
    return tableNamePattern().match(name).hasMatch();
}

bool IsInfoColumnName(const QString &name)
{
    // Brackets must come as a pair around the whole name: "[NOTE]" passes, "[NOTE" does not.
    static const QRegularExpression re(QStringLiteral("^(?:[A-Za-z0-9_]+|\\[[A-Za-z0-9_]+\\])$"));
    return re.match(name).hasMatch();
}

bool IsInfoColumnType(const QString &type)
{
    // The types that BuildCreateSQL can write. Layouts made from Schema.ini have words such as
    // "Text" translated into these first.
    static const QStringList types = {"CHAR",     "VARCHAR", "DATE",    "INTEGER",
                                      "SMALLINT", "FLOAT",   "DECIMAL", "NUMERIC"};
    return types.contains(type.toUpper());
}

QString NormalizeInfoFieldName(const QString &name)
{
    // Every character but letters, digits and brackets is dropped, the underscore included:
    // "MY_CALL" becomes "MYCALL". The three reserved words are tested after that, so " no-te "
    // ends as "[note]", while "[NOTE]" has its brackets already and stays as it is.
    QString out;
    for (const QChar c : name.trimmed())
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'[' ||
            c == u']')
            out.append(c);
    const QString upper = out.toUpper();
    if (upper == QLatin1String("NOTE") || upper == QLatin1String("BAND") || upper == QLatin1String("ACTION"))
        out = u'[' + out + u']';
    return out;
}

const QStringList &InfoFieldNames()
{
    // Built once, on the first call, and handed out by reference. It holds 15 + 1 + 15 + 4 = 35
    // names in a fixed order.
    static const QStringList names = [] {
        QStringList list;
        for (int i = 1; i <= 15; ++i)
            list.append(QStringLiteral("C_SP") + QString::number(i));
        list.append(QStringLiteral("L_SPEZ"));
        for (int i = 1; i <= 15; ++i)
            list.append(QStringLiteral("P_DIPL_") + QString::number(i));
        list << QStringLiteral("P_DXCC") << QStringLiteral("P_IOTA") << QStringLiteral("P_REGION")
             << QStringLiteral("P_SUB_REGION");
        return list;
    }();
    return names;
}

QString AssignedInfoTable(TTNKINI &ini, const QString &field)
{
    // An unset field and an unusable name both give an empty string, but only the unusable name is
    // logged. Valid names come back in upper case, so callers can compare them directly.
    const QString table = ini.ReadString(QStringLiteral("InfoTables"), field).trimmed();
    if (table.isEmpty())
        return QString();
    if (!IsInfoTableName(table)) {
        qCWarning(lcCountry) << "Settings assign" << table << "to" << field << "- no information table name";
        return QString();
    }
    return table.toUpper();
}

void SplitKeyValue(const QString &line, QString &key, QString &value)
{
    // The first "=" divides the line, so "A=b=c" gives the key "A" and the value "b=c". A line
    // without one clears both outputs; callers reuse their variables in loops and would otherwise
    // see the previous line's values.
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) {
        key.clear();
        value.clear();
        return;
    }
    key = line.left(eq).trimmed();
    // The value is cut to 255 characters before trimming, so leading blanks count towards the
    // limit.
    value = line.mid(eq + 1).left(255).trimmed();
}

void ReportDatabaseError(TdbformP &module, const std::exception &error, const QString &context)
{
    ExplainDatabaseError(module.LogState(), module.Values(), error, context, true);
}

TStatisticInfoTabUtility::TStatisticInfoTabUtility(TdbformP &module)
    : InfoFolder(ProgramDir() + QStringLiteral("Info")), m_module(module)
{
}

TStatisticInfoTabUtility::~TStatisticInfoTabUtility() = default;

TZDQ_ADOConnection &TStatisticInfoTabUtility::Connection() const
{
    // Decided anew at each call. Code that has to stay on one database keeps the returned
    // reference instead of asking again after SetUseStatDB.
    return m_useStatDB ? *m_module.MyStatDB : *m_module.MTNKDB;
}

void TStatisticInfoTabUtility::OpenSchemaIni(const QString &fileName)
{
    const QString file = fileName.trimmed();
    // Only the folder of the given name matters, because Schema.ini lies beside the text files it
    // describes. A name without a slash means InfoFolder. Each call replaces the settings file
    // opened before.
    const QString folder = file.contains(u'/') ? QFileInfo(file).absolutePath() : InfoFolder;
    QDir().mkpath(folder);
    m_schemaIni = std::make_unique<TSpecialINI>(folder + QStringLiteral("/Schema.ini"));
}

QString TStatisticInfoTabUtility::LayoutValue(const QString &key) const
{
    // The first line with the key wins. A missing key and an empty value both give an empty
    // string; HasLayoutKey tells them apart.
    QString k, v;
    for (const QString &line : LayoutList) {
        SplitKeyValue(line, k, v);
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    }
    return QString();
}

bool TStatisticInfoTabUtility::HasLayoutKey(const QString &key) const
{
    QString k, v;
    for (const QString &line : LayoutList) {
        SplitKeyValue(line, k, v);
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool TStatisticInfoTabUtility::CheckTableName()
{
    // The name is tested without its outer blanks, so callers have to trim it as well before using
    // it in SQL.
    if (IsInfoTableName(TableName.trimmed()))
        return true;
    const QString text =
        TranslateText(QStringLiteral("Invalid information table name")) + QStringLiteral(": ") + TableName;
    ErrorList.append(text);
    qCWarning(lcCountry) << text;
    return false;
}

namespace {

// The number of a "Field<n>" key: all its digits; 0 for any other key.
int fieldNumberOf(const QString &key)
{
    // The digits are gathered from the whole key, so "Field12" gives 12. Callers take 0 as "not a
    // field line", which makes 1 the lowest usable field number.
    if (key.left(5).compare(QLatin1String("FIELD"), Qt::CaseInsensitive) != 0)
        return 0;
    QString digits;
    for (const QChar c : key)
        if (c.isDigit())
            digits.append(c);
    return StrToIntLoose(digits);
}

QList<int> keyNumbersOf(const QString &value)
{
    // Parts that are no number are skipped: "1, 3,x" gives 1 and 3.
    QList<int> keys;
    for (const QString &part : value.split(u',')) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok)
            keys.append(n);
    }
    return keys;
}

bool isDigits(const QString &text)
{
    // One to four digits. An empty text fails, so a missing length is caught before it reaches the
    // SQL.
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,4}$"));
    return re.match(text).hasMatch();
}

} // namespace

bool TStatisticInfoTabUtility::BuildCreateSQL()
{
    const QString table = TableName.trimmed();
    if (table.isEmpty()) {
        ShowMessageBox(nullptr, {TMsgBox::Information, QString(), TranslateText(QStringLiteral("SCNOTAB")),
                                 TMsgBox::Ok, TMsgBox::Ok});
        return false;
    }
    // The name has to pass before any text is built, because it goes into the statement and into
    // the constraint's name as plain text.
    if (!CheckTableName())
        return false;
    SQLList.clear();
    SQLList.append(QStringLiteral("Create Table ") + table + QStringLiteral(" ("));
    // Filled by the KeyField line and consulted while the fields are read, so that line has to
    // come before the Field lines it refers to. LayoutFromSchema writes them in that order.
    QList<int> keys;
    QString keyColumns;
    bool first = true;
    QString key, value;
    for (const QString &line : LayoutList) {
        SplitKeyValue(line, key, value);
        if (key.compare(QLatin1String("KeyField"), Qt::CaseInsensitive) == 0) {
            keys = keyNumbersOf(value);
            continue;
        }
        const int n = fieldNumberOf(key);
        if (n == 0)
            continue;
        // A field's value is name, type, length and decimals. With KeyField=1,
        // "Field1=CALL,VarChar,20,0" becomes "CALL  VarChar(20) NOT NULL".
        const QString name = CsvGetField(1, value).trimmed();
        const QString type = CsvGetField(2, value).trimmed();
        const QString length = CsvGetField(3, value).trimmed();
        const QString decimals = CsvGetField(4, value).trimmed();
        const QString upper = type.toUpper();
        // These types are written without brackets, so their length is neither checked nor used.
        // DECIMAL and NUMERIC need both numbers, and the character types just the length.
        const bool plain = upper == QLatin1String("INTEGER") || upper == QLatin1String("SMALLINT") ||
                           upper == QLatin1String("FLOAT") || upper == QLatin1String("DATE");
        const bool scaled = upper == QLatin1String("DECIMAL") || upper == QLatin1String("NUMERIC");
        // Name, type and numbers are pasted into the SQL, so one bad field rejects the whole
        // layout. SQLList is emptied so that no half-built statement is left behind.
        if (!IsInfoColumnName(name) || !IsInfoColumnType(type) || (!plain && !isDigits(length)) ||
            (scaled && !isDigits(decimals))) {
            const QString text = TranslateText(QStringLiteral("Invalid field definition")) +
                                 QStringLiteral(": ") + key + u'=' + value;
            ErrorList.append(text);
            qCWarning(lcCountry) << text;
            SQLList.clear();
            return false;
        }
        const bool isKey = keys.contains(n);
        // The comma stands before each column but the first, so nothing has to be removed after
        // the last one.
        QString column = QStringLiteral("    ") + (first ? QString() : QStringLiteral(",")) + name +
                         QStringLiteral("  ") + type;
        first = false;
        if (plain) {
            if (isKey)
                column += QStringLiteral(" NOT NULL");
        } else {
            column += u'(' + length;
            if (scaled)
                column += u',' + decimals;
            column += isKey ? QStringLiteral(") NOT NULL") : QStringLiteral(")");
        }
        if (isKey)
            keyColumns = (keyColumns.isEmpty() ? name : keyColumns + u',' + name).left(80);
        SQLList.append(column);
    }
    if (!keyColumns.isEmpty()) {
        // The second bracket closes the column list opened by "Create Table". With the key CALL
        // the line ends in "PRIMARY KEY (CALL))".
        SQLList.append(QStringLiteral(",  CONSTRAINT PK_") + table + QStringLiteral(" PRIMARY KEY (") +
                       keyColumns + QStringLiteral("))"));
        return true;
    }
    // A table without a key is created only when the user agrees, and No is the default. After a
    // refusal SQLList still lacks its closing bracket, so it must not be run when this method
    // returns false.
    const TMsgBox::StandardButton answer =
        ShowMessageBox(nullptr, {TMsgBox::Warning, QString(),
                                 TranslateText(QStringLiteral("NOKEYFLD")) + u'\n' +
                                     TranslateText(QStringLiteral("Do You want to continue")) + u'?',
                                 TMsgBox::Yes | TMsgBox::No, TMsgBox::No});
    if (answer != TMsgBox::Yes)
        return false;
    SQLList.append(QStringLiteral(")"));
    return true;
}

bool TStatisticInfoTabUtility::LoadLayout(bool writeSchema)
{
    LayoutList.clear();
    // A layout is looked for under the source file's name, then under the table's name in the same
    // folder. The last resort is Schema.ini, which works only for a table that already exists.
    QString layout = existingFile(withExtension(SourceFile, QStringLiteral("LOT")));
    if (layout.isEmpty() && !TableName.trimmed().isEmpty()) {
        const QString byTable =
            QFileInfo(SourceFile).path() + u'/' + TableName.trimmed() + QStringLiteral(".LOT");
        layout = existingFile(byTable);
        // This branch returns at once, so a layout that came from Schema.ini is not written back
        // to it, whatever writeSchema says.
        if (layout.isEmpty())
            return LayoutFromSchema(byTable, false);
    }
    if (layout.isEmpty())
        return false;
    QFile file(layout);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = tnk::jet::decodeTextBytes(file.readAll(), QStringLiteral("1252"));
    // Splitting at the line feed and dropping a trailing carriage return handles both Windows and
    // Unix line ends. Empty lines are left out.
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            LayoutList.append(line);
    }
    if (writeSchema)
        WriteSchemaFromLayout(layout, true);
    return true;
}

void TStatisticInfoTabUtility::SaveLayout()
{
    const QString text = LayoutList.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // The layout lands beside the source file under the same base name, which is where LoadLayout
    // looks first. SaveLayout returns nothing, so a failed write shows up only in ErrorList.
    const QString file = withExtension(SourceFile, QStringLiteral("LOT"));
    // Windows tools read layouts in code page 1252; only a layout that does not fit it is UTF-8.
    QString error;
    if (!tnk::files::WriteFileWhole(
            file, tnk::jet::fitsWindows1252(text) ? tnk::jet::encodeWindows1252(text) : text.toUtf8(),
            &error))
        ErrorList.append(file + QStringLiteral(": ") + error);
}

int TStatisticInfoTabUtility::KeyFieldIndex() const
{
    // Only the first key column is reported, even for a key of several columns. A table without a
    // key gives 0, which LayoutFromSchema writes as KeyField=1.
    const std::vector<tnk::jet::ColumnInfo> columns = Connection().Jet().columns(TableName.trimmed());
    for (const tnk::jet::ColumnInfo &c : columns)
        if (c.primaryKey)
            return c.position;
    return 0;
}

bool TStatisticInfoTabUtility::LayoutFromSchema(const QString &fileName, bool writeSchema)
{
    LayoutList.clear();
    const QString table = TableName.trimmed();
    // The table must exist, because its key column is read from the database and not from
    // Schema.ini.
    if (table.isEmpty() || !OpenTable())
        return false;
    OpenSchemaIni(fileName);
    const QString section = table + QStringLiteral(".TXT");
    m_schemaIni->ReadSectionValues(section, &SchemaList);
    // With writeSchema set, a missing section is first generated from the table's columns and then
    // read again. Without it, a missing section means there is no layout.
    if (SchemaList.isEmpty() && writeSchema) {
        WriteSchemaFromTable();
        m_schemaIni->ReadSectionValues(section, &SchemaList);
    }
    if (SchemaList.isEmpty())
        return false;
    const QString format = m_schemaIni->ReadString(section, QStringLiteral("Format"));
    QString delimiter = QStringLiteral(";");
    // The delimiter is the character just before the first closing bracket: in "Delimited(;)" the
    // bracket is at index 11, so index 10 gives ";". A format without a bracket keeps the
    // semicolon, apart from TabDelimited, which is stored as the word "Tab".
    const qsizetype close = format.indexOf(u')');
    if (format.trimmed().compare(QLatin1String("TabDelimited"), Qt::CaseInsensitive) == 0)
        delimiter = kTab;
    else if (close >= 1)
        delimiter = format.mid(close - 1, 1);
    LayoutList.append(QStringLiteral("Table=") + table);
    LayoutList.append(QStringLiteral("DelChar=") + delimiter);
    // KeyField goes in ahead of the fields because BuildCreateSQL needs the key numbers when it
    // reaches them.
    LayoutList.append(QStringLiteral("KeyField=") + QString::number(KeyFieldIndex() + 1));
    int k = 0;
    QString key, value;
    for (const QString &line : SchemaList) {
        SplitKeyValue(line, key, value);
        // "ColNameHeader" contains "COL" as well but describes the file, so it is excluded by
        // name.
        if (!key.toUpper().contains(QLatin1String("COL")) ||
            key.compare(QLatin1String("ColNameHeader"), Qt::CaseInsensitive) == 0)
            continue;
        // The words are name, type, "Width" and the width. "Col1=CALL Text Width 20" becomes
        // "Field1=CALL,VarChar,20,0".
        const QString name = NthWord(1, value, QStringLiteral(" "));
        QString type = NthWord(2, value, QStringLiteral(" "));
        const QString width = NthWord(4, value, QStringLiteral(" "));
        // The driver's type words are turned into those IsInfoColumnType accepts. A word not
        // listed here, such as "Integer", is passed on unchanged.
        const QString upper = type.toUpper();
        if (upper == QLatin1String("SHORT") || upper == QLatin1String("LONG") ||
            upper == QLatin1String("BYTE"))
            type = QStringLiteral("Integer");
        else if (upper == QLatin1String("TEXT") || upper == QLatin1String("LONGCHAR"))
            type = QStringLiteral("VarChar");
        else if (upper == QLatin1String("DATETIME"))
            type = QStringLiteral("Date");
        else if (upper == QLatin1String("DOUBLE") || upper == QLatin1String("SINGLE") ||
                 upper == QLatin1String("CURRENCY") || upper == QLatin1String("DECIMAL"))
            type = QStringLiteral("Float"); // the statement builder knows no other number types
        // The counter moves only for columns that are kept, so the field numbers have no gaps.
        // WriteSchemaFromLayout depends on that, as it stops at the first missing number.
        if (!name.isEmpty())
            LayoutList.append(QStringLiteral("Field") + QString::number(++k) + u'=' + name + u',' + type +
                              u',' + width + QStringLiteral(",0"));
    }
    return true;
}

void TStatisticInfoTabUtility::WriteSchemaFromTable()
{
    const QString table = TableName.trimmed();
    if (table.isEmpty())
        return;
    const std::vector<tnk::jet::ColumnInfo> columns = Connection().Jet().columns(table);
    // Without columns nothing is known about the table, so an existing Schema.ini section is left
    // as it is.
    if (columns.empty())
        return;
    OpenSchemaIni(SourceFile);
    const QString section = table + QStringLiteral(".TXT");
    // Erasing first removes old Col entries, which would otherwise remain when the table now has
    // fewer columns.
    m_schemaIni->EraseSection(section);
    m_schemaIni->WriteString(section, QStringLiteral("ColNameHeader"), QStringLiteral("False"));
    m_schemaIni->WriteString(section, QStringLiteral("CharacterSet"), QStringLiteral("1252"));
    m_schemaIni->WriteString(section, QStringLiteral("Format"), QStringLiteral("Delimited(;)"));
    int n = 0;
    for (const tnk::jet::ColumnInfo &c : columns) {
        QString word;
        switch (c.type) {
        case tnk::jet::JetType::Text:
            word = QStringLiteral("Text");
            break;
        case tnk::jet::JetType::Memo:
            word = QStringLiteral("LongChar");
            break;
        case tnk::jet::JetType::Byte:
        case tnk::jet::JetType::SmallInt:
        case tnk::jet::JetType::Integer:
        case tnk::jet::JetType::Counter:
        case tnk::jet::JetType::YesNo:
            word = QStringLiteral("Integer");
            break;
        case tnk::jet::JetType::DateTime:
            word = QStringLiteral("DateTime");
            break;
        default:
            // Every type not named above is written as a floating number; LayoutFromSchema turns
            // "Double" into "Float" on the way back.
            word = QStringLiteral("Double");
            break;
        }
        m_schemaIni->WriteString(section, QStringLiteral("Col") + QString::number(++n),
                                 c.name + QStringLiteral("  ") + word);
    }
}

void TStatisticInfoTabUtility::WriteSchemaFromLayout(const QString &fileName, bool withColumns)
{
    OpenSchemaIni(fileName);
    // The section is named after the file and not after TableName: "Info/INF_A.LOT" gives
    // "INF_A.TXT". The layout and the text file share a base name, so either can be passed in.
    const QString section = QFileInfo(fileName.trimmed()).completeBaseName() + QStringLiteral(".TXT");
    m_schemaIni->EraseSection(section);
    m_schemaIni->WriteString(section, QStringLiteral("ColNameHeader"), QStringLiteral("False"));
    m_schemaIni->WriteString(section, QStringLiteral("CharacterSet"), QStringLiteral("1252"));
    const QString delimiter = LayoutValue(QStringLiteral("DelChar"));
    // The semicolon is used when the layout names no delimiter. The word "Tab" has its own format
    // and would not work inside the brackets.
    QString format = QStringLiteral("Delimited(;)");
    if (delimiter.compare(kTab, Qt::CaseInsensitive) == 0)
        format = QStringLiteral("TabDelimited");
    else if (!delimiter.isEmpty())
        format = QStringLiteral("Delimited(") + delimiter + u')';
    m_schemaIni->WriteString(section, QStringLiteral("Format"), format);
    if (!withColumns)
        return;
    // Fields have to be numbered from 1 without a gap, since the first missing number ends the
    // columns. They are looked up by name, so their order in the layout does not matter.
    for (int n = 1; n < LayoutList.size(); ++n) {
        const QString field = QStringLiteral("Field") + QString::number(n);
        if (!HasLayoutKey(field))
            break;
        const QString value = LayoutValue(field);
        const QString type = CsvGetField(2, value).trimmed();
        QString word = type;
        // Both character types are "Text" in Schema.ini. Everything but Integer gets a width:
        // "Field2=NAME,VarChar,30,0" becomes "Col2=NAME Text Width 30".
        if (type.compare(QLatin1String("VarChar"), Qt::CaseInsensitive) == 0 ||
            type.compare(QLatin1String("char"), Qt::CaseInsensitive) == 0)
            word = QStringLiteral("Text");
        QString col = CsvGetField(1, value).trimmed() + u' ' + word;
        if (word.compare(QLatin1String("Integer"), Qt::CaseInsensitive) != 0)
            col += QStringLiteral(" Width ") + CsvGetField(3, value).trimmed();
        m_schemaIni->WriteString(section, QStringLiteral("Col") + QString::number(n), col);
    }
}

bool TStatisticInfoTabUtility::RunOnTable(const QString &statementHead)
{
    if (!CheckTableName())
        return false;
    TTableTransaction transaction(m_module, Connection());
    try {
        // The quoted name is appended directly, so statementHead has to end with a blank.
        Connection().Execute(statementHead + tnk::jet::quotedName(TableName.trimmed()));
        transaction.Commit();
        return true;
    } catch (const std::exception &e) {
        LogDBError(e);
        // The failure has already been listed by LogDBError. The explicit rollback ends the
        // transaction before the caller gets false.
        transaction.Rollback();
        return false;
    }
}

bool TStatisticInfoTabUtility::DropTable()
{
    return RunOnTable(QStringLiteral("Drop Table "));
}

bool TStatisticInfoTabUtility::EmptyTable()
{
    return RunOnTable(QStringLiteral("Delete * from "));
}

bool TStatisticInfoTabUtility::OpenTable() const
{
    try {
        TZDQ_ADOConnection &c = Connection();
        // The connection is opened on demand and stays open for the methods that follow. A
        // database that cannot be opened counts as one without the table, and the reason goes only
        // to the debug log.
        if (!c.Connected())
            c.Open();
        return c.Jet().tableExists(TableName.trimmed());
    } catch (const std::exception &e) {
        qCDebug(lcCountry) << "Information table does not open:" << e.what();
        return false;
    }
}

bool TStatisticInfoTabUtility::TableExists(int &rowCount) const
{
    // The result tells whether the table exists, not whether the count worked. If counting fails,
    // the answer is still true with rowCount at 0, so 0 must not be read as proof of an empty
    // table.
    rowCount = 0;
    if (!IsInfoTableName(TableName.trimmed()) || !OpenTable())
        return false;
    try {
        rowCount =
            Connection()
                .Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tnk::jet::quotedName(TableName.trimmed()))
                .toInt();
    } catch (const std::exception &e) {
        qCWarning(lcCountry) << "Information table rows not counted:" << e.what();
    }
    return true;
}

bool TStatisticInfoTabUtility::ExistsInStatDB() const
{
    TZDQ_ADOConnection &stat = *m_module.MyStatDB;
    // MyStatDB is asked directly and not through Connection(), because ImportFromText uses this
    // answer to choose the connection. With no database set, nothing is opened.
    if (stat.Database().isEmpty())
        return false;
    try {
        if (!stat.Connected())
            stat.Open();
        return stat.Jet().tableExists(TableName.trimmed());
    } catch (const std::exception &e) {
        qCDebug(lcCountry) << "Statistics database not readable:" << e.what();
        return false;
    }
}

bool TStatisticInfoTabUtility::CreateAndLoad()
{
    // The layout is read before anything is dropped, so a missing layout costs no existing table.
    // Schema.ini is not written yet; LoadRows does that.
    if (!LoadLayout(false))
        return false;
    int rows = 0;
    if (TableExists(rows)) {
        const TMsgBox::StandardButton answer = ShowMessageBox(
            nullptr,
            {TMsgBox::Question, QString(),
             FormatPattern(TranslateText(QStringLiteral("INFOEXIST")), {TableName, QString::number(rows)}),
             TMsgBox::Yes | TMsgBox::No, TMsgBox::No});
        // Keeping the existing table counts as success: the result is true although nothing was
        // created or loaded.
        if (answer != TMsgBox::Yes)
            return true;
        // The old table must go before the create statement can use its name. Drop, create and
        // load each have their own TTableTransaction, so the drop is not undone here when a later
        // step fails.
        if (!DropTable())
            return false;
    }
    if (!ExecuteCreate())
        return false;
    return LoadRows();
}

bool TStatisticInfoTabUtility::ExecuteCreate()
{
    // False also comes back when the user refuses a table without a key, so this message is added
    // in that case too.
    if (!BuildCreateSQL()) {
        ErrorList.append(TranslateText(QStringLiteral("NOSQL")));
        return false;
    }
    TTableTransaction transaction(m_module, Connection());
    try {
        Connection().Execute(SQLList.join(u'\n'));
        transaction.Commit();
        return true;
    } catch (const std::exception &e) {
        LogDBError(e);
        transaction.Rollback();
        return false;
    }
}

QChar TStatisticInfoTabUtility::LayoutDelimiter(bool &hasDelimiter) const
{
    // Without a DelChar line the caller takes each line as one single value and does not use the
    // returned character. Of a longer value only the first character counts.
    hasDelimiter = HasLayoutKey(QStringLiteral("DelChar"));
    const QString value = LayoutValue(QStringLiteral("DelChar"));
    if (value.compare(kTab, Qt::CaseInsensitive) == 0)
        return u'\t';
    return value.isEmpty() ? QChar(u',') : value.at(0);
}

bool TStatisticInfoTabUtility::LoadRows()
{
    // Messages from the earlier steps are dropped here; afterwards the list describes the loading
    // alone.
    ErrorList.clear();
    // The number of Field lines is also the number of values the line-by-line insert binds.
    int fields = 0;
    QString key, value;
    for (const QString &line : LayoutList) {
        SplitKeyValue(line, key, value);
        if (fieldNumberOf(key) != 0)
            ++fields;
    }
    if (fields == 0) {
        ErrorList.append(TranslateText(QStringLiteral("NOLAYOTINFO")));
        return false;
    }
    if (!CheckTableName())
        return false;
    // Written before the import, so that Schema.ini describes the text file by the current layout.
    WriteSchemaFromLayout(SourceFile, true);
    // The empty name stands for SourceFile, and the flag sends database errors to ErrorList
    // instead of a message. After a failure the slow path inserts each line by itself, which shows
    // the lines at fault.
    if (ImportFromText(QString(), true))
        return true;
    return LoadRowsLineByLine(fields);
}

bool TStatisticInfoTabUtility::LoadRowsLineByLine(int fieldCount)
{
    // The messages of the failed bulk import are dropped, since the same problems are found again
    // with their lines.
    ErrorList.clear();
    SQLList.clear();
    // Opened only to get an error number for the message and the size for the progress bar. The
    // reading itself is done by readTextLines.
    QFile probe(SourceFile);
    if (!probe.open(QIODevice::ReadOnly)) {
        ErrorList.append(FormatPattern(TranslateText(QStringLiteral("INPOPENERROR")),
                                       {SourceFile, QString::number(int(probe.error()))}));
        return false;
    }
    const qint64 size = probe.size();
    probe.close();
    const std::optional<tnk::jet::TextFormat> format = tnk::jet::readTextFormat(SourceFile);
    QStringList lines;
    try {
        lines = tnk::jet::readTextLines(SourceFile, format ? format->characterSet : QStringLiteral("1252"));
    } catch (const std::exception &e) {
        ErrorList.append(FormatPattern(TranslateText(QStringLiteral("INPOPENERROR")),
                                       {SourceFile, QString::fromUtf8(e.what())}));
        return false;
    }
    bool hasDelimiter = false;
    const QChar delimiter = LayoutDelimiter(hasDelimiter);
    const QString table = tnk::jet::quotedName(TableName.trimmed());
    // One mark per field: three fields give "values (?,?,?)". No columns are named, so the values
    // go in by the table's own column order and their number has to match it.
    QStringList marks;
    for (int i = 0; i < fieldCount; ++i)
        marks.append(QStringLiteral("?"));
    const QString insert =
        QStringLiteral("insert into ") + table + QStringLiteral(" values (") + marks.join(u',') + u')';
    SQLList.append(insert);

    TZDQ_ADOConnection &connection = Connection();
    // Begun before the old rows are deleted, so the delete and all inserts succeed or are undone
    // together.
    TTableTransaction transaction(m_module, connection);
    // The progress bar counts in int while file sizes are 64-bit, so both the end value and the
    // position are capped at the largest int.
    TProgress progress(TableName + u' ' + TranslateText(QStringLiteral(" wird erstellt")),
                       int(std::min<qint64>(size, std::numeric_limits<int>::max())));
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    qint64 done = 0;
    bool stopped = false;
    try {
        // The fast path failed and rolled back: what the table held is still there.
        connection.Execute(QStringLiteral("Delete * from ") + table);
    } catch (const std::exception &e) {
        LogDBError(e);
        transaction.Rollback();
        return false;
    }
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // The 2 stands for the line end that was stripped. The sum counts characters and not
        // bytes, which is close enough for a progress bar.
        done += raw.size() + 2;
        // Repainting at most every 50 ms keeps the window responsive without slowing down the
        // inserts.
        if (sinceRepaint.elapsed() >= 50) {
            progress.SetValue(int(std::min<qint64>(done, std::numeric_limits<int>::max())));
            QCoreApplication::processEvents();
            sinceRepaint.restart();
        }
        const QStringList parts = hasDelimiter ? tnk::jet::splitTextLine(line, delimiter) : QStringList{line};
        QVariantList values;
        values.reserve(fieldCount);
        // QStringList::value gives an empty string past the end, so a short line is filled up and
        // surplus parts are ignored. With 3 fields, "A;B" binds A, B and an empty text.
        for (int k = 0; k < fieldCount; ++k)
            values.append(parts.value(k));
        try {
            connection.Execute(insert, tnk::jet::Params::positional(values));
        } catch (const tnk::jet::DbError &e) {
            // A duplicate key loses only its own line, and loading goes on. Any other database
            // error ends the loop, because the next lines would probably fail the same way.
            if (isDuplicateKey(e)) {
                ErrorList.append(TranslateText(QStringLiteral("KEYERROR")) + QStringLiteral(": ") + line);
            } else {
                ErrorList.append(QStringLiteral("----> : ") + line);
                stopped = true;
            }
            LogDBError(e);
            if (stopped)
                break;
        }
    }
    // The rollback also undoes the delete, so the table holds its former rows again.
    if (stopped) {
        transaction.Rollback();
        return false;
    }
    try {
        transaction.Commit();
    } catch (const std::exception &e) {
        LogDBError(e);
        transaction.Rollback();
        return false;
    }
    // Skipped duplicates do not change the result. A caller that wants to know about them has to
    // look at ErrorList.
    return true;
}

bool TStatisticInfoTabUtility::ExportToText(const QString &fileName)
{
    if (!CheckTableName())
        return false;
    // The given name supplies just the folder; the file is named after the table. For the table
    // INF_A, "out/x.txt" leads to "out/INF_A.txt", and a name without a slash leads to InfoFolder.
    const QString given = fileName.trimmed();
    QString folder = given.contains(u'/') ? QFileInfo(given).path() : InfoFolder;
    if (given.endsWith(u'/'))
        folder = given.left(given.size() - 1);
    // A given name of "/" alone becomes empty when its slash is cut off, so the root folder is put
    // back.
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    QDir().mkpath(folder);
    const QString table = TableName.trimmed();
    SourceFile = folder + u'/' + table + QStringLiteral(".txt");
    // The old file and its Schema.ini section are removed first, so neither can mix with the new
    // export.
    QFile::remove(SourceFile);
    OpenSchemaIni(SourceFile);
    m_schemaIni->EraseSection(table + QStringLiteral(".TXT"));
    try {
        tnk::jet::exportTextFile(Connection().Jet(), table, SourceFile);
    } catch (const std::exception &e) {
        ReportDatabaseError(m_module, e, QString());
        return false;
    }
    // SourceFile now names the exported text, so the layout is saved beside it with the same base
    // name. LoadLayout can then find it when the text is loaded again.
    LayoutFromSchema(SourceFile, false);
    SaveLayout();
    return true;
}

bool TStatisticInfoTabUtility::ImportFromText(const QString &fileName, bool fromLoader)
{
    const QString path = fileName.isEmpty() ? SourceFile : fileName;
    // A bare name is looked for in InfoFolder. When neither a name nor SourceFile is given, the
    // table's name with ".txt" is used, except for the loader.
    QString folder = path.contains(u'/') ? QFileInfo(path).path() : InfoFolder;
    QString name = path.contains(u'/') ? QFileInfo(path).fileName() : path;
    if (!fromLoader) {
        if (name.isEmpty())
            name = TableName.trimmed() + QStringLiteral(".txt");
        // SourceFile is updated for direct imports, since the error text below names it. The
        // loader's own SourceFile is left alone because its fallback reads it again.
        SourceFile = folder + u'/' + name;
    }
    const QString file = folder + u'/' + name;
    if (!QFileInfo::exists(file)) {
        ShowMessageBox(nullptr,
                       {TMsgBox::Critical, QString(),
                        FormatWithText(TranslateText(QStringLiteral("Inputfile %s does not exist!")), file),
                        TMsgBox::Ok, TMsgBox::Ok});
        return false;
    }
    if (!CheckTableName())
        return false;
    // This has to come before Connection() is called: a table that exists in the statistics
    // database is filled there, otherwise the log database is used. The choice persists, so the
    // line-by-line fallback works on the same database.
    SetUseStatDB(ExistsInStatDB());
    TZDQ_ADOConnection &connection = Connection();
    try {
        // Emptying and filling are one step: a file that fails leaves the rows the table held.
        TTableTransaction transaction(m_module, connection);
        connection.Execute(QStringLiteral("Delete * from ") + tnk::jet::quotedName(TableName.trimmed()));
        tnk::jet::importTextFile(connection.Jet(), TableName.trimmed(), file);
        transaction.Commit();
        return true;
    } catch (const std::exception &e) {
        // The loader still has its line-by-line attempt to come, so the error is only collected. A
        // direct import has no second attempt and tells the user.
        if (fromLoader)
            LogDBError(e);
        else
            ReportDatabaseError(
                m_module, e,
                FormatWithText(
                    TranslateText(QStringLiteral(
                        "%s could not be imported due to errors!\r\n\r\nPlease make sure, that the "
                        "input file is correct and that the .LOT File exists\r\n\r\nYou can also "
                        "use the Create Function to debug the Problem.\r\n")),
                    SourceFile));
        return false;
    }
}

void TStatisticInfoTabUtility::LogDBError(const std::exception &error)
{
    // Only database errors carry a code and a statement. Other exceptions add nothing to
    // ErrorList, so an empty list does not prove success.
    if (const auto *db = dynamic_cast<const tnk::jet::DbError *>(&error)) {
        ErrorList.append(QStringLiteral("DB-Error:"));
        // The low byte of an SQLite extended code is its primary code: 1555, a primary key
        // conflict, gives 1555 & 0xff = 19, the general constraint error.
        ErrorList.append(
            QStringLiteral("   ") + db->message() +
            QStringLiteral(" Errorcode  %1, Errornumber %2").arg(db->code()).arg(db->code() & 0xff));
        if (!db->sql().isEmpty()) {
            ErrorList.append(QStringLiteral("SQL:"));
            ErrorList.append(db->sql());
        }
    }
}

bool TStatisticInfoTabUtility::ConfirmStandardTableChange()
{
    // The question is asked only for tables in the statistics database; in the log database the
    // change is allowed at once. The answer depends on m_useStatDB, so that has to be set
    // beforehand.
    if (!m_useStatDB)
        return true;
    const QString text =
        TableName + TranslateText(QStringLiteral(
                        " is a Standard Information Table !\r\n\r\nAll changes You make to this "
                        "table will be lost the next time the DEZOZIV Databaseis replaced.\r\n\r\n"
                        "the DEZOZIV.MDB can be replaced with each update of TARNWICK. The newest "
                        "DEZOZIV.MDB comes with each new version of the program.\r\nWe try hard to "
                        "keep all information in this table up-to-date. Please let us know if you "
                        "find, that the current version is out-of-date."));
    return ShowMessageBox(nullptr, {TMsgBox::Warning, QString(), text, TMsgBox::Ok | TMsgBox::Cancel,
                                    TMsgBox::Ok}) == TMsgBox::Ok;
}

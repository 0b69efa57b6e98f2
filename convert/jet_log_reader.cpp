/*
 * Copies the tables of a Jet or ACE database into the log tables of an open target connection.
 * CopyJetLog first checks that the file lists its tables and holds the required ones, then runs
 * CopyTable for each name of JetLogTables inside one transaction. CopyTable decides for each
 * target column where its value comes from, builds one insert statement for the columns that have
 * a source, and runs it for each row, passing values read from the file through StoredValue. The
 * mapping can rename tables and columns, number the rows or set fixed values.
 */
#include "convert/jet_log_reader.h"

#include "convert/table_converter.h"
#include "core/base/translate.h"
#include "platform/jet/connection.h"
#include "platform/jet/jet_types.h"

#include <QFile>

#include <stdexcept>

namespace {

// Where a log column's value comes from in one table of the file.
struct ColumnSource {
    QString name; // the log column
    int sourceIndex = -1;
    bool rowNumber = false;
    QVariant fixed;
    bool hasFixed = false;
    bool textColumn = true;
    int width = 0; // characters a text column holds; 0: no bound
};

// Takes the number between the first brackets of a declared type: VARCHAR(50) gives 50. A type
// without brackets, or with something other than one whole number in them, such as 10,2, gives 0,
// which means no bound.
int DeclaredWidth(const QString &declared)
{
    const qsizetype open = declared.indexOf(u'(');
    const qsizetype close = declared.indexOf(u')', open + 1);
    return open > 0 && close > open ? declared.mid(open + 1, close - open - 1).trimmed().toInt() : 0;
}

// An empty declared type counts as text, so its values are neither turned from True or False into
// numbers nor cut.
bool IsTextType(const QString &declared)
{
    const QString type = declared.toUpper();
    return type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT")) ||
           type.contains(QLatin1String("MEMO")) || type.isEmpty();
}

// A value of the reader as the log stores it: dates as day numbers, yes/no as Jet's -1 and 0.
QVariant StoredValue(const QVariant &value, bool textColumn)
{
    if (value.isNull())
        return value;
    if (value.typeId() == QMetaType::QDateTime)
        return tnk::jet::toJetDate(value.toDateTime());
    if (value.typeId() == QMetaType::QDate)
        return tnk::jet::toJetDate(value.toDate());
    // A time of day becomes a fraction of a day: 06:00 is 21600000 ms, so 0.25.
    if (value.typeId() == QMetaType::QTime)
        return value.toTime().msecsSinceStartOfDay() / 86400000.0;
    // Only outside text columns, so that the word True in a note stays a word.
    if (!textColumn) {
        const QString text = value.toString();
        if (text == QLatin1String("True"))
            return -1;
        if (text == QLatin1String("False"))
            return 0;
    }
    return value;
}

void CopyTable(const QString &jetFile, const QStringList &fileTables, const QString &logTable,
               const TJetLogTable &how, tnk::jet::Connection &target)
{
    // Emptied before the source is looked for, so a table the file lacks ends up empty and does
    // not keep its old rows.
    target.execute(QStringLiteral("delete from [%1]").arg(logTable));
    std::unique_ptr<TImportTable> source;
    if (!how.FixedRowOnly) {
        const QString wanted = how.Source.isEmpty() ? logTable : how.Source;
        QString found;
        for (const QString &name : fileTables)
            if (name.compare(wanted, Qt::CaseInsensitive) == 0)
                found = name;
        if (found.isEmpty())
            return;
        source = OpenAccessTable(jetFile, found);
        if (!source)
            throw std::runtime_error(
                TranslateText(QStringLiteral("die Tabelle %1 ist nicht lesbar")).arg(found).toStdString());
    }
    // Keys go to upper case because the lookups below use the upper-case name of the target
    // column; a mapping may then spell its columns in any case.
    QHash<QString, QString> renamed;
    for (auto it = how.Columns.cbegin(); it != how.Columns.cend(); ++it)
        renamed.insert(it.key().toUpper(), it.value());
    QHash<QString, QVariant> fixed;
    for (auto it = how.Fixed.cbegin(); it != how.Fixed.cend(); ++it)
        fixed.insert(it.key().toUpper(), it.value());

    // A fixed value wins over a column of the file. A target column with neither is left out of
    // the insert, so the database fills it as it does any column not named.
    std::vector<ColumnSource> columns;
    for (const tnk::jet::ColumnInfo &info : target.columns(logTable)) {
        ColumnSource column;
        column.name = info.name;
        column.textColumn = IsTextType(info.declaredType);
        column.width = column.textColumn ? DeclaredWidth(info.declaredType) : 0;
        const QString key = info.name.toUpper();
        if (fixed.contains(key)) {
            column.fixed = fixed.value(key);
            column.hasFixed = true;
        } else if (source) {
            const QString from = renamed.value(key, info.name);
            if (from == QLatin1String("#")) {
                column.rowNumber = true;
            } else {
                for (int c = 0; c < int(source->Columns.size()); ++c)
                    if (source->Columns[size_t(c)].Name.compare(from, Qt::CaseInsensitive) == 0)
                        column.sourceIndex = c;
                if (column.sourceIndex < 0)
                    continue;
            }
        } else {
            continue;
        }
        columns.push_back(column);
    }
    if (columns.empty())
        return;
    QStringList names, placeholders;
    for (size_t k = 0; k < columns.size(); ++k) {
        names << u'[' + columns[k].name + u']';
        placeholders << QStringLiteral(":v%1").arg(k);
    }
    const QString insert = QStringLiteral("insert into [%1] (%2) values (%3)")
                               .arg(logTable, names.join(u','), placeholders.join(u','));
    const auto insertRow = [&](int rowNumber) {
        tnk::jet::Params params;
        for (size_t k = 0; k < columns.size(); ++k) {
            const ColumnSource &c = columns[k];
            QVariant value = c.hasFixed    ? c.fixed
                             : c.rowNumber ? QVariant(rowNumber)
                                           : StoredValue(source->Value(c.sourceIndex), c.textColumn);
            // A wider column of the file is cut as the merge cuts its fields anyway.
            if (c.width > 0 && value.typeId() == QMetaType::QString && value.toString().size() > c.width)
                value = value.toString().left(c.width);
            params.bind(QStringLiteral("v%1").arg(k), value);
        }
        target.execute(insert, params);
    };
    // Without a source only fixed columns were admitted above, so insertRow does not touch the
    // null source here.
    if (!source) {
        insertRow(1);
        return;
    }
    for (int row = 1; source->Next(); ++row)
        insertRow(row);
}

} // namespace

bool IsJetDatabaseFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The signature is the 15 bytes from offset 4; a shorter file gives a shorter piece and
    // matches neither name.
    const QByteArray head = file.read(20);
    return head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB";
}

// CopyJetLog looks the mapping up by these exact names, so the mapping's table keys must be in
// upper case too.
const QStringList &JetLogTables()
{
    static const QStringList tables = {
        QStringLiteral("VERSION"),  QStringLiteral("BANDS"),  QStringLiteral("MODES"),
        QStringLiteral("MYQTH"),    QStringLiteral("WCONDS"), QStringLiteral("EVENTS"),
        QStringLiteral("CALLBOOK"), QStringLiteral("PQTH"),   QStringLiteral("LOGBOOK")};
    return tables;
}

void CopyJetLog(const QString &jetFile, tnk::jet::Connection &target, const TJetLogMapping &mapping)
{
    // A file the library loses itself in is refused here, saying so.
    const std::optional<QStringList> fileTables = AccessTableNames(jetFile);
    if (!fileTables)
        throw std::runtime_error(
            TranslateText(QStringLiteral("die Datei ist keine lesbare Jet-Datenbank")).toStdString());
    // Without these the file holds no log, whatever else it holds.
    for (const QString &table : {QStringLiteral("VERSION"), QStringLiteral("LOGBOOK")}) {
        const TJetLogTable how = mapping.value(table);
        const QString wanted = how.Source.isEmpty() ? table : how.Source;
        if (!how.FixedRowOnly && !fileTables->contains(wanted, Qt::CaseInsensitive))
            throw std::runtime_error(
                TranslateText(QStringLiteral("die Datei hält kein Log: ihr fehlt die Tabelle %1"))
                    .arg(wanted)
                    .toStdString());
    }
    // Begun only after the checks, so a refused file leaves the target untouched. A failure in one
    // table takes back the deletes and inserts of all of them.
    target.beginTransaction();
    try {
        for (const QString &table : JetLogTables())
            CopyTable(jetFile, *fileTables, table, mapping.value(table), target);
        target.commit();
    } catch (...) {
        target.rollback();
        throw;
    }
}

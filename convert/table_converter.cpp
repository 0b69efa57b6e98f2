/*
 * Imports the rows of a database table as QSOs by feeding each column through the text import's
 * field conversion. Prepare loads the assignment file, picks a reader by the file name and the
 * first bytes, and adds the columns to the shared field list of GetConvUtil(). Convert then pulls
 * row after row from m_table, leaves each value in the inherited members (Values, Year to MSec)
 * and calls ConvertRecord. A table must be set by Prepare or SetTable before Convert, which
 * otherwise returns false. An error in one row costs that row only, while an error in moving to
 * the next row ends the run.
 */
#include "convert/table_converter.h"

#include "convert/conv_util.h"
#include "convert/logging.h"
#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "platform/jet/connection.h"
#include "platform/jet/jet_types.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

// A table of one of our own log databases.
class TJetTable : public TImportTable {
public:
    TJetTable(std::unique_ptr<tnk::jet::Connection> connection, const QString &table)
        : m_connection(std::move(connection)),
          m_query(m_connection->query(QStringLiteral("SELECT * FROM ") + tnk::jet::quotedName(table)))
    {
        // Value uses one index for both Columns and the query, so this list has to come in the
        // order in which SELECT * gives the columns. Types other than DateTime and Memo keep
        // Kind::Text, numbers included.
        for (const tnk::jet::ColumnInfo &info : m_connection->columns(table)) {
            Column column;
            column.Name = info.name;
            if (info.type == tnk::jet::JetType::DateTime)
                column.Type = Kind::DateTime;
            else if (info.type == tnk::jet::JetType::Memo)
                column.Type = Kind::Memo;
            Columns.push_back(column);
        }
    }
    bool Next() override { return m_query.next(); }
    QVariant Value(int column) const override
    {
        const QVariant value = m_query.value(column);
        if (value.isNull())
            return {};
        // Jet dates arrive as a number, which fromJetDate turns into a date value; toString would
        // hand on the bare number.
        if (Columns[size_t(column)].Type == Kind::DateTime)
            return tnk::jet::fromJetDate(value.toDouble());
        const QString text = value.toString();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }

private:
    // Declared before m_query, because members are built in this order and destroyed in reverse:
    // the query is made from the open connection and goes before it.
    std::unique_ptr<tnk::jet::Connection> m_connection;
    tnk::jet::Query m_query;
};

QString OpenFailure(const QString &fileName)
{
    return TranslateText(QStringLiteral("Input Datenbank %s konnte nicht geöffnet werden"))
        .replace(QStringLiteral("%s"), fileName);
}

bool IsOurDatabase(const QString &fileName)
{
    // Both kinds of database end in .MDB, so the content decides: an SQLite file starts with this
    // text. A file that cannot be opened counts as not ours and goes to the Access reader.
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.read(16).startsWith("SQLite format 3");
}

} // namespace

// Returns a reference, so a caller installs its dialog by assigning to the result. While none is
// set, OpenTable gets an empty name and an .MDB import stops without a message.
std::function<QString(const QString &, const QStringList &)> &SelectTableHook()
{
    static std::function<QString(const QString &, const QStringList &)> hook;
    return hook;
}

TConvDBase::TConvDBase()
{
    Texts = {QStringLiteral("CONVOPTITDBAS"), QStringLiteral("CONVOPFILDBAS"), QStringLiteral("CONVDBASTIT")};
    TextFormat = false;
}

TConvDBase::~TConvDBase() = default;

// Takes ownership and bypasses OpenTable, so TableName stays as it was. The table must not be
// null, since ListColumns reads its columns at once.
void TConvDBase::SetTable(std::unique_ptr<TImportTable> table)
{
    m_table = std::move(table);
    ListColumns();
}

void TConvDBase::ListColumns()
{
    // Every column is offered in the assignment dialog, the new ones as not yet assigned.
    TTNKConvUtil &util = GetConvUtil();
    for (const TImportTable::Column &column : m_table->Columns) {
        // A name that already has an entry keeps it, so a loaded assignment wins and a second call
        // adds nothing twice. A new column CALL is added as "CALL=@".
        if (util.EntryOf(util.Fields, column.Name).isNull())
            util.Fields.append(column.Name + QStringLiteral("=@"));
    }
}

std::unique_ptr<TImportTable> TConvDBase::OpenTable()
{
    const QString upper = InputFile.toUpper();
    if (upper.contains(QLatin1String(".MDB"))) {
        const bool ours = IsOurDatabase(InputFile);
        std::unique_ptr<tnk::jet::Connection> connection;
        QStringList names;
        if (ours) {
            connection = std::make_unique<tnk::jet::Connection>();
            try {
                connection->open(InputFile, tnk::jet::OpenMode::ReadOnly);
            } catch (const std::exception &error) {
                // The log keeps the technical cause; the operator sees only the general message.
                qCWarning(lcConvert) << "table source not opened:" << InputFile << error.what();
                throw TNKException(OpenFailure(InputFile));
            }
            names = connection->localTableNames() + connection->linkedTableNames();
            // Local and linked tables are sorted together; the views follow as a group of their
            // own.
            names.sort(Qt::CaseInsensitive);
            names += connection->viewNames();
        } else {
            std::optional<QStringList> tables = AccessTableNames(InputFile);
            if (!tables)
                throw TNKException(OpenFailure(InputFile));
            names = *tables;
            names.sort(Qt::CaseInsensitive);
        }
        const auto &select = SelectTableHook();
        TableName = select ? select(TranslateText(QStringLiteral(
                                        "Pleas Enter the name of the Table you want to import from:")),
                                    names)
                           : QString();
        // Null without an exception means that no listed table was chosen, and Prepare then
        // returns false silently. Case is ignored in the comparison.
        if (TableName.isEmpty() || !names.contains(TableName, Qt::CaseInsensitive))
            return nullptr;
        // The connection moves into the table object and so stays open for as long as rows are
        // read.
        if (ours)
            return std::make_unique<TJetTable>(std::move(connection), TableName);
        // The Access reader has fetched all rows into memory when this returns. A cancelled or
        // damaged read leaves it as an exception, which Prepare handles.
        std::unique_ptr<TImportTable> table = OpenAccessTable(InputFile, TableName);
        if (!table)
            throw TNKException(OpenFailure(InputFile));
        return table;
    }
    std::unique_ptr<TImportTable> table;
    // .DBF has to be tested first, because it also contains .DB and would otherwise go to the
    // Paradox reader.
    if (upper.contains(QLatin1String(".DBF")))
        table = OpenDBaseTable(InputFile);
    else if (upper.contains(QLatin1String(".DB")))
        table = OpenParadoxTable(InputFile);
    // Null stands for an extension that matched neither test as well as for a file its reader
    // could not open.
    if (!table)
        throw TNKException(OpenFailure(InputFile));
    TableName = QFileInfo(InputFile).completeBaseName();
    return table;
}

bool TConvDBase::Prepare()
{
    try {
        // Loaded before ListColumns runs, so that only columns the assignment does not mention are
        // added as unassigned.
        if (!AssignmentFile.isEmpty())
            GetConvUtil().LoadAssignment(AssignmentFile);
        m_table = OpenTable();
        if (!m_table)
            return false;
        ListColumns();
    } catch (const TImportCancelled &) {
        // TImportCancelled is itself a std::exception, so this handler must stand before the
        // general one, or a cancel would show an error message.
        return false; // the operator knows
    } catch (const std::exception &error) {
        ShowErrorMessage(QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

bool TConvDBase::Convert()
{
    if (!m_table)
        return false;
    TTNKConvUtil &util = GetConvUtil();
    util.BeginRun();
    try {
        util.RecordValid = true;
        // Cancel is tested first, so no further row is fetched after it. Next stands outside the
        // inner try: its exceptions abort the whole run.
        while (!util.Cancel && m_table->Next()) {
            // Declared outside the inner try so that the handler can name the column and value at
            // which the row failed.
            QString columnName;
            QString valueText;
            try {
                for (size_t i = 0; i < m_table->Columns.size(); ++i) {
                    const TImportTable::Column &column = m_table->Columns[i];
                    columnName = column.Name;
                    valueText.clear();
                    const ConvFieldCode code = CodeOf(column.Name);
                    // Skipped before the value is read, so an unreadable value in an unassigned
                    // column does not cost the row.
                    if (code == ConvCode::NotAssigned)
                        continue;
                    Values.clear();
                    ResetParseState();
                    const QVariant value = m_table->Value(int(i));
                    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
                        // A plain date is widened to the start of its day, so the time parts are
                        // filled as well.
                        const QDateTime stamp = value.typeId() == QMetaType::QDate
                                                    ? value.toDate().startOfDay()
                                                    : value.toDateTime();
                        // The text holds the date alone; the time travels in the parts. A stamp of
                        // 5 March 2021, 14:30 sets Year 2021, Month 3, Day 5, Hour 14 and Minute
                        // 30.
                        valueText = QLocale().toString(stamp.date(), QLocale::ShortFormat);
                        Year = stamp.date().year();
                        Month = stamp.date().month();
                        Day = stamp.date().day();
                        Hour = stamp.time().hour();
                        Minute = stamp.time().minute();
                        Second = stamp.time().second();
                        MSec = stamp.time().msec();
                        PartsKnown = true;
                    } else if (value.typeId() == QMetaType::QTime) {
                        const QTime time = value.toTime();
                        valueText = QLocale().toString(time, QLocale::ShortFormat);
                        Hour = time.hour();
                        Minute = time.minute();
                        Second = time.second();
                        MSec = time.msec();
                        PartsKnown = true;
                    } else if (column.Type == TImportTable::Kind::Memo) {
                        valueText = value.toString();
                        // Splitting an empty text would give a list with one empty line; this way
                        // Values stays empty, as for a null value.
                        if (!valueText.isEmpty())
                            Values = valueText.split(u'\n');
                    } else {
                        valueText = value.toString();
                    }
                    // Values other than memos become a single entry. For a null value Values stays
                    // empty, yet ConvertRecord is still called.
                    if (Values.isEmpty() && !valueText.isEmpty())
                        Values.append(valueText);
                    ConvertRecord(code);
                }
                util.EndRecord();
            } catch (const std::exception &error) {
                util.AddRecordError(
                    TranslateText(QStringLiteral("FIELDNAME")) + QLatin1Char(' ') + columnName +
                    QStringLiteral(", ") + TranslateText(QStringLiteral("Value")) + QStringLiteral(": ") +
                    valueText + QStringLiteral(",  ") + TranslateText(QStringLiteral("Error")) +
                    QLatin1Char('=') + QString::fromUtf8(error.what()));
                // The failed row is dropped and the loop goes on: with the fields emptied and the
                // record state reset, the next row starts afresh.
                TransactionRollbackHook();
                Fields().Clear();
                util.RecordValid = true;
                util.RecordError.clear();
            }
        }
        // Readers add notes while values are read, so the set is complete only after the loop. A
        // cancelled run comes through here too and is finished normally.
        for (const QString &note : std::as_const(m_table->Notes))
            util.NoteRunEvent(note);
        util.FinishRun();
    } catch (...) {
        // Closes the run begun above before the exception travels on to the caller.
        util.AbortRun();
        throw;
    }
    return true;
}

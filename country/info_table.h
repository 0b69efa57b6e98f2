#pragma once

// Information tables: reference tables named "INF_..." that the operator builds from delimited text
// files (island lists, club members). Standard ones live in the statistics database and are linked
// into the log; the operator's own live in the log database.
//
// The utility keeps a table's layout (a ".LOT" file of key=value lines next to the data file: Table,
// KeyField, DelChar, Field<n>=name,type,length,decimals), writes the text driver's Schema.ini section
// for the data file, creates the table from the layout and fills it from the file, and exports and
// imports tables. Every problem of an operation is collected in ErrorList.
//
// Names from a layout file, a Schema.ini section or the operator never reach SQL unchecked: a table
// name must be "INF_" and ASCII letters, digits or "_"; a column name the same without the prefix or
// one such word in brackets; types and lengths come from fixed lists and digits. A name that fails is
// an error in the list, and nothing runs.

#include "core/base/tk_lists.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

class TdbformP;
class TSpecialINI;
class TTNKINI;
class TZDQ_ADOConnection;

// "INF_" followed by ASCII letters, digits and "_" (the prefix in any case).
bool IsInfoTableName(const QString &name);
// ASCII letters, digits and "_", or one such word in "[" "]".
bool IsInfoColumnName(const QString &name);
// A type word the statement builder takes: Char, Varchar, Date, Integer, Smallint, Float, Decimal, Numeric.
bool IsInfoColumnType(const QString &type);

// A column name as the creation window stores it: trimmed, only ASCII letters, digits, "[" and "]"
// kept; "NOTE", "BAND" and "ACTION" (any case), which the engine reserves, in brackets.
QString NormalizeInfoFieldName(const QString &name);

// The fields an information table can be assigned to, in the order of the assignment window: the 15
// call-book special fields, the QSO's special field, the 15 award fields of the worked QTH and four
// more of its fields.
const QStringList &InfoFieldNames();
// The table assigned to a field in the settings section "InfoTables" when it is a proper information
// table name (upper case); empty otherwise (a name that is no information table is logged).
QString AssignedInfoTable(TTNKINI &ini, const QString &field);

class TStatisticInfoTabUtility {
public:
    // Works on the module's log or statistics database and reports errors through its state.
    explicit TStatisticInfoTabUtility(TdbformP &module);
    ~TStatisticInfoTabUtility();
    TStatisticInfoTabUtility(const TStatisticInfoTabUtility &) = delete;
    TStatisticInfoTabUtility &operator=(const TStatisticInfoTabUtility &) = delete;

    QStringList ErrorList;  // the messages of the last operation
    QStringList LayoutList; // the current layout, key=value lines
    QStringList SQLList;    // the lines of the last CREATE TABLE statement built
    QStringList SchemaList; // the Schema.ini section read last
    QString TableName;      // "INF_..." name of the table worked on
    QString SourceFile;     // full path of the delimited data file
    QString InfoFolder;     // the program folder + "Info" (no trailing "/")

    // The statistics database (standard tables) or the log database.
    void SetUseStatDB(bool value) { m_useStatDB = value; }
    bool UseStatDB() const { return m_useStatDB; }
    TZDQ_ADOConnection &Connection() const;

    // Schema.ini of the file's folder, or of the info folder for a bare name.
    void OpenSchemaIni(const QString &fileName);
    TSpecialINI *SchemaIni() const { return m_schemaIni.get(); }

    // The CREATE TABLE statement of the layout into SQLList.
    bool BuildCreateSQL();
    // The layout from the data file's ".LOT" (or the table's, or its Schema.ini section).
    bool LoadLayout(bool writeSchema);
    // Writes the layout next to the source file with the extension "LOT".
    void SaveLayout();
    // Position (from 0) of the table's first key column; 0 without one.
    int KeyFieldIndex() const;
    bool LayoutFromSchema(const QString &fileName, bool writeSchema);
    void WriteSchemaFromTable();
    void WriteSchemaFromLayout(const QString &fileName, bool withColumns);

    bool DropTable();
    bool EmptyTable();
    bool OpenTable() const;
    bool TableExists(int &rowCount) const;
    bool ExistsInStatDB() const;

    bool CreateAndLoad();
    bool ExecuteCreate();
    bool LoadRows();
    // The slow path of LoadRows: the table emptied, then each line inserted on its own, a repeated key
    // reported and skipped; any other failing line undoes the load.
    bool LoadRowsLineByLine(int fieldCount);
    bool ExportToText(const QString &fileName);
    bool ImportFromText(const QString &fileName, bool fromLoader);

    void LogDBError(const std::exception &error);
    bool ConfirmStandardTableChange();

    // The layout value of a key (any case); empty when missing.
    QString LayoutValue(const QString &key) const;
    bool HasLayoutKey(const QString &key) const;

private:
    // Runs "<statementHead><quoted table name>" in one transaction on the table's connection.
    bool RunOnTable(const QString &statementHead);
    bool CheckTableName();
    // The delimiter of the layout's "DelChar" ("Tab" is the tab character); hasDelimiter false without
    // a DelChar line.
    QChar LayoutDelimiter(bool &hasDelimiter) const;

    TdbformP &m_module;
    bool m_useStatDB = false;
    std::unique_ptr<TSpecialINI> m_schemaIni;
};

// key = the text before the first "=" trimmed; value = at most 255 characters after it, trimmed.
void SplitKeyValue(const QString &line, QString &key, QString &value);
// Shows the database error through the data module's report.
void ReportDatabaseError(TdbformP &module, const std::exception &error, const QString &context);

// A table name as a list item; its text comes back trimmed.
class TTableNameString : public TtnkString {
public:
    using TtnkString::TtnkString;
    QString GetText() const override { return TtnkString::GetText().trimmed(); }
};

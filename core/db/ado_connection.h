#pragma once

// The connection class of every database of the program: a Jet connection whose file, provider,
// password, encryption and installable driver are set as pairs of its connection string, with the
// catalogue look-ups (tables, views, linked tables, columns) the program needs.

#include "core/db/ado_connection_string.h"
#include "platform/jet/connection.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

// Field types of the data-set layer, in the class library's order.
enum TFieldType : std::uint8_t {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
};

enum TConnectMode {
    cmUnknown,
    cmRead,
    cmWrite,
    cmReadWrite,
    cmShareDenyRead,
    cmShareDenyWrite,
    cmShareExclusive,
    cmShareDenyNone,
};

// One column as the columns schema describes it.
struct RColInfo {
    QString ColumnName;
    TFieldType DataType = ftUnknown;
    std::int32_t MaxLength = 0;
    std::int32_t Flags = 0;
    std::int32_t Precision = 0;
    bool Nullable = false;
};

// Column flags of the provider's columns schema.
constexpr std::int32_t kColumnFlagFixedLength = 0x10;
constexpr std::int32_t kColumnFlagNullable = 0x20;
constexpr std::int32_t kColumnFlagMayBeNull = 0x40;
constexpr std::int32_t kColumnFlagLong = 0x80;

// The provider's data type numbers of the columns schema.
namespace AdoType {
constexpr int SmallInt = 2;
constexpr int Integer = 3;
constexpr int Single = 4;
constexpr int Double = 5;
constexpr int Currency = 6;
constexpr int Date = 7;
constexpr int Boolean = 11;
constexpr int UnsignedTinyInt = 17;
constexpr int Guid = 72;
constexpr int Binary = 128;
constexpr int WChar = 130;
constexpr int Numeric = 131;
} // namespace AdoType

// The field type of a provider data type and its column flags.
TFieldType FieldTypeOfAdoType(int adoType, std::int32_t flags);

class TADOColumnList {
public:
    TADOColumnList() = default;
    TADOColumnList(const TADOColumnList &) = delete;
    TADOColumnList &operator=(const TADOColumnList &) = delete;

    void Clear() { m_items.clear(); }
    // Appends a record with every field empty and returns it.
    RColInfo *Add();
    // Null when the index is out of range.
    RColInfo *GetItem(int index) const;
    std::int32_t Count() const { return std::int32_t(m_items.size()); }

private:
    std::vector<std::unique_ptr<RColInfo>> m_items;
};

// Masks of GetSchemaNames.
constexpr std::uint8_t kSchemaTables = 1;
constexpr std::uint8_t kSchemaViews = 2;
constexpr std::uint8_t kSchemaProcedures = 4;
constexpr std::uint8_t kSchemaSystemTables = 8;
constexpr std::uint8_t kSchemaUserRoster = 16;
constexpr std::uint8_t kSchemaLinkedTables = 32;

class TZDQ_ADOConnection : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kDefaultProvider = "Microsoft.Jet.OLEDB.4.0";
    static constexpr const char *kAccessIsam = "(Access)";
    static constexpr const char *kVersion = "ZDQ Ver 3.0";

    explicit TZDQ_ADOConnection(QObject *owner = nullptr);
    ~TZDQ_ADOConnection() override;

    // The connection string. Assigning it directly leaves the pairs list as it is until the next read.
    QString ConnectionString() const { return m_pairs.ConnectionString(); }
    void SetConnectionString(const QString &text) { m_pairs.SetConnectionString(text); }

    bool CheckReadOnly() const { return m_checkReadOnly; }
    void SetCheckReadOnly(bool value) { m_checkReadOnly = value; }
    QString Database() { return m_pairs.ReadPair(QStringLiteral("Data Source")); }
    void SetDatabase(const QString &fileName) { m_pairs.WritePair(QStringLiteral("Data Source"), fileName); }
    bool Encrypt() { return m_pairs.ReadBoolPair(QStringLiteral("Jet OLEDB:Encrypt Database")); }
    void SetEncrypt(bool value)
    {
        m_pairs.WriteBoolPair(QStringLiteral("Jet OLEDB:Encrypt Database"), value);
    }
    QString ISAM();
    void SetISAM(const QString &value);
    QString Password() { return m_pairs.ReadPair(QStringLiteral("Password")); }
    void SetPassword(const QString &value) { m_pairs.WritePair(QStringLiteral("Password"), value); }
    QString Provider() { return m_pairs.ReadPair(QStringLiteral("Provider")); }
    void SetProvider(const QString &value) { m_pairs.WritePair(QStringLiteral("Provider"), value); }
    QString Version() const { return QString::fromLatin1(kVersion); }
    void SetVersion(const QString &) {}

    bool LoginPrompt() const { return m_loginPrompt; }
    void SetLoginPrompt(bool value) { m_loginPrompt = value; }
    TConnectMode ConnectMode() const { return m_mode; }
    void SetConnectMode(TConnectMode mode) { m_mode = mode; }

    // Opens the file named by Database. Throws tnk::jet::DbError.
    void Open();
    void Close();
    bool Connected() const { return m_jet->isOpen(); }
    void SetConnected(bool value);

    // The engine connection underneath (for data sets and bound statements).
    tnk::jet::Connection &Jet() { return *m_jet; }
    // An open connection of this program on that database file; null when none. Stored queries made
    // through it are seen by its users at once.
    static TZDQ_ADOConnection *FindOpenConnection(const QString &fileName);
    // Every connection of this program that is open now, in the order they were opened.
    static std::vector<TZDQ_ADOConnection *> OpenInstances();

    // Statements with bound parameters; the connection opens on first use. Throw tnk::jet::DbError.
    int Execute(const QString &jetSql, const tnk::jet::Params &params = {});
    tnk::jet::Query OpenQuery(const QString &jetSql, const tnk::jet::Params &params = {});
    QVariant Scalar(const QString &jetSql, const tnk::jet::Params &params = {});

    // A link named `table` to the table of that name in sourceDatabase. Does nothing unless open;
    // failures are dropped: callers test the table's existence.
    void CreateLinkedTable(const QString &sourceDatabase, const QString &table);
    // Removes the first table, else view, else stored procedure of that name; true when one was.
    bool DeleteCatalogObject(const QString &name);
    bool ColumnExists(const QString &table, const QString &column);
    // Fills `columns` with one record per column, or, without a column list, `names` with the column
    // names. Failures after opening are dropped; the lists keep what was added.
    void GetColumnList(const QString &table, TADOColumnList *columns, QStringList *names);
    void GetColumnNames(const QString &table, QStringList &names) { GetColumnList(table, nullptr, &names); }
    // Names of the catalogue objects of the kinds in the mask; the list stays as it was when closed.
    void GetSchemaNames(std::uint8_t mask, QStringList *list);
    void GetLocalTableNames(QStringList &list) { GetSchemaNames(kSchemaTables, &list); }
    void GetLinkedTableNames(QStringList &list) { GetSchemaNames(kSchemaLinkedTables, &list); }
    // A local or linked table or a stored query of that name (not a stored procedure).
    bool TableOrViewExists(const QString &name);

private:
    void DoConnect();
    void CheckActive();

    TConnectionStringPairs m_pairs;
    std::unique_ptr<tnk::jet::Connection> m_jet;
    bool m_checkReadOnly = false;
    bool m_loginPrompt = false;
    TConnectMode m_mode = cmUnknown;
};

// Replaces the key's value in the connection's string, written back only when the key is present.
void SetConnectionValue(const QString &key, const QString &value, TZDQ_ADOConnection &connection);

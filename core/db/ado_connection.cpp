#include "core/db/ado_connection.h"

#include "core/base/connection_string_text.h"

#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>

using tnk::jet::ColumnInfo;
using tnk::jet::DbError;
using tnk::jet::JetType;
using tnk::jet::ObjectKind;

namespace {

const QString kDataSource = QStringLiteral("Data Source");
const QString kExtendedProperties = QStringLiteral("Extended Properties");

int AdoTypeOf(JetType type)
{
    switch (type) {
    case JetType::Text:
    case JetType::Memo:
        return AdoType::WChar;
    case JetType::Byte:
        return AdoType::UnsignedTinyInt;
    case JetType::SmallInt:
        return AdoType::SmallInt;
    case JetType::Integer:
    case JetType::Counter:
        return AdoType::Integer;
    case JetType::Single:
        return AdoType::Single;
    case JetType::Double:
        return AdoType::Double;
    case JetType::Numeric:
        return AdoType::Numeric;
    case JetType::Currency:
        return AdoType::Currency;
    case JetType::DateTime:
        return AdoType::Date;
    case JetType::YesNo:
        return AdoType::Boolean;
    case JetType::Binary:
        return AdoType::Binary;
    case JetType::Guid:
        return AdoType::Guid;
    case JetType::Unknown:
        break;
    }
    return 0;
}

std::int32_t FlagsOf(const ColumnInfo &column)
{
    std::int32_t flags = 0;
    // A counter never admits NULL, whatever its declaration says.
    if (!column.required && !column.autoIncrement && column.type != JetType::Counter)
        flags |= kColumnFlagNullable | kColumnFlagMayBeNull;
    switch (column.type) {
    case JetType::Memo:
        flags |= kColumnFlagLong;
        break;
    case JetType::Binary:
        if (column.maxLength == 0)
            flags |= kColumnFlagLong;
        break;
    case JetType::Text:
        if (column.declaredType.startsWith(QLatin1String("CHAR"), Qt::CaseInsensitive))
            flags |= kColumnFlagFixedLength;
        break;
    case JetType::Unknown:
        break;
    default:
        flags |= kColumnFlagFixedLength;
        break;
    }
    return flags;
}

// The file's read-only attribute: no write permission for anyone.
bool IsReadOnlyFile(const QString &file)
{
    const QFileInfo info(file);
    // The "user" bits tell the effective access, not the attribute.
    constexpr QFile::Permissions writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return info.exists() && (info.permissions() & writeBits) == 0;
}

std::vector<TZDQ_ADOConnection *> &OpenConnections()
{
    static std::vector<TZDQ_ADOConnection *> list;
    return list;
}

} // namespace

TFieldType FieldTypeOfAdoType(int adoType, std::int32_t flags)
{
    switch (adoType) {
    case AdoType::SmallInt:
        return ftSmallint;
    case AdoType::Integer:
        return (flags & kColumnFlagNullable) ? ftInteger : ftAutoInc;
    case AdoType::Single:
    case AdoType::Double:
        return ftFloat;
    case AdoType::Currency:
        return ftCurrency;
    case AdoType::Date:
        return ftDateTime;
    case AdoType::UnsignedTinyInt:
        return ftWord;
    case AdoType::Binary:
        return ftBlob;
    case AdoType::WChar:
        return (flags & kColumnFlagLong) ? ftMemo : ftString;
    default:
        return ftUnknown;
    }
}

RColInfo *TADOColumnList::Add()
{
    m_items.push_back(std::make_unique<RColInfo>());
    return m_items.back().get();
}

RColInfo *TADOColumnList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[std::size_t(index)].get();
}

TZDQ_ADOConnection::TZDQ_ADOConnection(QObject *owner)
    : QObject(owner), m_jet(std::make_unique<tnk::jet::Connection>())
{
    SetProvider(QString::fromLatin1(kDefaultProvider));
    m_loginPrompt = false;
    m_checkReadOnly = false;
    SetISAM(QString::fromLatin1(kAccessIsam));
}

TZDQ_ADOConnection::~TZDQ_ADOConnection()
{
    Close();
}

TZDQ_ADOConnection *TZDQ_ADOConnection::FindOpenConnection(const QString &fileName)
{
    const QString wanted = QFileInfo(fileName).canonicalFilePath();
    if (wanted.isEmpty())
        return nullptr;
    for (TZDQ_ADOConnection *c : OpenConnections())
        if (c->Connected() && QFileInfo(c->m_jet->fileName()).canonicalFilePath() == wanted)
            return c;
    return nullptr;
}

std::vector<TZDQ_ADOConnection *> TZDQ_ADOConnection::OpenInstances()
{
    return OpenConnections();
}

QString TZDQ_ADOConnection::ISAM()
{
    const QString value = m_pairs.ReadPair(kExtendedProperties);
    if (value.isEmpty() || value == QLatin1String("\"\""))
        return QString::fromLatin1(kAccessIsam);
    return value;
}

void TZDQ_ADOConnection::SetISAM(const QString &value)
{
    if (value == QLatin1String(kAccessIsam)) {
        m_pairs.RemovePair(kExtendedProperties);
        return;
    }
    m_pairs.WritePair(kExtendedProperties, value);
    SetProvider(QString::fromLatin1(kDefaultProvider));
}

void TZDQ_ADOConnection::DoConnect()
{
    const QString file = Database();
    if (m_checkReadOnly && !file.isEmpty()) {
        if (IsReadOnlyFile(file)) {
            m_mode = cmShareDenyWrite;
            m_pairs.WritePair(QStringLiteral("Mode"), QStringLiteral("Share Deny Write"));
        }
    }
    // Only database files are served; the flat-file drivers have no stand-in here.
    if (ISAM() != QLatin1String(kAccessIsam))
        throw DbError(QStringLiteral("Could not find installable ISAM."));
    if (file.isEmpty())
        throw DbError(QStringLiteral("No database file given (\"Data Source\" is empty)."));

    const bool readOnly =
        m_mode == cmRead ||
        m_pairs.ReadPair(QStringLiteral("Mode")).compare(QLatin1String("Read"), Qt::CaseInsensitive) == 0 ||
        IsReadOnlyFile(file);
    m_jet->open(file, readOnly ? tnk::jet::OpenMode::ReadOnly : tnk::jet::OpenMode::OpenExisting);
    OpenConnections().push_back(this);
}

void TZDQ_ADOConnection::Open()
{
    if (!m_jet->isOpen())
        DoConnect();
}

void TZDQ_ADOConnection::Close()
{
    m_jet->close();
    auto &open = OpenConnections();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void TZDQ_ADOConnection::SetConnected(bool value)
{
    if (value)
        Open();
    else
        Close();
}

void TZDQ_ADOConnection::CheckActive()
{
    Open();
}

int TZDQ_ADOConnection::Execute(const QString &jetSql, const tnk::jet::Params &params)
{
    CheckActive();
    return m_jet->execute(jetSql, params);
}

tnk::jet::Query TZDQ_ADOConnection::OpenQuery(const QString &jetSql, const tnk::jet::Params &params)
{
    CheckActive();
    return m_jet->query(jetSql, params);
}

QVariant TZDQ_ADOConnection::Scalar(const QString &jetSql, const tnk::jet::Params &params)
{
    CheckActive();
    return m_jet->scalar(jetSql, params);
}

void TZDQ_ADOConnection::CreateLinkedTable(const QString &sourceDatabase, const QString &table)
{
    if (!m_jet->isOpen())
        return;
    try {
        m_jet->createLink(sourceDatabase, table);
    } catch (const std::exception &) {
        // An existing table, a missing file or source table: the caller tests for the table.
    }
}

bool TZDQ_ADOConnection::DeleteCatalogObject(const QString &name)
{
    CheckActive();
    return m_jet->dropObject(name);
}

bool TZDQ_ADOConnection::ColumnExists(const QString &table, const QString &column)
{
    QStringList names;
    GetColumnNames(table, names);
    return std::any_of(names.cbegin(), names.cend(),
                       [&](const QString &name) { return name.compare(column, Qt::CaseInsensitive) == 0; });
}

void TZDQ_ADOConnection::GetColumnList(const QString &table, TADOColumnList *columns, QStringList *names)
{
    CheckActive();
    if (columns)
        columns->Clear();
    else if (names)
        names->clear();
    if (table.trimmed().isEmpty())
        return;
    try {
        const std::vector<ColumnInfo> infos = m_jet->columns(table);
        for (const ColumnInfo &info : infos) {
            if (columns) {
                RColInfo *item = columns->Add();
                item->ColumnName = info.name;
                item->MaxLength = info.type == JetType::Text ? info.maxLength : 0;
                item->Flags = FlagsOf(info);
                item->Precision = info.precision; // the engine gives the provider's default precision
                item->Nullable = (item->Flags & kColumnFlagNullable) != 0;
                item->DataType = FieldTypeOfAdoType(AdoTypeOf(info.type), item->Flags);
            } else if (names) {
                names->append(info.name);
            }
        }
    } catch (const std::exception &) {
        // The lists keep what was collected.
    }
}

void TZDQ_ADOConnection::GetSchemaNames(std::uint8_t mask, QStringList *list)
{
    if (!list || !m_jet->isOpen())
        return;
    list->clear();
    if (mask & kSchemaProcedures) {
        list->append(m_jet->procedureNames());
        return;
    }
    if (mask & kSchemaUserRoster) {
        // One engine user: this program's connection.
        list->append(QStringList{QSysInfo::machineHostName(), QStringLiteral("Admin"), QStringLiteral("True"),
                                 QString()}
                         .join(u','));
        return;
    }
    // The provider lists its tables by type, then by name.
    const auto add = [&](ObjectKind kind) {
        QStringList names = m_jet->objectNames(kind);
        std::sort(names.begin(), names.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        list->append(names);
    };
    if (mask & kSchemaLinkedTables)
        add(ObjectKind::LinkedTable);
    if (mask & kSchemaSystemTables)
        add(ObjectKind::SystemTable);
    if (mask & kSchemaTables)
        add(ObjectKind::LocalTable);
    if (mask & kSchemaViews)
        add(ObjectKind::View);
}

bool TZDQ_ADOConnection::TableOrViewExists(const QString &name)
{
    CheckActive();
    return m_jet->tableOrViewExists(name);
}

void SetConnectionValue(const QString &key, const QString &value, TZDQ_ADOConnection &connection)
{
    int start = 0;
    int end = 0;
    const QString s = connection.ConnectionString();
    if (FindConnStrValue(key, s, start, end) >= 0)
        connection.SetConnectionString(SetConnStrValue(key, value, s));
}
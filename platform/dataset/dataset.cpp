#include "platform/dataset/dataset.h"

#include "platform/dataset/logging.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <deque>
#include <climits>
#include <cmath>
#include <numeric>
#include <utility>

namespace tnk::dataset {

namespace {

QStringList splitNames(const QString &names)
{
    QStringList out;
    for (const QString &part : names.split(u';', Qt::SkipEmptyParts))
        if (const QString t = part.trimmed(); !t.isEmpty())
            out << t;
    return out;
}

bool isDate(jet::JetType type)
{
    return type == jet::JetType::DateTime;
}

bool isText(jet::JetType type)
{
    return type == jet::JetType::Text || type == jet::JetType::Memo;
}

// The value as the row stores it: dates as the Jet date number.
QVariant toStored(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().isValid() ? QVariant(jet::toJetDate(value.toDateTime())) : QVariant();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().isValid() ? QVariant(jet::toJetDate(value.toDate())) : QVariant();
    if (value.typeId() == QMetaType::QTime)
        return value.toTime().isValid() ? QVariant(jet::toJetTime(value.toTime())) : QVariant();
    return value;
}

bool sameValue(const QVariant &stored, const QVariant &wanted, bool caseInsensitive)
{
    const QVariant a = toStored(stored);
    const QVariant b = toStored(wanted);
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (IsNumericValue(a) && IsNumericValue(b))
        return a.toDouble() == b.toDouble();
    if (IsNumericValue(a) != IsNumericValue(b)) {
        bool ok = false;
        const double n = (IsNumericValue(a) ? b : a).toString().toDouble(&ok);
        return ok && n == (IsNumericValue(a) ? a : b).toDouble();
    }
    return a.toString().compare(b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

bool sameParams(const jet::Params &a, const jet::Params &b)
{
    return a.named() == b.named() && a.positionalValues() == b.positionalValues();
}

// A statement whose rows change with the time of day (Date(), Now()) though the file does not.
bool readsTheClock(const QString &sql)
{
    static const QRegularExpression clock(QStringLiteral("\\b(now|date|time|timer)\\$?\\s*\\("),
                                          QRegularExpression::CaseInsensitiveOption);
    return sql.contains(clock);
}

// Whether no key comes twice; keys numbered closely (a log's QSO numbers) are marked off, not sorted.
bool Unique(const std::vector<qint64> &keys)
{
    if (keys.empty())
        return true;
    const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
    if (quint64(*high) - quint64(*low) < 4 * quint64(keys.size())) {
        std::vector<bool> seen(size_t(*high - *low) + 1);
        for (const qint64 k : keys) {
            if (seen[size_t(k - *low)])
                return false;
            seen[size_t(k - *low)] = true;
        }
        return true;
    }
    std::vector<qint64> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

// An order term as an operand of a comparison: a name or a call as it stands (so that the column's own
// collation holds and its index serves, as in the ORDER BY), anything else bracketed.
QString operand(const QString &expression)
{
    static const QRegularExpression plain(
        QStringLiteral(R"(^((\[[^\]]+\]|\w+)\.)?(\[[^\]]+\]|\w+)(\s*\(.*\))?$)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString e = expression.trimmed();
    return plain.match(e).hasMatch() ? e : u'(' + e + u')';
}

// One condition on the order values with the values it binds, in the order of its marks.
struct OrderCondition {
    QString Text;
    QVariantList Values;
};

// The rows strictly after (or before) the values in the order of the terms from `first` on: a value
// compares with the term's own collation, and a null comes before every other value (as the engine
// orders them). Empty text: no row.
OrderCondition beyondValues(const std::vector<std::pair<QString, bool>> &terms, const QVariantList &values,
                            size_t first, bool after)
{
    if (first >= terms.size())
        return {};
    const auto &[expression, descending] = terms[first];
    const QString e = operand(expression);
    const QVariant &v = values[int(first)];
    // Past the value in the term's own direction: greater (after an ascending term) or less.
    const bool greater = after != descending;
    OrderCondition strictly;
    if (v.isNull()) {
        if (greater)
            strictly.Text = e + QStringLiteral(" IS NOT NULL");
    } else if (greater) {
        strictly = {e + QStringLiteral(" > ?"), {v}};
    } else {
        strictly = {u'(' + e + QStringLiteral(" IS NULL OR ") + e + QStringLiteral(" < ?)"), {v}};
    }
    const OrderCondition rest = beyondValues(terms, values, first + 1, after);
    if (rest.Text.isEmpty())
        return strictly;
    OrderCondition tied = {u'(' + (v.isNull() ? e + QStringLiteral(" IS NULL") : e + QStringLiteral(" = ?")) +
                               QStringLiteral(" AND ") + rest.Text + u')',
                           {}};
    if (!v.isNull())
        tied.Values << v;
    tied.Values += rest.Values;
    if (strictly.Text.isEmpty())
        return tied;
    return {u'(' + strictly.Text + QStringLiteral(" OR ") + tied.Text + u')', strictly.Values + tied.Values};
}

// The rows after (or before) the values, in parts by the first term: each part one range of that term
// that an index on it finds alone, the parts in the order of the rows going away from the values.
std::vector<OrderCondition> beyondParts(const std::vector<std::pair<QString, bool>> &terms,
                                        const QVariantList &values, bool after)
{
    const auto &[expression, descending] = terms.front();
    const QString e = operand(expression);
    const QVariant &v = values.front();
    const OrderCondition rest = beyondValues(terms, values, 1, after);
    std::vector<OrderCondition> parts;
    if (!rest.Text.isEmpty()) {
        OrderCondition tied = {(v.isNull() ? e + QStringLiteral(" IS NULL") : e + QStringLiteral(" = ?")) +
                                   QStringLiteral(" AND ") + rest.Text,
                               {}};
        if (!v.isNull())
            tied.Values << v;
        tied.Values += rest.Values;
        parts.push_back(tied);
    }
    const bool greater = after != descending;
    if (v.isNull()) {
        if (greater)
            parts.push_back({e + QStringLiteral(" IS NOT NULL"), {}});
    } else if (greater) {
        parts.push_back({e + QStringLiteral(" > ?"), {v}});
    } else {
        // Less, then the nulls below every value.
        parts.push_back({e + QStringLiteral(" < ?"), {v}});
        parts.push_back({e + QStringLiteral(" IS NULL"), {}});
    }
    return parts;
}

QString keyCondition(const QStringList &keys)
{
    QStringList parts;
    for (const QString &k : keys)
        parts << jet::quotedName(k) + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

} // namespace

bool IsNumericValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------
// TField

QVariant TField::Value() const
{
    const TDataSet &ds = *m_dataSet;
    const int row = ds.CurrentRowIndex();
    if (row == -1)
        return {};
    if (m_kind == FieldKind::Lookup)
        return ds.LookupValue(*this, row);
    return ds.ColumnValue(row, m_column);
}

void TField::SetValue(const QVariant &value)
{
    m_dataSet->FieldWritten(*this, value);
}

QString TField::AsString() const
{
    const QVariant v = Value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    return v.toString();
}

qint64 TField::AsInteger() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    return v.toLongLong();
}

double TField::AsFloat() const
{
    return Value().toDouble();
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (IsNumericValue(v))
        return jet::fromJetDate(v.toDouble());
    return {};
}

// ---------------------------------------------------------------------------------------------------
// TDataSet: definition

TDataSet::TDataSet(QObject *parent) : QObject(parent) {}

TDataSet::~TDataSet()
{
    // The queries hold statements of the connection: give them back before anything else goes.
    m_query.reset();
    m_keyQuery.reset();
}

void TDataSet::SetTableName(const QString &table)
{
    RequireBrowse("SetTableName");
    m_table = table;
    m_sql.clear();
}

void TDataSet::SetSQL(const QString &jetSql, const jet::Params &params)
{
    if (Active())
        throw DataSetError(QStringLiteral("SetSQL on an open data set"));
    m_sql = jetSql;
    m_params = params;
    m_table.clear();
    m_leanCountSql.clear();
    m_leanKeysSql.clear();
    m_leanUnorderedSql.clear();
    m_leanOrder = {};
}

void TDataSet::SetLeanSQL(const QString &countSql, const QString &keysSql, const QString &unorderedSql)
{
    if (Active())
        throw DataSetError(QStringLiteral("SetLeanSQL on an open data set"));
    m_leanCountSql = m_table.isEmpty() ? countSql : QString();
    m_leanKeysSql = m_table.isEmpty() ? keysSql : QString();
    m_leanUnorderedSql = m_table.isEmpty() ? unorderedSql : QString();
}

void TDataSet::SetLeanOrder(const TLeanOrder &order)
{
    if (Active())
        throw DataSetError(QStringLiteral("SetLeanOrder on an open data set"));
    m_leanOrder = m_table.isEmpty() ? order : TLeanOrder();
}

void TDataSet::SetMasterSource(TDataSet *master, const QString &masterFields, const QString &detailFields)
{
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterFields = splitNames(masterFields);
    m_detailFields = splitNames(detailFields);
    if (m_masterFields.size() != m_detailFields.size())
        throw DataSetError(QStringLiteral("Master and detail fields differ in number"));
    if (master) {
        connect(master, &TDataSet::RecordChanged, this, &TDataSet::MasterScrolled);
        connect(master, &TDataSet::DataSetReset, this, &TDataSet::MasterScrolled);
    }
}

void TDataSet::AddLookupField(const QString &name, const QString &keyField, TDataSet *lookupDataSet,
                              const QString &lookupKeyField, const QString &resultField)
{
    if (Active())
        throw DataSetError(QStringLiteral("AddLookupField on an open data set"));
    m_lookups.push_back({name, keyField, lookupKeyField, resultField, lookupDataSet});
}

void TDataSet::SetFieldChangeHandler(const QString &field, std::function<void(TField &)> handler)
{
    m_changeHandlers.emplace_back(field, handler);
    if (TField *f = FindField(field))
        f->OnChange = std::move(handler);
}

// ---------------------------------------------------------------------------------------------------
// Opening

QString TDataSet::SelectText(jet::Params &params) const
{
    if (m_table.isEmpty()) {
        if (m_master)
            throw DataSetError(QStringLiteral("Master and detail need a table data set"));
        params = m_params;
        return m_sql;
    }
    QString sql = QStringLiteral("SELECT * FROM ") + jet::quotedName(m_table);
    if (m_master) {
        sql += QStringLiteral(" WHERE ") + keyCondition(m_detailFields);
        for (const QVariant &v : m_masterValues)
            params.add(v);
    }
    const QStringList order = splitNames(m_indexFields);
    if (!order.isEmpty()) {
        QStringList names;
        for (const QString &f : order)
            names << jet::quotedName(f);
        sql += QStringLiteral(" ORDER BY ") + names.join(QStringLiteral(", "));
    }
    return sql;
}

void TDataSet::ReadMasterValues()
{
    m_masterValues.clear();
    for (const QString &f : m_masterFields) {
        const TField *field = m_master && m_master->Active() ? m_master->FindField(f) : nullptr;
        m_masterValues << (field ? toStored(field->Value()) : QVariant());
    }
}

void TDataSet::Open()
{
    OpenStatement(nullptr, 0);
}

bool TDataSet::OpenAt(const QString &field, qint64 key)
{
    if (Active())
        return SeekKey(field, qlonglong(key));
    OpenStatement(&field, key);
    const TField *f = FindField(field);
    if (f && m_current >= 0 && RowValue(m_current, f->Index()) == QVariant(qlonglong(key)))
        return true;
    return SeekKey(field, qlonglong(key));
}

void TDataSet::OpenStatement(const QString *field, qint64 key)
{
    if (Active())
        return;
    if (!m_connection)
        throw DataSetError(QStringLiteral("The data set has no connection"));
    if (m_master)
        ReadMasterValues();
    jet::Params params;
    const QString sql = SelectText(params);
    const auto bounded = Bounded();
    m_query = std::make_unique<jet::Query>(m_connection->query(sql, params));
    // Each row read is copied into the store: the query need not keep it too.
    m_query->setKeepRows(false);
    m_columns = m_query->columns();
    m_rows.Reset(int(m_columns.size()));
    m_orderKeys.clear();
    m_keyQuery.reset();
    m_counted = false;
    m_countedRows = -1;
    m_headPending = m_tailOpen = false;
    m_rowsBefore = -1;
    m_allFetched = false;
    BuildFields();
    m_state = DataSetState::Browse;
    m_current = -1;
    // The rows around the key's row in place of the first ones, which would be read for nothing.
    const TField *f = field ? FindField(*field) : nullptr;
    bool placed = false;
    if (f && f->m_kind == FieldKind::Data) {
        ++m_disableCount;
        try {
            placed = SeekCounted(f->m_column, key) == CountedSeek::Placed;
        } catch (...) {
            --m_disableCount;
            Close();
            throw;
        }
        --m_disableCount;
    }
    if (placed) {
        m_bof = m_eof = false;
    } else if (OpenByKeys()) {
        m_current = m_rows.Size() == 0 ? -1 : 0;
        m_bof = true;
        m_eof = m_rows.Size() == 0;
    } else {
        FetchMore();
        m_current = m_rows.Size() == 0 ? -1 : 0;
        m_bof = true;
        m_eof = m_rows.Size() == 0;
    }
    if (!Quiet()) {
        emit DataSetReset();
        emit StateChanged(m_state);
        emit RecordChanged();
    }
    if (AfterScroll)
        AfterScroll(*this);
}

bool TDataSet::OpenByKeys()
{
    if (m_leanKeysSql.isEmpty() || m_leanUnorderedSql.isEmpty() || m_leanOrder.KeyField.isEmpty())
        return false;
    const TField *f = FindField(m_leanOrder.KeyField);
    if (!f || f->m_kind != FieldKind::Data)
        return false;
    // The first keys in order from the key statement, which the engine can stop after: the statement
    // itself may have to sort every row of the result before its first one comes.
    std::unique_ptr<jet::Query> cursor;
    std::vector<qint64> keys;
    try {
        cursor = std::make_unique<jet::Query>(m_connection->query(m_leanKeysSql, m_params));
        cursor->setKeepRows(false);
        if (!TakeKeys(*cursor, keys, m_batchSize, nullptr, m_batchSize))
            return false;
    } catch (const jet::StatementStopped &) {
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcDataSet) << "keys not read, the statement runs itself:" << e.what();
        return false;
    }
    m_query.reset();
    m_orderColumn = f->m_column;
    if (cursor->atEnd())
        cursor.reset();
    if (keys.empty() && !cursor) {
        m_allFetched = true;
        return true;
    }
    m_orderKeys = std::move(keys);
    m_keyQuery = std::move(cursor);
    m_rows.AppendUnread(int(m_orderKeys.size()));
    std::vector<int> rows(m_orderKeys.size());
    std::iota(rows.begin(), rows.end(), 0);
    ReadKeyedRows(rows);
    return true;
}

void TDataSet::BuildFields()
{
    m_fields.clear();
    std::vector<jet::ColumnInfo> info;
    const QString update = UpdateTable();
    if (!update.isEmpty())
        info = m_connection->columns(update);
    auto infoOf = [&](const QString &name) -> const jet::ColumnInfo * {
        for (const jet::ColumnInfo &c : info)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    };
    for (int i = 0; i < int(m_columns.size()); ++i) {
        auto f = std::make_unique<TField>();
        f->m_dataSet = this;
        f->m_name = m_columns[size_t(i)].name;
        f->m_type = m_columns[size_t(i)].type;
        f->m_column = i;
        f->m_index = i;
        if (const jet::ColumnInfo *c = infoOf(f->m_name)) {
            f->m_type = c->type;
            f->m_size = c->type == jet::JetType::Text ? c->maxLength : 0;
            f->m_required = c->required;
        } else {
            if (f->m_type == jet::JetType::Text)
                f->m_size = jet::declaredLength(m_columns[size_t(i)].declaredType);
            // Not a column of the table written to: shown, never written.
            f->m_readOnly = !update.isEmpty();
        }
        m_fields.push_back(std::move(f));
    }
    for (int i = 0; i < int(m_lookups.size()); ++i) {
        auto f = std::make_unique<TField>();
        f->m_dataSet = this;
        f->m_name = m_lookups[size_t(i)].name;
        f->m_kind = FieldKind::Lookup;
        f->m_lookup = i;
        f->m_index = int(m_fields.size());
        m_fields.push_back(std::move(f));
    }
    for (const auto &[name, handler] : m_changeHandlers)
        if (TField *f = FindField(name))
            f->OnChange = handler;
    m_keyFields = splitNames(m_keyFieldsSet);
    if (m_keyFields.isEmpty())
        for (const jet::ColumnInfo &c : info)
            if (c.primaryKey)
                m_keyFields << c.name;
}

void TDataSet::Close()
{
    if (!Active())
        return;
    m_query.reset();
    m_keyQuery.reset();
    m_rows.Reset(0);
    m_orderKeys.clear();
    m_counted = false;
    m_countedRows = -1;
    m_headPending = m_tailOpen = false;
    m_buffer.clear();
    m_fields.clear();
    m_current = -1;
    m_eof = m_bof = true;
    m_modified = false;
    ClearFieldModified();
    m_state = DataSetState::Inactive;
    if (!Quiet()) {
        emit DataSetReset();
        emit StateChanged(m_state);
    }
}

void TDataSet::Refresh()
{
    RequireBrowse("Refresh");
    PlaceHead();
    const TBookmark mark = GetBookmark();
    ++m_disableCount;
    try {
        Close();
        Open();
        if (mark.IsValid())
            GotoBookmark(mark);
    } catch (...) {
        --m_disableCount;
        throw;
    }
    --m_disableCount;
    if (!Quiet()) {
        emit DataSetReset();
        emit StateChanged(m_state);
        emit RecordChanged();
    }
}

void TDataSet::MasterScrolled()
{
    if (!Active() || !m_master)
        return;
    const QVariantList before = m_masterValues;
    ReadMasterValues();
    if (before == m_masterValues && m_master->Active())
        return;
    // A detail follows its master: what was typed into it and not posted is dropped.
    if (IsEditing())
        Cancel();
    Close();
    Open();
}

// ---------------------------------------------------------------------------------------------------
// Fields and rows

TField &TDataSet::Field(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw DataSetError(QStringLiteral("Field index %1 out of range").arg(index));
    return *m_fields[size_t(index)];
}

TField *TDataSet::FindField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField &TDataSet::FieldByName(const QString &name) const
{
    if (TField *f = FindField(name))
        return *f;
    throw DataSetError(QStringLiteral("Field '%1' not found").arg(name));
}

int TDataSet::ColumnOf(const QString &name) const
{
    const TField *f = FindField(name);
    return f && f->m_kind == FieldKind::Data ? f->m_column : -1;
}

QVariant TDataSet::ColumnValue(int row, int column, Qt::TimeSpec dates) const
{
    QVariant v;
    if (row == kBufferRow) {
        if (column < 0 || column >= m_buffer.size())
            return {};
        v = m_buffer[column];
    } else {
        if (column < 0 || column >= m_rows.Columns())
            return {};
        if (!m_rows.IsRead(row) && row >= 0 && row < m_rows.Size()) {
            // The key of a row not read is known without reading it.
            if (column == m_orderColumn && !m_orderKeys.empty() && m_orderKeys[size_t(row)] != kNoKey)
                return QVariant(qlonglong(m_orderKeys[size_t(row)]));
            ReadAround(row);
        }
        v = m_rows.Value(row, column);
    }
    if (!v.isNull() && isDate(m_fields[size_t(column)]->m_type) && IsNumericValue(v))
        return jet::fromJetDate(v.toDouble(), dates);
    return v;
}

QVariant TDataSet::LookupValue(const TField &field, int row) const
{
    const LookupDef &def = m_lookups[size_t(field.m_lookup)];
    TDataSet *other = def.dataSet;
    const QVariant key = ColumnValue(row, ColumnOf(def.keyField));
    if (!other || !other->Active() || key.isNull())
        return {};
    other->FetchAll();
    const TField *k = other->FindField(def.lookupKeyField);
    const TField *r = other->FindField(def.resultField);
    if (!k || !r)
        return {};
    for (int i = 0; i < other->FetchedCount(); ++i)
        if (sameValue(other->RowValue(i, k->m_index), key, false))
            return other->RowValue(i, r->m_index);
    return {};
}

QVariant TDataSet::RowValue(int row, int field, Qt::TimeSpec dates) const
{
    if (row < 0 || row >= FetchedCount() || field < 0 || field >= FieldCount())
        return {};
    const TField &f = *m_fields[size_t(field)];
    return f.m_kind == FieldKind::Lookup ? LookupValue(f, row) : ColumnValue(row, f.m_column, dates);
}

TRowStore::CellKey TDataSet::RowCellKey(int row, int field) const
{
    if (row < 0 || row >= FetchedCount() || field < 0 || field >= FieldCount())
        return {};
    const TField &f = *m_fields[size_t(field)];
    return f.m_kind == FieldKind::Lookup ? TRowStore::CellKey() : m_rows.KeyOf(row, f.m_column);
}

int TDataSet::CurrentRowIndex() const
{
    if (IsEditing())
        return kBufferRow;
    if (m_current >= 0 && m_current < FetchedCount())
        return m_current;
    return -1;
}

int TDataSet::FetchMore(int rows)
{
    const int want = rows > 0 ? rows : m_batchSize;
    if (m_headPending) {
        // Rows come at the end while there are more; once there are none the rows before the first
        // placed one are placed, then read as any unread rows.
        if (m_tailOpen) {
            const int placed = PlaceTail(want);
            if (placed >= 0)
                return placed;
        }
        PlaceHead();
    }
    if (!m_orderKeys.empty()) {
        // While keys are left, the next ones are placed after the rows there are (a view scrolled to its
        // end); the rows are read when they are shown. Once every row is placed, the unread ones are read.
        if (m_keyQuery) {
            const int first = FetchedCount();
            const int placed = PlaceKeys(want, nullptr);
            if (placed > 0 && !Quiet())
                emit RowsFetched(first, first + placed - 1);
            if (placed > 0 || m_keyQuery)
                return placed;
        }
        if (MorePlaces()) {
            const int first = FetchedCount();
            PlaceUnknown(std::min(want, m_countedRows - first));
            return FetchedCount() - first;
        }
        std::vector<int> unread;
        for (int r = FirstUnread(); r >= 0 && r < FetchedCount() && int(unread.size()) < want; ++r)
            if (!m_rows.IsRead(r))
                unread.push_back(r);
        ReadKeyedRows(unread);
        if (FirstUnread() < 0) {
            m_orderKeys.clear();
            m_counted = false;
            m_allFetched = true;
        }
        return int(unread.size());
    }
    if (!m_query || m_allFetched)
        return 0;
    const auto bounded = Bounded();
    const int first = FetchedCount();
    int got = 0;
    while (got < want && m_query->advance()) {
        m_rows.AppendFrom(*m_query);
        ++got;
    }
    if (got < want) {
        m_allFetched = true;
        m_query.reset();
    }
    if (got > 0 && !Quiet())
        emit RowsFetched(first, first + got - 1);
    return got;
}

std::unique_ptr<jet::BoundedStatements> TDataSet::Bounded() const
{
    if (m_boundedCaption.isEmpty() || !m_connection)
        return nullptr;
    return std::make_unique<jet::BoundedStatements>(*m_connection, m_boundedCaption);
}

void TDataSet::FetchAll()
{
    // one bound for all of it: the window opens after a second of the whole, not of a batch
    const auto bounded = Bounded();
    PlaceHead();
    if (!m_orderKeys.empty())
        ReadAllUnread();
    while (!m_allFetched && m_query)
        FetchMore(std::max(m_batchSize, 1000));
    m_allFetched = true;
}

bool TDataSet::ReadOnByStatement()
{
    if (!Active() || !m_connection)
        return false;
    PlaceHead();
    if (m_orderKeys.empty())
        return false;
    const auto bounded = Bounded();
    std::unique_ptr<jet::Query> q;
    try {
        q = FillPlacedRowsByStatement();
        // Rows gone since their places were made stay, empty.
        for (int r = FirstUnread(); r >= 0 && r < FetchedCount(); ++r)
            if (!m_rows.IsRead(r))
                m_rows.Set(r, {});
    } catch (const std::exception &e) {
        // Stopped or failed: the rows are still there to read by key, with the caller's own progress.
        qCWarning(lcDataSet) << "rows go on being read by key:" << e.what();
        return false;
    }
    m_orderKeys.clear();
    m_keyQuery.reset();
    m_counted = false;
    m_countedRows = -1;
    m_query = std::move(q);
    m_allFetched = false;
    return true;
}

int TDataSet::RecordCount()
{
    FetchAll();
    return FetchedCount();
}

int TDataSet::CountAllRows()
{
    if (!Active() || m_allFetched || !m_connection)
        return FetchedCount();
    // Counted once while rows are left to read (a write reads every row first).
    if (m_countedRows >= 0)
        return std::max(FetchedCount(), m_countedRows);
    if (!m_orderKeys.empty() && !MorePlaces() && !m_headPending)
        return FetchedCount();
    jet::Params params;
    const QString sql = SelectText(params);
    const auto bounded = Bounded();
    // Counted over a select of no column: the engine leaves out the joins that add no rows and the
    // order, which a count of the statement itself would compute for every row.
    for (const QString &count : {m_leanCountSql,
                                 QStringLiteral("SELECT Count(*) FROM (SELECT 1 AS [One] FROM (") + sql +
                                     QStringLiteral(") LIMIT -1 OFFSET 0)"),
                                 QStringLiteral("SELECT Count(*) FROM (") + sql + u')'}) {
        if (count.isEmpty())
            continue;
        try {
            // The same rows counted while the file stood still (a new order of them, another window on
            // them) are not counted again.
            const jet::Connection::DataStamp stamp = m_connection->dataStamp();
            for (const LastCount &last : LastCounts())
                if (last.Stamp == stamp && last.Sql == count && sameParams(last.Params, params) &&
                    !readsTheClock(count)) {
                    m_countedRows = last.Rows;
                    return std::max(FetchedCount(), m_countedRows);
                }
            jet::Query rows = m_connection->query(count, params);
            if (rows.next()) {
                m_countedRows = rows.value(0).toInt();
                if (m_connection->dataStamp() == stamp) {
                    std::deque<LastCount> &kept = LastCounts();
                    kept.push_front({stamp, count, params, m_countedRows});
                    if (kept.size() > 8)
                        kept.pop_back();
                }
                return std::max(FetchedCount(), m_countedRows);
            }
        } catch (const jet::StatementStopped &) {
            throw; // the operator's word, not a form to try the next
        } catch (const std::exception &e) {
            qCWarning(lcDataSet) << "rows not counted:" << e.what();
        }
    }
    return FetchedCount();
}

std::deque<TDataSet::LastCount> &TDataSet::LastCounts()
{
    static std::deque<LastCount> counts;
    return counts;
}

int TDataSet::FindIntegerRow(int field, qint64 value, int from) const
{
    if (field < 0 || field >= FieldCount() || m_fields[size_t(field)]->m_kind != FieldKind::Data)
        return -1;
    const int column = m_fields[size_t(field)]->m_column;
    from = std::max(from, 0);
    if (column == m_orderColumn && !m_orderKeys.empty()) {
        // The keys of every placed row, read or not, in their order.
        const auto begin =
            m_orderKeys.begin() + std::min<std::ptrdiff_t>(from, std::ptrdiff_t(m_orderKeys.size()));
        const auto it = std::find(begin, m_orderKeys.end(), value);
        return it == m_orderKeys.end() ? -1 : int(it - m_orderKeys.begin());
    }
    return m_rows.FindInteger(column, value, from);
}

int TDataSet::FirstUnread() const
{
    return m_rows.FirstUnread();
}

bool TDataSet::ReadOrderKeys(int column, qint64 wanted)
{
    jet::Params params;
    const QString sql = SelectText(params);
    std::vector<qint64> keys;
    // The key alone: the engine reads it in the statement's order without the joined columns.
    // The lean statement selects the key alone already and runs as it stands.
    const auto open = [&](const QString &from, bool lean) {
        auto q = std::make_unique<jet::Query>(
            m_connection->query(lean ? from
                                     : QStringLiteral("SELECT %1 FROM (%2) LIMIT -1 OFFSET 0")
                                           .arg(jet::quotedName(m_columns[size_t(column)].name), from),
                                params));
        q->setKeepRows(false);
        return q;
    };
    const int read = FetchedCount();
    std::unique_ptr<jet::Query> cursor;
    bool lean = false;
    for (const bool fromLean : {true, false}) {
        const QString &from = fromLean ? m_leanKeysSql : sql;
        if (from.isEmpty())
            continue;
        try {
            cursor = open(from, fromLean);
            lean = fromLean;
            // The lean keys are one per row: they are read as far as the wanted row and a little on, the
            // rest as the rows are asked for. Other keys are read whole and must not come twice.
            if (!TakeKeys(*cursor, keys, read, lean ? &wanted : nullptr))
                return false;
            break;
        } catch (const std::exception &e) {
            qCWarning(lcDataSet) << "keys not read:" << e.what();
            cursor.reset();
            keys.clear();
        }
    }
    if (!cursor)
        return false;
    // The rows read so far must be the first ones of that order, and a key must name one row.
    if (int(keys.size()) < read)
        return false;
    for (int r = 0; r < read; ++r) {
        const QVariant v = m_rows.Value(r, column);
        if (v.typeId() != QMetaType::LongLong || v.toLongLong() != keys[size_t(r)])
            return false;
    }
    if (!lean && !Unique(keys))
        return false;
    m_query.reset();
    m_orderColumn = column;
    if (cursor->atEnd())
        cursor.reset();
    if (int(keys.size()) == read && !cursor) {
        m_allFetched = true;
        return true;
    }
    m_orderKeys = std::move(keys);
    m_keyQuery = std::move(cursor);
    m_rows.AppendUnread(int(m_orderKeys.size()) - read);
    if (FetchedCount() > read && !Quiet())
        emit RowsFetched(read, FetchedCount() - 1);
    return true;
}

bool TDataSet::TakeKeys(jet::Query &query, std::vector<qint64> &keys, int least, const qint64 *wanted,
                        int most) const
{
    // Rows placed past the wanted one: a screen or two below it.
    constexpr size_t kBeyond = 500;
    // Keys are taken while fewer than the least, or all of them, or until kBeyond past the wanted one.
    size_t until = SIZE_MAX;
    for (size_t k = 0; k < keys.size() && wanted && until == SIZE_MAX; ++k)
        if (keys[k] == *wanted)
            until = k + 1 + kBeyond;
    while ((keys.size() < size_t(least) || !wanted || keys.size() < until) &&
           (most < 0 || keys.size() < size_t(most)) && query.advance()) {
        if (query.rawKind(0) != jet::Query::RawKind::Integer)
            return false;
        keys.push_back(query.rawInteger(0));
        if (wanted && until == SIZE_MAX && keys.back() == *wanted)
            until = keys.size() + kBeyond;
    }
    return true;
}

int TDataSet::PlaceKeys(int count, const qint64 *wanted)
{
    if (!m_keyQuery)
        return 0;
    const size_t before = m_orderKeys.size();
    std::vector<qint64> keys;
    try {
        if (wanted) {
            if (!TakeKeys(*m_keyQuery, keys, 0, wanted))
                throw DataSetError(QStringLiteral("a key that is no integer"));
        } else {
            while (int(keys.size()) < count && m_keyQuery->advance()) {
                if (m_keyQuery->rawKind(0) != jet::Query::RawKind::Integer)
                    throw DataSetError(QStringLiteral("a key that is no integer"));
                keys.push_back(m_keyQuery->rawInteger(0));
            }
        }
    } catch (const std::exception &e) {
        // The rows not placed are read in order instead.
        qCWarning(lcDataSet) << "keys not read:" << e.what();
        m_keyQuery.reset();
        ReadAllUnread();
        return FetchedCount() - int(before);
    }
    if (m_keyQuery->atEnd())
        m_keyQuery.reset();
    m_orderKeys.insert(m_orderKeys.end(), keys.begin(), keys.end());
    m_rows.AppendUnread(int(keys.size()));
    return int(keys.size());
}

void TDataSet::ReadAround(int row) const
{
    constexpr int kAround = kReadAround;
    std::vector<int> unread;
    for (int r = std::max(0, row - kAround); r < std::min(FetchedCount(), row + kAround + 1); ++r)
        if (!m_rows.IsRead(r))
            unread.push_back(r);
    ReadKeyedRows(unread);
}

void TDataSet::ReadKeyedRows(const std::vector<int> &rows) const
{
    if (rows.empty() || m_orderKeys.empty() || !m_connection)
        return;
    if (m_counted) {
        try {
            FillKeys(rows.front(), rows.back() + 1);
        } catch (const std::exception &e) {
            qCWarning(lcDataSet) << "keys not read, reading the rows in order:" << e.what();
            const_cast<TDataSet *>(this)->ReadAllUnread();
            return;
        }
    }
    constexpr size_t kChunk = 500;
    const QString key = jet::quotedName(m_columns[size_t(m_orderColumn)].name);
    for (size_t first = 0; first < rows.size(); first += kChunk) {
        const size_t last = std::min(rows.size(), first + kChunk);
        jet::Params params;
        QString sql;
        if (m_leanUnorderedSql.isEmpty()) {
            sql = SelectText(params);
        } else {
            sql = m_leanUnorderedSql; // the rows are placed by key: the query's order would only sort them
            params = m_params;
        }
        QHash<qint64, int> place;
        QStringList marks;
        for (size_t i = first; i < last; ++i) {
            const qint64 k = m_orderKeys[size_t(rows[i])];
            if (k == kNoKey) // gone before its key was read
                continue;
            place.insert(k, rows[i]);
            marks << QStringLiteral("?");
            params.add(qlonglong(k));
        }
        // As many marks as the next of a few fixed sizes, the rest bound to null (which matches no key):
        // the engine keeps the statement prepared for the next read instead of preparing a new text.
        qsizetype size = 16;
        while (size < marks.size())
            size *= 2;
        size = std::min<qsizetype>(size, std::max<qsizetype>(marks.size(), qsizetype(kChunk)));
        while (marks.size() < size) {
            marks << QStringLiteral("?");
            params.add(QVariant());
        }
        try {
            jet::Query q = m_connection->query(QStringLiteral("SELECT * FROM (%1) WHERE %2 IN (%3)")
                                                   .arg(sql, key, marks.join(QStringLiteral(", "))),
                                               params);
            q.setKeepRows(false);
            if (q.columnCount() != m_rows.Columns())
                throw DataSetError(QStringLiteral("the rows by key have other columns"));
            while (q.advance()) {
                if (q.rawKind(m_orderColumn) != jet::Query::RawKind::Integer)
                    continue;
                const auto it = place.constFind(q.rawInteger(m_orderColumn));
                if (it != place.constEnd() && !m_rows.IsRead(*it))
                    m_rows.SetFrom(*it, q);
            }
        } catch (const std::exception &e) {
            qCWarning(lcDataSet) << "rows not read by key, reading them in order:" << e.what();
            const_cast<TDataSet *>(this)->ReadAllUnread();
            return;
        }
        // A row gone since its key was read stays, empty.
        for (size_t i = first; i < last; ++i)
            if (!m_rows.IsRead(rows[i]))
                m_rows.Set(rows[i], {});
    }
}

void TDataSet::ReadAllUnread()
{
    PlaceHead();
    if (m_orderKeys.empty())
        return;
    try {
        const std::unique_ptr<jet::Query> q = FillPlacedRowsByStatement();
        // Rows whose keys were not placed yet follow.
        if (m_keyQuery || m_counted) {
            m_keyQuery.reset();
            const int first = FetchedCount();
            while (q->advance())
                m_rows.AppendFrom(*q);
            if (FetchedCount() > first && !Quiet())
                emit RowsFetched(first, FetchedCount() - 1);
        }
    } catch (const std::exception &e) {
        qCWarning(lcDataSet) << "rows not read:" << e.what();
    }
    for (int r = FirstUnread(); r >= 0 && r < FetchedCount(); ++r)
        if (!m_rows.IsRead(r))
            m_rows.Set(r, {});
    m_orderKeys.clear();
    m_keyQuery.reset();
    m_counted = false;
    m_allFetched = true;
}

std::unique_ptr<jet::Query> TDataSet::FillPlacedRowsByStatement()
{
    jet::Params params;
    const QString sql = SelectText(params);
    auto q = std::make_unique<jet::Query>(m_connection->query(sql, params));
    q->setKeepRows(false);
    if (q->columnCount() != m_rows.Columns())
        throw DataSetError(QStringLiteral("the statement has other columns than its rows"));
    for (int r = 0; r < FetchedCount() && q->advance(); ++r)
        if (!m_rows.IsRead(r))
            m_rows.SetFrom(r, *q);
    return q;
}

QString TDataSet::LeanSelect(const QString &what, const QString &condition) const
{
    QStringList where;
    if (!m_leanOrder.Where.trimmed().isEmpty())
        where << u'(' + m_leanOrder.Where + u')';
    if (!condition.isEmpty())
        where << u'(' + condition + u')';
    QString sql = QStringLiteral("SELECT ") + what + u'\n' + m_leanOrder.From;
    if (!where.isEmpty())
        sql += QStringLiteral("\nWHERE ") + where.join(QStringLiteral(" AND "));
    return sql;
}

QString TDataSet::LeanOrderBy(bool reversed) const
{
    QStringList terms;
    for (const auto &[expression, descending] : m_leanOrder.Terms)
        terms << expression + (descending != reversed ? QStringLiteral(" Desc") : QString());
    return QStringLiteral("\nORDER BY ") + terms.join(QStringLiteral(", "));
}

bool TDataSet::LeanOrderValues(qint64 key, QVariantList &values) const
{
    QStringList terms;
    for (const auto &term : m_leanOrder.Terms)
        terms << term.first;
    jet::Params params = m_params;
    params.add(qlonglong(key));
    jet::Query q = m_connection->query(
        LeanSelect(terms.join(QStringLiteral(", ")), m_leanOrder.Key + QStringLiteral(" = ?")), params);
    if (!q.next())
        return false;
    values.clear();
    for (int i = 0; i < int(m_leanOrder.Terms.size()); ++i)
        values << q.value(i);
    return true;
}

std::vector<qint64> TDataSet::LeanKeysNextTo(const QVariantList *values, bool backward, int count) const
{
    std::vector<qint64> keys;
    std::vector<OrderCondition> parts;
    if (values)
        parts = beyondParts(m_leanOrder.Terms, *values, !backward);
    else
        parts.push_back({});
    for (const OrderCondition &part : parts) {
        jet::Params params = m_params;
        for (const QVariant &v : part.Values)
            params.add(v);
        jet::Query q =
            m_connection->query(LeanSelect(m_leanOrder.Key, part.Text) + LeanOrderBy(backward), params);
        q.setKeepRows(false);
        while (int(keys.size()) < count && q.advance()) {
            if (q.rawKind(0) != jet::Query::RawKind::Integer)
                throw DataSetError(QStringLiteral("a key that is no integer"));
            keys.push_back(q.rawInteger(0));
        }
        if (int(keys.size()) >= count)
            break;
    }
    return keys;
}

int TDataSet::CountBefore(const QVariantList &values) const
{
    return CountBeyond(values, false, -1);
}

int TDataSet::CountBeyond(const QVariantList &values, bool after, int most) const
{
    // An order led by a column: one range of it per part, which its index finds alone. Led by an
    // expression no index finds: every part would read every row, one condition reads them once.
    static const QRegularExpression column(QStringLiteral(R"(^((\[[^\]]+\]|\w+)\.)?(\[[^\]]+\]|\w+)$)"));
    std::vector<OrderCondition> parts;
    if (column.match(m_leanOrder.Terms.front().first.trimmed()).hasMatch())
        parts = beyondParts(m_leanOrder.Terms, values, after);
    else
        parts.push_back(beyondValues(m_leanOrder.Terms, values, 0, after));
    int counted = 0;
    for (const OrderCondition &part : parts) {
        if (part.Text.isEmpty())
            continue; // no row
        jet::Params params = m_params;
        for (const QVariant &v : part.Values)
            params.add(v);
        // Bounded, the engine stops at the bound.
        const QString sql = most < 0 ? LeanSelect(QStringLiteral("Count(*)"), part.Text)
                                     : QStringLiteral("SELECT Count(*) FROM (%1\nLIMIT %2)")
                                           .arg(LeanSelect(QStringLiteral("1"), part.Text))
                                           .arg(most - counted);
        jet::Query q = m_connection->query(sql, params);
        if (!q.next())
            return -1;
        counted += q.value(0).toInt();
        if (most >= 0 && counted >= most)
            return -2;
    }
    return counted;
}

bool TDataSet::MorePlaces() const
{
    return m_keyQuery || (m_counted && (m_headPending ? m_tailOpen : FetchedCount() < m_countedRows));
}

void TDataSet::PlaceUnknown(int count)
{
    if (count <= 0)
        return;
    const int first = FetchedCount();
    m_rows.AppendUnread(count);
    m_orderKeys.resize(size_t(FetchedCount()), kNoKey);
    if (!Quiet())
        emit RowsFetched(first, FetchedCount() - 1);
}

void TDataSet::FillKeys(int first, int last) const
{
    const int size = int(m_orderKeys.size());
    last = std::min(last, size);
    for (int r = std::max(first, 0); r < last;) {
        if (m_orderKeys[size_t(r)] != kNoKey) {
            ++r;
            continue;
        }
        // The run of unknown keys around r: read from its known neighbour on the nearer side.
        int from = r, to = r;
        while (from > 0 && m_orderKeys[size_t(from - 1)] == kNoKey)
            --from;
        while (to < size && m_orderKeys[size_t(to)] == kNoKey)
            ++to;
        const int end = std::min(to, last);
        // Backward from the row after the run, or from the end when the run ends the result.
        const bool fromEnd = to == size && !MorePlaces();
        const bool backward = (to < size || fromEnd) && to - r < end - from;
        QVariantList values;
        const qint64 anchor = backward ? (to < size ? m_orderKeys[size_t(to)] : kNoKey)
                                       : (from > 0 ? m_orderKeys[size_t(from - 1)] : kNoKey);
        if (anchor != kNoKey && !LeanOrderValues(anchor, values))
            throw DataSetError(QStringLiteral("the row of a known key is gone"));
        const int count = backward ? to - r : end - from;
        const std::vector<qint64> keys =
            LeanKeysNextTo(anchor != kNoKey ? &values : nullptr, backward, count);
        for (size_t i = 0; i < keys.size(); ++i)
            m_orderKeys[size_t(backward ? to - 1 - int(i) : from + int(i))] = keys[i];
        // Rows whose keys did not come are gone: they stay empty.
        for (int g = backward ? r : from + int(keys.size()); g < (backward ? to - int(keys.size()) : end);
             ++g)
            if (m_orderKeys[size_t(g)] == kNoKey && !m_rows.IsRead(g))
                m_rows.Set(g, {});
        r = end;
    }
}

TDataSet::CountedSeek TDataSet::SeekCounted(int column, qint64 wanted)
{
    if (m_leanOrder.IsEmpty() ||
        m_columns[size_t(column)].name.compare(m_leanOrder.KeyField, Qt::CaseInsensitive))
        return CountedSeek::Failed;
    if (m_orderKeys.empty() && !m_noAnchor)
        return SeekAnchored(column, wanted);
    // Rows placed past the wanted one: a screen or two below it.
    constexpr int kBeyond = 500;
    int before = 0, total = 0;
    try {
        QVariantList values;
        if (!LeanOrderValues(wanted, values))
            return CountedSeek::Absent;
        const auto bounded = Bounded();
        before = CountBefore(values);
        if (before < 0)
            return CountedSeek::Failed;
        total = CountAllRows();
    } catch (const jet::StatementStopped &) {
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcDataSet) << "rows not counted:" << e.what();
        return CountedSeek::Failed;
    }
    if (m_countedRows < 0 || before >= total)
        return CountedSeek::Failed;
    if (m_orderKeys.empty()) {
        // The rows read so far are the first ones of the order: the wanted one would be among them.
        const int read = FetchedCount();
        if (before < read)
            return CountedSeek::Failed;
        std::vector<qint64> keys(static_cast<size_t>(read));
        for (int r = 0; r < read; ++r) {
            const QVariant v = m_rows.Value(r, column);
            if (v.typeId() != QMetaType::LongLong)
                return CountedSeek::Failed;
            keys[size_t(r)] = v.toLongLong();
        }
        m_query.reset();
        m_keyQuery.reset();
        m_orderColumn = column;
        m_orderKeys = std::move(keys);
        m_counted = true;
    }
    if (before < FetchedCount() && m_orderKeys[size_t(before)] != kNoKey &&
        m_orderKeys[size_t(before)] != wanted)
        return CountedSeek::Failed; // the log changed since its rows were placed
    PlaceUnknown(std::min(total, before + 1 + kBeyond) - FetchedCount());
    m_orderKeys[size_t(before)] = wanted;
    ReadAround(before);
    m_bof = m_eof = false;
    SetCurrent(before);
    return CountedSeek::Placed;
}

TDataSet::CountedSeek TDataSet::SeekAnchored(int column, qint64 wanted)
{
    constexpr int kHead = kPlacedBefore;
    static_assert(kHead <= kReadAround, "the rows read around the wanted one reach the first placed one");
    constexpr int kBeyond = kPlacedAfter;
    std::vector<qint64> before, after;
    int total = -1;
    // One read lock for the few reads of the seek and of the rows around it.
    const jet::Connection::ReadTransaction reads(*m_connection);
    try {
        QVariantList values;
        if (!LeanOrderValues(wanted, values))
            return CountedSeek::Absent;
        const auto bounded = Bounded();
        // One more than placed tells whether rows are left on that side.
        before = LeanKeysNextTo(&values, true, kHead + 1);
        after = LeanKeysNextTo(&values, false, kBeyond + 1);
        // Rows left on both sides: the rows of the whole result tell where the end is once the rows
        // before are placed.
        if (int(after.size()) > kBeyond)
            total = CountAllRows();
    } catch (const jet::StatementStopped &) {
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcDataSet) << "rows not placed:" << e.what();
        return CountedSeek::Failed;
    }
    const bool headPending = int(before.size()) > kHead;
    const bool tailOpen = int(after.size()) > kBeyond;
    before.resize(std::min(before.size(), size_t(kHead)));
    after.resize(std::min(after.size(), size_t(kBeyond)));
    std::vector<qint64> keys(before.rbegin(), before.rend());
    keys.push_back(wanted);
    keys.insert(keys.end(), after.begin(), after.end());
    const int read = FetchedCount();
    const int row = int(before.size());
    if (!headPending) {
        // The rows read so far are the first ones of the order, and the wanted one is not among them.
        if (row < read)
            return CountedSeek::Failed;
        for (int r = 0; r < read; ++r) {
            const QVariant v = m_rows.Value(r, column);
            if (v.typeId() != QMetaType::LongLong || v.toLongLong() != keys[size_t(r)])
                return CountedSeek::Failed;
        }
    }
    m_query.reset();
    m_keyQuery.reset();
    m_orderColumn = column;
    m_counted = true;
    m_headPending = headPending;
    m_tailOpen = headPending && tailOpen;
    m_rowsBefore = -1; // counted when asked for: a seek alone needs no count of the rows before
    m_orderKeys = std::move(keys);
    const int placed = int(m_orderKeys.size());
    if (!headPending)
        m_countedRows = tailOpen ? std::max(total, placed + 1) : placed;
    m_current = -1;
    if (headPending) {
        // The rows read are not next to these: the placed rows stand alone.
        m_rows.Reset(m_rows.Columns());
        m_rows.AppendUnread(placed);
        ReadAround(row);
        if (!Quiet())
            emit DataSetReset();
    } else {
        m_rows.AppendUnread(placed - read);
        ReadAround(row);
        if (placed > read && !Quiet())
            emit RowsFetched(read, placed - 1);
    }
    m_bof = m_eof = false;
    SetCurrent(row);
    return CountedSeek::Placed;
}

int TDataSet::PlaceTail(int count)
{
    std::vector<qint64> keys;
    try {
        QVariantList values;
        if (!LeanOrderValues(m_orderKeys.back(), values))
            return -1; // the last placed row is gone: placed again from the start
        keys = LeanKeysNextTo(&values, false, count + 1);
    } catch (const jet::StatementStopped &) {
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcDataSet) << "rows not placed:" << e.what();
        return -1;
    }
    m_tailOpen = int(keys.size()) > count;
    keys.resize(std::min(keys.size(), size_t(count)));
    const int first = FetchedCount();
    m_orderKeys.insert(m_orderKeys.end(), keys.begin(), keys.end());
    m_rows.AppendUnread(int(keys.size()));
    if (!keys.empty() && !Quiet())
        emit RowsFetched(first, FetchedCount() - 1);
    return int(keys.size());
}

void TDataSet::PlaceHead()
{
    if (!m_headPending)
        return;
    const qint64 current = m_current >= 0 && m_current < int(m_orderKeys.size())
                               ? m_orderKeys[size_t(m_current)]
                               : m_orderKeys.front();
    int before = 0, total = m_countedRows;
    bool anchored = true;
    try {
        QVariantList values;
        anchored = LeanOrderValues(m_orderKeys.front(), values);
        const auto bounded = Bounded();
        before = anchored ? CountBefore(values) : -1;
        anchored = before >= 0;
        if (anchored && m_tailOpen && total < 0)
            total = CountAllRows();
    } catch (const jet::StatementStopped &) {
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcDataSet) << "rows not counted:" << e.what();
        anchored = false;
    }
    m_headPending = false;
    m_rowsBefore = -1;
    if (!anchored) {
        ReopenAt(current);
        return;
    }
    const bool tailOpen = m_tailOpen;
    m_tailOpen = false;
    m_rows.PrependUnread(before);
    m_orderKeys.insert(m_orderKeys.begin(), size_t(before), kNoKey);
    for (int *row : {&m_current, &m_insertAt, &m_beforeInsert})
        if (*row >= 0)
            *row += before;
    m_countedRows = tailOpen ? std::max(total, FetchedCount() + 1) : FetchedCount();
    if (before > 0 && !Quiet())
        emit RowsPrepended(before);
}

int TDataSet::RowsBefore()
{
    if (!m_headPending)
        return 0;
    // -2: the count failed; it is not tried again until the rows are placed anew.
    if (m_rowsBefore == -1) {
        m_rowsBefore = -2;
        try {
            const auto bounded = Bounded();
            const int total = CountAllRows(); // counted with the seek or by the view, and kept
            const int placed = FetchedCount();
            QVariantList first, last;
            if (!m_tailOpen) {
                // Every row after the first placed one is placed: the others come before it.
                if (total >= placed)
                    m_rowsBefore = total - placed;
            } else if (LeanOrderValues(m_orderKeys.front(), first) && LeanOrderValues(m_orderKeys.back(), last)) {
                // Counted from the nearer end, a count stopping at its bound: the rows before the first
                // placed one, or those after the last taken from the whole.
                constexpr int kNear = 4096;
                for (const int most : {kNear, total / 2 + 1}) {
                    const int before = CountBeyond(first, false, most);
                    if (before >= 0) {
                        m_rowsBefore = before;
                        break;
                    }
                    const int after = CountBeyond(last, true, most == kNear ? most : -1);
                    if (after >= 0) {
                        if (total - placed - after >= 0)
                            m_rowsBefore = total - placed - after;
                        break;
                    }
                    if (before == -1 || after == -1)
                        break;
                }
            }
        } catch (const std::exception &e) {
            qCWarning(lcDataSet) << "rows before not counted:" << e.what();
        }
    }
    return m_rowsBefore >= 0 ? m_rowsBefore : -1;
}

int TDataSet::KnownRowCount() const
{
    if (!Active())
        return 0;
    if (m_allFetched)
        return FetchedCount();
    if (m_countedRows >= 0)
        return std::max(FetchedCount(), m_countedRows);
    if (m_headPending)
        return !m_tailOpen && m_rowsBefore >= 0 ? m_rowsBefore + FetchedCount() : -1;
    return !m_orderKeys.empty() && !MorePlaces() ? FetchedCount() : -1;
}

int TDataSet::PlaceBefore(int count)
{
    if (!Active() || !m_headPending || count <= 0 || IsEditing())
        return 0;
    std::vector<qint64> keys;
    bool anchored = false;
    try {
        QVariantList values;
        anchored = LeanOrderValues(m_orderKeys.front(), values);
        if (anchored) {
            const auto bounded = Bounded();
            // One more than asked for tells whether rows are left before them.
            keys = LeanKeysNextTo(&values, true, count + 1);
        }
    } catch (const jet::StatementStopped &) {
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcDataSet) << "rows before not placed:" << e.what();
        anchored = false;
    }
    if (!anchored) {
        PlaceHead(); // the first placed row is gone: placed again from the start
        return 0;
    }
    const bool more = int(keys.size()) > count;
    keys.resize(std::min(keys.size(), size_t(count)));
    const int placed = int(keys.size());
    int total = m_countedRows;
    const bool tailOpen = m_tailOpen;
    if (!more && tailOpen && total < 0)
        total = CountAllRows();
    m_rows.PrependUnread(placed);
    m_orderKeys.insert(m_orderKeys.begin(), keys.rbegin(), keys.rend());
    for (int *row : {&m_current, &m_insertAt, &m_beforeInsert})
        if (*row >= 0)
            *row += placed;
    if (more) {
        if (m_rowsBefore >= 0)
            m_rowsBefore = std::max(1, m_rowsBefore - placed);
    } else {
        // Every row before is placed: the rows are counted from the result's first again.
        m_headPending = m_tailOpen = false;
        m_rowsBefore = -1;
        m_countedRows = tailOpen ? std::max(total, FetchedCount() + 1) : FetchedCount();
    }
    if (placed > 0 && !Quiet())
        emit RowsPrepended(placed);
    return placed;
}

std::vector<qint64> TDataSet::LeanKeysAt(int place, int count, bool backward) const
{
    std::vector<qint64> keys;
    if (count <= 0)
        return keys;
    jet::Query q = m_connection->query(LeanSelect(m_leanOrder.Key, {}) + LeanOrderBy(backward) +
                                           QStringLiteral("\nLIMIT %1 OFFSET %2").arg(count).arg(place),
                                       m_params);
    q.setKeepRows(false);
    while (int(keys.size()) < count && q.advance()) {
        if (q.rawKind(0) != jet::Query::RawKind::Integer)
            throw DataSetError(QStringLiteral("a key that is no integer"));
        keys.push_back(q.rawInteger(0));
    }
    return keys;
}

bool TDataSet::PlaceAround(int place)
{
    RequireBrowse("PlaceAround");
    if (!Active() || m_allFetched || m_leanOrder.IsEmpty() || !m_connection)
        return false;
    const TField *f = FindField(m_leanOrder.KeyField);
    if (!f || f->m_kind != FieldKind::Data)
        return false;
    std::vector<qint64> keys;
    int total = 0, first = 0, end = 0;
    {
        // One read lock for the count and the keys: they are of the same rows.
        const jet::Connection::ReadTransaction reads(*m_connection);
        try {
            const auto bounded = Bounded();
            total = CountAllRows();
            if (total <= 0)
                return false;
            place = std::clamp(place, 0, total - 1);
            first = std::max(0, place - kPlacedBefore);
            end = std::min(total, place + 1 + kPlacedAfter);
            // From the nearer end of the order: the engine steps over the rows before the offset.
            if (total - end < first) {
                keys = LeanKeysAt(total - end, end - first, true);
                std::reverse(keys.begin(), keys.end());
            } else {
                keys = LeanKeysAt(first, end - first, false);
            }
        } catch (const jet::StatementStopped &) {
            throw;
        } catch (const std::exception &e) {
            qCWarning(lcDataSet) << "rows not placed at their place:" << e.what();
            return false;
        }
    }
    if (int(keys.size()) != end - first)
        return false; // fewer rows than counted: the result changed since
    m_query.reset();
    m_keyQuery.reset();
    m_orderColumn = f->m_column;
    m_counted = true;
    m_headPending = first > 0;
    m_tailOpen = m_headPending && end < total;
    m_rowsBefore = first;
    m_countedRows = total;
    m_orderKeys = std::move(keys);
    m_current = -1;
    m_rows.Reset(m_rows.Columns());
    m_rows.AppendUnread(int(m_orderKeys.size()));
    ReadAround(place - first);
    if (!Quiet())
        emit DataSetReset();
    m_bof = m_eof = false;
    SetCurrent(place - first);
    return true;
}

void TDataSet::ReopenAt(qint64 key)
{
    ++m_disableCount;
    try {
        jet::Params params;
        const QString sql = SelectText(params);
        m_query = std::make_unique<jet::Query>(m_connection->query(sql, params));
        m_query->setKeepRows(false);
        m_rows.Reset(int(m_columns.size()));
        m_orderKeys.clear();
        m_keyQuery.reset();
        m_counted = m_headPending = m_tailOpen = false;
        m_countedRows = -1;
        m_allFetched = false;
        m_current = -1;
        FetchMore();
        m_noAnchor = true;
        bool found = false;
        for (const auto &f : m_fields)
            if (f->m_kind == FieldKind::Data && f->m_column == m_orderColumn)
                found = SeekKey(f->m_name, qlonglong(key));
        m_noAnchor = false;
        if (!found)
            m_current = FetchedCount() > 0 ? 0 : -1;
        m_bof = m_current <= 0;
        m_eof = FetchedCount() == 0;
    } catch (...) {
        m_noAnchor = false;
        --m_disableCount;
        throw;
    }
    --m_disableCount;
    if (!Quiet()) {
        emit DataSetReset();
        emit RecordChanged();
    }
    if (AfterScroll)
        AfterScroll(*this);
}

bool TDataSet::SeekKey(const QString &field, const QVariant &value)
{
    RequireBrowse("SeekKey");
    const TField *f = FindField(field);
    if (!Active() || !f || f->m_kind != FieldKind::Data)
        return false;
    const bool integral = IsNumericValue(value) && value.toDouble() == double(value.toLongLong());
    if (m_orderKeys.empty()) {
        for (int r = 0; r < FetchedCount(); ++r)
            if (sameValue(m_rows.Value(r, f->m_column), value, false)) {
                m_bof = m_eof = false;
                SetCurrent(r);
                return true;
            }
        if (m_allFetched || !m_query)
            return false;
        if (!integral || !m_connection)
            return Locate(field, {value});
        switch (SeekCounted(f->m_column, value.toLongLong())) {
        case CountedSeek::Placed:
            return true;
        case CountedSeek::Absent:
            return false;
        case CountedSeek::Failed:
            break;
        }
        if (!ReadOrderKeys(f->m_column, value.toLongLong()) || m_orderKeys.empty())
            return Locate(field, {value});
    }
    if (f->m_column != m_orderColumn || !integral)
        return Locate(field, {value});
    const qint64 wanted = value.toLongLong();
    auto it = std::find(m_orderKeys.begin(), m_orderKeys.end(), wanted);
    if (it == m_orderKeys.end() && m_headPending) {
        // Not among the rows placed: sought among all of them.
        PlaceHead();
        return SeekKey(field, value);
    }
    if (it == m_orderKeys.end() && m_counted) {
        switch (SeekCounted(f->m_column, wanted)) {
        case CountedSeek::Placed:
            return true;
        case CountedSeek::Absent:
            return false;
        case CountedSeek::Failed:
            ReadAllUnread(); // an ordinary data set again, searched row by row
            return Locate(field, {value});
        }
    }
    if (it == m_orderKeys.end() && m_keyQuery) {
        const int first = FetchedCount();
        const size_t searched = m_orderKeys.size();
        if (PlaceKeys(0, &wanted) > 0 && !Quiet())
            emit RowsFetched(first, FetchedCount() - 1);
        if (m_orderKeys.empty()) // every row read in order
            return SeekKey(field, value);
        it = std::find(m_orderKeys.begin() + std::ptrdiff_t(std::min(searched, m_orderKeys.size())),
                       m_orderKeys.end(), wanted);
    }
    if (it == m_orderKeys.end())
        return false;
    const int row = int(it - m_orderKeys.begin());
    ReadAround(row);
    m_bof = m_eof = false;
    SetCurrent(row);
    return true;
}

bool TDataSet::IsEmpty()
{
    if (m_rows.Size() == 0)
        FetchMore();
    return m_rows.Size() == 0;
}

void TDataSet::RequireBrowse(const char *what) const
{
    if (IsEditing())
        throw DataSetError(QStringLiteral("%1: the data set is being edited; post or cancel first")
                               .arg(QString::fromLatin1(what)));
}

void TDataSet::SetCurrent(int row)
{
    const bool moved = row != m_current;
    m_current = row;
    if (moved) {
        if (!Quiet())
            emit RecordChanged();
        if (AfterScroll)
            AfterScroll(*this);
    }
}

void TDataSet::First()
{
    RequireBrowse("First");
    if (!Active())
        return;
    PlaceHead();
    IsEmpty();
    m_bof = true;
    m_eof = m_rows.Size() == 0;
    SetCurrent(m_rows.Size() == 0 ? -1 : 0);
}

void TDataSet::Last()
{
    RequireBrowse("Last");
    if (!Active())
        return;
    PlaceHead();
    // Rows read from the middle: the last one is known once every key is placed, without reading the rest.
    if (m_orderKeys.empty()) {
        FetchAll();
    } else if (m_keyQuery) {
        const int first = FetchedCount();
        PlaceKeys(INT_MAX, nullptr);
        if (FetchedCount() > first && !Quiet())
            emit RowsFetched(first, FetchedCount() - 1);
    } else if (MorePlaces()) {
        // Counted rows: the last ones are read backward from the end when shown.
        PlaceUnknown(m_countedRows - FetchedCount());
    }
    m_eof = true;
    m_bof = m_rows.Size() == 0;
    SetCurrent(FetchedCount() - 1);
}

void TDataSet::Next()
{
    RequireBrowse("Next");
    if (!Active())
        return;
    if (m_current + 1 >= FetchedCount())
        FetchMore();
    m_bof = false;
    if (m_current + 1 < FetchedCount()) {
        m_eof = false;
        SetCurrent(m_current + 1);
    } else {
        m_eof = true;
    }
}

void TDataSet::Prior()
{
    RequireBrowse("Prior");
    if (!Active())
        return;
    if (m_current == 0)
        PlaceHead();
    m_eof = false;
    if (m_current > 0) {
        m_bof = false;
        SetCurrent(m_current - 1);
    } else {
        m_bof = true;
    }
}

bool TDataSet::MoveTo(int row)
{
    RequireBrowse("MoveTo");
    if (!Active() || row < 0)
        return false;
    while (row >= FetchedCount() && !m_allFetched && (m_orderKeys.empty() || MorePlaces()))
        if (FetchMore(std::max(m_batchSize, row + 1 - FetchedCount())) == 0)
            break;
    if (row >= FetchedCount())
        return false;
    m_bof = m_eof = false;
    SetCurrent(row);
    return true;
}

bool TDataSet::Locate(const QString &fields, const QVariantList &values, bool caseInsensitive)
{
    RequireBrowse("Locate");
    const QStringList names = splitNames(fields);
    if (!Active() || names.size() != values.size() || names.isEmpty())
        return false;
    PlaceHead();
    std::vector<int> index;
    for (const QString &n : names)
        index.push_back(FieldByName(n).m_index);
    if (!m_orderKeys.empty()) {
        const TField &f = Field(index.front());
        if (names.size() == 1 && f.m_kind == FieldKind::Data && f.m_column == m_orderColumn &&
            IsNumericValue(values.front()))
            return SeekKey(f.m_name, values.front());
        // A search through every row: read them in one pass, not around each row in turn.
        ReadAllUnread();
    }
    for (int row = 0;; ++row) {
        if (row >= FetchedCount() && FetchMore() == 0)
            return false;
        bool all = true;
        for (size_t i = 0; i < index.size() && all; ++i)
            all = sameValue(RowValue(row, index[i]), values[int(i)], caseInsensitive);
        if (all) {
            m_bof = m_eof = false;
            SetCurrent(row);
            return true;
        }
    }
}

void TDataSet::DisableControls()
{
    ++m_disableCount;
}

void TDataSet::EnableControls()
{
    if (m_disableCount > 0 && --m_disableCount == 0) {
        emit DataSetReset();
        emit StateChanged(m_state);
        emit RecordChanged();
    }
}

QVariantList TDataSet::KeyValuesOf(int row) const
{
    if (!m_rows.IsRead(row))
        ReadAround(row);
    QVariantList keys;
    for (const QString &k : m_keyFields)
        keys << m_rows.Value(row, ColumnOf(k));
    return keys;
}

TBookmark TDataSet::GetBookmark() const
{
    TBookmark mark;
    // A row number counts from the result's first row.
    if (m_keyFields.isEmpty() && m_headPending)
        const_cast<TDataSet *>(this)->PlaceHead();
    if (m_current < 0 || m_current >= FetchedCount())
        return mark;
    mark.Row = m_current;
    if (!m_keyFields.isEmpty())
        mark.Keys = KeyValuesOf(m_current);
    return mark;
}

bool TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    PlaceHead();
    if (!bookmark.Keys.isEmpty() && !m_keyFields.isEmpty())
        return Locate(m_keyFields.join(u';'), bookmark.Keys);
    return bookmark.Row >= 0 && MoveTo(bookmark.Row);
}

bool TDataSet::BookmarkValid(const TBookmark &bookmark)
{
    if (!Active() || !bookmark.IsValid())
        return false;
    PlaceHead();
    if (!bookmark.Keys.isEmpty() && !m_keyFields.isEmpty()) {
        ReadAllUnread();
        for (int row = 0;; ++row) {
            if (row >= FetchedCount() && FetchMore() == 0)
                return false;
            if (KeyValuesOf(row) == bookmark.Keys)
                return true;
        }
    }
    while (bookmark.Row >= FetchedCount() && FetchMore() > 0) {
    }
    return bookmark.Row < FetchedCount();
}

// ---------------------------------------------------------------------------------------------------
// Editing

void TDataSet::SetState(DataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (!Quiet())
        emit StateChanged(state);
}

void TDataSet::EmitFieldsChanged()
{
    if (Quiet())
        return;
    for (int i = 0; i < FieldCount(); ++i)
        emit FieldChanged(i);
}

void TDataSet::Edit()
{
    if (IsEditing() || EditsHeld())
        return;
    if (!Active())
        throw DataSetError(QStringLiteral("Edit on a closed data set"));
    if (m_readOnly)
        throw DataSetError(QStringLiteral("Cannot modify a read-only data set"));
    if (IsEmpty() || m_current < 0) {
        Append();
        return;
    }
    if (!m_rows.IsRead(m_current))
        ReadAround(m_current);
    m_buffer = m_rows.Row(m_current);
    m_modified = false;
    ClearFieldModified();
    SetState(DataSetState::Edit);
}

void TDataSet::Insert()
{
    BeginInsert(false);
}

void TDataSet::BeginInsert(bool atEnd)
{
    if (EditsHeld())
        return;
    if (!Active())
        throw DataSetError(QStringLiteral("Insert on a closed data set"));
    if (m_readOnly)
        throw DataSetError(QStringLiteral("Cannot modify a read-only data set"));
    if (IsEditing())
        Post();
    PlaceHead();
    // A new row at the end: the end must be known first.
    if (atEnd)
        FetchAll();
    m_beforeInsert = m_current;
    m_insertAt = atEnd ? FetchedCount() : m_current >= 0 ? m_current : 0;
    m_buffer = Row();
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_buffer << QVariant();
    m_modified = false;
    ClearFieldModified();
    SetState(DataSetState::Insert);
    if (!Quiet())
        emit RecordChanged();
    try {
        if (OnNewRecord)
            OnNewRecord(*this);
    } catch (...) {
        Cancel();
        throw;
    }
    // What the new row starts with is not typed: a new row left untouched may go unwritten.
    m_modified = false;
    EmitFieldsChanged();
}

void TDataSet::Append()
{
    if (!Active())
        throw DataSetError(QStringLiteral("Append on a closed data set"));
    BeginInsert(true);
}

void TDataSet::FieldWritten(TField &field, const QVariant &value)
{
    if (!IsEditing() && EditsHeld())
        return;
    if (!IsEditing())
        throw DataSetError(
            QStringLiteral("Field '%1': the data set is not in edit or insert state").arg(field.m_name));
    if (field.ReadOnly())
        throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(field.m_name));
    QVariant stored = toStored(value);
    if (!stored.isNull() && isText(field.m_type)) {
        QString text = stored.toString();
        if (field.m_size > 0 && text.size() > field.m_size)
            text.truncate(field.m_size);
        stored = text;
    } else if (!stored.isNull() && stored.typeId() == QMetaType::QString && !isText(field.m_type)) {
        // Text typed into a number field: an empty text is null, anything else must be a number.
        const QString text = stored.toString().trimmed();
        if (text.isEmpty()) {
            stored = QVariant();
        } else {
            bool ok = false;
            const double n = QString(text).replace(u',', u'.').toDouble(&ok);
            if (!ok)
                throw DataSetError(
                    QStringLiteral("'%1' is not a valid value for field '%2'").arg(text, field.m_name));
            const bool whole = field.m_type != jet::JetType::Double && field.m_type != jet::JetType::Single &&
                               field.m_type != jet::JetType::Numeric &&
                               field.m_type != jet::JetType::Currency && !isDate(field.m_type) &&
                               field.m_type != jet::JetType::Unknown;
            stored = whole ? QVariant(qlonglong(std::llround(n))) : QVariant(n);
        }
    }
    QVariant &slot = m_buffer[field.m_column];
    if (slot.isNull() == stored.isNull() && (stored.isNull() || sameValue(slot, stored, false)))
        return;
    slot = stored;
    m_modified = true;
    field.m_modified = true;
    if (!Quiet())
        emit FieldChanged(field.m_index);
    if (field.OnChange)
        field.OnChange(field);
}

void TDataSet::ClearFieldModified()
{
    for (auto &f : m_fields)
        f->m_modified = false;
}

void TDataSet::WriteRow()
{
    const QString table = UpdateTable();
    if (table.isEmpty())
        throw DataSetError(QStringLiteral("The data set has no table to write to"));
    // A write beside an unfinished read could show the new row twice: read the rest first.
    FetchAll();
    QStringList names;
    jet::Params params;
    if (m_state == DataSetState::Insert) {
        QStringList marks;
        for (const auto &f : m_fields) {
            if (f->m_kind != FieldKind::Data || f->m_readOnly || m_buffer[f->m_column].isNull())
                continue;
            names << jet::quotedName(f->m_name);
            marks << QStringLiteral("?");
            params.add(m_buffer[f->m_column]);
        }
        if (names.isEmpty())
            throw DataSetError(QStringLiteral("Nothing to insert into %1").arg(table));
        m_connection->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(jet::quotedName(table), names.join(QStringLiteral(", ")),
                                       marks.join(QStringLiteral(", "))),
                              params);
        return;
    }
    if (m_keyFields.isEmpty())
        throw DataSetError(QStringLiteral("%1 has no key fields to find the row by").arg(table));
    const Row old = m_rows.Row(m_current);
    for (const auto &f : m_fields) {
        if (f->m_kind != FieldKind::Data || f->m_readOnly)
            continue;
        const QVariant &now = m_buffer[f->m_column];
        const QVariant &was = old[f->m_column];
        if (now.isNull() == was.isNull() && (now.isNull() || sameValue(now, was, false)))
            continue;
        names << jet::quotedName(f->m_name) + QStringLiteral(" = ?");
        params.add(now);
    }
    if (names.isEmpty())
        return;
    for (const QVariant &k : KeyValuesOf(m_current))
        params.add(k);
    const int changed = m_connection->execute(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(jet::quotedName(table), names.join(QStringLiteral(", ")), keyCondition(m_keyFields)),
        params);
    if (changed == 0)
        throw DataSetError(QStringLiteral("Row cannot be located for updating"));
}

void TDataSet::Post()
{
    if (!IsEditing())
        return;
    UpdateRecord();
    if (BeforePost)
        BeforePost(*this);
    WriteRow();
    if (m_state == DataSetState::Insert) {
        const int at = std::min(m_insertAt, FetchedCount());
        m_rows.Insert(at, m_buffer);
        m_current = at;
        if (!Quiet())
            emit RowInserted(at);
    } else {
        m_rows.Set(m_current, m_buffer);
        if (!Quiet())
            emit RowChanged(m_current);
    }
    m_buffer.clear();
    m_modified = false;
    ClearFieldModified();
    m_eof = m_bof = false;
    SetState(DataSetState::Browse);
    if (!Quiet())
        emit RecordChanged();
    if (AfterPost)
        AfterPost(*this);
}

void TDataSet::Cancel()
{
    if (!IsEditing())
        return;
    const bool wasInsert = m_state == DataSetState::Insert;
    m_buffer.clear();
    m_modified = false;
    ClearFieldModified();
    SetState(DataSetState::Browse);
    if (wasInsert) {
        m_current = m_beforeInsert < FetchedCount() ? m_beforeInsert : FetchedCount() - 1;
        if (!Quiet())
            emit RecordChanged();
    }
    EmitFieldsChanged();
}

void TDataSet::Delete()
{
    if (!Active())
        throw DataSetError(QStringLiteral("Delete on a closed data set"));
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_readOnly)
        throw DataSetError(QStringLiteral("Cannot modify a read-only data set"));
    if (m_current < 0 || m_current >= FetchedCount())
        throw DataSetError(QStringLiteral("Cannot delete from an empty data set"));
    if (BeforeDelete)
        BeforeDelete(*this);
    if (m_state == DataSetState::Edit)
        Cancel();
    const QString table = UpdateTable();
    if (table.isEmpty() || m_keyFields.isEmpty())
        throw DataSetError(QStringLiteral("The data set has no table and key to delete from"));
    FetchAll();
    m_connection->execute(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(jet::quotedName(table), keyCondition(m_keyFields)),
        jet::Params::positional(KeyValuesOf(m_current)));
    const int removed = m_current;
    m_rows.Erase(removed);
    if (!Quiet())
        emit RowRemoved(removed);
    m_current = -2; // forces the change signal below
    SetCurrent(removed < FetchedCount() ? removed : FetchedCount() - 1);
    m_eof = m_rows.Size() == 0;
    if (AfterDelete)
        AfterDelete(*this);
}

void TDataSet::UpdateRecord()
{
    for (size_t i = 0; i < m_updaters.size(); ++i)
        if (m_updaters[i].first)
            m_updaters[i].second();
}

void TDataSet::AddRecordUpdater(QObject *owner, std::function<void()> updater)
{
    std::erase_if(m_updaters, [](const auto &u) { return u.first.isNull(); });
    m_updaters.emplace_back(owner, std::move(updater));
}

void EditDataSource(QObject *dataSource)
{
    if (auto *ds = qobject_cast<TDataSet *>(dataSource); ds && ds->Active() && !ds->IsEditing())
        ds->Edit();
}

} // namespace tnk::dataset

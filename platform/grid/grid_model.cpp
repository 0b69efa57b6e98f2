/*
 * Shows the rows of a data set to a Qt view, either as a plain list or as a tree of group rows
 * with the data rows beneath them. In Partial mode the rows keep the data set's order and are
 * added as RowsArrived and RowsPrepended tell of them; otherwise Rebuild reads them all and
 * filters, sorts and groups them here. The grouping and sorting setters only mark the columns, so
 * Rebuild has to follow before the rows change. While m_flat is set, a top row is its own data set
 * row and gets its node when first asked for. Nodes live in reused blocks, so a node pointer is
 * good only until the next rebuild.
 */
#include "platform/grid/grid_model.h"

#include "platform/files/whole_file.h"

#include <QFile>
#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <limits>
#include <map>

namespace tnk::grid {

using dataset::TDataSet;

// The letter in front keeps kinds apart: the number 5 gives "i5", the text "5" gives "s5". All
// integer types share one letter, so an Int and a LongLong of the same value meet in one key.
// Seventeen digits tell any two different doubles apart. Null gives an empty text, which no other
// value can give.
QString KeyText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QStringLiteral("i") + QString::number(value.toLongLong());
    case QMetaType::Double:
        return QStringLiteral("d") + QString::number(value.toDouble(), 'g', 17);
    default:
        return QStringLiteral("s") + value.toString();
    }
}

TGridModel::TGridModel(QObject *parent) : QAbstractItemModel(parent) {}

TGridModel::~TGridModel()
{
    // The links are cut before the members go, so that no signal of the data set reaches a model
    // already half destroyed.
    for (auto &c : m_links)
        disconnect(c);
}

void TGridModel::SetDataSet(TDataSet *dataSet)
{
    // The old data set is unlinked first, so its signals cannot add rows to a model that now
    // belongs to another. No row is built here: rows come with the next Rebuild, or in Partial
    // mode as the data set tells of them.
    for (auto &c : m_links)
        disconnect(c);
    m_links.clear();
    beginResetModel();
    m_dataSet = dataSet;
    FreeNodes();
    ClearKeys();
    m_selected.clear();
    m_focused = nullptr;
    m_dataRows = 0;
    m_fieldCache.clear();
    endResetModel();
    if (!dataSet)
        return;
    m_links.push_back(connect(dataSet, &TDataSet::RowsFetched, this, &TGridModel::RowsArrived));
    m_links.push_back(connect(dataSet, &TDataSet::RowsPrepended, this, &TGridModel::RowsPrepended));
    m_links.push_back(connect(dataSet, &TDataSet::DataSetReset, this, [this] {
        // The reopened data set may have other fields at other places, so the cached field indexes
        // go in either mode. Outside Partial mode the rows stay as they are until the owner calls
        // Rebuild.
        m_fieldCache.clear();
        if (m_mode == TGridMode::Partial)
            Rebuild();
    }));
}

void TGridModel::SetMode(TGridMode mode)
{
    // The rows already shown stay until Rebuild, but RowsArrived, RowsPrepended and canFetchMore
    // go by the new mode at once.
    m_mode = mode;
}

// ---- columns -------------------------------------------------------------------------------------

void TGridModel::CreateDefaultColumns()
{
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->FieldCount() == 0)
        return;
    std::vector<TGridColumn> columns;
    for (int i = 0; i < m_dataSet->FieldCount(); ++i) {
        const dataset::TField &f = m_dataSet->Field(i);
        TGridColumn &c = columns.emplace_back();
        c.FieldName = f.FieldName();
        c.Caption = f.DisplayLabel();
        // Numbered from one, after the columns already there: with 2 columns present the first
        // field gets 2 + 0 + 1 = 3. The new columns are collected apart, so ColumnCount() does not
        // grow during the loop.
        c.Tag = ColumnCount() + i + 1;
    }
    // One reset for all of them: the header lays out its sections once, not once for every column.
    AppendColumns(columns);
}

int TGridModel::AddColumn(const TGridColumn &column)
{
    AppendColumns({column});
    return ColumnCount() - 1;
}

void TGridModel::AppendColumns(const std::vector<TGridColumn> &columns)
{
    beginResetModel();
    m_columns.insert(m_columns.end(), columns.begin(), columns.end());
    m_fieldCache.clear();
    endResetModel();
    emit ColumnsChanged();
}

void TGridModel::RemoveColumn(int index)
{
    if (index < 0 || index >= ColumnCount())
        return;
    beginResetModel();
    m_columns.erase(m_columns.begin() + index);
    m_fieldCache.clear();
    for (auto &item : m_footer)
        if (item.Column == index)
            item.Column = -1;
        else if (item.Column > index)
            --item.Column;
    endResetModel();
    emit ColumnsChanged();
}

void TGridModel::MoveColumn(int from, int to)
{
    if (from < 0 || from >= ColumnCount() || to < 0 || to >= ColumnCount() || from == to)
        return;
    beginResetModel();
    // The target is the column's final index: it is taken out first and inserted into the
    // shortened list.
    TGridColumn c = m_columns[size_t(from)];
    m_columns.erase(m_columns.begin() + from);
    m_columns.insert(m_columns.begin() + to, c);
    m_fieldCache.clear();
    // Everything that names a column by its index follows the move: footers, group rows, the filter.
    auto moved = [from, to](int &column) {
        // Moving 1 to 3 turns 1 into 3, 2 into 1 and 3 into 2, while 0 and 4 stay. Moving 3 to 1
        // turns 3 into 1, 1 into 2 and 2 into 3. A footer without a column (-1) lies outside both
        // ranges and stays as it is.
        if (column == from)
            column = to;
        else if (from < to && column > from && column <= to)
            --column;
        else if (from > to && column >= to && column < from)
            ++column;
    };
    for (auto &item : m_footer)
        moved(item.Column);
    std::function<void(TGridNode *)> walk = [&](TGridNode *n) {
        if (n->IsGroup())
            moved(n->GroupColumn);
        for (auto &c : n->Children)
            walk(c.get());
    };
    // A flat row that was not asked for yet has an empty slot; it has no group column to move
    // either.
    for (auto &t : m_top)
        if (t)
            walk(t.get());
    std::function<void(TCriteriaList &)> criteria = [&](TCriteriaList &list) {
        for (TCriteriaItem &item : list.Items)
            item.IsList ? criteria(item.List) : moved(item.Criterion.Column);
    };
    criteria(m_filter);
    endResetModel();
    emit ColumnsChanged();
}

void TGridModel::ClearColumns()
{
    beginResetModel();
    m_columns.clear();
    m_footer.clear();
    m_fieldCache.clear();
    endResetModel();
    emit ColumnsChanged();
}

int TGridModel::FindColumnByField(const QString &fieldName) const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (m_columns[size_t(i)].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TGridModel::FindColumnByName(const QString &name) const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (m_columns[size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TGridModel::FieldOf(int column) const
{
    if (column < 0 || column >= ColumnCount() || !m_dataSet || !m_dataSet->Active())
        return -1;
    // Filled at one go when its size differs from the number of columns. A change that keeps the
    // number, such as a move or a loaded layout, therefore has to clear it, or columns would read
    // each other's fields. A column whose field the data set lacks is cached as -1 and shows
    // nulls.
    if (m_fieldCache.size() != m_columns.size()) {
        m_fieldCache.assign(m_columns.size(), -1);
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (const dataset::TField *f = m_dataSet->FindField(m_columns[i].FieldName))
                m_fieldCache[i] = f->Index();
    }
    return m_fieldCache[size_t(column)];
}

// ---- grouping, sorting, filter -------------------------------------------------------------------

void TGridModel::SetGrouping(const QList<int> &columns)
{
    for (auto &c : m_columns)
        c.GroupIndex = -1;
    // Levels follow the order of the list, and an unknown column takes no level: {3, 9, 1} in a
    // grid of five columns puts column 3 on level 0 and column 1 on level 1. A column named twice
    // keeps its last level, which leaves a gap that Grouping passes over, since it only sorts by
    // level.
    int level = 0;
    for (int column : columns)
        if (column >= 0 && column < ColumnCount())
            m_columns[size_t(column)].GroupIndex = level++;
}

QList<int> TGridModel::Grouping() const
{
    std::vector<std::pair<int, int>> levels;
    for (int i = 0; i < ColumnCount(); ++i)
        if (m_columns[size_t(i)].GroupIndex >= 0)
            levels.emplace_back(m_columns[size_t(i)].GroupIndex, i);
    std::sort(levels.begin(), levels.end());
    QList<int> result;
    for (auto &l : levels)
        result << l.second;
    return result;
}

void TGridModel::ClearGrouping()
{
    SetGrouping({});
}

void TGridModel::SortBy(int column, Qt::SortOrder order, bool add)
{
    if (column < 0 || column >= ColumnCount())
        return;
    // One past the highest sort index in use, so an added column sorts after the others: with
    // indexes 0 and 1 taken it gets 2. Without add every index is cleared first and the column
    // gets 0. A column already in the sort keeps its place when added again and only changes
    // direction.
    int next = 0;
    for (auto &c : m_columns) {
        if (!add)
            c.SortIndex = -1;
        next = std::max(next, c.SortIndex + 1);
    }
    TGridColumn &c = m_columns[size_t(column)];
    if (c.SortIndex < 0)
        c.SortIndex = next;
    c.SortOrder = order;
}

void TGridModel::ClearSorting(bool ungroupedOnly)
{
    // A grouped column's sort index matters although its place comes from the grouping: Rebuild
    // puts its groups in descending order only while that index is set. With ungroupedOnly the
    // direction of the groups survives.
    for (auto &c : m_columns)
        if (!ungroupedOnly || c.GroupIndex < 0)
            c.SortIndex = -1;
}

QString TGridModel::FilterText(const std::function<QString(const QString &)> &translate) const
{
    return m_filter.DisplayText(
        [this](int column) {
            return column >= 0 && column < ColumnCount() ? m_columns[size_t(column)].Caption : QString();
        },
        [this](int column, const QVariant &value) { return DisplayText(column, value); }, translate);
}

QVariant TGridModel::ParseText(int column, const QString &typed) const
{
    if (ParseTextHook)
        return ParseTextHook(column, typed);
    // A column without a field is taken as text. An invalid result means that the text cannot be
    // read as the column's type, so callers have to tell it from a value.
    const QString text = typed.trimmed();
    const int field = FieldOf(column);
    const jet::JetType type = field < 0 ? jet::JetType::Text : m_dataSet->Field(field).DataType();
    const QLocale locale;
    if (type == jet::JetType::DateTime) {
        for (const QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
            // The short form is tried as date and time, then date, then time, before the long form
            // gets its turn. A date alone means midnight; a time alone gets 30 December 1899, the
            // day on which Jet's dates count zero, so it is stored as a pure time of day. ISO text
            // is the last resort.
            if (const QDateTime at = locale.toDateTime(text, f); at.isValid())
                return at;
            if (const QDate day = locale.toDate(text, f); day.isValid())
                return QDateTime(day, QTime(0, 0));
            if (const QTime time = locale.toTime(text, f); time.isValid())
                return QDateTime(QDate(1899, 12, 30), time);
        }
        if (const QDateTime at = QDateTime::fromString(text, Qt::ISODate); at.isValid())
            return at;
        return {};
    }
    if (jet::isNumberType(type) || type == jet::JetType::YesNo) {
        bool ok = false;
        // The operator's locale goes first, because the same text can mean two numbers: "1.500" is
        // 1500 in a German locale and 1.5 in the C locale. Only text the locale rejects is read
        // the C way.
        const double number = locale.toDouble(text, &ok);
        const double plain = ok ? number : QLocale::c().toDouble(text, &ok);
        if (!ok)
            return {};
        // A whole number for an integer or yes/no column comes back as an integer, for a
        // fractional type as a double. Thus "5" gives 5 or 5.0 by the column's type, and "2.5"
        // typed for an integer column stays 2.5.
        if (plain == double(qlonglong(plain)) && type != jet::JetType::Double &&
            type != jet::JetType::Single && type != jet::JetType::Currency && type != jet::JetType::Numeric)
            return qlonglong(plain);
        return plain;
    }
    // Text comes back as typed, with its spaces; only dates and numbers are read from the trimmed
    // form.
    return typed;
}

QVariantList TGridModel::ColumnValues(int column) const
{
    QVariantList values;
    const int field = FieldOf(column);
    if (field < 0)
        return values;
    QHash<QString, bool> seen;
    // Only rows fetched so far count, so in Partial mode the list can grow as more are read. Nulls
    // and empty texts are left out.
    for (int r = 0; r < m_dataSet->FetchedCount(); ++r) {
        const QVariant v = m_dataSet->RowValue(r, field);
        if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
            continue;
        // Upper case makes "Berlin" and "BERLIN" one entry, shown in the spelling met first. This
        // fits CompareGridValues, which ignores case as well.
        const QString k = KeyText(v).toUpper();
        if (!seen.contains(k)) {
            seen.insert(k, true);
            values << v;
        }
    }
    std::sort(values.begin(), values.end(),
              [](const QVariant &a, const QVariant &b) { return CompareGridValues(a, b) < 0; });
    return values;
}

// ---- footer --------------------------------------------------------------------------------------

QVariant TGridModel::SummaryValue(const TGridNode *node, const TFooterItem &item) const
{
    if (item.Kind == TSummaryKind::None)
        return {};
    if (item.Kind == TSummaryKind::Count) {
        if (node)
            return node->RecordCount;
        // While a partial grid has rows left to fetch and no filter, the total set by SetTotalRows
        // counts if it is larger: 200 rows shown of 5000 give 5000. After the last fetch, or with
        // a filter, the rows shown are counted.
        const bool partRead = m_mode == TGridMode::Partial && m_dataSet && !m_dataSet->AllFetched();
        return partRead && !Filtering() && m_totalRows > m_dataRows ? m_totalRows : m_dataRows;
    }
    const int field = FieldOf(item.Column);
    if (field < 0)
        return {};
    double sum = 0;
    // Only data rows add to the sum; a group passes on to its children, so nested groups are not
    // counted twice. A null adds 0. The whole grid is walked through TopNodes, because flat rows
    // may have no node yet and m_top would give empty slots.
    std::function<void(const TGridNode *)> add = [&](const TGridNode *n) {
        if (!n->IsGroup())
            sum += m_dataSet->RowValue(n->Row, field).toDouble();
        for (const auto &c : n->Children)
            add(c.get());
    };
    if (node)
        add(node);
    else
        for (const auto &t : TopNodes())
            add(t.get());
    return sum;
}

QString TGridModel::FooterText(const TGridNode *node) const
{
    QString text;
    for (const TFooterItem &item : m_footer) {
        const QVariant v = SummaryValue(node, item);
        if (item.Kind == TSummaryKind::None)
            continue;
        // A sum with a fraction shows two places, a whole one none: 12.5 gives "12.50" and 12.0
        // gives "12". Counts are integers and take the second way.
        QString value = v.typeId() == QMetaType::Double && v.toDouble() != double(qint64(v.toDouble()))
                            ? QString::number(v.toDouble(), 'f', 2)
                            : QString::number(v.toLongLong());
        text += item.Prefix + value + item.Suffix;
    }
    return text;
}

// ---- building ------------------------------------------------------------------------------------

void TGridModel::ClearRows()
{
    // Unlike Rebuild this gives the nodes' memory back. Columns, grouping and filter stay, so a
    // later Rebuild brings the rows back under the same settings.
    beginResetModel();
    FreeNodes();
    ClearKeys();
    m_selected.clear();
    m_focused = nullptr;
    m_topRow = -1;
    m_dataRows = 0;
    endResetModel();
}

void TGridModel::Rebuild()
{
    // The views are told of a reset from here on, so every way out of this method has to call
    // endResetModel, the early returns included.
    beginResetModel();
    // The nodes' blocks are used again for the new rows, so an old pointer would soon stand for
    // another row. Selection, focus and key index hold such pointers and have to be emptied along
    // with the nodes.
    DropNodes();
    ClearKeys();
    m_selected.clear();
    m_focused = nullptr;
    m_topRow = -1;
    m_dataRows = 0;
    m_fieldCache.clear();
    m_flat = m_mode == TGridMode::Partial;
    if (!m_dataSet || !m_dataSet->Active()) {
        endResetModel();
        return;
    }
    if (m_mode == TGridMode::Partial) {
        // Rows as read so far, in the query's order: grouping, sorting and filtering are the SQL's.
        m_top.resize(size_t(m_dataSet->FetchedCount()));
        m_dataRows = int(m_top.size());
        IndexReadRows();
        endResetModel();
        return;
    }

    // Should the fetch signal its rows, RowsArrived ignores them outside Partial mode; the rows
    // are placed below, once all are there.
    m_dataSet->FetchAll();
    const int rows = m_dataSet->FetchedCount();
    const QList<int> groups = Grouping();
    // Grouped columns are left out, since they already lead the key; the others follow by sort
    // index.
    std::vector<std::pair<int, int>> sortKeys; // (sort index, column)
    for (int i = 0; i < ColumnCount(); ++i)
        if (m_columns[size_t(i)].SortIndex >= 0 && m_columns[size_t(i)].GroupIndex < 0)
            sortKeys.emplace_back(m_columns[size_t(i)].SortIndex, i);
    std::sort(sortKeys.begin(), sortKeys.end());

    // The keys of every row, read once: the group columns, then the sort columns.
    std::vector<int> keyColumns(groups.begin(), groups.end());
    // Runs in step with keyColumns: entry k is the direction of key k.
    std::vector<bool> descending;
    for (int g : groups)
        descending.push_back(m_columns[size_t(g)].SortIndex >= 0 &&
                             m_columns[size_t(g)].SortOrder == Qt::DescendingOrder);
    for (auto &s : sortKeys) {
        keyColumns.push_back(s.second);
        descending.push_back(m_columns[size_t(s.second)].SortOrder == Qt::DescendingOrder);
    }
    std::vector<int> keyFields;
    for (int c : keyColumns)
        keyFields.push_back(FieldOf(c));
    const size_t nk = keyFields.size();
    const bool filtering = Filtering();
    // Every row ungrouped in the data set's order: each is shown at its own index and gets its node when
    // first asked for, as rows read in batches do; keys are found in the data set until looked up often
    // (a million nodes and index entries made for a screen of rows cost a fifth of a load).
    const auto showFlat = [&] {
        m_flat = true;
        m_top.resize(size_t(rows));
        m_dataRows = rows;
        endResetModel();
    };
    if (nk == 0 && !filtering) {
        // Nothing to sort, group or leave out: no order of the rows is made, only to find it is theirs.
        showFlat();
        return;
    }

    // Data set rows that pass the filter, in the data set's order. From here on i is a place in
    // this list, not a data set row; order[i] leads back to the row.
    std::vector<int> order;
    order.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        if (filtering && !m_filter.Matches([&](int column) {
                const int f = FieldOf(column);
                // A criterion on a column without a field is given a null value instead of reading
                // a wrong field.
                return f < 0 ? QVariant() : m_dataSet->RowValue(r, f);
            }))
            continue;
        order.push_back(r);
    }
    // One block for all keys: key k of row i lies at i * nk + k, so with three keys the second key
    // of row 2 is at 2 * 3 + 1 = 7.
    std::vector<QVariant> keys(order.size() * nk);
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t k = 0; k < nk; ++k)
            keys[i * nk + k] = keyFields[k] < 0 ? QVariant() : m_dataSet->RowValue(order[i], keyFields[k]);
    const size_t ng = size_t(groups.size());
    // A group column holds few values: each is ranked once among them, and the rows sort by the ranks
    // (values that compare equal share a rank) instead of comparing values row against row.
    std::vector<int> ranks(order.size() * ng);
    // For the values "40m", "20m", "40M" the distinct texts are s40M and s20M, so valueOf is 0, 1,
    // 0. Sorted by value the second comes first, which gives the ranks 1, 0, 1. Only distinct
    // values are compared, however many rows there are.
    for (size_t k = 0; k < ng; ++k) {
        QHash<QString, int> distinct;
        std::vector<size_t> firstRows;
        std::vector<int> valueOf(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            const QVariant &v = keys[i * nk + k];
            // Spellings that differ only in case share an entry. An integer 5 and a double 5.0 get
            // two entries here, but they compare as equal below and end with the same rank.
            const QString text =
                v.typeId() == QMetaType::QString ? u's' + v.toString().toUpper() : KeyText(v);
            auto it = distinct.find(text);
            if (it == distinct.end()) {
                it = distinct.insert(text, int(firstRows.size()));
                firstRows.push_back(i);
            }
            valueOf[i] = *it;
        }
        std::vector<int> byValue(firstRows.size());
        for (size_t d = 0; d < byValue.size(); ++d)
            byValue[d] = int(d);
        const auto compare = [&](size_t a, size_t b) {
            return CompareHook ? CompareHook(keyColumns[k], keys[a * nk + k], keys[b * nk + k])
                               : CompareGridValues(keys[a * nk + k], keys[b * nk + k]);
        };
        std::stable_sort(byValue.begin(), byValue.end(), [&](int a, int b) {
            return compare(firstRows[size_t(a)], firstRows[size_t(b)]) < 0;
        });
        std::vector<int> rankOf(byValue.size());
        int rank = 0;
        for (size_t d = 0; d < byValue.size(); ++d) {
            // The rank rises only where the comparison finds a real difference between neighbours,
            // so entries that compare as equal do not split the rows into separate runs.
            if (d > 0 && compare(firstRows[size_t(byValue[d - 1])], firstRows[size_t(byValue[d])]) != 0)
                ++rank;
            rankOf[size_t(byValue[d])] = rank;
        }
        for (size_t i = 0; i < order.size(); ++i)
            ranks[i * ng + k] = rankOf[size_t(valueOf[i])];
    }
    // The places are sorted instead of the rows, so keys, ranks and order stay put and all three
    // can be read by the same place.
    std::vector<size_t> perm(order.size());
    for (size_t i = 0; i < perm.size(); ++i)
        perm[i] = i;
    // Rows the statement gave in the grid's order (a view sorted by SQL) are not sorted again.
    const auto before = [&](size_t a, size_t b) {
        // The first key that differs decides, and a descending key turns its result round. Rows
        // equal in every key give false both ways, which the sort requires, and the stable sort
        // then leaves them in the data set's order.
        for (size_t k = 0; k < nk; ++k) {
            const int c = k < ng        ? ranks[a * ng + k] - ranks[b * ng + k]
                          : CompareHook ? CompareHook(keyColumns[k], keys[a * nk + k], keys[b * nk + k])
                                        : CompareGridValues(keys[a * nk + k], keys[b * nk + k]);
            if (c != 0)
                return descending[k] ? c > 0 : c < 0;
        }
        return false;
    };
    const bool inOrder = nk == 0 || std::is_sorted(perm.begin(), perm.end(), before);
    if (!inOrder)
        std::stable_sort(perm.begin(), perm.end(), before);
    // A flat grid needs the shown index to equal the data set row. That holds only with no groups,
    // no row moved and no row filtered out; in any other case each node carries its own row
    // number.
    if (ng == 0 && inOrder && order.size() == size_t(rows)) {
        showFlat();
        return;
    }

    // The group now being filled on each level; since the rows are sorted by the group keys, one
    // per level is enough.
    std::vector<TGridNode *> open(ng, nullptr);
    auto append = [this](TGridNode *parent, TGridNodePtr node) {
        auto &list = parent ? parent->Children : m_top;
        node->Parent = parent;
        node->Level = parent ? parent->Level + 1 : 0;
        node->IndexInParent = int(list.size());
        list.push_back(std::move(node));
        return list.back().get();
    };
    for (size_t p : perm) {
        size_t level = 0;
        // The first level whose value differs starts new groups from there down.
        while (level < ng && open[level] &&
               CompareGridValues(open[level]->GroupValue, keys[p * nk + level]) == 0)
            ++level;
        // With groups on band and mode, the rows 20m/CW, 20m/SSB, 40m/CW go like this: the second
        // starts only a new mode group, the third a new band group and a mode group inside it.
        // Deeper groups have to start anew even when their value is the same, because their parent
        // changed.
        for (size_t l = level; l < ng; ++l) {
            ++m_groupNodes;
            auto group = NewNode();
            group->GroupColumn = groups[int(l)];
            group->GroupValue = keys[p * nk + l];
            open[l] = append(l == 0 ? nullptr : open[l - 1], std::move(group));
        }
        auto leaf = NewNode();
        leaf->Row = order[p];
        leaf->RecordCount = 1;
        append(ng ? open[ng - 1] : nullptr, std::move(leaf));
        // Each level counts the row, so an outer group's count covers all rows below it and not
        // just its direct children.
        for (size_t l = 0; l < ng; ++l)
            ++open[l]->RecordCount;
        ++m_dataRows;
    }
    // The index is made last, since it walks the finished tree and reserves room by m_dataRows.
    IndexKeys();
    endResetModel();
}

namespace {

// Decides which of the two key indexes holds a value. IndexKey and FindNodeByKey both ask it; if
// they differed, keys would be stored in one and sought in the other.
bool IsIntegerKey(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

void TGridModel::ClearKeys()
{
    m_intKeys.Clear();
    m_keys.clear();
    m_keysIndexed = 0;
    // A new set of rows may again be searched by a few cheap walks before FindNodeByKey builds the
    // whole index.
    m_keyWalks = 0;
}

// Extends the index from the given row to the last top row, making each row's node on the way.
// Every row counts as indexed afterwards, even when there is no key field, so the next failed
// lookup ends at once.
void TGridModel::IndexKeysFrom(int row) const
{
    const dataset::TField *f =
        m_keyField.isEmpty() || !m_dataSet ? nullptr : m_dataSet->FindField(m_keyField);
    if (f) {
        m_intKeys.Reserve(m_top.size());
        for (int r = std::max(row, 0); r < int(m_top.size()); ++r) {
            TGridNode *node = TopNode(r);
            IndexKey(m_dataSet->RowValue(node->Row, f->Index()), node);
        }
    }
    m_keysIndexed = int(m_top.size());
}

// An empty table has shift 64, with which SlotOf must not be called: shifting a 64-bit number by
// 64 is undefined. Find returns before that, and Insert makes room first.
void TGridKeyIndex::Clear()
{
    m_slots = {};
    m_used = 0;
    m_shift = 64;
}

size_t TGridKeyIndex::SlotOf(qint64 key) const
{
    // Fibonacci hashing: neighbouring numbers land far apart.
    return size_t((quint64(key) * 0x9E3779B97F4A7C15ull) >> m_shift);
}

void TGridKeyIndex::Grow(size_t least)
{
    // Doubles until the table is large enough: for 40 it goes 16, 32, 64 while the shift goes 60,
    // 59, 58. The size stays a power of two, which the probes need, since they wrap with a mask.
    // The table does not shrink here.
    size_t wanted = 16;
    int shift = 60;
    while (wanted < least) {
        wanted *= 2;
        --shift;
    }
    if (wanted <= m_slots.size())
        return;
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(wanted, Slot());
    m_shift = shift;
    // Slots depend on the table's size, so every entry is placed anew. The old keys are distinct
    // and the new table is larger, so looking for a free slot is enough and the loop ends.
    for (const Slot &slot : old)
        if (slot.Node)
            for (size_t i = SlotOf(slot.Key);; i = (i + 1) & (m_slots.size() - 1))
                if (!m_slots[i].Node) {
                    m_slots[i] = slot;
                    break;
                }
}

void TGridKeyIndex::Reserve(size_t keys)
{
    // At most half full: the probes stay short.
    if (keys * 2 > m_slots.size())
        Grow(keys * 2);
}

void TGridKeyIndex::Insert(qint64 key, TGridNode *node)
{
    // A null node marks a free slot, so it cannot be stored.
    if (!node)
        return;
    // At least half the slots stay free, which is also what ends the probing here and in Find. The
    // ninth key needs 18 slots, more than 16, and the table grows to 32.
    Reserve(m_used + 1);
    for (size_t i = SlotOf(key);; i = (i + 1) & (m_slots.size() - 1)) {
        Slot &slot = m_slots[i];
        if (!slot.Node) {
            slot = {key, node};
            ++m_used;
            return;
        }
        // A key met twice keeps its first row, as IndexKey does for the keys held as text.
        if (slot.Key == key)
            return;
    }
}

TGridNode *TGridKeyIndex::Find(qint64 key) const
{
    if (m_slots.empty())
        return nullptr;
    for (size_t i = SlotOf(key);; i = (i + 1) & (m_slots.size() - 1)) {
        const Slot &slot = m_slots[i];
        // A free slot proves the key is missing: Insert would have taken this slot for it at the
        // latest.
        if (!slot.Node)
            return nullptr;
        if (slot.Key == key)
            return slot.Node;
    }
}

const std::vector<TGridNodePtr> &TGridModel::TopNodes() const
{
    // Rows only ever come at the end, so the rows before m_topMade have their nodes: a caller that asks
    // for every row while stepping through them stays linear.
    for (size_t r = std::min(m_topMade, m_top.size()); r < m_top.size(); ++r)
        if (!m_top[r])
            TopNode(int(r));
    // Code that reads m_top directly has to expect empty slots; after this call every slot has its
    // node. RowsPrepended sets the mark back to 0, because it puts empty slots in front.
    m_topMade = m_top.size();
    return m_top;
}

// The row has to be in range; nothing checks it here. A node made here takes its index as its data
// set row, which is right only for flat rows or those of Partial mode. Trees fill their slots
// while they are built, so they only read them here.
TGridNode *TGridModel::TopNode(int row) const
{
    TGridNodePtr &slot = m_top[size_t(row)];
    if (!slot) {
        slot = NewNode();
        slot->Row = row;
        slot->RecordCount = 1;
        slot->IndexInParent = row;
    }
    return slot.get();
}

TGridNodePtr TGridModel::NewNode() const
{
    // Blocks grow with the rows: a small grid takes little, a long log few allocations.
    if (m_nodeBlocks.empty() || m_blockUsed == m_nodeBlocks[m_block].Size) {
        // After DropNodes the blocks at hand are filled again, in order, before a new one is
        // allocated.
        if (!m_nodeBlocks.empty() && m_block + 1 < m_nodeBlocks.size()) {
            ++m_block;
        } else {
            // Sizes go 32, 64, 128 and so on up to 16384: the first 96 nodes fill two blocks, the
            // next starts a third of 128. A node's address stays the same while the list of blocks
            // grows, since only the owning pointers move.
            const int size = m_nodeBlocks.empty() ? 32 : std::min(m_nodeBlocks.back().Size * 2, 16384);
            m_nodeBlocks.push_back({std::make_unique<TGridNode[]>(size_t(size)), size});
            m_block = m_nodeBlocks.size() - 1;
        }
        m_blockUsed = 0;
    }
    TGridNode &node = m_nodeBlocks[m_block].Nodes[size_t(m_blockUsed++)];
    // A block used before still holds old values and children; without this a new row could start
    // out selected, expanded or with a former group's rows.
    node = TGridNode();
    return TGridNodePtr(&node);
}

void TGridModel::DropNodes()
{
    m_top.clear();
    m_topMade = 0;
    m_groupNodes = 0;
    // The blocks stay for the next rows; a node given out again is made new.
    m_block = 0;
    m_blockUsed = 0;
}

void TGridModel::FreeNodes()
{
    // The slots let go of the nodes before the blocks are freed, so nothing in m_top points at
    // freed memory.
    DropNodes();
    m_top.shrink_to_fit();
    m_nodeBlocks.clear();
}

void TGridModel::IndexKey(const QVariant &value, TGridNode *node) const
{
    if (IsIntegerKey(value)) {
        m_intKeys.Insert(value.toLongLong(), node);
        return;
    }
    const QString k = KeyText(value);
    if (!m_keys.contains(k))
        m_keys.insert(k, node);
}

void TGridModel::IndexKeys()
{
    ClearKeys();
    m_keysIndexed = int(m_top.size()); // every row now, through the tree
    if (m_keyField.isEmpty() || !m_dataSet)
        return;
    const dataset::TField *f = m_dataSet->FindField(m_keyField);
    if (!f)
        return;
    const int field = f->Index();
    // All data rows of the tree are counted, not only the top rows, so the table need not grow
    // during the walk.
    m_intKeys.Reserve(size_t(m_dataRows));
    std::function<void(TGridNode *)> walk = [&](TGridNode *n) {
        if (!n->IsGroup())
            IndexKey(m_dataSet->RowValue(n->Row, field), n);
        for (auto &c : n->Children)
            walk(c.get());
    };
    for (auto &t : m_top)
        walk(t.get());
}

void TGridModel::RowsArrived(int first, int last)
{
    // Rows placed while the rows before them were being told (a fetch nested in the signal) come first:
    // every row from the last one shown on is new.
    first = int(m_top.size());
    // The first row told is replaced by the first one not shown yet. With 100 rows shown, a nested
    // signal up to row 299 arrives first and adds 100 to 299; the outer one, up to 199, then finds
    // first at 300 and has nothing left to do.
    if (m_mode != TGridMode::Partial || last < first || !m_dataSet || last >= m_dataSet->FetchedCount())
        return;
    beginInsertRows({}, first, last);
    // A seek places a whole log at once; batches as the view scrolls grow the list the usual way.
    if (m_top.capacity() < size_t(last) + 1)
        m_top.reserve(std::max(size_t(last) + 1, m_top.capacity() * 2));
    m_top.resize(size_t(last) + 1);
    if (!m_flat) // rows of a grid built whole: nodes as every other row has
        for (int r = first; r <= last; ++r)
            TopNode(r);
    m_dataRows = int(m_top.size());
    IndexReadRows();
    endInsertRows();
    emit FooterChanged();
}

// The owner's count of the whole result. It changes no rows; the footer count and ResultRows use
// it where the data set gives no better number.
void TGridModel::SetTotalRows(int rows)
{
    if (rows == m_totalRows)
        return;
    m_totalRows = rows;
    emit FooterChanged();
}

// ---- nodes ---------------------------------------------------------------------------------------

QVariant TGridModel::NodeValue(const TGridNode *node, int column) const
{
    if (!node)
        return {};
    // A group row has a value only in the column it groups by; its Row is not that of a data row
    // and must not be read.
    if (node->IsGroup())
        return column == node->GroupColumn ? node->GroupValue : QVariant();
    const int field = FieldOf(column);
    return field < 0 ? QVariant() : m_dataSet->RowValue(node->Row, field);
}

QVariant TGridModel::KeyValue(const TGridNode *node) const
{
    if (!node)
        return {};
    if (node->IsGroup())
        return node->GroupValue;
    const dataset::TField *f = m_dataSet ? m_dataSet->FindField(m_keyField) : nullptr;
    return f ? m_dataSet->RowValue(node->Row, f->Index()) : QVariant();
}

void TGridModel::RowsPrepended(int count)
{
    if (m_mode != TGridMode::Partial || count <= 0 || !m_dataSet)
        return;
    beginInsertRows({}, 0, count - 1);
    const size_t old = m_top.size();
    m_top.resize(old + size_t(count));
    // Moved from the back, because the old and the new places overlap. The first count slots are
    // left empty for the new rows.
    std::move_backward(m_top.begin(), m_top.begin() + std::ptrdiff_t(old), m_top.end());
    // Partial mode: the node of row r shows the data set's row r, which moved on.
    for (size_t r = size_t(count); r < m_top.size(); ++r)
        if (TGridNode *node = m_top[r].get()) {
            // Both numbers move: with 50 rows put in front, the node of row 3 becomes row 53. The
            // nodes themselves stay, so the focus and the selection still point at the same
            // records.
            node->Row += count;
            node->IndexInParent += count;
        }
    m_topMade = 0;
    if (!m_flat)
        for (int r = 0; r < count; ++r)
            TopNode(r);
    m_dataRows = int(m_top.size());
    // The top row moves with its record, so the grid still stands on the same one.
    if (m_topRow >= 0)
        m_topRow += count;
    // The index holds rows from the first on: it starts again before the new rows.
    ClearKeys();
    IndexReadRows();
    endInsertRows();
    emit FooterChanged();
}

void TGridModel::IndexReadRows()
{
    const dataset::TField *f = m_keyField.isEmpty() ? nullptr : m_dataSet->FindField(m_keyField);
    if (!f) {
        m_keysIndexed = int(m_top.size());
        return;
    }
    // The index grows only over rows already read and stops at the first unread one, so that
    // indexing causes no reading. With 1000 rows placed and the first 100 read it ends at 100;
    // FindNodeByKey deals with the rest when asked.
    int end = m_keysIndexed;
    // Partial mode: the node of row r shows the data set's row r.
    while (end < int(m_top.size()) && m_dataSet->RowRead(end))
        ++end;
    m_intKeys.Reserve(size_t(end));
    for (; m_keysIndexed < end; ++m_keysIndexed)
        IndexKey(m_dataSet->RowValue(m_keysIndexed, f->Index()), TopNode(m_keysIndexed));
}

TGridNode *TGridModel::FindNodeByKey(const QVariant &value) const
{
    // The kind of value has to match the data set's: the text "5" or the double 5.0 does not find
    // the integer key 5.
    const bool integer = IsIntegerKey(value);
    if (TGridNode *found =
            integer ? m_intKeys.Find(value.toLongLong()) : m_keys.value(KeyText(value), nullptr))
        return found;
    // Every row is indexed, so the key is missing. For a tree IndexKeys sets this mark to the full
    // size, which keeps the search below away: it takes a data set row for a top row, and that
    // fails with groups.
    if (m_keysIndexed >= int(m_top.size()))
        return nullptr;
    const dataset::TField *f =
        m_keyField.isEmpty() || !m_dataSet ? nullptr : m_dataSet->FindField(m_keyField);
    // A few walks cost less than an index of a long log's rows; many do not.
    constexpr int kWalks = 16;
    if (f && integer && ++m_keyWalks <= kWalks) {
        // The data set searches from the first row not indexed, and only the row found gets a
        // node. The first 16 integer keys missing from the index go this way; later ones, and keys
        // that are no integers, index all remaining rows instead.
        const int row = m_dataSet->FindIntegerRow(f->Index(), value.toLongLong(), m_keysIndexed);
        return row >= 0 && row < int(m_top.size()) ? TopNode(row) : nullptr;
    }
    IndexKeysFrom(m_keysIndexed);
    return integer ? m_intKeys.Find(value.toLongLong()) : m_keys.value(KeyText(value), nullptr);
}

TGridNode *TGridModel::NodeOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    // Tree rows carry their node in the index. A null pointer means a flat row, whose node is
    // found, or made, by its row number; an index of another model gives none.
    if (auto *node = static_cast<TGridNode *>(index.internalPointer()))
        return node;
    return index.model() == this && size_t(index.row()) < m_top.size() ? TopNode(index.row()) : nullptr;
}

QModelIndex TGridModel::IndexOf(const TGridNode *node, int column) const
{
    if (!node)
        return {};
    // This has to give the same pointer as index() does, null for a flat row, because Qt compares
    // indexes by that pointer too. Otherwise one row would have two indexes that are not equal.
    return createIndex(node->IndexInParent, column,
                       m_flat && !node->Parent ? nullptr : const_cast<TGridNode *>(node));
}

// ---- view state ----------------------------------------------------------------------------------

void TGridModel::Changed()
{
    // Inside an update bracket the change is only noted; EndUpdate sends one signal for all of
    // them.
    if (m_updating > 0)
        m_pendingChange = true;
    else
        emit ViewStateChanged();
}

void TGridModel::EndUpdate()
{
    // Brackets may be nested: only the outermost end signals, and only if something changed. An
    // end without a beginning does nothing.
    if (m_updating > 0 && --m_updating == 0 && m_pendingChange) {
        m_pendingChange = false;
        emit ViewStateChanged();
    }
}

void TGridModel::SetExpanded(TGridNode *node, bool expanded)
{
    if (node && node->HasChildren() && node->Expanded != expanded) {
        node->Expanded = expanded;
        Changed();
    }
}

void TGridModel::CollapseAll()
{
    std::function<void(TGridNode *)> walk = [&](TGridNode *n) {
        n->Expanded = false;
        for (auto &c : n->Children)
            walk(c.get());
    };
    // Flat rows without a node have nothing to collapse and are passed over, so no nodes are made
    // for them.
    for (auto &t : m_top)
        if (t)
            walk(t.get());
    Changed();
}

void TGridModel::ExpandAll()
{
    std::function<void(TGridNode *)> walk = [&](TGridNode *n) {
        // Only nodes with children are marked, so a data row does not count as expanded.
        n->Expanded = n->HasChildren();
        for (auto &c : n->Children)
            walk(c.get());
    };
    for (auto &t : m_top)
        if (t)
            walk(t.get());
    Changed();
}

int TGridModel::AbsoluteVisibleIndex(const TGridNode *node) const
{
    if (!node)
        return -1;
    if (!HasGroups()) {
        // Without groups the node's own index is the answer, checked against the slot so that a
        // node no longer in the grid gives -1.
        const size_t at = size_t(node->IndexInParent);
        return !node->Parent && at < m_top.size() && m_top[at].get() == node ? int(at) : -1;
    }
    // A row below any closed group is not shown; this spares the walk for it.
    for (const TGridNode *p = node->Parent; p; p = p->Parent)
        if (!p->Expanded)
            return -1;
    // Counts the shown rows in front of the node from top to bottom, going only into open groups.
    // VisibleNode and VisibleCount walk in the same order, so an index from here leads back to the
    // same node there.
    int index = 0;
    bool found = false;
    std::function<void(const TGridNode *)> walk = [&](const TGridNode *n) {
        if (found)
            return;
        if (n == node) {
            found = true;
            return;
        }
        ++index;
        if (n->Expanded)
            for (const auto &c : n->Children)
                walk(c.get());
    };
    for (const auto &t : m_top)
        walk(t.get());
    return found ? index : -1;
}

TGridNode *TGridModel::VisibleNode(int index) const
{
    if (index < 0)
        return nullptr;
    if (!HasGroups())
        return size_t(index) < m_top.size() ? TopNode(index) : nullptr;
    // With group A open over two rows and group B after it, 0 is A, 1 and 2 are its rows and 3 is
    // B. The cost grows with the rows above the one sought, while a grid without groups answers
    // directly.
    int i = 0;
    TGridNode *result = nullptr;
    std::function<void(TGridNode *)> walk = [&](TGridNode *n) {
        if (result)
            return;
        if (i++ == index) {
            result = n;
            return;
        }
        if (n->Expanded)
            for (auto &c : n->Children)
                walk(c.get());
    };
    for (auto &t : m_top)
        walk(t.get());
    return result;
}

int TGridModel::VisibleCount() const
{
    if (!HasGroups())
        return int(m_top.size());
    int count = 0;
    std::function<void(const TGridNode *)> walk = [&](const TGridNode *n) {
        ++count;
        if (n->Expanded)
            for (const auto &c : n->Children)
                walk(c.get());
    };
    for (const auto &t : m_top)
        walk(t.get());
    return count;
}

void TGridModel::SetTopRow(int row)
{
    const int count = VisibleCount();
    // Limited to the rows shown: of 10 rows, 25 becomes 9 and -3 becomes 0. An empty grid gives
    // -1, the mark for no top row.
    row = std::clamp(row, count ? 0 : -1, count - 1);
    if (row != m_topRow) {
        m_topRow = row;
        Changed();
    }
}

void TGridModel::SetFocusedNode(TGridNode *node)
{
    if (node != m_focused) {
        m_focused = node;
        Changed();
    }
}

void TGridModel::SetFocusedColumn(int column)
{
    if (column >= 0 && column < ColumnCount() && column != m_focusedColumn) {
        m_focusedColumn = column;
        Changed();
    }
}

void TGridModel::SetSelected(TGridNode *node, bool selected)
{
    // The node's flag and the list of selected nodes have to agree. Leaving early when the flag is
    // already right also keeps a node from being listed twice.
    if (!node || node->Selected == selected)
        return;
    node->Selected = selected;
    if (selected)
        m_selected.push_back(node);
    else
        m_selected.erase(std::remove(m_selected.begin(), m_selected.end(), node), m_selected.end());
    Changed();
}

void TGridModel::ClearSelection()
{
    for (TGridNode *n : m_selected)
        n->Selected = false;
    m_selected.clear();
    Changed();
}

// ---- layout files --------------------------------------------------------------------------------

namespace {

QString Escaped(QString text)
{
    // The backslash goes first; done later, it would double the backslashes that the other two
    // replacements put in.
    return text.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'\n', QStringLiteral("\\n"))
        .replace(u'\r', QStringLiteral("\\r"));
}

QString Unescaped(const QString &text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // Read in one pass, so an escaped backslash followed by n comes back as those two
        // characters and not as a line break. An unknown escape gives the character itself, and a
        // single backslash at the end stays.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar c = text[++i];
            out += c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

bool TGridModel::SaveLayout(const QString &fileName) const
{
    QString text;
    QTextStream out(&text);
    // Line breaks in names and captions are escaped because LoadLayout reads one entry per line.
    // The sort order is written as Qt's number, 1 for descending, which is what LoadLayout tests
    // for.
    out << "[Grid]\nColumnCount=" << ColumnCount() << "\nKeyField=" << Escaped(m_keyField) << "\n";
    for (int i = 0; i < ColumnCount(); ++i) {
        const TGridColumn &c = m_columns[size_t(i)];
        out << "\n[Column" << i << "]\n"
            << "FieldName=" << Escaped(c.FieldName) << "\nName=" << Escaped(c.Name)
            << "\nCaption=" << Escaped(c.Caption) << "\nWidth=" << c.Width << "\nVisible=" << int(c.Visible)
            << "\nSortIndex=" << c.SortIndex << "\nSortOrder=" << int(c.SortOrder)
            << "\nGroupIndex=" << c.GroupIndex << "\n";
    }
    out.flush();
    return tnk::files::WriteFileWhole(fileName, text.toUtf8());
}

bool TGridModel::LoadLayout(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Section and key names are kept in lower case, so the file may write them in any case.
    std::map<QString, std::map<QString, QString>> sections;
    std::vector<QString> order;
    QString section;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).toLower();
            if (!sections.count(section))
                order.push_back(section);
            sections[section];
            continue;
        }
        // Split at the first equals sign, so a value may contain more of them. Entries in front of
        // the first section are ignored.
        const int eq = line.indexOf(u'=');
        if (eq > 0 && !section.isEmpty()) {
            const QString key = line.left(eq).trimmed().toLower();
            if (!sections[section].count(key)) // the first occurrence wins
                sections[section][key] = Unescaped(line.mid(eq + 1));
        }
    }
    const int count = sections[QStringLiteral("grid")][QStringLiteral("columncount")].toInt();
    // A file that names no columns counts as read and leaves the grid as it is.
    if (count <= 0)
        return true;
    beginResetModel();
    // Footer items follow their column's field.
    std::vector<QString> footerFields;
    // The fields are noted before the columns move, because afterwards the footers' indexes would
    // stand for other columns.
    for (const auto &item : m_footer)
        footerFields.push_back(item.Column >= 0 && item.Column < ColumnCount()
                                   ? m_columns[size_t(item.Column)].FieldName
                                   : QString());
    int place = 0;
    for (int i = 0; i < count; ++i) {
        auto &s = sections[QStringLiteral("column%1").arg(i)];
        // Columns in front of place are already set. With A, B, C in the grid and C, A, X in the
        // file, C moves to 0, A is found at 1 and stays, and X gives -1 and is skipped. B, which
        // the file does not name, ends up last with its settings unchanged.
        const int at = FindColumnByField(s[QStringLiteral("fieldname")]);
        if (at < place) // unknown, or named twice
            continue;
        TGridColumn c = m_columns[size_t(at)];
        if (s.count(QStringLiteral("caption")))
            c.Caption = s[QStringLiteral("caption")];
        // A missing, unreadable or non-positive width leaves the column as wide as it was. A
        // missing caption or visibility is left alone too, but a missing sort or group index means
        // unsorted or ungrouped.
        bool ok = false;
        if (const int w = s[QStringLiteral("width")].toInt(&ok); ok && w > 0)
            c.Width = w;
        if (s.count(QStringLiteral("visible")))
            c.Visible = s[QStringLiteral("visible")].toInt() != 0;
        c.SortIndex = s.count(QStringLiteral("sortindex")) ? s[QStringLiteral("sortindex")].toInt() : -1;
        c.SortOrder = s[QStringLiteral("sortorder")].toInt() == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
        c.GroupIndex = s.count(QStringLiteral("groupindex")) ? s[QStringLiteral("groupindex")].toInt() : -1;
        m_columns.erase(m_columns.begin() + at);
        m_columns.insert(m_columns.begin() + place, c);
        ++place;
    }
    for (size_t i = 0; i < m_footer.size(); ++i)
        if (!footerFields[i].isEmpty())
            m_footer[i].Column = FindColumnByField(footerFields[i]);
    // The number of columns is the same as before, so FieldOf would not notice by itself that
    // their order changed.
    m_fieldCache.clear();
    endResetModel();
    emit ColumnsChanged();
    return true;
}

// ---- QAbstractItemModel --------------------------------------------------------------------------

QModelIndex TGridModel::index(int row, int column, const QModelIndex &parent) const
{
    if (m_flat && !parent.isValid())
        return row >= 0 && row < int(m_top.size()) && column >= 0 && column < ColumnCount()
                   ? createIndex(row, column, nullptr)
                   : QModelIndex();
    const auto &list = parent.isValid() ? NodeOf(parent)->Children : m_top;
    if (row < 0 || row >= int(list.size()) || column < 0 || column >= ColumnCount())
        return {};
    return createIndex(row, column, list[size_t(row)].get());
}

QModelIndex TGridModel::parent(const QModelIndex &child) const
{
    // A row of its own (no node in its index) has no parent.
    const auto *n = child.isValid() ? static_cast<const TGridNode *>(child.internalPointer()) : nullptr;
    return n && n->Parent ? IndexOf(n->Parent) : QModelIndex();
}

int TGridModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only the first column has children, and flat rows have none at all.
    if (parent.column() > 0 || (m_flat && parent.isValid()))
        return 0;
    return int(parent.isValid() ? NodeOf(parent)->Children.size() : m_top.size());
}

bool TGridModel::hasChildren(const QModelIndex &parent) const
{
    // Asked of every row when a view lays itself out: a flat row answers without its node.
    if (m_flat && parent.isValid())
        return false;
    return rowCount(parent) > 0 && ColumnCount() > 0;
}

Qt::ItemFlags TGridModel::flags(const QModelIndex &index) const
{
    // A view then skips asking each flat row for children while it lays out.
    const Qt::ItemFlags own = QAbstractItemModel::flags(index);
    return m_flat && index.isValid() ? own | Qt::ItemNeverHasChildren : own;
}

int TGridModel::columnCount(const QModelIndex &) const
{
    return ColumnCount();
}

QVariant TGridModel::data(const QModelIndex &index, int role) const
{
    const TGridNode *n = NodeOf(index);
    if (!n)
        return {};
    const int column = index.column();
    if (n->IsGroup()) {
        // A group row shows text in its first column only; for every other column and role it is
        // empty.
        if (role != Qt::DisplayRole || column != 0)
            return {};
        const TGridColumn &g = m_columns[size_t(n->GroupColumn)];
        QString footer = FooterText(n);
        // A grid that counts nothing in its footer still tells how many rows a group holds.
        if (std::none_of(m_footer.begin(), m_footer.end(),
                         [](const TFooterItem &i) { return i.Kind == TSummaryKind::Count; }))
            footer += QStringLiteral(" (") + QString::number(n->RecordCount) + u')';
        // A column captioned Band with the value 20m and 12 rows shows "Band : 20m (12)" when no
        // footer is set. A footer text without a leading space gets one.
        return g.Caption + QStringLiteral(" : ") + DisplayText(n->GroupColumn, n->GroupValue) +
               (footer.isEmpty() || footer.startsWith(u' ') ? footer : u' ' + footer);
    }
    const TGridColumn &c = m_columns[size_t(column)];
    // A view asks each cell it draws or measures for every role: only these read the row.
    const bool check = c.Kind == TColumnKind::Check;
    if (check ? role != Qt::CheckStateRole : role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const QVariant v = NodeValue(n, column);
    // The value is compared as text with the column's checked value, so anything else, null
    // included, shows as unchecked.
    if (check)
        return v.toString() == c.CheckedValue ? Qt::Checked : Qt::Unchecked;
    // The hook changes only what is shown; an editor asks for the edit role and gets the raw
    // value.
    if (role == Qt::DisplayRole && DisplayTextHook)
        return DisplayTextHook(column, v);
    return v;
}

QString TGridModel::DisplayText(int column, const QVariant &value) const
{
    return DisplayTextHook ? DisplayTextHook(column, value) : value.toString();
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[size_t(section)].Caption;
    return {};
}

bool TGridModel::canFetchMore(const QModelIndex &parent) const
{
    // A data set whose controls are disabled tells no rows: the view would read batch after batch while
    // it lays out a grid that never gets them (a view loading its definition reads none).
    return !parent.isValid() && m_fetchHeld == 0 && m_mode == TGridMode::Partial && m_dataSet &&
           m_dataSet->Active() && !m_dataSet->ControlsDisabled() && m_dataSet->MoreAtEnd();
}

void TGridModel::fetchMore(const QModelIndex &parent)
{
    // Asked again because fetchMore can be called without canFetchMore; this also makes sure there
    // is a data set to read from.
    if (canFetchMore(parent))
        m_dataSet->FetchMore(); // RowsArrived adds the nodes
}

bool TGridModel::HeadPending() const
{
    // PlaceHead, PlaceBefore and RowsBefore all ask this first, so they use the data set only when
    // it is there and active.
    return m_mode == TGridMode::Partial && m_dataSet && m_dataSet->Active() && m_dataSet->HeadPending();
}

void TGridModel::PlaceHead()
{
    if (HeadPending())
        m_dataSet->PlaceHead();
}

int TGridModel::RowsBefore() const
{
    return HeadPending() ? m_dataSet->RowsBefore() : 0;
}

int TGridModel::ResultRows() const
{
    if (m_mode != TGridMode::Partial || !m_dataSet || !m_dataSet->Active() || HasGroups())
        return VisibleCount();
    // RowsBefore can be negative, which counts as none here.
    const int placed = int(m_top.size()) + std::max(0, RowsBefore());
    // Not known to the data set (not counted since it opened): the owner's count of the result.
    const int known = m_dataSet->KnownRowCount();
    // The result cannot have fewer rows than are placed: with 300 shown, 200 before them, no count
    // from the data set and an owner's total of 450, the answer is 500.
    return std::max(placed, known >= 0 ? known : m_totalRows);
}

int TGridModel::PlaceBefore(int count)
{
    return HeadPending() ? m_dataSet->PlaceBefore(count) : 0;
}

int TGridModel::PlaceAfter(int count)
{
    const int first = int(m_top.size());
    // A batch may read rows placed before without placing any: then every row is placed.
    while (int(m_top.size()) - first < count && canFetchMore({})) {
        const int rows = int(m_top.size());
        constexpr int kMost = 1 << 16; // per step: the data set asks for one more than it places
        // A step asks for at least a batch, so more than count rows may be placed, and for at most
        // 65536. For 100000 rows, if each step places what it asks for, that makes 65536 and then
        // 34464, given a smaller batch size.
        m_dataSet->FetchMore(std::min(std::max(count - (rows - first), m_dataSet->BatchSize()), kMost));
        // A step that placed nothing would be repeated without end, so it ends the loop.
        if (int(m_top.size()) == rows)
            break;
    }
    return int(m_top.size()) - first;
}

bool TGridModel::PlaceAround(int place)
{
    if (m_mode != TGridMode::Partial || !m_dataSet || !m_dataSet->Active() || m_dataSet->IsEditing())
        return false;
    // The key is noted first, because a rebuild while placing empties the focus and reuses the
    // nodes. If the record is among the rows afterwards it gets the focus again.
    const QVariant focused = m_focused ? KeyValue(m_focused) : QVariant();
    if (!m_dataSet->PlaceAround(place))
        return false;
    if (!focused.isNull())
        if (TGridNode *node = FindNodeByKey(focused))
            SetFocusedNode(node);
    return true;
}

void TGridModel::PlaceToStart()
{
    if (!HeadPending())
        return;
    const int before = RowsBefore();
    // When few rows are missing they are put in front of those shown, which keeps the nodes. A
    // negative count skips this. If the head is still pending, the rows are placed around the
    // first one instead, and if that is refused, PlaceHead does it.
    if (before >= 0 && before <= kPlacedNear) {
        PlaceBefore(before + 1);
        if (!HeadPending())
            return;
    }
    if (!PlaceAround(0))
        PlaceHead();
}

void TGridModel::PlaceToEnd()
{
    if (!canFetchMore({}))
        return;
    // The rows still to come after the last one shown: of 10000 in the result, with 2000 before
    // and 500 shown, 7500. Only when more than kPlacedNear are left does the grid jump to the end.
    const int after = ResultRows() - std::max(0, RowsBefore()) - int(m_top.size());
    if (after > kPlacedNear && PlaceAround(ResultRows() - 1))
        return;
    // Placed as far as the last row; the rows between are read when shown.
    if (HeadPending())
        PlaceAfter(std::numeric_limits<int>::max());
    else
        m_dataSet->Last();
}

} // namespace tnk::grid

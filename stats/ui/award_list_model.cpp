/*
 * Serves a Qt view with a tree of two levels: the master rows of one statement and the detail rows
 * below them. Field names are turned once into a Layout of value positions, through which data()
 * picks values out of the stored rows. A master index carries the internal id 0, a detail index
 * its master's serial plus 1, so detail indexes stay valid when sort() moves the masters.
 * SetDetailFields has to run before details are shown, because one detail layout serves all
 * masters. The window's own boxes are bits in each row, addressed by the column's slot.
 */
#include "stats/ui/award_list_model.h"

#include "platform/jet/jet_types.h"
#include "stats/grid_print.h"

#include <QDate>

#include <algorithm>

namespace {

// Compared with the caption in m_columns, which SetHeader leaves alone, so a changed header text
// does not alter which box this is.
const QString kSelectBox = QStringLiteral("Select");

// Nulls first, numbers by value, text without regard to case.
int CompareValues(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const int ta = a.typeId(), tb = b.typeId();
    // Two values that are not text compare as numbers, so 9 comes before 10; once either side is
    // text both compare as text, where "10" comes before "9".
    if (ta != QMetaType::QString && tb != QMetaType::QString) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

} // namespace

qsizetype TAwardListModel::FieldPosition(const QStringList &fields, const QString &name)
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TAwardListModel::TAwardListModel(std::vector<Column> columns, const QString &keyField, bool organize,
                                 const QString &dateFormat, QObject *parent)
    : QAbstractItemModel(parent), m_columns(std::move(columns)), m_keyField(keyField), m_organize(organize),
      m_dateFormat(dateFormat)
{
    // Only check columns without a statement field get a slot, numbered in column order: a field
    // column followed by two window boxes gives -1, 0, 1. The limit of 32 matches the bits of
    // Row::checks; a box beyond it gets -1, shows as unchecked and cannot be set.
    int boxes = 0;
    for (const Column &c : m_columns) {
        m_slot.push_back(c.check && c.field.isEmpty() && boxes < 32 ? boxes++ : -1);
        m_isDate.push_back(c.field.contains(QLatin1String("Date"), Qt::CaseInsensitive));
        m_captions << c.caption;
        m_bandCaptions << QString();
    }
}

int TAwardListModel::ColumnOf(const QString &caption) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].caption.compare(caption, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Changes only the texts that headerData() returns; ColumnOf and BoxShown go on using the captions
// given to the constructor. The column must be a valid position.
void TAwardListModel::SetHeader(int column, const QString &caption, const QString &bandCaption)
{
    m_captions[column] = caption;
    m_bandCaptions[column] = bandCaption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// A field that the statement lacks gets position -1, which Value() turns into a null QVariant, so
// a statement may leave columns out.
TAwardListModel::Layout TAwardListModel::LayoutOf(const QStringList &fields) const
{
    Layout layout;
    for (const Column &c : m_columns)
        layout.field.push_back(c.field.isEmpty() ? -1 : FieldPosition(fields, c.field));
    layout.qsoNr = FieldPosition(fields, QStringLiteral("QSONR"));
    layout.key = FieldPosition(fields, m_keyField);
    layout.selStatus = FieldPosition(fields, QStringLiteral("Sel_Status"));
    layout.band = FieldPosition(fields, QStringLiteral("L_BandID"));
    layout.mode = FieldPosition(fields, QStringLiteral("L_ModeID"));
    return layout;
}

void TAwardListModel::SetMasters(const QStringList &fields, std::vector<QVariantList> rows)
{
    beginResetModel();
    m_masterLayout = LayoutOf(fields);
    // Clearing before resizing makes each Master new, so no checks, details or opened state carry
    // over from the former list. Serial and row are equal until the first sort.
    m_masters.clear();
    m_masters.resize(rows.size());
    m_rowOfSerial.resize(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        m_masters[r].values = std::move(rows[r]);
        m_masters[r].serial = int(r);
        m_rowOfSerial[r] = int(r);
    }
    endResetModel();
}

// Emits nothing, so a view does not learn of the new positions from here; the rows that SetDetails
// adds afterwards are read through them.
void TAwardListModel::SetDetailFields(const QStringList &fields)
{
    m_detailLayout = LayoutOf(fields);
}

void TAwardListModel::SetDetails(int masterRow, std::vector<QVariantList> rows)
{
    Master &master = m_masters[size_t(masterRow)];
    const QModelIndex parent = index(masterRow, 0);
    // The rows shown so far, one placeholder for an unopened master, leave under their own
    // begin/end pair. The placeholder flag is cleared inside it, so that rowCount() already gives
    // 0 when endRemoveRows() is called.
    if (const int shown = rowCount(parent); shown > 0) {
        beginRemoveRows(parent, 0, shown - 1);
        master.details.clear();
        master.placeholder = false;
        endRemoveRows();
    }
    master.placeholder = false;
    // Without details the master now has no children, so the view stops offering to open it. An
    // insertion from 0 to -1 would not be a valid range.
    if (rows.empty())
        return;
    beginInsertRows(parent, 0, int(rows.size()) - 1);
    master.details.reserve(rows.size());
    for (QVariantList &values : rows)
        master.details.push_back(Row{std::move(values), 0});
    endInsertRows();
}

void TAwardListModel::RemoveCheckedDetails(int masterRow)
{
    const int select = ColumnOf(kSelectBox);
    if (select < 0 || m_slot[size_t(select)] < 0)
        return;
    const quint32 bit = 1u << m_slot[size_t(select)];
    Master &master = m_masters[size_t(masterRow)];
    const QModelIndex parent = index(masterRow, 0);
    // Runs from the last row up, so that erasing a row does not shift those still to be tested.
    // With rows 1 and 3 checked, 3 goes first and 1 keeps its number.
    for (int r = int(master.details.size()) - 1; r >= 0; --r)
        if (master.details[size_t(r)].checks & bit) {
            beginRemoveRows(parent, r, r);
            master.details.erase(master.details.begin() + r);
            endRemoveRows();
        }
}

QModelIndex TAwardListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= int(m_columns.size()) || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(m_masters.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // Details have no children of their own, so a parent with a non-zero id gets none.
    if (parent.internalId() != 0 || parent.row() >= int(m_masters.size()))
        return {};
    const Master &master = m_masters[size_t(parent.row())];
    // This also refuses a parent outside column 0, for which rowCount() gives 0.
    if (row >= rowCount(parent))
        return {};
    // The serial is stored and not the row, since the row changes with sorting. Adding 1 keeps the
    // master of serial 0 apart from id 0, which marks a master index.
    return createIndex(row, column, quintptr(master.serial) + 1);
}

QModelIndex TAwardListModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // Id 5 stands for serial 4; if sorting moved that master to the top, m_rowOfSerial[4] is 0 and
    // so is the parent's row. The column is 0 because children hang below the first column only.
    return createIndex(m_rowOfSerial[size_t(child.internalId() - 1)], 0, quintptr(0));
}

int TAwardListModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_masters.size());
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    const Master &master = m_masters[size_t(parent.row())];
    return master.placeholder ? 1 : int(master.details.size());
}

int TAwardListModel::columnCount(const QModelIndex &) const
{
    return int(m_columns.size());
}

bool TAwardListModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

const TAwardListModel::Row *TAwardListModel::RowOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    if (index.internalId() == 0)
        return &m_masters[size_t(index.row())];
    const Master &master = m_masters[size_t(m_rowOfSerial[size_t(index.internalId() - 1)])];
    // The placeholder row holds nothing.
    return master.placeholder ? nullptr : &master.details[size_t(index.row())];
}

TAwardListModel::Row *TAwardListModel::RowOf(const QModelIndex &index)
{
    // Reuses the const lookup; the constness cast away here was only added by std::as_const.
    return const_cast<Row *>(std::as_const(*this).RowOf(index));
}

bool TAwardListModel::BoxShown(int column, bool detail) const
{
    const Column &c = m_columns[size_t(column)];
    if (!c.field.isEmpty())
        return true;
    // The "Select" box of a detail row and of an organize row; the status boxes on the select page's
    // rows only.
    return c.caption == kSelectBox ? detail || m_organize : !detail;
}

QVariant TAwardListModel::Value(const Row &row, qsizetype position)
{
    // QList::value() gives a null QVariant past the end, so a row shorter than the field list
    // reads as empty cells.
    return position < 0 ? QVariant() : row.values.value(position);
}

QVariant TAwardListModel::data(const QModelIndex &index, int role) const
{
    const Row *row = RowOf(index);
    if (!row)
        return {};
    const bool detail = index.internalId() != 0;
    const Layout &layout = detail ? m_detailLayout : m_masterLayout;
    const int column = index.column();
    const Column &c = m_columns[size_t(column)];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (c.check || c.field.isEmpty())
            return {};
        const QVariant v = Value(*row, layout.field[size_t(column)]);
        if (m_isDate[size_t(column)] && !v.isNull())
            return tnk::jet::jetDateToDate(v.toDouble()).toString(m_dateFormat);
        return v.toString();
    }
    case Qt::ToolTipRole:
        return detail && !DetailCaption.isEmpty() ? QVariant(DetailCaption) : QVariant();
    case Qt::CheckStateRole:
        if (!c.check || !BoxShown(column, detail))
            return {};
        // A window box reads its bit; a check column tied to a field shows the stored value,
        // checked when it is not 0.
        if (const int slot = m_slot[size_t(column)]; slot >= 0)
            return (row->checks >> slot) & 1u ? Qt::Checked : Qt::Unchecked;
        return Value(*row, layout.field[size_t(column)]).toInt() != 0 ? Qt::Checked : Qt::Unchecked;
    default:
        break;
    }
    // The row's own roles answer in column 0 only, so a caller holding another cell has to go to
    // the first column.
    if (column != 0)
        return {};
    switch (role) {
    case QSONrRole:
        return Value(*row, layout.qsoNr);
    case KeyRole:
        return Value(*row, layout.key);
    case SelStatusRole:
        return Value(*row, layout.selStatus);
    case BandRole:
        return Value(*row, layout.band);
    case ModeRole:
        return Value(*row, layout.mode);
    default:
        return {};
    }
}

bool TAwardListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Row *row = RowOf(index);
    if (!row || role != Qt::CheckStateRole)
        return false;
    const int column = index.column();
    const int slot = m_slot[size_t(column)];
    // Slot -1 also refuses check columns tied to a field, whose state comes from the statement.
    if (slot < 0 || !BoxShown(column, index.internalId() != 0))
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    // Setting the state a box already has succeeds without signals, so a handler of CheckChanged
    // that sets it again causes no loop.
    if (bool((row->checks >> slot) & 1u) == checked)
        return true;
    // With slot 1 the mask is 2: checks of 5 become 7 when the box is checked and 5 again when it
    // is cleared.
    row->checks = checked ? row->checks | (1u << slot) : row->checks & ~(1u << slot);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit CheckChanged(index);
    return true;
}

Qt::ItemFlags TAwardListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int column = index.column();
    // Only the user's click depends on userCheck; setData() does not ask for it, so the program
    // can set boxes that the user cannot. RowOf() is null for the placeholder row, which thus gets
    // no box to click.
    if (m_slot[size_t(column)] >= 0 && m_columns[size_t(column)].userCheck &&
        BoxShown(column, index.internalId() != 0) && RowOf(index))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant TAwardListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return {};
    if (role == Qt::DisplayRole)
        return m_captions[section];
    if (role == kBandCaptionRole)
        return m_bandCaptions[section];
    return {};
}

void TAwardListModel::sort(int column, Qt::SortOrder order)
{
    // Must come before persistentIndexList(), because views may create persistent indexes in
    // answer to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Serials are noted while the rows still have their old places. Detail indexes get -1 and stay
    // as they are, since they name their master by serial.
    std::vector<int> serials;
    serials.reserve(before.size());
    for (const QModelIndex &index : before)
        serials.push_back(index.internalId() == 0 ? m_masters[size_t(index.row())].serial : -1);

    if (column < 0 || column >= int(m_columns.size())) {
        std::sort(m_masters.begin(), m_masters.end(),
                  [](const Master &a, const Master &b) { return a.serial < b.serial; });
    } else {
        // One key per row, read once: the comparisons then cost no lookups.
        std::vector<QVariant> keys(m_masters.size());
        // A window box sorts by its bit, unchecked 0 before checked 1 when ascending.
        const int slot = m_slot[size_t(column)];
        for (const Master &m : m_masters)
            keys[size_t(m.serial)] = slot >= 0 ? QVariant(int((m.checks >> slot) & 1u))
                                               : Value(m, m_masterLayout.field[size_t(column)]);
        // The stable sort keeps the present order among equal keys, so sorting by one column and
        // then another leaves the first as the order within ties. Descending swaps the test and
        // not the list, which keeps ties in order there too.
        std::stable_sort(m_masters.begin(), m_masters.end(), [&](const Master &a, const Master &b) {
            const int c = CompareValues(keys[size_t(a.serial)], keys[size_t(b.serial)]);
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
    }
    // Has to be rebuilt before the new indexes are made and before layoutChanged, after which
    // views ask parent() again.
    for (size_t r = 0; r < m_masters.size(); ++r)
        m_rowOfSerial[size_t(m_masters[r].serial)] = int(r);

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << (serials[size_t(i)] < 0
                      ? before[i]
                      : createIndex(m_rowOfSerial[size_t(serials[size_t(i)])], before[i].column(), quintptr(0)));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

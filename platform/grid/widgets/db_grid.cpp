/*
 * Shows a data set in a table whose columns have their own fonts, colours, formats, titles, widths
 * and order, and keeps that layout in a text file with one line per column. SetDataSet builds the
 * chain from the data-set model through the proxy Model to the view and its link. Each model reset
 * with an open data set leads to ApplyLayout, which rebuilds the columns from the fields, reads
 * their descriptions and moves the header sections; CollectLayout turns the columns back into
 * lines before they are dropped or saved. m_columns is indexed by logical section, while positions
 * in the interface are visual ones, so LogicalOf stands between the two.
 */
#include "platform/grid/widgets/db_grid.h"

#include "platform/files/whole_file.h"
#include "platform/grid/widgets/data_view_link.h"
#include "platform/grid/widgets/grid_layout_dialog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScrollBar>
#include <QStringDecoder>

namespace tnk::grid {

using tnk::dataset::TDataSet;
using tnk::dataset::TField;
using tnk::jet::JetType;

namespace {

const QString kLayoutExt = QStringLiteral("RPG");
constexpr int kOwnerSteps = 20;
constexpr int kDescriptionWidth = 255;

QString Strip(QString text, bool degree)
{
    // "[Order.No]" becomes "OrderNo". With the double quotes gone, a title can be put in quotes by
    // Protect without ending the quoted part early.
    for (QChar c : {u'"', u'.', u'[', u']'})
        text.remove(c);
    if (degree)
        text.remove(QChar(0xB0));
    return text;
}

// Fields separated by ","; a double quote protects the commas up to the next one and is dropped.
QStringList SplitDescription(const QString &text)
{
    // The text 1,"a,b",R gives the three fields 1 and a,b and R. The last field is added after the
    // loop, so an empty text still gives one empty field.
    QStringList fields;
    QString current;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted) {
            fields << current;
            current.clear();
        } else
            current += c;
    }
    fields << current;
    return fields;
}

QString Quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A field of the description: quoted where a comma would split it.
QString Protect(const QString &text)
{
    return text.contains(u',') ? Quoted(text) : text;
}

QString WithExtension(const QString &name, const QString &ext)
{
    // A dot counts only after the last slash of either kind: "grid.old" gets its extension
    // replaced, while "v1.2/grid" has none and gets one added.
    const int slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const int dot = name.lastIndexOf(u'.');
    const QString stem = dot > slash ? name.left(dot) : name;
    return stem + QLatin1Char('.') + ext;
}

QString WithoutExtension(const QString &name)
{
    // The same dot rule as in WithExtension; a bare ".RPG" leaves an empty stem, which HasFile
    // takes as no file.
    const int slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const int dot = name.lastIndexOf(u'.');
    return dot > slash ? name.left(dot) : name;
}

QStringList ReadLines(const QString &fileName)
{
    QFile file(fileName);
    // A file that cannot be opened gives the same empty list as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes); // layouts of the older program are ANSI
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(u'\n');
    // A closing line break leaves one empty piece after the split, which is not a line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The class library's date-time pattern as Qt's: "nn" minutes, "mm" months unless after an hour.
QString QtDatePattern(const QString &format)
{
    QString out;
    // "mm/dd/yyyy hh:mm" becomes "MM/dd/yyyy hh:mm": the first mm has no hour before it, the
    // second follows hh.
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i].toLower();
        int run = 1;
        while (i + run < format.size() && format[i + run].toLower() == c)
            ++run;
        // A quoted part is taken over in one step, so its letters are not read as pattern letters,
        // and it comes out in the single quotes Qt expects.
        if (c == u'"' || c == u'\'') {
            const int end = format.indexOf(format[i], i + 1);
            const int stop = end < 0 ? int(format.size()) : end + 1;
            out += QLatin1Char('\'') + format.mid(i + 1, stop - i - 2) + QLatin1Char('\'');
            i = stop;
            continue;
        }
        QString token;
        if (c == u'y')
            token = run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else if (c == u'm')
            token = afterHour && run <= 2 ? QString(run, u'm') : QString(run, u'M');
        else if (c == u'n')
            token = QString(std::min(run, 2), u'm');
        else if (c == u'd' || c == u'h' || c == u's')
            token = QString(run, c);
        else if (c == u'z')
            token = QStringLiteral("zzz");
        else
            token = format.mid(i, run);
        // Separators such as ":" leave the flag as it is, so it reaches from hh to mm; a letter
        // other than m ends it.
        if (c == u'h')
            afterHour = true;
        else if (c.isLetter() && c != u'm')
            afterHour = false;
        out += token;
        i += run;
    }
    return out;
}

} // namespace

TDBGridEnvironment &DBGridEnvironment()
{
    // One environment serves every grid of the program; it is built at the first call.
    static TDBGridEnvironment environment;
    return environment;
}

QString GridText(const QString &native)
{
    const TDBGridEnvironment &env = DBGridEnvironment();
    return env.TranslateText ? env.TranslateText(native) : native;
}

void ResetDBGridEnvironment()
{
    DBGridEnvironment() = TDBGridEnvironment();
}

QString LayoutKey(const QString &fieldName)
{
    // CollectLayout and ApplyLayout both build their keys here, so a field finds its own line
    // again; unlike in titles, the degree sign stays.
    return Strip(fieldName, false);
}

QString ColorNumberText(const QColor &color)
{
    if (!color.isValid())
        return QString();
    // Red is the lowest byte: pure red gives 255 and pure blue 16711680. An invalid colour gives
    // an empty text, meaning no colour of its own.
    return QString::number(color.red() | (color.green() << 8) | (color.blue() << 16));
}

QColor ColorFromNumberText(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    // Text that is no number or lies outside 24 bits gives an invalid colour, which the model
    // treats as none set.
    if (!ok || n < 0 || n > 0xFFFFFF)
        return QColor();
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

bool FieldTakesFormat(const TField &field)
{
    return tnk::jet::isNumberType(field.DataType()) || field.DataType() == JetType::DateTime;
}

QString FormatFieldValue(const QVariant &value, const QString &format)
{
    if (value.isNull() || format.isEmpty())
        return value.toString();
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        return value.toDateTime().toString(QtDatePattern(format));
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A value that cannot be read as a number is shown as it is, whatever the format says.
    if (!ok)
        return value.toString();
    // The digits are the run of 0 and # right after the point, and a comma before it turns
    // grouping on: "#,##0.00" shows 1234.5 as 1,234.50 in an English locale. A # counts like a 0,
    // so trailing zeros appear for both.
    const int point = format.indexOf(u'.');
    int decimals = 0;
    if (point >= 0)
        for (int i = point + 1; i < format.size() && (format[i] == u'0' || format[i] == u'#'); ++i)
            ++decimals;
    QLocale locale;
    if (!format.left(point < 0 ? format.size() : point).contains(u','))
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(number, 'f', decimals);
}

// ---- model ---------------------------------------------------------------------------------------------

// The data set's rows with the columns' fonts, colours, formats and titles.
class TTKDBGrid::Model : public QIdentityProxyModel {
public:
    Model(TTKDBGrid *grid) : QIdentityProxyModel(grid), m_grid(grid) {}

    void Changed()
    {
        // Without rows or columns there is no valid index to announce, hence the two checks.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        if (columnCount() > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // m_columns is empty while the data set is closed and until the layout is applied; the
        // base class answers for a section without an entry.
        const TDBGridColumn *column = Column(index.column());
        if (!column)
            return QIdentityProxyModel::data(index, role);
        switch (role) {
        case Qt::DisplayRole:
            // The format is applied to the edit value, as the display text may already have been
            // turned into a string.
            if (!column->DisplayFormat.isEmpty())
                return FormatFieldValue(QIdentityProxyModel::data(index, Qt::EditRole),
                                        column->DisplayFormat);
            break;
        case Qt::FontRole:
            return column->Font;
        case Qt::ForegroundRole:
            // An empty variant leaves the colour to the view's palette.
            return column->FontColor.isValid() ? QVariant(column->FontColor) : QVariant();
        case Qt::BackgroundRole:
            return column->Color.isValid() ? QVariant(column->Color) : QVariant();
        case Qt::TextAlignmentRole:
            return int(column->Alignment | Qt::AlignVCenter);
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        const TDBGridColumn *column = orientation == Qt::Horizontal ? Column(section) : nullptr;
        if (!column)
            return QIdentityProxyModel::headerData(section, orientation, role);
        switch (role) {
        case Qt::DisplayRole:
            return column->Title;
        case Qt::FontRole:
            return column->TitleFont;
        case Qt::ForegroundRole:
            return column->TitleFontColor.isValid() ? QVariant(column->TitleFontColor) : QVariant();
        case Qt::BackgroundRole:
            return column->TitleColor.isValid() ? QVariant(column->TitleColor) : QVariant();
        default:
            return QIdentityProxyModel::headerData(section, orientation, role);
        }
    }

private:
    const TDBGridColumn *Column(int logical) const
    {
        // The index is a logical section, so moving a column in the header does not change which
        // entry it uses.
        return logical >= 0 && logical < int(m_grid->m_columns.size()) ? &m_grid->m_columns[size_t(logical)]
                                                                       : nullptr;
    }
    TTKDBGrid *m_grid;
};

// ---- layout list ---------------------------------------------------------------------------------------

bool TDBGridLayout::HasFile() const
{
    const QString stem = WithoutExtension(FileName);
    return !stem.isEmpty() && stem != QLatin1String("-");
}

void TDBGridLayout::SetFileName(const QString &name)
{
    // Set for an empty name and for "-" too, so that ApplyLayout does not replace a deliberate
    // choice of no file with the grid's own name.
    FileNameSet = true;
    if (name.isEmpty() || name == QLatin1String("-")) {
        FileName = name;
        return;
    }
    const QString file = WithExtension(name, kLayoutExt);
    // Naming the same file again keeps the lines in memory, which may be newer than those on disk.
    if (file.compare(FileName, Qt::CaseInsensitive) == 0)
        return;
    FileName = file;
    Lines = QFileInfo::exists(file) ? ReadLines(file) : QStringList();
}

QString TDBGridLayout::Description(const QString &key) const
{
    // The "=" belongs to the prefix, so that the key "Name" does not match a line of "NameFull".
    // The first matching line counts.
    const QString prefix = key + QLatin1Char('=');
    for (const QString &line : Lines)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    return QString();
}

void TDBGridLayout::CollectLayout()
{
    // A grid without columns (its data set closed or taken away) keeps the layout it had.
    if (!Grid || Grid->ColumnCount() == 0)
        return;
    // The lines are written in visual order, left to right, though the position also stands in
    // each description.
    Lines.clear();
    for (int p = 0; p < Grid->ColumnCount(); ++p)
        Lines << LayoutKey(Grid->ColumnAt(p).FieldName) + QLatin1Char('=') + Grid->ColumnDescription(p);
}

void TDBGridLayout::SaveLayout()
{
    if (!HasFile())
        return;
    CollectLayout();
    // A layout of no more than one line is not written, and an existing file stays as it is.
    if (Lines.size() <= 1)
        return;
    // a layout that cannot be written keeps the one before, quietly: the window must still close
    tnk::files::WriteFileWhole(FileName,
                               (Lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8());
}

void TDBGridLayout::ApplyLayout()
{
    if (!Grid)
        return;
    // The first use names the file and reads its lines, which must be there before the
    // descriptions are looked up below.
    if (!FileNameSet)
        SetFileName(Grid->LayOutFileName());
    // Fresh columns and a header in logical order are the starting point; a description then
    // changes only what it states.
    Grid->RebuildColumns();
    const int count = Grid->ColumnCount();
    std::vector<int> wanted(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        TDBGridColumn &column = Grid->m_columns[size_t(i)];
        const QString key = LayoutKey(column.FieldName);
        // A line with nothing after "=" still makes the column known, which the text returned by
        // Description alone could not tell from a missing line.
        const bool known = !Lines.isEmpty() && std::any_of(Lines.begin(), Lines.end(), [&](const QString &l) {
            return l.startsWith(key + QLatin1Char('='), Qt::CaseInsensitive);
        });
        int position = -1;
        if (known)
            position = Grid->ApplyDescription(column, Description(key));
        else if (!column.HasField)
            column.Visible = false;
        // Without a usable position the column asks for its own place among the fields.
        wanted[size_t(i)] = position < 0 ? i : position;
    }
    // Each target position takes the first column (in the current order) that wants it.
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    // With wanted positions 2, 0, 0 the order starts as 0, 1, 2. Target 0 takes column 1, giving
    // 1, 0, 2; target 1 finds nobody; target 2 takes column 0, giving 1, 2, 0. Column 2 lost its
    // claim and ends up in the gap.
    for (int target = 0; target < count; ++target) {
        const auto it = std::find_if(order.begin(), order.end(),
                                     [&](int logical) { return wanted[size_t(logical)] == target; });
        if (it == order.end())
            continue;
        const int logical = *it;
        order.erase(it);
        order.insert(order.begin() + target, logical);
    }
    QHeaderView *header = Grid->horizontalHeader();
    // Going from left to right, each section comes from its target or further right, so those
    // already placed do not shift.
    for (int target = 0; target < count; ++target)
        header->moveSection(header->visualIndex(order[size_t(target)]), target);
    Grid->ApplyColumnProperties();
}

// ---- grid ----------------------------------------------------------------------------------------------

TTKDBGrid::TTKDBGrid(QWidget *parent) : QTableView(parent), m_layout(this)
{
    horizontalHeader()->setSectionsMovable(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Hiding a section is reported as size 0; skipping it keeps the width the column had while
    // visible. The range check covers sections that have no entry in m_columns.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (size > 0 && logical >= 0 && logical < int(m_columns.size()))
            m_columns[size_t(logical)].Width = size;
    });
}

TTKDBGrid::~TTKDBGrid()
{
    // This has to happen in the destructor's body, while the header and the columns that
    // CollectLayout reads still exist.
    m_layout.SaveLayout();
}

void TTKDBGrid::SetDataSet(TDataSet *dataSet)
{
    // The old columns and header are still in place here; after the steps below there would be
    // nothing left to collect.
    if (m_linked)
        m_layout.CollectLayout();
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    delete m_link;
    // The view lets go of the proxy before it is deleted, and the proxy goes before the source
    // model it reads from.
    setModel(nullptr);
    delete m_model;
    delete m_source;
    m_model = nullptr;
    m_source = nullptr;
    m_columns.clear();
    m_dataSet = dataSet;
    m_linked = false;
    if (!dataSet)
        return;
    // before the model's own reaction, so that the closing layout is read from the old columns
    connect(dataSet, &TDataSet::DataSetReset, this, &TTKDBGrid::DataSetReset);
    m_source = new tnk::dataset::TDataSetModel(dataSet, this);
    m_model = new Model(this);
    m_model->setSourceModel(m_source);
    setModel(m_model);
    // Slots run in the order of their connection. Connected after setModel, ModelReset comes when
    // the view and its header have taken up the new columns, so there are sections to move.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TTKDBGrid::ModelReset);
    // The link needs the view's selection model and therefore comes after setModel.
    m_link = new TDataSetViewLink(this, dataSet);
    // A data set that is already open gets its layout now rather than at its next reset.
    if (dataSet->Active())
        ModelReset();
}

void TTKDBGrid::DataSetReset()
{
    // m_linked still tells the state before this reset, so the layout is collected only from
    // columns that belonged to an open data set.
    if (m_linked)
        m_layout.CollectLayout();
    m_linked = m_dataSet && m_dataSet->Active();
    // With the columns gone, CollectLayout leaves the stored lines alone until the data set is
    // open again.
    if (!m_linked)
        m_columns.clear();
}

void TTKDBGrid::ModelReset()
{
    m_linked = m_dataSet && m_dataSet->Active();
    if (m_linked)
        m_layout.ApplyLayout();
}

QString TTKDBGrid::LayOutFileName() const
{
    QString name;
    if (!m_explicitName.isEmpty())
        name = m_explicitName;
    else if (IsReportBased)
        return QString();
    else {
        // The grid's own form names it, free or inside the main window (whose frame would otherwise be
        // the top and give every child's grid of that name one file).
        const QWidget *owner = parentWidget();
        // The climb ends at a window, a dialog or a widget without a parent, and after kOwnerSteps
        // steps at the latest.
        for (int step = 0; owner && step < kOwnerSteps && !owner->isWindow() && !owner->inherits("QDialog") &&
                           owner->parentWidget();
             ++step)
            owner = owner->parentWidget();
        // A form named Orders with a grid named List gives "Orders_List", and with the language EN
        // "Orders_List_EN"; a form without an object name lends its class name.
        if (owner)
            name = (owner->objectName().isEmpty() ? QString::fromLatin1(owner->metaObject()->className())
                                                  : owner->objectName()) +
                   QLatin1Char('_');
        name += objectName();
    }
    const TDBGridEnvironment &env = DBGridEnvironment();
    const QString language = env.LanguageName ? env.LanguageName() : QString();
    if (!language.isEmpty())
        name += QLatin1Char('_') + language;
    // The folder is put in front as it is, so it has to end with its own separator.
    return (env.LayoutFolder ? env.LayoutFolder() : QString()) + name;
}

void TTKDBGrid::SetLayOutFileName(const QString &name)
{
    m_explicitName = name.left(255);
    // A bare name lives in the layout folder, not wherever the program happens to run.
    const TDBGridEnvironment &env = DBGridEnvironment();
    // "-" has to reach SetFileName without a folder, or it would no longer be recognised as the
    // sign for no file.
    const bool bare = !m_explicitName.isEmpty() && m_explicitName != QLatin1String("-") &&
                      QFileInfo(m_explicitName).isRelative() && env.LayoutFolder;
    m_layout.SetFileName(bare ? env.LayoutFolder() + m_explicitName : m_explicitName);
}

int TTKDBGrid::TopRow() const
{
    // The row at the upper edge of the viewport, or -1 when there is none.
    return rowAt(0);
}

int TTKDBGrid::LogicalOf(int position) const
{
    return horizontalHeader()->logicalIndex(position);
}

TDBGridColumn &TTKDBGrid::ColumnAt(int position)
{
    // A position outside the header has the logical index -1, which turns into a huge size_t that
    // at() refuses.
    return m_columns.at(size_t(LogicalOf(position)));
}

const TDBGridColumn &TTKDBGrid::ColumnAt(int position) const
{
    return m_columns.at(size_t(LogicalOf(position)));
}

int TTKDBGrid::PositionOfField(const QString &fieldName) const
{
    // The search runs over logical sections, but the result is the visual position, as ColumnAt
    // takes it.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return horizontalHeader()->visualIndex(int(i));
    return -1;
}

void TTKDBGrid::MoveColumn(int from, int to)
{
    horizontalHeader()->moveSection(from, to);
}

void TTKDBGrid::ApplyColumnProperties()
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TDBGridColumn &column = m_columns[i];
        // Showing, hiding and sizing a section make the header emit sectionResized, whose handler
        // writes Width; the value is kept aside and put back afterwards.
        const int width = column.Width;
        setColumnHidden(int(i), !column.Visible);
        // A hidden column is not sized; its width waits in m_columns until it is shown.
        if (column.Visible)
            setColumnWidth(int(i), width);
        m_columns[i].Width = width;
    }
    if (m_model)
        m_model->Changed();
}

void TTKDBGrid::RebuildColumns()
{
    m_columns.clear();
    // Each section returns to the place of its logical index, also when the data set is closed and
    // no columns follow.
    QHeaderView *header = horizontalHeader();
    for (int i = 0; i < header->count(); ++i)
        header->moveSection(header->visualIndex(i), i);
    if (!m_dataSet || !m_dataSet->Active())
        return;
    // Columns are added in field order, so the field number is also the logical section that Model
    // uses to look them up.
    for (int f = 0; f < m_dataSet->FieldCount(); ++f) {
        const TField &field = m_dataSet->Field(f);
        TDBGridColumn column;
        column.FieldName = field.FieldName();
        column.Title = Strip(field.DisplayLabel(), true);
        column.Font = font();
        column.TitleFont = header->font();
        column.Width = header->defaultSectionSize();
        // numbers stand right, as the fields of the class library show them
        column.Alignment = tnk::jet::isNumberType(field.DataType()) ? Qt::AlignRight : Qt::AlignLeft;
        m_columns.push_back(column);
    }
}

QString TTKDBGrid::ColumnDescription(int position) const
{
    const TDBGridColumn &column = ColumnAt(position);
    const TDBGridEnvironment &env = DBGridEnvironment();
    const auto fontText = [&](const QFont &font, const QColor &color) {
        // A font without a colour of its own is written as black; without a FontText function the
        // field stays empty.
        return env.FontText ? Quoted(env.FontText(font, color.isValid() ? color : QColor(Qt::black)))
                            : QString();
    };
    const TField *field = m_dataSet && m_dataSet->Active() ? m_dataSet->FindField(column.FieldName) : nullptr;
    // The same test guards the reading side, so a format is neither stored for nor given to a
    // field that cannot use one.
    const QString format = field && FieldTakesFormat(*field) ? column.DisplayFormat : QString();
    const QChar align = column.Alignment & Qt::AlignRight     ? u'R'
                        : column.Alignment & Qt::AlignHCenter ? u'C'
                                                              : u'L';
    // The order is the one ApplyDescription reads as f[0] to f[9]. A red column of width 80 at
    // position 0, titled Name, without font texts or a format, gives 255,,,,1,0,80,Name,,L.
    const QStringList fields = {ColorNumberText(column.Color),
                                fontText(column.Font, column.FontColor),
                                fontText(column.TitleFont, column.TitleFontColor),
                                ColorNumberText(column.TitleColor),
                                column.Visible ? QStringLiteral("1") : QStringLiteral("0"),
                                QString::number(position),
                                QString::number(column.Width),
                                Protect(Strip(column.Title, false)),
                                Protect(format),
                                QString(align)};
    // What goes beyond the limit is cut off at the end; on reading, the missing fields count as
    // empty.
    return fields.join(u',').left(kDescriptionWidth);
}

int TTKDBGrid::ApplyDescription(TDBGridColumn &column, const QString &description) const
{
    QStringList f = SplitDescription(description);
    // Short descriptions are filled up to ten fields, so each index below exists; for most fields,
    // empty means that the column keeps its value.
    while (f.size() < 10)
        f << QString();
    const TDBGridEnvironment &env = DBGridEnvironment();
    if (!f[0].isEmpty())
        column.Color = ColorFromNumberText(f[0]);
    if (env.ReadFontText) {
        // The function works on a copy of the colour, so a font text it turns down leaves the
        // column's colour unchanged.
        QColor color = column.FontColor;
        if (env.ReadFontText(f[1], column.Font, color))
            column.FontColor = color;
        color = column.TitleFontColor;
        if (env.ReadFontText(f[2], column.TitleFont, color))
            column.TitleFontColor = color;
    }
    if (!f[3].isEmpty())
        column.TitleColor = ColorFromNumberText(f[3]);
    // Any text other than "1" hides the column; an empty field leaves it as it was.
    if (!f[4].isEmpty())
        column.Visible = f[4] == QLatin1String("1");
    bool ok = false;
    const int position = f[5].trimmed().toInt(&ok);
    if (!f[6].isEmpty())
        column.Width = f[6].trimmed().toInt();
    if (!f[7].isEmpty())
        column.Title = Strip(f[7], false);
    const TField *field = m_dataSet && m_dataSet->Active() ? m_dataSet->FindField(column.FieldName) : nullptr;
    if (!f[8].isEmpty() && field && FieldTakesFormat(*field))
        column.DisplayFormat = f[8];
    if (!f[9].isEmpty()) {
        // Only the first letter counts, in either case: " right" gives R. A field of blanks gives
        // L, and so does any letter other than R or C.
        const QChar a = f[9].trimmed().isEmpty() ? u'L' : f[9].trimmed().at(0).toUpper();
        column.Alignment = a == u'R' ? Qt::AlignRight : a == u'C' ? Qt::AlignHCenter : Qt::AlignLeft;
    }
    // Missing, unreadable and negative positions all become -1, for which ApplyLayout uses the
    // column's own place.
    return ok && position >= 0 ? position : -1;
}

void TTKDBGrid::CustomizeLayout()
{
    TGridlayoutDlg dialog(this, this);
    const TDBGridEnvironment &env = DBGridEnvironment();
    // The environment can run the dialog its own way; otherwise it is shown modally.
    if (env.RunDialog)
        env.RunDialog(dialog);
    else
        dialog.exec();
    // The outcome of the dialog is not looked at: the layout the grid has now is saved however it
    // was closed.
    m_layout.SaveLayout();
}

} // namespace tnk::grid

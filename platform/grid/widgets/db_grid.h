#pragma once

// The program's plain data-aware grid: a table view over a data set whose column layout (fonts,
// colours, titles, visibility, order, widths, display formats, alignment) survives closing the window
// and re-running the query. The layout is kept as one "key=description" line per column and stored in
// a layout file (*.RPG) of the program's report folder, in the comma format older layouts were written
// in, so that they still read.

#include "platform/dataset/dataset.h"
#include "platform/dataset/model.h"
#include "platform/grid/widgets/data_view_link.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <vector>

namespace tnk::grid {

// What the grid takes from the program above it; the program fills it at start. Without it the
// file name has no language and folder, fonts are neither written nor read, and dialogs run by exec.
struct TDBGridEnvironment {
    std::function<QString()> LanguageName;
    // The folder of the layout files, ending in "/".
    std::function<QString()> LayoutFolder;
    // The font text of the settings file (the colour is the font's), and its reader: false leaves
    // font and colour unchanged.
    std::function<QString(const QFont &, const QColor &)> FontText;
    std::function<bool(const QString &, QFont &, QColor &)> ReadFontText;
    std::function<void(int context)> ShowHelp;
    std::function<int(QDialog &)> RunDialog;
    // A native text of the grids' own windows in the operator's language; unset: the native text.
    std::function<QString(const QString &)> TranslateText;
};
// The text through TranslateText when set.
QString GridText(const QString &native);
TDBGridEnvironment &DBGridEnvironment();
void ResetDBGridEnvironment();

// The key of a field in a layout: its name without `"` `.` `[` `]`.
QString LayoutKey(const QString &fieldName);
// A colour as the layout writes it (a Windows colour number 0x00BBGGRR) and back; an invalid text or
// a system colour (negative) gives an invalid colour.
QString ColorNumberText(const QColor &color);
QColor ColorFromNumberText(const QString &text);

// One column of the grid, bound to the data set's field of the same index.
struct TDBGridColumn {
    QString FieldName;
    QString Title;
    bool Visible = true;
    int Width = 64;
    QFont Font;
    QColor FontColor; // invalid: the view's text colour
    QColor Color;     // background; invalid: the view's
    QFont TitleFont;
    QColor TitleFontColor;
    QColor TitleColor;
    QString DisplayFormat; // numeric and date/time fields only
    Qt::Alignment Alignment = Qt::AlignLeft;
    bool HasField = true;
};

// Whether a field takes a display format (numbers and dates).
bool FieldTakesFormat(const tnk::dataset::TField &field);
// A value shown with a display format of the class library ("0.00", "#,##0", "dd.mm.yyyy hh:nn").
QString FormatFieldValue(const QVariant &value, const QString &format);

class TTKDBGrid;

// The layout lines of a grid and their file.
class TDBGridLayout {
public:
    explicit TDBGridLayout(TTKDBGrid *grid) : Grid(grid) {}

    QStringList Lines; // "key=description"
    QString FileName;
    bool FileNameSet = false;
    TTKDBGrid *Grid;

    // Empty or "-": no file. Otherwise the extension becomes "RPG"; a new name loads its file (or
    // clears the lines when there is none).
    void SetFileName(const QString &name);
    // One line per grid column, in column order.
    void CollectLayout();
    // Collects and writes the file when there is one and more than one line; never fails.
    void SaveLayout();
    void ApplyLayout();
    // The description of a key; empty when none.
    QString Description(const QString &key) const;
    bool HasFile() const;
};

class TTKDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TTKDBGrid(QWidget *parent = nullptr);
    ~TTKDBGrid() override;

    // The grid follows the data set: its layout is applied when it opens and collected when it closes.
    void SetDataSet(tnk::dataset::TDataSet *dataSet);
    tnk::dataset::TDataSet *DataSet() const { return m_dataSet; }

    // The composed layout file name (without extension); see the .cpp for its parts.
    QString LayOutFileName() const;
    void SetLayOutFileName(const QString &name);
    bool IsReportBased = false;

    TDBGridLayout &Layout() { return m_layout; }
    // The tie of the grid's rows to the data set's current record; null without a data set.
    TDataSetViewLink *Link() const { return m_link; }
    int TopRow() const;

    // Columns in column (display) order.
    int ColumnCount() const { return int(m_columns.size()); }
    TDBGridColumn &ColumnAt(int position);
    const TDBGridColumn &ColumnAt(int position) const;
    // Position of the column of a field (case-insensitive); -1 when none.
    int PositionOfField(const QString &fieldName) const;
    // Moves a column to another position; the others shift.
    void MoveColumn(int from, int to);
    // Shows every column's current properties (after they were changed in place).
    void ApplyColumnProperties();

    // The layout dialog, then the layout is saved.
    void CustomizeLayout();
    void CollectLayout() { m_layout.CollectLayout(); }
    void ApplyLayout() { m_layout.ApplyLayout(); }
    void SaveLayout() { m_layout.SaveLayout(); }

    // The line a column gives in the layout, and applying one to a column (returns the wanted
    // position; -1 when the description has none).
    QString ColumnDescription(int position) const;
    int ApplyDescription(TDBGridColumn &column, const QString &description) const;

private:
    friend class TDBGridLayout;
    class Model;
    void DataSetReset();
    void ModelReset();
    // One column per field, with the fields' own settings.
    void RebuildColumns();
    int LogicalOf(int position) const;

    QPointer<tnk::dataset::TDataSet> m_dataSet;
    tnk::dataset::TDataSetModel *m_source = nullptr;
    Model *m_model = nullptr;
    QPointer<TDataSetViewLink> m_link;
    std::vector<TDBGridColumn> m_columns; // by field index (the view's logical column)
    TDBGridLayout m_layout;
    QString m_explicitName;
    bool m_linked = false; // the data set was open when last seen
};

} // namespace tnk::grid

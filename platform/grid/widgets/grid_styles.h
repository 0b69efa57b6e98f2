#pragma once

// Named style sheets for the grid's views: per style (content, even rows, header, footer...) a
// background, a text colour and a font. A view keeps its own sheet; choosing another sheet copies
// its styles into the view's sheet, so the caption a window saves it under stays the same.
// The look and feel (frame kind, native style) is kept beside it.

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

class QAbstractItemView;
class QWidget;

namespace tnk::grid {

enum class TSheetKind { Table, BandedTable, Card };

struct TViewStyle {
    QColor Color;     // background; invalid when the style leaves it to the view
    QColor TextColor; // invalid likewise
    std::optional<QFont> Font;
    bool operator==(const TViewStyle &other) const = default;
};

struct TStyleSheet {
    QString Caption;
    TSheetKind Kind = TSheetKind::Table;
    QMap<QString, TViewStyle> Styles; // by style name, see StyleNames
    bool operator==(const TStyleSheet &other) const = default;
};

struct TStyleRepository {
    QList<TStyleSheet> Sheets;
    QStringList Captions(TSheetKind kind) const;
    TStyleSheet *Find(const QString &caption, TSheetKind kind); // case-insensitive; first match
};

// The styles a sheet of the kind holds.
QStringList StyleNames(TSheetKind kind);
QString SheetKindName(TSheetKind kind);
std::optional<TSheetKind> SheetKindFromName(const QString &name);

// A colour written as the class library writes it: blue in the high byte.
QColor ColorFromBgr(int value);

// The sheets offered for every view: "Standard", "UserFormat1".."UserFormat4", the classic colour
// schemes and, for banded tables, "StatisticView".
TStyleRepository PredefinedStyleSheets();

// A sheet as lines of a settings section and back. Reading ignores unknown keys and keeps the
// styles the lines do not name; it fails when the lines are of another kind.
QList<QPair<QString, QString>> StyleSheetEntries(const TStyleSheet &sheet);
bool ReadStyleSheetEntries(const QMap<QString, QString> &entries, TStyleSheet &sheet);

// The sheet a view uses, or nullptr when it has none.
const TStyleSheet *ViewStyleSheet(const QAbstractItemView *view);
// The look a view shows now, as a sheet of the kind (for a view that has no sheet yet).
TStyleSheet StyleSheetFromView(const QAbstractItemView *view, TSheetKind kind = TSheetKind::Table);
// Gives the view its own copy of the sheet and shows it.
void SetViewStyleSheet(QAbstractItemView *view, const TStyleSheet &sheet);
// Copies the styles of a sheet into the view's sheet (its caption stays) and shows them; a view
// without a sheet gets one.
void ApplyStylesToView(QAbstractItemView *view, const TStyleSheet &styles);

// Frame kinds as the operator picks them: 0 "Flat", 1 "Standard", 2 "Ultra Flat", 3 "Office 11".
struct TLookAndFeel {
    int Kind = 1;
    bool Native = false;
    bool operator==(const TLookAndFeel &other) const = default;
};
TLookAndFeel ViewLookAndFeel(const QAbstractItemView *view);
void SetViewLookAndFeel(QAbstractItemView *view, const TLookAndFeel &look);

// The look of the in-place editors that open in a styled view: what an editor has not set itself
// (its palette, its font) comes from the default editor style while one is set.
struct TEditorStyle {
    QColor BorderColor;
    QColor Color;
    QFont Font;
    QColor TextColor;
    TLookAndFeel Look;
};
const TEditorStyle *DefaultEditorStyle(); // nullptr while none is set
void SetDefaultEditorStyle(const std::optional<TEditorStyle> &style);
void ApplyEditorStyle(QWidget *editor, const TEditorStyle &style);

} // namespace tnk::grid

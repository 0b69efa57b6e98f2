/*
 * Supplies named style sheets for item views and puts them on a view as palette, fonts and frame.
 * A sheet maps part names such as "Header" to colours and an optional font; StyleNames decides
 * which names a sheet kind may have, and both the builders and ReadStyleSheetEntries drop others.
 * What has been set on a view is kept in a TViewStyleHolder, a child object of the view, and
 * showSheet turns the sheet into palette roles, which StyleSheetFromView reads back. One default
 * editor style is shared by all views, and the holders give it to editors as they appear.
 */
#include "platform/grid/widgets/grid_styles.h"

#include <QAbstractItemView>
#include <QChildEvent>
#include <QEvent>
#include <QHeaderView>
#include <QPalette>
#include <QTreeView>

namespace tnk::grid {

namespace {

// The part names every sheet kind has; StyleNames adds those of banded and card sheets.
constexpr const char *commonStyles[] = {
    "Background", "Content",    "ContentOdd",    "ContentEven", "FilterBox", "Footer",   "Preview",
    "Group",      "GroupByBox", "IncSearchItem", "Header",      "Selection", "Inactive", "Indicator"};

// Takes 0xRRGGBB, as in the scheme table: 0x3a5f85 gives red 58, green 95, blue 133. ColorFromBgr
// reads the opposite byte order, so the two must not be swapped.
QColor rgb(unsigned value)
{
    return QColor(int(value >> 16) & 0xff, int(value >> 8) & 0xff, int(value) & 0xff);
}

// The table below fills these members by position, and the colours share one type, so a changed
// order here would mix up colours without a compile error.
struct TScheme {
    const char *Name;
    unsigned Background, Content, Even, Header, HeaderText, Selection, SelectionText, Group, Footer;
};

// Our own colours for the classic scheme names; "(large)" variants add a larger font.
constexpr TScheme schemes[] = {
    {"UserFormat1", 0xdfe8f0, 0xffffff, 0xeef3f8, 0x3a5f85, 0xffffff, 0x5b84ae, 0xffffff, 0xc9d7e6, 0xdfe8f0},
    {"UserFormat2", 0xe8f0df, 0xffffff, 0xf1f7ea, 0x4d7a3a, 0xffffff, 0x6f9e5b, 0xffffff, 0xd2e3c6, 0xe8f0df},
    {"UserFormat3", 0xf0e6d8, 0xfffdf8, 0xf8f0e4, 0x8a5a2b, 0xffffff, 0xb07a45, 0xffffff, 0xe6d3b8, 0xf0e6d8},
    {"UserFormat4", 0xe4e4e4, 0xffffff, 0xf2f2f2, 0x404040, 0xffffff, 0x707070, 0xffffff, 0xd0d0d0, 0xe4e4e4},
    {"Brick", 0xc9b8a8, 0xf4ede6, 0xe9ddd2, 0x8c3b2a, 0xffffff, 0xa8513c, 0xffffff, 0xd8c4b2, 0xc9b8a8},
    {"Desert", 0xd9cfb4, 0xfbf7ea, 0xf2ead4, 0x9c8450, 0xffffff, 0xb89c5c, 0x000000, 0xe3d8b9, 0xd9cfb4},
    {"Eggplant", 0xb9a8c0, 0xf1ecf3, 0xe3d9e7, 0x5a3a68, 0xffffff, 0x7b5489, 0xffffff, 0xcbbbd2, 0xb9a8c0},
    {"Lilac", 0xd4cdee, 0xf7f5fd, 0xebe7f9, 0x6c5fb0, 0xffffff, 0x8a7ecc, 0xffffff, 0xdcd6f2, 0xd4cdee},
    {"Maple", 0xe8d5b0, 0xfffaf0, 0xf7ecd6, 0xa0642a, 0xffffff, 0xc07f3e, 0xffffff, 0xeddcbd, 0xe8d5b0},
    {"Marine (high color)", 0xa8c8d0, 0xeef7f9, 0xd9eef2, 0x1e6a7c, 0xffffff, 0x2f8ba0, 0xffffff, 0xbfdde4,
     0xa8c8d0},
    {"Plum (high color)", 0xc8aab8, 0xf7eef2, 0xecdce4, 0x7a2e52, 0xffffff, 0x9c4570, 0xffffff, 0xdcc3cf,
     0xc8aab8},
    {"Pumpkin (large)", 0xf0c890, 0xfff6e8, 0xfde7c7, 0xc0601a, 0xffffff, 0xe07b2a, 0x000000, 0xf5d5a8,
     0xf0c890},
    {"Rainy Day", 0xb8c0c8, 0xf0f2f4, 0xe0e4e8, 0x4a5866, 0xffffff, 0x6a7a8a, 0xffffff, 0xcdd3d9, 0xb8c0c8},
    {"Red, White, and Blue (VGA)", 0xc0c0c0, 0xffffff, 0xffffff, 0x000080, 0xffffff, 0xff0000, 0xffffff,
     0xc0c0c0, 0xc0c0c0},
    {"Rose", 0xe8c8cc, 0xfdf4f5, 0xf8e4e7, 0xa04458, 0xffffff, 0xc05e72, 0xffffff, 0xefd5d9, 0xe8c8cc},
    {"Rose (large)", 0xe8c8cc, 0xfdf4f5, 0xf8e4e7, 0xa04458, 0xffffff, 0xc05e72, 0xffffff, 0xefd5d9,
     0xe8c8cc},
    {"Slate", 0xb4bcc4, 0xeef0f2, 0xdde1e5, 0x3c4650, 0xffffff, 0x5a6672, 0xffffff, 0xc8ced4, 0xb4bcc4},
    {"Spruce", 0xa8c4b0, 0xeef6f0, 0xdaebdf, 0x2c5e3c, 0xffffff, 0x437c54, 0xffffff, 0xc0d8c6, 0xa8c4b0},
    {"Storm (VGA)", 0x808080, 0xc0c0c0, 0xc0c0c0, 0x000080, 0xffffff, 0x800080, 0xffffff, 0x808080, 0x808080},
    {"Teal (VGA)", 0x008080, 0xffffff, 0xc0c0c0, 0x000000, 0xffffff, 0x008080, 0xffffff, 0xc0c0c0, 0x008080},
    {"Wheat", 0xe6dcc0, 0xfffcf2, 0xf6efdc, 0x8c7a4a, 0xffffff, 0xaa9660, 0xffffff, 0xece3ca, 0xe6dcc0},
    {"Windows Classic", 0xd4d0c8, 0xffffff, 0xffffff, 0xd4d0c8, 0x000000, 0x0a246a, 0xffffff, 0xd4d0c8,
     0xd4d0c8},
    {"Windows Classic (large)", 0xd4d0c8, 0xffffff, 0xffffff, 0xd4d0c8, 0x000000, 0x0a246a, 0xffffff,
     0xd4d0c8, 0xd4d0c8},
    {"Windows Standard", 0xece9d8, 0xffffff, 0xffffff, 0xece9d8, 0x000000, 0x316ac5, 0xffffff, 0xece9d8,
     0xece9d8},
    {"Windows Standard (large)", 0xece9d8, 0xffffff, 0xffffff, 0xece9d8, 0x000000, 0x316ac5, 0xffffff,
     0xece9d8, 0xece9d8},
    {"High Contrast #1", 0x000000, 0x000000, 0x000000, 0x000000, 0xffff00, 0x00ffff, 0x000000, 0x000000,
     0x000000},
    {"High Contrast #1 (large)", 0x000000, 0x000000, 0x000000, 0x000000, 0xffff00, 0x00ffff, 0x000000,
     0x000000, 0x000000},
    {"High Contrast #2", 0x000000, 0x000000, 0x000000, 0x000000, 0x00ff00, 0x800080, 0xffffff, 0x000000,
     0x000000},
    {"High Contrast #2 (large)", 0x000000, 0x000000, 0x000000, 0x000000, 0x00ff00, 0x800080, 0xffffff,
     0x000000, 0x000000},
    {"High Contrast Black", 0x000000, 0x000000, 0x000000, 0x000000, 0xffffff, 0x800080, 0xffffff, 0x000000,
     0x000000},
    {"High Contrast Black (large)", 0x000000, 0x000000, 0x000000, 0x000000, 0xffffff, 0x800080, 0xffffff,
     0x000000, 0x000000},
    {"High Contrast White", 0xffffff, 0xffffff, 0xffffff, 0xffffff, 0x000000, 0x000000, 0xffffff, 0xffffff,
     0xffffff},
    {"High Contrast White (large)", 0xffffff, 0xffffff, 0xffffff, 0xffffff, 0x000000, 0x000000, 0xffffff,
     0xffffff, 0xffffff},
};

// Chooses between white and black text. Lightness is the mean of the largest and smallest channel:
// 0x008080 gives 64 and counts as dark, 0x808080 gives 128 and does not.
bool isDark(const QColor &c)
{
    return c.lightness() < 110;
}

// Spreads the nine colours of a scheme over the parts of a sheet. It lists the parts of all kinds,
// and set() leaves out those the given kind lacks, so a plain table gets no "BandHeader" or
// "RowCaption".
TStyleSheet sheetFromScheme(const TScheme &s, TSheetKind kind)
{
    TStyleSheet sheet;
    sheet.Caption = QString::fromUtf8(s.Name);
    sheet.Kind = kind;
    // The caption alone decides the size: "Rose (large)" gets 11 points, "Rose" gets 8.
    QFont font(QStringLiteral("MS Sans Serif"), sheet.Caption.contains(QStringLiteral("(large)")) ? 11 : 8);
    QFont bold = font;
    bold.setBold(true);
    const QColor content = rgb(s.Content);
    // This text colour, derived from the content background, is also used on the even rows, the
    // filter box, the preview and the group box; the footer and the group rows are judged by their
    // own backgrounds.
    const QColor text = isDark(content) ? QColor(Qt::white) : QColor(Qt::black);
    auto set = [&](const QString &name, QColor color, QColor textColor, std::optional<QFont> f) {
        if (StyleNames(kind).contains(name))
            sheet.Styles.insert(name, TViewStyle{color, textColor, f});
    };
    // An invalid text colour and no font mean that the sheet does not set them.
    for (const char *name : {"Background", "Inactive", "Indicator", "BandBackground"})
        set(QString::fromLatin1(name), rgb(s.Background), QColor(), std::nullopt);
    set(QStringLiteral("Content"), content, text, font);
    set(QStringLiteral("ContentOdd"), content, text, font);
    set(QStringLiteral("ContentEven"), rgb(s.Even), text, font);
    set(QStringLiteral("FilterBox"), rgb(s.Even), text, font);
    set(QStringLiteral("Footer"), rgb(s.Footer),
        isDark(rgb(s.Footer)) ? QColor(Qt::white) : QColor(Qt::black), bold);
    set(QStringLiteral("Preview"), rgb(s.Even), text, font);
    set(QStringLiteral("Group"), rgb(s.Group), isDark(rgb(s.Group)) ? QColor(Qt::white) : QColor(Qt::black),
        std::nullopt);
    set(QStringLiteral("GroupByBox"), rgb(s.Background), text, font);
    set(QStringLiteral("IncSearchItem"), rgb(s.Selection), rgb(s.SelectionText), font);
    for (const char *name : {"Header", "BandHeader", "CaptionRow", "CardBorder"})
        set(QString::fromLatin1(name), rgb(s.Header), rgb(s.HeaderText), bold);
    set(QStringLiteral("Selection"), rgb(s.Selection), rgb(s.SelectionText), font);
    set(QStringLiteral("RowCaption"), rgb(s.Selection), rgb(s.SelectionText), font);
    return sheet;
}

// Builds a sheet with a fixed body; just the header and row caption colours come from the caller.
// Unlike the scheme table, the numbers here have red in the lowest byte, the two arguments
// included.
TStyleSheet standardSheet(TSheetKind kind, const QString &caption, int header, int rowCaption)
{
    TStyleSheet sheet;
    sheet.Caption = caption;
    sheet.Kind = kind;
    const QFont font(QStringLiteral("MS Sans Serif"), 8);
    QFont bold = font;
    bold.setBold(true);
    const QColor black(Qt::black);
    const QColor navy(0, 0, 128);
    const QColor white(Qt::white);
    auto set = [&](const char *name, int color, QColor textColor, std::optional<QFont> f) {
        const QString key = QString::fromLatin1(name);
        if (StyleNames(kind).contains(key))
            sheet.Styles.insert(key, TViewStyle{ColorFromBgr(color), textColor, f});
    };
    // By ColorFromBgr 15451300, which is 0xEBC4A4, is red 164, green 196, blue 235, a light blue.
    for (const char *name : {"Background", "Inactive", "Indicator", "BandBackground"})
        set(name, 15451300, QColor(), std::nullopt);
    set("Content", 16247513, black, font);
    set("ContentOdd", 16247513, black, font);
    set("ContentEven", 14811135, black, font);
    set("FilterBox", 14811135, black, font);
    set("Footer", 14811135, navy, bold);
    set("Preview", 14811135, navy, bold);
    set("Group", 14872561, QColor(), std::nullopt);
    set("GroupByBox", 4707838, black, font);
    set("IncSearchItem", 4707838, black, font);
    set("Header", header, white, bold);
    // The selection takes the header's colour here, but the normal font and not the bold one.
    for (const char *name : {"Selection", "BandHeader", "CaptionRow", "CardBorder"})
        set(name, header, white, font);
    set("RowCaption", rowCaption, white, font);
    return sheet;
}

// The one default editor style of the whole program, empty until SetDefaultEditorStyle sets it. As
// a local static it is created at first use, so it does not depend on the order of static
// initialisation.
std::optional<TEditorStyle> &editorStyle()
{
    static std::optional<TEditorStyle> style;
    return style;
}

// Holds the view's sheet and look and feel; a child of the view, so it goes with it. It also gives
// the editors that open on the view's viewport the default editor style.
class TViewStyleHolder : public QObject {
public:
    explicit TViewStyleHolder(QAbstractItemView *view) : QObject(view)
    {
        // holder() finds the object by this name, so the two strings have to be the same;
        // otherwise each call that may create would add another holder.
        setObjectName(QStringLiteral("tnkViewStyle"));
        // Editors of an item view are children of its viewport, so the viewport is the object that
        // receives their child events.
        view->viewport()->installEventFilter(this);
    }
    // Empty while just a look and feel has been set; ViewStyleSheet then returns null.
    std::optional<TStyleSheet> Sheet;
    TLookAndFeel Look;

protected:
    // ChildPolished is used and not ChildAdded, because ChildAdded can arrive while the child's
    // constructor is still running and its final type is not yet known. Children that are not
    // widgets give a null cast and are passed over. The event is not consumed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildPolished && editorStyle())
            if (auto *editor = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                ApplyEditorStyle(editor, *editorStyle());
        return QObject::eventFilter(watched, event);
    }
};

// Finds the view's holder and, if create is set, makes one when there is none. Null for a null
// view, or when there is no holder and create is off; the reading functions pass false so that a
// mere query leaves no object behind.
TViewStyleHolder *holder(const QAbstractItemView *view, bool create)
{
    if (!view)
        return nullptr;
    // The class has no Q_OBJECT, so the type does not tell it from other QObjects; the name does.
    // Limiting the search to direct children keeps a view nested inside this one from supplying
    // its holder.
    auto *h = view->findChild<TViewStyleHolder *>(QStringLiteral("tnkViewStyle"), Qt::FindDirectChildrenOnly);
    if (!h && create)
        h = new TViewStyleHolder(const_cast<QAbstractItemView *>(view));
    return h;
}

// An invalid colour leaves the role as it was, so parts a sheet does not set keep the inherited
// colour.
void setRole(QPalette &palette, QPalette::ColorRole role, const QColor &color)
{
    if (color.isValid())
        palette.setColor(role, color);
}

// Shows a sheet on the view; a part the sheet lacks comes back from style() as an empty
// TViewStyle, and its roles stay unchanged.
void showSheet(QAbstractItemView *view, const TStyleSheet &sheet)
{
    const auto style = [&](const char *name) { return sheet.Styles.value(QString::fromLatin1(name)); };
    // Starts from the parent's palette and not the view's own. Otherwise colours of the previous
    // sheet would stay wherever the new one sets none.
    QPalette palette = view->parentWidget() ? view->parentWidget()->palette() : QPalette();
    const TViewStyle content = style("Content");
    const TViewStyle even = style("ContentEven");
    const TViewStyle selection = style("Selection");
    setRole(palette, QPalette::Base, content.Color);
    setRole(palette, QPalette::Text, content.TextColor);
    setRole(palette, QPalette::AlternateBase, even.Color);
    setRole(palette, QPalette::Window, style("Background").Color);
    // The selection colours go to both groups first, then the "Inactive" style replaces the
    // highlight of the inactive one. In the other order the "Inactive" colour would be lost.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        if (selection.Color.isValid())
            palette.setColor(group, QPalette::Highlight, selection.Color);
        if (selection.TextColor.isValid())
            palette.setColor(group, QPalette::HighlightedText, selection.TextColor);
    }
    if (style("Inactive").Color.isValid())
        palette.setColor(QPalette::Inactive, QPalette::Highlight, style("Inactive").Color);
    view->setPalette(palette);
    // Alternating rows are switched on just when they would be visible: on for "UserFormat1" with
    // 0xffffff and 0xeef3f8, off for "Windows Classic", where both are 0xffffff.
    view->setAlternatingRowColors(even.Color.isValid() && even.Color != content.Color);
    // A sheet without a content font sets a default QFont, which clears the font of an earlier
    // sheet.
    view->setFont(content.Font ? *content.Font : QFont());

    QHeaderView *header = nullptr;
    if (auto *tree = qobject_cast<QTreeView *>(view))
        header = tree->header();
    // The header begins with the palette made for the view, so what the "Header" style leaves open
    // matches the body. Button and ButtonText are the roles StyleSheetFromView reads back.
    if (header) {
        const TViewStyle h = style("Header");
        QPalette hp = palette;
        setRole(hp, QPalette::Button, h.Color);
        setRole(hp, QPalette::Window, h.Color);
        setRole(hp, QPalette::ButtonText, h.TextColor);
        setRole(hp, QPalette::WindowText, h.TextColor);
        header->setPalette(hp);
        header->setFont(h.Font ? *h.Font : QFont());
    }
    view->viewport()->update();
}

} // namespace

// The common names come first, then the extra ones: 14 for a table, 16 for a banded table, 17 for
// a card sheet.
QStringList StyleNames(TSheetKind kind)
{
    QStringList names;
    for (const char *name : commonStyles)
        names << QString::fromLatin1(name);
    if (kind == TSheetKind::BandedTable)
        names << QStringLiteral("BandBackground") << QStringLiteral("BandHeader");
    if (kind == TSheetKind::Card)
        names << QStringLiteral("CaptionRow") << QStringLiteral("CardBorder") << QStringLiteral("RowCaption");
    return names;
}

// These words are written into the "Kind" entry and compared by SheetKindFromName; changing one
// would make entries already written unreadable.
QString SheetKindName(TSheetKind kind)
{
    switch (kind) {
    case TSheetKind::BandedTable:
        return QStringLiteral("BandedTable");
    case TSheetKind::Card:
        return QStringLiteral("Card");
    case TSheetKind::Table:
        break;
    }
    return QStringLiteral("Table");
}

// Compares without regard to case. Unknown or empty text gives nullopt and not Table, so
// ReadStyleSheetEntries can reject it.
std::optional<TSheetKind> SheetKindFromName(const QString &name)
{
    for (TSheetKind kind : {TSheetKind::Table, TSheetKind::BandedTable, TSheetKind::Card})
        if (name.compare(SheetKindName(kind), Qt::CaseInsensitive) == 0)
            return kind;
    return std::nullopt;
}

// Red is in the lowest byte: 12937777, the standard header colour, gives red 49, green 106, blue
// 197. Bits above the third byte are ignored.
QColor ColorFromBgr(int value)
{
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

QStringList TStyleRepository::Captions(TSheetKind kind) const
{
    QStringList captions;
    for (const TStyleSheet &sheet : Sheets)
        if (sheet.Kind == kind)
            captions << sheet.Caption;
    return captions;
}

// The caption alone is not enough, as "Standard" exists once for each kind. The case of the
// caption does not matter and the first match wins. The result points into Sheets, so changes
// through it change the repository; do not keep it while sheets are added or removed.
TStyleSheet *TStyleRepository::Find(const QString &caption, TSheetKind kind)
{
    for (TStyleSheet &sheet : Sheets)
        if (sheet.Kind == kind && sheet.Caption.compare(caption, Qt::CaseInsensitive) == 0)
            return &sheet;
    return nullptr;
}

// Each kind gets its "Standard" sheet first and then all schemes in table order, which is also the
// order Captions returns.
TStyleRepository PredefinedStyleSheets()
{
    TStyleRepository repository;
    for (TSheetKind kind : {TSheetKind::Table, TSheetKind::BandedTable, TSheetKind::Card}) {
        // The last number is the row caption colour; it takes effect in card sheets alone, since
        // the other kinds have no "RowCaption".
        repository.Sheets << standardSheet(kind, QStringLiteral("Standard"), 12937777, 16749885);
        for (const TScheme &scheme : schemes)
            repository.Sheets << sheetFromScheme(scheme, kind);
    }
    // Statistics tables: a quiet grey body under a dark header.
    repository.Sheets << standardSheet(TSheetKind::BandedTable, QStringLiteral("StatisticView"), 0x504030,
                                       0x806040);
    return repository;
}

// Turns a sheet into key and value pairs such as "Header.Color" with "#3a5f85". Unset colours and
// fonts are left out, so reading the pairs into an empty sheet leaves them unset again.
QList<QPair<QString, QString>> StyleSheetEntries(const TStyleSheet &sheet)
{
    QList<QPair<QString, QString>> lines;
    lines << qMakePair(QStringLiteral("Caption"), sheet.Caption);
    lines << qMakePair(QStringLiteral("Kind"), SheetKindName(sheet.Kind));
    for (auto it = sheet.Styles.cbegin(); it != sheet.Styles.cend(); ++it) {
        if (it->Color.isValid())
            lines << qMakePair(it.key() + QStringLiteral(".Color"), it->Color.name());
        if (it->TextColor.isValid())
            lines << qMakePair(it.key() + QStringLiteral(".TextColor"), it->TextColor.name());
        if (it->Font)
            lines << qMakePair(it.key() + QStringLiteral(".Font"), it->Font->toString());
    }
    return lines;
}

// Merges entries into a sheet whose Kind the caller has set. A missing, unknown or different kind
// returns false with the sheet untouched. Otherwise unusable entries are skipped and the values
// already there stay.
bool ReadStyleSheetEntries(const QMap<QString, QString> &entries, TStyleSheet &sheet)
{
    const std::optional<TSheetKind> kind = SheetKindFromName(entries.value(QStringLiteral("Kind")));
    if (!kind || *kind != sheet.Kind)
        return false;
    const QStringList names = StyleNames(sheet.Kind);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        // Splits at the last dot: "Header.Color" gives "Header" and "Color". "Caption" and "Kind"
        // have no dot and are skipped here, so the sheet keeps the caption it came with.
        const int dot = it.key().lastIndexOf(QLatin1Char('.'));
        if (dot <= 0 || !names.contains(it.key().left(dot)))
            continue;
        TViewStyle &style = sheet.Styles[it.key().left(dot)];
        const QString part = it.key().mid(dot + 1);
        if (part == QStringLiteral("Color") && QColor::isValidColorName(it.value()))
            style.Color = QColor::fromString(it.value());
        else if (part == QStringLiteral("TextColor") && QColor::isValidColorName(it.value()))
            style.TextColor = QColor::fromString(it.value());
        else if (part == QStringLiteral("Font")) {
            // Read into a local font first, so that text which is no font leaves the style's font
            // alone.
            QFont font;
            if (font.fromString(it.value()))
                style.Font = font;
        }
    }
    return true;
}

// The reverse of showSheet: builds a sheet from the palette and fonts the view has now, wherever
// they came from. It fills just the parts that can be read from a view and leaves the caption to
// the caller; a null view gives a sheet with nothing but its kind.
TStyleSheet StyleSheetFromView(const QAbstractItemView *view, TSheetKind kind)
{
    TStyleSheet sheet;
    sheet.Kind = kind;
    if (!view)
        return sheet;
    const QPalette p = view->palette();
    // With alternating rows off the even rows look like the others, so they get the base colour
    // and not an AlternateBase nobody sees.
    const QColor even =
        view->alternatingRowColors() ? p.color(QPalette::AlternateBase) : p.color(QPalette::Base);
    sheet.Styles.insert(QStringLiteral("Background"),
                        TViewStyle{p.color(QPalette::Window), QColor(), std::nullopt});
    for (const char *name : {"Content", "ContentOdd"})
        sheet.Styles.insert(QString::fromLatin1(name),
                            TViewStyle{p.color(QPalette::Base), p.color(QPalette::Text), view->font()});
    sheet.Styles.insert(QStringLiteral("ContentEven"),
                        TViewStyle{even, p.color(QPalette::Text), view->font()});
    sheet.Styles.insert(QStringLiteral("Selection"),
                        TViewStyle{p.color(QPalette::Active, QPalette::Highlight),
                                   p.color(QPalette::Active, QPalette::HighlightedText), view->font()});
    sheet.Styles.insert(QStringLiteral("Inactive"),
                        TViewStyle{p.color(QPalette::Inactive, QPalette::Highlight), QColor(), std::nullopt});
    // Only tree views give a "Header" style, as in showSheet.
    if (auto *tree = qobject_cast<const QTreeView *>(view)) {
        const QPalette h = tree->header()->palette();
        sheet.Styles.insert(
            QStringLiteral("Header"),
            TViewStyle{h.color(QPalette::Button), h.color(QPalette::ButtonText), tree->header()->font()});
    }
    return sheet;
}

// The pointer leads into the view's holder: it ends with the view, and the next sheet set on the
// view changes what it points to. Null when no sheet has been set.
const TStyleSheet *ViewStyleSheet(const QAbstractItemView *view)
{
    TViewStyleHolder *h = holder(view, false);
    return h && h->Sheet ? &*h->Sheet : nullptr;
}

// Replaces the view's whole sheet, caption and kind included, and shows it; with a null view
// nothing happens.
void SetViewStyleSheet(QAbstractItemView *view, const TStyleSheet &sheet)
{
    if (TViewStyleHolder *h = holder(view, true)) {
        h->Sheet = sheet;
        showSheet(view, sheet);
    }
}

// Changes the styles but keeps the caption and kind of a sheet the view already has, so the view
// still goes under the same sheet name. A view without one takes over the given sheet as a whole.
void ApplyStylesToView(QAbstractItemView *view, const TStyleSheet &styles)
{
    TViewStyleHolder *h = holder(view, true);
    if (!h)
        return;
    if (!h->Sheet) {
        h->Sheet = styles;
    } else {
        h->Sheet->Styles = styles.Styles;
    }
    showSheet(view, *h->Sheet);
}

// A view that was never given a look returns the default TLookAndFeel.
TLookAndFeel ViewLookAndFeel(const QAbstractItemView *view)
{
    TViewStyleHolder *h = holder(view, false);
    return h ? h->Look : TLookAndFeel{};
}

// Remembers the look and expresses it as a frame style. Kind is stored even if Native is set, but
// has no effect on the frame then.
void SetViewLookAndFeel(QAbstractItemView *view, const TLookAndFeel &look)
{
    TViewStyleHolder *h = holder(view, true);
    if (!h)
        return;
    h->Look = look;
    if (look.Native) {
        view->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        return;
    }
    switch (look.Kind) {
    case 0: // Flat
        view->setFrameStyle(QFrame::Panel | QFrame::Plain);
        view->setLineWidth(1);
        break;
    case 2: // Ultra Flat
        view->setFrameStyle(QFrame::Box | QFrame::Plain);
        view->setLineWidth(1);
        break;
    case 3: // Office 11
        view->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
        break;
    // Takes 1 and also any number not listed above.
    default: // Standard
        view->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        view->setLineWidth(2);
        break;
    }
}

// Null while no default is set. Otherwise it points to the shared style itself, so a later
// SetDefaultEditorStyle changes or clears what it refers to.
const TEditorStyle *DefaultEditorStyle()
{
    return editorStyle() ? &*editorStyle() : nullptr;
}

// nullopt removes the default. Editors already open are not touched; the new style reaches those
// polished afterwards.
void SetDefaultEditorStyle(const std::optional<TEditorStyle> &style)
{
    editorStyle() = style;
}

// Gives an editor the style without overriding what it was explicitly given: a palette or font of
// its own is kept, each tested separately. Since setting a colour here marks the palette as set, a
// later call does not replace it.
void ApplyEditorStyle(QWidget *editor, const TEditorStyle &style)
{
    if (!editor)
        return;
    if (!editor->testAttribute(Qt::WA_SetPalette)) {
        QPalette palette = editor->palette();
        setRole(palette, QPalette::Base, style.Color);
        setRole(palette, QPalette::Text, style.TextColor);
        setRole(palette, QPalette::Shadow, style.BorderColor);
        editor->setPalette(palette);
    }
    if (!editor->testAttribute(Qt::WA_SetFont))
        editor->setFont(style.Font);
    // Editors that are not a QFrame, such as a QLineEdit, get no frame here, and neither do any
    // under a native look.
    if (auto *frame = qobject_cast<QFrame *>(editor); frame && !style.Look.Native) {
        // Ultra flat: one plain line in the border colour.
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setLineWidth(1);
    }
}

} // namespace tnk::grid

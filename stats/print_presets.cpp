/*
 * Keeps the colour and page presets of grid printouts and carries them over to a paint device.
 * TPrintStyleDM starts from a compiled-in table, lays the user's sheets from an INI file over it
 * by name and writes that file again after each successful change. A TPrintLink remembers for one
 * printout which preset it uses and, if wanted, a page style of its own; Effective merges the two.
 * For painting, BeginStylePage sets up the device and yields the content area, and PaintPageHeader
 * draws the heading above it in the same page coordinates.
 */
#include "stats/print_presets.h"

#include "core/base/program_environment.h"
#include "platform/profile/profile_file.h"
#include "stats/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <memory>

namespace {

// One row of the table below. The colours are 0xRRGGBB without alpha; QColor::fromRgb ignores
// alpha and makes them opaque.
struct BuiltIn {
    const char *name;
    QRgb header, headerText, content, contentText, lines;
    int fontSize;
};

// Our own colour schemes for the grid printouts, each named after its look.
constexpr BuiltIn kBuiltIns[] = {
    {"Simple", 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0x000000, 9},
    {"UserFormat1", 0xE0E0E0, 0x000000, 0xFFFFFF, 0x000000, 0x808080, 9},
    {"UserFormat2", 0xC0D8F0, 0x000000, 0xFFFFFF, 0x000000, 0x6080A0, 9},
    {"UserFormat3", 0xD8F0C0, 0x000000, 0xFFFFFF, 0x000000, 0x70A050, 9},
    {"UserFormat4", 0xF0E0C0, 0x000000, 0xFFFFFF, 0x000000, 0xA08050, 9},
    {"Brick", 0x9C3A28, 0xFFFFFF, 0xF4E4DC, 0x000000, 0x6E2418, 9},
    {"Desert", 0xD6B98C, 0x000000, 0xF8F0E0, 0x000000, 0x9C8058, 9},
    {"Eggplant", 0x503058, 0xFFFFFF, 0xECE0EE, 0x000000, 0x402848, 9},
    {"Lilac", 0xB8A0D8, 0x000000, 0xF2ECFA, 0x000000, 0x8068A8, 9},
    {"Maple", 0xC89050, 0x000000, 0xFBF1E2, 0x000000, 0x8C6030, 9},
    {"Marine (high color)", 0x2060A0, 0xFFFFFF, 0xE2EEF8, 0x000000, 0x184878, 9},
    {"Plum (high color)", 0x804060, 0xFFFFFF, 0xF4E6EE, 0x000000, 0x603048, 9},
    {"Pumpkin (large)", 0xE07820, 0x000000, 0xFFF0E0, 0x000000, 0xA05010, 12},
    {"Rainy Day", 0x708090, 0xFFFFFF, 0xECF0F4, 0x000000, 0x506070, 9},
    {"Red, White, and Blue (VGA)", 0x000080, 0xFFFFFF, 0xFFFFFF, 0x800000, 0xFF0000, 9},
    {"Rose", 0xD890A0, 0x000000, 0xFCEEF0, 0x000000, 0xA86070, 9},
    {"Rose (large)", 0xD890A0, 0x000000, 0xFCEEF0, 0x000000, 0xA86070, 12},
    {"Slate", 0x506070, 0xFFFFFF, 0xE8ECF0, 0x000000, 0x384450, 9},
    {"Spruce", 0x306850, 0xFFFFFF, 0xE4F0E8, 0x000000, 0x204838, 9},
    {"Storm (VGA)", 0x404080, 0xFFFFFF, 0xC0C0C0, 0x000000, 0x000080, 9},
    {"Teal (VGA)", 0x008080, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x008080, 9},
    {"Wheat", 0xE0D0A0, 0x000000, 0xFAF6E8, 0x000000, 0xA89868, 9},
    {"Windows Classic", 0xD4D0C8, 0x000000, 0xFFFFFF, 0x000000, 0x808080, 9},
    {"Windows Classic (large)", 0xD4D0C8, 0x000000, 0xFFFFFF, 0x000000, 0x808080, 12},
    {"Windows Standard", 0xECE9D8, 0x000000, 0xFFFFFF, 0x000000, 0xACA899, 9},
    {"Windows Standard (large)", 0xECE9D8, 0x000000, 0xFFFFFF, 0x000000, 0xACA899, 12},
    {"High Contrast #1", 0x000000, 0xFFFF00, 0x000000, 0xFFFF00, 0xFFFFFF, 9},
    {"High Contrast #1 (large)", 0x000000, 0xFFFF00, 0x000000, 0xFFFF00, 0xFFFFFF, 12},
    {"High Contrast #2", 0x000000, 0x00FF00, 0x000000, 0x00FF00, 0xFFFFFF, 9},
    {"High Contrast #2 (large)", 0x000000, 0x00FF00, 0x000000, 0x00FF00, 0xFFFFFF, 12},
    {"High Contrast Black", 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 9},
    {"High Contrast Black (large)", 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 12},
    {"High Contrast White", 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0x000000, 9},
    {"High Contrast White (large)", 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0x000000, 12},
    {"Standard", 0xC0C0C0, 0x000000, 0xFFFFFF, 0x000000, 0x000000, 9},
    {"StatisticView", 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0x000000, 9},
};

// Must stay the name of a row in kBuiltIns, because Current falls back to it and dereferences the
// result unchecked.
const QString kStatisticView = QStringLiteral("StatisticView");
const QString kSettings = QStringLiteral("Settings");
// A prefix: Save writes Sheet1, Sheet2 and so on, and both Load and Save recognise sheets by it.
// Other section names must not begin with it, or Save would erase them.
const QString kSheet = QStringLiteral("Sheet");
const QString kLink = QStringLiteral("Link");
const QString kLinkPage = QStringLiteral("LinkPage");

// Builds a fresh list on each call, so that RemovePreset can fetch the original of a preset the
// user has replaced. The page style keeps the defaults of TPrintPreset.
std::vector<TPrintPreset> BuiltInPresets()
{
    std::vector<TPrintPreset> presets;
    for (const BuiltIn &b : kBuiltIns) {
        TPrintPreset p;
        p.Name = QString::fromLatin1(b.name);
        p.BuiltIn = true;
        p.HeaderColor = QColor::fromRgb(b.header);
        p.HeaderTextColor = QColor::fromRgb(b.headerText);
        p.ContentColor = QColor::fromRgb(b.content);
        p.ContentTextColor = QColor::fromRgb(b.contentText);
        p.GridLineColor = QColor::fromRgb(b.lines);
        p.FontSize = b.fontSize;
        presets.push_back(p);
    }
    return presets;
}

// The file stores Qt's textual key, such as "A4", so it does not depend on the numbers of the
// enum.
QString PaperKey(QPageSize::PageSizeId id)
{
    return QPageSize::key(id);
}

// Reverses PaperKey by trying each page size Qt knows, ignoring case. An unknown key gives A4.
QPageSize::PageSizeId PaperOfKey(const QString &key)
{
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id)
        if (QPageSize::key(QPageSize::PageSizeId(id)).compare(key, Qt::CaseInsensitive) == 0)
            return QPageSize::PageSizeId(id);
    return QPageSize::A4;
}

QString Number(double mm)
{
    return QString::number(mm, 'g', 6);
}

double ReadMM(const tnk::profile::ProfileFile &f, const QString &section, const QString &key, double def)
{
    bool ok = false;
    const double value = f.ReadString(section, key).toDouble(&ok);
    // A missing or malformed entry, a negative one and one from 1000 up all give the default. So
    // does "nan", since it fails both comparisons.
    return ok && value >= 0 && value < 1000 ? value : def;
}

QColor ReadColor(const tnk::profile::ProfileFile &f, const QString &section, const QString &key,
                 const QColor &def)
{
    // Missing or unreadable text gives an invalid colour, and then the default stays.
    const QColor color = QColor::fromString(f.ReadString(section, key));
    return color.isValid() ? color : def;
}

// Overwrites s with what the section holds. Apart from the orientation, an entry that is missing
// leaves the value s came with, so callers pass a style already filled with defaults.
void ReadPageStyle(const tnk::profile::ProfileFile &f, const QString &section, TPageStyle &s)
{
    s.Name = f.ReadString(section, QStringLiteral("PageStyle"), s.Name);
    s.PaperSize = PaperOfKey(f.ReadString(section, QStringLiteral("Paper"), PaperKey(s.PaperSize)));
    // Here the previous value of s plays no part: whatever is not "Portrait", a missing entry
    // included, becomes landscape.
    s.Orientation = f.ReadString(section, QStringLiteral("Orientation"))
                                .compare(QStringLiteral("Portrait"), Qt::CaseInsensitive) == 0
                        ? QPageLayout::Portrait
                        : QPageLayout::Landscape;
    s.Margins = QMarginsF(ReadMM(f, section, QStringLiteral("MarginLeft"), s.Margins.left()),
                          ReadMM(f, section, QStringLiteral("MarginTop"), s.Margins.top()),
                          ReadMM(f, section, QStringLiteral("MarginRight"), s.Margins.right()),
                          ReadMM(f, section, QStringLiteral("MarginBottom"), s.Margins.bottom()));
    s.Header = ReadMM(f, section, QStringLiteral("Header"), s.Header);
    s.Footer = ReadMM(f, section, QStringLiteral("Footer"), s.Footer);
    if (auto v = f.Value(section, QStringLiteral("HeaderLeft")))
        s.HeaderLeft = *v;
    if (auto v = f.Value(section, QStringLiteral("HeaderRight")))
        s.HeaderRight = *v;
}

// The counterpart of ReadPageStyle: the key names must agree in both, and a new page field has to
// be added to both to survive saving. Sheets and links share these entries.
QList<QPair<QString, QString>> PageStyleEntries(const TPageStyle &s)
{
    return {{QStringLiteral("PageStyle"), s.Name},
            {QStringLiteral("Paper"), PaperKey(s.PaperSize)},
            {QStringLiteral("Orientation"), s.Orientation == QPageLayout::Portrait
                                                ? QStringLiteral("Portrait")
                                                : QStringLiteral("Landscape")},
            {QStringLiteral("MarginLeft"), Number(s.Margins.left())},
            {QStringLiteral("MarginTop"), Number(s.Margins.top())},
            {QStringLiteral("MarginRight"), Number(s.Margins.right())},
            {QStringLiteral("MarginBottom"), Number(s.Margins.bottom())},
            {QStringLiteral("Header"), Number(s.Header)},
            {QStringLiteral("Footer"), Number(s.Footer)},
            {QStringLiteral("HeaderLeft"), s.HeaderLeft},
            {QStringLiteral("HeaderRight"), s.HeaderRight}};
}

// Holds the one shared instance. It is a pointer so that FreePrintStyleDM can drop it and a later
// GetPrintStyleDM can build it anew from the file.
std::unique_ptr<TPrintStyleDM> &Instance()
{
    static std::unique_ptr<TPrintStyleDM> dm;
    return dm;
}

} // namespace

QPageLayout TPageStyle::Layout() const
{
    return QPageLayout(QPageSize(PaperSize), Orientation, Margins, QPageLayout::Millimeter);
}

TPrintStyleDM::TPrintStyleDM() : m_presets(BuiltInPresets()), m_current(kStatisticView)
{
    // Runs after the built-ins and the fallback name are in place, since Load replaces presets by
    // name and changes the current one only if it finds it.
    Load();
}

QString TPrintStyleDM::StyleSheetFile()
{
    // Joined without a separator, so ProgramDir has to end in one.
    return ProgramDir() + QStringLiteral("INI/TNKUserPrintStylesSheets.INI");
}

std::vector<TPageStyle> TPrintStyleDM::PageStyles()
{
    TPageStyle letter;
    letter.Name = QStringLiteral("Default Style");
    letter.PaperSize = QPageSize::Letter;
    return {TPageStyle(), letter};
}

// Looks a preset up by name, ignoring case. The pointer leads into m_presets and may dangle after
// SetPreset or RemovePreset has changed the list; nullptr means no such name.
const TPrintPreset *TPrintStyleDM::Find(const QString &name) const
{
    for (const TPrintPreset &p : m_presets)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const TPrintPreset &TPrintStyleDM::Current() const
{
    if (const TPrintPreset *p = Find(m_current))
        return *p;
    // Reached when the current preset has been removed, because RemovePreset leaves m_current as
    // it was.
    return *Find(kStatisticView);
}

bool TPrintStyleDM::SetCurrent(const QString &name)
{
    // An unknown name changes nothing and writes no file.
    if (!Find(name))
        return false;
    m_current = name;
    Save();
    return true;
}

// Adds a preset or replaces the one of the same name, ignoring case. It takes a copy so that the
// name can be trimmed and the mark cleared; a blank name is ignored.
void TPrintStyleDM::SetPreset(TPrintPreset preset)
{
    preset.Name = preset.Name.trimmed();
    if (preset.Name.isEmpty())
        return;
    // Save writes only presets without this mark, so a changed built-in must lose it to be stored.
    preset.BuiltIn = false;
    bool replaced = false;
    for (TPrintPreset &p : m_presets)
        if (p.Name.compare(preset.Name, Qt::CaseInsensitive) == 0) {
            // Replacing in place keeps the position in the list: a preset "slate" takes the place
            // of the built-in "Slate", and RemovePreset can later bring that back.
            p = preset;
            replaced = true;
            break;
        }
    if (!replaced)
        m_presets.push_back(preset);
    Save();
}

// Removes a user preset. If it had replaced a built-in, the original returns to its place instead
// of the entry being erased. An untouched built-in or an unknown name gives false.
bool TPrintStyleDM::RemovePreset(const QString &name)
{
    for (auto it = m_presets.begin(); it != m_presets.end(); ++it)
        if (!it->BuiltIn && it->Name.compare(name, Qt::CaseInsensitive) == 0) {
            const auto builtIns = BuiltInPresets();
            const auto original = std::find_if(builtIns.begin(), builtIns.end(), [&](const TPrintPreset &b) {
                return b.Name.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (original != builtIns.end())
                *it = *original;
            else
                m_presets.erase(it);
            // The function returns straight after this, which matters because erase has
            // invalidated the iterator of the loop.
            Save();
            return true;
        }
    return false;
}

// The pointers lead into m_presets, so they are for use at once and not across a change of the
// presets.
std::vector<const TPrintPreset *> TPrintStyleDM::UserStyleSheets() const
{
    std::vector<const TPrintPreset *> user;
    for (const TPrintPreset &p : m_presets)
        if (!p.BuiltIn)
            user.push_back(&p);
    return user;
}

void TPrintStyleDM::Load()
{
    const QString fileName = StyleSheetFile();
    if (!QFileInfo::exists(fileName))
        return;
    tnk::profile::ProfileFile f(fileName);
    for (const QString &section : f.Sections()) {
        if (!section.startsWith(kSheet, Qt::CaseInsensitive))
            continue;
        // Starts from the defaults of TPrintPreset, not from the built-in of the same name, so a
        // missing colour does not fall back to the built-in's colour.
        TPrintPreset p;
        p.Name = f.ReadString(section, QStringLiteral("Name")).trimmed();
        if (p.Name.isEmpty())
            continue;
        p.HeaderColor = ReadColor(f, section, QStringLiteral("HeaderColor"), p.HeaderColor);
        p.HeaderTextColor = ReadColor(f, section, QStringLiteral("HeaderTextColor"), p.HeaderTextColor);
        p.ContentColor = ReadColor(f, section, QStringLiteral("ContentColor"), p.ContentColor);
        p.ContentTextColor = ReadColor(f, section, QStringLiteral("ContentTextColor"), p.ContentTextColor);
        p.GridLineColor = ReadColor(f, section, QStringLiteral("GridLineColor"), p.GridLineColor);
        bool ok = false;
        const int size = f.ReadString(section, QStringLiteral("FontSize")).toInt(&ok);
        // Sizes from 1 to 99 are taken; anything else leaves the default.
        if (ok && size > 0 && size < 100)
            p.FontSize = size;
        ReadPageStyle(f, section, p.Page);
        bool replaced = false;
        // A sheet takes the place of an earlier preset of its name, so of two sheets with the same
        // name the later one wins.
        for (TPrintPreset &existing : m_presets)
            if (existing.Name.compare(p.Name, Qt::CaseInsensitive) == 0) {
                existing = p;
                replaced = true;
                break;
            }
        if (!replaced)
            m_presets.push_back(p);
    }
    // Read after the sheets because it may name one of them. An unknown name leaves the
    // constructor's choice.
    const QString current = f.ReadString(kSettings, QStringLiteral("Current"));
    if (Find(current))
        m_current = current;
}

void TPrintStyleDM::Save() const
{
    const QString fileName = StyleSheetFile();
    // The folder may not exist before the first save.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    tnk::profile::ProfileFile f(fileName);
    // The sheets are numbered anew below, so the old ones go first. With three sheets cut to two,
    // a leftover Sheet3 would otherwise come back at the next Load.
    for (const QString &section : f.Sections())
        if (section.startsWith(kSheet, Qt::CaseInsensitive))
            f.EraseSection(section);
    int n = 0;
    for (const TPrintPreset *p : UserStyleSheets()) {
        // Writes the "#rrggbb" form, which ReadColor can parse again.
        const auto color = [](const QColor &c) { return c.name(QColor::HexRgb); };
        QList<QPair<QString, QString>> entries = {
            {QStringLiteral("Name"), p->Name},
            {QStringLiteral("HeaderColor"), color(p->HeaderColor)},
            {QStringLiteral("HeaderTextColor"), color(p->HeaderTextColor)},
            {QStringLiteral("ContentColor"), color(p->ContentColor)},
            {QStringLiteral("ContentTextColor"), color(p->ContentTextColor)},
            {QStringLiteral("GridLineColor"), color(p->GridLineColor)},
            {QStringLiteral("FontSize"), QString::number(p->FontSize)}};
        entries << PageStyleEntries(p->Page);
        f.WriteEntries(kSheet + QString::number(++n), entries);
    }
    f.WriteString(kSettings, QStringLiteral("Current"), m_current);
}

// Creates the instance, and so reads the file, at the first call. The reference holds until
// FreePrintStyleDM.
TPrintStyleDM &GetPrintStyleDM()
{
    if (!Instance())
        Instance() = std::make_unique<TPrintStyleDM>();
    return *Instance();
}

void FreePrintStyleDM()
{
    Instance().reset();
}

TPrintLink TPrintLink::Open(const QString &fileName)
{
    TPrintLink link;
    link.StorageFile = ProgramDir() + QStringLiteral("INI/") + fileName;
    // Without a file the link keeps its defaults, but StorageFile is already set, so Save can
    // create it.
    if (!QFileInfo::exists(link.StorageFile))
        return link;
    const tnk::profile::ProfileFile f(link.StorageFile);
    link.PresetName = f.ReadString(kLink, QStringLiteral("Preset")).trimmed();
    // The presence of the section is what tells that the printout has its own page style.
    if (f.SectionExists(kLinkPage)) {
        // Gives the optional a value before it is dereferenced, and supplies the defaults
        // ReadPageStyle keeps for missing entries.
        link.Page = TPageStyle();
        ReadPageStyle(f, kLinkPage, *link.Page);
    }
    return link;
}

void TPrintLink::Save() const
{
    QDir().mkpath(QFileInfo(StorageFile).absolutePath());
    tnk::profile::ProfileFile f(StorageFile);
    f.WriteString(kLink, QStringLiteral("Preset"), PresetName);
    // Erased even when Page is set, so no old entry remains; when Page is not set, the missing
    // section tells Open that there is none.
    f.EraseSection(kLinkPage);
    if (Page)
        f.WriteEntries(kLinkPage, PageStyleEntries(*Page));
}

// Resolves the link to the preset to print with. An empty name, or one that no longer exists,
// gives the current preset. The result is a copy, so putting the link's own page style into it
// leaves the shared preset alone.
TPrintPreset TPrintLink::Effective() const
{
    const TPrintStyleDM &dm = GetPrintStyleDM();
    const TPrintPreset *found = PresetName.isEmpty() ? nullptr : dm.Find(PresetName);
    TPrintPreset preset = found ? *found : dm.Current();
    if (Page)
        preset.Page = *Page;
    return preset;
}

void ApplyPageStyle(const TPageStyle &style, QPagedPaintDevice &device)
{
    // A refused layout is only logged here, whereas BeginStylePage gives up and returns false.
    if (!device.setPageLayout(style.Layout()))
        qCWarning(lcStats) << "page style" << style.Name << "not taken by the device";
}

// Starts painting with the style's page. The outputs content and resolution are set only when it
// returns true.
bool BeginStylePage(const TPageStyle &style, QPagedPaintDevice &device, QPainter &painter, QRect &content,
                    int &resolution)
{
    QPageLayout layout = style.Layout();
    // In full page mode the painter's origin is the corner of the paper, not of the margins, so
    // the margins are taken off by hand below. PaintPageHeader counts on the same origin.
    layout.setMode(QPageLayout::FullPageMode);
    // The layout has to be set before begin, as the painter takes its page geometry from the
    // device when it starts.
    if (!device.setPageLayout(layout) || !painter.begin(&device))
        return false;
    resolution = device.logicalDpiY();
    // The margins are converted at the device's resolution: at 300 dpi a margin of 25.4 mm takes
    // 300 pixels off the full page.
    content = layout.fullRectPixels(resolution).marginsRemoved(layout.marginsPixels(resolution));
    return true;
}

// Replaces the bracketed fields in a heading and leaves other text as it is. For page 2 of 5,
// "[Page # of Pages #]" becomes "Page 2 of 5".
QString ExpandPageFields(const QString &text, const QDateTime &printed, int page, int pages)
{
    const QLocale locale;
    QString out = text;
    // The added space parts the date from a time field that follows directly; at the end of the
    // text trimmed removes it.
    out.replace(QStringLiteral("[Date Printed]"),
                locale.toString(printed.date(), QLocale::ShortFormat) + u' ');
    out.replace(QStringLiteral("[Time Printed]"), locale.toString(printed.time(), QLocale::ShortFormat));
    out.replace(QStringLiteral("[Page # of Pages #]"), QStringLiteral("Page %1 of %2").arg(page).arg(pages));
    out.replace(QStringLiteral("[Pages #]"), QString::number(pages));
    out.replace(QStringLiteral("[Page #]"), QString::number(page));
    return out.trimmed();
}

// Draws the left and right headings between the header distance and the top margin. The painter
// must use full page coordinates, as after BeginStylePage, and resolution must be the one it
// returned.
void PaintPageHeader(QPainter &painter, const TPageStyle &style, int resolution, const QDateTime &printed,
                     int page, int pages, const QColor &color)
{
    // An inch has 25.4 mm, and the fraction is cut off: 10 mm at 300 dpi is 118.11 and gives 118
    // pixels.
    const auto px = [resolution](double mm) { return int(mm * resolution / 25.4); };
    const QSizeF paper = QPageSize(style.PaperSize).size(QPageSize::Millimeter);
    // QPageSize knows no orientation, so landscape takes the height as width: A4 is 210 by 297 mm
    // and becomes 297 mm wide.
    const double width = style.Orientation == QPageLayout::Landscape ? paper.height() : paper.width();
    // With a top margin of 20 mm and a header distance of 10 mm the band is 10 mm high. The lower
    // limit of one pixel keeps the rectangle valid when the distance reaches the margin.
    const QRect band(px(style.Margins.left()), px(style.Header),
                     px(width - style.Margins.left() - style.Margins.right()),
                     std::max(1, px(style.Margins.top() - style.Header)));
    // Paired with restore below, so that the heading's font and pen do not carry over into what
    // the caller paints next.
    painter.save();
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(band, Qt::AlignLeft | Qt::AlignTop,
                     ExpandPageFields(style.HeaderLeft, printed, page, pages));
    painter.drawText(band, Qt::AlignRight | Qt::AlignTop,
                     ExpandPageFields(style.HeaderRight, printed, page, pages));
    painter.restore();
}

/*
 * Stores grid style sheets in INI-like files, one section per sheet, and reads them back. One file
 * holds the looks of the program's own views, the other the user's named sheets. Reading turns a
 * section into a key/value map and lets ReadStyleSheetEntries() decide whether it fits a sheet
 * kind. User sheets are written as a whole new file, while view styles are updated section by
 * section in the existing one.
 */
#include "logview/ui/view_styles.h"

#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/widgets/base_forms.h"
#include "logview/logging.h"
#include "platform/files/whole_file.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tnk::grid;

namespace {

QMap<QString, QString> sectionEntries(const TTNKINI &ini, const QString &section)
{
    QMap<QString, QString> entries;
    for (const QString &key : ini.ReadSection(section))
        entries.insert(key, ini.ReadString(section, key));
    return entries;
}

// The section is erased first, so entries the sheet no longer has don't survive from an earlier
// save.
void writeSheet(TTNKINI &ini, const QString &section, const TStyleSheet &sheet)
{
    ini.EraseSection(section);
    for (const auto &[key, value] : StyleSheetEntries(sheet))
        ini.WriteString(section, key, value);
}

} // namespace

QString ViewStylesFile()
{
    return ProgramDir() + QStringLiteral("TNKViewStyles.STY");
}

QString UserStylesFile()
{
    return ProgramDir() + QStringLiteral("INI/TNKUserStyles.STY");
}

// Names a grid after the nearest enclosing form that has an object name; unnamed forms are passed
// over. Without one the view's own name serves, and "Grid" is the last resort.
QString GridStyleCaption(const QAbstractItemView *view)
{
    if (!view)
        return QStringLiteral("Grid");
    // Inside the main window a grid's top window is the main window: its own window is the form around it.
    for (const QWidget *w = view->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<const TTNKFormBase *>(w) && !w->objectName().isEmpty())
            return w->objectName();
    return view->objectName().isEmpty() ? QStringLiteral("Grid") : view->objectName();
}

namespace {

// Each section of the file as the first of the kinds that reads it.
QList<TStyleSheet> readSheets(const QString &fileName, std::initializer_list<TSheetKind> kinds)
{
    QList<TStyleSheet> sheets;
    if (!QFile::exists(fileName))
        return sheets;
    const TSpecialINI ini(fileName);
    for (const QString &section : ini.ReadSections()) {
        const QMap<QString, QString> entries = sectionEntries(ini, section);
        // The order of the kinds matters, as the first that accepts the entries wins. Each try
        // starts with a fresh sheet, so a refused kind leaves nothing behind. A section no kind
        // accepts is left out.
        for (TSheetKind kind : kinds) {
            TStyleSheet sheet;
            sheet.Kind = kind;
            // The stored caption goes before the section name, which may carry a number added by
            // WriteStyleFile().
            sheet.Caption = entries.value(QStringLiteral("Caption"), section);
            if (ReadStyleSheetEntries(entries, sheet)) {
                sheets << sheet;
                break;
            }
        }
    }
    return sheets;
}

} // namespace

QList<TStyleSheet> ReadStyleFile(const QString &fileName, TSheetKind kind)
{
    return readSheets(fileName, {kind});
}

QList<TStyleSheet> ReadStyleFileAllKinds(const QString &fileName)
{
    return readSheets(fileName, {TSheetKind::Table, TSheetKind::BandedTable, TSheetKind::Card});
}

void WriteStyleFile(const QString &fileName, const QList<TStyleSheet> &sheets)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // Built beside the file and put in its place when whole: a write that fails halfway keeps the
    // sheets that were there. An empty list still leaves a file, so the next dialog finds no older
    // sheets.
    const QString building = fileName + QStringLiteral(".new");
    QString error;
    if (!tnk::files::WriteFileWhole(building, {}, &error)) {
        qCWarning(lcLogview) << "cannot write" << fileName << error;
        return;
    }
    try {
        // Lives inside the try block, so it is destroyed before the file is renamed.
        TSpecialINI ini(building);
        QStringList used;
        for (const TStyleSheet &sheet : sheets) {
            QString section = sheet.Caption.isEmpty() ? QStringLiteral("Sheet") : sheet.Caption;
            // Sheets may share a caption, but a repeated section name would erase the earlier
            // sheet. Case is ignored: "Blue", "blue", "Blue" become "Blue", "blue #2", "Blue #3".
            for (int n = 2; used.contains(section, Qt::CaseInsensitive); ++n)
                section = sheet.Caption + QStringLiteral(" #%1").arg(n);
            used << section;
            writeSheet(ini, section, sheet);
        }
    } catch (...) {
        QFile::remove(building);
        // Passed on to the caller, unlike a failed creation or rename, which is logged.
        throw;
    }
    if (!tnk::files::RenameFileOver(building, fileName, &error)) {
        QFile::remove(building);
        qCWarning(lcLogview) << "cannot write" << fileName << error;
    }
}

// Replaces the styles of sheets already in the repository, matched by caption without regard to
// case. Sheets missing from the file keep their styles, and stored ones without a counterpart are
// ignored.
void LoadViewStyles(TStyleRepository &repository, TSheetKind kind)
{
    const QList<TStyleSheet> loaded = ReadStyleFile(ViewStylesFile(), kind);
    for (TStyleSheet &sheet : repository.Sheets)
        for (const TStyleSheet &stored : loaded)
            if (stored.Caption.compare(sheet.Caption, Qt::CaseInsensitive) == 0)
                sheet.Styles = stored.Styles;
}

// Rewrites the section of each given sheet; other sections in the file stay as they are.
void SaveViewStyles(const TStyleRepository &repository)
{
    TSpecialINI ini(ViewStylesFile());
    for (const TStyleSheet &sheet : repository.Sheets)
        writeSheet(ini, sheet.Caption, sheet);
}

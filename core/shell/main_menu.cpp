/*
 * Builds the main window's menu bar and holds the small commands behind it. BuildMainMenu makes
 * the entries through MenuBuilder, which names each action and wires its handler through guarded.
 * A handler then calls a seam or a menu target, works on the main window and its MDI children, or
 * sends a command number to the active form. Several maintenance commands depend on their order:
 * close the log database, do the work, then open it again, with the desktop's windows coming back
 * last. The window list at the end of the Fenster menu is not fixed; FillWindowList makes it again
 * each time that menu opens.
 */
#include "core/shell/main_menu.h"
#include "core/base/program_values.h"
#include "core/seams/cluster_seam.h"
#include "core/seams/convert_seam.h"
#include "core/seams/country_seam.h"
#include "core/seams/logview_seam.h"
#include "core/seams/map_seam.h"
#include "core/seams/qsl_seam.h"
#include "core/seams/qso_seam.h"
#include "core/seams/station_seam.h"
#include "core/seams/stats_seam.h"

#include "core/base/connection_string_text.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/sql_script.h"
#include "core/seams/convert_seam.h"
#include "core/seams/stats_seam.h"
#include "core/shell/date_simulation.h"
#include "core/shell/desktop.h"
#include "core/shell/main_window.h"
#include "core/shell/menu_targets.h"
#include "core/shell/startup.h"
#include "core/widgets/about_box.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/form_messages.h"
#include "core/widgets/help_search.h"
#include "core/widgets/help_viewer.h"
#include "core/widgets/messages.h"
#include "core/widgets/property_sets.h"
#include "core/widgets/window_keys.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTextStream>
#include <QUrl>

namespace {

const QString kHomePage = ProgramWebAddress;
// The path is joined on without a separator, so ProgramWebAddress has to end in a slash for this
// link to work.
const QString kForum = ProgramWebAddress + QStringLiteral("forum/");

// Every command runs inside this guard: its failure is shown and the program goes on.
template <class F> void guarded(F &&command)
{
    // Menu handlers are called from Qt's event loop, and Qt does not support an exception
    // travelling out through it. Everything therefore has to be caught here, also types that do
    // not derive from std::exception.
    try {
        command();
    } catch (...) {
        ShowProgramException(std::current_exception());
    }
}

// Gives the window inside the active MDI frame, not the frame itself. The result is nullptr when
// no child is active, and also when a frame has lost its widget, so callers have to test it.
QWidget *activeChild(TMainForm &form)
{
    QMdiSubWindow *sub = form.MdiArea()->activeSubWindow();
    return sub ? sub->widget() : nullptr;
}

// The focused control inside the active MDI child; nullptr without one.
QWidget *focusedControlOfActiveChild(TMainForm &form)
{
    QWidget *child = activeChild(form);
    if (!child)
        return nullptr;
    // focusWidget() remembers which control last had the focus within this window, even while the
    // keyboard focus is elsewhere. That is why the right field is still found when the command
    // comes from an open menu.
    QWidget *focus = child->focusWidget();
    return focus && child->isAncestorOf(focus) ? focus : nullptr;
}

// Cut, copy or paste on the control when it is a text control (line edits, text edits and the
// in-place editors of grids); other controls ignore it.
void clipboardCommand(TMainForm &form, const char *slot)
{
    // Without a focused control the command ends quietly; Cut, Copy and Paste are not disabled
    // beforehand for that case.
    QWidget *focus = focusedControlOfActiveChild(form);
    if (!focus)
        return;
    // indexOfMethod wants a full signature while invokeMethod wants the bare name: "cut" is looked
    // up as "cut()" but called as "cut". The lookup gives -1 for a control without that slot, and
    // the command is then skipped.
    const QByteArray signature = QByteArray(slot) + "()";
    if (focus->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(focus, slot);
}

// Passes just a number; the receiving form decides what it means. "Drucken..." sends 3,
// "Seitenansicht" 5, "Optionen für aktives Fenster" 9, and both font commands send 11. A number
// changed here has to change in the forms that handle it too.
void toActiveForm(uint command)
{
    PostToActiveForm(MsgActiveFormCommand, command, 0);
}

// The languages of the dictionary; picking one switches the dictionary (and so the program) to it.
void chooseLanguage(TMainForm &form)
{
    TTKDictionary *dictionary = Dictionary();
    if (!dictionary)
        return;
    // The native language takes row 0 and the dictionary's own languages follow, so a row is
    // always one more than the language number. The native language thus has the number -1.
    QStringList names{dictionary->NativeLanguageName()};
    names << dictionary->LanguageNames();
    QInputDialog dialog(&form);
    dialog.setObjectName(QStringLiteral("LanguageDialog"));
    dialog.setWindowTitle(TranslateText(QStringLiteral("Sprache")));
    dialog.setLabelText(TranslateText(QStringLiteral("Sprache")));
    dialog.setComboBoxItems(names);
    dialog.setComboBoxEditable(false);
    // Language 0 preselects row 1, and -1 preselects row 0. value() gives an empty text for a row
    // outside the list instead of failing.
    dialog.setTextValue(names.value(dictionary->Language() + 1));
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return;
    // The way back from text to number: the third name is found at index 2 and becomes language 1.
    // indexOf returns the first match, so the names have to differ for each language to be
    // reachable.
    const int index = int(names.indexOf(dialog.textValue()));
    if (index >= 0)
        dictionary->SetLanguage(index - 1);
}

// The font dialog preset with the widget's font; true and the chosen font on OK.
bool chooseFont(QWidget *parent, const QFont &preset, QFont &chosen)
{
    QFontDialog dialog(preset, parent);
    dialog.setObjectName(QStringLiteral("FontDialog"));
    // On Cancel the output font stays untouched, so callers may use it only after a true result.
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return false;
    chosen = dialog.selectedFont();
    return true;
}

// The main window's font is the source for the others: a chosen font is set there first, and the
// children then take form.font(). Command 11 goes out last, when the new fonts are already in
// place.
void setFontForAllWindows(TMainForm &form)
{
    QFont font;
    if (chooseFont(&form, form.font(), font))
        form.setFont(font);
    const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QWidget *child = (*it)->widget()) // a frame whose window just closed has none
            child->setFont(form.font());
    toActiveForm(11);
}

// Changes one child and leaves the main window's font alone. Without an active child no dialog
// appears. The dialog starts from the child's own font, which may differ from that of the main
// window.
void setFontForActiveWindow(TMainForm &form)
{
    if (QWidget *child = activeChild(form)) {
        QFont font;
        if (chooseFont(&form, child->font(), font))
            child->setFont(font);
    }
    toActiveForm(11);
}

void printerSetup(TMainForm &form)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, &form);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog"));
    ExecModalDialog(dialog);
}

void executeSQLScript(TMainForm &form)
{
    QFileDialog dialog(&form, TranslateText(QStringLiteral("SQL Script")), ProgramDir(),
                       QStringLiteral("SQL (*.SQL *.sql)"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (ExecModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // The whole file is read before the first statement runs, as ExecuteSQLScript takes the script
    // as a list of lines. Text mode has already turned CR LF line ends into plain LF.
    QStringList lines;
    QTextStream in(&file);
    while (!in.atEnd())
        lines << in.readLine();
    const bool executed = ExecuteSQLScript(LogDBState(), ProgramValues(), lines, MainConnection());
    // Any statement of the script, also one before a failing one, may have changed QSOs: the windows
    // and the held statistics read them again.
    emit DatabaseNotifier().QSOsChanged(QSOsChangedTogether, 0);
    // The success message waits until the listeners have been told of the change. When the script
    // reports false, the refresh above has still been sent and just this message is left out.
    if (executed)
        ShowInfoMessage(QStringLiteral("SQL ") + fileName + QStringLiteral(" successfully executed"), &form);
}

// The import wizards keep their submenu disabled while they run, also when they fail.
void runImport(QMenu *submenu, TConvertSeam::ImportKind kind)
{
    // Disabling the submenu blocks all its entries, so no second import can be started from it
    // while a wizard is open. This includes the "TARNWICK-DB" entry, which does not itself run
    // through this function.
    submenu->setEnabled(false);
    try {
        ConvertSeam().RunImportWizard(kind);
    } catch (...) {
        // The submenu has to be enabled again before the exception goes on, because nothing after
        // the rethrow runs here. The bare throw passes on the original exception, which guarded
        // then shows.
        submenu->setEnabled(true);
        throw;
    }
    submenu->setEnabled(true);
}

void compactLogDatabase(TMainForm &form)
{
    // Shared by the normal and the failing path, so that the log is reopened either way.
    // CompactCounter goes back to 0 only after a compaction that succeeded; otherwise it keeps its
    // value.
    auto afterwards = [&form] {
        form.ReopenLogDB();
        if (DBForm().LastCompactSucceeded)
            DBForm().CompactCounter = 0;
    };
    // The log is closed before compacting, as the work is done on the database file as a whole.
    // From here on each way out has to pass through afterwards, or the program would be left
    // without its log.
    form.CloseLogDB();
    try {
        MenuTargets().CompactLogDatabase();
    } catch (...) {
        afterwards();
        throw;
    }
    afterwards();
}

// The order counts: the upgrade comes after the open, and the list of statistics is reloaded last,
// once both have finished. If a step throws, the later ones are skipped and guarded shows the
// failure.
void openStatDB()
{
    DBForm().OpenStatDB(SettingsIni(), QString(), true);
    MenuTargets().UpgradeStatDB();
    StatsSeam().ReloadSTCheckStatList();
}

// Cascading and minimising start from the area's own corner: placed while it is scrolled, windows would
// stand off by the scroll once it springs back, and icons leave a scroll bar over empty room.
void scrollToOrigin(QMdiArea *area)
{
    area->horizontalScrollBar()->setValue(0);
    area->verticalScrollBar()->setValue(0);
}

// Lines up the minimised windows in one row along the lower edge, in the order they were created;
// windows that are not minimised stay where they are. With a viewport 600 high and two icons of
// 160 by 30, the first goes to (0, 570) and the second to (160, 570).
void arrangeIcons(QMdiArea *area)
{
    int x = 0;
    for (QMdiSubWindow *sub : area->subWindowList()) {
        if (!sub->isMinimized())
            continue;
        sub->move(x, area->viewport()->height() - sub->height());
        x += sub->width();
    }
}

// Gives the menus and actions their object names, hints, shortcuts and guarded handlers. The
// builder itself may be gone after BuildMainMenu, since the connections keep copies of the
// handlers and refer to the main window, not to the builder. The window has to outlive the
// builder.
class MenuBuilder {
public:
    explicit MenuBuilder(TMainForm &form) : m_form(form) {}

    QMenu *top(const char *name, const char *caption, const char *hint = nullptr)
    {
        QMenu *m = m_form.menuBar()->addMenu(QString::fromUtf8(caption));
        name_(m, name, hint);
        // A menu and the action that opens it are two objects, so they get two names: "File1" for
        // the menu and "File1Action" for its action. A search by name then cannot mix them up.
        m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
        return m;
    }
    QMenu *sub(QMenu *parent, const char *name, const char *caption)
    {
        QMenu *m = parent->addMenu(QString::fromUtf8(caption));
        name_(m, name, nullptr);
        m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
        return m;
    }
    template <class F>
    QAction *item(QMenu *menu, const char *name, const char *caption, F handler, const char *hint = nullptr,
                  QKeySequence shortcut = {})
    {
        // The action is returned because some callers still adjust it: they disable it, make it
        // checkable, hide it or set a property on it.
        QAction *a = menu->addAction(QString::fromUtf8(caption));
        setUp(a, name, handler, hint, shortcut);
        return a;
    }
    // Hidden items stay out of the menu (a hidden QAction is disabled too) but keep their state.
    template <class F> QAction *hidden(QMenu *menu, const char *name, const char *caption, F handler)
    {
        // The menu is only the parent here, so it deletes the action in the end but does not show
        // it. No hint and no shortcut are set for such an action.
        auto *a = new QAction(QString::fromUtf8(caption), menu);
        setUp(a, name, handler, nullptr, {});
        return a;
    }
    // An action with a name but without a command: it is not shown, and triggering it from code
    // does nothing.
    QAction *nothing(QMenu *menu, const char *name, const char *caption)
    {
        return hidden(menu, name, caption, [] {});
    }

private:
    void name_(QMenu *m, const char *name, const char *hint)
    {
        m->setObjectName(QString::fromLatin1(name));
        // QMenu has no status tip of its own; the hint belongs on the action that stands for the
        // menu in the bar or in the parent menu.
        if (hint)
            m->menuAction()->setStatusTip(QString::fromUtf8(hint));
    }
    template <class F> void setUp(QAction *a, const char *name, F handler, const char *hint, QKeySequence key)
    {
        a->setObjectName(QString::fromLatin1(name));
        if (hint) {
            a->setStatusTip(QString::fromUtf8(hint));
            a->setToolTip(QString::fromUtf8(hint));
        }
        if (!key.isEmpty())
            a->setShortcut(key);
        // The handler is copied, because the lambda passed in ends with the statement that made
        // it. The main window as context object ends the connection when the window is destroyed.
        // The copy is const inside this lambda, so a handler declared mutable would not compile.
        // The checked state that triggered passes along is dropped.
        QObject::connect(a, &QAction::triggered, &m_form, [handler] { guarded(handler); });
    }

    TMainForm &m_form;
};

// A change of the whole log that runs without a window of its own: asked first, its end told.
void RunConfirmed(const char *question, const char *done, const std::function<void()> &work)
{
    // The German texts are the keys for the translation, so changing the wording in a menu entry
    // also changes what is looked up in the dictionary.
    if (!AskYesNo(TranslateText(QString::fromUtf8(question))))
        return;
    // When the work throws, the closing message is skipped and the exception reaches guarded, so a
    // failed run is not reported as done.
    work();
    ShowInfoMessage(TranslateText(QString::fromUtf8(done)));
}

} // namespace

// Replaces the window entries at the end of the menu and leaves the fixed commands in place. It
// can be called any number of times, because entries carry a marker property by which the next
// call finds them.
void FillWindowList(TMainForm &form, QMenu *windowMenu)
{
    // actions() returns a copy of the list, so deleting an action inside the loop does not disturb
    // it. Deleting an action also takes it out of the menu.
    for (QAction *a : windowMenu->actions()) {
        if (a->property("tnkWindowListEntry").toBool())
            delete a;
    }
    const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
    // Stopping here keeps a lone separator from standing under the fixed commands when no window
    // is open.
    if (children.isEmpty())
        return;
    QAction *separator = windowMenu->addSeparator();
    separator->setProperty("tnkWindowListEntry", true);
    // Windows are numbered in the order they were created, so switching between them does not
    // renumber them. The third window with the title "Log & Map" gets the caption "&3 Log && Map".
    // The number is filled in before the title, so a "%1" within a title is not taken for a
    // placeholder.
    int n = 0;
    for (QMdiSubWindow *sub : children) {
        // A title's own "&" is shown, not taken for a shortcut.
        QAction *a = windowMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(
            QString(sub->windowTitle()).replace(u'&', QLatin1String("&&"))));
        a->setProperty("tnkWindowListEntry", true);
        a->setCheckable(true);
        a->setChecked(sub == form.MdiArea()->activeSubWindow());
        // The entry holds a plain pointer to the frame, which is valid only as long as that window
        // is open. The list therefore has to be made afresh before the menu is shown.
        QObject::connect(a, &QAction::triggered, form.MdiArea(),
                         [area = form.MdiArea(), sub] { area->setActiveSubWindow(sub); });
    }
}

void BuildMainMenu(TMainForm &form)
{
    // Handlers capture this pointer by value, as they run long after this function has returned.
    TMainForm *f = &form;
    MenuBuilder b(form);
    // Looks up the menu targets when a command runs, not while the menu is being built. The
    // written return type matters: without it the lambda would return a copy of the targets
    // instead of a reference.
    auto mt = []() -> TMenuTargets & { return MenuTargets(); };
    using Import = TConvertSeam::ImportKind;
    auto ctrl = [](int key) { return QKeySequence(Qt::CTRL | key); };

    form.menuBar()->setObjectName(QStringLiteral("MainMenu"));

    // ---- Datei
    QMenu *file = b.top("File1", "&Datei", "Dateibefehle");
    b.item(
        file, "Logbuchffnen1", "&Logbuch-DB öffnen",
        [f] {
            // The old log is closed before another is chosen, and the held statistics, which
            // belong to it, are dropped before the desktop opens, so the windows do not start from
            // the figures of the previous log.
            f->CloseLogDB();
            DBForm().OpenLogDB(SettingsIni(), QString(), true);
            StatsSeam().FreeInMemoryStatisticController();
            f->OpenDesktop();
        },
        "TARNWICK Logbuch Datenbank öffnen");
    b.item(
        file, "Sichern1", "Sichern...",
        [f, mt] {
            f->CloseLogDB();
            // The path of the database is taken from the connection string after the close, so
            // MTNKDB has to keep that string while it is not connected.
            mt().BackupDatabase(
                GetConnStrValue(QStringLiteral("Data Source"), DBForm().MTNKDB->ConnectionString()).left(200),
                ProgramDirectory());
            f->ReopenLogDB();
        },
        "TARNWICK Datenbank sichern");
    b.item(
        file, "Wiederherstellen1", "Wiederherstellen...",
        [f, mt] {
            f->CloseLogDB();
            mt().RestoreDatabase(ProgramDirectory());
            // The restored log holds other QSOs than the figures held of the one it replaced.
            StatsSeam().FreeInMemoryStatisticController();
            f->ReopenLogDB();
        },
        "TARNWICK Datenbank wiederherstellen");
    b.item(file, "NewDBMnu", "Neue Logbuch-&DB erstellen", [mt] { mt().NewLogDatabase(); });
    b.item(
        file, "HMnuDBComp", "Datenbank komprimieren", [f] { compactLogDatabase(*f); },
        "Datenbank komprimieren, spart Platz und verschnellert den Zugriff");
    b.item(file, "OpenCtryDBmnu", "Länder-Datenbank öffnen", [mt] {
        // Linking comes after the open, so that the links refer to the country database just
        // opened and not to the one before.
        StartupServices().OpenCtryDB(QString(), true);
        mt().LinkCountryTables();
    });
    file->addSeparator();
    QMenu *import = b.sub(file, "QSOsImportieren1", "QSO's Importieren...");
    b.item(
        import, "MnuImpTNKDB", "TARNWICK-DB", [] { ConvertSeam().OpenMergeDBWindow(); },
        "QSO's aus anderer TARNWICK Datenbank importieren");
    b.item(import, "TARNWICKVersion3Log1", "TARNWICK Version 3 Log",
           [import] { runImport(import, Import::OldVersion); });
    b.item(import, "mnuADIF", "ADIF Datei", [import] { runImport(import, Import::Adif); });
    b.item(import, "ImportDBaseParadoxDaten1", "Import DBase/Paradox Daten",
           [import] { runImport(import, Import::Database); });
    b.item(import, "ImportTextDaten1", "Import Text Daten", [import] { runImport(import, Import::Text); });
    QMenu *stat = b.sub(file, "StatistikImportierenExportieren1", "Statistik Import /  Export...");
    b.item(stat, "ImportStatMnu", "Import Statistik", [] { StatsSeam().ShowStatImportDialog(); });
    b.item(stat, "ExportStatistik1", "Export Statistik", [] { StatsSeam().ShowStatExportDialog(); });
    file->addSeparator();
    b.hidden(file, "FileOpenNew", "&Neu", [] { toActiveForm(6); });
    b.hidden(file, "FileOpenItem", "&Öffnen", [] { toActiveForm(4); });
    b.hidden(file, "FileSaveItem", "Speichern", [] { toActiveForm(7); });
    b.hidden(file, "FileSaveAsItem", "Speichern unter...", [] { toActiveForm(8); });
    b.item(file, "Drucken", "Drucken...", [] { toActiveForm(3); });
    b.item(file, "Druckereinrichtung2", "Druckereinrichtung...", [f] { printerSetup(*f); });
    b.item(file, "Preview", "Seitenansicht", [] { toActiveForm(5); });
    file->addSeparator();
    b.item(file, "FileCloseItem", "Schliessen", [f] {
        // close() asks the window first, and the window may refuse in its close event. "Beenden"
        // below works the same way for the main window, so neither command can be relied on to end
        // what it closes.
        if (QMdiSubWindow *sub = f->MdiArea()->activeSubWindow())
            sub->close();
    });
    b.item(
        file, "FileExitItem", "Be&enden", [f] { f->close(); }, "Anwendung beenden");

    // ---- Bearbeiten
    QMenu *edit = b.top("Edit1", "&Bearbeiten");
    b.item(edit, "BandMnu", "&Band addieren / ändern", [] { CountrySeam().ShowBandEditor(); });
    b.item(edit, "BandplanMnu", "Bandplan  ändern", [] { CountrySeam().ShowBandPlanEditor(); });
    b.item(edit, "ModeMnu", "&Mode addieren / ändern", [] { CountrySeam().ShowModeEditor(); });
    b.item(edit, "Lnderdatenbank1", "Länderdatenbank", [] { CountrySeam().OpenCountryTableWindow(); });
    b.item(edit, "StatsitikDefMnu", "&Statistiken definieren ",
           [] { StatsSeam().ShowStatDefinitionEditor(); });
    b.item(edit, "EditSortRules1", "Edit Sort Rules", [] { QslSeam().OpenSortRuleEditor(); });
    b.item(edit, "EditQSLPseTnx1", "Edit QSL Pse/Tnx", [] { QslSeam().ShowQSLTextDialog(); });
    edit->addSeparator();
    // They do in the field with the focus what its own keys do: a text field keeps those keys.
    const auto inField = [](QAction *a) { a->setProperty(TWindowKeys::EditsInField, true); };
    inField(b.item(
        edit, "CutItem", "&Ausschneiden", [f] { clipboardCommand(*f, "cut"); }, nullptr, ctrl(Qt::Key_X)));
    inField(b.item(
        edit, "CopyItem", "&Kopieren", [f] { clipboardCommand(*f, "copy"); }, nullptr, ctrl(Qt::Key_C)));
    inField(b.item(
        edit, "PasteItem", "&Einfugen", [f] { clipboardCommand(*f, "paste"); }, nullptr, ctrl(Qt::Key_V)));

    // ---- Ansicht
    QMenu *view = b.top("Ansicht", "&Ansicht");
    b.item(
        view, "QSOaddieren1", "QSO eingeben", [] { QsoSeam().OpenQSOEntryWindow(QString()); }, nullptr,
        ctrl(Qt::Key_A));
    b.item(view, "QSORound1", "QSO Round M", [] { QsoSeam().ShowQSORoundWindow(); });
    b.item(
        view, "GridWindowMnu", "&Logbuch Ansicht (letzte) ",
        [] {
            QString name =
                SettingsIni().ReadString(QStringLiteral("COMMON"), QStringLiteral("Last_Log_View"));
            // Before a view has been remembered the setting is empty. The name of the key then
            // serves as the name of the view, so OpenGridLogWindow does not get an empty name
            // here.
            if (name.isEmpty())
                name = QStringLiteral("Last_Log_View");
            LogviewSeam().OpenGridLogWindow(name);
        },
        nullptr, ctrl(Qt::Key_L));
    b.item(
        view, "ShoeLogviewDlg", "Logbuch Ansicht Auswahl",
        [] { LogviewSeam().OpenGridLogWindow(QStringLiteral("Standard_LogView")); }, nullptr,
        ctrl(Qt::Key_W));
    b.item(
        view, "SQLWindowMnu", "Berichte", [] { LogviewSeam().ShowReportForm(nullptr, QString()); }, nullptr,
        ctrl(Qt::Key_R));
    b.item(
        view, "QSOGroupMnu", "QSO-Gruppe", [] { LogviewSeam().OpenGroupView(QString()); }, nullptr,
        ctrl(Qt::Key_G));
    b.item(
        view, "CDCallbookMnu", "CD-Callbook", [] { QsoSeam().OpenCallBookWindow(QString()); }, nullptr,
        ctrl(Qt::Key_B));
    b.item(
        view, "QSLManagerMnu", "&QSL Manager ", [] { QslSeam().ShowQSLManagerWindow(QString()); }, nullptr,
        ctrl(Qt::Key_M));
    b.item(view, "TermineSchedules1", "Termine / Schedules",
           [] { ClusterSeam().OpenScheduleWindow(QString()); });
    view->addSeparator();
    b.item(
        view, "SatisticMnu", "&Statistik", [] { StatsSeam().OpenStatWinForm(QString()); }, nullptr,
        ctrl(Qt::Key_S));
    b.item(
        view, "StatistikQuickView1", "Statistik-Quick-View", [] { StatsSeam().ShowQuickView(QString()); },
        nullptr, ctrl(Qt::Key_U));
    b.item(
        view, "QuickInformationen1", "Statistik-Q&uick-Infos",
        [] { StatsSeam().OpenQuickInfoWindow(QString()); }, nullptr,
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V));
    b.item(view, "AusbreitungsVorhersage1", "Propagation Prediction",
           [] { MapSeam().OpenPropagationChart(QString()); });
    b.item(
        view, "Kreuztabelle1", "Kreuztabelle",
        [mt] {
            // The pivot window and the pivot wizard in the Assistenten menu both need this call
            // first; a new entry that opens a pivot table should make it too.
            mt().EnsureQSOsSorted();
            StatsSeam().OpenPivotWindow(QString());
        },
        nullptr, ctrl(Qt::Key_K));
    view->addSeparator();
    b.item(
        view, "DXDEMnu", "DX-&Cluster-Meldungen", [] { ClusterSeam().OpenDXSpotWindow(QString()); }, nullptr,
        ctrl(Qt::Key_D));
    b.item(
        view, "elnetControlWindow1", "Telnet Control Window", [] { ClusterSeam().OpenTelnetControlWindow(); },
        nullptr, ctrl(Qt::Key_T));
    b.item(view, "PacketMonitorWindow1", "Packet Monitor Window", [] { ClusterSeam().OpenPacketWindow(); });
    b.item(
        view, "RotorInterfaceviewmnu", "Rotor-Interface", [] { StationSeam().CreateRotorDisplay(); },
        "Rotor-Interface in Fenster anzeigen");
    b.item(view, "TransceiverInterface1", "Transceiver-Interface",
           [] { StationSeam().OpenTransceiverWindow(); });
    b.item(
        view, "Landkarte1", "Landkarte", [] { MapSeam().OpenMapWindow(QString()); }, "Landkarte anzeigen");

    // ---- Optionen
    QMenu *options = b.top("OptionMnu", "&Optionen");
    b.item(options, "WindowOptMnu", "&Optionen für aktives Fenster", [] { toActiveForm(9); });
    b.item(options, "Language", "&Sprache", [f] { chooseLanguage(*f); });
    b.item(options, "Durchstrichene0drucken1", "Durchstrichene 0 drucken...",
           [] { LogviewSeam().ShowPrintZeroDialog(); });
    b.item(options, "SetFontforallWindows1", "Set Font for all Windows", [f] { setFontForAllWindows(*f); });
    options->addSeparator();
    b.item(options, "CallbuchCD1", "&Callbuch-CD Angaben", [] { QsoSeam().ShowCallBookOptions(); });
    b.item(options, "QSLManager1", "QSL-Manager Angaben", [] { QslSeam().ShowQSLManagerOptions(); });
    b.item(options, "RotorInterfacemnu", "Rotor-Interface", [] { StationSeam().ShowRotorSettingsDialog(); });
    b.item(options, "TransceiverInterface2", "Transceiver-Interface",
           [] { StationSeam().ShowTransceiverSettingsDialog(); });
    QMenu *cw = b.sub(options, "CWInterface1", "CW-Interface");
    // The number selects the program the dialog is for: 3 for CWType and 1 for CWGet. Number 2 is
    // used by TrueTTY, which sits in the PSK submenu but opens this same dialog.
    b.item(cw, "CWInterfaceCWType1", "CW-Interface (CWType) ",
           [] { StationSeam().ShowCWInterfaceDialog(3); });
    b.item(cw, "CWInterfaceCWGet1", "CW-Interface (CWGet) ", [] { StationSeam().ShowCWInterfaceDialog(1); });
    QMenu *psk = b.sub(options, "PSKInterface1", "PSK-Interface");
    auto *radio = new QActionGroup(psk);
    radio->setObjectName(QStringLiteral("PSKRadioGroup101"));
    // At most one of the three programs is marked, and a click on the marked one takes its mark
    // away, so none may be marked. Plain exclusive mode would not allow that last step.
    radio->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction *a :
         {b.item(psk, "HamScopeItem", "HamScope", [] { StationSeam().ShowPSKSelectDialog(1); }),
          b.item(psk, "MixWmnu", "MixW", [] { StationSeam().ShowPSKSelectDialog(2); }),
          b.item(psk, "TrueTTYItem", "TrueTTY", [] { StationSeam().ShowCWInterfaceDialog(2); })}) {
        // Once checkable, an action changes its mark before triggered is sent, so the mark has
        // already moved when the dialog opens.
        a->setCheckable(true);
        radio->addAction(a);
    }
    b.item(options, "MitPacketProgrammverbinden1", "Mit &Packet-Programm verbinden",
           [] { ClusterSeam().ShowPacketSettingsDialog(false); });
    // Built disabled: the entry is visible but cannot be triggered until the action is enabled.
    b.item(options, "PacketProgMnu", "Start external Packetprogram", [] {
         ClusterSeam().StartAGWPacketProgram();
     })->setEnabled(false);
    options->addSeparator();
    b.item(
        options, "FenstereigenschaftenSpeichern1", "Fenstereigenschaften Speichern ...",
        [] { SaveActiveWindowProperties(); }, "Eigenschaften des aktiven Fensters speichern.");
    b.item(options, "FontforActiveWindow1", "Font for Active Window", [f] { setFontForActiveWindow(*f); });
    QAction *saveAtExit = b.item(
        options, "SaveDesktopatExit", "Desktop sichern",
        [f] {
            // The flag decides and the mark follows it. Qt has already flipped the mark by the
            // time this runs, so it is set once more from the flag. If the flag is true but the
            // mark is missing, the click turns the mark on, the flag becomes false and
            // setChecked(false) brings both together.
            f->SaveDesktopAtExit = !f->SaveDesktopAtExit;
            f->MenuAction(QStringLiteral("SaveDesktopatExit"))->setChecked(f->SaveDesktopAtExit);
        },
        "Die Desktop Informationen werden beim Verlassen gespeichert");
    // The action starts without a mark, whatever SaveDesktopAtExit holds; code that loads the flag
    // has to set the mark as well.
    saveAtExit->setCheckable(true);
    b.item(options, "Oberflchespeichern1", "Oberfläche speichern...", [f] { SaveDesktopMnuClick(*f); });
    b.item(options, "NeueOberflcheLaden1", "Neue Oberfläche Laden...", [f] { loadDeskTopMnuClick(*f); });
    b.item(options, "ActiveStatistics1", "Active Statistics",
           [] { StatsSeam().ShowActiveStatisticsDialog(); });

    // ---- Assistenten
    QMenu *wizards = b.top("Hmnuassist", "Assistenten");
    b.item(wizards, "QSLKartenDrucken1", "QSL-Karten Drucken", [] { QslSeam().RunQSLPrintWizard(); });
    b.item(wizards, "Kreuztabellenerstellen1", "Kreuztabellen erstellen", [mt] {
        mt().EnsureQSOsSorted();
        StatsSeam().RunPivotWizard();
    });

    // ---- Werkzeuge
    QMenu *tools = b.top("Werkzeuge1", "&Werkzeuge");
    b.item(
        tools, "QSLEingang1", "QSL-Eingang", [] { QslSeam().ShowQSLReceivedWindow(QString()); },
        "Eingang von QSL-Karten bearbeiten");
    b.nothing(tools, "QSLEingangalteVersion1", "QSL_Eingang (alte Version)");
    b.item(
        tools, "LOTWSynch", "&LOTW Synchronization", [] { QslSeam().ShowLOTWOperations(); },
        "Synchronize your Log with LOTW");
    QMenu *info = b.sub(tools, "InformationsTabellen1", "Informations-Tabellen");
    b.item(info, "Erstellen1", "Erstellen / Löschen", [] { CountrySeam().ShowInfoTableCreate(); });
    b.item(info, "Bearbeiten1", "Export / Import / Edit", [] { CountrySeam().ShowInfoTableEdit(); });
    b.nothing(info, "DXCCInfTaberstellen1", "DXCC Inf-Tab erstellen");
    b.item(info, "InfoTabellenzuweisen1", "Info-Tabellen zuweisen",
           [] { CountrySeam().ShowInfoFieldsDialog(); });
    b.item(tools, "UpdateQSOsforCallSignbasedStatistics1", "Update QSO's for Call Sign based Statistics",
           [] { CountrySeam().ShowUpdateFromInfoDialog(); });
    b.item(
        tools, "QSOGruppedefinieren1", "QSO-Gruppe definieren",
        [] {
            // The call needs these two variables, but this command is only for defining groups, so
            // whatever is selected is dropped afterwards.
            QString name;
            int id = -1;
            LogviewSeam().SelectQSOGroup(name, id);
        },
        "Neue QSO-Gruppe anlegen oder bestehende ändern");
    tools->addSeparator();
    b.item(
        tools, "ResequenceQSOs1", "Re-Sequence QSOs ",
        [mt] {
            RunConfirmed("Die QSOs nach Datum und Zeit neu nummerieren?", "Die QSOs sind neu nummeriert.",
                         [mt] { mt().ResequenceQSOs(); });
        },
        "Re-Assign sequence numbers to QSOs based on date and time");
    b.item(tools, "SortQSOsinDateTimeOrder1", "Sort QSO's in Date / Time Order", [f, mt] {
        // The sort needs a connection but no windows that show the log, so only MTNKDB is opened
        // again before it. OpenDesktop comes last, and the windows then read the rows in their new
        // order.
        f->CloseLogDB();
        DBForm().MTNKDB->Open();
        mt().SortLogbookByDateTime();
        f->OpenDesktop();
    });
    b.item(
        tools, "DBZhlerneusetzen1", "DB-Zähler neu setzen",
        [] {
            // The work is just setting a flag, so the closing message appears at once; no counter
            // is changed by the command itself.
            RunConfirmed("QSO- und Rufzeichenzähler beim nächsten Start neu berechnen?",
                         "Die Zähler werden beim nächsten Start neu berechnet.",
                         [] { ProgramValues().DBCounterResetRequested = true; });
        },
        "QSO und Rufzeichenzähler neu berechnen (erst nach Neustart gültig)");
    b.item(tools, "DBVebindungauffrischen1", "DB Vebindung auffrischen", [f] {
        f->CloseLogDB();
        // Open again at once: the lists read before any window opens (tables, the status line) need it.
        DBForm().MTNKDB->Open();
        f->OpenDesktop();
        f->ShowHint();
    });
    // A doubled "&" shows as a single one; a lone "&" would mark the next character as the
    // shortcut letter.
    b.item(tools, "Datetimesimulation", "Date && Time Simulation", [f] { ShowDateTimeSimulation(f); });
    b.nothing(tools, "UpdateCtryDB", "Update Ctry-DB");
    QMenu *experts = b.sub(tools, "ForExpertsonly1", "For Experts only");
    b.item(experts, "OpenStatDB1", "Open Stat DB", [] { openStatDB(); });
    b.item(experts, "ExecuteSQLScript1", "Execute SQL Script", [f] { executeSQLScript(*f); });
    // Shown: the query builder's model can now be looked at and extended here.
    b.item(experts, "DataModel1", "Data Model", [] { LogviewSeam().ShowDataModelDialog(); });
    b.item(experts, "SetDXCCinCallbook1", "Set DXCC in Callbook", [mt] {
        RunConfirmed("Die DXCC-Angaben aller Callbook-Einträge ergänzen?",
                     "Die DXCC-Angaben der Callbook-Einträge sind ergänzt.",
                     [mt] { mt().AddDXCCToCallbook(); });
    });
    b.item(experts, "AddQSLManagerEntries1", "Add QSL Manager Entries", [mt] {
        RunConfirmed("Callbook-Einträge für alle QSL-Manager anlegen?",
                     "Die Callbook-Einträge der QSL-Manager sind angelegt.",
                     [mt] { mt().AddQSLManagerEntries(); });
    });
    b.item(tools, "ResolveStatisticFieldConflicts1", "Resolve Statistic Field Conflicts",
           [] { StatsSeam().ShowStatConflictsDialog(); });
    // Unlike the entries made with hidden(), this one has its place in the menu, so
    // setVisible(true) would be enough to show it there.
    b.item(tools, "RELAYD", "RELAYD", [] { StationSeam().OpenRelayWindow(); })->setVisible(false);
    b.hidden(tools, "SetFontMNU", "Test Font", [f] { setFontForAllWindows(*f); });
    b.hidden(tools, "TestWindow1", "Test Window", [] { LogviewSeam().OpenCrossTableView(QString()); });

    // ---- New Functions
    QMenu *newFunctions = b.top("Neu1", "New Functions");
    b.item(newFunctions, "estStatistic1", "Statistic", [] { StatsSeam().OpenStatisticWinForm(QString()); });
    b.item(newFunctions, "TestAwardMnu", "Award Administration",
           [] { StatsSeam().OpenAwardAdministration(); });
    b.item(newFunctions, "CreateModifyAward1", "Create / Modify Award Definitions",
           [] { StatsSeam().ShowStatRepSelection(2); });
    b.item(newFunctions, "estStatisticColor1", "Statistic Colors",
           [] { StatsSeam().ShowStatisticColorDialog(); });
    b.hidden(newFunctions, "ExportAward1", "Export Award", [] {
        // The grid exists only in some states of the program; on nullptr there is nothing to
        // export and the command does nothing.
        if (QWidget *grid = StatsSeam().AwardAdministrationGrid())
            ConvertSeam().ExportcxGrid(grid);
    });
    b.item(newFunctions, "N52CallbookView1", "Callbook View", [] { QsoSeam().OpenCallBookView(); });

    // ---- Fenster
    QMenu *window = b.top("Windowmnu", "&Fenster", "Befehle zum Anordnen von Fenstern");
    b.item(window, "WindowCascadeItem", "Ü&berlappend", [f] {
        scrollToOrigin(f->MdiArea());
        f->MdiArea()->cascadeSubWindows();
    });
    b.item(window, "WindowTileItem", "&Nebeneinander", [f] { f->MdiArea()->tileSubWindows(); });
    b.item(window, "WindowArrangeItem", "&Symbole anordnen", [f] { arrangeIcons(f->MdiArea()); });
    b.item(window, "WindowMinimizeItem", "&Alle verkleinern", [f] {
        scrollToOrigin(f->MdiArea());
        // The list is a copy in creation order, so its order stays fixed while minimising moves
        // the activation from window to window. It is walked backwards, the newest window first.
        const QList<QMdiSubWindow *> children = f->MdiArea()->subWindowList();
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            (*it)->showMinimized();
    });
    // aboutToShow comes just before the menu appears, so titles, the check mark and the frame
    // pointers in the list are current when the user sees them.
    QObject::connect(window, &QMenu::aboutToShow, f, [f, window] { FillWindowList(*f, window); });

    // ---- Hilfe
    QMenu *help = b.top("Hilfe1", "&Hilfe");
    b.item(help, "mnuHelpContents", "&Inhalt", [] {
        if (HtmlHelpViewer())
            HtmlHelpViewer()->DisplayTopic(QStringLiteral("Overview/Introduction.htm"));
    });
    b.item(help, "V4Help", "New in Version 5", [] {
        if (HtmlHelpViewer())
            HtmlHelpViewer()->DisplayTopic(QStringLiteral("Overview/Readme Text V5.htm"));
    });
    b.item(help, "Suchen1", "Suchen...", [] { ShowHelpKeywordSearch(); });
    b.nothing(help, "Hilfebenutzen1", "&Hilfe benutzen");
    help->addSeparator();
    b.item(help, "TarnwickHomePage1", "Tarnwick Home Page", [] { OpenExternalLink(QUrl(kHomePage)); });
    b.item(help, "TarnwickForum1", "Tarnwick Forum", [] { OpenExternalLink(QUrl(kForum)); });
    b.item(help, "InfoMnu", "In&fo...", [f] { ShowAboutBox(f); });
}

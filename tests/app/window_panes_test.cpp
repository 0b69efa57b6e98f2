// Panes that keep a height in pixels keep it: the window maximised and restored, resized, and its desktop
// reopened start after start, also with the window coming back maximised. Every window with a splitter
// says whether it has such a pane.

#include "window_catalogue_fixture.h"

#include "core/shell/desktop.h"
#include "core/shell/main_window.h"
#include "support/widget_probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSet>
#include <QSplitter>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using tnk::test::ClassNameOf;
using tnk::test::TCatalogueEntry;
using tnk::test::TOpenedAs;
using tnk::test::TOpenWindow;

// The classes of the sources that make a splitter: the class of the function that makes it.
QStringList ClassesWithASplitter()
{
    static const QRegularExpression making(QStringLiteral("\\bnew\\s+(?:QSplitter|TPaneSplitter)\\b"));
    static const QRegularExpression definition(QStringLiteral("^[\\w:<>*&, ]*?\\b(\\w+)::~?\\w+\\([^;]*$"),
                                               QRegularExpression::MultilineOption);
    QSet<QString> classes;
    for (const auto &file : tnk::test::ProgramSources({QStringLiteral("*.cpp")}))
        for (auto it = making.globalMatch(file.text); it.hasNext();) {
            const QString owner =
                tnk::test::LastCaptureBefore(definition, file.text, it.next().capturedStart());
            classes << (owner.isEmpty() ? QStringLiteral("? in ") + file.relative : owner);
        }
    QStringList sorted = classes.values();
    sorted.sort();
    return sorted;
}

// A pane whose height the window keeps in pixels: the splitter, the pane (its first widget) and what
// shows it, when it is not shown at once.
struct TPixelPane {
    const char *splitter;
    std::function<void(QWidget &)> show;
};

class WindowPanes : public tnk::test::WindowCatalogueTest {
protected:
    static QSplitter *splitterOf(QWidget *window, const char *name)
    {
        return window ? window->findChild<QSplitter *>(QString::fromLatin1(name)) : nullptr;
    }
    static int paneHeight(QSplitter *splitter) { return splitter->widget(0)->height(); }
    // The bar dragged by the mouse, as far as the offset.
    static void dragBar(QSplitter *splitter, int by)
    {
        QSplitterHandle *handle = splitter->handle(1);
        const QPoint from = handle->rect().center();
        tnk::test::MouseDrag(handle, from, from + QPoint(0, by));
        QApplication::processEvents();
    }
    QMdiSubWindow *frameOfClass(const QString &className)
    {
        for (QMdiSubWindow *sub : Main().MdiArea()->subWindowList())
            if (sub->widget() && ClassNameOf(sub->widget()) == className)
                return sub;
        return nullptr;
    }
};

TEST_F(WindowPanes, EveryPaneSizedInPixelsKeepsItsSize)
{
    // Windows with a splitter whose panes the window sizes in pixels, and those that share out their
    // room by proportion (the operator's drag aside), with what they are.
    const std::map<QString, TPixelPane> pixelPanes{
        {QStringLiteral("TStatwinForm"), {"Splitbar", {}}},
        {QStringLiteral("TQuickIForm"),
         {"GridPanel",
          [](QWidget &window) {
              // the QSO list below the statistic grid, shown by its button
              auto *button = window.findChild<QAbstractButton *>(QStringLiteral("ShowQSOBtn"));
              auto *panes = window.findChild<QSplitter *>(QStringLiteral("GridPanel"));
              if (button && panes && panes->widget(1)->isHidden())
                  tnk::test::MouseClick(button, button->rect().center());
          }}},
    };
    const std::map<QString, const char *> byProportion{
        {QStringLiteral("TRoundQSO"), "the round window's lists side by side"},
        {QStringLiteral("TStatRepEingabe"), "the statistics and their reports, one above the other"},
        {QStringLiteral("TStatEingabe"), "the definitions and their statement"},
        {QStringLiteral("TsrwReportWindow"), "the preview's pages and its list"},
        {QStringLiteral("TOpenReportDLG"), "the report files and their preview"},
        {QStringLiteral("TQueryDialog"), "the statement and its rows"},
        {QStringLiteral("TDataModelDialog"), "the tables and their rows"},
        {QStringLiteral("TPacketWindow"), "the received text and the typed lines"},
    };
    const QStringList withSplitter = ClassesWithASplitter();
    for (const QString &name : withSplitter)
        EXPECT_TRUE(pixelPanes.count(name) || byProportion.count(name))
            << name.toStdString() << " has a splitter the table does not name";
    for (const auto &[name, pane] : pixelPanes)
        EXPECT_TRUE(withSplitter.contains(name)) << name.toStdString();

    PrepareLog();
    StartProgram(-1);
    QStringList faults;
    for (const auto &[className, pane] : pixelPanes) {
        const TCatalogueEntry *entry = EntryOf(className);
        ASSERT_NE(entry, nullptr) << className.toStdString();
        bool walked = false;
        QString failure;
        const bool opened = OpenFromCatalogue(
            *entry,
            [&](TOpenWindow &w) {
                if (w.as != TOpenedAs::MdiChild || !w.frame)
                    return;
                walked = true;
                if (pane.show)
                    pane.show(*w.form);
                QSplitter *splitter = splitterOf(w.form, pane.splitter);
                if (!splitter || splitter->widget(1)->isHidden()) {
                    faults << className + QStringLiteral(": no second pane shown");
                    return;
                }
                const auto check = [&](const QString &when, int kept) {
                    QSplitter *now = splitterOf(
                        frameOfClass(className) ? frameOfClass(className)->widget() : nullptr, pane.splitter);
                    if (!now)
                        faults << QStringLiteral("%1, %2: the window is not open").arg(className, when);
                    else if (paneHeight(now) != kept)
                        faults << QStringLiteral("%1, %2: the pane is %3 px, not %4")
                                      .arg(className, when)
                                      .arg(paneHeight(now))
                                      .arg(kept);
                };
                // The bar dragged to a height of the operator's own.
                const int before = paneHeight(splitter);
                dragBar(splitter, before > 160 ? -40 : 40);
                const int kept = paneHeight(splitter);
                if (kept == before)
                    faults << className + QStringLiteral(": the bar did not move");

                QMdiSubWindow *frame = w.frame;
                frame->showMaximized();
                QApplication::processEvents();
                check(QStringLiteral("maximised"), kept);
                frame->showNormal();
                QApplication::processEvents();
                check(QStringLiteral("maximised and restored"), kept);
                frame->resize(frame->width(), frame->height() + 90);
                QApplication::processEvents();
                check(QStringLiteral("made taller"), kept);
                frame->resize(frame->width(), frame->height() - 60);
                QApplication::processEvents();
                check(QStringLiteral("made lower"), kept);

                // Start after start the desktop brings it back; the second time it was left maximised
                // and comes back so, then the operator restores it.
                for (int start = 1; start <= 3; ++start) {
                    QMdiSubWindow *open = frameOfClass(className);
                    if (!open)
                        break;
                    if (start == 2)
                        open->showMaximized();
                    SaveDesktop(Main());
                    CloseAllButMainWindow(Main());
                    OpenDesktop(Main());
                    QApplication::processEvents();
                    QMdiSubWindow *back = frameOfClass(className);
                    if (!back) {
                        faults << QStringLiteral("%1: not back with the desktop").arg(className);
                        break;
                    }
                    if (pane.show)
                        pane.show(*back->widget());
                    if (back->isMaximized()) {
                        check(QStringLiteral("desktop reopened %1 times, maximised").arg(start), kept);
                        back->showNormal();
                        QApplication::processEvents();
                    }
                    check(QStringLiteral("desktop reopened %1 times").arg(start), kept);
                }
            },
            &failure);
        if (!opened)
            faults << QStringLiteral("%1: not opened: %2").arg(className, failure);
        EXPECT_TRUE(walked) << className.toStdString();
        CloseWindows();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

} // namespace

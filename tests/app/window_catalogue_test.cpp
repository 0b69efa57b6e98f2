// The catalogue of every window the program can make: each window class of the sources has a way to
// open it, or a reason why it cannot be opened on its own; each way opens its window, and again.

#include "window_catalogue_fixture.h"

#include "core/shell/main_window.h"

#include <QApplication>
#include <QMdiArea>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using tnk::test::TCatalogueEntry;
using tnk::test::TOpenWindow;
using tnk::test::WindowCatalogueTest;

class WindowCatalogue : public WindowCatalogueTest {};

TEST_F(WindowCatalogue, EveryWindowClassOfTheSourcesHasAWayToOpenIt)
{
    const QList<tnk::test::TWindowClass> classes =
        tnk::test::WindowClassesOfTheSources(tnk::test::ProgramSourceRoot());
    // The scan finds the windows of every kind: a form, a dialog of its own, a panel of a ui folder.
    QSet<QString> found;
    for (const auto &c : classes)
        found << c.name;
    for (const char *known : {"TQSOEdit", "TGridlayoutDlg", "TStatEingabe", "TVarStatInfoPanel", "TMainForm"})
        EXPECT_TRUE(found.contains(QString::fromLatin1(known))) << known;

    QSet<QString> covered;
    for (const TCatalogueEntry &e : Catalogue()) {
        EXPECT_FALSE(covered.contains(e.className)) << e.className.toStdString() << " has two entries";
        EXPECT_FALSE(e.how.isEmpty()) << e.className.toStdString();
        covered << e.className;
    }
    for (const auto &s : SkippedClasses()) {
        EXPECT_FALSE(covered.contains(s.className)) << s.className.toStdString() << " is opened and skipped";
        EXPECT_FALSE(s.why.isEmpty()) << s.className.toStdString();
        covered << s.className;
    }
    QStringList missing, unknown;
    for (const QString &name : found)
        if (!covered.contains(name))
            missing << name;
    for (const QString &name : covered)
        if (!found.contains(name))
            unknown << name;
    missing.sort();
    unknown.sort();
    EXPECT_TRUE(missing.isEmpty()) << "no way to open: " << missing.join(", ").toStdString();
    EXPECT_TRUE(unknown.isEmpty()) << "no such class in the sources: " << unknown.join(", ").toStdString();
}

// Each entry opens a window of its class, as it says; closed, it opens again, and nothing it opened
// stays behind.
TEST_F(WindowCatalogue, EveryEntryOpensItsWindowAndOpensItAgain)
{
    PrepareLog();
    StartProgram(-1);
    QStringList failures;
    for (const TCatalogueEntry &e : Catalogue()) {
        for (int opening = 1; opening <= 2; ++opening) {
            QString failure;
            QString seen;
            const bool opened = OpenFromCatalogue(
                e, [&](TOpenWindow &w) { seen = w.form ? tnk::test::ClassNameOf(w.form) : QString(); },
                &failure);
            if (!opened) {
                failures << QStringLiteral("opening %1: %2").arg(opening).arg(failure);
                break;
            }
            if (seen != e.className)
                failures << QStringLiteral("%1: handed %2").arg(e.className, seen);
            if (!Main().MdiArea()->subWindowList().isEmpty())
                failures << QStringLiteral("%1: left open: %2 frames")
                                .arg(e.className)
                                .arg(Main().MdiArea()->subWindowList().size());
        }
        CloseWindows();
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

} // namespace

// Every window the menu opens comes back where the operator left it, at the same size, however often it
// is reopened, also those opened through a choice in front of them; a saved desktop brings its windows
// back; opening an open window leaves no empty frame; a grid's column layout outlives its window.

#include "program_fixture.h"
#include "window_choices.h"

#include "cluster/agw_link.h"
#include "cluster/packet_controller.h"
#include "convert/adif_reader.h"
#include "convert/ui/import_window.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/seams/cluster_seam.h"
#include "core/seams/qsl_seam.h"
#include "core/shell/desktop.h"
#include "core/shell/main_window.h"
#include "core/widgets/window_settings.h"
#include "platform/grid/widgets/db_grid.h"
#include "stats/ui/stat_cell_qsos.h"
#include "support/widget_probe.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

namespace {

// Every stored value of the key ("WindowPos", "FormFont") in the settings file, by section.
std::map<QString, QString> stored(const QString &key)
{
    std::map<QString, QString> values;
    for (const QString &section : SettingsIni().ReadSections())
        if (const QString value = SettingsIni().ReadString(section, key); !value.isEmpty())
            values[section.toUpper()] = value;
    return values;
}

class WindowPlaces : public tnk::test::ProgramOnLogTest {
protected:
    void OpenMainWindow()
    {
        ProgramOnLogTest::OpenMainWindow(-1);
        main->resize(1400, 950);
        QApplication::processEvents();
    }
    // The items of the main menu that open something, in menu order; loading a desktop and the end of
    // the program are walked on their own.
    QList<QAction *> menuItems() const
    {
        return MainMenuItems({QStringLiteral("FileExitItem"), QStringLiteral("Language"),
                              QStringLiteral("NeueOberflcheLaden1")});
    }
    QList<QMdiSubWindow *> frames() const
    {
        QList<QMdiSubWindow *> list;
        for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
            if (sub->isVisible())
                list << sub;
        return list;
    }
    // Windows of their own (not the main window, no menu, no modal dialog being answered).
    QList<QWidget *> freeWindows() const
    {
        QList<QWidget *> list;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != main.get() && w->isVisible() && !qobject_cast<QMenu *>(w) && !w->isModal())
                list << w;
        return list;
    }
    static QRect placeOf(const QWidget *w) { return w->isWindow() ? w->normalGeometry() : w->geometry(); }
    // Moves and resizes a window as a drag of its frame would, within the room it has.
    static void movedAndResized(QWidget *w, QSize room, int turn)
    {
        const QPoint to(29 + 7 * turn % 200, 31 + 5 * turn % 150);
        const QSize size(std::min(w->width() + 23, room.width() - to.x() - 10),
                         std::min(w->height() + 17, room.height() - to.y() - 10));
        w->setGeometry(QRect(to, size));
        QApplication::processEvents();
    }
    void closeAll()
    {
        main->MdiArea()->closeAllSubWindows();
        for (QWidget *w : freeWindows())
            w->close();
        QApplication::processEvents();
    }
};

// Each window of the menu, moved and resized (and given another font), closed, then reopened twice:
// each time at the place and size it was left at, in the font it was left with where it stores one.
// A choice in front of a window is answered as the operator answers it. Windows that keep no place of
// their own are left out.
TEST_F(WindowPlaces, EveryWindowOfTheMenuComesBackWhereItWasLeft)
{
    tnk::test::DefineStatisticToChoose();
    tnk::test::SaveAPropertySetOfEachKind();
    OpenMainWindow();
    const QSize screen(1600, 1000);
    int round = 0, turn = 0, nested = 0;
    std::map<QString, QRect> left; // by item and window name
    std::map<QString, int> seen;   // the last opening each was seen at
    QSet<QString> fontKept;        // items whose windows store their font
    const QFont chosen(QStringLiteral("DejaVu Sans"), 13);
    QStringList failures;
    QString item;
    // The choices in front of a window keep their place but no font of their own.
    const QSet<QString> choices{QStringLiteral("TWindowselection"), QStringLiteral("StatRepEingabe")};
    // w: what carries the place (the window or its frame); form: the window itself.
    const auto check = [&](QWidget *w, QWidget *form, const QString &key, QSize room) {
        if (round == 0) {
            form->setFont(chosen);
            movedAndResized(w, room, ++turn);
            left[key] = placeOf(w);
            return;
        }
        const auto it = left.find(key);
        if (it == left.end())
            return;
        seen[key] = round;
        // The settings keep a font's height in pixels: the size shown is compared.
        const int shown = QFontInfo(form->font()).pixelSize(), wanted = QFontInfo(chosen).pixelSize();
        if (fontKept.contains(item) && !choices.contains(form->objectName()) && std::abs(shown - wanted) > 1)
            failures << QStringLiteral("%1 (opening %2): font of %3 px, left with %4 px")
                            .arg(key)
                            .arg(round + 1)
                            .arg(shown)
                            .arg(wanted);
        if (placeOf(w) != it->second) {
            const QRect at = placeOf(w), was = it->second;
            failures << QStringLiteral("%1 (opening %2): at %3,%4 %5x%6, left at %7,%8 %9x%10")
                            .arg(key)
                            .arg(round + 1)
                            .arg(at.x())
                            .arg(at.y())
                            .arg(at.width())
                            .arg(at.height())
                            .arg(was.x())
                            .arg(was.y())
                            .arg(was.width())
                            .arg(was.height());
        }
    };
    QSet<QString> answered; // the items whose window stood behind a choice
    // Qt's own dialogs (file, colour, font, printer) are placed by Qt.
    onModal = [&](QDialog &dialog) {
        const QString key = item + QStringLiteral(" → ") + dialog.objectName();
        const auto places = stored(QStringLiteral("WindowPos"));
        const bool own = nested++ == 0 && dialog.metaObject()->className()[0] != 'Q';
        if (own) {
            dialog.show();
            QApplication::processEvents();
            check(&dialog, &dialog, key, screen);
        }
        if (nested == 1 && tnk::test::AnswerWindowChoice(dialog))
            answered << item;
        else
            dialog.reject(); // Esc
        // A dialog that keeps no place of its own (one centred on the main window) is not expected back
        // at one.
        if (own && round == 0 && stored(QStringLiteral("WindowPos")) == places)
            left.erase(key);
        --nested;
        return dialog.result();
    };
    const QList<QAction *> items = menuItems();
    ASSERT_GE(items.size(), 100);
    int checked = 0;
    for (QAction *a : items) {
        item = a->objectName();
        for (round = 0; round < 3 && a->isEnabled(); ++round) {
            const auto places = stored(QStringLiteral("WindowPos"));
            const auto fonts = stored(QStringLiteral("FormFont"));
            const qsizetype known = qsizetype(left.size());
            a->trigger();
            QApplication::processEvents();
            const QSize room = main->MdiArea()->viewport()->size();
            for (QMdiSubWindow *sub : frames())
                if (sub->widget())
                    check(sub, sub->widget(), item + QStringLiteral(" → ") + sub->widget()->objectName(),
                          room);
            for (QWidget *w : freeWindows())
                check(w, w, item + QStringLiteral(" → ") + w->objectName(), screen);
            closeAll();
            // A window that stores no place of its own is not expected back at one.
            if (round == 0 && stored(QStringLiteral("FormFont")) != fonts)
                fontKept << item;
            if (round == 0 && stored(QStringLiteral("WindowPos")) == places) {
                for (auto it = left.begin(); it != left.end();)
                    it = it->first.startsWith(item + QStringLiteral(" → ")) ? left.erase(it) : std::next(it);
                break;
            }
            if (round == 0)
                checked += int(qsizetype(left.size()) - known);
        }
    }
    for (const auto &[key, place] : left)
        if (seen[key] != 2)
            failures << key + QStringLiteral(": not there when reopened");
    // The statistics windows stand behind their choice.
    for (const char *window : {"TStatwinForm", "TQuickViewForm", "StatisticWinForm"}) {
        const QString name = QStringLiteral(" → ") + QString::fromLatin1(window);
        bool reached = false;
        for (const auto &[key, place] : left)
            reached = reached || (key.endsWith(name) && answered.contains(key.section(u' ', 0, 0)));
        EXPECT_TRUE(reached) << window;
    }
    EXPECT_GE(checked, 20);
    EXPECT_GE(fontKept.size(), 10);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("\n")).toStdString();
}

// Each window of the menu that has a close button of its own ("Beenden", "Schliessen"), moved and
// resized, closed with a click on that button, then reopened twice: each time where it was left, at the
// size it was left at.
TEST_F(WindowPlaces, AWindowClosedByItsOwnButtonComesBackWhereItWasLeft)
{
    OpenMainWindow();
    onModal = [](QDialog &dialog) {
        dialog.reject();
        return int(QDialog::Rejected);
    };
    const auto closeButton = [](QWidget *form) -> QPushButton * {
        for (QPushButton *b : form->findChildren<QPushButton *>()) {
            const QString text = b->text().remove(u'&');
            if (b->isVisible() && b->isEnabled() &&
                (text == QLatin1String("Beenden") || text == QLatin1String("Schliessen") ||
                 text == QStringLiteral("Schließen")))
                return b;
        }
        return nullptr;
    };
    QStringList failures, checked;
    int turn = 0;
    for (QAction *a : menuItems()) {
        if (!a->isEnabled())
            continue;
        const auto places = stored(QStringLiteral("WindowPos"));
        a->trigger();
        QApplication::processEvents();
        const QList<QMdiSubWindow *> shown = frames();
        if (shown.size() != 1 || !shown.front()->widget() || !closeButton(shown.front()->widget())) {
            closeAll();
            continue;
        }
        const QString name = a->objectName() + QStringLiteral(" → ") + shown.front()->widget()->objectName();
        movedAndResized(shown.front(), main->MdiArea()->viewport()->size(), ++turn);
        const QRect left = shown.front()->geometry();
        for (int round = 0; round < 3; ++round) {
            QMdiSubWindow *sub = frames().value(0);
            if (!sub || !sub->widget()) {
                failures << name + QStringLiteral(": not there when reopened");
                break;
            }
            if (round > 0 && sub->geometry() != left) {
                const QRect at = sub->geometry();
                failures << QStringLiteral("%1 (opening %2): at %3,%4 %5x%6, left at %7,%8 %9x%10")
                                .arg(name)
                                .arg(round + 1)
                                .arg(at.x())
                                .arg(at.y())
                                .arg(at.width())
                                .arg(at.height())
                                .arg(left.x())
                                .arg(left.y())
                                .arg(left.width())
                                .arg(left.height());
            }
            QPushButton *button = closeButton(sub->widget());
            QTest::mouseClick(button, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
            if (!frames().isEmpty()) {
                failures << name + QStringLiteral(": still open after its button");
                closeAll();
                break;
            }
            // A window that stores no place of its own is not expected back at one.
            if (round == 0 && stored(QStringLiteral("WindowPos")) == places)
                break;
            if (round == 0)
                checked << name;
            if (round < 2) {
                a->trigger();
                QApplication::processEvents();
            }
        }
        closeAll();
    }
    EXPECT_TRUE(checked.join(u'|').contains(QLatin1String("MergeDBForm")))
        << checked.join(", ").toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("\n")).toStdString();
}

// The transceiver window goes into the desktop under its class name and comes back with it; a desktop
// saved under the name earlier versions wrote brings it back too.
TEST_F(WindowPlaces, ASavedDesktopReopensTheTransceiverWindow)
{
    OpenMainWindow();
    const auto transceiverOpen = [&] {
        for (QMdiSubWindow *sub : frames())
            if (sub->widget() && sub->widget()->objectName() == QLatin1String("TTXForm"))
                return true;
        return false;
    };
    QAction *item = main->MenuAction(QStringLiteral("TransceiverInterface1"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(transceiverOpen());
    SaveDesktop(*main);
    QStringList lines;
    SettingsIni().ReadSectionValues(QStringLiteral("DESKTOP_Default"), &lines);
    EXPECT_TRUE(lines.filter(QStringLiteral("=TTXForm")).size() == 1) << lines.join(", ").toStdString();

    for (const QString &name : {QStringLiteral("TTXForm"), QStringLiteral("TXForm")}) {
        CloseAllButMainWindow(*main);
        ASSERT_FALSE(transceiverOpen());
        QStringList saved = lines;
        saved.replaceInStrings(QStringLiteral("=TTXForm"), QLatin1Char('=') + name);
        SettingsIni().EraseSection(QStringLiteral("DESKTOP_Default"));
        SettingsIni().WriteStrings(QStringLiteral("DESKTOP_Default"), saved);
        OpenDesktop(*main);
        QApplication::processEvents();
        EXPECT_TRUE(transceiverOpen()) << name.toStdString();
    }
}

// Every window a desktop can hold, opened from the menu, goes into the saved desktop and comes back
// when the desktop is loaded after all windows were closed; desktops that hold the names earlier
// versions gave some windows bring those back too.
TEST_F(WindowPlaces, ASavedDesktopReopensEveryWindowItCanHold)
{
    OpenMainWindow();
    const auto openClasses = [&] {
        QSet<QString> names;
        for (QMdiSubWindow *sub : frames())
            if (sub->widget())
                names << sub->widget()->objectName().toUpper();
        for (QWidget *w : freeWindows())
            names << w->objectName().toUpper();
        return names;
    };
    // The statistics windows need a statistic defined in the statistics database, which this log has not.
    const QSet<QString> needStatistic{QStringLiteral("TSTATWINFORM"), QStringLiteral("TQUICKVIEWFORM")};
    QSet<QString> wanted;
    for (const QString &name : DesktopWindowClasses())
        wanted << name.toUpper();
    ASSERT_TRUE(wanted.contains(needStatistic));
    wanted -= needStatistic;
    for (QAction *a : menuItems())
        if (a->isEnabled() && !(wanted & openClasses()).contains(wanted)) {
            a->trigger();
            QApplication::processEvents();
        }
    // Windows the menu reaches only with a packet engine or a set up QSL manager: opened as the menu
    // does, once that is set up.
    SettingsIni().WriteString(QStringLiteral("Packet"), QStringLiteral("Packet_Type"),
                              QStringLiteral("PKTENG"));
    SettingsIni().WriteBool(QStringLiteral("Packet"), QStringLiteral("TCP"), true);
    SetCurrentPacketController(std::make_unique<TPKAGWTCP>(SettingsIni()));
    SettingsIni().WriteString(QStringLiteral("QSL_Manager"), QStringLiteral("QSLMGRType"),
                              QStringLiteral("INTERNET,"));
    const std::map<QString, std::function<void()>> others{
        {QStringLiteral("TPACKETWINDOW"),
         [] { ClusterSeam().OpenPacketWindowNamed(QStringLiteral("Desk")); }},
        {QStringLiteral("TQSLMANAGERFORM"), [] { QslSeam().ShowQSLManagerWindow(QStringLiteral("Desk")); }},
    };
    for (const auto &[name, open] : others)
        if (!openClasses().contains(name)) {
            open();
            QApplication::processEvents();
        }
    const QSet<QString> opened = wanted & openClasses();
    EXPECT_EQ(opened, wanted) << "not opened: "
                              << QStringList((wanted - opened).values()).join(", ").toStdString();

    SaveDesktop(*main);
    QStringList lines;
    SettingsIni().ReadSectionValues(QStringLiteral("DESKTOP_Default"), &lines);
    const auto load = [&](const QStringList &saved) {
        CloseAllButMainWindow(*main);
        ASSERT_TRUE((openClasses() & wanted).isEmpty());
        SettingsIni().EraseSection(QStringLiteral("DESKTOP_Default"));
        SettingsIni().WriteStrings(QStringLiteral("DESKTOP_Default"), saved);
        OpenDesktop(*main);
        QApplication::processEvents();
    };
    load(lines);
    QSet<QString> back = openClasses() & wanted;
    EXPECT_EQ(back, opened) << "not back: " << QStringList((opened - back).values()).join(", ").toStdString();

    const std::pair<const char *, const char *> earlier[]{
        {"TTXForm", "TXForm"}, {"TPPChartForm", "PPChartForm"}, {"TGroupView", "GroupView"}};
    QStringList old = lines;
    for (const auto &[now, was] : earlier)
        old.replaceInStrings(QLatin1Char('=') + QLatin1String(now), QLatin1Char('=') + QLatin1String(was));
    ASSERT_NE(old, lines);
    load(old);
    back = openClasses() & wanted;
    for (const auto &[now, was] : earlier)
        EXPECT_TRUE(back.contains(QString::fromLatin1(now).toUpper())) << was;
}

// Each item of the menu chosen again while its window is open behind another: the window is still in
// its frame, no frame stands empty, and the window chosen again is the active one. A statistic cell's
// QSO list asked for twice, an import started while the import window is open: no empty frame.
TEST_F(WindowPlaces, OpeningAnOpenWindowAgainLeavesNoEmptyFrame)
{
    OpenMainWindow();
    onModal = [](QDialog &) { return int(QDialog::Rejected); };
    // The log view, opened over each window before it is chosen again.
    QAction *cover = main->MenuAction(QStringLiteral("GridWindowMnu"));
    ASSERT_NE(cover, nullptr);
    // Items whose window, chosen again, stays as it is: the map, the information-table creation.
    const QSet<QString> leftAsItIs{QStringLiteral("Landkarte1"), QStringLiteral("Erstellen1")};
    QStringList failures;
    int twice = 0;
    int broughtFront = 0;
    for (QAction *a : menuItems()) {
        if (!a->isEnabled())
            continue;
        a->trigger();
        QApplication::processEvents();
        if (frames().isEmpty())
            continue;
        ++twice;
        const QPointer<QMdiSubWindow> chosen = main->MdiArea()->activeSubWindow();
        const bool covered = chosen && a != cover;
        if (covered) {
            cover->trigger();
            QApplication::processEvents();
        }
        const QList<QMdiSubWindow *> before = frames();
        a->trigger();
        QApplication::processEvents();
        bool another = false; // an item that opens one more window each time
        for (QMdiSubWindow *sub : frames()) {
            if (!sub->widget() || !sub->widget()->isVisibleTo(sub))
                failures << a->objectName() + QStringLiteral(": an empty frame \"") + sub->windowTitle() +
                                u'"';
            another = another || !before.contains(sub);
        }
        if (covered && !another && !leftAsItIs.contains(a->objectName())) {
            ++broughtFront;
            if (!chosen || main->MdiArea()->activeSubWindow() != chosen)
                failures << a->objectName() + QStringLiteral(": chosen again, stays behind");
        }
        main->MdiArea()->closeAllSubWindows();
        QApplication::processEvents();
    }
    EXPECT_GE(twice, 20);
    EXPECT_GE(broughtFront, 15);

    const QStringList sql{QStringLiteral("select L_QSONR, L_CALL, L_DATE from QSO")};
    ShowCellQSOList(sql, QStringLiteral("DL"));
    ShowCellQSOList(sql, QStringLiteral("DK"));
    QApplication::processEvents();
    EXPECT_EQ(frames().size(), 1);
    for (QMdiSubWindow *sub : frames())
        if (!sub->widget() || !sub->widget()->isVisibleTo(sub))
            failures << QStringLiteral("cell list: an empty frame");
    main->MdiArea()->closeAllSubWindows();
    QApplication::processEvents();

    // A second import while the import window is open.
    QFile adif(ProgramDir() + QStringLiteral("two.adi"));
    ASSERT_TRUE(adif.open(QIODevice::WriteOnly));
    adif.write("<EOH>\n<CALL:4>DL1A <QSO_DATE:8>20240301 <TIME_ON:4>1000 <BAND:3>20m <MODE:2>CW <EOR>\n");
    adif.close();
    for (int run = 0; run < 2; ++run) {
        auto reader = std::make_unique<TConvADIF>();
        reader->InputFile = adif.fileName();
        StartImport(std::move(reader));
        QApplication::processEvents();
    }
    EXPECT_EQ(frames().size(), 1);
    for (QMdiSubWindow *sub : frames())
        if (!sub->widget() || !sub->widget()->isVisibleTo(sub))
            failures << QStringLiteral("import: an empty frame");
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("\n")).toStdString();
}

// A column widened by dragging its heading's edge is that wide again when the window is opened anew:
// the QSO list behind a statistic cell, and the QSOs of the quick information.
TEST_F(WindowPlaces, GridsKeepTheirColumnLayoutWhenTheirWindowCloses)
{
    OpenMainWindow();
    const QStringList sql{QStringLiteral("select L_QSONR, L_CALL, L_DATE from QSO")};
    const std::pair<const char *, std::function<void()>> openers[] = {
        {"cell list", [&] { ShowCellQSOList(sql, QStringLiteral("DL")); }},
        {"quick information", [&] { main->MenuAction(QStringLiteral("QuickInformationen1"))->trigger(); }},
    };
    for (const auto &[name, open] : openers) {
        SCOPED_TRACE(name);
        const auto grid = [&]() -> tnk::grid::TTKDBGrid * {
            const QList<QMdiSubWindow *> shown = frames();
            return shown.isEmpty() ? nullptr : shown.front()->findChild<tnk::grid::TTKDBGrid *>();
        };
        open();
        QApplication::processEvents();
        ASSERT_NE(grid(), nullptr);
        QHeaderView *header = grid()->horizontalHeader();
        ASSERT_GE(header->count(), 2);
        const int column = header->logicalIndex(1);
        const int width = header->sectionSize(column);
        const int edge = header->sectionViewportPosition(column) + width - 1;
        const int middle = header->height() / 2;
        tnk::test::MouseDrag(header->viewport(), QPoint(edge, middle), QPoint(edge + 45, middle));
        const int widened = header->sectionSize(column);
        ASSERT_GT(widened, width + 20);

        frames().front()->close();
        QApplication::processEvents();
        ASSERT_TRUE(frames().isEmpty());
        open();
        QApplication::processEvents();
        ASSERT_NE(grid(), nullptr);
        EXPECT_EQ(grid()->horizontalHeader()->sectionSize(column), widened);
        main->MdiArea()->closeAllSubWindows();
        QApplication::processEvents();
    }
}

} // namespace

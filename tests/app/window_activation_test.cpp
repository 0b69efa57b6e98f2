// A window with a step of its own on activation takes it each time the operator brings it back to the
// front: clicked, chosen from the Window menu, chosen again from its menu item, and after a box over it
// closed; once each time. The map's objects window so follows the layers the configuration changed.

#include "window_catalogue_fixture.h"

#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/shell/main_window.h"
#include "core/widgets/base_forms.h"
#include "map/ui/geo_object_windows.h"
#include "map/ui/map_config_window.h"
#include "map/ui/map_window.h"
#include "support/widget_probe.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using tnk::test::ClassNameOf;
using tnk::test::TCatalogueEntry;
using tnk::test::TOpenedAs;
using tnk::test::TOpenWindow;

// The classes of the sources with an activation step of their own, and every class derived from one.
QStringList ClassesWithAnActivationStep()
{
    static const QRegularExpression declaration(
        QStringLiteral("\\b(?:class|struct)\\s+(?:[A-Z_]+\\s+)?(\\w+)\\s*(?:final\\s*)?:[^{;()]+\\{"));
    static const QRegularExpression step(QStringLiteral("\\bActivationStep\\(\\)\\s*override\\b"));
    QSet<QString> own;
    for (const auto &file : tnk::test::ProgramSources({QStringLiteral("*.h")}))
        for (auto it = step.globalMatch(file.text); it.hasNext();)
            if (const QString owner =
                    tnk::test::LastCaptureBefore(declaration, file.text, it.next().capturedStart());
                !owner.isEmpty())
                own << owner;
    std::map<QString, QStringList> bases;
    for (const auto &c : tnk::test::WindowClassesOfTheSources(tnk::test::ProgramSourceRoot()))
        bases[c.name] = c.bases;
    std::function<bool(const QString &, int)> takesStep = [&](const QString &name, int depth) {
        if (own.contains(name))
            return true;
        const auto it = bases.find(name);
        if (it == bases.end() || depth > 20)
            return false;
        for (const QString &base : it->second)
            if (takesStep(base, depth + 1))
                return true;
        return false;
    };
    QStringList classes;
    for (const auto &[name, unused] : bases)
        if (takesStep(name, 0))
            classes << name;
    classes.sort();
    return classes;
}

class WindowActivation : public tnk::test::WindowCatalogueTest {
protected:
    // Another window of the main menu in front of the one under test, as the operator opens it.
    QMdiSubWindow *otherInFront(const QString &underTest)
    {
        if (!m_other) {
            const QList<QMdiSubWindow *> before = Main().MdiArea()->subWindowList();
            Choose(underTest == QLatin1String("TGridLogWindow") ? "QSOaddieren1" : "GridWindowMnu");
            for (QMdiSubWindow *sub : Main().MdiArea()->subWindowList())
                if (!before.contains(sub))
                    m_other = sub;
        }
        if (m_other) {
            // small, in the area's lower right corner: the window under test stays in sight
            const QSize area = Main().MdiArea()->viewport()->size();
            m_other->showNormal();
            m_other->setGeometry(area.width() - 320, area.height() - 200, 320, 200);
            Main().MdiArea()->setActiveSubWindow(m_other);
        }
        QApplication::processEvents();
        return m_other;
    }
    // The window manager gives the activation back to the main window (offscreen nobody does).
    void mainWindowActiveAgain()
    {
        QApplication::setActiveWindow(&Main());
        QApplication::processEvents();
    }
    // The Window menu as the operator opens it, and its entry for the frame clicked.
    bool chooseFromWindowMenu(QMdiSubWindow *frame)
    {
        auto *menu = Main().findChild<QMenu *>(QStringLiteral("Windowmnu"));
        if (!menu)
            return false;
        menu->popup(Main().mapToGlobal(QPoint(40, 20)));
        QAction *entry = nullptr;
        for (QAction *a : menu->actions())
            if (a->property("tnkWindowListEntry").toBool() && !a->isSeparator() &&
                a->text().remove(u'&').endsWith(QString(frame->windowTitle()).remove(u'&')))
                entry = a;
        if (!entry) {
            menu->close();
            return false;
        }
        tnk::test::MouseClick(menu, menu->actionGeometry(entry).center());
        menu->close();
        QApplication::processEvents();
        // The main window is the active one again once the menu is gone (offscreen the menu stays).
        if (QApplication::activeWindow() == menu)
            mainWindowActiveAgain();
        return true;
    }
    // A click on the frame's title bar, or into a maximised window near its top left corner, where
    // the other window does not cover it.
    static void clickTitleBar(QMdiSubWindow *frame)
    {
        const int title = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
        const QPoint at = frame->isMaximized()
                              ? QPoint(30, 30)
                              : QPoint(std::min(frame->width() / 2, 150), std::max(title / 2, 4));
        QTest::mouseClick(frame, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }

    QPointer<QMdiSubWindow> m_other;
};

// Each window of the catalogue whose class takes a step on activation, brought back each of the ways
// the operator has: the step runs once each time, and the window's commands are the main window's.
TEST_F(WindowActivation, EveryWindowWithAnActivationStepTakesItEachTimeItIsBroughtBack)
{
    const QStringList classes = ClassesWithAnActivationStep();
    // The scan finds the steps of every kind of window: a child, a base's derived ones, a free window.
    for (const char *known : {"TWrldMapObjects", "TQSOEdit", "TGridLogWindow", "TDXDEForm", "TSchedMsgDlg"})
        EXPECT_TRUE(classes.contains(QString::fromLatin1(known))) << known;

    PrepareLog();
    StartProgram(-1);
    // Windows the menu item makes anew instead of bringing them back, with the reason.
    const std::map<QString, const char *> notChosenAgain{
        {QStringLiteral("TWIZQSLPrt2Form"),
         "the menu starts the wizard anew, whose print page opens its QSO group beside it and in front"},
        {QStringLiteral("TDXDEForm"), "each choice opens another spot window"},
        {QStringLiteral("TGridLogWindow"), "each choice opens another log view"},
        {QStringLiteral("TGroupView"), "each choice opens another view of the group"},
        {QStringLiteral("TPivotWindow"), "each choice opens another cross table"},
        {QStringLiteral("TStatisticWinForm"), "each choice opens another statistic"},
        {QStringLiteral("TStatwinForm"), "each choice opens another statistics window"},
    };
    // Boxes that run modal: their step runs as they show, and nothing of the program comes in front of
    // them to bring them back from.
    const std::map<QString, const char *> shownModal{
        {QStringLiteral("TSchedMsgDlg"), "the alert of schedules due, with the time it names"},
    };
    QStringList faults;
    QSet<QString> walked;
    for (const QString &className : classes) {
        const TCatalogueEntry *entry = EntryOf(className);
        if (!entry) {
            bool skipped = false;
            for (const auto &s : SkippedClasses())
                skipped = skipped || s.className == className;
            if (!skipped)
                faults << className + QStringLiteral(": no way to open it");
            walked << className; // a base: the classes derived from it are walked
            continue;
        }
        m_other = nullptr;
        QString failure;
        const bool opened = OpenFromCatalogue(
            *entry,
            [&](TOpenWindow &w) {
                const QPointer<TTNKFormBase> form = qobject_cast<TTNKFormBase *>(w.form.data());
                if (!form || (w.as != TOpenedAs::MdiChild && w.as != TOpenedAs::FreeWindow)) {
                    if (!shownModal.count(className))
                        faults << QStringLiteral("%1: opened as no window of the main window nor of its own")
                                      .arg(className);
                    return;
                }
                walked << className;
                int steps = 0;
                bool told = false; // told it is the active one, and not told otherwise since
                QObject counting;
                QObject::connect(form, &TTNKFormBase::activated, &counting, [&] {
                    ++steps;
                    told = true;
                });
                QObject::connect(form, &TTNKFormBase::deactivated, &counting, [&] { told = false; });
                const QPointer<QMdiSubWindow> frame = w.frame;
                // The choosers in front of it closed: the window manager gives the main window the
                // activation back (offscreen nobody does).
                if (frame && !QApplication::activeWindow())
                    mainWindowActiveAgain();
                // What one way of bringing it back did, measured from another window in front.
                const auto way = [&](const char *how, const std::function<bool()> &bringBack) {
                    if (!form)
                        return;
                    const bool wasTold = told;
                    if (frame)
                        otherInFront(className);
                    else
                        mainWindowActiveAgain();
                    const bool behind = frame ? Main().MdiArea()->currentSubWindow() != frame
                                              : QApplication::activeWindow() != form;
                    const bool toldBehind = !wasTold || !told;
                    steps = 0;
                    ProgramValues().ActiveFormCapabilities = 0xBEEF;
                    if (!bringBack()) {
                        QMdiSubWindow *current = Main().MdiArea()->currentSubWindow();
                        faults << QStringLiteral("%1, %2: could not be done (%3 in front%4)")
                                      .arg(className, how,
                                           current ? ClassNameOf(current->widget()) : QStringLiteral("none"),
                                           frame && frame->isMaximized() ? QStringLiteral(", maximised")
                                                                         : QString());
                        return;
                    }
                    if (!form)
                        faults << QStringLiteral("%1, %2: the window is gone").arg(className, how);
                    else if (steps != 1)
                        faults << QStringLiteral("%1, %2: the step ran %3 times (active: %4)")
                                      .arg(className, how)
                                      .arg(steps)
                                      .arg(ClassNameOf(QApplication::activeWindow()));
                    else if (ProgramValues().ActiveFormCapabilities != form->Capabilities())
                        faults << QStringLiteral("%1, %2: the main window has the commands of another window")
                                      .arg(className, how);
                    if (!behind)
                        faults << QStringLiteral("%1, %2: was not behind another window").arg(className, how);
                    else if (!toldBehind)
                        faults << QStringLiteral("%1, %2: never told it was behind").arg(className, how);
                };
                if (frame) {
                    way("clicked", [&] {
                        clickTitleBar(frame);
                        return Main().MdiArea()->currentSubWindow() == frame;
                    });
                    way("chosen from the Window menu", [&] {
                        return chooseFromWindowMenu(frame) && Main().MdiArea()->currentSubWindow() == frame;
                    });
                } else {
                    way("clicked", [&] {
                        QApplication::setActiveWindow(form);
                        QApplication::processEvents();
                        return QApplication::activeWindow() == form.data();
                    });
                }
                if (!notChosenAgain.count(className))
                    way("chosen again from its menu item", [&] {
                        entry->open(*this);
                        QApplication::processEvents();
                        return form && (frame ? Main().MdiArea()->currentSubWindow() == frame
                                              : QApplication::activeWindow() == form.data());
                    });
                way("after a box over it closed", [&] {
                    // in front first, then the box of the main menu over it
                    if (frame)
                        Main().MdiArea()->setActiveSubWindow(frame);
                    else
                        QApplication::setActiveWindow(form);
                    QApplication::processEvents();
                    steps = 0;
                    Choose("InfoMnu");
                    if (frame)
                        mainWindowActiveAgain();
                    else
                        QApplication::setActiveWindow(form);
                    QApplication::processEvents();
                    return true;
                });
            },
            &failure);
        if (!opened)
            faults << QStringLiteral("%1: not opened: %2").arg(className, failure);
        CloseWindows();
    }
    for (const QString &className : classes)
        if (!walked.contains(className) && !shownModal.count(className))
            faults << className + QStringLiteral(": not brought back");
    EXPECT_GE(walked.size(), 14);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// Runs the step on the modal dialog once it runs its own loop (the map's configuration does).
void WhenModal(const std::function<void(QDialog &)> &step)
{
    auto *timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            step(*dialog);
        }
    });
    timer->start();
}

QStringList Texts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QStringList Titles(TGlobeLayer *layer)
{
    QStringList titles;
    for (int i = 0; layer && layer->Objects && i < layer->Objects->Count(); ++i)
        titles << layer->Objects->Object(i)->Title;
    return titles;
}

void Press(QWidget *window, const char *name)
{
    auto *button = window->findChild<QAbstractButton *>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    tnk::test::MouseClick(button, button->rect().center());
    QApplication::processEvents();
}

// The map's configuration deletes the layer the objects window lists, and later loads it again; back in
// the objects window (clicked, chosen from the Window menu) its box offers the layers the map has, its
// list the titles of the layer the box shows, and Edit opens the object of the entry clicked there.
TEST_F(WindowActivation, TheObjectsWindowFollowsTheLayersTheConfigurationChanged)
{
    PrepareLog();
    SettingsIni().WriteString("COMMON", "MapObjects", "TGWorld");
    StartProgram(-1);
    Choose("Landkarte1");
    auto *mapForm = qobject_cast<TMapForm *>(OpenWindowOf("TMapForm"));
    ASSERT_NE(mapForm, nullptr);
    Press(mapForm, "bObjects");
    auto *objects = qobject_cast<TWrldMapObjects *>(OpenWindowOf("TWrldMapObjects"));
    ASSERT_NE(objects, nullptr);
    auto *frame = qobject_cast<QMdiSubWindow *>(objects->parentWidget());
    ASSERT_NE(frame, nullptr);
    auto *box = objects->findChild<QComboBox *>("cbLayer");
    QListWidget *list = objects->List();
    TGlobeLayerStore &layers = mapForm->Map().LayerStore();
    ASSERT_EQ(box->currentText(), "TGWorld");
    const QStringList world = Titles(layers.LayerByName("TGWorld"));
    ASSERT_GT(world.size(), 100);
    EXPECT_EQ(Texts(list), world);
    tnk::test::MouseClick(list->viewport(), list->visualItemRect(list->item(5)).center());

    // The configuration over the map, as the operator opens it from there; OK closes it.
    const auto configure = [&](const std::function<void(TwrldMapConfigForm &)> &change) {
        Main().MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(mapForm->parentWidget()));
        WhenModal([&](QDialog &dialog) {
            auto *form = qobject_cast<TwrldMapConfigForm *>(&dialog);
            if (form)
                change(*form);
            Press(&dialog, "OKBtn");
            if (dialog.isVisible())
                dialog.done(QDialog::Accepted);
        });
        Press(mapForm, "bConfiguration");
        mainWindowActiveAgain();
    };
    // The layer clicked in the configuration's list, then its Delete.
    const auto deleteLayer = [](TwrldMapConfigForm &form, const QString &name) {
        QListWidget *loaded = form.LayerList();
        const QList<QListWidgetItem *> found = loaded->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        tnk::test::MouseClick(loaded->viewport(), loaded->visualItemRect(found.first()).center());
        Press(&form, "bTrash");
    };
    // Edit on the entry clicked: the object the edit dialog opens, and its layer.
    const auto editClicked = [&](int row, QString *title, QString *layer) {
        tnk::test::MouseClick(list->viewport(), list->visualItemRect(list->item(row)).center());
        onModal = [&](QDialog &dialog) {
            if (auto *edit = qobject_cast<TEditGeoObjDlg *>(&dialog)) {
                *title = edit->Object() ? edit->Object()->Title : QString();
                TGlobeLayer *holding = LayerOfObject(mapForm->Map(), edit->Object());
                *layer = holding ? holding->Name : QString();
            }
            return int(QDialog::Rejected);
        };
        Press(objects, "bEdit");
        onModal = nullptr;
    };

    configure([&](TwrldMapConfigForm &form) { deleteLayer(form, "TGWorld"); });
    ASSERT_EQ(layers.LayerByName("TGWorld"), nullptr);
    ASSERT_NE(Main().MdiArea()->currentSubWindow(), frame);
    clickTitleBar(frame);
    ASSERT_EQ(Main().MdiArea()->activeSubWindow(), frame);
    QStringList offered;
    for (int i = 0; i < box->count(); ++i)
        offered << box->itemText(i);
    EXPECT_FALSE(offered.contains("TGWorld")) << offered.join(", ").toStdString();
    EXPECT_EQ(Texts(list), Titles(layers.LayerByName(box->currentText())))
        << box->currentText().toStdString();
    if (list->count() > 0) {
        QString title, layer;
        editClicked(0, &title, &layer);
        EXPECT_EQ(title, list->item(0)->text());
        EXPECT_EQ(layer, box->currentText());
    }

    // Loaded again: offered once the window is back, and listed anew when chosen.
    const QString file = ProgramDir() + "Maps/TGWorld.lyr";
    ASSERT_TRUE(QFile::exists(file));
    configure([&](TwrldMapConfigForm &form) {
        form.ChooseMapFiles = [file] { return QStringList{file}; }; // the file dialog's answer
        Press(&form, "bOpen");
    });
    ASSERT_NE(layers.LayerByName("TGWorld"), nullptr);
    ASSERT_TRUE(chooseFromWindowMenu(frame));
    ASSERT_EQ(Main().MdiArea()->activeSubWindow(), frame);
    const int index = box->findText("TGWorld");
    ASSERT_GE(index, 0);
    box->setFocus();
    tnk::test::KeyClicks(box, "TGW"); // the box picks the layer whose name begins so
    QApplication::processEvents();
    EXPECT_EQ(box->currentText(), "TGWorld");
    EXPECT_EQ(Texts(list), world);
    QString title, layer;
    editClicked(7, &title, &layer);
    EXPECT_EQ(title, world.value(7));
    EXPECT_EQ(layer, "TGWorld");
}

} // namespace

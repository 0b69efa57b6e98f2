// Escape pressed in a field of every window the program can make, each opened as the operator opens it,
// does what the window's choice for the key says: a dialog closes as cancelled or presses its button
// for the key, a form inside another window leaves the key to that window and is never hidden, a window
// the operator works in stays; a plain dialog outside the form bases closes, as Qt's dialogs do. No
// other window closes.

#include "window_catalogue_fixture.h"

#include "core/shell/main_window.h"
#include "core/widgets/base_forms.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

using tnk::test::ClassNameOf;
using tnk::test::ShowPageOf;
using tnk::test::TCatalogueEntry;
using tnk::test::TOpenedAs;
using tnk::test::TOpenWindow;
using tnk::test::WindowCatalogueTest;
using TKeyUse = TTNKFormBase::TKeyUse;

// The form base around a widget in its window (itself included), or null.
TTNKFormBase *formAround(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (auto *form = qobject_cast<TTNKFormBase *>(w))
            return form;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// The first field of the window the operator types or picks in: a line, a number, a choice, a text, a
// list; the window itself where it has none.
QWidget *fieldOf(QWidget *form)
{
    const auto usable = [form](QWidget *w) {
        return w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus &&
               w->window() == form->window();
    };
    const auto first = [&](auto *sample) -> QWidget * {
        using T = std::remove_pointer_t<decltype(sample)>;
        for (T *w : form->findChildren<T *>())
            if (usable(w) && !qobject_cast<QComboBox *>(w->parentWidget()) &&
                !qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
                return w;
        return nullptr;
    };
    if (QWidget *w = first(static_cast<QLineEdit *>(nullptr)))
        return w;
    if (QWidget *w = first(static_cast<QAbstractSpinBox *>(nullptr)))
        return w;
    if (QWidget *w = first(static_cast<QComboBox *>(nullptr)))
        return w;
    if (QWidget *w = first(static_cast<QTextEdit *>(nullptr)))
        return w;
    if (QWidget *w = first(static_cast<QPlainTextEdit *>(nullptr)))
        return w;
    if (QWidget *w = first(static_cast<QAbstractItemView *>(nullptr)))
        return w;
    return form;
}

// What the operator sees as one window: the frame of an MDI child, else the window.
QWidget *placeOf(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(p))
            return sub;
        if (p->isWindow())
            return p;
    }
    return nullptr;
}

class EscapeKeyCases : public WindowCatalogueTest {
protected:
    // The windows open now: the desktop's windows and the frames of the main window's area.
    QList<QPointer<QWidget>> openWindows()
    {
        QList<QPointer<QWidget>> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<QMenu *>(w) && !w->inherits("QTipLabel"))
                open << w;
        for (QMdiSubWindow *sub : Main().MdiArea()->subWindowList())
            if (sub->isVisible())
                open << sub;
        return open;
    }
    // Escape in a field of the open window; what went wrong, if anything.
    QStringList pressEscape(TOpenWindow &w)
    {
        QStringList faults;
        QPointer<QWidget> form = w.form;
        // The program runs its dialogs modal: so does the dialog the test answers in its place.
        if (auto *dialog =
                qobject_cast<QDialog *>(w.as == TOpenedAs::ModalDialog ? form.data() : w.host.data());
            dialog && w.runsModal)
            dialog->setModal(true);
        ShowPageOf(form);
        const bool hiddenBefore = form->isHidden();
        QPointer<QWidget> field = fieldOf(form);
        // The window deciding: the form base around the field, or the host it leaves the key to.
        QPointer<TTNKFormBase> decider = formAround(field);
        while (decider && decider->EscapeUse() == TKeyUse::Host)
            decider = formAround(decider->parentWidget());
        QPointer<QWidget> deciding = decider ? placeOf(decider) : placeOf(form);
        TKeyUse use = TKeyUse::Nothing;
        QPointer<QAbstractButton> button;
        if (decider) {
            use = decider->EscapeUse();
            button = decider->EscapeButton();
            if (button && (!button->isVisibleTo(decider) || !button->isEnabled()))
                use = TKeyUse::Nothing; // a button that cannot be pressed is not pressed
        } else if (qobject_cast<QDialog *>(deciding.data())) {
            use = TKeyUse::Cancel; // a dialog of its own: Qt's Escape cancels it
        }
        std::unique_ptr<QSignalSpy> pressed;
        if (use == TKeyUse::Button)
            pressed = std::make_unique<QSignalSpy>(button.data(), &QAbstractButton::clicked);
        const QList<QPointer<QWidget>> before = openWindows();

        QWidget *top = field->window();
        QApplication::setActiveWindow(top);
        if (auto *sub = qobject_cast<QMdiSubWindow *>(placeOf(field)))
            Main().MdiArea()->setActiveSubWindow(sub);
        field->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        const QString where =
            field == form ? QStringLiteral("the window") : ClassNameOf(field) + u' ' + field->objectName();
        QTest::keyClick(field, Qt::Key_Escape);
        QApplication::processEvents();

        const auto shown = [](const QPointer<QWidget> &p) { return p && p->isVisible(); };
        switch (use) {
        case TKeyUse::Cancel:
            if (shown(deciding))
                faults << QStringLiteral("stayed open, though a dialog to cancel");
            else if (auto *dialog = qobject_cast<QDialog *>(deciding.data());
                     dialog && dialog->result() != QDialog::Rejected)
                faults << QStringLiteral("closed, not as cancelled");
            break;
        case TKeyUse::Button:
            if (pressed->count() != 1)
                faults << QStringLiteral("its button \"%1\" not pressed")
                              .arg(button ? button->text() : QString());
            break;
        case TKeyUse::Nothing:
            if (!shown(deciding))
                faults << QStringLiteral("closed, though a window to stay");
            break;
        case TKeyUse::Step:
        case TKeyUse::Host:
            break;
        }
        if (w.as == TOpenedAs::Embedded && form && form->isHidden() && !hiddenBefore)
            faults << QStringLiteral("hidden, though a form inside %1").arg(ClassNameOf(w.host));
        for (const QPointer<QWidget> &other : before)
            if (other != deciding && !shown(other))
                faults << QStringLiteral("closed %1 too").arg(ClassNameOf(other));
        for (QString &f : faults)
            f = QStringLiteral("Escape in %1: %2").arg(where, f);
        return faults;
    }
};

// Every window class and embedded form, opened as the operator opens it, Escape pressed in its first
// field.
TEST_F(EscapeKeyCases, EscapeInAFieldOfEveryWindowDoesWhatItsWindowChoseAndClosesNothingElse)
{
    PrepareLog();
    StartProgram(-1);
    QStringList report;
    for (const TCatalogueEntry &e : Catalogue()) {
        QStringList faults;
        QString failure;
        const bool opened = OpenFromCatalogue(
            e,
            [&](TOpenWindow &w) {
                if (w.form)
                    faults = pressEscape(w);
                else
                    faults << QStringLiteral("handed no window");
            },
            &failure);
        if (!opened)
            report << QStringLiteral("not opened: ") + failure;
        for (const QString &f : faults)
            report << e.className + QStringLiteral(" (") + e.how + QStringLiteral("): ") + f;
        CloseWindows();
    }
    EXPECT_TRUE(report.isEmpty()) << report.join(u'\n').toStdString();
}

} // namespace

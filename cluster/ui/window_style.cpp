#include "cluster/ui/window_style.h"

#include "core/shell/main_window.h"
#include "core/widgets/base_forms.h"

#include <QAction>
#include <QKeySequence>
#include <QMdiSubWindow>

namespace {

QMdiSubWindow *frameOf(const QWidget *form)
{
    return form ? qobject_cast<QMdiSubWindow *>(form->parentWidget()) : nullptr;
}

} // namespace

bool IsMdiChild(const QWidget *form)
{
    return frameOf(form) != nullptr;
}

QWidget *WindowFrame(QWidget *form)
{
    QMdiSubWindow *sub = frameOf(form);
    return sub ? static_cast<QWidget *>(sub) : form;
}

void ApplyWindowStyle(QWidget *form, bool standalone)
{
    SetFreeWindow(form, standalone);
}

void SwitchWindowStyle(QWidget *form, bool standalone, QAction *menuItem)
{
    SetFreeWindow(form, standalone);
    SetNativeText(menuItem,
                  standalone ? QStringLiteral("Child Window") : QStringLiteral("Standalone Window"));
}

QAction *AddFormAction(QWidget *form, const char *name, const char *caption, const QKeySequence &shortcut)
{
    auto *a = new QAction(QString::fromUtf8(caption), form);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    form->addAction(a);
    return a;
}

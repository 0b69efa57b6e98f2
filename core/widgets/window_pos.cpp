#include "core/widgets/window_pos.h"

#include "core/base/short_strings.h"
#include "core/base/text_fields.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QPalette>
#include <QWidget>

// ---------------------------------------------------------------------------
// Window positions

namespace {

const char *const kRestoredGeometry = "tnkRestoredGeometry";

// Keeps the restored rectangle of an MDI child, which Qt does not tell once it is maximised.
class RestoredGeometryTracker : public QObject {
public:
    using QObject::QObject;
    static void watch(QWidget *window)
    {
        static RestoredGeometryTracker tracker;
        if (window->property(kRestoredGeometry).isValid())
            return;
        window->installEventFilter(&tracker);
        record(window);
    }
    static void record(QWidget *window)
    {
        if (!(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
            window->setProperty(kRestoredGeometry, window->geometry());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            record(static_cast<QWidget *>(watched));
        return false;
    }
};

// The window that carries a form's position: the form itself, or the MDI frame around it.
QWidget *positionedWindow(const QWidget *form)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    if (sub && sub->widget() == form)
        return sub;
    return const_cast<QWidget *>(form);
}

} // namespace

QString WindowPosString(const QWidget *form)
{
    if (!form)
        return QString();
    QWidget *window = positionedWindow(form);
    form = window;
    QRect r;
    if (form->isWindow())
        r = form->normalGeometry();
    else if (form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        r = form->property(kRestoredGeometry).toRect();
    if (!r.isValid())
        r = form->geometry();
    int state = 2;
    if (form->windowState() & Qt::WindowMinimized)
        state = 1;
    else if (form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        state = 3;
    return QStringLiteral("%1,%2,%3,%4,%5").arg(r.width()).arg(r.height()).arg(r.y()).arg(r.x()).arg(state);
}

void ApplyWindowPos(QWidget *form, const QString &text)
{
    const QString t = text.trimmed();
    if (!form || t.isEmpty())
        return;
    form = positionedWindow(form);
    if (!form->isWindow())
        RestoredGeometryTracker::watch(form);
    int field[6] = {};
    for (int n = 1; n <= 5; ++n)
        field[n] = StrToIntLoose(NthWord(n, t, QStringLiteral(",")));
    const Qt::WindowStates normal =
        form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    // Back to normal first, so that the rectangle set is the restored one.
    if (form->windowState() != normal)
        form->setWindowState(normal);
    form->setGeometry(field[4], field[3], field[1], field[2]);
    if (field[5] == 1)
        form->setWindowState(normal | Qt::WindowMinimized);
    else if (field[5] == 3)
        form->setWindowState(normal | Qt::WindowMaximized);
}

void LoadWindowPos(QWidget *form, const QString &section)
{
    const QString text = SettingsIni().ReadString(section, QStringLiteral("WindowPos"), QString()).left(99);
    if (!text.trimmed().isEmpty())
        ApplyWindowPos(form, text);
}

QString SaveWindowPos(QWidget *form, const QString &section)
{
    const QString text = WindowPosString(form);
    SettingsIni().WriteString(section, QStringLiteral("WindowPos"), text);
    return text;
}

QString DefaultWindowPosSection(const QWidget *form)
{
    QString name = QString::fromLatin1(form->metaObject()->className());
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
    if (colons >= 0)
        name = name.mid(colons + 2);
    return name + QStringLiteral("_Default");
}

void LoadDefaultWindowPos(QWidget *form)
{
    if (form)
        LoadWindowPos(form, DefaultWindowPosSection(form));
}

void SaveDefaultWindowPos(QWidget *form)
{
    if (form)
        SaveWindowPos(form, DefaultWindowPosSection(form));
}

void LoadFormPos(QWidget *form, TWindowPosOptions)
{
    if (form)
        LoadWindowPos(form, DefaultWindowPosSection(form));
}

void SaveFormPos(QWidget *form, TWindowPosOptions)
{
    if (form)
        SaveWindowPos(form, DefaultWindowPosSection(form));
}

QString FontToString(const QWidget *widget)
{
    if (!widget)
        return QString();
    return FontToString(widget->font(), widget->palette().color(widget->foregroundRole()));
}

void FontFromString(const QString &text, QWidget *widget)
{
    if (!widget || text.isEmpty() || CountWords(text, QStringLiteral(",")) != 6)
        return;
    QFont font = widget->font();
    QColor color = widget->palette().color(widget->foregroundRole());
    FontFromString(text, font, &color);
    widget->setFont(font);
    QPalette palette = widget->palette();
    palette.setColor(widget->foregroundRole(), color);
    widget->setPalette(palette);
}

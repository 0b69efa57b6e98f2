/*
 * Turns the place of a window into one line of settings text and back, both for top-level windows
 * and for forms in an MDI area, where the frame carries the place. State is kept in dynamic
 * properties on the widgets, helped by two shared event filters: one notes the normal rectangle of
 * MDI frames, the other applies a waiting place when the window is shown. ApplyWindowPos decides
 * whether a text is used at once or waits, and WindowPosString hands back a text that still waits.
 * An MDI frame must be marked with SetJoiningMdiArea before its form restores a place and unmarked
 * afterwards.
 */
#include "core/widgets/window_pos.h"

#include "core/base/short_strings.h"
#include "core/base/text_fields.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QRect>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

// ---------------------------------------------------------------------------
// Window positions

namespace {

const char *const kRestoredGeometry = "tnkRestoredGeometry";
const char *const kPendingPlace = "tnkPendingPlace";
const char *const kPlaced = "tnkPlaced";
const char *const kJoining = "tnkJoiningMdiArea";
const char *const kPanelsHeight = "tnkOptionalPanelsHeight";
const char *const kMaximisedWithArea = "tnkMaximisedWithTheArea";

// Keeps the restored rectangle of an MDI child, which Qt does not tell once it is maximised.
class RestoredGeometryTracker : public QObject {
public:
    using QObject::QObject;
    // One filter object serves all watched windows, since the rectangle is stored on the window. A
    // valid property means the window is already watched. A window first met while maximised
    // records nothing until it moves or resizes in its normal state.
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
        // Minimised, maximised and full-screen rectangles are passed over, so the last normal one
        // survives. A frame seen at x 70 in an area scrolled by 30 is noted at 100.
        if (!(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
            window->setProperty(kRestoredGeometry, window->geometry().translated(MdiScrollOffset(window)));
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
    // The frame counts only when the form is its content widget; another child of the frame keeps
    // its own place.
    if (sub && sub->widget() == form)
        return sub;
    return const_cast<QWidget *>(form);
}

void applyPlace(QWidget *window, const QString &text)
{
    // Watched before the geometry changes below, so that the moves and resizes they bring reach
    // the filter.
    if (!window->isWindow())
        RestoredGeometryTracker::watch(window);
    int field[6] = {};
    // Words count from 1 and field[0] stays unused. "800,600,50,100,3" gives width 800, height
    // 600, top 50 and left 100, so the rectangle is QRect(100, 50, 800, 600), and state 3
    // maximises the window once it is set.
    for (int n = 1; n <= 5; ++n)
        field[n] = StrToIntLoose(NthWord(n, text, QStringLiteral(",")));
    const Qt::WindowStates normal =
        window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    // A child that came up maximised beside a maximised one stays so: the place is where it is restored
    // to.
    const bool withArea = !window->isWindow() && window->property(kMaximisedWithArea).toBool() &&
                          (window->windowState() & Qt::WindowMaximized) && field[5] == 2;
    // Back to normal first, so that the rectangle set is the restored one.
    if (window->windowState() != normal)
        window->setWindowState(normal);
    // Places are stored as in an unscrolled area, so the present scroll is taken off: 100 stored
    // with 30 scrolled gives x 70.
    window->setGeometry(QRect(field[4], field[3], field[1], field[2]).translated(-MdiScrollOffset(window)));
    if (field[5] == 1)
        window->setWindowState(normal | Qt::WindowMinimized);
    else if (field[5] == 3 || withArea)
        window->setWindowState(normal | Qt::WindowMaximized);
}

// A place read before the window is shown waits for its first show: a window that joins the MDI area
// only then would otherwise lose it, and take the frame's size as its own.
class PendingPlace : public QObject {
public:
    using QObject::QObject;
    static void keep(QWidget *window, const QString &text)
    {
        static PendingPlace filter;
        // The text sits on the window, so a second call before the show simply replaces the first.
        window->setProperty(kPendingPlace, text);
        window->removeEventFilter(&filter);
        window->installEventFilter(&filter);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // Removed first, so that one show uses up the filter. The widget already counts as
            // visible when this event arrives, so ApplyWindowPos does not postpone a top-level
            // window again.
            watched->removeEventFilter(this);
            auto *window = static_cast<QWidget *>(watched);
            const QString text = TakePendingWindowPos(window);
            if (!text.isEmpty())
                ApplyWindowPos(window, text);
        }
        return false;
    }
};

} // namespace

QString TakePendingWindowPos(QWidget *form)
{
    if (!form)
        return QString();
    const QString text = form->property(kPendingPlace).toString();
    // Taking the text clears it, so it is applied once; after that WindowPosString measures the
    // window itself.
    form->setProperty(kPendingPlace, QVariant());
    return text;
}

void SetJoiningMdiArea(QWidget *frame, bool joining)
{
    if (!frame)
        return;
    // Setting an invalid QVariant removes a dynamic property.
    frame->setProperty(kJoining, joining ? QVariant(true) : QVariant());
    // Joined: its normal place is kept from now on, so that a window closed maximised stores it.
    if (!joining && !frame->isWindow())
        RestoredGeometryTracker::watch(frame);
}

void SetMaximisedWithTheArea(QWidget *frame)
{
    if (frame)
        frame->setProperty(kMaximisedWithArea, true);
}

QPoint MdiScrollOffset(const QWidget *frame)
{
    auto *sub = qobject_cast<const QMdiSubWindow *>(frame);
    const QMdiArea *area = sub ? sub->mdiArea() : nullptr;
    // A frame without an area gives zero as well, so callers can translate by the result without
    // asking what kind of window they hold.
    return area ? QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()) : QPoint();
}

bool HasRestoredPlace(const QWidget *form)
{
    // The mark set by ApplyWindowPos outlasts the waiting text, so the answer stays true after the
    // place has been applied.
    return form && (form->property(kPlaced).toBool() || !form->property(kPendingPlace).toString().isEmpty());
}

QString WindowPosString(const QWidget *form)
{
    if (!form)
        return QString();
    // Never shown: the place it was given is still the one it has.
    if (const QString pending = form->property(kPendingPlace).toString(); !pending.isEmpty())
        return pending;
    // Read before form is pointed at the frame, because the property is set on the form itself.
    const int panels = form->property(kPanelsHeight).toInt();
    QWidget *window = positionedWindow(form);
    form = window;
    QRect r;
    // Qt knows the normal rectangle of a top-level window; for a minimised or maximised MDI frame
    // it comes from the tracker. If neither gives a valid one, the present geometry is used.
    if (form->isWindow())
        r = form->normalGeometry();
    else if (form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        r = form->property(kRestoredGeometry).toRect();
    if (!r.isValid())
        r = form->geometry().translated(MdiScrollOffset(form));
    // A height of 640 with panels of 40 is stored as 600; the result never falls below 1.
    r.setHeight(std::max(1, r.height() - panels));
    return WindowPosText(r, form->windowState());
}

QString WindowPosText(const QRect &r, Qt::WindowStates windowState)
{
    // Minimised is tested first, so a window that is both minimised and maximised is stored as 1.
    // Full screen has no number of its own and becomes 3.
    int state = 2;
    if (windowState & Qt::WindowMinimized)
        state = 1;
    else if (windowState & (Qt::WindowMaximized | Qt::WindowFullScreen))
        state = 3;
    return QStringLiteral("%1,%2,%3,%4,%5").arg(r.width()).arg(r.height()).arg(r.y()).arg(r.x()).arg(state);
}

void ApplyWindowPos(QWidget *form, const QString &text)
{
    const QString t = text.trimmed();
    if (!form || t.isEmpty())
        return;
    form->setProperty(kPlaced, true);
    QWidget *window = positionedWindow(form);
    // The text waits on the form, not on the frame, because TakePendingWindowPos is asked with the
    // form.
    if (window != form && window->property(kJoining).toBool()) {
        form->setProperty(kPendingPlace, t);
        return;
    }
    if (window->isWindow() && !window->isVisible()) {
        PendingPlace::keep(window, t);
        return;
    }
    applyPlace(window, t);
}

void SetOptionalPanelsHeight(QWidget *form, int height)
{
    if (form)
        form->setProperty(kPanelsHeight, height > 0 ? QVariant(height) : QVariant());
}

QRect ScreenRectOf(const QWidget *form)
{
    if (!form)
        return {};
    const QWidget *window = positionedWindow(form);
    if (window->isWindow())
        return window->frameGeometry();
    return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

void LoadWindowPos(QWidget *form, const QString &section)
{
    // At most 99 characters are used, and a missing or blank entry leaves the window where it is.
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
    // The form must not be null; the callers below test it first. A class "ui::TLogForm" gives
    // "TLogForm_Default".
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
    // A text without exactly six comma-separated fields changes nothing.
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

void BringWindowToFront(QWidget *form)
{
    if (!form)
        return;
    form->show();
    if (auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget()); frame && frame->widget() == form) {
        if (frame->isMinimized())
            frame->showNormal();
        frame->show();
        if (QMdiArea *area = frame->mdiArea())
            area->setActiveSubWindow(frame);
        frame->raise();
        return;
    }
    if (form->isMinimized())
        form->showNormal();
    form->raise();
    form->activateWindow();
}

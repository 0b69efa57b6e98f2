#include "core/shell/window_probe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

namespace {

constexpr int kCellRows = 100;

QJsonArray place(const QWidget *w)
{
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return {at.x(), at.y(), w->width(), w->height()};
}

// The items of a menu bar or menu; those of a shown one with their places, for a click.
QJsonArray menuItems(const QWidget *owner)
{
    QJsonArray items;
    for (QAction *a : owner->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        QJsonObject item{{"text", a->text()}, {"name", a->objectName()}, {"enabled", a->isEnabled()}};
        QRect r;
        if (auto *bar = qobject_cast<const QMenuBar *>(owner))
            r = bar->actionGeometry(a);
        else if (auto *menu = qobject_cast<const QMenu *>(owner)) {
            r = menu->actionGeometry(a);
            if (menu->activeAction() == a)
                item.insert("active", true);
        }
        if (owner->isVisible() && r.isValid()) {
            const QPoint at = owner->mapToGlobal(r.topLeft());
            item.insert("place", QJsonArray{at.x(), at.y(), r.width(), r.height()});
        }
        if (QMenu *sub = a->menu())
            item.insert("items", menuItems(sub));
        items.append(item);
    }
    return items;
}

QJsonObject itemView(const QAbstractItemView *view)
{
    QJsonObject o;
    const QAbstractItemModel *model = view->model();
    if (!model)
        return o;
    const QModelIndex root = view->rootIndex();
    const int rows = model->rowCount(root), columns = model->columnCount(root);
    o.insert("rows", rows);
    o.insert("columns", columns);
    QJsonArray headers;
    for (int c = 0; c < columns; ++c)
        headers.append(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    o.insert("headers", headers);
    // Where a column's heading is shown (empty when hidden or scrolled out of sight).
    const QHeaderView *header = nullptr;
    if (auto *tree = qobject_cast<const QTreeView *>(view))
        header = tree->header();
    else if (auto *table = qobject_cast<const QTableView *>(view))
        header = table->horizontalHeader();
    if (header && header->isVisible()) {
        QJsonArray headerPlaces;
        for (int c = 0; c < columns; ++c) {
            const int x = header->sectionViewportPosition(c), w = header->sectionSize(c);
            if (header->isSectionHidden(c) || x + w <= 0 || x >= header->viewport()->width()) {
                headerPlaces.append(QJsonArray());
                continue;
            }
            const QPoint at = header->viewport()->mapToGlobal(QPoint(x, 0));
            headerPlaces.append(QJsonArray{at.x(), at.y(), w, header->height()});
        }
        o.insert("headerPlaces", headerPlaces);
    }
    QJsonArray cells, rowPlaces;
    for (int r = 0; r < std::min(rows, kCellRows); ++r) {
        QJsonArray row;
        for (int c = 0; c < columns; ++c)
            row.append(model->index(r, c, root).data(Qt::DisplayRole).toString());
        cells.append(row);
        // Where a click hits the row's first column (empty while scrolled out of sight).
        const QRect rect = view->visualRect(model->index(r, 0, root)).intersected(view->viewport()->rect());
        if (rect.isEmpty()) {
            rowPlaces.append(QJsonArray());
        } else {
            const QPoint at = view->viewport()->mapToGlobal(rect.topLeft());
            rowPlaces.append(QJsonArray{at.x(), at.y(), rect.width(), rect.height()});
        }
    }
    o.insert("cells", cells);
    o.insert("rowPlaces", rowPlaces);
    return o;
}

void describeChildren(const QWidget *parent, QJsonArray &out, QJsonArray &subWindows);

QJsonObject describe(const QWidget *w, QJsonArray &subWindows)
{
    QJsonObject o{{"class", QString::fromLatin1(w->metaObject()->className())},
                  {"name", w->objectName()},
                  {"place", place(w)},
                  {"enabled", w->isEnabled()}};
    if (w->hasFocus())
        o.insert("focus", true);
    bool leaf = true;
    if (auto *l = qobject_cast<const QLabel *>(w))
        o.insert("text", l->text());
    else if (auto *b = qobject_cast<const QAbstractButton *>(w)) {
        o.insert("text", b->text());
        if (b->isCheckable())
            o.insert("checked", b->isChecked());
    } else if (auto *e = qobject_cast<const QLineEdit *>(w))
        o.insert("text", e->text());
    else if (auto *s = qobject_cast<const QAbstractSpinBox *>(w))
        o.insert("text", s->text());
    else if (auto *c = qobject_cast<const QComboBox *>(w)) {
        o.insert("text", c->currentText());
        QJsonArray items;
        for (int i = 0; i < c->count(); ++i)
            items.append(c->itemText(i));
        o.insert("items", items);
        o.insert("popup", c->view() && c->view()->isVisible());
    } else if (auto *v = qobject_cast<const QAbstractItemView *>(w)) {
        const QJsonObject view = itemView(v);
        for (auto it = view.begin(); it != view.end(); ++it)
            o.insert(it.key(), it.value());
    } else if (auto *p = qobject_cast<const QPlainTextEdit *>(w))
        o.insert("text", p->toPlainText().left(4000));
    else if (auto *t = qobject_cast<const QTextEdit *>(w))
        o.insert("text", t->toPlainText().left(4000));
    else if (auto *bar = qobject_cast<const QProgressBar *>(w))
        o.insert("value", bar->value());
    else if (auto *m = qobject_cast<const QMenuBar *>(w))
        o.insert("menus", menuItems(m));
    else if (auto *bar = qobject_cast<const QTabBar *>(w)) {
        QJsonArray texts, places;
        for (int i = 0; i < bar->count(); ++i) {
            texts.append(bar->tabText(i));
            const QRect r = bar->tabRect(i);
            const QPoint at = bar->mapToGlobal(r.topLeft());
            places.append(bar->isTabVisible(i) ? QJsonArray{at.x(), at.y(), r.width(), r.height()}
                                               : QJsonArray());
        }
        o.insert("tabs", texts);
        o.insert("tabPlaces", places);
        o.insert("current", bar->currentIndex());
    } else
        leaf = false;
    if (auto *g = qobject_cast<const QGroupBox *>(w)) {
        o.insert("text", g->title());
        leaf = false;
    } else if (auto *tabs = qobject_cast<const QTabWidget *>(w)) {
        QJsonArray texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts.append(tabs->isTabVisible(i) ? tabs->tabText(i) : QString());
        o.insert("tabs", texts);
        o.insert("current", tabs->currentIndex());
        leaf = false;
    }
    if (!leaf) {
        QJsonArray children;
        describeChildren(w, children, subWindows);
        if (!children.isEmpty())
            o.insert("children", children);
    }
    return o;
}

QJsonObject describeWindow(const QWidget *w, QJsonArray &subWindows)
{
    QJsonObject o = describe(w, subWindows);
    o.insert("title", w->windowTitle());
    o.insert("active", w->isActiveWindow());
    o.insert("modal", w->isModal());
    if (auto *menu = qobject_cast<const QMenu *>(w))
        o.insert("items", menuItems(menu));
    return o;
}

void describeChildren(const QWidget *parent, QJsonArray &out, QJsonArray &subWindows)
{
    for (QObject *child : parent->children()) {
        auto *w = qobject_cast<const QWidget *>(child);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        if (auto *sub = qobject_cast<const QMdiSubWindow *>(w)) {
            QJsonObject o = describeWindow(sub, subWindows);
            o.insert("mdi", true);
            o.insert("active", sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub);
            if (sub->widget())
                o.insert("form", sub->widget()->objectName());
            subWindows.append(o);
            continue;
        }
        out.append(describe(w, subWindows));
    }
}

QJsonObject widgetRef(const QWidget *w)
{
    if (!w)
        return {};
    return {{"class", QString::fromLatin1(w->metaObject()->className())},
            {"name", w->objectName()},
            {"window", w->window()->windowTitle()},
            {"place", place(w)}};
}

} // namespace

QByteArray DescribeVisibleWindows()
{
    QJsonArray windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        QJsonArray subWindows;
        windows.append(describeWindow(w, subWindows));
        for (const QJsonValue &sub : subWindows)
            windows.append(sub);
    }
    QJsonObject all{{"windows", windows},
                    {"focus", widgetRef(QApplication::focusWidget())},
                    {"popup", widgetRef(QApplication::activePopupWidget())},
                    {"modal", widgetRef(QApplication::activeModalWidget())}};
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

void StartWindowProbeWhenAsked(QObject *owner)
{
    const QString name = qEnvironmentVariable("TARNWICK_PROBE");
    if (name.isEmpty())
        return;
    auto *server = new QLocalServer(owner);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        qWarning("window probe: cannot listen on %s: %s", qUtf8Printable(name),
                 qUtf8Printable(server->errorString()));
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->write(DescribeVisibleWindows());
            socket->disconnectFromServer();
        }
    });
}

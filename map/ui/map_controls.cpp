/*
 * Creates a button or check box with translated text, gives it an object name by which it can be
 * found, and adds it to the layout. The caller gets the pointer for connecting or storing; the
 * parent owns the control.
 */
#include "map/ui/map_controls.h"

#include "core/base/translate.h"

#include <QCheckBox>
#include <QLayout>
#include <QPushButton>

QPushButton *AddMapButton(QWidget *parent, QLayout *layout, const char *name, const char *text)
{
    auto *b = new QPushButton(TranslateText(QString::fromUtf8(text)), parent);
    b->setObjectName(QString::fromLatin1(name));
    layout->addWidget(b);
    return b;
}

QCheckBox *AddMapCheck(QWidget *parent, QLayout *layout, const char *name, const char *text)
{
    auto *c = new QCheckBox(TranslateText(QString::fromUtf8(text)), parent);
    c->setObjectName(QString::fromLatin1(name));
    layout->addWidget(c);
    return c;
}

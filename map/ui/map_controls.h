#pragma once

// Named controls of the map's windows, translated and added to a layout.

class QCheckBox;
class QLayout;
class QPushButton;
class QWidget;

QPushButton *AddMapButton(QWidget *parent, QLayout *layout, const char *name, const char *text);
QCheckBox *AddMapCheck(QWidget *parent, QLayout *layout, const char *name, const char *text);

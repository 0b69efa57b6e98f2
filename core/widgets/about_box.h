#pragma once

#include "core/widgets/base_forms.h"

// The about box: the program's name and version; it stays on top.
class TAboutDlg : public TBtnBottomDlg {
    Q_OBJECT
public:
    explicit TAboutDlg(QWidget *parent = nullptr);
};

// Creates the about box, shows it modally and frees it.
void ShowAboutBox(QWidget *parent = nullptr);

#pragma once

// The choice of the character that reports print in place of a zero, and whether they do.

#include "core/widgets/base_forms.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

class TPrtZeroDlg : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TPrtZeroDlg(QWidget *parent = nullptr);

    // Takes the switch and the character and stores them in [COMMON] ZeroPrint.
    void OKBtnClick();

private:
    void CodeChanged(int code);
    void CharChanged(const QString &text);

    QCheckBox *m_enabled;
    QSpinBox *m_code;
    QLineEdit *m_char;
    bool m_echo = false; // set while one field writes the other
};

// Shows the dialog modally.
void ShowPrintZeroDialog();

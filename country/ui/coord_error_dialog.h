#pragma once

// The dialog shown when a station's stored coordinates and its stored locator disagree.

#include "core/widgets/base_forms.h"

class QLineEdit;
class QRadioButton;
class QPushButton;

class TCOORDErrForm : public TTNKDialogForm {
    Q_OBJECT
public:
    // Modal results: adjust the coordinates to the locator, adjust the locator, change nothing.
    enum Result { mrOK = 1, mrCancel = 2, mrRetry = 4 };

    explicit TCOORDErrForm(QWidget *parent = nullptr);

    QLineEdit *QTHLAct;
    QLineEdit *QTHLmust;
    QLineEdit *LongMust;
    QLineEdit *LatMust;
    QLineEdit *LongAct;
    QLineEdit *LatAct;
    QRadioButton *COORDCheck;
    QRadioButton *QTHCheck;
    QRadioButton *MSGCheck;
    QPushButton *COORDBtn;
    QPushButton *QTHBtn;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

private:
    void recordChoice();
    bool m_ready = false;
};

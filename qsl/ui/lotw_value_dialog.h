#pragma once

// The small question of the LoTW synchronisation: which name of the other side a band, mode,
// propagation mode or satellite stands for, or a certificate's password.

#include "qsl/lotw_helper.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;

class TLOTWBandForm : public QDialog {
public:
    explicit TLOTWBandForm(const TLotwQuestion &question, QWidget *parent = nullptr);
    // The chosen name (the value itself when none was chosen), or the password typed.
    QString Answer() const;

private:
    TLotwQuestion m_question;
    QListWidget *m_list = nullptr;
    QLineEdit *m_password = nullptr;
};

// Asks through the dialog (modal, answerable by tests through the dialog hook).
QString AskLOTWValue(const TLotwQuestion &question);

#pragma once

// The question when a new call is typed over one not yet saved: save it, start anew with empty or
// kept fields, or correct the call.

#include "core/widgets/base_forms.h"

class TUnsavedQSODialog : public TTNKDialogForm {
    Q_OBJECT
public:
    // The results of the four buttons.
    enum Result { SavePrevious = 4, NewEmpty = 6, NewKeepFields = 1, CorrectCall = 5 };
    explicit TUnsavedQSODialog(QWidget *parent = nullptr);
};

// Asks through ExecModalDialog; the result is one of TUnsavedQSODialog::Result, or the dialog's own.
int AskUnsavedQSOQuestion();

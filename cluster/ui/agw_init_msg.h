#pragma once

// Shown while the AGW packet engine comes up; the link closes it when its wait is over, and it goes
// with the link when the link goes first.

#include "core/widgets/base_forms.h"

class QLabel;
class TPKAGW;

class TAGWInitMsg : public TTNKDialogForm {
    Q_OBJECT
public:
    // Deletes itself when closed.
    explicit TAGWInitMsg(TPKAGW *link, QWidget *parent = nullptr);

    QLabel *Label1;

    // Shows the window for the link's wait; nullptr when the link is not waiting.
    static TAGWInitMsg *ShowFor(TPKAGW *link);
};

#pragma once

// "QSL Text for QSL Cards": the marks and text line of the cards before and after the partner's card
// came. Whatever way it closes, the texts are stored.

#include "core/widgets/base_forms.h"
#include "qsl/qsl_texts.h"

class QLineEdit;

class TQSLTextForm : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TQSLTextForm(QWidget *parent = nullptr);
    void done(int result) override;

private:
    TQSLTexts m_texts;
    QLineEdit *m_edits[2][3] = {}; // per row: please mark, text, thanks mark
    bool m_stored = false;
};

// Shows the dialog modally and releases it.
void ShowQSLTextDialog();

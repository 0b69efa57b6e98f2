#pragma once

// The note dialog: one read-only rich-text box filling a modal window that stays on top; the caller
// fills its lines and caption.

#include "core/widgets/base_forms.h"

#include <QStringList>

class QTextEdit;

class TMemoDlg : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TMemoDlg(QWidget *parent = nullptr);
    void SetLines(const QStringList &lines);
    QStringList Lines() const;
    QTextEdit *Memo() const { return m_memo; }

private:
    QTextEdit *m_memo;
};

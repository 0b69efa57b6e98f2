#include "core/widgets/memo_dialog.h"

#include <QTextEdit>
#include <QVBoxLayout>

TMemoDlg::TMemoDlg(QWidget *parent) : TTNKDialogForm(parent), m_memo(new QTextEdit(this))
{
    setObjectName(QStringLiteral("MemoDlg"));
    setWindowTitle(QStringLiteral("Note"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_memo->setObjectName(QStringLiteral("Memo"));
    m_memo->setReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);
    resize(400, 260);
}

void TMemoDlg::SetLines(const QStringList &lines)
{
    m_memo->setPlainText(lines.join(u'\n'));
}

QStringList TMemoDlg::Lines() const
{
    return m_memo->toPlainText().split(u'\n');
}

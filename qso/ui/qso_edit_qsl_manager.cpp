// The QSO entry window's QSL-manager page: the manager's call-book row, edited in place and saved
// with the QSO.

#include "qso/ui/callbook_windows.h"
#include "qso/ui/qso_edit.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kQSLManagerPage = 9;

} // namespace

void TQSOEdit::BuildQSLManagerPage(QWidget *page)
{
    m_qslManagerPage = page;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(m_entry, &TQSOEntry::QSLManagerChanged, this, &TQSOEdit::ShowQSLManagerPage);
    connect(m_entry, &TQSOEntry::EntryReloaded, this, &TQSOEdit::ShowQSLManagerPage);
    // The manager's row is written after the QSO's, unless it is the worked station's own row, which
    // the QSO's save writes itself.
    m_entry->SaveQSLManagerRow = [this](const QString &callBookCall) {
        if (m_qslManagerEditor &&
            m_qslManagerEditor->Editor().BaseCall().compare(callBookCall, Qt::CaseInsensitive) != 0)
            m_qslManagerEditor->SaveRow();
    };
}

TCallBookEditForm *TQSOEdit::QSLManagerEditor() const
{
    return m_qslManagerEditor;
}

void TQSOEdit::ShowQSLManagerPage()
{
    const tnk::dataset::TDataSet &log = m_entry->LogBook();
    const tnk::dataset::TField *field = log.Active() ? log.FindField(QStringLiteral("L_QSL_MGR")) : nullptr;
    const QString manager = field ? field->AsString().trimmed().toUpper() : QString();
    m_notebook->setTabVisible(kQSLManagerPage, !manager.isEmpty());
    if (manager.isEmpty())
        return;
    if (!m_qslManagerEditor) {
        m_qslManagerEditor = new TCallBookEditForm(false, m_qslManagerPage);
        m_qslManagerEditor->setObjectName(QStringLiteral("QSLManagerEditor"));
        m_qslManagerEditor->setWindowFlags(Qt::Widget);
        m_qslManagerEditor->Editor().ManagerRole = true;
        m_qslManagerPage->layout()->addWidget(m_qslManagerEditor);
        m_qslManagerEditor->show();
        m_infoKeys->Watch(m_qslManagerEditor, true);
    }
    if (m_qslManagerEditor->Editor().CurrentCall().compare(manager, Qt::CaseInsensitive) != 0)
        m_qslManagerEditor->SetCall(manager);
}

/*
 * Puts one question to the user and hands back a single string. AskLOTWValue builds the dialog on
 * the stack, runs it and reads Answer() before it goes out of scope. The question's Kind picks
 * both the wording and the input widget: 20 gives a password field, other kinds a list filled from
 * Offered. Answer() later tells the two forms apart by whether m_password was created, so the
 * constructor must create exactly one of the two widgets.
 */
#include "qsl/ui/lotw_value_dialog.h"

#include "core/base/translate.h"
#include "core/widgets/dialog_presenter.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

QString QuestionText(int kind)
{
    struct Words {
        int Kind;
        const char *First, *Word, *Second;
    };
    static const Words words[] = {
        {1, "TARNWICK", "Mode", "LOTW"},
        {2, "LOTW", "Mode", "TARNWICK"},
        {3, "TARNWICK", "Band", "LOTW"},
        {4, "LOTW", "Band", "TARNWICK"},
        {5, "LOTW", "Propagation Mode", "TARNWICK"},
        {6, "LOTW", "Satelliten-Name", "TARNWICK"},
    };
    for (const Words &w : words)
        if (w.Kind == kind) {
            QString word = QString::fromUtf8(w.Word);
            // Kinds 5 and 6 have descriptive words that go through translation; "Mode" and "Band"
            // are inserted as they stand.
            if (kind >= 5)
                word = TranslateText(word);
            QString text =
                TranslateText(QStringLiteral("Please select the %s %s which corresponds to the %s %s"));
            // Each pass fills the first "%s" still left, so a translated template must keep four
            // of them in this order. Kind 1 untranslated becomes "Please select the TARNWICK Mode
            // which corresponds to the LOTW Mode:".
            for (const QString &part : {QString::fromUtf8(w.First), word, QString::fromUtf8(w.Second), word})
                text.replace(text.indexOf(QLatin1String("%s")), 2, part);
            return text + QLatin1Char(':');
        }
    return TranslateText(QStringLiteral("Please enter the password for the Certificate of the callsign:"));
}

} // namespace

TLOTWBandForm::TLOTWBandForm(const TLotwQuestion &question, QWidget *parent)
    : QDialog(parent), m_question(question)
{
    setObjectName(QStringLiteral("TLOTWBandForm"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QuestionText(question.Kind), this);
    text->setObjectName(QStringLiteral("QuestionLabel"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *value = new QLabel(question.Value, this);
    value->setObjectName(QStringLiteral("ValueLabel"));
    value->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 16pt;"));
    layout->addWidget(value);
    if (!question.Note.isEmpty()) {
        auto *note = new QLabel(question.Note, this);
        note->setObjectName(QStringLiteral("NoteLabel"));
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    if (question.Kind == 20) {
        layout->addWidget(new QLabel(TranslateText(QStringLiteral("Certificate Password:")), this));
        m_password = new QLineEdit(this);
        m_password->setObjectName(QStringLiteral("PasswordEdit"));
        m_password->setEchoMode(QLineEdit::Password);
        layout->addWidget(m_password);
    } else {
        m_list = new QListWidget(this);
        m_list->setObjectName(QStringLiteral("NameList"));
        m_list->addItems(question.Offered);
        layout->addWidget(m_list);
        connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

// A dismissed password question gives a null string, while a dismissed or unpicked list gives back
// the value asked about. A caller therefore cannot tell "nothing picked" from picking a name equal
// to the value.
QString TLOTWBandForm::Answer() const
{
    if (m_password)
        return result() == QDialog::Accepted ? m_password->text() : QString();
    // The list makes its first row current without selecting it: only a picked row is an answer.
    const QList<QListWidgetItem *> picked = m_list->selectedItems();
    if (result() == QDialog::Accepted && !picked.isEmpty())
        return picked.first()->text();
    return m_question.Value;
}

QString AskLOTWValue(const TLotwQuestion &question)
{
    TLOTWBandForm dialog(question);
    // Answer() checks result(), so the code returned by the presenter is stored in the dialog
    // first.
    dialog.setResult(ExecModalDialog(dialog));
    return dialog.Answer();
}

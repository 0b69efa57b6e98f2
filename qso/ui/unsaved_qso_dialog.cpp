/*
 * Puts a stay-on-top question with four buttons on the screen and hands back the number of the
 * button pressed. Nothing is saved or cleared here; the caller acts on the number it gets from
 * AskUnsavedQSOQuestion.
 */
#include "qso/ui/unsaved_qso_dialog.h"

#include "core/widgets/dialog_presenter.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TUnsavedQSODialog::TUnsavedQSODialog(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("UnsavedQSODialog"));
    setWindowTitle(QStringLiteral("Warnung !"));
    // CustomizeWindowHint with only the title hint leaves the close button out of the title bar,
    // which steers the operator to one of the four actions.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(
        QStringLiteral("Vorheriges QSO ist noch nicht gespeichert. Bitte wählen Sie die gewünschte Aktion."),
        this);
    text->setObjectName(QStringLiteral("Label1"));
    text->setWordWrap(true);
    layout->addWidget(text);
    const auto button = [&](const char *name, const QString &caption, int result) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        layout->addWidget(b);
        // Each button ends the dialog with its own Result value instead of plain accept or reject.
        // NewKeepFields is 1, the same number as QDialog::Accepted.
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    button("SaveBtn", QStringLiteral("Vorheriges QSO speichern"), SavePrevious);
    button("NewClearBtn", QStringLiteral("Neues QSO, Feldeinhalte löschen "), NewEmpty);
    QPushButton *keep =
        button("NewKeepBtn", QStringLiteral("Neues QSO, Feldinhalte beibehalten"), NewKeepFields);
    keep->setToolTip(QStringLiteral("Manuell eingegebene Felder beibehalten"));
    // Enter starts the new QSO with the fields kept, the choice that discards no input from the
    // fields.
    keep->setDefault(true);
    button("CorrectBtn", QStringLiteral("Rufzeichen korrigieren"), CorrectCall);
}

int AskUnsavedQSOQuestion()
{
    TUnsavedQSODialog dialog;
    return ExecModalDialog(dialog);
}

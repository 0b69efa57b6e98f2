/*
 * Builds, words and toggles the warning label for programs that cannot be reached under Linux; the
 * label starts hidden and appears once a program name is given.
 */
#include "core/widgets/windows_program_note.h"

#include "core/base/text_patterns.h"
#include "core/base/translate.h"

#include <QLabel>

QLabel *MakeWindowsProgramNote(QWidget *parent)
{
    auto *note = new QLabel(parent);
    note->setObjectName(QStringLiteral("WindowsProgramNote"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #a00000;"));
    note->hide();
    return note;
}

QString WindowsProgramNoteText(const QString &program)
{
    // The sentence is translated with its %s still in place, so one translation serves all program
    // names.
    return FormatWithText(TranslateText(QStringLiteral(
                              "%s ist ein Windows-Programm: unter Linux kann TARNWICK keine Verbindung zu ihm herstellen.")),
                          program);
}

void ShowWindowsProgramNote(QLabel *note, const QString &program)
{
    if (!note)
        return;
    note->setText(program.isEmpty() ? QString() : WindowsProgramNoteText(program));
    note->setVisible(!program.isEmpty());
}

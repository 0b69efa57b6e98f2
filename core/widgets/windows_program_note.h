#pragma once

// The note a settings dialog shows under a choice that names a Windows program the logbook cannot
// reach on Linux (its DDE, OLE or library link has no partner here).

#include <QString>

class QLabel;
class QWidget;

// A hidden, word-wrapped label named "WindowsProgramNote".
QLabel *MakeWindowsProgramNote(QWidget *parent);
// Shows the note for the program; an empty name hides it.
void ShowWindowsProgramNote(QLabel *note, const QString &program);
// The note's sentence for the program, in the current language.
QString WindowsProgramNoteText(const QString &program);

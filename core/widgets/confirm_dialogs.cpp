/*
 * Asks a Yes/No question about a named item; the public functions differ only in dictionary key
 * and German fallback text, and confirm does the rest.
 */
#include "core/widgets/confirm_dialogs.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/translate.h"

namespace {

bool confirm(const char *key, const char *nativeText, const QString &name)
{
    const QString k = QString::fromLatin1(key);
    QString pattern = TranslateText(k);
    // A text without %s could not show the item's name, so it is passed over just like a key that
    // comes back untranslated.
    if (pattern == k || !pattern.contains(QLatin1String("%s")))
        pattern = QString::fromUtf8(nativeText); // no dictionary text: the program's own German one
    const QString text = QString(pattern).replace(QLatin1String("%s"), name.left(255));
    // No is the default button, so a stray Return does not confirm.
    return ShowMessageBox(ProgramValues().MainWindowHandle,
                          {TMsgBox::Question, QString(), text, TMsgBox::Yes | TMsgBox::No, TMsgBox::No}) ==
           TMsgBox::Yes;
}

} // namespace

bool ConfirmDelete(const QString &name)
{
    return confirm("msdel", "Soll \"%s\" wirklich gelöscht werden?", name);
}

bool ConfirmChange(const QString &name)
{
    return confirm("mschange", "Soll \"%s\" wirklich geändert werden?", name);
}

bool ConfirmSave(const QString &name)
{
    return confirm("mssave", "Soll \"%s\" gespeichert werden?", name);
}

/*
 * Asks the operator to confirm deleting, changing or saving a named item. The public functions
 * supply a dictionary key and a German fallback, and confirm() fills in the name and returns true
 * for Yes alone; No is the preselected button.
 */
#include "core/confirm_dialogs.h"

#include "core/dialog_hooks.h"
#include "core/shell_values.h"
#include "core/translate.h"

namespace {

bool confirm(const char *key, const char *nativeText, const QString &name)
{
    const QString k = QString::fromLatin1(key);
    QString pattern = TranslateText(k);
    // TranslateText returns the key when it has no text. A translation without "%s" is refused
    // too, as the question would not show the name.
    if (pattern == k || !pattern.contains(QLatin1String("%s")))
        pattern = QString::fromUtf8(nativeText); // no dictionary text: the program's own German one
    const QString text = QString(pattern).replace(QLatin1String("%s"), name.left(255));
    return ShowMessageBox(MainWindowHandle, {QMessageBox::Question, QString(), text,
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) ==
           QMessageBox::Yes;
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

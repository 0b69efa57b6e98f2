#pragma once

#include <QString>

// Yes/No questions before deleting, changing or saving a named item; true exactly when Yes was pressed.
bool ConfirmDelete(const QString &name);
bool ConfirmChange(const QString &name);
bool ConfirmSave(const QString &name);

#pragma once

// Adds, renames and deletes the languages of the country database.

#include "core/widgets/base_forms.h"
#include "platform/dataset/dataset.h"

class TaddlangForm : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TaddlangForm(QWidget *parent = nullptr);
    tnk::dataset::TDataSet LangTab;
};

// Runs the editor modally on the country database connection.
void ShowLanguageEditor();

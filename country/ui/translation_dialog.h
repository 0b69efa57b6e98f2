#pragma once

// Edits the texts of one designation in every language and copies a text into the other languages.

#include "core/widgets/base_forms.h"
#include "platform/dataset/dataset.h"

#include <cstdint>

class QLabel;
class QLineEdit;
class QTableView;

namespace tnk::dataset {
class TDataBinder;
}

class TStrChDLG : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TStrChDLG(int32_t startStrID, QWidget *parent = nullptr);
    tnk::dataset::TDataSet StrTab, StrQuery, detTab;
    void CopyDesignationText(bool all);
    // Reads the designations anew and returns to the one that was current.
    void ReopenDesignationList();

private:
    void openTexts();
    void openDetail();
    void selectLanguage(int32_t languageID);
    QTableView *m_designations;
    QTableView *m_texts;
    QLabel *m_language;
    QLineEdit *m_text;
    tnk::dataset::TDataBinder *m_binder;
    bool m_following = false;
};

// Runs the dialog on the designation; true after OK.
bool ShowTranslationDialog(int32_t strID, QWidget *parent = nullptr);

#pragma once

// The band editor and the mode editor: the log's bands (modes) on one page and their report groups
// on the other. One window class serves both.

#include "core/widgets/base_forms.h"
#include "country/band_mode_editor.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTableView;

class TBandModeForm : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TBandModeForm(TBandModeEditor::Kind kind, QWidget *parent = nullptr);
    ~TBandModeForm() override;

    TBandModeEditor &Editor() { return m_editor; }
    // Closes only when an unsaved row may be dropped.
    void done(int result) override;

private:
    QWidget *buildTablePage();
    QWidget *buildGroupPage();
    void showGroup();

    TBandModeEditor m_editor;
    QTabWidget *m_pages;
    QTableView *m_nameGrid;
    QLineEdit *m_nameEdit;
    QListWidget *m_checkList;
    QComboBox *m_ruleBox;
    int m_shownPage = 0;
};

// Rebuilds the groups without, shows the editor modally, then rebuilds them with the cross table
// and reloads the list, whatever happened in the window.
void ShowBandEditor();
void ShowModeEditor();

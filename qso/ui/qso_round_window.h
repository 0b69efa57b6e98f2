#pragma once

// The QSO round window: named rounds with their members, and the stations of the running net with the
// turn passed among them. A thin form over TQSORound (qso/qso_round.h); at most one window exists.

#include "core/widgets/base_forms.h"
#include "qso/qso_round.h"

class QComboBox;
class QLineEdit;
class QTableView;
class TFormINI;
class TTKStringGrid;

namespace tnk::dataset {
class TDataSet;
}

class TRoundQSO : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TRoundQSO(QWidget *parent = nullptr);
    ~TRoundQSO() override;

    TQSORound &Round() { return *m_round; }
    // The members' and active stations' grids show these rows (row 0 of the model is grid row 0).
    void ShowMembers();
    void ShowActive();
    void ShowRounds();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *Action(const char *name, const char *caption, const char *hint);
    void ShowHeadings();

    TQSORound *m_round;
    TFormINI *m_settings;
    QComboBox *m_roundBox = nullptr;
    TTKStringGrid *m_memberGrid = nullptr;
    TTKStringGrid *m_activeGrid = nullptr;
    bool m_showing = false;
};

// The member picker "Select Calls": the call-book rows with an incremental search; "Add to Round" and a
// double click add the current row to the round window.
class TSelectCallDlg : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TSelectCallDlg(QWidget *parent = nullptr);
    ~TSelectCallDlg() override;

    tnk::dataset::TDataSet &Calls() { return *m_calls; }
    // Moves the current row toward the first call that starts with the text.
    void Search(const QString &text);
    void AddToRound();

private:
    tnk::dataset::TDataSet *m_calls;
    QTableView *m_grid = nullptr;
    QLineEdit *m_search = nullptr;
};

// The open round window, or none.
TRoundQSO *RoundWindow();
// Makes the window on first use (an MDI child of the main window when there is one) and shows it.
void ShowQSORoundWindow();

#pragma once

// The QSL-manager window: the operator types a call (or the QSO entry and callbook windows hand one
// over) and sees, grouped by source, the managers the configured sources know; one button copies the
// focused cell into the QSO being entered. Its controller searches the sources (local ones at once,
// the web templates on their worker) and feeds the tree through its result and status events.

#include "core/widgets/base_forms.h"

#include <QString>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class TFormINI;
class TQSLMBase;
class TQSLMSearchController;

class TQSLManagerform : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TQSLManagerform(const QString &settingsName, QWidget *parent = nullptr);
    ~TQSLManagerform() override;

    // The trimmed call, when not empty, goes into the call field; the window shows and searches it.
    void SearchCall(const QString &call);
    // Searches the call field's text unless it was the last one searched.
    void SearchTyped();
    void TakeOverManager();
    void StopSearch();
    // The focused cell's text.
    QString FocusedText() const;
    void CopyFocused();
    void ShowPopupMenu(const QPoint &at);

    TQSLMSearchController &Controller() { return *m_controller; }

    QLineEdit *CallEdit;
    QPushButton *TakeOverButton;
    QPushButton *StopButton;
    QTreeWidget *ResultTree;
    QStatusBar *StatusBar;
    QAction *OptionsAction;
    QAction *CollapseAction;
    QAction *ExpandAction;
    QAction *ShowLinesAction;
    QAction *ShowGridAction;
    QAction *AutoWidthAction;
    QAction *CopyAction;

protected:
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Results(TQSLMBase *sender);
    void Status(bool running);
    void FitColumns();
    void ApplyAutoWidth();

    TQSLMSearchController *m_controller; // owned by the QSL-manager state while the window lives
    TFormINI *m_ini;
    QMenu *m_popup;
    QString m_lastSearched;
    QString m_lastGroup;
    class QLabel *m_status = nullptr;
    class QLabel *m_detail = nullptr;
};

// Shows the one window (settings name "Default" when empty); first the options when no source is
// chosen. None when the operator chose none.
TQSLManagerform *ShowQSLManagerWindow(const QString &settingsName);
// The open window; none when it is not open.
TQSLManagerform *QSLManagerWindow();

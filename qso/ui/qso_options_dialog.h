#pragma once

// The options of the QSO entry ("Optionen für die QSO-Erfassung"): entry behaviour, the QSL rules and
// action names (changed in place in the QSL management, OK or not), and the order of the entry fields.

#include "core/widgets/base_forms.h"

#include <QListWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class TEntryQSLActions;
class TQSOEntry;

// The entry-order list: items move by Up, Down and by dragging within the list onto another item.
class TTabOrderList : public QListWidget {
    Q_OBJECT
public:
    explicit TTabOrderList(QWidget *parent = nullptr);
    // The selected item to the place of the item in that row.
    void MoveSelectedTo(int row);
    // A drop at a point of the viewport: onto an item only; false when there is none.
    bool DropAt(const QPoint &position);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

class TEditQSOOptionDlg : public TBtnBottomDlg {
    Q_OBJECT
public:
    explicit TEditQSOOptionDlg(QWidget *parent = nullptr);

    bool UTCTime() const;
    void SetUTCTime(bool on);
    bool RealTime() const;
    void SetRealTime(bool on);
    bool AutoNumberRSTS() const;
    void SetAutoNumberRSTS(bool on);
    bool AutoUpdateMap() const;
    void SetAutoUpdateMap(bool on);
    // Setting and reading it also enable or disable the three duplicate controls.
    bool DupCheck();
    void SetDupCheck(bool on);
    bool ModeMakesQSODup() const;
    void SetModeMakesQSODup(bool on);
    // True: a message box, false: the call's colour.
    bool DupCheckMsg() const;
    void SetDupCheckMsg(bool on);
    bool NoTXMode() const;
    void SetNoTXMode(bool on);
    bool AutoMode() const;
    void SetAutoMode(bool on);
    bool SATMode() const;
    void SetSATMode(bool on);
    bool WarnOnNewQTHNeeded() const;
    void SetWarnOnNewQTHNeeded(bool on);
    // A Windows colour value.
    qint32 ColorofFirstQSO() const { return m_color; }
    void SetColorofFirstQSO(qint32 color);
    // The report defaults as the fields hold them once the dialog has closed.
    QString RSTS() const { return m_rsts; }
    QString RSTR() const { return m_rstr; }
    void SetReports(const QString &rsts, const QString &rstr);

    // The entry-order page: captions with their field numbers (1 call ... 14 date), in the order
    // shown; afterwards the numbers in the order the operator left them.
    void SetEntryOrder(const QList<QPair<QString, int>> &fields);
    QList<int> EntryOrder() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Build();
    void FillQSLRuleLists();
    // The lists again after the actions changed; each rule box keeps what the operator chose there
    // (`gone` becomes `renamedTo` when given), empty where `gone` left the list.
    void RefillKeepingRuleChoices(const QString &gone = {}, const QString &renamedTo = {});
    // The actions as the boxes offer them, each box showing its choice (none where it is empty); a
    // choice the list lacks is added to its own box, unless it is the action `gone` from the list.
    void FillRuleBoxes(const QString (&chosen)[4][2], const QString &gone = {});
    void UpdateDupControls();
    void DeleteSelectedAction();
    void AddTypedAction(const QString &replaced = {});
    QCheckBox *Check(QWidget *page, const char *name, const char *text);

    TEntryQSLActions &m_actions;
    QTabWidget *m_pages = nullptr;
    QCheckBox *m_utc = nullptr;
    QCheckBox *m_realTime = nullptr;
    QCheckBox *m_autoNumber = nullptr;
    QCheckBox *m_autoMap = nullptr;
    QCheckBox *m_dupCheck = nullptr;
    QCheckBox *m_modeDup = nullptr;
    QRadioButton *m_dupMsg = nullptr;
    QRadioButton *m_dupColor = nullptr;
    QCheckBox *m_noTXMode = nullptr;
    QCheckBox *m_autoMode = nullptr;
    QCheckBox *m_satMode = nullptr;
    QCheckBox *m_warnNewQTH = nullptr;
    QPushButton *m_colorBtn = nullptr;
    QLineEdit *m_rstsEdit = nullptr;
    QLineEdit *m_rstrEdit = nullptr;
    QCheckBox *m_byQTH = nullptr;
    QComboBox *m_rules[4][2] = {};
    QListWidget *m_actionList = nullptr;
    QLineEdit *m_actionEdit = nullptr;
    TTabOrderList *m_tabOrder = nullptr;
    qint32 m_color = 0;
    QString m_rsts;
    QString m_rstr;
    bool m_changed = false;
};

// The window's options command: the dialog filled from the entry, its values taken back after OK.
// The QSL rules and actions are kept whatever the answer. entryOrder fills the entry-order page;
// after OK newOrder (when given) receives the field numbers as the operator left them. True after OK.
bool EditQSOEntryOptions(TQSOEntry &entry, QWidget *parent = nullptr,
                         const QList<QPair<QString, int>> &entryOrder = {}, QList<int> *newOrder = nullptr);

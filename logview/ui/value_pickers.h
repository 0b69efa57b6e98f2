#pragma once

// The small modal dialogs that ask for the new value of one column changed for many QSOs at once, and
// the chooser of the columns by which a log view groups its rows. Each entry function shows its dialog
// and returns the value chosen.

#include "core/widgets/base_forms.h"

class QCalendarWidget;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;

namespace tnk::dataset {
class TDataSet;
}

// What a list choice returns on Cancel, so that an empty value stays choosable.
inline const QString PickCancelled = QStringLiteral("$$cancel$$");

enum class TListSelKind { QSLAction, LoTWStatus, EQSLStatus, SatMode, SatName, ZeroOne };

// A label, an editable drop-down box and OK/Cancel.
class TListSelDlgForm : public TTNKDialogForm {
    Q_OBJECT
public:
    // zeroOneName: the subject of the 0/1 kind. The box opens on the current value, chosen whole, so that
    // what is typed replaces it.
    TListSelDlgForm(TListSelKind kind, const QString &zeroOneName = QString(), QWidget *parent = nullptr,
                    const QString &current = QString());
    // The text chosen (trimmed, at most 40 characters); PickCancelled unless OK closed the dialog.
    QString Result() const { return m_result; }

    QLabel *SubjectLabel;
    QComboBox *ValueBox;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    void done(int result) override;

private:
    TListSelKind m_kind;
    QString m_result = PickCancelled;
};

// "Band Auswahl" and "Mode Auswahl": a sorted list; OK without a selection gives an empty text.
class TNameListDlg : public TTNKDialogForm {
    Q_OBJECT
public:
    TNameListDlg(const QString &caption, const QStringList &names, QWidget *parent = nullptr);
    QString Result() const { return m_result; }
    QListWidget *NameList;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    void done(int result) override;

private:
    QString m_result;
};

// A grid over one own-station table showing one column; OK gives the current row's id in decimal.
class TTableSelDlg : public TTNKDialogForm {
    Q_OBJECT
public:
    TTableSelDlg(const QString &caption, const QString &text, const QString &sql, const QString &idField,
                 const QString &shownField, QWidget *parent = nullptr);
    ~TTableSelDlg() override;
    QString Result() const { return m_result; }
    tnk::dataset::TDataSet &Rows() { return *m_rows; }
    QTableView *Grid;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    void done(int result) override;

private:
    tnk::dataset::TDataSet *m_rows;
    QString m_idField;
    QString m_result;
};

// "Kalender": a month calendar set to today; OK gives its date in the system's short date format.
class TCalendarDlg : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TCalendarDlg(QWidget *parent = nullptr);
    QString Result() const { return m_result; }
    QCalendarWidget *Calendar;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    void done(int result) override;

private:
    QString m_result;
};

// The list choices open on the current value of the QSO at hand (empty when there is none).
QString PickQSLAction(const QString &current = QString());
QString PickLoTWStatus(const QString &current = QString());
QString PickEQSLStatus(const QString &current = QString());
QString PickSatMode(const QString &current = QString());
QString PickSatName(const QString &current = QString());
QString PickZeroOne(const QString &name, const QString &current = QString());
QString PickBand();
QString PickMode();
QString PickOwnQTH();
QString PickWorkingConditions();
QString PickEvent();
QString PickDate();
// The system's short date pattern, with the year in four digits.
QString ShortDatePattern();

// "Select Group Fields": the columns of a grid on the left ("Field List:", sorted), those to group by
// on the right ("Group Fields:", in the order of adding). Each entry carries its column's tag.
class TSelGroupFieldsDialog : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TSelGroupFieldsDialog(QWidget *parent = nullptr);

    void AddField(const QString &caption, int tag);
    // Moves the entry of that tag to the group fields (the current column).
    void SelectField(int tag);
    // The tags of the group fields in order.
    QList<int> GroupTags() const;
    bool FirstChosen() const;

    QListWidget *FieldList;
    QListWidget *GroupList;
    QPushButton *AddBtn;       // ">"
    QPushButton *RemoveBtn;    // "<"
    QPushButton *AddAllBtn;    // ">>"
    QPushButton *RemoveAllBtn; // "<<"
    QRadioButton *FirstBtn;
    QRadioButton *LastBtn;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

private:
    void Move(QListWidget *from, QListWidget *to, bool all);
    void UpdateButtons();
};

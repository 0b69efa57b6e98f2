#pragma once

#include "core/widgets/base_forms.h"

#include <QString>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TFormINI;

// The answer of a cancelled choice.
inline const QString WindowCancelled = QStringLiteral("$$WCancel$$");

// The chooser of a window's named property sets. A group section lists the sets (section=description);
// "Default" names the standard set, which has no line there.
class TWindowselection : public TTNKBaseForm {
    Q_OBJECT
public:
    enum class Mode { Pick, Edit, SaveWindowProperties };
    // ini and window: the window whose properties are saved (SaveWindowProperties mode only).
    TWindowselection(Mode mode, const QString &group, const QString &caption, const QString &preselected,
                     TFormINI *ini = nullptr, QWidget *window = nullptr, QWidget *parent = nullptr);

    Mode SelectionMode() const { return m_mode; }
    QString Result() const { return m_result; }
    QString Description() const { return m_description; }
    void SetDescription(const QString &d) { m_description = d; }
    int EntryState() const { return m_entryState; }
    // Whether the group section held any line when the list was filled.
    bool GroupHadLines() const { return m_groupHadLines; }

    void FillList();
    void ItemClicked(QListWidgetItem *item);
    void NewBtnClick();
    void EditExit();
    void DelBtnClick();
    void OKBtnClick();

    QListWidget *SearchList() const { return m_list; }
    QLineEdit *Edit1() const { return m_edit; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QListWidgetItem *selectedItem() const;

    Mode m_mode;
    QString m_group;
    QString m_preselected;
    QString m_result = QStringLiteral("Default");
    QString m_description;
    int m_entryState = 0;
    bool m_groupHadLines = false;
    TFormINI *m_ini;
    QPointer<QWidget> m_window;
    QListWidget *m_list;
    QLineEdit *m_edit;
    QPushButton *m_newBtn;
    QPushButton *m_delBtn;
    QPushButton *m_okBtn;
    QPushButton *m_cancelBtn;
    QPushButton *m_changeBtn;
};

// Pick a set of the group: its section, "Default" (also when the group has no sets) or WindowCancelled.
QString ChooseWindowPropertySet(const QString &group, const QString &caption);
QString ChoosePropertySetPreselected(const QString &group, const QString &caption,
                                     const QString &preselected);
// Choose or create a set and edit its description. description: in, the preselected section; out, the
// edited description (at most maxLength characters). Returns the set's section, "Default" for a new
// set, or WindowCancelled.
QString EditPropertySet(const QString &group, const QString &caption, QString &description, int maxLength);
// Stores the active window's current properties as a set of its group.
void SaveActiveWindowProperties();

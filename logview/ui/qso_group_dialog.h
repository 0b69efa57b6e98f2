#pragma once

// The dialog in which the operator chooses a named QSO group and, in the same place, creates,
// renames, describes and deletes groups (the rows of GRPName with ids above 0).

#include "core/widgets/base_forms.h"
#include "platform/dataset/dataset.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tnk::dataset {
class TDataBinder;
}

class TqsoGrpDLG : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TqsoGrpDLG(QWidget *parent = nullptr);
    ~TqsoGrpDLG() override;

    tnk::dataset::TDataSet &Groups() { return m_groups; }
    // The group chosen when the dialog closed with OK; -1 and empty otherwise.
    qint32 ChosenId() const { return m_chosenId; }
    QString ChosenName() const { return m_chosenName; }

    // "Neu", "Anullieren", "Speichern", "Löschen"; false when the step failed (the message was shown).
    bool NewGroup();
    void CancelRow();
    bool SaveRow();
    bool DeleteGroup();

    QLineEdit *NameEdit;
    // Shown while a new or changed group has no name: a warning that holds nothing up.
    QLabel *NameWarning;
    QLineEdit *DescriptionEdit;
    QLineEdit *GroupNrEdit;
    QLineEdit *DateEdit;
    QTableView *Grid;
    QPushButton *NewBtn;
    QPushButton *CancelRowBtn;
    QPushButton *SaveBtn;
    QPushButton *DeleteBtn;
    QPushButton *HelpBtn;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    void done(int result) override;

protected:
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    void showEvent(QShowEvent *event) override;

private:
    // The focus into the name, the name selected, so that a name typed at once replaces the one shown.
    void FocusName();
    qint32 NextGroupNumber();
    void ShowDate();
    void ShowNameWarning();

    tnk::dataset::TDataSet m_groups;
    tnk::dataset::TDataBinder *m_binder = nullptr;
    TFormINI *m_ini = nullptr;
    qint32 m_chosenId = -1;
    QString m_chosenName;
};

// Shows the dialog; OK gives the group's name and id, Cancel an empty name and -1. Every form is told
// afterwards (MsgProgramCommand 20) that groups may have changed.
void SelectQSOGroup(QString &groupName, qint32 &groupId);

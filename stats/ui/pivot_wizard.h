#pragma once

// The cross-table wizard: grouping fields (with a statistic as template), the evaluation field, the
// calculation field and its function, sum fields, then the result page, which loads and saves *.PVT
// files and hands over to the QSO selection page. All pages share the controller's store, which is
// the definition and the QSO selection at once.

#include "core/widgets/wizard.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/grid_model.h"

class QComboBox;
class QGridLayout;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QTabWidget;
class QLabel;

namespace tnk::grid {
class TGridControl;
}

// Two lists of field names with the buttons that move entries between them.
class TPivotFieldPage : public TWizardForm {
    Q_OBJECT
public:
    explicit TPivotFieldPage(QWidget *parent = nullptr);

protected:
    // The text of every entry of a list.
    static QStringList Entries(const QListWidget *list);
    // The entry of that text (any case), or of the column the field map gives for it; added when
    // missing and asked to.
    static QListWidgetItem *FindEntry(QListWidget *list, const QString &text, bool add);
    // Selected entries of `from` to the end of `to`, from the bottom up; then the entry at the first
    // selected place (or the last one) is selected in `from`.
    void MoveSelected(QListWidget *from, QListWidget *to);
    void MoveAll(QListWidget *from, QListWidget *to);
    void MoveEntry(QListWidget *list, int by);
    // The buttons >, >>, <, << and the two arrows between the lists, in a grid on `on`.
    QGridLayout *LayOutLists(QWidget *on, const QString &targetCaption);
    // A move button is enabled only while its source list has entries.
    virtual void UpdateButtons();
    // Entries from `first` on came into the target list; the target's current entry moved.
    virtual void AddedToTarget(int first) { Q_UNUSED(first); }
    virtual void TargetMoved() {}

    QListWidget *m_src = nullptr;
    QListWidget *m_dst = nullptr;
};

// Page 0: the grouping fields.
class TWIZPIVOT1Form : public TPivotFieldPage {
    Q_OBJECT
public:
    explicit TWIZPIVOT1Form(QWidget *parent = nullptr);
    void FormActivate() override;
    bool FormCloseQuery(int result) override;
    void LoadDefinition();
    void StatisticChosen(int index);

private:
    void LoadFromStore();

    QComboBox *m_stats = nullptr;
    QStringList m_statFields; // FIELD of each combo entry after "keine"
};

// Pages 1 and 2: one field in the target list; page 2 also chooses the function.
class TPivotOneFieldPage : public TPivotFieldPage {
    Q_OBJECT
public:
    TPivotOneFieldPage(bool withFunction, QWidget *parent = nullptr);
    void FormActivate() override;
    bool FormCloseQuery(int result) override;

protected:
    void UpdateButtons() override;

private:
    bool m_withFunction;
    QListWidget *m_functions = nullptr;
};

class TWIZPIVOT2Form : public TPivotOneFieldPage {
    Q_OBJECT
public:
    explicit TWIZPIVOT2Form(QWidget *parent = nullptr) : TPivotOneFieldPage(false, parent) {}
};

class TWIZPIVOT3Form : public TPivotOneFieldPage {
    Q_OBJECT
public:
    explicit TWIZPIVOT3Form(QWidget *parent = nullptr) : TPivotOneFieldPage(true, parent) {}
};

// Page 3: sum fields, each with its function.
class TWIZPIVOT4Form : public TPivotFieldPage {
    Q_OBJECT
public:
    explicit TWIZPIVOT4Form(QWidget *parent = nullptr);
    void FormActivate() override;
    bool FormCloseQuery(int result) override;

protected:
    void AddedToTarget(int first) override;
    void TargetMoved() override { ShowFunction(); }

private:
    void ShowFunction();
    void FunctionChosen();

    QListWidget *m_functions = nullptr;
    bool m_showing = false; // the function list follows the sum fields; that is no choice of the operator
};

// Page 4: the result, loading and saving, the way to the QSO selection.
class TWIZPIVOT5Form : public TWizardForm {
    Q_OBJECT
public:
    explicit TWIZPIVOT5Form(QWidget *parent = nullptr);
    ~TWIZPIVOT5Form() override;
    void FormActivate() override;

    void LoadDefinition();
    void SaveDefinition();
    void DefineSelection();
    // The result tab: builds the cross table when it is closed.
    void ShowResult();

    tnk::dataset::TDataSet &Query() { return m_query; }
    tnk::grid::TGridModel &Grid() { return m_grid; }

protected:
    void FwdBtnClick() override { done(wrYes); }

private:
    QTabWidget *m_tabs = nullptr;
    QLabel *m_sqlLabel = nullptr;
    tnk::dataset::TDataSet m_query;
    tnk::grid::TGridModel m_grid;
    tnk::grid::TGridControl *m_control = nullptr;
    QMenu *m_popup = nullptr;
    bool m_bestFit = true;
    QString m_baseCaption;
};

class TQSLPivotWizardController : public TAbstractWizardCtrl {
protected:
    void CreatePage(int index) override;
    int NextPageIndex(int index) override;
};

// "Kreuztabellen erstellen": the wizard from its first page.
void RunPivotWizard();

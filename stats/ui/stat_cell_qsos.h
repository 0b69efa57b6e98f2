#pragma once

// The QSOs behind a cell of a statistic table. `TStatCalls` lists them for the statistics window and
// the quick view, deriving its query from the report list; `TStatCellQSOForm` lists the ready query of
// the award statistic window. Both offer the QSO groups; each window exists at most once and is reused
// by every later call.

#include "core/widgets/base_forms.h"
#include "platform/dataset/dataset.h"

#include <QStringList>

class QAction;
class QComboBox;
class QPushButton;
class TFormINI;
class TStatReportList;

namespace tnk::grid {
class TTKDBGrid;
}

// What both lists share: the query on the log, its grid, the group choice and the action controls.
class TStatQSOListForm : public TTNKBaseForm {
    Q_OBJECT
public:
    ~TStatQSOListForm() override;

    tnk::dataset::TDataSet &Query() { return m_query; }
    tnk::grid::TTKDBGrid *Grid() const { return m_grid; }
    TFormINI *Settings() const { return m_ini; }
    qint32 GroupId() const { return m_groupId; }

    // The groups of the table, the current one selected (the first group when it is gone; 0 when there
    // is no group).
    void FillGroupCombo();
    void GroupComboChange();
    // The QSO group dialog on the current group, then the combo again.
    void CreateGroupClick();
    // A group view of the current group.
    void ShowGroupClick();

protected:
    TStatQSOListForm(const QString &section, QWidget *parent);
    // The columns headed in the current language; a change of language heads them anew.
    virtual void RetitleColumns() {}
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

    tnk::dataset::TDataSet m_query;
    tnk::grid::TTKDBGrid *m_grid = nullptr;
    QComboBox *m_groupCombo = nullptr;
    QPushButton *m_editBtn = nullptr;
    QPushButton *m_deleteBtn = nullptr;
    QPushButton *m_printBtn = nullptr;
    QPushButton *m_addToGroupBtn = nullptr;
    QAction *m_printSelectedAction = nullptr;
    QAction *m_printAllAction = nullptr;
    QAction *m_layoutAction = nullptr;
    TFormINI *m_ini = nullptr;
    qint32 m_groupId = 1;

private:
    bool m_positioned = false;
};

class TStatCalls : public TStatQSOListForm {
    Q_OBJECT
public:
    explicit TStatCalls(QWidget *parent = nullptr);

    // The report SQL as last copied from the report list.
    QStringList ReportSQL() const { return m_reportSQL; }

    // The current QSO (the grid's current row); 0 when there is none.
    qint32 CurrentQSONr();
    // Rows marked in the grid, in row order.
    QList<int> MarkedRows() const;

    void EditClick();
    void DeleteClick();
    void PrintSelectedClick();
    void PrintAllClick();
    void AddToGroupClick();

    // See ShowStatCellQSOs; false when no list could be made.
    bool Fill(const QString &keyTable, const TStatReportList &list, const QString &keyPattern, int mode,
              const QString &title, const QString &modeIds, const QString &bandIds);

protected:
    void RetitleColumns() override;

private:
    void ArrangeColumns();
    std::vector<tnk::dataset::TBookmark> MarkedBookmarks() const;
    void RestoreMarks(const QList<int> &rows, int current);

    QStringList m_reportSQL;
};

class TStatCellQSOForm : public TStatQSOListForm {
    Q_OBJECT
public:
    explicit TStatCellQSOForm(QWidget *parent = nullptr);

    // See ShowCellQSOList; false when the statement failed.
    bool Fill(const QStringList &sqlLines, const QString &title);

protected:
    void RetitleColumns() override;

private:
    bool m_columnsMade = false;
};

// The QSOs of one cell: key table of a variable statistic (else empty), the report list with its SQL,
// the key or key pattern, mode (-1 needed cell: nothing listed; 1 confirmed cell; 0 other), title, the
// cell's mode ids and band ids. The statement is kept in "Statcall.sql" of the program folder.
void ShowStatCellQSOs(const QString &keyTable, const TStatReportList &list, const QString &keyPattern,
                      int mode, const QString &title, const QString &modeIds, const QString &bandIds);
// The ready query of a cell. A statement that fails or would change anything leaves the window as it was.
void ShowCellQSOList(const QStringList &sqlLines, const QString &title);

// The windows while they exist.
TStatCalls *StatCallsWindow();
TStatCellQSOForm *StatCellQSOWindow();

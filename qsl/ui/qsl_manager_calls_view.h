#pragma once

// The stations of the log whose QSOs name a call as their QSL manager, with their call-book address.

#include "core/widgets/base_forms.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/grid_model.h"

class QAction;
class TFormINI;

namespace tnk::grid {
class TGridControl;
}

class TQSLMgrsCallViewForm : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TQSLMgrsCallViewForm(QWidget *parent = nullptr);
    ~TQSLMgrsCallViewForm() override;

    // Runs the query for the manager; false (and the window stays hidden) when it fails.
    bool ShowManager(const QString &managerCall);

    tnk::dataset::TDataSet &Query() { return m_query; }
    tnk::grid::TGridModel &Grid() { return m_grid; }
    tnk::grid::TGridControl *GridControl() const { return m_control; }
    QAction *StyleAction;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    tnk::dataset::TDataSet m_query;
    tnk::grid::TGridModel m_grid;
    tnk::grid::TGridControl *m_control;
    TFormINI *m_ini;
};

// The one calls view, made when missing, for the manager call; none when its query failed.
TQSLMgrsCallViewForm *ShowQSLManagerCalls(const QString &managerCall);
TQSLMgrsCallViewForm *QSLManagerCallsView();

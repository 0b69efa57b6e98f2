#pragma once

// The dialog that updates the QSOs of a call-sign based statistic from its information table.

#include "core/widgets/base_forms.h"
#include "country/info_update.h"

#include <vector>

class QProgressBar;
class QTableWidget;

class TUpdtfromInfodlg : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TUpdtfromInfodlg(QWidget *parent = nullptr);
    ~TUpdtfromInfodlg() override;

    const std::vector<TInfoStatistic> &Statistics() const { return m_statistics; }
    // "Update" on the grid's current statistic.
    void UpdateChosen();

private:
    std::vector<TInfoStatistic> m_statistics;
    QTableWidget *m_grid;
    QProgressBar *m_progress;
};

// Creates the dialog unless one exists, shows it modally and releases it.
void ShowUpdateFromInfoDialog();

#pragma once

// Picks one entity from a list filtered by the first character of its abbreviation.

#include "core/widgets/base_forms.h"
#include "platform/dataset/dataset.h"

#include <cstdint>

class QTabBar;
class QTableView;

class TDXCCSelDlg : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TDXCCSelDlg(QWidget *parent = nullptr);
    void RequeryDXCCList();
    // Captions taken from the dictionary in the language of the moment.
    void ShowCaptions();
    int32_t DialogDXCCID() const;
    QString DialogDXCCAbbr() const;
    tnk::dataset::TDataSet DXCCSelDlgQuery;

private:
    void TabSet1Click(int index);
    QTabBar *m_tabs;
    QTableView *m_grid;
    QString m_filter;
};

// Shows the dialog (one instance, kept between calls); the entity of the list's current row when it
// closes, however it closes: id 0 and an empty abbreviation for an empty list.
void ShowDXCCSelectionDialog(int32_t &dxccID, QString &abbr);
// The kept instance, if any (tests).
TDXCCSelDlg *DXCCSelectionDialog();

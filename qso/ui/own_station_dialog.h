#pragma once

// The own-station editor: own QTHs, working conditions, events and addresses on four pages, each a
// list on the left and the editor of its current row on the right. Its work is TOwnStationEditor.

#include "core/widgets/base_forms.h"
#include "qso/own_station.h"

class QListView;
class QPushButton;
class QTabWidget;

namespace tnk::dataset {
class TDataBinder;
}

class TMyCondForm : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TMyCondForm(tnk::jet::Connection &connection, QWidget *parent = nullptr);
    ~TMyCondForm() override;

    TOwnStationEditor &Editor() { return *m_editor; }
    // The tag of the page shown (1 QTHs, 2 conditions, 3 events, 4 addresses).
    int PageTag() const;
    void ShowPage(int tag);

    QTabWidget *PageControl;
    QPushButton *EndBtn;
    QPushButton *NewBtn;
    QPushButton *ChangeBtn;
    QPushButton *SaveBtn;
    QPushButton *DeleteBtn;
    QPushButton *CancelBtn;

    void done(int result) override;

private:
    QWidget *BuildPage(int tag, const QString &title, const QString &listField, const QString &listHeader);
    QListView *m_lists[4] = {};
    tnk::dataset::TDataBinder *m_binders[4] = {};
    TOwnStationEditor *m_editor;
    QWidget *m_addressName = nullptr;
};

// Shows the editor modally, then makes the rows chosen on its pages current (DBIDS is written in any
// case). One editor at a time.
void EditOwnStationConditions();

#pragma once

// The selector of the current own QTH, working conditions and event, embedded in the QSO entry
// window's own-conditions page. Its work is TOwnStationSelector.

#include "core/widgets/base_forms.h"
#include "qso/own_station.h"

class QComboBox;
class QGroupBox;
class QPushButton;

class TMyCondselectForm : public TChildForm {
    Q_OBJECT
public:
    explicit TMyCondselectForm(tnk::jet::Connection &connection, QWidget *parent = nullptr);
    ~TMyCondselectForm() override;

    TOwnStationSelector &Selector() { return *m_selector; }
    void Initboxes();
    void SelectIds(qint32 qthId, qint32 condId, qint32 eventId);

    QComboBox *MyQTHBox;
    QComboBox *MyCondBox;
    QComboBox *MyEventBox;
    QGroupBox *QTHPanel;
    QGroupBox *CondPanel;
    QGroupBox *EventPanel;
    QPushButton *MyCondsNewBtn;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *Box(int tag) const;
    QGroupBox *Panel(int tag) const;
    void ShowLists();
    // MyQTHBoxEnter: the panel of that list alone.
    void ShowPanel(int tag);

    TOwnStationSelector *m_selector;
};

#pragma once

// "QSO's von Ländertabelle / Callbuch CD nachführen": the operator picks the fields to refresh and,
// per field, whether an existing value is replaced; then the QSOs are walked.

#include "core/widgets/base_forms.h"
#include "logview/qso_refresh.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

class TRefreshForm : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TRefreshForm(QWidget *parent = nullptr);

    // One decimal QSO number a line, refreshed in this order.
    QStringList QSOList;
    // The options as the boxes give them.
    tnk::logview::TRefreshOptions Options() const;
    void RefreshBtnClick();
    void CancelBtnClick();
    // During a run, Escape and the window's close button stop it as Cancel does.
    void reject() override;
    int Refreshed() const { return m_refreshed; }
    // Replaces the callbook look-up (tests).
    std::function<bool(const QString &call, TCDCallData &record)> LookUp;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCheckBox *Box(const char *name) const;
    QLabel *m_info = nullptr;
    QPushButton *m_refreshBtn = nullptr;
    bool m_stop = false;
    bool m_running = false;
    int m_refreshed = 0;
};

// "DXCC Auswahl": one of the candidate entities of a call; the present one is selected first.
class TDXCCListDlg : public TTNKDialogForm {
    Q_OBJECT
public:
    TDXCCListDlg(const QString &call, const QStringList &candidates, const QString &present,
                 QWidget *parent = nullptr);
    QListWidget *List;
    // The entry selected in the list (also after Cancel); empty when none.
    QString Chosen() const;
};

// Shows the refresh dialog over the QSOs (sorted first).
void RefreshQSOs(QStringList qsoNumbers, QWidget *parent = nullptr);

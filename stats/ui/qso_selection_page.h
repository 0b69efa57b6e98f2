#pragma once

// The QSO selection page: bands, modes, own QTHs, QSL actions, QSL received and sent and a date range,
// kept as name=value lines (BandList, ModeList, QTHList, ActionList, QSLRecvd, QSLSend, FromDate,
// ToDate) in the store of the wizard that shows it. Leaving it forward or back writes the store,
// Cancel leaves it as it was.

#include "core/widgets/wizard.h"

#include <QDate>

class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;

class TWIZQSLPrt1Form : public TWizardForm {
    Q_OBJECT
public:
    explicit TWIZQSLPrt1Form(QWidget *parent = nullptr);

    void FormActivate() override;
    bool FormCloseQuery(int result) override;

    // Dates as the store holds them: the short date format's order with a four-digit year.
    static QString DateText(const QDate &date);
    static QDate DateOf(const QString &text);

private:
    void ReadStore();
    void WriteStore();

    QLabel *m_info = nullptr;
    QListWidget *m_bands = nullptr;
    QListWidget *m_modes = nullptr;
    QListWidget *m_qths = nullptr;
    QListWidget *m_actions = nullptr;
    QCheckBox *m_recvd[2] = {};
    QCheckBox *m_send[2] = {};
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
};

// The one-page wizard of the selection page.
class TSelQSOWizardController : public TAbstractWizardCtrl {
protected:
    void CreatePage(int index) override;
};

// Runs the one-page wizard over the lines; they change unless the operator cancelled (result 2).
int RunQSOSelectionWizard(QStringList &values, const QString &title, const QString &info);

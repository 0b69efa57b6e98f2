#pragma once

// The dialog "Transceiver Control Interface": chooses the transceiver type, edits the settings of
// every driver, starts, stops and traces the link. Every change of type rebuilds the controller.

#include "core/widgets/base_forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TTXINIT : public TBtnBottomDlg {
    Q_OBJECT
public:
    explicit TTXINIT(QWidget *parent = nullptr);
    ~TTXINIT() override;

    // The type value of a list position ("" for the empty entry and beyond the list).
    static QString TypeOfIndex(int index);
    // The list position of a type (compared without regard to case); 0 when unknown or empty.
    static int IndexOfType(const QString &type);

    QString CurrentType() const { return m_type; }
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void arrangeControls();
    void typeChosen(int index);
    void startClicked();
    void stopClicked();
    void showICOMAddress();
    void addressLeft();
    void optionLeft();
    void saveTraceClicked();
    void writePollAndOptions();

    QString m_type; // at most 20
    QComboBox *m_typeBox = nullptr;
    QLabel *m_addrLabel = nullptr;
    QLineEdit *m_addr = nullptr;
    QCheckBox *m_scan = nullptr;
    QLabel *m_pollLabel = nullptr;
    QLineEdit *m_poll = nullptr;
    QLineEdit *m_option = nullptr;
    QPushButton *m_port = nullptr;
    QWidget *m_tracePanel = nullptr;
    QCheckBox *m_trace = nullptr;
    QCheckBox *m_toolbar = nullptr;
    QCheckBox *m_autoStart = nullptr;
    QLineEdit *m_ddeService = nullptr, *m_ddeTopic = nullptr, *m_ddeQRG = nullptr, *m_ddeMode = nullptr;
    QLineEdit *m_ddeProgram = nullptr, *m_hrdProgram = nullptr;
    QLabel *m_windowsNote = nullptr;
};

// Shows the dialog modally; true when it was closed with OK.
bool ShowTransceiverSettingsDialog();

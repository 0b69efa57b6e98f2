#pragma once

// The relay window "CI-V Relay": passes every frequency the transceiver reports on to a second
// CI-V device and shows what it sent last.

#include "core/widgets/base_forms.h"

#include <QPointer>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TFormINI;
class TRLYICOM;

class TTXRELAYD : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TTXRELAYD(QWidget *parent = nullptr);
    ~TTXRELAYD() override;

    TRLYICOM *Driver() const { return m_driver.get(); }
    bool Closing() const { return m_closing; }

protected:
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showQRG(qint32 hz);
    void startClicked();

    TFormINI *m_ini = nullptr;
    std::unique_ptr<TRLYICOM> m_driver;
    QLineEdit *m_qrg = nullptr;
    QLineEdit *m_address = nullptr;
    QPushButton *m_comPort = nullptr;
    QCheckBox *m_trace = nullptr;
    QPushButton *m_start = nullptr;
    bool m_closing = false;
};

// Creates the window once and shows it.
void OpenRelayWindow();
// The open relay window, or nullptr.
TTXRELAYD *RelayWindow();

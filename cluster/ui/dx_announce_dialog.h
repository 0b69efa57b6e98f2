#pragma once

// "Make a DX-Announcement": the station being worked, announced to the DX cluster over the active
// link, in this order of preference: the AGW packet engine, the DDE link of a telnet cluster program,
// or one of the open telnet and IRC connections.

#include "core/widgets/base_forms.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class TDXAnnouncedlg : public TBtnBottomDlg {
    Q_OBJECT
public:
    enum Mode { AGWMode, DDEMode, TelnetMode };

    explicit TDXAnnouncedlg(QWidget *parent = nullptr);

    Mode AnnounceMode() const { return m_mode; }
    // The spot line of the fields: "DX <qrg> <call> <remark>", "," of the QRG as "."; empty (after a
    // message) without call or QRG.
    QString SpotLine();
    void Announce();
    // The AGW link's state into "Connected to :".
    void ShowAGWState();

    QLineEdit *CallEdit() const { return m_call; }
    QLineEdit *QRGEdit() const { return m_qrg; }
    QLineEdit *RemarkEdit() const { return m_remark; }
    QLineEdit *AGWConnectEdit() const { return m_agwConnect; }
    QLineEdit *ConnectedEdit() const { return m_connected; }
    QLineEdit *DDEConnectEdit() const { return m_ddeConnect; }
    QListWidget *ServerList() const { return m_servers; }
    QPushButton *AnnounceBtn() const { return OKBtn(); }

protected:
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;

private:
    Mode m_mode = TelnetMode;
    QLineEdit *m_call = nullptr;
    QLineEdit *m_qrg = nullptr;
    QLineEdit *m_remark = nullptr;
    QWidget *m_agwPanel = nullptr;
    QLineEdit *m_agwConnect = nullptr;
    QLineEdit *m_connected = nullptr;
    QWidget *m_ddePanel = nullptr;
    QLineEdit *m_ddeConnect = nullptr;
    QWidget *m_telnetPanel = nullptr;
    QListWidget *m_servers = nullptr;
};

// The dialog with call and frequency (kHz text); without any cluster link only a message.
void ShowDXAnnounceDialog(const QString &call, const QString &frequencyKHz);

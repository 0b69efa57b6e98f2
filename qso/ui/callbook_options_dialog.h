#pragma once

// "Callbook-CD Angaben": the CD callbook and its data folder, the internet callbook and its order, the
// proxy, and which callbook fields a new QSO takes. The choices are kept in the dialog until OK; the
// login and a QRZ address that carries one go to the secret store, never to the settings file.

#include "core/widgets/base_forms.h"

#include <QMap>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class TRACBOptiondialog : public TBtnBottomDlg {
    Q_OBJECT
public:
    explicit TRACBOptiondialog(QWidget *parent = nullptr);

    // Follows the CD radio buttons; with store, the edits are kept for the CD type chosen before.
    void SyncSelection(bool store);

    QString ChosenType() const { return m_chosenType; }
    QString FirstInternetService() const { return m_firstService; }

    void accept() override;

private:
    void build();
    void load();
    void save();

    QTabWidget *m_pages;
    QRadioButton *m_racb;
    QRadioButton *m_hamCall;
    QRadioButton *m_noCD;
    QWidget *m_filePanel;
    QLabel *m_cdFileLabel;
    QLineEdit *m_cdEdit;
    QPushButton *m_browse;
    QCheckBox *m_internet;
    QCheckBox *m_internetFirst;
    QRadioButton *m_buck;
    QRadioButton *m_qrz;
    QLineEdit *m_proxy;
    QLineEdit *m_proxyPort;
    QLineEdit *m_userNameEdit;
    QLineEdit *m_passwordEdit;
    QLineEdit *m_qrzUrl;
    QList<QCheckBox *> m_fields;

    QString m_chosenType = QStringLiteral("None");
    QString m_firstService;
    bool m_loading = false;
    // what OK will write: the data folder of each CD type and the login
    QMap<QString, QString> m_drives;
    QString m_userName;
    QString m_password;
};

// Shows the dialog modally; on OK the callbook controller and the QSL-manager sources are made anew.
// 2 at once when the dialog is already open.
int ShowCallBookOptions();

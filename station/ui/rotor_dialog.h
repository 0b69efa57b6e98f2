#pragma once

// The dialog "Rotor Control Interface": chooses the rotor interface, its program or port, speed or
// send delay, auto start and the toolbar field, starts and stops the link, and offers a command
// terminal for the serial controllers.

#include "core/widgets/base_forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TRotorINIT : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TRotorINIT(QWidget *parent = nullptr);
    ~TRotorINIT() override;

    static QString TypeOfIndex(int index);
    // The list position of a type; "None" (11) when unknown or empty.
    static int IndexOfType(const QString &type);

    QString CurrentType() const { return m_type; }
    // The terminal's command: "S -> command (description)" into the memo, the command to the rotor.
    void SendClicked();

protected:
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void showControls();
    void interfaceChosen(int index);
    void delayLeft();
    void rc2800SpeedChosen();

    QString m_type; // at most 20
    QListWidget *m_progBox = nullptr;
    QLabel *m_prgLabel = nullptr;
    QLabel *m_windowsNote = nullptr;
    QLineEdit *m_prgName = nullptr;
    QPushButton *m_searchBtn = nullptr;
    QPushButton *m_comBtn = nullptr;
    QLabel *m_speedLabel = nullptr;
    QComboBox *m_speedBox = nullptr;
    QLabel *m_delayLabel = nullptr;
    QLineEdit *m_delayEdit = nullptr;
    QLabel *m_rangeLabel = nullptr;
    QComboBox *m_dc2800Speed = nullptr;
    QCheckBox *m_onToolbar = nullptr;
    QCheckBox *m_autoStart = nullptr;
    QComboBox *m_cmdBox = nullptr;
    QPlainTextEdit *m_memo = nullptr;
};

bool ShowRotorSettingsDialog();

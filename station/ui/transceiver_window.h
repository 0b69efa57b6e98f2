#pragma once

// The window "Transceiver Kontrolle": shows the rig's frequency and mode and sets them.

#include "core/widgets/base_forms.h"

class QListWidget;
class QLineEdit;
class QSpinBox;
class QWidget;
class TFormINI;

class TTXForm : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TTXForm(QWidget *parent = nullptr);
    ~TTXForm() override;

    bool Editing() const { return m_editing; }
    bool ModeListShown() const;
    // The typed frequency goes to the rig once.
    void SetClicked();
    void ShowModeList();
    void CloseModeList();

protected:
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setMode(const QString &mode);
    void setFormHeight(int h);

    TFormINI *m_ini = nullptr;
    QSpinBox *m_qrg = nullptr;
    QLineEdit *m_qrgEdit = nullptr; // inside m_qrg
    QLineEdit *m_mode = nullptr;
    QWidget *m_buttons = nullptr;
    QListWidget *m_modeList = nullptr;
    bool m_editing = false;
    bool m_resizing = false;
    int m_normalHeight = 0;
};

// Creates the window once and shows it.
void OpenTransceiverWindow();
TTXForm *TransceiverWindow();

#pragma once

// The window "Rotor-Interface": shows azimuth and elevation, turns to typed values and steps the
// antenna with a four-way spinner.

#include "core/widgets/base_forms.h"

class QLabel;
class QLineEdit;
class QWidget;

class TRotorDisplay : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TRotorDisplay(QWidget *parent = nullptr);
    ~TRotorDisplay() override;

    // Shows elevation and spinner as the driver has them; starts the link when it is down.
    void Activate();
    void TurnClicked();

protected:
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    void ActivationStep() override { Activate(); }
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *m_azimuth = nullptr;
    QLineEdit *m_elevation = nullptr;
    QLabel *m_elevationLabel = nullptr;
    QWidget *m_spinner = nullptr;
    bool m_inPosition = false;
    bool m_posLoaded = false;
};

// Creates the window when there is none (it shows itself).
void CreateRotorDisplay();
TRotorDisplay *RotorDisplay();

#pragma once

// The band-plan editor and the dialog that asks whether the band or the frequency of a QSO is to be
// adjusted when they do not agree.

#include "core/widgets/base_forms.h"
#include "country/band_plan_editor.h"

class QRadioButton;

class TbandplanForm : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TbandplanForm(QWidget *parent = nullptr);
    TBandPlanEditor &Editor() { return m_editor; }
    // Closes only when an unsaved row may be dropped.
    void done(int result) override;

private:
    TBandPlanEditor m_editor;
};

// Shows the band-plan editor modally; afterwards the mode list takes the plan as it now stands.
void ShowBandPlanEditor();

// The results of the conflict dialog besides Accepted (adjust the band) and Rejected (stop the save).
constexpr int QRGBandRetry = 4; // adjust the frequency to the band

class TQRGBandForm : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TQRGBandForm(QWidget *parent = nullptr);

private:
    void choose(int result);
    QRadioButton *m_alwaysQRG, *m_alwaysBand, *m_alwaysAsk;
};

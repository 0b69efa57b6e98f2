#pragma once

// The QSL card print wizard: collects the QSOs of a selection into the print selection (group -3),
// shows them in a group view beside its print page, prints them with the QSL card report and marks
// them sent, then clears or keeps the selection. Page 0 (a selection is still there), 1 (the QSO
// selection), 2 (the print page, non-modal: the wizard goes on through the main window), 3 (finish).

#include "core/widgets/wizard.h"

#include <QPointer>

class QLabel;
class QLineEdit;

class TQSLPrintWizardController : public TAbstractWizardCtrl {
public:
    ~TQSLPrintWizardController() override;

    // The group view of the print selection; it may be closed by the operator any time.
    QPointer<QWidget> GroupView;
    bool GroupViewCreated = false;

protected:
    void CreatePage(int index) override;
    bool IsModalPage(int index) override { return index != 2; }
};

// Page 0: a selection is still present.
class TWIZQSLPrtForm : public TWizardForm {
    Q_OBJECT
public:
    explicit TWIZQSLPrtForm(QWidget *parent = nullptr);
    void FormActivate() override;

private:
    QLabel *m_message = nullptr;
};

// Page 2: report template, printing and setting QSL sent through the group view.
class TWIZQSLPrt2Form : public TWizardForm {
    Q_OBJECT
public:
    explicit TWIZQSLPrt2Form(QWidget *parent = nullptr);

    // Runs one group-view command (3, 24, 25, 26) when the report template exists.
    void RunCommand(int command);
    bool Started() const { return m_started; }
    // At the client area's left edge, as high as it less 80 pixels; the width stays.
    void Place();

    void done(int result) override;

protected:
    void DeferredInit() override;
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    void showEvent(QShowEvent *event) override;
    // Each activation puts the page back in its place.
    void ActivationStep() override { Place(); }

private:
    TQSLPrintWizardController *Wizard() const;
    // The group view, created or re-created; nullptr when the operator does not want it back.
    QWidget *GetGroupView();
    void PlaceGroupView();
    void ChooseReport();

    QLineEdit *m_report = nullptr;
    bool m_started = false;
    bool m_shown = false;
};

// Page 3: clear or keep the selection.
class TWIZQSLPrt3Form : public TWizardForm {
    Q_OBJECT
public:
    explicit TWIZQSLPrt3Form(QWidget *parent = nullptr);
    void FormActivate() override;

private:
    QLabel *m_message = nullptr;
};

// The main menu's "QSL-Karten Drucken": a wizard that frees itself when it ends.
void RunQSLPrintWizard();

#pragma once

// The window "Import QSO's" that carries out one import: a wizard hands it the prepared converter and
// posts MsgStartImport; the window asks for the working conditions the QSOs are to carry, runs the
// converter, shows the record being stored and lists every record the conversion service turned
// away. There is at most one; a later wizard reuses it with its own converter.

#include "convert/conv_data.h"
#include "core/widgets/base_forms.h"

#include <QPointer>

#include <QElapsedTimer>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TMyCondselectForm;

// The small dialog that asks for the working conditions of an import: the own-station selector in a
// dialog with an OK button. What the selector leaves as the current ids is the choice.
class TMyCondSelectionDLGForm : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TMyCondSelectionDLGForm(QWidget *parent = nullptr);
    TMyCondselectForm *Selector() const { return m_selector; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TMyCondselectForm *m_selector = nullptr;
};

class TTNKConvForm : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TTNKConvForm(QWidget *parent = nullptr);
    ~TTNKConvForm() override;

    // Takes the converter of the next run, which a cancel of the run before does not stop; the one
    // before is freed.
    void SetConverter(std::unique_ptr<TConvData> converter);
    TConvData *Converter() const { return m_converter.get(); }

    // The conversion run (what MsgStartImport starts).
    void ConvButtonClick();
    void ConvCancelBtnClick();
    void ErrorSaveBtnClick();
    bool CancelRequested() const { return m_cancel; }

    QLabel *LRecNr = nullptr;
    QLabel *LCall = nullptr;
    QLabel *Lstep = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *ConvCancelBtn = nullptr;
    QPushButton *ExitBtn = nullptr;
    QPushButton *ErrorSaveBtn = nullptr;

signals:
    // A QSO is about to be stored (the service's record counter and its call).
    void RecordShown(int record, const QString &call);
    void RunFinished(bool success);

protected:
    void HandleMessage(tnk::messages::MessageEvent &message) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowRecord(int counter, const QString &call);
    void PaintRecord();
    void AskWorkingConditions();

    std::unique_ptr<TConvData> m_converter;
    bool m_cancel = false;
    bool m_running = false;
    // The labels follow the run ten times a second: painting them per record took a third of an import.
    QElapsedTimer m_sincePainted;
    int m_shownCounter = 0;
    QString m_shownCall;
    bool m_shownPending = false;
    QString m_iniOverrideBefore;
    bool m_iniOverridden = false;
};

// Asks for a file and writes the lines of an error list to it, whole or not at all.
void SaveErrorList(QWidget *parent, const QString &lines);

// The open import window, or null.
TTNKConvForm *ConvForm();
// The import window (created when none is open) with the converter, started by a posted
// MsgStartImport and shown.
TTNKConvForm *StartImport(std::unique_ptr<TConvData> converter);

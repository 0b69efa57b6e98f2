/*
 * Edits whether a slashed zero is printed and which character stands for it, shown both as a
 * decimal code and as the character itself. The fields start from ProgramValues(), follow each
 * other through CodeChanged and CharChanged, and go back to ProgramValues() and the settings file
 * only on OK. The flag m_echo marks changes made by the dialog itself, so that one field's update
 * does not come back as an edit of the other.
 */
#include "logview/ui/print_zero_dialog.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/widgets/dialog_presenter.h"
#include "logview/object_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QString CharOfCode(int code)
{
    // Only the low byte of the code is used: 321 & 0xFF is 65, which shows as "A".
    return tnk::logview::DecodeAnsi(QByteArray(1, char(code & 0xFF)));
}

int CodeOfChar(QChar c)
{
    const QByteArray bytes = tnk::logview::EncodeAnsi(QString(c));
    // The cast to quint8 keeps bytes above 127 positive: 0xD8 gives 216, where a signed char would
    // give -40. A character that encodes to nothing gives 0.
    return bytes.isEmpty() ? 0 : quint8(bytes[0]);
}

} // namespace

TPrtZeroDlg::TPrtZeroDlg(QWidget *parent)
    : TTNKDialogForm(parent), m_enabled(new QCheckBox(QStringLiteral("Durchstrichene 0 drucken"), this)),
      m_code(new QSpinBox(this)), m_char(new QLineEdit(this))
{
    setObjectName(QStringLiteral("PrtZeroDlg"));
    setWindowTitle(QStringLiteral("Zeichen für Druck der 0"));
    m_enabled->setObjectName(QStringLiteral("ZeroEnabledCheck"));
    m_code->setObjectName(QStringLiteral("ZeroCodeEdit"));
    m_code->setRange(0, 65535);
    m_char->setObjectName(QStringLiteral("ZeroCharEdit"));

    auto *form = new QFormLayout;
    form->addRow(m_enabled);
    form->addRow(QStringLiteral("Dezimalwert der durchstrichenen 0:"), m_code);
    form->addRow(QStringLiteral("Gewähltes Zeichen:"), m_char);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Values are stored before the dialog closes; Cancel skips this and changes nothing.
        OKBtnClick();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    m_enabled->setChecked(ProgramValues().PrintSlashedZero);
    m_echo = true;
    m_code->setValue(ProgramValues().SlashedZeroChar);
    m_char->setText(CharOfCode(ProgramValues().SlashedZeroChar));
    m_echo = false;
    connect(m_code, &QSpinBox::valueChanged, this, &TPrtZeroDlg::CodeChanged);
    connect(m_char, &QLineEdit::textChanged, this, &TPrtZeroDlg::CharChanged);
}

void TPrtZeroDlg::CodeChanged(int code)
{
    if (m_echo)
        return;
    // setText() triggers CharChanged at once. Without the flag, a typed 321 would show "A" and
    // then be turned into 65.
    m_echo = true;
    m_char->setText(CharOfCode(code));
    m_echo = false;
}

void TPrtZeroDlg::CharChanged(const QString &text)
{
    // Emptying the field to type another character keeps the last code instead of setting it to 0.
    if (m_echo || text.isEmpty())
        return;
    m_echo = true;
    // Only the first character counts, so "AB" gives 65.
    m_code->setValue(CodeOfChar(text.front()));
    m_echo = false;
}

void TPrtZeroDlg::OKBtnClick()
{
    ProgramValues().PrintSlashedZero = m_enabled->isChecked();
    ProgramValues().SlashedZeroChar = m_code->value();
    // Switch and code share one entry, for example "1,216"; the code is kept even when the switch
    // is off.
    SettingsIni().WriteString(QStringLiteral("COMMON"), QStringLiteral("ZeroPrint"),
                              (m_enabled->isChecked() ? QStringLiteral("1,") : QStringLiteral("0,")) +
                                  QString::number(m_code->value()));
}

void ShowPrintZeroDialog()
{
    TPrtZeroDlg dialog(QApplication::activeWindow());
    ExecModalDialog(dialog);
}

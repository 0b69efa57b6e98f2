/*
 * Lets the operator edit one port's settings in a modal form and hands them back only when the
 * dialog is accepted. The constructor builds the controls, SetValues fills them from a settings
 * record and GetValues reads them back into one, so SetValues has to run before the dialog is
 * shown. InstallComPortDialog puts this sequence behind ComPortSettingsEditor, with a new dialog
 * for each call.
 */
#include "core/widgets/com_port_dialog.h"

#include "core/base/translate.h"
#include "core/widgets/dialog_presenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

TComPortDialog::TComPortDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TComPortDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Serial port")));
    auto *form = new QFormLayout(this);
    auto combo = [&](const char *name, const QString &label) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        form->addRow(label, c);
        return c;
    };
    auto check = [&](const char *name, const QString &label) {
        auto *c = new QCheckBox(label, this);
        c->setObjectName(QLatin1String(name));
        form->addRow(c);
        return c;
    };
    m_port = combo("PortCombo", TranslateText(QStringLiteral("Port")));
    // The number is the item's data, so GetValues reads 3 back from "Direct to COM3" without
    // parsing the text.
    for (int i = 1; i <= 32; ++i)
        m_port->addItem(QStringLiteral("Direct to COM%1").arg(i), i);
    m_baud = combo("BaudCombo", TranslateText(QStringLiteral("Baud")));
    for (int b : ComBaudRates)
        m_baud->addItem(QString::number(b), b);
    m_parity = combo("ParityCombo", TranslateText(QStringLiteral("Parity")));
    // The position in this list is the stored Parity value, None 0 to Space 4, so the order must
    // stay as it is.
    m_parity->addItems({QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"),
                        QStringLiteral("Mark"), QStringLiteral("Space")});
    m_dataBits = combo("DataBitsCombo", TranslateText(QStringLiteral("Data bits")));
    for (int d : {8, 7, 6, 5})
        m_dataBits->addItem(QString::number(d), d);
    m_stopBits = combo("StopBitsCombo", TranslateText(QStringLiteral("Stop bits")));
    for (int s : {1, 2})
        m_stopBits->addItem(QString::number(s), s);
    m_dtrDsr = check("DtrDsrCheck", QStringLiteral("DTR/DSR"));
    m_dtrOff = check("DtrForceOffCheck", TranslateText(QStringLiteral("Force Off")));
    m_rtsCts = check("RtsCtsCheck", QStringLiteral("RTS/CTS"));
    m_rtsOff = check("RtsForceOffCheck", TranslateText(QStringLiteral("Force Off")));
    m_swTransmit = check("SwTransmitCheck", TranslateText(QStringLiteral("Software transmit")));
    m_swReceive = check("SwReceiveCheck", TranslateText(QStringLiteral("Software receive")));
    m_xon = new QLineEdit(this);
    m_xon->setObjectName(QStringLiteral("XOnEdit"));
    form->addRow(QStringLiteral("XOn"), m_xon);
    m_xoff = new QLineEdit(this);
    m_xoff->setObjectName(QStringLiteral("XOffEdit"));
    form->addRow(QStringLiteral("XOff"), m_xoff);
    // forcing a line low and using it for flow control exclude each other
    auto exclusive = [](QCheckBox *a, QCheckBox *b) {
        // Only switching on acts on the partner. The partner's own toggled(false) is ignored, so
        // the two connections of a pair cannot call each other in a loop, and both boxes may be
        // off.
        QObject::connect(a, &QCheckBox::toggled, b, [b](bool on) {
            if (on)
                b->setChecked(false);
        });
    };
    exclusive(m_dtrOff, m_dtrDsr);
    exclusive(m_dtrDsr, m_dtrOff);
    exclusive(m_rtsOff, m_rtsCts);
    exclusive(m_rtsCts, m_rtsOff);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void TComPortDialog::SetValues(const TComPortSettings &s, bool forceDtrOff, bool forceRtsOff)
{
    // A value the list lacks is appended and selected, so GetValues returns it unchanged: a baud
    // rate missing from ComBaudRates stays as set instead of turning into a listed one.
    auto select = [](QComboBox *c, int value) {
        int i = c->findData(value);
        if (i < 0) {
            c->addItem(QString::number(value), value);
            i = c->count() - 1;
        }
        c->setCurrentIndex(i);
    };
    // Must run before select, which would label an unlisted port with the bare number: 40 becomes
    // "Direct to COM40" here, while 0 is left to select and shows as "0".
    if (m_port->findData(s.ComNumber) < 0 && s.ComNumber > 0)
        m_port->addItem(QStringLiteral("Direct to COM%1").arg(s.ComNumber), s.ComNumber);
    select(m_port, s.ComNumber);
    select(m_baud, s.BaudRate);
    m_parity->setCurrentIndex(std::clamp(s.Parity, 0, 4));
    select(m_dataBits, s.DataBits);
    select(m_stopBits, s.StopBits);
    m_dtrDsr->setChecked(s.HWDtrDsr);
    m_rtsCts->setChecked(s.HWRtsCts);
    m_swTransmit->setChecked(s.SWTransmit);
    m_swReceive->setChecked(s.SWReceive);
    m_xon->setText(QString::number(s.XOn));
    m_xoff->setText(QString::number(s.XOff));
    // Set after the flow control boxes: if the settings carry both, checking this one clears
    // DTR/DSR, so forcing the line off wins.
    m_dtrOff->setChecked(forceDtrOff);
    m_rtsOff->setChecked(forceRtsOff);
}

void TComPortDialog::GetValues(TComPortSettings &s, bool &forceDtrOff, bool &forceRtsOff) const
{
    s.ComNumber = m_port->currentData().toInt();
    s.BaudRate = m_baud->currentData().toInt();
    s.Parity = m_parity->currentIndex();
    s.DataBits = m_dataBits->currentData().toInt();
    s.StopBits = m_stopBits->currentData().toInt();
    s.HWDtrDsr = m_dtrDsr->isChecked();
    s.HWRtsCts = m_rtsCts->isChecked();
    s.SWTransmit = m_swTransmit->isChecked();
    s.SWReceive = m_swReceive->isChecked();
    // Each toInt call sets ok anew, so a bad XOn entry does not stop XOff from being taken.
    // Entries are decimal: " 17 " gives 17, while "0x11" or an empty field fails.
    bool ok = false;
    if (const int v = m_xon->text().trimmed().toInt(&ok); ok)
        s.XOn = v;
    if (const int v = m_xoff->text().trimmed().toInt(&ok); ok)
        s.XOff = v;
    forceDtrOff = m_dtrOff->isChecked();
    forceRtsOff = m_rtsOff->isChecked();
}

void InstallComPortDialog()
{
    ComPortSettingsEditor() = [](TComPortSettings &settings, bool &forceDtrOff, bool &forceRtsOff) {
        TComPortDialog dialog;
        dialog.SetValues(settings, forceDtrOff, forceRtsOff);
        // Any result but Accepted leaves the caller's settings and both flags untouched.
        if (ExecModalDialog(dialog) != QDialog::Accepted)
            return false;
        dialog.GetValues(settings, forceDtrOff, forceRtsOff);
        return true;
    };
}

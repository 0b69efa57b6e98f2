/*
 * Program command 23 drives this window: each one reads the current frequency from the transceiver
 * control, shows it and hands it to the relay driver, until closing has begun. The constructor
 * starts the transceiver control and creates the driver, while the driver's own Start waits for
 * the Start button, which first takes over the address and the trace setting. A guarded pointer
 * remembers the open window, so that opening again raises it instead of making a second one.
 * Closing stops the link, and the destructor then saves the driver's settings.
 */
#include "station/ui/relay_window.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/shell/main_window.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "station/relay_driver.h"
#include "station/trans_control.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

const QString kSection = QStringLiteral("RLY-ICOM");

QPointer<TTXRELAYD> &relayCell()
{
    static QPointer<TTXRELAYD> cell;
    return cell;
}

// "99,999,999,999"
QString grouped(qint32 hz)
{
    // Widened to 64 bits before negating: -2147483648 has no positive counterpart in 32 bits, so
    // negating it there would overflow.
    QString digits = QString::number(qint64(hz) < 0 ? -qint64(hz) : qint64(hz));
    // Works from the right, so a comma already inserted does not shift the places still to come.
    // 14074000 has 8 digits: commas go in at 5 and then at 2, giving 14,074,000. Three digits or
    // fewer never enter the loop.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return hz < 0 ? QStringLiteral("-") + digits : digits;
}

} // namespace

TTXRELAYD::TTXRELAYD(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("TXRELAYD"));
    setWindowTitle(QStringLiteral("SAMS de RELAYD"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("QRG sent:"), this), 0, 0);
    m_qrg = new QLineEdit(this);
    m_qrg->setObjectName(QStringLiteral("QRGEdit"));
    m_qrg->setReadOnly(true);
    // Room for the longest text grouped() can return, -2,147,483,648 with its 14 characters.
    m_qrg->setMaxLength(14);
    m_qrg->setAlignment(Qt::AlignRight);
    grid->addWidget(m_qrg, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("ICOM TX-Adresse :"), this), 1, 0);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("AddressEdit"));
    m_address->setMaxLength(4);
    grid->addWidget(m_address, 1, 1);
    m_trace = new QCheckBox(QStringLiteral("Trace"), this);
    m_trace->setObjectName(QStringLiteral("TraceCheck"));
    grid->addWidget(m_trace, 2, 0);
    auto *buttons = new QHBoxLayout;
    m_comPort = new QPushButton(QStringLiteral("Set Com-Port"), this);
    m_comPort->setObjectName(QStringLiteral("ComPortButton"));
    m_comPort->setVisible(false);
    m_start = new QPushButton(QStringLiteral("Start"), this);
    m_start->setObjectName(QStringLiteral("StartButton"));
    auto *closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(m_comPort);
    buttons->addWidget(m_start);
    buttons->addWidget(closeButton);
    grid->addLayout(buttons, 3, 0, 1, 2);

    m_ini = new TFormINI(this);
    m_ini->SetSection(kSection);
    m_ini->SetGroup(QStringLiteral("TXRELAYDWindow"));
    SetFormINI(m_ini);
    m_ini->ReadIni();
    m_ini->RestoreWindowPos(this);

    TTKTransControl *control = GetTransControl(SettingsIni(), ProgramValues());
    control->Start();
    m_driver = std::make_unique<TRLYICOM>(SettingsIni());
    m_comPort->setVisible(true);
    showQRG(control->GetQRG());
    m_address->setText(SettingsIni().ReadString(kSection, QStringLiteral("ICOM-Addr")));

    // The handlers below dereference m_driver, so it is created before they are connected.
    connect(m_trace, &QCheckBox::toggled, this, [this](bool on) { m_driver->Settrace(on); });
    connect(m_comPort, &QPushButton::clicked, this, [this] { m_driver->ShowPortDialog(); });
    connect(m_start, &QPushButton::clicked, this, [this] { startClicked(); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

TTXRELAYD::~TTXRELAYD()
{
    // Emptied before the base destructors run, so RelayWindow() does not hand out a half-destroyed
    // window. The comparison leaves the cell alone if it holds another window.
    if (relayCell() == this)
        relayCell() = nullptr;
    // Still valid here: members are destroyed after the destructor's body has run.
    m_driver->SaveSettings();
}

void TTXRELAYD::showQRG(qint32 hz)
{
    m_qrg->setText(grouped(hz));
}

void TTXRELAYD::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    if (code != 23) {
        TTNKBaseForm::HandleProgramCommand(code, lParam);
        return;
    }
    // closeEvent has stopped the link by then, so a late report must not reach the driver.
    if (m_closing)
        return;
    const qint32 hz = GetTransControl(SettingsIni(), ProgramValues())->GetQRG();
    showQRG(hz);
    m_driver->SetQRG(hz);
}

void TTXRELAYD::startClicked()
{
    const QString typed = m_address->text();
    bool ok = false;
    // Read as a decimal number: "94" gives 94, while "5E" does not parse and leads to the warning.
    const int value = typed.trimmed().toInt(&ok);
    const quint8 address = quint8(value & 0xFF);
    if (!ok || address > 127) {
        // The driver keeps the address it had: above 127 no device would answer to it.
        TMessageBoxRequest box;
        box.icon = TMsgBox::Warning;
        box.text =
            FormatPattern(TranslateText(QStringLiteral("INVICOMADDR")), {typed, QStringLiteral("127")});
        box.buttons = TMsgBox::Ok;
        ShowMessageBox(this, box);
    } else {
        m_driver->Address = address;
    }
    // Both branches arrive here, so after the warning the driver is started as well.
    m_driver->Settrace(m_trace->isChecked());
    m_driver->Start();
}

void TTXRELAYD::closeEvent(QCloseEvent *event)
{
    // A repeated close event skips this block, so the settings are written and the link is stopped
    // once.
    if (!m_closing) {
        m_ini->WriteIni();
        m_driver->StopLink();
        m_closing = true;
    }
    TTNKBaseForm::closeEvent(event);
}

void OpenRelayWindow()
{
    // An open window comes back to the front, also from minimised.
    if (TTXRELAYD *window = relayCell()) {
        BringWindowToFront(window);
        return;
    }
    auto *window = new TTXRELAYD;
    // Set before the window is shown, so code that runs during showing already finds it through
    // RelayWindow().
    relayCell() = window;
    ShowAsMdiChild(window);
}

TTXRELAYD *RelayWindow()
{
    return relayCell();
}

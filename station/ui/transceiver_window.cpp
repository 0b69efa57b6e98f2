#include "station/ui/transceiver_window.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/shell/main_window.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "station/trans_control.h"

#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QVBoxLayout>

namespace {

QPointer<TTXForm> &windowCell()
{
    static QPointer<TTXForm> cell;
    return cell;
}

// The frequency in Hz, grouped as "99,999,999,999".
class TQRGSpin : public QSpinBox {
public:
    explicit TQRGSpin(QWidget *parent) : QSpinBox(parent)
    {
        setRange(0, 2147483647);
        setSingleStep(1000);
        setGroupSeparatorShown(true);
        setAccelerated(true);
        setAlignment(Qt::AlignRight);
        lineEdit()->setMaxLength(14);
    }
    std::function<void()> OnStep;
    void stepBy(int steps) override
    {
        if (OnStep)
            OnStep();
        QSpinBox::stepBy(steps);
    }
};

} // namespace

TTXForm::TTXForm(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("TTXForm"));
    setWindowTitle(QStringLiteral("Transceiver Kontrolle"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *qrg = new TQRGSpin(this);
    m_qrg = qrg;
    m_qrg->setObjectName(QStringLiteral("QRGEdit"));
    // The spin box holds the focus and hands the keys to its inner line edit itself: its focus is
    // the field's; a key may reach either.
    m_qrg->installEventFilter(this);
    m_qrgEdit = m_qrg->findChild<QLineEdit *>();
    m_qrgEdit->installEventFilter(this);
    qrg->OnStep = [this] { m_editing = true; };
    m_mode = new QLineEdit(this);
    m_mode->setObjectName(QStringLiteral("ModeEdit"));
    m_mode->setReadOnly(true);
    m_mode->setMaximumWidth(80);
    auto *set = new QPushButton(QStringLiteral("Set "), this);
    set->setObjectName(QStringLiteral("SetBtn"));
    top->addWidget(m_qrg, 1);
    top->addWidget(m_mode);
    top->addWidget(set);
    layout->addLayout(top);

    m_buttons = new QWidget(this);
    m_buttons->setObjectName(QStringLiteral("ButtonPanel"));
    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    for (const char *mode : {"LSB", "USB", "CW", "AM", "FM"}) {
        auto *b = new QPushButton(QString::fromLatin1(mode), m_buttons);
        b->setObjectName(QString::fromLatin1(mode) + QStringLiteral("Btn"));
        connect(b, &QPushButton::clicked, this, [this, mode] { setMode(QString::fromLatin1(mode)); });
        row->addWidget(b);
    }
    auto *other = new QPushButton(QStringLiteral("Other"), m_buttons);
    other->setObjectName(QStringLiteral("OtherBtn"));
    row->addWidget(other);
    layout->addWidget(m_buttons);
    m_modeList = new QListWidget(this);
    m_modeList->setObjectName(QStringLiteral("ModeList"));
    m_modeList->setVisible(false);
    layout->addWidget(m_modeList, 1);
    layout->addStretch(0);

    m_ini = new TFormINI(this);
    m_ini->SetSection(QStringLiteral("TXControl"));
    m_ini->SetGroup(QStringLiteral("TXControlWindow"));
    SetFormINI(m_ini);
    m_ini->ReadIni();
    m_ini->RestoreWindowPos(this);

    TTKTransControl *control = GetTransControl(SettingsIni(), ProgramValues());
    control->Start();
    m_qrg->setValue(std::max(control->GetQRG(), 0));
    m_mode->setText(control->GetModeText());
    for (int n = 1;; ++n) {
        const QString mode = NthWord(n, control->ModeList, QStringLiteral(","));
        if (mode.isEmpty())
            break;
        m_modeList->addItem(mode);
    }
    m_normalHeight = height();
    // Opening the window is no typing: the field shows the rig's values until it is entered.
    set->setFocus();
    connect(set, &QPushButton::clicked, this, &TTXForm::SetClicked);
    connect(other, &QPushButton::clicked, this, &TTXForm::ShowModeList);
    connect(m_modeList, &QListWidget::itemClicked, this, [this] {
        const QListWidgetItem *item = m_modeList->currentItem();
        CloseModeList();
        if (item)
            GetTransControl(SettingsIni(), ProgramValues())->SetMode(item->text());
    });
}

TTXForm::~TTXForm()
{
    if (windowCell() == this)
        windowCell() = nullptr;
}

bool TTXForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == m_qrgEdit)
        m_editing = true;
    if (watched == m_qrg) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::FocusIn:
            m_editing = true;
            break;
        case QEvent::FocusOut: {
            // Another program or a menu taking the focus is no leaving of the field.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (m_editing && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                SetClicked();
            break;
        }
        default:
            break;
        }
    }
    return TTNKBaseForm::eventFilter(watched, event);
}

void TTXForm::SetClicked()
{
    CloseModeList();
    if (!m_editing)
        return;
    m_editing = false;
    m_qrg->interpretText();
    GetTransControl(SettingsIni(), ProgramValues())->SetQRG(m_qrg->value());
}

void TTXForm::setMode(const QString &mode)
{
    CloseModeList();
    GetTransControl(SettingsIni(), ProgramValues())->SetMode(mode);
}

bool TTXForm::ModeListShown() const
{
    return m_modeList->isVisible();
}

void TTXForm::setFormHeight(int h)
{
    // Inside the main window the frame around the form is what changes size.
    QWidget *frame = parentWidget() && parentWidget()->inherits("QMdiSubWindow") ? parentWidget() : this;
    frame->resize(frame->width(), h + frame->height() - height());
}

void TTXForm::ShowModeList()
{
    m_resizing = true;
    const int wanted = m_buttons->y() + 200;
    if (height() < wanted)
        setFormHeight(wanted);
    m_modeList->setVisible(true);
    m_resizing = false;
}

void TTXForm::CloseModeList()
{
    if (!m_modeList->isVisible())
        return;
    m_resizing = true;
    m_modeList->setVisible(false);
    setFormHeight(m_normalHeight);
    m_resizing = false;
}

void TTXForm::resizeEvent(QResizeEvent *event)
{
    TTNKBaseForm::resizeEvent(event);
    if (!m_resizing && !m_modeList->isVisible())
        m_normalHeight = height();
}

void TTXForm::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    if (code != 23) {
        TTNKBaseForm::HandleProgramCommand(code, lParam);
        return;
    }
    if (m_editing)
        return; // what the operator types stays
    TTKTransControl *control = GetTransControl(SettingsIni(), ProgramValues());
    m_qrg->setValue(std::max(control->GetQRG(), 0));
    m_mode->setText(control->GetModeText());
}

void TTXForm::closeEvent(QCloseEvent *event)
{
    m_ini->WriteIni();
    TTNKBaseForm::closeEvent(event);
}

void OpenTransceiverWindow()
{
    if (windowCell()) {
        BringWindowToFront(windowCell());
        return;
    }
    auto *window = new TTXForm;
    windowCell() = window;
    ShowAsMdiChild(window);
}

TTXForm *TransceiverWindow()
{
    return windowCell();
}

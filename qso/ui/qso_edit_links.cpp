// The QSO entry window's links to the programs beside it: the CW and PSK buttons with the CW/RTTY
// panel, the TRX-Manager call, the QSL-manager search, and the entry PSK programs fill the QSO through.

#include "core/base/help_topics.h"
#include "core/base/utf8_text.h"
#include "core/widgets/form_messages.h"
#include "core/widgets/messages.h"
#include "platform/messages/window_messages.h"
#include "qso/outside_links.h"
#include "qso/ui/qso_edit.h"

#include <QAction>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

namespace {

using tnk::S;

// The program the PSK button stands for, by its image number (TPSKButtonImage).
const char *const pskButtonTexts[] = {"RTTY", "HamScope", "PSK", "MixW"};

// The PSK button's images, drawn here: the RTTY program's two-tone keying, HamScope's scope trace, a
// grey phase-reversal sign while no program is chosen, and MixW's mixed signals.
QIcon PSKButtonIcon(int image)
{
    constexpr int size = 20;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor backgrounds[] = {QColor(0, 96, 160), QColor(0, 120, 60), QColor(150, 150, 150),
                                  QColor(170, 60, 20)};
    p.setPen(Qt::NoPen);
    p.setBrush(backgrounds[qBound(0, image, 3)]);
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), 3, 3);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (image) {
    case PSKImageOther: { // mark and space
        const QPointF keying[] = {{3, 13}, {6, 13}, {6, 7}, {10, 7}, {10, 13}, {13, 13}, {13, 7}, {17, 7}};
        p.drawPolyline(keying, 8);
        break;
    }
    case PSKImageHamScope: { // a trace on a graticule
        p.drawLine(QPointF(3, 10), QPointF(17, 10));
        QPainterPath trace(QPointF(3, 10));
        trace.cubicTo(QPointF(6, 2), QPointF(8, 2), QPointF(10, 10));
        trace.cubicTo(QPointF(12, 18), QPointF(14, 18), QPointF(17, 10));
        p.drawPath(trace);
        break;
    }
    case PSKImageMixW: // bars of several signals
        for (int i = 0; i < 4; ++i) {
            const qreal x = 4 + i * 4;
            p.drawLine(QPointF(x, 16), QPointF(x, 16 - (i % 2 ? 10 : 6)));
        }
        break;
    default: { // a phase reversal between two carriers
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(10, 4), QPointF(10, 16));
        break;
    }
    }
    return QIcon(pixmap);
}

// The CW button's image: a dit and a dah.
QIcon CWButtonIcon()
{
    constexpr int size = 20;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), 3, 3);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(5, 10), 2, 2);
    p.drawRoundedRect(QRectF(9, 8, 8, 4), 2, 2);
    return QIcon(pixmap);
}

} // namespace

void TQSOEdit::AddlogField(const QString &value, int code)
{
    m_links->AddlogField(value.left(255), code);
}

void TQSOEdit::SetQSLManager(const QString &managerCall)
{
    m_links->SetQSLManager(managerCall);
}

void TQSOEdit::BuildLinkControls(QFormLayout *grid)
{
    m_links = new TQSOLinks(*m_entry, this);
    TQSOLinks &links = *m_links;
    links.StoreTyped = [this] { WritePending(); };

    const auto button = [this](QWidget *parent, const char *name, const char *text, const char *hint) {
        auto *b = new QPushButton(S(text), parent);
        b->setObjectName(S(name));
        b->setToolTip(S(hint));
        return b;
    };
    auto *row = new QWidget(this);
    row->setObjectName(S("LinkButtons"));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    QPushButton *cw = button(row, "CWTypeButton", "CW", "Activate / deactivate CWType Buttons");
    QPushButton *psk = button(row, "PSKButton", "PSK", "Activate the PSK Program");
    QPushButton *trx = button(row, "TRXMgrCallBtn", "TX-Mgr", "Copy Call from TRX-Manager");
    QPushButton *qslMgr = button(row, "ShowQSLManager", "Search QSL-Manager....",
                                 "Search the QSL Managers and display result in the QSL-Manager View");
    for (QPushButton *b : {cw, psk, trx, qslMgr})
        rowLayout->addWidget(b);
    grid->addRow(row);
    trx->setVisible(m_entry->RigLink().TRXManagerButtonVisible);

    auto *panel = new QWidget(this);
    panel->setObjectName(S("CWTypePanel"));
    SetWindowHelpKeyword(panel, QString::fromUtf8(tnk::help::CWType));
    m_cwPanel = panel;
    // Two rows, so that it fits below the notebook: the program's controls and the macro list on the
    // left, the twelve macro buttons in rows of six beside them.
    auto *panelLayout = new QGridLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // The panel's label shows which program it drives, with that button's image.
    auto *label = new QToolButton(panel);
    label->setObjectName(S("CWLabelBtn"));
    label->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    label->setAutoRaise(true);
    label->setFocusPolicy(Qt::NoFocus);
    cw->setIcon(CWButtonIcon());
    QPushButton *tx = button(panel, "TXBtn", "TX", "Start / Stop TX");
    QPushButton *pause = button(panel, "PauseBtn", "Pause", "Pause TX");
    tx->setCheckable(true);
    pause->setCheckable(true);
    auto *macros = new QListWidget(panel);
    macros->setObjectName(S("CWMacroBox"));
    macros->setToolTip(S("Double-Click to send the selected Macro"));
    for (int i = 0; i <= 32; ++i)
        macros->addItem(S("Macro %1").arg(i));
    // A few macro names stay readable in the row; the list scrolls through the rest.
    macros->setMinimumWidth(macros->fontMetrics().horizontalAdvance(S("Macro 32")) +
                            macros->verticalScrollBar()->sizeHint().width() + 4 * macros->frameWidth() + 8);
    macros->setMaximumHeight(macros->sizeHintForRow(0) * 3 + 2 * macros->frameWidth());
    panelLayout->addWidget(label, 0, 0, 2, 1);
    panelLayout->addWidget(tx, 0, 1);
    panelLayout->addWidget(pause, 1, 1);
    panelLayout->addWidget(macros, 0, 2, 2, 1);
    for (int n = 1; n <= 12; ++n) {
        auto *action = new QAction(QString::number(n), this);
        action->setObjectName(S("CWMacro%1").arg(n));
        action->setToolTip(S("Send  Macro %1").arg(n));
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key(Qt::Key_F1 + n - 1)));
        action->setData(n);
        connect(action, &QAction::triggered, this,
                [this, action] { m_links->SendMacro(action->data().toInt()); });
        addAction(action);
        QPushButton *b = button(panel, "", "", "");
        b->setObjectName(S("CWMacroBtn%1").arg(n));
        b->setText(QString::number(n));
        b->setToolTip(action->toolTip());
        // Wide enough for its number; the entry column beside the notebook keeps its width.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(S("12")) + 16);
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        panelLayout->addWidget(b, (n - 1) / 6, 3 + (n - 1) % 6);
    }
    // The panel itself goes below the notebook with the other optional panels.
    panel->setVisible(false);

    connect(cw, &QPushButton::clicked, this, [this] { m_links->CWTypeButtonClick(false); });
    connect(psk, &QPushButton::clicked, this, [this] { m_links->CWTypeButtonClick(true); });
    connect(trx, &QPushButton::clicked, this, [this] { m_links->TRXMgrCallBtnClick(); });
    connect(qslMgr, &QPushButton::clicked, this, [this] { m_links->ShowQSLManagerClick(); });
    connect(tx, &QPushButton::clicked, this, [this](bool down) { m_links->TXBtnClick(down); });
    connect(pause, &QPushButton::clicked, this, [this](bool down) { m_links->PauseBtnClick(down); });
    connect(macros, &QListWidget::itemDoubleClicked, this,
            [this, macros](QListWidgetItem *item) { m_links->SendMacro(macros->row(item)); });

    connect(&links, &TQSOLinks::PanelChanged, this, [this, label, macros, cw, psk] {
        label->setText(m_links->PanelLabel);
        label->setIcon(m_links->CWPanelIsRTTY ? psk->icon() : cw->icon());
        macros->setCurrentRow(m_links->MacroIndex);
        ArrangePanels();
    });
    connect(&links, &TQSOLinks::TXChanged, tx, &QPushButton::setChecked);
    connect(&links, &TQSOLinks::PauseChanged, pause, &QPushButton::setChecked);
    psk->setText(QString());
    psk->setIconSize(QSize(20, 20));
    const auto showPSKImage = [psk](int image) {
        const QString program = S(pskButtonTexts[qBound(0, image, 3)]);
        psk->setIcon(PSKButtonIcon(image));
        psk->setAccessibleName(program);
        psk->setToolTip(S("Activate the PSK Program") + S(" (") + program + S(")"));
    };
    showPSKImage(links.PSKButtonImage < 0 ? PSKImageNone : links.PSKButtonImage);
    connect(&links, &TQSOLinks::PSKButtonChanged, psk, showPSKImage);
    connect(&links, &TQSOLinks::CountryTextChanged, this, [this](const QString &text) {
        if (m_countryName)
            m_countryName->setText(text);
    });
    connect(&links, &TQSOLinks::FrequencyChanged, this,
            [] { BroadcastPostMessage(MsgProgramCommand, 23, 0); });
    connect(&links, &TQSOLinks::SaveRequested, this,
            [this] { tnk::messages::post(this, MsgProgramCommand, 1005, 0); });
    connect(m_entry, &TQSOEntry::EntryReloaded, trx,
            [this, trx] { trx->setVisible(m_entry->RigLink().TRXManagerButtonVisible); });
    links.UpdatePSKButton();
}

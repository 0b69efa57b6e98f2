#include "cluster/ui/agw_init_msg.h"

#include "cluster/agw_link.h"

#include <QLabel>
#include <QVBoxLayout>

TAGWInitMsg::TAGWInitMsg(TPKAGW *link, QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("AGWInitMsg"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Wait for PKTENG Packet Engine"));
    // the operator cannot end the wait; the link ends it
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                   ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(
        QStringLiteral("Waiting to make sure, that the PKTENG Packet Engine is completely initialized !"),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    if (link) {
        connect(link, &TPKAGW::EngineWaitEnded, this, &QWidget::close);
        connect(link, &QObject::destroyed, this, &QWidget::close);
    }
}

TAGWInitMsg *TAGWInitMsg::ShowFor(TPKAGW *link)
{
    if (!link || !link->EngineWaiting())
        return nullptr;
    auto *window = new TAGWInitMsg(link);
    window->show();
    return window;
}

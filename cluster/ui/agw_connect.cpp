#include "cluster/ui/agw_connect.h"

#include "cluster/agw_link.h"
#include "cluster/packet_controller.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/widgets/dialog_presenter.h"

#include <QInputDialog>
#include <QLineEdit>

void AskConnect(TPKAGW &link, bool force, QWidget *parent)
{
    QString target =
        SettingsIni().ReadString(QStringLiteral("Packet"), QStringLiteral("Packet_Connect_Call"));
    if (target.trimmed().isEmpty() || force) {
        QInputDialog box(parent);
        box.setObjectName(QStringLiteral("ConnectStringDialog"));
        box.setWindowTitle(TranslateText(QStringLiteral("DX-Cluster Callsign")));
        box.setLabelText(
            TranslateText(QStringLiteral("Please enter the connect- string for the DX-Cluster")));
        box.setTextValue(target);
        if (ExecModalDialog(box) != QDialog::Accepted)
            return;
        target = box.textValue();
    }
    link.ConnectTo(target.trimmed());
}

void ShowConnectedCall(QLineEdit &field)
{
    TPKAGW *agw = GetAGWControl();
    QPalette p = field.palette();
    if (agw && agw->IsConnected()) {
        p.setColor(QPalette::Base, QColor(0, 255, 255));
        field.setText(agw->ConnectedCall);
    } else {
        p.setColor(QPalette::Base, p.color(QPalette::Window));
        field.setText(TranslateText(QStringLiteral("Disconnected")));
    }
    field.setPalette(p);
}

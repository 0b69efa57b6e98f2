#include "core/widgets/about_box.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/widgets/dialog_presenter.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutDlg::TAboutDlg(QWidget *parent) : TBtnBottomDlg(parent)
{
    setObjectName(QStringLiteral("TAboutDlg"));
    setWindowTitle(QStringLiteral("Info"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *product = new QLabel(QStringLiteral("TARNWICK"), Content());
    product->setObjectName(QStringLiteral("ProductName"));
    product->setFont(QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    const QString version =
        ProgramValues().ProgramVersion.isEmpty() ? QStringLiteral("5.6b") : ProgramValues().ProgramVersion;
    auto *versionLabel = new QLabel(QStringLiteral("Version %1").arg(version), Content());
    versionLabel->setObjectName(QStringLiteral("Version"));
    auto *purpose = new QLabel(QStringLiteral("Logbuch für Funkamateure"), Content());
    purpose->setObjectName(QStringLiteral("Comments"));
    auto *layout = new QVBoxLayout(Content());
    layout->addWidget(product);
    layout->addWidget(versionLabel);
    layout->addWidget(purpose);
    CancelBtn()->hide();
    HelpBtn()->hide();
}

void ShowAboutBox(QWidget *parent)
{
    TAboutDlg dialog(parent ? parent : ProgramValues().MainWindowHandle);
    dialog.Translate();
    ExecModalDialog(dialog);
}

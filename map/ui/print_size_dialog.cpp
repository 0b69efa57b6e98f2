/*
 * Builds a small modal dialog with two digit-only fields for width and height and returns their
 * values as whole millimetres. Ask runs it from start to end, while the text-change signal of both
 * fields drives updateOk, which keeps OK disabled as long as one of them is empty.
 */
#include "map/ui/print_size_dialog.h"

#include "core/base/translate.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TMapSizeDlg::TMapSizeDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TMapSizeDlg"));
    setWindowTitle(TranslateText(QStringLiteral("Enter Print Size of Worldmap")));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        TranslateText(QStringLiteral("Please enter the dimenson of the printed worldmap in mm")), this));
    auto *form = new QFormLayout;
    const auto field = [this](const char *name) {
        auto *e = new QLineEdit(QStringLiteral("100"), this);
        e->setObjectName(QString::fromLatin1(name));
        // Zero to five digits pass, so a field can be emptied while typing and the largest value,
        // 99999, fits an int.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), e));
        // Connected after the field got its starting 100: updateOk uses fOk, which is still null
        // until the button box is built below.
        connect(e, &QLineEdit::textChanged, this, &TMapSizeDlg::updateOk);
        return e;
    };
    fWidth = field("edWidth");
    fHeight = field("edHeight");
    form->addRow(TranslateText(QStringLiteral("Width in mm")), fWidth);
    form->addRow(TranslateText(QStringLiteral("Height in mm")), fHeight);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    fOk = buttons->button(QDialogButtonBox::Ok);
    fOk->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// toInt gives 0 for an empty field, but OK cannot be pressed in that state.
int TMapSizeDlg::WidthMm() const
{
    return fWidth->text().toInt();
}

int TMapSizeDlg::HeightMm() const
{
    return fHeight->text().toInt();
}

void TMapSizeDlg::updateOk()
{
    fOk->setEnabled(!fWidth->text().isEmpty() && !fHeight->text().isEmpty());
}

// The caller's two numbers are written on OK only; after Cancel they keep their old values.
bool TMapSizeDlg::Ask(QWidget *parent, int &widthMm, int &heightMm)
{
    TMapSizeDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    widthMm = dialog.WidthMm();
    heightMm = dialog.HeightMm();
    return true;
}

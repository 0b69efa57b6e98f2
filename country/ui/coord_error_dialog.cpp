/*
 * Builds the dialog shown when coordinates and locator do not agree, and turns the answer into a
 * result: mrOK to adjust the coordinates, mrRetry to adjust the locator, mrCancel for neither.
 * CoordLocatorChoice() holds the standing choice; it ticks a radio button at the start and is
 * written by recordChoice(). A click on a radio only records, and the push buttons close the
 * window. The constructor leaves the value edits empty.
 */
#include "country/ui/coord_error_dialog.h"

#include "country/locator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// actual marks a value as it stands now; its red text is what the legend under the grid refers to.
QLineEdit *readOnlyEdit(const char *name, bool actual, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    if (actual)
        edit->setStyleSheet(QStringLiteral("color: red"));
    return edit;
}

} // namespace

TCOORDErrForm::TCOORDErrForm(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("COORDErrForm"));
    setWindowTitle(QStringLiteral("Warnung !"));
    // Adds to the present flags and then takes the close, help and size buttons away, so the title
    // bar offers no way round the question.
    setWindowFlags(
        (windowFlags() | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
        ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint | Qt::WindowMinMaxButtonsHint));

    auto *layout = new QVBoxLayout(this);
    auto *question =
        new QLabel(QStringLiteral("Die Koordinaten und der QTH-Lokator stimmen nicht überein! Sollen die "
                                  "Koordinaten oder der QTH-Lokator angepasst werden ?"),
                   this);
    question->setWordWrap(true);
    QFont bold = question->font();
    bold.setBold(true);
    question->setFont(bold);
    layout->addWidget(question);

    QTHLAct = readOnlyEdit("QTHLAct", true, this);
    QTHLmust = readOnlyEdit("QTHLmust", false, this);
    LongMust = readOnlyEdit("LongMust", false, this);
    LatMust = readOnlyEdit("LatMust", false, this);
    LongAct = readOnlyEdit("LongAct", true, this);
    LatAct = readOnlyEdit("LatAct", true, this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("QTH-Lokator:"), this), 0, 0);
    grid->addWidget(QTHLAct, 0, 1);
    grid->addWidget(QTHLmust, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Longitude:"), this), 1, 0);
    grid->addWidget(LongAct, 1, 1);
    grid->addWidget(LongMust, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Breite:"), this), 2, 0);
    grid->addWidget(LatAct, 2, 1);
    grid->addWidget(LatMust, 2, 2);
    layout->addLayout(grid);
    auto *legend = new QLabel(QStringLiteral("Red = actual values"), this);
    legend->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(legend);

    COORDCheck = new QRadioButton(QStringLiteral("Immer Koordinaten anpassen"), this);
    COORDCheck->setObjectName(QStringLiteral("COORDCheck"));
    QTHCheck = new QRadioButton(QStringLiteral("Immer QTH_Lokator anpassen"), this);
    QTHCheck->setObjectName(QStringLiteral("QTHCheck"));
    MSGCheck = new QRadioButton(QStringLiteral("Immer Meldung anzeigen"), this);
    MSGCheck->setObjectName(QStringLiteral("MSGCheck"));
    layout->addWidget(COORDCheck);
    layout->addWidget(QTHCheck);
    layout->addWidget(MSGCheck);

    COORDBtn = new QPushButton(QStringLiteral("Koordinaten"), this);
    COORDBtn->setObjectName(QStringLiteral("COORDBtn"));
    COORDBtn->setToolTip(QStringLiteral("Die Koordinaten dem QTH-Lokator anpassen"));
    QTHBtn = new QPushButton(QStringLiteral("QTH_Lokator"), this);
    QTHBtn->setObjectName(QStringLiteral("QTHBtn"));
    QTHBtn->setToolTip(QStringLiteral("Den QTH-Lokator den Koordinaten anpassen"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    // Stays disabled until recordChoice sees one of the two "always adjust" radios. A stored
    // choice ticked below does not enable it, because setChecked sends no clicked signal.
    OKBtn->setEnabled(false);
    CancelBtn = new QPushButton(QStringLiteral("Abbruch"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(COORDBtn);
    buttons->addWidget(QTHBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    // 1 stands for adjusting the locator and 2 for the coordinates, the reverse of the order on
    // screen; any other value means ask. recordChoice writes the same numbers.
    if (CoordLocatorChoice() == 1)
        QTHCheck->setChecked(true);
    else if (CoordLocatorChoice() == 2)
        COORDCheck->setChecked(true);
    else
        MSGCheck->setChecked(true);
    m_ready = true;

    for (QRadioButton *radio : {COORDCheck, QTHCheck, MSGCheck})
        connect(radio, &QRadioButton::clicked, this, [this] {
            if (m_ready)
                recordChoice();
        });
    // The button alone decides the result; the radios decide only what is stored. With MSGCheck
    // ticked this stores 0 and still returns mrOK.
    connect(COORDBtn, &QPushButton::clicked, this, [this] {
        recordChoice();
        done(mrOK);
    });
    connect(QTHBtn, &QPushButton::clicked, this, [this] {
        recordChoice();
        done(mrRetry);
    });
    // Answers with the standing choice, which the radio click has already recorded: QTHCheck
    // stores 1, so OK returns mrRetry, the same result as QTHBtn.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        done(CoordLocatorChoice() == 1 ? mrRetry : CoordLocatorChoice() == 2 ? mrOK : mrCancel);
    });
    // Ends without touching the stored choice, so one recorded by a radio click before stays.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    SetEscapeButton(CancelBtn);
}

// Stores the ticked radio and enables OK only for 1 or 2, since with 0 there is no standing answer
// that OK could give.
void TCOORDErrForm::recordChoice()
{
    if (QTHCheck->isChecked()) {
        CoordLocatorChoice() = 1;
        OKBtn->setEnabled(true);
    } else if (COORDCheck->isChecked()) {
        CoordLocatorChoice() = 2;
        OKBtn->setEnabled(true);
    } else {
        CoordLocatorChoice() = 0;
        OKBtn->setEnabled(false);
    }
}

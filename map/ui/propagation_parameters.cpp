/*
 * Builds a dialog over the engine's frequency slots and moves values between its table and the
 * engine. Filling reads the slots into text cells. Each later edit is parsed, written back to the
 * slot and shown again in its column's format. Sunspot number and solar flux are two views of one
 * quantity, converted into each other when one of the fields is left, and they reach the engine
 * only with OK. A shared flag, m_filling, marks the code's own cell changes so that they are not
 * taken for user input.
 */
#include "map/ui/propagation_parameters.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "map/propagation.h"
#include "platform/dataset/widgets/picture_edit.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Picks black or white text by the HSL lightness, the mean of the largest and smallest colour
// component. A grey of 200 gives 200/255 = 0.78, so black; a grey of 100 gives 0.39, so white.
QColor contrastText(const QColor &background)
{
    return background.lightnessF() > 0.55 ? Qt::black : Qt::white;
}

// Fixed notation with a dot in every locale, never an exponent, so the text can be parsed back by
// cellEdited.
QString numberText(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// The pictures of the columns: MHz, gain in dB, angle, power in kW.
const QString kPictures[] = {QStringLiteral("####.##"), QStringLiteral("####.###"), QStringLiteral("####.##"),
                             QStringLiteral("####.###")};

// The column is clamped to 0..3, so an index outside the table's columns cannot read past the
// pictures.
int decimalsOf(int column)
{
    return tnk::dataset::PictureDecimals(kPictures[std::clamp(column, 0, 3)]);
}

} // namespace

TPropParameterForm::TPropParameterForm(TtnkProp &engine, QWidget *parent)
    : TBtnBottomDlg(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("PropParameterForm"));
    setWindowTitle(TranslateText(QStringLiteral("Propagation Prediction")) + QStringLiteral(": ") +
                   TranslateText(QStringLiteral("Parameters")));
    auto *layout = new QVBoxLayout(Content());
    auto *form = new QFormLayout;
    // Shows the stored text as it is; takeFlux writes it after a fetch that delivered a flux.
    m_updateLabel = new QLabel(
        SettingsIni().ReadString(QStringLiteral("Propagation"), QStringLiteral("SunSpotUpdateTime")), this);
    m_updateLabel->setObjectName(QStringLiteral("UpdateLabel"));
    m_ssn = new QLineEdit(this);
    m_ssn->setObjectName(QStringLiteral("ssnEdit"));
    m_ssn->setValidator(new QIntValidator(0, 9999, m_ssn));
    m_flux = new QLineEdit(this);
    m_flux->setObjectName(QStringLiteral("FluxEdit"));
    m_flux->setValidator(new QIntValidator(0, 9999, m_flux));
    m_probability = new QComboBox(this);
    m_probability->setObjectName(QStringLiteral("ProbabilityBox"));
    m_probability->addItems({QStringLiteral("10"), QStringLiteral("50"), QStringLiteral("90")});
    form->addRow(m_updateLabel);
    form->addRow(TranslateText(QStringLiteral("Sun-Spots:")), m_ssn);
    form->addRow(TranslateText(QStringLiteral("Solar Flux:")), m_flux);
    form->addRow(QStringLiteral("%"), m_probability);
    layout->addLayout(form);
    auto *hint = new QLabel(TranslateText(QStringLiteral("Set unwanted Entries to 0.0")), this);
    hint->setFrameShape(QFrame::Panel);
    layout->addWidget(hint);

    m_table = new QTableWidget(kRows, 4, this);
    m_table->setObjectName(QStringLiteral("ParameterTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("MHz"), TranslateText(QStringLiteral("Gain in dB:")),
                                        TranslateText(QStringLiteral("Angle")),
                                        TranslateText(QStringLiteral("Power in kW:"))});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A cell takes what its column's picture takes, its sign included, so that no text stands in a
    // cell that the prediction reads as another value.
    for (int c = 0; c < 4; ++c)
        m_table->setItemDelegateForColumn(c, new tnk::dataset::TPictureDelegate(kPictures[c], m_table));
    layout->addWidget(m_table, 1);
    m_color = new QPushButton(TranslateText(QStringLiteral("Colour...")), this);
    m_color->setObjectName(QStringLiteral("ColorButton"));
    layout->addWidget(m_color);

    // The field holds whole numbers only, so 87.6 is shown as 88, and OK takes the number shown.
    m_ssn->setText(QString::number(qRound(m_engine.SunSpotNumber)));
    m_flux->setText(QString::number(SSNToFlux(m_engine.SunSpotNumber)));
    m_probability->setCurrentIndex(m_probability->findText(QString::number(m_engine.Probability)));
    // Filled before cellChanged is connected; the cells created here come from the engine and need
    // no writing back.
    fillTable();

    connect(m_table, &QTableWidget::cellChanged, this, &TPropParameterForm::cellEdited);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &TPropParameterForm::rowSelected);
    // Setting the text by code does not emit editingFinished, so updating one field does not start
    // a conversion back from the other.
    connect(m_ssn, &QLineEdit::editingFinished, this,
            [this] { m_flux->setText(QString::number(SSNToFlux(m_ssn->text().toDouble()))); });
    connect(m_flux, &QLineEdit::textEdited, this, [this] {
        if (m_flux->text().toInt() != m_rememberedFlux)
            ++m_rememberedFlux;
    });
    m_flux->installEventFilter(this);
    connect(m_color, &QPushButton::clicked, this, [this] {
        const int row = m_table->currentRow();
        if (row < 0 || row > 10)
            return;
        // A cancelled colour dialog returns an invalid colour, and the slot then keeps its own.
        const QColor chosen = QColorDialog::getColor(TColorToQColor(m_engine.Slots[row + 2].Color), this);
        if (chosen.isValid())
            SetSelectedColor(chosen);
    });
    connect(OKBtn(), &QPushButton::clicked, this, &TPropParameterForm::okClicked);
    // Comes after the connections so that selecting the row runs rowSelected, which gives the
    // button the first slot's colour.
    m_table->selectRow(0);
    resize(460, 560);
}

// Notes the flux on entering the field and converts on leaving it. The event is still passed on,
// as the line edit needs its focus events itself.
bool TPropParameterForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_flux) {
        if (event->type() == QEvent::FocusIn)
            m_rememberedFlux = m_flux->text().toInt();
        else if (event->type() == QEvent::FocusOut)
            fluxEdited();
    }
    return TBtnBottomDlg::eventFilter(watched, event);
}

void TPropParameterForm::fluxEdited()
{
    const int flux = m_flux->text().toInt();
    if (flux != m_rememberedFlux)
        m_ssn->setText(QString::number(FluxToSSN(flux)));
}

// Rows 0..10 show slots 2..12 and rows 11..13 show m_scratch, which starts at zero and lasts only
// as long as the dialog. Row 3 is thus Slots[5], and row 12 is m_scratch[1].
void TPropParameterForm::fillTable()
{
    m_filling = true;
    for (int row = 0; row < kRows; ++row) {
        double values[4];
        if (row <= 10) {
            const TPropSlot &slot = m_engine.Slots[row + 2];
            values[0] = slot.Frequency;
            values[1] = slot.Gain;
            values[2] = slot.Angle;
            values[3] = slot.Power;
        } else {
            for (int c = 0; c < 4; ++c)
                values[c] = m_scratch[row - 11][c];
        }
        for (int c = 0; c < 4; ++c)
            m_table->setItem(row, c, new QTableWidgetItem(numberText(values[c], decimalsOf(c))));
        paintRow(row);
    }
    m_filling = false;
}

void TPropParameterForm::paintRow(int row)
{
    if (row > 10)
        return;
    const QColor colour = TColorToQColor(m_engine.Slots[row + 2].Color);
    if (QTableWidgetItem *item = m_table->item(row, FrequencyColumn)) {
        // Colouring an item also emits cellChanged. The flag's earlier value is restored instead
        // of cleared, because fillTable calls this in mid-loop and still needs it set for the rows
        // that follow.
        const bool filling = m_filling;
        m_filling = true;
        item->setBackground(colour);
        item->setForeground(contrastText(colour));
        m_filling = filling;
    }
}

void TPropParameterForm::cellEdited(int row, int column)
{
    if (m_filling)
        return;
    bool ok = false;
    // A decimal comma is accepted: "14,1" is read as 14.1. Text that is no number, an empty cell
    // included, becomes 0, the value for an unwanted entry.
    const double value = m_table->item(row, column)->text().trimmed().replace(u',', u'.').toDouble(&ok);
    const double v = ok ? value : 0;
    // The cell shows the value taken, in its column's form.
    m_filling = true;
    // Without the flag around it, this setText would call cellEdited again. Only the display is
    // rounded to the column's decimals; v goes on as it was parsed.
    m_table->item(row, column)->setText(numberText(v, decimalsOf(column)));
    m_filling = false;
    if (row > 10) {
        m_scratch[row - 11][column] = v;
        return;
    }
    TPropSlot &slot = m_engine.Slots[row + 2];
    switch (column) {
    case FrequencyColumn:
        slot.Frequency = v;
        break;
    case GainColumn:
        slot.Gain = v;
        break;
    case AngleColumn:
        slot.Angle = v;
        break;
    default:
        slot.Power = v;
    }
}

// Rows without a slot have no colour, so the button returns to its plain look.
void TPropParameterForm::rowSelected()
{
    const int row = m_table->currentRow();
    if (row < 0 || row > 10) {
        m_color->setStyleSheet(QString());
        return;
    }
    m_color->setStyleSheet(
        QStringLiteral("background-color: %1").arg(TColorToQColor(m_engine.Slots[row + 2].Color).name()));
}

void TPropParameterForm::SetSelectedColor(const QColor &color)
{
    const int row = m_table->currentRow();
    if (row < 0 || row > 10)
        return;
    m_engine.Slots[row + 2].Color = QColorToTColor(color);
    paintRow(row);
    // The selection itself has not changed and sends no signal, so the button's colour is
    // refreshed by hand.
    rowSelected();
}

// The slots already hold their edits, so only the two values outside the table are taken. An empty
// sunspot field counts as 0.
void TPropParameterForm::okClicked()
{
    m_engine.SunSpotNumber = m_ssn->text().toDouble();
    m_engine.Probability = m_probability->currentText().toInt();
    m_engine.ShareEqualSettings();
}

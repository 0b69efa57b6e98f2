#include "stats/ui/statistic_color_dialog.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/widgets/dialog_presenter.h"
#include "stats/logging.h"
#include "stats/report_record.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

// The grid's rows in their order: description and status value.
struct StatusRow {
    const char *description;
    int value;
};
constexpr StatusRow kRows[] = {{"Needed", -1},
                               {"Worked", 0},
                               {"Confirmed by Card", 1},
                               {"Confirmed electronically (LoTW / eQSL)", 2},
                               {"Confirmed by Card and electronically", 3},
                               {"Selected for submission", 10},
                               {"Submitted", 11},
                               {"Accepted", 12},
                               {"Rejected", 8}};

} // namespace

TStatisticColorDLG::TStatisticColorDLG(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StatisticColorDLG"));
    setWindowTitle(TranslateText(QStringLiteral("StatisticColorDLG")));
    m_copy.Assign(GetStatisticDataModule().ViewProperties);

    m_grid = new QTableWidget(int(std::size(kRows)), 2, this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->setHorizontalHeaderLabels(
        {TranslateText(QStringLiteral("Status")), TranslateText(QStringLiteral("Text"))});
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);

    m_useText = new QCheckBox(TranslateText(QStringLiteral("Display as text")), this);
    m_useText->setObjectName(QStringLiteral("UseText"));
    m_useText->setChecked(m_copy.UseText);
    m_useColor = new QCheckBox(TranslateText(QStringLiteral("Use Colors to Print")), this);
    m_useColor->setObjectName(QStringLiteral("UseColor"));
    m_useColor->setChecked(m_copy.UseColor);
    m_colWidth = new QSpinBox(this);
    m_colWidth->setObjectName(QStringLiteral("ColWidth"));
    m_colWidth->setRange(0, 999);
    m_colWidth->setValue(m_copy.ColWidth);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("TextEdit"));
    auto *color = new QPushButton(TranslateText(QStringLiteral("Color")), this);
    color->setObjectName(QStringLiteral("ColorButton"));
    auto *font = new QPushButton(TranslateText(QStringLiteral("Font")), this);
    font->setObjectName(QStringLiteral("FontButton"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));

    auto *edits = new QGridLayout;
    edits->addWidget(new QLabel(TranslateText(QStringLiteral("Text")), this), 0, 0);
    edits->addWidget(m_text, 0, 1);
    edits->addWidget(color, 1, 0);
    edits->addWidget(font, 1, 1);
    edits->addWidget(m_useText, 2, 0);
    edits->addWidget(m_useColor, 2, 1);
    edits->addWidget(new QLabel(TranslateText(QStringLiteral("Column Witdh")), this), 3, 0);
    edits->addWidget(m_colWidth, 3, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(edits);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) { ShowRow(row); });
    connect(m_text, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_copy.SetText(RowIndex(m_grid->currentRow()), text);
        Refresh();
    });
    connect(color, &QPushButton::clicked, this, &TStatisticColorDLG::ChooseColor);
    connect(font, &QPushButton::clicked, this, &TStatisticColorDLG::ChooseFont);
    Refresh();
    m_grid->setCurrentCell(0, 0);
}

int TStatisticColorDLG::RowIndex(int row) const
{
    if (row < 0 || row >= int(std::size(kRows)))
        return -1;
    return TStatisticViewPropertieList::StatusIndex(kRows[row].value);
}

void TStatisticColorDLG::Refresh()
{
    for (int row = 0; row < int(std::size(kRows)); ++row) {
        const int index = RowIndex(row);
        auto *status = new QTableWidgetItem(TranslateText(QString::fromLatin1(kRows[row].description)));
        auto *text = new QTableWidgetItem(m_copy.Text(index));
        text->setTextAlignment(Qt::AlignCenter);
        text->setFont(m_copy.Font(index));
        text->setForeground(m_copy.FontColor(index));
        text->setBackground(TColorToQColor(m_copy.Color(index)));
        m_grid->setItem(row, 0, status);
        m_grid->setItem(row, 1, text);
    }
}

void TStatisticColorDLG::ShowRow(int row)
{
    const int index = RowIndex(row);
    if (index >= 0)
        m_text->setText(m_copy.Text(index));
}

void TStatisticColorDLG::ChooseColor()
{
    const int index = RowIndex(m_grid->currentRow());
    if (index < 0)
        return;
    const QColor chosen = QColorDialog::getColor(TColorToQColor(m_copy.Color(index)), this);
    if (!chosen.isValid())
        return;
    m_copy.SetColor(index, QColorToTColor(chosen));
    Refresh();
}

void TStatisticColorDLG::ChooseFont()
{
    const int index = RowIndex(m_grid->currentRow());
    if (index < 0)
        return;
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, m_copy.Font(index), this);
    if (!ok)
        return;
    m_copy.SetFont(index, chosen, m_copy.FontColor(index));
    Refresh();
}

void TStatisticColorDLG::accept()
{
    m_copy.UseText = m_useText->isChecked();
    m_copy.UseColor = m_useColor->isChecked();
    m_copy.ColWidth = m_colWidth->value();
    TStatisticViewPropertieList &live = GetStatisticDataModule().ViewProperties;
    live.Assign(m_copy);
    try {
        live.WriteSettings();
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "statistic view properties not saved:" << e.what();
    }
    QDialog::accept();
}

void ShowStatisticColorDialog()
{
    TStatisticColorDLG dialog;
    ExecModalDialog(dialog);
}

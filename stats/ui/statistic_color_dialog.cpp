/*
 * Lets the operator restyle the statistic status codes: text, colour, font and image of each, plus
 * three settings for the whole view. The constructor takes a working copy of the data module's
 * properties and images, and the edit handlers change that copy alone. Each handler turns the
 * grid's current row into a status index through RowIndex, changes the copy and calls Refresh,
 * which redraws the grid and the samples from it. Finally accept reads the check boxes and the
 * column width, replaces the live data and writes the settings; Cancel drops the copy with the
 * dialog.
 */
#include "stats/ui/statistic_color_dialog.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/widgets/dialog_presenter.h"
#include "platform/grid/widgets/font_color_dialog.h"
#include "stats/logging.h"
#include "stats/report_record.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

// The grid's rows in their order: description and status value.
struct StatusRow {
    // English source text; it goes through TranslateText at each use, so the table itself can stay
    // constant.
    const char *description;
    // Has to pass through StatusIndex before it may index properties or images; -1 is a real
    // status here, not an error mark.
    int value;
};
// The values are not positions: row 5 has the value 10, and RowIndex asks StatusIndex for the
// place of 10 in the property list. The rows can therefore change their order here without moving
// any stored property.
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
    TStatisticDataModule &dm = GetStatisticDataModule(SettingsIni());
    // Properties and images are both copied, so edits stay invisible to open statistic windows
    // until accept writes them back.
    m_copy.Assign(dm.ViewProperties);
    m_images = dm.StatisticImageList;

    m_grid = new QTableWidget(int(std::size(kRows)), 3, this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->setHorizontalHeaderLabels({TranslateText(QStringLiteral("Status")),
                                       TranslateText(QStringLiteral("Text")),
                                       TranslateText(QStringLiteral("Image"))});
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
    m_standardImages = new QComboBox(this);
    m_standardImages->setObjectName(QStringLiteral("StandardImages"));
    // The position in the box equals the position in StatisticImageSelectionList.
    // ChooseStandardImage and ShowSamples rely on that, so sorting the box or skipping an entry
    // would pair choices with other images.
    for (size_t i = 0; i < dm.StatisticImageSelectionList.size(); ++i)
        m_standardImages->addItem(QIcon(QPixmap::fromImage(dm.StatisticImageSelectionList[i])), QString(),
                                  int(i));
    auto *loadImage = new QPushButton(TranslateText(QStringLiteral("Load from file")), this);
    loadImage->setObjectName(QStringLiteral("LoadImage"));
    m_sampleImage = new QLabel(this);
    m_sampleImage->setObjectName(QStringLiteral("SampleImage"));
    m_sampleImage->setFixedSize(20, 20);
    m_selected = new QLabel(this);
    m_selected->setObjectName(QStringLiteral("SelectedStatus"));
    m_sampleText = new QLabel(this);
    m_sampleText->setObjectName(QStringLiteral("SampleText"));
    m_sampleText->setAlignment(Qt::AlignCenter);
    // A label does not fill its background by itself; without this the Window colour that
    // ShowSamples puts into the palette would not show.
    m_sampleText->setAutoFillBackground(true);
    m_sampleText->setMinimumWidth(40);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));

    auto *current = new QGroupBox(TranslateText(QStringLiteral("Current Settings")), this);
    current->setObjectName(QStringLiteral("CurrentSettings"));
    auto *currentLayout = new QVBoxLayout(current);
    currentLayout->addWidget(m_grid);
    auto *selected = new QGroupBox(TranslateText(QStringLiteral("Selected Item")), this);
    selected->setObjectName(QStringLiteral("SelectedItem"));
    auto *edits = new QGridLayout(selected);
    edits->addWidget(new QLabel(TranslateText(QStringLiteral("Text")), this), 0, 0);
    edits->addWidget(m_text, 0, 1);
    edits->addWidget(color, 1, 0);
    edits->addWidget(font, 1, 1);
    edits->addWidget(m_useText, 2, 0);
    edits->addWidget(m_useColor, 2, 1);
    edits->addWidget(new QLabel(TranslateText(QStringLiteral("Column Witdh")), this), 3, 0);
    edits->addWidget(m_colWidth, 3, 1);
    edits->addWidget(new QLabel(TranslateText(QStringLiteral("Standard Images")), this), 4, 0);
    edits->addWidget(m_standardImages, 4, 1);
    edits->addWidget(m_selected, 5, 0);
    edits->addWidget(m_sampleText, 5, 1);
    edits->addWidget(m_sampleImage, 6, 0);
    edits->addWidget(loadImage, 6, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(current);
    layout->addWidget(selected);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The signal passes the new row first. It also comes when only the column changes, and then
    // the same row is simply shown again.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) { ShowRow(row); });
    // textEdited comes from typing only, not from setText, so ShowRow can fill the field without
    // writing back into the copy.
    connect(m_text, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_copy.SetText(RowIndex(m_grid->currentRow()), text);
        Refresh();
    });
    connect(color, &QPushButton::clicked, this, &TStatisticColorDLG::ChooseColor);
    connect(font, &QPushButton::clicked, this, &TStatisticColorDLG::ChooseFont);
    // activated comes from the operator's choice only. ShowSamples sets the box by
    // setCurrentIndex, which must not end in ChooseStandardImage, as that would clear the row's
    // image file.
    connect(m_standardImages, &QComboBox::activated, this, &TStatisticColorDLG::ChooseStandardImage);
    connect(loadImage, &QPushButton::clicked, this, &TStatisticColorDLG::LoadImageFile);
    // No row is current yet, so this fills the grid and ShowSamples returns early. Making row 0
    // current afterwards fires currentCellChanged, and ShowRow fills the text field and the
    // samples; the connections above must exist by then.
    Refresh();
    m_grid->setCurrentCell(0, 0);
}

int TStatisticColorDLG::RowIndex(int row) const
{
    // A grid without a current row reports -1, which stays -1 here; the choosing handlers and
    // ShowSamples take a negative index as nothing to do.
    if (row < 0 || row >= int(std::size(kRows)))
        return -1;
    return TStatisticViewPropertieList::StatusIndex(kRows[row].value);
}

// Builds new items for every row on each call; setItem deletes the item it replaces, and the
// current row stays. Only the Text column wears the font and colours of its status. It ends in
// ShowSamples rather than ShowRow, so the text field is not rewritten and keeps its cursor while
// the operator types.
void TStatisticColorDLG::Refresh()
{
    for (int row = 0; row < int(std::size(kRows)); ++row) {
        const int index = RowIndex(row);
        auto *status = new QTableWidgetItem(TranslateText(QString::fromUtf8(kRows[row].description)));
        auto *text = new QTableWidgetItem(m_copy.Text(index));
        text->setTextAlignment(Qt::AlignCenter);
        text->setFont(m_copy.Font(index));
        text->setForeground(m_copy.FontColor(index));
        text->setBackground(TColorToQColor(m_copy.Color(index)));
        auto *image = new QTableWidgetItem;
        image->setData(Qt::DecorationRole, QPixmap::fromImage(m_images[size_t(index)]));
        m_grid->setItem(row, 0, status);
        m_grid->setItem(row, 1, text);
        m_grid->setItem(row, 2, image);
    }
    ShowSamples(m_grid->currentRow());
}

void TStatisticColorDLG::ShowSamples(int row)
{
    const int index = RowIndex(row);
    // Must come before the casts to size_t, which would turn -1 into a huge index.
    if (index < 0)
        return;
    m_sampleImage->setPixmap(QPixmap::fromImage(m_images[size_t(index)]));
    m_selected->setText(TranslateText(QString::fromUtf8(kRows[row].description)));
    m_sampleText->setText(m_copy.Text(index));
    m_sampleText->setFont(m_copy.Font(index));
    QPalette palette = m_sampleText->palette();
    palette.setColor(QPalette::Window, TColorToQColor(m_copy.Color(index)));
    palette.setColor(QPalette::WindowText, m_copy.FontColor(index));
    m_sampleText->setPalette(palette);
    // The stored index may lie past the list: with 12 standard images, an index of 12 or more
    // gives -1, which leaves the box without a selection.
    m_standardImages->setCurrentIndex(
        m_copy.ImageIndex(index) < m_standardImages->count() ? m_copy.ImageIndex(index) : -1);
}

void TStatisticColorDLG::ChooseStandardImage(int position)
{
    const int index = RowIndex(m_grid->currentRow());
    const auto &selection = GetStatisticDataModule(SettingsIni()).StatisticImageSelectionList;
    if (index < 0 || position < 0 || size_t(position) >= selection.size())
        return;
    // Image and index change together: the image is what the grid draws now, the index is what the
    // properties keep.
    m_images[size_t(index)] = selection[size_t(position)];
    m_copy.SetImageIndex(index, position);
    // A file would win over the choice at the next start.
    m_copy.SetImageFile(index, QString());
    Refresh();
}

void TStatisticColorDLG::LoadImageFile()
{
    const int index = RowIndex(m_grid->currentRow());
    if (index < 0)
        return;
    const QString file = ChooseFileName(
        this, m_copy.ImageFile(index), QStringLiteral("Images (*.bmp *.BMP);;Icons (*.ico *.ICO)"), false,
        TranslateText(QStringLiteral("Load from file")), QString(), QStringLiteral("bmp"));
    if (file.isEmpty())
        return;
    // The suffix decides the format: "A.BMP" is read as BMP whatever its case, and a name with
    // another suffix or none is read as ICO.
    const bool bitmap = QFileInfo(file).suffix().compare(QStringLiteral("bmp"), Qt::CaseInsensitive) == 0;
    QImage loaded;
    // Loads into a local image first, so a file that fails leaves the row's image and its stored
    // file name as they were.
    if (!loaded.load(file, bitmap ? "BMP" : "ICO")) {
        ShowErrorMessage(
            TranslateText(QStringLiteral("Image could not be loaded")) + QStringLiteral(": ") + file, this);
        return;
    }
    m_images[size_t(index)] = loaded;
    m_copy.SetImageFile(index, file);
    Refresh();
}

// Unlike Refresh this also sets the text field, which is why it runs on a change of row and not
// after an edit.
void TStatisticColorDLG::ShowRow(int row)
{
    const int index = RowIndex(row);
    if (index >= 0)
        m_text->setText(m_copy.Text(index));
    ShowSamples(row);
}

// The dialog starts at the working colour. The copy holds colours as TColor numbers, so the value
// is converted on the way in and back on the way out.
void TStatisticColorDLG::ChooseColor()
{
    const int index = RowIndex(m_grid->currentRow());
    if (index < 0)
        return;
    QColorDialog dialog(TColorToQColor(m_copy.Color(index)), this);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return;
    const QColor chosen = dialog.currentColor();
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
    // Font and text colour come from one dialog and are stored in one call. The lambda has it run
    // dialogs of its own through ExecModalDialog, as this class does.
    tnk::grid::TFontColorDialog dialog(
        m_copy.Font(index), m_copy.FontColor(index), [](QDialog &d) { return ExecModalDialog(d); }, this);
    dialog.setObjectName(QStringLiteral("FontDialog"));
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return;
    const QFont chosen = dialog.currentFont();
    m_copy.SetFont(index, chosen, dialog.SelectedColor());
    Refresh();
}

// Texts, colours, fonts and images are already in the copy. The two switches and the column width
// are read only here, so the samples do not follow them while the dialog is open.
void TStatisticColorDLG::accept()
{
    m_copy.UseText = m_useText->isChecked();
    m_copy.UseColor = m_useColor->isChecked();
    m_copy.ColWidth = m_colWidth->value();
    TStatisticViewPropertieList &live = GetStatisticDataModule(SettingsIni()).ViewProperties;
    live.Assign(m_copy);
    GetStatisticDataModule(SettingsIni()).StatisticImageList = m_images;
    // The live data is replaced before the write. If writing throws, the failure is logged, the
    // dialog still closes as accepted and the new look holds for this run.
    try {
        live.WriteSettings(SettingsIni());
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "statistic view properties not saved:" << e.what();
    }
    QDialog::accept();
}

// Gives no result back: callers read the live properties afterwards, which Cancel leaves
// unchanged.
void ShowStatisticColorDialog()
{
    TStatisticColorDLG dialog;
    ExecModalDialog(dialog);
}

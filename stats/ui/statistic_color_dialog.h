#pragma once

// The operator's choice of text, colour, font and image of the nine statistic status codes and of the
// view switches; works on a copy that replaces the data module's properties and images, and the
// settings, on OK only.

#include "stats/view_properties.h"

#include <QDialog>
#include <QImage>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

class TStatisticColorDLG : public QDialog {
    Q_OBJECT
public:
    explicit TStatisticColorDLG(QWidget *parent = nullptr);

    // The working copy.
    TStatisticViewPropertieList &Copy() { return m_copy; }
    // The working image of each status index.
    const std::array<QImage, TStatisticViewPropertieList::Count> &Images() const { return m_images; }
    // The status index of a grid row.
    int RowIndex(int row) const;
    void accept() override;

private:
    void ShowRow(int row);
    void Refresh();
    void ChooseColor();
    void ChooseFont();
    // "Selected Item": description, text sample and image of a grid row.
    void ShowSamples(int row);
    void ChooseStandardImage(int position);
    void LoadImageFile();
    // The image file typed for the current row: the row shows that file's image, or without a
    // readable file the chosen standard image, else its designed one.
    void ImageFileTyped(const QString &file);
    void ShowImageFile(int row);

    TStatisticViewPropertieList m_copy;
    std::array<QImage, TStatisticViewPropertieList::Count> m_images;
    QComboBox *m_standardImages = nullptr;
    QLabel *m_sampleImage = nullptr;
    QLabel *m_sampleText = nullptr;
    QLabel *m_selected = nullptr;
    QTableWidget *m_grid = nullptr;
    QCheckBox *m_useText = nullptr;
    QCheckBox *m_useColor = nullptr;
    QSpinBox *m_colWidth = nullptr;
    QLineEdit *m_text = nullptr;
    QLineEdit *m_imageFile = nullptr;
};

// Shows the dialog modally.
void ShowStatisticColorDialog();

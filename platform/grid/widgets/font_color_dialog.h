#pragma once

// The font chooser with the text colour beside it: a font dialog whose "Farbe..." button picks the
// colour the text is drawn in, shown on its sample line.

#include <QColor>
#include <QFontDialog>

#include <functional>

class QPushButton;

namespace tnk::grid {

class TFontColorDialog : public QFontDialog {
    Q_OBJECT
public:
    // run shows the colour dialog modally (the caller's way, which tests can answer); color may be
    // invalid for the default text colour.
    TFontColorDialog(const QFont &font, const QColor &color, std::function<int(QDialog &)> run,
                     QWidget *parent = nullptr);

    // The colour chosen, or the one given when none was chosen.
    QColor SelectedColor() const { return m_color; }

private:
    void ChooseColor();
    void ShowColor();

    QColor m_color;
    std::function<int(QDialog &)> m_run;
    QPushButton *m_colorButton;
};

} // namespace tnk::grid

/*
 * Adds a text colour to Qt's font dialog. The constructor puts a colour button into the dialog's
 * own layout; a click runs a modal colour dialog through the caller's function, or by exec when
 * none is given. An accepted colour is kept and painted on both the sample line and the button.
 */
#include "platform/grid/widgets/font_color_dialog.h"

#include "platform/grid/widgets/db_grid.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace tnk::grid {

TFontColorDialog::TFontColorDialog(const QFont &font, const QColor &color, std::function<int(QDialog &)> run,
                                   QWidget *parent)
    : QFontDialog(font, parent), m_color(color), m_run(std::move(run)),
      m_colorButton(new QPushButton(GridText(QStringLiteral("Farbe...")), this))
{
    setObjectName(QStringLiteral("FontColorDialog"));
    // The platform's own chooser has no place for a colour.
    setOption(QFontDialog::DontUseNativeDialog);
    m_colorButton->setObjectName(QStringLiteral("FontColorBtn"));
    // The row at rowCount() is the first one unused, so the button lands below Qt's own widgets.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(m_colorButton, grid->rowCount(), 0, 1, 1, Qt::AlignLeft);
    else if (layout())
        layout()->addWidget(m_colorButton);
    connect(m_colorButton, &QPushButton::clicked, this, &TFontColorDialog::ChooseColor);
    ShowColor();
}

void TFontColorDialog::ChooseColor()
{
    // An invalid colour means the default text colour, so the chooser then opens on the palette's.
    QColorDialog dialog(m_color.isValid() ? m_color : palette().color(QPalette::Text), this);
    if ((m_run ? m_run(dialog) : dialog.exec()) != QDialog::Accepted)
        return;
    // selectedColor() is set only when the dialog itself was accepted; a run function that merely
    // returns Accepted leaves it invalid, and the current colour counts.
    m_color = dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor();
    ShowColor();
}

void TFontColorDialog::ShowColor()
{
    // The sample line shows the text in the chosen colour.
    if (auto *sample = findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit"));
        sample && m_color.isValid()) {
        QPalette p = sample->palette();
        p.setColor(QPalette::Text, m_color);
        sample->setPalette(p);
    }
    QPalette p = m_colorButton->palette();
    if (m_color.isValid())
        p.setColor(QPalette::ButtonText, m_color);
    m_colorButton->setPalette(p);
}

} // namespace tnk::grid

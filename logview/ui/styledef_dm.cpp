/*
 * Builds the grids' default editor style from the application palette and fixed values, then
 * installs or removes it. Palette colours are read once, at the CreateStyledefDM call.
 */
#include "logview/ui/styledef_dm.h"

#include <QApplication>
#include <QPalette>

using namespace tnk::grid;

TEditorStyle StyledefEditorStyle()
{
    const QPalette system = QApplication::palette();
    TEditorStyle style;
    style.BorderColor = system.color(QPalette::Shadow);
    // 16247513 splits into blue 247, green 234, red 217.
    style.Color = ColorFromBgr(16247513);
    style.Font = QFont(QStringLiteral("Arial"), 8);
    style.TextColor = system.color(QPalette::WindowText);
    style.Look = TLookAndFeel{3, false};
    return style;
}

void CreateStyledefDM()
{
    SetDefaultEditorStyle(StyledefEditorStyle());
}

void FreeStyledefDM()
{
    SetDefaultEditorStyle(std::nullopt);
}

#pragma once

// The default look of the grids' in-place editors, set once at start.

#include "platform/grid/widgets/grid_styles.h"

// The editor style: a frame in the window frame's colour, ultra flat; background 16247513 (blue in
// the high byte); Arial 8 pt in the window text colour; look and feel "Office 11" without the
// native style.
tnk::grid::TEditorStyle StyledefEditorStyle();
// Makes it the default of every editor that has no style of its own; FreeStyledefDM takes it back.
void CreateStyledefDM();
void FreeStyledefDM();

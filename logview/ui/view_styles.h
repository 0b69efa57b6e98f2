#pragma once

// Where the grids' style sheets are kept: the windows' own sheets in the program folder's
// "TNKViewStyles.STY", the operator's named sheets in "INI/TNKUserStyles.STY"; one section per sheet.

#include "platform/grid/widgets/grid_styles.h"

#include <QString>

QString ViewStylesFile();
QString UserStylesFile();

class QAbstractItemView;

// The sheet caption, and so the section, under which a grid without a sheet of its own keeps its styles:
// the name of its window, so that each window keeps its own look.
QString GridStyleCaption(const QAbstractItemView *view);

// Copies, onto every sheet of the repository, the styles the file keeps under its caption (any case).
// Sheets the file lacks stay as they are.
void LoadViewStyles(tnk::grid::TStyleRepository &repository, tnk::grid::TSheetKind kind);
// Writes every sheet of the repository under its caption; other sheets' sections stay.
void SaveViewStyles(const tnk::grid::TStyleRepository &repository);

// All sheets of the kind in a style file, in file order.
QList<tnk::grid::TStyleSheet> ReadStyleFile(const QString &fileName, tnk::grid::TSheetKind kind);
// Every sheet of a style file, whatever its kind, in file order.
QList<tnk::grid::TStyleSheet> ReadStyleFileAllKinds(const QString &fileName);
// Replaces the file with the sheets; sheets of the same caption get sections of their own.
void WriteStyleFile(const QString &fileName, const QList<tnk::grid::TStyleSheet> &sheets);

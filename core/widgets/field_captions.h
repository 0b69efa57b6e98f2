#pragma once

// Grids over a data set are headed by the captions of their fields in the user's language, not by
// the names the database or the statement gives the columns.

class QAbstractItemView;

namespace tnk::dataset {
class TDataSet;
}

// Labels the data set's fields with their captions (ColumnCaption of the name and of the column an
// alias of the statement stands for) now, whenever the data set opens anew and when the language
// changes; the view's heading is redrawn then. The links end with the view.
void HeadByCaptions(tnk::dataset::TDataSet &dataSet, QAbstractItemView *view);

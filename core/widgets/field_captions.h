#pragma once

// Grids over a data set are headed by the captions of their fields in the user's language, not by
// the names the database or the statement gives the columns.

#include <QList>
#include <QString>
#include <utility>

class QAbstractItemView;

namespace tnk::dataset {
class TDataSet;
}

// Labels the data set's fields with their captions (ColumnCaption of the name and of the column an
// alias of the statement stands for) now, whenever the data set opens anew and when the language
// changes; the view's heading is redrawn then. The links end with the view.
// A window that heads some columns in words of its own gives them as (field name, native title); those
// go through the dictionary in place of the captions.
using TFieldTitles = QList<std::pair<QString, QString>>;
void HeadByCaptions(tnk::dataset::TDataSet &dataSet, QAbstractItemView *view,
                    const TFieldTitles &titles = {});

#include "core/widgets/field_captions.h"

#include "core/base/translate.h"
#include "core/db/field_map.h"
#include "platform/dataset/dataset.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPointer>

namespace {

void labelFields(tnk::dataset::TDataSet &dataSet)
{
    if (!dataSet.Active())
        return;
    const QString sql = dataSet.SQL();
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        tnk::dataset::TField &field = dataSet.Field(i);
        field.SetDisplayLabel(ColumnCaption(field.FieldName(), MapQueryFieldName(sql, field.FieldName())));
    }
}

} // namespace

void HeadByCaptions(tnk::dataset::TDataSet &dataSet, QAbstractItemView *view)
{
    labelFields(dataSet);
    QObject::connect(&dataSet, &tnk::dataset::TDataSet::DataSetReset, view,
                     [&dataSet] { labelFields(dataSet); });
    if (TTKDictionary *dictionary = Dictionary())
        QObject::connect(dictionary, &TTKDictionary::LanguageChanged, view, [&dataSet, view] {
            labelFields(dataSet);
            if (QAbstractItemModel *model = view->model(); model && model->columnCount() > 0)
                emit model->headerDataChanged(Qt::Horizontal, 0, model->columnCount() - 1);
        });
}

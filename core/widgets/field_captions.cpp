/*
 * Heads a grid by labelling the fields of its data set, once at the call and again on each reset
 * or change of language, with a window's own titles going before the general captions.
 */
#include "core/widgets/field_captions.h"

#include "core/base/translate.h"
#include "core/db/field_map.h"
#include "platform/dataset/dataset.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPointer>

namespace {

QString ownTitle(const TFieldTitles &titles, const QString &fieldName)
{
    // The first match wins, in any letter case; an empty result makes labelFields fall back to
    // ColumnCaption.
    for (const auto &[name, title] : titles)
        if (name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return TranslateText(title);
    return {};
}

void labelFields(tnk::dataset::TDataSet &dataSet, const TFieldTitles &titles, QAbstractItemView *view)
{
    if (!dataSet.Active())
        return;
    const QString sql = dataSet.SQL();
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        tnk::dataset::TField &field = dataSet.Field(i);
        const QString own = ownTitle(titles, field.FieldName());
        field.SetDisplayLabel(
            !own.isEmpty() ? own
                           : ColumnCaption(field.FieldName(), MapQueryFieldName(sql, field.FieldName())));
    }
    // The signal makes the view redraw its heading; without columns the last index would be -1, so
    // nothing is sent.
    if (QAbstractItemModel *model = view->model(); model && model->columnCount() > 0)
        emit model->headerDataChanged(Qt::Horizontal, 0, model->columnCount() - 1);
}

} // namespace

void HeadByCaptions(tnk::dataset::TDataSet &dataSet, QAbstractItemView *view, const TFieldTitles &titles)
{
    // titles is copied because the caller's list may be gone when a signal arrives; the data set
    // is held by reference and must still exist then.
    const auto label = [&dataSet, view, titles] { labelFields(dataSet, titles, view); };
    label();
    QObject::connect(&dataSet, &tnk::dataset::TDataSet::DataSetReset, view, label);
    if (TTKDictionary *dictionary = Dictionary())
        QObject::connect(dictionary, &TTKDictionary::LanguageChanged, view, label);
}

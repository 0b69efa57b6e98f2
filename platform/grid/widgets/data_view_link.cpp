/*
 * Keeps the row chosen in a view and the current record of a data set in step, in both directions.
 * A row change in the view arrives at CurrentRowChanged, and a press on another row during an edit
 * at eventFilter; both pass through LeaveRecord and MoveToChosen and end in ShowCurrentRecord,
 * which also answers the data set's own signals. ModelRowOf and ViewIndex translate between the
 * view's indexes and rows of the data-set model across the proxies between them. While the link
 * itself sets the current index, m_following is true, so that its own change is not taken for a
 * choice of the user.
 */
#include "platform/grid/widgets/data_view_link.h"

#include "platform/dataset/logging.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QMouseEvent>

namespace tnk::grid {

using tnk::dataset::DataSetState;
using tnk::dataset::TDataSet;
using tnk::dataset::TDataSetModel;

TDataSetViewLink::TDataSetViewLink(QAbstractItemView *view, TDataSet *dataSet)
    : QObject(view), m_view(view), m_dataSet(dataSet)
{
    // The view must already have its model: it has no selection model before setModel, and a later
    // setModel would bring a new one that this connection does not cover.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { CurrentRowChanged(current); });
    connect(dataSet, &TDataSet::RecordChanged, this, &TDataSetViewLink::ShowCurrentRecord);
    connect(dataSet, &TDataSet::DataSetReset, this, &TDataSetViewLink::ShowCurrentRecord);
    connect(dataSet, &TDataSet::StateChanged, this, &TDataSetViewLink::ShowCurrentRecord);
    if (TDataSetModel *model = Model())
        connect(model, &TDataSetModel::EditRefused, this, &TDataSetViewLink::Report);
    m_viewport = view->viewport();
    // An item view gets its mouse events through the viewport, so the filter sits there and sees a
    // press before the view acts on it.
    m_viewport->installEventFilter(this);
    ShowCurrentRecord();
}

TDataSetModel *TDataSetViewLink::Model() const
{
    QAbstractItemModel *model = m_view ? m_view->model() : nullptr;
    // A null model ends the loop as well, since the cast of null gives null, and the result is
    // then null.
    while (auto *proxy = qobject_cast<QAbstractProxyModel *>(model))
        model = proxy->sourceModel();
    return qobject_cast<TDataSetModel *>(model);
}

void TDataSetViewLink::SetEditable(bool editable, const QString &shownOnlyFields)
{
    if (TDataSetModel *model = Model())
        model->SetEditable(editable, shownOnlyFields);
    if (m_view)
        m_view->setEditTriggers(editable
                                    ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
}

QModelIndex TDataSetViewLink::ViewIndex(int modelRow, int column) const
{
    TDataSetModel *model = Model();
    if (!model || !m_view || modelRow < 0 || modelRow >= model->rowCount())
        return {};
    // The current index of a view without a choice has column -1, which becomes column 0 here.
    QModelIndex index = model->index(modelRow, std::max(0, column));
    // up through the proxies to the view's model
    std::vector<QAbstractProxyModel *> proxies;
    QAbstractItemModel *above = m_view->model();
    while (auto *proxy = qobject_cast<QAbstractProxyModel *>(above)) {
        proxies.push_back(proxy);
        above = proxy->sourceModel();
    }
    // The proxies were collected from the view downwards, but each mapFromSource takes an index of
    // its own source, so the mapping starts at the innermost one.
    for (auto it = proxies.rbegin(); it != proxies.rend(); ++it)
        index = (*it)->mapFromSource(index);
    return index;
}

int TDataSetViewLink::ModelRowOf(const QModelIndex &viewIndex) const
{
    QModelIndex index = viewIndex;
    while (auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model()))
        index = proxy->mapToSource(index);
    // An index that ends in some other model gives -1, the same as an invalid one.
    return index.isValid() && index.model() == Model() ? index.row() : -1;
}

void TDataSetViewLink::Report(const QString &message) const
{
    if (ReportError)
        ReportError(message);
    else
        qCWarning(lcDataSet) << "grid:" << message;
}

bool TDataSetViewLink::LeaveRecord()
{
    // What is typed into an open cell or a bound field reaches the record first.
    CloseOpenCell(true);
    if (!m_dataSet || !m_dataSet->IsEditing())
        return true;
    // The current cell may lie outside the edited row, so editors still open in that row are
    // committed separately.
    CloseCellEditor(true);
    if (!m_dataSet->IsEditing())
        return true;
    try {
        m_dataSet->UpdateRecord();
    } catch (const std::exception &e) {
        Report(QString::fromUtf8(e.what()));
        return false;
    }
    // A new row nothing was typed into goes away; a record typed into is posted.
    if (!m_dataSet->Modified()) {
        m_dataSet->Cancel();
        return true;
    }
    // A true answer from PostEdit is not enough: the data set must also have left its edit state.
    if (PostEdit)
        return PostEdit() && !m_dataSet->IsEditing();
    try {
        m_dataSet->Post();
    } catch (const std::exception &e) {
        Report(QString::fromUtf8(e.what()));
    }
    // The state decides, not the exception: a record still being edited holds the row.
    return !m_dataSet->IsEditing();
}

void TDataSetViewLink::CloseCellEditor(bool commit)
{
    TDataSetModel *model = Model();
    if (!model || !m_view || model->EditRow() < 0)
        return;
    // The edited row is asked for anew for each column; should a commit end the edit and turn it
    // negative, ViewIndex gives an invalid index and the column is skipped.
    for (int column = 0; column < model->columnCount(); ++column) {
        const QModelIndex at = ViewIndex(model->EditRow(), column);
        QWidget *editor = at.isValid() ? m_view->indexWidget(at) : nullptr;
        QAbstractItemDelegate *delegate = editor ? m_view->itemDelegateForIndex(at) : nullptr;
        if (!delegate)
            continue;
        // The commit comes before the close, because closing releases the editor that holds the
        // typed value.
        if (commit)
            emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TDataSetViewLink::CloseOpenCell(bool commit)
{
    if (!m_view || !m_dataSet || !m_dataSet->Active())
        return;
    const QModelIndex at = m_view->currentIndex();
    QWidget *editor = at.isValid() ? m_view->indexWidget(at) : nullptr;
    QAbstractItemDelegate *delegate = editor ? m_view->itemDelegateForIndex(at) : nullptr;
    if (!delegate)
        return;
    if (commit)
        emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TDataSetViewLink::MoveToChosen(const QPersistentModelIndex &chosen)
{
    TDataSetModel *model = Model();
    if (!model || !m_dataSet || !m_dataSet->Active() || m_dataSet->IsEditing() || !chosen.isValid())
        return;
    const int dataRow = model->DataRow(ModelRowOf(chosen));
    if (dataRow < 0 || dataRow == m_dataSet->RecNo())
        return;
    try {
        m_dataSet->MoveTo(dataRow);
    } catch (const std::exception &e) {
        Report(QString::fromUtf8(e.what()));
    }
}

void TDataSetViewLink::CurrentRowChanged(const QModelIndex &current)
{
    if (m_following || !current.isValid() || !m_dataSet || !m_dataSet->Active())
        return;
    TDataSetModel *model = Model();
    if (!model)
        return;
    const int row = ModelRowOf(current);
    if (row < 0 || row == model->CurrentRow())
        return;
    // LeaveRecord can remove a row, after which a plain index might name its neighbour; this one
    // follows its row or turns invalid, which MoveToChosen checks.
    const QPersistentModelIndex chosen(current);
    if (!LeaveRecord()) {
        // the record the user is editing stays chosen
        ShowCurrentRecord();
        return;
    }
    MoveToChosen(chosen);
    // If the move was refused, this puts the view back on the data set's record.
    ShowCurrentRecord();
}

void TDataSetViewLink::ShowCurrentRecord()
{
    TDataSetModel *model = Model();
    if (!m_view || !model || m_following)
        return;
    const int row = model->CurrentRow();
    // Only rows are compared, so moving between cells of the current record is left alone.
    if (row < 0 || ModelRowOf(m_view->currentIndex()) == row)
        return;
    const QModelIndex target = ViewIndex(row, m_view->currentIndex().column());
    if (!target.isValid())
        return;
    // setCurrentIndex emits currentRowChanged before it returns, so the flag has to cover the
    // call.
    m_following = true;
    m_view->setCurrentIndex(target);
    m_following = false;
}

bool TDataSetViewLink::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse buttons on the viewport concern the link; the view is not touched for any other
    // event, as it may be in the middle of its destruction.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
        return false;
    if (watched != m_viewport || !m_view)
        return false;
    if (type == QEvent::MouseButtonRelease) {
        // The release after a press handled here is held back too, as the view never saw that
        // press; the flag serves for one release.
        const bool swallow = m_swallowRelease;
        m_swallowRelease = false;
        return swallow;
    }
    TDataSetModel *model = Model();
    // Without an edit under way the view handles the press itself, and the row change comes
    // through CurrentRowChanged.
    if (!m_dataSet || !m_dataSet->IsEditing() || !model)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QModelIndex pressed = m_view->indexAt(mouse->position().toPoint());
    if (!pressed.isValid() || ModelRowOf(pressed) == model->EditRow())
        return false;
    // Leaving the edited record comes before the click moves anything; the rows may shift as an
    // empty new row goes, so the row clicked is followed by its index.
    const QPersistentModelIndex chosen(pressed);
    m_swallowRelease = true;
    if (!LeaveRecord()) {
        ShowCurrentRecord();
        return true;
    }
    MoveToChosen(chosen);
    if (chosen.isValid()) {
        // MoveToChosen has already moved the data set; this brings the view to the clicked cell,
        // column included, without starting a second move.
        m_following = true;
        m_view->setCurrentIndex(chosen);
        m_following = false;
    }
    ShowCurrentRecord();
    return true;
}

} // namespace tnk::grid

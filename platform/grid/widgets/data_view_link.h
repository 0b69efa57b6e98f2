#pragma once

// Ties a grid or list over a data set's model to the data set both ways, as the class library's
// data-aware grid did: the data set's current record is the row the user chose, and the grid shows
// the data set's current record. Before the chosen row moves away from a record being edited or
// inserted, the record is posted (or cancelled when nothing was typed into it); when the post is
// refused, the edited record stays current and chosen, so that every button acts on the row the user
// sees chosen.

#include "platform/dataset/dataset.h"
#include "platform/dataset/model.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>

class QAbstractItemView;

namespace tnk::grid {

class TDataSetViewLink : public QObject {
    Q_OBJECT
public:
    // The view's model is a TDataSetModel over the data set, or proxies over one. The link lives as
    // long as the view.
    TDataSetViewLink(QAbstractItemView *view, tnk::dataset::TDataSet *dataSet);

    // Posts the record being edited; false when it was refused (and the user was told). Unset: the
    // data set's Post, a refusal told through ReportError.
    std::function<bool()> PostEdit;
    // Tells the user what was refused; unset: logged.
    std::function<void(const QString &message)> ReportError;

    // The cells take typed values into the data set (a grid that edits), the fields named
    // (";"-separated) shown only.
    void SetEditable(bool editable, const QString &shownOnlyFields = QString());

    // Posts or cancels the record being edited so that another row can become current; false when
    // the record stays in edit state. What a click on another row does first.
    bool LeaveRecord();
    // Closes a cell editor open on the record being edited: commit writes what it holds to the record.
    void CloseCellEditor(bool commit);
    // Closes the cell editor open on the current cell, edited record or not; commit writes what it
    // holds to its record, which goes into edit state by it. A cell typed into counts as an edit
    // before a close check, a row move or a navigator button acts.
    void CloseOpenCell(bool commit);

    tnk::dataset::TDataSetModel *Model() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CurrentRowChanged(const QModelIndex &current);
    void ShowCurrentRecord();
    // The view's index of a row of the data-set model, and back.
    QModelIndex ViewIndex(int modelRow, int column) const;
    int ModelRowOf(const QModelIndex &viewIndex) const;
    // Moves the data set to the row of the view's index.
    void MoveToChosen(const QPersistentModelIndex &chosen);
    void Report(const QString &message) const;

    QPointer<QAbstractItemView> m_view;
    QObject *m_viewport = nullptr; // compared with, never called
    QPointer<tnk::dataset::TDataSet> m_dataSet;
    bool m_following = false;
    bool m_swallowRelease = false;
};

} // namespace tnk::grid

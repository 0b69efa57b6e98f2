/*
 * Keeps a list of bindings, each a control, a field name and a dirty flag, and moves values both
 * ways between them. Show carries the field to the control, Write the control to the field. A
 * user's change goes through MarkEdited, which sets the flag and puts the data set into edit
 * state; Write then stores the value once the control is left, a choice is made or the data set
 * asks for pending input. The data set's signals lead back to Show, which passes over dirty
 * controls while editing goes on. Bindings are only added, so the signal handlers can refer to
 * them by index.
 */
#include "platform/dataset/widgets/binder.h"

#include "platform/dataset/logging.h"
#include "platform/dataset/widgets/date_typing.h"
#include "platform/dataset/widgets/picture_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

namespace tnk::dataset {

namespace {

// Fixed decimals apply to double and qlonglong values only: with decimals 2, 3.5 is shown as
// "3.50" and 7 as "7.00". Text, and any value when decimals is -1, comes from the field's own
// AsString; null gives an empty text.
QString shownText(const TField &field, int decimals)
{
    const QVariant v = field.Value();
    if (v.isNull())
        return {};
    if (decimals >= 0 && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong))
        return QString::number(v.toDouble(), 'f', decimals);
    return field.AsString();
}

} // namespace

TDataBinder::TDataBinder(TDataSet *dataSet, QObject *parent) : QObject(parent), m_dataSet(dataSet)
{
    connect(dataSet, &TDataSet::DataSetReset, this, &TDataBinder::Refresh);
    connect(dataSet, &TDataSet::RecordChanged, this, &TDataBinder::Refresh);
    connect(dataSet, &TDataSet::StateChanged, this, &TDataBinder::Refresh);
    dataSet->AddRecordUpdater(this, [this] { UpdateRecord(); });
    connect(dataSet, &TDataSet::FieldChanged, this, [this](int field) {
        // The binder can outlive its data set, hence the check of the guarded pointer before the
        // index is used.
        if (!m_dataSet || field < 0 || field >= m_dataSet->FieldCount())
            return;
        // Bindings know their field by name, not by index, so the number is turned into a name
        // first. Several controls may show one field; those with unsaved typing are passed over so
        // that it is not overwritten.
        const QString name = m_dataSet->Field(field).FieldName();
        for (Binding &b : m_bindings)
            if (b.field.compare(name, Qt::CaseInsensitive) == 0 && !b.dirty)
                Show(b);
    });
}

TDataBinder::~TDataBinder() = default;

// The reference returned points into m_bindings and holds only until the next Add, which may move
// the vector's contents. Handlers that run later must capture the index instead.
TDataBinder::Binding &TDataBinder::Add(Kind kind, QWidget *control, const QString &field)
{
    Binding b;
    b.kind = kind;
    b.control = control;
    b.field = field;
    control->setProperty("DataField", field);
    control->setProperty("DataSource", QVariant::fromValue<QObject *>(m_dataSet.data()));
    control->installEventFilter(this);
    m_bindings.push_back(b);
    return m_bindings.back();
}

// Looked up anew at each use, so no field pointer is kept across a close and re-open. Null when
// the data set is gone or closed or has no such field; callers take that as nothing to show or
// write.
TField *TDataBinder::FieldOf(const Binding &b) const
{
    return m_dataSet && m_dataSet->Active() ? m_dataSet->FindField(b.field) : nullptr;
}

void TDataBinder::BindEdit(QLineEdit *edit, const QString &field, bool upperCase, int decimals)
{
    Binding &b = Add(Kind::Edit, edit, field);
    b.upperCase = upperCase;
    b.decimals = decimals;
    const size_t at = m_bindings.size() - 1;
    connect(edit, &QLineEdit::textEdited, this, [this, at, edit](const QString &text) {
        Binding &b = m_bindings[at];
        // setText puts the cursor at the end, so its place is saved and restored for typing in the
        // middle of a text. It does not emit textEdited, so this handler is not entered again.
        if (b.upperCase && text != text.toUpper()) {
            const int pos = edit->cursorPosition();
            edit->setText(text.toUpper());
            edit->setCursorPosition(pos);
        }
        MarkEdited(b);
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, at] { WriteReporting(m_bindings[at]); });
    // The text of an editable box is also set by a pick from its list, which the line edit does not
    // report as typed: the pick is an edit of its own.
    if (auto *box = qobject_cast<QComboBox *>(edit->parentWidget()); box && box->lineEdit() == edit)
        connect(box, &QComboBox::activated, this, [this, at] {
            if (Binding &b = m_bindings[at]; MarkEdited(b))
                WriteReporting(b);
        });
    Show(b);
}

// Marked first: entering edit state refreshes the controls, which must keep what was typed. A row
// that cannot be edited shows its stored value again.
bool TDataBinder::MarkEdited(Binding &b)
{
    b.dirty = true;
    if (BeginEdit(b))
        return true;
    b.dirty = false;
    Show(b);
    return false;
}

void TDataBinder::BindMemo(QPlainTextEdit *memo, const QString &field)
{
    Add(Kind::Memo, memo, field);
    const size_t at = m_bindings.size() - 1;
    connect(memo, &QPlainTextEdit::textChanged, this, [this, at] {
        // Unlike a line edit's textEdited, textChanged also comes for text set by the program; the
        // flag keeps a fill by Show from counting as typing.
        if (m_showing)
            return;
        Binding &b = m_bindings[at];
        MarkEdited(b);
    });
    Show(m_bindings[at]);
}

void TDataBinder::BindCheck(QCheckBox *box, const QString &field)
{
    Add(Kind::Check, box, field);
    const size_t at = m_bindings.size() - 1;
    // clicked comes only from the user, not from setChecked, so no test of m_showing is needed
    // here.
    connect(box, &QCheckBox::clicked, this, [this, at] {
        if (Binding &b = m_bindings[at]; MarkEdited(b))
            WriteReporting(b);
    });
    Show(m_bindings[at]);
}

void TDataBinder::BindDateTime(QDateTimeEdit *edit, const QString &field)
{
    // Add installs the binder's event filter, and Attach must follow it: Qt calls the filter
    // installed last first.
    Add(Kind::DateTime, edit, field);
    // Typed from empty, "." for today, emptied to no date; watches the box before this binder does.
    TDateTimeTyping::Attach(edit);
    const size_t at = m_bindings.size() - 1;
    connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this, at] {
        if (m_showing)
            return;
        Binding &b = m_bindings[at];
        MarkEdited(b);
    });
    connect(edit, &QDateTimeEdit::editingFinished, this, [this, at] { WriteReporting(m_bindings[at]); });
    Show(m_bindings[at]);
}

void TDataBinder::BindLookup(QComboBox *combo, const QString &field, TDataSet *lookup,
                             const QString &lookupKeyField, const QString &listField)
{
    Binding &b = Add(Kind::Lookup, combo, field);
    b.lookup = lookup;
    b.lookupKey = lookupKeyField;
    b.listField = listField;
    const size_t at = m_bindings.size() - 1;
    connect(lookup, &TDataSet::DataSetReset, this, [this, at] {
        // Filling clears the list and with it the choice, so Show has to follow to select the
        // field's key again.
        FillLookup(m_bindings[at]);
        Show(m_bindings[at]);
    });
    connect(combo, &QComboBox::activated, this, [this, at] {
        if (Binding &b = m_bindings[at]; MarkEdited(b))
            WriteReporting(b);
    });
    FillLookup(b);
    Show(b);
}

void TDataBinder::FillLookup(Binding &b)
{
    auto *combo = qobject_cast<QComboBox *>(b.control.data());
    if (!combo)
        return;
    // clear and addItem change the current item; with signals blocked nobody takes that for a
    // choice. The earlier blocking state is restored at the end, so a caller's own block stays in
    // force.
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    if (b.lookup && b.lookup->Active()) {
        // The loop below runs over fetched rows only, so all of them are read first.
        b.lookup->FetchAll();
        const TField *key = b.lookup->FindField(b.lookupKey);
        const TField *list = b.lookup->FindField(b.listField);
        if (key && list)
            for (int row = 0; row < b.lookup->FetchedCount(); ++row)
                combo->addItem(b.lookup->RowValue(row, list->Index()).toString(),
                               b.lookup->RowValue(row, key->Index()));
    }
    combo->blockSignals(blocked);
}

void TDataBinder::SetEditPicture(QLineEdit *edit, const QString &picture)
{
    // The edit is the validator's parent: it frees the validator, and Show finds it among the
    // edit's direct children.
    edit->setValidator(new TPictureValidator(picture, edit));
    for (Binding &b : m_bindings)
        if (b.control == edit) {
            b.picture = picture;
            b.decimals = PictureDecimals(picture);
            Show(b);
        }
}

void TDataBinder::SetControlReadOnly(QWidget *control, bool readOnly)
{
    for (Binding &b : m_bindings)
        if (b.control == control) {
            b.forceReadOnly = readOnly;
            Show(b);
        }
}

// Checks the locks first, so that a field that cannot change does not put the data set into edit
// state. The answer is the state actually reached, not merely that no exception came.
bool TDataBinder::BeginEdit(Binding &b)
{
    TField *field = FieldOf(b);
    if (!field || field->ReadOnly() || m_dataSet->ReadOnly() || b.forceReadOnly)
        return false;
    try {
        EditDataSource(m_dataSet);
    } catch (const DataSetError &) {
        return false; // a closed or read-only data set: the control shows the field again
    }
    return m_dataSet->IsEditing();
}

// Stores a pending value and shows the field again in its own form. Exceptions from the field pass
// through with the binding still dirty; the caller decides whether the input is kept or dropped.
void TDataBinder::Write(Binding &b)
{
    if (b.kind == Kind::DateTime && b.control) {
        // Typing still under way (a save from the keyboard) ends first, which marks the field edited;
        // a refused date leaves the field as it was and the box as the operator typed it.
        TDateTimeTyping *typing = TDateTimeTyping::Of(static_cast<QDateTimeEdit *>(b.control.data()));
        if (typing && !typing->Commit())
            return;
    }
    // Leaving a control can lead here twice, by FocusOut and by editingFinished. The first call
    // clears the flag, so the second does nothing, and an untouched control does not write its
    // field.
    if (!b.dirty || !b.control)
        return;
    TField *field = FieldOf(b);
    // Editing ended before the value was stored, so the pending input no longer belongs to a row
    // being edited and is dropped.
    if (!field || !m_dataSet->IsEditing()) {
        b.dirty = false;
        return;
    }
    QVariant value;
    switch (b.kind) {
    case Kind::Edit:
        value = static_cast<QLineEdit *>(b.control.data())->text();
        // Repeated here because a text picked from an editable box's list does not pass through
        // the textEdited handler.
        if (b.upperCase)
            value = value.toString().toUpper();
        break;
    case Kind::Memo:
        value = static_cast<QPlainTextEdit *>(b.control.data())->toPlainText();
        break;
    case Kind::Check:
        value = static_cast<QCheckBox *>(b.control.data())->isChecked() ? -1 : 0;
        break;
    case Kind::DateTime: {
        auto *edit = static_cast<QDateTimeEdit *>(b.control.data());
        TDateTimeTyping *typing = TDateTimeTyping::Of(edit);
        const bool hasDate = edit->displayedSections() & QDateTimeEdit::DateSections_Mask;
        const bool hasTime = edit->displayedSections() & QDateTimeEdit::TimeSections_Mask;
        // Starts from the stored value so that the part this box does not show survives: a date
        // box set to 6 March over 5 March 14:30 gives 6 March 14:30.
        QDateTime now = field->AsDateTime();
        if (hasDate && hasTime) {
            now = typing->DateTime();
        } else if (hasTime) {
            // An emptied time box leaves the date of a shared field at its midnight.
            const QTime time = typing->Time();
            if (now.isValid())
                now.setTime(time.isValid() ? time : QTime(0, 0));
            else if (time.isValid())
                now = QDateTime(QDate(1899, 12, 30), time);
        } else {
            const QDate date = typing->Date();
            // Emptying the date clears the whole field, including a time that another box may
            // show.
            if (!date.isValid())
                now = QDateTime();
            else if (now.isValid())
                now.setDate(date);
            else
                now = QDateTime(date, QTime(0, 0));
        }
        value = now.isValid() ? QVariant(now) : QVariant();
        break;
    }
    case Kind::Lookup:
        value = static_cast<QComboBox *>(b.control.data())->currentData();
        break;
    }
    // The flag is still set during this call, so a FieldChanged it causes skips this control; the
    // Show below brings it up to date.
    field->SetValue(value);
    b.dirty = false;
    Show(b);
}

// For use from signal handlers and the event filter, where an exception must not escape into Qt's
// event loop.
void TDataBinder::WriteReporting(Binding &b)
{
    try {
        Write(b);
    } catch (const std::exception &error) {
        // Cleared before OnError runs: if the message takes the focus and the control is left
        // again, the refused value is not tried a second time.
        b.dirty = false;
        Show(b);
        const QString message = QString::fromUtf8(error.what());
        if (OnError)
            OnError(message);
        else
            qCWarning(lcDataSet, "%s", qPrintable(message));
    }
}

void TDataBinder::Show(Binding &b)
{
    if (!b.control)
        return;
    TField *field = FieldOf(b);
    const bool editable = field && !field->ReadOnly() && !m_dataSet->ReadOnly() && !b.forceReadOnly;
    // Saved and restored rather than set to false, so that a nested Show does not end the outer
    // one's protection early.
    const bool was = m_showing;
    m_showing = true;
    const bool blocked = b.control->blockSignals(true);
    switch (b.kind) {
    case Kind::Edit: {
        auto *edit = static_cast<QLineEdit *>(b.control.data());
        const QString text = field ? shownText(*field, b.decimals) : QString();
        if (!b.picture.isEmpty()) {
            // A stored value wider than the picture is shown whole, not cut, and stands as it is.
            edit->setMaxLength(int(std::max(b.picture.size(), text.size())));
            if (auto *validator = edit->findChild<TPictureValidator *>(QString(), Qt::FindDirectChildrenOnly))
                validator->KeepText(text);
        } else
            edit->setMaxLength(field && field->Size() > 0 ? field->Size() : 32767);
        edit->setText(text);
        ShowReadOnly(b, !editable);
        break;
    }
    case Kind::Memo: {
        auto *memo = static_cast<QPlainTextEdit *>(b.control.data());
        memo->setPlainText(field ? field->AsString() : QString());
        ShowReadOnly(b, !editable);
        break;
    }
    case Kind::Check:
        static_cast<QCheckBox *>(b.control.data())->setChecked(field && field->AsInteger() != 0);
        b.control->setEnabled(editable);
        break;
    case Kind::DateTime: {
        auto *edit = static_cast<QDateTimeEdit *>(b.control.data());
        // Of finds the helper that BindDateTime attached; a binding of this kind must not be made
        // without it.
        TDateTimeTyping::Of(edit)->SetDateTime(field ? field->AsDateTime() : QDateTime());
        ShowReadOnly(b, !editable);
        break;
    }
    case Kind::Lookup: {
        auto *combo = static_cast<QComboBox *>(b.control.data());
        const QVariant key = field ? field->Value() : QVariant();
        // Stays -1, which selects nothing, when the field is null or its key is not in the list.
        int index = -1;
        for (int i = 0; i < combo->count() && !key.isNull(); ++i)
            if (combo->itemData(i).toLongLong() == key.toLongLong())
                index = i;
        combo->setCurrentIndex(index);
        combo->setEnabled(editable);
        break;
    }
    }
    b.control->blockSignals(blocked);
    m_showing = was;
}

void TDataBinder::ShowReadOnly(Binding &b, bool readOnly)
{
    // A control the window itself made read-only stays so: only a lock of this binder is lifted.
    if (!readOnly && !b.lockedReadOnly)
        return;
    b.lockedReadOnly = readOnly;
    // Covers edits, memos and, as QAbstractSpinBox, date boxes. Check boxes and look-up lists have
    // no read-only state here; Show enables or disables them instead.
    if (auto *edit = qobject_cast<QLineEdit *>(b.control.data()))
        edit->setReadOnly(readOnly);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(b.control.data()))
        memo->setReadOnly(readOnly);
    else if (auto *box = qobject_cast<QAbstractSpinBox *>(b.control.data()))
        box->setReadOnly(readOnly);
}

// Uses Write and not WriteReporting, so a failure reaches whoever is posting. It stops at the
// first one: controls before it are stored, those after it stay dirty.
void TDataBinder::UpdateRecord()
{
    for (Binding &b : m_bindings)
        Write(b);
}

void TDataBinder::Refresh()
{
    // Typing is kept only while the data set is editing. After a post or cancel the flag is
    // cleared and the control shows the stored value.
    for (Binding &b : m_bindings)
        if (!b.dirty || !m_dataSet || !m_dataSet->IsEditing()) {
            b.dirty = false;
            Show(b);
        }
}

bool TDataBinder::eventFilter(QObject *watched, QEvent *event)
{
    // Stores on leaving for all kinds, including memos, which have no editingFinished signal. The
    // event is then passed on, so the control still handles its loss of focus.
    if (event->type() == QEvent::FocusOut)
        for (Binding &b : m_bindings)
            if (b.control == watched)
                WriteReporting(b);
    return QObject::eventFilter(watched, event);
}

} // namespace tnk::dataset

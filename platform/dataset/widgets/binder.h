#pragma once

// Ties controls to the fields of one data set, as the class library's data-aware controls did: a
// control shows its field of the current record and follows the data set as it moves and changes;
// typing into a control puts the data set into edit state, and what was typed reaches the field when
// the control is left or the data set posts. Each bound control carries the properties "DataField"
// (the field name) and "DataSource" (the data set), which the windows' edit hook reads.
//
// A text edit takes at most the field's size in characters.

#include "platform/dataset/dataset.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace tnk::dataset {

class TDataBinder : public QObject {
    Q_OBJECT
public:
    explicit TDataBinder(TDataSet *dataSet, QObject *parent = nullptr);
    ~TDataBinder() override;

    TDataSet *DataSet() const { return m_dataSet; }

    // upperCase: what is typed is shown and stored in upper case. A number field takes what the
    // field accepts (a "," counts as the decimal point); decimals shows it with that many decimals
    // (-1: as it comes).
    void BindEdit(QLineEdit *edit, const QString &field, bool upperCase = false, int decimals = -1);
    void BindMemo(QPlainTextEdit *memo, const QString &field);
    // A check box over a yes/no or number field: checked is Jet's True (-1), unchecked 0.
    void BindCheck(QCheckBox *box, const QString &field);
    // A date, time or date-and-time box; a date box sets the date part and keeps the time, a time box
    // the reverse, so that two boxes can share one field. The box is typed as TDateTimeTyping says;
    // an emptied date box stores no date.
    void BindDateTime(QDateTimeEdit *edit, const QString &field);
    // A look-up list: the items are listField of the lookup data set's rows, each carrying its
    // lookupKeyField; choosing one stores that key in the field. Refilled when the look-up data set
    // is re-opened.
    void BindLookup(QComboBox *combo, const QString &field, TDataSet *lookup, const QString &lookupKeyField,
                    const QString &listField);

    // A number picture for a bound edit (picture_edit.h). The edit takes at most as many characters
    // as the picture and shows the field with the picture's decimals.
    void SetEditPicture(QLineEdit *edit, const QString &picture);

    // Shows the control's field without letting it be edited, whatever the field allows.
    void SetControlReadOnly(QWidget *control, bool readOnly);

    // Writes every control's pending text to its field (what Post does first). Throws what the field
    // or its change event throws.
    void UpdateRecord();
    // Told when what was typed cannot be stored as the control is left (the message); the control
    // then shows the field's value again. Without it the message is logged.
    std::function<void(const QString &message)> OnError;
    // Shows the current record in every control.
    void Refresh();

private:
    enum class Kind { Edit, Memo, Check, DateTime, Lookup };
    struct Binding {
        Kind kind;
        QPointer<QWidget> control;
        QString field;
        bool upperCase = false;
        int decimals = -1;
        QString picture;
        bool dirty = false;
        bool forceReadOnly = false;
        bool lockedReadOnly = false; // made read-only by this binder, not by the window
        QPointer<TDataSet> lookup;
        QString lookupKey;
        QString listField;
    };

    Binding &Add(Kind kind, QWidget *control, const QString &field);
    void Show(Binding &b);
    // What the operator typed or picked makes the row edited; false (and the stored value shown) when
    // it cannot be.
    bool MarkEdited(Binding &b);
    void ShowReadOnly(Binding &b, bool readOnly);
    void Write(Binding &b);
    // Write, with a failure told to OnError.
    void WriteReporting(Binding &b);
    void FillLookup(Binding &b);
    // The data set into edit state as the control is typed into; false when it cannot edit.
    bool BeginEdit(Binding &b);
    TField *FieldOf(const Binding &b) const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<TDataSet> m_dataSet;
    std::vector<Binding> m_bindings;
    bool m_showing = false;
};

} // namespace tnk::dataset

#pragma once

// Number pictures for what the operator types into an edit or a grid cell: the same picture takes the
// same numbers wherever it stands.
//
// In a picture "#", "9", "@", "*" and "$" are digit places, "." the decimal point (a "," typed is taken
// for it) and the digits after it the places after the point; "+" or "-" is a place of its own for the
// sign. "#" lets a minus float in front of the number, where it takes one of the digit places, as a
// negative number is shown with the picture; "9" and the zero or star filled pictures ("@", "*") take
// digits only. Other characters of the picture are not typed.

#include <QRegularExpressionValidator>
#include <QString>
#include <QStyledItemDelegate>

namespace tnk::dataset {

// The places after the point of a picture; 0 without a point.
int PictureDecimals(const QString &picture);

class TPictureValidator : public QRegularExpressionValidator {
    Q_OBJECT
public:
    TPictureValidator(const QString &picture, QObject *parent = nullptr);

    // A text that stands as it is although the picture would not take it: the value stored before,
    // which the operator leaves untouched.
    void KeepText(const QString &text) { m_kept = text; }

    State validate(QString &input, int &pos) const override;

private:
    QString m_kept;
};

// The editor of a grid column whose cells hold numbers of one picture.
class TPictureDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TPictureDelegate(const QString &picture, QObject *parent = nullptr);

    const QString &Picture() const { return m_picture; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;

private:
    QString m_picture;
};

} // namespace tnk::dataset

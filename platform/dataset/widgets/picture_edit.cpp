/*
 * Turns a number picture into a regular expression that checks what is typed into a line edit, and
 * fits that check to the editors of a grid column. The delegate first creates the editor and gives
 * it a validator as a child. When the cell's value is loaded, it finds that child again and tells
 * it the loaded text, which then passes even if the picture would not take it.
 */
#include "platform/dataset/widgets/picture_edit.h"

#include <QLineEdit>

namespace tnk::dataset {

namespace {

bool isDigitPlace(QChar c)
{
    return c == u'#' || c == u'9' || c == u'@' || c == u'*' || c == u'$';
}

// Counts the digit places on both sides of the last "." and builds the pattern from them. "##9.99"
// has three places and two decimals with a floating sign, so "-12,5" passes but "-123" does not:
// the sign uses up a place. ".##" has no place before the point, hence the clamp at 0.
QString picturePattern(const QString &picture)
{
    const qsizetype point = picture.lastIndexOf(u'.');
    int places = 0;
    int decimals = 0;
    bool signPlace = false;
    bool floatingSign = false;
    bool filled = false;
    for (qsizetype i = 0; i < picture.size(); ++i) {
        const QChar c = picture.at(i);
        if (isDigitPlace(c)) {
            ++(point >= 0 && i > point ? decimals : places);
            floatingSign = floatingSign || c == u'#';
            filled = filled || c == u'@' || c == u'*';
        } else if (c == u'+' || c == u'-') {
            signPlace = true;
        }
    }
    QString pattern;
    if (signPlace)
        pattern = QStringLiteral("[-+]?\\d{0,%1}").arg(places);
    else if (floatingSign && !filled)
        pattern = QStringLiteral("(?:[-+]\\d{0,%1}|\\d{0,%2})").arg(std::max(places - 1, 0)).arg(places);
    else
        pattern = QStringLiteral("\\d{0,%1}").arg(places);
    if (decimals > 0)
        pattern += QStringLiteral("(?:[.,]\\d{0,%1})?").arg(decimals);
    return pattern;
}

} // namespace

int PictureDecimals(const QString &picture)
{
    const qsizetype point = picture.lastIndexOf(u'.');
    if (point < 0)
        return 0;
    int decimals = 0;
    for (qsizetype i = point + 1; i < picture.size(); ++i)
        decimals += isDigitPlace(picture.at(i)) ? 1 : 0;
    return decimals;
}

TPictureValidator::TPictureValidator(const QString &picture, QObject *parent)
    : QRegularExpressionValidator(QRegularExpression(picturePattern(picture)), parent)
{
}

QValidator::State TPictureValidator::validate(QString &input, int &pos) const
{
    // Only the exact stored text gets past the picture; once a character changes, the pattern
    // decides.
    if (!m_kept.isEmpty() && input == m_kept)
        return Acceptable;
    return QRegularExpressionValidator::validate(input, pos);
}

TPictureDelegate::TPictureDelegate(const QString &picture, QObject *parent)
    : QStyledItemDelegate(parent), m_picture(picture)
{
}

QWidget *TPictureDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setValidator(new TPictureValidator(m_picture, line));
    return editor;
}

void TPictureDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The base class must fill the edit first, because the text to keep is read back from it.
    QStyledItemDelegate::setEditorData(editor, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        if (auto *validator = line->findChild<TPictureValidator *>(QString(), Qt::FindDirectChildrenOnly))
            validator->KeepText(line->text());
}

} // namespace tnk::dataset

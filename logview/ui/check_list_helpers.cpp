/*
 * Fills a check list from pairs of text and tag, reads the checked items back as one separated
 * text, and restores the checks from such a text. The two restoring functions differ only in how
 * they compare an item with a part; unchecking, searching and moving are shared between them.
 */
#include "logview/ui/check_list_helpers.h"

#include "core/base/text_fields.h"

#include <QListWidget>

#include <functional>

namespace {

QStringList Parts(const QString &text, const QString &separator)
{
    // Only the first character of the separator splits; without a separator the whole text is a
    // single part.
    if (separator.isEmpty())
        return {text};
    return text.split(separator.at(0));
}

// Unchecks all, then for the n-th part checks the first item `matches` accepts (moving it to n - 1).
void CheckItems(QListWidget *box, const QStringList &parts, bool move,
                const std::function<bool(const QListWidgetItem *, const QString &)> &matches)
{
    for (int i = 0; i < box->count(); ++i)
        box->item(i)->setCheckState(Qt::Unchecked);
    int position = 0;
    for (const QString &part : parts) {
        ++position;
        for (int i = 0; i < box->count(); ++i) {
            if (!matches(box->item(i), part))
                continue;
            box->item(i)->setCheckState(Qt::Checked);
            // Items A, B, C with the text "C,A": C moves from row 2 to row 0, then A already
            // stands at row 1 and stays. takeItem runs before the insertion, so the target row
            // refers to the shortened list.
            if (move && i != position - 1 && position - 1 < box->count())
                box->insertItem(position - 1, box->takeItem(i));
            break;
        }
    }
}

} // namespace

void FillCheckListBox(const std::vector<std::pair<QString, int>> &lines, QListWidget *box)
{
    box->clear();
    for (const auto &[text, tag] : lines) {
        // Passing the box to the constructor appends the item and makes the box its owner.
        auto *item = new QListWidgetItem(text, box);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, tag);
    }
}

int ItemTag(const QListWidget *box, int row)
{
    const QListWidgetItem *item = box->item(row);
    // A row out of range gives 0, which a caller cannot tell from a real tag of 0.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

QString CheckedItemTexts(const QListWidget *box, bool quote, const QString &separator)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        if (box->item(i)->checkState() == Qt::Checked)
            texts << (quote ? u'"' + box->item(i)->text() + u'"' : box->item(i)->text());
    return texts.join(separator);
}

QString CheckedItemTags(const QListWidget *box, const QString &separator)
{
    QStringList tags;
    for (int i = 0; i < box->count(); ++i)
        if (box->item(i)->checkState() == Qt::Checked)
            tags << QString::number(ItemTag(box, i));
    return tags.join(separator);
}

void CheckItemsByTags(QListWidget *box, const QString &text, bool move, const QString &separator)
{
    CheckItems(box, Parts(text, separator), move, [](const QListWidgetItem *item, const QString &part) {
        return item->data(Qt::UserRole).toInt() == StrToIntLoose(part);
    });
}

void CheckItemsByTexts(QListWidget *box, const QString &text, bool strip, const QString &separator, bool move)
{
    CheckItems(box, Parts(text, separator), move, [strip](const QListWidgetItem *item, const QString &part) {
        const QString wanted = strip ? QString(part).remove(u'"').trimmed() : part;
        return item->text().compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

#pragma once

// Check-list boxes filled from and read into separated texts: a QListWidget whose items are
// checkable and carry an integer tag (Qt::UserRole).

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QListWidget;

// One item per entry: its text, its tag.
void FillCheckListBox(const std::vector<std::pair<QString, int>> &lines, QListWidget *box);
int ItemTag(const QListWidget *box, int row);
// The texts of the checked items in item order, joined; with quote each in double quotes.
QString CheckedItemTexts(const QListWidget *box, bool quote, const QString &separator);
QString CheckedItemTags(const QListWidget *box, const QString &separator);
// Unchecks all, then checks the first item of each listed tag; with move the n-th listed becomes the
// n-th item. Parts without an item are skipped.
void CheckItemsByTags(QListWidget *box, const QString &text, bool move,
                      const QString &separator = QStringLiteral(","));
// The same by text (without regard to case); strip removes double quotes and blanks around each part.
void CheckItemsByTexts(QListWidget *box, const QString &text, bool strip,
                       const QString &separator = QStringLiteral(","), bool move = false);

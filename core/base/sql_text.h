#pragma once

#include <QString>
#include <QStringList>

// ---------------------------------------------------------------------------
// SQL text: where a condition goes. The caller inserts connector + condition before insertLine
// (equal to the number of lines: append). A keyword on line 0 counts as absent.
void FindWhereInsertPoint(const QStringList &lines, int &whereLine, int &insertLine, int maxLength,
                          QString &connector, int &groupLine, int &orderLine);

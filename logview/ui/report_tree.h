#pragma once

// What the report window and the open-report dialog share about their trees of report files.

#include <QString>

namespace report_tree {

enum { NameColumn = 0, KindColumn = 1 };

// A folder path with the closing slash.
inline QString WithSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

} // namespace report_tree

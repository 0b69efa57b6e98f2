#pragma once

// What the report window and the open-report dialog share about their trees of report files.

#include "core/base/program_environment.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStorageInfo>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QTreeWidgetItem>

namespace report_tree {

enum { NameColumn = 0, KindColumn = 1 };

// A folder path with the closing slash.
inline QString WithSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// The drive box: the base folder, the program folder (its reports and queries side by side), then the
// roots the machine offers: "/", the home folder and the mounted volumes.
inline QStringList DriveList(const QString &baseFolder)
{
    QStringList drives{WithSlash(baseFolder), WithSlash(ProgramDir()), QStringLiteral("/"),
                       WithSlash(QDir::homePath())};
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            drives << WithSlash(volume.rootPath());
    drives.removeDuplicates();
    return drives;
}

// The image of a node by its kind: a report file, a query file, a folder, open when it has the focus.
inline QIcon NodeIcon(const QString &kind, bool focused = false)
{
    QStyle *style = QApplication::style();
    if (kind == QLatin1String("RPT"))
        return style->standardIcon(QStyle::SP_FileIcon);
    if (kind == QLatin1String("SPQ"))
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    return style->standardIcon(focused ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
}

inline void ShowNodeIcon(QTreeWidgetItem *item, bool focused = false)
{
    if (item)
        item->setIcon(NameColumn, NodeIcon(item->text(KindColumn), focused));
}

// The focused node shows its folder open, the one left behind closed again.
inline void FollowFocus(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    ShowNodeIcon(previous);
    ShowNodeIcon(current, true);
}

} // namespace report_tree

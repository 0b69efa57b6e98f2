#pragma once

// The dialog that opens one report (*.RPT) or query (*.SPQ) file: a folder tree starting in a base
// folder (or at the root of the file system) and the report and query files of the focused folder.

#include "core/widgets/base_forms.h"

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

class TOpenReportDLG : public TTNKDialogForm {
    Q_OBJECT
public:
    // baseFolder ends with "/"; the dialog lists it from the start.
    explicit TOpenReportDLG(const QString &baseFolder, QWidget *parent = nullptr);

    // The focused folder's path followed by the focused file's name; empty when no file is focused.
    QString GetFileName() const;
    // The path of a folder node: the drive box's text and the names down to the node, each with "/".
    QString FolderPath(const QTreeWidgetItem *folder) const;

private:
    void ReadDrive();
    void AddFolders(QTreeWidgetItem *parent, const QString &path);
    void FolderExpanded(QTreeWidgetItem *item);
    void FolderChanged();

    QString m_baseFolder;
    QComboBox *m_driveBox;
    QToolButton *m_refresh;
    QTreeWidget *m_folders;
    QTreeWidget *m_files;
};

/*
 * Lets the operator pick a report or query file from two trees, folders on the left and the files
 * of the current folder on the right. ReadDrive rebuilds the folder tree for the entry in the
 * drive box, FolderExpanded reads one more level when a folder is opened, and FolderChanged
 * refills the file list when the current folder changes. Nodes store only their names: FolderPath
 * puts the path together from the drive box and the parent chain, so the tree must be rebuilt
 * whenever the drive box changes.
 */
#include "logview/ui/open_report_dialog.h"

#include "logview/ui/report_tree.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using report_tree::FollowFocus;
using report_tree::KindColumn;
using report_tree::NameColumn;
using report_tree::ShowNodeIcon;
using report_tree::WithSlash;

// Marks, in the hidden kind column, the one node that stands for the whole base folder. Its name
// is already part of the drive box text, so FolderPath must skip it, and FolderExpanded must not
// read it again.
const char *const kIniFolder = "IniFolder";

// The text after the last "/" that is not the final one.
QString LastComponent(const QString &folder)
{
    QString path = folder;
    // "/data/Reports/" loses its last slash and gives "Reports". The size test keeps a lone "/"
    // from being cut to nothing; its last section is an empty text.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path.section(u'/', -1);
}

} // namespace

TOpenReportDLG::TOpenReportDLG(const QString &baseFolder, QWidget *parent)
    : TTNKDialogForm(parent), m_baseFolder(WithSlash(baseFolder)), m_driveBox(new QComboBox(this)),
      m_refresh(new QToolButton(this)), m_folders(new QTreeWidget(this)), m_files(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("OpenReportDLG"));
    setWindowTitle(QStringLiteral("Open TARNWICK Report or Query"));
    resize(520, 360);

    m_driveBox->setObjectName(QStringLiteral("DriveBox"));
    m_driveBox->addItems(report_tree::DriveList(m_baseFolder));
    m_refresh->setObjectName(QStringLiteral("RefreshBtn"));
    m_refresh->setText(QStringLiteral("↻"));
    m_refresh->setToolTip(QStringLiteral("Refresh Report-List"));

    m_folders->setObjectName(QStringLiteral("DirectoryTree"));
    m_folders->setHeaderLabels({QStringLiteral("Directory"), QStringLiteral("Kind")});
    // The kind column is hidden from the operator but read by the code: FolderPath and
    // FolderExpanded recognise the base folder's node by it.
    m_folders->setColumnHidden(KindColumn, true);
    m_files->setObjectName(QStringLiteral("ReportList"));
    m_files->setHeaderLabels({QStringLiteral("Reports / Queries"), QStringLiteral("Kind")});
    m_files->setColumnHidden(KindColumn, true);
    m_files->setRootIsDecorated(false);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *open = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::AcceptRole);
    open->setObjectName(QStringLiteral("OKBtn"));
    open->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Search in:"), this));
    search->addWidget(m_driveBox, 1);
    search->addWidget(m_refresh);
    auto *split = new QSplitter(this);
    split->addWidget(m_folders);
    split->addWidget(m_files);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(split, 1);
    layout->addWidget(buttons);

    // Connected only after the drive box has its entries, since adding the first one already
    // changes the current index. The first reading is therefore the explicit ReadDrive() at the
    // end, when the other connections stand too.
    connect(m_driveBox, &QComboBox::currentIndexChanged, this, &TOpenReportDLG::ReadDrive);
    connect(m_refresh, &QToolButton::clicked, this, &TOpenReportDLG::ReadDrive);
    connect(m_folders, &QTreeWidget::itemExpanded, this, &TOpenReportDLG::FolderExpanded);
    connect(m_folders, &QTreeWidget::currentItemChanged, this, &TOpenReportDLG::FolderChanged);
    connect(m_folders, &QTreeWidget::currentItemChanged, this, &FollowFocus);
    connect(m_files, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    ReadDrive();
}

void TOpenReportDLG::ReadDrive()
{
    // Override cursors form a stack, so each set needs its restore; an early return added in
    // between would leave the wait cursor on.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_folders->clear();
    const QString drive = m_driveBox->currentText();
    // The first entry is treated as the base folder and gets a node of its own, opened at once,
    // with its folders below. For the other entries the folders stand at the top level, without a
    // node for the entry itself.
    if (m_driveBox->currentIndex() == 0) {
        auto *root = new QTreeWidgetItem(m_folders, {LastComponent(drive), QLatin1String(kIniFolder)});
        ShowNodeIcon(root);
        AddFolders(root, drive);
        root->setExpanded(true);
    } else {
        AddFolders(nullptr, drive);
    }
    if (QTreeWidgetItem *first = m_folders->topLevelItem(0))
        m_folders->setCurrentItem(first);
    // Needed when the drive has no folders: no item becomes current then, and this call is what
    // clears the files listed for the previous drive.
    FolderChanged();
    QGuiApplication::restoreOverrideCursor();
}

// Reads a single level; a null parent puts the folders at the top of the tree. Deeper levels wait
// for FolderExpanded, so a large drive is not walked through at the start.
void TOpenReportDLG::AddFolders(QTreeWidgetItem *parent, const QString &path)
{
    QDir dir(path);
    const QStringList names =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        const QStringList texts{name, QStringLiteral("Folder")};
        auto *item = parent ? new QTreeWidgetItem(parent, texts) : new QTreeWidgetItem(m_folders, texts);
        ShowNodeIcon(item);
        // Read when first opened.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
}

void TOpenReportDLG::FolderExpanded(QTreeWidgetItem *item)
{
    // ReadDrive has already filled the base folder's node, and a node with children was read
    // before. Reading either again would list its folders twice.
    if (item->text(KindColumn) == QLatin1String(kIniFolder) || item->childCount() > 0)
        return;
    AddFolders(item, FolderPath(item));
    // The arrow was shown before anyone knew whether there were subfolders. Now that the folder is
    // read, one without any loses it.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QString TOpenReportDLG::FolderPath(const QTreeWidgetItem *folder) const
{
    QStringList names;
    // Walks up from the node and prepends, so the outermost name comes first. With
    // "/data/Reports/" in the drive box, the node "Contest" under the base folder's node gives
    // "/data/Reports/Contest/".
    for (const QTreeWidgetItem *n = folder; n; n = n->parent())
        if (n->text(KindColumn) != QLatin1String(kIniFolder))
            names.prepend(n->text(NameColumn));
    // The entry must end with "/", because the first name is appended to it directly.
    QString path = m_driveBox->currentText();
    for (const QString &name : names)
        path += name + u'/';
    return path;
}

void TOpenReportDLG::FolderChanged()
{
    // Clearing also drops the current file, so GetFileName() gives an empty text until a file in
    // the new list becomes current.
    m_files->clear();
    const QTreeWidgetItem *folder = m_folders->currentItem();
    if (!folder)
        return;
    const QFileInfoList files =
        QDir(FolderPath(folder)).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files) {
        // Upper case makes the test accept "dx.rpt" as well as "DX.RPT". Only the part after the
        // last dot counts, so "dx.rpt.bak" is left out.
        const QString kind = file.suffix().toUpper();
        if (kind == QLatin1String("RPT") || kind == QLatin1String("SPQ"))
            ShowNodeIcon(new QTreeWidgetItem(m_files, {file.fileName(), kind}));
    }
}

QString TOpenReportDLG::GetFileName() const
{
    const QTreeWidgetItem *folder = m_folders->currentItem();
    const QTreeWidgetItem *file = m_files->currentItem();
    return folder && file ? FolderPath(folder) + file->text(NameColumn) : QString();
}

#include "core/maintenance/db_restore.h"

#include "core/base/base_definitions.h"
#include "core/db/db_archive.h"
#include "core/base/dialog_hooks.h"
#include "core/widgets/dialog_presenter.h"
#include "core/db/maintenance_texts.h"
#include "core/base/program_values.h"
#include "core/base/short_strings.h"
#include "core/base/translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

constexpr int kKeyWidth = 18;

// The volumes of a split archive: its name with any three-digit extension.
QStringList VolumeFiles(const QString &archive)
{
    const QFileInfo info(archive);
    const QDir dir = info.dir();
    const QRegularExpression volume(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(info.completeBaseName()) +
                                            QStringLiteral("\\.[0-9]{3}")),
        QRegularExpression::CaseInsensitiveOption);
    QStringList files;
    for (const QString &name : dir.entryList(QDir::Files)) {
        if (volume.match(name).hasMatch())
            files.append(dir.filePath(name));
    }
    return files;
}

} // namespace

QString BackupListItem(const TBackupRecord &record)
{
    return (PadRight(record.CreateDate, kKeyWidth) + QStringLiteral("DB=") + record.DBName.trimmed() +
            QStringLiteral(" File=") + record.FileName.trimmed())
        .left(100);
}

TRestoreDLG::TRestoreDLG(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("RestoreDLG"));
    setWindowTitle(QStringLiteral("TARNWICK Datenbank wiederherstellen"));

    auto *listPanel = new QGroupBox(QStringLiteral("Verwaltete Sicherungen"), this);
    m_list = new QListWidget(listPanel);
    m_list->setObjectName(QStringLiteral("BackupList"));
    auto *deleteBtn = new QPushButton(QStringLiteral("Sicherung löschen"), listPanel);
    deleteBtn->setObjectName(QStringLiteral("DeleteBtn"));
    auto *listLayout = new QVBoxLayout(listPanel);
    listLayout->addWidget(m_list);
    listLayout->addWidget(deleteBtn, 0, Qt::AlignRight);

    m_panels = BuildBackupPanels(this, QStringLiteral("Ziel-Datenbank"));
    auto *restore = new QPushButton(QStringLiteral("Wiederherstellen"), this);
    restore->setObjectName(QStringLiteral("RestoreBtn"));
    m_panels.Buttons->insertWidget(0, restore);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(listPanel);
    layout->addWidget(m_panels.DBPanel);
    layout->addWidget(m_panels.FilePanel);
    layout->addLayout(m_panels.Buttons);

    connect(m_list, &QListWidget::itemClicked, this, &TRestoreDLG::ShowSelectedBackup);
    connect(deleteBtn, &QPushButton::clicked, this, &TRestoreDLG::DeleteBackupClick);
    connect(restore, &QPushButton::clicked, this, &TRestoreDLG::RestoreClick);
    connect(m_panels.DBSearch, &QPushButton::clicked, this, &TRestoreDLG::DBSearchClick);
    connect(m_panels.FileSearch, &QPushButton::clicked, this, &TRestoreDLG::FileSearchClick);
}

TRestoreDLG::~TRestoreDLG() = default;

void TRestoreDLG::Prepare(const QString &baseFolder)
{
    m_baseFolder = AddBackslash(baseFolder.left(200));
    m_catalogueFile = m_baseFolder + QStringLiteral("DBSAVES.INI");
    FillBackupList();
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_panels.Single->setChecked(true);
    ShowSelectedBackup();
}

void TRestoreDLG::FillBackupList()
{
    m_list->clear();
    for (const TBackupRecord &record : TBackupCatalogue(m_catalogueFile).Records())
        m_list->addItem(BackupListItem(record));
}

void TRestoreDLG::ShowSelectedBackup()
{
    const QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    TBackupRecord record;
    if (!TBackupCatalogue(m_catalogueFile).Find(item->text().left(kKeyWidth).trimmed(), &record))
        return;
    m_record = record;
    if (m_record.Type == BackupTypeSegmented)
        m_panels.Segmented->setChecked(true);
    else
        m_panels.Single->setChecked(true);
    m_panels.FileName->setText(m_record.FileName);
    m_panels.DBName->setText(m_record.DBName);
    m_panels.Description->setPlainText(m_record.Description);
}

bool TRestoreDLG::MoveAsideExistingDB(const QString &database)
{
    if (!QFileInfo::exists(database))
        return true;
    const QString bak = DatabaseBackupName(database, false);
    if (QFileInfo::exists(bak) &&
        !DeleteOlderCopy(TranslateText(QStringLiteral(
                             "TARNWICK erstellt eine Sicherheitskopie der existierenden Datenbank.")),
                         bak, this))
        return false;
    if (!QFile::rename(database, bak)) {
        ShowErrorMessage(FormatWithTexts(TranslateText(QStringLiteral(
                                             "Die Datenbank %s konnte nicht nach %s umbenannt werden")),
                                         {database, bak}),
                         this);
        return false;
    }
    return true;
}

void TRestoreDLG::RestoreClick()
{
    const QString archive = m_panels.FileName->text().trimmed();
    if (archive.isEmpty() || !QFileInfo::exists(archive)) {
        ShowMessageBox(this, {TMsgBox::Warning, QString(),
                              FormatWithText(MaintenanceText(QStringLiteral("SEGLHA5")), archive),
                              TMsgBox::Ok, TMsgBox::Ok});
        return;
    }
    const QString target = m_panels.DBName->text().trimmed();
    m_record.DBName = target;
    if (QFileInfo::exists(target) && !MoveAsideExistingDB(target)) {
        ShowErrorMessage(TranslateText(QStringLiteral("Operation aborted")), this);
        return;
    }
    m_progressed = false;
    const QStringList volumes =
        m_panels.Segmented->isChecked() ? ArchiveVolumes(archive) : QStringList{archive};
    try {
        ExpandFileArchive(volumes, QFileInfo(target).fileName(), target, [this](int percent) {
            m_panels.Meter->setValue(percent);
            m_progressed = true;
        });
    } catch (const TArchiveError &error) {
        ShowErrorMessage(FormatWithText(TranslateText(QStringLiteral("Fehler beim expandieren : %s")),
                                        error.Message() + u' '),
                         this);
        m_panels.Meter->setValue(0);
        return;
    }
    if (m_progressed)
        ShowInfoMessage(FormatWithText(MaintenanceText(QStringLiteral("EXPANDOK")), target), this);
    m_panels.Meter->setValue(0);
}

void TRestoreDLG::DeleteBackupClick()
{
    ShowSelectedBackup();
    if (!m_list->currentItem())
        return;
    if (!AskYesNo(FormatWithText(MaintenanceText(QStringLiteral("ASKDEL")), m_record.CreateDate), this))
        return;
    // Only the archive's own files go: for a split one its numbered volumes.
    const QStringList files =
        m_panels.Segmented->isChecked() ? VolumeFiles(m_record.FileName) : QStringList{m_record.FileName};
    for (const QString &file : files)
        QFile::remove(file);
    TBackupCatalogue(m_catalogueFile).Remove(m_record.CreateDate);
    FillBackupList();
}

void TRestoreDLG::DBSearchClick()
{
    m_panels.DBName->setText(
        ChooseFileName(this, m_panels.DBName->text(), MaintenanceText(QStringLiteral("DBFILTER")), false));
    m_record.DBName = m_panels.DBName->text();
}

void TRestoreDLG::FileSearchClick()
{
    m_panels.FileName->setText(ChooseFileName(this, m_panels.FileName->text(),
                                              MaintenanceText(QStringLiteral("FILEFILTER")), false));
    m_record.FileName = m_panels.FileName->text();
}

void ShowRestoreDialog(const QString &baseFolder)
{
    TRestoreDLG dialog(ProgramValues().MainWindowHandle);
    dialog.Prepare(baseFolder);
    ExecModalDialog(dialog);
}

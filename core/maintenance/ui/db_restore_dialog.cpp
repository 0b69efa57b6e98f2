#include "core/maintenance/ui/db_restore_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/short_strings.h"
#include "core/db/maintenance_texts.h"
#include "core/widgets/dialog_presenter.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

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
    if (!TBackupCatalogue(m_catalogueFile).Find(item->text().left(kBackupKeyWidth).trimmed(), &record))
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
    return MoveAsideDatabase(database, this);
}

void TRestoreDLG::RestoreClick()
{
    const QString archive = m_panels.FileName->text().trimmed();
    const QString target = m_panels.DBName->text().trimmed();
    bool progressed = false;
    const TRestoreOutcome outcome = RestoreDatabaseFile(
        archive, m_panels.Segmented->isChecked(), target,
        [&](int percent) {
            m_panels.Meter->setValue(percent);
            progressed = true;
        },
        this);
    if (outcome == TRestoreOutcome::NoArchive)
        return;
    m_record.DBName = target;
    if (outcome == TRestoreOutcome::NotMovedAside)
        return;
    m_progressed = progressed;
    m_panels.Meter->setValue(0);
}

void TRestoreDLG::DeleteBackupClick()
{
    ShowSelectedBackup();
    if (!m_list->currentItem())
        return;
    if (!AskYesNo(FormatWithText(MaintenanceText(QStringLiteral("ASKDEL")), m_record.CreateDate), this))
        return;
    DeleteBackup(m_catalogueFile, m_record, m_panels.Segmented->isChecked());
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

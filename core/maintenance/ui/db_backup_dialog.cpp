#include "core/maintenance/ui/db_backup_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/short_strings.h"
#include "core/db/maintenance_texts.h"
#include "core/widgets/dialog_presenter.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

const QString kHelpTopic = QString::fromUtf8(tnk::help::SaveRestoreDatabase);

} // namespace

TBackupPanels BuildBackupPanels(QDialog *dialog, const QString &dbTitle)
{
    TBackupPanels p{};
    p.DBPanel = new QGroupBox(dbTitle, dialog);
    p.DBName = new QLineEdit(p.DBPanel);
    p.DBName->setObjectName(QStringLiteral("DBNameEdt"));
    p.DBSearch = new QPushButton(QStringLiteral("Suchen ..."), p.DBPanel);
    p.DBSearch->setObjectName(QStringLiteral("DBSearchBtn"));
    p.Description = new QPlainTextEdit(p.DBPanel);
    p.Description->setObjectName(QStringLiteral("DescriptionEdt"));
    QPlainTextEdit *description = p.Description;
    QObject::connect(description, &QPlainTextEdit::textChanged, dialog, [description] {
        const int excess = int(description->toPlainText().size()) - 80;
        if (excess <= 0)
            return;
        // What was typed or pasted last, just before the cursor, goes; the rest stays in its order.
        QTextCursor cursor = description->textCursor();
        if (cursor.position() >= excess) {
            cursor.setPosition(cursor.position() - excess, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        } else {
            cursor.setPosition(80);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
    });
    auto *dbLayout = new QGridLayout(p.DBPanel);
    dbLayout->addWidget(p.DBName, 0, 0);
    dbLayout->addWidget(p.DBSearch, 0, 1);
    dbLayout->addWidget(p.Description, 1, 0, 1, 2);

    p.FilePanel = new QGroupBox(QStringLiteral("Sicherungsdatei"), dialog);
    p.FileName = new QLineEdit(p.FilePanel);
    p.FileName->setObjectName(QStringLiteral("FileNameedt"));
    p.FileSearch = new QPushButton(QStringLiteral("Suchen ..."), p.FilePanel);
    p.FileSearch->setObjectName(QStringLiteral("FileSearchBtn"));
    p.Single = new QRadioButton(QStringLiteral("Einzel-Datei"), p.FilePanel);
    p.Single->setObjectName(QStringLiteral("SingleBtn"));
    p.Segmented = new QRadioButton(QStringLiteral("Segmentiert"), p.FilePanel);
    p.Segmented->setObjectName(QStringLiteral("SegmentedBtn"));
    p.Meter = new QProgressBar(p.FilePanel);
    p.Meter->setObjectName(QStringLiteral("Meter"));
    p.Meter->setRange(0, 100);
    p.Meter->setValue(0);
    p.FileLayout = new QGridLayout(p.FilePanel);
    p.FileLayout->addWidget(p.FileName, 0, 0, 1, 3);
    p.FileLayout->addWidget(p.FileSearch, 0, 3);
    p.FileLayout->addWidget(p.Single, 1, 0);
    p.FileLayout->addWidget(p.Segmented, 1, 1);
    p.FileLayout->addWidget(p.Meter, 2, 0, 1, 4);

    auto *close = new QPushButton(QStringLiteral("Schliessen"), dialog);
    close->setObjectName(QStringLiteral("CloseBtn"));
    auto *help = new QPushButton(QStringLiteral("Hilfe"), dialog);
    help->setObjectName(QStringLiteral("HelpBtn"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(help, &QPushButton::clicked, dialog, [] { ShowHelpTopic(kHelpTopic); });
    SetWindowHelpKeyword(dialog, kHelpTopic);
    p.Buttons = new QHBoxLayout;
    p.Buttons->addStretch();
    p.Buttons->addWidget(close);
    p.Buttons->addWidget(help);
    return p;
}

// ---------------------------------------------------------------------------------------------------
// Dialog

TSaveDLG::TSaveDLG(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("SaveDLG"));
    setWindowTitle(QStringLiteral("TARNWICK Datenbank sichern"));

    m_panels = BuildBackupPanels(this, QStringLiteral("Datenbank"));
    m_segLabel = new QLabel(QStringLiteral("Segment-Grösse:"), m_panels.FilePanel);
    m_segBox = new QComboBox(m_panels.FilePanel);
    m_segBox->setObjectName(QStringLiteral("SegBox"));
    m_segBox->setEditable(true);
    m_segBox->addItems({QStringLiteral("720000"), QStringLiteral("1440000"), QStringLiteral("2880000")});
    m_segLabel->setBuddy(m_segBox);
    m_panels.FileLayout->addWidget(m_segLabel, 1, 2);
    m_panels.FileLayout->addWidget(m_segBox, 1, 3);

    auto *save = new QPushButton(QStringLiteral("Sichern"), this);
    save->setObjectName(QStringLiteral("SaveBtn"));
    auto *newName = new QPushButton(QStringLiteral("Neuer Dateiname"), this);
    newName->setObjectName(QStringLiteral("NewNameBtn"));
    m_panels.Buttons->insertWidget(0, save);
    m_panels.Buttons->insertWidget(1, newName);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panels.DBPanel);
    layout->addWidget(m_panels.FilePanel);
    layout->addLayout(m_panels.Buttons);

    connect(save, &QPushButton::clicked, this, &TSaveDLG::SaveClick);
    connect(newName, &QPushButton::clicked, this, &TSaveDLG::NewNameClick);
    connect(m_panels.DBSearch, &QPushButton::clicked, this, &TSaveDLG::DBSearchClick);
    connect(m_panels.FileSearch, &QPushButton::clicked, this, &TSaveDLG::FileSearchClick);
    connect(m_panels.Single, &QRadioButton::clicked, this, &TSaveDLG::ApplyArchiveSettings);
    connect(m_panels.Segmented, &QRadioButton::clicked, this, &TSaveDLG::ApplyArchiveSettings);
}

TSaveDLG::~TSaveDLG() = default;

void TSaveDLG::Prepare(const QString &database, const QString &baseFolder)
{
    m_database = database.left(200);
    m_baseFolder = AddBackslash(baseFolder);
    m_panels.Description->clear();
    m_panels.DBName->setText(m_database);
    m_ownCall = OwnCallSignOfLog(m_database);
    m_archiveName = m_baseFolder + QStringLiteral("DBSave/Save.ZIP");
    m_archiveName = MakeUniqueArchiveName();
    m_panels.FileName->setText(m_archiveName);
    m_segBox->setCurrentText(QStringLiteral("1440000"));
    m_panels.Single->setChecked(true);
    ApplyArchiveSettings();
    m_catalogueFile = m_baseFolder + QStringLiteral("DBSAVES.INI");
}

QString TSaveDLG::MakeUniqueArchiveName() const
{
    return UniqueArchiveName(m_ownCall, QFileInfo(m_archiveName).path());
}

void TSaveDLG::ApplyArchiveSettings()
{
    const bool segmented = m_panels.Segmented->isChecked();
    m_segLabel->setVisible(segmented);
    m_segBox->setVisible(segmented);
    // The single archive is a ZIP file: its extension says so.
    m_archiveName = ForceFileExt(m_panels.FileName->text().trimmed(),
                                 segmented ? QStringLiteral("001") : QStringLiteral("ZIP"));
    m_panels.FileName->setText(m_archiveName);
    bool isNumber = false;
    const qint64 size = m_segBox->currentText().trimmed().toLongLong(&isNumber);
    if (isNumber && size > 0)
        m_segmentSize = size;
}

void TSaveDLG::NewNameClick()
{
    m_archiveName = MakeUniqueArchiveName();
    m_panels.FileName->setText(m_archiveName);
    ApplyArchiveSettings();
}

void TSaveDLG::DBSearchClick()
{
    m_panels.DBName->setText(ChooseFileName(this, m_panels.DBName->text(), QString(), false));
}

void TSaveDLG::FileSearchClick()
{
    m_archiveName = ChooseFileName(this, m_archiveName, QString(), true);
    m_panels.FileName->setText(m_archiveName);
}

void TSaveDLG::SaveClick()
{
    ApplyArchiveSettings();
    if (QFileInfo::exists(m_archiveName)) {
        const TMsgBox::StandardButton answer =
            ShowMessageBox(this, {TMsgBox::Warning, QString(),
                                  FormatWithText(MaintenanceText(QStringLiteral("FILEEXIT")), m_archiveName),
                                  TMsgBox::Yes | TMsgBox::No | TMsgBox::Cancel, TMsgBox::Yes});
        if (answer == TMsgBox::Cancel)
            return;
        if (answer == TMsgBox::Yes)
            NewNameClick();
    }
    m_database = m_panels.DBName->text().trimmed();
    BackupDatabaseFile(
        m_database, m_archiveName, m_panels.Segmented->isChecked() ? m_segmentSize : 0,
        m_panels.Description->toPlainText(), m_catalogueFile,
        [this](int percent) { m_panels.Meter->setValue(percent); }, this);
}

void ShowBackupDialog(const QString &database, const QString &baseFolder)
{
    TSaveDLG dialog(ProgramValues().MainWindowHandle);
    dialog.Prepare(database, baseFolder);
    ExecModalDialog(dialog);
}

#include "core/maintenance/db_backup.h"

#include "core/base/base_definitions.h"
#include "core/db/db_archive.h"
#include "core/base/dialog_hooks.h"
#include "core/widgets/dialog_presenter.h"
#include "core/db/maintenance_texts.h"
#include "core/base/settings_file.h"
#include "core/base/program_values.h"
#include "core/base/short_strings.h"
#include "core/base/translate.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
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
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kHelpTopic = QStringLiteral("Database/Save Restore Tarnwick Database.htm");

QString OneLine(const QString &text, int length)
{
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    return line.left(length);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Catalogue

TBackupCatalogue::TBackupCatalogue(const QString &fileName) : m_ini(std::make_unique<TSpecialINI>(fileName))
{
}

TBackupCatalogue::~TBackupCatalogue() = default;

QList<TBackupRecord> TBackupCatalogue::Records() const
{
    QList<TBackupRecord> records;
    for (const QString &key : m_ini->ReadSections()) {
        TBackupRecord record;
        if (Find(key, &record))
            records.append(record);
    }
    std::sort(records.begin(), records.end(),
              [](const TBackupRecord &a, const TBackupRecord &b) { return a.CreateDate < b.CreateDate; });
    return records;
}

bool TBackupCatalogue::Find(const QString &createDate, TBackupRecord *record) const
{
    if (createDate.isEmpty() || !m_ini->SectionExists(createDate))
        return false;
    record->CreateDate = createDate;
    record->FileName = m_ini->ReadString(createDate, QStringLiteral("FileName"));
    record->DBName = m_ini->ReadString(createDate, QStringLiteral("DBName"));
    record->Description = m_ini->ReadString(createDate, QStringLiteral("Description"));
    record->Type = m_ini->ReadString(createDate, QStringLiteral("Type"));
    return true;
}

QString TBackupCatalogue::UniqueKey(const QDate &day) const
{
    const QString date = day.toString(QStringLiteral("yyyy/MM/dd"));
    if (!m_ini->SectionExists(date))
        return date;
    for (int n = 1; n <= 998; ++n) {
        const QString key = date + QStringLiteral(" / ") + QString::number(n);
        if (!m_ini->SectionExists(key))
            return key;
    }
    return QString();
}

void TBackupCatalogue::Add(const TBackupRecord &record)
{
    const QString key = record.CreateDate.left(20);
    // The paths are kept whole: a shortened one would name another file.
    m_ini->WriteString(key, QStringLiteral("FileName"), record.FileName);
    m_ini->WriteString(key, QStringLiteral("DBName"), record.DBName);
    m_ini->WriteString(key, QStringLiteral("Description"), OneLine(record.Description, 80));
    m_ini->WriteString(key, QStringLiteral("Type"), record.Type.left(10));
}

void TBackupCatalogue::Remove(const QString &createDate)
{
    m_ini->EraseSection(createDate);
}

// ---------------------------------------------------------------------------------------------------
// Helpers shared by the maintenance windows

QString DatabaseBackupName(const QString &database, bool cutAtFirstDot)
{
    const QFileInfo info(database);
    const QString stem = cutAtFirstDot ? info.baseName() : info.completeBaseName();
    return info.path() + u'/' + stem + QStringLiteral("_BAK.MDB");
}

bool DeleteOlderCopy(const QString &reason, const QString &copy, QWidget *parent)
{
    const QString question =
        reason + QStringLiteral("\r\n") +
        FormatWithText(TranslateText(QStringLiteral(
                           "Aber es existiert bereits eine Datenbank Kopie mit dem Namen : %s")),
                       copy) +
        QStringLiteral("\r\n") + TranslateText(QStringLiteral("Soll diese Kopie gelöscht werden ?"));
    if (!AskYesNo(question, parent))
        return false;
    if (QFile::remove(copy))
        return true;
    ShowErrorMessage(
        FormatWithText(TranslateText(QStringLiteral("Die Sicherheitskopie %s konnte nicht gelöscht werden")),
                       copy),
        parent);
    return false;
}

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
        if (description->toPlainText().size() > 80)
            description->setPlainText(description->toPlainText().left(80));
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
    const QString stem =
        (ProgramValues().CurrentCallSign + u'_').left(19) + CurrentDateTime().date().toString(QStringLiteral("yyyyMMdd"));
    const QString folder = AddBackslash(QFileInfo(m_archiveName).path());
    const QDir dir(folder);
    for (int n = 0;; ++n) {
        const QString name = (n == 0 ? stem : stem + u'_' + QString::number(n)).left(150);
        // Any extension counts: a split archive's volumes, too.
        if (dir.entryList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System).isEmpty())
            return folder + name;
    }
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
        const TMsgBox::StandardButton answer = ShowMessageBox(
            this, {TMsgBox::Warning, QString(),
                   FormatWithText(MaintenanceText(QStringLiteral("FILEEXIT")), m_archiveName),
                   TMsgBox::Yes | TMsgBox::No | TMsgBox::Cancel, TMsgBox::Yes});
        if (answer == TMsgBox::Cancel)
            return;
        if (answer == TMsgBox::Yes)
            NewNameClick();
    }
    m_database = m_panels.DBName->text().trimmed();
    if (!QFileInfo::exists(m_database)) {
        ShowMessageBox(this, {TMsgBox::Warning, QString(),
                              FormatWithText(MaintenanceText(QStringLiteral("SEGLHA5")), m_database),
                              TMsgBox::Ok, TMsgBox::Ok});
        return;
    }
    const bool segmented = m_panels.Segmented->isChecked();
    try {
        QDir().mkpath(QFileInfo(m_archiveName).absolutePath());
        WriteFileArchive(m_database, m_archiveName, segmented ? m_segmentSize : 0,
                         [this](int percent) { m_panels.Meter->setValue(percent); });
    } catch (const TArchiveError &error) {
        ShowErrorMessage(FormatWithText(MaintenanceText(QStringLiteral("COMRERR")), error.Message() + u' '),
                         this);
        return;
    }
    TBackupCatalogue catalogue(m_catalogueFile);
    TBackupRecord record;
    record.CreateDate = catalogue.UniqueKey(CurrentDateTime().date());
    record.FileName = m_archiveName;
    record.DBName = m_database;
    record.Description = m_panels.Description->toPlainText();
    record.Type = segmented ? BackupTypeSegmented : BackupTypeSingle;
    ShowInfoMessage(FormatWithText(MaintenanceText(QStringLiteral("COMPOK")), m_database.left(80)), this);
    try {
        if (!record.CreateDate.isEmpty())
            catalogue.Add(record);
    } catch (const std::exception &) {
    }
}

void ShowBackupDialog(const QString &database, const QString &baseFolder)
{
    TSaveDLG dialog(ProgramValues().MainWindowHandle);
    dialog.Prepare(database, baseFolder);
    ExecModalDialog(dialog);
}

#include "core/maintenance/db_backup.h"

#include "core/base/dialog_hooks.h"
#include "core/base/logging.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/translate.h"
#include "core/db/maintenance_texts.h"
#include "platform/jet/connection.h"
#include "platform/jet/journal_files.h"
#include "platform/profile/profile_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace {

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
    // The paths are kept whole: a shortened one would name another file. One write, so that the
    // record is in the file whole or not at all.
    m_ini->File().WriteEntries(key, {{QStringLiteral("FileName"), record.FileName.left(255)},
                                     {QStringLiteral("DBName"), record.DBName.left(255)},
                                     {QStringLiteral("Description"), OneLine(record.Description, 80)},
                                     {QStringLiteral("Type"), record.Type.left(10)}});
}

void TBackupCatalogue::Remove(const QString &createDate)
{
    m_ini->EraseSection(createDate);
}

// ---------------------------------------------------------------------------------------------------
// Helpers shared by the maintenance windows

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
    if (QFile::remove(copy)) {
        // its journal files would be played back into the next copy of that name
        for (const QString &journal : tnk::jet::journalFiles(copy))
            QFile::remove(journal);
        return true;
    }
    ShowErrorMessage(
        FormatWithText(TranslateText(QStringLiteral("Die Sicherheitskopie %s konnte nicht gelöscht werden")),
                       copy),
        parent);
    return false;
}

QString OwnCallSignOfLog(const QString &databaseFile)
{
    try {
        tnk::jet::Connection log;
        log.open(databaseFile, tnk::jet::OpenMode::ReadOnly);
        // The current own station is the first of the ids the log keeps in its version row.
        bool numeric = false;
        const qint32 current = log.scalar(QStringLiteral("select Info from Version where ID = 'DBIDS'"))
                                   .toString()
                                   .section(u',', 0, 0)
                                   .remove(u'"')
                                   .trimmed()
                                   .toInt(&numeric);
        QVariant call;
        if (numeric)
            call = log.scalar(QStringLiteral("select My_Call from MyQTH where My_QTHID = :ID"),
                              {{QStringLiteral("ID"), current}});
        if (call.isNull())
            call = log.scalar(QStringLiteral("select My_Call from MyQTH order by My_QTHID"));
        return call.toString().trimmed();
    } catch (const std::exception &e) {
        qCWarning(lcCoreMaintenance) << "own call sign of" << databaseFile << ":" << e.what();
        return QString();
    }
}

QString UniqueArchiveName(const QString &ownCall, const QString &folder)
{
    // Without an own call sign yet the name does not start with a bare "_".
    const QString call = ownCall.trimmed();
    const QString stem = ((call.isEmpty() ? QStringLiteral("TARNWICK") : call) + u'_').left(19) +
                         CurrentDateTime().date().toString(QStringLiteral("yyyyMMdd"));
    const QString path = AddBackslash(folder);
    const QDir dir(path);
    for (int n = 0;; ++n) {
        const QString name = (n == 0 ? stem : stem + u'_' + QString::number(n)).left(150);
        // Any extension counts: a split archive's volumes, too.
        if (dir.entryList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System).isEmpty())
            return path + name;
    }
}

bool BackupDatabaseFile(const QString &database, const QString &archive, qint64 segmentSize,
                        const QString &description, const QString &catalogueFile,
                        const TArchiveProgress &progress, QWidget *parent)
{
    if (!QFileInfo::exists(database)) {
        ShowMessageBox(parent, {TMsgBox::Warning, QString(),
                                FormatWithText(MaintenanceText(QStringLiteral("SEGLHA5")), database),
                                TMsgBox::Ok, TMsgBox::Ok});
        return false;
    }
    RemoveBackupLeftovers(QFileInfo(archive).absolutePath());
    try {
        QDir().mkpath(QFileInfo(archive).absolutePath());
        WriteFileArchive(database, archive, segmentSize, progress);
    } catch (const TArchiveError &error) {
        ShowErrorMessage(FormatWithText(MaintenanceText(QStringLiteral("COMRERR")), error.Message() + u' '),
                         parent);
        return false;
    }
    TBackupCatalogue catalogue(catalogueFile);
    TBackupRecord record;
    record.CreateDate = catalogue.UniqueKey(CurrentDateTime().date());
    record.FileName = archive;
    record.DBName = database;
    record.Description = description;
    record.Type = segmentSize > 0 ? BackupTypeSegmented : BackupTypeSingle;
    // Success is told only once the restore can find the backup again.
    try {
        if (record.CreateDate.isEmpty())
            throw std::runtime_error("every key of the day is taken");
        catalogue.Add(record);
    } catch (const tnk::profile::WriteError &error) {
        qCWarning(lcCoreMaintenance) << "backup not catalogued:" << archive << error.what();
        ShowErrorMessage(FormatWithText(MaintenanceText(QStringLiteral("COMRERR")),
                                        QString::fromStdString(error.what()) + QStringLiteral(": ") +
                                            error.Reason() + u' '),
                         parent);
        return false;
    } catch (const std::exception &error) {
        qCWarning(lcCoreMaintenance) << "backup not catalogued:" << archive << error.what();
        ShowErrorMessage(FormatWithText(MaintenanceText(QStringLiteral("COMRERR")),
                                        catalogueFile + QStringLiteral(": ") +
                                            QString::fromStdString(error.what()) + u' '),
                         parent);
        return false;
    }
    ShowInfoMessage(FormatWithText(MaintenanceText(QStringLiteral("COMPOK")), database.left(80)), parent);
    return true;
}

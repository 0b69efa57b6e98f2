/*
 * Writes QSOs of the log database into a log file of DOS version 3 and, where the folder has none
 * yet, the special-country file that goes with it. RunV3DosExport settles the file name and, for
 * selected lines, has FillDosExportSelection put their numbers into GrpTemp.
 * TExporttoDos::ExportLog then turns each row of the query into one fixed-layout record. GrpTemp
 * links these steps: for a selection it must be filled before ExportLog runs and stay unchanged
 * until it returns, because both of its queries join with it.
 */
#include "convert/dos_export.h"

#include "convert/export_job.h"
#include "convert/logging.h"
#include "convert/v3_files.h"
#include "convert/v3_log_file.h"
#include "core/base/dialog_hooks.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "platform/files/whole_file.h"
#include "platform/jet/jet_types.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

TExporttoDos::TExporttoDos(TZDQ_ADOConnection &log) : m_log(log) {}

namespace {

QString NotWrittenText(const QString &fileName, const QString &cause)
{
    return TranslateText(QStringLiteral("Could not create DOS Version Logfile :")) + fileName +
           (cause.isEmpty() ? QString() : QStringLiteral("\n\n") + cause);
}

// The DOS version keeps zones, prefix, continent and region of a log's calls in TARNSPEZ.DXD beside
// the log, and its import asks for that file there: it is written with the exported calls' values
// from their worked QTHs. One the folder holds already belongs to a DOS log and stays as it is.
void WriteSpecialCountryFile(TZDQ_ADOConnection &log, const QString &logFile, const QSet<QString> &calls,
                             bool selectedOnly)
{
    const QDir folder = QFileInfo(logFile).absoluteDir();
    // The DXd decides whether the folder already has the file, and it is copied last further down.
    // When the DXi copy fails no DXd appears, so the next export tries again.
    const QString target = folder.filePath(QStringLiteral("TARNSPEZ.DXD"));
    if (QFileInfo::exists(WithExtension(target, QStringLiteral("DXd"))))
        return;
    QString sql =
        QStringLiteral("select L_Call, P_REGION, P_DXCC, P_WAZ, P_ITU, P_WPX, P_CONTINENT From QSO");
    if (selectedOnly)
        sql += QStringLiteral(", GrpTemp where L_QSONR = GQSONR");
    std::vector<TSpezRecord> records;
    QSet<QString> written;
    tnk::jet::Query query = log.OpenQuery(sql);
    while (query.next()) {
        // Calls are compared in the form ExportLog collected them: trimmed and in upper case. A
        // call worked several times gives one record, from the first row the query delivers.
        const QString call = query.value(0).toString().trimmed().toUpper();
        if (call.isEmpty() || !calls.contains(call) || written.contains(call))
            continue;
        written.insert(call);
        TSpezRecord record;
        record.Set(call, query.value(1).toString().trimmed(), query.value(2).toString().trimmed(),
                   query.value(3).toInt(), query.value(4).toInt(), query.value(5).toString().trimmed(),
                   query.value(6).toString().trimmed());
        records.push_back(record);
    }
    // Built aside, then each file replaces its name whole.
    QTemporaryDir work(folder.filePath(QStringLiteral("TARNSPEZ-XXXXXX")));
    // Only the two copies are handed this text, so it stays empty when the temporary folder or the
    // new file could not be made. The steps below run left to right and stop at the first that
    // fails.
    QString error;
    const QString built = work.filePath(QStringLiteral("TARNSPEZ.DXD"));
    if (!work.isValid() || !SpezCntryInfo::Create(built, records) ||
        !tnk::files::CopyFileWhole(WithExtension(built, QStringLiteral("DXi")),
                                   folder.filePath(QStringLiteral("TARNSPEZ.DXi")), &error) ||
        !tnk::files::CopyFileWhole(WithExtension(built, QStringLiteral("DXd")), target, &error))
        qCWarning(lcConvert) << "special-country file not written:" << target << error;
}

} // namespace

// Gives true once the log file is committed, even when the special-country file could not be
// written. Failures of the writer are shown here, so a caller need not repeat them; on those paths
// Written() is 0.
bool TExporttoDos::ExportLog(const QString &fileName, bool selectedOnly)
{
    m_written = m_skipped = m_fieldsChanged = 0;
    TV3LogFileWriter file(fileName);
    if (!file.Open()) {
        qCWarning(lcConvert) << "version-3 log not created:" << fileName << file.ErrorString();
        ShowErrorMessage(NotWrittenText(fileName, file.ErrorString()));
        return false;
    }
    // The loop fetches these by position, from 0 for L_Call to 14 for L_Note; a column put in
    // between shifts the numbers below.
    QString sql = QStringLiteral("select L_Call,C_Call,L_DATE,L_TIME,L_DURATION,L_OPERATOR,\n"
                                 "L_RSTS,L_RSTR,[Band],Mode,L_QSL_RECEIVED,L_QSL_SEND,\n"
                                 "P_QTH,P_QTHLOCATOR,L_Note From QSO");
    if (selectedOnly)
        sql += QStringLiteral("\n, GrpTemp where L_QSONR = GQSONR");
    tnk::jet::Query query = m_log.OpenQuery(sql);
    TV3LogRecord record;
    QSet<QString> calls;
    bool written = true;
    while (written && query.next()) {
        const QDate date = tnk::jet::jetDateToDate(query.value(2).toDouble());
        // The date word holds the years 1928 to 2027 only; any other QSO would be read back in another
        // century.
        if (date.year() < FirstDosYear || date.year() > LastDosYear) {
            ++m_skipped;
            continue;
        }
        record.Clear();
        // The DOS version reads code page 850: a field with other characters is counted for the operator.
        const auto text = [&record, this](int offset, int length, const QString &value) {
            if (!record.SetText(offset, length, value))
                ++m_fieldsChanged;
        };
        // The next field starts one byte more than the length behind a text field: 0 + 13 + 1 = 14
        // and 22 + 25 + 1 = 48. A changed length needs the offsets behind it checked.
        text(0, 13, query.value(0).toString());
        // Entered after the year test: a call whose QSOs were all skipped gets no special-country
        // record.
        calls.insert(query.value(0).toString().trimmed().toUpper());
        record.SetWord(14, DosDateWord(date));
        record.SetWord(16, DosTimeWord(tnk::jet::jetDateToTime(query.value(3).toDouble())));
        record.SetWord(18, DosTimeWord(tnk::jet::jetDateToTime(query.value(4).toDouble())));
        record.SetWord(20, 0);
        // Operator and QTH share one field with a slash between them, which stays even when both
        // are empty.
        text(22, 25, query.value(5).toString().trimmed() + u'/' + query.value(12).toString().trimmed());
        text(48, 7, query.value(6).toString());
        text(56, 7, query.value(7).toString());
        text(64, 5, query.value(8).toString());
        text(70, 5, query.value(9).toString());
        // Sent comes before received here, the reverse of the query's columns 10 and 11. A null
        // counts as 0 and gives 'N'.
        record.Bytes[76] = query.value(11).toInt() >= 1 ? 'Y' : 'N';
        record.Bytes[77] = query.value(10).toInt() >= 1 ? 'Y' : 'N';
        text(78, 6, query.value(13).toString());
        text(89, 38, query.value(14).toString().trimmed());
        written = file.Add(record);
        if (written)
            ++m_written;
    }
    // Nothing of a file that could not be written whole takes the name: the old file stays.
    if (!written || !file.Commit()) {
        qCWarning(lcConvert) << "version-3 log not written:" << fileName << file.ErrorString();
        ShowErrorMessage(NotWrittenText(fileName, file.ErrorString()));
        m_written = 0;
        return false;
    }
    try {
        // Runs after Commit, so trouble here cannot cost the finished log. The selection is joined
        // a second time, which is why GrpTemp must still hold it.
        WriteSpecialCountryFile(m_log, fileName, calls, selectedOnly);
    } catch (const std::exception &error) {
        // The log is written: only the zones and regions of its calls stay behind.
        qCWarning(lcConvert) << "special-country file not written:" << error.what();
    }
    QString text = TranslateText(QStringLiteral(
        "You need to build the Index befor you can use the created Dos \r\nversion file. \r\n\r\nOpen the "
        "TARNWICK for DOS and select 3) Create Index and \r\nthen Creat the Index."));
    if (m_skipped > 0)
        text += QStringLiteral("\r\n\r\n") +
                FormatPattern(
                    TranslateText(QStringLiteral(
                        "%s QSOs were not exported: the DOS version holds the years 1928 to 2027 only.")),
                    {QString::number(m_skipped)});
    if (m_fieldsChanged > 0)
        text += QStringLiteral("\r\n\r\n") +
                FormatPattern(TranslateText(QStringLiteral(
                                  "%d Felder enthielten Zeichen, die die DOS-Version nicht fassen kann; sie "
                                  "wurden als \"?\" geschrieben.")),
                              {QString::number(m_fieldsChanged)});
    ShowInfoMessage(text);
    return true;
}

bool FillDosExportSelection(TZDQ_ADOConnection &log, const std::vector<qint32> &qsoNumbers)
{
    tnk::jet::Connection &jet = log.Jet();
    // Within a transaction of the caller the rows join that one, and its end stays the caller's
    // decision; only a transaction begun here is committed or rolled back here.
    const bool own = !jet.inTransaction();
    try {
        if (own)
            jet.beginTransaction();
        // Numbers left from an earlier export would otherwise be joined in as well. An empty list
        // leaves the table empty.
        log.Execute(QStringLiteral("delete from GrpTemp"));
        for (const qint32 nr : qsoNumbers)
            log.Execute(QStringLiteral("insert into GrpTemp (GQSONR) values (:nr)"), {{"nr", nr}});
        if (own)
            jet.commit();
        return true;
    } catch (const std::exception &error) {
        qCWarning(lcConvert) << "selection for the DOS export not stored:" << error.what();
        // A failed commit may already have ended the transaction, hence the second test. The
        // rollback comes before the message so that nothing is held open while it is shown.
        if (own && jet.inTransaction())
            jet.rollback();
        ShowErrorMessage(QString::fromUtf8(error.what()));
        return false;
    }
}

bool RunV3DosExport(TExportJob &component, TZDQ_ADOConnection &log)
{
    const bool selectedOnly = component.HasOption(TExportOption::SelectedRowsOnly);
    std::vector<qint32> chosen;
    if (selectedOnly) {
        // The rows come from the log: the chosen lines reach it as their QSO numbers.
        chosen = component.SelectedQSONumbers();
        if (chosen.empty()) {
            ShowInfoMessage(TranslateText(QStringLiteral(
                                "No lines are selected in the list. Select the QSOs to export, or export "
                                "without \"Selected Lines only\".")),
                            component.OwnerWindow);
            return false;
        }
    }
    // A name preset in the component is tried first; the dialog opens only when there is none or
    // the last one was refused.
    QString file = component.ExportFile.trimmed();
    while (true) {
        if (file.isEmpty())
            file = ChooseFileName(
                component.OwnerWindow, QString(),
                TranslateText(QStringLiteral("DOS Version of TARNWICK")) + QStringLiteral(" (*.dat)"), true,
                TranslateText(QStringLiteral("DOS Version of TARNWICK")), QString(), QStringLiteral("dat"));
        if (file.isEmpty())
            return false;
        // completeBaseName runs to the last dot: FIELDDAY.dat counts 8 and passes, FIELDDAY1.dat
        // counts 9 and is refused.
        const QFileInfo info(file);
        // The DOS program knows names of eight characters.
        if (info.completeBaseName().size() <= 8)
            break;
        ShowErrorMessage(
            FormatPattern(TranslateText(QStringLiteral(
                              "Der Dateiname %s ist zu lang ! Er darf nur 8 Charakter lang sein. Bitte "
                              "geben Sie der Datei einen entsprechenden Namen")),
                          {info.fileName()}),
            component.OwnerWindow);
        file.clear();
    }
    // LOG.txt becomes LOG.dat, a name the user has not yet been asked about, hence the question
    // before replacing it. A suffix of dat in upper or lower case is kept.
    if (QFileInfo(file).suffix().compare(QLatin1String("dat"), Qt::CaseInsensitive) != 0) {
        file = QFileInfo(file).path() + u'/' + QFileInfo(file).completeBaseName() + QStringLiteral(".dat");
        if (!MayReplaceExportFile(file, component.OwnerWindow))
            return false;
    }
    // Done last, so a cancelled dialog leaves GrpTemp as it was.
    if (selectedOnly && !FillDosExportSelection(log, chosen))
        return false;
    TExporttoDos exporter(log);
    const bool ok = exporter.ExportLog(file, selectedOnly);
    if (ok)
        component.WrittenFile = file;
    return ok;
}

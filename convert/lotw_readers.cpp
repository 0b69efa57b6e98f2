/*
 * Reads LoTW reports and upload work files into the log and installs the LoTW functions the rest
 * of the program calls. RunReader builds a TLOTWImport, whose Convert drives a tag scanner:
 * CodeOfTag turns tag names into codes, Take puts the values into the shared record of Fields(),
 * and EndRecord passes the finished record to the matcher, either as a confirmation or as an
 * upload mark. Error lines and the cancel flag live in the one object GetConvUtil returns, so runs
 * share them and must not overlap. RegisterLotwConversion has to run before the seam's functions
 * are used.
 */
#include "convert/lotw_readers.h"

#include "convert/adif_writer.h"
#include "convert/confirmation_match.h"
#include "convert/conv_util.h"
#include "convert/export_dataset.h"
#include "convert/logging.h"
#include "core/base/program_values.h"
#include "core/base/text_fields.h"
#include "core/db/adif_enumerations.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "qsl/lotw_helper.h"

#include <QScopeGuard>

namespace {

// The tags a report or work file brings, by what they fill.
enum LotwCode : ConvFieldCode {
    // Take passes cContinent, cDxcc, cQslMsg and cWae on to StoreField as they are, so at least
    // these numbers have to be the ones StoreField knows. None may equal ConvCode::Unknown, which
    // ReadRecords skips.
    cBand = 9,
    cCall = 10,
    cSubRegion = 11,
    cContinent = 13,
    cCqZone = 15,
    cDxcc = 16,
    cFreq = 17,
    cLocator = 18,
    cItu = 19,
    cMode = 20,
    cName = 21,
    cWpx = 24,
    cPropMode = 25,
    cQslMsg = 26,
    cQslDate = 27,
    cQslRcvd = 29,
    cQslSent = 30,
    cQsoDate = 32,
    cRegion = 40,
    cTimeOn = 44,
    cIota = 47,
    cWae = 57,
    cQsoNr = 70,
    cOwnCall = 82,
    cSubmode = 105,
};

// Upper-cases the name before the lookup, so call and CALL both give cCall. With sendStatus only
// L_QSONR has a code and ReadRecords skips every other tag; without it L_QSONR itself is unknown.
ConvFieldCode CodeOfTag(const QString &name, bool sendStatus)
{
    // Several names share a code: when a record brings two of them, such as QSLR and
    // L_QSL_RECEIVED, the later one overwrites the earlier in Take.
    static const QHash<QString, ConvFieldCode> codes = {
        {"BAND", cBand},
        {"CALL", cCall},
        {"L_CALL", cCall},
        {"CNTY", cSubRegion},
        {"P_SUB_REGION", cSubRegion},
        {"SUB_REGION", cSubRegion},
        {"CONT", cContinent},
        {"CONTINENT", cContinent},
        {"CQZ", cCqZone},
        {"P_WAZ", cCqZone},
        {"WAZ", cCqZone},
        {"P_DXCC", cDxcc},
        {"DXCC", cDxcc},
        {"FREQ", cFreq},
        {"L_QRG", cFreq},
        {"QRG", cFreq},
        {"GRIDSQUARE", cLocator},
        {"P_QTHLOCATOR", cLocator},
        {"QTHLOCATOR", cLocator},
        {"ITUZ", cItu},
        {"P_ITU", cItu},
        {"ITU", cItu},
        {"MODE", cMode},
        {"SUBMODE", cSubmode},
        {"NAME", cName},
        {"PFX", cWpx},
        {"P_WPX", cWpx},
        {"WPX", cWpx},
        {"PROP_MODE", cPropMode},
        {"QSLMSG", cQslMsg},
        {"QSLRDATE", cQslDate},
        {"QSL_RECEIVED_DATE", cQslDate},
        {"L_QSL_RECEIVED_DATE", cQslDate},
        {"QSL_RCVD", cQslRcvd},
        {"QSLR", cQslRcvd},
        {"L_QSL_RECEIVED", cQslRcvd},
        {"QSL_SENT", cQslSent},
        {"QSLS", cQslSent},
        {"L_QSL_SEND", cQslSent},
        {"QSO_DATE", cQsoDate},
        {"L_DATE", cQsoDate},
        {"STATE", cRegion},
        {"P_REGION", cRegion},
        {"REGION", cRegion},
        {"VE_PROV", cRegion},
        {"TIME_ON", cTimeOn},
        {"L_TIME", cTimeOn},
        {"START_TIME", cTimeOn},
        {"IOTA", cIota},
        {"P_IOTA", cIota},
        {"P_WAE", cWae},
        {"WAE", cWae},
        {"APP_LOTW_OWNCALL", cOwnCall},
        {"STATION_CALLSIGN", cOwnCall},
    };
    const QString upper = name.toUpper();
    if (sendStatus)
        return upper == QLatin1String("L_QSONR") ? ConvFieldCode(cQsoNr) : ConvCode::Unknown;
    return codes.value(upper, ConvCode::Unknown);
}

} // namespace

TLOTWImport::TLOTWImport(TZDQ_ADOConnection &log, const TConvertSeam::TLotwReaderHooks &hooks,
                         bool sendStatus)
    : m_log(log), m_hooks(hooks), m_sendStatus(sendStatus)
{
    ConfirmationKind = 1;
    // In a send status run only the QSO number is read, so no IOTA value will need checking.
    if (!sendStatus)
        ReadIotaReferences();
}

void TLOTWImport::ReadIotaReferences()
{
    // The statistics database's list, or the log's link to it; without either no IOTA value is kept.
    TZDQ_ADOConnection *stat = DBForm().MyStatDB;
    TZDQ_ADOConnection &source = stat && stat->Connected() ? *stat : m_log;
    try {
        tnk::jet::Query query = source.OpenQuery(QStringLiteral("select Iota from Inf_IOTA"));
        while (query.next())
            m_iotaReferences.insert(query.value(0).toString().trimmed().toUpper());
    } catch (const std::exception &error) {
        qCWarning(lcConvert) << "no IOTA references: the report's IOTA values are not kept:" << error.what();
    }
}

// False when the file cannot be opened, when SkipHeader fails or when the run is cancelled; errors
// while reading records are thrown on for RunReader to report.
bool TLOTWImport::Convert()
{
    TTNKConvUtil &util = GetConvUtil();
    util.AttachConverter(this);
    util.Cancel = false;
    TTagScanner scanner;
    scanner.CodeOf = [this](const QString &name) { return CodeOfTag(name, m_sendStatus); };
    try {
        scanner.OpenFile(InputFile);
    } catch (const std::exception &e) {
        util.ErrorLines << QString::fromUtf8(e.what());
        return false;
    }
    if (!scanner.SkipHeader())
        return false;
    TConfirmationMatcher matcher(util, m_log, 1);
    matcher.NotifyEachQSO = false;
    // Points at a local of this call, so it is reset on both ways out below, before the matcher
    // goes.
    m_matcher = &matcher;
    // Whatever ends the run, the windows hear once of the QSOs it changed.
    const auto announce = qScopeGuard([&matcher] {
        // The guard is declared after the matcher and so runs before it is destroyed, which keeps
        // ChangedQSOs readable here.
        if (matcher.ChangedQSOs > 0)
            emit DatabaseNotifier().QSOsChanged(QSOsChangedTogether, 0);
    });
    RecordCount = 0;
    Fields().Clear();
    bool inRecord = false;
    TTagScanner::Tag tag;
    // One transaction for the file: a commit for each record would make a long report crawl.
    util.BeginRun();
    try {
        ReadRecords(scanner, tag, inRecord);
    } catch (...) {
        m_matcher = nullptr;
        util.AbortRun();
        throw;
    }
    util.FinishRun();
    m_matcher = nullptr;
    // Stopped by the operator: what was done stays, the file is not finished.
    return !util.Cancel;
}

// Looks at Cancel before each tag, so a stop requested in EndRecord ends the loop before the next
// record begins. A last record without an end mark is not handed to EndRecord.
void TLOTWImport::ReadRecords(TTagScanner &scanner, TTagScanner::Tag &tag, bool &inRecord)
{
    TTNKConvUtil &util = GetConvUtil();
    for (bool more = true; more && !util.Cancel;) {
        switch (scanner.Next(tag)) {
        case TTagScanner::EndOfFile:
            more = false;
            break;
        case TTagScanner::EndOfRecord:
            // Two end marks in a row, or a record of only unknown or empty tags, change nothing
            // and are not counted.
            if (inRecord)
                EndRecord();
            inRecord = false;
            break;
        case TTagScanner::EndOfHeader:
            break;
        case TTagScanner::Field:
            // An empty tag is passed over, so it cannot wipe a value set earlier in the record.
            if (tag.Lines.isEmpty() || tag.Code == ConvCode::Unknown)
                break;
            inRecord = true;
            Take(tag.Code, tag.Lines.join(QStringLiteral("\r\n")));
            break;
        }
    }
}

void TLOTWImport::Take(int code, const QString &value)
{
    TConvRecord &rec = Fields().Rec;
    double time = 0;
    switch (code) {
    case cBand:
        rec.BandID = m_hooks.BandID ? m_hooks.BandID(value) : -1;
        break;
    case cMode:
        // Mode and submode are kept aside, because EndRecord needs both to find the log's mode.
        m_mode = value;
        break;
    case cSubmode:
        m_submode = value;
        break;
    case cCall:
        TConvRecord::Set(rec.Call, value.trimmed().toUpper(), 15);
        break;
    case cContinent:
    case cDxcc:
    case cQslMsg:
    case cWae:
        // Read as every ADIF import reads them: a continent the list knows, the entity's prefix, a
        // note line.
        StoreField(ConvFieldCode(code), {value});
        break;
    case cIota: {
        const QString reference = FormatIOTARef(value.trimmed().toUpper());
        if (m_iotaReferences.contains(reference))
            TConvRecord::Set(rec.IOTA, reference, 10);
        break;
    }
    case cQslSent:
        rec.QSLSent = value.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive);
        break;
    case cSubRegion:
        TConvRecord::Set(rec.SubRegion, value, 30);
        break;
    case cCqZone:
        rec.WAZ = StrToIntLoose(value);
        break;
    case cItu:
        rec.ITU = StrToIntLoose(value);
        break;
    case cFreq:
        rec.QRG = qint32(AdifFrequencyKHz(value));
        break;
    case cLocator:
        TConvRecord::Set(rec.Locator, value, 6);
        break;
    case cName:
        TConvRecord::Set(rec.OpName, value, 30);
        break;
    case cWpx:
        TConvRecord::Set(rec.WPX, value, 6);
        break;
    case cPropMode:
        TConvRecord::Set(rec.SatMode, value, 20);
        break;
    case cRegion:
        TConvRecord::Set(rec.Region, value, 30);
        break;
    case cQslDate:
        rec.LotwReceivedDate = ParseDate(value, false);
        break;
    case cQslRcvd:
        // Only the first character counts: 1, Y, y and Yes set the flag, N clears it.
        rec.QSLReceived =
            value.startsWith(QLatin1Char('1')) || value.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive);
        break;
    case cQsoDate:
        rec.QSODate = ParseDate(value, false);
        break;
    case cTimeOn:
        // A time that cannot be parsed leaves StartTime as it was.
        if (ParseTime(value.trimmed(), time))
            rec.StartTime = time;
        break;
    case cOwnCall:
        TConvRecord::Set(rec.OwnCall, value.trimmed().toUpper(), 20);
        break;
    case cQsoNr:
        // In a send status run this is the one field that gets filled, so MarkUploaded has nothing
        // else of the record to go by.
        rec.QSONr = StrToIntLoose(value);
        break;
    default:
        break;
    }
}

void TLOTWImport::EndRecord()
{
    TTNKConvUtil &util = GetConvUtil();
    // the submode may come before or after the mode
    if (!m_mode.isEmpty() || !m_submode.isEmpty()) {
        const QString mode = LogModeOfAdif(m_mode, m_submode);
        Fields().Rec.ModeID = m_hooks.ModeID ? m_hooks.ModeID(mode) : -1;
    }
    // Cleared for the next record, which would otherwise inherit the mode when it brings none of
    // its own.
    m_mode.clear();
    m_submode.clear();
    // The hook gets the number of records finished before this one, so 0 for the first. When it
    // returns false the current record is still applied, and only then is the run stopped.
    const bool go = !m_hooks.SetRecordCount || m_hooks.SetRecordCount(RecordCount);
    if (m_sendStatus) {
        m_matcher->MarkUploaded();
        Fields().Clear();
    } else {
        m_matcher->ApplyConfirmation();
    }
    ++RecordCount;
    util.Cancel = util.Cancel || !go;
}

namespace {

// Runs one import and turns its errors into lines of messages. ErrorLines is emptied before, so
// that messages gets only this run's lines, and again after, together with Cancel, so that the
// next user of the shared object does not start with them.
bool RunReader(TZDQ_ADOConnection &log, const QString &file, const TConvertSeam::TLotwReaderHooks &hooks,
               QStringList &messages, bool sendStatus)
{
    TTNKConvUtil &util = GetConvUtil();
    util.ErrorLines.clear();
    bool ok = false;
    try {
        TLOTWImport reader(log, hooks, sendStatus);
        reader.InputFile = file;
        ok = reader.Convert();
    } catch (const std::exception &e) {
        util.ErrorLines << QString::fromUtf8(e.what());
    }
    messages << util.ErrorLines;
    util.ErrorLines.clear();
    util.Cancel = false;
    return ok;
}

} // namespace

// Only installs functions: MainConnection, LogDBState and the helper are looked up at each call
// and not held, so this may run before a helper exists.
void RegisterLotwConversion()
{
    // The readers store into the program's log.
    ConvUtilTarget().Log = []() -> TZDQ_ADOConnection & { return MainConnection(); };
    ConvUtilTarget().State = []() -> TLogDBState & { return LogDBState(); };
    TConvertSeam &seam = ConvertSeam();
    seam.ExportLotwFile = [](TZDQ_ADOConnection &log, const QString &sql, const QVariantMap &params,
                             const QString &station, const QString &file, int &written) {
        written = 0;
        try {
            tnk::jet::Params bound;
            for (auto it = params.begin(); it != params.end(); ++it)
                bound.bind(it.key(), it.value());
            tnk::dataset::TDataSet ds;
            ds.SetConnection(&log.Jet());
            ds.SetSQL(sql, bound);
            ds.Open();
            TExportTable table(&ds);
            table.SetOptions({});
            table.ExportType = TExportType::xADIF;
            table.ViewOnly = false;
            table.LOTWMode = true;
            table.LOTWStation = station;
            table.ProgramVersion = ProgramValues().ProgramVersion;
            table.ExportFile = file;
            const bool ok = table.Execute();
            // Taken even when Execute returned false, so written can be above 0 for a failed
            // export.
            written = table.LOTWRecordCount;
            return ok;
        } catch (const std::exception &e) {
            qCWarning(lcConvert) << "LoTW export:" << e.what();
            return false;
        }
    };
    seam.ImportLotwReport = [](TZDQ_ADOConnection &log, const QString &file,
                               const TConvertSeam::TLotwReaderHooks &hooks, QStringList &messages) {
        return RunReader(log, file, hooks, messages, false);
    };
    seam.UpdateLotwSendStatus = [](TZDQ_ADOConnection &log, const QString &file,
                                   const TConvertSeam::TLotwReaderHooks &hooks, QStringList &messages) {
        return RunReader(log, file, hooks, messages, true);
    };
    TAdifLotwHooks &hooks = AdifLotwHooks();
    // Without a helper the value comes back unchanged; in the hooks below progress is then dropped
    // and no cancel is seen.
    hooks.MapToLOTW = [](const QString &tag, const QString &value) {
        return LOTWHelperExists() ? GetLOTWHelper().MapToLOTW(tag, value) : value;
    };
    hooks.Cancel = [] {
        if (LOTWHelperExists())
            GetLOTWHelper().Cancel();
    };
    hooks.SetRecordCount = [](int count) {
        if (LOTWHelperExists())
            GetLOTWHelper().SetRecordCount(count);
    };
    ExportEnvironment().LotwCancelRequested = [] { return LOTWHelperExists() && GetLOTWHelper().Cancelled; };
}

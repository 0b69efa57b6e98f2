#include "convert/lotw_readers.h"

#include "convert/adif_writer.h"
#include "convert/confirmation_match.h"
#include "convert/conv_util.h"
#include "convert/export_dataset.h"
#include "convert/logging.h"
#include "core/base/text_fields.h"
#include "core/db/ado_connection.h"
#include "qsl/lotw_helper.h"

namespace {

// The tags a report or work file brings, by what they fill.
enum LotwCode : ConvFieldCode {
    cBand = 9,
    cCall = 10,
    cSubRegion = 11,
    cCqZone = 15,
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
    cQsoDate = 32,
    cRegion = 40,
    cTimeOn = 44,
    cQsoNr = 70,
    cOwnCall = 82,
};

ConvFieldCode CodeOfTag(const QString &name, bool sendStatus)
{
    static const QHash<QString, ConvFieldCode> codes = {
        {"BAND", cBand},
        {"CALL", cCall},
        {"L_CALL", cCall},
        {"CNTY", cSubRegion},
        {"SUB_REGION", cSubRegion},
        {"CQZ", cCqZone},
        {"WAZ", cCqZone},
        {"FREQ", cFreq},
        {"GRIDSQUARE", cLocator},
        {"ITUZ", cItu},
        {"ITU", cItu},
        {"MODE", cMode},
        {"NAME", cName},
        {"PFX", cWpx},
        {"PROP_MODE", cPropMode},
        {"QSLMSG", cQslMsg},
        {"QSLRDATE", cQslDate},
        {"QSL_RECEIVED_DATE", cQslDate},
        {"QSL_RCVD", cQslRcvd},
        {"QSLR", cQslRcvd},
        {"QSO_DATE", cQsoDate},
        {"L_DATE", cQsoDate},
        {"STATE", cRegion},
        {"VE_PROV", cRegion},
        {"TIME_ON", cTimeOn},
        {"L_TIME", cTimeOn},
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
}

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
    m_matcher = &matcher;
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

void TLOTWImport::ReadRecords(TTagScanner &scanner, TTagScanner::Tag &tag, bool &inRecord)
{
    TTNKConvUtil &util = GetConvUtil();
    for (bool more = true; more && !util.Cancel;) {
        switch (scanner.Next(tag)) {
        case TTagScanner::EndOfFile:
            more = false;
            break;
        case TTagScanner::EndOfRecord:
            if (inRecord)
                EndRecord();
            inRecord = false;
            break;
        case TTagScanner::EndOfHeader:
            break;
        case TTagScanner::Field:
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
        rec.ModeID = m_hooks.ModeID ? m_hooks.ModeID(value) : -1;
        break;
    case cCall:
        TConvRecord::Set(rec.Call, value.trimmed().toUpper(), 15);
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
        rec.QSLReceived =
            value.startsWith(QLatin1Char('1')) || value.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive);
        break;
    case cQsoDate:
        rec.QSODate = ParseDate(value, false);
        break;
    case cTimeOn:
        if (ParseTime(value.trimmed(), time))
            rec.StartTime = time;
        break;
    case cOwnCall:
        TConvRecord::Set(rec.OwnCall, value.trimmed().toUpper(), 20);
        break;
    case cQsoNr:
        rec.QSONr = StrToIntLoose(value);
        break;
    default:
        break;
    }
}

void TLOTWImport::EndRecord()
{
    TTNKConvUtil &util = GetConvUtil();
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

void RegisterLotwConversion()
{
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
            table.ExportFile = file;
            const bool ok = table.Execute();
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

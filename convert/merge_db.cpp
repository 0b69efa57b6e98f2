/*
 * Merges another log database into the open one by matching rows through their names, because the
 * ids of the two databases differ. OpenSource has to succeed first: it fills Selection and the
 * lookup tables from source id to name, which Import and LogDisplaySQL then read. Selection
 * becomes SQL text with bound parameters, and one builder of conditions serves the two display
 * queries and the import. Import first adds what the log lacks, then feeds each joined source row
 * through a TConvData attached to the shared conversion service, which stores it. Errors arrive as
 * exceptions and are shown to the operator here, so callers only see true or false.
 */
#include "convert/merge_db.h"

#include "convert/conv_data.h"
#include "convert/conv_util.h"
#include "convert/logging.h"
#include "core/base/dialog_hooks.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/log_schema.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "platform/jet/jet_types.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using tnk::jet::Params;

namespace {

// Binds the id of each checked item and returns the matching placeholders, joined by commas. The
// counter belongs to the caller and runs on over several lists, so that no name is bound twice in
// one statement: two checked bands give :id0,:id1 and a checked mode after them gives :id2. With
// nothing checked the result is empty, and the caller then has to leave out the whole condition,
// since it has no ids to list.
QString Placeholders(const QString &prefix, const std::vector<TMergeItem> &items, Params &params, int &count)
{
    QStringList names;
    for (const TMergeItem &item : items) {
        if (!item.Checked)
            continue;
        const QString name = QStringLiteral("%1%2").arg(prefix).arg(count++);
        params.bind(name, item.Id);
        names << u':' + name;
    }
    return names.join(u',');
}

// Reads the number as it is stored, with null as 0.0. Every floating-point column of the table
// below goes through here, so besides dates and times it also serves latitude, longitude and the
// time difference.
double TextDate(const QVariant &value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}

// Puts a source column's value into the record field of the log column of that name; false for a
// column that is not carried over.
bool SetRecordField(TConvFields &fields, const QString &column, const QVariant &value)
{
    // The numbered columns are handled by prefix, all others by a lookup of the upper-case name.
    // The caller may ignore the result: a column without a setter, such as L_CALLID, simply leaves
    // the record unchanged.
    TConvRecord &r = fields.Rec;
    const auto cut = [&value](QString &field, int width) {
        TConvRecord::Set(field, value.toString(), width);
    };
    const QString name = column.toUpper();
    static const QString sp = QStringLiteral("C_SP"), dipl = QStringLiteral("P_DIPL_");
    if (name.startsWith(sp)) {
        // The column number counts from 1 and the array from 0, so C_SP3 fills Special[2]. A rest
        // that is not a number gives 0 and is refused together with everything above 15, which
        // keeps the index inside 0 to 14. The award columns below follow the same rule.
        const int n = name.mid(sp.size()).toInt();
        if (n < 1 || n > 15)
            return false;
        // The log's column holds 20 characters: nothing merged is cut shorter.
        cut(r.Special[size_t(n - 1)], 20);
        return true;
    }
    if (name.startsWith(dipl)) {
        const int n = name.mid(dipl.size()).toInt();
        if (n < 1 || n > 15)
            return false;
        cut(r.Award[size_t(n - 1)], 20);
        return true;
    }
    // Built once, on the first call, and shared by all later ones. The keys have to be in upper
    // case because the lookup uses the upper-case column name; a key in mixed case would never be
    // found. A new column needs just one line here, with its target field and, for text, its
    // width.
    static const QHash<QString, std::function<void(TConvFields &, const QVariant &)>> setters = [] {
        QHash<QString, std::function<void(TConvFields &, const QVariant &)>> s;
        const auto text = [](QString TConvRecord::*field, int width) {
            return [field, width](TConvFields &f, const QVariant &v) {
                TConvRecord::Set(f.Rec.*field, v.toString(), width);
            };
        };
        // Text that is no number becomes 0 here instead of raising an error.
        const auto integer = [](qint32 TConvRecord::*field) {
            return [field](TConvFields &f, const QVariant &v) { f.Rec.*field = qint32(v.toLongLong()); };
        };
        const auto real = [](double TConvRecord::*field) {
            return [field](TConvFields &f, const QVariant &v) { f.Rec.*field = TextDate(v); };
        };
        s.insert("C_OP_NAME", text(&TConvRecord::OpName, 30));
        s.insert("L_CALL", text(&TConvRecord::Call, 15));
        s.insert("L_DATE", real(&TConvRecord::QSODate));
        s.insert("L_TIME", real(&TConvRecord::StartTime));
        // The column is called a duration, but its value goes unchanged into EndTime; nothing is
        // added to the start time.
        s.insert("L_DURATION", real(&TConvRecord::EndTime));
        s.insert("L_OPERATOR", text(&TConvRecord::Operator, 30));
        s.insert("L_QRG", integer(&TConvRecord::QRG));
        s.insert("L_QSL_ACTION", text(&TConvRecord::QSLAction, 10));
        s.insert("L_QSL_MGR", text(&TConvRecord::QSLMgr, 15));
        s.insert("L_QSL_RECEIVED", integer(&TConvRecord::QSLReceived));
        s.insert("L_QSL_SEND", integer(&TConvRecord::QSLSent));
        s.insert("L_RSTRNR", integer(&TConvRecord::RcvdNr));
        s.insert("L_RSTR", text(&TConvRecord::RSTRcvd, 8));
        s.insert("L_RSTSNR", integer(&TConvRecord::SentNr));
        s.insert("L_RSTS", text(&TConvRecord::RSTSent, 8));
        s.insert("L_SPEZ", text(&TConvRecord::Spez, 20));
        s.insert("L_SAT_MODE", text(&TConvRecord::SatMode, 20));
        s.insert("L_SAT_NAME", text(&TConvRecord::SatName, 30));
        s.insert("L_INCOMPLETE", integer(&TConvRecord::Incomplete));
        s.insert("L_LOTW_STATUS", text(&TConvRecord::LotwStatus, 10));
        s.insert("L_EQSL_STATUS", text(&TConvRecord::EqslStatus, 10));
        s.insert("L_EQSL_RECEIVED", integer(&TConvRecord::EqslReceived));
        s.insert("L_LOTW_RECEIVED", integer(&TConvRecord::LotwReceived));
        s.insert("L_QSL_SEND_DATE", real(&TConvRecord::QSLSentDate));
        s.insert("L_QSL_RECEIVED_DATE", real(&TConvRecord::QSLReceivedDate));
        s.insert("L_LOTW_SEND_DATE", real(&TConvRecord::LotwSentDate));
        s.insert("L_LOTW_RECEIVED_DATE", real(&TConvRecord::LotwReceivedDate));
        s.insert("L_EQSL_SEND_DATE", real(&TConvRecord::EqslSentDate));
        s.insert("L_EQSL_RECEIVED_DATE", real(&TConvRecord::EqslReceivedDate));
        s.insert("L_QSL_CARDNR", integer(&TConvRecord::QSLCardNr));
        s.insert("P_CONTINENT", text(&TConvRecord::Continent, 5));
        s.insert("P_DXCC", text(&TConvRecord::DXCC, 6));
        s.insert("P_IOTA", text(&TConvRecord::IOTA, 10));
        s.insert("P_ITU", integer(&TConvRecord::ITU));
        s.insert("P_LATITUDE", real(&TConvRecord::Latitude));
        s.insert("P_LONGITUDE", real(&TConvRecord::Longitude));
        s.insert("P_QTH", text(&TConvRecord::QTH, 30));
        s.insert("P_QTHLOCATOR", text(&TConvRecord::Locator, 6));
        s.insert("P_REGION", text(&TConvRecord::Region, 30));
        s.insert("P_SOURCEIND", integer(&TConvRecord::SourceInd));
        s.insert("P_SUB_REGION", text(&TConvRecord::SubRegion, 30));
        s.insert("P_TIMEDIFF", real(&TConvRecord::TimeDiff));
        s.insert("P_WAE", text(&TConvRecord::WAE, 8));
        s.insert("P_WAZ", integer(&TConvRecord::WAZ));
        // The two note columns append their lines to a list instead of replacing it. They
        // therefore rely on the fields being cleared before each row; otherwise the notes of one
        // QSO would run on into the next.
        s.insert("C_NOTE", [](TConvFields &f, const QVariant &v) {
            f.CallbookNote.append(v.toString().split(QStringLiteral("\r\n")));
        });
        s.insert("L_NOTE", [](TConvFields &f, const QVariant &v) {
            f.QSONote.append(v.toString().split(QStringLiteral("\r\n")));
        });
        return s;
    }();
    const auto setter = setters.constFind(name);
    if (setter == setters.constEnd())
        return false;
    (*setter)(fields, value);
    return true;
}

} // namespace

TMergeDB::TMergeDB(TZDQ_ADOConnection &log, TLogDBState &state) : m_log(log), m_state(state) {}

// Defined here and not in the header because QTemporaryDir is only declared there, and the
// unique_ptr needs the complete type to delete it.
TMergeDB::~TMergeDB() = default;

// The connection goes before the temporary folder, because for a Jet source the open database file
// lies in that folder and the folder is deleted with its object. The name tables belong to this
// source's ids and are emptied too. Selection is left as it is.
void TMergeDB::CloseSource()
{
    m_source.reset();
    m_jetCopy.reset();
    m_sourceBands.clear();
    m_sourceModes.clear();
    m_sourceStations.clear();
}

bool TMergeDB::OpenSource(const QString &fileName)
{
    // An earlier source is given up before the new one is tried, so after a failure no source is
    // open at all. The lists are emptied as well, while the dates and times of the selection stay
    // for the next source.
    CloseSource();
    Selection.Bands.clear();
    Selection.Modes.clear();
    Selection.OwnQTHs.clear();
    // Kept in a local until everything has been read. Only the move at the end makes SourceOpen
    // true, so a source that failed half way never becomes visible to the other methods.
    auto source = std::make_unique<tnk::jet::Connection>();
    try {
        // A Jet file is not queried directly: a new log database is created in the temporary
        // folder and filled from it, and that copy is the source from here on. Any other file is
        // opened itself, read-only, so that the merge cannot change it.
        if (IsJetDatabaseFile(fileName)) {
            m_jetCopy = std::make_unique<QTemporaryDir>();
            if (!m_jetCopy->isValid())
                throw std::runtime_error(m_jetCopy->errorString().toStdString());
            const QString copy = m_jetCopy->filePath(QStringLiteral("JETLOG.MDB"));
            CreateNewLogDatabase(copy, false, LogSeeds{false, false, false});
            source->open(copy);
            CopyJetLog(fileName, *source, JetMapping);
        } else {
            source->open(fileName, tnk::jet::OpenMode::ReadOnly);
        }
        tnk::jet::Query version = source->query(QStringLiteral("select Info from Version where ID = :id"),
                                                {{"id", QStringLiteral("VERSION")}});
        const QString text = version.next() ? version.value(0).toString() : QString();
        // The versions are compared as text, character by character, which orders them correctly
        // as long as they have the same number of digits: "0500" is refused, "0501" is accepted. A
        // missing version row leaves the text empty, which sorts before everything and is refused
        // as too old.
        if (text < QLatin1String(MergeMinVersion)) {
            TMessageBoxRequest box;
            box.icon = TMsgBox::Warning;
            box.text = TranslateText(QStringLiteral("The Database you want to import has an old "
                                                    "format!\r\n\r\nPlease open the Database with this "
                                                    "version of Tarnwick. This \r\nwill convert it to the "
                                                    "current format. When You have converted "
                                                    "\r\nthe Database You can import it."));
            ShowMessageBox(nullptr, box);
            source.reset();
            m_jetCopy.reset();
            return false;
        }
        tnk::jet::Query bands =
            source->query(QStringLiteral("SELECT  BandID, [Band] FROM Bands order by Low_Freq"));
        // Bands with an id of 0 or below are neither offered nor remembered by name. The order by
        // lower frequency comes from the query, while the modes are sorted by name further down.
        while (bands.next())
            if (bands.value(0).toInt() > 0) {
                Selection.Bands.push_back(
                    {bands.value(1).toString().trimmed(), bands.value(0).toInt(), true});
                m_sourceBands.insert(bands.value(0).toInt(), bands.value(1).toString().trimmed());
            }
        tnk::jet::Query modes = source->query(QStringLiteral("SELECT  ModeID, Mode FROM   Modes"));
        while (modes.next()) {
            Selection.Modes.push_back({modes.value(1).toString().trimmed(), modes.value(0).toInt(), true});
            m_sourceModes.insert(modes.value(0).toInt(), modes.value(1).toString().trimmed());
        }
        std::sort(Selection.Modes.begin(), Selection.Modes.end(),
                  [](const TMergeItem &a, const TMergeItem &b) {
                      return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
                  });
        tnk::jet::Query qths =
            source->query(QStringLiteral("SELECT  My_QTHID, My_Station, My_QTH FROM   MyQTH"));
        while (qths.next()) {
            // The operator sees station and QTH together, but only the station is remembered for
            // the id, because the station name is what own QTHs are matched by.
            Selection.OwnQTHs.push_back(
                {qths.value(1).toString() + QStringLiteral(" , ") + qths.value(2).toString(),
                 qths.value(0).toInt(), true});
            m_sourceStations.insert(qths.value(0).toInt(), qths.value(1).toString());
        }
    } catch (const std::exception &error) {
        qCWarning(lcConvert) << "source of the merge not opened:" << fileName << error.what();
        ShowErrorMessage(FormatPattern(TranslateText(QStringLiteral("NOSRCDB")),
                                       {fileName, QString::fromUtf8(error.what())}));
        // Part of the lists may already be filled when a query throws, so everything is emptied.
        // Unlike the start of the method, this also drops the dates and times. The connection
        // again goes before the folder that holds its file.
        Selection = {};
        m_sourceBands.clear();
        m_sourceModes.clear();
        m_sourceStations.clear();
        source.reset();
        m_jetCopy.reset();
        return false;
    }
    m_source = std::move(source);
    return true;
}

QString TMergeDB::ConditionText(Params &params, const QString &order) const
{
    return ConditionTextOf(Selection, params, order);
}

QString TMergeDB::ConditionTextOf(const TMergeSelection &selection, Params &params, const QString &order)
{
    // Each line starts with "And", so the text can only follow a WHERE clause that already has a
    // condition. With no dates and nothing checked, only the order remains.
    QString text;
    QStringList dateParts;
    if (selection.From.isValid()) {
        params.bind(QStringLiteral("fromDate"), tnk::jet::toJetDate(selection.From));
        QString part = QStringLiteral("(L_Date >= :fromDate");
        // A time counts only together with its date: a FromTime without a From date is ignored,
        // and the same holds for the upper end.
        if (selection.FromTime.isValid()) {
            // Times are compared as fractions of a day: 06:00 is 21600000 ms of 86400000 and gives
            // 0.25.
            params.bind(QStringLiteral("fromTime"), selection.FromTime.msecsSinceStartOfDay() / 86400000.0);
            part += QStringLiteral(" and L_Time >= :fromTime");
        }
        dateParts << part + u')';
    }
    if (selection.To.isValid()) {
        params.bind(QStringLiteral("toDate"), tnk::jet::toJetDate(selection.To));
        QString part = QStringLiteral("(L_Date <= :toDate");
        if (selection.ToTime.isValid()) {
            // The whole minute counts.
            params.bind(QStringLiteral("toTime"),
                        (selection.ToTime.msecsSinceStartOfDay() + 59999) / 86400000.0);
            part += QStringLiteral(" and L_Time <= :toTime");
        }
        dateParts << part + u')';
    }
    if (!dateParts.isEmpty())
        text += QStringLiteral("And ") + dateParts.join(QStringLiteral(" and ")) + u'\n';
    // One counter for all three lists keeps the placeholder names distinct within the statement.
    int count = 0;
    const std::pair<const char *, const std::vector<TMergeItem> *> lists[] = {
        {"L_BandID", &selection.Bands}, {"L_ModeID", &selection.Modes}, {"L_MYQTHID", &selection.OwnQTHs}};
    for (const auto &[column, items] : lists) {
        const QString ids = Placeholders(QStringLiteral("id"), *items, params, count);
        if (!ids.isEmpty())
            text += QStringLiteral("And (%1 in (%2))\n").arg(QLatin1String(column), ids);
    }
    return text + order;
}

QString TMergeDB::DisplaySQL(Params &params) const
{
    return DisplaySQLOf(Selection, params);
}

QString TMergeDB::LogDisplaySQL(Params &params) const
{
    // Each checked item by its log id; one the log lacks matches no QSO there (-1 is no id), so that a
    // choice of only such items shows nothing rather than everything.
    TMergeSelection inLog = Selection;
    const auto translate = [this](std::vector<TMergeItem> &items, const QString &sql,
                                  const std::function<QString(const TMergeItem &)> &nameOf) {
        // Names are trimmed, limited to 100 characters and put in upper case on both sides, so
        // case and outer blanks do not matter. If two log rows share a name, the one read last
        // wins.
        QHash<QString, qint32> ids;
        tnk::jet::Query query = m_log.OpenQuery(sql);
        while (query.next())
            ids.insert(query.value(1).toString().trimmed().left(100).toUpper(), query.value(0).toInt());
        for (TMergeItem &item : items)
            item.Id = ids.value(nameOf(item).trimmed().left(100).toUpper(), -1);
    };
    const auto byName = [](const TMergeItem &item) { return item.Name; };
    translate(inLog.Bands, QStringLiteral("select BandID, [Band] from Bands"), byName);
    translate(inLog.Modes, QStringLiteral("select ModeID, Mode from Modes"), byName);
    translate(inLog.OwnQTHs, QStringLiteral("select My_QTHID, My_Station from MyQTH"),
              [this](const TMergeItem &item) { return m_sourceStations.value(item.Id); });
    return DisplaySQLOf(inLog, params);
}

QString TMergeDB::DisplaySQLOf(const TMergeSelection &selection, Params &params)
{
    // The tables are joined in the WHERE clause, so a QSO whose band, mode or own QTH has no row
    // does not appear. The outer brackets are closed before the conditions are appended, which
    // lets each "And" line apply to the whole join.
    return QStringLiteral("Select L_CALL,  L_DATE, L_Time,  [Band], Mode, My_Station,MY_QTH\n"
                          "FROM LOGBOOK, MODES, BANDS,  MyQTH\n"
                          "WHERE ((BANDS.BANDID = LOGBOOK.L_BANDID)\n"
                          "AND (MODES.MODEID = LOGBOOK.L_MODEID)\n"
                          "AND (MYQTH.MY_QTHID = LOGBOOK.L_MYQTHID))\n") +
           ConditionTextOf(selection, params, QStringLiteral(" order by L_Date,L_Time"));
}

// Works through all bands and modes of the source, whether checked or not, and skips those without
// a name. New rows get the next free id of the log, never the source's id, which may already stand
// for something else there.
void TMergeDB::AddMissingBandsAndModes()
{
    TdbformP &module = DBForm();
    TTKBand &logBands = GetBandList();
    tnk::jet::Query bands =
        m_source->query(QStringLiteral("SELECT  BandID, [Band],  Low_Freq, High_Freq FROM   Bands"));
    bool added = false;
    while (bands.next()) {
        const QString name = bands.value(1).toString().trimmed();
        if (name.isEmpty() || logBands.BandIDOfName(name) > 0)
            continue;
        m_log.Execute(
            QStringLiteral(
                "insert into Bands (BandID, [Band], Low_Freq, High_Freq) values (:id, :band, :low, :high)"),
            {{"id", module.NextBandID()}, {"band", name}, {"low", bands.value(2)}, {"high", bands.value(3)}});
        added = true;
    }
    // Import looks up bands and modes in these lists by name, so without the reload it would not
    // find the rows just inserted.
    if (added)
        logBands.Reload();
    TTKMode &logModes = GetModeList();
    tnk::jet::Query modes = m_source->query(QStringLiteral("SELECT  ModeID, Mode FROM   Modes"));
    added = false;
    while (modes.next()) {
        const QString name = modes.value(1).toString().trimmed();
        if (name.isEmpty() || logModes.IDOfName(name) > 0)
            continue;
        m_log.Execute(QStringLiteral("insert into Modes (ModeID, Mode) values (:id, :mode)"),
                      {{"id", module.NextModeID()}, {"mode", name}});
        added = true;
    }
    if (added)
        logModes.Reload();
}

// Fills map with the log id for each source row of one table. A row whose name the log already has
// is only mapped, and the log's own data stay untouched; any other row is copied under a new id.
// nextId is a plain function pointer, so the lambdas passed for it cannot capture anything.
void TMergeDB::MapOwnTable(const QString &table, const QString &idColumn, const QString &nameColumn,
                           qint32 (*nextId)(), QHash<qint32, qint32> &map)
{
    map.clear();
    QHash<QString, qint32> existing;
    tnk::jet::Query target =
        m_log.OpenQuery(QStringLiteral("select %1, %2 from %3").arg(idColumn, nameColumn, table));
    while (target.next())
        existing.insert(target.value(1).toString().left(100).toUpper(), target.value(0).toInt());
    // Only columns that the log's table also has are copied, so a source with additional columns
    // does not make the insert fail.
    QStringList shared;
    for (const tnk::jet::ColumnInfo &column : m_log.Jet().columns(table))
        shared << column.name.toUpper();
    tnk::jet::Query source = m_source->query(QStringLiteral("select * from %1").arg(table));
    const int idIndex = source.columnIndex(idColumn);
    const int nameIndex = source.columnIndex(nameColumn);
    while (source.next()) {
        const qint32 sourceId = source.value(idIndex).toInt();
        const QString key = source.value(nameIndex).toString().left(100).toUpper();
        if (const auto found = existing.constFind(key); found != existing.constEnd()) {
            map.insert(sourceId, *found);
            continue;
        }
        const qint32 id = nextId();
        QStringList columns{idColumn}, values{QStringLiteral(":c0")};
        Params params;
        params.bind(QStringLiteral("c0"), id);
        for (int c = 0; c < source.columnCount(); ++c) {
            const QString name = source.columnName(c);
            if (c == idIndex || !shared.contains(name.toUpper()))
                continue;
            // Placeholder c0 is taken by the new id, so the source columns count from 1: column 0
            // would be c1, column 4 is c5.
            const QString placeholder = QStringLiteral("c%1").arg(c + 1);
            columns << u'[' + name + u']';
            values << u':' + placeholder;
            params.bind(placeholder, source.value(c));
        }
        m_log.Execute(QStringLiteral("insert into %1 (%2) values (%3)")
                          .arg(table, columns.join(u','), values.join(u',')),
                      params);
        // Remembering the new name lets a second source row with the same name map to this row
        // instead of adding another.
        existing.insert(key, id);
        map.insert(sourceId, id);
    }
}

bool TMergeDB::Import()
{
    // Without an open source nothing is changed and no message is shown.
    if (!m_source)
        return false;
    TLogDBState &state = m_state;
    // The current own QTH, condition and event are saved here and put back after the run, whether
    // it succeeded or failed, so the operator goes on logging with the same settings.
    const qint32 qthBefore = state.CurrentMyQTHID, condBefore = state.CurrentMyWCondID,
                 eventBefore = state.CurrentMyEventID;
    auto converter = std::make_unique<TConvData>();
    TTNKConvUtil &util = GetConvUtil();
    util.AttachConverter(converter.get());
    util.OnErrorLine = OnErrorLine;
    bool success = false;
    bool started = false;
    try {
        AddMissingBandsAndModes();
        MapOwnTable(
            QStringLiteral("MYQTH"), QStringLiteral("MY_QTHID"), QStringLiteral("MY_STATION"),
            [] { return DBForm().NextMyQTHID(); }, QTHMap);
        MapOwnTable(
            QStringLiteral("WCONDS"), QStringLiteral("MY_WCONDID"), QStringLiteral("MY_Conditions"),
            [] { return DBForm().NextWCondID(); }, CondMap);
        MapOwnTable(
            QStringLiteral("EVENTS"), QStringLiteral("MY_EVENTID"), QStringLiteral("MY_EVENT"),
            [] { return DBForm().NextEventID(); }, EventMap);
        TTKBand &logBands = GetBandList();
        TTKMode &logModes = GetModeList();
        Params params;
        const QString sql = QStringLiteral("Select * FROM   PQTH, LOGBOOK, callbook\n"
                                           "WHERE ((L_CallID = C_CallID) AND (L_QTHID = P_QTHID))\n") +
                            ConditionText(params, QStringLiteral(" order by L_CallID"));
        // Counts the rows of the same statement with the same parameters, only for the progress
        // display. The order text removed here has to match the one passed above exactly, or it
        // stays in the inner query.
        tnk::jet::Query count =
            m_source->query(QStringLiteral("select count(*) from (%1)")
                                .arg(QString(sql).remove(QStringLiteral(" order by L_CallID"))),
                            params);
        const int total = count.next() ? count.value(0).toInt() : 0;
        tnk::jet::Query rows = m_source->query(sql, params);
        std::vector<std::pair<int, QString>> columns;
        for (int c = 0; c < rows.columnCount(); ++c)
            columns.emplace_back(c, rows.columnName(c).toUpper());
        // From here on a failure has to be ended with AbortRun. The flag is set only after
        // BeginRun returned, so an error while the tables are being mapped does not abort a run
        // that never began.
        util.BeginRun();
        started = true;
        int row = 0;
        // A cancel leaves the loop just as the last row does: FinishRun still runs and the result
        // is true.
        while (rows.next() && !util.Cancel) {
            ++row;
            TConvFields &fields = converter->Fields();
            // The same fields object serves every row, and null columns are skipped below. Without
            // the clearing, a null would keep the value of the QSO before it.
            fields.Clear();
            util.RecordValid = true;
            // The rows take the first 80 per cent, so row 50 of 200 reports 20. The 100 is
            // reported only after the run has ended. The test for a total above 0 prevents a
            // division by zero.
            if (OnProgress && total > 0)
                OnProgress(row * 80 / total);
            for (const auto &[c, name] : columns) {
                const QVariant value = rows.value(c);
                if (value.isNull())
                    continue;
                // Band and mode go from source id to name to log id: if source band 4 is "20m" and
                // the log keeps "20m" under 9, BandID becomes 9. The name is stored beside the id
                // as text.
                if (name == QLatin1String("L_BANDID")) {
                    fields.Rec.BandID = logBands.BandIDOfName(m_sourceBands.value(value.toInt()));
                    TConvRecord::Set(fields.Rec.BandText, m_sourceBands.value(value.toInt()), 20);
                } else if (name == QLatin1String("L_MODEID")) {
                    fields.Rec.ModeID = logModes.IDOfName(m_sourceModes.value(value.toInt()));
                    TConvRecord::Set(fields.Rec.ModeText, m_sourceModes.value(value.toInt()), 20);
                } else if (name == QLatin1String("L_MYQTHID")) {
                    converter->OwnQTHID = QTHMap.value(value.toInt(), converter->OwnQTHID);
                } else if (name == QLatin1String("L_MYCONDID")) {
                    converter->OwnCondID = CondMap.value(value.toInt(), converter->OwnCondID);
                } else if (name == QLatin1String("L_MYEVENTID")) {
                    converter->OwnEventID = EventMap.value(value.toInt(), converter->OwnEventID);
                } else {
                    SetRecordField(fields, name, value);
                }
            }
            util.EndRecord();
        }
        util.FinishRun();
        success = true;
    } catch (const std::exception &error) {
        if (started)
            util.AbortRun();
        ShowErrorMessage(QString::fromUtf8(error.what()));
    }
    // The service holds a plain pointer to the converter, so it is detached before the converter
    // is destroyed. The error callback is taken back too, because the service is shared and may
    // outlive this call.
    util.DetachConverter(converter.get());
    util.OnErrorLine = nullptr;
    converter.reset();
    state.CurrentMyQTHID = qthBefore;
    state.CurrentMyWCondID = condBefore;
    state.CurrentMyEventID = eventBefore;
    // The counts have to be read before FreeConvUtil below gives up the service that holds them.
    const QString counts = util.CountsText();
    if (started) {
        DBForm().ResetCounters();
        if (OnProgress)
            OnProgress(100);
        FreeConvUtil();
    }
    if (success)
        ShowInfoMessage(TranslateText(QStringLiteral("Konversion erfolgreich durchgeführt")) + u'\n' +
                        counts);
    else
        ShowErrorMessage(TranslateText(QStringLiteral("Konversion fehlgeschlagen, sie wird abgebrochen")));
    return success;
}

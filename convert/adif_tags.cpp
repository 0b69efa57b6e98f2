/*
 * Holds the two tables that tie ADIF tag names to the log's own data, one for each direction, and
 * the lookups over them. Reading goes from tag name to numeric field code, and that table is
 * handed out whole as a view for the caller to walk. Writing goes from log column to tag and value
 * form, through a hash built from its table on the first lookup and only read from then on. The
 * numbered award and special fields have no rows; their codes are computed. Nothing here touches a
 * value: a form only tells the caller how to shape it.
 */
#include "convert/adif_tags.h"

#include "convert/adif_reader.h"

#include <QHash>

namespace {

// Several names may share one code, which is how synonyms fill the same field: LAT, LAN and
// P_LATITUDE all give 59. LAN has to stay, since the write table sends latitude out under that
// tag. The codes are plain numbers shared with the rest of the converter, so changing one
// redirects the tag to another field; the four LoTW and eQSL states and SUBMODE take theirs from
// the reader's constants.
const TAdifReadTag kReadTags[] = {
    {"ADDRESS", 6},
    {"ADIF_VER", 5},
    {"AGE", 7},
    {"ARRL_SECT", 8},
    {"CNTY", 11},
    {"COMMENT", 12},
    {"CONT", 13},
    {"CONTEST_ID", 14},
    {"CONTEST", 14},
    {"CQZ", 15},
    {"DISTANZ", 242},
    {"EOH", 4},
    {"EOR", 3},
    {"FREQ", 17},
    {"GRIDSQUARE", 18},
    {"ITUZ", 19},
    {"NAME", 21},
    {"PFX", 24},
    {"PROP_MODE", 25},
    {"QSLMSG", 26},
    {"QSL_VIA", 31},
    {"RX_PWR", 36},
    {"SRX", 39},
    {"STATE", 40},
    {"STX", 41},
    {"TX_PWR", 45},
    {"VE_PROV", 46},
    {"QSO_DATE", 32},
    {"TIME_OFF", 43},
    {"TIME_ON", 44},
    {"LAN", 59},
    {"LON", 60},
    {"COMPLETE", 83},
    {"C_OP_NAME", 50},
    {"LAT", 59},
    {"SUBMODE", kSubmodeCode},
    {"L_AZIMUTH", 66},
    {"ANT_AZ", 66},
    {"L_CALL", 10},
    {"P_SUB_REGION", 11},
    {"NOTE", 22},
    {"P_WAZ", 15},
    {"P_DXCC", 16},
    {"L_QRG", 17},
    {"P_QTHLOCATOR", 18},
    {"P_ITU", 19},
    {"L_OPERATOR", 23},
    {"P_WPX", 24},
    {"QSL_RECEIVED_date", 27},
    {"QSLRDATE", 27},
    {"QSL_Send_date", 28},
    {"QSLSDATE", 28},
    {"L_QSL_RECEIVED", 29},
    {"QSLR", 29},
    {"L_QSL_SEND", 30},
    {"QSLS", 30},
    {"L_QSL_MGR", 31},
    {"L_DATE", 32},
    {"P_QTH", 33},
    {"L_RSTR", 34},
    {"RSTR", 34},
    {"L_RSTS", 35},
    {"RSTS", 35},
    {"L_SAT_MODE", 37},
    {"L_PROP_MODE", 37},
    {"L_SAT_NAME", 38},
    {"L_RSTRNR", 39},
    {"RSTRNR", 39},
    {"P_REGION", 40},
    {"L_RSTSNR", 41},
    {"RSTSNR", 41},
    {"L_DURATION", 43},
    {"L_TIME", 44},
    {"P_IOTA", 47},
    {"L_QSL_ACTION", 55},
    {"QSLA", 55},
    {"L_SPEZ", 56},
    {"P_WAE", 57},
    {"P_TIMEDIFF", 58},
    {"P_LATITUDE", 59},
    {"P_LONGITUDE", 60},
    {"L_QSOSEQNR", 68},
    {"L_INCOMPLETE", 69},
    {"L_QSONR", 70},
    {"LOTW_Status", 71},
    {"eeQSL_Status", 72},
    {"eeQSL_RECEIVED", 73},
    {"LOTW_RECEIVED", 74},
    {"LOTW_Send_date", 77},
    {"LOTW_RECEIVED_date", 78},
    {"eQSL_Send_date", 79},
    {"eQSL_RECEIVED_date", 80},
    {"QSL_CardNr", 81},
    {"LOTW_QSL_RCVD", kLotwReceivedCode},
    {"LOTW_QSL_SENT", kLotwSentCode},
    {"LOTW_QSLRDATE", 78},
    {"LOTW_QSLSDATE", 77},
    {"EQSL_QSL_RCVD", kEqslReceivedCode},
    {"EQSL_QSL_SENT", kEqslSentCode},
    {"EQSL_QSLRDATE", 80},
    {"EQSL_QSLSDATE", 79},
    {"APP_LoTW_OWNCALL", 82},
    {"STATION_CALLSIGN", 82},
};

// One row of the write table, held as pointers to literals so that the array needs no
// construction; the QString forms are made once, in WriteMap.
struct TWriteEntry {
    // Matched without regard to case, as both this and the name looked up are put in upper case.
    const char *Column;
    // Goes out exactly as spelled here; read as Latin-1, so it must hold no UTF-8 sequences.
    const char *Tag;
    // Belongs to the column and not to the tag: L_QRG and QRG both become FREQ, but only L_QRG is
    // marked for the conversion from kHz.
    TAdifValueForm Form;
};

// Many columns may lead to one tag, but a column can have only one row. Columns that differ only
// in case count as the same one, and the later row would replace the earlier.
const TWriteEntry kWriteTags[] = {
    {"L_BAND", "BAND", TAdifValueForm::LotwName},
    {"BAND", "BAND", TAdifValueForm::LotwName},
    {"MODE", "MODE", TAdifValueForm::LotwName},
    {"L_MODE", "MODE", TAdifValueForm::LotwName},
    {"CALL", "CALL", TAdifValueForm::Call},
    {"L_CALL", "CALL", TAdifValueForm::Call},
    {"L_DATE", "QSO_DATE", TAdifValueForm::Date},
    {"QSODATE", "QSO_DATE", TAdifValueForm::Date},
    {"L_DURATION", "TIME_OFF", TAdifValueForm::EndTime},
    {"DURATION", "TIME_OFF", TAdifValueForm::EndTime},
    {"L_NOTE", "COMMENT", TAdifValueForm::Plain},
    {"NOTE", "COMMENT", TAdifValueForm::Plain},
    {"L_OPERATOR", "NAME", TAdifValueForm::Plain},
    {"OPERATOR", "NAME", TAdifValueForm::Plain},
    {"NAME", "NAME", TAdifValueForm::Plain},
    {"C_OP_NAME", "NAME", TAdifValueForm::Plain},
    {"MY_OPERATOR", "OPERATOR", TAdifValueForm::Plain},
    {"L_QRG", "FREQ", TAdifValueForm::Frequency},
    {"QRG", "FREQ", TAdifValueForm::Plain},
    {"L_QSL_ACTION", "QSL_ACTION", TAdifValueForm::Plain},
    {"QSLA", "QSL_ACTION", TAdifValueForm::Plain},
    {"L_QSL_MGR", "QSL_VIA", TAdifValueForm::Plain},
    {"QSLMGR", "QSL_VIA", TAdifValueForm::Plain},
    {"L_QSL_RECEIVED", "QSL_RCVD", TAdifValueForm::YesNo},
    {"QSL_RCVD", "QSL_RCVD", TAdifValueForm::YesNo},
    {"QSLR", "QSL_RCVD", TAdifValueForm::Plain},
    {"L_QSL_SEND", "QSL_SENT", TAdifValueForm::YesNo},
    {"QSL_SENT", "QSL_SENT", TAdifValueForm::YesNo},
    {"QSLS", "QSL_SENT", TAdifValueForm::Plain},
    {"RSTS", "RST_SENT", TAdifValueForm::Plain},
    {"RST_SENT", "RST_SENT", TAdifValueForm::Plain},
    {"L_RSTS", "RST_SENT", TAdifValueForm::Plain},
    {"L_RSTRNR", "SRX", TAdifValueForm::Plain},
    {"RSTR_NR", "SRX", TAdifValueForm::Plain},
    {"L_RSTR", "RST_RCVD", TAdifValueForm::Plain},
    {"RSTR", "RST_RCVD", TAdifValueForm::Plain},
    {"RST_RCVD", "RST_RCVD", TAdifValueForm::Plain},
    {"L_RSTSNR", "STX", TAdifValueForm::Plain},
    {"RSTS_NR", "STX", TAdifValueForm::Plain},
    {"L_TIME", "TIME_ON", TAdifValueForm::Time},
    {"QSOTIME", "TIME_ON", TAdifValueForm::Time},
    {"L_SAT_MODE", "PROP_MODE", TAdifValueForm::LotwName},
    {"SAT_MODE", "PROP_MODE", TAdifValueForm::LotwName},
    {"L_SAT_NAME", "SAT_NAME", TAdifValueForm::LotwName},
    {"SAT_NAME", "SAT_NAME", TAdifValueForm::LotwName},
    {"L_INCOMPLETE", "COMPLETE", TAdifValueForm::Complete},
    {"INCOMPLETE", "COMPLETE", TAdifValueForm::Complete},
    {"L_QSOSEQNR", "QSOSEQNR", TAdifValueForm::Plain},
    {"MY_CONTEST", "CONTEST_ID", TAdifValueForm::Plain},
    {"CONTEST", "CONTEST_ID", TAdifValueForm::Plain},
    {"MY_POWER", "TX_PWR", TAdifValueForm::Plain},
    {"P_CONTINENT", "CONT", TAdifValueForm::Plain},
    {"CONTINENT", "CONT", TAdifValueForm::Plain},
    {"P_DXCC", "DXCC", TAdifValueForm::Plain},
    {"DXCC", "DXCC", TAdifValueForm::Plain},
    {"P_IOTA", "IOTA", TAdifValueForm::Plain},
    {"IOTA", "IOTA", TAdifValueForm::Plain},
    {"P_ITU", "ITUZ", TAdifValueForm::Plain},
    {"ITU", "ITUZ", TAdifValueForm::Plain},
    {"P_QTHLOCATOR", "GRIDSQUARE", TAdifValueForm::Plain},
    {"QTHLOCATOR", "GRIDSQUARE", TAdifValueForm::Plain},
    {"P_REGION", "STATE", TAdifValueForm::StateByDXCC},
    {"REGION", "STATE", TAdifValueForm::StateByDXCC},
    {"P_SUB_REGION", "CNTY", TAdifValueForm::CountyByDXCC},
    {"SUB_REGION", "CNTY", TAdifValueForm::CountyByDXCC},
    {"P_WAZ", "CQZ", TAdifValueForm::Plain},
    {"WAZ", "CQZ", TAdifValueForm::Plain},
    {"P_WPX", "PFX", TAdifValueForm::Plain},
    {"WPX", "PFX", TAdifValueForm::Plain},
    {"P_QTH", "QTH", TAdifValueForm::Plain},
    {"L_QSL_Received_Date", "QSLRDATE", TAdifValueForm::Date},
    {"L_QSL_Send_Date", "QSLSDATE", TAdifValueForm::Date},
    {"L_LOTW_Status", "LOTW_QSL_SENT", TAdifValueForm::SentState},
    {"LOTW_Status", "LOTW_QSL_SENT", TAdifValueForm::SentState},
    {"L_LOTW_RECEIVED", "LOTW_QSL_RCVD", TAdifValueForm::YesNo},
    {"LOTW_RECEIVED", "LOTW_QSL_RCVD", TAdifValueForm::YesNo},
    {"L_LOTW_Send_date", "LOTW_QSLSDATE", TAdifValueForm::Date},
    {"LOTW_Send_date", "LOTW_QSLSDATE", TAdifValueForm::Date},
    {"L_LOTW_RECEIVED_date", "LOTW_QSLRDATE", TAdifValueForm::Date},
    {"LOTW_RECEIVED_date", "LOTW_QSLRDATE", TAdifValueForm::Date},
    {"L_eQSL_Status", "EQSL_QSL_SENT", TAdifValueForm::SentState},
    {"eQSL_Status", "EQSL_QSL_SENT", TAdifValueForm::SentState},
    {"L_eQSL_RECEIVED", "EQSL_QSL_RCVD", TAdifValueForm::YesNo},
    {"eQSL_RECEIVED", "EQSL_QSL_RCVD", TAdifValueForm::YesNo},
    {"L_eQSL_Send_date", "EQSL_QSLSDATE", TAdifValueForm::Date},
    {"eQSL_Send_date", "EQSL_QSLSDATE", TAdifValueForm::Date},
    {"L_eQSL_RECEIVED_date", "EQSL_QSLRDATE", TAdifValueForm::Date},
    {"eQSL_RECEIVED_date", "EQSL_QSLRDATE", TAdifValueForm::Date},
    {"L_AZIMUTH", "ANT_AZ", TAdifValueForm::Plain},
    {"AZIMUTH", "ANT_AZ", TAdifValueForm::Plain},
    {"L_LONGITUDE", "LON", TAdifValueForm::Plain},
    {"LONGITUDE", "LON", TAdifValueForm::Plain},
    {"L_LATITUDE", "LAN", TAdifValueForm::Plain},
    {"LATITUDE", "LAN", TAdifValueForm::Plain},
    {"C_Call", "EQ_CALL", TAdifValueForm::Plain},
};

// The write table keyed by upper-case column name. The reference stays valid between calls, so
// iterators from separate calls belong to the same hash and may be compared.
const QHash<QString, TAdifWriteTag> &WriteMap()
{
    // A function-local static is initialised once, on the first call, even when several threads
    // arrive together; being const, it can then be read without a lock.
    static const QHash<QString, TAdifWriteTag> map = [] {
        QHash<QString, TAdifWriteTag> m;
        // QHash::insert replaces the value of a key already present, so row order matters only for
        // repeated columns.
        for (const TWriteEntry &e : kWriteTags)
            m.insert(QString::fromLatin1(e.Column).toUpper(),
                     TAdifWriteTag{QString::fromLatin1(e.Tag), e.Form});
        return m;
    }();
    return map;
}

} // namespace

// A view of the static array, without a copy; its length comes from the array type, so a new row
// needs no count changed.
std::span<const TAdifReadTag> AdifReadTags()
{
    return kReadTags;
}

// Award codes lie in two runs, because 66 is already the azimuth: 1 to 5 give 61 to 65, and 6 to
// 15 give 84 to 93. The number is not checked, so the caller must keep to 1..15; 16 would give 94,
// which is the code of special field 5.
ConvFieldCode AdifAwardCode(int number)
{
    return ConvFieldCode(number <= 5 ? 60 + number : 84 + number - 6);
}

// Split likewise, as 55 is the QSL action: 1 to 4 give 51 to 54, and 5 to 15 give 94 to 104,
// ending just below kSubmodeCode (105). Here too the caller keeps to 1..15; 0 would give 50, the
// code of C_OP_NAME.
ConvFieldCode AdifSpecialCode(int number)
{
    return ConvFieldCode(number <= 4 ? 50 + number : 94 + number - 5);
}

// For example "l_qrg" is looked up as "L_QRG" and gives FREQ with the Frequency form. When the
// column is not mapped, `entry` is left as it was, so its content counts only after true.
bool AdifWriteTagOf(const QString &column, TAdifWriteTag &entry)
{
    const auto found = WriteMap().constFind(column.toUpper());
    if (found == WriteMap().constEnd())
        return false;
    // A copy, so the caller may change its entry without touching the shared map.
    entry = *found;
    return true;
}

// Counts distinct column names, not tags: L_BAND and BAND are two although both write BAND. Builds
// the map if no lookup has done so yet.
int AdifWriteTagCount()
{
    return int(WriteMap().size());
}

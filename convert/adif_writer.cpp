/*
 * Turns exported rows into ADIF text, one tagged field per non-empty cell and an end mark after
 * each record. BeginExport only prepares; the first row passed to WriteItem writes the header and
 * fixes the column positions, which the satellite check and the entity lookup then rely on. Each
 * cell takes its column's tag and value form, resolved once and cached, and the form decides how
 * the value is rewritten. The text gathers in one buffer that goes out as UTF-8 between records
 * and a last time in EndExport. A run-wide record number, stamped on a slot per tag, keeps a tag
 * from appearing twice in a record.
 */
#include "convert/adif_writer.h"

#include "convert/adif_subdivisions.h"
#include "convert/adif_tags.h"
#include "convert/logging.h"
#include "core/base/dialog_hooks.h"
#include "core/base/text_fields.h"
#include "core/base/translate.h"
#include "core/db/adif_enumerations.h"
#include "core/db/field_map.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "platform/dataset/dataset.h"
#include "platform/jet/jet_types.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>

#include <cstdio>

using tnk::jet::JetType;

TAdifLotwHooks &AdifLotwHooks()
{
    // One instance for the process, built on the first call. Its functions start empty, so the
    // code here tests each one before calling it.
    static TAdifLotwHooks hooks;
    return hooks;
}

namespace {

// A threshold, not a maximum: a line is ended after the piece that passes it, so lines can be
// longer than this.
constexpr int kLineLimit = 80;
// Characters of text converted and written at a time.
constexpr qsizetype kFlushSize = 1 << 18;
const QString kAdifProgramName = QStringLiteral("TARNWICK");

// The bytes of the text in UTF-8, without making them.
qsizetype Utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    const QChar *c = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = c[i].unicode();
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(c[i + 1].unicode())) {
            // A surrogate pair is one character of four bytes; the extra step keeps its second
            // half from being counted again.
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

// The blanks after a value: two, or as many as its UTF-8 has bytes beyond its characters, so that a
// reader counting characters, as the format defines a length, reads no further than the blanks.
qsizetype BlanksAfter(QStringView value, qsizetype bytes, qsizetype minimum)
{
    // Low surrogates are taken off so that a pair counts as one character. "Müller" has 6
    // characters and 7 bytes, so the difference of 1 yields to a minimum of 2; two Japanese
    // characters take 6 bytes, and 6 - 2 gives 4 blanks.
    qsizetype characters = value.size();
    for (const QChar c : value)
        if (c.isLowSurrogate())
            --characters;
    return std::max(minimum, bytes - characters);
}

QString WithoutCtrlZ(QString text)
{
    // Character 26 is the old DOS end-of-file mark, at which some readers stop. It has to go
    // before the length is counted, or the length would include it.
    text.remove(QChar(26));
    return text;
}

// The date-time behind a cell: its value when the source gave one (a date-time or a Jet date number),
// else nothing.
bool CellMoment(const TExportCell &cell, QDateTime &moment)
{
    const QVariant &value = cell.Info.Value;
    if (!cell.HasInfo || value.isNull() || !value.isValid())
        return false;
    if (value.typeId() == QMetaType::QDateTime) {
        moment = value.toDateTime();
        return moment.isValid();
    }
    if (value.typeId() == QMetaType::QDate) {
        moment = QDateTime(value.toDate(), QTime(0, 0));
        return moment.isValid();
    }
    // What is left is tried as a Jet date number, days counted from 30 December 1899 with the time
    // as the fraction: 0.5 is noon on that day. A text that does not read as a number gives no
    // moment.
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return false;
    moment = tnk::jet::fromJetDate(number);
    return moment.isValid();
}

// A value of 0 to 99 as two digits: a large export writes a date and a time for every record, without
// the pattern parser of QDateTime or printf.
char *PutTwoDigits(char *at, int value)
{
    // The caller provides room for two characters and keeps the value within 0 to 99; a larger one
    // would give a first character that is no digit. The returned position lets calls be chained.
    at[0] = char('0' + value / 10);
    at[1] = char('0' + value % 10);
    return at + 2;
}

} // namespace

QString AdifDateText(const QDate &date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    // The remainder keeps the sign, so a year before 1 stays negative and takes the printf path,
    // since PutTwoDigits cannot write a sign. 9 March 2024 is put as 20, 24, 03, 09.
    year %= 10000;
    char text[16];
    if (year < 0) {
        std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
        return QString::fromLatin1(text);
    }
    char *at = PutTwoDigits(text, year / 100);
    at = PutTwoDigits(at, year % 100);
    at = PutTwoDigits(at, month);
    at = PutTwoDigits(at, day);
    return QString::fromLatin1(text, at - text);
}

QString AdifTimeOfDayText(const QTime &time)
{
    // Jet times are fractions of a day and can land just under the second meant: 12:04:59.999
    // rounds up to 12:05:00. The upper bound matters at the day's end, where 23:59:59.700 would
    // round to 86400 seconds and be written as hour 24; it stays at 86399, "235959".
    const int seconds = std::clamp((time.msecsSinceStartOfDay() + 500) / 1000, 0, 86399);
    char text[8];
    char *at = PutTwoDigits(text, seconds / 3600);
    at = PutTwoDigits(at, seconds / 60 % 60);
    // Seconds are written only when there are some: 12:05:00 gives "1205", 12:05:30 gives
    // "120530".
    if (seconds % 60 != 0)
        at = PutTwoDigits(at, seconds % 60);
    return QString::fromLatin1(text, at - text);
}

namespace {

QString TimeText(const QTime &time)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d%02d", time.hour(), time.minute());
    return QString::fromLatin1(text);
}

// kHz as MHz with three decimals ("%.3f" of a whole number of kHz), without printf.
QString MegahertzText(qint32 khz)
{
    char text[24];
    // Four characters are held back for the point and the three decimals. 14074 gives "14" and a
    // rest of 74, written as 0, 7, 4: "14.074"; 472 gives "0.472". The number must not be
    // negative, as its rest would not turn into digits; WriteItem calls this for values above 0
    // only.
    const auto end = std::to_chars(text, text + sizeof text - 4, khz / 1000).ptr;
    const int rest = khz % 1000;
    end[0] = '.';
    end[1] = char('0' + rest / 100);
    end[2] = char('0' + rest / 10 % 10);
    end[3] = char('0' + rest % 10);
    return QString::fromLatin1(text, end + 4 - text);
}

// A serial number of 0 is none logged.
bool IsZeroNumber(const QString &value)
{
    const QString text = value.trimmed();
    // "0" and "000" count as zero, an empty text does not. The test for empty is needed because
    // all_of is true for an empty range.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'0'; });
}

bool IsZeroDate(const QDateTime &moment)
{
    // Day zero of the Jet calendar at midnight, which is the number 0, stands for no date.
    // WriteItem does not apply this to columns mapped as times, where midnight is a real value and
    // gives "0000".
    return moment.date() == QDate(1899, 12, 30) && moment.time() == QTime(0, 0);
}

// The whole text of a cell: the value when it is a text (a memo is not cut), a number with "." as
// ADIF reads it whatever the locale, else the cell's text.
QString FullText(const TExportCell &cell)
{
    if (!cell.HasInfo)
        return cell.Text;
    const QVariant &value = cell.Info.Value;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide the noise of binary fractions: a stored
        // 0.30000000000000004 is written as 0.3.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return cell.Text;
    }
}

// A LoTW or eQSL status word as the format's sent state: uploaded (and what the service made of it)
// Y, to go out with the next upload Q, not to be uploaded I; a word the log does not know is not
// written.
QString SentStateOf(const QString &status)
{
    const QString word = status.trimmed();
    for (const char *sent : {"Uploaded", "Accepted", "Confirmed"})
        if (word.compare(QLatin1String(sent), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Y");
    if (word.compare(QLatin1String("Exported"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Q");
    if (word.compare(QLatin1String("Rejected"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("I");
    // WriteItem drops a field whose value is empty, so an unknown word leaves the field out of the
    // record.
    return QString();
}

} // namespace

// What is known of a column before any value is read. TagOf fills the tag, the form and the column
// name; WriteItem adds the slot and the two flags on the first record. Mapped tells a column found
// in the tag map from one whose value must be shaped by its database type.
struct TADIFExport::TCellTag {
    QString Tag;
    TAdifValueForm Form = TAdifValueForm::Plain;
    bool Mapped = false;
    QString Column;
    // Taken once for the run: the tag's slot, and whether it is DXCC or a serial number.
    int Slot = -1;
    bool Dxcc = false;
    bool Serial = false;
};

TADIFExport::TADIFExport(TExportJob &component, TExportType type, const QString &fileName)
    : TCustomTextExport(component, type, fileName)
{
    // The count lives in the job, not in the writer, so it has to be set back for each new export.
    m_component.LOTWRecordCount = 0;
    LoadDXCCList();
}

// Defined here because the header only declares TCellTag, and deleting the pointers in
// m_columnTags needs the full type.
TADIFExport::~TADIFExport() = default;

void TADIFExport::LoadDXCCList()
{
    // A failure here does not stop the export. Texts missing from the list get the number 0 and an
    // empty code text, so their DXCC field is left out, while the row's entity still has its
    // abbreviation. The keys are trimmed and in upper case, and each lookup must prepare its text
    // the same way.
    try {
        tnk::jet::Query query =
            GetCtryDBConnection().OpenQuery(QStringLiteral("select Dxcc_code, DXCC_abbr from DXCC_Tab"));
        while (query.next())
            m_dxccCodes.insert(query.value(1).toString().trimmed().toUpper(),
                               query.value(0).toString().trimmed());
    } catch (const std::exception &error) {
        qCWarning(lcConvert) << "no DXCC list: DXCC numbers will not be written:" << error.what();
    }
}

QString TADIFExport::ColumnNameOf(const TExportCell &cell)
{
    const tnk::dataset::TField *field = cell.HasInfo ? cell.Info.Field : nullptr;
    if (!field)
        return {};
    const QString name = field->FieldName();
    // The answer is kept by field name, so the query's SQL is searched once for each name and not
    // for every record.
    if (const auto known = m_columnNames.constFind(name); known != m_columnNames.constEnd())
        return *known;
    QString column = name;
    const QString expression = MapQueryFieldName(field->DataSet().SQL(), name);
    if (!expression.isEmpty()) {
        // Only a plain column stands behind an alias; an expression keeps the alias.
        QString plain = expression.mid(expression.lastIndexOf(u'.') + 1);
        // Without the table's name and the brackets, "Log.[L_Call]" becomes "L_Call". Something
        // like "Left(Log.L_Call,3)" leaves "L_Call,3)", which fails the pattern, so the alias
        // stays.
        plain.remove(u'[').remove(u']');
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (identifier.match(plain).hasMatch())
            column = plain;
    }
    m_columnNames.insert(name, column);
    return column;
}

TADIFExport::TCellTag TADIFExport::TagOf(const TExportCell &cell, int position)
{
    TCellTag result;
    const tnk::dataset::TField *field = cell.HasInfo ? cell.Info.Field : nullptr;
    if (!field) {
        // A cell without a field is either the running row number or is named by its position, as
        // in "Fld3".
        result.Tag = cell.HasInfo && cell.Info.RowKey == RowNumberKey ? QStringLiteral("LineNr")
                                                                      : QStringLiteral("Fld%1").arg(position);
        return result;
    }
    result.Column = ColumnNameOf(cell);
    TAdifWriteTag entry;
    if (AdifWriteTagOf(result.Column, entry)) {
        result.Mapped = true;
        result.Form = entry.Form;
        result.Tag = entry.Tag;
    }
    // A map entry may give a form without a tag; the column's name then serves as the tag. The
    // display label is the last resort, rid of characters that belong to quoting and not to a
    // name.
    if (result.Tag.isEmpty())
        result.Tag = result.Column;
    if (result.Tag.isEmpty()) {
        result.Tag = field->DisplayLabel();
        result.Tag.remove(u'"').remove(u'.').remove(u'[').remove(u']');
    }
    return result;
}

void TADIFExport::BeginExport(const TExportColumns &columns)
{
    TCustomTextExport::BeginExport(columns);
    // The header needs the fields behind the cells, which come with a row, so it waits for the
    // first one. An export without rows gets no header.
    m_headerPending = true;
    // The extra room takes the record that carries the text past the flush size, so the buffer
    // seldom has to grow.
    m_text.reserve(kFlushSize + 4096);
}

void TADIFExport::WriteHeader(const TExportRow &row)
{
    if (m_component.LOTWMode) {
        m_text += QStringLiteral("LOTWSTATION=") + m_component.LOTWStation + QStringLiteral("\r\n\r\n");
    }
    m_text += QStringLiteral("ADIF Export from ") + kAdifProgramName +
              QStringLiteral(" for Linux  Version ") + m_component.ProgramVersion +
              QStringLiteral("\r\n");
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    m_text += QStringLiteral("Date : ") + locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
              locale.toString(now.time(), QLocale::ShortFormat) + QStringLiteral("\r\n");
    if (m_component.HasOption(TExportOption::ShowColHeaders)) {
        m_text += QStringLiteral("Exported Fields :\r\n");
        QString line;
        bool first = true;
        for (size_t i = 0; i < row.size(); ++i) {
            if (!row[i].HasInfo || !row[i].Info.Field)
                continue;
            // The comma before a name starts the next line.
            line += (first ? QString() : QStringLiteral(",")) + TagOf(row[i], int(i)).Tag;
            first = false;
            // Tested after the name is added, so a name is never split between two lines.
            if (line.size() > kLineLimit) {
                m_text += line + QStringLiteral("\r\n");
                line.clear();
            }
        }
        if (!line.isEmpty())
            m_text += line + QStringLiteral("\r\n");
    }
    // What other programs read of the header: the format's version and the program that wrote it.
    m_lineLength = 0;
    // A null type leaves out the type part, giving "<PROGRAMID:8>TARNWICK" with no third item
    // between the brackets.
    AddPiece(u"ADIF_VER", QString::fromLatin1(kBandModeVersion), QChar());
    AddPiece(u"PROGRAMID", kAdifProgramName, QChar());
    AddPiece(u"PROGRAMVERSION", m_component.ProgramVersion, QChar());
    m_text += QStringLiteral("\r\n<EOH>\r\n");
    m_lineLength = 0;
    // The positions found on this first row are used for every later one, so the column order must
    // hold for the run. They are compared by resolved column name, which also finds a column
    // behind an alias. For the region the first match stays; for the others a later match replaces
    // an earlier one.
    for (size_t i = 0; i < row.size(); ++i) {
        const QString column = ColumnNameOf(row[i]);
        if (column.compare(QLatin1String("P_DXCC"), Qt::CaseInsensitive) == 0)
            m_dxccColumn = int(i);
        else if (column.compare(QLatin1String("L_Call"), Qt::CaseInsensitive) == 0)
            m_callColumn = int(i);
        else if (column.compare(QLatin1String("L_SAT_NAME"), Qt::CaseInsensitive) == 0)
            m_satNameColumn = int(i);
        else if (column.compare(QLatin1String("L_SAT_MODE"), Qt::CaseInsensitive) == 0)
            m_satModeColumn = int(i);
        else if (m_regionColumn < 0 && (column.compare(QLatin1String("P_REGION"), Qt::CaseInsensitive) == 0 ||
                                        column.compare(QLatin1String("REGION"), Qt::CaseInsensitive) == 0))
            m_regionColumn = int(i);
    }
}

QString TADIFExport::LotwName(const QString &tag, const QString &value) const
{
    const auto &map = AdifLotwHooks().MapToLOTW;
    return map ? map(tag.toUpper(), value) : value;
}

// False when the operator chose to leave the QSO out.
bool TADIFExport::CheckSatellite(TExportRow &row)
{
    // Without both columns there is nothing to compare, and the cells below could not be indexed.
    if (!m_component.LOTWMode || m_satNameColumn < 0 || m_satModeColumn < 0)
        return true;
    TExportCell &nameCell = row[size_t(m_satNameColumn)];
    TExportCell &modeCell = row[size_t(m_satModeColumn)];
    const QString name = CleanText(FullText(nameCell));
    const QString mode = CleanText(FullText(modeCell));
    if (name.isEmpty() && mode.isEmpty())
        return true;
    // Satellite mode and satellite name must come together. Both present, or a name missing with
    // another mode, passes without a question.
    const bool satMode = mode.compare(QLatin1String("SAT"), Qt::CaseInsensitive) == 0;
    QString first, second;
    if (satMode && name.isEmpty()) {
        first = TranslateText(QStringLiteral("PROP_MODE = \"SAT\" but no SAT_NAME"));
        second = TranslateText(QStringLiteral("Press   YES   to set the SAT_NAME."));
    } else if (!satMode && !name.isEmpty()) {
        first = TranslateText(QStringLiteral("SAT_NAME set but PROP_MODE is not \"SAT\""));
        second = TranslateText(QStringLiteral("Press   YES   to set PROP_MODE to \"SAT\"."));
    } else {
        return true;
    }
    TMessageBoxRequest box;
    box.icon = TMsgBox::Critical;
    box.title = TranslateText(QStringLiteral("Export"));
    box.text = first + QStringLiteral("\r\n\r\n") + second + QStringLiteral("\r\n\r\n") +
               TranslateText(QStringLiteral("Ignore the QSO or Cancel the Export and correct the Log."));
    box.buttons = TMsgBox::Yes | TMsgBox::Cancel | TMsgBox::Ignore;
    switch (ShowMessageBox(m_component.OwnerWindow, box)) {
    case TMsgBox::Yes: {
        // The empty name is the one to fill; otherwise the mode is wrong. For the name, the hook
        // is asked with an empty value and its answer is used.
        TExportCell &fix = name.isEmpty() ? nameCell : modeCell;
        fix.Text = name.isEmpty() ? LotwName(QStringLiteral("SAT_NAME"), QString()) : QStringLiteral("SAT");
        // FullText prefers a text in Info.Value to Text, so changing Text alone would still export
        // the old value.
        fix.Info.Value = fix.Text;
        fix.Info.DisplayText = fix.Text;
        return true;
    }
    case TMsgBox::Cancel:
        if (const auto &cancel = AdifLotwHooks().Cancel)
            cancel();
        // True is returned so that WriteItem finishes this record; the flag then marks the export
        // as cancelled and turns away the rows that follow.
        m_stopped = true;
        return true;
    default:
        return false;
    }
}

QString TADIFExport::RowDXCC(const TExportRow &row, int &code)
{
    code = 0;
    // A DXCC column settles the entity even when its cell is blank or unknown; the call is looked
    // up only when the export has no such column.
    if (m_dxccColumn >= 0 && size_t(m_dxccColumn) < row.size()) {
        const TEntity &entity = EntityOf(FullText(row[size_t(m_dxccColumn)]));
        code = entity.Code;
        return entity.Abbreviation;
    }
    if (m_callColumn >= 0 && size_t(m_callColumn) < row.size()) {
        const QString call = CleanText(FullText(row[size_t(m_callColumn)]));
        try {
            TTKCtryInfo &info = GetCtryInfo();
            if (!call.isEmpty() && info.SetCall(call, 0.0) > 0) {
                const QString dxcc = info.GetDXCCAbbr();
                code = m_dxccCodes.value(dxcc.trimmed().toUpper()).toInt();
                return dxcc;
            }
        } catch (const std::exception &error) {
            qCWarning(lcConvert) << "no entity for" << call << error.what();
        }
    }
    // No entity: an empty abbreviation with the code still 0.
    return {};
}

QString TADIFExport::RowRegion(const TExportRow &row) const
{
    return m_regionColumn >= 0 && size_t(m_regionColumn) < row.size() ? FullText(row[size_t(m_regionColumn)])
                                                                      : QString();
}

int TADIFExport::TagSlot(const QString &tag)
{
    const QString key = tag.toUpper();
    const auto known = m_tagSlots.constFind(key);
    if (known != m_tagSlots.constEnd())
        return *known;
    // Slots are numbered in order of first use, and the map and m_slotWritten grow together, so
    // the map's size is the index of the entry added below.
    const int slot = int(m_tagSlots.size());
    m_tagSlots.insert(key, slot);
    // 0 means not written yet. It cannot match a record, since WriteItem raises m_record to 1
    // before the first one.
    m_slotWritten.push_back(0);
    return slot;
}

bool TADIFExport::FirstOfRecord(int slot)
{
    // Two columns of one tag (the QSO's and the call book's name): the first with a value is written.
    if (m_slotWritten[size_t(slot)] == m_record)
        return false;
    // Storing the record's number makes every slot free again once m_record moves on, with nothing
    // to clear. The call claims the tag, so it must come only after the value is known to be
    // wanted.
    m_slotWritten[size_t(slot)] = m_record;
    return true;
}

const TADIFExport::TEntity &TADIFExport::EntityOf(const QString &text)
{
    // The reference points into the hash, and a later insertion can move its entries. Callers copy
    // what they need at once.
    const auto known = m_entities.constFind(text);
    if (known != m_entities.constEnd())
        return *known;
    TEntity entity;
    // Code is looked up by the cleaned abbreviation, cut to 20 characters, and CodeText by the
    // text as it came, only trimmed. An unknown text is kept too, with 0 and an empty code text,
    // so it is not looked up again.
    entity.Abbreviation = CutText(CleanText(text), 20);
    entity.Code = m_dxccCodes.value(entity.Abbreviation.trimmed().toUpper()).toInt();
    entity.CodeText = m_dxccCodes.value(text.trimmed().toUpper());
    return *m_entities.insert(text, entity);
}

const std::pair<QString, QString> &TADIFExport::AdifModeOf(const QString &logMode)
{
    const auto known = m_modes.constFind(logMode);
    if (known != m_modes.constEnd())
        return *known;
    QString mode, submode;
    AdifFormOfLogMode(logMode, mode, submode);
    return *m_modes.insert(logMode, {mode, submode});
}

void TADIFExport::AddPiece(QStringView tag, QStringView value, QChar type)
{
    if (value.isEmpty())
        return;
    // Declared outside the block because value becomes a view of it and is read until the end of
    // the method.
    QString cleaned;
    if (value.contains(QChar(26))) {
        cleaned = WithoutCtrlZ(value.toString());
        value = cleaned;
    }
    const qsizetype before = m_text.size();
    // The length in bytes of the file's UTF-8, as other programs count it.
    const qsizetype bytes = Utf8Length(value);
    char digits[24];
    const qsizetype length = std::to_chars(digits, digits + sizeof digits, bytes).ptr - digits;
    // Equal counts mean plain ASCII, where bytes and characters agree, so the characters need not
    // be counted and two blanks do.
    const qsizetype blanks = bytes == value.size() ? 2 : BlanksAfter(value, bytes, 2);
    // Every piece of a long log's records: its characters put in place at once.
    const qsizetype size = 1 + tag.size() + 1 + length + (type.isNull() ? 0 : 2) + 1 + value.size() + blanks;
    // The size must be exact, as the space is filled without further checks. BAND with "20m" and
    // type C is 1 + 4 + 1 + 1 + 2 + 1 + 3 + 2 = 15 characters. Doubling the capacity keeps the
    // number of copies low while the text grows.
    if (m_text.capacity() < before + size)
        m_text.reserve(std::max<qsizetype>(2 * m_text.capacity(), before + size));
    m_text.resize(before + size);
    // Taken after the resize, which may move the text; an earlier pointer could be stale.
    QChar *out = m_text.data() + before;
    const auto put = [&out](QStringView text) {
        std::copy(text.begin(), text.end(), out);
        out += text.size();
    };
    *out++ = u'<';
    put(tag);
    *out++ = u':';
    for (qsizetype i = 0; i < length; ++i)
        *out++ = QLatin1Char(digits[i]);
    if (!type.isNull()) {
        *out++ = u':';
        *out++ = type;
    }
    *out++ = u'>';
    put(value);
    std::fill_n(out, blanks, QChar(u' '));
    m_lineLength += int(size);
    // The break falls after the blanks, between two pieces, so it does not land inside a counted
    // value.
    if (m_lineLength > kLineLimit) {
        m_text += QStringLiteral("\r\n");
        m_lineLength = 0;
    }
}

void TADIFExport::AddMultiLine(const QString &tag, const QString &value)
{
    if (value.isEmpty())
        return;
    const QString clean = WithoutCtrlZ(value);
    // Such a value starts on a line of its own, so a line already begun is closed first.
    if (m_lineLength > 0)
        m_text += QStringLiteral("\r\n");
    const qsizetype bytes = Utf8Length(clean);
    // The value is joined on and not passed through arg, so a "%1" inside it stays as it is. No
    // minimum of blanks is asked for, because the line end already separates the value from what
    // follows.
    m_text += QStringLiteral("<%1:%2:M>\r\n").arg(tag).arg(bytes) + clean +
              QString(BlanksAfter(clean, bytes, 0), u' ') + QStringLiteral("\r\n");
    m_lineLength = 0;
}

void TADIFExport::WriteItem(const TExportRow &row, int rowNumber)
{
    TCustomTextExport::WriteItem(row, rowNumber);
    if (row.empty() || m_stopped)
        return;
    // Must come before the satellite test, which reads column positions that WriteHeader finds.
    if (m_headerPending) {
        WriteHeader(row);
        m_headerPending = false;
    }
    // Only the satellite check changes cells: the row is copied for it alone.
    TExportRow checked;
    const bool satellites = m_component.LOTWMode && m_satNameColumn >= 0 && m_satModeColumn >= 0;
    if (satellites) {
        // The copy can take a corrected name or mode while the caller's row stays unchanged. A QSO
        // left out returns before the record number and the LoTW count are raised.
        checked = row;
        if (!CheckSatellite(checked))
            return;
    }
    const TExportRow &cells = satellites ? checked : row;
    int dxccCode = 0;
    // Worked out before the loop, since a state or county cell can stand before the DXCC cell in
    // the row.
    const QString dxcc = RowDXCC(cells, dxccCode);
    m_lineLength = 0;
    ++m_record;
    for (size_t i = 0; i < cells.size(); ++i) {
        const TExportCell &cell = cells[i];
        // Caught per cell, so one that fails is missing from the record while the rest is still
        // written.
        try {
            if (m_columnTags.size() <= i)
                m_columnTags.resize(i + 1);
            if (!m_columnTags[i]) {
                // The column's tag, its slot and what it is, once for the run.
                auto made = std::make_unique<TCellTag>(TagOf(cell, int(i)));
                made->Slot = TagSlot(made->Tag);
                made->Dxcc = made->Tag.compare(QLatin1String("DXCC"), Qt::CaseInsensitive) == 0 &&
                             made->Form == TAdifValueForm::Plain;
                made->Serial = made->Tag.compare(QLatin1String("STX"), Qt::CaseInsensitive) == 0 ||
                               made->Tag.compare(QLatin1String("SRX"), Qt::CaseInsensitive) == 0;
                m_columnTags[i] = std::move(made);
            }
            // The vector holds pointers, so this reference and the view of the tag below stay
            // valid when the vector grows.
            const TCellTag &tag = *m_columnTags[i];
            const tnk::dataset::TField *field = cell.HasInfo ? cell.Info.Field : nullptr;
            // The tag as the column names it, unless the row's entity renames it.
            QStringView name = tag.Tag;
            int slot = tag.Slot;
            bool renamed = false;
            QString value = FullText(cell);
            QChar type = u'C';
            QDateTime moment;
            const QString *submode = nullptr;
            switch (tag.Form) {
            case TAdifValueForm::CountyByDXCC:
                if (!m_component.LOTWMode) {
                    value = AdifSubRegionField(dxccCode, dxcc, value, RowRegion(cells)).Value;
                } else if (!IsAdifUSEntity(dxccCode, dxcc)) {
                    // In LoTW mode a county outside the US goes out under its column's own name,
                    // not under the county tag.
                    name = tag.Column;
                    renamed = true;
                }
                break;
            case TAdifValueForm::StateByDXCC:
                if (!m_component.LOTWMode) {
                    const TAdifField state = AdifRegionField(dxccCode, dxcc, value);
                    value = state.Value;
                    // A different tag in the answer means the entity's subdivision is not what the
                    // column's tag stands for, so it is written as REGION.
                    if (state.Tag != tag.Tag) {
                        name = u"REGION";
                        renamed = true;
                    }
                } else if (!IsAdifUSEntity(dxccCode, dxcc) && !IsAdifCanada(dxccCode, dxcc)) {
                    name = u"REGION";
                    renamed = true;
                }
                break;
            case TAdifValueForm::SentState:
                value = SentStateOf(value);
                break;
            case TAdifValueForm::Time:
            case TAdifValueForm::EndTime:
                // A cell without a readable moment gives an empty value, and the field is skipped
                // further down.
                value = CellMoment(cell, moment) ? AdifTimeOfDayText(moment.time()) : QString();
                type = u'T';
                break;
            case TAdifValueForm::Date:
                value =
                    CellMoment(cell, moment) && !IsZeroDate(moment) ? AdifDateText(moment.date()) : QString();
                type = u'D';
                break;
            case TAdifValueForm::YesNo:
            case TAdifValueForm::Complete: {
                const QStringView text = QStringView(value).trimmed();
                if (!text.isEmpty()) {
                    const bool one = text.startsWith(u'1') || cell.Info.BoolState == 2;
                    const bool yesWhenOne = tag.Form == TAdifValueForm::YesNo;
                    // The two forms read the same cell in opposite ways. A "1" gives Y for YesNo
                    // (true == true) and N for Complete (true == false).
                    value = one == yesWhenOne ? QStringLiteral("Y") : QStringLiteral("N");
                }
                break;
            }
            case TAdifValueForm::Frequency: {
                // Stored in kHz, written in MHz, also below 1 MHz where the value could pass for MHz.
                const qint32 khz = StrToIntLoose(value);
                value = khz > 0 ? MegahertzText(khz) : QString();
                break;
            }
            case TAdifValueForm::LotwName:
                if (m_component.LOTWMode) {
                    value = LotwName(name.toString(), value);
                } else if (name.compare(QLatin1String("MODE"), Qt::CaseInsensitive) == 0) {
                    // Other programs know a mode by the format's enumeration: FT4 is MFSK with its
                    // submode. A mode the enumeration lacks is written as the log names it.
                    const std::pair<QString, QString> &adif = AdifModeOf(value);
                    if (!adif.first.isEmpty())
                        value = adif.first;
                    // Points into m_modes. Nothing is inserted there before the submode is written
                    // below, so the pointer holds.
                    submode = &adif.second;
                }
                break;
            case TAdifValueForm::Call:
                value.replace(u'*', u'/');
                break;
            case TAdifValueForm::Text:
                break;
            case TAdifValueForm::Plain:
                if (field && !tag.Mapped) {
                    const JetType dataType = field->DataType();
                    if (dataType == JetType::DateTime) {
                        // Cleared first, so a cell with no date or with the zero date leaves no
                        // field instead of its display text.
                        value.clear();
                        if (CellMoment(cell, moment) && !IsZeroDate(moment)) {
                            // A moment on day zero with a time other than midnight is a time of
                            // day alone: 0.5 gives "1200".
                            if (moment.date() == QDate(1899, 12, 30)) {
                                value = AdifTimeOfDayText(moment.time());
                                type = u'T';
                            } else {
                                value = moment.time() == QTime(0, 0)
                                            ? AdifDateText(moment.date())
                                            : AdifDateText(moment.date()) + u' ' + TimeText(moment.time());
                                type = u'D';
                            }
                        }
                    } else if (dataType == JetType::Counter || dataType == JetType::Binary) {
                        // The slot is claimed only when there is a value, so an empty cell leaves
                        // the tag free for another column. These values are complete here and skip
                        // the common steps below.
                        if (!value.isEmpty() && FirstOfRecord(slot))
                            AddMultiLine(tag.Tag, value);
                        continue;
                    }
                }
                break;
            }
            if (!renamed) {
                // Both tests belong to the column's own tag and do not apply once the field is
                // renamed. A DXCC text missing from the list turns empty and is dropped; a serial
                // of zero is skipped before its slot is claimed.
                if (tag.Dxcc)
                    value = EntityOf(value).CodeText;
                if (tag.Serial && IsZeroNumber(value))
                    continue;
            } else {
                // A renamed field must claim the slot of its new name, or a REGION column in the
                // same row could write that tag a second time.
                slot = TagSlot(name.toString());
            }
            if (value.isEmpty() || !FirstOfRecord(slot))
                continue;
            AddPiece(name, value, type);
            if (submode && !submode->isEmpty()) {
                // Looked up on first use. The shared slot means a SUBMODE column earlier in the
                // row keeps its value, and one that comes later is skipped.
                if (m_submodeSlot < 0)
                    m_submodeSlot = TagSlot(QStringLiteral("SUBMODE"));
                if (FirstOfRecord(m_submodeSlot))
                    AddPiece(u"SUBMODE", *submode, u'C');
            }
        } catch (const std::exception &error) {
            qCWarning(lcConvert) << "ADIF export: a cell left out:" << error.what();
        }
    }
    m_text += QStringLiteral("<EOR>\r\n");
    m_lineLength = 0;
    // Written on in pieces of whole records: a long log is not held as text and as bytes at once.
    if (m_text.size() >= kFlushSize)
        FlushText();
    if (m_component.LOTWMode) {
        ++m_component.LOTWRecordCount;
        if (const auto &report = AdifLotwHooks().SetRecordCount)
            report(m_component.LOTWRecordCount);
    }
    // Set only after the record has its end mark, so the text never stops in the middle of a
    // record.
    if (m_stopped)
        m_cancelled = true;
}

void TADIFExport::EndExport()
{
    if (m_component.LOTWMode)
        m_text += QStringLiteral("Recordcount=%1\r\n").arg(m_component.LOTWRecordCount);
    // Writes what has gathered since the last flush, which for a small log is the whole file.
    FlushText();
}

void TADIFExport::FlushText()
{
    // One encoding for the whole file: UTF-8, whose bytes the lengths count. A refused write is told
    // by the commit.
    m_output->Write(m_text.toUtf8());
    // Resizing to 0 keeps the reserved memory for the next records, where clear() would give it
    // up.
    m_text.resize(0);
}

/*
 * Sets one field to one value for a whole selection of QSOs. The clicked column's expression is
 * first resolved to a table, field and key, then checked against the database catalogue, and the
 * operator's answer is converted to the column's type. The selected numbers go into the temporary
 * selection GRPTemp, which the count and the update both use in their where clause. Nothing in the
 * target table is written before the operator has confirmed the number of rows, and other views
 * are notified only after the update succeeded.
 */
#include "logview/chosen_qsos.h"

#include "core/base/dialog_hooks.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/field_map.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "logview/logging.h"
#include "logview/view_query.h"
#include "platform/jet/connection.h"
#include "platform/jet/jet_types.h"
#include "qso/qso_groups.h"

#include <QLocale>

namespace tnk::logview {

namespace {

void Message(const QString &text)
{
    ShowMessageBox(nullptr, {TMsgBox::Information, QString(), text, TMsgBox::Ok, TMsgBox::Ok});
}

// One table that can be updated through the QSOs: its name, its key column and the LOGBOOK column
// that holds this key. For EVENTS, the values of L_MYEVENTID in the chosen QSOs select the rows
// whose MY_EVENTID is equal.
struct TReachable {
    const char *table;
    const char *key;
    const char *logbookColumn;
};
// Tables other than LOGBOOK whose rows the QSOs refer to.
constexpr TReachable Reachable[] = {
    {"PQTH", "P_QTHID", "L_QTHID"},
    {"MYQTH", "MY_QTHID", "L_MYQTHID"},
    {"EVENTS", "MY_EVENTID", "L_MYEVENTID"},
    {"WCONDS", "MY_WCONDID", "L_MYCONDID"},
};

// Fields that a bulk change refuses. They are compared with names already in upper case, so a new
// entry must be written in upper case as well.
const QStringList &FixedFields()
{
    static const QStringList fields{"L_CALLID",   "L_CALL",     "L_QSONR",    "L_QSOSEQNR",
                                    "MY_QTHID",   "MY_WCONDID", "MY_EVENTID", "L_TIME",
                                    "L_DURATION", "P_QTH",      "P_QTHID"};
    return fields;
}

// Chooses how the value is asked for, by the upper-case field name. The test for DATE matches
// anywhere in the name, while the others need the whole name; whatever matches nothing is asked as
// plain text. The choice does not decide the stored type, which ParseColumnValue takes from the
// catalogue.
void SourceOfField(TBulkTarget &target)
{
    const QString &f = target.field;
    // Source and zero-one name are set together, so the name is empty for every source that does
    // not pass one.
    auto set = [&](TValueSource source, const QString &zeroOne = {}) {
        target.source = source;
        target.zeroOneName = zeroOne;
    };
    if (f == "L_BANDID")
        set(TValueSource::Band);
    else if (f == "L_MODEID")
        set(TValueSource::Mode);
    else if (f == "L_MYQTHID")
        set(TValueSource::OwnQTH);
    else if (f == "L_MYCONDID")
        set(TValueSource::WorkingConditions);
    else if (f == "L_MYEVENTID")
        set(TValueSource::Event);
    else if (f == "L_QSL_ACTION")
        set(TValueSource::QSLAction);
    else if (f.contains("DATE"))
        set(TValueSource::Date);
    else if (f == "L_SAT_MODE")
        set(TValueSource::SatMode);
    else if (f == "L_SAT_NAME")
        set(TValueSource::SatName);
    else if (f == "L_INCOMPLETE")
        set(TValueSource::ZeroOne, "Incomplete");
    else if (f == "L_LOTW_RECEIVED" || f == "L_EQSL_RECEIVED")
        set(TValueSource::ZeroOne, f);
    else if (f == "L_LOTW_STATUS")
        set(TValueSource::LoTWStatus);
    else if (f == "L_EQSL_STATUS")
        set(TValueSource::EQSLStatus);
    else
        set(TValueSource::Text);
}

// The table and column as the catalogue spells them; empty when either is unknown.
std::optional<tnk::jet::ColumnInfo> CatalogueColumn(tnk::jet::Connection &log, const QString &table,
                                                    const QString &column)
{
    if (!log.tableExists(table))
        return std::nullopt;
    for (const auto &info : log.columns(table))
        if (info.name.compare(column, Qt::CaseInsensitive) == 0)
            return info;
    return std::nullopt;
}

std::optional<qint64> ParseInteger(const QString &text)
{
    bool ok = false;
    // The operator's locale is tried first and the plain notation second. Under a German locale
    // "1.234" is therefore read as 1234, with the point as a group separator.
    qint64 value = QLocale().toLongLong(text, &ok);
    if (!ok)
        value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// The result has three meanings: no value at all when the text does not fit the column or the
// column is unknown, a null QVariant when the field is to be cleared, and otherwise the converted
// value. Callers must keep the first two apart.
std::optional<QVariant> ParseColumnValue(tnk::jet::Connection &log, const QString &table,
                                         const QString &column, const QString &text)
{
    const auto info = CatalogueColumn(log, table, column);
    if (!info)
        return std::nullopt;
    const QString value = text.trimmed();
    // Empty or blank text clears the field, which a required column does not allow.
    if (value.isEmpty())
        return info->required ? std::nullopt : std::optional<QVariant>(QVariant());
    using tnk::jet::JetType;
    switch (info->type) {
    case JetType::DateTime: {
        const QLocale locale;
        // The notations are tried from the local ones to ISO, and the first that yields a valid
        // date wins. A date without a time is stored as the start of that day.
        QDateTime at = locale.toDateTime(value, QLocale::ShortFormat);
        if (!at.isValid()) {
            const QDate day = locale.toDate(value, QLocale::ShortFormat);
            if (day.isValid())
                at = day.startOfDay();
        }
        if (!at.isValid()) {
            // The short format often has a two-digit year; a typed or picked four-digit one is meant too.
            QString format = locale.dateFormat(QLocale::ShortFormat);
            // With the format "dd.MM.yy" the text "05.03.2024" fails above; widened to
            // "dd.MM.yyyy" it is read as 5 March 2024. The test matters because replacing "yy" in
            // a format that already has "yyyy" would double it to eight letters.
            if (!format.contains("yyyy"))
                format.replace("yy", "yyyy");
            const QDate day = locale.toDate(value, format);
            if (day.isValid())
                at = day.startOfDay();
        }
        if (!at.isValid())
            at = QDateTime::fromString(value, Qt::ISODate);
        if (!at.isValid()) {
            const QDate day = QDate::fromString(value, Qt::ISODate);
            if (day.isValid())
                at = day.startOfDay();
        }
        return at.isValid() ? std::optional<QVariant>(at) : std::nullopt;
    }
    case JetType::YesNo: {
        // Upper and lower case are alike, and English and German words are accepted whatever the
        // locale. Any other text, such as "2", is refused and not taken as true.
        const QString lower = value.toLower();
        if (lower == "1" || lower == "-1" || lower == "true" || lower == "yes" || lower == "ja")
            return QVariant(true);
        if (lower == "0" || lower == "false" || lower == "no" || lower == "nein")
            return QVariant(false);
        return std::nullopt;
    }
    case JetType::Byte:
    case JetType::SmallInt:
    case JetType::Integer:
    case JetType::Counter: {
        const auto number = ParseInteger(value);
        return number ? std::optional<QVariant>(*number) : std::nullopt;
    }
    case JetType::Single:
    case JetType::Double:
    case JetType::Numeric:
    case JetType::Currency: {
        bool ok = false;
        // The local notation wins here too: with a German locale "1,5" is one and a half. Only a
        // text the locale cannot read is tried with a decimal point.
        double number = QLocale().toDouble(value, &ok);
        if (!ok)
            number = QLocale::c().toDouble(value, &ok);
        return ok ? std::optional<QVariant>(number) : std::nullopt;
    }
    case JetType::Text:
        // A text that is too long is refused, not shortened: with a maximum of 10, 11 characters
        // fail. A maximum of 0 means that no length is checked.
        if (info->maxLength > 0 && value.size() > info->maxLength)
            return std::nullopt;
        return QVariant(value);
    case JetType::Memo:
        return QVariant(value);
    // Column types not listed above cannot be changed in bulk.
    default:
        return std::nullopt;
    }
}

// Resolves a column expression to what has to be updated. An expression without a known field or
// table gives nothing silently, while a field or table that may not be changed is reported to the
// operator first.
std::optional<TBulkTarget> BulkTargetOfExpr(const QString &expression)
{
    TBulkTarget target;
    target.field = TViewQuery::FieldNameOfExpr(expression.toUpper()).toUpper().left(40);
    target.table = TableOfField(target.field).toUpper().left(40);
    if (target.field.isEmpty() || target.table.isEmpty())
        return std::nullopt;
    // A looked-up text changes the QSO's reference to it.
    if (target.table == "MODES") {
        // The whole target is replaced, so its key columns are empty again and are filled in
        // further down.
        target = {"LOGBOOK", "L_MODEID", {}, {}, {}, {}};
    } else if (target.table == "BANDS") {
        target = {"LOGBOOK", "L_BANDID", {}, {}, {}, {}};
    } else if (target.table == "MYQTH" && target.field == "MY_STATION") {
        // Only the station name stands for the reference. Any other MYQTH field stays a change to
        // the MYQTH row itself, and so shows in every QSO that refers to this row, chosen or not.
        target = {"LOGBOOK", "L_MYQTHID", {}, {}, {}, {}};
    } else if (target.table == "WCONDS" && target.field == "MY_CONDITIONS") {
        target = {"LOGBOOK", "L_MYCONDID", {}, {}, {}, {}};
    } else if (target.table == "EVENTS" && target.field == "MY_EVENT") {
        target = {"LOGBOOK", "L_MYEVENTID", {}, {}, {}, {}};
    }
    // Tested after the redirection above, so a looked-up text is judged by the LOGBOOK column it
    // was turned into.
    if (target.table == "ADDRESS" || target.table == "CALLBOOK" || FixedFields().contains(target.field)) {
        Message(FormatWithText(TranslateText("FLDNOTUPDT"), target.field));
        return std::nullopt;
    }
    if (target.table == "LOGBOOK") {
        // The column logbookColumn stays empty for LOGBOOK, which tells BulkChangeQSOs that the
        // QSO numbers themselves are the keys.
        target.keyColumn = "L_QSONR";
    } else {
        bool found = false;
        for (const auto &reach : Reachable) {
            if (target.table == QLatin1String(reach.table)) {
                target.keyColumn = QLatin1String(reach.key);
                target.logbookColumn = QLatin1String(reach.logbookColumn);
                found = true;
            }
        }
        if (!found) {
            Message(FormatWithText(TranslateText("UPINVTAB"), target.table));
            return std::nullopt;
        }
    }
    SourceOfField(target);
    return target;
}

// Replaces the temporary selection, which is shared, with the given numbers. Despite the
// parameter's name, BulkChangeQSOs also passes keys of other tables. Clearing first is essential,
// or numbers of an earlier selection would be changed too.
void FillTempSelection(const QStringList &qsoNumbers)
{
    QSOGroups().ClearTempSelection();
    QSOGroups().ImportTempSelection(qsoNumbers);
    QSOGroups().EndImport();
}

TBulkResult BulkChangeQSOs(tnk::jet::Connection &log, const QString &caption, const QString &expression,
                           const QStringList &qsoNumbers, const TBulkValueAsker &ask)
{
    const auto target = BulkTargetOfExpr(expression);
    if (!target)
        return TBulkResult::Nothing;
    // The names reach the statement as text: only what the catalogue knows, quoted.
    const auto column = CatalogueColumn(log, target->table, target->field);
    if (!column || !CatalogueColumn(log, target->table, target->keyColumn) ||
        (!target->logbookColumn.isEmpty() && !CatalogueColumn(log, "LOGBOOK", target->logbookColumn))) {
        Message(FormatWithText(TranslateText("FLDNOTUPDT"), target->field));
        return TBulkResult::Refused;
    }
    // The operator is asked only after target and columns have been accepted, so nobody types a
    // value for a field that would be refused anyway.
    const auto answer = ask(*target, caption.left(40));
    if (!answer)
        return TBulkResult::Cancelled;
    QString text = *answer;
    // Bands and modes are answered by name but stored by ID. The original answer is kept, so that
    // the message about a bad value quotes what was entered.
    if (target->source == TValueSource::Band)
        text = QString::number(GetBandList().BandIDOfName(text));
    else if (target->source == TValueSource::Mode)
        text = QString::number(GetModeList().IDOfName(text));
    const auto value = ParseColumnValue(log, target->table, column->name, text);
    if (!value) {
        Message(FormatWithTexts(TranslateText("UPBADVAL"), {*answer, caption.left(40)}));
        return TBulkResult::Refused;
    }

    using tnk::jet::quotedName;
    const QString table = quotedName(target->table);
    const QString key = quotedName(target->keyColumn);
    try {
        FillTempSelection(qsoNumbers);
        // For another table the QSO numbers are exchanged for the keys these QSOs refer to. Three
        // QSOs with L_MYQTHID 7, 7 and null give the single key 7, so one row is counted and
        // changed. GRPTemp then holds keys, no longer QSO numbers.
        if (!target->logbookColumn.isEmpty()) {
            QStringList keys;
            auto rows = log.query("Select Distinct " + quotedName(target->logbookColumn) +
                                  " From LogBook where L_QSONr in ( select GQSONR from GRPTemp)");
            while (rows.next())
                if (!rows.value(0).isNull())
                    keys << QString::number(rows.value(0).toLongLong());
            FillTempSelection(keys);
        }
        // Only rows that are still there count: numbers of deleted QSOs stay in the selection.
        const QString where = " where " + key + " in ( select GQSONR from GRPTemp)";
        const qint64 count = log.scalar("select Count(*) from " + table + where).toLongLong();
        if (count == 0) {
            Message(TranslateText("UPNOREC"));
            return TBulkResult::NoRecords;
        }
        const QString warning =
            FormatWithTexts(TranslateText("UPWARN1"), {QString::number(count), target->table}) + "\r" +
            TranslateText("UPCONT");
        // Every answer other than Yes leaves the target table untouched.
        if (ShowMessageBox(nullptr, {TMsgBox::Warning, QString(), warning, TMsgBox::Yes | TMsgBox::No,
                                     TMsgBox::No}) != TMsgBox::Yes)
            return TBulkResult::Declined;
        // The value travels as a parameter, so its content cannot alter the statement, and a null
        // value clears the field. The where clause is the one used for counting, so the update
        // addresses the same selection the operator confirmed.
        log.execute("Update " + table + " set " + quotedName(column->name) + " = :value" + where,
                    {{"value", *value}});
        // One signal stands for the whole change, with no single QSO named. It comes after the
        // statement, so that listeners read the new values.
        emit DatabaseNotifier().QSOsChanged(QSOsChangedTogether, 0);
        return TBulkResult::Written;
    } catch (const std::exception &error) {
        // Failures while filling the selection, counting or updating all end here: they are
        // logged, shown and returned as Failed, and the caller sees no exception from these steps.
        qCWarning(lcLogview, "bulk change failed: %s", error.what());
        ShowErrorMessage(QString::fromUtf8(error.what()));
        return TBulkResult::Failed;
    }
}

} // namespace tnk::logview

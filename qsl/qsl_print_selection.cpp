/*
 * Turns stored "Name=value" selection lines into one INSERT that fills QSLTEMP from LogBook.
 * SelectQSLPrintQSOs empties the group, lets BuildQSLPrintSelection put the statement together,
 * notes its text in a file, runs it and counts the result. Lists and flags become numbered
 * parameters; the date conditions come as text from the shared builder. A selection value that is
 * missing or empty adds no condition.
 */
#include "qsl/qsl_print_selection.h"

#include "core/base/exceptions.h"
#include "core/base/program_environment.h"
#include "core/db/data_module.h"
#include "core/db/field_map.h"
#include "platform/files/whole_file.h"
#include "qsl/logging.h"
#include "qso/qso_groups.h"

namespace {

// The first line with the name wins, whatever its case, and even when its value is empty. A line
// without "=" or with nothing before it is passed over.
QString SelectionValue(const QStringList &selection, const QString &name)
{
    for (const QString &line : selection) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed().left(255);
    }
    return {};
}

} // namespace

// Reads the text character by character; commas inside quotes belong to the name and a doubled
// quote stands for one. So "Buro, DL", Direct gives two names: Buro, DL and Direct. Unquoted names
// are trimmed, quoted ones keep their inner blanks, and empty names are dropped.
QStringList ParseActionList(const QString &stored)
{
    QStringList names;
    QString current;
    bool inQuotes = false;
    bool quoted = false;
    const auto finish = [&] {
        const QString name = quoted ? current : current.trimmed();
        if (!name.isEmpty())
            names.append(name);
        current.clear();
        quoted = false;
    };
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        if (inQuotes) {
            if (c != u'"')
                current.append(c);
            else if (i + 1 < stored.size() && stored.at(i + 1) == u'"')
                current.append(stored.at(++i));
            else
                inQuotes = false;
        } else if (c == u'"') {
            inQuotes = quoted = true;
            // Drops the blanks between a comma and the opening quote. After the closing quote,
            // quoted stays true, so stray characters before the next comma are ignored.
            current = current.trimmed();
        } else if (c == u',') {
            finish();
        } else if (!quoted) {
            current.append(c);
        }
    }
    finish();
    return names;
}

// Each condition is one more entry in Lines. BandList=3,5 with QSLSend=1 gives "Where L_BandID in
// (:p1, :p2)" and then "and L_QSL_SEND = :p3", with 3, 5 and 1 bound in that order.
TSelectionStatement BuildQSLPrintSelection(const TProgramValues &values, const QStringList &selection)
{
    TSelectionStatement st;
    st.Lines << QStringLiteral("INSERT INTO QSLTEMP (GQSONR) SELECT L_QSONR  FROM LogBook ");
    // Shared by the lists and flags, so that no parameter name occurs twice in the statement.
    int bound = 0;
    const auto connector = [&] {
        // Only the INSERT line present means that this is the first condition.
        return st.Lines.size() == 1 ? QStringLiteral(" Where ") : QStringLiteral(" and ");
    };
    // "column in (:p1, :p2)" with every entry bound.
    const auto inList = [&](const QString &column, const QVariantList &values) {
        QStringList marks;
        for (const QVariant &value : values) {
            const QString name = QStringLiteral("p%1").arg(++bound);
            marks << u':' + name;
            st.Params.bind(name, value);
        }
        st.Lines << connector() + column + QStringLiteral(" in (") + marks.join(QStringLiteral(", ")) +
                        QStringLiteral(") ");
    };
    const auto numbers = [&](const char *key) {
        QVariantList values;
        const QString text = SelectionValue(selection, QString::fromLatin1(key));
        // Empty parts are skipped, so "1,,2" gives 1 and 2, but a part of blanks only throws like
        // any other text that is no number.
        for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const qint32 id = part.trimmed().toInt(&ok);
            if (!ok)
                throw TNKInputError(
                    QStringLiteral("%1: '%2' is no number").arg(QString::fromLatin1(key), part));
            values << id;
        }
        return values;
    };
    const auto idCondition = [&](const char *key, const char *column) {
        const QVariantList ids = numbers(key);
        if (!ids.isEmpty())
            inList(QString::fromLatin1(column), ids);
    };
    idCondition("BandList", "L_BandID");
    idCondition("ModeList", "L_ModeID");
    idCondition("QTHList", "L_MYQTHID");
    QVariantList actions;
    for (const QString &name : ParseActionList(SelectionValue(selection, QStringLiteral("ActionList"))))
        actions << name;
    if (!actions.isEmpty())
        inList(QStringLiteral("L_QSL_ACTION"), actions);
    // Only the first number counts. A 0 is a condition of its own; leaving the flag out means an
    // empty value.
    const auto flag = [&](const char *key, const char *column) {
        const QVariantList value = numbers(key);
        if (value.isEmpty())
            return;
        const QString name = QStringLiteral("p%1").arg(++bound);
        st.Lines << connector() + QString::fromLatin1(column) + QStringLiteral(" = :") + name;
        st.Params.bind(name, value.first());
    };
    flag("QSLRecvd", " L_QSL_RECEIVED");
    flag("QSLSend", " L_QSL_SEND");
    // The dates through the shared selection builder: it writes them from parsed dates only.
    QStringList dates, dateLines;
    for (const char *key : {"FromDate", "ToDate"}) {
        const QString value = SelectionValue(selection, QString::fromLatin1(key));
        if (!value.isEmpty())
            dates << QString::fromLatin1(key) + u'=' + value;
    }
    BuildQSOSelectionWhere(values, dates, dateLines);
    // Takes only the entries at odd positions and gives each its own connector, so that a date
    // standing as the first condition still begins with Where.
    for (qsizetype i = 1; i < dateLines.size(); i += 2)
        st.Lines << connector() + dateLines[i];
    return st;
}

int SelectQSLPrintQSOs(TZDQ_ADOConnection &log, const TProgramValues &values, const QStringList &selection)
{
    // Cleared before the statement is built: a bad value that throws below then leaves an empty
    // group, not the previous selection.
    QSOGroups().ClearGroup(GroupIdQSLPrint);
    const TSelectionStatement st = BuildQSLPrintSelection(values, selection);
    const QString file = ProgramDir() + QStringLiteral("QSLGRP.TXT");
    QString error;
    // The file shows parameter names, not their values. A failed write is only logged; the
    // selection still runs.
    if (!tnk::files::WriteFileWhole(file, st.Lines.join(QLatin1Char('\n')).toUtf8() + '\n', &error))
        qCWarning(lcQsl) << "cannot write" << file << error;
    log.Execute(st.Text(), st.Params);
    return QSOGroups().CountQSOs(GroupIdQSLPrint);
}

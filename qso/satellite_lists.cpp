/*
 * Builds the choice lists for satellite mode and satellite name. LoadSatModeList and
 * LoadSatNameList each hand a file name and a log column to LoadList, which reads the file line by
 * line and then has AddDistinctLogValues add the column's values from the Logbook. Both sources go
 * through AddDistinct, so the list is kept sorted and without case variants at every insertion.
 */
#include "qso/satellite_lists.h"

#include "core/base/program_environment.h"
#include "core/db/data_module.h"
#include "qso/logging.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

namespace {

// A sorted list that ignores a value already held in another case.
void AddDistinct(QStringList &list, const QString &value)
{
    const auto less = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    };
    // The binary search needs a list already sorted by the same comparison, so it must start empty
    // or in that order. With "FM" held, "fm" is dropped: the first spelling stays.
    const auto at = std::lower_bound(list.begin(), list.end(), value, less);
    if (at != list.end() && at->compare(value, Qt::CaseInsensitive) == 0)
        return;
    list.insert(at, value);
}

void LoadList(TZDQ_ADOConnection &log, QStringList &target, const QString &fileName, const QString &column)
{
    target.clear();
    QFile file(ProgramFolderFile(fileName));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Without its file the list stays empty, as it always did: the log's values come only with it.
        qCInfo(lcQso) << "no satellite list" << file.fileName();
        return;
    }
    QStringList list;
    QTextStream in(&file);
    while (!in.atEnd())
        AddDistinct(list, in.readLine());
    AddDistinctLogValues(log, list, column);
    target = list;
}

} // namespace

QString ProgramFolderFile(const QString &name)
{
    const QDir dir(ProgramDir());
    // Escaped and anchored, so the dot in "SatModes.Txt" matches only a dot and longer names are
    // not picked up.
    const QStringList found =
        dir.entryList(QDir::Files)
            .filter(QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(name)),
                                       QRegularExpression::CaseInsensitiveOption));
    return dir.filePath(found.isEmpty() ? name : found.first());
}

void AddDistinctLogValues(TZDQ_ADOConnection &log, QStringList &list, const QString &column)
{
    // A failing query is only logged; the list keeps what it held, rows added before the failure
    // included.
    try {
        tnk::jet::Query q =
            log.OpenQuery(QStringLiteral("select distinct ") + column + QStringLiteral(" from Logbook"));
        while (q.next())
            AddDistinct(list, q.value(0).toString());
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "values of" << column << e.what();
    }
}

void LoadSatModeList(TZDQ_ADOConnection &log, QStringList &target)
{
    LoadList(log, target, QStringLiteral("SatModes.Txt"), QStringLiteral("L_SAT_MODE"));
}

void LoadSatNameList(TZDQ_ADOConnection &log, QStringList &target)
{
    LoadList(log, target, QStringLiteral("SatNames.Txt"), QStringLiteral("L_SAT_NAME"));
}

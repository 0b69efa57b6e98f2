/*
 * Decides which grid columns get a selection tab, lists the values their rows offer, and turns a
 * chosen value into an SQL condition on the column. The lists and the condition builders belong
 * together: the builders parse the same strings the lists produce, so a changed label needs a
 * matching change there. An empty condition stands for no restriction.
 */
#include "logview/selection_tabs.h"

#include "core/db/field_map.h"

namespace tnk::logview {

using jet::JetType;

bool IsSelectableColumn(const QString &expression, JetType type)
{
    // The names are searched for anywhere in the upper-cased expression, so a dated field wrapped
    // in a function is excluded as well.
    const QString upper = expression.toUpper();
    for (const char *dated : {"L_DATE", "L_DURATION", "L_TIME"})
        if (upper.contains(QLatin1String(dated)))
            return false;
    switch (type) {
    // A column of unknown kind gets a tab here although TabRowsOf gives it no value rows.
    case JetType::Unknown:
    case JetType::Text:
    case JetType::Byte:
    case JetType::SmallInt:
    case JetType::Integer:
    case JetType::Counter:
    case JetType::Single:
    case JetType::Double:
        return true;
    default:
        return false;
    }
}

TTabRows TabRowsOf(JetType type)
{
    switch (type) {
    case JetType::Text:
    case JetType::Memo:
        return TTabRows::Text;
    case JetType::Byte:
    case JetType::SmallInt:
    case JetType::Integer:
    case JetType::Counter:
    case JetType::Single:
    case JetType::Double:
    case JetType::Numeric:
    case JetType::Currency:
    case JetType::Binary:
        return TTabRows::Number;
    default:
        return TTabRows::None;
    }
}

QStringList TextTabs()
{
    QStringList tabs{QStringLiteral("*"), QStringLiteral("0-9")};
    for (const QChar c : QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        tabs << QString(c);
    return tabs;
}

QStringList MagnitudeTabs()
{
    QStringList tabs{QStringLiteral("*")};
    for (qint64 m = 1; m <= 10000000; m *= 10)
        tabs << QString::number(m);
    return tabs;
}

QStringList DigitTabs()
{
    QStringList tabs{QStringLiteral("*")};
    for (int d = 0; d <= 9; ++d)
        tabs << QString::number(d) + QStringLiteral("...");
    return tabs;
}

QString TextTabCondition(const QString &column, const QString &value)
{
    if (value.isEmpty() || value == u'*')
        return {};
    if (value == QLatin1String("0-9"))
        return column + QStringLiteral(" BETWEEN ") + jet::quoted(QStringLiteral("0")) +
               QStringLiteral(" and ") + jet::quoted(QStringLiteral("A"));
    return column + QStringLiteral(" LIKE ") + jet::quoted(value.left(1) + u'%');
}

QString NumberTabCondition(const QString &column, const QString &magnitude, const QString &digit)
{
    bool ok = false;
    const qint64 m = magnitude.toLongLong(&ok);
    if (!ok || m <= 0)
        return {};
    qint64 low = m, high = m * 10 - 1;
    // With magnitude 100, "3..." gives 300 to 399 and "0..." gives 0 to 99; "*" or no digit keeps
    // 100 to 999.
    if (!digit.isEmpty() && digit.front().isDigit()) {
        low = m * digit.front().digitValue();
        high = low + m - 1;
    }
    return column + QStringLiteral(" BETWEEN ") + QString::number(low) + QStringLiteral(" and ") +
           QString::number(high);
}

QString ManualSelectionCondition(const TProgramValues &program, const QStringList &values)
{
    QStringList lines;
    // The first line is left off and the others are joined as they stand, so they must bring their
    // own separators. A lone first line counts as nothing selected.
    if (!BuildQSOSelectionWhere(program, values, lines) || lines.size() < 2)
        return {};
    return lines.mid(1).join(QString());
}

} // namespace tnk::logview

/*
 * Fits signal reports to the form they are stored in: one function completes a default to at least
 * three characters, the other adds or drops the third digit by mode. Both work on a copy.
 */
#include "qso/qso_input_rules.h"

#include <QStringList>

QString CompleteRST(const QString &report)
{
    QString rst = report;
    if (rst.isEmpty())
        return QStringLiteral("599");
    if (rst.size() == 1)
        rst += QStringLiteral("99");
    else if (rst.size() == 2)
        rst += u'9';
    // The padding above guarantees three characters, which this and the loop below rely on.
    if (rst[0] < u'0' || rst[0] > u'5')
        rst[0] = u'5';
    for (int i = 1; i <= 2; ++i)
        if (!rst[i].isDigit())
            rst[i] = u'9';
    return rst;
}

QString NormalizeRST(const QString &report, const QString &modeName)
{
    static const QStringList threeDigits = {
        QStringLiteral("RTTY"), QStringLiteral("FAX"), QStringLiteral("PACKET"), QStringLiteral("PACTOR"),
        QStringLiteral("SSTV"), QStringLiteral("ATV"), QStringLiteral("AMTOR"),  QStringLiteral("CW")};
    static const QStringList twoDigits = {QStringLiteral("SSB"), QStringLiteral("AM"), QStringLiteral("FM")};
    const QString mode = modeName.trimmed();
    QString rst = report;
    if (threeDigits.contains(mode, Qt::CaseInsensitive)) {
        // Inserting past the end would pad with blanks; the bound prevents that, so an empty
        // report becomes "9".
        if (rst.size() < 3)
            rst.insert(qMin(2, int(rst.size())), u'9');
        else if (!rst[2].isDigit())
            rst[2] = u'9';
    } else if (twoDigits.contains(mode, Qt::CaseInsensitive)) {
        if (rst.size() > 2 && rst[2].isDigit()) {
            // Later characters keep their place behind a blank.
            if (rst.size() == 3)
                rst.remove(2, 1);
            else
                rst[2] = u' ';
        }
    }
    return rst;
}

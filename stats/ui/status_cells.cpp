/*
 * Turns a status number into its colours or its one-character sign, and a key into a search
 * pattern. StatusBackground and StatusFont both read through StatusColorValue, so the mapping from
 * number to colour stands in one place.
 */
#include "stats/ui/status_cells.h"

#include "core/base/settings_file.h"

qint32 &StatusColorValue(TStatusColors &c, int status, bool background)
{
    switch (status) {
    case 0:
        return background ? c.NotNeededBackground : c.NotNeededFont;
    case 1:
        return background ? c.NewBackground : c.NewFont;
    case 2:
        return background ? c.NeededBackground : c.NeededFont;
    case 3:
        return background ? c.WorkedBackground : c.WorkedFont;
    case 4:
        return background ? c.ConfirmedBackground : c.ConfirmedFont;
    default:
        return background ? c.SelectedBackground : c.SelectedFont;
    }
}

QColor StatusBackground(const TStatusColors &colors, int status)
{
    // The cast only lets a const set through the non-const accessor; the value is read and not
    // written.
    return TColorToQColor(StatusColorValue(const_cast<TStatusColors &>(colors), status, true));
}

QColor StatusFont(const TStatusColors &colors, int status)
{
    return TColorToQColor(StatusColorValue(const_cast<TStatusColors &>(colors), status, false));
}

QString QuickStatusChar(int status)
{
    static const char *chars[] = {".", "!", "-", "W", "C"};
    return status >= 0 && status <= 4 ? QString::fromLatin1(chars[status]) : QStringLiteral("?");
}

QString StatKeyPattern(const QString &key, int keyStart, int keyLength)
{
    if (keyStart == 0 && keyLength == 0)
        return key;
    // With keyStart 3, keyLength 2 and key DL this gives __DL%: one _ for each character skipped,
    // then any tail.
    QString pattern = QString(std::max(keyStart - 1, 0), u'_') + key;
    if (keyLength != 0)
        pattern += u'%';
    return pattern.left(80);
}

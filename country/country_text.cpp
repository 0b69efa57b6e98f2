/*
 * Hands the key back unchanged, without any lookup.
 */
#include "country/country_text.h"

QString CtryText(const QString &key)
{
    return key;
}

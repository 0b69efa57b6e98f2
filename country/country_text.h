#pragma once

#include <QString>

// The dictionary text of a key for the country code's messages.
QString CtryText(const QString &key);
inline QString CtryText(const char *key)
{
    return CtryText(QString::fromUtf8(key));
}

#pragma once

// Two small helpers the QSO entry window's sources share.

#include <QString>
#include <QVariant>

namespace qso_support {

// The sources are UTF-8.
inline QString S(const char *text)
{
    return QString::fromUtf8(text);
}

// An id column's value; 0 for Null.
inline qint32 IdOf(const QVariant &value)
{
    return value.isNull() ? 0 : qint32(value.toLongLong());
}

} // namespace qso_support

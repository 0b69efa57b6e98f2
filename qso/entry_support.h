#pragma once

// Two small helpers the QSO entry window's sources share.

#include <QString>
#include <QVariant>

namespace qso_support {

inline QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// An id column's value; 0 for Null.
inline qint32 IdOf(const QVariant &value)
{
    return value.isNull() ? 0 : qint32(value.toLongLong());
}

} // namespace qso_support

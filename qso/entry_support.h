#pragma once

// Two small helpers the QSO entry window's sources share.

#include "core/base/utf8_text.h"

#include <QString>
#include <QVariant>

namespace qso_support {

using tnk::S;

// An id column's value; 0 for Null.
inline qint32 IdOf(const QVariant &value)
{
    return value.isNull() ? 0 : qint32(value.toLongLong());
}

} // namespace qso_support

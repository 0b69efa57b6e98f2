#pragma once

#include <QString>

namespace tnk {

// The sources are UTF-8: a literal with umlauts becomes the QString it reads as.
inline QString S(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace tnk

#include "core/base/flags_and_colours.h"

// ---------------------------------------------------------------------------
// Flags

void SetFlags(quint32 &flags, quint32 mask)
{
    flags |= mask;
}
void ClearFlags(quint32 &flags, quint32 mask)
{
    flags &= ~mask;
}
bool FlagsSet(quint32 flags, quint32 mask)
{
    return (flags & mask) != 0;
}

// ---------------------------------------------------------------------------
// Colours

int ColorBrightness(qint32 colour)
{
    const auto c = static_cast<quint32>(colour);
    return int(((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3);
}

qint32 ContrastTextColor(qint32 background)
{
    return ColorBrightness(background) >= 128 ? 0 : 0xFFFFFF;
}

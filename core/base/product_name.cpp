#include "core/base/product_name.h"

QString ProductName()
{
    return QStringLiteral("TARNWIK5");
}

#include "cluster/product_name.h"

QString ProductName()
{
    return QStringLiteral("TARNWIK5");
}

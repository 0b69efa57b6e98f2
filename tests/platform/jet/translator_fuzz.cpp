// SQL text reaches the translator from report and query files: any text must translate or be
// refused with the engine's error, never crash. The text is translated twice: without a schema, and
// with a small one, so that the paths that know the tables (typed INSERT/UPDATE values, date columns
// in texts, DISTINCTROW, UPDATE and DELETE over joins) are reached as well.
#include "platform/jet/jet_types.h"
#include "platform/jet/translator.h"

#include <cstddef>
#include <cstdint>

namespace {

tnk::jet::TableShape shapeOf(const QString &name)
{
    tnk::jet::TableShape shape;
    const QString n = name.toUpper();
    if (n == QLatin1String("LOGBOOK") || n == QLatin1String("T")) {
        shape.exists = true;
        shape.columns = {{QStringLiteral("L_CALL"), QStringLiteral("VARCHAR(15)")},
                         {QStringLiteral("L_QSONR"), QStringLiteral("INTEGER")},
                         {QStringLiteral("L_DATE"), QStringLiteral("DATE")},
                         {QStringLiteral("L_BANDID"), QStringLiteral("SMALLINT")},
                         {QStringLiteral("L_OK"), QStringLiteral("YESNO")},
                         {QStringLiteral("L_NOTE"), QStringLiteral("LONGCHAR")}};
    } else if (n == QLatin1String("CALLBOOK") || n == QLatin1String("V")) {
        shape.exists = true;
        shape.view = n == QLatin1String("V");
        shape.columns = {{QStringLiteral("C_CALL"), QStringLiteral("VARCHAR(15)")},
                         {QStringLiteral("C_CALLID"), QStringLiteral("INTEGER")},
                         {QStringLiteral("C_FEE"), QStringLiteral("CURRENCY")}};
    }
    return shape;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        (void)tnk::jet::translateJet(sql, {QStringLiteral("pID")});
    } catch (const tnk::jet::DbError &) {
    }
    static const tnk::jet::SchemaLookup schema = shapeOf;
    try {
        (void)tnk::jet::translateJet(sql, {QStringLiteral("pID")}, schema);
    } catch (const tnk::jet::DbError &) {
    }
    return 0;
}

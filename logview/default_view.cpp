/*
 * Builds in memory a query definition over QSO, with no file name set.
 */
#include "logview/default_view.h"

namespace tnk::logview {

TsrwReport DefaultLogViewDefinition()
{
    TsrwReport r;
    r.Kind = 0;
    r.Query.Tables = {{"QSO", "QSO"}};
    for (const char *column :
         {"L_QSONR", "L_CALL", "L_DATE", "L_TIME", "BAND", "MODE", "L_QRG", "L_RSTS", "L_RSTR", "C_OP_NAME",
          "P_QTH", "P_DXCC", "L_QSL_SEND", "L_QSL_RECEIVED", "L_NOTE"}) {
        TspqQueryValue v;
        // Alias and expression are the same, so each result field bears its column's name.
        v.ValueAlias = v.Expression = QString::fromLatin1(column);
        v.TableAlias = QStringLiteral("QSO");
        r.Query.Values.push_back(v);
    }
    return r;
}

} // namespace tnk::logview

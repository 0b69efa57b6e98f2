/*
 * Moves the two QSLTEXT rows between the table and memory, where the index in Rows is the QT_QSLR
 * value. Load sets Exists for the rows it finds, and Store relies on that, so Load has to come
 * first.
 */
#include "qsl/qsl_texts.h"

#include "core/db/ado_connection.h"

void TQSLTexts::Load(TZDQ_ADOConnection &log)
{
    for (int i = 0; i < 2; ++i) {
        TQSLTextRow &row = Rows[i];
        // Reset before the query, so a row missing from the table leaves no texts of an earlier
        // load.
        row = TQSLTextRow();
        tnk::jet::Query q = log.OpenQuery(
            QStringLiteral("SELECT QT_PseMark, QT_Text, QT_TnxMark FROM QSLTEXT WHERE QT_QSLR = :R"),
            {{QStringLiteral("R"), i}});
        if (!q.next())
            continue;
        row.Exists = true;
        row.PseMark = q.value(0).toString();
        row.Text = q.value(1).toString();
        row.TnxMark = q.value(2).toString();
    }
}

void TQSLTexts::Store(TZDQ_ADOConnection &log)
{
    for (int i = 0; i < 2; ++i) {
        const TQSLTextRow &row = Rows[i];
        if (!row.Exists)
            continue;
        // The texts are cut to 10, 40 and 10 characters on the way out; Rows itself keeps the
        // longer text.
        log.Execute(QStringLiteral("UPDATE QSLTEXT SET QT_PseMark = :P, QT_Text = :T, "
                                                "QT_TnxMark = :X WHERE QT_QSLR = :R"),
                                 {{QStringLiteral("P"), row.PseMark.left(10)},
                                  {QStringLiteral("T"), row.Text.left(40)},
                                  {QStringLiteral("X"), row.TnxMark.left(10)},
                                  {QStringLiteral("R"), i}});
    }
}

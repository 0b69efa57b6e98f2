/*
 * Runs SQL scripts kept as lists of lines, one statement at a time. Lines are cleaned of comments
 * and collected up to one that ends in a semicolon; the statement is then executed as it stands
 * or, when its first word is VIEW, carried out on a stored query through the catalogue. The
 * position in the script passes from one statement to the next, while the comment state starts
 * anew with each. The first failure ends the run.
 */
#include "core/db/sql_script.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "core/db/db_catalogue.h"

#include <QCoreApplication>

#include <memory>

namespace {

QString FailureContext()
{
    return TranslateText(QStringLiteral("Fehler: SQL konnte nicht Ausgeführt werden !"));
}

void AppendError(QStringList *errors, const QString &errorText, const QStringList &statement)
{
    if (!errors)
        return;
    errors->append(errorText.split(u'\n'));
    errors->append(QStringLiteral("SQL:"));
    errors->append(statement);
}

QString ViewName(const QString &word)
{
    QString name = word;
    name.remove(u'"');
    name.remove(u';');
    return name.trimmed();
}

} // namespace

bool CleanScriptLine(QString &line, int &commentState)
{
    QString written;
    written.reserve(line.size());
    for (const QChar c : line) {
        switch (commentState) {
        case 0:
            if (c == u'/')
                commentState = 1;
            else
                written.append(c);
            break;
        case 1:
            if (c == u'*') {
                commentState = 2;
            } else {
                commentState = 0;
                written.append(u'/');
                written.append(c);
            }
            break;
        case 2:
            if (c == u'*')
                commentState = 3;
            break;
        default: // 3
            if (c == u'/')
                commentState = 0;
            else if (c != u'*')
                commentState = 2;
            break;
        }
    }
    if (commentState == 1) {
        // A lone "/" at the end of a line is text.
        written.append(u'/');
        commentState = 0;
    }
    // Trimmed before the test, so that blanks or a removed comment after the semicolon do not hide
    // it.
    written = written.trimmed();
    const bool ends = written.endsWith(u';');
    if (ends)
        written[written.size() - 1] = u' ';
    line = written;
    return ends;
}

bool NextScriptStatement(const QStringList &script, int &position, QStringList &statement)
{
    statement.clear();
    int state = 0;
    while (position < script.size()) {
        QString line = script.at(position++);
        const bool ends = CleanScriptLine(line, state);
        // A line with only a semicolon is not added: it ends a statement already begun and is
        // otherwise passed over. A last statement without a semicolon is returned as well.
        if (!line.trimmed().isEmpty())
            statement.append(line);
        if (ends && !statement.isEmpty())
            break;
    }
    return !statement.isEmpty();
}

QStringList ScriptLines(const char *text)
{
    QStringList lines = QString::fromUtf8(text).split(u'\n');
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList ScriptWords(const QString &line)
{
    QStringList words;
    QString word;
    bool quoted = false;
    for (const QChar c : line) {
        // Quotes only switch whether a blank divides words: VIEW "My List" gives two words. A
        // quote left open takes in the rest of the line.
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && c.isSpace()) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

bool ExecuteSQLScript(TLogDBState &state, const TProgramValues &values, const QStringList &script,
                      TZDQ_ADOConnection &connection, QStringList *errors)
{
    std::unique_ptr<TADOXCatalog> catalog;
    int position = 0;
    QStringList statement;
    while (NextScriptStatement(script, position, statement)) {
        try {
            // The first line decides: VIEW with a name takes the lines after it as the query's
            // text, VIEW DROP with a name deletes that query. A missing name is reported and the
            // script goes on.
            const QStringList words = ScriptWords(statement.first());
            if (words.isEmpty() || words.first().compare(QLatin1String("VIEW"), Qt::CaseInsensitive) != 0) {
                connection.Execute(statement.join(u'\n'));
            } else {
                // Made at the first VIEW and reused for the rest of the script; the connection has
                // to be open before the catalogue is attached to it.
                if (!catalog) {
                    connection.Open();
                    catalog = std::make_unique<TADOXCatalog>();
                    catalog->SetDatabase(connection.Database());
                    catalog->SetConnection(&connection);
                    catalog->SetActive(true);
                }
                const QString text = statement.mid(1).join(u'\n');
                const QString name = words.size() > 1 ? ViewName(words.at(1)) : QString();
                if (name.isEmpty()) {
                    ShowInfoMessage(TranslateText(QStringLiteral(
                                        "View-Name fehlt, Querydef konnte nicht erstellt werden")),
                                    values.MainWindowHandle);
                } else if (name.compare(QLatin1String("DROP"), Qt::CaseInsensitive) != 0) {
                    if (!catalog->ReplaceView(name, text))
                        catalog->CreateView(name, text);
                } else {
                    const QString dropped = words.size() > 2 ? ViewName(words.at(2)) : QString();
                    if (!dropped.isEmpty())
                        catalog->DeleteView(dropped);
                }
            }
            // Lets waiting events run between statements during a long script, so event handlers
            // can run while the script is half done.
            QCoreApplication::processEvents();
        } catch (const std::exception &error) {
            // A full disk is told by the caller, who knows which file could not be written.
            if (tnk::jet::isDiskFull(error))
                throw;
            AppendError(errors, ExplainDatabaseError(state, values, error, FailureContext(), true),
                        statement);
            return false;
        }
    }
    return true;
}

// A full disk ends in false here like other errors, whereas ExecuteSQLScript passes it on as an
// exception.
bool ExecQueryLogged(TLogDBState &state, const TProgramValues &values, TZDQ_ADOConnection &connection,
                     const QString &sql, const tnk::jet::Params &params, QStringList *errors)
{
    try {
        connection.Execute(sql, params);
    } catch (const std::exception &error) {
        AppendError(errors, ExplainDatabaseError(state, values, error, FailureContext(), false),
                    sql.split(u'\n'));
        return false;
    }
    return true;
}

#pragma once

// The runner of SQL scripts kept as lists of lines: statements end with a line ending in ";",
// "/* ... */" comments are removed, and the statement VIEW creates, replaces or drops a stored query.

#include "platform/jet/connection.h"

#include <QString>
#include <QStringList>

class TZDQ_ADOConnection;
struct TLogDBState;
struct TProgramValues;

// Removes comments from one line (the state carries a comment over to the next line of the same
// statement: 0 text, 1 after "/", 2 inside a comment, 3 inside after "*"), trims it and replaces a
// final ";" by a blank. True when the line ends a statement.
bool CleanScriptLine(QString &line, int &commentState);

// Loads the next statement's cleaned lines from position on (advancing it); false when no line with
// text was left.
bool NextScriptStatement(const QStringList &script, int &position, QStringList &statement);

// Runs the script statement by statement on the connection. False at the first failure (after its
// error box); the rest does not run and what ran stays done. A failure appends the error text, a line
// "SQL:" and the statement's lines to errors when given. The error text is kept in the state; boxes
// show over the program values' main window.
bool ExecuteSQLScript(TLogDBState &state, const TProgramValues &values, const QStringList &script,
                      TZDQ_ADOConnection &connection, QStringList *errors = nullptr);

// Runs one statement; on an error builds the database error text without showing it, appends it as
// ExecuteSQLScript does and returns false.
bool ExecQueryLogged(TLogDBState &state, const TProgramValues &values, TZDQ_ADOConnection &connection,
                     const QString &sql, const tnk::jet::Params &params = {}, QStringList *errors = nullptr);

// The lines of a script kept as one text in the program, without the empty lines around it.
QStringList ScriptLines(const char *text);

// The blank-separated words of a line; a part in double quotes counts as one word (quotes kept).
QStringList ScriptWords(const QString &line);

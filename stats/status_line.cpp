/*
 * Passes status texts to the installed Show function and calls Restore at scope end if a text was
 * shown.
 */
#include "stats/status_line.h"

TStatStatusLine &StatStatusLine()
{
    static TStatStatusLine line;
    return line;
}

TStatusLineScope::~TStatusLineScope()
{
    if (m_shown && StatStatusLine().Restore)
        StatStatusLine().Restore();
}

void TStatusLineScope::Show(const QString &text)
{
    if (!StatStatusLine().Show)
        return;
    StatStatusLine().Show(text);
    m_shown = true;
}

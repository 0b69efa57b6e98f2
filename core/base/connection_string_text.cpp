#include "core/base/connection_string_text.h"

// ---------------------------------------------------------------------------
// Connection strings

int FindConnStrValue(const QString &key, const QString &s, int &start, int &end)
{
    start = 0;
    end = 0;
    if (key.isEmpty())
        return -1;
    // Only a pair's own key matches, so "Mode" is not found inside "Data Source=/x/Modes.mdb"; a
    // value that begins with a quote runs to the closing quote, ";" included.
    for (int pairStart = 0; pairStart <= s.size();) {
        int k = pairStart;
        while (k < s.size() && s[k] == u' ')
            ++k;
        const int after = k + int(key.size());
        const bool keyHere = s.mid(k, key.size()).compare(key, Qt::CaseInsensitive) == 0 &&
                             (after >= s.size() || s[after] == u' ' || s[after] == u'=' || s[after] == u';' ||
                              key.endsWith(u'='));
        int i = k;
        if (keyHere) {
            i = after;
            while (i < s.size() && (s[i] == u' ' || s[i] == u'='))
                ++i;
        } else {
            while (i < s.size() && s[i] != u'=' && s[i] != u';')
                ++i;
            if (i < s.size() && s[i] == u'=')
                ++i;
            while (i < s.size() && s[i] == u' ')
                ++i;
        }
        const int valueStart = i;
        if (i < s.size() && (s[i] == u'"' || s[i] == u'\'')) {
            const QChar quote = s[i];
            for (++i; i < s.size() && s[i] != quote; ++i) {
            }
        }
        while (i < s.size() && s[i] != u';')
            ++i;
        if (keyHere) {
            start = valueStart + 1;
            end = i + 1;
            return end - start;
        }
        pairStart = i + 1;
    }
    return -1;
}

QString GetConnStrValue(const QString &key, const QString &connStr)
{
    int start = 0;
    int end = 0;
    const int len = FindConnStrValue(key, connStr, start, end);
    return len > 0 ? connStr.mid(start - 1, len) : QString();
}

QString SetConnStrValue(const QString &key, const QString &value, const QString &connStr)
{
    int start = 0;
    int end = 0;
    if (FindConnStrValue(key, connStr, start, end) < 0)
        return connStr;
    QString s = connStr;
    s.replace(start - 1, end - start, value);
    return s;
}

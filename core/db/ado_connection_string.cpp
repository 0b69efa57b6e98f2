#include "core/db/ado_connection_string.h"

void SplitConnectionString(const QString &text, QStringList &list, QChar separator)
{
    list.clear();
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n) {
        bool quoted = false;
        qsizetype i = p;
        for (; i < n; ++i) {
            const QChar c = text.at(i);
            if (c == u'"')
                quoted = !quoted;
            else if (c == separator && !quoted)
                break;
        }
        if (i > p)
            list.append(text.mid(p, i - p));
        p = i + 1;
    }
}

QString JoinConnectionString(const QStringList &list, QChar separator, bool trailing)
{
    QString result = list.join(separator);
    if (trailing)
        result += separator;
    return result;
}

int IndexOfPairName(const QStringList &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i) {
        const QString &line = list.at(i);
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString PairValueAt(const QStringList &list, int index)
{
    if (index < 0 || index >= list.size())
        return {};
    const QString &line = list.at(index);
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

QString TConnectionStringPairs::ReadPair(const QString &key)
{
    if (m_text.isEmpty())
        return {};
    SplitConnectionString(m_text, m_pairs, u';');
    return PairValueAt(m_pairs, IndexOfPairName(m_pairs, key));
}

void TConnectionStringPairs::WritePair(const QString &key, const QString &value)
{
    const int i = IndexOfPairName(m_pairs, key);
    if (!m_text.isEmpty() && i >= 0)
        m_pairs[i] = m_pairs.at(i).left(m_pairs.at(i).indexOf(u'=') + 1) + value;
    else
        m_pairs.append(key + u'=' + value);
    Assign();
}

void TConnectionStringPairs::RemovePair(const QString &key)
{
    const int i = IndexOfPairName(m_pairs, key);
    if (i >= 0)
        m_pairs.removeAt(i);
    Assign();
}

bool TConnectionStringPairs::ReadBoolPair(const QString &key)
{
    return ReadPair(key) == QLatin1String("True");
}

void TConnectionStringPairs::WriteBoolPair(const QString &key, bool value)
{
    const int i = IndexOfPairName(m_pairs, key);
    if (!m_text.isEmpty() && i >= 0) {
        if (value)
            m_pairs[i] = m_pairs.at(i).left(m_pairs.at(i).indexOf(u'=') + 1) + QStringLiteral("True");
        else
            m_pairs.removeAt(i);
    } else if (value) {
        m_pairs.append(key + QStringLiteral("=True"));
    }
    Assign();
}

void TConnectionStringPairs::Assign()
{
    m_text = JoinConnectionString(m_pairs, u';', false);
}

#pragma once

#include <QString>
#include <QStringList>

// Connection strings are "key=value" pairs separated by ";". A double quote toggles a quoted
// state in which ";" belongs to the pair; quotes stay part of the text; nothing is trimmed.

// Clears the list and adds every non-empty pair of the text.
void SplitConnectionString(const QString &text, QStringList &list, QChar separator = u';');
// The lines joined with the separator, plus one more separator at the end when trailing.
QString JoinConnectionString(const QStringList &list, QChar separator = u';', bool trailing = false);

// Name=value look-up as the list classes do it: the name is the text before the first "=",
// matched without regard to case; a line without "=" never matches.
int IndexOfPairName(const QStringList &list, const QString &name);
QString PairValueAt(const QStringList &list, int index);

// A connection string together with its working list of pairs. Reads split the string into the
// list; writes edit the list as it stands and assign the joined list as the new string, so a
// string assigned directly reaches the list only at the next read. Shared by the connection
// wrapper and the catalogue.
class TConnectionStringPairs {
public:
    QString ConnectionString() const { return m_text; }
    // Direct assignment: the pairs list is left as it is.
    void SetConnectionString(const QString &text) { m_text = text; }
    const QStringList &Pairs() const { return m_pairs; }

    // Empty text when the string is empty (the list is then left untouched) or the key is missing.
    QString ReadPair(const QString &key);
    // Replaces the value in place when the string is not empty and the list holds the key, else
    // appends key=value; then joins and assigns.
    void WritePair(const QString &key, const QString &value);
    // Deletes the pair when the list holds it, whatever the string; then joins and assigns.
    void RemovePair(const QString &key);
    // True only for the exact value "True"; False deletes the pair, True sets or appends it.
    bool ReadBoolPair(const QString &key);
    void WriteBoolPair(const QString &key, bool value);

private:
    void Assign();

    QString m_text;
    QStringList m_pairs;
};

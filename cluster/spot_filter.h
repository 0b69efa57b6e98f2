#pragma once

// A DX spot window's view of the spot list: the numbers of the lines of one kind that pass its
// band, mode and status filter, oldest first. Accepting a line is the moment it is announced.

#include <QList>
#include <QString>

#include <vector>

class TPkLine;
struct TProgramValues;
class TTNKINI;

class TPKLineNrList {
public:
    // Reads the spot list with these settings, which it keeps.
    TPKLineNrList(const TTNKINI &ini, int kind, int maxStatus, const QString &statIds, const QString &modeChars,
                  const QString &bandChars);

    bool Accept(TPkLine *line);
    bool AddNumber(qint32 number);
    TPkLine *LineAt(int index) const;
    void Rebuild(const QString &statIds);
    QString GetBands() const { return BandChars; }
    void SetBands(const QString &chars) { BandChars = chars; }
    QString GetModes() const { return ModeChars; }
    void SetModes(const QString &chars) { ModeChars = chars; }
    int Count() const { return int(m_numbers.size()); }
    qint32 NumberAt(int index) const { return m_numbers.at(index); }

    int Kind = 0;
    QString BandChars; // one character per accepted band id; empty: all
    QString ModeChars; // the same for mode ids
    int MaxStatus = 4;
    QString StatIDs;

private:
    void readStatIDs();

    const TTNKINI &m_ini;
    QList<qint32> m_numbers;
    // StatIDs as last read: a rebuild asks every line.
    QString m_statIds;
    std::vector<qint32> m_statIdList;
    bool m_allStats = true;
};

// Starts the cluster source named by [Packet] "Packet_Type" of the settings file and the web spot
// reader.
bool StartDXClusterSource(TTNKINI &ini, const TProgramValues &values);

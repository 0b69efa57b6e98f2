#pragma once

// The shared store of cluster lines: every source's raw text is split, classified and kept in three
// bounded lists (DX spots, "TO ALL" announcements, WWV bulletins). Cluster text comes from strangers:
// every text held here is cut to a fixed length and every list to its capacity.

#include "cluster/spot_check.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class TPKList;
class TTNKINI;

class TPkLine {
public:
    // kind 0 DX spot, 1 announcement, 2 WWV bulletin; the text is cut to 255 characters.
    TPkLine(int kind, const QString &text);

    QString Text;
    int Kind = 0;
    qint32 Number = 0;
    qint32 BandID = 0;
    qint32 ModeID = 0;
    QString DXCC;
    QString IOTA;
    bool SoundPlayed = false;
    // Empty until the statistic check ran.
    std::optional<std::vector<TSpotStatus>> StatusList;
    // The spot list's statistics version the check ran under.
    quint64 CheckedVersion = 0;

    QString GetSpotter() const;
    QString GetFrequency() const;
    QString GetDXCall() const;
    QString GetComment() const;
    // The "hhmm" of the spot's time word ("1234Z"); without one, the last word cut to 4.
    QString GetTime() const;
    // The locator that some nodes send behind the time; empty when none.
    QString GetLocator() const;
    QString GetDisplayText() const;

    // Runs the spot list's statistic check on a DX spot; false for other kinds or without a check.
    bool CheckStatus();
    // A statistic the statuses lack is checked for once per statistics version; then it is 0.
    int GetStatStatus(qint32 statId);
    // The lowest non-zero status over the comma list (every entry when the list is empty); 4 when none.
    int GetBestStatus(const QString &statIds);
    int GetBestStatus(const std::vector<qint32> &statIds);
    // The ids of a comma list, in order; words that are no number are left out.
    static std::vector<qint32> StatIDList(const QString &statIds);
    QChar GetStatusChar(qint32 statId);
    // 0-based index of the statistic in the status list, -1 when absent.
    int FindStat(qint32 statId) const;

    void ExtractIOTA();
};

// The display character of a status: ".", "!", "-", "W", "C"; above 4 ".".
QChar StatusChar(int status);

class TPKList {
public:
    static constexpr int kMaxText = 255;

    TPKList(int capacity, std::unique_ptr<TSpotCheck> check);
    ~TPKList();
    TPKList(const TPKList &) = delete;
    TPKList &operator=(const TPKList &) = delete;

    // Splits the text (at most 255 characters are taken) into lines and stores them; the line stored
    // by the last pass, nullptr when that pass stored none. A BEL or a line break ends a line; a spot
    // without one ends with its time once more than 60 characters are there, else it waits.
    TPkLine *ProcessText(const QString &text);
    // A received block of any length: split into its lines, each line passed whole with its line
    // end. The last line stored, nullptr when none.
    TPkLine *ProcessBlock(const QString &block);
    // Text of a source that delivers whole lines (telnet, IRC): split and stored as a block, while
    // what the other sources left waiting stays aside. The DX spots stored, in order.
    std::vector<TPkLine *> ProcessLinesApart(const QString &lines);
    // Takes the line; stores it, or frees it as a duplicate (then nullptr).
    TPkLine *AddLine(std::unique_ptr<TPkLine> line);
    TPkLine *FindLine(int kind, qint32 number) const;
    qint32 GetFirstNumber(int kind) const;
    void SetFirstNumber(int kind, qint32 number);
    qint32 GetNextNumber(int kind) const;
    // Under 20 means 300. Lines beyond the new capacity leave at once, oldest first.
    void SetCapacity(int n);
    int Capacity() const { return m_capacity; }
    int Count(int kind) const;
    TPkLine *LineAtIndex(int kind, int index) const;

    TSpotCheck *Check() const { return m_check.get(); }
    // Other statistics are held now: lines check again for those their statuses lack, the
    // remembered checks are forgotten, and a stand-in check gives way to the statistic check.
    void StatisticsChanged();
    quint64 StatisticsVersion() const { return m_statisticsVersion; }
    // Drops the remembered checks (the QSOs changed).
    void ForgetChecks() { m_checked.clear(); }
    int RememberedChecks() const { return int(m_checked.size()); }
    // The own call as the prefix table holds it (upper case; empty is no prefix). It is kept until the
    // current own station changes; the next text then reads it again.
    QString OwnCallPrefix() const { return m_prefixes[3]; }
    void SetOwnCallPrefix(const QString &call);

    QString Partial;  // at most 255
    QString Overflow; // at most 255

    // 0..3 the first prefix in table order found anywhere in the text, 4 none; pos is 0-based.
    int ClassifyLine(const QString &text, int &pos, int &length) const;
    QString StripEscapeSequences(const QString &text);

private:
    friend class TPkLine;
    // What the check found for a call on a band and mode: spots repeat a call many times.
    struct TCheckResult {
        std::vector<TSpotStatus> statuses;
        QString iota;
        QString dxcc;
    };
    bool prefixAt(const QString &text, int i, qsizetype at) const;
    // Where prefix i first stands in the text from position from on; -1 when nowhere.
    qsizetype findPrefix(const QString &text, int i, qsizetype from) const;
    bool anyPrefixAt(const QString &text, qsizetype at) const;
    // The end of the line of that kind at the start of work: where its text ends and where the rest
    // begins. False when a spot has no end yet.
    bool lineEnd(int kind, const QString &work, int prefixLength, qsizetype &textEnd,
                 qsizetype &restFrom) const;
    void dropOldest(int kind);
    void followOwnStation();

    int m_capacity = 300;
    std::array<std::deque<std::unique_ptr<TPkLine>>, 3> m_lines;
    std::array<qint32, 3> m_nextNumber{0, 0, 0};
    std::array<qint32, 3> m_firstNumber{0, 0, 0};
    std::array<QString, 4> m_prefixes;
    TOwnStationKey m_ownStation;
    int m_escState = 0;
    std::unique_ptr<TSpotCheck> m_check;
    quint64 m_statisticsVersion = 1;
    std::unordered_map<QString, TCheckResult> m_checked;
    std::vector<QMetaObject::Connection> m_connections;
};

// The spot list; created on first use with the settings' [Packet] "Nr_of_Lines" (they are read, not
// kept). nullptr when the statistic check is not ready.
TPKList *GetPKList(const TTNKINI &ini);
// Creates the check and the list when missing; true when the list exists.
bool InitPKList(int capacity);
void FreePKList();

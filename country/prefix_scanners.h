#pragma once

// Prefix scanners: the best-matching search argument of a call form among the masks of the country
// database, and the targets (entities or regions) linked to it.
//
// The arguments, the '/' arguments and the cross references are read once into memory and kept until
// Reset (the country-table window resets after every change), so that a scan touches no database.

#include "core/base/tk_lists.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tnk::jet {
class Query;
}

class TTKCtryInfo;

class TDXCCPrefixRecord : public TTKObject {
public:
    int32_t DXCCRefID = 0;
    int32_t CtryInfoID = 0;
    double FromDate = 0;
    double ToDate = 0;
};

class TCtrtyPrefixRecord : public TTKObject {
public:
    int32_t CountryRefID = 0;
};

class APrefixScan : public QObject {
    Q_OBJECT
public:
    // The owner must be the engine whose call forms are scanned.
    explicit APrefixScan(TTKCtryInfo *owner);
    ~APrefixScan() override;

    bool Scan();
    void FirstCrossRef();
    // The next target linked to the best argument; 0 when none is left.
    int32_t NextCrossRefTarget();
    int32_t BestCtryInfoID() const { return m_bestCtryInfoID; }
    void Reset();

    int32_t BestID() const { return m_bestID; }
    uint16_t BestReach() const { return m_bestReach; }
    QString BestMask() const { return m_bestMask; }
    QString Call() const { return m_call; }
    bool Trace = false;
    // The dates around the last scan's date that give the same result: every argument the scan looked
    // at is inside or outside its date range for them alike.
    double SameFrom() const { return m_sameFrom; }
    double SameTo() const { return m_sameTo; }

protected:
    virtual void TraceBegin() {}
    virtual void TraceCandidate() {}
    virtual void TraceEnd() {}
    virtual int PrepareCandidateQuery() { return 99999; }
    virtual int OpenCrossRef() { return 99999; }
    virtual int NextCandidate() { return 99999; }
    virtual void OpenCandidates() {}
    virtual void LoadSlashPrefixes() {}
    virtual bool TakeSlashPrefix(int /*index*/) { return false; }
    // Runs the three loaders; the derived constructors call it once they are complete.
    void Load();

    // One search argument held in memory.
    struct Candidate {
        int32_t id = 0;
        int32_t ctryInfoID = 0;
        int32_t owner = 0; // DXCCID of a region argument
        std::string mask;  // Latin-1 bytes
        QString maskText;
        char16_t firstChar = 0;
        double fromDate = 0;
        double toDate = 0;
        QString fromText, toText;
    };
    // Fills m_order with the accepted candidates that can match the call: all of them while tracing,
    // else only those whose literal head is a beginning of the call (a mask can match nothing else).
    void SelectCandidates(const std::function<bool(const Candidate &)> &accept);
    void IndexCandidates();

    TTKCtryInfo *m_owner;
    std::vector<Candidate> m_candidates; // in mask order
    std::unordered_map<std::string, std::vector<int>> m_byHead;
    std::vector<int> m_order; // the open candidates
    std::size_t m_next = 0;
    bool m_candidatesLoaded = false;

    std::vector<std::pair<int32_t, int32_t>> m_crossRef; // (argument id, target id), by argument id
    bool m_crossRefOpen = false;
    std::size_t m_crossPos = 0;

    TTKStringlist m_slashList;
    QHash<QString, int> m_slashIndex; // upper-cased text to its line in m_slashList

    // Best argument and current candidate.
    int32_t m_bestID = 0;
    int32_t m_bestCtryInfoID = 0;
    uint16_t m_bestReach = 0;
    uint16_t m_bestMaskPos = 0;
    QString m_bestMask;
    QString m_call;
    std::string m_callBytes;
    uint16_t m_reach = 0;
    uint16_t m_maskPos = 0;
    uint8_t m_result = 2;
    QChar m_cachedFirst = QLatin1Char(' ');
    QString m_mask;
    QString m_fromDate, m_toDate;
    int32_t m_currentID = 0;
    int32_t m_currentCtryInfoID = 0;
    double m_sameFrom = 0;
    double m_sameTo = 0;
    // Narrows SameFrom/SameTo to the dates for which an argument valid from `from` to `to` is taken
    // or left as it is for `date`.
    void NoteDateRange(double from, double to, double date);
    void ResetDateRange();
    bool m_listedOnly = false; // a scan of the call as entered in the '/' list alone

private:
    void slashLookup(bool &taken);
    static int metaCount(const QString &mask);
    // Both return 0, or 99999 when the table cannot be read.
    int loadCrossRef(const char *sql);
    int loadCandidates(const QString &sql, const std::function<void(tnk::jet::Query &, Candidate &)> &fill);
    friend class TDXPrefixScan;
    friend class TCtryPrefixScan;
};

class TDXPrefixScan : public APrefixScan {
    Q_OBJECT
public:
    explicit TDXPrefixScan(TTKCtryInfo *owner);
    bool ScanCall(const QString &call, double qsoDate);
    // Only the '/' arguments, for the engine's call as entered: true when the call itself is listed.
    bool ScanListedCall(double qsoDate);
    double QSODate() const { return m_qsoDate; }

protected:
    int PrepareCandidateQuery() override;
    int OpenCrossRef() override;
    int NextCandidate() override;
    void OpenCandidates() override;
    void LoadSlashPrefixes() override;
    bool TakeSlashPrefix(int index) override;

private:
    double m_qsoDate = 0;
};

class TCtryPrefixScan : public APrefixScan {
    Q_OBJECT
public:
    explicit TCtryPrefixScan(TTKCtryInfo *owner);
    bool ScanCall(const QString &call, int32_t dxccID);

protected:
    int PrepareCandidateQuery() override;
    int OpenCrossRef() override;
    int NextCandidate() override;
    void OpenCandidates() override;
    void LoadSlashPrefixes() override;
    bool TakeSlashPrefix(int index) override;

private:
    int32_t m_dxcc = 0;
    int32_t m_openDXCC = 0;
};

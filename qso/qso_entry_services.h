#pragma once

// What the QSO entry calls in the award statistics and the QSL management, which sit above it: small
// interfaces whose defaults do nothing, filled by those subsystems when they register (tests set
// recording fakes). Transceiver, rotor and PSK program go through StationSeam().

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

// The window's own statistic check: it holds the QSO being entered, answers which statistics count
// it, and feeds saved changes into the in-memory statistics. The default holds nothing, knows no
// statistic and counts nothing.
class TEntryStatCheck {
public:
    virtual ~TEntryStatCheck() = default;
    virtual void Clear() {}
    // Each setter stores one held value and marks the values changed when it differs.
    virtual void SetCall(const QString &call) { Q_UNUSED(call); }
    virtual void SetBandID(qint32 id) { Q_UNUSED(id); }
    virtual void SetModeID(qint32 id) { Q_UNUSED(id); }
    virtual void SetQRG(qint32 kHz) { Q_UNUSED(kHz); }
    virtual void SetMyQTHID(qint32 id) { Q_UNUSED(id); }
    virtual void SetDistance(qint32 km) { Q_UNUSED(km); }
    virtual void SetAzimuth(double degrees) { Q_UNUSED(degrees); }
    virtual void SetRegion(const QString &region) { Q_UNUSED(region); }
    virtual void SetContinent(const QString &continent) { Q_UNUSED(continent); }
    virtual void SetDXCC(const QString &dxcc) { Q_UNUSED(dxcc); }
    virtual void SetWPX(const QString &wpx) { Q_UNUSED(wpx); }
    virtual void SetWAE(const QString &wae) { Q_UNUSED(wae); }
    virtual void SetWAZ(qint32 zone) { Q_UNUSED(zone); }
    virtual void SetITU(qint32 zone) { Q_UNUSED(zone); }
    virtual void SetLatitude(double latitude) { Q_UNUSED(latitude); }
    virtual void SetLongitude(double longitude) { Q_UNUSED(longitude); }
    virtual void SetLocator(const QString &locator) { Q_UNUSED(locator); }
    virtual void SetSubRegion(const QString &subRegion) { Q_UNUSED(subRegion); }
    virtual void SetIOTA(const QString &iota) { Q_UNUSED(iota); }
    // The region held now (the region setter may be handed a box text "abbreviation=name").
    virtual QString Region() const { return {}; }
    // Values held as they come, without the change mark.
    virtual void SetQSONr(qint32 nr) { Q_UNUSED(nr); }
    virtual void SetQSODate(const QDateTime &date) { Q_UNUSED(date); }
    virtual void SetQSLReceived(qint32 status) { Q_UNUSED(status); }
    virtual void SetTimeDiff(qint32 hours) { Q_UNUSED(hours); }
    // L_SAT_Mode, L_SAT_NAME, L_SPEZ, C_SP1..C_SP15 and P_DIPL_1..P_DIPL_15 by their field names.
    virtual void SetSpecialField(const QString &field, const QString &value)
    {
        Q_UNUSED(field);
        Q_UNUSED(value);
    }

    // The statistics in list order: the first or next becomes current; its index, -1 past the end.
    virtual int FirstStat() { return -1; }
    virtual int NextStat() { return -1; }
    // The current statistic's QSO field and information table, and whether it counts the held QSO.
    virtual QString StatField() const { return {}; }
    virtual QString StatDescTable() const { return {}; }
    virtual bool StatApplies() { return false; }

    virtual void RememberOldKeys(qint32 qthId) { Q_UNUSED(qthId); }
    virtual void RememberNewKeys(qint32 qthId) { Q_UNUSED(qthId); }
    // Kinds: 1 new QSO saved, 3 QSO deleted, 4 an edited QSO's old keys removed, 5 edited QSO saved.
    virtual void UpdateQuickStatistics(int kind, qint32 qslStatus, qint32 qthId)
    {
        Q_UNUSED(kind);
        Q_UNUSED(qslStatus);
        Q_UNUSED(qthId);
    }
};

// The QSO being entered as the proposal of its QSL action sees it.
struct TQSLProposalInput {
    bool Incomplete = false;
    bool FirstQSO = false; // the window knows the station is new (no call-book row, no QSO at its QTH)
    qint32 CallID = 0;
    qint32 BandID = 0;
    qint32 ModeID = 0;
    qint32 MyQTHID = 0;
    qint32 PartnerQTHID = 0;
    QString Manager;         // L_QSL_MGR
    QString CallbookManager; // C_QSL_MGR
    QString Action;          // L_QSL_ACTION as it stands
};

struct TQSLProposal {
    bool WriteAction = false; // L_QSL_ACTION := Action (an empty one too)
    QString Action;
    bool SetCallbookManager = false; // C_QSL_MGR := the QSO's manager
};

// Proposes the QSL action of one new QSO after another; it remembers its last proposal and whether the
// operator chose an action himself. The default proposes nothing.
class TQSLActionProposer {
public:
    virtual ~TQSLActionProposer() = default;
    virtual void NewQSO() {}
    virtual void OperatorChose() {}
    virtual TQSLProposal Propose(const TQSLProposalInput &input)
    {
        Q_UNUSED(input);
        return {};
    }
};

struct TQsoEntryServices {
    // A further statistic check for the window (created once per window).
    std::function<std::unique_ptr<TEntryStatCheck>()> MakeStatCheck;
    // Re-evaluates every statistic quick view and the quick-information window.
    std::function<void()> RefreshQuickViews;
    // How many variable statistics are defined (the variable-statistics page shows only with some).
    std::function<int()> VariableStatisticCount;
    // The QSL action names the QSL-action list offers, and the saving of the QSL rules.
    std::function<QStringList()> QSLActionNames;
    std::function<void()> SaveQSLRules;
    // The window's proposer of the QSL action (created once per window).
    std::function<std::unique_ptr<TQSLActionProposer>()> MakeQSLProposer;
    // Adds an action to the QSL-action list (which is saved).
    std::function<void(const QString &action)> AddQSLAction;
    // The rows of the QSL page's grid for a call id, restricted to a DXCC (empty: none).
    std::function<QList<QStringList>(qint32 callId, const QString &dxcc)> QSLGridRows;
    // The variable statistics take a saved QSO's values, or drop a deleted QSO.
    std::function<void(qint32 qsoNr)> VarStatSaveQSO;
    std::function<void(qint32 qsoNr)> VarStatDeleteQSO;
};

TQsoEntryServices &QsoEntryServices();
// Back to the do-nothing defaults (tests).
void ResetQsoEntryServices();

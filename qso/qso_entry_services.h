#pragma once

// What the QSO entry calls in the award statistics and the QSL management, which sit above it: small
// interfaces whose defaults do nothing, filled by those subsystems when they register (tests set
// recording fakes). Transceiver, rotor and PSK program go through StationSeam().

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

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
    // The QSO date, which a date condition of a statistic reads.
    virtual void SetQSODate(const QDateTime &date) { Q_UNUSED(date); }
    // Values held as they come, without the change mark.
    virtual void SetQSONr(qint32 nr) { Q_UNUSED(nr); }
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
    // The rest of the current statistic's definition: its name and prompt, its type letter ("V" a
    // variable statistic, "S" one that never names a field), the code of its field, whether it is
    // active, its status bits (bit 0: keys found through the call sign) and the columns of its
    // description table (the key shown, and the call column the key is found by).
    virtual QString StatName() const { return {}; }
    virtual QString StatPrompt() const { return {}; }
    virtual QString StatType() const { return {}; }
    virtual int StatFieldCode() const { return 0; }
    virtual bool StatActive() const { return false; }
    virtual qint32 StatStatus() const { return 0; }
    virtual QString StatDescKey() const { return {}; }
    virtual QString StatDescCall() const { return {}; }
    // The code of a QSO field in the check's field list, 0 when unknown. The default knows the
    // fields the entry window shows by code.
    virtual int FieldCode(const QString &field) const;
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

// The QSL action names and the eight QSL rules, kept by the QSL management; the entry's options
// dialog edits them in place. The default keeps them in memory only and says that it cannot save them.
class TEntryQSLActions {
public:
    virtual ~TEntryQSLActions() = default;
    // Reads the names (settings and the log) and "QSLbyQTH" again.
    virtual void LoadActions() {}
    virtual QStringList Actions() const { return m_actions; }
    // Cut to 10 characters, added unless present.
    virtual void AddAction(const QString &action)
    {
        if (!action.isEmpty() && !m_actions.contains(action.left(10)))
            m_actions.append(action.left(10));
    }
    virtual void DeleteAction(const QString &action) { m_actions.removeAll(action); }
    // Rules "First", "Band", "Mode" and "normal", each without and with QSL manager.
    virtual QString Rule(const QString &rule, bool withManager) const
    {
        return m_rules.value(rule.toLower() + (withManager ? u'1' : u'0'));
    }
    virtual void SetRule(const QString &rule, bool withManager, const QString &action)
    {
        m_rules.insert(rule.toLower() + (withManager ? u'1' : u'0'), action.left(10));
    }
    virtual bool QSLbyQTH() const { return m_byQTH; }
    virtual void SetQSLbyQTH(bool on) { m_byQTH = on; }
    // Writes the rules, "QSLbyQTH" and the action list.
    virtual void SaveRules();

private:
    QStringList m_actions;
    QHash<QString, QString> m_rules;
    bool m_byQTH = false;
};

// The description table of a variable statistic: its name (empty: none), the column of the keys
// and the column of the calls, and whether the statistic finds its keys through the call sign.
struct TVarStatDescription {
    QString Table;
    QString KeyField;
    QString CallField;
    bool CallBased = false;
};

struct TQsoEntryServices {
    // A further statistic check for the window (created once per window).
    std::function<std::unique_ptr<TEntryStatCheck>()> MakeStatCheck;
    // Re-evaluates every statistic quick view and the quick-information window.
    std::function<void()> RefreshQuickViews;
    // The program-wide statistic check the quick views read (none: nothing is handed over), and the
    // quick views told that a field of the entry changed.
    std::function<TEntryStatCheck *()> ProgramStatCheck;
    std::function<void(const QString &field)> QuickViewFieldChanged;
    // The QSL action names the QSL-action list offers, and the saving of the QSL rules.
    std::function<QStringList()> QSLActionNames;
    std::function<void()> SaveQSLRules;
    // The window's proposer of the QSL action (created once per window).
    std::function<std::unique_ptr<TQSLActionProposer>()> MakeQSLProposer;
    // Adds an action to the QSL-action list (which is saved).
    std::function<void(const QString &action)> AddQSLAction;
    // The rows of the QSL page's grid for a call id, restricted to a DXCC (empty: none).
    std::function<QList<QStringList>(qint32 callId, const QString &dxcc)> QSLGridRows;
    // The variable statistics drop a deleted QSO's keys.
    std::function<void(qint32 qsoNr)> VarStatDeleteQSO;
    // The list of variable statistics that apply to the QSO: emptied, a statistic added by name, and
    // the names in the list's order (the variable-statistics page shows one row for each).
    std::function<void()> VarStatListClear;
    std::function<void(const QString &statName)> VarStatListAdd;
    std::function<QStringList()> VarStatNames;
    // A statistic's stored key of a QSO (none when the QSO has no row for it), the key written (an
    // empty one removes the row), and the key its description table gives a call (empty unless the
    // statistic finds its keys through the call sign).
    std::function<std::optional<QString>(qint32 qsoNr, const QString &statName)> VarStatKeyOfQSO;
    std::function<void(qint32 qsoNr, const QString &statName, const QString &key)> VarStatSetKey;
    std::function<QString(const QString &call, const QString &statName)> VarStatKeyByCall;
    // A statistic's description table, which the page shows beside the keys to pick from.
    std::function<TVarStatDescription(const QString &statName)> VarStatDescription;
    // The QSL actions and rules the options dialog edits.
    std::function<TEntryQSLActions &()> QSLActions;
};

TQsoEntryServices &QsoEntryServices();
// Back to the do-nothing defaults (tests).
void ResetQsoEntryServices();

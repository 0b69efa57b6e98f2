#pragma once

// The mode list: mode names to ids and back, the band plan (frequency to the mode worked there), and
// the report mode groups with their cross table ModeXREF.

#include "country/report_groups.h"

#include <QString>

class TBandPlanRec : public TTKObject {
public:
    TBandPlanRec(qint32 low, qint32 high) : Low_Freq(low), High_Freq(high) {}
    qint32 Low_Freq = 0;  // kHz, inclusive
    qint32 High_Freq = 0; // kHz, inclusive
};

class TTKMode : public TReportGroupSet {
public:
    explicit TTKMode(TdbformP &module); // loads the modes and the band plan from the module's log
    ~TTKMode() override;

    qint32 LoadCount = 0;
    bool Loaded = false;
    // Mode names as stored with their id (TtnkID), sorted without regard to case, no duplicates.
    TTKStringlist Modes;
    // Trimmed mode names with their TBandPlanRec, in Low_Freq order.
    TTKStringlist BandPlan;

    bool Load();
    bool Reload(); // the band plan is not touched
    void LoadBandPlan();

    int IndexOfID(qint32 modeId);         // position in the alphabetical list
    qint32 IDOfName(const QString &name); // -1 when none
    QString NameOfID(qint32 modeId);      // empty when none
    // The log's mode of an ADIF MODE and SUBMODE: the submode where the log knows it as a mode (FT4,
    // PSK63), else the mode; a submode given as the mode (USB, FT4) stands for its mode (SSB, MFSK)
    // unless the log knows it. The delivered names PACKET, PACTOR and AMTOR stand for PKT, PAC and TOR's
    // AMTORFEC. -1 when the log knows none of them; submodeKept tells whether the id is the submode's.
    qint32 IDOfAdifMode(const QString &mode, const QString &submode, bool *submodeKept = nullptr);
    // The band plan as last loaded; "USB" outside every range.
    QString ModeOfQRG(qint32 qrg) const;
    // ModeOfQRG with "USB", "LSB" (any ?SB) as "SSB".
    QString LogModeOfQRG(qint32 qrg) const;

protected:
    bool LoadItems() override { return Load(); }
    bool ReloadItems() override { return Reload(); }
    std::vector<std::pair<QString, qint32>> ItemsForGroups() const override;
    qint32 ItemIDOfName(const QString &name) override { return IDOfName(name); }
    QString ItemNameOfID(qint32 id) override { return NameOfID(id); }
};

// The process-wide mode list, created on first use.
TTKMode &GetModeList();
void FreeModeList();

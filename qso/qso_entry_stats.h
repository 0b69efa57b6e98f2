#pragma once

// The QSO entry's statistic panel: the statistic check the QSO being entered is handed to, the two
// trees of award references with their prompts, the labels of the QTH page, and the variable-
// statistics page.

#include "qso/qso_entry_services.h"
#include "qso/variable_stat_page.h"

#include <QString>

#include <memory>
#include <vector>

class TTNKINI;

// One award reference of the two trees: fifteen for the station (C_SP1..C_SP15) and fifteen for the
// worked QTH (P_DIPL_1..P_DIPL_15).
struct TStatNode {
    QString Prompt;
    QString Value;
    int FieldCode = 0;
    QString InitValue; // upper case: the row's value when the tree was filled
    int PromptID = 0;  // the reference's number, 1 to 15
    QString InfoTable;
    QString DescKey; // the viewer's columns, ";"-separated
};

class TQSOEntryStats {
public:
    explicit TQSOEntryStats(TTNKINI &settings);
    ~TQSOEntryStats();
    TQSOEntryStats(const TQSOEntryStats &) = delete;
    TQSOEntryStats &operator=(const TQSOEntryStats &) = delete;

    // The information table the settings give a reference's field ("C_SP3", "P_DIPL_7").
    QString InfoTableSetting(const QString &field) const;
    // Whether a rotor is configured at all.
    bool RotorConfigured() const;

    std::unique_ptr<TEntryStatCheck> Check;
    // Fifteen nodes per tree, in reference order.
    std::vector<TStatNode> Nodes[2];
    QString SpezialLabel;
    QString DiplomLabel;
    // The captions of the labels of P_REGION, P_SUB_REGION, P_IOTA and L_SPEZ.
    QString Labels[4];
    std::unique_ptr<TVarStatPage> VarStats;
    bool RefreshingPrompts = false;

private:
    TTNKINI &m_settings;
};

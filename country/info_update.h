#pragma once

// Brings the log in line with an information table for a call-sign based statistic: the key of every
// call listed in the table is copied into that call's call-book rows or QSOs, or, for a variable
// statistic, into the statistic's own key table (S_Key, S_QSONR).
//
// The names come from the statistic definition, which is data: each is checked against the catalogue
// (the field in its table, the information table and its two columns) and quoted before it reaches
// a statement, and a key table may never be one of the log's standard tables.

#include <QString>

#include <functional>
#include <vector>

class TZDQ_ADOConnection;
struct TLogDBState;

// One statistic of the stored query Stat whose key is found through the call.
struct TInfoStatistic {
    QString Name;
    QString Field;
    QString DBTable;
    QString Prompt;
    QString StatTable;
    QString StatType;
    QString DescTable;
    QString DescKey;
    QString DescCall;
};

// The statistics with bit 0 of STATSTATUS set, from the log database; empty when it cannot be read.
std::vector<TInfoStatistic> LoadCallStatistics(TZDQ_ADOConnection &log);

// Updates the log database given, under the data module's transaction guard of that state.
class TInfoStatisticUpdate {
public:
    TInfoStatisticUpdate(TZDQ_ADOConnection &log, TLogDBState &state) : m_log(log), m_state(state) {}

    // The progress of the table-field update: its maximum once, then each row done.
    std::function<void(int maximum)> OnMaximum;
    std::function<void(int value)> OnProgress;
    // Rows updated per transaction of the table-field update.
    int BatchSize = 5000;

    // Runs the update as the dialog's "Update" does; asks and tells through the dialog hooks. Returns
    // the rows (call-book rows, QSOs or key rows) it wrote; 0 when it was cancelled or refused.
    int Run(const TInfoStatistic &statistic);

private:
    int RunVariable(const TInfoStatistic &s);
    int RunTableField(const TInfoStatistic &s);

    TZDQ_ADOConnection &m_log;
    TLogDBState &m_state;
};

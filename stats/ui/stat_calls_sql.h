#pragma once

// The QSO list behind one cell of a statistic table, derived from the key-count statement of the
// statistic: its extra tables and its conditions are kept, the select list becomes the QSO columns,
// and the key, band, mode and confirmation of the cell are added as conditions.
//
// The key pattern is a bound parameter; the key table and key column go into the text only as plain
// names, and the band and mode ids only as lists of numbers.

#include "platform/jet/connection.h"

#include <QString>
#include <QStringList>

struct TStatCallsRequest {
    QStringList ReportSQL; // the key-count statement, one piece a line
    QString KeyTable;      // a variable statistic's key table (key column S_Key); empty otherwise
    QString KeyField;      // the statistic's field, the key column without a key table
    QString KeyPattern;    // the key, or with "_" and "%" a pattern
    int Mode = 0;          // 1: only confirmed QSOs
    bool LoTW = false;     // a confirmation by LoTW counts
    bool eQSL = false;     // a confirmation by eQSL counts
    QString ModeIDs;       // comma list; empty: every mode
    QString BandIDs;       // comma list; empty: every band
};

struct TStatCallsQuery {
    QStringList Lines;
    tnk::jet::Params Params;
    QString Error; // why no statement was made
};

// False (with Error set) when a name or id list is not what it must be.
bool BuildStatCallsSQL(const TStatCallsRequest &request, TStatCallsQuery &query);

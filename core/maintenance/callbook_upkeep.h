#pragma once

// Call-book upkeep: the country fields of CALLBOOK rows (C_DXCC, the prefix digits C_PrefixNR), the
// rows of QSL managers met in the log, and the country tables linked into the log database. What is
// asked of the country engine and the call-sign analyser goes through the neighbour services.

#include "platform/dataset/dataset.h"

#include <QString>

class TZDQ_ADOConnection;

// Each works on the log database given.

// Opens the data set on the CALLBOOK rows that jetSql reads (any subset of the table's columns).
// Changes go back to the row of that C_CALLID, or of that C_CALL when the statement lacks C_CALLID.
void OpenCallbookRows(TZDQ_ADOConnection &log, tnk::dataset::TDataSet &rows, const QString &jetSql,
                      const tnk::jet::Params &params = {});
// Fills C_DXCC (from the worked QTH, else from the country engine when both are empty), C_PrefixNR
// when null, and C_IsQSLMgr when marking in the current row of a data set over CALLBOOK; columns it
// lacks are skipped. Posts when the row is being edited.
void CompleteCallbookRow(TZDQ_ADOConnection &log, tnk::dataset::TDataSet &rows, bool markAsQSLManager);
// Appends the row of a QSL manager.
void AddManagerCallbookRow(TZDQ_ADOConnection &log, const QString &call);
// Completes the manager's row, or appends one when the call has none.
void EnsureQSLManagerEntry(TZDQ_ADOConnection &log, const QString &call);
// Every QSL manager of the log gets its call-book row.
void AddQSLManagerEntries(TZDQ_ADOConnection &log);
// Every call-book row gets its country fields.
void AddDXCCToCallbook(TZDQ_ADOConnection &log);
// Links DXCC_Tab, ctry_str_tab and Language_tab of the current country database into the log
// database: missing links are made, links to another file re-pointed, local tables replaced.
void LinkCountryTables(TZDQ_ADOConnection &log);

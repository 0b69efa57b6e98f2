#pragma once

// What the LoTW synchronisation does with the records of its two ADIF files: a QSO it uploaded is
// marked as uploaded by its number; a QSO the service accepted or confirmed is found in the log by
// call, band, mode and a moment within a minute of the report's, and records the acceptance or the
// confirmation. Both work on the current converter's record of the conversion service.

#include <QHash>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

#include "convert/conv_util.h"

class TZDQ_ADOConnection;

class TConfirmationMatcher {
public:
    // kind 1: the LoTW columns and the status list "LOTWSTATUS"; 2: the eQSL ones and "EQSLSTATUS".
    TConfirmationMatcher(TTNKConvUtil &util, TZDQ_ADOConnection &log, int kind = 1);

    // Marks the QSO of the record's QSO number as uploaded unless its status is already past
    // "Uploaded". Errors are logged and passed over. The record stays as it is.
    void MarkUploaded();
    // Finds the record's QSO and records the confirmation or acceptance; lists an error line when it
    // cannot. The QSO's worked QTH takes the record's QTH values when they fit it, when the call has
    // one QTH or when no other QSO is at it; values that fit no QTH of the call become a new QTH of
    // their own. Ends the record: it is cleared and valid again afterwards.
    void ApplyConfirmation();
    // Each changed QSO is announced at once; a reader of a whole file turns this off and announces
    // the file's changes together.
    bool NotifyEachQSO = true;
    qint32 ChangedQSOs = 0;
    // The number of log QSOs of the record's call, band and mode within 59 seconds of its moment; -1
    // for none. The first (lowest QSO number) is kept for the update.
    int MatchQSO();
    // The query of MatchQSO, in the log's SQL.
    static const QString &MatchSQL();

private:
    void ReadStatusList();
    QStringList TimeDifferences(const QString &ownCall);
    QString Column(const char *lotw, const char *eqsl) const;
    std::vector<TQTHRow> QTHRowsOfCall();
    void CompleteWorkedQTH();
    void AppendQTH(const std::vector<TQTHRow> &rows, const TTNKConvUtil::TQTHForms &forms);

    TTNKConvUtil &m_util;
    TZDQ_ADOConnection &m_log;
    int m_kind;
    std::optional<QStringList> m_statusList;
    int m_uploadedPosition = -1;
    bool m_timeDiffsRead = false;
    QHash<QString, QStringList> m_timeDiffs;
    qint32 m_callId = 0;
    qint32 m_firstMatch = 0;
    qint32 m_firstMatchQTH = 0;
};

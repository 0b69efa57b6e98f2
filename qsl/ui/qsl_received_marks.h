#pragma once

// What marking a card received (or sent) does to a logged QSO: the mark and its date, the automatic
// QSL action and QSO group of the reply card, and the notices before and after the change.

#include <QDate>
#include <QString>

struct TQSLReceivedRules {
    bool SetAction = true; // "Confirm"
    QString Action;        // "ConfirmAction"
    bool AddToGroup = false;
    qint32 GroupID = 1;
};

class TQSLReceivedMarks {
public:
    // Sets or clears the received mark; false when the QSO is missing or already so (nothing written).
    bool MarkReceived(qint32 qsoNr, bool received, const TQSLReceivedRules &rules,
                      const QDate &today = QDate::currentDate());
    bool MarkSent(qint32 qsoNr, bool sent, const TQSLReceivedRules &rules,
                  const QDate &today = QDate::currentDate());

private:
    bool Mark(qint32 qsoNr, bool on, bool receivedMark, const TQSLReceivedRules &rules, const QDate &today);
    void ApplyRules(qint32 qsoNr, const TQSLReceivedRules &rules);
};

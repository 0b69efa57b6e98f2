#pragma once

// The proposal of a new QSO's QSL action by the operator's QSL rules. It remembers the last proposal
// and the operator's own choice, so that a picked or typed action is never replaced.

#include "qsl/qsl_action.h"
#include "qso/qso_entry_services.h"

class TZDQ_ADOConnection;

class TQSLActionProposal : public TQSLActionProposer {
public:
    // Looks the QSOs up in `log`.
    explicit TQSLActionProposal(TZDQ_ADOConnection &log) : m_log(log) {}

    void NewQSO() override;
    void OperatorChose() override;
    TQSLProposal Propose(const TQSLProposalInput &input) override;

    // Which rule holds for the QSO (the station's own first-QSO knowledge first, then the log).
    static TQSLRule RuleFor(TZDQ_ADOConnection &log, const TQSLProposalInput &input);
    // The action the rules give, without the memory of earlier proposals (the import uses it).
    static QString RuleActionFor(TZDQ_ADOConnection &log, const TQSLProposalInput &input);

    QString LastProposal() const { return m_last; }
    bool ChosenByOperator() const { return m_operatorChose; }

private:
    TZDQ_ADOConnection &m_log;
    QString m_last;
    bool m_proposed = false; // an empty proposal counts
    bool m_operatorChose = false;
};

/*
 * Proposes a QSL action from the rule that fits the QSO and decides whether it may be written into
 * the entry. The entry text is compared with the last proposal written, so a text changed since
 * then is kept until NewQSO clears the memory.
 */
#include "qsl/qsl_proposal.h"

#include "qsl/qsl_info.h"

void TQSLActionProposal::NewQSO()
{
    m_last.clear();
    m_proposed = false;
    m_operatorChose = false;
}

void TQSLActionProposal::OperatorChose()
{
    m_operatorChose = true;
}

TQSLRule TQSLActionProposal::RuleFor(TZDQ_ADOConnection &log, const TQSLProposalInput &input)
{
    // Answers without a query; clearing the cache makes the next look-up read the log again.
    if (input.FirstQSO) {
        QSLInfo().ClearCache();
        return TQSLRule::First;
    }
    TQSLINFO &info = QSLInfo();
    info.CheckWorked(log, input.CallID, input.BandID, input.ModeID, input.MyQTHID, input.PartnerQTHID);
    return info.FirstQSO()        ? TQSLRule::First
           : info.IsNewBand()     ? TQSLRule::Band
           : info.IsNewBandMode() ? TQSLRule::Mode
                                  : TQSLRule::Normal;
}

QString TQSLActionProposal::RuleActionFor(TZDQ_ADOConnection &log, const TQSLProposalInput &input)
{
    TQSLAction &rules = GetQSLAction();
    // An incomplete QSO takes the normal rule as if it had no manager, and the log is not asked.
    if (input.Incomplete)
        return rules.RuleAction(TQSLRule::Normal, false);
    return rules.RuleAction(RuleFor(log, input), !input.Manager.isEmpty());
}

TQSLProposal TQSLActionProposal::Propose(const TQSLProposalInput &input)
{
    TQSLProposal result;
    result.Action = RuleActionFor(m_log, input).left(10);
    result.SetCallbookManager =
        !input.Incomplete && !input.Manager.isEmpty() && input.CallbookManager.isEmpty();
    if (m_operatorChose)
        return result;
    // A text that did not come from the last proposal is the operator's own.
    if (m_proposed && input.Action.compare(m_last, Qt::CaseInsensitive) != 0)
        return result;
    result.WriteAction = true;
    // Remembered only when written: after "Buro", an entry of "BURO" still counts as the proposal,
    // while "Direct" stops further writing.
    m_last = result.Action;
    m_proposed = true;
    return result;
}

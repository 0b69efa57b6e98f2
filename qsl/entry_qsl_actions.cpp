#include "qsl/entry_qsl_actions.h"

#include "qsl/qsl_action.h"

#include <optional>

namespace {

std::optional<TQSLRule> RuleOfName(const QString &name)
{
    static const std::pair<const char *, TQSLRule> names[] = {{"normal", TQSLRule::Normal},
                                                              {"First", TQSLRule::First},
                                                              {"Band", TQSLRule::Band},
                                                              {"Mode", TQSLRule::Mode}};
    for (const auto &[text, rule] : names)
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return rule;
    return std::nullopt;
}

} // namespace

void TQSLActionRules::LoadActions()
{
    GetQSLAction().LoadActions();
}

QStringList TQSLActionRules::Actions() const
{
    return GetQSLAction().Actions;
}

void TQSLActionRules::AddAction(const QString &action)
{
    if (!action.isEmpty())
        GetQSLAction().AddAction(action);
}

void TQSLActionRules::DeleteAction(const QString &action)
{
    GetQSLAction().DeleteAction(action);
}

QString TQSLActionRules::Rule(const QString &rule, bool withManager) const
{
    const std::optional<TQSLRule> which = RuleOfName(rule);
    return which ? GetQSLAction().RuleAction(*which, withManager) : QString();
}

void TQSLActionRules::SetRule(const QString &rule, bool withManager, const QString &action)
{
    if (const std::optional<TQSLRule> which = RuleOfName(rule))
        GetQSLAction().RuleAction(*which, withManager) = action.left(10);
}

bool TQSLActionRules::QSLbyQTH() const
{
    return GetQSLAction().QSLbyQTH;
}

void TQSLActionRules::SetQSLbyQTH(bool on)
{
    GetQSLAction().QSLbyQTH = on;
}

void TQSLActionRules::SaveRules()
{
    GetQSLAction().SaveRules();
}

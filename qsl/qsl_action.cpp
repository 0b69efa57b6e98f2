/*
 * Merges the QSL action names of the settings file and of the log into one sorted list and keeps
 * the rules beside it. GetQSLAction creates the shared object from the state its source gives, so
 * SetQSLActionSource has to come first. New and deleted names are saved at once, but changed rules
 * reach the settings only through SaveRules, which FreeQSLAction calls. ResetQSLAction must
 * therefore run while the settings and the log still exist.
 */
#include "qsl/qsl_action.h"

#include "core/base/exceptions.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/tk_lists.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "qsl/logging.h"

#include <memory>

namespace {

// The order must match the values of TQSLRule, since the index also picks the pair in RuleActions:
// "Band" is 2 and owns the elements 4 and 5.
const char *const kRuleKeys[] = {"normal", "First", "Band", "Mode"};
const QString kRules = QStringLiteral("QSLRules");

std::unique_ptr<TQSLAction> &instance()
{
    static std::unique_ptr<TQSLAction> action;
    return action;
}

std::function<TQSLActionState()> &source()
{
    static std::function<TQSLActionState()> f;
    return f;
}

} // namespace

QString TQSLAction::ActionSection(const TProgramValues &values)
{
    const QString language = values.LanguageName.left(15);
    return language.isEmpty() ? QStringLiteral("QSLAction") : QStringLiteral("QSLAction.") + language;
}

TQSLAction::TQSLAction(const TQSLActionState &state) : m_state(state)
{
    ReadRules();
    LoadActions();
}

// Compares addresses, not contents, because the object holds references: another settings object
// with equal entries still counts as a different one.
bool TQSLAction::WorksOn(const TQSLActionState &state) const
{
    return &state.Ini == &m_state.Ini && &state.Log == &m_state.Log && &state.Values == &m_state.Values;
}

// An entry holds two names split by the first comma: "A,B" means A without and B with a manager,
// while a lone "A" leaves the second empty. The default for both is used only when the entry is
// missing or empty.
void TQSLAction::ReadRules()
{
    for (int rule = 0; rule < 4; ++rule) {
        const QString value = m_state.Ini.ReadString(kRules, QString::fromLatin1(kRuleKeys[rule]));
        if (value.isEmpty()) {
            const QString def = (rule == 0 ? TranslateText(QStringLiteral("QSLACTNONE"))
                                           : TranslateText(QStringLiteral("QSLACTSEND")))
                                    .left(10);
            RuleActions[rule * 2] = RuleActions[rule * 2 + 1] = def;
            continue;
        }
        const qsizetype comma = value.indexOf(u',');
        RuleActions[rule * 2] = (comma < 0 ? value : value.left(comma)).left(10);
        RuleActions[rule * 2 + 1] = comma < 0 ? QString() : value.mid(comma + 1).left(10);
    }
}

// The binary search needs a list already sorted by the same comparison, so names may enter the
// lists only through here. The spelling that came first wins: with "Direct" in the list, "DIRECT"
// is dropped.
void TQSLAction::AddSorted(QStringList &list, const QString &name)
{
    const auto less = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    };
    const auto at = std::lower_bound(list.begin(), list.end(), name, less);
    if (at != list.end() && at->compare(name, Qt::CaseInsensitive) == 0)
        return;
    list.insert(at, name);
}

// Adds to LogActions without clearing it; both callers do that beforehand.
void TQSLAction::ReadLogActions()
{
    try {
        tnk::jet::Query q =
            m_state.Log.OpenQuery(QStringLiteral("select distinct L_QSL_Action from Logbook"));
        while (q.next())
            AddSorted(LogActions, q.value(0).toString());
    } catch (const std::exception &e) {
        // The list stays as far as it got.
        qCWarning(lcQsl) << "reading the log's QSL actions:" << e.what();
    }
}

void TQSLAction::LoadActions()
{
    m_section = ActionSection(m_state.Values);
    QSLbyQTH = m_state.Ini.ReadBool(kRules, QStringLiteral("QSLbyQTH"));
    Actions.clear();
    LogActions.clear();
    TTKStringlist stored;
    m_state.Ini.ReadValueList(m_section, &stored);
    for (int i = 0; i < stored.Count(); ++i)
        AddSorted(Actions, stored[i]);
    // Tested before the log is read, so the four standard names appear whenever none are stored,
    // even if the log brings names of its own.
    if (Actions.isEmpty())
        for (const QString &name :
             {TranslateText(QStringLiteral("QSLACTNONE")), TranslateText(QStringLiteral("QSLACTSEND")),
              TranslateText(QStringLiteral("QSLACTDIRECT")), TranslateText(QStringLiteral("QSLACTVIA"))})
            AddSorted(Actions, name);
    ReadLogActions();
    for (const QString &name : std::as_const(LogActions))
        AddSorted(Actions, name);
}

void TQSLAction::AddAction(const QString &name)
{
    const QString cut = name.left(10);
    // AddSorted does not say whether it inserted, so the size tells; a known name causes no write.
    const qsizetype before = Actions.size();
    AddSorted(Actions, cut);
    if (Actions.size() != before)
        SaveActions();
}

void TQSLAction::DeleteAction(const QString &name)
{
    for (qsizetype i = 0; i < Actions.size(); ++i)
        if (Actions[i].compare(name, Qt::CaseInsensitive) == 0) {
            Actions.removeAt(i);
            SaveActions();
            return;
        }
}

// Stores only the names that the log does not use, as the others return from the log with the next
// LoadActions. If reading the log fails, its names simply count as unused and are stored too, so
// none is lost.
void TQSLAction::SaveActions()
{
    if (m_section.isEmpty())
        m_section = ActionSection(m_state.Values);
    m_state.Ini.WriteBool(kRules, QStringLiteral("QSLbyQTH"), QSLbyQTH);
    LogActions.clear();
    ReadLogActions();
    for (const QString &name : std::as_const(LogActions))
        AddSorted(Actions, name);
    QStringList unused;
    for (const QString &name : std::as_const(Actions)) {
        const bool used = std::any_of(LogActions.cbegin(), LogActions.cend(), [&](const QString &l) {
            return l.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!used)
            AddSorted(unused, name.left(10));
    }
    // The entries are numbered from 0, so without the erasing a list shrunk from five names to
    // three would keep the old entries 3 and 4.
    m_state.Ini.EraseSection(m_section);
    for (qsizetype i = 0; i < unused.size(); ++i)
        m_state.Ini.WriteString(m_section, QString::number(i), unused[i]);
}

void TQSLAction::SaveRules()
{
    SaveActions();
    for (const int rule : {1, 2, 3, 0})
        m_state.Ini.WriteString(kRules, QString::fromLatin1(kRuleKeys[rule]),
                                RuleActions[rule * 2] + u',' + RuleActions[rule * 2 + 1]);
}

void SetQSLActionSource(std::function<TQSLActionState()> f)
{
    source() = std::move(f);
}

// The reference holds only until FreeQSLAction or until a later call meets a different state, so
// callers should fetch it anew rather than keep it.
TQSLAction &GetQSLAction()
{
    if (!source())
        throw TNKException(
            TranslateText(QStringLiteral("QSL-Aktionen: diese Funktion ist nicht verfügbar.")));
    const TQSLActionState state = source()();
    if (!instance() || !instance()->WorksOn(state))
        instance() = std::make_unique<TQSLAction>(state);
    return *instance();
}

void FreeQSLAction()
{
    // Taken out of the shared slot first, so the object is gone on every path, whether it is
    // saved, skipped or fails while saving.
    std::unique_ptr<TQSLAction> action = std::move(instance());
    if (!action || !source() || !action->WorksOn(source()()))
        return;
    try {
        action->SaveRules();
    } catch (const std::exception &e) {
        qCWarning(lcQsl) << "saving the QSL rules:" << e.what();
    }
}

void ResetQSLAction()
{
    // Must come before the source is unset, because without a source the rules are dropped
    // unsaved.
    FreeQSLAction();
    source() = nullptr;
}

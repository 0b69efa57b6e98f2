#pragma once

// The QSL actions (short names of the operator's choice, at most 10 characters) and the four rules that
// propose the action of a new QSO: first QSO with a station, first on a band, first in a mode on that
// band, every other QSO; each names the action without and with QSL manager. Rules and the names no
// QSO uses live in the settings file ([QSLRules], [QSLAction.<language>]); names in use come from the
// log each time the list is loaded.

#include <QString>
#include <QStringList>

#include <functional>

class TTNKINI;
class TZDQ_ADOConnection;
struct TProgramValues;

enum class TQSLRule { Normal = 0, First = 1, Band = 2, Mode = 3 };

// Where the rules and names are read from and saved to: the settings file, the log whose names are in
// use, and the program values that give the language.
struct TQSLActionState {
    TTNKINI &Ini;
    TZDQ_ADOConnection &Log;
    const TProgramValues &Values;
};

class TQSLAction {
public:
    explicit TQSLAction(const TQSLActionState &state); // reads the rules and loads the actions
    TQSLAction(const TQSLAction &) = delete;
    TQSLAction &operator=(const TQSLAction &) = delete;

    // Rule actions in the order: normal without, with manager; First ...; Band ...; Mode ...
    QString RuleActions[8];
    QString &RuleAction(TQSLRule rule, bool withManager)
    {
        return RuleActions[int(rule) * 2 + (withManager ? 1 : 0)];
    }
    // Sorted without regard to case, no duplicates.
    QStringList Actions;
    // The distinct actions of the log (an empty name when some QSO has none).
    QStringList LogActions;
    // Count QSOs per own QTH.
    bool QSLbyQTH = false;

    void LoadActions();
    // Cut to 10 characters; added and saved when new.
    void AddAction(const QString &name);
    // Removed and saved; a name the log uses comes back with the saving.
    void DeleteAction(const QString &name);
    void SaveActions();
    void SaveRules();

    // The settings section of the names: per dictionary language.
    static QString ActionSection(const TProgramValues &values);
    // True when the state is the very objects this one works on.
    bool WorksOn(const TQSLActionState &state) const;

private:
    void ReadRules();
    void ReadLogActions();
    // The name into the list unless a name equal in any case is there.
    static void AddSorted(QStringList &list, const QString &name);
    TQSLActionState m_state;
    // The section that this object read: saving goes there even after a language switch.
    QString m_section;
};

// The state the one object is made from, asked at each use: the qsl registration sets the program's
// settings, log and program values, a test's fixture its own. Unset, GetQSLAction throws.
void SetQSLActionSource(std::function<TQSLActionState()> source);
// The one object, created on first use, and anew when the source gives other objects than it works
// on (the old one goes unsaved: its settings may be gone).
TQSLAction &GetQSLAction();
// Saves its rules and destroys it, while the source still gives the state it works on; the next
// GetQSLAction reads the settings anew (for a new language).
void FreeQSLAction();
// FreeQSLAction, then the source unset: before the owner of the state frees it.
void ResetQSLAction();

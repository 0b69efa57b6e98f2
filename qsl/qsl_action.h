#pragma once

// The QSL actions (short names of the operator's choice, at most 10 characters) and the four rules that
// propose the action of a new QSO: first QSO with a station, first on a band, first in a mode on that
// band, every other QSO; each names the action without and with QSL manager. Rules and the names no
// QSO uses live in the settings file ([QSLRules], [QSLAction.<language>]); names in use come from the
// log each time the list is loaded.

#include <QString>
#include <QStringList>

enum class TQSLRule { Normal = 0, First = 1, Band = 2, Mode = 3 };

class TQSLAction {
public:
    TQSLAction();  // reads the rules and loads the actions
    ~TQSLAction(); // saves them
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
    static QString ActionSection();

private:
    void ReadRules();
    void ReadLogActions();
    // The name into the list unless a name equal in any case is there.
    static void AddSorted(QStringList &list, const QString &name);
    // The section that this object read: saving goes there even after a language switch.
    QString m_section;
};

// The one object, created on first use.
TQSLAction &GetQSLAction();
// Saves and destroys it; the next GetQSLAction reads the settings anew (for a new language).
void FreeQSLAction();

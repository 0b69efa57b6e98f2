#pragma once

// The QSL action names and rules as the QSO entry's options dialog edits them: a view of the one
// TQSLAction, so that a rule set there is the rule the next proposal follows and is saved with it.

#include "qso/qso_entry_services.h"

class TQSLActionRules : public TEntryQSLActions {
public:
    void LoadActions() override;
    QStringList Actions() const override;
    void AddAction(const QString &action) override;
    void DeleteAction(const QString &action) override;
    // "First", "Band", "Mode" or "normal" (any case); another name has no rule.
    QString Rule(const QString &rule, bool withManager) const override;
    void SetRule(const QString &rule, bool withManager, const QString &action) override;
    bool QSLbyQTH() const override;
    void SetQSLbyQTH(bool on) override;
    void SaveRules() override;
};

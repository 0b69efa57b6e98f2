#pragma once

// The values of a query's parameters, asked before a report or query runs.

#include "core/widgets/base_forms.h"

#include <QStringList>
#include <QVariantMap>

class QLineEdit;

class TQueryParamsDlg : public TTNKDialogForm {
    Q_OBJECT
public:
    // One line per name ("Param" + name), filled with the value last given.
    TQueryParamsDlg(const QStringList &names, const QVariantMap &values, QWidget *parent = nullptr);

    // The texts typed, by name.
    QVariantMap Values() const;

private:
    QStringList m_names;
    QList<QLineEdit *> m_edits;
};

// Shows the dialog modally; on OK the answers go into values. False on Cancel.
bool AskQueryParams(const QStringList &names, QVariantMap &values);

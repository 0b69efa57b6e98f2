#include "logview/ui/query_params_dialog.h"

#include "core/widgets/dialog_presenter.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TQueryParamsDlg::TQueryParamsDlg(const QStringList &names, const QVariantMap &values, QWidget *parent)
    : TTNKDialogForm(parent), m_names(names)
{
    setObjectName(QStringLiteral("QueryParamsDlg"));
    setWindowTitle(QStringLiteral("Query Parameters"));
    auto *form = new QFormLayout;
    for (const QString &name : names) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Param") + name);
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                edit->setText(it.value().toString());
        form->addRow(name + u':', edit);
        m_edits << edit;
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QVariantMap TQueryParamsDlg::Values() const
{
    QVariantMap values;
    for (int i = 0; i < m_names.size(); ++i)
        values.insert(m_names[i], m_edits[i]->text());
    return values;
}

bool AskQueryParams(const QStringList &names, QVariantMap &values)
{
    TQueryParamsDlg dialog(names, values, QApplication::activeWindow());
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return false;
    const QVariantMap answers = dialog.Values();
    for (auto it = answers.begin(); it != answers.end(); ++it)
        values.insert(it.key(), it.value());
    return true;
}

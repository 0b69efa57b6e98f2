#include "core/widgets/form_registry.h"

#include "platform/messages/window_messages.h"

#include <QApplication>
#include <QMdiArea>
#include <algorithm>

void TFormRegistry::prune() const
{
    m_entries.removeIf([](const Entry &e) { return e.form.isNull(); });
}

void TFormRegistry::Register(QWidget *form)
{
    if (!form || Contains(form))
        return;
    m_entries.append(Entry{form, nullptr});
}

void TFormRegistry::Unregister(QWidget *form)
{
    m_entries.removeIf([form](const Entry &e) { return e.form.isNull() || e.form == form; });
}

bool TFormRegistry::Contains(const QWidget *form) const
{
    return form && std::any_of(m_entries.cbegin(), m_entries.cend(),
                               [form](const Entry &e) { return e.form == form; });
}

QList<QWidget *> TFormRegistry::Forms() const
{
    prune();
    QList<QWidget *> forms;
    forms.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        forms.append(e.form.data());
    return forms;
}

void TFormRegistry::SetMdiArea(QMdiArea *area)
{
    m_mdiArea = area;
}

QWidget *TFormRegistry::ActiveForm() const
{
    if (m_provider)
        return m_provider();
    if (m_mdiArea)
        return tnk::messages::activeMdiChild(m_mdiArea);
    QWidget *active = QApplication::activeWindow();
    return Contains(active) ? active : nullptr;
}

void TFormRegistry::SetFormINI(QWidget *form, TFormINI *ini)
{
    if (!form)
        return;
    for (Entry &e : m_entries)
        if (e.form == form) {
            e.ini = ini;
            return;
        }
    // A settings object may be attached before the form registers itself; it still counts as a form.
    if (ini)
        m_entries.append(Entry{form, ini});
}

TFormINI *TFormRegistry::FormINI(const QObject *form) const
{
    if (!form)
        return nullptr;
    for (const Entry &e : m_entries)
        if (e.form == form)
            return e.ini;
    return nullptr;
}

void TFormRegistry::Clear()
{
    m_entries.clear();
    m_provider = nullptr;
    m_mdiArea = nullptr;
}

TFormRegistry &FormRegistry()
{
    static TFormRegistry registry;
    return registry;
}

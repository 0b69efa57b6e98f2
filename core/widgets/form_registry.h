#pragma once

// The application's list of forms (windows), in the order they registered, which decides the order
// of the message broadcasts, and where each form's window settings object can be found.
// The base window classes register every window when it is created; a destroyed window leaves the
// list by itself.

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QMdiArea;
class TFormINI;

class TFormRegistry {
public:
    // Appends the form (a form already in the list keeps its place).
    void Register(QWidget *form);
    void Unregister(QWidget *form);
    bool Contains(const QWidget *form) const;
    // The living forms, first registered first.
    QList<QWidget *> Forms() const;

    // The active form: the provider's answer when one is set, else the current child of the MDI
    // area when one is set, else the application's active window when it is a registered form.
    using ActiveFormProvider = std::function<QWidget *()>;
    void SetActiveFormProvider(ActiveFormProvider provider) { m_provider = std::move(provider); }
    void SetMdiArea(QMdiArea *area);
    QWidget *ActiveForm() const;

    // The form's window settings object; nullptr removes it. It is forgotten with the form.
    void SetFormINI(QWidget *form, TFormINI *ini);
    TFormINI *FormINI(const QObject *form) const;

    // Forgets every form, the provider and the MDI area (tests).
    void Clear();

private:
    struct Entry {
        QPointer<QWidget> form;
        TFormINI *ini = nullptr;
    };
    void prune() const;

    mutable QList<Entry> m_entries;
    ActiveFormProvider m_provider;
    QPointer<QMdiArea> m_mdiArea;
};

// The process-wide registry.
TFormRegistry &FormRegistry();

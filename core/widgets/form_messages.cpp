#include "core/widgets/form_messages.h"

#include "core/base/exceptions.h"
#include "core/widgets/form_registry.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {

// Short texts are cut to 255 characters.
QString cut(const QString &s)
{
    return s.size() > 255 ? s.left(255) : s;
}

bool isValidIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    auto letter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
    if (!letter(name[0]))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [&](QChar c) { return letter(c) || (c >= u'0' && c <= u'9'); });
}

// Another child of the component's owner already holds the name.
bool nameTaken(const QObject *component, const QString &name)
{
    const QObject *owner = component->parent();
    if (!owner)
        return false;
    const auto siblings = owner->children();
    return std::any_of(siblings.begin(), siblings.end(), [&](const QObject *o) {
        return o != component && o->objectName().compare(name, Qt::CaseInsensitive) == 0;
    });
}

// 0..9, A..Z, then one more character: Z0.., ZZ0..; empty when the suffix cannot grow further.
QString nextSuffix(const QString &suffix)
{
    if (suffix.isEmpty())
        return QStringLiteral("0");
    QString s = suffix;
    const QChar last = s.back();
    if (last == u'9')
        s.back() = u'A';
    else if (last == u'Z') {
        if (s.size() >= 6)
            return {};
        s += u'0';
    } else
        s.back() = QChar(last.unicode() + 1);
    return s;
}

} // namespace

// ---------------------------------------------------------------------------
// Messages

namespace {

QList<QPointer<QObject>> formsLastToFirst()
{
    const QList<QWidget *> forms = FormRegistry().Forms();
    QList<QPointer<QObject>> order;
    order.reserve(forms.size());
    for (auto it = forms.crbegin(); it != forms.crend(); ++it)
        order.append(*it);
    return order;
}

} // namespace

void BroadcastPostMessage(uint message, tnk::messages::WParam wParam, tnk::messages::LParam lParam)
{
    tnk::messages::broadcastPost(formsLastToFirst(), message, wParam, lParam);
}

void BroadcastSendMessage(uint message, tnk::messages::WParam wParam, tnk::messages::LParam lParam)
{
    tnk::messages::broadcastSend(formsLastToFirst(), message, wParam, lParam);
}

bool PostToActiveForm(uint message, tnk::messages::WParam wParam, tnk::messages::LParam lParam)
{
    return tnk::messages::post(FormRegistry().ActiveForm(), message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Components and controls

bool ContainsComponent(const QObject *owner, const QObject *component)
{
    if (!owner || !component)
        return false;
    for (const QObject *o = component->parent(); o; o = o->parent())
        if (o == owner)
            return true;
    return false;
}

TFormINI *FindFormINI(const QObject *form)
{
    return form ? FormRegistry().FormINI(form) : nullptr;
}

QString SetUniqueName(const QString &text, QObject *component)
{
    QString cleaned;
    for (QChar c : text)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')
            cleaned += c;
    const auto firstLetter = std::find_if(cleaned.begin(), cleaned.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    });
    if (firstLetter == cleaned.end())
        cleaned = QStringLiteral("AComp");
    else
        cleaned.remove(0, int(firstLetter - cleaned.begin()));
    const QString base = cleaned.left(12);

    if (!component)
        return text;
    QString suffix;
    QString candidate = cleaned;
    while (!isValidIdentifier(candidate) || nameTaken(component, candidate)) {
        suffix = nextSuffix(suffix);
        if (suffix.isEmpty())
            throw TNKException(QStringLiteral("No unique name left for %1").arg(base));
        candidate = base + suffix;
    }
    component->setObjectName(candidate);
    return suffix.isEmpty() ? text : text + QStringLiteral("(") + suffix + QStringLiteral(")");
}

QString SetUniqueNameAndCaption(const QString &text, QWidget *form)
{
    const QString caption = SetUniqueName(text, form);
    if (form)
        form->setWindowTitle(caption);
    return caption;
}

DataSourceEditHook &ControlDataSourceEditHook()
{
    static DataSourceEditHook hook;
    return hook;
}

QString ControlDataField(QObject *control)
{
    if (!control)
        return {};
    const QVariant field = control->property("DataField");
    if (!field.isValid())
        return {};
    const QVariant source = control->property("DataSource");
    if (source.isValid() && source.canConvert<QObject *>())
        if (QObject *ds = source.value<QObject *>(); ds && ControlDataSourceEditHook())
            ControlDataSourceEditHook()(ds);
    return cut(field.toString());
}

QString DescribeControl(QObject *control)
{
    const QString name = control ? control->objectName().toUpper() : QString();
    return cut(QStringLiteral("Control : ") + name + QStringLiteral(", DB : ") + ControlDataField(control));
}

#pragma once

#include "platform/messages/window_messages.h"

#include <QString>
#include <functional>

class QObject;
class QWidget;
class TFormINI;

// ---------------------------------------------------------------------------
// Private window messages to the registered forms (core/form_registry.h).

// Posts to every form, from the last registered to the first; returns at once.
void BroadcastPostMessage(uint message, tnk::messages::WParam wParam, tnk::messages::LParam lParam);
// Sends to every form in the same order; each form has handled it before the next one gets it.
void BroadcastSendMessage(uint message, tnk::messages::WParam wParam, tnk::messages::LParam lParam);
// Posts to the active form; false (the message is lost) when there is none.
bool PostToActiveForm(uint message, tnk::messages::WParam wParam, tnk::messages::LParam lParam);

// ---------------------------------------------------------------------------
// Components and controls (a component's owner is its QObject parent, its name its objectName).

bool ContainsComponent(const QObject *owner, const QObject *component);
// The form's window settings object as registered with the form registry; nullptr when none.
TFormINI *FindFormINI(const QObject *form);
// Names the component from the text (letters, digits and "_", from the first letter on; "AComp"
// without a letter), adding a suffix 0..9, A..Z, Z0.. while a sibling has that name. Returns the
// text, followed by "(suffix)" when one was needed. Throws TNKException when six suffix characters
// do not suffice.
QString SetUniqueName(const QString &text, QObject *component);
// SetUniqueName, and the result becomes the form's caption.
QString SetUniqueNameAndCaption(const QString &text, QWidget *form);
// The control's "DataField" property (empty without one). When it also has a "DataSource" property
// holding an object, that object is handed to the data-source edit hook, which puts its data set
// into edit mode unless it is editing or inserting already.
QString ControlDataField(QObject *control);
using DataSourceEditHook = std::function<void(QObject *dataSource)>;
DataSourceEditHook &ControlDataSourceEditHook();
// "Control : " + the name in upper case + ", DB : " + ControlDataField (with its side effect).
QString DescribeControl(QObject *control);

#pragma once

// Reaching a window's named controls from a test, and typing into them as the operator does.

#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace tnk::test {

// The named child control; a missing one fails the test.
template <class T> T *control(QWidget *window, const char *name)
{
    T *c = window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// What typing does: the text, the modified flag and the edit signal.
inline void type(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    edit->setModified(true);
    emit edit->textEdited(text);
}

} // namespace tnk::test

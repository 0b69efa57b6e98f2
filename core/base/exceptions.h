#pragma once

#include <QString>
#include <stdexcept>

// An internal inconsistency or broken invariant ("Database may be corrupted: ...").
class TNKException : public std::runtime_error {
public:
    explicit TNKException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// A rejected operator input: the window stays open and the record unsaved.
class TNKInputError : public std::runtime_error {
public:
    explicit TNKInputError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString Message() const { return m_message; }

private:
    QString m_message;
};

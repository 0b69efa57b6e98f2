#pragma once

// The default functions of the seams: do nothing, answer a value, or say the feature is missing.

#include "core/seams/not_available.h"

#include <QString>
#include <functional>

template <class... A> std::function<void(A...)> notAvailable(const char *feature)
{
    const QString name = QString::fromUtf8(feature);
    return [name](A...) { ReportNotAvailable(name); };
}

template <class R, class... A> std::function<R(A...)> answer(R value)
{
    return [value](A...) { return value; };
}

template <class R, class... A> std::function<R(A...)> notAvailableAnswer(const char *feature, R value)
{
    const QString name = QString::fromUtf8(feature);
    return [name, value](A...) {
        ReportNotAvailable(name);
        return value;
    };
}

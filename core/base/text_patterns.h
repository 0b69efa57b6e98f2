#pragma once

#include <QString>
#include <QStringList>

// A dictionary pattern with "%s" placeholders filled in order; a value is never read as a placeholder.
QString FormatWithText(const QString &pattern, const QString &value);
QString FormatWithTexts(const QString &pattern, const QStringList &values);
// A dictionary pattern filled with the arguments in order (%d, %s, %u, %x with optional width and
// precision; "%%" is a percent sign).
QString FormatPattern(const QString &pattern, const QStringList &args);

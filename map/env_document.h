#pragma once

// The element tree of the map's environment file: one element a line, attributes name="value",
// indented one space per level.

#include "map/globe_style.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <vector>

class TEnvElement {
public:
    TEnvElement() = default;
    explicit TEnvElement(QString name) : Name(std::move(name)) {}
    // Frees its descendants one by one: a deep tree would overflow the stack freed by recursion.
    ~TEnvElement();
    TEnvElement(const TEnvElement &) = default;
    TEnvElement(TEnvElement &&) noexcept = default;
    TEnvElement &operator=(const TEnvElement &) = default;
    TEnvElement &operator=(TEnvElement &&) noexcept = default;

    QString Name;
    QList<QPair<QString, QString>> Attributes;
    std::vector<TEnvElement> Children;

    // Replaces an attribute of the same name (in place) or appends it.
    void Set(const QString &name, const QString &value);
    void SetBool(const QString &name, bool value)
    {
        Set(name, value ? QStringLiteral("T") : QStringLiteral("F"));
    }
    void SetInt(const QString &name, qint64 value) { Set(name, QString::number(value)); }
    void SetFloat(const QString &name, double value);
    void SetColor(const QString &name, TColorValue value) { Set(name, ColorToString(value)); }

    bool Has(const QString &name) const;
    QString Get(const QString &name, const QString &fallback = {}) const;
    // "T" true, "F" false, anything else the default.
    bool GetBool(const QString &name, bool fallback) const;
    qint64 GetInt(const QString &name, qint64 fallback) const;
    double GetFloat(const QString &name, double fallback) const;
    TColorValue GetColor(const QString &name, TColorValue fallback) const;

    TEnvElement &Add(const QString &name);
    const TEnvElement *Child(const QString &name) const;
};

// Attribute values are written escaped.
QByteArray WriteEnvDocument(const TEnvElement &root);
// Limits of what is read: an environment file is a few hundred elements a few levels deep.
inline constexpr qint64 kMaxEnvFileSize = 4 << 20;
inline constexpr int kMaxEnvDepth = 64;
inline constexpr int kMaxEnvItems = 200000; // elements and attributes together
// Tolerant of what older files hold: a raw "&" in a value stays as it is. False when no element is
// found or the text goes beyond the limits above (`error`, when given, says which).
bool ReadEnvDocument(const QByteArray &text, TEnvElement &root, QString *error = nullptr);

// Pens, brushes and fonts as elements of their own.
TEnvElement PenElement(const QString &name, const TGlobePen &pen);
TEnvElement BrushElement(const QString &name, const TGlobeBrush &brush);
TEnvElement FontElement(const QString &name, const TGlobeFont &font);
void ReadPenElement(const TEnvElement *e, TGlobePen &pen);
void ReadBrushElement(const TEnvElement *e, TGlobeBrush &brush);
void ReadFontElement(const TEnvElement *e, TGlobeFont &font);

#pragma once

// The text form of streamed components, as report and query files hold it:
//   object Name: TClass
//     Prop = 12
//     Sub.Prop = 'text'#13#10'more'
//     List = (
//       'a'
//       'b')
//     Data = {
//       0A0B}
//     object TChild ... end
//   end
// Files are Windows-1252 text with CR LF line ends.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace tnk::logview {

class ObjectTextError : public std::runtime_error {
public:
    explicit ObjectTextError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct TPropValue {
    enum Kind { Integer, Float, String, Ident, Set, StringList, Binary };
    Kind ValueKind = Integer;
    qint64 Int = 0;
    double Real = 0;
    QString Text;      // String, Ident
    QStringList Items; // Set, StringList
    QByteArray Bytes;  // Binary

    static TPropValue Of(qint64 v)
    {
        TPropValue p;
        p.Int = v;
        return p;
    }
    static TPropValue OfFloat(double v)
    {
        TPropValue p;
        p.ValueKind = Float;
        p.Real = v;
        return p;
    }
    static TPropValue OfString(const QString &v)
    {
        TPropValue p;
        p.ValueKind = String;
        p.Text = v;
        return p;
    }
    static TPropValue OfIdent(const QString &v)
    {
        TPropValue p;
        p.ValueKind = Ident;
        p.Text = v;
        return p;
    }
    static TPropValue OfBool(bool v) { return OfIdent(v ? QStringLiteral("True") : QStringLiteral("False")); }
    static TPropValue OfSet(const QStringList &v)
    {
        TPropValue p;
        p.ValueKind = Set;
        p.Items = v;
        return p;
    }
    static TPropValue OfList(const QStringList &v)
    {
        TPropValue p;
        p.ValueKind = StringList;
        p.Items = v;
        return p;
    }
    static TPropValue OfBytes(const QByteArray &v)
    {
        TPropValue p;
        p.ValueKind = Binary;
        p.Bytes = v;
        return p;
    }

    double ToDouble() const { return ValueKind == Float ? Real : double(Int); }
    bool ToBool() const { return Text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0; }
};

struct TObjectClause {
    QString Name;
    QString ClassName;
    std::vector<std::pair<QString, TPropValue>> Props;
    std::vector<TObjectClause> Children;

    const TPropValue *Find(const QString &name) const; // case-insensitive
    void Set(const QString &name, const TPropValue &value) { Props.emplace_back(name, value); }
};

// Throws ObjectTextError naming the line of a fault.
TObjectClause ParseObjectText(const QString &text);
QStringList WriteObjectText(const TObjectClause &clause);

// The file's bytes as text and back; characters Windows-1252 lacks are written as '?'.
QString DecodeAnsi(const QByteArray &bytes);
QByteArray EncodeAnsi(const QString &text);

} // namespace tnk::logview

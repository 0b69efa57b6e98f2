#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// The class name under which a window is known in the settings file and the desktop ("TStatwinForm"):
// its objectName when set, else its C++ class name.
QString FormClassName(const QObject *form);

// The colours that paint statistic states, each a Windows colour number (system colours negative).
struct TStatusColors {
    qint32 NotNeededBackground = 0;
    qint32 NotNeededFont = 0;
    qint32 NewBackground = 0;
    qint32 NewFont = 0;
    qint32 NeededBackground = 0;
    qint32 NeededFont = 0;
    qint32 WorkedBackground = 0;
    qint32 WorkedFont = 0;
    qint32 ConfirmedBackground = 0;
    qint32 ConfirmedFont = 0;
    qint32 SelectedBackground = 0;
    qint32 SelectedFont = 0;
};

// The system button-face colour as a Windows colour number.
inline constexpr qint32 clBtnFace = qint32(0xFF00000F);

// A window's own settings section, held in memory as name=value lines while the window lives.
class TFormINI : public QObject {
    Q_OBJECT
public:
    // owner: the window it serves (or any object); it also becomes the QObject parent.
    explicit TFormINI(QObject *owner);
    ~TFormINI() override;

    QObject *Owner() const { return m_owner; }
    QStringList &Values() { return m_values; }
    const QStringList &Values() const { return m_values; }
    QFont &Font() { return m_font; }

    QString Group() const { return m_group; }
    void SetGroup(const QString &group) { m_group = group.left(40); }
    QString Section() const { return m_section; }
    void SetSection(const QString &section) { m_section = section; }
    bool KeepSection() const { return m_keepSection; }
    void SetKeepSection(bool keep) { m_keepSection = keep; }

    // The section in the settings file: the section itself, or "<class>_Default" for "Default";
    // "N0Section" when that gives nothing.
    virtual QString GetSection() const;
    virtual QString DefaultSection() const;
    virtual void Setdescription(const QString &text);
    virtual QString Getdescription() const;
    // Writes the window's settings (with its font, class and position) into the section (empty: its own).
    virtual void WriteIni(const QString &section = QString());

    bool IsStandardSection() const;
    void ReadIni();
    QString LoadedSection() const; // "NoSection" before the first ReadIni
    // A layout saved under a new section is from then on the loaded one.
    void SetLoadedSection(const QString &section) { m_loadedSection = section; }
    void WriteValues(const QString &section = QString());
    void EraseIni();
    // The first free layout section of the group: group + 1 .. group + 999. Throws TNKException when
    // all are taken, so that no layout is overwritten.
    QString NewGroupSection() const;

    QString GetValue(const QString &name) const;
    void SetValue(const QString &name, const QString &value);
    QString ReadString(const QString &name, const QString &def) const;
    void WriteString(const QString &name, const QString &value, const QString &fallback = QString());
    bool ReadBool(const QString &name, bool def) const;
    void WriteBool(const QString &name, bool value);
    qint32 ReadInteger(const QString &name, qint32 def) const;
    void WriteInteger(const QString &name, qint32 value);
    qint32 ReadLongint(const QString &name, qint32 def) const { return ReadInteger(name, def); }
    void WriteLongint(const QString &name, qint32 value) { WriteInteger(name, value); }
    qint32 ReadColor(const QString &name, qint32 def) const { return ReadInteger(name, def); }
    void WriteColor(const QString &name, qint32 color) { WriteInteger(name, color); }
    QFont &ReadFont(const QString &name, QFont &font) const;
    void WriteFont(const QString &name, const QFont &font);

    // Also applies the stored "FormFont".
    void RestoreWindowPos(QWidget *form);
    void StoreWindowPos(QWidget *form);

    // prefix: the window's group name; the section is prefix + "_Statistic_Colors".
    void ReadStatisticColors(TStatusColors &colors, const QString &prefix);
    void WriteStatisticColors(const TStatusColors &colors, const QString &prefix);

protected:
    QString OwnerClassName() const;

    QObject *m_owner;
    QStringList m_values;
    QFont m_font;
    QString m_group;
    QString m_section = QStringLiteral("Default");
    QString m_loadedSection;
    bool m_keepSection = false;
};

// The desktop's settings section: the open windows, each with its section and class.
class TDeskTopINI : public TFormINI {
    Q_OBJECT
public:
    using TFormINI::TFormINI;
    QString GetSection() const override;
    QString DefaultSection() const override;
    void Setdescription(const QString &text) override;
    void WriteIni(const QString &section = QString()) override;
};

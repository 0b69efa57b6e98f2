#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <memory>

class TTKStringlist;

namespace tnk::profile {
class ProfileFile;
}

// ---------------------------------------------------------------------------
// File and folder names

// The program folder, ending in "/" (ProgramDir).
QString ProgramDirectory();
// SettingsIniOverride when set, else the program folder + "TARNWIK5.INI".
QString DefaultIniFileName();
// When not empty, replaces the main settings file's name (relative names are taken from the
// current folder). Set it before the first use of SettingsIni.
QString &SettingsIniOverride();

// ---------------------------------------------------------------------------
// A settings file of sections with key=value entries. Reads never fail (a missing or malformed
// value gives the default); every write reaches the file at once and throws
// tnk::profile::WriteError ("Unable to write to <file>") when the file system refuses it.
// Section and key names are cut to 80 characters; values to 255 characters.
enum class TWindowPosOption { Size = 1, Location = 2, State = 4 };
using TWindowPosOptions = int;
constexpr TWindowPosOptions AllWindowPosOptions = 7;

class TTNKINI {
public:
    // The main settings file (DefaultIniFileName).
    TTNKINI();
    virtual ~TTNKINI();
    TTNKINI(const TTNKINI &) = delete;
    TTNKINI &operator=(const TTNKINI &) = delete;

    virtual QString GetFileName() const { return m_fileName; }

    void WriteString(const QString &section, const QString &key, const QString &value);
    QString ReadString(const QString &section, const QString &key, const QString &def = QString()) const;
    void WriteInteger(const QString &section, const QString &key, qint32 value);
    // Decimal with optional sign, or hexadecimal after "0x"/"0X" or "$".
    qint32 ReadInteger(const QString &section, const QString &key, qint32 def = 0) const;
    void WriteFloat(const QString &section, const QString &key, double value);
    // Accepts "." or "," as the decimal separator.
    double ReadFloat(const QString &section, const QString &key, double def = 0.0) const;
    void WriteBool(const QString &section, const QString &key, bool value); // "1" / "0"
    bool ReadBool(const QString &section, const QString &key) const;        // only "1" is true
    bool ReadBoolDef(const QString &section, const QString &key, bool def) const;
    // A line "name = value" is written under its name, any other line under its index.
    void WriteStrings(const QString &section, const QStringList &lines);
    // EraseSection and WriteStrings in one write: the file keeps the old section or gets the new one.
    void ReplaceSection(const QString &section, const QStringList &lines);
    // Clears the list and fills it with "key=value" lines in file order; nothing when no list.
    void ReadSectionValues(const QString &section, QStringList *list) const;
    // Appends the values (not the keys) of the section's entries, in file order.
    void ReadValueList(const QString &section, TTKStringlist *list) const;
    QStringList ReadSection(const QString &section) const; // the keys, in file order
    QStringList ReadSections() const;
    bool ValueExists(const QString &section, const QString &key) const;
    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);
    bool SectionExists(const QString &section) const; // true when the section holds an entry

    tnk::profile::ProfileFile &File() const { return *m_file; }

protected:
    explicit TTNKINI(const QString &fileName);

private:
    QString m_fileName;
    std::unique_ptr<tnk::profile::ProfileFile> m_file;
};

// A named settings file in the program folder.
class TPrivateINI : public TTNKINI {
public:
    explicit TPrivateINI(const QString &fileName);
};

// A settings file at a given path.
class TSpecialINI : public TTNKINI {
public:
    explicit TSpecialINI(const QString &path);
};

// The main settings file, created on first use.
TTNKINI &SettingsIni();
bool EnsureSettingsIni();
// Forgets the main settings object, so that the next use opens DefaultIniFileName anew
// (after ProgramDir or SettingsIniOverride changed, e.g. between tests).
void ResetSettingsIni();

// ---------------------------------------------------------------------------
// Font text: "style,pitch,size,height,colour,name"; style bits 1 bold, 2 italic, 4 underline,
// 8 strikeout; pitch 0 default, 1 variable, 2 fixed; height in pixels, negative for the character
// height; colour a Windows colour number (0x00BBGGRR, negative for system colours).
QString FontToString(const QFont &font, const QColor &color = QColor(Qt::black));
// Applies a valid font text (exactly six fields) to the font and colour; anything else leaves
// them unchanged.
QFont &FontFromString(const QString &text, QFont &font, QColor *color = nullptr);

// Windows colour numbers: 0x00BBGGRR; negative numbers name system colours, which map to the
// application palette.
QColor TColorToQColor(qint32 color);
qint32 QColorToTColor(const QColor &color);

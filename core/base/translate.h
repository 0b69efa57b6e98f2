#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// The program's language dictionary, kept in TARNWIK5.MLD: UTF-8, tab-separated; the first row
// names the languages (column 0 the native one), every further row holds a native text in column 0
// and its translations in the columns after it. In a cell, "\n", "\t" and "\\" stand for a line
// break, a tab and a backslash. Language -1 is the native language; language i (from 0) is the
// column i + 1. Where the code asks by a short key ("NROFLOGRECS") instead of the native text, the row
// ends with one cell more than there are languages: the native text of that key.
class TTKDictionary : public QObject {
    Q_OBJECT
public:
    explicit TTKDictionary(QObject *parent = nullptr);

    // Reads the file; false (and an empty dictionary) when it cannot be read.
    bool LoadFromFile(const QString &fileName);
    void LoadFromText(const QString &text);
    QString FileName() const { return m_fileName; }

    int LanguageCount() const { return int(m_languages.size()); } // translations, not the native
    QStringList LanguageNames() const { return m_languages; }
    QString NativeLanguageName() const { return m_nativeName; }
    int Language() const { return m_language; }
    // Any value of -1 or below selects the native language; a value past the last language too.
    void SetLanguage(int language);
    // The name of the current language (the native one's name for -1).
    QString LanguageName() const;

    // The text of the current language; the key itself when there is no entry or it is empty.
    QString Translate(const QString &key) const;
    // Whether the key has a row with a text for the current language (the native language's text of
    // a row is its key, or the native cell of a key row).
    bool HasTranslation(const QString &key) const;
    // Whether the dictionary has a row for the key, whatever its texts.
    bool Contains(const QString &key) const { return m_entries.contains(key); }

signals:
    void LanguageChanged();

private:
    QString m_fileName;
    QString m_nativeName;
    QStringList m_languages;
    QHash<QString, QStringList> m_entries;
    int m_language = -1;
};

// The process-wide dictionary; none until the shell loads one.
TTKDictionary *Dictionary();
// Loads ProgramDir() + "TARNWIK5.MLD" (or the given file) as the process-wide dictionary and selects
// the language. A missing file still gives a dictionary, one without entries. Returns it.
TTKDictionary *LoadDictionary(int language = -1, const QString &fileName = QString());
void UnloadDictionary();

// Every user-visible text passes through here; never fails, a missing text gives the key.
QString TranslateText(const QString &key);

// The caption of a database column in the user's language: the dictionary holds the column names in
// capitals, while queries spell them as they like (L_QSL_CardNr); an unknown name stays as it is.
QString TranslateFieldName(const QString &fieldName);

// The heading of a grid column named name (a field or an alias of a select list) in the user's
// language: the dictionary's caption of the name; for a name the dictionary knows without a caption
// of this language (the program's own aliases: "Qslr", "Rsts_nr"), that of the column it stands for
// (source, a plain column, possibly with its table: "QSO.L_RSTSNR"); else as TranslateFieldName. A
// name the dictionary does not know (an operator's own caption) stays as it is.
QString ColumnCaption(const QString &name, const QString &source = QString());

namespace tnk {

// The translation of a text of the sources (UTF-8).
inline QString Tr(const char *text)
{
    return TranslateText(QString::fromUtf8(text));
}

} // namespace tnk

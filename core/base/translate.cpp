/*
 * Reads a tab-separated table of translations into a hash and answers lookups from the single
 * dictionary of the process. A row's first cell is the key and the remaining cells are kept as its
 * list, indexed by language. Lookups that find nothing give back the key, and the caption
 * functions compare the result with the key to learn whether a text was found. The free functions
 * also work while no dictionary is loaded.
 */
#include "core/base/translate.h"

#include "core/base/program_environment.h"

#include <QFile>
#include <QRegularExpression>
#include <memory>

namespace {

QString unescapeCell(const QString &cell)
{
    if (!cell.contains(QLatin1Char('\\')))
        return cell;
    QString out;
    out.reserve(cell.size());
    // Escapes are consumed in pairs from the left, so two backslashes followed by n give a
    // backslash and an n, not a line break. An unknown escape or a single backslash at the end
    // stays as written.
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell.at(i);
        if (c == QLatin1Char('\\') && i + 1 < cell.size()) {
            const QChar n = cell.at(i + 1);
            if (n == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (n == QLatin1Char('r')) {
                out += QLatin1Char('\r');
                ++i;
                continue;
            }
            if (n == QLatin1Char('t')) {
                out += QLatin1Char('\t');
                ++i;
                continue;
            }
            if (n == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::unique_ptr<TTKDictionary> &dictionaryInstance()
{
    static std::unique_ptr<TTKDictionary> instance;
    return instance;
}

} // namespace

TTKDictionary::TTKDictionary(QObject *parent) : QObject(parent) {}

bool TTKDictionary::LoadFromFile(const QString &fileName)
{
    m_fileName = fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // Loading an empty text drops the former entries and language names, and brings the
        // language back to -1.
        LoadFromText(QString());
        return false;
    }
    LoadFromText(QString::fromUtf8(file.readAll()));
    return true;
}

void TTKDictionary::LoadFromText(const QString &text)
{
    m_entries.clear();
    m_languages.clear();
    m_nativeName.clear();
    bool header = true;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A byte order mark left here would become part of the native language's name.
        if (header && line.startsWith(QChar(0xFEFF)))
            line = line.mid(1);
        if (line.isEmpty())
            continue;
        QStringList cells;
        // The line is split before unescaping, so a tab written as an escape does not start a new
        // cell.
        for (QStringView cell : line.split(QLatin1Char('\t')))
            cells.append(unescapeCell(cell.toString()));
        if (header) {
            header = false;
            m_nativeName = cells.takeFirst();
            m_languages = cells;
            continue;
        }
        const QString key = cells.takeFirst();
        if (!m_entries.contains(key)) // the first row of a text wins
            m_entries.insert(key, cells);
    }
    // The new table may have fewer languages than the one before, so a selection past its end
    // falls back to the native language.
    if (m_language >= LanguageCount())
        m_language = -1;
}

void TTKDictionary::SetLanguage(int language)
{
    if (language < -1 || language >= LanguageCount())
        language = -1;
    if (language == m_language)
        return;
    m_language = language;
    emit LanguageChanged();
}

QString TTKDictionary::LanguageName() const
{
    return m_language < 0 ? m_nativeName : m_languages.value(m_language);
}

QString TTKDictionary::Translate(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return key;
    // With 2 languages, cells 0 and 1 are the translations and index 2 is the additional native
    // cell of a short key. An ordinary row has no cell there, value() then gives an empty string,
    // and the key is returned.
    const QString text = it->value(m_language < 0 ? LanguageCount() : m_language);
    return text.isEmpty() ? key : text;
}

bool TTKDictionary::HasTranslation(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return false;
    if (m_language < 0)
        return true;
    return !it->value(m_language).isEmpty();
}

TTKDictionary *Dictionary()
{
    return dictionaryInstance().get();
}

TTKDictionary *LoadDictionary(int language, const QString &fileName)
{
    auto dictionary = std::make_unique<TTKDictionary>();
    dictionary->LoadFromFile(fileName.isEmpty() ? ProgramDir() + QStringLiteral("TARNWIK5.MLD") : fileName);
    // The language is checked against the loaded column count, so it can be selected only after
    // loading.
    dictionary->SetLanguage(language);
    // This destroys the previous dictionary; pointers obtained from Dictionary() earlier must not
    // be used afterwards.
    dictionaryInstance() = std::move(dictionary);
    return Dictionary();
}

void UnloadDictionary()
{
    dictionaryInstance().reset();
}

QString TranslateText(const QString &key)
{
    const TTKDictionary *dictionary = Dictionary();
    if (!dictionary)
        return key;
    const QString text = dictionary->Translate(key);
    return text.isEmpty() ? key : text;
}

QString TranslateFieldName(const QString &fieldName)
{
    const QString text = TranslateText(fieldName);
    if (text != fieldName)
        return text;
    const QString upper = fieldName.toUpper();
    if (upper == fieldName)
        return text;
    // Getting the capitals back means no caption was found, and the caller's own spelling is
    // returned: "L_QSL_CardNr" does not turn into "L_QSL_CARDNR".
    const QString byUpper = TranslateText(upper);
    return byUpper == upper ? fieldName : byUpper;
}

QString ColumnCaption(const QString &name, const QString &source)
{
    const TTKDictionary *dictionary = Dictionary();
    if (!dictionary)
        return name;
    const auto captionOf = [dictionary](const QString &key) {
        // An empty result stands both for a key without a row and for a text equal to its key, so
        // the search goes on in either case.
        const QString text = dictionary->Contains(key) ? dictionary->Translate(key) : key;
        return text != key ? text : QString();
    };
    if (const QString own = captionOf(name); !own.isEmpty())
        return own;
    // Only a plain column has a caption of its own; an expression keeps the alias.
    static const QRegularExpression plain(QStringLiteral("^(?:\\[?\\w+\\]?\\.)?\\[?(\\w+)\\]?$"));
    // "QSO.L_RSTSNR" and "[QSO].[L_RSTSNR]" both capture L_RSTSNR; "Count(*)" does not match.
    const QRegularExpressionMatch m = plain.match(source.trimmed());
    const bool known = dictionary->Contains(name) || dictionary->Contains(name.toUpper());
    if (known && m.hasMatch()) {
        const QString column = m.captured(1);
        for (const QString &key : {column, column.toUpper()})
            if (const QString behind = captionOf(key); !behind.isEmpty())
                return behind;
    }
    return TranslateFieldName(name);
}

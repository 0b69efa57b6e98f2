#include "convert/adif_subdivisions.h"

#include <QHash>

#include <iterator>
#include <string>
#include <utility>

namespace {

// ADIF's WAE and CQ regions with the entities they lie in (Kosovo in three: Serbia, none, Kosovo).
struct TRegionCode {
    const char *Code;
    int Dxcc;
};
constexpr TRegionCode kRegions[] = {
    {"IV", 206}, // ITU Vienna, in Austria
    {"AI", 248}, // African Italy
    {"SY", 248}, // Sicily
    {"BI", 259}, // Bear Island, in Svalbard
    {"SI", 279}, // Shetland Islands, in Scotland
    {"KO", 296}, // Kosovo, in Serbia
    {"KO", 0},   // Kosovo, no entity
    {"KO", 522}, // Kosovo
    {"ET", 390}, // European Turkey
};

// Japan's prefectures in the numbering the enumeration uses.
constexpr const char *kPrefectures[] = {
    "Hokkaido",  "Aomori",   "Iwate",     "Akita",  "Yamagata",  "Miyagi",    "Fukushima", "Niigata",
    "Nagano",    "Tokyo",    "Kanagawa",  "Chiba",  "Saitama",   "Ibaraki",   "Tochigi",   "Gunma",
    "Yamanashi", "Shizuoka", "Gifu",      "Aichi",  "Mie",       "Kyoto",     "Shiga",     "Nara",
    "Osaka",     "Wakayama", "Hyogo",     "Toyama", "Fukui",     "Ishikawa",  "Okayama",   "Shimane",
    "Yamaguchi", "Tottori",  "Hiroshima", "Kagawa", "Tokushima", "Ehime",     "Kochi",     "Fukuoka",
    "Saga",      "Nagasaki", "Kumamoto",  "Oita",   "Miyazaki",  "Kagoshima", "Okinawa",
};

// Åland's municipalities in the numbering the enumeration uses; Mariehamn also by its Finnish name.
constexpr const char *kAlandMunicipalities[] = {
    "Brändö", "Eckerö",  "Finström",   "Föglö",     "Geta",    "Hammarland", "Jomala", "Kumlinge",
    "Kökar",  "Lemland", "Lumparland", "Mariehamn", "Saltvik", "Sottunga",   "Sund",   "Vårdö",
};

// Canada's provinces and territories by name, and the codes they had before.
constexpr std::pair<const char *, const char *> kCanadianForms[] = {
    {"PQ", "QC"},
    {"NF", "NL"},
    {"LB", "NL"},
    {"YU", "YT"},
    {"NOVA SCOTIA", "NS"},
    {"QUEBEC", "QC"},
    {"ONTARIO", "ON"},
    {"MANITOBA", "MB"},
    {"SASKATCHEWAN", "SK"},
    {"ALBERTA", "AB"},
    {"BRITISH COLUMBIA", "BC"},
    {"NORTHWEST TERRITORIES", "NT"},
    {"NEW BRUNSWICK", "NB"},
    {"NEWFOUNDLAND AND LABRADOR", "NL"},
    {"NEWFOUNDLAND", "NL"},
    {"LABRADOR", "NL"},
    {"YUKON", "YT"},
    {"PRINCE EDWARD ISLAND", "PE"},
    {"NUNAVUT", "NU"},
};

// A name compared without case and accents: "Hyōgo" and "HYOGO", "Québec" and "Quebec" are one.
QString Folded(const QString &text)
{
    const QString decomposed = text.trimmed().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            folded += c.toUpper();
    return folded;
}

bool IsTwoLetters(const QString &text)
{
    return text.size() == 2 && text.at(0).isLetter() && text.at(1).isLetter();
}

// A numbered subdivision's code from its number, unpadded or padded, or from its name; `names` maps
// folded names to codes. Anything else stays as the log has it.
QString NumberedRegion(const QString &region, int count, int width, const QHash<QString, QString> &names,
                       QString name)
{
    bool number = false;
    const int n = region.toInt(&number);
    if (number)
        return n >= 1 && n <= count ? QString::number(n).rightJustified(width, u'0') : region;
    return names.value(name, region);
}

template <size_t N> QHash<QString, QString> CodesByName(const char *const (&names)[N], int width)
{
    QHash<QString, QString> codes;
    for (int i = 0; i < int(N); ++i)
        codes.insert(Folded(QString::fromUtf8(names[i])), QString::number(i + 1).rightJustified(width, u'0'));
    return codes;
}

QString AlandRegion(const QString &region)
{
    static const QHash<QString, QString> byName = [] {
        QHash<QString, QString> names = CodesByName(kAlandMunicipalities, 3);
        names.insert(Folded(QStringLiteral("Maarianhamina")),
                     names.value(Folded(QStringLiteral("Mariehamn"))));
        return names;
    }();
    return NumberedRegion(region, int(std::size(kAlandMunicipalities)), 3, byName, Folded(region));
}

QString JapaneseRegion(const QString &region)
{
    static const QHash<QString, QString> byName = CodesByName(kPrefectures, 2);
    QString name = Folded(region);
    for (const char *suffix : {" PREFECTURE", "-KEN", " KEN", "-FU", " FU", "-TO", " TO"}) {
        if (name.endsWith(QLatin1String(suffix))) {
            name.chop(qsizetype(std::char_traits<char>::length(suffix)));
            break;
        }
    }
    return NumberedRegion(region, int(std::size(kPrefectures)), 2, byName, name);
}

QString CanadianRegion(const QString &region)
{
    static const QHash<QString, QString> forms = [] {
        QHash<QString, QString> map;
        for (const auto &[form, code] : kCanadianForms)
            map.insert(QString::fromLatin1(form), QString::fromLatin1(code));
        return map;
    }();
    const QString folded = Folded(region);
    return forms.value(folded, IsTwoLetters(region) ? region.toUpper() : region);
}

} // namespace

bool IsAdifUSEntity(int dxcc, const QString &abbreviation)
{
    if (dxcc > 0)
        return dxcc == AdifEntity::USA || dxcc == AdifEntity::Alaska || dxcc == AdifEntity::Hawaii;
    // No number known for the abbreviation: the usual ones.
    for (const char *abbr : {"W", "K", "KH6", "KL", "KL7"})
        if (abbreviation.trimmed().compare(QLatin1String(abbr), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IsAdifCanada(int dxcc, const QString &abbreviation)
{
    return dxcc > 0 ? dxcc == AdifEntity::Canada
                    : abbreviation.trimmed().compare(QLatin1String("VE"), Qt::CaseInsensitive) == 0;
}

TAdifField AdifRegionField(int dxcc, const QString &abbreviation, const QString &region)
{
    const QString value = region.trimmed();
    // "NONE": not within a WAE or CQ region, in any entity.
    if (value.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("REGION"), value.toUpper()};
    for (const TRegionCode &r : kRegions)
        if (r.Dxcc == dxcc && value.compare(QLatin1String(r.Code), Qt::CaseInsensitive) == 0)
            return {QStringLiteral("REGION"), value.toUpper()};
    if (IsAdifUSEntity(dxcc, abbreviation))
        return {QStringLiteral("STATE"), IsTwoLetters(value) ? value.toUpper() : value};
    if (IsAdifCanada(dxcc, abbreviation))
        return {QStringLiteral("STATE"), CanadianRegion(value)};
    if (dxcc == AdifEntity::Japan)
        return {QStringLiteral("STATE"), JapaneseRegion(value)};
    if (dxcc == AdifEntity::Aland)
        return {QStringLiteral("STATE"), AlandRegion(value)};
    return {QStringLiteral("STATE"), value};
}

TAdifField AdifSubRegionField(int dxcc, const QString &abbreviation, const QString &subRegion,
                              const QString &region)
{
    QString value = subRegion.trimmed();
    if (IsAdifUSEntity(dxcc, abbreviation) && !value.isEmpty()) {
        // "ST,County": the log writes the state before a hyphen or an underscore, or leaves it to the
        // region.
        const QString state = value.left(2);
        const QChar separator = value.size() > 3 ? value.at(2) : QChar();
        if (IsTwoLetters(state) && (separator == u'-' || separator == u'_' || separator == u','))
            value = state.toUpper() + u',' + value.mid(3).trimmed();
        else if (IsTwoLetters(region.trimmed()))
            value = region.trimmed().toUpper() + u',' + value;
    }
    return {QStringLiteral("CNTY"), value};
}

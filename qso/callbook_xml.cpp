/*
 * Recognises the XML tags of callbook replies and takes the value of one element from a line. A
 * single name table, indexed by TXMLElement, serves both directions between tag and element.
 */
#include "qso/callbook_xml.h"

#include <QHash>
#include <QStringList>

namespace {

// The order must match TXMLElement. The first three characters of each name are skipped, so
// "xmlFName" stands for the tag "FNAME".
const char *const kNames[] = {
    "xmlAddr1",     "xmlAddr2",    "xmlAreaCode", "xmlBio",     "xmlBorn",    "xmlCall",    "cmlCallSign",
    "xmlClass",     "xmlCodes",    "xmlCount",    "xmlCounty",  "xmlCountry", "xmlCQZone",  "xmlDST",
    "xmlEfdate",    "xmlEMail",    "xmlEQsl",     "xmlError",   "xmlExpDate", "xmlFips",    "xmlFName",
    "xmlGMTOffset", "xmlGMTime",   "xmlGrid",     "xmlImage",   "xmlITUZone", "xmlKey",     "xmlLand",
    "xmlLat",       "xmlLocRef",   "xmlLon",      "xmlMessage", "xmlModdate", "xmlMQsl",    "xmlMSA",
    "xmlName",      "xmlNone",     "xmlp_Call",   "xmlQslMgr",  "xmlSerial",  "xmlSession", "xmlState",
    "xmlSubExp",    "xmlTimeZone", "xmlUrl",      "xml_UViews", "xmlZip"};
// Catches a wrong number of names, but not a wrong order.
static_assert(sizeof kNames / sizeof kNames[0] == int(TXMLElement::xmlZip) + 1);

const QHash<QString, TXMLElement> &tags()
{
    static const QHash<QString, TXMLElement> map = [] {
        QHash<QString, TXMLElement> m;
        for (int i = 0; i <= int(TXMLElement::xmlZip); ++i)
            m.insert(QString::fromLatin1(kNames[i] + 3).toUpper(), TXMLElement(i));
        return m;
    }();
    return map;
}

} // namespace

QString TXMLDecoder::TagOf(TXMLElement element)
{
    return QString::fromLatin1(kNames[int(element)] + 3).toUpper();
}

TXMLElement TXMLDecoder::ElementOf(const QString &tag)
{
    // Case does not matter; an unknown tag gives xmlNone.
    return tags().value(tag.toUpper(), TXMLElement::xmlNone);
}

std::pair<TXMLElement, QString> TXMLDecoder::NextElement(const QString &line)
{
    const qsizetype lt = line.indexOf(QLatin1Char('<'));
    if (lt < 0)
        return {TXMLElement::xmlNone, QString()};
    const QString rest = line.mid(lt + 1);
    const qsizetype gt = rest.indexOf(QLatin1Char('>'));
    if (gt < 0)
        return {TXMLElement::xmlNone, QString()};
    // The whole text between the brackets is compared, so a closing tag or one with attributes
    // gives xmlNone.
    const TXMLElement element = ElementOf(rest.left(gt));
    if (element == TXMLElement::xmlNone)
        return {element, QString()};
    const QString after = rest.mid(gt + 1);
    const qsizetype next = after.indexOf(QLatin1Char('<'));
    // The value ends at the next tag; with none on the line it is returned empty.
    return {element, next < 0 ? QString() : after.left(next)};
}

#pragma once

// The small reader of tag-and-value lines ("<Tag>value</Tag>") of the QRZ XML service.

#include <QString>

#include <utility>

enum class TXMLElement {
    xmlAddr1,
    xmlAddr2,
    xmlAreaCode,
    xmlBio,
    xmlBorn,
    xmlCall,
    cmlCallSign,
    xmlClass,
    xmlCodes,
    xmlCount,
    xmlCounty,
    xmlCountry,
    xmlCQZone,
    xmlDST,
    xmlEfdate,
    xmlEMail,
    xmlEQsl,
    xmlError,
    xmlExpDate,
    xmlFips,
    xmlFName,
    xmlGMTOffset,
    xmlGMTime,
    xmlGrid,
    xmlImage,
    xmlITUZone,
    xmlKey,
    xmlLand,
    xmlLat,
    xmlLocRef,
    xmlLon,
    xmlMessage,
    xmlModdate,
    xmlMQsl,
    xmlMSA,
    xmlName,
    xmlNone,
    xmlp_Call,
    xmlQslMgr,
    xmlSerial,
    xmlSession,
    xmlState,
    xmlSubExp,
    xmlTimeZone,
    xmlUrl,
    xml_UViews,
    xmlZip
};

class TXMLDecoder {
public:
    // The tag of an element (its name without the first three characters, upper case).
    static QString TagOf(TXMLElement element);
    // The upper-cased tag's element; xmlNone for an unknown tag.
    static TXMLElement ElementOf(const QString &tag);
    // The element that the line opens and its value up to the next "<"; closing tags and tags with
    // attributes give xmlNone.
    static std::pair<TXMLElement, QString> NextElement(const QString &line);
};

#include "Settings/XmlSize.h"
#include "Settings/LoadableFromXML.h"
#include "Xml/AdvXMLParser.h"

void readXmlSize(QSize& size, const AdvXMLParser::Element& element)
{
    int32_t cx = size.width();
    int32_t cy = size.height();
    // An empty value (cx="") leaves its number as it is, like an absent one.
    LoadableFromXML::readInt(LoadableFromXML::valueNode(element.findAttribute(QStringLiteral("cx"))), cx);
    LoadableFromXML::readInt(LoadableFromXML::valueNode(element.findAttribute(QStringLiteral("cy"))), cy);
    size = QSize(cx, cy);
}

void writeXmlSize(const QSize& size, AdvXMLParser::Element& element)
{
    element.getOrAddAttribute(QStringLiteral("cx"))->setLongValue(size.width());
    element.getOrAddAttribute(QStringLiteral("cy"))->setLongValue(size.height());
}

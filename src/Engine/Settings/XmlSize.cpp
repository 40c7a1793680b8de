/*
 * Stores a width and height as two attributes and reads them back. The QSize functions unpack the
 * size and leave the attribute work to the int pair functions.
 */
#include "Settings/XmlSize.h"
#include "Settings/LoadableFromXML.h"
#include "Xml/AdvXMLParser.h"

void readSizePair(const AdvXMLParser::Element& element, int& width, int& height)
{
    // Starting from the caller's values is what keeps a number unchanged when its attribute gives
    // none.
    int32_t cx = width;
    int32_t cy = height;
    // An empty value (cx="") leaves its number as it is, like an absent one.
    LoadableFromXML::readInt(LoadableFromXML::valueNode(element.findAttribute(QStringLiteral("cx"))), cx);
    LoadableFromXML::readInt(LoadableFromXML::valueNode(element.findAttribute(QStringLiteral("cy"))), cy);
    width = cx;
    height = cy;
}

void writeSizePair(AdvXMLParser::Element& element, int width, int height)
{
    element.getOrAddAttribute(QStringLiteral("cx"))->setLongValue(width);
    element.getOrAddAttribute(QStringLiteral("cy"))->setLongValue(height);
}

void readXmlSize(QSize& size, const AdvXMLParser::Element& element)
{
    // The current size is the fallback, so a default QSize keeps -1 for an absent attribute.
    int width = size.width();
    int height = size.height();
    readSizePair(element, width, height);
    size = QSize(width, height);
}

void writeXmlSize(const QSize& size, AdvXMLParser::Element& element)
{
    writeSizePair(element, size.width(), size.height());
}

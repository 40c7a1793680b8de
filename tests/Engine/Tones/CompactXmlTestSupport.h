#pragma once
// Pieces shared by the tests that compare written XML as text.
#include "Xml/AdvXMLParser.h"
#include <QString>

namespace CompactXmlTestSupport
{
// The element written on one line, without indentation.
inline QString compactXml(const AdvXMLParser::Element& element)
{
    QString text;
    AdvXMLParser::XmlWriter writer(text, AdvXMLParser::XmlWriter::Compact);
    element.write(writer);
    return text;
}
}  // namespace CompactXmlTestSupport

#pragma once
#include "Xml/AdvXMLParser.h"

// Child-element lookups the settings records share. The parser answers a
// missing child with its null node; these give callers the form they test:
// a pointer that may be null, or the null element itself.

// The first child element of that name, or nullptr when there is none.
inline AdvXMLParser::Element* findChildElement(const AdvXMLParser::Element& parent, const QString& name)
{
    AdvXMLParser::XMLNode* node = parent.findChild(name, 0, AdvXMLParser::ElementNode);
    return AdvXMLParser::isNull(node) ? nullptr : static_cast<AdvXMLParser::Element*>(node);
}

// The first child element of that name, or AdvXMLParser::nullElement.
inline AdvXMLParser::Element& childElementOrNull(const AdvXMLParser::Element& parent, const QString& name)
{
    AdvXMLParser::Element* child = findChildElement(parent, name);
    return child ? *child : AdvXMLParser::nullElement;
}

// Calls visit(Element&) for each child element, in document order.
template <typename Visit>
void forEachChildElement(const AdvXMLParser::Element& parent, Visit visit)
{
    for (AdvXMLParser::XMLNode* node : parent.getChildren())
        if (node->isType(AdvXMLParser::ElementNode)) visit(*static_cast<AdvXMLParser::Element*>(node));
}

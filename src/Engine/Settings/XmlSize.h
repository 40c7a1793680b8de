#pragma once
#include <QSize>

namespace AdvXMLParser {
class Element;
}

// A size stored as the attributes "cx" and "cy" of an element.

// Reads "cx" into the width and "cy" into the height; an absent or empty
// attribute leaves its number unchanged.
void readXmlSize(QSize& size, const AdvXMLParser::Element& element);
// Sets "cx" and "cy" (decimal).
void writeXmlSize(const QSize& size, AdvXMLParser::Element& element);

// The same for a width and a height held as two ints.
void readSizePair(const AdvXMLParser::Element& element, int& width, int& height);
void writeSizePair(AdvXMLParser::Element& element, int width, int height);

#pragma once
#include <QString>
#include <cstdint>

namespace AdvXMLParser { class XMLNode; }

// The value readers of the settings records, free of any record: layers
// below the settings read attribute values with them too.

// A node's value as LoadableFromXML::readInt reads it: a node without
// content leaves out as it is.
void readIntValue(const AdvXMLParser::XMLNode* node, int32_t& out);
// true exactly when the value is "true"; anything else gives false. A node
// without content leaves out as it is.
void readBoolValue(const AdvXMLParser::XMLNode* node, bool& out);

// Text to number: the leading decimal number after white space and an
// optional sign, held to the type's range (0 when there is none; a negative
// unsigned text wraps, as strtoul does). The double follows the calling
// thread's C locale, which a LocaleGuard sets to "C".
int32_t parseIntText(const QString& text);
int64_t parseInt64Text(const QString& text);
uint32_t parseUnsignedText(const QString& text);
double parseDoubleText(const QString& text);

// A float as the vowel chart's files hold it: a null node leaves out as it
// is; any other node (an empty value too) gives its leading decimal number,
// 0 when there is none.
void readXmlFloat(const AdvXMLParser::XMLNode* node, float& out);

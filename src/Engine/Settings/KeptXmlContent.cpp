/*
 * Carries the uninterpreted part of a settings element from reading to writing. take clones
 * attributes and children into an element owned here, and giveBack clones them out again, so the
 * held content outlives the document it was read from. KeptContentRecord reads its two flags
 * itself and leaves the rest to this holder.
 */
#include "Settings/KeptXmlContent.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlValues.h"
#include <vector>

using AdvXMLParser::Attribute;
using AdvXMLParser::Element;
using AdvXMLParser::XMLNode;

namespace {

std::unique_ptr<Element> copyOf(const Element* element)
{
    if (!element) return nullptr;
    return std::unique_ptr<Element>(static_cast<Element*>(element->clone(nullptr)));
}

} // namespace

KeptXmlContent::KeptXmlContent() = default;

KeptXmlContent::KeptXmlContent(const KeptXmlContent& other) : content(copyOf(other.content.get())) {}

KeptXmlContent& KeptXmlContent::operator=(const KeptXmlContent& other)
{
    if (this != &other) content = copyOf(other.content.get());
    return *this;
}

KeptXmlContent::~KeptXmlContent() = default;

void KeptXmlContent::take(const Element& element, const QStringList& skipped, bool overlay)
{
    // An overlay with nothing held yet starts from a new element too, so content is never null
    // below.
    if (!overlay || !content) content = std::make_unique<Element>(element.getName(), nullptr);
    for (const Attribute* attribute : element.getAttributes()) {
        if (skipped.contains(attribute->getName())) continue;
        content->getOrAddAttribute(attribute->getName())->setText(attribute->getValue());
    }
    // Text of white space alone is the indentation of the file it was read
    // from; the writer indents anew, so keeping it would add it again at
    // every save.
    std::vector<const XMLNode*> children;
    for (const XMLNode* child : element.getChildren()) {
        if (child->isType(AdvXMLParser::TextNode) && child->getText().trimmed().isEmpty()) continue;
        children.push_back(child);
    }
    // An overlay element with attributes only, or with mere indentation between its tags, leaves
    // the held children alone.
    if (overlay && children.empty()) return;
    // Children are replaced as a group, not matched by name: held A and B overlaid with C leave
    // just C.
    content->deleteChildren();
    for (const XMLNode* child : children) content->appendChild(child->clone(content.get()));
}

void KeptXmlContent::giveBack(Element& element) const
{
    if (!content) return;
    for (const Attribute* attribute : content->getAttributes()) {
        if (!AdvXMLParser::isNull(element.findAttribute(attribute->getName()))) continue;
        element.getOrAddAttribute(attribute->getName())->setText(attribute->getValue());
    }
    content->cloneChildrenInto(&element);
}

void KeptXmlContent::clear()
{
    content.reset();
}

bool KeptXmlContent::isEmpty() const
{
    // Content can exist and still be empty: an element with only skipped attributes and
    // indentation leaves nothing in it.
    return !content || (content->getAttributes().empty() && content->getChildren().empty());
}

namespace {
const QString keptReadOnlyName = QStringLiteral("readOnly");
const QString keptIsDefaultName = QStringLiteral("isDefault");
}

void KeptContentRecord::read(AdvXMLParser::Element& element)
{
    readBoolValue(element.findAttribute(keptReadOnlyName), readOnly);
    readBoolValue(element.findAttribute(keptIsDefaultName), isDefault);
    // The overlay mode is asked for at this moment, so an OverlayScope must still be alive during
    // the read.
    keptContent.take(element, {keptReadOnlyName, keptIsDefaultName}, isOverlayMode());
}

void KeptContentRecord::write(AdvXMLParser::Element& element)
{
    keptContent.giveBack(element);
    element.getOrAddAttribute(keptReadOnlyName)->setBoolValue(readOnly);
    element.getOrAddAttribute(keptIsDefaultName)->setBoolValue(isDefault);
}

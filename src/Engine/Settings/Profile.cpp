#include "Settings/Profile.h"
#include "Text/TextUtils.h"
#include "Settings/SettingsSections.h"
#include "Text/StringTable.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlElements.h"
#include "Xml/XmlParser.h"
#include <algorithm>

using AdvXMLParser::Attribute;
using AdvXMLParser::Document;
using AdvXMLParser::Element;
using AdvXMLParser::XMLNode;

namespace {

const QString rootElementName = QStringLiteral("Tonalis");
const QString alternativeRootName = QStringLiteral("Profile");
const QString contentDescriptionName = QStringLiteral("ContentDescription");

QString translateUserContent(const QString& text)
{
    StringTable* table = StringTable::getInstance();
    return table ? table->translateUserContent(text) : text;
}

// The value of the root's attribute; the attribute is added (empty) when
// missing, so that a written document carries it.
QString attributeText(Element& root, const QString& attributeName)
{
    return root.getOrAddAttribute(attributeName)->getValue();
}

// Only spaces, tabs, carriage returns and line feeds, as the tree trims.
QString trimBlanks(const QString& text)
{
    auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    };
    int start = 0;
    int end = text.size();
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

QStringList readContentDescription(const Element& element)
{
    QStringList list;
    for (int i = 0; i < SettingsSections::count; ++i) list.append(QString());
    const XMLNode* node = element.findChild(contentDescriptionName, 0, AdvXMLParser::ElementNode);
    if (AdvXMLParser::isNull(node)) return list;
    const auto* description = static_cast<const Element*>(node);
    for (int i = 0; i < SettingsSections::count; ++i) {
        const Attribute* attribute = description->findAttribute(SettingsSections::attributeName(i));
        if (AdvXMLParser::isNull(attribute)) continue;
        const QString value = attribute->getValue();
        if (!value.isEmpty()) list[i] = value;
    }
    return list;
}

std::unique_ptr<Document> cloneDocument(const Document* source)
{
    if (!source) return nullptr;
    return std::unique_ptr<Document>(static_cast<Document*>(source->clone(nullptr)));
}

} // namespace

Profile::Profile() = default;

Profile::Profile(const Profile& other, bool cloneDocumentToo)
    : LoadableFromXML(other)
{
    copyFieldsFrom(other);
    if (cloneDocumentToo) document = cloneDocument(other.document.get());
}

Profile& Profile::operator=(const Profile& other)
{
    if (this == &other) return *this;
    // Clone first: a failing clone leaves this profile as it was.
    std::unique_ptr<Document> copy = cloneDocument(other.document.get());
    copyFieldsFrom(other);
    document = std::move(copy);
    return *this;
}

Profile::~Profile() = default;

void Profile::copyFieldsFrom(const Profile& other)
{
    name = other.name;
    tag = other.tag;
    description = other.description;
    category = other.category;
    included = other.included;
    contentDescription = other.contentDescription;
    registry = other.registry;
}

void Profile::registerRecord(LoadableFromXML* record)
{
    if (!record) return;
    const QString elementName = record->getElementName();
    if (elementName.isEmpty()) return;
    registry[elementName].record = record;
}

bool Profile::isSectionFound(const QString& elementName) const
{
    const auto it = registry.find(elementName);
    return it != registry.end() && it->second.found;
}

void Profile::readRegisteredRecords(bool all)
{
    if (!document) return;
    LocaleGuard guard;
    currentReleaseVersion = getDocumentReleaseVersion(*document);
    Element* root = document->getRoot();
    if (!root) return;
    for (auto& [elementName, entry] : registry) {
        if (!entry.record || !(all || entry.found)) continue;
        if (Element* child = findChildElement(*root, elementName)) entry.record->read(*child);
    }
}

void Profile::writeRecordsInto(Element& element, bool all)
{
    for (auto& [elementName, entry] : registry) {
        if (!entry.record || !(all || entry.found)) continue;
        if (!entry.record->isNotDefault()) continue;
        // Every copy goes: a section written twice by hand would otherwise
        // keep its older copy, and the two would swap places at every save.
        while (Element* old = findChildElement(element, elementName)) old->removeFromParent();
        Element* child = element.addElement(elementName);
        entry.record->write(*child);
    }
}

void Profile::writeRegisteredRecords(bool all, bool recreate)
{
    LocaleGuard guard;
    if (!document || recreate || !document->getRoot()) document = std::make_unique<Document>(rootElementName);
    Element& root = *document->getRoot();
    writeRecordsInto(root, all);
    // The document is now what was written: the found flags follow it, so
    // that a profile captured in this run is applied like one read from a
    // file (an applier defaults the sections its document lacks).
    for (auto& [elementName, entry] : registry) entry.found = findChildElement(root, elementName) != nullptr;
}

void Profile::writeRegisteredRecordsInto(Element& element, bool all)
{
    LocaleGuard guard;
    writeRecordsInto(element, all);
}

void Profile::readDocument(Element& element, bool apply)
{
    LocaleGuard guard;
    if (!document || document->getRoot() != &element) {
        // The copy is made before the old document goes: the element may be
        // part of it.
        auto copy = std::make_unique<Document>(element.getName());
        copyElementContent(element, *copy->getRoot(), false);
        document = std::move(copy);
    }
    Element& root = *document->getRoot();

    name = attributeText(root, QStringLiteral("name"));
    tag = attributeText(root, QStringLiteral("tag"));
    category = attributeText(root, QStringLiteral("category"));
    description = attributeText(root, QStringLiteral("description"));
    displayName = translateUserContent(name);
    category = translateUserContent(category);
    description = translateUserContent(description);
    const Attribute* includedAttribute = root.findAttribute(QStringLiteral("included"));
    if (!AdvXMLParser::isNull(includedAttribute)) {
        const QString value = includedAttribute->getValue();
        if (!value.isEmpty()) included = parseInt64Text(value);
    }

    // The root holds the same content as the element (which may have gone
    // with the old document).
    contentDescription = readContentDescription(root);

    for (auto& [elementName, entry] : registry) entry.found = false;

    for (size_t i = 0; i < root.getChildren().size(); ++i) {
        XMLNode* node = root.getChildren()[i];
        if (!node->isType(AdvXMLParser::ElementNode)) continue;
        auto* child = static_cast<Element*>(node);
        RegistryEntry& entry = registry[child->getName()];
        entry.found = true;
        if (apply && entry.record) entry.record->read(*child);
    }
}

void Profile::read(Element& element)
{
    readDocument(element, false);
}

namespace {

// Line breaks and indentation between the elements of a loaded file are the
// writer's own layout. Kept as text, the writer would add its layout on top
// of them, and every save would grow the file by a line of white space per
// element; so they are dropped on loading, and other text between elements
// loses the white space around it. Text of elements that hold no child
// elements (values) stays as it is.
void dropLayoutWhitespace(Element& element)
{
    std::vector<Element*> pending{&element};
    while (!pending.empty()) {
        Element* current = pending.back();
        pending.pop_back();
        bool holdsElements = false;
        for (AdvXMLParser::XMLNode* node : current->getChildren())
            holdsElements = holdsElements || node->isType(AdvXMLParser::ElementNode);
        if (!holdsElements) continue;
        const std::vector<AdvXMLParser::XMLNode*> children = current->getChildren();
        for (AdvXMLParser::XMLNode* node : children) {
            if (node->isType(AdvXMLParser::ElementNode))
                pending.push_back(static_cast<Element*>(node));
            else if (node->isType(AdvXMLParser::TextNode)) {
                const QString trimmed = trimWhitespace(node->getText());
                if (trimmed.isEmpty())
                    node->removeFromParent();
                else
                    static_cast<AdvXMLParser::Text*>(node)->setText(trimmed);
            }
        }
    }
}

} // namespace

bool Profile::loadFromText(const QString& text, const QString*, int length)
{
    LocaleGuard guard;
    int textLength = length > 0 ? std::min(length, text.size()) : text.indexOf(QChar(0));
    if (textLength < 0) textLength = text.size();

    AdvXMLParser::Parser parser;
    std::unique_ptr<Document> loaded(parser.parse(text.constData(), textLength));
    Element* root = loaded->getRoot();
    if (!root) root = &AdvXMLParser::nullElement;

    // The new document is checked before it replaces the stored one, so that
    // a refused file leaves the profile (and what a later save writes) as it
    // was.
    currentReleaseVersion = formatVersion;
    const Attribute* versionAttribute = root->findAttribute(QStringLiteral("releaseVersion"));
    if (!AdvXMLParser::isNull(versionAttribute)) {
        const QString value = versionAttribute->getValue();
        if (!value.isEmpty()) currentReleaseVersion = parseIntText(value);
    }
    if (currentReleaseVersion > formatVersion)
        throw InvalidXMLException(root, InvalidXMLException::NewerVersion, QString::number(currentReleaseVersion));
    if (root->getName() != rootElementName && root->getName() != alternativeRootName)
        throw InvalidXMLException(root, InvalidXMLException::UnexpectedElement, QString());

    dropLayoutWhitespace(*root);
    document = std::move(loaded);
    readDocument(*document->getRoot(), false);
    return true;
}

void Profile::write(Element& element)
{
    if (!document || !document->getRoot()) return;
    Element* root = document->getRoot();
    if (!element.getChildren().empty() || &element == root) return;
    LocaleGuard guard;
    copyElementContent(*root, element, false);
}

void Profile::writeToText(QString& out, bool withVersion, const QString*)
{
    if (!document || !document->getRoot()) return;
    LocaleGuard guard;
    Element& root = *document->getRoot();
    if (withVersion) {
        root.getOrAddAttribute(QStringLiteral("releaseVersion"))->setIntValue(formatVersion);
        root.getOrAddAttribute(QStringLiteral("build"))->setText(QStringLiteral("Quillon not ported"));
    }
    root.getOrAddAttribute(QStringLiteral("name"))->setText(name);
    root.getOrAddAttribute(QStringLiteral("tag"))->setText(tag);
    root.getOrAddAttribute(QStringLiteral("category"))->setText(category);
    root.getOrAddAttribute(QStringLiteral("description"))->setText(description);
    root.getOrAddAttribute(QStringLiteral("included"))->setInt64Value(included);

    Element* descriptionElement = root.getOrAddElement(contentDescriptionName, 0);
    const int entries = std::min(static_cast<int>(contentDescription.size()), SettingsSections::count);
    for (int i = 0; i < entries; ++i) {
        if (contentDescription.at(i).isEmpty()) continue;
        descriptionElement->getOrAddAttribute(SettingsSections::attributeName(i))->setText(contentDescription.at(i));
    }

    QString text;
    AdvXMLParser::XmlWriter writer(text, AdvXMLParser::XmlWriter::Indented);
    document->write(writer);
    out = text;
}

QString Profile::getElementName() const
{
    return rootElementName;
}

void Profile::copyElementAttributes(const Element& source, Element& target)
{
    for (const Attribute* attribute : source.getAttributes())
        target.getOrAddAttribute(attribute->getName())->setText(attribute->getValue());
}

void Profile::copyElementContent(const Element& source, Element& target, bool addSelf)
{
    Element* into = addSelf ? target.addElement(source.getName()) : &target;
    copyElementAttributes(source, *into);
    for (const XMLNode* child : source.getChildren()) {
        if (child->isType(AdvXMLParser::ElementNode))
            copyElementContent(*static_cast<const Element*>(child), *into, true);
        else
            into->addText(trimBlanks(child->getValue()));
    }
}

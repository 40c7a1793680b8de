/*
 * Moves a vowel chart between memory and its XML element and gives access to the shared store of
 * chart presets. read fills the texts and flags first and then hands the children to
 * readVowelList, which has readVowel fill one vowel per child element; write runs the same path
 * backwards through writeVowel. Both directions replace: read empties the vowel list, and write
 * removes stored vowels before adding the current ones.
 */
#include "Options/IPAChartData.h"
#include "Text/StringTable.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlValues.h"

using AdvXMLParser::Element;
using AdvXMLParser::XMLNode;

namespace {

const QString vowelName = QStringLiteral("Vowel");

// A stored text in the user-interface language (unchanged without a table).
QString translatedAttribute(const Element& element, const char* name)
{
    const XMLNode* attribute = element.findAttribute(QLatin1String(name));
    // An absent attribute counts as an empty text, and that too goes through the table when there
    // is one.
    const QString text = AdvXMLParser::isNull(attribute) ? QString() : attribute->getValue();
    StringTable* table = StringTable::getInstance();
    return table ? table->translateUserContent(text) : text;
}

} // namespace

QString IPAChartData::getElementName() const
{
    return QStringLiteral("IPAChart");
}

bool IPAChartData::isNotDefault() const
{
    return true;
}

void IPAChartData::read(Element& element)
{
    description = translatedAttribute(element, "description");
    category = translatedAttribute(element, "category");
    readBoolValue(element.findAttribute(QStringLiteral("readOnly")), readOnly);
    readBoolValue(element.findAttribute(QStringLiteral("isDefault")), isDefault);
    readVowelList(element);
}

void IPAChartData::readVowelList(Element& element)
{
    vowels.clear();
    for (XMLNode* child : element.getChildren()) {
        // Children that are not elements, such as text, must be passed over before the cast to
        // Element.
        if (!child->isType(AdvXMLParser::ElementNode)) continue;
        // A new vowel for each element, so an attribute it lacks cannot show the previous vowel's
        // value.
        Vowel vowel;
        readVowel(*static_cast<Element*>(child), vowel);
        vowels.push_back(vowel);
    }
}

void IPAChartData::readVowel(Element& element, Vowel& vowel)
{
    const XMLNode* symbol = element.findAttribute(QStringLiteral("c"));
    vowel.symbol = AdvXMLParser::isNull(symbol) ? QString() : symbol->getValue();
    readXmlFloat(element.findAttribute(QStringLiteral("f1")), vowel.f1);
    readXmlFloat(element.findAttribute(QStringLiteral("f2")), vowel.f2);
}

void IPAChartData::write(Element& element)
{
    auto attribute = [&element](const char* name) { return element.getOrAddAttribute(QLatin1String(name)); };
    attribute("description")->setText(description);
    attribute("category")->setText(category);
    attribute("readOnly")->setBoolValue(readOnly);
    attribute("isDefault")->setBoolValue(isDefault);

    // Vowels already in the element would come back on the next read.
    for (;;) {
        // Index 0 each time: after a removal the next match has moved up to that place.
        XMLNode* old = element.findChild(vowelName, 0, AdvXMLParser::ElementNode);
        if (AdvXMLParser::isNull(old)) break;
        old->removeFromParent();
    }
    for (const Vowel& vowel : vowels) writeVowel(*element.addElement(vowelName), vowel);
}

void IPAChartData::writeVowel(Element& element, const Vowel& vowel)
{
    element.getOrAddAttribute(QStringLiteral("c"))->setText(vowel.symbol);
    element.getOrAddAttribute(QStringLiteral("f1"))->setFloatValue(vowel.f1);
    element.getOrAddAttribute(QStringLiteral("f2"))->setFloatValue(vowel.f2);
}

IPAChartSchemaManager& getIPAChartSchemaManager()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static IPAChartSchemaManager manager(QStringLiteral("IPAChartTable"));
    return manager;
}

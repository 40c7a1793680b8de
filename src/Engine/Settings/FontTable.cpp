#include "Settings/FontTable.h"
#include "Text/StringTable.h"
#include "Util/Rounding.h"
#include "Xml/AdvXMLParser.h"
#include <QFontMetrics>
#include <QHash>
#include <cmath>

using AdvXMLParser::Element;

namespace {

struct SlotDefinition
{
    const char* name;
    const char* face;
    double size;
    bool bold;
};

// Slot keys are stored in settings files and never translated.
const SlotDefinition slotDefinitions[FontTable::numFonts] = {
    {"SliderLabel", "VozudoroVedoVadaz3", 9.0, false},
    {"Scales", "Arial", 8.0, false},
    {"Piano", "Arial", 8.0, false},
    {"StaffView", "Verdana", 18.0, false},
    {"Markers", "Arial", 8.0, false},
    {"PitchDisplay", "VozudoroVedoVadaz3", 20.0, true},
    {"Vowel Chart", "Doulos SIL", 16.0, false},
    {"Harmonic Vowels", "Arial", 10.0, false},
    {"Analysis View", "Tahoma", 9.0, false},
    {"EGG Display", "Arial", 9.0, false},
};

const QHash<QString, int>& slotLookup()
{
    static const QHash<QString, int> lookup = [] {
        QHash<QString, int> result;
        for (int i = 0; i < FontTable::numFonts; ++i)
            result.insert(QString::fromLatin1(slotDefinitions[i].name), i);
        return result;
    }();
    return lookup;
}

} // namespace

// --- FontSpec -----------------------------------------------------------------

FontTable::FontSpec::FontSpec(const QString& face, double size, bool bold)
    : face(face), size(size), bold(bold)
{
}

void FontTable::FontSpec::applyToQFont(QFont& font, double scale) const
{
    font = QFont();
    font.setFamily(face);
    font.setPointSizeF(size * scale);
    font.setBold(bold);
}

QFont FontTable::FontSpec::toQFont() const
{
    QFont font;
    applyToQFont(font, 1.0);
    return font;
}

void FontTable::FontSpec::fitToHeight(QFont& font, double height) const
{
    font = QFont();
    font.setFamily(face);
    // The pixel height is the first point size tried. Nothing below 1 point
    // is ever set: QFont would ignore a size that is not positive and keep
    // its default size, which is far from the smallest font asked for.
    font.setPointSizeF(height >= 1.0 ? height : 1.0);
    if (QFontMetrics(font).height() <= height)
        return;
    // Then the whole point sizes below the height, down to 1. A height that
    // is huge or not a number must not overflow the truncation.
    long n = 0;
    if (height >= 2147483647.0)
        n = 2147483647L;
    else if (height >= 1.0)
        n = static_cast<long>(std::trunc(height));
    for (;;) {
        --n;
        if (n < 1)
            return;
        font.setPointSize(static_cast<int>(n));
        if (QFontMetrics(font).height() <= height)
            return;
    }
}

bool FontTable::FontSpec::operator==(const FontSpec& other) const
{
    return face == other.face && size == other.size && bold == other.bold;
}

int getFontHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

// --- FontTableInstance --------------------------------------------------------

FontTable::FontTableInstance::FontTableInstance()
{
    for (int i = 0; i < numFonts; ++i)
        nameIds[i] = firstNameId + i;
    setDefaults();
}

void FontTable::FontTableInstance::setDefaults()
{
    for (int i = 0; i < numFonts; ++i)
        fonts[i] = getDefaultFont(i);
}

void FontTable::FontTableInstance::setFromQFont(int index, const QFont& font)
{
    FontSpec& spec = fonts[index];
    spec.face = font.family();
    spec.size = font.pointSizeF();
    spec.bold = font.bold();
}

void FontTable::FontTableInstance::read(Element& element)
{
    setDefaults();
    if (AdvXMLParser::isNull(&element))
        return;
    const QHash<QString, int>& lookup = slotLookup();
    for (AdvXMLParser::XMLNode* node : element.getChildren()) {
        if (!node->isType(AdvXMLParser::ElementNode) || node->getName() != QLatin1String("Font"))
            continue;
        Element* fontElement = static_cast<Element*>(node);
        // A "Font" without a name (never written by this program) is ignored
        // like one with an unknown name.
        const auto found = lookup.constFind(fontElement->findAttribute(QStringLiteral("name"))->getValue());
        if (found == lookup.constEnd())
            continue;
        FontSpec& spec = fonts[found.value()];

        readString(fontElement->findAttribute(QStringLiteral("face")), spec.face);
        const AdvXMLParser::Attribute* size = fontElement->findAttribute(QStringLiteral("size"));
        if (LoadableFromXML::hasValue(size))
            readDouble(size, spec.size);
        const AdvXMLParser::Attribute* bold = fontElement->findAttribute(QStringLiteral("bold"));
        if (LoadableFromXML::hasValue(bold))
            spec.bold = bold->getValue() == QLatin1String("true");

        const AdvXMLParser::Attribute* os = fontElement->findAttribute(QStringLiteral("os"));
        if (LoadableFromXML::hasValue(os) && os->getValue() == QLatin1String("osx")) {
            // Sizes saved on a Mac are in Mac points, 3/4 of ours.
            spec.size *= 0.75;
        } else if (spec.size < 0.0) {
            // A negative size is a pixel height at 96 dpi.
            spec.size = -static_cast<double>(roundHalfUp(spec.size / 96.0 * 72.0));
        }
    }
}

void FontTable::FontTableInstance::write(Element& element)
{
    // Rewriting into an element that already holds fonts must not leave the
    // old ones behind.
    std::vector<AdvXMLParser::XMLNode*> stale;
    for (AdvXMLParser::XMLNode* node : element.getChildren())
        if (node->isType(AdvXMLParser::ElementNode) && node->getName() == QLatin1String("Font"))
            stale.push_back(node);
    for (AdvXMLParser::XMLNode* node : stale)
        node->removeFromParent();

    for (int i = 0; i < numFonts; ++i) {
        const FontSpec& spec = fonts[i];
        Element* fontElement = element.addElement(QStringLiteral("Font"));
        fontElement->getOrAddAttribute(QStringLiteral("name"))->setText(getSlotName(i));
        fontElement->getOrAddAttribute(QStringLiteral("face"))->setText(spec.face);
        fontElement->getOrAddAttribute(QStringLiteral("size"))->setDoubleValue(spec.size);
        fontElement->getOrAddAttribute(QStringLiteral("bold"))->setBoolValue(spec.bold);
        fontElement->getOrAddAttribute(QStringLiteral("os"))->setText(QStringLiteral("win"));
    }
}

QString FontTable::FontTableInstance::getElementName() const
{
    return QStringLiteral("FontTable");
}

bool FontTable::FontTableInstance::isNotDefault() const
{
    return true;
}

// --- Process-wide table and slot names ---------------------------------------

FontTable::FontTableInstance& FontTable::getInstance()
{
    static FontTableInstance instance;
    return instance;
}

FontTable::FontSpec& FontTable::getFont(int index)
{
    return getInstance().fonts[index];
}

QString FontTable::getSlotName(int index)
{
    if (index < 0 || index >= numFonts)
        return QString();
    return QString::fromLatin1(slotDefinitions[index].name);
}

QString FontTable::getDisplayName(int index)
{
    if (index < 0 || index >= numFonts)
        return QString();
    if (const StringTable* table = StringTable::getInstance()) {
        QString text;
        table->getTextW(firstNameId + index, text);
        return text;
    }
    return getSlotName(index);
}

int FontTable::findSlot(const QString& name)
{
    return slotLookup().value(name, -1);
}

FontTable::FontSpec FontTable::getDefaultFont(int index)
{
    const SlotDefinition& slot = slotDefinitions[index];
    return FontSpec(QString::fromLatin1(slot.face), slot.size, slot.bold);
}

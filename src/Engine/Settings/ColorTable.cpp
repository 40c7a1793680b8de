/*
 * Keeps the colours and line widths of the user interface in tables indexed by entry number, loads
 * and saves them as XML, and makes one of them current. A single built-in list gives each entry
 * its name, flags, colour and width, and every table is first filled from it. Two process-wide
 * tables are shared: the standard one, which supplies the starting values for later defaults and
 * reads, and the current one, which the static getters query. A scheme reads its own colour and
 * font tables, replaces the standard colour table if it is flagged isStandard, and reaches the
 * getters only when makeCurrent copies it over. Schemes read before the standard one therefore
 * start from the built-in values.
 */
#include "Settings/ColorTable.h"
#include "Text/Format.h"
#include "Text/StringTable.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlElements.h"
#include <QHash>
#include <vector>

using AdvXMLParser::Element;

namespace {

// One row of the built-in list. The row's position is the entry's index in values, widths,
// entryFlags and nameIds alike.
struct EntryDefinition
{
    QString name;    // the XML key, never translated
    uint32_t flags;  // ColorTable::EntryFlag bits
    // The hexadecimal digits run opposite to the XML text: 0xEE0C06 is red 06, green 0C, blue EE,
    // and is stored in a document as "060CEE".
    uint32_t value;  // built-in default, red in the low byte
    float width;     // built-in default line width
};

constexpr uint32_t Heading = ColorTable::Heading;
constexpr uint32_t HasWidth = ColorTable::HasWidth;
constexpr uint32_t Switch = ColorTable::Switch;

// Row order matters: row i belongs to string id firstNameId + i, and ColorTable::PitchLine has to
// be the index of the "PitchLine" row. The list needs at least numEntries rows, because the table
// code indexes it up to that count. Renaming a row makes read() skip colours stored under the old
// name.
const std::vector<EntryDefinition>& entryDefinitions()
{
    // Built on the first call, so tables that are themselves constructed during static
    // initialisation can already use it.
    static const std::vector<EntryDefinition> definitions = {
        {QStringLiteral("General"), Heading, 0x000000u, 1.0f},
        {QStringLiteral("Selected"), 0, 0xEE0C06u, 1.0f},
        {QStringLiteral("Playing"), 0, 0x060CEEu, 1.0f},
        {QStringLiteral("PlaybackPositionLine"), HasWidth, 0x40FF40u, 1.0f},
        {QStringLiteral("TimeCursorLine"), 0, 0x707070u, 1.0f},
        {QStringLiteral("SelectionLine"), HasWidth, 0xFFFAFAu, 2.0f},
        {QStringLiteral("Analyzer View"), Heading, 0x000000u, 1.0f},
        {QStringLiteral("Background"), 0, 0x060606u, 1.0f},
        {QStringLiteral("EmptyBackground"), 0, 0x000000u, 1.0f},
        {QStringLiteral("SelectedBackground"), 0, 0x252525u, 1.0f},
        {QStringLiteral("SpectrumLine"), HasWidth, 0xFF7979u, 1.0f},
        {QStringLiteral("SpectrumFill"), 0, 0xBC8C8Cu, 1.0f},
        {QStringLiteral("UnfilteredSpectrumLine"), HasWidth, 0xC8C8C8u, 1.0f},
        {QStringLiteral("AverageSpectrumLine"), HasWidth, 0xFFFFFFu, 1.65f},
        {QStringLiteral("PitchLine"), HasWidth, 0xF0B647u, 3.0f},
        {QStringLiteral("PitchText"), 0, 0xFCEFD6u, 1.0f},
        {QStringLiteral("TemperedLine"), HasWidth, 0x323232u, 1.0f},
        {QStringLiteral("IntensityLine"), HasWidth, 0x424242u, 1.0f},
        {QStringLiteral("Waveform Display"), Heading, 0x000000u, 1.0f},
        {QStringLiteral("OszillogramLine"), HasWidth, 0xFF5341u, 1.0f},
        {QStringLiteral("TimeRulerMinMax"), 0, 0xDE1800u, 1.0f},
        {QStringLiteral("TimeRulerRMS"), 0, 0xE34B53u, 1.0f},
        {QStringLiteral("WaveViewMinMax"), 0, 0xFF5341u, 1.0f},
        {QStringLiteral("WaveViewRMS"), 0, 0xEE9498u, 1.0f},
        {QStringLiteral("TimeRulerBackground"), 0, 0x3F3C3Du, 1.0f},
        {QStringLiteral("WaveformBackground"), 0, 0x3D3C41u, 1.0f},
        {QStringLiteral("Staff View"), Heading, 0x000000u, 1.0f},
        {QStringLiteral("Range Overtone"), 0, 0xF87F72u, 1.0f},
        {QStringLiteral("Range Voice"), 0, 0x83C0FFu, 1.0f},
        {QStringLiteral("StaffViewBackground"), 0, 0xFAFAFAu, 1.0f},
        {QStringLiteral("StaffViewFont"), 0, 0x0A0A0Au, 1.0f},
        {QStringLiteral("StaffViewFont2"), 0, 0xFFFFFFu, 1.0f},
        {QStringLiteral("Overtone Sliders"), Heading, 0x000000u, 1.0f},
        {QStringLiteral("LabelBackground"), 0, 0xD1D1D1u, 1.0f},
        {QStringLiteral("FundamentalLabelBackground"), 0, 0xFFFFFFu, 1.0f},
        {QStringLiteral("LabelText"), 0, 0x010101u, 1.0f},
        {QStringLiteral("NormalLine"), HasWidth, 0xFFFAFAu, 1.0f},
        {QStringLiteral("OctaveLine"), HasWidth, 0x0000FFu, 1.0f},
        {QStringLiteral("MatchingLine"), HasWidth, 0x00FF00u, 1.0f},
        {QStringLiteral("SizerHandleFill"), 0, 0x0000FFu, 1.0f},
        {QStringLiteral("ActiveHandleFill"), 0, 0x941916u, 1.0f},
        {QStringLiteral("SizerHandleFrame"), 0, 0xFFFFFFu, 1.0f},
        {QStringLiteral("NoteBoundary"), 0, 0xB0A888u, 1.0f},
        {QStringLiteral("HighlightedNoteBoundary"), 0, 0xC8C8C8u, 1.0f},
        {QStringLiteral("Rulers and Filters"), Heading, 0x000000u, 1.0f},
        {QStringLiteral("RulerLine"), HasWidth, 0xE6FFE6u, 3.6f},
        {QStringLiteral("FrequencyFilter"), 0, 0xFFDCDCu, 1.0f},
        {QStringLiteral("DisabledFrequencyFilter"), 0, 0x9C9C9Cu, 1.0f},
        {QStringLiteral("File Markers"), Heading, 0x000000u, 1.0f},
        {QStringLiteral("FileMarkerText"), 0, 0xFFFFFFu, 1.0f},
        {QStringLiteral("Automatic Marker Colors"), Switch, 0x000001u, 1.0f},
        {QStringLiteral("AutoMarker"), 0, 0x000000u, 1.0f},
        {QStringLiteral("AutoMarkerEdgeLine"), HasWidth, 0x2F6567u, 1.0f},
        {QStringLiteral("PointMarker"), 0, 0x000000u, 1.0f},
        {QStringLiteral("PointMarkerEdgeLine"), HasWidth, 0x298B8Fu, 1.0f},
        {QStringLiteral("RangeMarker"), 0, 0x000000u, 1.0f},
        {QStringLiteral("RangeMarkerEdgeLine"), HasWidth, 0x304D52u, 1.0f},
        {QStringLiteral("SelectedMarkerEdgeLine"), HasWidth, 0x21AFF9u, 1.0f},
        {QStringLiteral("Marker View"), Heading, 0x000000u, 1.0f},
        {QStringLiteral("MarkerViewBackground"), 0, 0xFFFFFFu, 1.0f},
        {QStringLiteral("MarkerViewText"), 0, 0x060606u, 1.0f},
        {QStringLiteral("MarkerViewGroupText"), 0, 0x744E2Au, 1.0f},
        {QStringLiteral("Scale Views"), Heading, 0x000000u, 1.0f},
        {QStringLiteral("ScaleBackground"), 0, 0x464646u, 1.0f},
        {QStringLiteral("SelectedScaleBackground"), 0, 0x62629Eu, 1.0f},
        {QStringLiteral("ScaleFont"), 0, 0xF0F0F0u, 1.0f},
        {QStringLiteral("ScaleTicks"), 0, 0xE4E4E4u, 1.0f},
        {QStringLiteral("ScaleCenterLine"), HasWidth, 0x505050u, 1.0f},
        {QStringLiteral("TimeRangeSlider"), 0, 0xDCC8C8u, 1.0f},
        {QStringLiteral("WindowDivider"), 0, 0x0A0A0Au, 1.0f},
        {QStringLiteral("Vowel Chart"), Heading, 0x000000u, 1.0f},
        {QStringLiteral("VowelChartBackground"), 0, 0x464646u, 1.0f},
        {QStringLiteral("VowelChartInvalidBackground"), 0, 0x3A3A3Au, 1.0f},
        {QStringLiteral("CursorLine"), HasWidth, 0xECECF0u, 1.0f},
        {QStringLiteral("BackgroundLine"), HasWidth, 0x798375u, 1.0f},
        {QStringLiteral("Auxiliary Windows"), Heading, 0x000000u, 1.0f},
        {QStringLiteral("Aux Background"), 0, 0xFFFFFFu, 1.0f},
        {QStringLiteral("Aux Row Background"), 0, 0x000000u, 1.0f},
        {QStringLiteral("Aux Font"), 0, 0x000000u, 1.0f},
        {QStringLiteral("Piano"), Heading, 0x000000u, 1.0f},
        {QStringLiteral("WhiteKeys"), 0, 0xFFFFFFu, 1.0f},
        {QStringLiteral("BlackKeys"), 0, 0x000000u, 1.0f},
        {QStringLiteral("KeyText"), 0, 0x010101u, 1.0f},
        {QStringLiteral("Shortterm Audio EGG"), Heading, 0x000000u, 1.0f},
        {QStringLiteral("ShortTermAudioEGG Background"), 0, 0x000000u, 1.0f},
        {QStringLiteral("EGGandAudioLine"), HasWidth, 0xE4E4E4u, 1.0f},
        {QStringLiteral("DerivativeLine"), HasWidth, 0x009F00u, 1.0f},
        {QStringLiteral("DEGGMinimumLine"), HasWidth, 0x808000u, 1.0f},
        {QStringLiteral("DEGGMaximumLine"), HasWidth, 0x800080u, 1.0f},
        {QStringLiteral("MeasurementLine"), HasWidth, 0x0074D4u, 1.0f},
        {QStringLiteral("CriterionLevelLine"), HasWidth, 0x0074D4u, 1.0f},
        {QStringLiteral("EGG History"), Heading, 0x000000u, 1.0f},
        {QStringLiteral("EGG History Background"), 0, 0x000000u, 1.0f},
        {QStringLiteral("CQHistoryLine"), HasWidth, 0xE4E4E4u, 1.0f},
        {QStringLiteral("DEGGMinimumHistoryLine"), HasWidth, 0x808000u, 1.0f},
        {QStringLiteral("DEGGMaximumHistoryLine"), HasWidth, 0x800080u, 1.0f},
        {QStringLiteral("Image Export"), Heading, 0x000000u, 1.0f},
        {QStringLiteral("ExportAreaFrameLine"), HasWidth, 0x00FFFFu, 3.0f},
        {QStringLiteral("WindowCornerBackground"), 0, 0xFFFFFFu, 1.0f},
        {QStringLiteral("Toolbar"), Heading, 0x000000u, 1.0f},
        {QStringLiteral("Note Combo Low"), 0, 0xFFBBB9u, 1.0f},
        {QStringLiteral("Note Combo High"), 0, 0xB9BBFFu, 1.0f},
    };
    return definitions;
}

// Maps an XML key to its row index, built once from the definitions. Names have to be unique:
// insert replaces an existing key, so a duplicate would leave only the later row reachable by
// name.
const QHash<QString, int>& entryLookup()
{
    static const QHash<QString, int> lookup = [] {
        QHash<QString, int> result;
        const std::vector<EntryDefinition>& definitions = entryDefinitions();
        for (int i = 0; i < static_cast<int>(definitions.size()); ++i)
            result.insert(definitions[i].name, i);
        return result;
    }();
    return lookup;
}

// A flag attribute with text sets the flag to (text is "true").
void readFlag(const Element& element, const QString& name, bool& flag)
{
    // Without text the flag keeps the value it had, so reading into a used object does not clear
    // it. The comparison is case-sensitive: "True" gives false.
    const AdvXMLParser::Attribute* attribute = element.findAttribute(name);
    if (LoadableFromXML::hasValue(attribute))
        flag = attribute->getValue() == QLatin1String("true");
}

// Gives 0 to 15 for a digit of either case, so 'b' and 'B' are both 11, and -1 for anything else,
// which is how parseColorValue finds the end of a field.
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// "RRGGBB": three fields of at most two hexadecimal digits, each after
// optional white space. The first field that is missing or not hexadecimal
// ends the parse; it and the fields after it are 0.
uint32_t parseColorValue(const QString& text)
{
    // Red, green, blue in text order; zeroed first so that an early end of the parse leaves the
    // rest at 0.
    uint32_t fields[3] = {0, 0, 0};
    int pos = 0;
    const int length = text.size();
    for (uint32_t& field : fields) {
        while (pos < length && text.at(pos).isSpace())
            ++pos;
        int digits = 0;
        uint32_t value = 0;
        // Stopping at two digits is what separates fields written without spaces. "FFF" gives FF,
        // then 0F, then nothing, so red is 255, green 15 and blue 0.
        while (digits < 2 && pos < length) {
            const int digit = hexDigit(text.at(pos));
            if (digit < 0)
                break;
            value = value * 16 + static_cast<uint32_t>(digit);
            ++digits;
            ++pos;
        }
        if (digits == 0)
            break;
        field = value;
    }
    // The first field goes to the low byte: "060CEE" becomes 0xEE0C06.
    return fields[0] | (fields[1] << 8) | (fields[2] << 16);
}

// Removes the element's children of that name, so that writing into an
// element that already holds entries does not leave stale ones behind.
void removeNamedChildElements(Element& element, const QString& name)
{
    // Matches are collected first so that the child list is not changed while the loop is walking
    // it.
    std::vector<AdvXMLParser::XMLNode*> stale;
    for (AdvXMLParser::XMLNode* node : element.getChildren())
        if (node->isType(AdvXMLParser::ElementNode) && node->getName() == name)
            stale.push_back(node);
    for (AdvXMLParser::XMLNode* node : stale)
        node->removeFromParent();
}

constexpr int pitchLineIndex = ColorTable::PitchLine;
// Documents older than this carried an unusable PitchLine width.
constexpr int pitchLineWidthVersion = 6;

} // namespace

// --- ColorTableInstance -------------------------------------------------------

ColorTable::ColorTableInstance::ColorTableInstance(bool overridesOnly, bool fromStandard)
    : overridesOnly(overridesOnly)
{
    // Fills in what is the same for every kind of table; setDefaults then decides the colours and,
    // for a full table, the widths.
    const std::vector<EntryDefinition>& definitions = entryDefinitions();
    for (int i = 0; i < numEntries; ++i) {
        values[i] = 0;
        nameIds[i] = firstNameId + i;
        entryFlags[i] = definitions[i].flags;
        // An overrides-only table keeps this width, because setDefaults returns before it reaches
        // the widths.
        widths[i] = 1.0f;
    }
    setDefaults(fromStandard);
}

// A full table takes the built-in values first and, with fromStandard, is then overwritten by the
// standard table. An overrides-only table ignores fromStandard and just becomes unset.
void ColorTable::ColorTableInstance::setDefaults(bool fromStandard)
{
    if (overridesOnly) {
        // Only the colours are unset. Widths stay as they are, and overlay() does not look at
        // them.
        for (uint32_t& value : values)
            value = unsetColor;
        return;
    }
    const std::vector<EntryDefinition>& definitions = entryDefinitions();
    for (int i = 0; i < numEntries; ++i) {
        values[i] = definitions[i].value;
        widths[i] = definitions[i].width;
    }
    if (fromStandard) {
        const ColorTableInstance& standard = getStandardInstance();
        // Called on the standard table itself, this skips the copy and leaves it with the built-in
        // values just assigned.
        if (&standard != this)
            *this = standard;
    }
}

// The index must be within 0 to numEntries - 1; it is not checked.
QColor ColorTable::ColorTableInstance::getQColor(int index) const
{
    return toQColor(values[index]);
}

// Only colours are taken over. Widths and flags remain those of this table, even for an entry
// whose colour is replaced.
void ColorTable::ColorTableInstance::overlay(const ColorTableInstance& overrides)
{
    for (int i = 0; i < numEntries; ++i)
        if (overrides.values[i] != unsetColor)
            values[i] = overrides.values[i];
}

void ColorTable::ColorTableInstance::applyWithOverrides(const ColorTableInstance& overrides) const
{
    // Built aside first: this table or the overrides may be the current
    // table itself.
    ColorTableInstance result(*this);
    result.overlay(overrides);
    // The shared table is overwritten in place, so references obtained earlier from getInstance()
    // see the new colours. This scheme itself stays unchanged.
    getInstance() = result;
}

// Starts from the defaults, so an entry the element does not mention has the standard colour, or
// is unset in an overrides-only table. Entries may come in any order; if a name occurs twice, the
// later value wins.
void ColorTable::ColorTableInstance::read(Element& element)
{
    setDefaults(true);
    // Tested only after the defaults are set, so a document without this section still yields a
    // completely filled table.
    if (AdvXMLParser::isNull(&element))
        return;
    const QHash<QString, int>& lookup = entryLookup();
    for (AdvXMLParser::XMLNode* node : element.getChildren()) {
        if (!node->isType(AdvXMLParser::ElementNode) || node->getName() != QLatin1String("Color"))
            continue;
        // The cast relies on the type test above, since the children may include nodes that are
        // not elements.
        Element* colorElement = static_cast<Element*>(node);
        // A "Color" without a name (never written by this program) is ignored
        // like one with an unknown name.
        const auto found = lookup.constFind(colorElement->findAttribute(QStringLiteral("name"))->getValue());
        if (found == lookup.constEnd())
            continue;
        const int index = found.value();

        // Without a "value" attribute the entry keeps its colour.
        const AdvXMLParser::Attribute* valueAttribute = colorElement->findAttribute(QStringLiteral("value"));
        if (!AdvXMLParser::isNull(valueAttribute)) {
            uint32_t value = parseColorValue(valueAttribute->getValue());
            // Colours get a full top byte, so "060CEE" is stored as 0xFFEE0C06. A switch keeps its
            // plain number: "010000" stays 1.
            if (!isSwitch(index))
                value |= 0xFF000000u;
            values[index] = value;
        }

        // A width given for an entry without the HasWidth flag is ignored; a flagged entry without
        // the attribute keeps its default width.
        if (hasWidth(index)) {
            const AdvXMLParser::Attribute* width = colorElement->findAttribute(QStringLiteral("width"));
            if (LoadableFromXML::hasValue(width))
                readFloat(width, widths[index]);
            // Has to follow the read above so that it replaces whatever width the old document
            // gave. 3.0 is also the built-in PitchLine width.
            if (index == pitchLineIndex && currentReleaseVersion < pitchLineWidthVersion)
                widths[index] = 3.0f;
        }
    }
}

void ColorTable::ColorTableInstance::write(Element& element)
{
    removeNamedChildElements(element, QStringLiteral("Color"));
    for (int i = 0; i < numEntries; ++i) {
        // Headings carry no colour of their own. Skipping unset entries means an overrides table
        // stores just its overrides, and read() restores the others as unset.
        if (isHeading(i) || values[i] == unsetColor)
            continue;
        Element* colorElement = element.addElement(QStringLiteral("Color"));
        colorElement->getOrAddAttribute(QStringLiteral("name"))->setText(getEntryName(i));
        // The low byte is written first, so 0xFFEE0C06 becomes "060CEE". The top byte is dropped,
        // and read() adds it again for colours.
        const uint32_t value = values[i];
        colorElement->getOrAddAttribute(QStringLiteral("value"))
            ->setText(formatW(QStringLiteral("%02X%02X%02X"), static_cast<int>(value & 0xFFu),
                              static_cast<int>((value >> 8) & 0xFFu), static_cast<int>((value >> 16) & 0xFFu)));
        if (hasWidth(i))
            colorElement->getOrAddAttribute(QStringLiteral("width"))->setFloatValue(widths[i]);
    }
}

// FontAndColorSchema does not use this name; it keeps its table under an element called "Colors".
QString ColorTable::ColorTableInstance::getElementName() const
{
    return QStringLiteral("ColorTable");
}

bool ColorTable::ColorTableInstance::isNotDefault() const
{
    return true;
}

// Tables of different kinds are unequal even when their colours agree. Widths are compared
// exactly, including those of entries without the HasWidth flag.
bool ColorTable::ColorTableInstance::operator==(const ColorTableInstance& other) const
{
    if (overridesOnly != other.overridesOnly)
        return false;
    for (int i = 0; i < numEntries; ++i) {
        if (values[i] != other.values[i] || nameIds[i] != other.nameIds[i] ||
            entryFlags[i] != other.entryFlags[i] || widths[i] != other.widths[i])
            return false;
    }
    return true;
}

// --- Process-wide tables and entry names -------------------------------------

ColorTable::ColorTableInstance& ColorTable::getInstance()
{
    // Takes the standard table's content at the moment of the first call. Replacing the standard
    // table later does not change this one; that takes makeCurrent or applyWithOverrides.
    static ColorTableInstance instance(false, true);
    return instance;
}

ColorTable::ColorTableInstance& ColorTable::getStandardInstance()
{
    // The second argument must stay false: with true, the constructor would call this function
    // again while the static is still being initialised.
    static ColorTableInstance instance(false, false);
    return instance;
}

// Returns the stored number, whose top byte is 0 for a built-in colour and 0xFF for one read from
// a document. The index must be valid here, while getEntryName checks it.
uint32_t ColorTable::getColor(int index)
{
    return getInstance().values[index];
}

QColor ColorTable::getQColor(int index)
{
    return toQColor(getInstance().values[index]);
}

float ColorTable::getWidth(int index)
{
    return getInstance().widths[index];
}

bool ColorTable::getFlag(int index)
{
    return getInstance().getFlag(index);
}

QString ColorTable::getEntryName(int index)
{
    // An index out of range gives a null string instead of reading past the list.
    if (index < 0 || index >= numEntries)
        return QString();
    return entryDefinitions()[index].name;
}

// Uses the string table when there is one and otherwise falls back to the untranslated XML key.
// The text id follows the row order: "Playing" is row 2, so its id is firstNameId + 2.
QString ColorTable::getDisplayName(int index)
{
    if (index < 0 || index >= numEntries)
        return QString();
    if (const StringTable* table = StringTable::getInstance()) {
        QString text;
        table->getTextW(firstNameId + index, text);
        return text;
    }
    return getEntryName(index);
}

// Gives -1 for an unknown name. The match is case-sensitive, and headings are found too: "General"
// gives 0.
int ColorTable::findEntry(const QString& name)
{
    return entryLookup().value(name, -1);
}

// The result is fully opaque whatever the top byte holds: both 0xEE0C06 and 0xFFEE0C06 give red 6,
// green 12, blue 238.
QColor ColorTable::toQColor(uint32_t value)
{
    return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                  static_cast<int>((value >> 16) & 0xFFu), 255);
}

// --- FontAndColorSchema -------------------------------------------------------

FontAndColorSchema::FontAndColorSchema()
    : colorTable(false, true)
{
}

// The colours come from the standard table as it is now, which may be a scheme read earlier and
// not the built-in list. The three flags are left alone.
void FontAndColorSchema::setDefaults()
{
    colorTable.setDefaults(true);
    fontTable.setDefaults();
}

// A missing "Colors" child arrives in colorTable.read as a null element and leaves the standard
// colours in place.
void FontAndColorSchema::read(Element& element)
{
    colorTable.read(childElementOrNull(element, QStringLiteral("Colors")));
    fontTable.read(childElementOrNull(element, QStringLiteral("Fonts")));
    readFlag(element, QStringLiteral("isStandard"), isStandard);
    readFlag(element, QStringLiteral("readOnly"), readOnly);
    readFlag(element, QStringLiteral("isDefault"), isDefault);
    // Has to come after colorTable.read, which fills this scheme's gaps from the previous standard
    // table. From here on, tables that are read or reset to the standard start from this scheme,
    // so it should be read before the schemes that build on it.
    if (isStandard)
        ColorTable::getStandardInstance() = colorTable;
}

// Existing "Colors" and "Fonts" children are reused, and the colour table clears its old entries
// before writing. isStandard is not written, so an element without that attribute still lacks it
// afterwards.
void FontAndColorSchema::write(Element& element)
{
    colorTable.write(*element.getOrAddElement(QStringLiteral("Colors")));
    fontTable.write(*element.getOrAddElement(QStringLiteral("Fonts")));
    element.getOrAddAttribute(QStringLiteral("readOnly"))->setBoolValue(readOnly);
    element.getOrAddAttribute(QStringLiteral("isDefault"))->setBoolValue(isDefault);
}

QString FontAndColorSchema::getElementName() const
{
    return QStringLiteral("FontAndColorSchema");
}

bool FontAndColorSchema::isNotDefault() const
{
    return true;
}

// Copies the scheme into the process-wide tables, so later edits to the scheme show only after
// another call. The overrides may be null and affect colours only; the fonts are always the
// scheme's own.
void FontAndColorSchema::makeCurrent(const ColorTable::ColorTableInstance* overrides) const
{
    if (overrides)
        colorTable.applyWithOverrides(*overrides);
    else if (&ColorTable::getInstance() != &colorTable)
        ColorTable::getInstance() = colorTable;
    FontTable::FontTableInstance& fonts = FontTable::getInstance();
    // Skips the copy when this scheme's font table is already the shared one.
    if (&fonts != &fontTable)
        fonts = fontTable;
}

// --- Scheme manager -----------------------------------------------------------

FontAndColorSchemaManager& getFontAndColorSchemaManager()
{
    // Created on the first call and kept until the program ends, so all callers share one set of
    // schemes.
    static FontAndColorSchemaManager manager(QStringLiteral("FontAndColorTable"));
    return manager;
}


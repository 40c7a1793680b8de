/*
 * Keeps three kinds of interface state as XML: dock window placement, the expanded items and
 * scroll position of option trees, and the marker search with its recent terms. Each read empties
 * its container and refills it from the element passed in, while each write adds children without
 * removing those already there. Docks and trees live in maps keyed by the "name" attribute, so a
 * caller must look an entry up under the name it was stored with. The search part also packs its
 * filters into two bit masks, which small helpers translate to and from modes and marker kinds.
 */
#include "Options/AuxWindowLayout.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlElements.h"
#include <algorithm>
#include <limits>

using AdvXMLParser::Element;

namespace {

const QString nameName = QStringLiteral("name");

// The value of the element's "name" attribute; empty when it has none.
QString nameOf(const Element& element)
{
    QString name;
    LoadableFromXML::readString(element.findAttribute(nameName), name);
    return name;
}

// Clamps before narrowing, so a sum of 3000000000 becomes 2147483647 instead of wrapping to a
// negative edge.
int32_t limitToInt32(int64_t value)
{
    return static_cast<int32_t>(std::max<int64_t>(std::numeric_limits<int32_t>::min(),
                                                  std::min<int64_t>(std::numeric_limits<int32_t>::max(), value)));
}

} // namespace

// --- AuxWindowData -------------------------------------------------------------

void AuxWindowData::setRect(const QPoint& position, const QSize& size)
{
    // Summed in 64 bits: a position near the int limit must not overflow.
    left = position.x();
    top = position.y();
    right = limitToInt32(static_cast<int64_t>(position.x()) + size.width());
    bottom = limitToInt32(static_cast<int64_t>(position.y()) + size.height());
    // A negative width or height puts the far edge first: x 100 with width -30 gives right 70, and
    // the swap stores left 70 and right 100.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
}

// QRect's four-number constructor takes a width and a height, not edges, so left 10 and right 110
// give width 100. Reversed edges are not swapped here; they yield a negative size, which QRect
// treats as invalid.
QRect AuxWindowData::toRect() const
{
    // The edges come from a settings file and may be far apart or reversed.
    return QRect(left, top, limitToInt32(static_cast<int64_t>(right) - left),
                 limitToInt32(static_cast<int64_t>(bottom) - top));
}

namespace Options {

// --- AuxWindowLayout -----------------------------------------------------------

AuxWindowLayout::AuxWindowLayout() = default;
AuxWindowLayout::~AuxWindowLayout() = default;

void AuxWindowLayout::read(Element& element)
{
    // Clearing first drops docks the element does not name, and also ends every reference that
    // find or getOrAdd handed out to an entry.
    docks.clear();
    forEachChildElement(element, [this](Element& child) {
        // Children without a name all share the entry with the empty key.
        AuxWindowData& data = docks[nameOf(child)];
        const AdvXMLParser::XMLNode* rectNode = child.findChild(QStringLiteral("Rect"));
        // The null test must come before the cast. Without a "Rect" child the edges stay as the
        // entry holds them, 0 for a new dock.
        if (!AdvXMLParser::isNull(rectNode)) {
            const auto* rect = static_cast<const Element*>(rectNode);
            readInt(rect->findAttribute(QStringLiteral("l")), data.left);
            readInt(rect->findAttribute(QStringLiteral("t")), data.top);
            readInt(rect->findAttribute(QStringLiteral("r")), data.right);
            readInt(rect->findAttribute(QStringLiteral("b")), data.bottom);
        }
        readBoolValue(child.findAttribute(QStringLiteral("isTabified")), data.isTabified);
        readBoolValue(child.findAttribute(QStringLiteral("isFloating")), data.isFloating);
        readBoolValue(child.findAttribute(QStringLiteral("isVisible")), data.isVisible);
        readInt(child.findAttribute(QStringLiteral("dockArea")), data.dockArea);
        readFloat(child.findAttribute(QStringLiteral("relPosX")), data.relPosX);
        readFloat(child.findAttribute(QStringLiteral("relPosY")), data.relPosY);
        readFloat(child.findAttribute(QStringLiteral("relWidth")), data.relWidth);
        readFloat(child.findAttribute(QStringLiteral("relHeight")), data.relHeight);
        readInt(child.findAttribute(QStringLiteral("zIndex")), data.zIndex);
    });
}

void AuxWindowLayout::write(Element& element)
{
    for (const auto& entry : docks) {
        const AuxWindowData& data = entry.second;
        Element* child = element.addElement(QStringLiteral("AuxWindowData"));
        Element* rect = child->addElement(QStringLiteral("Rect"));
        rect->getOrAddAttribute(QStringLiteral("l"))->setIntValue(data.left);
        rect->getOrAddAttribute(QStringLiteral("t"))->setIntValue(data.top);
        rect->getOrAddAttribute(QStringLiteral("r"))->setIntValue(data.right);
        rect->getOrAddAttribute(QStringLiteral("b"))->setIntValue(data.bottom);
        // This attribute is the map key on reading; without it all docks would collapse into one
        // entry with an empty name.
        child->getOrAddAttribute(nameName)->setText(entry.first);
        child->getOrAddAttribute(QStringLiteral("isTabified"))->setBoolValue(data.isTabified);
        child->getOrAddAttribute(QStringLiteral("isFloating"))->setBoolValue(data.isFloating);
        child->getOrAddAttribute(QStringLiteral("isVisible"))->setBoolValue(data.isVisible);
        child->getOrAddAttribute(QStringLiteral("dockArea"))->setIntValue(data.dockArea);
        child->getOrAddAttribute(QStringLiteral("relPosX"))->setFloatValue(data.relPosX);
        child->getOrAddAttribute(QStringLiteral("relPosY"))->setFloatValue(data.relPosY);
        child->getOrAddAttribute(QStringLiteral("relWidth"))->setFloatValue(data.relWidth);
        child->getOrAddAttribute(QStringLiteral("relHeight"))->setFloatValue(data.relHeight);
        child->getOrAddAttribute(QStringLiteral("zIndex"))->setIntValue(data.zIndex);
    }
}

QString AuxWindowLayout::getElementName() const
{
    return QStringLiteral("AuxWindowLayout");
}

const AuxWindowData& AuxWindowLayout::find(const QString& name) const
{
    // One static instance serves every miss, so the returned reference outlives the call. An
    // unknown dock therefore looks hidden, with dockArea 2.
    static const AuxWindowData defaults;
    const auto it = docks.find(name);
    return it == docks.end() ? defaults : it->second;
}

AuxWindowData& AuxWindowLayout::getOrAdd(const QString& name)
{
    // The reference stays valid while other docks are added, since std::map does not move its
    // entries; read ends it by clearing the map.
    return docks[name];
}

// --- ExpansionState ------------------------------------------------------------

namespace {

int digitValue(ushort c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 lies above every base used here, so the parser's digit test stops at such a character.
    // Letters past f are stopped the same way, 'g' being 16.
    return 99;
}

// The number at the start of the text as the C library's strtol reads it
// with base 0: white space, a sign, then "0x" for hexadecimal, a leading 0
// for octal, else decimal, up to the first character that is no digit of
// the base; 0 without digits. The magnitude saturates instead of wrapping.
int64_t parseNumberBaseZero(const QString& text)
{
    const int n = text.size();
    int i = 0;
    while (i < n && (text.at(i) == QLatin1Char(' ') || (text.at(i).unicode() >= '\t' && text.at(i).unicode() <= '\r')))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == QLatin1Char('0')) {
        // The prefix counts only with a hexadecimal digit behind it: "0x1F" gives 31, while "0x"
        // or "0xg" is read as octal, stops at the x and gives 0.
        if (i + 2 < n && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))
            && digitValue(text.at(i + 2).unicode()) < 16) {
            base = 16;
            i += 2;
        } else {
            // The leading zero is left in place and read as a digit, so "0" gives 0, "010" gives 8
            // and "08" gives 0.
            base = 8;
        }
    }
    // Up to this limit even the largest step fits: the limit times 16 plus 15 is exactly the
    // int64_t maximum.
    const int64_t limit = std::numeric_limits<int64_t>::max() / 16;
    int64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = digitValue(text.at(i).unicode());
        if (digit >= base) break;
        // Beyond the limit further digits are consumed but ignored. The value stays far above
        // maxIndex, so Node::read refuses an overlong number, which could otherwise wrap to a
        // valid index.
        if (magnitude <= limit) magnitude = magnitude * base + digit;
    }
    return negative ? -magnitude : magnitude;
}

} // namespace

ExpansionState::Node::Node() = default;
ExpansionState::Node::~Node() = default;

void ExpansionState::Node::read(Element& element)
{
    states.clear();
    readInt(element.findAttribute(QStringLiteral("scrollPos")), scrollPos);
    const AdvXMLParser::XMLNode* nodesNode = element.findChild(QStringLiteral("Nodes"));
    if (AdvXMLParser::isNull(nodesNode)) return;
    for (const AdvXMLParser::Attribute* attribute : static_cast<const Element*>(nodesNode)->getAttributes()) {
        const QString& name = attribute->getName();
        // The first character is skipped whatever it is, so a name needs at least two: "n12"
        // addresses item 12.
        if (name.size() < 2) continue;
        const int64_t index = parseNumberBaseZero(name.mid(1));
        // A negative or absurdly large position names no item; an empty
        // value holds no state. Neither may change the list.
        if (index < 0 || index > maxIndex) continue;
        const QString value = attribute->getValue();
        if (value.isEmpty()) continue;
        // The range check above keeps this narrowing lossless.
        setState(static_cast<int32_t>(index), parseIntText(value));
    }
}

void ExpansionState::Node::write(Element& element)
{
    element.getOrAddAttribute(QStringLiteral("scrollPos"))->setIntValue(scrollPos);
    Element* nodes = element.addElement(QStringLiteral("Nodes"));
    // Counting down gives the first attribute the highest index, so reading them back in that
    // order sizes the list once. The test comes before the decrement, which lets the unsigned
    // counter reach 0: three states give n2, n1, n0, an empty list none. The indexes are decimals
    // without leading zeros, so the base-0 parser returns the same numbers.
    for (size_t i = states.size(); i-- > 0;)
        nodes->getOrAddAttribute(QStringLiteral("n") + QString::number(i))->setIntValue(states[i]);
}

void ExpansionState::Node::setState(int32_t index, int32_t value)
{
    if (index < 0 || index > maxIndex) return;
    const size_t position = static_cast<size_t>(index);
    // On an empty list, storing 0 at index 3 gives 1, 1, 1, 0. maxIndex limits the growth to 65536
    // entries.
    if (position >= states.size()) states.resize(position + 1, 1);
    states[position] = value;
}

int32_t ExpansionState::Node::getState(int32_t index) const
{
    // The -1 lets a caller tell an item with nothing remembered from one stored as 0.
    if (index < 0 || static_cast<size_t>(index) >= states.size()) return -1;
    return states[static_cast<size_t>(index)];
}

ExpansionState::ExpansionState() = default;
ExpansionState::~ExpansionState() = default;

void ExpansionState::read(Element& element)
{
    trees.clear();
    // Node::read empties the states first, so of two children with the same name the later one's
    // states win instead of merging.
    forEachChildElement(element, [this](Element& child) { trees[nameOf(child)].read(child); });
}

void ExpansionState::write(Element& element)
{
    for (auto& entry : trees) {
        Element* child = element.addElement(QStringLiteral("Node"));
        child->getOrAddAttribute(nameName)->setText(entry.first);
        entry.second.write(*child);
    }
}

QString ExpansionState::getElementName() const
{
    return QStringLiteral("ExpansionState2");
}

ExpansionState::Node& ExpansionState::getNode(const QString& name)
{
    // Asking for an unknown tree adds it, and write then emits a "Node" child for it even if it
    // has no states.
    return trees[name];
}

} // namespace Options

// --- SearchHistoryData ---------------------------------------------------------

SearchHistoryData::SearchHistoryData() = default;
SearchHistoryData::~SearchHistoryData() = default;

void SearchHistoryData::read(Element& element)
{
    readUnsigned(element.findAttribute(QStringLiteral("flags")), flags);
    readUnsigned(element.findAttribute(QStringLiteral("types")), types);
    terms.clear();
    forEachChildElement(element, [this](Element& child) {
        // Unlike the dock and tree readers, this one checks the element name and skips anything
        // but "Term". The count is not limited here; addTerm trims a longer list when it next
        // appends a new term.
        if (child.getName() != QLatin1String("Term")) return;
        SearchTerm term;
        readString(child.findAttribute(QStringLiteral("term")), term.term);
        readUnsigned(child.findAttribute(QStringLiteral("flags")), term.flags);
        terms.push_back(term);
    });
}

void SearchHistoryData::write(Element& element)
{
    element.getOrAddAttribute(QStringLiteral("flags"))->setUnsignedValue(flags);
    element.getOrAddAttribute(QStringLiteral("types"))->setUnsignedValue(types);
    for (const SearchTerm& term : terms) {
        Element* child = element.addElement(QStringLiteral("Term"));
        child->getOrAddAttribute(QStringLiteral("term"))->setText(term.term);
        child->getOrAddAttribute(QStringLiteral("flags"))->setUnsignedValue(term.flags);
    }
}

QString SearchHistoryData::getElementName() const
{
    return QStringLiteral("SearchTerms");
}

void SearchHistoryData::addTerm(const QString& text, uint32_t termFlags)
{
    // A term remembers what was searched, not which files were shown: flags 13 are stored as 1.
    termFlags &= ~static_cast<uint32_t>(ShowCurrentFileOnly | ShowOpenFiles);

    // Typing a word letter by letter runs a search per letter; they all
    // collapse into one entry.
    if (!terms.empty()) {
        SearchTerm& last = terms.back();
        // Comparing over the shorter length matches in both directions: "gu" becomes "guitar"
        // while typing, and "guitar" becomes "gui" while deleting. An empty text would match
        // anything and overwrite the last term, which is why callers must not pass one.
        const int common = std::min(text.size(), last.term.size());
        if (text.leftRef(common) == last.term.leftRef(common)) {
            last.term = text;
            last.flags = termFlags;
            return;
        }
    }

    const auto equal = [&text](const SearchTerm& term) { return term.term == text; };
    if (std::any_of(terms.begin(), terms.end(), equal)) {
        // All copies go, not just the first: the prefix replacement above does not look at older
        // entries, so the same text can be held more than once.
        terms.erase(std::remove_if(terms.begin(), terms.end(), equal), terms.end());
        terms.push_back(SearchTerm{text, termFlags});
        return;
    }

    // Leaves the newest 49 so that the append makes 50: a full list loses one entry, a loaded list
    // of 60 loses 11. The size test keeps the iterator arithmetic inside the vector.
    if (terms.size() >= static_cast<size_t>(maxTerms))
        terms.erase(terms.begin(), terms.end() - (maxTerms - 1));
    terms.push_back(SearchTerm{text, termFlags});
}

int SearchHistoryData::showFilesMode() const
{
    // With both bits set the current file wins, so the order of the tests matters.
    if (flags & ShowCurrentFileOnly) return 0;
    if (flags & ShowOpenFiles) return 1;
    return 2;
}

uint32_t SearchHistoryData::showFilesBits(int mode)
{
    switch (mode) {
    case 0: return ShowCurrentFileOnly;
    case 1: return ShowOpenFiles;
    // Any unknown mode counts as all files, the mode without a bit.
    default: return 0;
    }
}

void SearchHistoryData::setShowFilesMode(int mode)
{
    // Both bits are cleared first; switching from mode 0 to 1 would otherwise leave 12, which
    // showFilesMode still reports as 0.
    flags &= ~static_cast<uint32_t>(ShowCurrentFileOnly | ShowOpenFiles);
    flags |= showFilesBits(mode);
}

int SearchHistoryData::searchScope(uint32_t searchFlags, const QString& text)
{
    if (text.isEmpty()) return 0;
    const bool descriptions = (searchFlags & SearchDescriptions) != 0;
    const bool paths = (searchFlags & SearchFilePaths) != 0;
    // The combined case must come first, since either single test would also match it.
    if (descriptions && paths) return 3;
    if (descriptions) return 1;
    if (paths) return 2;
    return 0;
}

bool SearchHistoryData::hasVisibleMarkerTypes() const
{
    return (types & AllMarkerTypes) != 0;
}

bool SearchHistoryData::isMarkerTypeVisible(int kind) const
{
    const uint32_t bit = markerTypeBit(kind);
    // A kind without a bit cannot be hidden: kind 3 is visible even when types is 0.
    return bit == 0 || (types & bit) != 0;
}

uint32_t SearchHistoryData::markerTypeBit(int kind)
{
    // The bits do not follow the kind numbers (kind 1 is 4, kind 5 is 2), so a shift could not
    // compute them.
    switch (kind) {
    case 0: return Kind0Markers;
    case 1: return Takes;
    case 5: return PointMarkers;
    default: return 0;
    }
}

void SearchHistoryData::setMarkerTypeBits(uint32_t mask, bool on)
{
    // Bits outside the mask are kept, and a mask of 0, as markerTypeBit gives for other kinds,
    // changes nothing.
    if (on)
        types |= mask;
    else
        types &= ~mask;
}

void SearchHistoryData::toggleAllMarkerTypes()
{
    // A mixed state counts as on: types 2 goes to 0, and the next call gives 7.
    if (types & AllMarkerTypes)
        types &= ~static_cast<uint32_t>(AllMarkerTypes);
    else
        types |= AllMarkerTypes;
}

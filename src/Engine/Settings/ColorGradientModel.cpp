#include "Settings/ColorGradientModel.h"
#include "Util/Rounding.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlElements.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

using AdvXMLParser::Element;
using AdvXMLParser::XMLNode;

namespace {

int32_t redOf(int32_t color) { return color & 0xFF; }
int32_t greenOf(int32_t color) { return (color >> 8) & 0xFF; }
int32_t blueOf(int32_t color) { return (color >> 16) & 0xFF; }

// c0 + dc * t, rounded half up by adding 0.5 and truncating, kept to one byte
// the way an 8-bit store would keep it (so -1 becomes 255). Positions far
// outside a segment therefore wrap instead of saturating; a value that is
// not a number gives 0.
int32_t interpolateChannel(int32_t c0, int32_t dc, double t)
{
    const double raised = c0 + dc * t + 0.5;
    // Inside its segment a channel is a byte already; the wrap below is
    // for positions beyond it (and costs more than the rest together).
    if (raised >= 0.0 && raised < 256.0)
        return static_cast<int32_t>(raised);
    const double value = std::trunc(raised);
    if (!std::isfinite(value))
        return 0;
    double wrapped = std::fmod(value, 256.0);
    if (wrapped < 0.0)
        wrapped += 256.0;
    return static_cast<int32_t>(wrapped);
}

} // namespace

// ColorSegment::colorAt with the segment's numbers taken out once, for runs
// of positions on one segment.
class SegmentColors
{
public:
    explicit SegmentColors(const ColorSegment& segment)
        : x0(segment.x0), invWidth(segment.invWidth),
          upper(segment.r1 | (segment.g1 << 8) | (segment.b1 << 16)),
          start{double(segment.r0), double(segment.g0), double(segment.b0)},
          change{double(segment.dr), double(segment.dg), double(segment.db)}
    {
    }

    int32_t at(double x) const
    {
        if (invWidth == 0.0)
            return upper;
        const double t = (x - x0) * invWidth;
        return channel(0, t) | (channel(1, t) << 8) | (channel(2, t) << 16);
    }

private:
    // interpolateChannel on the numbers taken out.
    int32_t channel(int i, double t) const
    {
        const double raised = start[i] + change[i] * t + 0.5;
        if (raised >= 0.0 && raised < 256.0)
            return static_cast<int32_t>(raised);
        return interpolateChannel(static_cast<int32_t>(start[i]), static_cast<int32_t>(change[i]), t);
    }

    double x0;
    double invWidth;
    int32_t upper;
    double start[3];
    double change[3];
};

namespace {

const QString slidersName = QStringLiteral("Sliders");
const QString sliderName = QStringLiteral("Slider");
const QString posName = QStringLiteral("pos");
const QString colorName = QStringLiteral("color");
const QString readOnlyName = QStringLiteral("readOnly");
const QString isDefaultName = QStringLiteral("isDefault");
const QString interpolateName = QStringLiteral("interpolateColors");
const QString linkedColorsName = QStringLiteral("LinkedColors");

// The process-wide slider id counter.
uint32_t sliderIdCounter = 0;

} // namespace

// ---------------------------------------------------------------- ColorSegment

ColorSegment::ColorSegment(double x0, double x1, int32_t color0, int32_t color1)
    : x0(x0), x1(x1)
{
    // Sliders at one position would make the width 0 and every colour of the
    // segment undefined; such a segment stands for its upper colour instead.
    const double width = x1 - x0;
    if (width > 0.0) {
        const double inverse = 1.0 / width;
        invWidth = std::isfinite(inverse) ? inverse : 0.0;
    }
    r0 = redOf(color0);
    r1 = redOf(color1);
    dr = r1 - r0;
    g0 = greenOf(color0);
    g1 = greenOf(color1);
    dg = g1 - g0;
    b0 = blueOf(color0);
    b1 = blueOf(color1);
    db = b1 - b0;
}

int32_t ColorSegment::colorAt(double x) const
{
    return SegmentColors(*this).at(x);
}

// ---------------------------------------------------------- ColorGradientModel

ColorGradientModel::ColorGradientModel(bool loadDefaultGradient)
    : linkedColors(true, false)
{
    if (loadDefaultGradient)
        loadDefault();
}

ColorGradientModel::ColorGradientModel(const ColorGradientModel& other)
    : LoadableFromXML(other),
      sliders(other.sliders),
      readOnly(other.readOnly),
      isDefault(other.isDefault),
      interpolateColors(other.interpolateColors),
      linkedColors(other.linkedColors),
      segments(other.segments)
{
}

ColorGradientModel& ColorGradientModel::operator=(const ColorGradientModel& other)
{
    if (this == &other)
        return *this;
    LoadableFromXML::operator=(other);
    sliders = other.sliders;
    segments = other.segments;
    readOnly = other.readOnly;
    isDefault = other.isDefault;
    interpolateColors = other.interpolateColors;
    linkedColors = other.linkedColors;
    // The selection points into the other gradient's list; the drag state
    // belongs to whoever edits this one.
    selected = nullptr;
    return *this;
}

ColorGradientModel::~ColorGradientModel() = default;

const QString& ColorGradientModel::defaultGradientText()
{
    static const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ColorGradient readOnly=\"true\" isDefault=\"true\">\n"
        "  <Sliders>\n"
        "    <Slider pos=\"0.0\" color=\"0\"/>\n"
        "    <Slider pos=\"0.03125\" color=\"0\"/>\n"
        "    <Slider pos=\"0.0625\" color=\"16711680\"/>\n"
        "    <Slider pos=\"0.125\" color=\"65280\"/>\n"
        "    <Slider pos=\"0.25\" color=\"65535\"/>\n"
        "    <Slider pos=\"0.5\" color=\"33023\"/>\n"
        "    <Slider pos=\"1.0\" color=\"255\"/>\n"
        "  </Sliders>\n"
        "</ColorGradient>\n");
    return text;
}

int32_t ColorGradientModel::nextSliderId()
{
    // Counted unsigned so that a (theoretical) wrap is defined.
    return static_cast<int32_t>(++sliderIdCounter);
}

ColorGradientModel::Slider ColorGradientModel::makeSlider(double pos, int32_t color)
{
    Slider slider;
    slider.id = nextSliderId();
    slider.pos = pos;
    slider.color = color;
    return slider;
}

void ColorGradientModel::loadDefault()
{
    // Reading the built-in text is not reading a settings file: the release
    // version of the text being read (if any) must stay as it is.
    const int releaseVersion = LoadableFromXML::currentReleaseVersion;
    tryLoadFromText(defaultGradientText());
    LoadableFromXML::currentReleaseVersion = releaseVersion;
}

void ColorGradientModel::reset()
{
    sliders.clear();
    segments.clear();
    selected = nullptr;
    clearDragState();
    interpolateColors = true;
}

void ColorGradientModel::sortSliders()
{
    // std::list::sort is stable and moves no element, so sliders at one
    // position keep their order and the selection stays valid.
    sliders.sort([](const Slider& a, const Slider& b) { return a.pos < b.pos; });
}

void ColorGradientModel::fillLookupTable(ColorLookupTable& table, uint32_t floorColor, float alphaRampFraction)
{
    segments.clear();
    sortSliders();

    // A table whose floor is larger than the table itself keeps its floor
    // to the table rather than writing past it.
    const int32_t size = std::max<int32_t>(table.size, 0);
    const int32_t floorCount = std::clamp<int32_t>(table.floorCount, 0, size);
    const int32_t count = size - floorCount;
    table.entries.resize(static_cast<size_t>(size));

    const int32_t floorRed = static_cast<int32_t>(floorColor & 0xFFu);
    const int32_t floorGreen = static_cast<int32_t>((floorColor >> 8) & 0xFFu);
    const int32_t floorBlue = static_cast<int32_t>((floorColor >> 16) & 0xFFu);
    auto setEntry = [&table](int32_t index, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
        ColorLookupTable::Entry& entry = table.entries[static_cast<size_t>(index)];
        entry.red = static_cast<uint8_t>(red);
        entry.green = static_cast<uint8_t>(green);
        entry.blue = static_cast<uint8_t>(blue);
        entry.alpha = static_cast<uint8_t>(alpha);
    };

    if (interpolateColors) {
        if (sliders.size() >= 2) {
            segments.reserve(sliders.size() - 1);
            auto lower = sliders.begin();
            for (auto upper = std::next(lower); upper != sliders.end(); ++lower, ++upper)
                segments.emplace_back(lower->pos, upper->pos, lower->color, upper->color);
        }
        // The entries' positions rise with i, so over segments in position
        // order one walk finds each entry's segment where colorAt would
        // search from the first. Positions that are not numbers leave the
        // segments out of order; then every entry asks colorAt.
        const size_t segmentCount = segments.size();
        const bool ordered = std::adjacent_find(segments.begin(), segments.end(),
                                                [](const ColorSegment& a, const ColorSegment& b) {
                                                    return !(b.x0 >= a.x0);
                                                }) == segments.end();
        size_t k = 0;
        SegmentColors current = segmentCount > 0 ? SegmentColors(segments[0]) : SegmentColors(ColorSegment());
        for (int32_t i = 0; i < count; ++i) {
            const double pos = static_cast<double>(i) / count;
            int32_t color = 0;
            if (!ordered) {
                color = colorAt(pos);
            } else {
                // colorAt's segment: the first whose successor does not
                // start below pos, when it starts at or below pos itself.
                if (k + 1 < segmentCount && segments[k + 1].x0 < pos) {
                    while (k + 1 < segmentCount && segments[k + 1].x0 < pos)
                        ++k;
                    current = SegmentColors(segments[k]);
                }
                if (k < segmentCount && segments[k].x0 <= pos)
                    color = current.at(pos);
            }
            setEntry(floorCount + i, redOf(color), greenOf(color), blueOf(color), 255);
        }
        // The floor blends from the floor colour towards the first slider's
        // colour while it fades in.
        const int32_t first = sliders.empty() ? 0 : sliders.front().color;
        auto blend = [](int32_t from, int32_t to, double f) {
            return static_cast<int32_t>(from + f * (to - from) + 0.5);
        };
        for (int32_t i = 0; i < floorCount; ++i) {
            const double f = static_cast<double>(i) / floorCount;
            setEntry(i, blend(floorRed, redOf(first), f), blend(floorGreen, greenOf(first), f),
                     blend(floorBlue, blueOf(first), f), static_cast<int32_t>(roundHalfUp(f * 255.0)));
        }
    } else {
        for (int32_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / count;
            int32_t color = sliders.empty() ? 0 : sliders.back().color;
            const Slider* previous = nullptr;
            for (const Slider& slider : sliders) {
                if (slider.pos >= t) {
                    color = previous ? previous->color : slider.color;
                    break;
                }
                previous = &slider;
            }
            setEntry(floorCount + i, redOf(color), greenOf(color), blueOf(color), 255);
        }
        for (int32_t i = 0; i < floorCount; ++i)
            setEntry(i, floorRed, floorGreen, floorBlue, 255);
    }

    // The ramp is computed in single precision, as the painters expect: it
    // decides the count at exact halves (100 x 0.015f is 1.5 in float).
    const float rampProduct = static_cast<float>(size) * alphaRampFraction;
    int32_t rampCount = 0;
    if (rampProduct > 0.0f)
        rampCount = rampProduct >= static_cast<float>(size)
                        ? size
                        : static_cast<int32_t>(std::min<long>(roundHalfUp(rampProduct), size));
    for (int32_t i = 0; i < rampCount; ++i) {
        const float quotient = static_cast<float>(i) / static_cast<float>(rampCount);
        const float alpha = quotient * 255.0f;
        table.entries[static_cast<size_t>(i)].alpha = static_cast<uint8_t>(roundHalfUp(alpha));
    }
}

int32_t ColorGradientModel::colorAt(double pos) const
{
    const size_t count = segments.size();
    for (size_t k = 0; k < count; ++k) {
        const ColorSegment& segment = segments[k];
        if (segment.x0 <= pos && (k + 1 == count || segments[k + 1].x0 >= pos))
            return segment.colorAt(pos);
    }
    return 0;
}

ColorGradientModel::Slider* ColorGradientModel::findSliderAt(const QPoint& point)
{
    Slider* best = nullptr;
    int64_t bestDistance = 1000;
    for (Slider& slider : sliders) {
        if (point.x() < slider.left || point.x() > slider.right || point.y() < slider.top
            || point.y() > slider.bottom)
            continue;
        const int64_t distance = std::llabs(static_cast<int64_t>(slider.centerY) - point.y());
        if (distance < bestDistance) {
            best = &slider;
            bestDistance = distance;
        }
    }
    return best;
}

ColorGradientModel::Slider* ColorGradientModel::addSliderAt(double pos, const QPoint& point)
{
    if (Slider* existing = findSliderAt(point))
        return existing;
    sliders.push_back(makeSlider(pos, colorAt(pos)));
    selected = &sliders.back();
    return selected;
}

void ColorGradientModel::deleteSelected()
{
    if (!selected || selected->pos == 0.0 || selected->pos == 1.0)
        return;
    for (auto it = sliders.begin(); it != sliders.end(); ++it) {
        if (&*it != selected)
            continue;
        auto next = sliders.erase(it);
        selected = next == sliders.end() ? nullptr : &*next;
        return;
    }
    // The selection is not one of ours: forget it.
    selected = nullptr;
}

void ColorGradientModel::moveSelected(double x)
{
    if (!selected || std::isnan(x))
        return;
    Slider& dragged = *selected;

    if (dragged.pos == 0.0 || dragged.pos == 1.0) {
        // End sliders never move; dragging one splits off a new slider.
        if (x <= 0.0 || x >= 1.0)
            return;
        Slider split = makeSlider(x, dragged.color);
        if (endColorSaved) {
            dragged.color = savedEndColor;
            endColorSaved = false;
        }
        sliders.push_back(split);
        selected = &sliders.back();
        return;
    }

    if (x > 0.0 && x < 1.0) {
        dragged.pos = x;
        return;
    }

    // Pushed onto an end: the slider merges into the end slider on that side,
    // which remembers its own colour for the rest of the drag. That is the
    // slider at exactly 0.0 (the first there) or 1.0 (the last there): a
    // slider added beyond an end (above 1.0, say) comes after the end
    // slider in position order and still merges into it. Without a slider
    // at the end, the outermost slider on that side is taken.
    sortSliders();
    const double endPos = x <= 0.0 ? 0.0 : 1.0;
    auto atEnd = [endPos](const Slider& slider) { return slider.pos == endPos; };
    Slider* endSlider = nullptr;
    if (x <= 0.0) {
        auto found = std::find_if(sliders.begin(), sliders.end(), atEnd);
        if (found != sliders.end())
            endSlider = &*found;
    } else {
        auto found = std::find_if(sliders.rbegin(), sliders.rend(), atEnd);
        if (found != sliders.rend())
            endSlider = &*found;
    }
    if (!endSlider)
        endSlider = x <= 0.0 ? &sliders.front() : &sliders.back();
    Slider& end = *endSlider;
    if (&end == &dragged)
        return; // no other slider on that side to merge into
    if (!endColorSaved) {
        savedEndColor = end.color;
        endColorSaved = true;
    }
    end.color = dragged.color;
    for (auto it = sliders.begin(); it != sliders.end(); ++it) {
        if (&*it == &dragged) {
            sliders.erase(it);
            break;
        }
    }
    selected = &end;
}

void ColorGradientModel::clearDragState()
{
    endColorSaved = false;
    savedEndColor = 0;
}

void ColorGradientModel::reverseColors()
{
    std::vector<int32_t> colors;
    colors.reserve(sliders.size());
    for (const Slider& slider : sliders)
        colors.push_back(slider.color);
    auto color = colors.rbegin();
    for (Slider& slider : sliders)
        slider.color = *color++;
}

void ColorGradientModel::spaceEvenly()
{
    const size_t n = sliders.size();
    if (n < 2)
        return;
    sortSliders();
    size_t rank = 0;
    for (Slider& slider : sliders) {
        if (slider.pos != 0.0 && slider.pos != 1.0)
            slider.pos = static_cast<double>(rank) / static_cast<double>(n - 1);
        ++rank;
    }
}

void ColorGradientModel::read(Element& element)
{
    if (AdvXMLParser::isNull(&element))
        return;
    reset();

    Element& slidersElement = childElementOrNull(element, slidersName);
    for (XMLNode* node : slidersElement.getChildren()) {
        if (!node->isType(AdvXMLParser::ElementNode) || node->getName() != sliderName)
            continue;
        const Element* sliderElement = static_cast<const Element*>(node);
        double pos = 0.0;
        readDouble(sliderElement->findAttribute(posName), pos);
        // Positions outside 0 to 1 (or not numbers) would put sliders beyond
        // the ends; they are kept to the range.
        if (!(pos >= 0.0))
            pos = 0.0;
        else if (pos > 1.0)
            pos = 1.0;
        // A slider without a colour is black.
        int32_t color = 0;
        readInt(sliderElement->findAttribute(colorName), color);
        sliders.push_back(makeSlider(pos, color));
    }

    readBoolValue(element.findAttribute(readOnlyName), readOnly);
    readBoolValue(element.findAttribute(isDefaultName), isDefault);
    readBoolValue(element.findAttribute(interpolateName), interpolateColors);

    sortSliders();
    if (sliders.empty() || sliders.front().pos != 0.0)
        sliders.push_front(makeSlider(0.0, 0));
    if (sliders.back().pos != 1.0)
        sliders.push_back(makeSlider(1.0, 0xFFFFFF));

    linkedColors.read(childElementOrNull(element, linkedColorsName));
}

void ColorGradientModel::write(Element& element)
{
    if (!sliders.empty()) {
        Element* slidersElement = element.addElement(slidersName);
        for (const Slider& slider : sliders) {
            Element* sliderElement = slidersElement->addElement(sliderName);
            sliderElement->getOrAddAttribute(posName)->setDoubleValue(slider.pos);
            sliderElement->getOrAddAttribute(colorName)->setIntValue(slider.color);
        }
    }
    element.getOrAddAttribute(readOnlyName)->setBoolValue(readOnly);
    element.getOrAddAttribute(isDefaultName)->setBoolValue(isDefault);
    element.getOrAddAttribute(interpolateName)->setBoolValue(interpolateColors);
    linkedColors.write(*element.getOrAddElement(linkedColorsName));
}

QString ColorGradientModel::getElementName() const
{
    return QStringLiteral("ColorGradient");
}

bool ColorGradientModel::isNotDefault() const
{
    return !isDefault;
}

template class SchemaManager<ColorGradientModel, IsNotCategorized, TranslateNames>;

ColorGradientManager& getColorGradientSchemaManager()
{
    static ColorGradientManager manager(QStringLiteral("ColorGradientTable"));
    return manager;
}

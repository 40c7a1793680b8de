/*
 * Carries values between XML elements and live application state. The zoom section turns a stored
 * span in seconds into a frame range for the active session, the slider sections call the current
 * slider set with different part flags, and the dock section passes its data through a temporary
 * layout object. The scheme sections first let the base template's readScheme bring the manager
 * and the private copy up to date, and then apply the result to the live tables or gradient. Null
 * engine and options pointers are accepted: the work is skipped or a fallback is used.
 */
#include "Engine/ProfileProxies.h"
#include "Engine/AppEngine.h"
#include "Ui/MainApp.h"
#include "Options/AuxWindowLayout.h"
#include "Analysis/WaveViewModelInput.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Analysis/FreqViewModelInput.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/FontTable.h"
#include "Text/Format.h"
#include "Tones/SliderData.h"
#include "Util/Rounding.h"
#include "Xml/XmlElements.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

using AdvXMLParser::Element;
using AdvXMLParser::XMLNode;

namespace {

const XMLNode* attributeValue(const Element& element, const char* name)
{
    return LoadableFromXML::valueNode(element.findAttribute(QLatin1String(name)));
}

} // namespace

namespace ProfileProxies {

// ---------------------------------------------------------------- TimeZoom

TimeZoom::TimeZoom(AppEngine* engine) : engine(engine) {}
TimeZoom::~TimeZoom() = default;

QString TimeZoom::getElementName() const
{
    return QStringLiteral("TimeZoom");
}

// Visible end minus visible start of the active session's frequency view. A missing engine,
// session or view model gives 1.0, so the description and the written attribute have a number to
// show.
double TimeZoom::visibleSpan() const
{
    if (engine && engine->hasActiveFileSession()) {
        const FileSession* session = engine->getActiveFileSession();
        const FreqViewModelInput* input = session ? session->getFreqViewModelInput() : nullptr;
        if (input) return input->getVisibleEndTime() - input->getVisibleStartTime();
    }
    return 1.0;
}

QString TimeZoom::getValueDescription() const
{
    // One decimal is kept: a span of 12.34 seconds reads "12.3s".
    return formatW(QStringLiteral("%.1fs"), visibleSpan());
}

void TimeZoom::read(Element& element)
{
    LocaleGuard guard;
    // Starts as a span that applyTimeSpan refuses: while it stays 0, the zoom is left alone and
    // just the views are updated.
    double span = 0.0;
    readDouble(attributeValue(element, "desiredTimeRange"), span);
    applyTimeSpan(span);
}

void TimeZoom::write(Element& element)
{
    LocaleGuard guard;
    element.getOrAddAttribute(QStringLiteral("desiredTimeRange"))->setDoubleValue(visibleSpan());
}

// Converts the span to frames, lets the model choose a width and hop for it, and centres that
// width on the wave cursor. With 0.01 s per frame, 10 s asks for 1000 frames; if the chosen width
// is 1000 and the cursor is at frame 5000, the range is 4500 to 5500.
void TimeZoom::applyTimeSpan(double seconds)
{
    if (engine == nullptr) return;
    if (std::isfinite(seconds) && seconds > 0.0 && engine->hasActiveFileSession()) {
        FileSession* session = engine->getActiveFileSession();
        FreqViewModelInput* freqInput = session ? session->getFreqViewModelInput() : nullptr;
        const double secondsPerFrame = freqInput ? freqInput->getSecondsPerFrame() : 0.0;
        // A model without a frame duration (no sound yet) cannot be zoomed.
        if (freqInput && std::isfinite(secondsPerFrame) && secondsPerFrame > 0.0) {
            // The limit is compared as a double before the cast, because converting a double
            // beyond the 32-bit range to int32_t is undefined. A tiny frame duration with a long
            // span can get there.
            constexpr double maxFrames = std::numeric_limits<int32_t>::max();
            const double wanted = seconds / secondsPerFrame;
            const int32_t frames = wanted >= maxFrames ? std::numeric_limits<int32_t>::max()
                                                       : static_cast<int32_t>(roundHalfUp(wanted));
            int32_t width = 0;
            int32_t hop = 0;
            freqInput->chooseHopForSpan(frames, width, hop);
            const WaveViewModelInput* waveInput = session->getWaveViewModelInput();
            // Without a wave model the range is centred on frame 0, so its first half has negative
            // frame numbers.
            const int64_t centre = waveInput ? waveInput->getCursorFrame() : 0;
            // Held in 64 bits so that centre plus or minus half cannot wrap before clampFrame sees
            // it. An odd width loses a frame: 1001 gives 500 on each side.
            const int64_t half = width / 2;
            // Frame numbers are 32-bit: a range around a cursor near the end
            // of that span stops at its limits.
            const auto clampFrame = [](int64_t frame) {
                return static_cast<int32_t>(std::clamp<int64_t>(frame, std::numeric_limits<int32_t>::min(),
                                                                std::numeric_limits<int32_t>::max()));
            };
            freqInput->zoomToFrameRange(FrameRange(clampFrame(centre - half), clampFrame(centre + half)));
        }
    }
    engine->updateViewsIfIdle();
}

// ---------------------------------------------------------------- InnerWindowLayout

InnerWindowLayout::InnerWindowLayout(Options::QuillonOptions* options) : options(options) {}
InnerWindowLayout::~InnerWindowLayout() = default;

QString InnerWindowLayout::getElementName() const
{
    return QStringLiteral("InnerWindowLayout");
}

void InnerWindowLayout::read(Element& element)
{
    if (options == nullptr) return;
    LocaleGuard guard;
    // A missing Layout child is still handed on, as the parser's null element, so the layout's own
    // read decides what absence means.
    if (Element* layout = findChildElement(element, QStringLiteral("Layout")))
        options->windowLayout.read(*layout);
    else
        options->windowLayout.read(AdvXMLParser::nullElement);

    // The mode in use is the default, so an absent or out-of-range value keeps it. The unsigned
    // comparison covers both ends at once: 0 to 3 pass, 4 fails, and -1 becomes 4294967295 and
    // fails too. The setter runs in either case.
    int32_t mode = static_cast<int32_t>(options->analyzerDisplayMode);
    if (const XMLNode* value = attributeValue(element, "analyzerDisplayMode")) {
        const int32_t stored = parseIntText(value->getValue());
        if (static_cast<uint32_t>(stored) <= 3u) mode = stored;
    }
    options->setAnalyzerDisplayMode(mode);

    // Passes the search history's own field by reference, so the value read lands there directly.
    readUnsigned(attributeValue(element, "visibleMarkerTypes"), options->getSearchHistory().types);
    options->readCursorFlags(element);
}

void InnerWindowLayout::write(Element& element)
{
    if (options == nullptr) return;
    LocaleGuard guard;
    options->windowLayout.write(*element.getOrAddElement(QStringLiteral("Layout")));
    element.getOrAddAttribute(QStringLiteral("analyzerDisplayMode"))
        ->setIntValue(static_cast<int32_t>(options->analyzerDisplayMode));
    element.getOrAddAttribute(QStringLiteral("visibleMarkerTypes"))->setUnsignedValue(options->getSearchHistory().types);
    options->writeCursorFlags(element);
}

// ---------------------------------------------------------------- Slider sections

RulerLayout::RulerLayout(AppEngine* engine) : engine(engine) {}
RulerLayout::~RulerLayout() = default;

QString RulerLayout::getElementName() const
{
    return QStringLiteral("RulerLayout");
}

void RulerLayout::read(Element& element)
{
    if (engine == nullptr) return;
    LocaleGuard guard;
    // The third flag picks the part this section stands for. The flags must stay equal to those in
    // write, or the section would store one part and load another.
    engine->getCurrentSliderData().loadParts(element, false, false, true);
}

void RulerLayout::write(Element& element)
{
    if (engine == nullptr) return;
    LocaleGuard guard;
    engine->getCurrentSliderData().writeParts(element, false, false, true);
}

SliderLayout::SliderLayout(AppEngine* engine) : engine(engine) {}
SliderLayout::~SliderLayout() = default;

QString SliderLayout::getElementName() const
{
    return QStringLiteral("SliderLayout");
}

void SliderLayout::read(Element& element)
{
    if (engine == nullptr) return;
    LocaleGuard guard;
    // Same calls as RulerLayout with the second flag set instead of the third, which keeps the two
    // sections' contents apart.
    engine->getCurrentSliderData().loadParts(element, false, true, false);
}

void SliderLayout::write(Element& element)
{
    if (engine == nullptr) return;
    LocaleGuard guard;
    engine->getCurrentSliderData().writeParts(element, false, true, false);
}

SliderSettings::SliderSettings(AppEngine* engine) : engine(engine) {}
SliderSettings::~SliderSettings() = default;

QString SliderSettings::getElementName() const
{
    return QStringLiteral("SliderSettings");
}

void SliderSettings::read(Element& element)
{
    if (engine == nullptr) return;
    LocaleGuard guard;
    SliderData& sliders = engine->getCurrentSliderData();
    // Filled in by loadLabelOptions; setTemporal receives false if loading leaves it untouched.
    bool temporal = false;
    sliders.loadLabelOptions(element, true, temporal);
    sliders.setTemporal(temporal);
}

void SliderSettings::write(Element& element)
{
    if (engine == nullptr) return;
    LocaleGuard guard;
    engine->getCurrentSliderData().writeLabelOptions(element, true);
}

// ---------------------------------------------------------------- AuxWindowLayoutProxy

AuxWindowLayoutProxy::AuxWindowLayoutProxy(AppEngine* engine) : engine(engine) {}
AuxWindowLayoutProxy::~AuxWindowLayoutProxy() = default;

QString AuxWindowLayoutProxy::getElementName() const
{
    return QStringLiteral("AuxWindowLayout");
}

void AuxWindowLayoutProxy::read(Element& element)
{
    LocaleGuard guard;
    Options::AuxWindowLayout layout;
    // The child carries the same name as the section that holds it. Without it the
    // default-constructed layout is what gets restored.
    if (Element* docks = findChildElement(element, QStringLiteral("AuxWindowLayout"))) layout.read(*docks);
    MainApp* app = engine ? engine->getMainApp() : nullptr;
    if (app) app->restoreDockLayout(layout);
}

void AuxWindowLayoutProxy::write(Element& element)
{
    // Checked before the element is touched, so that without an application the docks already
    // stored there are not deleted.
    MainApp* app = engine ? engine->getMainApp() : nullptr;
    if (app == nullptr) return;
    LocaleGuard guard;
    Options::AuxWindowLayout layout;
    app->saveDockLayout(layout);
    Element* docks = element.getOrAddElement(QStringLiteral("AuxWindowLayout"));
    // The section is replaced: docks of an earlier write do not linger.
    docks->deleteChildren();
    layout.write(*docks);
}

// ---------------------------------------------------------------- Scheme sections

FontAndColorSchemeProxy::FontAndColorSchemeProxy(FontAndColorSchemaManager* manager, Options::QuillonOptions* options)
    : SchemaManagerProxy(manager), options(options)
{
}

FontAndColorSchemeProxy::~FontAndColorSchemeProxy() = default;

void FontAndColorSchemeProxy::read(Element& element)
{
    LocaleGuard guard;
    readScheme(element);
    // Applies the private copy that readScheme has just refreshed, so the two calls cannot be
    // swapped. Without options no linked colours are laid over the scheme's own.
    scheme.makeCurrent(options ? &options->getColorGradient().linkedColors : nullptr);
}

ToolbarSchemeProxy::ToolbarSchemeProxy(ToolbarSchemaManager* manager) : SchemaManagerProxy(manager) {}
ToolbarSchemeProxy::~ToolbarSchemeProxy() = default;

void ToolbarSchemeProxy::read(Element& element)
{
    LocaleGuard guard;
    readScheme(element);
    ToolbarTable::ToolbarTableInstance& table = ToolbarTable::getInstance();
    // Takes over the rows and leaves the table's other state as it is; the address test avoids
    // assigning the rows to themselves.
    if (&table != &scheme.table) table.rows = scheme.table.rows;
}

ColorGradientSchemeProxy::ColorGradientSchemeProxy(ColorGradientManager* manager, ColorGradientModel* target)
    : SchemaManagerProxy(manager), target(target)
{
}

ColorGradientSchemeProxy::~ColorGradientSchemeProxy() = default;

void ColorGradientSchemeProxy::read(Element& element)
{
    LocaleGuard guard;
    readScheme(element);
    // A manager without a current preset has nothing to give: the gradient
    // in use stays.
    if (target && manager->currentSchema) *target = *manager->currentSchema;
}

void ColorGradientSchemeProxy::write(Element& element)
{
    LocaleGuard guard;
    // Without a current preset the gradient in use is the one written.
    if (!manager->currentSchema && target) scheme = *target;
    // The base writes the manager's current scheme, or the private copy if there is none, so the
    // copy has to be filled before this call. A scheme that counts as built in gets its name
    // stored but no child.
    SchemaManagerProxy::write(element);
}

} // namespace ProfileProxies

/*
 * Holds the settings of the spectrum and pitch analysis, keeps a number of them within limits, and
 * brings them to and from XML. The rates and level ranges pass through the same limits in their
 * setters and in the reader, so a value from a file and one set by code obey the same rules.
 * Reading starts from the defaults unless overlay mode is on, in which case values missing from
 * the element stay as they were. The two transform sizes are tied together by the order in which
 * they are set, and the window size is worked out from them and the update rate on demand. A
 * nested options record travels along in its own child element.
 */
#include "Options/AnalyzerData.h"
#include "Util/Rounding.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlElements.h"
#include <algorithm>
#include <cmath>

using AdvXMLParser::Element;
using AdvXMLParser::XMLNode;

namespace Options {

namespace {

// Above 0 on purpose: getEffectiveWindowSize divides by the update rate.
constexpr double minUpdatesPerSecond = 0.01;
constexpr double maxUpdatesPerSecond = 1000.0;
constexpr double minColorMapTop = -50.0;
constexpr double maxColorMapTop = 0.0;
constexpr double minLevelRange = 5.0;
constexpr double maxLevelRange = 200.0;

// value limited to lowest..highest; a NaN (from a "nan" text or a broken
// caller) has no place in the range and keeps the fallback instead.
double clampOr(double value, double lowest, double highest, double fallback)
{
    // std::clamp would hand a NaN straight back, since both of its comparisons are false, so it
    // has to be caught before.
    if (std::isnan(value)) return fallback;
    return std::clamp(value, lowest, highest);
}

// Reads a double and limits it as its setter does, so that a hand-edited or
// damaged file cannot bring in a zero rate or range that later divides.
void readClampedDouble(const XMLNode* node, double& out, double lowest, double highest)
{
    // Works on a copy, so out does not hold an unlimited value in between and can still serve as
    // the fallback when NaN was read.
    double value = out;
    LoadableFromXML::readDouble(node, value);
    out = clampOr(value, lowest, highest, out);
}

int32_t clampTransformSize(int32_t size)
{
    return std::clamp(size, AnalyzerData::minTransformSize, AnalyzerData::maxTransformSize);
}

} // namespace

// ------------------------------------------------------------------ LmOptions

LmOptions::LmOptions() = default;

LmOptions::~LmOptions() = default;

void LmOptions::setDefaults()
{
    // Used by AnalyzerData::setDefaults as well, so a change here also changes what a reader
    // outside overlay mode starts from.
    criterionLevel = 0.35;
    cqMethod = 0;
}

void LmOptions::read(Element& element)
{
    // Resets nothing first; whoever wants a clean start calls setDefaults before, as
    // AnalyzerData::read does outside overlay mode.
    readDouble(valueNode(element.findAttribute(QStringLiteral("criterionLevel"))), criterionLevel);
    readEnumerated(element.findAttribute(QStringLiteral("cqMethod")), cqMethod, AnalyzerData::cqMethodCount, 0);
}

void LmOptions::write(Element& element)
{
    element.getOrAddAttribute(QStringLiteral("criterionLevel"))->setDoubleValue(criterionLevel);
    element.getOrAddAttribute(QStringLiteral("cqMethod"))->setIntValue(cqMethod);
}

// --------------------------------------------------------------- AnalyzerData

AnalyzerData::AnalyzerData()
{
    // The starting values live in setDefaults alone, so a new object and a reset one cannot drift
    // apart.
    setDefaults();
}

AnalyzerData::~AnalyzerData() = default;

QString AnalyzerData::getElementName() const
{
    return QStringLiteral("AnalyzerData");
}

void AnalyzerData::setDefaults()
{
    // The sizes are set directly, past the setters, so this pair has to keep the HD size at least
    // as large by itself.
    numPointsPerTransform = clampTransformSize(8192);
    numPointsPerHDTransform = clampTransformSize(32768);
    useMaximumFreqResolution = false;
    updatesPerSecond = 12.0;
    colorMapTop = -20.0;
    colorMapRange = 60.0;
    normalizedSpectrumRange = 30.0;
    windowFunction2 = 6;
    pitchUpdatesPerSecond = 44.0;
    pitchThreshold = 0.85;
    avgPitchDuration = 0.2;
    freqDisplayDigits = 0;
    ltasDuration = 0.2;
    calculatePeaks = false;
    lowestFrequency = 50.0;
    // Off only until the first read, which turns it on.
    useHighPassFilterBeforePitch = false;
    preferHarmonicFundamental = true;
    eggOptions.setDefaults();
}

int32_t AnalyzerData::getEffectiveWindowSize(int32_t sampleRate) const
{
    // At full frequency resolution the window fills the whole transform, whatever the update rate.
    if (useMaximumFreqResolution) return numPointsPerTransform;
    // The hop between two updates; the setters and the reader keep
    // updatesPerSecond at 0.01 or more.
    const double hop = static_cast<double>(sampleRate) / updatesPerSecond;
    // A hop beyond the int32 range is longer than any transform size, so the
    // sizes decide; this also keeps the rounding defined.
    if (!(hop < 2147483647.0)) return std::min(numPointsPerTransform, numPointsPerHDTransform);
    // Kept in 64 bits, because rounding up to a multiple of 16 can pass the int32 limit when the
    // hop is just below it.
    int64_t n = roundHalfUp(hop);
    // At 44100 samples and 12 updates per second the hop is 3675: (3675 + 15) / 16 is 230, giving
    // 3680. With one update per second it would be 44112, and the smaller transform size, 8192 by
    // default, is used instead.
    n = (n + 15) / 16 * 16;
    return static_cast<int32_t>(std::min<int64_t>({n, numPointsPerTransform, numPointsPerHDTransform}));
}

void AnalyzerData::setNumPointsPerTransform(int32_t size, bool clamp)
{
    numPointsPerTransform = clamp ? clampTransformSize(size) : size;
    // Raises the HD size along with the plain one but never lowers it. Going from 8192 to a size
    // below 32768 leaves an HD size of 32768 alone.
    if (numPointsPerHDTransform < numPointsPerTransform) numPointsPerHDTransform = numPointsPerTransform;
}

void AnalyzerData::setNumPointsPerHDTransform(int32_t size, bool clamp)
{
    // Does not look at the plain size, so the HD size may end below it; getEffectiveWindowSize
    // therefore takes the smaller of the two. Code that sets both has to set this one last, or the
    // other setter may change it.
    numPointsPerHDTransform = clamp ? clampTransformSize(size) : size;
}

void AnalyzerData::setUpdatesPerSecond(double value)
{
    // The current rate is the fallback, so a NaN changes nothing.
    updatesPerSecond = clampOr(value, minUpdatesPerSecond, maxUpdatesPerSecond, updatesPerSecond);
}

void AnalyzerData::setPitchUpdatesPerSecond(double value)
{
    pitchUpdatesPerSecond = clampOr(value, minUpdatesPerSecond, maxUpdatesPerSecond, pitchUpdatesPerSecond);
}

double AnalyzerData::setColorMapTop(double value)
{
    // The value actually in force is returned, so a caller can show it: 5 gives 0, and -80 gives
    // -50.
    colorMapTop = clampOr(value, minColorMapTop, maxColorMapTop, colorMapTop);
    return colorMapTop;
}

double AnalyzerData::setColorMapRange(double value)
{
    // At least 5, so the range cannot become zero or negative where something is divided by it.
    colorMapRange = clampOr(value, minLevelRange, maxLevelRange, colorMapRange);
    return colorMapRange;
}

double AnalyzerData::setNormalizedSpectrumRange(double value)
{
    normalizedSpectrumRange = clampOr(value, minLevelRange, maxLevelRange, normalizedSpectrumRange);
    return normalizedSpectrumRange;
}

void AnalyzerData::getTransformSizeExponentRange(int32_t& lowest, int32_t& highest)
{
    // Powers of two: 8 stands for 256 points and 20 for 1048576.
    lowest = 8;
    highest = 20;
}

void AnalyzerData::read(Element& element)
{
    // Outside overlay mode, attributes missing from the element thus mean the defaults and not
    // leftovers of an earlier read. The nested options are reset by this call too.
    if (!isOverlayMode()) setDefaults();

    auto attribute = [&element](const char* name) { return valueNode(element.findAttribute(QLatin1String(name))); };

    readClampedDouble(attribute("updatesPerSecond"), updatesPerSecond, minUpdatesPerSecond, maxUpdatesPerSecond);
    readBoolValue(attribute("useMaximumFreqResolution"), useMaximumFreqResolution);

    // The transform sizes do not overlay: an absent size gives its own
    // starting value, whatever the record held.
    int32_t points = 1024;
    readInt(attribute("numPointsPerTransform"), points);
    // The order matters: this call may raise the HD size, and the HD size from the element, or its
    // own starting value, then replaces that.
    setNumPointsPerTransform(points, true);
    int32_t hdPoints = 32768;
    readInt(attribute("numPointsPerHDTransform"), hdPoints);
    setNumPointsPerHDTransform(hdPoints, true);

    readClampedDouble(attribute("colorMapTop"), colorMapTop, minColorMapTop, maxColorMapTop);
    readClampedDouble(attribute("colorMapRange"), colorMapRange, minLevelRange, maxLevelRange);
    readClampedDouble(attribute("normalizedSpectrumRange"), normalizedSpectrumRange, minLevelRange, maxLevelRange);
    // The 6 repeats the starting value in setDefaults; the two should change together.
    readEnumerated(attribute("windowFunction2"), windowFunction2, windowFunctionCount, 6);
    readClampedDouble(attribute("pitchUpdatesPerSecond"), pitchUpdatesPerSecond, minUpdatesPerSecond,
                      maxUpdatesPerSecond);
    readDouble(attribute("pitchThreshold"), pitchThreshold);
    readDouble(attribute("avgPitchDuration"), avgPitchDuration);
    readInt(attribute("freqDisplayDigits"), freqDisplayDigits);
    readDouble(attribute("ltasDuration"), ltasDuration);
    readBoolValue(attribute("calculatePeaks"), calculatePeaks);
    readDouble(attribute("lowestFrequency"), lowestFrequency);
    // Always on after a read, whatever the file says.
    useHighPassFilterBeforePitch = true;
    readBoolValue(attribute("preferHarmonicFundamental"), preferHarmonicFundamental);

    // Comes with its own element, so its attribute names cannot clash with those above.
    eggOptions.read(childElementOrNull(element, QStringLiteral("EggOptions")));
}

void AnalyzerData::write(Element& element)
{
    auto attribute = [&element](const char* name) { return element.getOrAddAttribute(QLatin1String(name)); };

    // Existing attributes are overwritten in place, so writing into the same element twice does
    // not double them.
    attribute("useMaximumFreqResolution")->setBoolValue(useMaximumFreqResolution);
    attribute("updatesPerSecond")->setDoubleValue(updatesPerSecond);
    attribute("numPointsPerTransform")->setIntValue(numPointsPerTransform);
    attribute("numPointsPerHDTransform")->setIntValue(numPointsPerHDTransform);
    attribute("colorMapTop")->setDoubleValue(colorMapTop);
    attribute("colorMapRange")->setDoubleValue(colorMapRange);
    attribute("normalizedSpectrumRange")->setDoubleValue(normalizedSpectrumRange);
    attribute("windowFunction2")->setIntValue(windowFunction2);
    attribute("pitchUpdatesPerSecond")->setDoubleValue(pitchUpdatesPerSecond);
    attribute("pitchThreshold")->setDoubleValue(pitchThreshold);
    attribute("avgPitchDuration")->setDoubleValue(avgPitchDuration);
    attribute("freqDisplayDigits")->setIntValue(freqDisplayDigits);
    attribute("ltasDuration")->setDoubleValue(ltasDuration);
    attribute("calculatePeaks")->setBoolValue(calculatePeaks);
    attribute("lowestFrequency")->setDoubleValue(lowestFrequency);
    // Stored for the record only, since read sets the flag without looking at this attribute.
    attribute("useHighPassFilterBeforePitch")->setBoolValue(useHighPassFilterBeforePitch);
    attribute("preferHarmonicFundamental")->setBoolValue(preferHarmonicFundamental);

    // An EggOptions child that is already there is used again, so a second write updates it.
    eggOptions.write(*element.getOrAddElement(QStringLiteral("EggOptions"), 0));
}

} // namespace Options

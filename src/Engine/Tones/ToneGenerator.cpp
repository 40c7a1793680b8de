/*
 * Turns duration, frequency and level into a sine tone, delivered in blocks. prepare must come
 * first; renderNextBlock is then called until it returns 0, and the buffer is read after each
 * call. The peak is gathered over all blocks, so needsLevelPass and getLevelValue give their final
 * answer only after the last one.
 */
#include "Tones/ToneGenerator.h"
#include "Util/Rounding.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlValues.h"
#include <algorithm>
#include <cmath>

namespace {

constexpr double twoPi = 6.283185307179586476925286766559;
// The time line counts frames in 32 bits.
constexpr double maxFrames = 2147483647.0;

// NaN and infinity both take the fallback; an infinite value is not cut to high.
double limited(double value, double low, double high, double fallback)
{
    if (!std::isfinite(value))
        return fallback;
    return std::min(high, std::max(low, value));
}

}  // namespace

bool ToneGenerator::prepare(const Options::ToneGeneratorOptions& options, int32_t sampleRate)
{
    // Reset before the rate is checked, so after a false return renderNextBlock yields 0 and not
    // the rest of an earlier tone.
    totalFrames = 0;
    renderedFrames = 0;
    peak = 0.0f;
    buffer.assign(blockFrames, 0.0f);
    if (sampleRate <= 0)
        return false;
    // At 44100 Hz, 1.5 seconds give 66150 frames. A duration that is not finite becomes 0 and
    // makes prepare return false.
    const double duration = limited(options.duration, 0.0, maxFrames / sampleRate, 0.0);
    totalFrames = static_cast<int32_t>(std::min<double>(maxFrames, roundHalfUp(duration * sampleRate)));
    // Above half the rate a sine only folds back into lower tones.
    const double frequency = limited(options.frequency, 0.0, sampleRate / 2.0, 440.0);
    phaseStep = twoPi * frequency / sampleRate;
    amplitude = limited(options.level, 0.0, 1.0, 0.5);
    normalize = options.normalize;
    return totalFrames > 0;
}

int32_t ToneGenerator::renderNextBlock()
{
    // A tone of 10000 frames comes as 4096, 4096 and 1808, then 0. After the short block the rest
    // of the buffer still holds old samples, so use only the returned count.
    const int32_t n = std::min(blockFrames, totalFrames - renderedFrames);
    if (n <= 0)
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        // From the frame number, not a running phase, so that long tones do
        // not drift.
        const double phase = std::fmod(phaseStep * static_cast<double>(renderedFrames + i), twoPi);
        const float value = static_cast<float>(amplitude * std::sin(phase));
        buffer[static_cast<size_t>(i)] = value;
        peak = std::max(peak, std::fabs(value));
    }
    renderedFrames += n;
    return n;
}

bool ToneGenerator::needsLevelPass() const
{
    // Silence cannot be raised to a level.
    return normalize && peak > 0.0f && amplitude > 0.0;
}

float ToneGenerator::getLevelValue() const
{
    if (!needsLevelPass())
        return 1.0f;
    // With amplitude 0.5 and peak 0.49 this is 0.98, and 0.49 / 0.98 gives the wanted 0.5.
    return static_cast<float>(peak / amplitude);
}

// Only prepares: the samples come from the caller's renderNextBlock calls.
bool renderGeneratedSound(ToneGenerator& generator, const Options::ToneGeneratorOptions& options, int32_t sampleRate,
                          int flags)
{
    (void)flags;
    return generator.prepare(options, sampleRate);
}

namespace Options {

FormantPathNode& ToneGeneratorOptions::getCurrentNode()
{
    if (selectedNodeIndex >= 0 && static_cast<size_t>(selectedNodeIndex) < nodes.size())
        return nodes[static_cast<size_t>(selectedNodeIndex)];
    return defaultNode;
}

const FormantPathNode& ToneGeneratorOptions::getCurrentNode() const
{
    // The cast is harmless because the other overload only picks a reference and changes nothing.
    return const_cast<ToneGeneratorOptions*>(this)->getCurrentNode();
}

QString ToneGeneratorOptions::getElementName() const
{
    return QStringLiteral("ToneGeneratorOptions");
}

}  // namespace Options

ToneGeneratorSchemaManager& getToneGeneratorSchemaManager()
{
    static ToneGeneratorSchemaManager manager(QStringLiteral("ToneGeneratorOptionsTable"));
    return manager;
}

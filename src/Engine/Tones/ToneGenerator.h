#pragma once
#include "Options/FormantPathNode.h"
#include "Settings/KeptXmlContent.h"
#include "Settings/LoadableFromXML.h"
#include "Settings/SchemaManager.h"
#include <cstdint>
#include <vector>

namespace Options {

// What the tone generator makes when a sound is generated into a file, and
// a tone-generator preset (element "ToneGeneratorOptions").
//
// The settings files carry the generator's parameters as the element's
// content; until they are read into fields the record keeps that content as
// read and writes it back unchanged. Copies copy every field and the kept
// content.
struct ToneGeneratorOptions : public KeptContentRecord
{
    ToneGeneratorOptions() = default;
    ToneGeneratorOptions(const ToneGeneratorOptions& other) = default;
    ToneGeneratorOptions& operator=(const ToneGeneratorOptions& other) = default;
    ~ToneGeneratorOptions() override = default;

    QString getElementName() const override;

    double duration = 1.0;      // seconds
    double frequency = 440.0;   // Hz
    double level = 0.5;         // peak amplitude, 0 ... 1 (1 = full scale)
    // Scale the finished sound so that its largest sample is exactly level
    // (a sampled sine rarely hits its crest): asks for a final level pass.
    bool normalize = false;

    // The resonance path: the resonances used while no path node is
    // selected, the nodes, and the node being edited (-1: none; not stored).
    FormantPathNode defaultNode;
    std::vector<FormantPathNode> nodes;
    int32_t selectedNodeIndex = -1;

    // The selected node when the index lies inside nodes, else defaultNode.
    FormantPathNode& getCurrentNode();
    const FormantPathNode& getCurrentNode() const;
    const std::vector<ResonanceFilter>& getCurrentNodeFilters() const { return getCurrentNode().filters; }
};

}  // namespace Options

// The named tone-generator presets (element "ToneGeneratorOptionsTable").
using ToneGeneratorSchemaManager = SchemaManager<Options::ToneGeneratorOptions, IsCategorized, TranslateNames>;

// The process-wide tone-generator preset store, built on first use.
ToneGeneratorSchemaManager& getToneGeneratorSchemaManager();

// Renders a sine tone block by block into its own buffer of mono samples.
class ToneGenerator
{
public:
    static constexpr int32_t blockFrames = 4096;

    // Prepares a tone of the options' duration (rounded to whole frames) at
    // the sample rate. False, with nothing to render, for a rate or duration
    // that gives no frames; values outside their ranges are limited to them.
    bool prepare(const Options::ToneGeneratorOptions& options, int32_t sampleRate);

    // Renders the next block; the number of mono samples now in the buffer,
    // 0 at the end.
    int32_t renderNextBlock();
    const float* getBuffer() const { return buffer.data(); }

    int32_t getTotalFrames() const { return totalFrames; }
    int32_t getRemainingFrames() const { return totalFrames - renderedFrames; }

    // After the last block: whether the output must be divided by
    // getLevelValue() to reach the wanted level.
    bool needsLevelPass() const;
    float getLevelValue() const;

private:
    std::vector<float> buffer;
    int32_t totalFrames = 0;
    int32_t renderedFrames = 0;
    double phaseStep = 0.0;     // radians per frame
    double amplitude = 0.0;
    bool normalize = false;
    float peak = 0.0f;          // largest absolute sample rendered so far
};

// Prepares the generator from the options for the sample rate (flags is
// reserved, 0). False when there is nothing to render.
bool renderGeneratedSound(ToneGenerator& generator, const Options::ToneGeneratorOptions& options,
                          int32_t sampleRate, int flags);

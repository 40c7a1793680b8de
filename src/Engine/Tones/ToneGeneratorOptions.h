#pragma once
#include "Options/FormantPathNode.h"
#include "Settings/LoadableFromXML.h"
#include "Settings/SchemaManager.h"
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

// The irregularity added to one modulation target of the tone generator
// (XML element "NoiseParam"; its target is the key it is held under). The
// values are those of an entry made when something first asks for it.
struct NoiseParam
{
    bool enabled = false;
    double frequency = 5.0;  // Hz of the coherent noise
    double amplitude = 1.0;  // percent by which the target is changed
    int32_t numOvertones = 1;
    double lacunarity = 2.0;  // frequency ratio of successive noise octaves
    double dbDelta = -6.0;    // level change of each further octave, dB
};

namespace Options {

// Everything the tone generator needs to make a sound, and one
// tone-generator preset (element "ToneGeneratorOptions"). Reading and
// writing cover every field except selectedNodeIndex (an editing state) and
// overwriteAll (read only).
struct ToneGeneratorOptions : public LoadableFromXML
{
    // Waveforms the editor offers; 3..6 are accepted as well.
    enum WaveformType { SineWave = 0, WhiteNoise = 1, CoherentNoise = 2, waveformTypeCount = 7 };
    enum FundamentalType {
        ConstantPitch = 0,
        SingleStep = 1,
        MajorScale = 2,
        MinorScale = 3,
        MajorTriad = 4,
        MinorTriad = 5,
        LinearSweep = 6,
        LogSweep = 7,
        FifthFourth = 8,
        fundamentalTypeCount = 9
    };
    enum OvertoneNumberType { SpecifyAmount = 0, UpToMaximum = 1, UpToFrequency = 2, overtoneNumberTypeCount = 3 };
    enum OvertoneSpacingType {
        HarmonicSeries = 0,
        Octaves = 1,
        MultiplyBy = 2,
        FundamentalFactor = 3,
        overtoneSpacingTypeCount = 4
    };
    enum OvertoneAmplitudeType { TiltPerOctave = 0, DbPerOvertone = 1, HalfPerOctave = 2, overtoneAmplitudeTypeCount = 3 };
    enum MagnitudeType {
        NormalizeAfterFilter = 0,
        NormalizeBeforeFilter = 1,
        DontNormalize = 2,
        LinearMagnitudeSweep = 3,
        LogMagnitudeSweep = 4,
        FollowFundamental = 5,
        magnitudeTypeCount = 7
    };
    // Keys of noiseParams and values of selectedNoiseTarget.
    enum NoiseTarget {
        FundamentalFrequencyNoise = 0,
        FundamentalAmplitudeNoise = 1,
        FmFrequencyNoise = 2,
        FmAmplitudeNoise = 3,
        AmFrequencyNoise = 4,
        AmAmplitudeNoise = 5,
        noiseTargetCount = 6
    };

    ToneGeneratorOptions() = default;
    ToneGeneratorOptions(const ToneGeneratorOptions& other) = default;
    ToneGeneratorOptions& operator=(const ToneGeneratorOptions& other) = default;
    ~ToneGeneratorOptions() override = default;

    // --- LoadableFromXML ------------------------------------------------------

    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    bool isNotDefault() const override { return true; }
    QString getElementName() const override;

    // --- Presets --------------------------------------------------------------

    void resetToDefaults() { *this = ToneGeneratorOptions(); }
    // Takes the preset; without takeResonances the resonance path (default
    // node, nodes, selected node) stays, and the fundamental range stays
    // unless takeFundamentalRange or the preset's overwriteAll.
    void applyPreset(const ToneGeneratorOptions& preset, bool takeResonances, bool takeFundamentalRange);

    // --- Queries --------------------------------------------------------------

    // The number of partials at the sample rate (at least 1); limit receives
    // the highest frequency a partial may have. A fundamental below 1 Hz or
    // not finite counts as 1 Hz.
    int32_t getHarmonicCount(int32_t sampleRate, double& limit) const;
    // A fundamental below 1 Hz or not finite counts as 1 Hz wherever the
    // generator works with it (partial count, pitch patterns, sweeps).
    static double usableFundamental(double frequency);
    bool isLinearSweep() const { return fundamentalType == LinearSweep; }
    // The patterns that move between discrete notes.
    bool isSteppedFundamental() const;

    // The selected node when the index lies inside nodes, else defaultNode.
    FormantPathNode& getCurrentNode();
    const FormantPathNode& getCurrentNode() const;
    std::vector<ResonanceFilter>& getCurrentNodeFilters() { return getCurrentNode().filters; }
    const std::vector<ResonanceFilter>& getCurrentNodeFilters() const { return getCurrentNode().filters; }
    // The selected node, or null when none (or an index outside nodes) is.
    FormantPathNode* getSelectedNode();
    const FormantPathNode* getSelectedNode() const;
    // The noise of selectedNoiseTarget; an entry with the defaults is made
    // when the target has none.
    NoiseParam& getSelectedNoiseParams() { return noiseParams[selectedNoiseTarget]; }
    // Grows the default node's resonance list to six entries (new ones
    // disabled, 0 Hz, bandwidth 0), so a preview over the path has a slot
    // for every resonance the path may give. A longer list is left whole:
    // cutting it would lose the user's seventh to ninth resonances.
    void ensureSixFilters();

    // --- Setters of the editors (a value outside the range is ignored) --------

    void setFundamentalFrom(double value) { fundamentalFrom = value; }
    void setFundamentalTo(double value) { fundamentalTo = value; }
    void setWaveformType(unsigned value);
    void setFundamentalType(unsigned value);
    void setOvertoneNumberType(unsigned value);
    void setOvertoneSpacingType(unsigned value);
    void setOvertoneAmplitudeType(unsigned value);
    void setMagnitudeType(unsigned value);

    // --- Fields ---------------------------------------------------------------

    bool readOnly = false;
    bool isDefault = false;
    bool overwriteAll = false;  // applying the preset takes its fundamental range too
    QString category;
    QString description;
    int32_t waveformType = SineWave;
    int32_t fundamentalType = ConstantPitch;
    double duration = 3.0;  // seconds
    bool addToEndOfFile = true;
    double fundamentalFrom = 110.0;  // Hz
    double fundamentalTo = 220.0;    // Hz
    bool returnToStart = false;
    bool limitToOneOctave = true;
    double transitionFraction = 20.0;  // how gradually one note passes into the next
    double breathiness = 0.0;          // white noise mixed in
    int32_t overtoneNumberType = SpecifyAmount;
    int32_t numHarmonics = 12;
    int32_t maxHarmonicFrequency = 24000;  // Hz
    int32_t overtoneSpacingType = HarmonicSeries;
    double addFactor = 1.0;   // partial n at n x factor x fundamental
    double lacunarity = 2.0;  // each partial the previous one x this
    int32_t overtoneAmplitudeType = DbPerOvertone;
    double harmonicAmplitudeDelta = -6.0;  // dB per octave or per overtone
    bool applyFormantFilter = false;
    int32_t magnitudeType = NormalizeAfterFilter;
    double fromMagnitude = 0.0;    // dB
    double toMagnitude = -100.0;   // dB
    bool useVibrato = false;
    double vibratoFrequency = 6.5;  // Hz
    double vibratoAmplitude = 100.0;
    bool useTremolo = false;
    double tremoloFrequency = 6.5;  // Hz
    double tremoloAmplitude = 10.0;
    int32_t selectedNoiseTarget = FundamentalFrequencyNoise;
    // By target (0..5); an absent entry applies no noise.
    std::map<int32_t, NoiseParam> noiseParams;

    // The resonance path: the resonances used while no path node is
    // selected, and the nodes (ascending by time fraction after reading).
    FormantPathNode defaultNode;
    std::vector<FormantPathNode> nodes;
    int32_t selectedNodeIndex = -1;  // node being edited; -1 none; not stored
};

}  // namespace Options

// The named tone-generator presets (element "ToneGeneratorOptionsTable").
using ToneGeneratorSchemaManager = SchemaManager<Options::ToneGeneratorOptions, IsCategorized, TranslateNames>;

// The process-wide tone-generator preset store, built on first use.
ToneGeneratorSchemaManager& getToneGeneratorSchemaManager();

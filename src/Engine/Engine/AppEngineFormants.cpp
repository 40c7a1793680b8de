// The vowel chart's held sound (the formant player) and the test signal
// played while recording.
#include "Analysis/Line.h"
#include "Devices/PortAudioPlayer.h"
#include "Devices/Recorders.h"
#include "Engine/AppEngineImplementation.h"
#include "Sessions/FileSession.h"
#include "Tones/FormantPlayer.h"
#include "Tones/ToneSources.h"
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// The excitation of the held vowel: a sawtooth of this phase ratio and level.
constexpr double excitationPhaseRatio = 0.5;
constexpr double excitationAmplitude = 0.05;
// The formant player's latency while its format is set, in milliseconds.
constexpr int32_t formantFormatLatency = 100;
}  // namespace

void AppEngineImplementation::setFormantPlayerFactory(std::function<std::unique_ptr<PlayerBase>(QMutex& lock)> factory)
{
    formantPlayerFactory = std::move(factory);
}

void AppEngineImplementation::ensureFormantPlayer()
{
    if (formantPlayer)
        return;
    formantPlayer = formantPlayerFactory ? std::make_unique<FormantPlayer>(formantPlayerFactory)
                                         : std::make_unique<FormantPlayer>(deviceOptions);
}

void AppEngineImplementation::startFormantPlayback()
{
    ensureFormantPlayer();
    double fundamental = options.vowelChartPlayFundamental;
    if (options.vowelChartShowResonanceMatrix && activeSession) {
        const SliderData& sliders = activeSession->getSliderData();
        const std::vector<Slider>& list = sliders.currentList();
        if (sliders.showSliders && !list.empty()) {
            const bool selected = sliders.selectedSlider >= 0 && static_cast<size_t>(sliders.selectedSlider) < list.size();
            const float hz = list[selected ? static_cast<size_t>(sliders.selectedSlider) : 0].fundamental;
            if (hz > 0.0f)
                fundamental = hz;
        }
    }
    formantPlayer->setSampleRate(deviceOptions.waveGeneratorSamplingRate2, formantFormatLatency);
    formantPlayer->setExcitation(fundamental, excitationPhaseRatio, excitationAmplitude);
    if (auto* toneRecorder = dynamic_cast<ToneGeneratorRecorder*>(recorder.get())) {
        toneRecorder->setObservedPlayer(&formantPlayer->getPlayer());
        formantPlayer->getPlayer().setListener(toneRecorder);
    }
    formantPlayer->play(deviceOptions.outputLatency, options.fadeInOutTimeMs2, deviceOptions.getPlaybackGain(),
                        toneGeneratorOptions.getCurrentNodeFilters());
}

void AppEngineImplementation::releaseFormantSound()
{
    if (formantPlayer)
        formantPlayer->stop();
}

void AppEngineImplementation::commitFormantNodeChange(AppEngineListener* sender, bool fromSliders, bool notify,
                                                      bool toSliders)
{
    FormantPathNode& node = toneGeneratorOptions.getCurrentNode();
    RulerData* rulers = activeSession ? &activeSession->getSliderData().frequencyRulers : nullptr;
    if (fromSliders && rulers && rulers->lines.size() > 1) {
        std::vector<float> values;
        values.reserve(rulers->lines.size());
        for (const Line& line : rulers->lines)
            values.push_back(line.value);
        node.setFormantsFromRulers(values);
    } else if (options.vowelChartControlRulers && toSliders && rulers && !fromSliders) {
        // A change that came from the rulers (a ruler made, moved or
        // deleted) never writes them back: with a single line left the
        // node's resonances would otherwise put back the line just deleted,
        // or pull the one being dragged away from the pointer.
        // RulerData's own operations keep its selection on its line; the
        // views redraw the rulers from the onChangeRulers call below, as
        // after any other ruler edit. The list grows to two lines only as
        // far as the node has resonances to give them: a line added with
        // nothing to take would stand at 0 Hz (the first ruler a user makes
        // would bring a second one with it).
        rulers->growTo(std::min<size_t>(2, node.filters.size()));
        const size_t n = std::min(node.filters.size(), rulers->lines.size());
        for (size_t i = 0; i < n; ++i) {
            // A frequency read from a profile may have no float (narrowing
            // it would be undefined) or no order (the sort needs finite
            // values): that line keeps its value.
            const double hz = node.filters[i].frequency;
            if (std::isfinite(hz) && std::fabs(hz) <= static_cast<double>(FLT_MAX))
                rulers->moveLine(&rulers->lines[i], -1, 0, static_cast<float>(hz));
        }
        rulers->sortLines();
    }
    if (formantPlayer)
        formantPlayer->setFormants(node.filters);
    appEngineListeners.forEach([&](AppEngineListener* listener) {
        if (listener != sender)
            listener->onChangeRulers(notify);
    });
}

void AppEngineImplementation::startSignalGenerator()
{
    if (!signalGenerator)
        signalGenerator = std::make_unique<SignalGenerator>();
    if (!signalPlayer)
        signalPlayer = std::make_unique<PortAudioPlayer>(deviceOptions, signalGeneratorMutex, 2, true);
    signalGenerator->setFormat(deviceOptions.waveGeneratorSamplingRate2, deviceOptions.waveGeneratorLatency);
    signalGenerator->init(options.signalFrequency, options.signalPhaseRatio);
    signalPlayer->setSource(signalGenerator.get());
    signalPlayer->start();
}

void AppEngineImplementation::stopSignalGenerator()
{
    if (signalPlayer)
        signalPlayer->abortStream();
}

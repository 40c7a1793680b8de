// The vowel chart's held sound (the formant player) and the test signal
// played while recording.
#include "Devices/PortAudioPlayer.h"
#include "Devices/Recorders.h"
#include "Engine/AppEngineImplementation.h"
#include "Sessions/FileSession.h"
#include "Tones/FormantPlayer.h"
#include "Tones/ToneSources.h"
#include <algorithm>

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
    SliderData* sliders = activeSession ? &activeSession->getSliderData() : nullptr;
    if (fromSliders && sliders && sliders->formants.size() > 1) {
        node.setFormantsFromRulers(sliders->formants);
    } else if (options.vowelChartControlRulers && toSliders && sliders) {
        if (sliders->formants.size() < 2)
            sliders->formants.resize(2, 0.0f);
        const size_t n = std::min(node.filters.size(), sliders->formants.size());
        for (size_t i = 0; i < n; ++i)
            sliders->formants[i] = static_cast<float>(node.filters[i].frequency);
        sliders->changed = true;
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

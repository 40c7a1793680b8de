/*
 * Reads, sets and watches a sound card's input or output volume through the ALSA mixer. A
 * PortMixerVolumeControl opens a brief PortAudio stream only to learn which card a device belongs
 * to; openMixer then opens that card's mixer, which outlasts the stream. Volume calls pass from
 * the control through free functions and a PxMixer to a PxMixerBackend, in percent outside and as
 * levels from 0 to 1 inside. Changes come back from ALSA's descriptors through socket notifiers
 * and handleEvents to the listener. The PxMixer owns the notifiers, so closing it ends the watch.
 */
#include "Devices/MixerVolumeControl.h"
#include "Devices/PortAudioSystem.h"
#include "Platform/LogFile.h"
#include "Util/Rounding.h"
#include <QSocketNotifier>
#include <alsa/asoundlib.h>
#include <pa_linux_alsa.h>
#include <portaudio.h>
#include <algorithm>
#include <cmath>

namespace
{
constexpr int errorLevel = 1;
constexpr int messageLevel = 3;

float clampLevel(float level)
{
    // Written as a negated test because NaN >= 0 is false; a plain test for less than 0 would let
    // NaN through.
    if (!(level >= 0.0f))  // NaN too
        return 0.0f;
    return std::min(level, 1.0f);
}

// ------------------------------------------------------------ ALSA back-end

class AlsaMixerBackend : public PxMixerBackend
{
public:
    // Takes over handle, which the destructor closes; element belongs to that handle. The volume
    // range is read once, in the card's own steps. ALSA keeps the bare address of this object, so
    // it has to stay where it is.
    AlsaMixerBackend(snd_mixer_t* handle, snd_mixer_elem_t* element, bool capture)
        : handle(handle), element(element), capture(capture)
    {
        if (capture)
            snd_mixer_selem_get_capture_volume_range(element, &minimum, &maximum);
        else
            snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum);
        snd_mixer_elem_set_callback_private(element, this);
        snd_mixer_elem_set_callback(element, &AlsaMixerBackend::elementCallback);
    }

    ~AlsaMixerBackend() override
    {
        // Cut off first, so that no event raised while the handle closes reaches an object being
        // destroyed.
        snd_mixer_elem_set_callback(element, nullptr);
        snd_mixer_close(handle);
    }

    float getVolume() override
    {
        // Without a range there is nothing to scale, and the division below would be by zero.
        if (maximum <= minimum)
            return 0.0f;
        long value = minimum;
        // Reads the front left channel only, while setVolume writes all channels: a balance set
        // elsewhere is not seen here, and the next set levels it.
        const int result = capture ? snd_mixer_selem_get_capture_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &value)
                                   : snd_mixer_selem_get_playback_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &value);
        if (result < 0)
            return 0.0f;
        return clampLevel(static_cast<float>(static_cast<double>(value - minimum) / (maximum - minimum)));
    }

    void setVolume(float level) override
    {
        // Rounds to the nearest step: in a range of 0..31, level 0.5 is 15.5 and becomes 16, which
        // getVolume reads back as 16/31, about 0.516.
        const long value = minimum + static_cast<long>(std::lround(clampLevel(level) * double(maximum - minimum)));
        if (capture)
            snd_mixer_selem_set_capture_volume_all(element, value);
        else
            snd_mixer_selem_set_playback_volume_all(element, value);
    }

    std::vector<int> pollDescriptors() override
    {
        std::vector<int> fds;
        const int count = snd_mixer_poll_descriptors_count(handle);
        if (count <= 0)
            return fds;
        std::vector<pollfd> polls(static_cast<size_t>(count));
        const int filled = snd_mixer_poll_descriptors(handle, polls.data(), static_cast<unsigned>(count));
        // A negative result, ALSA's error code, skips the loop and leaves the list empty.
        for (int i = 0; i < filled; ++i)
            fds.push_back(polls[static_cast<size_t>(i)].fd);
        return fds;
    }

    bool handleEvents() override
    {
        // snd_mixer_handle_events runs elementCallback before it returns, so the flag, cleared
        // first, speaks for this round alone. The call also drains the descriptors; without it the
        // notifiers would keep firing.
        changed = false;
        snd_mixer_handle_events(handle);
        return changed;
    }

private:
    static int elementCallback(snd_mixer_elem_t* elem, unsigned int mask)
    {
        // A static callback has no object of its own, so the address stored by the constructor is
        // fetched back from the element.
        auto* self = static_cast<AlsaMixerBackend*>(snd_mixer_elem_get_callback_private(elem));
        if (self && (mask & SND_CTL_EVENT_MASK_VALUE))
            self->changed = true;
        return 0;
    }

    snd_mixer_t* handle;
    snd_mixer_elem_t* element;
    const bool capture;
    long minimum = 0;
    long maximum = 0;
    bool changed = false;
};

PortMixerVolumeControl::MixerOpener& mixerOpener()
{
    // While this is empty, openOnDevice takes the way through PortAudio.
    static PortMixerVolumeControl::MixerOpener opener;
    return opener;
}

// Serves only to open the probe stream, which is closed again without being started.
int unusedCallback(const void*, void*, unsigned long, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void*)
{
    return paContinue;
}
}  // namespace

std::unique_ptr<PxMixerBackend> openAlsaMixerBackend(int card, bool isInput)
{
    // A negative card is how openMixer marks a direction without one.
    if (card < 0)
        return nullptr;
    snd_mixer_t* handle = nullptr;
    if (snd_mixer_open(&handle, 0) < 0 || !handle)
        return nullptr;
    const QByteArray name = "hw:" + QByteArray::number(card);
    // Each step needs the one before: attach the card, register the simple elements, load them. No
    // backend owns the handle yet, so a failure closes it here.
    if (snd_mixer_attach(handle, name.constData()) < 0 || snd_mixer_selem_register(handle, nullptr, nullptr) < 0 ||
        snd_mixer_load(handle) < 0) {
        snd_mixer_close(handle);
        return nullptr;
    }
    // The first active element with a volume in the wanted direction wins, in ALSA's order. Once
    // the backend is made it owns the handle, which is why the close below is reached only when
    // nothing fits.
    for (snd_mixer_elem_t* element = snd_mixer_first_elem(handle); element; element = snd_mixer_elem_next(element)) {
        if (!snd_mixer_selem_is_active(element))
            continue;
        const bool fits =
            isInput ? snd_mixer_selem_has_capture_volume(element) : snd_mixer_selem_has_playback_volume(element);
        if (fits)
            return std::make_unique<AlsaMixerBackend>(handle, element, isInput);
    }
    snd_mixer_close(handle);
    return nullptr;
}

// ------------------------------------------------------------ mixer layer

struct PxMixer
{
    uint32_t tag = pxMixerTag;
    std::unique_ptr<PxMixerBackend> input;
    std::unique_ptr<PxMixerBackend> output;
    PxVolumeCallback callback = nullptr;
    void* userData = nullptr;
    // The direction the notifiers watch; a mixer watches one at a time.
    bool callbackIsInput = true;
    // Declared last and so destroyed first, before the backends whose descriptors they watch.
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;

    PxMixerBackend* backend(bool isInput) const { return isInput ? input.get() : output.get(); }
};

PxMixer* makeMixer(std::unique_ptr<PxMixerBackend> input, std::unique_ptr<PxMixerBackend> output)
{
    auto* mixer = new PxMixer;
    mixer->input = std::move(input);
    mixer->output = std::move(output);
    return mixer;
}

PxMixer* openMixer(PaStream* stream, int hostApiType)
{
    // The card queries below work on ALSA streams only; any other host API gets no mixer.
    if (!stream || hostApiType != PortAudioSystem::hostApiAlsa)
        return nullptr;
    // Each direction the stream has: the card behind it (a plug-in device
    // has none and its direction stays without a mixer).
    int inputCard = -1;
    int outputCard = -1;
    const PaStreamInfo* info = Pa_GetStreamInfo(stream);
    // PortAudio reports latency 0 for a direction the stream lacks, so that one is not asked and
    // stays at -1. A failed query sets -1 again, whatever the call left there.
    if (info && info->inputLatency > 0.0 && PaAlsa_GetStreamInputCard(stream, &inputCard) != paNoError)
        inputCard = -1;
    if (info && info->outputLatency > 0.0 && PaAlsa_GetStreamOutputCard(stream, &outputCard) != paNoError)
        outputCard = -1;
    std::unique_ptr<PxMixerBackend> input = openAlsaMixerBackend(inputCard, true);
    std::unique_ptr<PxMixerBackend> output = openAlsaMixerBackend(outputCard, false);
    // One direction is enough: the missing one stays null, reads as 0 and ignores sets.
    if (!input && !output)
        return nullptr;
    return makeMixer(std::move(input), std::move(output));
}

bool isValidMixer(const PxMixer* mixer)
{
    return mixer && mixer->tag == pxMixerTag;
}

void closeMixer(PxMixer* mixer)
{
    if (!isValidMixer(mixer))
        return;
    // Ends the watch while the backends, and with them the descriptors, are still open.
    mixer->notifiers.clear();
    mixer->tag = 0;
    delete mixer;
}

float getInputVolume(PxMixer* mixer)
{
    // 0 stands for a missing input as well as for silence; a caller cannot tell them apart.
    if (!isValidMixer(mixer) || !mixer->input)
        return 0.0f;
    return mixer->input->getVolume();
}

void setInputVolume(PxMixer* mixer, float level)
{
    if (isValidMixer(mixer) && mixer->input)
        mixer->input->setVolume(level);
}

float getOutputVolume(PxMixer* mixer, int index)
{
    (void)index;
    if (!isValidMixer(mixer) || !mixer->output)
        return 0.0f;
    return mixer->output->getVolume();
}

void setOutputVolume(PxMixer* mixer, int index, float level)
{
    (void)index;
    if (isValidMixer(mixer) && mixer->output)
        mixer->output->setVolume(level);
}

// True only when at least one descriptor is watched. Callback and direction are stored even when
// that direction has no backend, but then nothing calls back. A later call replaces both.
bool setVolumeChangeCallback(PxMixer* mixer, PxVolumeCallback callback, void* userData, bool isInput)
{
    if (!isValidMixer(mixer))
        return false;
    // The old watch goes before the new one is set up.
    mixer->notifiers.clear();
    mixer->callback = callback;
    mixer->userData = userData;
    mixer->callbackIsInput = isInput;
    PxMixerBackend* backend = mixer->backend(isInput);
    if (!backend)
        return false;
    const std::vector<int> fds = backend->pollDescriptors();
    for (int fd : fds) {
        // A QSocketNotifier works through the event loop of the thread it is made in, so this has
        // to run in a thread that has one.
        auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        // The bare mixer pointer relies on the mixer owning the notifier, since the connection
        // ends with it. handleEvents comes before the callback test, so events are drained even
        // with no callback set.
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [mixer]() {
            PxMixerBackend* watched = mixer->backend(mixer->callbackIsInput);
            if (watched && watched->handleEvents() && mixer->callback)
                mixer->callback(mixer->userData);
        });
        mixer->notifiers.push_back(std::move(notifier));
    }
    return !fds.empty();
}

// ------------------------------------------------------------ controls

void PortMixerVolumeControl::setMixerOpenerForTesting(MixerOpener opener)
{
    // Holds for every control opened afterwards; an empty opener brings back the way through
    // PortAudio.
    mixerOpener() = std::move(opener);
}

PortMixerVolumeControl::PortMixerVolumeControl(bool isInput, VolumeControlListener* listener)
    : isInput(isInput), listener(listener)
{
}

PortMixerVolumeControl::~PortMixerVolumeControl()
{
    // Needed because the mixer holds this object's address as user data and could otherwise call
    // back into it after its end.
    close();
}

void PortMixerVolumeControl::close()
{
    if (mixer)
        closeMixer(mixer);
    mixer = nullptr;
}

// Static to fit the plain function pointer; userData is the control that openOnDevice registered.
// It passes on only that something changed, not the new volume.
void PortMixerVolumeControl::onVolumeChanged(void* userData)
{
    auto* control = static_cast<PortMixerVolumeControl*>(userData);
    if (!control || !control->listener)
        return;
    if (control->isInput)
        control->listener->onInputVolumeChanged();
    else
        control->listener->onOutputVolumeChanged();
}

// False means the device was not found or its stream did not open. True does not promise a mixer:
// when none was found that is logged, mixer stays null, reads give 0 and sets do nothing.
bool PortMixerVolumeControl::openOnDevice(int device)
{
    // The old mixer goes first, so a failed open leaves none rather than that of the previous
    // device.
    close();
    PxMixer* opened = nullptr;
    if (const MixerOpener& opener = mixerOpener()) {
        opened = opener(device, isInput);
        if (!opened)
            Logger::printMessage(errorLevel, "Failed to open mixer for device %d %s", device, QStringLiteral("invalid device"));
    } else {
        PortAudioSystem::ensureInitialised();
        const PaDeviceInfo* info = device >= 0 ? Pa_GetDeviceInfo(device) : nullptr;
        if (!info) {
            Logger::printMessage(errorLevel, "MixerInit: Pa_GetDeviceInfo return 'invalid device index' %d", device);
            return false;
        }
        const QString deviceName = QString::fromUtf8(info->name ? info->name : "");
        const int channels = isInput ? info->maxInputChannels : info->maxOutputChannels;
        // Only logs; the result of opening the stream decides whether to go on.
        if (channels <= 0)
            Logger::printMessage(errorLevel,
                                 isInput ? "MixerInit: device %s has no input channels"
                                         : "MixerInit: device %s has no output channels",
                                 deviceName);
        PaStreamParameters parameters{};
        parameters.device = device;
        parameters.channelCount = channels;
        parameters.sampleFormat = paInt16;
        parameters.suggestedLatency = 0.0;
        parameters.hostApiSpecificStreamInfo = nullptr;
        PaStream* stream = nullptr;
        // Only the wanted direction gets parameters, so openMixer looks up a card for that one
        // alone.
        PaError error =
            PortAudioSystem::openStream(&stream, isInput ? &parameters : nullptr, isInput ? nullptr : &parameters,
                                        44100.0, paFramesPerBufferUnspecified, paClipOff, &unusedCallback, nullptr);
        // ALSA hardware devices do not resample: a card (or JACK server)
        // running at another rate still has its mixer.
        if (error == paInvalidSampleRate && info->defaultSampleRate > 0.0 && info->defaultSampleRate != 44100.0)
            error = PortAudioSystem::openStream(&stream, isInput ? &parameters : nullptr,
                                                isInput ? nullptr : &parameters, info->defaultSampleRate,
                                                paFramesPerBufferUnspecified, paClipOff, &unusedCallback, nullptr);
        if (error != paNoError || !stream) {
            Logger::printMessage(errorLevel, "MixerInit: Pa_OpenStream error %d: %s", static_cast<int>(error),
                                 PortAudioSystem::errorText(error));
            return false;
        }
        const PaHostApiInfo* host = Pa_GetHostApiInfo(info->hostApi);
        opened = openMixer(stream, host ? static_cast<int>(host->type) : -1);
        if (!opened)
            Logger::printMessage(errorLevel, "Failed to open mixer for device %d %s", device, deviceName);
        // The mixer keeps the card's controls; the probe stream is done.
        PortAudioSystem::closeStream(stream, PortAudioSystem::StreamEnd::Close, "mixer");
    }
    mixer = opened;
    // The result is not needed: without descriptors the volume can still be read and set, only
    // changes made elsewhere go unnoticed.
    if (mixer)
        setVolumeChangeCallback(mixer, &PortMixerVolumeControl::onVolumeChanged, this, isInput);
    return true;
}

PortMixerInputVolumeControl::PortMixerInputVolumeControl(VolumeControlListener* listener)
    : PortMixerVolumeControl(true, listener)
{
}

void PortMixerInputVolumeControl::open(int device)
{
    Logger::printMessage(messageLevel, "init mixer to device %i", device);
    // Only a set-up that went through all its steps is finished.
    if (openOnDevice(device))
        Logger::printMessage(messageLevel, "finished init mixer");
}

int PortMixerInputVolumeControl::getVolumePercent()
{
    if (!mixer)
        return 0;
    // A level of 16/31 is 51.6 and reads as 52, so on a coarse control 50 percent need not come
    // back as 50.
    return static_cast<int>(roundHalfUp(static_cast<double>(getInputVolume(mixer)) * 100.0));
}

void PortMixerInputVolumeControl::setVolumePercent(int percent)
{
    // Not limited here: 150 becomes 1.5, which AlsaMixerBackend cuts to 1.
    if (mixer)
        setInputVolume(mixer, static_cast<float>(percent / 100.0));
}

PortMixerOutputVolumeControl::PortMixerOutputVolumeControl(VolumeControlListener* listener)
    : PortMixerVolumeControl(false, listener)
{
}

void PortMixerOutputVolumeControl::open(int device)
{
    openOnDevice(device);
}

int PortMixerOutputVolumeControl::getVolumePercent()
{
    if (!mixer)
        return 0;
    // The -1 fills the index argument, which getOutputVolume ignores.
    return static_cast<int>(roundHalfUp(static_cast<double>(getOutputVolume(mixer, -1)) * 100.0));
}

void PortMixerOutputVolumeControl::setVolumePercent(int percent)
{
    if (mixer)
        setOutputVolume(mixer, -1, static_cast<float>(percent / 100.0));
}

// The control keeps only the pointer, so listener has to stay alive while a mixer is open. Null is
// allowed and means that changes are not reported.
std::unique_ptr<PortMixerVolumeControl> createVolumeControl(bool isInput, VolumeControlListener* listener)
{
    if (isInput)
        return std::make_unique<PortMixerInputVolumeControl>(listener);
    return std::make_unique<PortMixerOutputVolumeControl>(listener);
}

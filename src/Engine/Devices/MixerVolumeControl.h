#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Told when the system volume of the input or the output changed; possibly
// called on a system thread.
class VolumeControlListener
{
public:
    virtual void onInputVolumeChanged() = 0;
    virtual void onOutputVolumeChanged() = 0;

protected:
    ~VolumeControlListener() = default;
};

class QSocketNotifier;
typedef void PaStream;

// One system volume element as the mixer layer drives it. The ALSA back-end
// is the first capture (or playback) volume element of a sound card's
// simple mixer; tests supply their own.
class PxMixerBackend
{
public:
    virtual ~PxMixerBackend() = default;
    // The element's level, 0..1 over its range.
    virtual float getVolume() = 0;
    // Sets the level (clamped to 0..1) over the element's range.
    virtual void setVolume(float level) = 0;
    // Descriptors to watch for reading; when one is readable, handleEvents.
    virtual std::vector<int> pollDescriptors() { return {}; }
    // Reads what is pending; true when the element's value changed.
    virtual bool handleEvents() { return false; }
};

// The ALSA simple-mixer element of card (hw:<card>): the first element with
// a capture volume (input) or a playback volume (output). Null when the card
// has no mixer or no such element.
std::unique_ptr<PxMixerBackend> openAlsaMixerBackend(int card, bool isInput);

// The mixer handle. Its operation table is fixed: getters answer 0.0 and
// setters do nothing for a direction without a back-end.
struct PxMixer;
using PxVolumeCallback = void (*)(void* userData);

// The tag word a valid handle carries ("PTMR" as a little-endian number).
constexpr uint32_t pxMixerTag = 0x50544D52;

// A handle over these back-ends (either may be null).
PxMixer* makeMixer(std::unique_ptr<PxMixerBackend> input, std::unique_ptr<PxMixerBackend> output);
// The mixer of the sound card behind an open PortAudio stream of that host
// API type: the ALSA host with a hardware card (PaAlsa_GetStreamInputCard /
// OutputCard). JACK, plug-in devices and streams without a card have none
// (null).
PxMixer* openMixer(PaStream* stream, int hostApiType);
// Closes a valid handle (tag checked); null or a foreign pointer is ignored.
void closeMixer(PxMixer* mixer);
bool isValidMixer(const PxMixer* mixer);
float getInputVolume(PxMixer* mixer);
void setInputVolume(PxMixer* mixer, float level);
// The same level for every index.
float getOutputVolume(PxMixer* mixer, int index);
void setOutputVolume(PxMixer* mixer, int index, float level);
// Replaces the change callback; it is called in the GUI thread whenever the
// element of that direction changes (also by the program's own settings).
// False when that direction has no back-end or nothing to watch; the
// callback is kept either way.
bool setVolumeChangeCallback(PxMixer* mixer, PxVolumeCallback callback, void* userData, bool isInput);

// The system volume of one PortAudio device as a percentage, with a listener
// told when it changes from outside. GUI thread only.
class PortMixerVolumeControl
{
public:
    // What stands in for "open a probe stream on the device and find its
    // mixer" (tests); null answers "no mixer". Empty restores the system's.
    using MixerOpener = std::function<PxMixer*(int device, bool isInput)>;
    static void setMixerOpenerForTesting(MixerOpener opener);

    virtual ~PortMixerVolumeControl();
    PortMixerVolumeControl(const PortMixerVolumeControl&) = delete;
    PortMixerVolumeControl& operator=(const PortMixerVolumeControl&) = delete;

    // Opens the mixer of the PortAudio device (closing one that is open);
    // every failure is logged and leaves the control without a mixer.
    virtual void open(int device) = 0;
    virtual bool isOpen() const { return mixer != nullptr; }
    // 0 without a mixer.
    virtual int getVolumePercent() = 0;
    // Nothing without a mixer.
    virtual void setVolumePercent(int percent) = 0;
    void close();
    bool getIsInput() const { return isInput; }

protected:
    PortMixerVolumeControl(bool isInput, VolumeControlListener* listener);
    // False when the set-up stopped early (no device information, no probe
    // stream); a device without a mixer still counts as set up.
    bool openOnDevice(int device);
    static void onVolumeChanged(void* userData);

    const bool isInput;
    PxMixer* mixer = nullptr;
    VolumeControlListener* const listener;
};

class PortMixerInputVolumeControl : public PortMixerVolumeControl
{
public:
    explicit PortMixerInputVolumeControl(VolumeControlListener* listener);
    void open(int device) override;
    int getVolumePercent() override;
    void setVolumePercent(int percent) override;
};

class PortMixerOutputVolumeControl : public PortMixerVolumeControl
{
public:
    explicit PortMixerOutputVolumeControl(VolumeControlListener* listener);
    void open(int device) override;
    int getVolumePercent() override;
    void setVolumePercent(int percent) override;
};

// A new control of that direction, not open.
std::unique_ptr<PortMixerVolumeControl> createVolumeControl(bool isInput, VolumeControlListener* listener);

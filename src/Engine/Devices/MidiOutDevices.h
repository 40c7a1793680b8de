#pragma once
#include "Audio/AudioFormat.h"
#include "Devices/PortAudioPlayer.h"
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

class DeviceOptionsManager;
class RtMidiIn;
class RtMidiOut;

// fluidsynth's handle types, declared as its header declares them.
typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

// --- The process-wide RtMidi objects ---------------------------------------------
//
// One input and one output object per process, made on first use: first on
// the ALSA sequencer, and when that is missing (RtMidi throws) on JACK. Each
// object reports its later errors through a callback that writes
// "RtMidi %i: %s" to the log instead of throwing. Null when neither back end
// could be opened. GUI thread (the device lists, the engine, the devices).
RtMidiIn* getSharedMidiIn();
RtMidiOut* getSharedMidiOut();
// Delete the object, if any; the next get makes a new one.
void releaseSharedMidiIn();
void releaseSharedMidiOut();

// The port names of the shared objects, in port order. An RtMidi failure
// lists no ports (logged). These are what the device options list.
QStringList scanMidiInputPorts();
QStringList scanMidiOutputPorts();
// Makes the device options list the RtMidi ports (again, after a test put
// its own listers in place).
void installRtMidiPortListers();

// --- Where an RtMidiOutDevice's messages go ---------------------------------------

// One MIDI output port as RtMidiOutDevice drives it: the shared RtMidi
// output object, or a stand-in that records the bytes.
class MidiOutPort
{
public:
    virtual ~MidiOutPort() = default;
    virtual unsigned int getPortCount() = 0;
    // True when the port is open afterwards.
    virtual bool openPort(unsigned int port, const std::string& portName) = 0;
    virtual void closePort() = 0;
    virtual void sendMessage(const std::vector<unsigned char>& message) = 0;
};

// The shared RtMidi output object as a MidiOutPort; makes it when needed.
// Without an RtMidi back end it has no ports and sends nothing.
class SharedRtMidiOutPort : public MidiOutPort
{
public:
    unsigned int getPortCount() override;
    bool openPort(unsigned int port, const std::string& portName) override;
    void closePort() override;
    void sendMessage(const std::vector<unsigned char>& message) override;
};

// --- MIDI output devices ------------------------------------------------------------

// Where the program sends MIDI notes. Channels 0..15, keys 0..127 (other
// keys are ignored), velocity 0..127 with a negative value standing for the
// default velocity, program 0..127, pitch bend -8192..8191 (0 = none).
// The base does nothing but remember whether it is open.
class MidiOutDevice
{
public:
    MidiOutDevice() = default;
    virtual ~MidiOutDevice() = default;
    MidiOutDevice(const MidiOutDevice&) = delete;
    MidiOutDevice& operator=(const MidiOutDevice&) = delete;

    virtual int getPortCount() { return 1; }
    virtual void open(unsigned int port);
    virtual void reset();
    virtual void setPlayerListener(PlayerListener* listener) { (void)listener; }
    virtual void programChange(int channel, int program) { (void)channel, (void)program; }
    virtual void noteOn(int channel, int key, int velocity) { (void)channel, (void)key, (void)velocity; }
    virtual void noteOff(int channel, int key) { (void)channel, (void)key; }
    virtual void allNotesOff(int channel) { (void)channel; }
    virtual void pitchBend(int channel, int value) { (void)channel, (void)value; }
    // +-200 cents is the full bend range: value = cents / 200 x 8191,
    // rounded halves up, then pitchBend.
    virtual void pitchBendCents(int channel, float cents);

    bool isOpened() const { return opened; }
    int getDefaultVelocity() const { return defaultVelocity; }
    // Kept within 0..127.
    void setDefaultVelocity(int velocity);

    // The value pitchBendCents sends for cents, limited to the bend range.
    static int centsToPitchBend(double cents);

protected:
    bool opened = false;
    int defaultVelocity = 127;
};

// Sends MIDI messages to a system MIDI output port through the shared
// RtMidi output object (or through the port given, for tests).
class RtMidiOutDevice : public MidiOutDevice
{
public:
    // On the shared RtMidi output object.
    RtMidiOutDevice();
    // On port, which the caller keeps alive as long as the device.
    explicit RtMidiOutDevice(MidiOutPort* port);
    ~RtMidiOutDevice() override;

    int getPortCount() override;
    // Closes first, then opens output port number port as "RtMidi Output";
    // a port that does not open is logged and leaves the device closed.
    void open(unsigned int port) override;
    void reset() override;
    // [0xC0 | channel, program]: a program change has one data byte.
    void programChange(int channel, int program) override;
    void noteOn(int channel, int key, int velocity) override;
    void noteOff(int channel, int key) override;
    // Controller 120, all sound off.
    void allNotesOff(int channel) override;
    void pitchBend(int channel, int value) override;

private:
    // Sends the bytes only while open.
    void send(std::initializer_list<unsigned char> bytes);

    std::unique_ptr<MidiOutPort> ownedPort;
    MidiOutPort* port = nullptr;
    std::vector<unsigned char> message;
};

// The playback source through which the synthesizer is heard: renders the
// attached synthesizer as interleaved stereo floats. The player pulls it
// while holding the driver's mutex; setSynth takes the same mutex, so a
// synthesizer is never detached in the middle of a render.
class FluidSynthPortAudioDriver : public PlayerSource
{
public:
    explicit FluidSynthPortAudioDriver(int latencyMs);

    void setSynth(fluid_synth_t* synth);
    // Reads "synth.sample-rate" and "audio.period-size" from the settings:
    // 32-bit float stereo at the rate (rounded), that many frames a buffer.
    void configure(fluid_settings_t* settings);

    bool render(float* buffer, int samples) override;
    // Without a synthesizer: false, nothing written.
    bool pull(float* buffer, int samples, int frames) override;
    void onStreamFinished(int code) override { (void)code; }
    PlaybackFormat* getFormat() override { return &format; }
    int getLatency() override { return latency; }
    int getFramesPerBuffer() override { return framesPerBuffer; }

    QMutex& getMutex() { return mutex; }

private:
    PlaybackFormat format;
    int latency = 0;
    int framesPerBuffer = 0;
    QMutex mutex;
    fluid_synth_t* synth = nullptr;  // guarded by mutex
};

// Plays MIDI notes itself with the FluidSynth synthesizer and a General MIDI
// sound font, heard through its own PortAudio player on the main output
// device. Silent (every note call does nothing) until open has loaded the
// sound font.
class FSMidiOutDevice : public MidiOutDevice
{
public:
    // The sound-font setting's default name, sought in the resources folder.
    static const QString defaultSoundFontName;
    // Where the system's General MIDI sound font is: the fallback when the
    // setting names no file.
    static const QString systemSoundFontPath;

    // The caller keeps deviceOptions alive as long as the device.
    explicit FSMidiOutDevice(DeviceOptionsManager& deviceOptions);
    ~FSMidiOutDevice() override;

    // The sound-font setting: a file name in the resources folder or an
    // absolute path. An empty text restores the default. Takes effect at the
    // next open.
    void setSoundFont(const QString& nameOrPath);
    QString getSoundFont() const { return soundFont; }
    // The file tried when the setting names none (systemSoundFontPath at
    // first); an empty text: no fallback.
    void setFallbackSoundFont(const QString& path) { fallbackSoundFont = path; }
    // The file open would load: the setting in the resources folder (or as
    // an absolute path), else the fallback; an empty text when neither is a
    // regular file.
    QString findSoundFontFile() const;

    // Builds the synthesizer, starts the player and loads the sound font;
    // the port is not used. Without a sound font: one error line in the log,
    // and the device stays closed and silent.
    void open(unsigned int port) override;
    // Tears the synthesizer down and stops the player.
    void reset() override;
    void setPlayerListener(PlayerListener* listener) override;
    void programChange(int channel, int program) override;
    void noteOn(int channel, int key, int velocity) override;
    void noteOff(int channel, int key) override;
    void allNotesOff(int channel) override;
    void pitchBend(int channel, int value) override;

    // True once a sound font is loaded (notes sound).
    bool isReady() const { return soundFontId != -1; }
    FluidSynthPortAudioDriver& getDriver() { return *driver; }
    PortAudioPlayer& getPlayer() { return *player; }

private:
    // The rate of the main output device, or 44100 when it cannot tell.
    double outputSampleRate() const;

    DeviceOptionsManager& deviceOptions;
    QString soundFont;
    QString fallbackSoundFont;
    int soundFontId = -1;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    std::unique_ptr<FluidSynthPortAudioDriver> driver;
    std::unique_ptr<PortAudioPlayer> player;
};

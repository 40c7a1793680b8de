/*
 * Plays MIDI notes by one of two routes: raw MIDI bytes to a system port, or the FluidSynth
 * synthesizer heard through a PortAudio player. The byte route runs from RtMidiOutDevice through a
 * MidiOutPort to one process-wide RtMidi object, made on demand under a mutex. On the other route
 * FSMidiOutDevice owns the synthesizer, and the player pulls its audio through
 * FluidSynthPortAudioDriver under the driver's mutex. Notes pass only after a successful open, and
 * reset detaches the synthesizer before deleting it. RtMidi exceptions end in the log, and callers
 * get an empty list, zero or false.
 */
#include "Devices/MidiOutDevices.h"
#include "Devices/DeviceOptionsManager.h"
#include "Devices/PortAudioSystem.h"
#include "Platform/LogFile.h"
#include "Platform/ResourcePath.h"
#include "Util/Rounding.h"
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <RtMidi.h>
#include <fluidsynth.h>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{
// The 14-bit bend range centred on 0; adding 8192 turns it into the 0..16383 that MIDI and
// FluidSynth take.
constexpr int pitchBendMin = -8192;
constexpr int pitchBendMax = 8191;
constexpr int fluidPeriodSize = 512;
constexpr double fallbackSampleRate = 44100.0;

// RtMidi's later errors come here instead of being thrown (or printed).
void logRtMidiError(RtMidiError::Type type, const std::string& text, void*)
{
    const bool warning = type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING;
    Logger::printMessage(warning ? 2 : 1, "RtMidi %i: %s", static_cast<int>(type), text);
}

void logFluidMessage(int level, const char* message, void*)
{
    int ours = 5;
    if (level == FLUID_PANIC || level == FLUID_ERR)
        ours = 1;
    else if (level == FLUID_WARN)
        ours = 2;
    Logger::printMessage(ours, "FluidSynth: %s", message ? message : "");
}

// FluidSynth writes its messages to the log rather than to the terminal.
void routeFluidLog()
{
    // The log functions are set for the whole process, so one round serves every device and every
    // later open.
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, &logFluidMessage, nullptr);
    });
}

// Guards the two pointers below. A function-local static is built on first use, so the
// initialisation order of source files does not matter.
std::mutex& sharedMidiMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Gives out the pointer itself by reference so that get and release can replace it; hold
// sharedMidiMutex while touching it.
RtMidiIn*& sharedIn()
{
    static RtMidiIn* object = nullptr;
    return object;
}

RtMidiOut*& sharedOut()
{
    static RtMidiOut* object = nullptr;
    return object;
}

// Makes an RtMidi object on the ALSA sequencer, else on JACK. RtMidi's own
// choice of back end gives up at the first back end that throws, so each is
// asked for by name.
template <typename Object, typename... Args>
Object* makeRtMidiObject(const char* what, Args... args)
{
    for (RtMidi::Api api : {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK}) {
        try {
            // The constructor throws when its back end is missing, which leads to the next turn of
            // the loop. The callback can be set only afterwards, so it sees later errors alone.
            Object* object = new Object(api, args...);
            object->setErrorCallback(&logRtMidiError, nullptr);
            return object;
        } catch (const RtMidiError& error) {
            Logger::printMessage(2, "%s: %s", what, error.getMessage());
        }
    }
    Logger::printMessage(2, "%s: no MIDI system", what);
    return nullptr;
}

template <typename Object>
QStringList portNamesOf(Object* object)
{
    QStringList names;
    if (!object)
        return names;
    try {
        const unsigned int count = object->getPortCount();
        for (unsigned int i = 0; i < count; ++i)
            names << QString::fromUtf8(object->getPortName(i).c_str());
    } catch (const RtMidiError& error) {
        Logger::printMessage(1, "RtMidi: %s", error.getMessage());
        // A throw half way drops the names read so far: the list is never cut short, and an index
        // in it is the port number.
        names.clear();
    }
    return names;
}

int clampBend(int value)
{
    return std::max(pitchBendMin, std::min(pitchBendMax, value));
}

// A key outside the range is refused, not masked, since 128 & 0x7F would sound key 0 instead.
bool validKey(int key)
{
    return key >= 0 && key < 128;
}
}  // namespace

// --- Shared RtMidi objects ---------------------------------------------------------

RtMidiIn* getSharedMidiIn()
{
    std::lock_guard<std::mutex> locker(sharedMidiMutex());
    // A failed attempt leaves the pointer null, so each later call tries both back ends again.
    if (!sharedIn())
        sharedIn() = makeRtMidiObject<RtMidiIn>("MIDI input", std::string("RtMidi Input Client"), 100u);
    return sharedIn();
}

RtMidiOut* getSharedMidiOut()
{
    std::lock_guard<std::mutex> locker(sharedMidiMutex());
    if (!sharedOut())
        sharedOut() = makeRtMidiObject<RtMidiOut>("MIDI output", std::string("RtMidi Output Client"));
    return sharedOut();
}

// The null makes the next get build a new object. Pointers handed out earlier are invalid from
// here on.
void releaseSharedMidiIn()
{
    std::lock_guard<std::mutex> locker(sharedMidiMutex());
    delete sharedIn();
    sharedIn() = nullptr;
}

void releaseSharedMidiOut()
{
    std::lock_guard<std::mutex> locker(sharedMidiMutex());
    delete sharedOut();
    sharedOut() = nullptr;
}

QStringList scanMidiInputPorts()
{
    return portNamesOf(getSharedMidiIn());
}

QStringList scanMidiOutputPorts()
{
    return portNamesOf(getSharedMidiOut());
}

void installRtMidiPortListers()
{
    MidiPortListing::setListers(&scanMidiInputPorts, &scanMidiOutputPorts);
}

// --- SharedRtMidiOutPort -------------------------------------------------------------

unsigned int SharedRtMidiOutPort::getPortCount()
{
    RtMidiOut* out = getSharedMidiOut();
    if (!out)
        return 0;
    try {
        return out->getPortCount();
    } catch (const RtMidiError& error) {
        Logger::printMessage(1, "RtMidi: %s", error.getMessage());
        return 0;
    }
}

bool SharedRtMidiOutPort::openPort(unsigned int port, const std::string& portName)
{
    RtMidiOut* out = getSharedMidiOut();
    if (!out)
        return false;
    try {
        out->openPort(port, portName);
    } catch (const RtMidiError& error) {
        Logger::printMessage(1, "RtMidi: %s", error.getMessage());
        return false;
    }
    // Errors reach the callback and do not throw: ask whether it opened.
    return out->isPortOpen();
}

void SharedRtMidiOutPort::closePort()
{
    // Reads the pointer directly instead of calling getSharedMidiOut: closing must not create an
    // object, and the mutex is not recursive, so the getter would deadlock under this lock.
    std::lock_guard<std::mutex> locker(sharedMidiMutex());
    if (RtMidiOut* out = sharedOut()) {
        try {
            out->closePort();
        } catch (const RtMidiError& error) {
            Logger::printMessage(1, "RtMidi: %s", error.getMessage());
        }
    }
}

void SharedRtMidiOutPort::sendMessage(const std::vector<unsigned char>& message)
{
    RtMidiOut* out = getSharedMidiOut();
    if (!out)
        return;
    try {
        out->sendMessage(&message);
    } catch (const RtMidiError& error) {
        Logger::printMessage(1, "RtMidi: %s", error.getMessage());
    }
}

// --- MidiOutDevice -------------------------------------------------------------------

void MidiOutDevice::open(unsigned int)
{
    opened = true;
}

void MidiOutDevice::reset()
{
    opened = false;
}

void MidiOutDevice::setDefaultVelocity(int velocity)
{
    // The noteOn overrides limit a velocity only from above once the default is put in, so the
    // lower limit has to be kept here.
    defaultVelocity = std::max(0, std::min(127, velocity));
}

// 100 cents gives 4095.5, rounded up to 4096; -100 gives -4095.5, which rounds up to -4095. 200
// cents reaches the top, 8191, while -200 gives -8191, one short of the bottom.
int MidiOutDevice::centsToPitchBend(double cents)
{
    // NaN would fail both limit tests below, and converting it to int is undefined, so it counts
    // as no bend.
    if (std::isnan(cents))
        return 0;
    const double value = cents / 200.0 * 8191.0;
    // The limits are tested on the double because a huge or infinite value would not fit the int
    // of the cast.
    if (value >= pitchBendMax)
        return pitchBendMax;
    if (value <= pitchBendMin)
        return pitchBendMin;
    return clampBend(static_cast<int>(roundHalfUp(value)));
}

void MidiOutDevice::pitchBendCents(int channel, float cents)
{
    // Calls the virtual pitchBend, so a device that overrides that one gets bends in cents as
    // well.
    pitchBend(channel & 0xFF, centsToPitchBend(cents));
}

// --- RtMidiOutDevice -------------------------------------------------------------------

RtMidiOutDevice::RtMidiOutDevice() : ownedPort(new SharedRtMidiOutPort), port(ownedPort.get()), message(3, 0)
{
    // Makes the shared object now, so a missing MIDI system is logged at construction and not
    // first at open.
    getSharedMidiOut();
}

RtMidiOutDevice::RtMidiOutDevice(MidiOutPort* givenPort) : port(givenPort), message(3, 0)
{
}

RtMidiOutDevice::~RtMidiOutDevice()
{
    // ownedPort is destroyed after this body, so port is still valid here. A port given by the
    // caller is closed too and must still be alive.
    MidiOutDevice::reset();
    if (port)
        port->closePort();
}

int RtMidiOutDevice::getPortCount()
{
    return port ? static_cast<int>(port->getPortCount()) : 0;
}

void RtMidiOutDevice::open(unsigned int portNumber)
{
    // The old port goes first, so a failed switch leaves the device closed rather than on the
    // previous port.
    reset();
    if (!port)
        return;
    if (port->openPort(portNumber, "RtMidi Output"))
        opened = true;
    else
        Logger::printMessage(1, "RtMidi: MIDI output port %u did not open", portNumber);
}

void RtMidiOutDevice::reset()
{
    MidiOutDevice::reset();
    if (port)
        port->closePort();
}

void RtMidiOutDevice::send(std::initializer_list<unsigned char> bytes)
{
    // Messages before open or after reset are dropped silently. The member vector starts with
    // three bytes, enough for each message built below, so assign needs no new memory.
    if (!opened || !port)
        return;
    message.assign(bytes.begin(), bytes.end());
    port->sendMessage(message);
}

void RtMidiOutDevice::programChange(int channel, int program)
{
    // A program change carries one data byte; a third byte would be taken
    // as a second change, to program 0.
    send({static_cast<unsigned char>(0xC0 | (channel & 0x0F)), static_cast<unsigned char>(program & 0x7F)});
}

void RtMidiOutDevice::noteOn(int channel, int key, int velocity)
{
    if (!validKey(key))
        return;
    // Tested before the upper limit because a negative value asks for the default. Zero passes
    // through, and MIDI receivers take a note-on with velocity 0 as a note-off.
    if (velocity < 0)
        velocity = defaultVelocity;
    velocity = std::min(127, velocity);
    // The low four bits of the status byte carry the channel. The mask keeps a larger number from
    // changing the kind of message: channel 16 goes out on 0.
    send({static_cast<unsigned char>(0x90 | (channel & 0x0F)), static_cast<unsigned char>(key),
          static_cast<unsigned char>(velocity)});
}

void RtMidiOutDevice::noteOff(int channel, int key)
{
    if (!validKey(key))
        return;
    send({static_cast<unsigned char>(0x80 | (channel & 0x0F)), static_cast<unsigned char>(key), 0});
}

void RtMidiOutDevice::allNotesOff(int channel)
{
    // Controller 120 cuts sounding notes at once; 123, all notes off, would let them fade through
    // their release.
    send({static_cast<unsigned char>(0xB0 | (channel & 0x0F)), 120, 0});
}

void RtMidiOutDevice::pitchBend(int channel, int value)
{
    // Sent as two 7-bit halves, the low one first: 0 becomes 8192, bytes 0 and 64, and 8191
    // becomes 16383, bytes 127 and 127.
    const int biased = clampBend(value) + 8192;
    send({static_cast<unsigned char>(0xE0 | (channel & 0x0F)), static_cast<unsigned char>(biased & 0x7F),
          static_cast<unsigned char>((biased >> 7) & 0x7F)});
}

// --- FluidSynthPortAudioDriver ------------------------------------------------------------

FluidSynthPortAudioDriver::FluidSynthPortAudioDriver(int latencyMs) : latency(latencyMs)
{
}

void FluidSynthPortAudioDriver::setSynth(fluid_synth_t* newSynth)
{
    // Waits for a pull in progress to end, so after setSynth(nullptr) returns the old synthesizer
    // can be deleted.
    QMutexLocker locker(&mutex);
    synth = newSynth;
}

void FluidSynthPortAudioDriver::configure(fluid_settings_t* settings)
{
    // Takes no mutex, so it belongs before the start of the player, as in open.
    double rate = 0.0;
    int periodSize = 0;
    fluid_settings_getnum(settings, "synth.sample-rate", &rate);
    fluid_settings_getint(settings, "audio.period-size", &periodSize);
    framesPerBuffer = std::max(0, periodSize);
    const int32_t roundedRate = static_cast<int32_t>(roundHalfUp(rate));
    format = PlaybackFormat();
    format.isFloat = 1;
    format.channels = 2;
    format.sampleRate = roundedRate;
    // Two channels of four-byte floats make 8 bytes a frame; 44100 Hz gives 352800 bytes a second.
    format.bytesPerFrame = 8;
    format.bytesPerSecond = 8 * roundedRate;
    format.bitsPerSample = 32;
}

bool FluidSynthPortAudioDriver::render(float*, int)
{
    // Produces nothing: the sound comes from pull.
    return false;
}

bool FluidSynthPortAudioDriver::pull(float* buffer, int, int frames)
{
    // The player holds the mutex around this call.
    if (!synth || frames <= 0)
        return false;
    // Left starts at offset 0 and right at 1, both with stride 2, so frame 3 fills elements 6 and
    // 7. The buffer must hold 2 x frames floats.
    fluid_synth_write_float(synth, frames, buffer, 0, 2, buffer, 1, 2);
    return true;
}

// --- FSMidiOutDevice ---------------------------------------------------------------------------

const QString FSMidiOutDevice::defaultSoundFontName = QStringLiteral("FluidR3_GM2-2.SF2");
const QString FSMidiOutDevice::systemSoundFontPath = QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2");

FSMidiOutDevice::FSMidiOutDevice(DeviceOptionsManager& options)
    : deviceOptions(options),
      soundFont(defaultSoundFontName),
      fallbackSoundFont(systemSoundFontPath),
      driver(new FluidSynthPortAudioDriver(options.waveGeneratorLatency)),
      player(new PortAudioPlayer(options, driver->getMutex(), 3, false))
{
    // The player already holds the driver's mutex, so the driver has to be built first; the order
    // of the class members sees to that.
    player->setSource(driver.get());
}

FSMidiOutDevice::~FSMidiOutDevice()
{
    reset();
    // The player goes before the driver, whose mutex and audio it uses.
    player.reset();
    driver.reset();
}

void FSMidiOutDevice::setSoundFont(const QString& nameOrPath)
{
    soundFont = nameOrPath.isEmpty() ? defaultSoundFontName : nameOrPath;
}

QString FSMidiOutDevice::findSoundFontFile() const
{
    // Only a regular file is handed to FluidSynth: never a device, a pipe or
    // a folder.
    const QString wanted = QFileInfo(soundFont).isAbsolute() ? soundFont : TnGetResourcePath(soundFont);
    if (QFileInfo(wanted).isFile())
        return wanted;
    if (!fallbackSoundFont.isEmpty() && QFileInfo(fallbackSoundFont).isFile())
        return fallbackSoundFont;
    return QString();
}

double FSMidiOutDevice::outputSampleRate() const
{
    int hostApiType = 0;
    const int device = deviceOptions.getOutputPaDevice(0, hostApiType);
    if (device < 0)
        return fallbackSampleRate;
    // A rate outside 8000..96000 is not taken over: a device reporting 192000 leads to 44100.
    for (const PortAudioSystem::DeviceInfo& info : PortAudioSystem::scanDevices().devices)
        if (info.index == device && info.defaultSampleRate >= 8000.0 && info.defaultSampleRate <= 96000.0)
            return info.defaultSampleRate;
    return fallbackSampleRate;
}

void FSMidiOutDevice::open(unsigned int)
{
    // Looked up before the opened test, so a repeated open whose sound font has gone logs the
    // error while the running synthesizer stays as it is.
    const QString path = findSoundFontFile();
    if (path.isEmpty()) {
        const QString wanted = QFileInfo(soundFont).isAbsolute() ? soundFont : TnGetResourcePath(soundFont);
        Logger::printMessage(1, "Cannot open sound font file %s. MIDI and piano playback unavailable.", wanted);
        return;
    }
    // A changed sound-font setting therefore needs a reset before open loads it.
    if (opened)
        return;
    routeFluidLog();

    settings = new_fluid_settings();
    if (!settings) {
        Logger::logErrorNarrow("FluidSynth: new_fluid_settings failed");
        return;
    }
    // No audio driver of FluidSynth's own: the player renders the synthesizer.
    fluid_settings_setnum(settings, "synth.sample-rate", outputSampleRate());
    fluid_settings_setint(settings, "audio.period-size", fluidPeriodSize);
    fluid_settings_setstr(settings, "audio.sample-format", "float");
    // The settings must be complete before this call, and the synthesizer goes on using them, so
    // they are deleted after it.
    synth = new_fluid_synth(settings);
    if (!synth) {
        Logger::logErrorNarrow("FluidSynth: new_fluid_synth failed");
        delete_fluid_settings(settings);
        settings = nullptr;
        return;
    }
    const QByteArray fileName = QFile::encodeName(path);
    // The 1 lets the channels pick their presets from the new font without waiting for a program
    // change.
    soundFontId = fluid_synth_sfload(synth, fileName.constData(), 1);
    if (soundFontId == FLUID_FAILED) {
        // Nothing would sound: tear down at once so that a later open
        // tries again instead of finding the device already open.
        soundFontId = -1;
        Logger::printMessage(1, "Cannot open sound font file %s. MIDI and piano playback unavailable.", path);
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        synth = nullptr;
        settings = nullptr;
        return;
    }
    // Attached and configured before the start, so that the first pull finds a synthesizer and a
    // format.
    driver->setSynth(synth);
    driver->configure(settings);
    // Opening follows every engine start and device change, not a user's
    // command: with no output device the synthesizer is ready but unheard,
    // and that goes to the log rather than to a message box.
    if (deviceOptions.outputDevices.empty())
        Logger::logMessageNarrow("FluidSynth: no playback device, the synthesizer is not heard.");
    else
        player->start();
    opened = true;
}

void FSMidiOutDevice::reset()
{
    // Covers a device never opened, a failed open and a second reset, each of which leaves synth
    // null.
    if (!synth)
        return;
    MidiOutDevice::reset();
    // The order matters: detaching ends the rendering, the player stops, and only then are the
    // font, the synthesizer and last its settings freed.
    driver->setSynth(nullptr);
    player->stop(true);
    if (soundFontId != -1)
        fluid_synth_sfunload(synth, static_cast<unsigned int>(soundFontId), 0);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    // Also turns isReady false, so later note calls return before they reach the deleted
    // synthesizer.
    soundFontId = -1;
    synth = nullptr;
    settings = nullptr;
}

void FSMidiOutDevice::setPlayerListener(PlayerListener* listener)
{
    player->setListener(listener);
}

void FSMidiOutDevice::programChange(int channel, int program)
{
    if (isReady())
        fluid_synth_program_change(synth, channel & 0xFF, program & 0x7F);
}

void FSMidiOutDevice::noteOn(int channel, int key, int velocity)
{
    if (!isReady() || !validKey(key))
        return;
    if (velocity < 0)
        velocity = defaultVelocity;
    fluid_synth_noteon(synth, channel & 0xFF, key, std::min(127, velocity));
}

void FSMidiOutDevice::noteOff(int channel, int key)
{
    if (isReady() && validKey(key))
        fluid_synth_noteoff(synth, channel & 0xFF, key);
}

void FSMidiOutDevice::allNotesOff(int channel)
{
    if (isReady())
        fluid_synth_cc(synth, channel & 0xFF, 120, 0);
}

void FSMidiOutDevice::pitchBend(int channel, int value)
{
    // FluidSynth takes 0..16383 with 8192 as the centre, so no bend, 0, is passed as 8192.
    if (isReady())
        fluid_synth_pitch_bend(synth, channel & 0xFF, clampBend(value) + 8192);
}

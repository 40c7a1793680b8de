#pragma once
#include <portaudio.h>
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

// The process-wide PortAudio state and the device enumeration the device
// lists, players and recorders share.
//
// PortAudio scans the system's devices only while it initialises, and it must
// be initialised once per process before any stream is opened. The guard made
// here keeps it initialised from the first call of ensureInitialised until the
// process ends or terminate() is called; only a forced re-initialisation
// (a device rescan) terminates and initialises it again. Streams still open at
// a re-initialisation are the caller's concern: stop them first.
//
// All functions are meant for the GUI thread; they are serialised by a mutex
// all the same, so a stray call from another thread does no harm. None of
// them waits for PortAudio without bound: streams are stopped and closed on
// a thread of their own (see closeStream), and a call that finds PortAudio
// held longer than streamEndLimitMs by a stop that does not return gives up
// (it is logged): no stream is opened or started, no devices are scanned.
//
// Every stream with a callback is opened through openStream, which watches
// its callbacks: a started JACK stream whose callbacks stop coming (JACK
// dropped the client, or its server went) is what audioConnectionInterrupted
// tells of.
namespace PortAudioSystem
{
// PortAudio's published host-API type ids of the hosts listed here.
constexpr int hostApiAlsa = 8;
constexpr int hostApiJack = 12;

// One PortAudio device as the lists need it.
struct DeviceInfo
{
    int index = -1;          // PortAudio device index
    int hostApiType = -1;    // PortAudio host-API type id; -1 when the host API is unknown
    QString name;            // the device name, decoded as UTF-8
    QByteArray rawName;      // the device name as PortAudio gives it
    QByteArray hostApiName;  // the host API's name as PortAudio gives it; empty when unknown
    int maxInputChannels = 0;
    int maxOutputChannels = 0;
    double defaultSampleRate = 0.0;
    double defaultLowInputLatency = 0.0;    // seconds
    double defaultLowOutputLatency = 0.0;   // seconds
    double defaultHighInputLatency = 0.0;   // seconds
    double defaultHighOutputLatency = 0.0;  // seconds
};

// Everything one scan sees: the devices in PortAudio device order and the
// default devices (-1 when PortAudio names none).
struct DeviceList
{
    std::vector<DeviceInfo> devices;
    int defaultInputDevice = -1;
    int defaultOutputDevice = -1;
};

// Makes sure PortAudio is initialised. When the guard exists and reinitialise
// is false, nothing happens. With reinitialise true, an existing guard first
// terminates PortAudio ("Pa_Terminate returned %s" logged at error level on
// failure; after its JACK server went, "PortAudio: the JACK server it was
// connected to has gone; PortAudio starts afresh" as a warning first). A new
// guard routes ALSA's library messages to the log at debug level and
// initialises PortAudio ("Pa_Initialize returned %s" at error level on
// failure). The guard is kept even when initialisation failed: the scan
// then sees no devices.
//
// PortAudio starts on the stream ender's thread (see closeStream), and the
// caller waits at most deviceScanLimitMs: a JACK server that hangs keeps the
// JACK host's client open waiting for minutes. Past the limit the caller
// goes on without PortAudio (isStarting; no devices, no stream opens), and
// takeLateStart tells once it has started.
void ensureInitialised(bool reinitialise = false);

// True while a start of PortAudio goes on past the limit.
bool isStarting();

// True once after a start that went on past the limit has ended: the
// devices are then to be scanned again (without a fresh start).
bool takeLateStart();

// Terminates PortAudio and drops the guard (the next use initialises it
// again); waits for it at most deviceScanLimitMs (then it is left to the
// end of the process). For the program's orderly end, once every stream is closed; it is
// not called from a static destructor at exit (see the .cpp).
void terminate();

// Whether a JACK server answers (none is started) and, unless clientName is
// empty, knows a client of that name. Blocks as long as the server takes.
bool jackServerKnows(const QByteArray& clientName);

// Whether JACK has told PortAudio's JACK host that its server shut down
// (a server of the same name started since makes no difference: it does
// not know the host's client). Until the next re-initialisation its JACK
// devices cannot be opened (openStream refuses them).
bool jackHostLost();

// True while PortAudio's JACK host holds a client that JACK has not shut
// down (the server is there, and its loss will be noticed without asking).
bool jackHostConnected();

// How many times, in this process, the server of PortAudio's JACK host shut
// down under it; part of the device-change fingerprint, so that a server
// that went and came back between two polls is noticed.
int jackServerLosses();

// How closeStream ends a stream before it closes it.
enum class StreamEnd
{
    Close,  // only closes (PortAudio aborts a stream that still runs)
    Stop,   // lets the buffers play out first
    Abort,
};

// Pa_OpenStream, except for a device of a JACK host that has lost its
// server (jackHostLost): opening there would crash inside libjack, so it
// returns paDeviceUnavailable without asking PortAudio.
PaError openStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                   double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                   PaStreamCallback* callback, void* userData);

// Pa_StartStream, except for a stream of a JACK host that has lost its
// server: paDeviceUnavailable then, without asking PortAudio.
PaError startStream(PaStream* stream);

// How long the GUI thread waits for a stream's stop and close, or for
// PortAudio held by one, in milliseconds.
constexpr int streamEndLimitMs = 2000;
// How long the GUI thread waits for PortAudio to start (a device scan), or
// to end, in milliseconds.
constexpr int deviceScanLimitMs = 2000;
// How long a started JACK stream may go without a callback before its
// connection counts as interrupted, in milliseconds.
constexpr int streamStallLimitMs = 3000;

// Pa_SetStreamFinishedCallback for a stream opened by openStream: the
// callback is called with the userData given to openStream, and not at all
// once the stream has been given up.
void setFinishedCallback(PaStream* stream, PaStreamFinishedCallback* callback);

// Stops or aborts a stream as end says, then closes it; a failure is logged
// at error level as "Pa_StopStream (<label>) returned %s" (likewise
// Pa_AbortStream and Pa_CloseStream). A stream of a JACK host that has lost
// its server is only stopped (PortAudio's wait for its gone process thread
// ended, see JackClientWatch) and left for the next re-initialisation or
// terminate to close. Either way no callback of the stream comes
// afterwards. Not from the stream's own callback.
//
// The work runs on the stream ender's thread; the caller waits at most
// streamEndLimitMs. Past that the stream is given up: "PortAudio: the
// <label> stream did not stop within 2000 ms; it is given up" is logged, no
// callback of it reaches its owner any more (the owner may go), and for a
// JACK stream (or one whose host is unknown) PortAudio's JACK client is
// given up as if JACK had dropped it (jackHostLost from then on; the stop
// still waiting is woken, and the stream is left for the next
// re-initialisation). Either way the call returns.
void closeStream(PaStream* stream, StreamEnd end, const char* label);

// True when PortAudio's JACK connection is interrupted: JACK ended the
// client's connection or its server went (jackHostLost), or a started JACK
// stream has had no callback for streamStallLimitMs (JACK dropped the
// client without a word). What runs on it plays or records nothing; the
// engine stops it and starts PortAudio afresh (ensureInitialised(true))
// once none of its streams is open.
bool audioConnectionInterrupted();

// Gives up PortAudio's JACK client (jackHostLost from now), the reason
// logged: stops and closes on it then no longer wait for it.
void giveUpJackConnection(const char* reason);

// Tests only: a function every stream callback calls first, on the audio
// thread (one that sleeps makes a client miss its deadline); null for none.
void setCallbackHookForTesting(void (*hook)());

// True once a guard exists (whether or not PortAudio came up).
bool hasGuard();
// True when the guard exists and Pa_Initialize succeeded.
bool isInitialised();

// The devices and defaults PortAudio sees now; initialises PortAudio first
// when no guard exists. Empty when initialisation failed. With a device-list
// override installed (tests), its list is returned instead and PortAudio is
// not touched.
DeviceList scanDevices();

// The name a device is listed under: "ALSA: " or "JACK: " followed by the
// device name; an empty text for devices of any other host API.
QString entryNameFor(const DeviceInfo& device);

// PortAudio's text for an error code.
QString errorText(int paError);

// Replaces what scanDevices returns, for tests without sound hardware; an
// empty function restores the real scan. While one is installed,
// ensureInitialised does nothing.
void setDeviceListOverrideForTesting(std::function<DeviceList()> provider);
}

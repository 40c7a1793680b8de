#pragma once
#include "Audio/RecordingFormatSource.h"
#include "Settings/LoadableFromXML.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class RecorderBase;

// One entry of an audio device list. The name (with its host prefix) is the
// key a choice is saved under.
struct AudioDeviceEntry
{
    QString name;
    int hostApiType = 0;   // PortAudio host-API type id; 0 = the tone-generator pseudo-device
    int deviceIndex = 0;   // PortAudio device index
};

// The MIDI port names the MIDI lists offer after their fixed entries. The
// MIDI back end installs its listers; until then there are no ports. A
// lister that throws lists none.
namespace MidiPortListing
{
using Lister = std::function<QStringList()>;
// Empty functions list no ports.
void setListers(Lister inputPorts, Lister outputPorts);
QStringList inputPortNames();
QStringList outputPortNames();
}

// The settings record of the audio and MIDI devices and of the recording
// format. It lists the system's devices, remembers each role's choice by its
// name and finds that name again whenever the lists are rebuilt. It only
// chooses: it never opens a stream or a port. GUI thread only.
class DeviceOptionsManager : public LoadableFromXML, public RecordingFormatSource
{
public:
    // Sets the defaults; with scan set, also scans the devices (without
    // re-initialising PortAudio).
    explicit DeviceOptionsManager(bool scan = false);
    DeviceOptionsManager(const DeviceOptionsManager&) = default;
    DeviceOptionsManager& operator=(const DeviceOptionsManager&) = default;
    ~DeviceOptionsManager() override;

    // --- Persisted fields (attribute = field name) ---------------------------
    bool enableWASAPI = false;        // kept for the settings file; no effect here
    QString inputDevice;
    int32_t inputSamplingRate2 = 44100;
    int32_t inputBitDepthType = 0;    // 0 16-bit, 1 24-bit, 2 32-bit integer, 3 float
    int32_t inputChannelFormat3 = 1;  // channel format code 0..5
    int32_t inputBuffers = 4;
    int32_t inputLatencyWin = 80;     // ms
    int32_t outputBuffers = 3;
    int32_t outputLatency = 100;      // ms
    int32_t midiVelocity = 100;       // 0..127
    float playbackVolume = 1.0f;      // 0..1
    int32_t waveGeneratorSamplingRate2 = 44100;
    int32_t waveGeneratorLatency = 80;  // ms
    QString outputDevice;
    QString signalOutDevice;
    QString midiOutDevice3;
    QString midiInDevice;
    int32_t midiOutInstrument = 0;      // negative: the built-in sine player
    int32_t tonePlayerInstrument = 92;  // negative: the built-in sine player

    // The folder the recording temporary files go in: the base folder of
    // the settings ("recordingTempFolder" attribute) followed by "TnTemp/".
    // The audio store and the engine use this path as it stands; change the
    // base with setRecordingTempFolder. By default the base is the user's
    // private cache folder, never a fixed folder in the shared /tmp.
    QString recordingTempFolder;

    // --- Lists (not persisted) -----------------------------------------------
    std::vector<AudioDeviceEntry> inputDevices;
    std::vector<AudioDeviceEntry> outputDevices;
    QStringList midiInDevices;
    QStringList midiOutDevices;
    int32_t inputDeviceIndex = 0;
    int32_t outputDeviceIndex = 0;
    int32_t signalOutDeviceIndex = 0;
    int32_t midiInDeviceIndex = 0;
    int32_t midiOutDeviceIndex = 0;
    std::vector<int32_t> supportedSampleRates;     // ascending, no duplicates
    std::vector<int32_t> supportedChannelFormats;  // ascending, no duplicates
    std::vector<int32_t> supportedBitDepthTypes;   // ascending, no duplicates

    // --- Scanning --------------------------------------------------------------
    // Makes sure PortAudio is initialised (again, with reinitialise), rebuilds
    // the four lists and resolves every choice.
    void scanDevices(bool reinitialise);
    // The PortAudio step of scanDevices alone.
    void initialisePortAudio(bool reinitialise);
    // Recomputes the supported-format lists through the recorder's queries.
    void updateSupportedInputFormats(RecorderBase& recorder);
    // Takes the format the recorder's probe answers for the current one.
    void adjustToSupportedFormat(RecorderBase& recorder);

    // --- Choices (positions in the lists; nothing is opened) -----------------
    void selectInputDevice(int index);
    void setOutputDevice(int index);
    void setSignalOutDevice(int index);
    void selectMidiInDevice(int index);
    void selectMidiOutDevice(int index);
    void setInputSampleRateByIndex(int index);
    void setWaveGeneratorRateByIndex(int index);
    void setEnableWASAPI(bool on) { enableWASAPI = on; }
    void setMidiOutInstrument(int instrument) { midiOutInstrument = instrument; }
    void setTonePlayerInstrument(int instrument) { tonePlayerInstrument = instrument; }
    // The base folder of the recording temporary folder; a trailing "/" is
    // added when missing. An empty path is ignored; a relative one is
    // refused (logged) and the default base taken.
    void setRecordingTempFolder(const QString& path);

    // Chooses the tone-generator pseudo-device as input (adding its entry
    // when the input list lacks one), or, with on clear, the first other
    // input entry (none when there is no other).
    void setToneGeneratorInput(bool on);

    // --- Queries ---------------------------------------------------------------
    QString getInputDeviceName() const;
    int32_t getInputDeviceIndex() const;
    // -1 when no input entry is chosen.
    int getInputPaDevice() const;
    // role 1 = the signal output, any other = the main output. -1 (and
    // hostApiType untouched) when no entry is chosen.
    int getOutputPaDevice(int role, int& hostApiType) const;
    void getOutputDeviceNames(QStringList& out) const;
    bool isToneGeneratorInput() const override;
    // Whether the input list holds a device of the system (the
    // tone-generator pseudo-device does not count).
    bool hasSystemInputDevice() const;
    // RecordingFormatSource: the persisted input format.
    int32_t getInputSamplingRate() const override { return inputSamplingRate2; }
    int32_t getInputBitDepthType() const override { return inputBitDepthType; }
    int32_t getInputChannelFormat() const override { return inputChannelFormat3; }
    int findToneGeneratorInput() const;
    int getSampleRateIndex() const;
    int getChannelFormatIndex() const;
    int getBitDepthIndex() const;
    int getWaveGeneratorRateIndex() const;
    static const std::vector<int32_t>& getStandardSampleRates();
    // recordingTempFolder: the folder the recording temporary files go in.
    QString getRecordingTempPath() const { return recordingTempFolder; }
    // The base folder recordingTempFolder lies in, with a trailing "/".
    QString getRecordingTempBase() const;
    // The default base is getDefaultRecordingTempBase() (Platform/FileUtils.h).
    // Creates the recording temporary folder when missing (0700; a default
    // base is made 0700 too) and checks it: a real folder, not a link, owned
    // by this user and writable by no one else. The path, or an empty text
    // (logged) when it is not safe to use.
    QString ensureRecordingTempPath() const;
    // Removes the stores' marked folders (isRecordingStoreFolder) directly
    // inside the recording temporary folder with their contents, except
    // those in keep (folders still holding takes that could not be
    // recovered); then the folder itself when that left it empty. Nothing
    // else in it is touched: the user may have named a folder with files of
    // their own. Only a real folder of this user is looked into (never what
    // a link points to). True when every such store folder is gone (or there
    // were none).
    bool removeRecordingTempFolder(const QStringList& keep = QStringList()) const;
    float getMidiVelocityFraction() const;
    float getPlaybackGain() const;
    // The two device-list digests, device order first, then sorted.
    void getDeviceListDigests(QString& first, QString& second) const;
    // Writes the four lists to the log at message level.
    void logDeviceLists() const;
    // The text logDeviceLists writes.
    QString deviceListsText() const;

    // --- Settings ----------------------------------------------------------------
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    bool isNotDefault() const override { return true; }
    QString getElementName() const override;

private:
    void buildInputDevices();
    void buildOutputDevices();
    void buildMidiOutDevices();
    void buildMidiInDevices();
    void resolveInput();
    void resolveOutput();
    void resolveSignalOutput();
    void resolveMidiIn();
    void resolveMidiOut();

    // PortAudio's default output device as the last scan saw it.
    int defaultOutputPaDevice = -1;
};

// 2 for the channel formats 1, 4 and 5; 1 for the others.
int channelsForFormat(int code);

// The channel formats offered for a device with that many channels: none,
// [0], or [1, 2, 3] / with EGG [1, 4, 5]. position = the place of the format,
// mapped to its counterpart in the offered list, or 0.
void buildChannelFormatList(int channels, int format, bool eggEnabled, std::vector<int32_t>& list, int& position);

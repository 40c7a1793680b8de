/*
 * Keeps the chosen audio and MIDI devices together with the recording format, and turns saved
 * device names into positions in freshly built lists. A scan starts PortAudio, rebuilds the input,
 * output and MIDI lists and then resolves each choice by name, so a stored position is valid for
 * the present lists alone while the name is what survives a rescan. Setters take a list position,
 * store the entry's name and settle the position again; the queries check the position before they
 * use it. Reading the settings scans first and then loads and resolves the names, and writing puts
 * the names and numbers back. The recording temporary folder is handled here too: its path is set
 * early, but the folder is created and checked on request and cleaned up separately.
 */
#include "Devices/DeviceOptionsManager.h"
#include "Devices/DeviceChangeMonitor.h"
#include "Devices/MidiOutDevices.h"
#include "Devices/PortAudioSystem.h"
#include "Devices/AudioDevices.h"
#include "Audio/RecordingRecovery.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Text/StringTable.h"
#include "Xml/AdvXMLParser.h"
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Ids for tableText; each use pairs them with an English fallback.
constexpr int noMidiInputText = 85;
constexpr int noMidiOutputText = 86;
constexpr int toneGeneratorText = 166;
constexpr int synthesizerText = 552;
// It is one of the standard rates, so a rate that falls back to it is found again by positionIn,
// at position 2 of that list.
constexpr int32_t fallbackRate = 44100;
// Serves both as the upper bound when settings are read and as the divisor in
// getMidiVelocityFraction, which keeps that fraction within 0..1 for a value that was read.
constexpr int32_t maxMidiVelocity = 127;
// The closing slash belongs to the name: setRecordingTempFolder appends this text as it stands,
// and getRecordingTempBase cuts off exactly the same length.
const QString tempFolderName = QLatin1String(recordingTempFolderName) + QLatin1Char('/');

// The table's text, or the English one while no table (or no text) is there:
// an entry with an empty name would match an empty saved choice.
QString tableText(int id, const char* fallback)
{
    QString text;
    if (StringTable* table = StringTable::getInstance())
        table->getTextW(id, text);
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

bool isStandardRate(int32_t rate)
{
    const std::vector<int32_t>& rates = DeviceOptionsManager::getStandardSampleRates();
    return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

// Gives 0 for a value that is absent as well as for the first entry, so a caller cannot tell the
// two apart. An empty list also gives 0, which is then not a valid position.
int positionIn(const std::vector<int32_t>& list, int32_t value)
{
    const auto at = std::find(list.begin(), list.end(), value);
    return at == list.end() ? 0 : static_cast<int>(at - list.begin());
}

void sortUnique(std::vector<int32_t>& list)
{
    // std::unique drops only equal neighbours, so the list has to be sorted first.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// A template because it serves both std::vector and QStringList, whose size types differ; both
// sides are cast to size_t once the index is known not to be negative.
template <typename List>
bool inside(const List& list, int index)
{
    return index >= 0 && static_cast<size_t>(index) < static_cast<size_t>(list.size());
}

// The lists a lister gives; a failing MIDI system lists no ports.
QStringList callLister(const MidiPortListing::Lister& lister, const char* what)
{
    if (!lister)
        return QStringList();
    // Nothing thrown by a lister leaves this function. A scan therefore goes on with the fixed
    // MIDI entries when the MIDI system fails.
    try {
        return lister();
    } catch (const std::exception& error) {
        Logger::printMessage(2, "No %s ports: %s", QString::fromLatin1(what), QString::fromLocal8Bit(error.what()));
    } catch (...) {
        Logger::printMessage(2, "No %s ports", QString::fromLatin1(what));
    }
    return QStringList();
}

// The RtMidi ports until someone installs other listers (tests do).
MidiPortListing::Lister& inputLister()
{
    // Built on the first call and handed out by reference, which is how setListers replaces it for
    // later scans.
    static MidiPortListing::Lister lister(&scanMidiInputPorts);
    return lister;
}

MidiPortListing::Lister& outputLister()
{
    static MidiPortListing::Lister lister(&scanMidiOutputPorts);
    return lister;
}

// A real folder (not a link) owned by this user.
bool isOwnRealFolder(const QString& path, bool& exists)
{
    struct stat info;
    // The trailing slash has to go: with it, lstat would follow a link to its target and a link to
    // a folder would pass as a real one.
    const QByteArray name = QFile::encodeName(withoutTrailingBackslash(path));
    // Reported apart from the result, so that the caller can tell a missing folder, which needs no
    // work, from one that exists but is not this user's.
    exists = ::lstat(name.constData(), &info) == 0;
    return exists && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}
}  // namespace

// --- MIDI port listing -----------------------------------------------------------

namespace MidiPortListing
{
// Lists already built keep their old ports; the new listers take effect when a scan builds the
// MIDI lists again.
void setListers(Lister inputPorts, Lister outputPorts)
{
    inputLister() = std::move(inputPorts);
    outputLister() = std::move(outputPorts);
}

QStringList inputPortNames()
{
    return callLister(inputLister(), "MIDI input");
}

QStringList outputPortNames()
{
    return callLister(outputLister(), "MIDI output");
}
}  // namespace MidiPortListing

// --- Construction and scanning ------------------------------------------------------

DeviceOptionsManager::DeviceOptionsManager(bool scan)
{
    // Only the path: the folder is made when a recording needs it.
    recordingTempFolder = getDefaultRecordingTempBase() + tempFolderName;
    if (scan)
        scanDevices(false);
}

DeviceOptionsManager::~DeviceOptionsManager() = default;

void DeviceOptionsManager::initialisePortAudio(bool reinitialise)
{
    PortAudioSystem::ensureInitialised(reinitialise);
}

void DeviceOptionsManager::scanDevices(bool reinitialise)
{
    // PortAudio has to be running before the two audio lists are built from its devices.
    initialisePortAudio(reinitialise);
    buildInputDevices();
    buildOutputDevices();
    buildMidiOutDevices();
    buildMidiInDevices();
    resolveInput();
    resolveOutput();
    // The MIDI builders do not resolve their own choices, unlike the audio ones, so these calls
    // are what bring the MIDI positions in line with the new lists. The signal output needs no
    // call here, because buildOutputDevices resolves it.
    resolveMidiOut();
    resolveMidiIn();
}

// Lists the devices that can record, then the tone generator as the last entry. The list is
// therefore never empty after a build, and position 0 is the tone generator when the system has no
// usable input.
void DeviceOptionsManager::buildInputDevices()
{
    inputDevices.clear();
    const PortAudioSystem::DeviceList list = PortAudioSystem::scanDevices();
    for (const PortAudioSystem::DeviceInfo& device : list.devices) {
        if (device.maxInputChannels <= 0)
            continue;
        const QString name = PortAudioSystem::entryNameFor(device);
        if (!name.isEmpty())
            inputDevices.push_back(AudioDeviceEntry{name, device.hostApiType, device.index});
    }
    // Host API type 0 is what marks this entry as the pseudo-device; its device index 0 is a
    // filler and does not refer to PortAudio's device 0.
    inputDevices.push_back(AudioDeviceEntry{tableText(toneGeneratorText, "Tone Generator"), 0, 0});
    resolveInput();
}

void DeviceOptionsManager::buildOutputDevices()
{
    outputDevices.clear();
    const PortAudioSystem::DeviceList list = PortAudioSystem::scanDevices();
    // Kept in a member because resolveOutput also runs without a new scan, for example from
    // setOutputDevice. It must be set before the call to resolveOutput below.
    defaultOutputPaDevice = list.defaultOutputDevice;
    for (const PortAudioSystem::DeviceInfo& device : list.devices) {
        if (device.maxOutputChannels <= 0)
            continue;
        const QString name = PortAudioSystem::entryNameFor(device);
        if (!name.isEmpty())
            outputDevices.push_back(AudioDeviceEntry{name, device.hostApiType, device.index});
    }
    resolveOutput();
    resolveSignalOutput();
}

// The order of the fixed entries matters: 0 is no output, 1 is the synthesizer that resolveMidiOut
// falls back to, and the system's ports start at 2.
void DeviceOptionsManager::buildMidiOutDevices()
{
    midiOutDevices.clear();
    midiOutDevices << tableText(noMidiOutputText, "no MIDI output");
    const QString synthesizer = tableText(synthesizerText, "Internal software synthesizer");
    midiOutDevices << synthesizer;
    // An unset choice becomes the synthesizer; a name that is already set stays, for
    // resolveMidiOut to look up.
    if (midiOutDevice3.isEmpty())
        midiOutDevice3 = synthesizer;
    midiOutDevices << MidiPortListing::outputPortNames();
}

// Entry 0 stands for no input and is the fallback of resolveMidiIn, so it has to stay in front of
// the ports.
void DeviceOptionsManager::buildMidiInDevices()
{
    midiInDevices.clear();
    midiInDevices << tableText(noMidiInputText, "no MIDI input");
    midiInDevices << MidiPortListing::inputPortNames();
}

// --- Resolving choices ----------------------------------------------------------------

void DeviceOptionsManager::resolveInput()
{
    // The saved name stays even when it is not listed, so a device that
    // comes back is chosen again at the next scan.
    inputDeviceIndex = 0;
    // The first match wins. Without a match, position 0 is used while inputDevice still holds the
    // old name, so the two may disagree until the device is back or another is chosen.
    for (size_t i = 0; i < inputDevices.size(); ++i) {
        if (inputDevices[i].name == inputDevice) {
            inputDeviceIndex = static_cast<int32_t>(i);
            break;
        }
    }
}

// Works in two passes: the first finds the default device, the second lets the saved name override
// it. With device indexes 3 and 5 and a default of 5, position 1 is taken, unless the saved name
// belongs to entry 0, which then wins. If neither pass matches, entry 0 stays.
void DeviceOptionsManager::resolveOutput()
{
    outputDeviceIndex = 0;
    // A negative value means that PortAudio reported no default device; device 0 is then looked
    // for instead.
    const int defaultDevice = defaultOutputPaDevice >= 0 ? defaultOutputPaDevice : 0;
    for (size_t i = 0; i < outputDevices.size(); ++i) {
        if (outputDevices[i].deviceIndex == defaultDevice) {
            outputDeviceIndex = static_cast<int32_t>(i);
            break;
        }
    }
    for (size_t i = 0; i < outputDevices.size(); ++i) {
        if (outputDevices[i].name == outputDevice) {
            outputDeviceIndex = static_cast<int32_t>(i);
            break;
        }
    }
    // A vanished output device is replaced for good by the default one.
    if (!outputDevices.empty() && outputDevices[outputDeviceIndex].name != outputDevice)
        outputDevice = outputDevices[outputDeviceIndex].name;
}

// Unlike the main output, a signal output that is not listed falls back to the first entry and not
// to PortAudio's default. The name is overwritten as well, so the old device is not chosen again
// when it returns.
void DeviceOptionsManager::resolveSignalOutput()
{
    signalOutDeviceIndex = 0;
    for (size_t i = 0; i < outputDevices.size(); ++i) {
        if (outputDevices[i].name == signalOutDevice) {
            signalOutDeviceIndex = static_cast<int32_t>(i);
            break;
        }
    }
    if (!outputDevices.empty() && outputDevices[signalOutDeviceIndex].name != signalOutDevice)
        signalOutDevice = outputDevices[signalOutDeviceIndex].name;
}

void DeviceOptionsManager::resolveMidiIn()
{
    // indexOf gives -1 for a name that is not listed, which leads to entry 0, no MIDI input. That
    // entry's text then replaces the saved name.
    const int at = midiInDevices.indexOf(midiInDevice);
    midiInDeviceIndex = at >= 0 ? at : 0;
    if (!midiInDevices.isEmpty() && midiInDevices.at(midiInDeviceIndex) != midiInDevice)
        midiInDevice = midiInDevices.at(midiInDeviceIndex);
}

void DeviceOptionsManager::resolveMidiOut()
{
    // A MIDI output that is gone falls back to the internal synthesizer.
    const int at = midiOutDevices.indexOf(midiOutDevice3);
    // Position 1 is the synthesizer entry that buildMidiOutDevices adds; the size test covers a
    // list that has not been built yet.
    midiOutDeviceIndex = at >= 0 ? at : (midiOutDevices.size() > 1 ? 1 : 0);
    if (!midiOutDevices.isEmpty() && midiOutDevices.at(midiOutDeviceIndex) != midiOutDevice3)
        midiOutDevice3 = midiOutDevices.at(midiOutDeviceIndex);
}

// --- Formats ------------------------------------------------------------------------------

void DeviceOptionsManager::updateSupportedInputFormats(RecorderBase& recorder)
{
    // Cleared before the probe, so when the probe fails all three lists stay empty and the index
    // queries answer 0.
    supportedSampleRates.clear();
    supportedChannelFormats.clear();
    supportedBitDepthTypes.clear();

    // The probe works on local copies, and the settings change only after it has succeeded.
    int rate = inputSamplingRate2;
    int channelFormat = inputChannelFormat3;
    int bitDepth = inputBitDepthType;
    if (!recorder.probeFormat(rate, channelFormat, bitDepth))
        return;
    inputSamplingRate2 = rate;
    inputChannelFormat3 = channelFormat;
    inputBitDepthType = bitDepth;
    // The probed values go in first without a further test. A rate outside the standard ones is
    // thus still offered.
    supportedSampleRates.push_back(rate);
    supportedChannelFormats.push_back(channelFormat);
    supportedBitDepthTypes.push_back(bitDepth);

    // Each list varies one value while the other two stay as probed. An entry of one list combined
    // with an entry of another has therefore not been tested together.
    for (int32_t standard : getStandardSampleRates()) {
        if (standard != rate && recorder.isFormatSupported(standard, channelFormat, bitDepth))
            supportedSampleRates.push_back(standard);
    }
    sortUnique(supportedSampleRates);

    // Only mono against plain stereo is asked of the recorder: format 0 tries 1, and any other
    // format tries 0.
    const int other = channelFormat == 0 ? 1 : 0;
    if (recorder.isFormatSupported(rate, other, bitDepth))
        supportedChannelFormats.push_back(other);
    // A device that records stereo offers every two-channel reading too.
    const bool anyStereo = std::any_of(supportedChannelFormats.begin(), supportedChannelFormats.end(),
                                       [](int32_t code) { return code != 0; });
    if (anyStereo) {
        // Codes already in the list are added again here and removed by sortUnique. For a mono
        // probe with stereo support, 0, 1 becomes 0, 1, 1, 2, 3, 4, 5 and ends as 0 to 5.
        for (int32_t code = 1; code <= 5; ++code)
            supportedChannelFormats.push_back(code);
    }
    sortUnique(supportedChannelFormats);

    for (int32_t type = 0; type <= 3; ++type) {
        if (type != bitDepth && recorder.isFormatSupported(rate, channelFormat, type))
            supportedBitDepthTypes.push_back(type);
    }
    sortUnique(supportedBitDepthTypes);
}

// Changes the three format settings but not the supported lists; those follow when
// updateSupportedInputFormats runs.
void DeviceOptionsManager::adjustToSupportedFormat(RecorderBase& recorder)
{
    int rate = inputSamplingRate2;
    int channelFormat = inputChannelFormat3;
    int bitDepth = inputBitDepthType;
    if (recorder.probeFormat(rate, channelFormat, bitDepth)) {
        inputSamplingRate2 = rate;
        inputChannelFormat3 = channelFormat;
        inputBitDepthType = bitDepth;
    }
}

// --- Choices --------------------------------------------------------------------------------

void DeviceOptionsManager::selectInputDevice(int index)
{
    // The position is set directly, without a search by name. An invalid index clears the name and
    // returns to position 0, whereas the other device setters ignore such an index.
    if (inside(inputDevices, index)) {
        inputDevice = inputDevices[static_cast<size_t>(index)].name;
        inputDeviceIndex = index;
    } else {
        inputDevice.clear();
        inputDeviceIndex = 0;
    }
}

void DeviceOptionsManager::setOutputDevice(int index)
{
    if (!inside(outputDevices, index))
        return;
    // The choice goes through the name: resolveOutput searches for it again, so if two entries had
    // the same name the first would be taken.
    outputDevice = outputDevices[static_cast<size_t>(index)].name;
    resolveOutput();
}

void DeviceOptionsManager::setSignalOutDevice(int index)
{
    if (!inside(outputDevices, index))
        return;
    signalOutDevice = outputDevices[static_cast<size_t>(index)].name;
    resolveSignalOutput();
}

void DeviceOptionsManager::selectMidiInDevice(int index)
{
    if (!inside(midiInDevices, index))
        return;
    midiInDevice = midiInDevices.at(index);
    resolveMidiIn();
}

void DeviceOptionsManager::selectMidiOutDevice(int index)
{
    if (!inside(midiOutDevices, index))
        return;
    midiOutDevice3 = midiOutDevices.at(index);
    resolveMidiOut();
}

void DeviceOptionsManager::setInputSampleRateByIndex(int index)
{
    // The index refers to the supported list of the moment. Before a successful probe that list is
    // empty, and any index gives 44100.
    inputSamplingRate2 = inside(supportedSampleRates, index) ? supportedSampleRates[static_cast<size_t>(index)]
                                                             : fallbackRate;
}

void DeviceOptionsManager::setWaveGeneratorRateByIndex(int index)
{
    const std::vector<int32_t>& rates = getStandardSampleRates();
    // Index 3, for example, gives 48000; an index outside the table gives 44100.
    waveGeneratorSamplingRate2 = inside(rates, index) ? rates[static_cast<size_t>(index)] : fallbackRate;
}

// Expects the base folder, not the finished path: "/data" becomes "/data/TnTemp/", while
// "/data/TnTemp" would become "/data/TnTemp/TnTemp/". The folder is not created here.
void DeviceOptionsManager::setRecordingTempFolder(const QString& path)
{
    if (path.isEmpty())
        return;
    // A relative folder would be taken from the working folder, which is
    // the program's own: takes and locks would land inside the installation.
    if (QDir::isRelativePath(path)) {
        Logger::logErrorString(QStringLiteral("Recording temp folder setting is not an absolute path; the default is used: ")
                               + path);
        recordingTempFolder = getDefaultRecordingTempBase() + tempFolderName;
        return;
    }
    recordingTempFolder = withTrailingBackslash(path) + tempFolderName;
}

void DeviceOptionsManager::setToneGeneratorInput(bool on)
{
    if (on) {
        int at = findToneGeneratorInput();
        // The entry can be missing when no scan has filled the list yet.
        if (at < 0) {
            inputDevices.push_back(AudioDeviceEntry{tableText(toneGeneratorText, "Tone Generator"), 0, 0});
            at = static_cast<int>(inputDevices.size()) - 1;
        }
        selectInputDevice(at);
        return;
    }
    // Any entry with a host API type other than 0 is a system device; the first one is taken,
    // whatever was chosen before the tone generator.
    for (size_t i = 0; i < inputDevices.size(); ++i) {
        if (inputDevices[i].hostApiType != 0) {
            selectInputDevice(static_cast<int>(i));
            return;
        }
    }
    // No other input: the choice points past the list, so nothing is chosen.
    inputDevice.clear();
    // One past the end fails the range test in the queries: getInputDeviceName gives an empty
    // name, getInputPaDevice gives -1 and isToneGeneratorInput gives false. The next resolveInput
    // sets the position back to 0.
    inputDeviceIndex = static_cast<int32_t>(inputDevices.size());
}

// --- Queries ------------------------------------------------------------------------------------

QString DeviceOptionsManager::getInputDeviceName() const
{
    return inside(inputDevices, inputDeviceIndex) ? inputDevices[static_cast<size_t>(inputDeviceIndex)].name
                                                  : QString();
}

int32_t DeviceOptionsManager::getInputDeviceIndex() const
{
    // An answer of 0 can also mean that nothing is chosen; getInputPaDevice tells the difference
    // with -1.
    return inside(inputDevices, inputDeviceIndex) ? inputDeviceIndex : 0;
}

int DeviceOptionsManager::getInputPaDevice() const
{
    // Gives 0 for the tone generator too, which is also a possible PortAudio index, so ask
    // isToneGeneratorInput before using the number as a device.
    return inside(inputDevices, inputDeviceIndex) ? inputDevices[static_cast<size_t>(inputDeviceIndex)].deviceIndex
                                                  : -1;
}

int DeviceOptionsManager::getOutputPaDevice(int role, int& hostApiType) const
{
    const int index = role == 1 ? signalOutDeviceIndex : outputDeviceIndex;
    if (!inside(outputDevices, index))
        return -1;
    const AudioDeviceEntry& entry = outputDevices[static_cast<size_t>(index)];
    hostApiType = entry.hostApiType;
    return entry.deviceIndex;
}

void DeviceOptionsManager::getOutputDeviceNames(QStringList& out) const
{
    out.clear();
    for (const AudioDeviceEntry& entry : outputDevices)
        out << entry.name;
}

bool DeviceOptionsManager::isToneGeneratorInput() const
{
    return inside(inputDevices, inputDeviceIndex) && inputDevices[static_cast<size_t>(inputDeviceIndex)].hostApiType == 0;
}

bool DeviceOptionsManager::hasSystemInputDevice() const
{
    for (const AudioDeviceEntry& entry : inputDevices)
        if (entry.hostApiType != 0)
            return true;
    return false;
}

int DeviceOptionsManager::findToneGeneratorInput() const
{
    for (size_t i = 0; i < inputDevices.size(); ++i) {
        if (inputDevices[i].hostApiType == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int DeviceOptionsManager::getSampleRateIndex() const
{
    return positionIn(supportedSampleRates, inputSamplingRate2);
}

int DeviceOptionsManager::getChannelFormatIndex() const
{
    return positionIn(supportedChannelFormats, inputChannelFormat3);
}

int DeviceOptionsManager::getBitDepthIndex() const
{
    return positionIn(supportedBitDepthTypes, inputBitDepthType);
}

int DeviceOptionsManager::getWaveGeneratorRateIndex() const
{
    return positionIn(getStandardSampleRates(), waveGeneratorSamplingRate2);
}

const std::vector<int32_t>& DeviceOptionsManager::getStandardSampleRates()
{
    // Ascending, and used by position in setWaveGeneratorRateByIndex and
    // getWaveGeneratorRateIndex. Reading the settings accepts these rates alone, so a rate taken
    // out of the list would turn into 44100 when it is next loaded.
    static const std::vector<int32_t> rates{11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000};
    return rates;
}

QString DeviceOptionsManager::getRecordingTempBase() const
{
    const QString folder = withTrailingBackslash(recordingTempFolder);
    // The slash in front makes sure that a whole folder name matches, not the end of a longer one.
    // "/a/b/TnTemp/" loses its last 7 characters and gives "/a/b/". A path set directly without
    // that ending gives its parent folder instead.
    if (folder.endsWith(QLatin1Char('/') + tempFolderName))
        return folder.left(folder.size() - tempFolderName.size());
    return withTrailingBackslash(getParentFolder(folder));
}

QString DeviceOptionsManager::ensureRecordingTempPath() const
{
    const QString folder = withTrailingBackslash(recordingTempFolder);
    // The cleaned absolute form serves to detect the root folder however it is spelled; the path
    // returned at the end is the one that was set.
    const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    if (recordingTempFolder.isEmpty() || clean == QLatin1String("/")) {
        Logger::logErrorString(QStringLiteral("No recording temp folder is set"));
        return QString();
    }
    // The default base is ours alone; a base the user chose keeps its mode.
    const QString base = getRecordingTempBase();
    if (isSamePath(base, getDefaultRecordingTempBase()) && !ensurePrivateFolder(base)) {
        Logger::logErrorString(QStringLiteral("Recording temp base folder is not private: ") + base);
        return QString();
    }
    // Comes after the check of the default base, as this folder lies inside it.
    if (!ensurePrivateFolder(folder)) {
        Logger::logErrorString(QStringLiteral("Recording temp folder is not a private folder of this user: ") + folder);
        return QString();
    }
    return folder;
}

// Goes from the cheap refusals to the deletion: no path or a missing folder counts as done, the
// root or a folder that is not this user's own is refused, and then the store folders are removed
// one by one.
bool DeviceOptionsManager::removeRecordingTempFolder(const QStringList& keep) const
{
    if (recordingTempFolder.isEmpty())
        return true;
    // Cleaning also drops the trailing slash, so the ownership check, the search and the final
    // rmdir all work on the same path.
    const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(recordingTempFolder));
    if (clean == QLatin1String("/"))
        return false;
    bool exists = false;
    if (!isOwnRealFolder(clean, exists)) {
        if (!exists)
            return true;
        Logger::logErrorString(QStringLiteral("Recording temp folder is not a folder of this user; left alone: ") +
                               clean);
        return false;
    }
    bool removed = true;
    for (const QString& store : findRecordingStoreFolders(clean)) {
        // Compared with isSamePath and not as plain text, since the caller's list may spell the
        // same folder differently.
        const bool kept = std::any_of(keep.begin(), keep.end(),
                                      [&store](const QString& folder) { return isSamePath(folder, store); });
        if (kept) {
            Logger::logMessageString(QStringLiteral("Recording temp folder kept for its unrecovered takes: ") + store);
            continue;
        }
        // A failure is remembered but does not end the loop, so the remaining stores are still
        // removed. A kept store does not turn the result to false.
        if (!removeFolderRecursively(store)) {
            Logger::logErrorString(QStringLiteral("Could not remove recording temp folder ") + store);
            removed = false;
        }
    }
    // Only when nothing else is left in it.
    ::rmdir(QFile::encodeName(clean).constData());
    // The outcome of rmdir is left out on purpose of the result: it refuses a folder that is not
    // empty, which is the normal case when kept takes or other files remain.
    return removed;
}

float DeviceOptionsManager::getMidiVelocityFraction() const
{
    // The default velocity of 100 gives about 0.787.
    return static_cast<float>(midiVelocity) / static_cast<float>(maxMidiVelocity);
}

float DeviceOptionsManager::getPlaybackGain() const
{
    // A logarithmic 1..11 scale moved down to 0..1.
    const double volume = std::min(1.0, std::max(0.0, static_cast<double>(playbackVolume)));
    // Volume 0 gives (1 - 1) / 10 = 0 and volume 1 gives (11 - 1) / 10 = 1. Halfway, 11^0.5 is
    // about 3.317, so the gain is about 0.23 and not 0.5.
    return static_cast<float>((std::pow(11.0, volume) - 1.0) / 10.0);
}

void DeviceOptionsManager::getDeviceListDigests(QString& first, QString& second) const
{
    // Built from a new PortAudio device list, not from the lists stored here, so the digests can
    // differ from what the last scan left in this object.
    DeviceListFingerprint(PortAudioSystem::scanDevices()).getDigests(first, second);
}

QString DeviceOptionsManager::deviceListsText() const
{
    const QString indent = QStringLiteral("   ");
    const QChar lineEnd = QLatin1Char('\n');
    QString text = QStringLiteral("Input Devices:") + lineEnd;
    for (const AudioDeviceEntry& entry : inputDevices)
        text += indent + entry.name + lineEnd;
    text += QStringLiteral("Output Devices:") + lineEnd;
    for (const AudioDeviceEntry& entry : outputDevices)
        text += indent + entry.name + lineEnd;
    text += QStringLiteral("Midiout Devices:") + lineEnd;
    for (const QString& name : midiOutDevices)
        text += indent + name + lineEnd;
    text += QStringLiteral("Midiin Devices:") + lineEnd;
    for (const QString& name : midiInDevices)
        text += indent + name + lineEnd;
    return text;
}

void DeviceOptionsManager::logDeviceLists() const
{
    Logger::logMessageString(deviceListsText());
}

// --- Settings -------------------------------------------------------------------------------------

QString DeviceOptionsManager::getElementName() const
{
    return QStringLiteral("DeviceOptions");
}

void DeviceOptionsManager::read(AdvXMLParser::Element& element)
{
    LocaleGuard locale;
    const auto attribute = [&element](const char* name) { return element.findAttribute(QLatin1String(name)); };
    const auto value = [&attribute](const char* name) { return valueNode(attribute(name)); };

    readBoolValue(value("enableWASAPI"), enableWASAPI);
    // The lists have to exist before the names below are looked up. This scan may also replace
    // empty or vanished names by defaults, which is why the saved names are read after it and each
    // is resolved at once.
    scanDevices(false);

    readString(value("inputDevice"), inputDevice);
    resolveInput();

    readInt(value("inputSamplingRate2"), inputSamplingRate2);
    // A saved 32000, for example, becomes 44100, even if a recorder's probe had once answered it.
    if (!isStandardRate(inputSamplingRate2))
        inputSamplingRate2 = fallbackRate;
    readInt(value("waveGeneratorSamplingRate2"), waveGeneratorSamplingRate2);
    if (!isStandardRate(waveGeneratorSamplingRate2))
        waveGeneratorSamplingRate2 = fallbackRate;
    readInt(value("waveGeneratorLatency"), waveGeneratorLatency);

    // The numbers 4 and 6 match the counts of codes, 0..3 for the bit depth and 0..5 for the
    // channel format; 0 and 1 equal the initial values of the fields.
    readEnumerated(attribute("inputBitDepthType"), inputBitDepthType, 4, 0);
    readEnumerated(attribute("inputChannelFormat3"), inputChannelFormat3, 6, 1);

    readInt(value("inputBuffers"), inputBuffers);
    readInt(value("inputLatencyWin"), inputLatencyWin);
    readInt(value("outputBuffers"), outputBuffers);
    readInt(value("outputLatency"), outputLatency);
    readInt(value("midiVelocity"), midiVelocity);
    // Outside the MIDI scale the velocity would make tones louder than full.
    midiVelocity = std::max<int32_t>(0, std::min(maxMidiVelocity, midiVelocity));
    // Read into a local so that an infinite or undefined number does not reach the field; the
    // volume set before then stays.
    float volume = playbackVolume;
    readFloat(value("playbackVolume"), volume);
    // The gain grows as 11^volume: a stray value would blast the speakers.
    if (std::isfinite(volume))
        playbackVolume = std::max(0.0f, std::min(1.0f, volume));

    readString(value("outputDevice"), outputDevice);
    resolveOutput();
    readString(value("signalOutDevice"), signalOutDevice);
    resolveSignalOutput();
    readString(value("midiOutDevice3"), midiOutDevice3);
    resolveMidiOut();
    readString(value("midiInDevice"), midiInDevice);
    resolveMidiIn();

    readInt(value("midiOutInstrument"), midiOutInstrument);
    readInt(value("tonePlayerInstrument"), tonePlayerInstrument);
    QString folder;
    readString(value("recordingTempFolder"), folder);
    // The text is empty when no folder was read, and setRecordingTempFolder then leaves the
    // present folder alone.
    setRecordingTempFolder(folder);
}

void DeviceOptionsManager::write(AdvXMLParser::Element& element)
{
    LocaleGuard locale;
    const auto attribute = [&element](const char* name) { return element.getOrAddAttribute(QLatin1String(name)); };
    attribute("inputDevice")->setText(inputDevice);
    attribute("inputSamplingRate2")->setIntValue(inputSamplingRate2);
    attribute("inputBitDepthType")->setIntValue(inputBitDepthType);
    attribute("inputChannelFormat3")->setIntValue(inputChannelFormat3);
    attribute("inputBuffers")->setIntValue(inputBuffers);
    attribute("inputLatencyWin")->setIntValue(inputLatencyWin);
    attribute("outputBuffers")->setIntValue(outputBuffers);
    attribute("outputLatency")->setIntValue(outputLatency);
    attribute("midiVelocity")->setIntValue(midiVelocity);
    attribute("playbackVolume")->setFloatValue(playbackVolume);
    attribute("enableWASAPI")->setBoolValue(enableWASAPI);
    attribute("waveGeneratorSamplingRate2")->setIntValue(waveGeneratorSamplingRate2);
    attribute("waveGeneratorLatency")->setIntValue(waveGeneratorLatency);
    attribute("outputDevice")->setText(outputDevice);
    attribute("signalOutDevice")->setText(signalOutDevice);
    attribute("midiOutDevice3")->setText(midiOutDevice3);
    attribute("midiInDevice")->setText(midiInDevice);
    attribute("midiOutInstrument")->setIntValue(midiOutInstrument);
    attribute("tonePlayerInstrument")->setIntValue(tonePlayerInstrument);
    // The base is saved, not the full path, because setRecordingTempFolder appends the folder name
    // again on reading. A default base is not written, so the settings do not tie the user to one
    // particular cache path.
    const QString base = getRecordingTempBase();
    if (!isSamePath(base, getDefaultRecordingTempBase()))
        attribute("recordingTempFolder")->setText(base);
}

// --- Free functions -----------------------------------------------------------------------------------

int channelsForFormat(int code)
{
    return code == 1 || code == 4 || code == 5 ? 2 : 1;
}

void buildChannelFormatList(int channels, int format, bool eggEnabled, std::vector<int32_t>& list, int& position)
{
    // Zero or negative channels leave the list empty, and the position is then 0 without an entry
    // behind it.
    list.clear();
    if (channels == 1)
        list = {0};
    else if (channels >= 2)
        list = eggEnabled ? std::vector<int32_t>{1, 4, 5} : std::vector<int32_t>{1, 2, 3};
    // The one-channel readings and their EGG counterparts stand for each other.
    int mapped = format;
    // With EGG on and two channels, format 2 maps to 4, which is at position 1 of 1, 4, 5. With
    // EGG off, format 5 maps to 3, at position 2 of 1, 2, 3. The caller's format itself is not
    // changed.
    if (eggEnabled) {
        if (format == 2)
            mapped = 4;
        else if (format == 3)
            mapped = 5;
    } else {
        if (format == 4)
            mapped = 2;
        else if (format == 5)
            mapped = 3;
    }
    // A format that is not offered ends at the first entry: format 0 on a two-channel device
    // selects 1, and any format on a one-channel device selects 0.
    position = positionIn(list, mapped);
}

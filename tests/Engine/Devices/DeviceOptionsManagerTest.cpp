#include "Devices/DeviceOptionsManager.h"
#include "Audio/RecordingRecovery.h"
#include "Support/JackServerTestSupport.h"
#include "Devices/PortAudioSystem.h"
#include "Devices/Recorders.h"
#include "Platform/FileUtils.h"
#include "TestSupport.h"
#include "Xml/AdvXMLParser.h"
#include "../Settings/SettingsTestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <tuple>
#include <sys/stat.h>

using PortAudioSystem::DeviceInfo;
using PortAudioSystem::DeviceList;

namespace
{
DeviceInfo systemDevice(int index, int hostApiType, const char* name, int inputs, int outputs,
                  const char* hostApiName = "ALSA")
{
    DeviceInfo info;
    info.index = index;
    info.hostApiType = hostApiType;
    info.rawName = QByteArray(name);
    info.name = QString::fromUtf8(name);
    info.hostApiName = QByteArray(hostApiName);
    info.maxInputChannels = inputs;
    info.maxOutputChannels = outputs;
    return info;
}

// A system with an ALSA card, a JACK server, a device of a host API not
// listed here (OSS, type 7), one whose host API is unknown, and an ALSA
// device with a non-ASCII name.
DeviceList sampleSystem()
{
    DeviceList list;
    list.devices = {
        systemDevice(0, 8, "HDA Intel: ALC (hw:0,0)", 2, 2),
        systemDevice(1, 7, "/dev/dsp", 2, 2, "OSS"),
        systemDevice(2, 12, "system", 2, 2, "JACK Audio Connection Kit"),
        systemDevice(3, 8, "USB Mikrofon \xc3\xa4", 1, 0),
        systemDevice(4, -1, "lost", 2, 2, ""),
        systemDevice(5, 8, "pulse", 0, 2),
    };
    list.defaultInputDevice = 0;
    list.defaultOutputDevice = 5;
    return list;
}

QStringList names(const std::vector<AudioDeviceEntry>& entries)
{
    QStringList out;
    for (const AudioDeviceEntry& entry : entries)
        out << entry.name;
    return out;
}

// Answers the format queries from a fixed set of supported formats; the
// probe moves the request to `probeAnswer` when that is set.
class FakeRecorder : public RecorderBase
{
public:
    struct Format
    {
        int32_t rate, channelFormat, bitDepth;
        bool operator<(const Format& o) const
        {
            return std::tie(rate, channelFormat, bitDepth) < std::tie(o.rate, o.channelFormat, o.bitDepth);
        }
    };

    bool probeFormat(int32_t& rate, int32_t& channelFormat, int32_t& bitDepth) override
    {
        ++probes;
        if (!probeSucceeds)
            return false;
        if (hasProbeAnswer) {
            rate = probeAnswer.rate;
            channelFormat = probeAnswer.channelFormat;
            bitDepth = probeAnswer.bitDepth;
        }
        return true;
    }
    bool isFormatSupported(int32_t rate, int32_t channelFormat, int32_t bitDepth) override
    {
        return supported.count(Format{rate, channelFormat, bitDepth}) > 0;
    }
    bool start() override { return false; }
    void stop(bool) override {}
    void setClient(RecorderClient*) override {}

    bool probeSucceeds = true;
    bool hasProbeAnswer = false;
    Format probeAnswer{0, 0, 0};
    std::set<Format> supported;
    int probes = 0;
};

// Every test sees the fake system (PortAudio itself is not touched) and
// MIDI ports of its choosing.
class DeviceOptionsManagerTest : public SettingsFileFixture
{
protected:
    void SetUp() override
    {
        SettingsFileFixture::SetUp();
        PortAudioSystem::setDeviceListOverrideForTesting([this] { return system; });
        MidiPortListing::setListers([this] { return midiIn; }, [this] { return midiOut; });
    }
    void TearDown() override
    {
        MidiPortListing::setListers({}, {});
        PortAudioSystem::setDeviceListOverrideForTesting({});
        SettingsFileFixture::TearDown();
    }

    void load(DeviceOptionsManager& options, const QString& attributes)
    {
        ASSERT_TRUE(options.loadFromText(QStringLiteral("<DeviceOptions %1/>").arg(attributes)));
    }

    // The attributes write() produces, in order, with their values.
    static std::vector<std::pair<QString, QString>> written(DeviceOptionsManager& options)
    {
        AdvXMLParser::Element element(QStringLiteral("DeviceOptions"), &AdvXMLParser::nullElement);
        options.write(element);
        std::vector<std::pair<QString, QString>> out;
        for (const AdvXMLParser::Attribute* attribute : element.getAttributes())
            out.emplace_back(attribute->getName(), attribute->getValue());
        return out;
    }

    static QString writtenValue(DeviceOptionsManager& options, const char* name)
    {
        for (const auto& pair : written(options))
            if (pair.first == QLatin1String(name))
                return pair.second;
        return QStringLiteral("<absent>");
    }

    DeviceList system = sampleSystem();
    QStringList midiIn;
    QStringList midiOut;
};
}  // namespace

TEST_F(DeviceOptionsManagerTest, ListsAlsaAndJackDevicesByRoleWithTheToneGeneratorLast)
{
    for (bool wasapi : {false, true}) {
        DeviceOptionsManager options;
        options.setEnableWASAPI(wasapi);  // kept for the file, changes nothing here
        options.scanDevices(false);
        EXPECT_EQ(names(options.inputDevices),
                  (QStringList{QStringLiteral("ALSA: HDA Intel: ALC (hw:0,0)"), QStringLiteral("JACK: system"),
                               QString::fromUtf8("ALSA: USB Mikrofon \xc3\xa4"), QStringLiteral("Tone Generator")}));
        EXPECT_EQ(names(options.outputDevices),
                  (QStringList{QStringLiteral("ALSA: HDA Intel: ALC (hw:0,0)"), QStringLiteral("JACK: system"),
                               QStringLiteral("ALSA: pulse")}));
        const AudioDeviceEntry& jack = options.inputDevices[1];
        EXPECT_EQ(jack.hostApiType, 12);
        EXPECT_EQ(jack.deviceIndex, 2);
        const AudioDeviceEntry& tone = options.inputDevices.back();
        EXPECT_EQ(tone.hostApiType, 0);
        EXPECT_EQ(tone.deviceIndex, 0);
        EXPECT_EQ(options.findToneGeneratorInput(), 3);
    }
}

TEST_F(DeviceOptionsManagerTest, EntryNamesAndFixedMidiEntriesComeFromTheStringTable)
{
    FakeStringTable table;
    table.textPrefix = QStringLiteral("T");
    midiIn = QStringList{QStringLiteral("In A")};
    midiOut = QStringList{QStringLiteral("Out A"), QStringLiteral("Out B")};
    DeviceOptionsManager options(true);
    EXPECT_EQ(options.inputDevices.back().name, QStringLiteral("T166"));
    EXPECT_EQ(options.midiInDevices, (QStringList{QStringLiteral("T85"), QStringLiteral("In A")}));
    EXPECT_EQ(options.midiOutDevices, (QStringList{QStringLiteral("T86"), QStringLiteral("T552"),
                                                   QStringLiteral("Out A"), QStringLiteral("Out B")}));
    // The synthesizer is the default MIDI output.
    EXPECT_EQ(options.midiOutDevice3, QStringLiteral("T552"));
    EXPECT_EQ(options.midiOutDeviceIndex, 1);
    EXPECT_EQ(options.midiInDeviceIndex, 0);
}

TEST_F(DeviceOptionsManagerTest, WithoutDevicesOrWithFailingMidiOnlyThePseudoEntriesAreListed)
{
    system = DeviceList{};
    MidiPortListing::setListers([]() -> QStringList { throw std::runtime_error("no sequencer"); },
                                []() -> QStringList { throw 42; });
    DeviceOptionsManager options(true);
    EXPECT_EQ(names(options.inputDevices), QStringList{QStringLiteral("Tone Generator")});
    EXPECT_TRUE(options.outputDevices.empty());
    EXPECT_EQ(options.midiInDevices, QStringList{QStringLiteral("no MIDI input")});
    EXPECT_EQ(options.midiOutDevices,
              (QStringList{QStringLiteral("no MIDI output"), QStringLiteral("Internal software synthesizer")}));
    // Nothing to play to: the player sees no default output device.
    int type = -7;
    EXPECT_EQ(options.getOutputPaDevice(0, type), -1);
    EXPECT_EQ(type, -7);
    EXPECT_TRUE(options.isToneGeneratorInput());
}

TEST_F(DeviceOptionsManagerTest, OutputFallsBackToTheDefaultDeviceForGoodInputKeepsItsSavedName)
{
    struct Case
    {
        const char* what;
        int defaultOutput;
        QString savedOutput;
        int expectedIndex;
        QString expectedName;
    };
    const Case cases[] = {
        {"saved output present", 5, QStringLiteral("JACK: system"), 1, QStringLiteral("JACK: system")},
        {"saved output gone: default device", 5, QStringLiteral("ALSA: gone"), 2, QStringLiteral("ALSA: pulse")},
        {"no saved output: default device", 2, QString(), 1, QStringLiteral("JACK: system")},
        {"no default device: position 0", -1, QStringLiteral("ALSA: gone"), 0,
         QStringLiteral("ALSA: HDA Intel: ALC (hw:0,0)")},
        {"default device not listed: position 0", 1, QStringLiteral("ALSA: gone"), 0,
         QStringLiteral("ALSA: HDA Intel: ALC (hw:0,0)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        system.defaultOutputDevice = c.defaultOutput;
        DeviceOptionsManager options;
        load(options, QStringLiteral("outputDevice=\"%1\" inputDevice=\"ALSA: unplugged\"").arg(c.savedOutput));
        EXPECT_EQ(options.outputDeviceIndex, c.expectedIndex);
        // A vanished output is replaced by the chosen one, also in the file.
        EXPECT_EQ(options.outputDevice, c.expectedName);
        EXPECT_EQ(writtenValue(options, "outputDevice"), c.expectedName);
        // A missing input selects position 0 but its name is kept ...
        EXPECT_EQ(options.inputDeviceIndex, 0);
        EXPECT_EQ(options.inputDevice, QStringLiteral("ALSA: unplugged"));
        EXPECT_EQ(writtenValue(options, "inputDevice"), QStringLiteral("ALSA: unplugged"));
    }

    // ... so the device is chosen again when it comes back.
    DeviceOptionsManager options;
    load(options, QStringLiteral("inputDevice=\"ALSA: unplugged\""));
    system.devices.push_back(systemDevice(9, 8, "unplugged", 2, 0));
    options.scanDevices(false);
    EXPECT_EQ(options.getInputDeviceName(), QStringLiteral("ALSA: unplugged"));
    EXPECT_EQ(options.getInputPaDevice(), 9);
}

TEST_F(DeviceOptionsManagerTest, SignalOutputAndMidiChoicesFallBackAndAreRewritten)
{
    midiIn = QStringList{QStringLiteral("Keys")};
    midiOut = QStringList{QStringLiteral("Synth X")};
    struct Case
    {
        const char* attributes;
        int signalIndex;
        int midiOutIndex;
        int midiInIndex;
        const char* midiOutName;
        const char* midiInName;
    };
    const Case cases[] = {
        {"signalOutDevice=\"JACK: system\" midiOutDevice3=\"Synth X\" midiInDevice=\"Keys\"", 1, 2, 1, "Synth X",
         "Keys"},
        {"signalOutDevice=\"ALSA: gone\" midiOutDevice3=\"Gone\" midiInDevice=\"Gone\"", 0, 1, 0,
         "Internal software synthesizer", "no MIDI input"},
        {"midiOutDevice3=\"\"", 0, 1, 0, "Internal software synthesizer", "no MIDI input"},
        {"", 0, 1, 0, "Internal software synthesizer", "no MIDI input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        DeviceOptionsManager options;
        load(options, QString::fromLatin1(c.attributes));
        EXPECT_EQ(options.signalOutDeviceIndex, c.signalIndex);
        EXPECT_EQ(options.signalOutDevice, options.outputDevices[static_cast<size_t>(c.signalIndex)].name);
        EXPECT_EQ(options.midiOutDeviceIndex, c.midiOutIndex);
        EXPECT_EQ(options.midiOutDevice3, QString::fromLatin1(c.midiOutName));
        EXPECT_EQ(options.midiInDeviceIndex, c.midiInIndex);
        EXPECT_EQ(options.midiInDevice, QString::fromLatin1(c.midiInName));
        int type = 0;
        EXPECT_EQ(options.getOutputPaDevice(1, type), options.outputDevices[static_cast<size_t>(c.signalIndex)].deviceIndex);
    }
}

TEST_F(DeviceOptionsManagerTest, SettersChooseByPositionAndOutOfRangePositionsAreHarmless)
{
    midiOut = QStringList{QStringLiteral("Synth X")};
    DeviceOptionsManager options(true);

    options.selectInputDevice(1);
    EXPECT_EQ(options.inputDevice, QStringLiteral("JACK: system"));
    EXPECT_EQ(options.getInputPaDevice(), 2);
    EXPECT_FALSE(options.isToneGeneratorInput());
    options.selectInputDevice(3);
    EXPECT_TRUE(options.isToneGeneratorInput());
    options.selectInputDevice(99);
    EXPECT_EQ(options.inputDevice, QString());
    EXPECT_EQ(options.inputDeviceIndex, 0);

    options.setOutputDevice(2);
    options.setSignalOutDevice(1);
    int type = 0;
    EXPECT_EQ(options.getOutputPaDevice(0, type), 5);
    EXPECT_EQ(type, 8);
    EXPECT_EQ(options.getOutputPaDevice(1, type), 2);
    EXPECT_EQ(type, 12);
    options.setOutputDevice(17);  // ignored, no crash
    options.setSignalOutDevice(-1);
    EXPECT_EQ(options.outputDevice, QStringLiteral("ALSA: pulse"));
    EXPECT_EQ(options.signalOutDevice, QStringLiteral("JACK: system"));
    QStringList outputs;
    options.getOutputDeviceNames(outputs);
    EXPECT_EQ(outputs, names(options.outputDevices));

    options.selectMidiOutDevice(2);
    EXPECT_EQ(options.midiOutDevice3, QStringLiteral("Synth X"));
    EXPECT_EQ(options.midiOutDeviceIndex, 2);
    options.selectMidiOutDevice(5);
    options.selectMidiInDevice(5);
    EXPECT_EQ(options.midiOutDeviceIndex, 2);

    // Past the end of the list the queries answer "nothing chosen".
    options.inputDeviceIndex = 40;
    options.outputDeviceIndex = 40;
    EXPECT_EQ(options.getInputDeviceName(), QString());
    EXPECT_EQ(options.getInputDeviceIndex(), 0);
    EXPECT_EQ(options.getInputPaDevice(), -1);
    EXPECT_EQ(options.getOutputPaDevice(0, type), -1);
    EXPECT_FALSE(options.isToneGeneratorInput());
}

TEST_F(DeviceOptionsManagerTest, ToneGeneratorInputCanBeChosenWithoutAScan)
{
    DeviceOptionsManager options;
    EXPECT_FALSE(options.isToneGeneratorInput());
    options.setToneGeneratorInput(true);
    EXPECT_TRUE(options.isToneGeneratorInput());
    options.setToneGeneratorInput(false);
    EXPECT_FALSE(options.isToneGeneratorInput());

    options.scanDevices(false);
    options.setToneGeneratorInput(true);
    EXPECT_EQ(options.inputDeviceIndex, 3);
    EXPECT_EQ(options.inputDevices.size(), 4u);  // the listed entry is reused
    options.setToneGeneratorInput(false);
    EXPECT_EQ(options.getInputDeviceName(), QStringLiteral("ALSA: HDA Intel: ALC (hw:0,0)"));
}

TEST_F(DeviceOptionsManagerTest, OutOfRangeFormatValuesReadAsTheirFallbacks)
{
    struct Case
    {
        const char* attribute;
        const char* value;
        int32_t DeviceOptionsManager::*field;
        int32_t expected;
    };
    const Case cases[] = {
        {"inputSamplingRate2", "12345", &DeviceOptionsManager::inputSamplingRate2, 44100},
        {"inputSamplingRate2", "abc", &DeviceOptionsManager::inputSamplingRate2, 44100},
        {"inputSamplingRate2", "-48000", &DeviceOptionsManager::inputSamplingRate2, 44100},
        {"inputSamplingRate2", "96000", &DeviceOptionsManager::inputSamplingRate2, 96000},
        {"inputSamplingRate2", "11025", &DeviceOptionsManager::inputSamplingRate2, 11025},
        {"waveGeneratorSamplingRate2", "44101", &DeviceOptionsManager::waveGeneratorSamplingRate2, 44100},
        {"waveGeneratorSamplingRate2", "192000", &DeviceOptionsManager::waveGeneratorSamplingRate2, 192000},
        {"inputChannelFormat3", "9", &DeviceOptionsManager::inputChannelFormat3, 1},
        {"inputChannelFormat3", "-1", &DeviceOptionsManager::inputChannelFormat3, 1},
        {"inputChannelFormat3", "6", &DeviceOptionsManager::inputChannelFormat3, 1},
        {"inputChannelFormat3", "5", &DeviceOptionsManager::inputChannelFormat3, 5},
        {"inputChannelFormat3", "0", &DeviceOptionsManager::inputChannelFormat3, 0},
        {"inputBitDepthType", "-1", &DeviceOptionsManager::inputBitDepthType, 0},
        {"inputBitDepthType", "4", &DeviceOptionsManager::inputBitDepthType, 0},
        {"inputBitDepthType", "3", &DeviceOptionsManager::inputBitDepthType, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + "=" + c.value);
        DeviceOptionsManager options;
        options.*c.field = 22050;  // not the fallback, so a kept value shows
        load(options, QStringLiteral("%1=\"%2\"").arg(QLatin1String(c.attribute), QLatin1String(c.value)));
        EXPECT_EQ(options.*c.field, c.expected);
    }
}

TEST_F(DeviceOptionsManagerTest, AbsentFormatCodesResetUnlessTheUserSettingsOverlayTheDefaults)
{
    for (bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "overlay" : "plain");
        DeviceOptionsManager options;
        options.inputBitDepthType = 2;
        options.inputChannelFormat3 = 4;
        options.inputSamplingRate2 = 48000;
        {
            std::unique_ptr<LoadableFromXML::OverlayScope> scope;
            if (overlay)
                scope = std::make_unique<LoadableFromXML::OverlayScope>();
            load(options, QString());
        }
        EXPECT_EQ(options.inputBitDepthType, overlay ? 2 : 0);
        EXPECT_EQ(options.inputChannelFormat3, overlay ? 4 : 1);
        EXPECT_EQ(options.inputSamplingRate2, 48000);  // an absent rate is kept either way
    }
}

TEST_F(DeviceOptionsManagerTest, WritesEveryAttributeInOrderWithDecimalPointsInAnyLocale)
{
    ThreadLocaleScope german("de_DE.UTF-8");
    DeviceOptionsManager options;
    load(options, QStringLiteral("inputDevice=\"JACK: system\" inputSamplingRate2=\"48000\" inputBitDepthType=\"3\" "
                                 "inputChannelFormat3=\"4\" inputBuffers=\"6\" inputLatencyWin=\"120\" "
                                 "outputBuffers=\"5\" outputLatency=\"90\" midiVelocity=\"64\" "
                                 "playbackVolume=\"0.25\" enableWASAPI=\"true\" waveGeneratorSamplingRate2=\"22050\" "
                                 "waveGeneratorLatency=\"40\" outputDevice=\"ALSA: pulse\" "
                                 "signalOutDevice=\"JACK: system\" midiInDevice=\"\" midiOutInstrument=\"-1\" "
                                 "tonePlayerInstrument=\"12\""));
    EXPECT_FLOAT_EQ(options.playbackVolume, 0.25f);
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("inputDevice"), QStringLiteral("JACK: system")},
        {QStringLiteral("inputSamplingRate2"), QStringLiteral("48000")},
        {QStringLiteral("inputBitDepthType"), QStringLiteral("3")},
        {QStringLiteral("inputChannelFormat3"), QStringLiteral("4")},
        {QStringLiteral("inputBuffers"), QStringLiteral("6")},
        {QStringLiteral("inputLatencyWin"), QStringLiteral("120")},
        {QStringLiteral("outputBuffers"), QStringLiteral("5")},
        {QStringLiteral("outputLatency"), QStringLiteral("90")},
        {QStringLiteral("midiVelocity"), QStringLiteral("64")},
        {QStringLiteral("playbackVolume"), QStringLiteral("0.25")},
        {QStringLiteral("enableWASAPI"), QStringLiteral("true")},
        {QStringLiteral("waveGeneratorSamplingRate2"), QStringLiteral("22050")},
        {QStringLiteral("waveGeneratorLatency"), QStringLiteral("40")},
        {QStringLiteral("outputDevice"), QStringLiteral("ALSA: pulse")},
        {QStringLiteral("signalOutDevice"), QStringLiteral("JACK: system")},
        {QStringLiteral("midiOutDevice3"), QStringLiteral("Internal software synthesizer")},
        {QStringLiteral("midiInDevice"), QStringLiteral("no MIDI input")},
        {QStringLiteral("midiOutInstrument"), QStringLiteral("-1")},
        {QStringLiteral("tonePlayerInstrument"), QStringLiteral("12")},
    };
    EXPECT_EQ(written(options), expected);

    // What was written reads back to the same record.
    DeviceOptionsManager copy;
    QString text;
    options.writeToText(text, false);
    ASSERT_TRUE(copy.loadFromText(text));
    EXPECT_EQ(written(copy), expected);
}

TEST_F(DeviceOptionsManagerTest, RecordingTempFolderIsWrittenOnlyWhenItIsNotTheDefault)
{
    DeviceOptionsManager options;
    const QString base = getDefaultRecordingTempBase();
    ASSERT_FALSE(base.isEmpty());
    EXPECT_TRUE(base.endsWith(QLatin1Char('/')));
    // Per user, never a fixed folder in the shared temporary folder.
    EXPECT_FALSE(base.startsWith(QDir::tempPath() + QStringLiteral("/TnTemp")));
    EXPECT_EQ(options.getRecordingTempPath(), base + QStringLiteral("TnTemp/"));
    EXPECT_EQ(options.recordingTempFolder, options.getRecordingTempPath());
    EXPECT_EQ(writtenValue(options, "recordingTempFolder"), QStringLiteral("<absent>"));

    options.setRecordingTempFolder(dir.path());
    EXPECT_EQ(options.getRecordingTempPath(), dir.path() + QStringLiteral("/TnTemp/"));
    EXPECT_EQ(options.getRecordingTempBase(), dir.path() + QStringLiteral("/"));
    EXPECT_EQ(writtenValue(options, "recordingTempFolder"), dir.path() + QStringLiteral("/"));
    options.setRecordingTempFolder(QString());  // ignored
    EXPECT_EQ(options.getRecordingTempBase(), dir.path() + QStringLiteral("/"));

    // The default base given explicitly is still the default.
    options.setRecordingTempFolder(withoutTrailingBackslash(base));
    EXPECT_EQ(writtenValue(options, "recordingTempFolder"), QStringLiteral("<absent>"));

    DeviceOptionsManager loaded;
    load(loaded, QStringLiteral("recordingTempFolder=\"%1\"").arg(path(QStringLiteral("rec"))));
    EXPECT_EQ(loaded.getRecordingTempPath(), path(QStringLiteral("rec/TnTemp/")));
    load(loaded, QStringLiteral("recordingTempFolder=\"\""));
    EXPECT_EQ(loaded.getRecordingTempPath(), path(QStringLiteral("rec/TnTemp/")));
}

// A relative folder would be taken from the working folder, the program's
// own: it is refused for the default, and nothing is made where it points.
TEST_F(DeviceOptionsManagerTest, ARelativeRecordingTempFolderIsRefusedForTheDefault)
{
    const QString defaultPath = getDefaultRecordingTempBase() + QStringLiteral("TnTemp/");
    const QString before = QDir::currentPath();
    // The working folder two levels down in the test's folder, so that
    // "../../victim-relative" stays inside it.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("program/bin"))));
    ASSERT_TRUE(QDir::setCurrent(path(QStringLiteral("program/bin"))));
    for (const char* relative : {"../../victim-relative", "victim", "./victim/"}) {
        SCOPED_TRACE(relative);
        DeviceOptionsManager options;
        options.setRecordingTempFolder(dir.path());
        options.setRecordingTempFolder(QString::fromLatin1(relative));
        EXPECT_EQ(options.getRecordingTempPath(), defaultPath);
        EXPECT_EQ(writtenValue(options, "recordingTempFolder"), QStringLiteral("<absent>"));

        DeviceOptionsManager loaded;
        load(loaded, QStringLiteral("recordingTempFolder=\"%1\"").arg(QString::fromLatin1(relative)));
        EXPECT_EQ(loaded.getRecordingTempPath(), defaultPath);
    }
    QDir::setCurrent(before);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("program/bin/victim"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("victim-relative"))));
}

TEST_F(DeviceOptionsManagerTest, RecordingTempFolderIsMadePrivateAndNeverFollowedThroughALink)
{
    DeviceOptionsManager options;
    options.setRecordingTempFolder(path(QStringLiteral("base")));
    const QString folder = options.ensureRecordingTempPath();
    ASSERT_EQ(folder, path(QStringLiteral("base/TnTemp/")));
    struct stat info;
    ASSERT_EQ(::lstat(QFile::encodeName(withoutTrailingBackslash(folder)).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A store's folder in it, as the store makes it.
    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("store00001")));
    ASSERT_TRUE(markRecordingStoreFolder(folder + QStringLiteral("store00001")));
    QFile take(folder + QStringLiteral("store00001/take.wav"));
    ASSERT_TRUE(take.open(QIODevice::WriteOnly));
    take.close();
    EXPECT_TRUE(options.removeRecordingTempFolder());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(options.removeRecordingTempFolder());  // nothing left to remove

    // Someone else's link at the folder's place: neither used nor emptied.
    const QString victim = path(QStringLiteral("victim"));
    ASSERT_TRUE(QDir().mkpath(victim));
    QFile precious(victim + QStringLiteral("/precious.txt"));
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.close();
    DeviceOptionsManager linked;
    linked.setRecordingTempFolder(path(QStringLiteral("trap")));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("trap"))));
    ASSERT_TRUE(QFile::link(victim, path(QStringLiteral("trap/TnTemp"))));
    EXPECT_EQ(linked.ensureRecordingTempPath(), QString());
    EXPECT_FALSE(linked.removeRecordingTempFolder());
    EXPECT_TRUE(QFileInfo::exists(victim + QStringLiteral("/precious.txt")));

    // A folder others may write to is not private.
    DeviceOptionsManager shared;
    shared.setRecordingTempFolder(path(QStringLiteral("shared")));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("shared/TnTemp"))));
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("shared/TnTemp"))).constData(), 0777), 0);
    EXPECT_EQ(shared.ensureRecordingTempPath(), QString());
}

TEST_F(DeviceOptionsManagerTest, PlaybackGainIsLogarithmicAndStraySettingsCannotRaiseIt)
{
    struct Case
    {
        const char* volume;
        float gain;
        float tolerance;
    };
    const Case cases[] = {
        {"0", 0.0f, 0.0f},       {"1", 1.0f, 0.0f},       {"0.5", 0.2317f, 1e-4f},
        {"0.25", 0.0821f, 1e-4f}, {"50", 1.0f, 0.0f},     {"-3", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        DeviceOptionsManager options;
        load(options, QStringLiteral("playbackVolume=\"%1\"").arg(QLatin1String(c.volume)));
        if (c.tolerance == 0.0f)
            EXPECT_EQ(options.getPlaybackGain(), c.gain);
        else
            EXPECT_NEAR(options.getPlaybackGain(), c.gain, c.tolerance);
    }
}

TEST_F(DeviceOptionsManagerTest, MidiVelocityFractionStaysOnTheMidiScale)
{
    const std::pair<const char*, float> cases[] = {{"127", 1.0f}, {"0", 0.0f}, {"100", 100.0f / 127.0f},
                                                   {"500", 1.0f}, {"-4", 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        DeviceOptionsManager options;
        load(options, QStringLiteral("midiVelocity=\"%1\"").arg(QLatin1String(c.first)));
        EXPECT_FLOAT_EQ(options.getMidiVelocityFraction(), c.second);
    }
}

TEST(DeviceOptionsFormatsTest, ChannelFormatListsMapTheFormatToItsCounterpart)
{
    struct Case
    {
        int channels, format;
        bool egg;
        std::vector<int32_t> list;
        int position;
    };
    const Case cases[] = {
        {2, 2, true, {1, 4, 5}, 1},  {2, 0, false, {1, 2, 3}, 0}, {2, 3, true, {1, 4, 5}, 2},
        {2, 4, false, {1, 2, 3}, 1}, {2, 5, false, {1, 2, 3}, 2}, {2, 4, true, {1, 4, 5}, 1},
        {8, 1, false, {1, 2, 3}, 0}, {1, 0, false, {0}, 0},       {1, 1, true, {0}, 0},
        {0, 1, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, format " << c.format << (c.egg ? " EGG" : ""));
        std::vector<int32_t> list{9, 9};
        int position = -1;
        buildChannelFormatList(c.channels, c.format, c.egg, list, position);
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(position, c.position);
    }
    const int channels[] = {1, 2, 1, 1, 2, 2};
    for (int code = 0; code < 6; ++code)
        EXPECT_EQ(channelsForFormat(code), channels[code]) << code;
}

TEST_F(DeviceOptionsManagerTest, SupportedFormatsComeFromTheRecordersAnswers)
{
    FakeRecorder recorder;
    recorder.hasProbeAnswer = true;
    recorder.probeAnswer = {48000, 0, 1};
    recorder.supported = {{22050, 0, 1}, {96000, 0, 1}, {48000, 1, 1}, {48000, 0, 3}, {48000, 0, 0},
                          {44100, 1, 1}};
    DeviceOptionsManager options;
    options.inputSamplingRate2 = 44100;
    options.inputChannelFormat3 = 1;
    options.inputBitDepthType = 0;
    options.updateSupportedInputFormats(recorder);
    EXPECT_EQ(options.inputSamplingRate2, 48000);
    EXPECT_EQ(options.inputChannelFormat3, 0);
    EXPECT_EQ(options.inputBitDepthType, 1);
    EXPECT_EQ(options.supportedSampleRates, (std::vector<int32_t>{22050, 48000, 96000}));
    // Stereo works, so every two-channel reading is offered.
    EXPECT_EQ(options.supportedChannelFormats, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(options.supportedBitDepthTypes, (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(options.getSampleRateIndex(), 1);
    EXPECT_EQ(options.getChannelFormatIndex(), 0);
    EXPECT_EQ(options.getBitDepthIndex(), 1);

    options.setInputSampleRateByIndex(2);
    EXPECT_EQ(options.inputSamplingRate2, 96000);
    for (int index : {-1, 3}) {
        options.setInputSampleRateByIndex(index);
        EXPECT_EQ(options.inputSamplingRate2, 44100);
        EXPECT_EQ(options.getSampleRateIndex(), 0);  // not in the list
    }

    // A mono-only device offers mono alone.
    FakeRecorder mono;
    mono.supported = {{44100, 0, 0}};
    options.inputSamplingRate2 = 44100;
    options.inputChannelFormat3 = 0;
    options.inputBitDepthType = 0;
    options.updateSupportedInputFormats(mono);
    EXPECT_EQ(options.supportedChannelFormats, std::vector<int32_t>{0});
    EXPECT_EQ(options.supportedSampleRates, std::vector<int32_t>{44100});

    // A failed probe leaves the lists empty and the format as it was.
    FakeRecorder broken;
    broken.probeSucceeds = false;
    options.inputChannelFormat3 = 5;
    options.updateSupportedInputFormats(broken);
    EXPECT_TRUE(options.supportedSampleRates.empty());
    EXPECT_TRUE(options.supportedChannelFormats.empty());
    EXPECT_TRUE(options.supportedBitDepthTypes.empty());
    EXPECT_EQ(options.inputChannelFormat3, 5);
    options.adjustToSupportedFormat(broken);
    EXPECT_EQ(options.inputChannelFormat3, 5);
    options.adjustToSupportedFormat(recorder);
    EXPECT_EQ(options.inputSamplingRate2, 48000);
    EXPECT_EQ(options.inputChannelFormat3, 0);
    EXPECT_EQ(options.inputBitDepthType, 1);
}

TEST_F(DeviceOptionsManagerTest, WaveGeneratorRateChoosesAmongTheStandardRates)
{
    EXPECT_EQ(DeviceOptionsManager::getStandardSampleRates(),
              (std::vector<int32_t>{11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000}));
    DeviceOptionsManager options;
    EXPECT_EQ(options.getWaveGeneratorRateIndex(), 2);
    options.setWaveGeneratorRateByIndex(7);
    EXPECT_EQ(options.waveGeneratorSamplingRate2, 192000);
    EXPECT_EQ(options.getWaveGeneratorRateIndex(), 7);
    for (int index : {-1, 8}) {
        options.setWaveGeneratorRateByIndex(index);
        EXPECT_EQ(options.waveGeneratorSamplingRate2, 44100);
    }
}

TEST_F(DeviceOptionsManagerTest, CopiesAreIndependentAndTheLogListsEveryRole)
{
    midiIn = QStringList{QStringLiteral("Keys")};
    DeviceOptionsManager options(true);
    options.selectInputDevice(1);
    DeviceOptionsManager copy(options);
    copy.selectInputDevice(0);
    copy.inputDevices.clear();
    EXPECT_EQ(options.inputDevice, QStringLiteral("JACK: system"));
    EXPECT_EQ(options.inputDevices.size(), 4u);

    EXPECT_EQ(options.deviceListsText(),
              QString::fromUtf8("Input Devices:\n"
                                "   ALSA: HDA Intel: ALC (hw:0,0)\n"
                                "   JACK: system\n"
                                "   ALSA: USB Mikrofon \xc3\xa4\n"
                                "   Tone Generator\n"
                                "Output Devices:\n"
                                "   ALSA: HDA Intel: ALC (hw:0,0)\n"
                                "   JACK: system\n"
                                "   ALSA: pulse\n"
                                "Midiout Devices:\n"
                                "   no MIDI output\n"
                                "   Internal software synthesizer\n"
                                "Midiin Devices:\n"
                                "   no MIDI input\n"
                                "   Keys\n"));
    EXPECT_EQ(options.getElementName(), QStringLiteral("DeviceOptions"));
    EXPECT_TRUE(options.isNotDefault());
}

TEST_F(DeviceOptionsManagerTest, DeviceListDigestsCoverDeviceOrderAndSortedOrder)
{
    system.devices = {systemDevice(0, 12, "system", 2, 2, "JACK Audio Connection Kit"), systemDevice(1, 8, "hw:0", 2, 2),
                      systemDevice(2, -1, "no host api", 2, 2, "")};
    DeviceOptionsManager options;
    QString first;
    QString second;
    options.getDeviceListDigests(first, second);
    // SHA-1 of the ";\n"-terminated lines, JACK first, then sorted (ALSA first).
    EXPECT_EQ(first, QStringLiteral("85559d3c0f0af59a67bf4a93636e898bebc7879e"));
    EXPECT_EQ(second, QStringLiteral("ca8fd65bb863252875625dfc6b2d9a1b865207c5"));

    system.devices.clear();
    options.getDeviceListDigests(first, second);
    EXPECT_EQ(first, QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    EXPECT_EQ(second, first);
}

// Against a real (dummy) JACK server through PortAudio itself.
TEST(DeviceOptionsManagerJackTest, ScanListsTheJackSystemDeviceForBothRoles)
{
    LUMO_REQUIRE_JACK_SERVER();
    DeviceOptionsManager options(true);
    ASSERT_TRUE(PortAudioSystem::isInitialised());
    const QStringList inputs = names(options.inputDevices);
    const QStringList outputs = names(options.outputDevices);
    ASSERT_TRUE(inputs.contains(QStringLiteral("JACK: system"))) << inputs.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(outputs.contains(QStringLiteral("JACK: system"))) << outputs.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(inputs.last(), QStringLiteral("Tone Generator"));
    for (const AudioDeviceEntry& entry : options.outputDevices)
        EXPECT_TRUE(entry.name.startsWith(QStringLiteral("ALSA: ")) || entry.name.startsWith(QStringLiteral("JACK: ")))
            << entry.name.toStdString();

    options.setOutputDevice(static_cast<int>(outputs.indexOf(QStringLiteral("JACK: system"))));
    int type = 0;
    const int paDevice = options.getOutputPaDevice(0, type);
    EXPECT_EQ(type, PortAudioSystem::hostApiJack);
    const PortAudioSystem::DeviceList list = PortAudioSystem::scanDevices();
    ASSERT_GE(paDevice, 0);
    ASSERT_LT(static_cast<size_t>(paDevice), list.devices.size());
    EXPECT_EQ(list.devices[static_cast<size_t>(paDevice)].name, QStringLiteral("system"));

    // Without a saved choice the output is PortAudio's default device.
    DeviceOptionsManager fresh(true);
    const bool defaultListed =
        std::any_of(fresh.outputDevices.begin(), fresh.outputDevices.end(),
                    [&list](const AudioDeviceEntry& entry) { return entry.deviceIndex == list.defaultOutputDevice; });
    if (defaultListed) {
        int freshType = 0;
        EXPECT_EQ(fresh.getOutputPaDevice(0, freshType), list.defaultOutputDevice);
    }

    // A forced rescan re-initialises PortAudio and finds the device again.
    options.scanDevices(true);
    EXPECT_TRUE(PortAudioSystem::isInitialised());
    EXPECT_EQ(options.outputDevice, QStringLiteral("JACK: system"));
    EXPECT_EQ(options.getOutputPaDevice(0, type), paDevice);
}

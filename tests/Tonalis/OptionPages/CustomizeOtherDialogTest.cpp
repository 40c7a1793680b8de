/*
 * Drives the advanced settings page through its property tree and checks what reaches the engine's
 * options, the device options and the log. The fixture builds an engine over a temporary
 * directory; a test seeds the stored values first and opens the page afterwards, because the rows
 * show what was stored when they were built. Edits go in by row caption, and OnOK, OnCancel, the
 * apply timer or the closing options sheet then decides whether they are stored. The log level,
 * the device list override and the settings saver belong to the process rather than to the
 * fixture, so they are reset after use. Later tests cover side effects of an apply, such as
 * rescans and reopened MIDI devices, and the scroll to the vowel chart group.
 */
#include "Support/SilentMainApp.h"
#include "OptionPages/CustomizeOtherDialog.h"
#include "OptionPages/OptionsSheet.h"
#include "Devices/DeviceOptionsManager.h"
#include "Devices/MidiOutDevices.h"
#include "Devices/PortAudioSystem.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Platform/LogFile.h"
#include "Shell/LanguageManager.h"
#include "Shell/StringTableQt.h"
#include "Support/EngineTestSupport.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "Tones/MidiTonePlayers.h"
#include "Tones/ToneSources.h"
#include "Ui/MainApp.h"
#include "Ui/MainAppWindow.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

using AdvProperty = CustomizeUIPropertyCtrl::QtProperty;
using AdvVariantProperty = CustomizeUIPropertyCtrl::QtVariantProperty;

using AdvancedPageFakeMainApp = SilentMainApp;

// Stands in for the application's main window: found by its name, counts
// the tool-bar rebuilds asked of it by the slot's name.
class AdvancedPageFakeMainWindow : public QWidget
{
    Q_OBJECT
public:
    AdvancedPageFakeMainWindow() { setObjectName(QStringLiteral("MainWindow")); }
    int rebuilds = 0;

protected slots:
    // Being a slot makes it callable by name through the meta-object, even though it is protected.
    // That is why the class carries Q_OBJECT and the file includes its own moc output at the end.
    void createToolBars() { ++rebuilds; }
};

// The tests only declare one and never register it by hand, so it has to be declared before the
// apply whose notification it is to count.
class AdvancedPageCountingListener : public CustomUIListener
{
public:
    void onCustomUIChanged() override { ++calls; }
    int calls = 0;
};

class CustomizeOtherDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The default locale is taken up by objects created afterwards, so it is set before the
        // engine and the page exist. It keeps number formatting, such as the decimal point,
        // independent of the machine.
        QLocale::setDefault(QLocale::c());
        engine = EngineTestSupport::makeEngine(dir.path());
        engine->setMainApp(&app);
        // The log is one object for the whole process and some tests change its level, so the
        // level found here is put back in TearDown.
        logLevel = LogFile::instance()->getLevel();
    }

    void TearDown() override
    {
        // The page edits this engine's options, so it is destroyed while the engine still exists.
        page.reset();
        LogFile::instance()->setLevel(logLevel);
        // The engine was given only the address of the fixture's app, so the link is cut while
        // both are alive.
        engine->setMainApp(nullptr);
    }

    // Goes through the engine on each call, so it follows when a test replaces the engine. A
    // reference kept across such a replacement would dangle.
    Options::QuillonOptions& options() { return engine->getOptions(); }
    DeviceOptionsManager& devices() { return engine->getDeviceOptionsManager(); }

    // The page as the options sheet leaves it: built, then armed.
    CustomizeOtherDialog& openPage(bool show = false)
    {
        // The assignment constructs the new page before it destroys one still held. Tests that
        // open several pages therefore reset the old one first, so that two never exist together.
        page = std::make_unique<CustomizeOtherDialog>(nullptr);
        page->arm();
        if (show) {
            // The height is far too small for the 65 rows of the tree, so the tree has to scroll.
            // The scrolling test depends on that: in a window tall enough for all rows the scroll
            // bar would stay at 0.
            page->resize(520, 420);
            page->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        }
        return *page;
    }

    // Fetched from the current page on each call. Tests that use an OptionsSheet have another
    // tree, which this and the helpers built on it do not reach.
    CustomizeOtherOptionsCtrl& tree() { return *page->m_propertyControl; }

    // The row captioned so (captions are unique in this tree).
    AdvVariantProperty* row(const QString& caption)
    {
        // The manager lists properties of every depth, so one scan finds nested rows too. A
        // negative number marks a property that is not a numbered row, hence the second condition.
        // Each call searches afresh, so no pointer from before a rebuild is reused.
        for (AdvProperty* property : tree().propertyManager()->properties())
            if (property->propertyName() == caption && tree().getPropertyNumber(property) >= 0)
                return static_cast<AdvVariantProperty*>(property);
        // The failure is recorded but the test goes on with nullptr, which edit() and choices()
        // tolerate.
        ADD_FAILURE() << "no row " << caption.toStdString();
        return nullptr;
    }

    // What a user's edit does once the editor commits: the manager's value
    // changes with m_updating lowered.
    void edit(const QString& caption, const QVariant& value)
    {
        // For a choice row the value is the position in its list, not the setting behind it. The
        // page translates the position when it applies.
        if (AdvVariantProperty* property = row(caption))
            property->setValue(value);
    }

    QStringList choices(const QString& caption)
    {
        AdvVariantProperty* property = row(caption);
        // A row without choices has no such attribute, and the invalid variant converts to an
        // empty list. An empty result can thus also mean a missing row, but row() has reported
        // that one already.
        return property ? property->attributeValue(QStringLiteral("enumNames")).toStringList() : QStringList();
    }

    // Members are destroyed in reverse order, so the engine goes before the app it points to and
    // before the directory it was built on. Keep dir first and page after engine.
    QTemporaryDir dir;
    StringTableQt strings;
    AdvancedPageFakeMainApp app;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<CustomizeOtherDialog> page;
    int logLevel = 0;
};

QString topLevelCaptions(CustomizeUIPropertyCtrl& tree)
{
    // The tree's own properties() holds just the top level, unlike the manager's, which also holds
    // the nested rows. Joining the captions into one string makes a failure print the whole order
    // at once.
    QStringList captions;
    for (AdvProperty* property : tree.properties())
        captions << property->propertyName();
    return captions.join(QLatin1Char('|'));
}

} // namespace

// The tree's shape: the ten topic groups in order, the three display
// sub-groups, every row numbered once in creation order (the expansion
// state's key), groups open and rows closed on a first visit.
TEST_F(CustomizeOtherDialogTest, TheTreeHasItsGroupsAndNumbersEveryRow)
{
    openPage(true);
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Advanced Settings"));
    EXPECT_EQ(topLevelCaptions(tree()).toStdString(),
              "System|Encoders|Display|Recording|Signal Generator|Cursor Lines|Vowel Chart|Audio Performance|"
              "Tone Generator|Input Level Meter");
    AdvVariantProperty* display = row(QStringLiteral("Display"));
    ASSERT_NE(display, nullptr);
    QStringList sub;
    // The sub-properties of Display are checked for being groups, since plain setting rows may
    // stand beside the three sub-groups.
    for (AdvProperty* property : display->subProperties())
        if (tree().isGroupProperty(property))
            sub << property->propertyName();
    EXPECT_EQ(sub, (QStringList{"Waveform", "Scales", "Markers"}));
    EXPECT_EQ(tree().findParentProperty(row(QStringLiteral("Show markers above spectrogram."))),
              row(QStringLiteral("Markers")));

    // 52 settings and 13 groups, numbered 0..64 without gaps.
    std::vector<int> numbers;
    for (AdvProperty* property : tree().propertyManager()->properties())
        if (tree().getPropertyNumber(property) >= 0)
            numbers.push_back(tree().getPropertyNumber(property));
    // The order in which the manager lists its properties is not relied on. After sorting, each
    // number must equal its index, which rules out gaps and duplicates together: a second 5 would
    // stand at index 6 and fail.
    std::sort(numbers.begin(), numbers.end());
    // 52 settings plus ten topic groups and three sub-groups make 65. The size must be right
    // before the numbers are compared.
    ASSERT_EQ(numbers.size(), 65u);
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], static_cast<int>(i));
    // The first row created gets 0 and the last 64. The saved expansion states are indexed by
    // these numbers, so a row inserted in the middle shifts all later rows against states saved
    // earlier.
    EXPECT_EQ(tree().getPropertyNumber(row(QStringLiteral("System"))), 0);
    EXPECT_EQ(tree().getPropertyNumber(row(QStringLiteral("Peak History (seconds)"))), 64);

    for (AdvProperty* property : tree().propertyManager()->properties()) {
        const QList<CustomizeUIPropertyCtrl::QtBrowserItem*> items = tree().items(property);
        // A property without a browser item has no line in the tree that could be open or closed.
        if (items.isEmpty())
            continue;
        // One comparison covers both rules: a group must be expanded and any other row must not
        // be.
        EXPECT_EQ(tree().isExpanded(items.first()), tree().isGroupProperty(property))
            << property->propertyName().toStdString();
    }
    EXPECT_TRUE(row(QStringLiteral("Enable WASAPI Audio API"))->isEnabled());
    EXPECT_TRUE(WidgetTestSupport::saveScreenArea(QRect(page->mapToGlobal(QPoint(0, 0)), page->size()),
                                                  QStringLiteral("CustomizeOtherDialog-page")));
}

// Each row shows its setting; out-of-range values show clamped or as the
// fallback choice, and building them is no edit (the page, armed, stays
// unmodified even when OnInitDialog rebuilds with clamped rows).
TEST_F(CustomizeOtherDialogTest, RowsShowTheStoredSettings)
{
    Options::QuillonOptions& o = options();
    // Above the row's limit, so it shows as 25. The same happens below to the 20000 Hz, shown as
    // 10000, and to the latency of 900, shown as 400.
    o.numCachedConvertedFiles = 40;
    o.mp3PresetMode = 0;
    // Stored in seconds but shown in minutes: 150 / 60 = 2.5.
    o.fixedTimelineRangeSeconds = 150.0;
    o.vowelChartIsLog = false;
    o.vowelChartF2Max = 20000;
    o.analyzerData.normalizedSpectrumRange = 45.0;
    // Sets the whole word to this one bit, so the timeline flag must show as on and the
    // spectrogram flag as off.
    o.windowLayout.windowVisibility = WindowVisibility::MarkersOnTimeline;
    // The kept count and this run's count are made to differ, so the 7 expected below can come
    // only from the kept one.
    o.setInitialNumSliders(7);
    o.initialNumSliders = 0;  // this run's own, as the start-up sets it
    o.toolbarIconSize = 4;
    o.scrollType = 1;
    // Not one of the rates offered, so the row falls back to the first choice, index 0, which
    // reads 11025.
    devices().waveGeneratorSamplingRate2 = 12345;
    devices().waveGeneratorLatency = 900;
    devices().enableWASAPI = true;
    LogFile::instance()->setLevel(4);

    openPage();
    const struct
    {
        const char* caption;
        QVariant shown;
    } cases[] = {
        {"Number of uncompressed files to cache", 25},
        {"MP3 Compression Quality", 2},
        {"Fixed Timeline Range (in minutes)", 2.5},
        {"Scale Mode", 0},
        {"fR2 Max (Hz)", 10000},
        {"Decibel range of normalized spectrum", 45.0},
        {"Draw marker heads on timeline", true},
        {"Show markers above spectrogram.", false},
        {"Initial number of Overtone Sliders", 7},
        {"Toolbar Icon Size", 4},
        {"Spectrogram Scroll Mode", 1},
        {"Sampling Rate", 0},
        {"Playback Latency (ms)", 400},
        {"Enable WASAPI Audio API", true},
        {"Logging Level", 4},
        {"Automatically check for updates", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        AdvVariantProperty* property = row(QString::fromUtf8(c.caption));
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(property->value(), c.shown);
    }
    EXPECT_EQ(row(QStringLiteral("MP3 Compression Quality"))->valueText(), QStringLiteral("Standard (170-210kbps)"));
    EXPECT_EQ(row(QStringLiteral("Sampling Rate"))->valueText(), QStringLiteral("11025"));
    EXPECT_EQ(choices(QStringLiteral("Sampling Rate")),
              (QStringList{"11025", "22050", "44100", "48000", "88200", "96000", "176400", "192000"}));
    EXPECT_EQ(choices(QStringLiteral("Logging Level")),
              (QStringList{"None", "Errors", "Warnings", "Messages", "Events", "Debug"}));
    EXPECT_EQ(row(QStringLiteral("Initial Time Range (in seconds)"))->attributeValue(QStringLiteral("maximum")),
              QVariant(60));
    EXPECT_TRUE(tree().isInitialized());

    EXPECT_TRUE(page->OnInitDialog());
    EXPECT_FALSE(page->isModified());
    EXPECT_FALSE(page->isApplyPending());
    EXPECT_EQ(row(QStringLiteral("Number of uncompressed files to cache"))->value(), QVariant(25));

    // The build puts back the flag it found.
    {
        // Imitates a build nested inside another update. If the build simply lowered the flag at
        // its end, the outer update's remaining changes would be taken for a user's edits.
        QScopedValueRollback<bool> outer(tree().m_updating, true);
        tree().buildProperties();
        EXPECT_TRUE(tree().m_updating);
    }
    // With the flag down beforehand it must be down afterwards, or the edit that follows would not
    // mark the page as modified.
    tree().buildProperties();
    EXPECT_FALSE(tree().m_updating);
    edit(QStringLiteral("Show Timeline on top"), true);
    EXPECT_TRUE(page->isModified());
}

// What an apply stores for an edited row, by the rules of its setting;
// the tree keeps showing what was entered.
TEST_F(CustomizeOtherDialogTest, AnApplyStoresEachRowByItsRules)
{
    struct Edit
    {
        const char* caption;
        QVariant value;
    };
    const struct
    {
        const char* name;
        std::vector<Edit> edits;
        // Gets the options and devices as arguments because the engine is replaced for each case,
        // after this table was built.
        std::function<void(Options::QuillonOptions&, DeviceOptionsManager&)> check;
    } cases[] = {
        {"fR2 entered the wrong way round",
         {{"fR2 Min (Hz)", 2600}, {"fR2 Max (Hz)", 700}},
         [](Options::QuillonOptions& o, DeviceOptionsManager&) {
             // The pair is stored in ascending order: a minimum of 2600 and a maximum of 700 come
             // out as 700 and 2600. The fR1 pair was not edited and must keep its 200 and 1200.
             EXPECT_EQ(o.vowelChartF2Min, 700);
             EXPECT_EQ(o.vowelChartF2Max, 2600);
             EXPECT_EQ(o.vowelChartF1Min, 200);
             EXPECT_EQ(o.vowelChartF1Max, 1200);
         }},
        {"fR1 entered the wrong way round",
         {{"fR1 Min (Hz)", 900}, {"fR1 Max (Hz)", 300}},
         [](Options::QuillonOptions& o, DeviceOptionsManager&) {
             EXPECT_EQ(o.vowelChartF1Min, 300);
             EXPECT_EQ(o.vowelChartF1Max, 900);
         }},
        {"normalised range below its limit",
         {{"Decibel range of normalized spectrum", 3.0}},
         [](Options::QuillonOptions& o, DeviceOptionsManager&) {
             // The limit is enforced when the value is stored, not by the editor: 3.0 is accepted
             // and stays in the row, while the option receives 5.0. At the upper end 250.0 becomes
             // 200.0 in the same way.
             EXPECT_EQ(o.analyzerData.normalizedSpectrumRange, 5.0);
         }},
        {"normalised range above its limit",
         {{"Decibel range of normalized spectrum", 250.0}},
         [](Options::QuillonOptions& o, DeviceOptionsManager&) {
             EXPECT_EQ(o.analyzerData.normalizedSpectrumRange, 200.0);
         }},
        {"fixed timeline in minutes",
         {{"Fixed Timeline Range (in minutes)", 1.5}},
         [](Options::QuillonOptions& o, DeviceOptionsManager&) { EXPECT_EQ(o.fixedTimelineRangeSeconds, 90.0); }},
        {"level meter updates",
         {{"Max. updates per second", 3}},
         [](Options::QuillonOptions& o, DeviceOptionsManager&) { EXPECT_EQ(o.levelMeterUpdateFreq, 3); }},
        {"marker flags to their bits",
         {{"Draw marker heads on timeline", false}, {"Show markers above spectrogram.", true}},
         [](Options::QuillonOptions& o, DeviceOptionsManager&) {
             // Both flags live in one word. Beyond the two bits themselves, the last comparison
             // masks them out of the stored and the default word, so an apply that overwrote any
             // other visibility bit would fail here.
             const int32_t word = o.windowLayout.windowVisibility;
             EXPECT_EQ(word & WindowVisibility::MarkersOnTimeline, 0);
             EXPECT_NE(word & WindowVisibility::MarkersOnSpectrogram, 0);
             EXPECT_EQ(word & ~(WindowVisibility::MarkersOnTimeline | WindowVisibility::MarkersOnSpectrogram),
                       WindowVisibility::defaultWord &
                           ~(WindowVisibility::MarkersOnTimeline | WindowVisibility::MarkersOnSpectrogram));
         }},
        {"scale mode and a vowel-chart flag",
         {{"Scale Mode", 0}, {"Show Harmonic Vowels", true}},
         [](Options::QuillonOptions& o, DeviceOptionsManager&) {
             EXPECT_FALSE(o.vowelChartIsLog);
             EXPECT_TRUE(o.vowelChartHarmonicVowels);
         }},
        {"encoder quality by its preset value",
         {{"MP3 Compression Quality", 0}},
         [](Options::QuillonOptions& o, DeviceOptionsManager&) { EXPECT_EQ(o.mp3PresetMode, 4); }},
        {"tone generator rate and latencies",
         {{"Sampling Rate", 3}, {"Playback Latency (ms)", 120}, {"Recording Latency (ms)", 30},
          {"File Playback Latency (ms)", 250}, {"Fade-In/Out Duration (ms)", 0}},
         [](Options::QuillonOptions& o, DeviceOptionsManager& d) {
             // The row was set to position 3, and counting 11025, 22050, 44100, 48000 from 0 gives
             // the rate. The latencies are plain numbers and are stored as entered.
             EXPECT_EQ(d.waveGeneratorSamplingRate2, 48000);
             EXPECT_EQ(d.waveGeneratorLatency, 120);
             EXPECT_EQ(d.inputLatencyWin, 30);
             EXPECT_EQ(d.outputLatency, 250);
             EXPECT_EQ(o.fadeInOutTimeMs2, 0);
         }},
        {"display and recording values",
         {{"Waveform uses Decibel", false}, {"Show Timeline on top", true}, {"Initial Time Range (in seconds)", 42},
          {"Insert silence after each take (in seconds)", 0.75}, {"Clear recording after this many minutes and start over", 12.5},
          {"Frequency (Hz)", 440.0}, {"Show time range on crosshair", true}, {"Spectrogram Scroll Mode", 1}},
         [](Options::QuillonOptions& o, DeviceOptionsManager&) {
             EXPECT_FALSE(o.windowLayout.waveformUseDB);
             EXPECT_TRUE(o.windowLayout.timeRulerOnTop);
             EXPECT_EQ(o.initialTimeRangeSeconds, 42);
             EXPECT_EQ(o.insertSilenceAfterTake, 0.75);
             EXPECT_EQ(o.clearRecordingTimeM, 12.5);
             EXPECT_EQ(o.signalFrequency, 440.0);
             EXPECT_TRUE(o.showTimeRangeCrosshair);
             EXPECT_EQ(o.scrollType, 1);
         }},
        {"the log's level",
         {{"Logging Level", 5}},
         [](Options::QuillonOptions&, DeviceOptionsManager&) { EXPECT_EQ(LogFile::instance()->getLevel(), 5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case keeps values stored by one case out of the next. The log
        // level is not part of the engine, so it is set back separately below.
        engine = EngineTestSupport::makeEngine(dir.path());
        engine->setMainApp(&app);
        LogFile::instance()->setLevel(2);
        openPage();
        for (const Edit& e : c.edits)
            edit(QString::fromUtf8(e.caption), e.value);
        EXPECT_TRUE(page->isModified());
        page->OnOK();
        EXPECT_FALSE(page->isModified());
        c.check(options(), devices());
        // The rows must still show what was entered even where something else was stored, as with
        // a swapped pair or a limited range. Converting to double lets one comparison serve bool,
        // int and double rows; true, for instance, compares as 1.0.
        for (const Edit& e : c.edits)
            EXPECT_EQ(row(QString::fromUtf8(e.caption))->value().toDouble(), e.value.toDouble()) << e.caption;
        // Closed here because the next round replaces the engine whose options this page was
        // opened on.
        page.reset();
    }
}

// A stored value the tree cannot show is put right by the next apply of
// any change on the page; the editor's limit holds an entry too.
TEST_F(CustomizeOtherDialogTest, TheNextApplyStoresWhatTheTreeShows)
{
    options().numCachedConvertedFiles = 40;
    // Not a preset the row offers, so it shows its fallback at position 2, and the apply stores 2.
    // Position and preset value merely coincide here: position 0 stores 4.
    options().mp3PresetMode = 0;
    options().levelMeterUpdateFreq = 10;
    devices().waveGeneratorSamplingRate2 = 12345;
    openPage();
    edit(QStringLiteral("Max. updates per second"), 15);
    // The limit turns 15 into the 10 that is already stored, so this entry changes nothing. The
    // edit of the next row is what gives the page something to apply.
    EXPECT_EQ(row(QStringLiteral("Max. updates per second"))->value(), QVariant(10)) << "the editor's limit";
    edit(QStringLiteral("Reopen last session at startup"), false);
    page->OnOK();
    // An apply writes the untouched rows as well, which is how 40 becomes 25, preset 0 becomes 2
    // and the rate 12345 becomes 11025 although none of them was edited.
    EXPECT_EQ(options().numCachedConvertedFiles, 25);
    EXPECT_EQ(options().mp3PresetMode, 2);
    EXPECT_EQ(devices().waveGeneratorSamplingRate2, 11025);
    EXPECT_EQ(options().levelMeterUpdateFreq, 10);
    EXPECT_FALSE(options().reopenLastSession);
}

// The overtone-slider count is the one the settings keep; an apply of
// another row leaves this run's count (none, as the start-up sets it) and
// the kept one alone, a change of the row stores it.
TEST_F(CustomizeOtherDialogTest, TheSliderCountIsTheStoredOne)
{
    options().setInitialNumSliders(6);
    // Zeroed after the setter, so that the kept count is 6 while this run's count is 0.
    options().initialNumSliders = 0;
    openPage();
    EXPECT_EQ(row(QStringLiteral("Initial number of Overtone Sliders"))->value(), QVariant(6));
    edit(QStringLiteral("Show Timeline on top"), true);
    page->OnOK();
    // This row is an exception to the writing of untouched rows. Stored along with the others, the
    // 6 it shows would replace this run's count of 0.
    EXPECT_EQ(options().getStoredInitialNumSliders(), 6);
    EXPECT_EQ(options().initialNumSliders, 0);
    edit(QStringLiteral("Initial number of Overtone Sliders"), 3);
    page->OnOK();
    EXPECT_EQ(options().getStoredInitialNumSliders(), 3);
    EXPECT_EQ(options().initialNumSliders, 3);
}

// The wave output device lists the device options' outputs and stores the
// chosen entry's name; an empty list offers nothing and leaves the name.
TEST_F(CustomizeOtherDialogTest, TheWaveOutputDeviceIsChosenFromTheOutputList)
{
    const struct
    {
        const char* name;
        QStringList outputs;
        QString stored;
        // Position the row shows on opening, or -1 when the list is empty and there is nothing to
        // select.
        int shown;
        int chosen;
        QString expected;
    } cases[] = {
        {"listed", {"ALSA: card", "JACK: system", "ALSA: usb"}, "JACK: system", 1, 2, "ALSA: usb"},
        {"absent from the list: the first shown", {"ALSA: card", "JACK: system"}, "gone", 0, 1, "JACK: system"},
        {"no devices", {}, "kept", -1, 0, "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceOptionsManager& d = devices();
        d.outputDevices.clear();
        for (const QString& output : c.outputs)
            d.outputDevices.push_back({output, 8, static_cast<int>(d.outputDevices.size())});
        d.signalOutDevice = c.stored;
        // indexOf gives -1 for a name that is not listed, such as "gone", and max turns that into
        // 0, the first entry. The expected index after the apply follows the same rule.
        d.signalOutDeviceIndex = std::max(0, static_cast<int>(c.outputs.indexOf(c.stored)));
        openPage();
        EXPECT_EQ(choices(QStringLiteral("Wave Output Device")), c.outputs);
        EXPECT_EQ(row(QStringLiteral("Wave Output Device"))->value(), QVariant(c.shown));
        edit(QStringLiteral("Wave Output Device"), c.chosen);
        // With no devices the edit above has nothing to choose and may leave the page unmodified,
        // in which case OnOK would apply nothing. This second edit makes sure an apply takes place
        // in every case.
        edit(QStringLiteral("Play signal while recording"), true);
        page->OnOK();
        EXPECT_EQ(d.signalOutDevice, c.expected);
        EXPECT_EQ(d.signalOutDeviceIndex, std::max(0, static_cast<int>(c.outputs.indexOf(c.expected))));
        page.reset();
    }
}

// Choosing the language already chosen says nothing; another one is
// stored and told once; later applies (the choice now stored) say nothing.
TEST_F(CustomizeOtherDialogTest, ALanguageChangeIsToldOnce)
{
    // Keeps message boxes as Qt widgets inside the process, where the answerer can find and close
    // them.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    // Nothing hands the manager to the page, yet the row's choices come from it. It lives only as
    // long as this test, and the next one requires that LanguageManager::instance() is null again.
    LanguageManager languages(nullptr, dir.path() + QStringLiteral("/"));
    languages.setLanguageIndex(1);
    openPage(true);
    EXPECT_EQ(choices(QStringLiteral("Language")), languages.getLanguageNames());
    EXPECT_EQ(row(QStringLiteral("Language"))->value(), QVariant(1));

    ModalDialogs::Answerer answerer;
    answerer.box(QMessageBox::Ok);
    // Away from the stored choice and back to it: the page counts as modified, but the language
    // equals the stored one. No message may appear, so the decision has to compare values and not
    // merely note that the row was touched.
    edit(QStringLiteral("Language"), 0);
    edit(QStringLiteral("Language"), 1);
    page->OnOK();
    EXPECT_TRUE(answerer.shown.empty()) << ModalDialogs::describe(answerer.shown);

    edit(QStringLiteral("Language"), 2);
    page->OnOK();
    ASSERT_EQ(answerer.shown.size(), 1u) << ModalDialogs::describe(answerer.shown);
    EXPECT_EQ(answerer.shown[0].title, QStringLiteral("Larkspire Video Pro"));
    EXPECT_EQ(answerer.shown[0].text, QStringLiteral("You have changed the display language.\nPlease restart the "
                                                     "application for all changes to take effect."));
    EXPECT_EQ(languages.getLanguageIndex(), 2);

    // Another row has to change, because OnOK on an unmodified page applies nothing and the check
    // for a repeated message would then prove nothing.
    edit(QStringLiteral("Show Timeline on top"), true);
    page->OnOK();
    EXPECT_EQ(answerer.shown.size(), 1u);
    EXPECT_EQ(answerer.unexpected, 0);
}

// Without a language manager the row offers nothing and an apply goes on.
TEST_F(CustomizeOtherDialogTest, WithoutALanguageManagerTheRowOffersNothing)
{
    // A manager left over from another test would fill the row and defeat the purpose of this one.
    ASSERT_EQ(LanguageManager::instance(), nullptr);
    openPage();
    EXPECT_TRUE(choices(QStringLiteral("Language")).isEmpty());
    edit(QStringLiteral("Show Timeline on top"), true);
    page->OnOK();
    EXPECT_TRUE(options().windowLayout.timeRulerOnTop);
}

// A new icon size rebuilds the main window's tool bars at once; an apply
// of anything else, or of the same size, does not.
TEST_F(CustomizeOtherDialogTest, OnlyANewIconSizeRebuildsTheToolBars)
{
    AdvancedPageFakeMainWindow window;
    options().toolbarIconSize = 2;
    openPage();
    edit(QStringLiteral("Show Timeline on top"), true);
    page->OnOK();
    EXPECT_EQ(window.rebuilds, 0);
    edit(QStringLiteral("Toolbar Icon Size"), 4);
    page->OnOK();
    EXPECT_EQ(window.rebuilds, 1);
    EXPECT_EQ(options().toolbarIconSize, 4);
    // The size was stored by the previous apply, so the row now equals the option again. Comparing
    // with the size the page was opened with, 2, would rebuild a second time.
    edit(QStringLiteral("Show Timeline on top"), false);
    page->OnOK();
    EXPECT_EQ(window.rebuilds, 1);
}

// The WASAPI switch changed rescans the devices (the new device list
// reaches the device options); an apply with it unchanged does not.
TEST_F(CustomizeOtherDialogTest, OnlyAChangedWasapiSwitchRescansTheDevices)
{
    // Both channel counts are above zero, so that a device can be listed as an output as well as
    // an input.
    auto device = [](int index, const char* name) {
        PortAudioSystem::DeviceInfo info;
        info.index = index;
        info.hostApiType = PortAudioSystem::hostApiAlsa;
        info.hostApiName = "ALSA";
        info.rawName = name;
        info.name = QString::fromUtf8(name);
        info.maxInputChannels = 2;
        info.maxOutputChannels = 2;
        info.defaultSampleRate = 44100.0;
        return info;
    };
    MidiPortListing::setListers({}, {});
    PortAudioSystem::ensureInitialised();
    PortAudioSystem::DeviceList current;
    current.defaultInputDevice = current.defaultOutputDevice = 0;
    current.devices = {device(0, "card")};
    // The list is captured by reference: adding to or removing from current changes what the next
    // scan finds, while the device options keep what the last scan gave them. That difference is
    // how the test detects a rescan.
    PortAudioSystem::setDeviceListOverrideForTesting([&current]() { return current; });
    // Matches part of the name, since a listed entry may carry more than the device's own name.
    auto listed = [this](const QString& name) {
        for (const AudioDeviceEntry& entry : devices().outputDevices)
            if (entry.name.contains(name))
                return true;
        return false;
    };
    devices().scanDevices(false);
    devices().enableWASAPI = false;
    ASSERT_FALSE(listed(QStringLiteral("usb")));

    openPage();
    // A second device appears, but only a rescan can bring it into the device options.
    current.devices.push_back(device(1, "usb"));
    edit(QStringLiteral("Show Timeline on top"), true);
    page->OnOK();
    EXPECT_FALSE(listed(QStringLiteral("usb"))) << "unchanged: no rescan";

    edit(QStringLiteral("Enable WASAPI Audio API"), true);
    page->OnOK();
    EXPECT_TRUE(devices().enableWASAPI);
    EXPECT_TRUE(listed(QStringLiteral("usb"))) << "changed: rescanned";

    // The check is turned round: the device is gone from the system, so it would vanish from the
    // options if this apply rescanned.
    current.devices.pop_back();
    edit(QStringLiteral("Show Timeline on top"), false);
    page->OnOK();
    EXPECT_TRUE(listed(QStringLiteral("usb"))) << "unchanged again";
    page.reset();
    // The override refers to the local list, so it must be removed before that list goes out of
    // scope.
    PortAudioSystem::setDeviceListOverrideForTesting({});
}

// Every apply reopens the MIDI devices, after the device options were
// written: the tone player takes the rate and latency just entered, and
// the test's MIDI output is handed to the players again.
TEST_F(CustomizeOtherDialogTest, EveryApplyReopensTheMidiDevicesWithTheNewSettings)
{
    auto owned = std::make_unique<MidiOutDevice>();
    // Ownership moves to the engine on the next line. This pointer is kept only to compare
    // identities and must not be deleted.
    MidiOutDevice* midi = owned.get();
    engine->setMidiOutDeviceForTest(std::move(owned));
    AppEngineImplementation& impl = *engine->getImplementation();
    EXPECT_EQ(engine->getWavePlayer(), nullptr) << "not opened yet";
    openPage();
    // Position 5 in the list of rates is 96000, which the opened player has to report.
    edit(QStringLiteral("Sampling Rate"), 5);
    edit(QStringLiteral("Playback Latency (ms)"), 150);
    page->OnOK();
    ASSERT_NE(engine->getWavePlayer(), nullptr);
    EXPECT_EQ(engine->getWavePlayer()->getFormat()->sampleRate, 96000);
    EXPECT_EQ(engine->getWavePlayer()->getLatency(), 150);
    EXPECT_EQ(impl.getMidiTonePlayer2().getDevice(), midi);

    for (int i = 0; i < 2; ++i) {
        engine->closeMidiDevices();
        // Makes sure the device really was taken away, so that finding it after OnOK proves a
        // reopening and not a leftover.
        ASSERT_EQ(impl.getMidiTonePlayer2().getDevice(), nullptr);
        // Gives true in the first round and false in the second, so each round is a real change
        // that OnOK will apply.
        edit(QStringLiteral("Show Timeline on top"), i == 0);
        page->OnOK();
        EXPECT_EQ(impl.getMidiTonePlayer2().getDevice(), midi) << i;
    }

    // Without a modification OnOK applies nothing.
    engine->closeMidiDevices();
    page->OnOK();
    EXPECT_EQ(impl.getMidiTonePlayer2().getDevice(), nullptr);
}

// OnOK of a modified page tells the customisation listeners once and
// remembers the expansion; unmodified it only remembers the expansion.
// Cancel remembers too and keeps what was applied.
TEST_F(CustomizeOtherDialogTest, OkAndCancelRememberTheExpansion)
{
    AdvancedPageCountingListener listener;
    openPage(true);
    // Held by reference, so the states written by later saves are seen through it without fetching
    // the node again.
    Options::ExpansionState::Node& node = options().getExpansionState().getNode(QStringLiteral("Other"));
    CustomizeUIPropertyCtrl::QtBrowserItem* system = tree().items(row(QStringLiteral("System"))).first();
    tree().setExpanded(system, false);
    page->OnOK();
    EXPECT_EQ(listener.calls, 0);
    ASSERT_EQ(node.states.size(), 65u);
    // States are indexed by row number: 0 is the System group just closed and 8 a group left open.
    // Plain rows such as 2 and 7 are recorded as closed.
    EXPECT_EQ(node.states[0], 0);
    EXPECT_EQ(node.states[2], 0);
    EXPECT_EQ(node.states[7], 0) << "a row closed";
    EXPECT_EQ(node.states[8], 1) << "a group open";

    edit(QStringLiteral("Show Timeline on top"), true);
    page->OnOK();
    EXPECT_EQ(listener.calls, 1);
    EXPECT_TRUE(options().windowLayout.timeRulerOnTop);

    tree().setExpanded(system, true);
    edit(QStringLiteral("Show Timeline on top"), false);
    // The edit to false is still waiting for the apply timer and is dropped, while the reopened
    // System group is remembered. Expansion and settings are thus kept independently of each
    // other.
    page->OnCancel();
    EXPECT_EQ(node.states[0], 1);
    EXPECT_TRUE(options().windowLayout.timeRulerOnTop) << "cancel applies nothing";
    EXPECT_EQ(listener.calls, 1);

    // A page built again comes back as remembered.
    tree().setExpanded(system, false);
    // Saved by hand, since neither OnOK nor OnCancel is called before this page goes.
    page->saveExpansionState();
    page.reset();
    openPage(true);
    // Looked up again because the earlier item belonged to the destroyed page.
    EXPECT_FALSE(tree().isExpanded(tree().items(row(QStringLiteral("System"))).first()));
    EXPECT_TRUE(tree().isExpanded(tree().items(row(QStringLiteral("Display"))).first()));
}

// An edit in the editor is applied by the page's own timer half a second
// later, while the page stays open.
TEST_F(CustomizeOtherDialogTest, AnEditorEditIsAppliedByTheTimer)
{
    openPage(true);
    // Activation is requested, but the result of the wait is dropped, so a platform that does not
    // grant it does not fail the test at this point.
    page->activateWindow();
    (void)QTest::qWaitForWindowActive(page.get());
    AdvVariantProperty* peak = row(QStringLiteral("Peak History (seconds)"));
    ASSERT_NE(peak, nullptr);
    tree().editItem(tree().items(peak).first());
    // The editor is created inside the tree's viewport. The search takes a spin box found there,
    // so it relies on no other row being edited.
    auto* spin = tree().treeWidget()->viewport()->findChild<QSpinBox*>();
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->maximum(), 60);
    spin->setValue(9);
    ASSERT_TRUE(WidgetTestSupport::waitFor([&] { return page->isApplyPending(); }));
    // Still the old value. This has to be read within the half second before the timer fires,
    // which is why nothing slow may stand between the wait and this line.
    EXPECT_EQ(options().levelPeakHistorySecs, 2);
    ASSERT_TRUE(WidgetTestSupport::waitFor([&] { return !page->isApplyPending(); }));
    EXPECT_EQ(options().levelPeakHistorySecs, 9);
    EXPECT_FALSE(page->isModified());
}

// The scroll asked for runs once the events pending have run: the vowel
// chart's group row at the top, current and selected, the tree focused.
TEST_F(CustomizeOtherDialogTest, ScrollingToTheVowelChartOptions)
{
    openPage(true);
    page->activateWindow();
    (void)QTest::qWaitForWindowActive(page.get());
    QTreeWidget* widget = tree().treeWidget();
    // Starting at the top is what gives the later check for a value above 0 its meaning.
    ASSERT_EQ(widget->verticalScrollBar()->value(), 0);
    page->scrollToVowelChartOptions();
    // Still 0 straight after the call: the request is only queued, and the wait below lets the
    // events run.
    EXPECT_EQ(page->vowelChartScrollCount(), 0);
    ASSERT_TRUE(WidgetTestSupport::waitFor([&] { return page->vowelChartScrollCount() == 1; }));
    // Lets events posted by the scroll itself run before positions are read.
    QCoreApplication::processEvents();
    CustomizeUIPropertyCtrl::QtBrowserItem* current = tree().currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->property(), tree().getVowelChartGroup());
    EXPECT_EQ(current->property()->propertyName(), QStringLiteral("Vowel Chart"));
    QTreeWidgetItem* item = tree().treeItem(current);
    EXPECT_TRUE(item->isSelected());
    EXPECT_GT(widget->verticalScrollBar()->value(), 0);
    // The rectangle is relative to the viewport, so a top of 0 means the group is the first
    // visible row. That needs enough rows below it to fill the view; otherwise the scroll bar
    // would stop earlier.
    EXPECT_EQ(widget->visualItemRect(item).top(), 0);
    EXPECT_TRUE(widget->hasFocus());
    EXPECT_TRUE(WidgetTestSupport::saveScreenArea(QRect(page->mapToGlobal(QPoint(0, 0)), page->size()),
                                                  QStringLiteral("CustomizeOtherDialog-vowel-chart")));
}

// In the options sheet: opened at its vowel-chart entry the page shows
// the vowel chart's group; an edit younger than the apply timer is applied
// when the sheet closes, and the sheet closed again without an edit
// changes nothing.
TEST_F(CustomizeOtherDialogTest, TheSheetScrollsToTheVowelChartAndAppliesOnClose)
{
    // The settings store of the test's own, kept to the end of the run: the
    // store's path stays set for the tests after this one.
    static QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    QStandardPaths::setTestModeEnabled(true);
    // Both formats are redirected, so user-scope settings in either one land in the temporary
    // directory and not in the settings of whoever runs the tests.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    int saves = 0;
    // The saver writes to a local counter by reference, so it has to be replaced before this
    // function returns.
    OptionsSheet::setUserSettingsSaver([&saves] { ++saves; });
    AdvancedPageCountingListener listener;
    {
        OptionsSheet sheet(QStringLiteral("Options"), nullptr, OptionsSheet::VowelChartOptionsPage);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        CustomizeOtherDialog* advanced = sheet.getAdvancedSettingsPage();
        ASSERT_TRUE(WidgetTestSupport::waitFor([&] { return advanced->vowelChartScrollCount() == 1; }));
        CustomizeOtherOptionsCtrl& shown = *advanced->m_propertyControl;
        ASSERT_NE(shown.currentItem(), nullptr);
        EXPECT_EQ(shown.currentItem()->property(), shown.getVowelChartGroup());
        EXPECT_TRUE(WidgetTestSupport::saveScreenArea(QRect(sheet.mapToGlobal(QPoint(0, 0)), sheet.size()),
                                                      QStringLiteral("CustomizeOtherDialog-in-sheet")));
        // The fixture's row() and edit() work on its own page, which is not open here, so the row
        // is searched for in the sheet's tree.
        for (AdvProperty* property : shown.getVowelChartGroup()->subProperties())
            if (property->propertyName() == QStringLiteral("fR1 Min (Hz)"))
                static_cast<AdvVariantProperty*>(property)->setValue(1500);
        EXPECT_TRUE(advanced->isApplyPending());
        EXPECT_TRUE(sheet.close());
        // Read after closing but inside the block: the sheet owns the page, so the pointer is
        // valid only until the block ends.
        EXPECT_FALSE(advanced->isModified());
    }
    // A minimum of 1500 was entered against the maximum of 1200, and the pair is stored in
    // ascending order as 1200 and 1500.
    EXPECT_EQ(options().vowelChartF1Min, 1200);
    EXPECT_EQ(options().vowelChartF1Max, 1500);
    EXPECT_EQ(listener.calls, 1);
    {
        OptionsSheet sheet(QStringLiteral("Options"), nullptr, OptionsSheet::AdvancedSettingsPage);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        EXPECT_TRUE(sheet.close());
    }
    EXPECT_EQ(listener.calls, 1);
    // Each closing of a sheet saves once, with or without an edit, whereas the listener was told
    // only about the sheet that had one.
    EXPECT_EQ(saves, 2);
    OptionsSheet::setUserSettingsSaver({});
    QStandardPaths::setTestModeEnabled(false);
}

// Before any tree is built the scroll does nothing.
TEST(CustomizeOtherOptionsCtrlTest, ScrollingAnUnbuiltTreeDoesNothing)
{
    // Stands alone, without the fixture and without a page, so nothing has built the properties.
    // The group pointer is therefore still null when the scroll is asked for, and the call has to
    // cope with that.
    CustomizeOtherOptionsCtrl tree;
    tree.onScrollToVowelChartOptions();
    EXPECT_EQ(tree.currentItem(), nullptr);
    EXPECT_EQ(tree.getVowelChartGroup(), nullptr);
    EXPECT_TRUE(tree.getMp3PresetValues().empty());
}

#include "CustomizeOtherDialogTest.moc"

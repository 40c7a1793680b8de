/*
 * Tests the analyzer input page against a real engine whose player and recorder only count calls,
 * with a small fake in place of the options sheet. A test presets the engine's live option record,
 * opens the page, which loads its controls from that record, and edits a control. The apply then
 * comes either with a delay, which the test waits for, or at once through OnOK. Results are read
 * from the same record, the labels, the start and stop counts and the sheet's list of commits. The
 * record has to be set before the page is built, because that is when it is loaded.
 */
#include "Support/SilentMainApp.h"
#include "OptionPages/AnalyzerInputOptionsDialog.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/AppEngineState.h"
#include "OptionPages/DeviceOptionsDialogParent.h"
#include "Options/QuillonOptions.h"
#include "Shell/StringTableQt.h"
#include "Support/AudioTestSupport.h"
#include "Support/EngineTestSupport.h"
#include "Support/TestScreenshots.h"
#include "Ui/MainApp.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using WidgetTestSupport::waitFor;

namespace {

using AnalyzerPageApp = SilentMainApp;

// Stands in for the options sheet: its working copy of the device options
// and a record of every commit.
class AnalyzerPageSheet : public QWidget, public DeviceOptionsDialogParent
{
public:
    // The edited options are copied once, here, so a test can change the edited input rate while
    // the engine goes on with its own.
    explicit AnalyzerPageSheet(DeviceOptionsManager& engineOptions)
        : engineOptions(engineOptions), edited(engineOptions)
    {
    }

    DeviceOptionsManager* getDeviceOptions() override { return &engineOptions; }
    DeviceOptionsManager* getEditedDeviceOptions() override { return &edited; }
    // Nothing is passed on to the engine. Of the folder, only whether a pointer was given is kept,
    // which is enough to tell a null folder from a real one.
    void commitDeviceChange(bool withRecordingFormat, const QString* folder) override
    {
        commits.push_back({withRecordingFormat, folder != nullptr});
    }
    // Empty, so a test that changes the edited options has to call the page's
    // onDeviceOptionsChanged itself.
    void notifyDeviceListeners(DeviceOptionsDialogListener*) override {}

    struct Commit
    {
        bool withRecordingFormat;
        bool withFolder;
    };
    DeviceOptionsManager& engineOptions;
    DeviceOptionsManager edited;
    std::vector<Commit> commits;
};

// start reports success without playing anything, and isActive and hasMoreData give fixed answers,
// so no playback ends here because sound ran out.
class AnalyzerPagePlayer : public PlayerBase
{
public:
    void setSource(PlayerSource*) override {}
    void setListener(PlayerListener*) override {}
    bool start() override
    {
        ++starts;
        return true;
    }
    void stop(bool) override { ++stops; }
    bool isActive(bool) override { return false; }
    bool hasMoreData() const override { return true; }
    void setHasMoreData(bool) override {}
    void waitUntilFinished() override {}
    int starts = 0;
    int stops = 0;
};

class AnalyzerPageRecorder : public RecorderBase
{
public:
    bool start() override
    {
        ++starts;
        return true;
    }
    void stop(bool) override { ++stops; }
    void setClient(RecorderClient*) override {}
    int starts = 0;
    int stops = 0;
};

// A real engine with a test's application; its file player and recorder
// count, so that an apply's stop and restart show.
class AnalyzerInputOptionsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected texts, such as "128.0 Hz", need the decimal point of the C locale.
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
        engine->setMainApp(&app);
        AppEngineImplementation* implementation = engine->getImplementation();
        auto newPlayer = std::make_unique<AnalyzerPagePlayer>();
        // The pointer is taken before the move empties newPlayer. The engine side owns the player
        // from then on; the fixture only reads its counts, and the same goes for the recorder.
        player = newPlayer.get();
        implementation->setFilePlayer(std::move(newPlayer));
        auto newRecorder = std::make_unique<AnalyzerPageRecorder>();
        recorder = newRecorder.get();
        implementation->setRecorder(std::move(newRecorder));
        ASSERT_TRUE(implementation->switchToState(AppEngineState::WaitingType));
        sheet = std::make_unique<AnalyzerPageSheet>(engine->getDeviceOptionsManager());
    }

    void TearDown() override
    {
        // The sheet holds a reference to the engine's device options, so it goes first. Playback
        // and recording are ended while the application is still attached, and only then is it
        // detached and the engine destroyed.
        sheet.reset();
        engine->stopPlaybackAndRecording(false, true);
        engine->setMainApp(nullptr);
        engine.reset();
        QLocale::setDefault(QLocale::system());
    }

    Options::AnalyzerData& record() { return engine->getOptions().analyzerData; }

    void openFile(int32_t frames)
    {
        EngineTestSupport::openActiveSession(*engine->getImplementation(), dir, frames);
    }

    // The page as the sheet makes it: built, shown, then armed.
    std::unique_ptr<AnalyzerInputOptionsDialog> openPage()
    {
        // The page still reaches the sheet through this pointer after setParent(nullptr).
        // Detaching makes it a window of its own: as a child of the sheet, which is not shown, it
        // would not become visible and the wait for exposure would fail.
        auto page = std::make_unique<AnalyzerInputOptionsDialog>(sheet.get());
        page->setParent(nullptr);
        page->resize(620, 640);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->arm();
        return page;
    }

    template <typename T>
    static T& control(QWidget& page, const char* name)
    {
        auto* found = page.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    static QComboBox& spectrogramList(QWidget& page) { return control<QComboBox>(page, "m_frequencyResolution"); }
    static QComboBox& spectrumList(QWidget& page) { return control<QComboBox>(page, "m_frequencyResolutionHD"); }
    static QString text(QWidget& page, const char* label) { return control<QLabel>(page, label).text(); }

    static void save(QWidget& page, const QString& name)
    {
        QCoreApplication::processEvents();
        saveTestScreenshot(page, name);
    }

    // Waits for the 500 ms apply of the last edit.
    static bool applied(AnalyzerInputOptionsDialog& page)
    {
        // This is true at once on a page without edits, so it proves an apply only if an edit came
        // before it.
        return waitFor([&] { return !page.isModified(); });
    }

    QTemporaryDir dir;
    StringTableQt strings;
    AnalyzerPageApp app;
    std::unique_ptr<AppEngine> engine;
    AnalyzerPagePlayer* player = nullptr;
    AnalyzerPageRecorder* recorder = nullptr;
    std::unique_ptr<AnalyzerPageSheet> sheet;
};

TEST_F(AnalyzerInputOptionsDialogTest, ResolutionsFollowTheFileRateElseTheEditedInputRate)
{
    // Row n of both lists stands for 256 << n points, and its text is the rate divided by that
    // number. At 32768 Hz row 0 gives 32768 / 256 = 128.0, and row 12 gives 32768 / 1048576 =
    // 0.03125, shown as 0.03. At 44100 Hz row 5 gives 44100 / 8192 = 5.38, shown as 5.4.
    struct Entry
    {
        int row;
        const char* text;
    };
    struct Case
    {
        const char* name;
        bool withFile;
        int32_t editedRate;
        const char* rateText;
        std::vector<Entry> entries;
    };
    // The file stays open once the second case opened it.
    const Case cases[] = {
        // Exactly 1 Hz is not above 1: two decimals.
        {"no file", false, 32768, "32768", {{0, "128.0 Hz"}, {6, "2.0 Hz"}, {7, "1.00 Hz"}, {12, "0.03 Hz"}}},
        {"44.1 kHz file", true, 48000, "44100",
         {{0, "172.3 Hz"}, {5, "5.4 Hz"}, {6, "2.7 Hz"}, {7, "1.3 Hz"}, {8, "0.67 Hz"}, {12, "0.04 Hz"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withFile)
            openFile(4410);
        // In the second case the open file's 44100 must win over this 48000.
        sheet->edited.inputSamplingRate2 = c.editedRate;
        std::unique_ptr<AnalyzerInputOptionsDialog> page = openPage();
        EXPECT_EQ(page->windowTitle(), QStringLiteral("Analyzer Settings"));
        EXPECT_EQ(text(*page, "m_samplingRate"), QLatin1String(c.rateText));
        for (QComboBox* list : {&spectrogramList(*page), &spectrumList(*page)}) {
            ASSERT_EQ(list->count(), 13);
            for (const Entry& entry : c.entries)
                EXPECT_EQ(list->itemText(entry.row), QLatin1String(entry.text)) << entry.row;
        }
        // Rows 5 and 7 are 256 << 5 = 8192 and 256 << 7 = 32768 points. Points do not depend on
        // the rate, so both cases expect the same labels.
        EXPECT_EQ(spectrogramList(*page).currentIndex(), 5);
        EXPECT_EQ(spectrumList(*page).currentIndex(), 7);
        EXPECT_EQ(text(*page, "m_pointsPerTransform"), QStringLiteral("Hz (8192 points per transform)"));
        EXPECT_EQ(text(*page, "m_pointsPerTransformHDCtrl"), QStringLiteral("Hz (32768 points per transform)"));
        EXPECT_FALSE(page->isModified());
        if (c.withFile)
            save(*page, QStringLiteral("AnalyzerInputOptionsDialog-44100"));

        // Another page's rate edit: only without a file do the lists follow.
        sheet->edited.inputSamplingRate2 = 48000;
        // Without a file, row 5 becomes 48000 / 8192 = 5.86, shown as 5.9 Hz. Refilling the lists
        // must not count as an edit, or the page would apply something nobody changed.
        page->onDeviceOptionsChanged();
        EXPECT_EQ(text(*page, "m_samplingRate"), c.withFile ? QStringLiteral("44100") : QStringLiteral("48000"));
        EXPECT_EQ(spectrogramList(*page).itemText(5), c.withFile ? QStringLiteral("5.4 Hz") : QStringLiteral("5.9 Hz"));
        EXPECT_FALSE(page->isModified());
    }
}

TEST_F(AnalyzerInputOptionsDialogTest, SpectrogramSizeGreysSmallerSpectrumSizesAndDragsSmallerOnesAlong)
{
    openFile(4410);
    std::unique_ptr<AnalyzerInputOptionsDialog> page = openPage();
    QComboBox& spectrogram = spectrogramList(*page);
    QComboBox& spectrum = spectrumList(*page);

    spectrogram.setCurrentIndex(6); // 16384 points
    EXPECT_EQ(spectrogram.currentText(), QStringLiteral("2.7 Hz"));
    EXPECT_EQ(text(*page, "m_pointsPerTransform"), QStringLiteral("Hz (16384 points per transform)"));
    EXPECT_EQ(spectrum.currentIndex(), 7) << "32768 is finer already";
    for (int row = 0; row < 13; ++row) {
        // Rows 0 to 5 are 256 to 8192 points, below the chosen 16384. Row 6 is equal to it and
        // stays normal.
        const bool grey = row < 6;
        EXPECT_EQ(spectrum.itemData(row, FontStyleRoles::NotSelectable).toBool(), grey) << row;
        EXPECT_EQ(spectrum.itemData(row, Qt::ForegroundRole).value<QColor>() == QColor(Qt::gray), grey) << row;
        EXPECT_FALSE(spectrogram.itemData(row, FontStyleRoles::NotSelectable).toBool()) << row;
    }
    EXPECT_TRUE(page->isModified());

    // A greyed size stays choosable and is stored as chosen.
    spectrum.setCurrentIndex(2);
    EXPECT_EQ(text(*page, "m_pointsPerTransformHDCtrl"), QStringLiteral("Hz (1024 points per transform)"));
    ASSERT_TRUE(applied(*page));
    EXPECT_EQ(record().numPointsPerTransform, 16384);
    EXPECT_EQ(record().numPointsPerHDTransform, 1024);
    EXPECT_EQ(spectrum.currentIndex(), 2) << "reloaded from the record";

    // A finer spectrogram moves the spectrum size along at once.
    spectrogram.setCurrentIndex(8);
    // Row 8 is 65536 points and the spectrum stood at 1024, so it is raised to the same size. The
    // earlier step to 16384 left it alone because 32768 was already larger.
    EXPECT_EQ(spectrum.currentIndex(), 8);
    EXPECT_EQ(text(*page, "m_pointsPerTransformHDCtrl"), QStringLiteral("Hz (65536 points per transform)"));
    ASSERT_TRUE(applied(*page));
    EXPECT_EQ(record().numPointsPerTransform, 65536);
    EXPECT_EQ(record().numPointsPerHDTransform, 65536);
}

TEST_F(AnalyzerInputOptionsDialogTest, ASizeOffTheListShowsAsTheFirstAndIsStoredAsIt)
{
    openFile(4410);
    // 5000 is not of the form 256 << n, so no row matches it and the page falls back to row 0.
    record().numPointsPerTransform = 5000;
    std::unique_ptr<AnalyzerInputOptionsDialog> page = openPage();
    EXPECT_EQ(spectrogramList(*page).currentIndex(), 0);
    EXPECT_EQ(text(*page, "m_pointsPerTransform"), QStringLiteral("Hz (256 points per transform)"));
    // This edit only serves to cause an apply. The apply writes the other controls as well, so the
    // 256 on show replaces the 5000 although that list was not touched.
    control<QComboBox>(*page, "m_windowFunction").setCurrentIndex(0);
    ASSERT_TRUE(applied(*page));
    EXPECT_EQ(record().numPointsPerTransform, 256);
    EXPECT_EQ(record().numPointsPerHDTransform, 32768);
    EXPECT_EQ(record().windowFunction2, 0) << "Rectangle";
}

TEST_F(AnalyzerInputOptionsDialogTest, TimeResolutionTextsAndTheLongestDuration)
{
    openFile(4410);
    std::unique_ptr<AnalyzerInputOptionsDialog> page = openPage();
    auto& updates = control<NumericEditSpinBox>(*page, "m_updatesPerSecondCtrl");
    auto& updatesButton = control<NumericEditButton>(*page, "m_updatesPerSecondCtrlBtn");
    auto& pitchUpdates = control<NumericEditSpinBox>(*page, "m_pitchUpdatesPerSecondCtrl");
    EXPECT_EQ(text(*page, "m_samplesPerBufferCtrl"), QStringLiteral("updates / second (83 ms, 3680 samples)"));
    EXPECT_EQ(text(*page, "m_pitchSamplesPerBufferCtrl"), QStringLiteral("updates / second (23 ms, 1024 samples)"));

    struct Case
    {
        double spectrum;
        double pitch;
        const char* spectrumText;
        const char* pitchText;
    };
    // The lengths follow from 44100 Hz. 12 updates a second are 3675 samples, shown as 3680 (83
    // ms), and 30 are 1470, shown as 1472 (33 ms). Pitch lengths go up to a power of two: 44100 /
    // 20 = 2205 becomes 4096 (93 ms), and 44100 / 44 = 1002 becomes 1024 (23 ms).
    const Case cases[] = {
        {30.0, 44.0, "updates / second (33 ms, 1472 samples)", "updates / second (23 ms, 1024 samples)"},
        {12.0, 20.0, "updates / second (83 ms, 3680 samples)", "updates / second (93 ms, 4096 samples)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spectrum);
        updates.setValue(c.spectrum);
        pitchUpdates.setValue(c.pitch);
        EXPECT_EQ(text(*page, "m_samplesPerBufferCtrl"), QLatin1String(c.spectrumText));
        EXPECT_EQ(text(*page, "m_pitchSamplesPerBufferCtrl"), QLatin1String(c.pitchText));
    }

    auto& longest = control<QCheckBox>(*page, "m_useMaxFreqResolution");
    // The click lands near the left edge because a check box reacts only over its indicator and
    // text, and the middle of a stretched one may lie beyond them.
    QTest::mouseClick(&longest, Qt::LeftButton, Qt::NoModifier, QPoint(8, longest.height() / 2));
    ASSERT_TRUE(longest.isChecked());
    EXPECT_FALSE(updates.isEnabled());
    EXPECT_FALSE(updatesButton.isEnabled());
    // The length no longer comes from the updates per second. It is now 8192 samples, as many as
    // the spectrogram's points per transform, and 8192 / 44100 is 186 ms.
    EXPECT_EQ(text(*page, "m_samplesPerBufferCtrl"), QStringLiteral("updates / second (186 ms, 8192 samples)"));
    save(*page, QStringLiteral("AnalyzerInputOptionsDialog-longest"));
    ASSERT_TRUE(applied(*page));
    EXPECT_TRUE(record().useMaximumFreqResolution);
    EXPECT_DOUBLE_EQ(record().updatesPerSecond, 12.0);
    EXPECT_DOUBLE_EQ(record().pitchUpdatesPerSecond, 20.0);
    EXPECT_FALSE(updates.isEnabled()) << "reloaded after the apply";
}

TEST_F(AnalyzerInputOptionsDialogTest, ResetWritesTheDefaultsWithTheNextApply)
{
    openFile(4410);
    Options::AnalyzerData& stored = record();
    stored.numPointsPerTransform = 1024;
    stored.numPointsPerHDTransform = 2048;
    stored.useMaximumFreqResolution = true;
    stored.updatesPerSecond = 50.0;
    stored.pitchUpdatesPerSecond = 20.0;
    stored.ltasDuration = 1.5;
    stored.avgPitchDuration = 0.7;
    stored.preferHarmonicFundamental = false;
    stored.windowFunction2 = 2;
    stored.lowestFrequency = 80.0;
    std::unique_ptr<AnalyzerInputOptionsDialog> page = openPage();
    EXPECT_EQ(control<QComboBox>(*page, "m_windowFunction").currentText(), QStringLiteral("Hann"));
    // The record holds seconds and the page shows milliseconds, so 1.5 appears as 1500.
    EXPECT_EQ(control<NumericEditSpinBox>(*page, "m_avgSpectrumDuration").value(), 1500.0);

    auto& reset = control<QPushButton>(*page, "m_defaultSettingsButton");
    QTest::mouseClick(&reset, Qt::LeftButton);
    EXPECT_EQ(control<QComboBox>(*page, "m_windowFunction").currentText(), QStringLiteral("Blackman-Nuttall"));
    EXPECT_DOUBLE_EQ(stored.updatesPerSecond, 50.0) << "only the apply writes";
    ASSERT_TRUE(applied(*page));

    // A freshly built record supplies the expected values, so most checks follow a changed
    // default. The row and label at the end, and the window name above, are fixed and would need
    // an edit.
    const Options::AnalyzerData defaults;
    EXPECT_EQ(stored.numPointsPerTransform, defaults.numPointsPerTransform);
    EXPECT_EQ(stored.numPointsPerHDTransform, defaults.numPointsPerHDTransform);
    EXPECT_EQ(stored.useMaximumFreqResolution, defaults.useMaximumFreqResolution);
    EXPECT_DOUBLE_EQ(stored.updatesPerSecond, defaults.updatesPerSecond);
    EXPECT_DOUBLE_EQ(stored.pitchUpdatesPerSecond, defaults.pitchUpdatesPerSecond);
    EXPECT_DOUBLE_EQ(stored.ltasDuration, defaults.ltasDuration);
    EXPECT_DOUBLE_EQ(stored.avgPitchDuration, defaults.avgPitchDuration);
    EXPECT_EQ(stored.preferHarmonicFundamental, defaults.preferHarmonicFundamental);
    EXPECT_EQ(stored.windowFunction2, defaults.windowFunction2);
    EXPECT_DOUBLE_EQ(stored.lowestFrequency, defaults.lowestFrequency);
    EXPECT_EQ(spectrogramList(*page).currentIndex(), 5) << "lists rebuilt by the apply";
    EXPECT_EQ(text(*page, "m_pointsPerTransform"), QStringLiteral("Hz (8192 points per transform)"));
}

TEST_F(AnalyzerInputOptionsDialogTest, AnApplyRestartsWhatRanAndCommitsAChangedInputRate)
{
    openFile(44100);
    std::unique_ptr<AnalyzerInputOptionsDialog> page = openPage();
    auto& average = control<NumericEditSpinBox>(*page, "m_avgSpectrumDuration");

    // Playback, then a recording: each stops for the apply and runs again.
    engine->startPlayback(0);
    // This is fatal on failure, because the counts below mean nothing if playback did not begin.
    ASSERT_EQ(engine->getCurrentState()->getType(), AppEngineState::PlaybackFileType);
    const int playerStarts = player->starts;
    average.setValue(300.0);
    page->OnOK();
    EXPECT_DOUBLE_EQ(record().ltasDuration, 0.3);
    // The count was taken after startPlayback, so the one extra start is the restart made by the
    // apply. OnOK applies at once, which is why nothing is waited for.
    EXPECT_EQ(player->starts, playerStarts + 1);
    EXPECT_EQ(engine->getCurrentState()->getType(), AppEngineState::PlaybackFileType);
    engine->stopPlaybackAndRecording(false, true);

    engine->startRecording();
    ASSERT_EQ(engine->getCurrentState()->getType(), AppEngineState::RecordingType);
    const int recorderStarts = recorder->starts;
    const int recorderStops = recorder->stops;
    average.setValue(400.0);
    page->OnOK();
    EXPECT_DOUBLE_EQ(record().ltasDuration, 0.4);
    EXPECT_GT(recorder->stops, recorderStops);
    EXPECT_EQ(recorder->starts, recorderStarts + 1);
    EXPECT_EQ(engine->getCurrentState()->getType(), AppEngineState::RecordingType);
    engine->stopPlaybackAndRecording(false, true);
    EXPECT_TRUE(sheet->commits.empty()) << "the input rate is the one the page began with";

    // The recording page changed the input rate: this and every later apply
    // commit the device options, with the format and without a folder.
    sheet->edited.inputSamplingRate2 = 48000;
    page->onDeviceOptionsChanged();
    // Both values are new to the field, so each OnOK finds a modified page. The second commit
    // shows that the page goes on comparing with the rate it began with, and the first commit does
    // not settle the difference.
    for (double ms : {500.0, 600.0}) {
        average.setValue(ms);
        page->OnOK();
    }
    ASSERT_EQ(sheet->commits.size(), 2u);
    for (const AnalyzerPageSheet::Commit& commit : sheet->commits) {
        EXPECT_TRUE(commit.withRecordingFormat);
        EXPECT_FALSE(commit.withFolder);
    }
    // The input rate still differs here, but that alone does not cause an apply; it takes an edit
    // on the page.
    page->OnOK();
    EXPECT_EQ(sheet->commits.size(), 2u) << "unmodified: nothing applies";
}

} // namespace

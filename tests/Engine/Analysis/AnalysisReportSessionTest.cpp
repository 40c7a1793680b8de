// The peaks report over real session windows of the engine: the window's
// live spectrum, the long-term averages of its selection and of a marker,
// the slider hand-over and the engine's current analysis.
#include "Analysis/AnalysisView.h"
#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LTASManager.h"
#include "Analysis/SpectrumModel.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/WaveViewModelInput.h"
#include "Audio/DataSources.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Options/QuillonOptions.h"
#include "Markers/FileMarker.h"
#include "Sessions/LtasSelectionFollower.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionViewData.h"
#include "Analysis/FreqViewModelInput.h"
#include "Sessions/SessionAnalysisAdapter.h"
#include "Tones/SliderData.h"
#include "Support/AudioTestSupport.h"
#include "Support/EngineTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int sessionRate = 44100;
constexpr int32_t sessionFileFrames = 2 * sessionRate;

class RecordingReportView : public AnalysisViewBase
{
public:
    bool isVisible() const override { return visible; }
    void showReport(const QString& html, const QString&) override { reports.push_back(html); }

    bool visible = true;
    std::vector<QString> reports;
};

// The application-wide note names at standard tuning and English notation
// for the test, as they were afterwards.
class StandardNoteNames
{
public:
    StandardNoteNames()
    {
        FrequencyConverter& converter = FrequencyConverter::instance();
        savedReference = converter.a1Freq;
        savedNotation = converter.notation;
        converter.a1Freq = 440.0;
        converter.setNotation(FrequencyConverter::English);
        converter.rebuildTables();
    }
    ~StandardNoteNames()
    {
        FrequencyConverter& converter = FrequencyConverter::instance();
        converter.a1Freq = savedReference;
        converter.setNotation(savedNotation);
        converter.rebuildTables();
    }

private:
    double savedReference;
    int32_t savedNotation;
};

class AnalysisReportSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        handle = EngineTestSupport::makeEngine(dir.path());
        engine = handle->getImplementation();
        Options::QuillonOptions& options = handle->getOptions();
        // Bins of 5.4 Hz in the spectra the report reads.
        options.analyzerData.numPointsPerTransform = 2048;
        options.analyzerData.numPointsPerHDTransform = 8192;
        options.getDisplayType().normalizeSpectrum = false;
        AnalysisViewData& data = engine->getAnalysisViewData();
        data.param0 = 2;      // the two loudest peaks,
        data.param1 = -100;   // whatever their level,
        data.flag0 = true;    // by frequency
        data.flag1 = false;
        data.type = AnalysisViewData::SpectralPeaksType;
    }

    void TearDown() override
    {
        adapter.reset();
        handle.reset();
    }

    // 440 Hz at half scale with 880 Hz at a quarter, two seconds.
    QString writeTwoTones()
    {
        std::vector<float> samples(static_cast<size_t>(sessionFileFrames));
        for (int32_t i = 0; i < sessionFileFrames; ++i)
            samples[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * i / sessionRate) +
                                                                 0.25 * std::sin(2.0 * M_PI * 880.0 * i / sessionRate));
        const QString path = dir.filePath(QStringLiteral("tones.wav"));
        EXPECT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, sessionRate, samples));
        return path;
    }

    // An active session on the two tones with its analysis set up, and the
    // report adapter of its window.
    FileSession* openReportedSession()
    {
        FileSession* session = engine->createFileSession(true, nullptr);
        EXPECT_TRUE(session->openFile(writeTwoTones(), nullptr));
        session->setViewSize(false, 400, 200, false, 300, 200);
        // No update pass runs behind the test's back.
        session->getViewData()->stopThreads();
        engine->initializeAnalyzers();
        AnalysisSession* analysisSession = AppEngineImplementation::getAnalysisSession(session);
        EXPECT_NE(analysisSession, nullptr);
        adapter = std::make_unique<AnalysisViewAdapter>(engine->getAnalysisOwner(), *analysisSession, &view);
        return session;
    }

    // What the spectrum thread would publish for the frame.
    static void publishLiveSpectrum(FileSession& session, int32_t frame)
    {
        SpectrumModel& model = session.getViewData()->getSpectrumModel();
        // It takes the analyser's mutex itself.
        model.computeSpectrum(frame, sessionFileFrames, false);
        model.publish();
    }

    // Runs the LTAS worker to the end of its queue and collects the results.
    void finishLtasPass()
    {
        LTASManager& manager = engine->getLTASManager();
        manager.startThread();
        ASSERT_TRUE(manager.wait(20000));
        manager.collectResults();
    }

    // The report of the last run, which must show 440 Hz (A4) and 880 Hz
    // (A5), the higher one first.
    void expectTheTwoTones()
    {
        ASSERT_FALSE(view.reports.empty());
        const QString& html = view.reports.back();
        auto* peaks = dynamic_cast<AnalysisTypes::SpectralPeaks*>(engine->getCurrentAnalysis());
        ASSERT_NE(peaks, nullptr);
        const std::vector<SpectralPeak>& shown =
            peaks->showedAllPeaks() ? peaks->getAllPeaks() : peaks->getShownPeaks();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_NEAR(shown[0].frequency, 440.0, 1.0);
        EXPECT_NEAR(shown[1].frequency, 880.0, 1.0);
        EXPECT_GT(shown[0].level, shown[1].level);   // 6 dB louder
        const QString a4 = FrequencyConverter::instance().formatNoteWithCents(shown[0].frequency);
        const QString a5 = FrequencyConverter::instance().formatNoteWithCents(shown[1].frequency);
        EXPECT_TRUE(a4.startsWith(QStringLiteral("A4"))) << a4.toStdString();
        EXPECT_TRUE(a5.startsWith(QStringLiteral("A5"))) << a5.toStdString();
        const int a5Row = html.indexOf(QStringLiteral("<td align=right>") + a5.toHtmlEscaped() + QStringLiteral("</td>"));
        const int a4Row = html.indexOf(QStringLiteral("<td align=right>") + a4.toHtmlEscaped() + QStringLiteral("</td>"));
        EXPECT_GE(a5Row, 0) << html.toStdString();
        EXPECT_GT(a4Row, a5Row) << html.toStdString();
        EXPECT_FALSE(html.contains(QStringLiteral("No Spectral Peaks found.")));
    }

    QTemporaryDir dir;
    StandardNoteNames noteNames;
    std::unique_ptr<AppEngine> handle;
    AppEngineImplementation* engine = nullptr;
    RecordingReportView view;
    std::unique_ptr<AnalysisViewAdapter> adapter;
};

} // namespace

TEST_F(AnalysisReportSessionTest, TheSpectrumAtTheCursorShowsBothTonesWithTheirNoteNames)
{
    FileSession* session = openReportedSession();
    ASSERT_NE(session, nullptr);
    const FrequencyAnalyzerBase* secondary =
        AppEngineImplementation::getAnalysisSession(session)->getSecondaryFrequencyAnalyzer();
    ASSERT_NE(secondary, nullptr);
    EXPECT_EQ(secondary->getBinCount(), 4096);

    session->getFreqViewModelInput()->cursorFrame = sessionRate;
    adapter->setActive(true);
    ASSERT_TRUE(adapter->isActive());
    publishLiveSpectrum(*session, sessionRate);
    adapter->tick();
    EXPECT_EQ(adapter->getMode(), AnalysisViewAdapter::CursorMode);
    EXPECT_EQ(adapter->getRange(), FrameRange(sessionRate, sessionRate));
    EXPECT_TRUE(adapter->getReportHeading().startsWith(QStringLiteral("Time Position ")));
    expectTheTwoTones();

    // The shown peaks become the session's sliders, in the table's order.
    session->getSliderData().temporal = true;
    engine->getCurrentAnalysis()->createSlidersFromPeaks();
    const SliderData& sliders = session->getSliderData();
    EXPECT_FALSE(sliders.temporal);
    ASSERT_EQ(sliders.count, 2);
    ASSERT_GE(sliders.currentList().size(), 2u);
    EXPECT_NEAR(sliders.currentList()[0].fundamental, 440.0, 1.0);
    EXPECT_NEAR(sliders.currentList()[1].fundamental, 880.0, 1.0);
    EXPECT_FALSE(session->isUnchanged());
    // One edit on the undo history takes it back.
    EXPECT_TRUE(session->undo());
    EXPECT_TRUE(session->getSliderData().temporal);
}

TEST_F(AnalysisReportSessionTest, ALevelFloorAboveEveryPeakReportsThatNoneWasFound)
{
    FileSession* session = openReportedSession();
    ASSERT_NE(session, nullptr);
    engine->getAnalysisViewData().param1 = 0;
    // Normalising reads the loudest peak as 0 dB, but only after the peaks
    // were found against the floor.
    handle->getOptions().getDisplayType().normalizeSpectrum = true;
    EXPECT_TRUE(engine->getAnalysisOwner().getNormalizeSpectrum());
    publishLiveSpectrum(*session, sessionRate);
    session->getFreqViewModelInput()->cursorFrame = sessionRate;
    adapter->setActive(true);
    adapter->tick();
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_TRUE(view.reports[0].contains(QStringLiteral("<p align=center>No Spectral Peaks found.</p>")))
        << view.reports[0].toStdString();
}

TEST_F(AnalysisReportSessionTest, TheLongTermAveragesOfTheSelectionAndOfAMarkerReachTheReport)
{
    FileSession* session = openReportedSession();
    ASSERT_NE(session, nullptr);
    const int64_t fileId = session->getDatabaseFileId();
    AnalysisOwner& owner = engine->getAnalysisOwner();
    std::vector<float> spectrum;

    // The selection's job, made by the window's own follower.
    const FrameRange selection(sessionRate / 2, sessionRate + sessionRate / 2);
    session->getWaveViewModelInput()->setSelection(selection, 0, 0);
    ASSERT_NE(session->getViewData()->getLtasSelectionFollower(), nullptr);
    session->getViewData()->getLtasSelectionFollower()->update(selection, sessionFileFrames);
    // A marker's job on the same file.
    const int64_t markerId = 77;
    engine->getLTASManager().addOrUpdateJob(fileId, markerId, -1, 0x336699, session->getFileManager(), sessionRate,
                                            handle->getOptions().analyzerData, 8192,
                                            FrameRange(sessionRate, sessionFileFrames));
    EXPECT_FALSE(owner.getLtasSpectrum(fileId, 0, spectrum));   // nothing collected yet
    finishLtasPass();

    struct Case
    {
        int64_t markerId;
        int64_t fileId;
        bool found;
    };
    const Case cases[] = {{0, fileId, true}, {markerId, fileId, true}, {78, fileId, false}, {0, fileId + 1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "marker " << c.markerId << ", file " << c.fileId);
        spectrum.clear();
        EXPECT_EQ(owner.getLtasSpectrum(c.fileId, c.markerId, spectrum), c.found);
        EXPECT_EQ(spectrum.size(), c.found ? 4096u : 0u);
    }

    // The selection's report, whatever the cursor says.
    session->getFreqViewModelInput()->cursorFrame = 100;
    adapter->setActive(true);
    adapter->tick();
    EXPECT_EQ(adapter->getMode(), AnalysisViewAdapter::SelectionMode);
    EXPECT_EQ(adapter->getRange(), selection);
    EXPECT_TRUE(adapter->getReportHeading().contains(QStringLiteral("<strong>Selection</strong>")));
    expectTheTwoTones();

    // The marker's report; its name comes from the sound file and stays text.
    FileMarker marker;
    marker.fileId = fileId;
    marker.markerId = markerId;
    marker.range = FrameRange(sessionRate, sessionFileFrames);
    marker.title = QStringLiteral("<b>vowel</b>");
    view.reports.clear();
    adapter->showMarkerAnalysis(marker);
    EXPECT_EQ(adapter->getMode(), AnalysisViewAdapter::MarkerMode);
    EXPECT_TRUE(adapter->getMarkerHeading().startsWith(QStringLiteral("\"&lt;b&gt;vowel&lt;/b&gt;\" (")))
        << adapter->getMarkerHeading().toStdString();
    // The time range is the window's time text of the marker's frames.
    EXPECT_TRUE(adapter->getMarkerHeading().endsWith(
        AppEngineImplementation::getAnalysisSession(session)->formatMarkerTimeRange(marker) + QStringLiteral("):")));
    expectTheTwoTones();

    // A deleted job leaves the results at once.
    engine->getLTASManager().markJobDeleted(fileId, markerId, -1);
    EXPECT_FALSE(owner.getLtasSpectrum(fileId, markerId, spectrum));
}

TEST_F(AnalysisReportSessionTest, WithoutAnActiveSessionTheOwnerHasNoneAndNoSlidersAreMade)
{
    AnalysisOwner& owner = engine->getAnalysisOwner();
    EXPECT_EQ(owner.getActiveAnalysisSession(), nullptr);
    engine->initializeAnalyzers();
    ASSERT_NE(owner.getCurrentAnalysis(), nullptr);
    // Nothing to hand the peaks to: nothing happens.
    owner.getCurrentAnalysis()->createSlidersFromPeaks();

    FileSession* first = engine->createFileSession(true, nullptr);
    FileSession* second = engine->createFileSession(true, nullptr);
    EXPECT_EQ(owner.getActiveAnalysisSession(), AppEngineImplementation::getAnalysisSession(second));
    ASSERT_TRUE(engine->setActiveFileSession(first, false));
    EXPECT_EQ(owner.getActiveAnalysisSession(), AppEngineImplementation::getAnalysisSession(first));
    // Each window keeps one view of itself.
    EXPECT_EQ(AppEngineImplementation::getAnalysisSession(first), &first->getViewData()->getAnalysisSession());
    EXPECT_EQ(&static_cast<SessionAnalysisAdapter*>(owner.getActiveAnalysisSession())->getSession(), first);
    EXPECT_EQ(AppEngineImplementation::getAnalysisSession(nullptr), nullptr);
    engine->closeFileSession(first);
    engine->closeFileSession(second);
    EXPECT_EQ(owner.getActiveAnalysisSession(), nullptr);
}

TEST_F(AnalysisReportSessionTest, TheWindowsRangeListenersReachTheAdapterForItsLifetime)
{
    FileSession* session = openReportedSession();
    ASSERT_NE(session, nullptr);
    TimeRulerEventManager& ruler = session->getViewData()->getTimeRuler();
    adapter->setActive(false);
    EXPECT_FALSE(adapter->isActive());
    // A changed range makes the adapter active and starts its delay.
    ruler.notifyFreqViewRangeListeners();
    EXPECT_TRUE(adapter->isActive());
    EXPECT_TRUE(adapter->getTimer().isActive());
    adapter.reset();
    // Gone from the list: the next notification reaches nobody.
    ruler.notifyFreqViewRangeListeners();
}

TEST_F(AnalysisReportSessionTest, InitializeAnalyzersMakesANewSpectralPeaksAnalysisForTheEngine)
{
    EXPECT_EQ(engine->getCurrentAnalysis(), nullptr);
    EXPECT_EQ(handle->getAnalysisViewAdapter(), nullptr);
    EXPECT_EQ(engine->getAnalysisOwner().getCurrentAnalysis(), nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        handle->initializeAnalyzers();
        auto* peaks = dynamic_cast<AnalysisTypes::SpectralPeaks*>(engine->getCurrentAnalysis());
        ASSERT_NE(peaks, nullptr);
        EXPECT_EQ(handle->getAnalysisViewAdapter(), peaks);
        EXPECT_EQ(engine->getAnalysisOwner().getCurrentAnalysis(), peaks);
        EXPECT_EQ(&peaks->getOwner(), &engine->getAnalysisOwner());
        EXPECT_EQ(&peaks->getData(), &engine->getAnalysisViewData());
        // A fresh analysis has no report yet.
        EXPECT_TRUE(peaks->getAllPeaks().empty());
    }
}

TEST_F(AnalysisReportSessionTest, InitializingTheAnalyzersSetsEveryWindowUpForTheNewOptions)
{
    FileSession* session = openReportedSession();
    FileSession* other = engine->createFileSession(true, nullptr);
    ASSERT_TRUE(other->openFile(writeTwoTones(), nullptr));
    other->setViewSize(false, 400, 200, false, 300, 200);
    other->getViewData()->stopThreads();
    ASSERT_TRUE(engine->setActiveFileSession(session, false));

    Options::AnalyzerData& analysis = engine->getOptions().analyzerData;
    analysis.setUseMaximumFreqResolution(true);
    analysis.setNumPointsPerTransform(8192, true);
    engine->initializeAnalyzers();
    for (FileSession* window : {session, other}) {
        const FrequencyAnalyzer& analyzer = window->getImplementation()->getFrequencyAnalyzer();
        EXPECT_EQ(analyzer.getFftPoints(), 8192) << "the inactive window too";
    }
}

// The analysis dock's panel on a real engine and a session on a generated
// harmonic sound: parameter and sort edits reach the engine's record, the
// current preset and the report; without a session they reach nothing; a
// chosen preset is loaded; a marker marked for comparison becomes the
// report's subject while the dock is shown; the main window's dock.
#include "Analysis/AnalysisView.h"
#include "Analysis/LTASManager.h"
#include "Analysis/SpectrumModel.h"
#include "Audio/DataSources.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "MainWindow/ActionID.h"
#include "Markers/FileMarker.h"
#include "OptionPages/AnalysisViewDialog.h"
#include "OptionPages/AnalysisViewFrame.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionViewData.h"
#include "Support/AudioTestSupport.h"
#include "Support/EngineTestSupport.h"
#include "Tonalis/MainWindow/MainWindowTestSupport.h"
#include "Tonalis/MarkerDock/MarkerDockTestSupport.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// At this rate the sound is 88200 frames long. Frame 44100 is then its middle, with a full second
// of sound on either side of the cursor.
constexpr int panelRate = 44100;
constexpr int32_t panelFileFrames = 2 * panelRate;

// The two flags are set as opposites, so a preset made here sorts by exactly one of them: flag0 by
// frequency, flag1 by level. The sort test needs this, as it tells a click that moves the choice
// from one that only ticks a second button.
AnalysisViewData makePanelPreset(int32_t peaks, int32_t level, bool byFrequency, const char* description)
{
    AnalysisViewData preset;
    preset.description = QString::fromLatin1(description);
    preset.category = QStringLiteral("Spectrum");
    preset.param0 = peaks;
    preset.param1 = level;
    preset.flag0 = byFrequency;
    preset.flag1 = !byFrequency;
    preset.type = AnalysisViewData::SpectralPeaksType;
    return preset;
}

// The flags and numbers the panel edits.
void expectSameAnalysisSettings(const AnalysisViewData& actual, const AnalysisViewData& expected)
{
    // EXPECT rather than ASSERT, so one run shows every setting that differs. The category is not
    // compared.
    EXPECT_EQ(actual.param0, expected.param0);
    EXPECT_EQ(actual.param1, expected.param1);
    EXPECT_EQ(actual.flag0, expected.flag0);
    EXPECT_EQ(actual.flag1, expected.flag1);
    EXPECT_EQ(actual.type, expected.type);
    EXPECT_EQ(actual.description, expected.description);
}

// Runs each test on a fresh engine and on its own two presets in the process-wide preset store,
// which is put back afterwards. A test first calls makePanel(), then openSession() if it needs a
// report, because the session is attached to the panel that already exists. An edit is then
// checked in three places: the engine's record, the stored preset and the report's text.
class AnalysisViewDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A copy, taken before the store is replaced below. TearDown() assigns it back, so the
        // test presets do not reach other tests in the process.
        savedStore = getAnalysisViewSchemaManager();
        handle = EngineTestSupport::makeEngine(dir.path());
        engine = handle->getImplementation();
        engine->setMainApp(&app);
        Options::QuillonOptions& options = handle->getOptions();
        // At 44100 Hz the bins of a 2048-point transform are about 21.5 Hz apart, those of an
        // 8192-point one about 5.4 Hz. The harmonics of the test sound, 220 Hz apart, are then
        // some 10 or 41 bins from each other and stay separate peaks.
        options.analyzerData.numPointsPerTransform = 2048;
        options.analyzerData.numPointsPerHDTransform = 8192;
        options.getDisplayType().normalizeSpectrum = false;

        // Two presets; "Peaks" is current and the engine's record is it, as
        // after start-up.
        AnalysisViewSchemaManager store(QStringLiteral("AnalysisViewDataTable"));
        ASSERT_TRUE(store.addSchema(QStringLiteral("Peaks"), peaksPreset, false));
        ASSERT_TRUE(store.addSchema(QStringLiteral("Ten"), tenPreset, false));
        ASSERT_TRUE(store.setCurrentSchema(QStringLiteral("Peaks")));
        getAnalysisViewSchemaManager() = store;
        // The record is a copy of its own beside the stored preset. Tests compare both with the
        // same expected values, so they must start equal.
        engine->getAnalysisViewData() = peaksPreset;
        engine->initializeAnalyzers();
        ASSERT_NE(handle->getAnalysisViewAdapter(), nullptr);
    }

    void TearDown() override
    {
        // Sessions first: their report adapters point at the panel.
        if (engine) {
            // The engine lets go of the fake application and its averaging thread has ended before
            // the engine itself is destroyed. The pointer is null if SetUp() stopped early, hence
            // the test around this.
            engine->setMainApp(nullptr);
            engine->getLTASManager().stopThreadAndWait();
        }
        // The engine pointer was obtained from this handle and is not cleared with it, so nothing
        // below may use it.
        handle.reset();
        frame.reset();
        getAnalysisViewSchemaManager() = savedStore;
    }

    // 220 Hz with its first twelve harmonics at falling levels, two seconds.
    QString writeHarmonicSound()
    {
        // Harmonic k has the amplitude 0.3 / k. Even if all twelve peaked together the sum would
        // be about 0.93, so the 16-bit file does not clip. The twelfth, at 2640 Hz, is about 21.6
        // dB below the first. Twelve peaks are more than any peak count the tests set, so the
        // count is what limits the report.
        std::vector<float> samples(static_cast<size_t>(panelFileFrames));
        for (int32_t i = 0; i < panelFileFrames; ++i) {
            double value = 0.0;
            for (int k = 1; k <= 12; ++k)
                value += 0.3 / k * std::sin(2.0 * M_PI * 220.0 * k * i / panelRate);
            samples[static_cast<size_t>(i)] = static_cast<float>(value);
        }
        const QString path = dir.filePath(QStringLiteral("harmonics.wav"));
        // ASSERT cannot be used in a function that returns a value. A failed write is recorded
        // here, and the path is still returned.
        EXPECT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, panelRate, samples));
        return path;
    }

    // The active session on the sound, attached to the panel, its spectrum
    // at one second published as the spectrum thread would.
    FileSession* openSession()
    {
        FileSession* session = engine->createFileSession(true, nullptr);
        // Callers must check for null before they use the session; this helper records no failure
        // of its own for a file that does not open.
        if (!session || !session->openFile(writeHarmonicSound(), nullptr))
            return nullptr;
        session->setViewSize(false, 400, 200, false, 300, 200);
        // The threads stop before the model is filled by hand below, so that only this thread
        // computes and publishes the spectrum.
        session->getViewData()->stopThreads();
        engine->initializeAnalyzers();
        engine->setActiveFileSession(session, false);
        session->attachAnalysisView(panel());
        // The cursor and the spectrum computed below must be at the same place. Here panelRate
        // serves as a frame position, not as a rate: one second times 44100 is frame 44100.
        session->getFreqViewModelInput()->cursorFrame = panelRate;
        SpectrumModel& model = session->getViewData()->getSpectrumModel();
        model.computeSpectrum(panelRate, panelFileFrames, false);
        model.publish();
        return session;
    }

    void makePanel()
    {
        // The panel takes its values from the record and the store while it is built, so a test
        // that wants other starting values must set them before this call.
        frame = std::make_unique<AnalysisViewFrame>();
        frame->resize(424, 398);
        frame->show();
        // A failed ASSERT leaves only this helper, not the test that called it. The wait matters
        // because the panel's visibility decides whether a marker becomes the report's subject.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    AnalysisViewDialog* panel() const { return frame->getPanel(); }

    // The rows of the report's peak table ("1:", "2:", ...).
    int reportRows() const
    {
        // The plain text puts the cells of a table on separate lines, so a row's number stands
        // alone on its line. The pattern splits at a newline or at Unicode's paragraph separator.
        const QStringList lines = panel()->m_analysisOutput->toPlainText().split(QRegularExpression(QStringLiteral("[\\n\\x{2029}]")));
        // The whole line must be digits and a colon: "3:" counts as a row, "3: 660 Hz" does not. A
        // report without a table gives 0.
        const QRegularExpression row(QStringLiteral("^\\d+:$"));
        int rows = 0;
        for (const QString& line : lines)
            rows += row.match(line.trimmed()).hasMatch() ? 1 : 0;
        return rows;
    }
    int comboRowOf(const QString& name) const
    {
        // The name is read from the item's data and not from a fixed row, since the list also
        // holds a category row. An unknown name gives -1, which as a combo box index means no
        // selection.
        FontStyleComboBox& list = *panel()->schemeList;
        for (int i = 0; i < list.count(); ++i) {
            if (list.itemData(i, SchemaEditorRoles::SchemaName).toString() == name)
                return i;
        }
        return -1;
    }
    AnalysisViewData& storedPreset(const char* name)
    {
        // A reference into the store itself: assigning to it changes the preset the panel will
        // read, as the sort test does.
        return getAnalysisViewSchemaManager().schemas.at(QString::fromLatin1(name));
    }

    // The two presets differ in peak count, level, sort order and description, so loading the
    // wrong one, or only a part of the right one, shows in a comparison.
    const AnalysisViewData peaksPreset = makePanelPreset(3, -100, true, "");
    const AnalysisViewData tenPreset = makePanelPreset(10, -60, false, "ten loudest");
    AnalysisViewSchemaManager savedStore;
    std::unique_ptr<AnalysisViewFrame> frame;
    // Members are destroyed in reverse order, so the folder and the fake application, declared
    // before the engine's handle, outlive it even without TearDown().
    QTemporaryDir dir;
    MarkerDockTestSupport::FakeMainApp app;
    std::unique_ptr<AppEngine> handle;
    AppEngineImplementation* engine = nullptr;
};

} // namespace

TEST_F(AnalysisViewDialogTest, BuiltFromTheEngineAndTheStoreAndTheOnePanelWhileItLives)
{
    makePanel();
    AnalysisViewDialog& p = *panel();
    EXPECT_EQ(AnalysisViewDialog::getInstance(), &p);
    EXPECT_EQ(frame->objectName(), QStringLiteral("AnalysisViewFrame"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Analysis"));
    EXPECT_EQ(frame->widget(), &p);
    EXPECT_EQ(p.m_param0->minimum(), 1);
    EXPECT_EQ(p.m_param0->maximum(), 20);
    EXPECT_EQ(p.m_param1->minimum(), -100);
    EXPECT_EQ(p.m_param1->maximum(), 0);
    EXPECT_EQ(p.m_param0->value(), 3);
    EXPECT_EQ(p.m_param1->value(), -100);
    EXPECT_TRUE(p.m_sortFrequencyButton->isChecked());
    EXPECT_FALSE(p.m_sortIntensityButton->isChecked());
    EXPECT_EQ(p.m_analysisOutput->lineWrapMode(), QTextEdit::NoWrap);
    // The presets under their category, the current one chosen, the
    // description beside the preset that has one.
    ASSERT_EQ(p.schemeList->count(), 3);
    // Two presets make three rows because the category has a row of its own, at the top.
    EXPECT_EQ(p.schemeList->itemText(0), QStringLiteral("Spectrum"));
    EXPECT_EQ(p.schemeList->currentIndex(), comboRowOf(QStringLiteral("Peaks")));
    EXPECT_EQ(p.schemeList->itemData(comboRowOf(QStringLiteral("Ten")), SchemaEditorRoles::Description).toString(),
              QStringLiteral("ten loudest"));
    // A preset with an empty description has no description data at all, rather than an empty
    // string.
    EXPECT_FALSE(p.schemeList->itemData(comboRowOf(QStringLiteral("Peaks")), SchemaEditorRoles::Description).isValid());
    // Building it loaded nothing into the engine.
    expectSameAnalysisSettings(engine->getAnalysisViewData(), peaksPreset);
    MarkerDockTestSupport::saveScreenshot(*frame, QStringLiteral("AnalysisViewDialog-empty"));

    // The panel goes with its frame, so the reference p must not be used after this line.
    frame.reset();
    EXPECT_EQ(AnalysisViewDialog::getInstance(), nullptr);
}

TEST_F(AnalysisViewDialogTest, MaxPeaksGoesToTheRecordAndThePresetAndTheReportRunsAgain)
{
    makePanel();
    FileSession* session = openSession();
    ASSERT_NE(session, nullptr);
    ASSERT_NE(session->getAnalysisViewAdapter(), nullptr);
    AnalysisViewDialog& p = *panel();
    // Each value differs from the one before it (3, 7, 4), so each call is a real change. Going up
    // and then down shows that the report also loses rows.
    for (int peaks : {7, 4}) {
        SCOPED_TRACE(peaks);
        p.m_param0->setValue(peaks);
        EXPECT_EQ(engine->getAnalysisViewData().param0, peaks);
        EXPECT_EQ(storedPreset("Peaks").param0, peaks);
        // An edit goes only to the current preset; the other one keeps its 10.
        EXPECT_EQ(storedPreset("Ten").param0, 10);
        EXPECT_EQ(p.m_param0Btn->getSliderValue(), peaks);
        EXPECT_EQ(reportRows(), peaks) << p.m_analysisOutput->toPlainText().toStdString();
    }
    // Moves away from 4 so that the button's 9 below is again a change, this time coming from the
    // other control.
    p.m_param0->setValue(7);
    // The popup button's value reaches the spin box and from it the record.
    emit p.m_param0Btn->valueChanged(9);
    EXPECT_EQ(p.m_param0->value(), 9);
    EXPECT_EQ(engine->getAnalysisViewData().param0, 9);
    p.m_param0->setValue(7);
    EXPECT_EQ(reportRows(), 7);
    MarkerDockTestSupport::saveScreenshot(*frame, QStringLiteral("AnalysisViewDialog-seven-peaks"));
}

TEST_F(AnalysisViewDialogTest, SortButtonsSetBothFlagsWithASessionAndOnlyToggleWithout)
{
    struct Case
    {
        const char* what;
        bool session;
        bool clickFrequency;
        bool startByFrequency;
        bool frequencyChecked;
        bool intensityChecked;
    };
    const Case cases[] = {
        {"by frequency without a session: that button alone", false, true, false, true, true},
        {"by level without a session: that button alone", false, false, true, true, true},
        {"by frequency with a session", true, true, false, true, false},
        {"by level with a session", true, false, true, false, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Each row starts sorted the opposite way to the button it clicks. In the first row only
        // the level button is ticked; the click ticks the frequency button too, and without a
        // session nothing unticks the other, so both end ticked while the record keeps its flags.
        const AnalysisViewData start = makePanelPreset(3, -100, row.startByFrequency, "");
        engine->getAnalysisViewData() = start;
        storedPreset("Peaks") = start;
        makePanel();
        AnalysisViewDialog& p = *panel();
        FileSession* session = row.session ? openSession() : nullptr;
        if (row.session)
            ASSERT_NE(session, nullptr);
        QToolButton* button = row.clickFrequency ? p.m_sortFrequencyButton : p.m_sortIntensityButton;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(p.m_sortFrequencyButton->isChecked(), row.frequencyChecked);
        EXPECT_EQ(p.m_sortIntensityButton->isChecked(), row.intensityChecked);
        // Without a session this stays equal to the start, so the comparisons below show that the
        // click reached neither the record nor the preset.
        AnalysisViewData expected = start;
        if (row.session) {
            expected.flag0 = row.frequencyChecked;
            expected.flag1 = row.intensityChecked;
            EXPECT_GT(reportRows(), 0);
        }
        expectSameAnalysisSettings(engine->getAnalysisViewData(), expected);
        expectSameAnalysisSettings(storedPreset("Peaks"), expected);
        if (session)
            engine->closeFileSession(session);
        // Needed before the next row: makePanel() builds the new frame before the assignment
        // destroys the old one, so two panels would exist at once. The session is closed first
        // because its report adapter points at this panel.
        frame.reset();
    }
}

TEST_F(AnalysisViewDialogTest, AChosenPresetIsLoadedIntoTheRecordTheControlsAndTheReport)
{
    makePanel();
    FileSession* session = openSession();
    ASSERT_NE(session, nullptr);
    AnalysisViewDialog& p = *panel();
    p.m_param0->setValue(7);

    p.schemeList->setCurrentIndex(comboRowOf(QStringLiteral("Ten")));
    EXPECT_EQ(getAnalysisViewSchemaManager().currentName, QStringLiteral("Ten"));
    // The description is compared as well, so this shows that the record took over more than the
    // numbers and flags.
    expectSameAnalysisSettings(engine->getAnalysisViewData(), tenPreset);
    EXPECT_EQ(p.m_param0->value(), 10);
    EXPECT_EQ(p.m_param0Btn->getSliderValue(), 10);
    EXPECT_EQ(p.m_param1->value(), -60);
    EXPECT_FALSE(p.m_sortFrequencyButton->isChecked());
    EXPECT_TRUE(p.m_sortIntensityButton->isChecked());
    // The report ran with the preset: more than the 7 rows before.
    EXPECT_GT(reportRows(), 7);
    // Loading the controls wrote nothing back into the presets.
    expectSameAnalysisSettings(storedPreset("Ten"), tenPreset);

    // Back: the edit made while "Peaks" was current is still in it.
    p.schemeList->setCurrentIndex(comboRowOf(QStringLiteral("Peaks")));
    // 7 and not the 3 the preset began with: the edit was written to the stored preset as well as
    // to the record, so it survived while "Ten" replaced the record.
    EXPECT_EQ(engine->getAnalysisViewData().param0, 7);
    EXPECT_EQ(storedPreset("Peaks").param0, 7);
    EXPECT_EQ(p.m_param0->value(), 7);
    EXPECT_EQ(reportRows(), 7);
}

TEST_F(AnalysisViewDialogTest, AMarkerForComparisonBecomesTheSubjectWhileTheDockIsShown)
{
    makePanel();
    FileSession* session = openSession();
    ASSERT_NE(session, nullptr);
    AnalysisViewAdapter& adapter = *session->getAnalysisViewAdapter();
    FileMarkerData& markers = session->getFileMarkerData();
    const int64_t fileId = session->getDatabaseFileId();
    const double spf = 1.0 / panelRate;
    // Both markers lie inside the two-second sound. This one is never chosen for comparison and
    // serves as the counterexample below.
    const int64_t plain = markers.addMarker(0.2, 0.6, spf, QStringLiteral("plain"), -1, fileId);
    const int64_t compared = markers.addMarker(1.0, 1.5, spf, QStringLiteral("compared"), -1, fileId);
    markers.findMarkerById(compared)->comparisonSelected = true;
    // The marker's long-term average, as choosing it for comparison starts.
    const FileMarker& chosen = *markers.findMarkerById(compared);
    RecordingDestination* store = session->getFileManager();
    LTASManager& ltas = engine->getLTASManager();
    ltas.addOrUpdateJob(chosen.fileId, chosen.markerId, -1, static_cast<uint32_t>(chosen.getRgb()), store,
                        store->getSampleRate(), handle->getOptions().analyzerData,
                        session->getFreqViewModelInput()->windowSize, chosen.getRange());
    ltas.startThread();
    // The wait is limited to 20 seconds, so a stuck job fails the test instead of hanging it. The
    // results are collected only once the thread is done.
    ASSERT_TRUE(ltas.wait(20000));
    ltas.collectResults();
    // A known text in place of the report: as long as it is still there, no report has been
    // written since.
    panel()->m_analysisOutput->setHtml(QStringLiteral("before"));

    // Hiding the dock hides the panel from the adapters, showing it again
    // shows it.
    frame->hide();
    // The panel is a widget as well as an AnalysisViewBase. The cast asks for the visibility the
    // adapters see, not the widget's own.
    EXPECT_FALSE(static_cast<AnalysisViewBase*>(panel())->isVisible());
    // The marker is selected for comparison and its average is collected, so the hidden dock is
    // the only reason left for staying in cursor mode.
    handle->setCurrentMarker(compared, nullptr, false, false);
    EXPECT_EQ(adapter.getMode(), AnalysisViewAdapter::CursorMode);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    EXPECT_TRUE(static_cast<AnalysisViewBase*>(panel())->isVisible());

    // With the dock shown again, a marker not selected for comparison must still leave the report
    // alone. It also makes the next call a real change of the current marker.
    handle->setCurrentMarker(plain, nullptr, false, false);
    EXPECT_EQ(adapter.getMode(), AnalysisViewAdapter::CursorMode);
    EXPECT_EQ(panel()->m_analysisOutput->toPlainText(), QStringLiteral("before"));

    handle->setCurrentMarker(compared, nullptr, false, false);
    EXPECT_EQ(adapter.getMode(), AnalysisViewAdapter::MarkerMode);
    EXPECT_EQ(adapter.getMarkerId(), compared);
    const QString report = panel()->m_analysisOutput->toPlainText();
    EXPECT_TRUE(report.contains(QStringLiteral("\"compared\""))) << report.toStdString();
    // Three rows because "Peaks" is still current with its peak count of 3, which holds for a
    // marker's report too.
    EXPECT_EQ(reportRows(), 3);
    MarkerDockTestSupport::saveScreenshot(*frame, QStringLiteral("AnalysisViewDialog-marker"));
}

namespace {

class AnalysisDockWindowTest : public MainWindowTestSupport::MainWindowFixture
{
};

} // namespace

TEST_F(AnalysisDockWindowTest, TheWindowMakesTheDockBindsTheDisplayActionsAndAttachesSessions)
{
    // Held by pointer so that the window can be destroyed in the middle of the test, while the
    // session lives on.
    auto owned = std::make_unique<MainWindowTestSupport::TestMainWindow>();
    MainWindowTestSupport::TestMainWindow& window = *owned;
    window.initMainWindow();
    auto* dock = qobject_cast<AnalysisViewFrame*>(window.getAnalysisDock());
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->getPanel(), AnalysisViewDialog::getInstance());
    EXPECT_EQ(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);
    const struct
    {
        QToolButton* button;
        ActionID::Action action;
    } bound[] = {{dock->getPanel()->m_displayNoteNameButton, ActionID::ID_TOOLBAR_SHOW_NOTENAME},
                 {dock->getPanel()->m_displayFrequencyButton, ActionID::ID_TOOLBAR_SHOW_FREQUENCY},
                 {dock->getPanel()->m_sharpAccidentalButton, ActionID::ID_USESHARPACCIDENTAL}};
    for (const auto& entry : bound) {
        SCOPED_TRACE(entry.action);
        ASSERT_NE(window.getActionFromID(entry.action), nullptr);
        QAction& action = *window.getActionFromID(entry.action);
        // Being the button's default action ties the two together, so the checks below change only
        // the action and read only the button.
        EXPECT_EQ(entry.button->defaultAction(), &action);
        EXPECT_TRUE(entry.button->autoRaise());
        // The button shows the action's state (the views' update makes the
        // actions checkable).
        action.setCheckable(true);
        action.setChecked(true);
        EXPECT_TRUE(entry.button->isChecked());
        action.setChecked(false);
        EXPECT_FALSE(entry.button->isChecked());
    }

    FileSession* session = engine->getImplementation()->createFileSession(true, nullptr);
    ASSERT_NE(session, nullptr);
    // Creating a session attaches no report; that takes the window's call below, which works here
    // although no file has been opened.
    EXPECT_EQ(session->getAnalysisViewAdapter(), nullptr);
    window.attachAnalysisView(*session);
    AnalysisViewAdapter* adapter = session->getAnalysisViewAdapter();
    ASSERT_NE(adapter, nullptr);
    // A second attachment keeps the first adapter.
    window.attachAnalysisView(*session);
    EXPECT_EQ(session->getAnalysisViewAdapter(), adapter);

    // The window goes before the file it leaves open: the panel leaves the
    // session, which then activates and closes without reporting to it.
    owned.reset();
    // The window, the dock and the panel are gone, so window, dock and adapter must not be used
    // any more. Only the session is still valid, and it no longer has a report adapter.
    EXPECT_EQ(AnalysisViewDialog::getInstance(), nullptr);
    EXPECT_EQ(session->getAnalysisViewAdapter(), nullptr);
    engine->getImplementation()->setActiveFileSession(session, false);
    engine->getImplementation()->closeFileSession(session);
}

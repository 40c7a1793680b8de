/*
 * Tests the analyzer view page and its two tabs, acoustic at index 0 and EGG at index 1, on a real
 * engine with an open file. Two kinds of control are told apart. Some wait for their tab's delayed
 * apply, after which update level 4 is pending in the engine; the display toggles write the record
 * at once and ask for level 3. A test presets the engine's options, opens the page, clicks, and
 * then compares the options, the boxes and the level, which takeUpdateLevel reads and clears.
 */
#include "Support/SilentMainApp.h"
#include "OptionPages/AnalyzerViewSettingsParent.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "OptionPages/AnalyzerOutputOptionsDialog.h"
#include "OptionPages/EggSettingsDialog.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Support/EngineTestSupport.h"
#include "Support/TestScreenshots.h"
#include "Ui/MainApp.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include "Widgets/IconTiles.h"
#include <QCheckBox>
#include <QLocale>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using WidgetTestSupport::waitFor;

namespace {

using AnalyzerViewPageApp = SilentMainApp;

// A real engine with a test's application and an active session on a short
// generated WAV. View updates are held back, so the level a tab asks for
// stays pending until the test takes it.
class AnalyzerViewSettingsParentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
        engine->setMainApp(&app);
        EngineTestSupport::openActiveSession(*engine->getImplementation(), dir, 4410);
        engine->getImplementation()->setUpdatesSuspended(true);
    }

    void TearDown() override
    {
        // Updates are resumed while the application is still attached, so a level left over from
        // the test is committed before the engine is taken down.
        engine->getImplementation()->setUpdatesSuspended(false);
        engine->setMainApp(nullptr);
        engine.reset();
        QLocale::setDefault(QLocale::system());
    }

    // These accessors return references into the engine's live options: what a test writes is what
    // the next page loads, and what an apply writes shows up here directly.
    Options::QuillonOptions& options() { return engine->getOptions(); }
    Options::WindowLayout& layout() { return options().windowLayout; }
    Options::AnalyzerDisplayType& display() { return options().getDisplayType(); }

    // The pending update level, committed (and so cleared) on the way.
    int takeUpdateLevel()
    {
        AppEngineImplementation* implementation = engine->getImplementation();
        // The level is read first, since lifting the suspension clears it. Suspending again
        // straight away lets the next request collect.
        const int level = implementation->getPendingUpdateLevel();
        implementation->setUpdatesSuspended(false);
        implementation->setUpdatesSuspended(true);
        return level;
    }

    // The page as the sheet makes it, built, shown and armed, on the tab.
    std::unique_ptr<AnalyzerViewSettingsParent> openPage(int tab)
    {
        auto page = std::make_unique<AnalyzerViewSettingsParent>(nullptr);
        // The tab is set explicitly, so the tab number stored in the options plays no part in
        // tests that use this.
        page->getTabWidget()->setCurrentIndex(tab);
        page->resize(480, 860);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->arm();
        // Discards any level left by the set-up or by opening the page, so the next reading
        // belongs to the test's own click.
        takeUpdateLevel();
        return page;
    }

    template <typename T>
    static T& control(QWidget& tab, const char* name)
    {
        // The type may be a base class: asking for QAbstractButton finds check boxes, radio
        // buttons and tool buttons alike.
        auto* found = tab.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    static QCheckBox& box(QWidget& tab, const char* name) { return control<QCheckBox>(tab, name); }
    static void click(QAbstractButton& button)
    {
        // The click goes to the left edge, where a check box or radio button has its indicator.
        // The middle of a wide one may lie past its text and not react.
        QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button.height() / 2));
    }
    static bool applied(OptionsPage& tab)
    {
        // Each tab has its own modified state, and a tab without edits passes at once.
        return waitFor([&] { return !tab.isModified(); });
    }
    static void save(QWidget& page, const QString& name)
    {
        QCoreApplication::processEvents();
        saveTestScreenshot(page, name);
    }

    QTemporaryDir dir;
    AnalyzerViewPageApp app;
    std::unique_ptr<AppEngine> engine;
};

// ---- the EGG tab

TEST_F(AnalyzerViewSettingsParentTest, EggSubBoxesFollowTheirViewBoxOnlyAfterTheApply)
{
    struct Case
    {
        const char* viewBox;
        std::vector<const char*> subBoxes;
        // The mask in windowVisibility that the view box stands for. The boxes in subBoxes become
        // usable only when the apply has put it into the record.
        int32_t bits;
    };
    const Case cases[] = {
        {"m_CQHistoryButton", {"m_eggHistoryCQ", "m_eggHistoryDEGGMinMax"}, WindowVisibility::EggHistory},
        {"m_shortTermAudioEggButton",
         {"m_shortTermAudio", "m_shortTermAudioDerivative", "m_shortTermEGG", "m_shortTermDEGG"},
         WindowVisibility::ShortTermViews},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewBox);
        // Both views are switched off again for each case, because the case before has left its
        // own view on.
        layout().windowVisibility &= ~(WindowVisibility::EggHistory | WindowVisibility::ShortTermViews);
        std::unique_ptr<AnalyzerViewSettingsParent> page = openPage(1);
        EggSettingsDialog& tab = *page->getEggTab();
        EXPECT_TRUE(tab.isArmed());
        EXPECT_FALSE(box(tab, "m_eggHistoryWavegram").isEnabled());
        EXPECT_FALSE(box(tab, "m_eggHistoryDEGGWavegram").isEnabled());
        for (const char* sub : c.subBoxes)
            EXPECT_FALSE(box(tab, sub).isEnabled()) << sub;

        click(box(tab, c.viewBox));
        EXPECT_TRUE(tab.isModified());
        for (const char* sub : c.subBoxes)
            EXPECT_FALSE(box(tab, sub).isEnabled()) << sub << " before the apply";
        EXPECT_EQ(layout().windowVisibility & c.bits, 0);
        ASSERT_TRUE(applied(tab));
        // The whole mask is compared because ShortTermViews covers an audio and an EGG bit, and
        // one of them alone would not do.
        EXPECT_EQ(layout().windowVisibility & c.bits, c.bits);
        for (const char* sub : c.subBoxes)
            EXPECT_TRUE(box(tab, sub).isEnabled()) << sub;
        EXPECT_EQ(takeUpdateLevel(), 4);
        if (c.bits == WindowVisibility::ShortTermViews)
            save(*page, QStringLiteral("AnalyzerViewSettingsParent-EGG"));
    }
}

TEST_F(AnalyzerViewSettingsParentTest, EggApplyWritesEveryControlAndKeepsTheWavegramFlags)
{
    // One short-term bit alone shows the box ticked; any apply sets both.
    // The wavegram flags cannot be edited and survive as shown.
    struct Case
    {
        int32_t shortTermBits;
        double level;
        int shownLevel;
    };
    // The record keeps the level as a fraction and the tab shows a percentage: 0.42 appears as 42%
    // and is written back as 42 / 100.
    const Case cases[] = {{WindowVisibility::ShortTermAudio, 0.42, 42}, {WindowVisibility::ShortTermEgg, 0.35, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortTermBits);
        layout().windowVisibility &= ~WindowVisibility::ShortTermViews;
        layout().windowVisibility |= c.shortTermBits;
        layout().eggHistoryShowWavegram = true;
        layout().eggHistoryShowDEggWavegram = false;
        options().analyzerData.eggOptions.criterionLevel = c.level;
        // Method 0 belongs to the criterion level button, and the button clicked below is stored
        // as 2.
        options().analyzerData.eggOptions.cqMethod = 0;
        std::unique_ptr<AnalyzerViewSettingsParent> page = openPage(1);
        EggSettingsDialog& tab = *page->getEggTab();
        EXPECT_TRUE(box(tab, "m_shortTermAudioEggButton").isChecked());
        auto& level = control<NumericEditSpinBox>(tab, "m_criterionLevelCtrl");
        EXPECT_EQ(level.value(), c.shownLevel);
        EXPECT_EQ(level.text(), QString::number(c.shownLevel) + QLatin1Char('%'));
        EXPECT_TRUE(control<QRadioButton>(tab, "m_cqMethod_criterionLevel").isChecked());
        // Loading must not count as an edit, even though the ticked box stands for two bits and
        // the record has only one of them.
        EXPECT_FALSE(tab.isModified());

        // Behind the tab's back: flags it must write back from its boxes.
        layout().displayShortTermDEgg = false;
        layout().eggHistoryShowWavegram = false;
        click(control<QRadioButton>(tab, "m_cqMethod_dEGGmax_clMin"));
        // The method is the only thing edited, so the other values checked next show that one
        // apply writes the whole tab.
        ASSERT_TRUE(applied(tab));
        EXPECT_EQ(layout().windowVisibility & WindowVisibility::ShortTermViews, WindowVisibility::ShortTermViews);
        EXPECT_TRUE(layout().displayShortTermDEgg);
        EXPECT_TRUE(layout().eggHistoryShowWavegram);
        EXPECT_FALSE(layout().eggHistoryShowDEggWavegram);
        EXPECT_EQ(options().analyzerData.eggOptions.cqMethod, 2);
        EXPECT_DOUBLE_EQ(options().analyzerData.eggOptions.criterionLevel, c.shownLevel / 100.0);

        // A second edit on the same page shows that the tab goes on applying after its first
        // apply.
        level.setValue(50.0);
        ASSERT_TRUE(applied(tab));
        EXPECT_DOUBLE_EQ(options().analyzerData.eggOptions.criterionLevel, 0.5);
    }
}

// ---- the acoustic tab

TEST_F(AnalyzerViewSettingsParentTest, DisplayTogglesActAtOnceAndShowTheReconciledRecord)
{
    struct Expect
    {
        const char* name;
        bool checked;
    };
    struct Case
    {
        const char* what;
        // 1 is the spectrum (short-term view) alone, 2 the spectrogram (long-term view) alone, and
        // 3 both.
        uint32_t mode;
        int32_t visibility;
        bool spectrogramVertical;
        bool spectrumVertical;
        int32_t pitch;
        const char* clicked;
        std::vector<Expect> boxes;
    };
    // The four piano and staff bits are taken out, so a tick found on those boxes later comes from
    // the click.
    const int32_t noPianoOrStaff = WindowVisibility::defaultWord &
                                   ~(WindowVisibility::PianoOnSpectrogram | WindowVisibility::StaffOnSpectrogram |
                                     WindowVisibility::PianoOnSpectrum | WindowVisibility::StaffOnSpectrum);
    // Some clicks do more than set their own box. Switching off the only view turns the other one
    // on. A piano or staff asked for on the spectrum lands on the spectrogram, both when that is
    // shown alone and when the two views have the same orientation. An orientation button sets
    // both views. Long-term pitch takes short-term pitch along, on and off, while short-term pitch
    // goes off by itself.
    const Case cases[] = {
        {"long-term off alone", 2, noPianoOrStaff, true, true, 3, "m_longTermViewButton",
         {{"m_longTermViewButton", false}, {"m_secondarySpectrumButton", true}}},
        {"short-term off alone", 1, noPianoOrStaff, true, true, 3, "m_secondarySpectrumButton",
         {{"m_longTermViewButton", true}, {"m_secondarySpectrumButton", false}}},
        {"spectrum piano, spectrogram alone", 2, noPianoOrStaff, true, true, 3, "m_pianoOnSpectrum",
         {{"m_pianoOnSpectrum", false}, {"m_pianoOnSpectrogram", true}}},
        {"spectrum staff, both panes alike", 3, noPianoOrStaff, true, true, 3, "m_staffViewOnSpectrum",
         {{"m_staffViewOnSpectrum", false}, {"m_staffViewOnSpectrogram", true}}},
        {"spectrum vertical", 3, noPianoOrStaff, false, false, 3, "m_verticalSpectrumFrequency",
         {{"m_verticalSpectrumFrequency", true}, {"m_verticalSpectrogramFrequency", true},
          {"m_horizontalSpectrogramFrequency", false}}},
        {"spectrogram horizontal", 3, noPianoOrStaff, true, true, 3, "m_horizontalSpectrogramFrequency",
         {{"m_horizontalSpectrogramFrequency", true}, {"m_horizontalSpectrumFrequency", true},
          {"m_verticalSpectrumFrequency", false}}},
        {"long-term pitch on", 3, noPianoOrStaff, true, true, 0, "m_displayPitchOnSpectrogramButton",
         {{"m_displayPitchOnSpectrogramButton", true}, {"m_displayPitchOnSpectrumButton", true}}},
        {"long-term pitch off", 3, noPianoOrStaff, true, true, 3, "m_displayPitchOnSpectrogramButton",
         {{"m_displayPitchOnSpectrogramButton", false}, {"m_displayPitchOnSpectrumButton", false}}},
        {"short-term pitch off", 3, noPianoOrStaff, true, true, 3, "m_displayPitchOnSpectrumButton",
         {{"m_displayPitchOnSpectrogramButton", true}, {"m_displayPitchOnSpectrumButton", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These fields are set anew for each case because earlier clicks have changed them, and
        // before the page is built because it loads them then.
        options().analyzerDisplayMode = c.mode;
        layout().windowVisibility = c.visibility;
        layout().spectrogramFrequencyVertical = c.spectrogramVertical;
        layout().spectrumFrequencyVertical = c.spectrumVertical;
        display().displayPitch = c.pitch;
        std::unique_ptr<AnalyzerViewSettingsParent> page = openPage(0);
        AnalyzerOutputOptionsDialog& tab = *page->getAcousticTab();
        EXPECT_TRUE(tab.isArmed());
        click(control<QAbstractButton>(tab, c.clicked));
        for (const Expect& e : c.boxes)
            EXPECT_EQ(control<QAbstractButton>(tab, e.name).isChecked(), e.checked) << e.name;
        EXPECT_EQ(takeUpdateLevel(), 3) << "at once";
        // The toggle has already written its change, so no delayed apply may be left waiting
        // behind it.
        EXPECT_FALSE(tab.isModified());
        EXPECT_FALSE(tab.isApplyPending());
    }
    // The record behind the boxes of the last rows.
    EXPECT_EQ(display().displayPitch, 2);
}

TEST_F(AnalyzerViewSettingsParentTest, ViewIconsFollowTheOrientation)
{
    options().analyzerDisplayMode = 3;
    layout().spectrogramFrequencyVertical = true;
    layout().spectrumFrequencyVertical = true;
    std::unique_ptr<AnalyzerViewSettingsParent> page = openPage(0);
    AnalyzerOutputOptionsDialog& tab = *page->getAcousticTab();
    const QPixmap strip = loadIconTiles(QStringLiteral(":/res/hiresMainframe@2x.png"));
    // Stops here if the strip cannot be loaded, as a comparison of empty images would prove
    // nothing.
    ASSERT_FALSE(strip.isNull());
    const auto shows = [&](const char* name, int tile) {
        // QIcon has no comparison of its own, so both icons are rendered at one size and compared
        // as images.
        const QSize size(32, 32);
        return control<QAbstractButton>(tab, name).icon().pixmap(size).toImage() ==
               iconFromTile(strip, tile).pixmap(size).toImage();
    };
    EXPECT_TRUE(shows("m_longTermViewButton", 0));
    EXPECT_TRUE(shows("m_secondarySpectrumButton", 1));
    save(*page, QStringLiteral("AnalyzerViewSettingsParent-Acoustic"));
    click(control<QRadioButton>(tab, "m_horizontalSpectrogramFrequency"));
    // One click turns both flags, so both buttons change: from tiles 0 and 1 for vertical to 14
    // and 15 for horizontal.
    EXPECT_FALSE(layout().spectrogramFrequencyVertical);
    EXPECT_FALSE(layout().spectrumFrequencyVertical);
    EXPECT_TRUE(shows("m_longTermViewButton", 14));
    EXPECT_TRUE(shows("m_secondarySpectrumButton", 15));
}

TEST_F(AnalyzerViewSettingsParentTest, StyleAndTextOptionsReachTheRecordWithTheApply)
{
    // Type 4 is the filled outline, which none of the cases below chooses, so the first click is a
    // real change.
    display().spectrumType2 = 4;
    display().normalizeSpectrum = false;
    display().showFreqOn2ndSpectrum = false;
    std::unique_ptr<AnalyzerViewSettingsParent> page = openPage(0);
    AnalyzerOutputOptionsDialog& tab = *page->getAcousticTab();
    EXPECT_TRUE(control<QToolButton>(tab, "m_spectrum_outline_fill").isChecked());
    EXPECT_FALSE(control<QToolButton>(tab, "m_spectrum_outline_only").icon().isNull());

    struct Case
    {
        const char* clicked;
        int32_t type;
        bool normalize;
        bool frequency;
    };
    // The rows build on one another on a single page. The type goes from 4 to 1, stays there for
    // two rows and ends at 0, and each flag stays on once it is set.
    const Case cases[] = {
        {"m_spectrum_monochrome_fill", 1, false, false},
        {"m_normalizeSpectrumButton", 1, true, false},
        {"m_trackFreqOn2ndSpectrum", 1, true, true},
        {"m_spectrum_outline_only", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        const int32_t typeBefore = display().spectrumType2;
        auto& button = control<QAbstractButton>(tab, c.clicked);
        QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button.height() / 2));
        EXPECT_TRUE(tab.isModified());
        EXPECT_EQ(display().spectrumType2, typeBefore) << "not before the apply";
        // Zero shows that nothing has been asked of the engine yet; the request for level 4 comes
        // only with the apply.
        EXPECT_EQ(takeUpdateLevel(), 0);
        ASSERT_TRUE(applied(tab));
        EXPECT_EQ(display().spectrumType2, c.type);
        EXPECT_EQ(display().normalizeSpectrum, c.normalize);
        EXPECT_EQ(display().showFreqOn2ndSpectrum, c.frequency);
        EXPECT_EQ(takeUpdateLevel(), 4);
    }
}

// ---- the page

TEST_F(AnalyzerViewSettingsParentTest, OpensOnTheStoredTabStoresTheShownOneAndAppliesBothTabs)
{
    struct Case
    {
        int32_t stored;
        int shown;
    };
    // Only 0 and 1 are tabs, so a stored 2 or -1 opens the first one.
    const Case cases[] = {{1, 1}, {0, 0}, {2, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        options().activeAnalyzerViewTab = c.stored;
        // Built directly, since openPage would set the tab itself and hide the one the page chose.
        auto page = std::make_unique<AnalyzerViewSettingsParent>(nullptr);
        EXPECT_EQ(page->windowTitle(), QStringLiteral("Analyzer View"));
        EXPECT_EQ(page->getTabWidget()->currentIndex(), c.shown);
        EXPECT_EQ(page->getTabWidget()->tabText(0), QStringLiteral("Acoustic"));
        EXPECT_EQ(page->getTabWidget()->tabText(1), QStringLiteral("EGG"));
        // Moving to the other tab makes the stored number tell: with 2 stored the page shows 0,
        // moves to 1, and 1 must be in the options once the page is destroyed.
        page->getTabWidget()->setCurrentIndex(1 - c.shown);
        page.reset();
        EXPECT_EQ(options().activeAnalyzerViewTab, 1 - c.shown);
    }

    // Closing the sheet applies what the tabs have not applied yet.
    display().normalizeSpectrum = false;
    options().analyzerData.eggOptions.cqMethod = 0;
    std::unique_ptr<AnalyzerViewSettingsParent> page = openPage(0);
    control<QAbstractButton>(*page->getAcousticTab(), "m_normalizeSpectrumButton").click();
    // The EGG tab is not shown: a click through the button itself.
    control<QAbstractButton>(*page->getEggTab(), "m_cqMethod_dEGG_minMax").click();
    // Nothing has waited since the two clicks, so both edits are still held in their tabs. OnOK on
    // the page has to apply the hidden tab as well as the visible one.
    page->OnOK();
    EXPECT_TRUE(display().normalizeSpectrum);
    EXPECT_EQ(options().analyzerData.eggOptions.cqMethod, 1);
    EXPECT_FALSE(page->getAcousticTab()->isModified());
    EXPECT_FALSE(page->getEggTab()->isModified());
    EXPECT_FALSE(page->isModified());
}

} // namespace

#include "Support/SilentMainApp.h"
#include "OptionPages/SliderOptionsDialog.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Support/EngineTestSupport.h"
#include "Support/TestScreenshots.h"
#include "Tones/SliderData.h"
#include "Ui/MainApp.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "ui_SliderOptionsForm.h"
#include <QAbstractButton>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using SliderPageFakeMainApp = SilentMainApp;

// Clicks a check box or radio button on its indicator (the middle of a
// stretched button may lie beyond its text, where a click does nothing).
void clickSliderPageButton(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

void saveSliderPageScreenshot(QWidget& widget, const QString& name)
{
    QCoreApplication::processEvents();
    saveTestScreenshot(widget, name);
}

// A real engine of the test's own (its default slider set is the current
// one while no file is open) with a test's main application.
class SliderOptionsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
        engine->setMainApp(&app);
        SliderData::resetProcessState();
    }

    void TearDown() override
    {
        engine->setMainApp(nullptr);
        engine.reset();
        SliderData::resetProcessState();
    }

    Options::QuillonOptions& options() { return engine->getOptions(); }
    SliderData& sliders() { return engine->getCurrentSliderData(); }
    int32_t pendingUpdate() const { return engine->getImplementation()->getPendingUpdateLevel(); }

    // The page as the sheet makes it: built, shown, then armed.
    std::unique_ptr<SliderOptionsDialog> openPage()
    {
        auto page = std::make_unique<SliderOptionsDialog>(nullptr);
        page->resize(559, 520);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->arm();
        return page;
    }

    QTemporaryDir dir;
    SliderPageFakeMainApp app;
    std::unique_ptr<AppEngine> engine;
};

TEST_F(SliderOptionsDialogTest, OpensOnTheRecordsUnmodifiedWithTransparencyWithinItsLimits)
{
    struct Case
    {
        int32_t transparency;
        int32_t snapMode;
        bool temporal;
        double shownTransparency;
        const char* checkedSnap; // null: none
    };
    const Case cases[] = {
        {80, 0, false, 80.0, "m_snapModeNone"},
        {95, 1, false, 90.0, "m_snapModeTempered"},
        {10, 2, true, 20.0, "m_snapModePeak"},
        {90, 3, true, 90.0, "m_snapModeNone"},
        {50, 7, false, 50.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "transparency " << c.transparency << ", snap " << c.snapMode);
        options().sliderTransparencyValue = c.transparency;
        options().snapMode = c.snapMode;
        options().drawTransparentSliders = c.temporal;
        sliders().setNumSliders(4);
        sliders().setTemporal(c.temporal);
        sliders().playTopLabels = !c.temporal;
        std::unique_ptr<SliderOptionsDialog> page = openPage();
        Ui::SliderOptionsForm& form = page->form();
        EXPECT_EQ(page->windowTitle(), "Note Sliders");
        EXPECT_EQ(form.m_editSpinSliderTransparency->value(), c.shownTransparency);
        EXPECT_EQ(form.m_editSpinSliderTransparency->suffix(), "%");
        EXPECT_EQ(form.m_transparentSliders->isChecked(), c.temporal);
        EXPECT_EQ(form.m_playTopLabels->isChecked(), !c.temporal);
        EXPECT_EQ(form.m_snapModeNone->isChecked(), c.checkedSnap && !qstrcmp(c.checkedSnap, "m_snapModeNone"));
        EXPECT_EQ(form.m_snapModeTempered->isChecked(),
                  c.checkedSnap && !qstrcmp(c.checkedSnap, "m_snapModeTempered"));
        EXPECT_EQ(form.m_snapModePeak->isChecked(), c.checkedSnap && !qstrcmp(c.checkedSnap, "m_snapModePeak"));
        // A time-bound set has no count to set here.
        EXPECT_EQ(form.m_slidersSpatial->isChecked(), !c.temporal);
        EXPECT_EQ(form.m_editSpinNumSliders->isEnabled(), !c.temporal);
        EXPECT_EQ(form.m_editSpinNumSlidersBtn->isEnabled(), !c.temporal);
        EXPECT_EQ(form.m_editSpinNumSliders->maximum(), double(sliders().maxSliders));
        // Texts the form file could bend: a line feed and quotes inside.
        EXPECT_TRUE(form.m_playStereo->toolTip().contains("<br/>\nIf not enabled, all sliders"));
        EXPECT_TRUE(form.m_editSpinSliderTransparency->toolTip().contains("<font color=\"red\"><b>Caution:</b>"));
        EXPECT_FALSE(form.m_slidersSpatial->icon().isNull());
        EXPECT_FALSE(form.m_transparentSliders->icon().isNull());
        EXPECT_FALSE(page->isModified());
        EXPECT_FALSE(page->isApplyPending());
        if (c.transparency == 80)
            saveSliderPageScreenshot(*page, QStringLiteral("SliderOptionsDialog"));
    }
}

TEST_F(SliderOptionsDialogTest, AnApplyWithoutEditsWritesThePageAgainWithoutAnUpdate)
{
    options().sliderTransparencyValue = 95;
    options().snapMode = 1;
    options().playSlidersInStereo = true;
    sliders().hideMiddleLabels = true;
    std::unique_ptr<SliderOptionsDialog> page = openPage();

    // Changed behind the page's back: the apply puts back what it shows.
    options().sliderTransparencyValue = 60;
    options().snapMode = 2;
    options().playSlidersInStereo = false;
    sliders().hideMiddleLabels = false;
    page->OnOK(); // as the sheet does when it closes
    EXPECT_EQ(options().sliderTransparencyValue, 90);
    EXPECT_EQ(options().snapMode, 1);
    EXPECT_TRUE(options().playSlidersInStereo);
    EXPECT_TRUE(sliders().hideMiddleLabels);
    EXPECT_EQ(pendingUpdate(), 0);
    EXPECT_FALSE(page->isModified());

    // An edit marks the page; its apply asks for update 4 (kept pending: no
    // file is open) and clears the mark.
    clickSliderPageButton(page->form().m_hideMiddleLabels);
    EXPECT_TRUE(page->isModified());
    page->OnOK();
    EXPECT_FALSE(sliders().hideMiddleLabels);
    EXPECT_EQ(pendingUpdate(), 4);
    EXPECT_FALSE(page->isModified());
}

TEST_F(SliderOptionsDialogTest, SnappingOffRemembersTheMusicalNoteChoice)
{
    // Stored mode, button clicked -> mode after the apply; a page opened
    // afterwards shows the button again.
    struct Case
    {
        int32_t stored;
        const char* button;
        int32_t written;
    };
    const Case cases[] = {
        {1, "m_snapModeNone", 3},     {2, "m_snapModeNone", 0},      {3, "m_snapModeNone", 3},
        {0, "m_snapModeTempered", 1}, {3, "m_snapModePeak", 2},      {7, "m_snapModeNone", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << ", " << c.button);
        options().snapMode = c.stored;
        std::unique_ptr<SliderOptionsDialog> page = openPage();
        auto* button = page->findChild<QRadioButton*>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr);
        clickSliderPageButton(button);
        EXPECT_TRUE(button->isChecked());
        EXPECT_TRUE(page->isModified());
        page->OnOK();
        EXPECT_EQ(options().snapMode, c.written);
        page.reset();
        if (c.written == 7)
            continue;
        std::unique_ptr<SliderOptionsDialog> again = openPage();
        auto* shown = again->findChild<QRadioButton*>(QLatin1String(c.button));
        EXPECT_TRUE(shown->isChecked());
    }
}

TEST_F(SliderOptionsDialogTest, FixingATimeBoundSetAppliesTheCountOnlyOnTheNextApply)
{
    sliders().setNumSliders(3);
    sliders().setTemporal(true);
    ASSERT_TRUE(sliders().temporal);
    const int32_t timeBoundCount = sliders().count;
    std::unique_ptr<SliderOptionsDialog> page = openPage();
    Ui::SliderOptionsForm& form = page->form();
    ASSERT_FALSE(form.m_editSpinNumSliders->isEnabled());

    clickSliderPageButton(form.m_slidersSpatial);
    EXPECT_TRUE(form.m_editSpinNumSliders->isEnabled());
    EXPECT_TRUE(form.m_editSpinNumSlidersBtn->isEnabled());
    form.m_editSpinNumSliders->setValue(7.0);
    EXPECT_TRUE(page->isModified());

    // The count is tried while the set is still time-bound, then the set
    // becomes fixed with the sliders it had.
    page->OnOK();
    EXPECT_FALSE(sliders().temporal);
    EXPECT_NE(sliders().count, 7);
    EXPECT_LE(sliders().count, timeBoundCount);
    // The next apply finds a fixed set and takes the count.
    page->OnOK();
    EXPECT_EQ(sliders().count, 7);
}

TEST_F(SliderOptionsDialogTest, WithAFileOpenTheApplyWritesThatFilesSet)
{
    FileSession* session = EngineTestSupport::openActiveSession(*engine->getImplementation(), dir, 4410);
    ASSERT_NE(session, nullptr);
    SliderData& fileSet = session->getSliderData();
    SliderData& defaultSet = engine->getDefaultSliderData();
    ASSERT_NE(&fileSet, &defaultSet);
    fileSet.showSliders = true;
    defaultSet.showSliders = true;
    std::unique_ptr<SliderOptionsDialog> page = openPage();
    clickSliderPageButton(page->form().m_showSliders);
    page->OnOK();
    EXPECT_FALSE(fileSet.showSliders);
    EXPECT_TRUE(defaultSet.showSliders);
    EXPECT_FALSE(page->isModified());
}

} // namespace

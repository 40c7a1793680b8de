// The document view's layout pass on a real session: which child views it
// makes, where it puts them, which it keeps and which it deletes.
#include "Ambitus/AmbitusView.h"
#include "Analysis/LinLogConverter.h"
#include "Axes/FreqViewFrequencyScale.h"
#include "Axes/FreqViewIntensityScale.h"
#include "Axes/FreqViewTimeScale.h"
#include "Axes/WaveformTimeScales.h"
#include "DocumentView/PaneLayoutBuilder.h"
#include "DocumentView/VantorView.h"
#include "Egg/EggHistoryView.h"
#include "Egg/ShortTermWaveView.h"
#include "Egg/StatusBarViews.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FrequencyView.h"
#include "Keyboard/Keyboard.h"
#include "Keyboard/KeyboardView.h"
#include "MarkerStrips/FreqViewMarkerView.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Tonalis/DocumentView/VantorViewTestSupport.h"
#include "Waveform/TimeRulerView.h"
#include "Waveform/WaveView.h"
#include "Window/FillerPanel.h"
#include <QMouseEvent>
#include <QPointer>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

using VantorViewTest::Scene;

// Runs layout passes of a document view over a tone session and checks the child views that
// result, using the fixture's fake host instead of a visible window. The fixture fixes the
// visibility word, the analyser mode and the converter scale, then makes the view, opens a tone
// and places the window. Tests change one of these inputs, call updateLayout and compare the
// views, looked up by pane number, with the rectangles of the layout grid. Object identity tells a
// reused view from a new one, so earlier views are held in QPointers, which turn null on deletion.
// A null child is of no kind.
template <typename T>
bool is(const OpenGLChildWindow* child)
{
    return dynamic_cast<const T*>(child) != nullptr;
}

class VantorViewLayoutTest : public testing::Test
{
protected:
    // The options and the converter scale are set before the view exists, so the first pass of a
    // test already works from them. Mode 2 gives a spectrogram alone, and the logarithmic scale
    // gives the piano strip instead of the keyboard. If the tone fails to open, the test body is
    // skipped but TearDown still runs.
    void SetUp() override
    {
        options().windowLayout.windowVisibility = WindowVisibility::defaultWord;
        options().analyzerDisplayMode = 2;
        scene.engine->getLinLogConverter().setScaleMode(LinLogConverter::Logarithmic, false);
        view = std::make_unique<VantorView>(nullptr, nullptr);
        session = view->getSession();
        ASSERT_TRUE(scene.openTone(session));
        Scene::placeWindow(session, window);
    }
    void TearDown() override
    {
        // The view goes first and its session is closed after it. The session pointer was saved in
        // SetUp because it can no longer be asked of the view here.
        view.reset();
        scene.engine->closeFileSession(session);
    }

    Options::QuillonOptions& options() { return scene.engine->getOptions(); }
    int32_t& visibility() { return options().windowLayout.windowVisibility; }
    // Reads the grid of the latest pass, so expected positions come from the layout itself and not
    // from fixed pixel numbers. Take a copy before a pass if the old place is needed later.
    QRect paneRect(int32_t pane) const { return PaneLayout::paneGeometry(view->getGrid().getPane(pane)); }

    // Every child view that exists, by pane.
    std::map<int32_t, QPointer<OpenGLChildWindow>> liveChildren() const
    {
        // QPointers make a later comparison of two such maps strict: a view deleted in between
        // reads as null in the older map, even if a new view was given the same address.
        std::map<int32_t, QPointer<OpenGLChildWindow>> out;
        for (int32_t pane = 0; pane < PaneLayout::PaneCount; ++pane)
            if (OpenGLChildWindow* child = view->getChildView(pane))
                out[pane] = child;
        return out;
    }

    Scene scene;
    const QRect window{0, 0, 1200, 800};
    std::unique_ptr<VantorView> view;
    FileSession* session = nullptr;
};

TEST_F(VantorViewLayoutTest, DefaultLayoutMakesTheShownViewsAtTheirPanes)
{
    const int refreshesBefore = scene.host->actionRefreshes;
    ASSERT_TRUE(view->updateLayout(true));
    ASSERT_NE(view->getMultiOpenGLWindow(), nullptr);

    // Pane numbers are paired with the class expected there. The kind check matters because a pane
    // can hold different classes, as pane 1 does for a spectrogram or a spectrum.
    const struct
    {
        int32_t pane;
        const char* name;
        std::function<bool(const OpenGLChildWindow*)> kind;
    } shown[] = {
        {1, "spectrogram", is<FrequencyViewSpectrogram>},
        {0, "piano strip", is<KeyboardView>},
        {2, "staff", is<AmbitusView>},
        {3, "time ruler", is<TimeRulerView>},
        {4, "frequency-view time scale", is<FreqViewTimeScale>},
        {6, "frequency scale", is<FreqViewFrequencyScale>},
        {30, "spectrogram marker strip", is<FreqViewMarkerView>},
        {36, "time-ruler time scale", is<TimeRulerTimeScale>},
        {40, "time-ruler marker strip", is<TimeRulerMarkerView>},
        {28, "time-ruler divider strip", is<FillerPanel>},
    };
    for (const auto& c : shown) {
        SCOPED_TRACE(c.name);
        const OpenGLChildWindow* child = view->getChildView(c.pane);
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(c.kind(child));
        EXPECT_EQ(child->getId(), c.pane);
        EXPECT_EQ(child->getRect(), paneRect(c.pane));
        // The container window must know the same object under the same number as the document
        // view does.
        EXPECT_EQ(view->getMultiOpenGLWindow()->findChildWindow(c.pane), child);
        EXPECT_TRUE(window.contains(child->getRect()));
    }
    // The spectrogram sits right of the frequency scale, piano and staff,
    // with the time ruler below it.
    EXPECT_LT(paneRect(6).right(), paneRect(1).left());
    EXPECT_LT(paneRect(3).top(), window.bottom());
    // QRect::bottom() is the last row inside the rectangle, so a strictly greater top means that
    // the ruler starts below the spectrogram without sharing a row.
    EXPECT_GT(paneRect(3).top(), paneRect(1).bottom());

    // Not in the default word (no secondary spectrum, so no intensity
    // scale beside it either): no view.
    for (int32_t pane : {5, 7, 8, 11, 14, 20, 21, 22, 23, 25, 26, 35, 43, 44, 47})
        EXPECT_EQ(view->getChildView(pane), nullptr) << "pane " << pane;

    // No two views overlap.
    const auto children = liveChildren();
    // Starting b just after a compares each pair once and never a view with itself. Views that
    // merely touch do not count as intersecting.
    for (auto a = children.begin(); a != children.end(); ++a)
        for (auto b = std::next(a); b != children.end(); ++b)
            EXPECT_FALSE(a->second->getRect().intersects(b->second->getRect()))
                << "panes " << a->first << " and " << b->first;

    EXPECT_GT(scene.host->actionRefreshes, refreshesBefore);
}

TEST_F(VantorViewLayoutTest, UnchangedSizeWithoutForceLaysNothingOutAndViewsAreReused)
{
    ASSERT_TRUE(view->updateLayout(true));
    const auto before = liveChildren();
    ASSERT_FALSE(before.empty());

    // The window is still 1200 by 800, so an unforced call has nothing to do and returns false.
    // The forced call runs a pass, yet must keep the same objects.
    EXPECT_FALSE(view->updateLayout(false));
    EXPECT_TRUE(view->updateLayout(true));
    EXPECT_EQ(liveChildren(), before);

    // Another size: a pass without force, the same objects at new places.
    const QRect spectrogramBefore = paneRect(1);
    Scene::placeWindow(session, QRect(0, 0, 900, 700));
    EXPECT_TRUE(view->updateLayout(false));
    EXPECT_EQ(liveChildren(), before);
    // The saved rectangle is a value from the old grid, while paneRect(1) now reads the new one.
    // The two checks together show that the view moved and that it moved to the right place.
    EXPECT_NE(view->getChildView(1)->getRect(), spectrogramBefore);
    EXPECT_EQ(view->getChildView(1)->getRect(), paneRect(1));

    // An invalidated layout is a full pass again.
    EXPECT_FALSE(view->updateLayout(false));
    // The size has not changed since the last pass, as the false just before shows, so only the
    // invalidation can make the next unforced call return true.
    view->invalidateLayout();
    EXPECT_TRUE(view->updateLayout(false));
}

TEST_F(VantorViewLayoutTest, ViewDeletedElsewhereIsMadeAgainByTheNextPass)
{
    ASSERT_TRUE(view->updateLayout(true));
    QPointer<OpenGLChildWindow> ruler = view->getChildView(PaneLayout::PaneTimeRuler);
    QPointer<OpenGLChildWindow> staff = view->getChildView(PaneLayout::PaneStaff);
    // Deleting the child behind the view's back must leave no dangling entry: the lookup gives
    // null at once, before another pass has run.
    delete ruler.data();
    EXPECT_EQ(view->getChildView(PaneLayout::PaneTimeRuler), nullptr);
    ASSERT_TRUE(view->updateLayout(true));
    OpenGLChildWindow* again = view->getChildView(PaneLayout::PaneTimeRuler);
    ASSERT_TRUE(is<TimeRulerView>(again));
    EXPECT_EQ(again->getRect(), paneRect(PaneLayout::PaneTimeRuler));
    // staff.data() would be null if the staff had been deleted and made anew, so equality shows
    // that repairing the ruler left its neighbour alone.
    EXPECT_EQ(view->getChildView(PaneLayout::PaneStaff), staff.data());
}

TEST_F(VantorViewLayoutTest, WithoutAGlAreaTheViewsAreMadeAllTheSame)
{
    // The area is taken away before the first pass, so the container window is created without a
    // GL window and not merely stripped of one later.
    scene.host->area = nullptr;
    ASSERT_TRUE(view->updateLayout(true));
    ASSERT_NE(view->getMultiOpenGLWindow(), nullptr);
    EXPECT_EQ(view->getMultiOpenGLWindow()->getGLWindow(), nullptr);
    EXPECT_EQ(view->getGlArea(), nullptr);
    EXPECT_TRUE(is<FrequencyViewSpectrogram>(view->getChildView(PaneLayout::PaneMainAnalyzer)));
    EXPECT_TRUE(is<KeyboardView>(view->getChildView(PaneLayout::PaneKeyboard)));
    // Input still reaches a child (there is no area to grab the mouse).
    const QPoint at = paneRect(PaneLayout::PaneTimeRuler).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // The press must move the controller to its defer state and the release back to waiting. Both
    // events go to the document view at the ruler's centre, so the container has to pass them on.
    view->handleEvent(&press);
    EXPECT_EQ(view->getController().getCurrentIndex(), int(VantorView::DeferStateIndex));
    view->handleEvent(&release);
    EXPECT_EQ(view->getController().getCurrentIndex(), int(VantorView::WaitStateIndex));
}

TEST_F(VantorViewLayoutTest, EmptyWindowRectangleLaysOutAndDeletesNothing)
{
    // A default QRect is empty. Even a forced pass is refused then, and the container window is
    // not created either.
    Scene::placeWindow(session, QRect());
    EXPECT_FALSE(view->updateLayout(true));
    EXPECT_EQ(view->getMultiOpenGLWindow(), nullptr);
    EXPECT_EQ(view->getMainAnalyzerView(), nullptr);

    Scene::placeWindow(session, window);
    ASSERT_TRUE(view->updateLayout(true));
    const auto before = liveChildren();
    // A width of 0 is enough to count as empty although the height is 300. The views made by the
    // previous pass must survive this, as the identical map shows.
    Scene::placeWindow(session, QRect(10, 10, 0, 300));
    EXPECT_FALSE(view->updateLayout(true));
    EXPECT_EQ(liveChildren(), before);
}

TEST_F(VantorViewLayoutTest, DisplayTypeChangesReplaceOnlyViewsOfAnotherKind)
{
    ASSERT_TRUE(view->updateLayout(true));
    // SetUp chose mode 2, so the table starts from a spectrogram in pane 1 and no secondary view
    // in pane 11.
    QPointer<OpenGLChildWindow> main = view->getChildView(1);
    QPointer<OpenGLChildWindow> secondary;

    // Steps build on each other, and the kept flags compare with the step before. For example,
    // going from type 1 to type 3 deletes the lone spectrum in pane 1 and makes a spectrogram
    // there, with another spectrum in pane 11.
    const struct
    {
        int type;
        bool mainIsSpectrum;
        bool mainKept;
        bool hasSecondary;
        bool secondaryKept;
    } steps[] = {
        {3, false, true, true, false},   // spectrogram kept, spectrum made beside it
        {3, false, true, true, true},    // nothing to change
        {2, false, true, false, false},  // the spectrum goes
        {1, true, false, false, false},  // a spectrum alone replaces the spectrogram
        {3, false, false, true, false},  // and a spectrogram the spectrum, with a new spectrum
        {0, false, true, false, false},  // no analyser still shows the spectrogram
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.type);
        options().analyzerDisplayMode = static_cast<uint32_t>(s.type);
        QPointer<OpenGLChildWindow> oldMain = main;
        QPointer<OpenGLChildWindow> oldSecondary = secondary;
        ASSERT_TRUE(view->updateLayout(true));
        main = view->getChildView(1);
        secondary = view->getChildView(11);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(is<FrequencyViewSpectrum>(main), s.mainIsSpectrum);
        EXPECT_EQ(is<FrequencyViewSpectrogram>(main), !s.mainIsSpectrum);
        // A deleted old view reads as null here, so this cannot be true by a reused address.
        EXPECT_EQ(main == oldMain, s.mainKept);
        if (!s.mainKept) {
            EXPECT_TRUE(oldMain.isNull()) << "the replaced view was deleted";
        }
        EXPECT_EQ(secondary != nullptr, s.hasSecondary);
        if (s.hasSecondary) {
            EXPECT_TRUE(is<FrequencyViewSpectrum>(secondary));
            EXPECT_EQ(secondary == oldSecondary, s.secondaryKept);
            EXPECT_EQ(secondary->getRect().topLeft(), paneRect(11).topLeft());
        } else {
            // Holds both when the spectrum was deleted in this step and when there was none before
            // it.
            EXPECT_TRUE(oldSecondary.isNull());
        }
        EXPECT_EQ(main->getRect(), paneRect(1));
    }
}

TEST_F(VantorViewLayoutTest, HidingAPaneDeletesItsViewsAndShowingMakesThem)
{
    const struct
    {
        const char* name;
        int32_t mask;
        std::vector<int32_t> panes;   // the views that come and go with the bit
    } cases[] = {
        {"wave view", WindowVisibility::WaveView, {8, 14}},
        {"staff", WindowVisibility::StaffOnSpectrogram, {2}},
        {"piano", WindowVisibility::PianoOnSpectrogram, {0}},
        // The ruler's time scale and marker strip go with it although
        // their own bits stay set.
        {"time ruler", WindowVisibility::TimeRuler, {3, 36, 40, 28}},
        {"EGG history", WindowVisibility::EggHistory, {25, 47}},
        {"short-term audio", WindowVisibility::ShortTermAudio, {20, 21, 17}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        visibility() = WindowVisibility::defaultWord;
        // Read from the default word, so one loop serves both directions: panes shown by default
        // are hidden and the others are shown. The staff in pane 2 starts visible and is deleted,
        // while the wave view in pane 8 starts absent and is made.
        const bool initiallyShown = (visibility() & c.mask) != 0;
        ASSERT_TRUE(view->updateLayout(true));
        for (int32_t pane : c.panes)
            EXPECT_EQ(view->getChildView(pane) != nullptr, initiallyShown) << "pane " << pane;

        WindowVisibility::setBits(visibility(), c.mask, !initiallyShown);
        // Taken before the second pass, since afterwards the deleted views could no longer be
        // looked up.
        std::map<int32_t, QPointer<OpenGLChildWindow>> old;
        for (int32_t pane : c.panes)
            old[pane] = view->getChildView(pane);
        ASSERT_TRUE(view->updateLayout(true));
        for (int32_t pane : c.panes) {
            EXPECT_EQ(view->getChildView(pane) != nullptr, !initiallyShown) << "pane " << pane;
            if (initiallyShown) {
                EXPECT_TRUE(old[pane].isNull()) << "pane " << pane << " was not deleted";
            } else if (OpenGLChildWindow* child = view->getChildView(pane)) {
                EXPECT_EQ(child->getRect().topLeft(), paneRect(pane).topLeft()) << "pane " << pane;
            }
        }
    }
    // With the wave view shown it is a wave view with its amplitude scale.
    visibility() = WindowVisibility::defaultWord | WindowVisibility::WaveView | WindowVisibility::WaveViewScale;
    ASSERT_TRUE(view->updateLayout(true));
    EXPECT_TRUE(is<WaveView>(view->getChildView(8)));
    EXPECT_TRUE(is<WaveViewTimeScale>(view->getChildView(35)));
    EXPECT_EQ(view->getChildView(8)->getRect(), paneRect(8));
}

TEST_F(VantorViewLayoutTest, ConverterModeChoosesPianoStripsOrKeyboards)
{
    visibility() = WindowVisibility::defaultWord;
    ASSERT_TRUE(view->updateLayout(true));
    QPointer<OpenGLChildWindow> strip = view->getChildView(0);
    ASSERT_TRUE(is<KeyboardView>(strip));

    scene.engine->getLinLogConverter().setScaleMode(LinLogConverter::Linear, false);
    ASSERT_TRUE(view->updateLayout(true));
    // The strip and the keyboard are different classes sharing pane 0, so a change of scale has to
    // delete one and make the other instead of moving it.
    EXPECT_TRUE(strip.isNull());
    QPointer<OpenGLChildWindow> keys = view->getChildView(0);
    EXPECT_TRUE(is<Keyboard>(keys));
    EXPECT_EQ(keys->getRect(), paneRect(0));

    // Another pass in the same mode keeps the keyboard.
    ASSERT_TRUE(view->updateLayout(true));
    EXPECT_EQ(view->getChildView(0), keys.data());
}

} // namespace

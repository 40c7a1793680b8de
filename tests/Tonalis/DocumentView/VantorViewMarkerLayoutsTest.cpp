// Markers added to a laid-out document view show at once in its marker
// strips, in the layouts the welcome dialog offers. Needs a display and a
// 3.3 core context (skipped without, failed under CI=true).
#include "Analysis/LinLogConverter.h"
#include "Analysis/WaveViewModelInput.h"
#include "DocumentView/PaneLayoutBuilder.h"
#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "GL/GlContext.h"
#include "MarkerStrips/FreqViewMarkerView.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Tonalis/DocumentView/VantorViewTestSupport.h"
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

using VantorViewTest::Scene;

// Pixels of the strip's bitmap that are not its background.
int markerPixels(const FreqViewMarkerView* strip)
{
    if (!strip || strip->getImage().isNull())
        return -1;
    const QImage& image = strip->getImage();
    const QRgb background = ColorTable::getQColor(ColorTable::ScaleBackground).rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) | 0xff000000u) != (background | 0xff000000u);
    return count;
}

TEST(VantorViewMarkerLayoutsTest, AMarkerAddedToALaidOutViewShowsInBothStripsAtOnce)
{
    if (!probeGl33Core(false)) {
        const char* ci = std::getenv("CI");
        if (ci && std::strcmp(ci, "true") == 0)
            FAIL() << "no 3.3 core GL context";
        GTEST_SKIP() << "no 3.3 core GL context";
    }
    // The window parts of the shipped "Larkspire Log Layout" and "Larkspire
    // Lin Layout" profiles, each with the wave view and the time ruler.
    const struct {
        const char* name;
        int32_t visibility;
        bool log;
    } layouts[] = {
        {"log layout", 7734607, true},
        {"lin layout", 1443148, false},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Scene scene;
        // As at the end of the program's start-up: marker changes are told.
        scene.engine->enableInputMonitoring();
        Options::QuillonOptions& options = scene.engine->getOptions();
        options.analyzerDisplayMode = 3;
        options.windowLayout.windowVisibility = layout.visibility | WindowVisibility::WaveView;
        options.windowLayout.spectrogramFrequencyVertical = true;
        options.windowLayout.spectrumFrequencyVertical = layout.log;
        options.getDisplayType().displayPitch = layout.log ? 3 : 0;
        scene.engine->getLinLogConverter().setScaleMode(
            layout.log ? LinLogConverter::Logarithmic : LinLogConverter::Linear, false);

        auto view = std::make_unique<VantorView>(nullptr, nullptr);
        FileSession* session = view->getSession();
        ASSERT_TRUE(scene.openTone(session, 3.0));
        if (!scene.showAsOnlyWindow(session))
            GTEST_SKIP() << "the GL area was not shown and painted";
        const auto strip = [&](int32_t pane) { return qobject_cast<FreqViewMarkerView*>(view->getChildView(pane)); };
        ASSERT_TRUE(VantorViewTest::waitFor(
            [&] { return markerPixels(strip(PaneLayout::PaneSpectrogramMarkers)) == 0 &&
                         markerPixels(strip(PaneLayout::PaneTimeRulerMarkers)) == 0; },
            10000))
            << "both strips drawn, empty";

        // A range marker over the second half second to 1.5 s.
        session->getWaveViewModelInput()->setSelection(FrameRange(22050, 66150), 0, 0);
        session->addMarker(false, -1, QStringLiteral("here"));
        const bool shown = VantorViewTest::waitFor(
            [&] {
                scene.area->update();
                return markerPixels(strip(PaneLayout::PaneSpectrogramMarkers)) > 100 &&
                       markerPixels(strip(PaneLayout::PaneTimeRulerMarkers)) > 100;
            },
            5000);
        const QImage frame = FakeScene::captureWindowFrame(*scene.area, 10000);
        frame.save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/VantorViewMarkerAdded-%1.png").arg(layout.log ? "log" : "lin"));
        EXPECT_TRUE(shown) << "spectrogram strip " << markerPixels(strip(PaneLayout::PaneSpectrogramMarkers))
                           << ", time-ruler strip " << markerPixels(strip(PaneLayout::PaneTimeRulerMarkers));
        view.reset();
        scene.engine->closeFileSession(session);
    }
}

} // namespace

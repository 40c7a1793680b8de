/*
 * Checks the four display mode objects and the texts of the status bar. The modes are shared
 * instances picked by type number 0 to 3; the tests hand them a view model, a window layout or a
 * readout request and look at what the call changed in it. Two helpers prepare that input: one
 * builds a view model with known columns and hop, the other a small spectrum with one extra curve.
 * A readout has an order: readoutAtPointer stores which curve was hit, and refreshReadout later
 * looks up that stored hit.
 */
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/FakeFrequencyAnalyzer.h"
#include "Analysis/FrequencyAnalyzer.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Analysis/FreqViewModelInput.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace AnalyzerDisplayModes;

// Bins 10 Hz wide: all the readout needs of an analyser.
struct TenHertzAnalyzer : FakeFrequencyAnalyzer
{
    // Bin i lies at i * 10 Hz, so the 50 Hz used in the readout tests is bin 5.
    explicit TenHertzAnalyzer(int bins) : FakeFrequencyAnalyzer(bins, 10.0) {}
};

// The index in this array is the type number, which the first test confirms through getType().
// Keep the order when adding a mode.
const AnalyzerDisplayMode* const allModes[] = {
    &DisplayNoAnalyzer::instance(), &DisplaySpectrum::instance(), &DisplaySpectrogram::instance(),
    &DisplaySpectrogramAndSpectrum::instance()};

// Builds a model whose committed view is columns 100 to 100 + width, at 44100 frames per second
// with a 2048 frame window. Pending changes are cleared last, so that what a test finds afterwards
// comes from the call it makes and not from this setup.
FreqViewModelInput makeDisplayModeModel(int32_t type, int32_t width, int32_t hop)
{
    FreqViewModelInput model;
    model.setSecondsPerFrame(1.0 / 44100.0);
    model.setWindow(2048, 1024);
    model.setTotalFrames(10000000);
    model.setDisplayMode(type, 0);
    model.freezeRange();
    model.width = width;
    model.hopSize = hop;
    // This range counts columns, not frames: with a hop of 32, column 100 starts at frame 3200.
    model.requestedColumns = FrameRange(100, 100 + width);
    model.commitRequestedRange();
    model.clearPendingChanges();
    return model;
}

TEST(AnalyzerDisplayModeTest, EveryOtherTypeHasNoAnalyzer)
{
    // Includes the values just outside the valid range on both sides, -1 and 4; they fall back to
    // the mode without an analyzer.
    for (int32_t type : {0, 4, -1, 1000}) EXPECT_EQ(AnalyzerDisplayMode::fromType(type), allModes[0]) << type;
    for (int32_t type = 0; type < 4; ++type) {
        EXPECT_EQ(AnalyzerDisplayMode::fromType(type), allModes[type]);
        EXPECT_EQ(allModes[type]->getType(), type);
    }
    FreqViewModelInput model;
    for (int32_t type = 0; type < 4; ++type) {
        model.spectrumRequest = 0;
        // The null argument means that the answer has to come from the mode alone.
        EXPECT_EQ(allModes[type]->updatesSpectrogram(nullptr), type >= 2);
        // Only the plain spectrum reports a missing request, and only while spectrumRequest is 0.
        // The combined mode, type 3, does not, although it shows a spectrum too.
        EXPECT_EQ(allModes[type]->lacksSpectrumRequest(model), type == 1);
        model.spectrumRequest = 1;
        EXPECT_FALSE(allModes[type]->lacksSpectrumRequest(model));
    }
}

// Which visibility bit a toggle flips depends on the mode and on the two frequency axes. In type 3
// with both axes the same way, the spectrum toggles flip the spectrogram's bits; with crossed axes
// each part has its own. In type 1 it is the other way round: the plain toggles flip the
// spectrum's bits.
TEST(AnalyzerDisplayModeTest, PianoAndStaffBitsFollowTheModeAndOrientation)
{
    constexpr int32_t piano = WindowVisibility::PianoOnSpectrogram;
    constexpr int32_t staff = WindowVisibility::StaffOnSpectrogram;
    constexpr int32_t spectrumPiano = WindowVisibility::PianoOnSpectrum;
    constexpr int32_t spectrumStaff = WindowVisibility::StaffOnSpectrum;
    struct Case
    {
        int32_t type;
        bool spectrumVertical;  // the spectrogram's axis is vertical
        // The bit each of togglePiano, toggleStaff, toggleSpectrumPiano,
        // toggleSpectrumStaff flips (and the matching query reads).
        int32_t bits[4];
    } cases[] = {
        {0, true, {piano, staff, spectrumPiano, spectrumStaff}},
        {1, true, {spectrumPiano, spectrumStaff, spectrumPiano, spectrumStaff}},
        {2, true, {piano, staff, piano, staff}},
        {2, false, {piano, staff, piano, staff}},
        {3, true, {piano, staff, piano, staff}},  // both vertical: shared
        {3, false, {piano, staff, spectrumPiano, spectrumStaff}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.spectrumVertical ? " same" : " crossed"));
        const AnalyzerDisplayMode* mode = AnalyzerDisplayMode::fromType(c.type);
        using Query = bool (AnalyzerDisplayMode::*)(const Options::WindowLayout&) const;
        using Toggle = void (AnalyzerDisplayMode::*)(Options::WindowLayout&) const;
        const Query queries[] = {&AnalyzerDisplayMode::isPianoShown, &AnalyzerDisplayMode::isStaffShown,
                                 &AnalyzerDisplayMode::isSpectrumPianoShown,
                                 &AnalyzerDisplayMode::isSpectrumStaffShown};
        const Toggle toggles[] = {&AnalyzerDisplayMode::togglePiano, &AnalyzerDisplayMode::toggleStaff,
                                  &AnalyzerDisplayMode::toggleSpectrumPiano,
                                  &AnalyzerDisplayMode::toggleSpectrumStaff};
        for (int i = 0; i < 4; ++i) {
            Options::WindowLayout layout;
            // The spectrogram axis stays vertical in all cases, so the case's flag alone decides
            // whether the two axes run the same way or cross.
            layout.spectrogramFrequencyVertical = true;
            layout.spectrumFrequencyVertical = c.spectrumVertical;
            // The four tested bits start cleared among other bits that are set. Comparing the
            // whole value afterwards then also catches a toggle that disturbs a bit it does not
            // own.
            layout.windowVisibility = 0x12345678 & ~(piano | staff | spectrumPiano | spectrumStaff);
            const int32_t before = layout.windowVisibility;
            // Must be false although unrelated bits are set, so a query may not simply test for a
            // nonzero value.
            EXPECT_FALSE((mode->*queries[i])(layout)) << i;
            (mode->*toggles[i])(layout);
            // Exactly one bit may change, and the second toggle has to restore the starting value.
            EXPECT_EQ(layout.windowVisibility, before | c.bits[i]) << i;
            EXPECT_TRUE((mode->*queries[i])(layout)) << i;
            (mode->*toggles[i])(layout);
            EXPECT_EQ(layout.windowVisibility, before) << i;
        }
    }
}

// The hop is the wanted span divided by the width, rounded to nearest and at least 1; the span is
// then hop times width. For 100000 frames on 600 columns, 166.67 becomes 167 and the span 100200.
// For 299 frames, 0.498 would round to 0 and is raised to 1, giving 600.
TEST(AnalyzerDisplayModeTest, HopAndSpanForAFrameSpan)
{
    struct Case
    {
        // The first three are the input, span and hop the expected results.
        int32_t type, width, frameSpan;
        int32_t span, hop;
    } cases[] = {
        {2, 600, 100000, 100200, 167},
        {2, 600, 299, 600, 1},    // less than half the width
        {3, 600, 900, 1200, 2},   // 1.5 rounds up
        {0, 100, 1000, 1000, 10},
        {1, 600, 100000, 2048, 512},  // the spectrum keeps its hop, spans a window
    };
    for (const Case& c : cases) {
        // The model starts with a hop of 512, which only the spectrum row expects back. In the
        // other rows the result has to be computed from the span.
        FreqViewModelInput model = makeDisplayModeModel(c.type, c.width, 512);
        int32_t span = 0;
        int32_t hop = 0;
        EXPECT_EQ(AnalyzerDisplayMode::fromType(c.type)->chooseHopForSpan(model, c.frameSpan, span, hop), c.span);
        EXPECT_EQ(span, c.span) << c.type << " " << c.frameSpan;
        EXPECT_EQ(hop, c.hop) << c.type << " " << c.frameSpan;
    }
}

// The spectrum takes the window length, 2048, as its hop and asks for the single column holding
// the start of the visible time: 10000 / 2048 is 4.88, so column 4, which covers frames 8192 to
// 10239.
TEST(AnalyzerDisplayModeTest, TheSpectrumRefitsToOneWindowColumn)
{
    FreqViewModelInput model = makeDisplayModeModel(1, 1, 512);
    model.setVisibleTimeFromFrames(FrameRange(10000, 30000));
    DisplaySpectrum::instance().refitToVisibleTime(model);
    EXPECT_EQ(model.hopSize, 2048);
    EXPECT_EQ(model.requestedColumns, FrameRange(4, 5));

    // Whatever width was set before, resetting brings the spectrum back to one column.
    model.width = 7;
    DisplaySpectrum::instance().resetColumns(model);
    EXPECT_EQ(model.width, 1);
    EXPECT_EQ(model.columnCount, 1);
}

// The cursor column is the frame divided by the hop, rounded up. Frame 22368 is exactly column
// 699, the last one in view; 22369 gives 700, just outside. Frame 30001 gives 938, so a scrolling
// view of 600 columns becomes 338 to 938, while paging picks 600 to 1200.
TEST(AnalyzerDisplayModeTest, CursorFollowMovesOnlyWhenTheCursorLeavesTheView)
{
    // 600 columns of 32 frames from column 100: frames 3200..22400.
    struct Case
    {
        const char* what;
        int32_t type;
        bool pageWise;
        int32_t frame;
        FrameRange request;
        // Separates a view left alone from one requested again with the same columns: the rows for
        // frames 22368 and 22369 both expect 100 to 700, but 0 and 2 here.
        int32_t centredState;
    } cases[] = {
        {"inside: nothing", 2, false, 10000, {100, 700}, 0},
        {"the last column: nothing", 2, false, 22368, {100, 700}, 0},
        // The cursor counts from the start of its next column.
        {"inside the last column: the view ends there", 2, false, 22369, {100, 700}, 2},
        {"past the end: the view ends at the cursor column", 2, false, 30001, {338, 938}, 2},
        {"page-wise: the page of the cursor", 2, true, 30001, {600, 1200}, 2},
        {"the spectrum asks for the page before", 1, false, 30001, {0, 600}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreqViewModelInput model = makeDisplayModeModel(c.type, 600, 32);
        model.scrollContinuously = !c.pageWise;
        model.displayMode->followCursor(model, c.frame);
        EXPECT_EQ(model.requestedColumns, c.request);
        EXPECT_EQ(model.centredState, c.centredState);
    }
}

// For the same frame 30001, followCursor asks for the page before, 0 to 600; following playback
// asks for the page that holds the position, 600 to 1200.
TEST(AnalyzerDisplayModeTest, TheSpectrumFollowsThePlayPositionByPages)
{
    FreqViewModelInput model = makeDisplayModeModel(1, 600, 32);
    DisplaySpectrum::instance().followPlaybackPosition(model, 30001);
    EXPECT_EQ(model.requestedColumns, FrameRange(600, 1200));
    EXPECT_EQ(model.updateLevel, 2);
}

// ---------------------------------------------------------------- readout

struct ReadoutFixture
{
    // The main spectrum is flat at -50 with one peak of -40 in bin 5, and the extra curve is flat
    // at -10. The view and the request keep pointers into this object's own members, so do not
    // copy a fixture: the copy's pointers would still lead to the original. The same pointers let
    // a test change main or curve and have the next lookup see it.
    ReadoutFixture() : analyzer(16), binPixel(16), main(16, -50.0f), curve(16, -10.0f)
    {
        // Four pixels per bin puts bin 5 at pixel 20, matching the request's x and its 50 Hz.
        for (int i = 0; i < 16; ++i) binPixel[static_cast<size_t>(i)] = i * 4;
        main[5] = -40.0f;
        view.spectrum = main.data();
        // Minimum and maximum are set by hand to match main; a test that changes the values has to
        // adjust them itself if they matter.
        view.minimum = -50.0f;
        view.maximum = -40.0f;
        view.analyzer = &analyzer;
        view.binPixel = &binPixel;
        request.view = &view;
        SpectrumReadoutCurve extra;
        extra.kind = 1;
        extra.identity = 77;
        extra.analyzer = &analyzer;
        extra.values = curve.data();
        request.curves.push_back(extra);
        request.frequency = 50.0;
        request.x = 20;
    }

    TenHertzAnalyzer analyzer;
    std::vector<int> binPixel;
    std::vector<float> main;
    std::vector<float> curve;
    SpectrumReadoutView view;
    SpectrumReadoutRequest request;
};

// The pointer's distance to each candidate at bin 5 decides. At y = -12 the curve at -10 is 2 away
// and the main spectrum at -40 is 28 away; at y = -38 the distances are swapped.
TEST(AnalyzerDisplayModeTest, SpectrumReadoutTakesTheCurveNearestThePointer)
{
    struct Case
    {
        const char* what;
        int32_t y;          // pointer level pixel (= dB here)
        bool curveHidden;
        // A curve of kind 0 counts only if matchIdentity equals its identity, 77 in the fixture;
        // kind 1 counts even with matchIdentity 0.
        int32_t curveKind;
        int32_t matchIdentity;
        int32_t kind;
        double level;
    } cases[] = {
        {"near the curve", -12, false, 1, 0, SpectrumReadoutRequest::AdditionalCurve, -10.0},
        {"near the main spectrum", -38, false, 1, 0, SpectrumReadoutRequest::MainSpectrum, -40.0},
        {"a hidden curve is passed over", -12, true, 1, 0, SpectrumReadoutRequest::MainSpectrum, -40.0},
        {"kind 0 without the identity is passed over", -12, false, 0, 5, SpectrumReadoutRequest::MainSpectrum, -40.0},
        {"kind 0 with the identity counts", -12, false, 0, 77, SpectrumReadoutRequest::AdditionalCurve, -10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadoutFixture f;
        f.request.y = c.y;
        f.request.curves[0].hidden = c.curveHidden;
        f.request.curves[0].kind = c.curveKind;
        f.request.matchIdentity = c.matchIdentity;
        DisplaySpectrum::instance().readoutAtPointer(f.request);
        EXPECT_EQ(f.request.hitKind, c.kind);
        EXPECT_DOUBLE_EQ(f.request.level, c.level);
        EXPECT_DOUBLE_EQ(f.request.frequency, 50.0);
        EXPECT_EQ(f.request.x, 20);
        EXPECT_TRUE(f.request.valid[SpectrumReadoutRequest::FrequencyValid]);
        EXPECT_TRUE(f.request.valid[SpectrumReadoutRequest::MainLookedUp]);
        EXPECT_TRUE(f.request.valid[SpectrumReadoutRequest::LevelValid]);
        // A hit on the curve also moves y from the pointer's -12 onto the curve's own level, -10.
        if (c.kind == SpectrumReadoutRequest::AdditionalCurve) {
            EXPECT_EQ(f.request.hitIdentity, 77);
            EXPECT_EQ(f.request.y, -10);
        }
    }
}

TEST(AnalyzerDisplayModeTest, AFlatSpectrumHasNoLevelAndNoneAnalyzerHasNoReadout)
{
    ReadoutFixture flat;
    // With maximum equal to minimum the spectrum counts as flat, and neither a level nor a hit is
    // reported, even though the curve is there.
    flat.view.maximum = flat.view.minimum;
    DisplaySpectrum::instance().readoutAtPointer(flat.request);
    EXPECT_FALSE(flat.request.valid[SpectrumReadoutRequest::LevelValid]);
    EXPECT_EQ(flat.request.hitKind, SpectrumReadoutRequest::NoHit);

    ReadoutFixture spectrogram;
    // The spectrogram reads the level of bin 5 straight from the main spectrum and leaves
    // MainLookedUp unset.
    DisplaySpectrogram::instance().readoutAtPointer(spectrogram.request);
    EXPECT_DOUBLE_EQ(spectrogram.request.level, -40.0);
    EXPECT_TRUE(spectrogram.request.valid[SpectrumReadoutRequest::LevelValid]);
    EXPECT_FALSE(spectrogram.request.valid[SpectrumReadoutRequest::MainLookedUp]);

    ReadoutFixture none;
    // Set first, so that the check below proves the call clears the flags rather than leaving them
    // untouched.
    for (bool& flag : none.request.valid) flag = true;
    DisplayNoAnalyzer::instance().readoutAtPointer(none.request);
    for (bool flag : none.request.valid) EXPECT_FALSE(flag);
    EXPECT_FALSE(DisplayNoAnalyzer::instance().refreshReadout(none.request));
}

// Refreshing reads the current value of the stored hit, so the level and y follow a curve that
// changes while the pointer rests.
TEST(AnalyzerDisplayModeTest, RefreshingLooksTheRememberedHitUpAgain)
{
    ReadoutFixture f;
    f.request.y = -12;
    DisplaySpectrum::instance().readoutAtPointer(f.request);
    ASSERT_EQ(f.request.hitKind, SpectrumReadoutRequest::AdditionalCurve);
    f.curve[5] = -20.0f;  // the curve changed under the pointer
    EXPECT_TRUE(DisplaySpectrum::instance().refreshReadout(f.request));
    EXPECT_DOUBLE_EQ(f.request.level, -20.0);
    EXPECT_EQ(f.request.y, -20);
    // Once the remembered curve is hidden the refresh fails; it does not fall back to the main
    // spectrum.
    f.request.curves[0].hidden = true;
    EXPECT_FALSE(DisplaySpectrum::instance().refreshReadout(f.request));

    // Writing the hit by hand tests the main spectrum's path without another pointer readout.
    f.request.hitKind = SpectrumReadoutRequest::MainSpectrum;
    EXPECT_TRUE(DisplaySpectrum::instance().refreshReadout(f.request));
    EXPECT_DOUBLE_EQ(f.request.level, -40.0);
    f.view.spectrum = nullptr;
    EXPECT_FALSE(DisplaySpectrum::instance().refreshReadout(f.request));
    f.request.hitKind = SpectrumReadoutRequest::NoHit;
    EXPECT_FALSE(DisplaySpectrum::instance().refreshReadout(f.request));
    EXPECT_FALSE(DisplaySpectrogram::instance().refreshReadout(f.request));
}

// The arguments are the pointer's pixel and the frequency to return if nothing is found. Pixel 16
// is bin 4, next to the peak in bin 5. Pixel 24 is bin 6, equally far from bins 5 and 7, so -30 dB
// wins over -40 dB and gives 70 Hz.
TEST(AnalyzerDisplayModeTest, SnappingFindsTheNearestPeak)
{
    ReadoutFixture f;
    f.main[7] = -30.0f;  // peaks at 50 and 70 Hz
    EXPECT_DOUBLE_EQ(DisplaySpectrum::instance().snapFrequency(f.view, 16, 40.0), 50.0);
    // Between the two, without an axis, the louder peak wins.
    EXPECT_DOUBLE_EQ(DisplaySpectrum::instance().snapFrequency(f.view, 24, 60.0), 70.0);
    EXPECT_DOUBLE_EQ(DisplaySpectrogramAndSpectrum::instance().snapFrequency(f.view, 24, 60.0), 70.0);
    // The mode without an analyzer does not snap even with a peak in reach, and a null spectrum
    // likewise gives the frequency back unchanged.
    EXPECT_DOUBLE_EQ(DisplayNoAnalyzer::instance().snapFrequency(f.view, 16, 40.0), 40.0);
    f.view.spectrum = nullptr;
    EXPECT_DOUBLE_EQ(DisplaySpectrum::instance().snapFrequency(f.view, 16, 40.0), 40.0);
}

// ---------------------------------------------------------------- status bar

TEST(StatusbarInfoTest, NumberTextsAndClearing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double hz;
        int32_t decimals;
        const char* text;
    } cases[] = {
        {440.0, 1, "440.0 Hz"}, {123.456, 2, "123.46 Hz"}, {440.0, 0, "440 Hz"},
        {nan, 1, ""},           {inf, 1, ""},              {-inf, 2, ""},
    };
    for (const Case& c : cases) {
        StatusbarInfo info;
        // The old text shows that a value that is not finite empties the field instead of leaving
        // the last reading in place.
        info.frequencyText = QStringLiteral("old");
        info.setFrequencyText(c.hz, c.decimals);
        EXPECT_EQ(info.frequencyText, QString::fromLatin1(c.text)) << c.hz;
    }
    StatusbarInfo info;
    // -1 marks time and frequency as unset, and clearing returns them to it.
    EXPECT_EQ(info.time, -1.0);
    EXPECT_EQ(info.frequency, -1.0);
    info.setIntensityText(-12.34);
    EXPECT_EQ(info.intensityText, QStringLiteral("-12.3 dB"));
    info.setIntensityText(nan);
    EXPECT_TRUE(info.intensityText.isEmpty());

    // The texts are the same in a comma locale.
    ThreadLocaleScope comma("de_DE.UTF-8");
    // Where the system lacks this locale the check is skipped without failing. A formatter that
    // used the locale would write 440,0 Hz here.
    if (comma.isValid()) {
        info.setFrequencyText(440.0, 1);
        EXPECT_EQ(info.frequencyText, QStringLiteral("440.0 Hz"));
    }

    info.time = 2.0;
    info.frequency = 100.0;
    info.timeText = QStringLiteral("t");
    info.noteText = QStringLiteral("A4");
    info.intensityText = QStringLiteral("i");
    info.extraText = QStringLiteral("x");
    // With false, the time and its text stay while the frequency, note and intensity go; true
    // resets the time as well. The extra text survives both calls.
    info.clear(false);
    EXPECT_EQ(info.time, 2.0);
    EXPECT_EQ(info.timeText, QStringLiteral("t"));
    EXPECT_EQ(info.frequency, -1.0);
    EXPECT_TRUE(info.noteText.isEmpty());
    EXPECT_TRUE(info.frequencyText.isEmpty());
    EXPECT_TRUE(info.intensityText.isEmpty());
    info.clear(true);
    EXPECT_EQ(info.time, -1.0);
    EXPECT_TRUE(info.timeText.isEmpty());
    EXPECT_EQ(info.extraText, QStringLiteral("x"));
}

} // namespace

TEST(AnalyzerDisplayModeTest, OptionsModeObjectFollowsTheMode)
{
    Options::QuillonOptions options(false);
    // A stored mode outside the known ones, here 5, gives the object for type 0.
    const std::pair<uint32_t, int32_t> cases[] = {{1, 1}, {2, 2}, {3, 3}, {5, 0}};
    for (const auto& c : cases) {
        // One options object serves all cases, so the lookup has to follow the field as it
        // changes.
        options.analyzerDisplayMode = c.first;
        EXPECT_EQ(getAnalyzerDisplayMode(options), AnalyzerDisplayMode::fromType(c.second));
        EXPECT_EQ(getAnalyzerDisplayMode(options)->getType(), c.second);
    }
}

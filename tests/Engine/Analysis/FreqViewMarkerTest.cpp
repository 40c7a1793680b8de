#include "Analysis/FreqViewMarker.h"
#include "Analysis/WaveViewModelInput.h"
#include "Analysis/FreqViewModelInput.h"
#include <gtest/gtest.h>
#include <climits>

using TimeRulerMarkers::FreqViewMarker;

namespace {

constexpr double markerSecondsPerFrame = 1.0 / 44100.0;

// A spectrogram model of width pixels over a long sound, showing columns
// {0, width} at the given hop, with nothing pending.
FreqViewModelInput makeMarkerModel(int32_t width, int32_t hop)
{
    FreqViewModelInput model;
    model.setSecondsPerFrame(markerSecondsPerFrame);
    model.setWindow(2048, 1024);
    model.setTotalFrames(10000000);
    model.setDisplayMode(2, 0);
    model.setWidth(width);
    model.setHopSize(hop);
    model.requestColumnRange(FrameRange(0, width));
    model.commitRequestedRange();
    model.clearPendingChanges();
    return model;
}

} // namespace

TEST(FreqViewMarkerTest, SetRangeZoomsToTheOrderedRangeOrMovesWithTheSameHop)
{
    struct Case
    {
        FrameRange range;
        bool zoom;
    };
    const Case cases[] = {
        {{1000, 2000}, true},
        {{2000, 1000}, true},      // dragged leftwards: the ends come reversed
        {{1015, 2015}, true},      // the start snaps to a column of the new hop
        {{50000, 45000}, true},
        {{5120, 10240}, false},
        {{7000, 12345}, false},
    };
    for (const Case& c : cases) {
        FreqViewModelInput model = makeMarkerModel(100, 512);
        FreqViewModelInput expected = makeMarkerModel(100, 512);
        FreqViewMarker marker(&model);

        const int result = marker.setRange(c.range, c.zoom);
        if (c.zoom) {
            FrameRange ordered = c.range;
            ordered.normalize();
            EXPECT_EQ(result, expected.zoomToFrameRange(ordered)) << c.range.start;
            EXPECT_LE(model.requestedColumns.start, model.requestedColumns.end) << c.range.start;
        } else {
            expected.setFrameRange(c.range);
            EXPECT_EQ(result, c.range.start);
            EXPECT_EQ(model.hopSize, 512) << "moving keeps the hop";
        }
        EXPECT_EQ(model.hopSize, expected.hopSize) << c.range.start;
        EXPECT_EQ(model.requestedColumns, expected.requestedColumns) << c.range.start;
        EXPECT_DOUBLE_EQ(model.visibleTimeStart, expected.visibleTimeStart) << c.range.start;
        EXPECT_DOUBLE_EQ(model.visibleTimeEnd, expected.visibleTimeEnd) << c.range.start;
        // Something is pending for the views (a new hop asks for more than
        // a move).
        EXPECT_EQ(model.updateLevel, expected.updateLevel) << c.range.start;
        EXPECT_LE(model.updateLevel, 2) << c.range.start;
    }

    // A concrete check that the reversed drag really zooms: 1000 frames on
    // 100 pixels is a hop of 10.
    FreqViewModelInput model = makeMarkerModel(100, 512);
    FreqViewMarker marker(&model);
    EXPECT_EQ(marker.setRange(FrameRange(2000, 1000), true), 1000);
    EXPECT_EQ(model.hopSize, 10);
    EXPECT_EQ(model.requestedColumns, FrameRange(100, 200));
}

TEST(FreqViewMarkerTest, RangesAreTheModelsColumnsInFrames)
{
    FreqViewModelInput model = makeMarkerModel(100, 512);
    FreqViewMarker marker(&model);
    model.visibleColumns = FrameRange(3, 103);
    model.requestedColumns = FrameRange(10, 110);
    EXPECT_EQ(marker.getRange(), FrameRange(3 * 512, 103 * 512));
    EXPECT_EQ(marker.getSecondaryRange(), FrameRange(10 * 512, 110 * 512));

    model.setHopSize(7);
    EXPECT_EQ(marker.getRange(), FrameRange(21, 721));

    // Columns far out times a big hop stay on the frame axis instead of
    // wrapping to negative frames.
    model.setHopSize(65536);
    model.visibleColumns = FrameRange(30000, 40000);
    EXPECT_EQ(marker.getRange(), FrameRange(30000 * 65536, INT_MAX));
}

TEST(FreqViewMarkerTest, RequestUpdateLowersThePendingLevelToTwoButNeverRaisesIt)
{
    FreqViewModelInput model = makeMarkerModel(100, 512);
    FreqViewMarker marker(&model);
    ASSERT_EQ(model.updateLevel, 7);
    marker.requestUpdate();
    EXPECT_EQ(model.updateLevel, 2);
    model.invalidate(0);
    marker.requestUpdate();
    EXPECT_EQ(model.updateLevel, 0);
}

TEST(FreqViewMarkerTest, CenterOnZoomsAroundTheFrameOnWholeColumns)
{
    struct Case
    {
        int32_t frame, halfSpan;
    };
    const Case cases[] = {{50000, 2500}, {123457, 1000}, {99999, 33333}, {7, 600}};
    for (const Case& c : cases) {
        FreqViewModelInput model = makeMarkerModel(100, 512);
        FreqViewModelInput expected = makeMarkerModel(100, 512);
        FreqViewMarker marker(&model);
        marker.centerOn(c.frame, c.halfSpan);
        expected.zoomAroundFrame(c.frame, c.halfSpan);
        EXPECT_EQ(model.requestedColumns, expected.requestedColumns) << c.frame;
        EXPECT_EQ(model.hopSize, expected.hopSize) << c.frame;

        model.commitRequestedRange();
        const FrameRange shown = marker.getRange();
        EXPECT_EQ(shown.start % model.hopSize, 0) << c.frame;
        EXPECT_LE(shown.start, c.frame) << c.frame;
        EXPECT_GE(shown.end, c.frame) << c.frame;
    }
}

TEST(FreqViewMarkerTest, EveryWaveInputOwnsAMarkerOfTheFrequencyViewsStartingAtTenThousandFrames)
{
    FreqViewModelInput freq;
    WaveViewModelInput wave(&freq, nullptr);
    FreqViewMarker* marker = wave.getFreqViewMarker();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->getModel(), &freq);
    // {0, 10000} at the model's starting hop of 512.
    EXPECT_EQ(freq.requestedColumns, FrameRange(0, 10000 / 512));
    EXPECT_EQ(marker->getSecondaryRange(), FrameRange(0, (10000 / 512) * 512));

    // The linked input has a marker of its own on the same model.
    WaveViewModelInput linked(&freq, &wave);
    ASSERT_NE(linked.getFreqViewMarker(), nullptr);
    EXPECT_NE(linked.getFreqViewMarker(), marker);
    EXPECT_EQ(linked.getFreqViewMarker()->getModel(), &freq);
}

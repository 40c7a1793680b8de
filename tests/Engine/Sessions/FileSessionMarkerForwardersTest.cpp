// What a window's session handle forwards for the document view's marker,
// filter, slider and MIDI commands: each edit reaches the shared file with
// the selection and cursor of the window that asked, as one undoable step.
#include "Analysis/WaveViewModelInput.h"
#include "Tones/SliderTestSupport.h"
#include "Audio/Command.h"
#include "Audio/DataSources.h"
#include "Audio/FileManagerTestSupport.h"
#include "Markers/FileMarker.h"
#include "Sessions/FileSession.h"
#include "Sessions/TwoWindowSessionTest.h"
#include "Support/AudioTestSupport.h"
#include "TestSupport.h"
#include "Tones/SliderData.h"
#include "Util/Exceptions.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Frame numbers in the tests are multiples of this rate, so 3 * forwardedMarkerRate reads as
// second three of the file.
constexpr int forwardedMarkerRate = TwoWindowSessionTest::rate;

class FileSessionMarkerForwardersTest : public TwoWindowSessionTest
{
public:
    // Both windows start with an empty selection, so an edit falls back to the cursor or to the
    // whole file until a test selects something.
    void SetUp() override
    {
        openWindows(QStringLiteral("ten.wav"), AudioTestSupport::makeSignal(10 * forwardedMarkerRate, 1, 5));
        select(*first, 0, 0);
        select(*second, 0, 0);
    }
};

// The second window asks while the first one keeps its empty selection, so a marker built from the
// wrong window's state would get the wrong range. Results are read through the first window, which
// shows that both share one marker set.
TEST_F(FileSessionMarkerForwardersTest, AddMarkerTakesTheAskingWindowsSelectionOrCursorAndKind)
{
    struct Case
    {
        const char* name;
        FrameRange selection;  // of the second window
        int32_t cursor;        // of the second window
        // -1 and -6 end up with an automatic colour, while -3 and -4 are stored as the colour
        // itself, cast to unsigned.
        int32_t kind;
        FrameRange expected;
        uint32_t color;        // 0: an automatic colour (an ordinary marker)
    };
    // In the last case the cursor stands at second 3, and five seconds to either side would be -2
    // to 8. The start is cut off at the beginning of the file, which leaves 0 to 8, and the
    // selection from 1 to 2 plays no part.
    const Case cases[] = {
        {"ordinary over the selection", {forwardedMarkerRate, 3 * forwardedMarkerRate}, 0, -1, {forwardedMarkerRate, 3 * forwardedMarkerRate}, 0},
        {"ordinary at the cursor without a selection", {0, 0}, 4 * forwardedMarkerRate, -1, {4 * forwardedMarkerRate, 4 * forwardedMarkerRate}, 0},
        {"thumb up", {2 * forwardedMarkerRate, 5 * forwardedMarkerRate}, 0, -3, {2 * forwardedMarkerRate, 5 * forwardedMarkerRate}, static_cast<uint32_t>(-3)},
        {"thumb down", {2 * forwardedMarkerRate, 6 * forwardedMarkerRate}, 0, -4, {2 * forwardedMarkerRate, 6 * forwardedMarkerRate}, static_cast<uint32_t>(-4)},
        {"ten seconds around the cursor, kept ordinary", {forwardedMarkerRate, 2 * forwardedMarkerRate}, 3 * forwardedMarkerRate, -6, {0, 8 * forwardedMarkerRate},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileMarkerData& markers = first->getFileMarkerData();
        // Markers pile up from case to case, so sizes and steps are compared with the values just
        // before each addition.
        const size_t before = markers.size();
        const int stepsBefore = commands();
        select(*second, c.selection.start, c.selection.end);
        second->getWaveViewModelInput()->setCursorFrame(c.cursor);

        const int64_t id = second->addMarker(false, c.kind, QString());
        const FileMarker* added = markers.findMarkerById(id);
        // Must stop the test on failure, since the pointer is dereferenced right below.
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->range, c.expected);
        if (c.color != 0)
            EXPECT_EQ(added->color, c.color);
        else  // an automatic colour, not the request code
            EXPECT_NE(added->color, static_cast<uint32_t>(c.kind));
        EXPECT_EQ(markers.size(), before + 1);
        EXPECT_EQ(commands(), stepsBefore + 1);

        // The same range again is the marker already there, and no step.
        EXPECT_EQ(second->addMarker(true, c.kind, QString()), id);
        EXPECT_EQ(commands(), stepsBefore + 1);
    }
    // Every marker is one step of the shared history.
    const size_t withAll = first->getFileMarkerData().size();
    // The second window added the markers, yet the first one can undo them. Six markers, the
    // whole-file one and five from the table, become five.
    ASSERT_TRUE(first->undo());
    EXPECT_EQ(first->getFileMarkerData().size(), withAll - 1);
}

// Which markers are selected is part of the shared set: the selection is made on the data from the
// first window and the second window acts on it.
TEST_F(FileSessionMarkerForwardersTest, MergeAndDeleteActOnTheSelectedMarkersAsUndoableSteps)
{
    FileMarkerData& markers = first->getFileMarkerData();
    select(*first, forwardedMarkerRate, 2 * forwardedMarkerRate);
    const int64_t a = first->addMarker(false, -1, QString());
    select(*first, 4 * forwardedMarkerRate, 5 * forwardedMarkerRate);
    const int64_t b = first->addMarker(false, -1, QString());
    // The third marker is the one for the whole file, which was there before the two additions.
    ASSERT_EQ(markers.size(), 3u);

    // One selected marker: nothing to merge.
    markers.setMarkerSelected(a, true);
    // Taken after the two additions, which are steps of their own, so the checks below count only
    // merging and deleting.
    const int steps = commands();
    second->mergeSelectedMarkers();
    EXPECT_EQ(commands(), steps);
    EXPECT_EQ(markers.size(), 3u);

    markers.setMarkerSelected(b, true);
    second->mergeSelectedMarkers();
    ASSERT_EQ(markers.size(), 2u);
    // Seconds 1 to 2 and 4 to 5 merge into 1 to 5, gap included. Index 0 still holds the
    // whole-file marker.
    EXPECT_EQ(markers.markers[1].range, FrameRange(forwardedMarkerRate, 5 * forwardedMarkerRate));
    EXPECT_EQ(commands(), steps + 1);

    // Nothing is selected anew here: the merged marker comes out of the merge already selected,
    // and deleting relies on that.
    second->deleteSelectedMarkers();
    EXPECT_EQ(markers.size(), 1u);
    EXPECT_TRUE(markers.markers.front().isWholeFileMarker());
    // Nothing selected any more: no further step.
    second->deleteSelectedMarkers();
    EXPECT_EQ(commands(), steps + 2);

    // The first undo brings back the merged marker, the second splits it into the two originals,
    // which must return under their old ids.
    ASSERT_TRUE(first->undo());
    ASSERT_TRUE(first->undo());
    EXPECT_EQ(markers.size(), 3u);
    EXPECT_NE(markers.findMarkerById(a), nullptr);
    EXPECT_NE(markers.findMarkerById(b), nullptr);
}

TEST_F(FileSessionMarkerForwardersTest, TheFrequencyFilterChangesOnlyTheAskingWindowsSelectionUntilUndone)
{
    const std::vector<float> original = samples();
    // A stop band over the middle of the axis takes energy out of the noise.
    first->addFilterBand(1000.0);
    first->getSliderData().frequencyFilter.setInclusive(false);
    // Without a band there would be nothing to take out, and the counts below would prove nothing.
    ASSERT_FALSE(first->getSliderData().frequencyFilter.bands.empty());
    select(*second, 2 * forwardedMarkerRate, 4 * forwardedMarkerRate);
    // A different range in the first window: if the filter used this one, the changes would be
    // counted as outside.
    select(*first, 6 * forwardedMarkerRate, 8 * forwardedMarkerRate);

    second->applyFrequencyFilter();
    // One step only, so adding the band and switching the filter to exclusive are settings that
    // leave no trace in the history.
    ASSERT_EQ(commands(), 1);
    const std::vector<float> filtered = samples();
    ASSERT_EQ(filtered.size(), original.size());
    int changedInside = 0;
    int changedOutside = 0;
    for (size_t i = 0; i < filtered.size(); ++i) {
        // Half-open like a frame range: the sample at exactly second 4 already counts as outside.
        const bool inside = i >= size_t(2 * forwardedMarkerRate) && i < size_t(4 * forwardedMarkerRate);
        if (filtered[i] != original[i])
            ++(inside ? changedInside : changedOutside);
    }
    // Half of the two selected seconds must differ, which leaves room for samples that happen to
    // keep their value.
    EXPECT_GT(changedInside, forwardedMarkerRate);
    EXPECT_EQ(changedOutside, 0);

    ASSERT_TRUE(first->undo());
    EXPECT_EQ(samples(), original);

    // Without a selection the whole file is filtered.
    select(*second, 0, 0);
    second->applyFrequencyFilter();
    const std::vector<float> whole = samples();
    // Seconds 0.5 and 9 lie outside both ranges selected earlier, so a change there shows that no
    // old selection was used.
    EXPECT_NE(whole[size_t(forwardedMarkerRate / 2)], original[size_t(forwardedMarkerRate / 2)]);
    EXPECT_NE(whole[size_t(9 * forwardedMarkerRate)], original[size_t(9 * forwardedMarkerRate)]);
}

TEST_F(FileSessionMarkerForwardersTest, SliderEditsReachTheSharedSetAsOneStepEach)
{
    SliderData& sliders = first->getSliderData();
    sliders.temporal = true;
    addTemporalSlider(sliders, 0.0, 1.0, 400.0f);
    addTemporalSlider(sliders, 1.0, 2.0, 200.0f);
    addTemporalSlider(sliders, 2.0, 3.0, 300.0f);
    selectSliders(sliders, {0, 2});
    sliders.selectionRange.first = 0.0;
    sliders.selectionRange.second = 6.0;

    // The pitches are 400, 200 and 300 with the first and last selected. Only those two trade
    // places, giving 300, 200, 400.
    second->sortSlidersByPitch();
    EXPECT_FLOAT_EQ(sliders.sliders[0].fundamental, 300.0f);
    EXPECT_FLOAT_EQ(sliders.sliders[2].fundamental, 400.0f);
    // The range of 6 seconds is shared by two selected sliders, 3 seconds each: the first ends at
    // 3 and the other begins there.
    second->spaceSlidersEvenly();
    EXPECT_FLOAT_EQ(sliders.sliders[0].end, 3.0f);
    EXPECT_FLOAT_EQ(sliders.sliders[2].begin, 3.0f);
    second->deleteSelectedSliders();
    ASSERT_EQ(sliders.sliders.size(), 1u);
    EXPECT_FLOAT_EQ(sliders.sliders[0].fundamental, 200.0f);
    EXPECT_EQ(commands(), 3);

    // With nothing selected none of them records a step.
    second->deleteSelectedSliders();
    second->spaceSlidersEvenly();
    second->sortSlidersByPitch();
    EXPECT_EQ(commands(), 3);

    ASSERT_TRUE(first->undo());
    // Undoing the deletion alone brings back both removed sliders together.
    EXPECT_EQ(sliders.sliders.size(), 3u);
}

TEST_F(FileSessionMarkerForwardersTest, MidiExportWritesAFileOrThrowsWithThePath)
{
    SliderData& sliders = first->getSliderData();
    sliders.temporal = true;
    addTemporalSlider(sliders, 0.5, 1.5, 440.0f);

    const QString good = dir.filePath(QStringLiteral("tones.mid"));
    second->exportToneMidiFile(good);
    QFile written(good);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // A standard MIDI file begins with this chunk name.
    EXPECT_EQ(written.read(4), QByteArray("MThd"));

    // A regular file where a folder should be: no root rights get past it.
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString bad = dir.filePath(QStringLiteral("plain/tones.mid"));
    // Caught by hand because the message has to be examined: it must name the path that could not
    // be written.
    try {
        second->exportToneMidiFile(bad);
        ADD_FAILURE() << "no exception";
    } catch (const NMException& error) {
        EXPECT_TRUE(error.getMessage().contains(bad)) << error.getMessage().toStdString();
    }
    EXPECT_EQ(commands(), 0) << "an export is no edit";
}

} // namespace

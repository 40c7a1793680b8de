// The frequency-view renderer's mappings, cursors and readouts, on views of
// a real session laid out by the fake document view. Nothing here draws:
// only the readout test has a GL window (never shown), whose overlay list
// receives the texts.
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/LinLogConverter.h"
#include "Analysis/WaveViewModelInput.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FrequencyView.h"
#include "GL/LineSink.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

using FrequencyScene::Scene;

// Each test opens its own scene with files in its own temporary folder, so the options, cursors
// and sizes that one test changes in its session do not reach the next. The scene is a local of
// the test body and is therefore destroyed before the fixture and its folder.
class FrequencyViewRendererTest : public ::testing::Test
{
protected:
    // Without a window unless asked for: nothing here draws.
    std::unique_ptr<Scene> makeScene(int displayType, bool verticalSpectrum = true, bool withWindow = false)
    {
        auto scene = FrequencyScene::makeToneScene(dir.path(), displayType, verticalSpectrum, withWindow);
        // An EXPECT because the ASSERT macros return without a value and do not compile in a
        // function that returns the scene. A scene that failed to open is therefore reported here
        // but still handed to the test.
        EXPECT_TRUE(scene->isOpen()) << scene->getError().toStdString();
        return scene;
    }
    static Options::QuillonOptions& optionsOf(Scene& scene) { return *scene.getSession()->getOptions(); }
    // The quads a cursor pass appended, by colour.
    static std::vector<uint32_t> quadColours(const LineSink& sink)
    {
        std::vector<uint32_t> colours;
        // Four vertices make one quad, and the first one's colour stands for the whole quad: 12
        // vertices give the colours at 0, 4 and 8. Testing i + 3 against the size leaves out an
        // incomplete tail and also holds for an empty sink, where size() - 3 would wrap around.
        for (size_t i = 0; i + 3 < sink.getVertices().size(); i += 4)
            colours.push_back(sink.getVertices()[i].color);
        return colours;
    }

    QTemporaryDir dir;
};

TEST_F(FrequencyViewRendererTest, NoteWithCentsNamesTheNearestNoteAndItsDeviation)
{
    struct Case
    {
        double hz;
        const char* text;
    };
    // The deviation is 1200 * log2(hz / note), rounded to whole cents. 446 Hz lies 23.45 cents
    // above A4 at 440 Hz and gives +23. 453 Hz lies 50.4 cents above A4 but only 49.6 below A#4 at
    // 466.16 Hz, so the name moves up a semitone and the deviation becomes -50.
    const Case cases[] = {{446.0, "A4+23ct"}, {440.0, "A4+0ct"}, {430.0, "A4-40ct"},
                          {453.0, "A#4-50ct"}, {27.5, "A0+0ct"}, {261.6256, "C4+0ct"}};
    for (const Case& c : cases)
        EXPECT_EQ(FrequencyViewRenderer::noteWithCents(c.hz).toStdString(), c.text) << c.hz;
}

TEST_F(FrequencyViewRendererTest, ReadoutLinesFollowTheDisplayTypeOptions)
{
    struct Case
    {
        // The four switches of a case, followed by the lines expected from each readout in their
        // order: label, note, frequency, level. An empty list means that the readout shows
        // nothing.
        bool label, note, hz, db;
        std::vector<std::string> cursor;
        std::vector<std::string> pitch;
    };
    const Case cases[] = {
        // With none of note, Hz and dB on, not even the label shows.
        {true, false, false, false, {}, {}},
        {true, true, false, false, {"Cursor:", "A4+23ct"}, {"Pitch:", "A4+23ct"}},
        {false, false, true, false, {"446.00 Hz"}, {"446.00 Hz"}},
        // dB alone: the pitch readout has no dB line and stays empty.
        {true, false, false, true, {"Cursor:", "-12.50 dB"}, {}},
        {false, true, true, true, {"A4+23ct", "446.00 Hz", "-12.50 dB"}, {"A4+23ct", "446.00 Hz"}},
    };
    // Plain strings compare directly with the expected lists, and gtest prints them readably when
    // a case fails.
    const auto text = [](const QStringList& lines) {
        std::vector<std::string> out;
        for (const QString& line : lines)
            out.push_back(line.toStdString());
        return out;
    };
    // One options object serves all cases. Each pass sets all four switches again, so no case
    // inherits a setting from the one before.
    Options::AnalyzerDisplayType type;
    for (const Case& c : cases) {
        type.pitchCursorLabel = c.label;
        // In these readouts this option switches the note line, whatever its name suggests.
        type.trackPitchOn2ndSpectrum = c.note;
        type.showFreqOn2ndSpectrum = c.hz;
        type.showIntensityOn2ndSpectrum = c.db;
        SCOPED_TRACE(::testing::Message() << c.label << c.note << c.hz << c.db);
        EXPECT_EQ(text(FrequencyViewRenderer::cursorReadoutLines(type, 2, "Cursor:", 446.0, -12.5, true)), c.cursor);
        EXPECT_EQ(text(FrequencyViewRenderer::pitchReadoutLines(type, 2, "Pitch:", 446.0)), c.pitch);
        // No pitch, no pitch readout.
        EXPECT_TRUE(FrequencyViewRenderer::pitchReadoutLines(type, 2, "Pitch:", 0.0).isEmpty());
        // A negative pitch counts as no pitch, just like zero, even in the cases where the label
        // and the note are switched on.
        EXPECT_TRUE(FrequencyViewRenderer::pitchReadoutLines(type, 2, "Pitch:", -3.0).isEmpty());
    }
}

TEST_F(FrequencyViewRendererTest, ThePlaybackCursorLeavesTheLastThreeColumns)
{
    struct Case
    {
        // The expected column is frame / hop in whole numbers, minus the first visible column, and
        // is shown only from 0 to count - 4. Frame 1099 at hop 100 is still in column 10. With 50
        // columns from column 10 on, frame 5600 gives 56 - 10 = 46, the last one shown, and frame
        // 5700 gives 47 and so -1.
        int32_t frame, hop, first, count;
        int column;
    };
    const Case cases[] = {
        {1000, 100, 0, 50, 10}, {1099, 100, 0, 50, 10}, {4600, 100, 0, 50, 46},
        // The last three visible columns, and beyond.
        {4700, 100, 0, 50, -1}, {4999, 100, 0, 50, -1}, {5500, 100, 0, 50, -1},
        // Before the first visible column.
        {999, 100, 10, 50, -1}, {1000, 100, 10, 50, 0}, {5600, 100, 10, 50, 46}, {5700, 100, 10, 50, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrequencyViewRenderer::playbackColumn(c.frame, c.hop, c.first, c.count), c.column)
            << c.frame << " " << c.first;
    // No hop, no column.
    EXPECT_EQ(FrequencyViewRenderer::playbackColumn(100, 0, 0, 50), -1);
}

TEST_F(FrequencyViewRendererTest, NormalisedSpectrumPutsZeroDecibelsAtTheTopWhateverTheColourMap)
{
    // Both orientations are needed because the intensity axis changes direction with them: it runs
    // across the width when the frequency axis is vertical, and up the height when it is
    // horizontal.
    for (bool verticalSpectrum : {true, false}) {
        SCOPED_TRACE(verticalSpectrum);
        auto scene = makeScene(3, verticalSpectrum);
        Options::QuillonOptions& options = optionsOf(*scene);
        options.getDisplayType().normalizeSpectrum = true;
        options.analyzerData.normalizedSpectrumRange = 40.0;
        FrequencyViewSpectrum& spectrum = *scene->getView().getSpectrum();
        FrequencyViewSpectrogram& spectrogram = *scene->getView().getSpectrogram();
        // The top edge of the intensity axis: its right end when the
        // frequency axis runs up, else the view's top.
        const int top = verticalSpectrum ? spectrum.getWidth() : 0;
        const int bottom = verticalSpectrum ? 0 : spectrum.getHeight();
        // Two different colour-map tops with the same expected pixels show that the normalised
        // spectrum does not move with the map. The spectrogram does move: with a range of 70 dB
        // its centre goes from -55 to -80 dB.
        for (double colourMapTop : {-20.0, -45.0}) {
            options.analyzerData.colorMapTop = colourMapTop;
            options.analyzerData.colorMapRange = 70.0;
            // The options are written directly into the session, so both views are told to read
            // them again before their mappings are checked.
            spectrum.reloadOptions();
            spectrogram.reloadOptions();
            EXPECT_EQ(spectrum.intensityToPixel(0.0), top);
            EXPECT_EQ(spectrum.intensityToPixel(-40.0), bottom);
            EXPECT_DOUBLE_EQ(spectrum.getIntensityRange(), 40.0);
            // The spectrogram keeps the colour-map values.
            EXPECT_DOUBLE_EQ(spectrogram.getCentreIntensity(), colourMapTop - 35.0);
            EXPECT_DOUBLE_EQ(spectrogram.getIntensityRange(), 70.0);
            EXPECT_EQ(spectrogram.intensityToPixel(colourMapTop), spectrogram.getWidth());
        }
        // Without normalising the spectrum follows the colour map too.
        options.getDisplayType().normalizeSpectrum = false;
        spectrum.reloadOptions();
        // The loop left the colour-map top at -45 dB, so that level now lies on the edge where 0
        // dB was while normalising.
        EXPECT_EQ(spectrum.intensityToPixel(-45.0), top);
    }
}

TEST_F(FrequencyViewRendererTest, AResizeToNoWidthOrHeightOnlyStoresTheSize)
{
    auto scene = makeScene(3);
    FrequencyViewSpectrum& spectrum = *scene->getView().getSpectrum();
    const QSize image = spectrum.getSliderLabelImage().size();
    const double pixelsPerDb = spectrum.getPixelsPerDb();
    const int areaWidth = spectrum.getDeviceContext().width;
    // An image that was empty from the start would make the comparison after the resize
    // meaningless.
    ASSERT_FALSE(image.isEmpty());
    for (QSize size : {QSize(0, 300), QSize(150, 0)}) {
        // The pixel ratio of 2.0 is passed on purpose: that the view still reports 1.0 afterwards
        // shows that nothing but width and height was taken over. The label image, the scale and
        // the drawing area keep the values of the last usable size.
        spectrum.resize(size.width(), size.height(), 2.0);
        EXPECT_EQ(spectrum.getWidth(), size.width());
        EXPECT_EQ(spectrum.getHeight(), size.height());
        EXPECT_EQ(spectrum.getSliderLabelImage().size(), image);
        EXPECT_DOUBLE_EQ(spectrum.getPixelsPerDb(), pixelsPerDb);
        EXPECT_DOUBLE_EQ(spectrum.getPixelRatio(), 1.0);
        EXPECT_EQ(spectrum.getDeviceContext().width, areaWidth);
    }
}

TEST_F(FrequencyViewRendererTest, TheTimeMappingNeedsADrawnRangeAndAnExtent)
{
    auto scene = makeScene(2);
    FrequencyViewSpectrogram& view = *scene->getView().getSpectrogram();
    const double secondsPerFrame = scene->getSession()->getFreqViewModelInput()->getSecondsPerFrame();
    ASSERT_GT(secondsPerFrame, 0.0);
    const int w = view.getWidth();
    // The expected span of 2 seconds for 16000 frames means 8000 frames a second here. The centre
    // of the range is then at 1 second, which is also the time at the middle pixel.
    view.setDrawnRange(FrameRange(0, 16000));
    EXPECT_DOUBLE_EQ(view.getTimeSpan(), 2.0);
    EXPECT_DOUBLE_EQ(view.getCentreTime(), 1.0);
    EXPECT_DOUBLE_EQ(view.getSecondsPerPixel(), 2.0 / w);
    EXPECT_DOUBLE_EQ(view.getPixelsPerSecond(), w / 2.0);
    EXPECT_DOUBLE_EQ(view.timeAtPixel(w / 2.0), 1.0);

    // No frames drawn, or no extent: no mapping, and no infinity or NaN for
    // the wheel and the status bar.
    view.setDrawnRange(FrameRange(4000, 4000));
    EXPECT_EQ(view.getSecondsPerPixel(), 0.0);
    EXPECT_EQ(view.getPixelsPerSecond(), 0.0);
    // With zero seconds per pixel the distance from the middle adds nothing, so a pixel gives the
    // centre time of the range: 4000 frames, or 0.5 seconds.
    EXPECT_DOUBLE_EQ(view.timeAtPixel(10), 4000 * secondsPerFrame);
    view.resize(0, view.getHeight(), 1.0);
    // The range has frames again, so the missing width is now the only reason for having no
    // mapping.
    view.setDrawnRange(FrameRange(0, 16000));
    EXPECT_EQ(view.getSecondsPerPixel(), 0.0);
    EXPECT_TRUE(std::isfinite(view.timeAtPixel(10)));
}

TEST_F(FrequencyViewRendererTest, SpectrogramCursorsAreLinesAcrossTheViewAndThePlaybackCursorStopsShortOfTheEnd)
{
    auto scene = makeScene(2);
    FrequencyViewSpectrogram& view = *scene->getView().getSpectrogram();
    const FreqViewModelInput& input = *scene->getSession()->getFreqViewModelInput();
    WaveViewModelInput& wave = *scene->getSession()->getWaveViewModelInput();
    const int32_t first = input.visibleColumns.start;
    const int32_t count = input.visibleColumns.end - first;
    // Column 5 has to lie well before the last three columns, or the cases below that expect a
    // playback cursor there would not hold.
    ASSERT_GT(count, 10);
    // The quads carry opaque colours, so the alpha byte is set on the table colours before they
    // are compared.
    const uint32_t cursor = ColorTable::getColor(4) | 0xFF000000u;
    const uint32_t playback = ColorTable::getColor(3) | 0xFF000000u;
    const uint32_t pitch = ColorTable::getColor(14) | 0xFF000000u;

    view.setCursorFromPoint(QPoint(100, 50), true, true, false);
    EXPECT_EQ(view.getCrossCursorPixel(), 100);
    struct Case
    {
        int32_t playbackColumn;   // visible column of the play position
        float pitchHz;
        std::vector<uint32_t> quads;
    };
    // The order is the order of drawing: time cursor and frequency cursor in the same colour, then
    // the playback cursor, then the pitch line. Column count - 4 is the last one with a playback
    // cursor, and a pitch of zero or below adds no line.
    const Case cases[] = {
        {5, 0.0f, {cursor, cursor, playback}},
        {count - 4, 0.0f, {cursor, cursor, playback}},
        {count - 3, 0.0f, {cursor, cursor}},
        {count - 1, 0.0f, {cursor, cursor}},
        {5, 220.0f, {cursor, cursor, playback, pitch}},
        {5, -1.0f, {cursor, cursor, playback}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.playbackColumn << " " << c.pitchHz);
        // This is the first frame of the wanted column, so dividing by the hop gives exactly that
        // column back.
        wave.setCursorFrame((first + c.playbackColumn) * input.hop());
        // The cursor pass appends to its sink, so each case starts with an empty one.
        LineSink sink;
        sink.setViewportSize(view.getWidth(), view.getHeight());
        LineSinkColumnWriter writer(&sink, 0);
        view.addCursors(writer, c.pitchHz, false);
        EXPECT_EQ(quadColours(sink), c.quads);
        // The time cursor is the one-pixel column at x = 100.
        ASSERT_GE(sink.getVertexCount(), 4);
        // The time cursor is appended first, and vertices 0 and 1 of its quad hold the left and
        // the right edge.
        EXPECT_FLOAT_EQ(sink.getVertices()[0].x, sink.toClipX(100));
        EXPECT_FLOAT_EQ(sink.getVertices()[1].x, sink.toClipX(101));
    }
}

// The playback cursor takes the width of its colour-table entry, read
// again when the colours change: whole pixel columns around its column (at
// least one, the odd one to the right), so that it can be found over the
// colour map. The other cursors stay one pixel wide.
TEST_F(FrequencyViewRendererTest, ThePlaybackCursorIsAsWideAsItsColourTableEntry)
{
    auto scene = makeScene(2);
    FrequencyViewSpectrogram& view = *scene->getView().getSpectrogram();
    const FreqViewModelInput& input = *scene->getSession()->getFreqViewModelInput();
    WaveViewModelInput& wave = *scene->getSession()->getWaveViewModelInput();
    wave.setCursorFrame((input.visibleColumns.start + 20) * input.hop());
    // Only the time cursor is set this time, which leaves two quads, or eight vertices, with the
    // playback cursor second.
    view.setCursorFromPoint(QPoint(100, 50), true, false, false);
    ColorTable::ColorTableInstance& table = ColorTable::getInstance();
    // The colour table is one shared instance, so its width is kept here and put back after the
    // loop.
    const float savedWidth = table.getWidth(ColorTable::PlaybackPositionLine);
    struct Case
    {
        float width;
        int first;
        int end;
    };
    // With n whole columns the cursor starts at 20 - (n - 1) / 2 in whole numbers. A width of 4
    // covers 19 to 22, one column to the left and two to the right; 2.6 becomes three columns, and
    // 0.2 still gives one. The end is exclusive.
    const Case cases[] = {{1.0f, 20, 21}, {4.0f, 19, 23}, {2.6f, 19, 22}, {0.2f, 20, 21}, {5.0f, 18, 23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        table.setWidth(ColorTable::PlaybackPositionLine, c.width);
        view.onCustomUIChanged();
        LineSink sink;
        sink.setViewportSize(view.getWidth(), view.getHeight());
        LineSinkColumnWriter writer(&sink, 0);
        view.addCursors(writer, 0.0f, false);
        ASSERT_EQ(sink.getVertexCount(), 8) << "the time cursor and the playback cursor";
        EXPECT_FLOAT_EQ(sink.getVertices()[0].x, sink.toClipX(100));
        EXPECT_FLOAT_EQ(sink.getVertices()[1].x, sink.toClipX(101));
        EXPECT_FLOAT_EQ(sink.getVertices()[4].x, sink.toClipX(c.first));
        EXPECT_FLOAT_EQ(sink.getVertices()[5].x, sink.toClipX(c.end));
    }
    table.setWidth(ColorTable::PlaybackPositionLine, savedWidth);
    view.onCustomUIChanged();
}

TEST_F(FrequencyViewRendererTest, TheSpectrumQueuesTheCursorReadoutWhileHoveringElseThePitchReadout)
{
    // The readouts go to the GL window's overlay list (it is never shown).
    auto scene = makeScene(3, true, true);
    FrequencyViewSpectrum& view = *scene->getView().getSpectrum();
    Options::AnalyzerDisplayType& type = optionsOf(*scene).getDisplayType();
    type.pitchCursorLabel = true;
    type.writeCursorInfo = true;
    type.writePitchInfo = true;
    FakeScene::SceneGlWindow& window = *scene->getWindow();
    const auto queued = [&] {
        std::vector<std::pair<QPoint, std::string>> texts;
        for (const auto& text : window.getOverlayList(0))
            texts.emplace_back(text.position, text.text.toStdString());
        return texts;
    };
    const auto run = [&](float pitchHz) {
        LineSink sink;
        sink.setViewportSize(view.getWidth(), view.getHeight());
        LineSinkColumnWriter writer(&sink, 0);
        // The overlay list still holds the texts of earlier runs, so the count taken before the
        // pass tells which entries are new.
        const size_t before = window.getOverlayList(0).size();
        view.addCursors(writer, pitchHz, true);
        auto texts = queued();
        texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(before));
        return texts;
    };
    const int line = view.overlayLineHeight();
    const QPoint origin = view.getRect().topLeft();

    // Not hovering: the pitch readout, two lines above the bottom edge.
    type.trackPitchOn2ndSpectrum = true;
    type.showFreqOn2ndSpectrum = false;
    type.showIntensityOn2ndSpectrum = false;
    // With a height of 300 and a line height of 20, the first text is at 300 - 40 + 10 = 270 and
    // the second at 290, half a line above the bottom edge. The view's origin is added because the
    // list holds window positions.
    const int y0 = view.getHeight() - 2 * line + line / 2;
    EXPECT_EQ(run(446.0f), (std::vector<std::pair<QPoint, std::string>>{
                               {origin + QPoint(line / 2, y0), "Pitch:"},
                               {origin + QPoint(line / 2, y0 + line), "A4+23ct"}}));
    // No pitch, no pitch readout.
    EXPECT_TRUE(run(0.0f).empty());

    // Hovering: the cursor readout takes its place.
    view.setHoverCursor(QPoint(20, view.getHeight() / 2), false, false);
    ASSERT_TRUE(view.isHovering());
    // The pitch is passed here as well, so the result shows that the cursor readout wins over an
    // available pitch. The note's text is left unchecked because it depends on the frequency under
    // the mouse.
    const auto hovering = run(446.0f);
    ASSERT_EQ(hovering.size(), 2u);
    EXPECT_EQ(hovering[0].second, "Cursor:");
    // None of note, Hz and dB: nothing at all, the label neither.
    type.trackPitchOn2ndSpectrum = false;
    EXPECT_TRUE(run(446.0f).empty());
}

TEST_F(FrequencyViewRendererTest, ACursorOfOneViewIsSharedWithTheOtherViewsOfTheSession)
{
    auto scene = makeScene(3);
    FrequencyViewSpectrum& spectrum = *scene->getView().getSpectrum();
    FrequencyViewSpectrogram& spectrogram = *scene->getView().getSpectrogram();
    const LinLogConverter& spectrogramAxis = scene->getSession()->getLinLogConverter(0);

    spectrum.setCursorFromPoint(QPoint(30, 120), true, true, false);
    // The spectrogram shows the frequency on its own axis; it has no
    // intensity axis for the level.
    EXPECT_TRUE(spectrogram.isFrequencyCursorVisible());
    EXPECT_FLOAT_EQ(spectrogram.getCursorFrequency(), spectrum.getCursorFrequency());
    // The views share the frequency, not the pixel: each one converts it with its own axis,
    // converter 0 for the spectrogram and 1 for the spectrum.
    EXPECT_EQ(spectrogram.getFrequencyCursorPixel(), spectrogramAxis.frequencyToCoordinate(spectrum.getCursorFrequency()));
    EXPECT_FALSE(spectrogram.isCrossCursorVisible());

    struct Case
    {
        // As the cases show, 4 brings a frequency, 8 a pixel for the cross cursor and 16 a level
        // in dB.
        int32_t flags;
        int32_t pixel;
        double db;
        int expectedCross;   // -1: unchanged
    };
    // When both 8 and 16 are set, the pixel is taken as it is, 77. With 16 alone the pixel 5 is
    // ignored, and the level of -30 dB is converted with the spectrum's own intensity axis.
    const Case cases[] = {{8 | 16, 77, -30.0, 77}, {16, 5, -30.0, spectrum.intensityToPixel(-30.0)}};
    for (const Case& c : cases) {
        spectrum.onCursorChanged(c.flags | 4, 300.0, c.pixel, c.db);
        EXPECT_EQ(spectrum.getCrossCursorPixel(), c.expectedCross) << c.flags;
        EXPECT_TRUE(spectrum.isCrossCursorVisible());
        EXPECT_EQ(spectrum.getFrequencyCursorPixel(),
                  scene->getSession()->getLinLogConverter(1).frequencyToCoordinate(300.0));
    }
    // 1 and 2 end the hover of both cursors.
    spectrum.onCursorChanged(1 | 2, 0.0, -1, 0.0);
    EXPECT_FALSE(spectrum.isCrossCursorVisible());
    EXPECT_FALSE(spectrum.isFrequencyCursorVisible());

    // Clearing one view's cursor ends the others' hover.
    spectrogram.onCursorChanged(4, 300.0, 0, 0.0);
    // The hover was ended above, so the spectrum needs a cursor again before clearing it can show
    // an effect on the spectrogram.
    spectrum.setCursorFromPoint(QPoint(30, 120), true, true, false);
    spectrum.clearCursor();
    EXPECT_FALSE(spectrogram.isFrequencyCursorVisible());
    EXPECT_EQ(spectrum.getCrossCursorPixel(), -1);
}

TEST_F(FrequencyViewRendererTest, TheStatusBarShowsTimeFrequencyAndNoteAtTheCursor)
{
    auto scene = makeScene(2);
    FrequencyViewSpectrogram& view = *scene->getView().getSpectrogram();
    optionsOf(*scene).analyzerData.freqDisplayDigits = 1;
    view.setDrawnRange(FrameRange(0, 16000));
    StatusbarInfo info;
    view.fillStatusbar(info);
    EXPECT_TRUE(info.frequencyText.isEmpty()) << "no cursor yet";

    const LinLogConverter& axis = scene->getSession()->getLinLogConverter(0);
    // The frequency is rounded to a whole pixel here, so reading it back gives only about 440 Hz.
    // The tolerance of 2 percent below is some 34 cents, less than half a semitone, so the nearest
    // note is still A4.
    const int y = axis.frequencyToCoordinate(440.0);
    view.setCursorFromPoint(QPoint(view.getWidth() / 4, y), true, true, false);
    view.fillStatusbar(info);
    // A quarter of the 2 second range is 0.5 seconds, and the tolerance is the time of one pixel,
    // because the division of the width drops its fraction.
    EXPECT_NEAR(info.time, 0.5, 2.0 / view.getWidth());
    EXPECT_FALSE(info.timeText.isEmpty());
    EXPECT_NEAR(info.frequency, 440.0, 440.0 * 0.02);
    // The text is compared with the frequency actually reported, not with 440, and has one decimal
    // because freqDisplayDigits is 1.
    EXPECT_EQ(info.frequencyText, QString::asprintf("%.1f Hz", info.frequency));
    EXPECT_TRUE(info.noteText.trimmed().startsWith(QStringLiteral("A4"))) << info.noteText.toStdString();
}

} // namespace

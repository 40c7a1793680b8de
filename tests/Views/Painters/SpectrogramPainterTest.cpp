#include "Analysis/FreqViewModelInput.h"
#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/SpectrogramModel.h"
#include "Audio/DataSources.h"
#include "Drawing/DeviceContextQt.h"
#include "Drawing/SpectrumBackground.h"
#include "Options/QuillonOptions.h"
#include "Painters/FreqViewGLPainter.h"
#include "Sessions/FileSession.h"
#include "GL/GlContext.h"
#include "Platform/LogFile.h"
#include "TestSupport.h"
#include "Views/Painters/PainterFixture.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace PainterScene;

namespace {

constexpr int ringColumns = 640;
constexpr int axisPixels = 400;
// Pixels along the axis below the strip's top (the bins end at 381).
constexpr int checkedPixels = 376;
const QColor clearColor(1, 2, 3);

// Colours that tell the parts apart; red in the low byte.
constexpr uint32_t spectrogramBackground = 0x402010;           // entry 7
constexpr uint32_t selectedBackground = 0x104030;   // entry 9
constexpr uint32_t gridBand = 0x00a0ff;             // entry 16
constexpr uint32_t selectionLine = 0xc0c0c0;        // entry 5

// A spectrogram painter on its own triple buffer, drawing into frames of
// the view's size: 640 x 400 with the frequency axis vertical, 400 x 640
// with it horizontal.
struct SpectrogramRig
{
    SpectrogramRig(FileSession* session, GLPainterParent* parent, bool vertical, bool instanced = true)
        : vertical(vertical),
          size(vertical ? QSize(ringColumns, axisPixels) : QSize(axisPixels, ringColumns)),
          dc(session->getLinLogConverter(0))
    {
        dc.vertical = vertical;
        dc.setArea(size.width(), size.height());
        buffer.setSettings(spectrogramSettings(axisPixels, ringColumns, vertical));
        painter = std::make_unique<FreqViewGLPainter>(parent, session, &dc, &buffer);
        if (!instanced)
            painter->setInstancedForTesting(false);
        painter->resize(size.width(), size.height(), 1.0);
    }

    QImage frame()
    {
        return GlTestSupport::drawIntoFbo(size, [this] { painter->paint(); }, clearColor);
    }

    bool vertical;
    QSize size;
    ColumnTripleBuffer buffer;
    DeviceContextQt dc;
    std::unique_ptr<FreqViewGLPainter> painter;
};

// The pixel of time column column and axis pixel p (counted from the axis
// start: the bottom of a vertical axis, the left of a horizontal one).
QRgb pixelAt(const QImage& image, bool vertical, int column, int p)
{
    return vertical ? image.pixel(column, image.height() - 1 - p) : image.pixel(p, column);
}

std::string rgbHex(QRgb rgb)
{
    std::ostringstream out;
    out << std::hex << (rgb & 0xFFFFFFu);
    return out.str();
}

// What a frame shows: per time column the bin at 1.0 (-1 for none), and the
// selected columns.
struct Expected
{
    std::vector<int> binOfColumn;
    std::pair<int, int> selection;
};

// Every checked pixel against the expectation: the bin's own pixel is the
// colour map's last entry (of the row the selection picks), pixels outside
// its neighbours' span the floor colour; the span's other two pixels are
// interpolated and left alone. The selection's edge columns are lines in
// the selection colour. Returns a description of the first
// mismatches, empty when there are none.
std::string spectrogramMismatches(const QImage& image, bool vertical, const Expected& expected, FileSession& session)
{
    const QRgb floor[2] = {toRgb(spectrogramBackground), toRgb(selectedBackground)};
    const QRgb peak[2] = {toRgb(colorMapEntry(session, 7, 4095)), toRgb(colorMapEntry(session, 9, 4095))};
    std::ostringstream out;
    int count = 0;
    for (int column = 0; column < ringColumns; ++column) {
        const int bin = expected.binOfColumn[static_cast<size_t>(column)];
        const int row = column >= expected.selection.first && column < expected.selection.second ? 1 : 0;
        const bool edge = expected.selection.first < expected.selection.second &&
                          (column == expected.selection.first || column == expected.selection.second);
        for (int p = 0; p < checkedPixels; ++p) {
            QRgb want = floor[row];
            if (edge) {
                want = toRgb(selectionLine);
            } else if (bin >= 0 && std::abs(p - pixelOfBin(bin)) <= 1) {
                if (p != pixelOfBin(bin))
                    continue;
                want = peak[row];
            }
            const QRgb got = pixelAt(image, vertical, column, p);
            if (!sameRgb(got, want) && count++ < 5)
                out << "column " << column << " pixel " << p << ": " << rgbHex(got) << " instead of " << rgbHex(want)
                    << "; ";
        }
    }
    if (count > 0)
        out << count << " pixels differ";
    return out.str();
}

std::vector<int> binsOver(std::initializer_list<std::pair<std::pair<int, int>, int>> spans)
{
    std::vector<int> bins(ringColumns, -1);
    for (const auto& span : spans)
        for (int c = span.first.first; c < span.first.second; ++c)
            bins[static_cast<size_t>(c)] = span.second;
    return bins;
}

// The shot as it shows on an opaque window (the spectrogram writes the
// colour map's alpha, which a viewer would show as transparency).
void saveOpaque(const QImage& image, const QString& name)
{
    GlTestSupport::saveTestImage(image.convertToFormat(QImage::Format_RGBX8888), name);
}

void setSpectrogramColors(ColorTableScope& colors)
{
    colors.set(ColorTable::Background, spectrogramBackground);
    colors.set(ColorTable::SelectedBackground, selectedBackground);
    colors.set(ColorTable::TemperedLine, gridBand);
    colors.set(ColorTable::SelectionLine, selectionLine);
}

class SpectrogramPainterTest : public PainterTest
{
protected:
    void SetUp() override
    {
        PainterTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setSpectrogramColors(colors);
    }
};

// The three deliveries: a full ring with bin 60 in every column; a scroll
// by 100 columns bringing 100 new columns with bin 100; a recomputed stretch
// of 100 columns with bin 140 whose rows cross the ring's end. The
// selection covers columns 40-60 throughout.
const Delivery firstDelivery{{0, 640}, 0, {40, 60}, true, {{0, 640, 60}}};
const Delivery secondDelivery{{100, 740}, 100, {40, 60}, false, {{640, 740, 100}}};
const Delivery thirdDelivery{{100, 740}, 100, {40, 60}, false, {{600, 700, 140}}};

} // namespace

// Blocks handed over through the triple buffer land in the ring where their
// columns belong and show in the order they came, in both orientations
// (vertical: frequency up, time to the right; horizontal: frequency to the
// right, time down); the per-segment draws of contexts without instancing
// give the same bytes.
TEST_F(SpectrogramPainterTest, BlocksShowInTheRingInDeliveryOrder)
{
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        SpectrogramRig rig(session, &parent, vertical);
        SpectrogramRig perSegment(session, &parent, vertical, false);
        ASSERT_FALSE(perSegment.painter->isInstanced());
        std::vector<QImage> frames;
        for (const Delivery* delivery : {&firstDelivery, &secondDelivery, &thirdDelivery}) {
            ASSERT_FALSE(deliver(rig.buffer, *delivery));
            ASSERT_FALSE(deliver(perSegment.buffer, *delivery));
            frames.push_back(rig.frame());
            const QImage other = perSegment.frame();
            ASSERT_FALSE(frames.back().isNull());
            EXPECT_TRUE(frames.back() == other) << "delivery " << frames.size();
        }
        EXPECT_TRUE(rig.frame() == frames.back()) << "a frame without a new batch keeps the ring's geometry";
        EXPECT_EQ(glError(), 0u);
        const char* name = vertical ? "spectrogram-vertical" : "spectrogram-horizontal";
        saveOpaque(frames.back(), QString::fromLatin1(name));

        EXPECT_EQ(spectrogramMismatches(frames[0], vertical, {binsOver({{{0, 640}, 60}}), {40, 60}}, *session), "");
        EXPECT_EQ(spectrogramMismatches(frames[1], vertical, {binsOver({{{0, 540}, 60}, {{540, 640}, 100}}), {40, 60}},
                                        *session),
                  "");
        EXPECT_EQ(spectrogramMismatches(frames[2], vertical,
                                        {binsOver({{{0, 500}, 60}, {{500, 600}, 140}, {{600, 640}, 100}}), {40, 60}},
                                        *session),
                  "");
        EXPECT_EQ(rig.painter->getSegmentCount(), 4) << "selection, before, and the part after split at the end";
    }
}

// A block that starts before the first visible column and holds more
// columns than the ring is cut to the ring's visible columns: no negative
// row, no write past the texture.
TEST_F(SpectrogramPainterTest, BlocksAreCutToTheVisibleRing)
{
    SpectrogramRig rig(session, &parent, true);
    ASSERT_FALSE(deliver(rig.buffer, Delivery{{200, 840}, 0, {0, 0}, true, {{100, 900, 100}}}));
    const QImage image = rig.frame();
    EXPECT_EQ(glError(), 0u);
    EXPECT_EQ(spectrogramMismatches(image, true, {binsOver({{{0, 640}, 100}}), {0, 0}}, *session), "");
}

// The tempered grid is drawn behind the spectrogram: where the colour map is
// transparent (silence) its bands show, added to the floor colour.
TEST_F(SpectrogramPainterTest, TemperedGridShowsOverSilence)
{
    session->getOptions()->drawTempered = true;
    SpectrogramRig rig(session, &parent, true);
    ASSERT_FALSE(deliver(rig.buffer, Delivery{{0, 640}, 0, {0, 0}, true, {{0, 640, -1}}}));
    const QImage image = rig.frame();
    saveOpaque(image, QStringLiteral("spectrogram-grid"));
    EXPECT_EQ(glError(), 0u);

    SpectrumBackground grid(*session->getOptions());
    grid.setViewportSize(ringColumns, axisPixels, 1.0);
    const std::vector<int> bands = grid.bandPixels(spectrogramSettings(axisPixels, ringColumns, true).axis);
    ASSERT_EQ(bands.size(), 12u) << "every 1000 Hz up to 12.5 kHz";
    auto sum = [](int a, int b) { return std::min(255, a + b); };
    const QRgb band = qRgb(sum(0x10, 0xff), sum(0x20, 0xa0), sum(0x40, 0x00));
    for (int column : {0, 320, 639}) {
        for (int p = 0; p < checkedPixels; ++p) {
            const bool onBand = std::find(bands.begin(), bands.end(), p) != bands.end();
            const QRgb got = pixelAt(image, true, column, p);
            EXPECT_TRUE(sameRgb(got, onBand ? band : toRgb(spectrogramBackground)))
                << "column " << column << " pixel " << p << ": " << rgbHex(got);
        }
    }
}

// A ring taller than the largest texture the context allows (16,384 on
// llvmpipe) makes no texture: the frame ends there, with no GL error and
// one log line however many frames try.
TEST_F(SpectrogramPainterTest, ARingBeyondTheTextureLimitIsRefused)
{
    QTemporaryDir logDir;
    LogFile::instance()->open(logDir.path() + "/test.log", 3, true);
    GLint limit = 0;
    QOpenGLContext::currentContext()->functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    ASSERT_GT(limit, 0);
    const int rows = limit + 1;
    SpectrogramRig rig(session, &parent, true);
    rig.buffer.setSettings(spectrogramSettings(axisPixels, rows, true));
    ASSERT_FALSE(deliver(rig.buffer, Delivery{{0, rows}, 0, {0, 0}, true, {{0, 10, 60}}}));
    const QImage image = rig.frame();
    rig.frame();
    EXPECT_EQ(glError(), 0u);
    EXPECT_EQ(image.pixel(10, axisPixels - 1 - pixelOfBin(60)), clearColor.rgb());
    EXPECT_EQ(parent.cursorCalls, 0) << "nothing is drawn over a spectrogram that could not be made";
    const QStringList lines = readLogEntries(logDir.path() + "/test.log");
    const QString expected = QString("spectrogram of %1 bins and %2 columns exceeds the largest texture (%3)")
                                 .arg(binsOnAxis - 1).arg(rows).arg(limit);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(expected); }), 1)
        << lines.join("\n").toStdString();
    LogFile::resetForTesting();
}

// The painter says when a further batch waited behind the one it drew, and
// only then; before any batch it draws nothing.
TEST_F(SpectrogramPainterTest, PaintReportsAFurtherBatch)
{
    SpectrogramRig rig(session, &parent, true);
    EXPECT_EQ(parent.handleCalls, std::vector<bool>{true}) << "the handle glyphs are built once, at construction";
    bool further = true;
    const QImage empty = GlTestSupport::drawIntoFbo(rig.size, [&] { further = rig.painter->paint(); }, clearColor);
    EXPECT_FALSE(further);
    EXPECT_EQ(empty.pixel(10, 10), clearColor.rgb()) << "no column was ever delivered";
    EXPECT_EQ(parent.cursorCalls, 0);

    ASSERT_FALSE(deliver(rig.buffer, firstDelivery));
    rig.buffer.front();   // the first batch is being read ...
    ASSERT_FALSE(deliver(rig.buffer, secondDelivery));   // ... when the second is ready
    GlTestSupport::drawIntoFbo(rig.size, [&] { further = rig.painter->paint(); }, clearColor);
    EXPECT_TRUE(further);
    GlTestSupport::drawIntoFbo(rig.size, [&] { further = rig.painter->paint(); }, clearColor);
    EXPECT_FALSE(further);
    EXPECT_EQ(parent.cursorCalls, 2);
    EXPECT_FALSE(parent.lastWithReadouts);
    EXPECT_EQ(parent.lastPitchHz, 0.0f);
}

// The pitch track joins neighbouring pitches less than 800 cents apart:
// a stretch of one pitch is a line at its pixel, a lone pitch and pitches
// that jump by 800 cents or more at every column show nothing, and two
// stretches an octave apart are not joined.
TEST_F(SpectrogramPainterTest, PitchTrackJoinsOnlyCloseNeighbours)
{
    constexpr uint32_t pitchLine = 0x00ffff;   // entry 14
    colors.set(ColorTable::PitchLine, pitchLine, 2.0f);
    session->getOptions()->getDisplayType().displayPitch = 3;
    SpectrogramRig rig(session, &parent, true);
    // 2000 Hz lies at axis pixel 63.5, 4000 Hz at 127.5.
    Delivery delivery{{0, 640}, 0, {0, 0}, true, {{0, 100}, {100, 200, -1, 1.0f, 2000.0}, {200, 300}}};
    delivery.runs.push_back({300, 301, -1, 1.0f, 2000.0});
    delivery.runs.push_back({301, 400});
    for (int32_t c = 400; c < 450; ++c)
        delivery.runs.push_back({c, c + 1, -1, 1.0f, c % 2 ? 2000.0 : 4500.0});
    delivery.runs.push_back({450, 500});
    delivery.runs.push_back({500, 510, -1, 1.0f, 2000.0});
    delivery.runs.push_back({510, 520, -1, 1.0f, 4000.0});
    delivery.runs.push_back({520, 640});
    ASSERT_FALSE(deliver(rig.buffer, delivery));
    const QImage image = rig.frame();
    saveOpaque(image, QStringLiteral("spectrogram-pitch"));
    EXPECT_EQ(glError(), 0u);

    auto onTrack = [&](int column, int p) { return sameRgb(pixelAt(image, true, column, p), toRgb(pitchLine)); };
    auto trackPixels = [&](int from, int to, int p0, int p1) {
        int count = 0;
        for (int column = from; column < to; ++column)
            for (int p = p0; p < p1; ++p)
                count += onTrack(column, p) ? 1 : 0;
        return count;
    };
    for (int column : {105, 150, 195, 505})
        EXPECT_TRUE(onTrack(column, 63)) << "column " << column;
    EXPECT_TRUE(onTrack(515, 127));
    EXPECT_EQ(trackPixels(290, 310, 0, checkedPixels), 0) << "a lone pitch";
    EXPECT_EQ(trackPixels(402, 448, 0, checkedPixels), 0) << "pitches jumping by more than 800 cents";
    EXPECT_EQ(trackPixels(505, 515, 70, 120), 0) << "an octave is not joined";
}

namespace {

class ToneSource : public WaveViewModelDataSource
{
public:
    ToneSource(double hz, int32_t frames) : hz(hz), frames(frames) {}
    int32_t getNumFrames() override { return frames; }
    int32_t getNumChannels() override { return 1; }
    int32_t getChannelSelection() override { return 0; }
    int32_t getSampleRate() override { return axisRate; }
    void readFloatFrames(float* out, int32_t start, int32_t count, bool, bool) override
    {
        for (int32_t i = 0; i < count; ++i) {
            const int64_t frame = static_cast<int64_t>(start) + i;
            out[i] = frame >= 0 && frame < frames ? static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz * frame / axisRate))
                                                  : 0.0f;
        }
    }

private:
    double hz;
    int32_t frames;
};

// The axis pixel of a column whose colour is the highest level of the colour
// map: the entry of map nearest to it in colour, the highest entry on a
// tie.
int loudestPixel(const QImage& image, int column, const std::vector<QRgb>& map)
{
    int best = -1;
    int bestLevel = -1;
    for (int p = 0; p < checkedPixels; ++p) {
        const QRgb rgb = pixelAt(image, true, column, p);
        int level = 0;
        int nearest = 1 << 30;
        for (int i = 0; i < static_cast<int>(map.size()); ++i) {
            const int dr = qRed(rgb) - qRed(map[static_cast<size_t>(i)]);
            const int dg = qGreen(rgb) - qGreen(map[static_cast<size_t>(i)]);
            const int db = qBlue(rgb) - qBlue(map[static_cast<size_t>(i)]);
            const int distance = dr * dr + dg * dg + db * db;
            if (distance <= nearest) {
                nearest = distance;
                level = i;
            }
        }
        if (level > bestLevel) {
            bestLevel = level;
            best = p;
        }
    }
    return best;
}

} // namespace

// With the real spectrogram model: a resize drops the ring, and the old
// columns come back only with the model's full refresh, which a resize
// brings (the session hands the model its new layout).
TEST_F(SpectrogramPainterTest, ColumnsReturnAfterAResizeWithTheModelsFullRefresh)
{
    const int32_t hop = 60;
    ToneSource tone(3000.0, 48000);
    FrequencyAnalyzer analyzer;
    analyzer.init(axisRate, 2 * binsOnAxis, 2 * binsOnAxis, FrequencyAnalyzer::Hann, -60.0);
    FreqViewModelSpectrogram model(&tone, &analyzer);
    const FrequencyViewSettings settings = spectrogramSettings(axisPixels, ringColumns, true);
    model.setSettings(settings, true);

    FreqViewModelInput input;
    input.width = ringColumns;
    input.columnCount = ringColumns;
    input.windowSize = 2 * binsOnAxis;
    input.binCount = binsOnAxis;
    input.hopSize = hop;
    input.totalFrames = 48000;
    input.fileColumns = FrameRange(0, 48000 / hop);
    input.requestedColumns = FrameRange(0, ringColumns);
    input.visibleColumns = input.requestedColumns;
    input.intensityTop = 0.0;
    input.intensityRange = 100.0;
    auto fullPass = [&] {
        input.updateLevel = 0;
        input.settingsChanged = true;
        input.columnsInvalid = true;
        model.update(input, true);
        input.clearPendingChanges();
        return model.publish();
    };

    QSize size(ringColumns, axisPixels);
    DeviceContextQt dc(session->getLinLogConverter(0));
    dc.vertical = true;
    dc.setArea(size.width(), size.height());
    FreqViewGLPainter painter(&parent, session, &dc, &model.getBuffer());
    painter.resize(size.width(), size.height(), 1.0);
    auto frame = [&] { return GlTestSupport::drawIntoFbo(size, [&] { painter.paint(); }, clearColor); };

    ASSERT_FALSE(fullPass());
    const QImage before = frame();
    std::vector<QRgb> map;
    for (int i = 0; i < 4096; i += 8)
        map.push_back(toRgb(colorMapEntry(*session, 7, i)));
    // 3000 Hz lies at axis pixel 95.5.
    for (int column : {100, 320, 600})
        EXPECT_NEAR(loudestPixel(before, column, map), 95, 1) << "column " << column;

    painter.resize(size.width(), size.height(), 1.0);
    EXPECT_FALSE(painter.hasColumns());
    const QImage dropped = frame();
    EXPECT_EQ(dropped.pixel(320, axisPixels - 1 - 95), clearColor.rgb()) << "the ring went with the resize";

    model.setSettings(settings, true);
    ASSERT_FALSE(fullPass());
    const QImage after = frame();
    saveOpaque(after, QStringLiteral("spectrogram-after-resize"));
    EXPECT_TRUE(after == before);
    EXPECT_EQ(glError(), 0u);
}

// Scrolled past the sound's end, the columns after its last one show the
// floor colour: the model brings no values for them, and their ring rows
// still hold columns that scrolled out at the other side.
TEST_F(SpectrogramPainterTest, ColumnsPastTheSoundsEndShowNothingAfterAScroll)
{
    const int32_t hop = 60;
    const int32_t frames = 48000;   // 800 columns
    ToneSource tone(3000.0, frames);
    FrequencyAnalyzer analyzer;
    analyzer.init(axisRate, 2 * binsOnAxis, 2 * binsOnAxis, FrequencyAnalyzer::Hann, -60.0);
    FreqViewModelSpectrogram model(&tone, &analyzer);
    model.setSettings(spectrogramSettings(axisPixels, ringColumns, true), true);

    FreqViewModelInput input;
    input.width = ringColumns;
    input.columnCount = ringColumns;
    input.windowSize = 2 * binsOnAxis;
    input.binCount = binsOnAxis;
    input.hopSize = hop;
    input.totalFrames = frames;
    input.fileColumns = FrameRange(0, frames / hop);
    input.requestedColumns = FrameRange(0, ringColumns);
    input.visibleColumns = input.requestedColumns;
    input.intensityTop = 0.0;
    input.intensityRange = 100.0;
    input.updateLevel = 0;
    input.settingsChanged = true;
    input.columnsInvalid = true;
    model.update(input, true);
    input.clearPendingChanges();
    ASSERT_FALSE(model.publish());

    QSize size(ringColumns, axisPixels);
    DeviceContextQt dc(session->getLinLogConverter(0));
    dc.vertical = true;
    dc.setArea(size.width(), size.height());
    FreqViewGLPainter painter(&parent, session, &dc, &model.getBuffer());
    painter.resize(size.width(), size.height(), 1.0);
    auto frame = [&] { return GlTestSupport::drawIntoFbo(size, [&] { painter.paint(); }, clearColor); };
    frame();

    // 200 columns on: 640..800 are the sound's, 800..840 lie past its end.
    input.requestedColumns = FrameRange(200, 200 + ringColumns);
    input.visibleColumns = input.requestedColumns;
    input.updateLevel = 2;
    model.update(input, true);
    input.clearPendingChanges();
    ASSERT_FALSE(model.publish());
    const QImage image = frame();
    saveOpaque(image, QStringLiteral("spectrogram-scrolled-past-the-end"));
    EXPECT_EQ(glError(), 0u);

    std::vector<QRgb> map;
    for (int i = 0; i < 4096; i += 8)
        map.push_back(toRgb(colorMapEntry(*session, 7, i)));
    // 3000 Hz lies at axis pixel 95.5.
    for (int column : {0, 300, 590})
        EXPECT_NEAR(loudestPixel(image, column, map), 95, 1) << "column " << column;
    int stale = 0;
    for (int column = 600; column < ringColumns; ++column)
        for (int p = 0; p < checkedPixels; ++p)
            stale += sameRgb(pixelAt(image, true, column, p), toRgb(spectrogramBackground)) ? 0 : 1;
    EXPECT_EQ(stale, 0) << "pixels past the end that are not the floor colour";
}

// The same for the pitch track: a column past the end has no pitch, and
// the pitch of the column its row held before is not drawn there.
TEST_F(SpectrogramPainterTest, NoPitchTrackPastTheSoundsEnd)
{
    constexpr uint32_t pitchLine = 0x00ffff;   // entry 14
    colors.set(ColorTable::PitchLine, pitchLine, 2.0f);
    session->getOptions()->getDisplayType().displayPitch = 3;
    SpectrogramRig rig(session, &parent, true);
    // The sound ends at column 700; 2000 Hz lies at axis pixel 63.5.
    ASSERT_FALSE(deliver(rig.buffer, Delivery{{0, 640}, 0, {0, 0}, true, {{0, 640, 60, 1.0f, 2000.0}}}));
    rig.frame();
    ASSERT_FALSE(deliver(rig.buffer, Delivery{{100, 740}, 100, {0, 0}, false, {{640, 700, 100, 1.0f, 2000.0}}}));
    const QImage image = rig.frame();
    saveOpaque(image, QStringLiteral("spectrogram-pitch-past-the-end"));
    auto trackPixels = [&](int from, int to) {
        int count = 0;
        for (int column = from; column < to; ++column)
            for (int p = 0; p < checkedPixels; ++p)
                count += sameRgb(pixelAt(image, true, column, p), toRgb(pitchLine)) ? 1 : 0;
        return count;
    };
    EXPECT_GT(trackPixels(0, 598), 598) << "the track over the sound";
    EXPECT_EQ(trackPixels(602, ringColumns), 0) << "past the end";
    for (int column : {600, 620, 639})
        for (int bin : {60, 100})
            EXPECT_TRUE(sameRgb(pixelAt(image, true, column, pixelOfBin(bin)), toRgb(spectrogramBackground)))
                << "column " << column << " bin " << bin;
}

// Where no 3.3 core context can be made (Mesa made to report 3.0) the
// painter draws the same ring through the rewritten per-segment shader.
TEST(SpectrogramPainterLegacyGlRunTest, TheRewrittenShaderDrawsTheRing)
{
    const char* override = std::getenv("MESA_GL_VERSION_OVERRIDE");
    if (!override || std::strcmp(override, "3.0") != 0)
        GTEST_SKIP() << "needs MESA_GL_VERSION_OVERRIDE=3.0 (the ViewsTests.legacyGl entry)";
    EXPECT_FALSE(probeGl33Core(false));
    LUMO_GL_CONTEXT_OR_SKIP_WITH(gl, QSurfaceFormat());
    PainterSession scene;
    ASSERT_TRUE(scene.isValid());
    FileSession* session = scene.getSession();
    session->getOptions()->drawTempered = false;
    session->getOptions()->getColorGradient().loadDefault();
    ColorTableScope colors;
    setSpectrogramColors(colors);
    FakePainterParent parent;
    while (glError() != 0) {
    }

    SpectrogramRig rig(session, &parent, true);
    EXPECT_FALSE(rig.painter->isInstanced());
    QImage image;
    for (const Delivery* delivery : {&firstDelivery, &secondDelivery, &thirdDelivery}) {
        ASSERT_FALSE(deliver(rig.buffer, *delivery));
        image = rig.frame();
    }
    EXPECT_EQ(glError(), 0u);
    saveOpaque(image, QStringLiteral("spectrogram-legacy"));
    EXPECT_EQ(spectrogramMismatches(image, true,
                                    {binsOver({{{0, 500}, 60}, {{500, 600}, 140}, {{600, 640}, 100}}), {40, 60}},
                                    *session),
              "");
}

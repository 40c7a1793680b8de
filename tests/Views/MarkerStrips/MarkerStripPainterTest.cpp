// The marker strip painter on a plain image: which markers it draws, where
// it records them for picking, and what it leaves alone. The strip maps
// frames 200..1200 onto pixels 0..500 (2 frames a pixel).
#include "MarkerStrips/MarkerStripPainter.h"
#include "Markers/FileMarker.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Settings/LinearMapping.h"
#include "Views/GL/GlTestSupport.h"
#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Lists = MarkerStripPainter::HitLists;

constexpr int64_t fileId = 7;
constexpr int stripWidth = 500;
constexpr int stripHeight = 30;
constexpr uint32_t stripRed = 0x0000E0;   // packed: red in the low byte
constexpr uint32_t stripBlue = 0xE00000;
const QColor stripBackground(0x20, 0x20, 0x20);
const FrameRange visible(200, 1200);
// A frame f lands on pixel (f - 200) / 2, so frame 500 is pixel 150; the pixel numbers expected in
// the tests below follow from this and change with it.
const LinearMapping mapping(200.0, 1200.0, 0.0, 500.0);

QRgb rgbOf(uint32_t packed)
{
    return ColorTable::toQColor(packed).rgb();
}

QRgb outlineOf(uint32_t packed, bool current)
{
    // Outline pixels are compared for equality, so the two factors have to agree with the shade
    // the painter uses.
    return rgbOf(FileMarker::shadeColor(packed, current, 2.5, 1.0));
}

class MarkerStripPainterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The whole-file marker has to go in first: it takes index 0, which resize(1) in the case
        // table keeps, and it makes the first added marker number 101.
        markers.createWholeFileMarker(20000, fileId);
        FontTable::getFont(FontTable::Markers).applyToQFont(font, 1.0);
        image.fill(stripBackground);
    }

    // A marker after the whole-file one; its id is returned.
    int64_t add(FrameRange range, int32_t kind, uint32_t rgb = stripRed, const QString& text = QString())
    {
        // Taken from the count before the insertion, so ids run 101, 102, 103 and start again at
        // 101 once the list has been cut back to one entry.
        const int64_t id = 100 + static_cast<int64_t>(markers.size());
        markers.markers.emplace_back(fileId, id, range, text, static_cast<int32_t>(rgb), kind, false);
        return id;
    }

    // Paints the markers once over whatever the image already holds. The QPainter ends when it
    // leaves this scope, so the tests read and refill an image that is no longer being painted on.
    // A baseline of 0 stands for a strip without labels.
    Lists draw(int baseline)
    {
        Lists lists;
        QPainter p(&image);
        MarkerStripPainter strip;
        strip.painter = &p;
        strip.height = stripHeight;
        strip.baseline = baseline;
        strip.hitLists = &lists;
        strip.drawMarkers(&font, markers, mapping, visible);
        return lists;
    }

    int labelBaseline() const { return getFontHeight(font) + MarkerStripPainter::topMargin; }

    FileMarkerData markers;
    QFont font;
    // Without an alpha channel, pixel() returns opaque values, which can equal those of
    // QColor::rgb().
    QImage image{stripWidth, stripHeight, QImage::Format_RGB32};
};

TEST_F(MarkerStripPainterTest, TheWholeFileMarkerAloneDrawsAndRecordsNothing)
{
    const QImage before = image.copy();
    const Lists lists = draw(labelBaseline());
    for (const std::vector<int>& list : lists)
        EXPECT_TRUE(list.empty());
    EXPECT_EQ(image, before);
}

// Where each kind of marker is recorded, with and without labels; without
// them (baseline 0) not one pixel changes.
TEST_F(MarkerStripPainterTest, RecordsEveryDrawnMarkerInItsListWithOrWithoutLabels)
{
    struct Case
    {
        const char* name;
        FrameRange range;
        int32_t kind;
        bool current;
        bool visible;
        int list;                 // -1: recorded nowhere
        std::vector<int> positions;
    };
    using L = MarkerStripPainter;
    // At 2 frames a pixel, 300 to 304 is 2 pixels and counts as a point, while 300 to 306 is 3
    // pixels and records both edges, 50 and 53. A wider take records its start only. Frame 100
    // would be pixel -50 and is recorded as 0. The visible range is half open: a range ending at
    // 200 or a marker starting at 1200 is left out.
    const std::vector<Case> cases = {
        {"range 2 px wide is a point", {300, 304}, 0, false, true, L::PointList, {50}},
        {"range 3 px wide", {300, 306}, 0, false, true, L::RangeEdgeList, {50, 53}},
        {"take under 3 px is a point", {300, 304}, 1, false, true, L::PointList, {50}},
        {"take", {300, 500}, 1, false, true, L::BarList, {50}},
        {"point", {500, 500}, 5, false, true, L::PointList, {150}},
        {"current range", {300, 306}, 0, true, true, L::CurrentList, {50, 53}},
        {"current take", {300, 500}, 1, true, true, L::CurrentList, {50}},
        {"current point", {500, 500}, 5, true, true, L::CurrentList, {150}},
        {"range from before the visible start", {100, 400}, 0, false, true, L::RangeEdgeList, {0, 100}},
        {"range ending at the visible start", {100, 200}, 0, false, true, -1, {}},
        {"range from the visible end", {1200, 1300}, 0, false, true, -1, {}},
        {"point before the visible start", {100, 100}, 5, false, true, -1, {}},
        {"point at the visible end", {1200, 1200}, 5, false, true, -1, {}},
        {"hidden range", {300, 400}, 0, false, false, -1, {}},
        {"hidden point", {500, 500}, 5, false, false, -1, {}},
        {"reversed range", {400, 300}, 0, false, true, -1, {}},
    };
    for (const Case& c : cases) {
        for (const int baseline : {labelBaseline(), 0}) {
            SCOPED_TRACE(std::string(c.name) + (baseline ? " with labels" : " without labels"));
            // Drops the marker of the previous pass and keeps the whole-file one.
            markers.markers.resize(1);
            const int64_t id = add(c.range, c.kind);
            markers.markers.back().visible = c.visible;
            // Set on every pass, with 0 for no current marker: the ids repeat, so an id left from
            // an earlier case would make this marker current too.
            markers.setCurrentMarkerId(c.current ? id : 0);
            image.fill(stripBackground);
            const QImage before = image.copy();
            const Lists lists = draw(baseline);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(lists[i], i == c.list ? c.positions : std::vector<int>()) << "list " << i;
            // Recording does not depend on the baseline, painting does: at baseline 0 a marker
            // still fills its list but leaves the image as it was.
            if (baseline == 0 || c.list < 0)
                EXPECT_EQ(image, before);
            else
                EXPECT_NE(image, before);
        }
    }
}

TEST_F(MarkerStripPainterTest, ARangeIsAnOutlinedBoxBelowTheTopMargin)
{
    add({300, 340}, 0);  // pixels 50..70
    const int b = labelBaseline();
    draw(b);
    // Halfway between the top outline at topMargin and row b - 1, the first row below the bottom
    // outline, so the fill shows here.
    const int mid = (b - 1 + MarkerStripPainter::topMargin) / 2;
    EXPECT_EQ(image.pixel(60, mid), rgbOf(stripRed));
    EXPECT_EQ(image.pixel(50, mid), outlineOf(stripRed, false));
    EXPECT_EQ(image.pixel(70, mid), outlineOf(stripRed, false));
    EXPECT_EQ(image.pixel(60, MarkerStripPainter::topMargin), outlineOf(stripRed, false));
    EXPECT_EQ(image.pixel(60, b - 2), outlineOf(stripRed, false));
    // Nothing beyond the box.
    for (const QPoint outside : {QPoint(49, mid), QPoint(71, mid), QPoint(60, 1), QPoint(60, b - 1)})
        EXPECT_EQ(image.pixel(outside), stripBackground.rgb()) << outside.x() << "," << outside.y();
}

TEST_F(MarkerStripPainterTest, TheCurrentRangeLiesOnTopOfTheOthers)
{
    // The first overlaps the second; drawn in list order, the second would
    // cover the overlap.
    const int64_t first = add({300, 500}, 0, stripRed);   // pixels 50..150
    const int64_t second = add({400, 600}, 0, stripBlue); // pixels 100..200
    const int b = labelBaseline();
    const int y = (b - 1 + MarkerStripPainter::topMargin) / 2 + 1;
    markers.setCurrentMarkerId(first);
    draw(b);
    // Pixel 125 is in the overlap, 100 to 150. The first range was added earlier, so its red shows
    // here only because the current range ends up on top.
    EXPECT_EQ(image.pixel(125, y), rgbOf(stripRed));
    EXPECT_EQ(image.pixel(50, y), outlineOf(stripRed, true));
    EXPECT_EQ(image.pixel(175, y), rgbOf(stripBlue));

    image.fill(stripBackground);
    markers.setCurrentMarkerId(second);
    draw(b);
    EXPECT_EQ(image.pixel(125, y), rgbOf(stripBlue));
    EXPECT_EQ(image.pixel(50, y), outlineOf(stripRed, false));
}

TEST_F(MarkerStripPainterTest, ATakeIsABarOnTheBaseline)
{
    add({300, 500}, 1, stripBlue);  // pixels 50..150
    const int b = labelBaseline();
    draw(b);
    // The bar is three rows high, outline, fill and outline, and ends just above row b.
    EXPECT_EQ(image.pixel(120, b - 3), outlineOf(stripBlue, false));
    EXPECT_EQ(image.pixel(120, b - 2), rgbOf(stripBlue));
    EXPECT_EQ(image.pixel(120, b - 1), outlineOf(stripBlue, false));
    EXPECT_EQ(image.pixel(120, b), stripBackground.rgb());
    EXPECT_EQ(image.pixel(151, b - 2), stripBackground.rgb());
}

TEST_F(MarkerStripPainterTest, APointIsATriangleWithItsTipBelowTheBaseline)
{
    add({500, 500}, 5, stripBlue);  // pixel 150
    const int b = labelBaseline();
    draw(b);
    const int tip = b + MarkerStripPainter::pointMarkerOffset();
    // Distances are measured from the tip and multiplied by the vertical screen factor; at factor
    // 1 the triangle is blue 6 rows above the tip and gone 8 pixels to either side.
    const double scale = DpiScale::instance()->getFactorY();
    // The middle of the triangle is its colour; nothing lies below its tip
    // or beside its top corners.
    EXPECT_EQ(image.pixel(150, tip - static_cast<int>(6 * scale)), rgbOf(stripBlue));
    for (int x = 140; x <= 160; ++x)
        EXPECT_EQ(image.pixel(x, tip + 1), stripBackground.rgb()) << x;
    EXPECT_EQ(image.pixel(150 - static_cast<int>(8 * scale), tip - static_cast<int>(6 * scale)), stripBackground.rgb());
    EXPECT_EQ(image.pixel(150 + static_cast<int>(8 * scale), tip - static_cast<int>(6 * scale)), stripBackground.rgb());
}

TEST_F(MarkerStripPainterTest, ShowsEveryKindForTheEye)
{
    add({240, 420}, 0, stripRed, QStringLiteral("Vowel a"));
    add({460, 700}, 1, 0x30A030, QStringLiteral("take 3"));
    add({640, 900}, 0, stripBlue, QStringLiteral("current"));
    add({950, 950}, 5, 0x00C0F0);
    add({1000, 1003}, 0, stripRed);  // narrower than 3 px
    // Id 103 is the third marker added, 640 to 900, whose edges are (640 - 200) / 2 = 220 and 350;
    // both have to be in the current list.
    markers.setCurrentMarkerId(103);
    const Lists lists = draw(labelBaseline() + 4);
    EXPECT_EQ(lists[MarkerStripPainter::CurrentList], (std::vector<int>{220, 350}));
    // Doubled in size for looking at; the test itself only asks for a non-empty result from
    // saving.
    EXPECT_FALSE(GlTestSupport::saveTestImage(image.scaled(image.size() * 2), QStringLiteral("MarkerStripPainter"))
                     .isEmpty());
}

} // namespace

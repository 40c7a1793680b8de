/*
 * Renders the keyboard pictures into QImages and checks them by reading pixels at places computed
 * from the renderer's own geometry. The fixture's render() lays out the axis, brings the renderer
 * up to date and returns it, and the tests then read image(), geometry() or the atlas. Playing and
 * Selected are set to pure red and pure blue, so a tint shows in the channels whatever the
 * texture's shading. The images belong to the one renderer, so each render() replaces what an
 * earlier one showed.
 */
#include "Keyboard/KeyboardRenderer.h"
#include "Settings/ColorTable.h"
#include "Views/GL/GlTestSupport.h"
#include "Views/Keyboard/KeyboardTestSupport.h"
#include <QColor>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

using KeyboardTestSupport::layOutAxis;

// Returns the channels as an array so that one EXPECT_EQ compares all four and prints them on
// failure.
std::array<int, 4> rgba(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return {c.red(), c.green(), c.blue(), c.alpha()};
}

const std::array<int, 4> background{50, 50, 50, 255};

// Playing pure red, Selected pure blue (red in the low byte), restored
// afterwards.
class KeyboardRendererTest : public ::testing::Test
{
protected:
    // The old colours are read before they are overwritten. reloadStyle comes last, because the
    // renderer was built with the fixture, before these colours were set.
    void SetUp() override
    {
        playing = ColorTable::getColor(ColorTable::Playing);
        selected = ColorTable::getColor(ColorTable::Selected);
        ColorTable::getInstance().setColor(ColorTable::Playing, 0x0000FF);
        ColorTable::getInstance().setColor(ColorTable::Selected, 0xFF0000);
        renderer.reloadStyle();
    }
    // The colour table is shared by the whole process, so tests that run later would otherwise see
    // red and blue.
    void TearDown() override
    {
        ColorTable::getInstance().setColor(ColorTable::Playing, playing);
        ColorTable::getInstance().setColor(ColorTable::Selected, selected);
    }
    // Takes length, start and view size in logical pixels; ratio turns them into device pixels.
    // The steps depend on each other: the orientation decides which textures are needed, the
    // images are made from those, and the labels go on top of finished images. The result is the
    // fixture's own renderer, not a copy.
    KeyboardRenderer& render(int length, int start, int w, int h, bool vertical, double ratio = 1.0)
    {
        // The axis is in logical pixels; the renderer scales it by the ratio.
        layOutAxis(axis, length, start, vertical ? h : w, vertical);
        renderer.updateOrientation();
        if (!renderer.texturesLoaded())
            renderer.loadTextures();
        renderer.renderImages(w, h, ratio);
        renderer.drawLabels();
        return renderer;
    }

    uint32_t playing = 0;
    uint32_t selected = 0;
    // Declared before the renderer, which is given its address and so must be built after it and
    // destroyed before it.
    LinLogConverter axis;
    KeyboardRenderer renderer{&FrequencyConverter::instance(), &axis};
};

// The first case fills the view with keys, the two with length 700 leave background on both sides
// (0 to 49 and 750 to 799), and the last ends at -680, so the view is all background.
TEST_F(KeyboardRendererTest, TheKeyboardLengthComesFromTheAxisAndTheRestOfTheViewIsBackground)
{
    struct Case
    {
        int length;
        int start;
        bool vertical;
    };
    const Case cases[] = {{5320, -2000, false}, {700, 50, false}, {700, 50, true}, {5320, -6000, false}};
    for (const Case& c : cases) {
        KeyboardRenderer& r = render(c.length, c.start, c.vertical ? 60 : 800, c.vertical ? 800 : 60, c.vertical);
        SCOPED_TRACE(testing::Message() << "length " << c.length << " start " << c.start << " vertical " << c.vertical);
        ASSERT_TRUE(r.texturesLoaded()) << "the key textures are in the resources";
        EXPECT_EQ(r.geometry().getLength(), c.length);
        EXPECT_EQ(r.geometry().getStart(), c.start);
        // The sign is turned round: a start of -2000 means the view begins 2000 pixels into the
        // keyboard.
        EXPECT_EQ(r.getKeyboardStart(), -c.start);
        const QImage& up = r.image(KeyboardRenderer::Up);
        ASSERT_EQ(up.size(), c.vertical ? QSize(60, 800) : QSize(800, 60));
        // Along the axis: before the keyboard, on it, after it.
        const auto at = [&](int along) {
            // Vertically the axis runs up from the bottom, so position 0 is row 799. The 30 is the
            // middle of the breadth of 60.
            return c.vertical ? rgba(up, 30, 799 - along) : rgba(up, along, 30);
        };
        for (int along : {0, c.start - 1, c.start + c.length, 799}) {
            // Skips places outside the view and places on the keyboard. For start 50 and length
            // 700, all four remain: 0, 49, 750 and 799.
            if (along < 0 || along >= 800 || (along >= c.start && along < c.start + c.length))
                continue;
            // (The white-down picture is tinted whole, background too; the
            // overlay only ever shows its keys.)
            for (int image : {KeyboardRenderer::Up, KeyboardRenderer::BlackDown}) {
                const QImage& picture = r.image(image);
                EXPECT_EQ(c.vertical ? rgba(picture, 30, 799 - along) : rgba(picture, along, 30), background)
                    << "image " << image << " at " << along;
            }
        }
        // Ten pixels into the keyboard, or the view's edge if that lies outside: start -2000 gives
        // 0, which is on the keys. For start -6000 it is 0 too, but beyond the keyboard, so the
        // check is skipped.
        const int inside = std::clamp(c.start + 10, 0, 799);
        if (inside >= c.start && inside < c.start + c.length) {
            EXPECT_NE(at(inside), background) << "the keys show at " << inside;
        }
    }
}

TEST_F(KeyboardRendererTest, PanningReusesTheResizedKeyboardsAndANewBreadthOrStyleResizesAgain)
{
    render(5320, -2000, 800, 60, false);
    // The counts that follow are compared with this one, so resizes made by the first render do
    // not matter.
    const uint32_t first = renderer.getResizeCount();
    render(5320, -2500, 800, 60, false);
    EXPECT_EQ(renderer.getResizeCount(), first) << "only C0's place moved";
    render(5320, -2500, 800, 61, false);
    EXPECT_EQ(renderer.getResizeCount(), first + 1) << "another breadth";
    renderer.reloadStyle();
    render(5320, -2500, 800, 61, false);
    EXPECT_EQ(renderer.getResizeCount(), first + 2) << "a style change drops every buffer";
    render(5320, -2500, 61, 800, true);
    EXPECT_EQ(renderer.getResizeCount(), first + 3) << "the other orientation loads its own textures";
    EXPECT_TRUE(renderer.isVertical());
}

// tint multiplies: red has grey 76, so 200 * 76 / 255 = 59.6 gives 60. tintRect goes from the
// colour at black to white at white: 200 + 55 * 76 / 255 = 216.4 gives 216.
TEST_F(KeyboardRendererTest, TintScalesTheColourByTheGreyAndTintRectTurnsDarkIntoTheColour)
{
    struct Case
    {
        QColor source;
        std::array<int, 4> tinted;   // tint with (200, 100, 50)
        std::array<int, 4> keyed;    // tintRect with (200, 100, 50)
    };
    // Grey of pure red: 9798 * 255 / 32768 = 76.2 -> 76.
    const Case cases[] = {
        {QColor(255, 255, 255), {200, 100, 50, 255}, {255, 255, 255, 255}},
        {QColor(0, 0, 0), {0, 0, 0, 255}, {200, 100, 50, 255}},
        {QColor(255, 0, 0), {60, 30, 15, 255}, {216, 146, 111, 255}},
    };
    const std::array<uint8_t, 4> colour{{200, 100, 50, 255}};
    for (const Case& c : cases) {
        // This format does not premultiply alpha; otherwise the marker colour (1, 2, 3) with alpha
        // 77 could not be read back exactly.
        QImage source(4, 2, QImage::Format_RGBA8888);
        source.fill(c.source);
        EXPECT_EQ(rgba(KeyboardRenderer::tint(source, colour), 3, 1), c.tinted) << c.source.name().toStdString();
        QImage keyed = source;
        // The rectangle below covers columns 1 and 2, so these two corner pixels lie just outside
        // it and must keep colour and alpha.
        keyed.setPixelColor(0, 0, QColor(1, 2, 3, 77));
        keyed.setPixelColor(3, 1, QColor(1, 2, 3, 77));
        KeyboardRenderer::tintRect(keyed, QRect(1, 0, 2, 2), colour);
        EXPECT_EQ(rgba(keyed, 1, 1), c.keyed) << c.source.name().toStdString();
        EXPECT_EQ(rgba(keyed, 0, 0), (std::array<int, 4>{1, 2, 3, 77})) << "outside the rectangle";
        EXPECT_EQ(rgba(keyed, 3, 1), (std::array<int, 4>{1, 2, 3, 77}));
    }
}

TEST_F(KeyboardRendererTest, PlayingTintsOnlyThePressedKeysAndSelectedTintsWholePictures)
{
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        KeyboardRenderer& r = render(5320, -2000, vertical ? 60 : 800, vertical ? 800 : 60, vertical);
        const KeyboardGeometry& keys = r.geometry();
        // C4 begins at 2128 of 5320, so a start of -2000 puts it 128 pixels into the view, with
        // C#4 beside it.
        const QPoint black = keys.keyRects(49).rear.center();      // C#4
        // C4's front part beside its label.
        const QRect c4 = keys.keyRects(48).front;
        // Ten pixels from the key's side along the axis, since the label is centred there and its
        // dark text would spoil the colour test.
        const QPoint whiteFront = vertical ? QPoint(c4.center().x(), c4.top() + 10) : QPoint(c4.left() + 10, c4.center().y());
        const auto isRed = [](std::array<int, 4> p) { return p[0] > 150 && p[1] < 60 && p[2] < 60; };
        const auto isBlue = [](std::array<int, 4> p) { return p[2] > 150 && p[0] < 60 && p[1] < 60; };
        // Allows small differences between channels, so a slightly coloured texture still counts
        // as untinted.
        const auto isGrey = [](std::array<int, 4> p) { return std::abs(p[0] - p[1]) < 8 && std::abs(p[1] - p[2]) < 8; };
        const QImage& blackDown = r.image(KeyboardRenderer::BlackDown);
        EXPECT_TRUE(isRed(rgba(blackDown, black.x(), black.y()))) << "a pressed black key in Playing";
        EXPECT_TRUE(isGrey(rgba(blackDown, whiteFront.x(), whiteFront.y()))) << "white keys keep the texture";
        const QImage& whiteDown = r.image(KeyboardRenderer::WhiteDown);
        EXPECT_TRUE(isRed(rgba(whiteDown, whiteFront.x(), whiteFront.y())));
        for (int image : {KeyboardRenderer::UpSelected, KeyboardRenderer::WhiteDownSelected})
            EXPECT_TRUE(isBlue(rgba(r.image(image), whiteFront.x(), whiteFront.y()))) << image;
        // Only red is checked: blue scaled by a grey has no red however dark the key is, while a
        // key still in the Playing colour would have some.
        EXPECT_EQ(r.image(KeyboardRenderer::BlackDownSelected).pixelColor(black).red(), 0);
    }
}

// The five tiles are joined across the keyboard's breadth. At ratio 1.5 a view of 400 by 60
// becomes 600 by 90, so the vertical atlas is 450 by 600 and the horizontal one 600 by 450.
TEST_F(KeyboardRendererTest, TheAtlasRunsAlongXWhenVerticalAndAlongYWhenHorizontal)
{
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        KeyboardRenderer& r = render(5320, -2000, vertical ? 60 : 400, vertical ? 400 : 60, vertical, 1.5);
        const QSize tile = vertical ? QSize(90, 600) : QSize(600, 90);
        EXPECT_EQ(r.geometry().getLength(), 7980) << "5320 logical pixels";
        ASSERT_EQ(r.image(KeyboardRenderer::Up).size(), tile) << "device pixels";
        const QImage atlas = r.makeStateAtlas();
        EXPECT_EQ(atlas.size(), vertical ? QSize(tile.width() * 5, tile.height()) : QSize(tile.width(), tile.height() * 5));
        EXPECT_EQ(atlas.devicePixelRatio(), 1.5);
        EXPECT_EQ(r.tileStep(), vertical ? tile.width() : tile.height());
        // The tile order inside the atlas. Up is not among them, so tile 0 is WhiteDown.
        const int order[] = {KeyboardRenderer::WhiteDown, KeyboardRenderer::BlackDown, KeyboardRenderer::UpSelected,
                             KeyboardRenderer::WhiteDownSelected, KeyboardRenderer::BlackDownSelected};
        const QPoint probe = r.geometry().keyRects(49).rear.center();
        for (int t = 0; t < 5; ++t) {
            // Image coordinates are device pixels whatever the atlas's pixel ratio, so the step is
            // added unscaled.
            const QPoint at = probe + (vertical ? QPoint(t * r.tileStep(), 0) : QPoint(0, t * r.tileStep()));
            // The atlas is expected to be opaque, so the alpha byte of the expected pixel is
            // forced to 255.
            EXPECT_EQ(atlas.pixel(at), r.image(order[t]).pixel(probe) | 0xFF000000u) << "tile " << t;
        }
    }
}

// Where image 0 differs from image 1 within a white key's front part is
// where its label lies (the two textures agree on the white keys).
QRect labelBox(const KeyboardRenderer& r, int note)
{
    // Leave out the rows next to the black keys, where the resized
    // textures blend the two kinds of black key.
    const QRect front = r.geometry().keyRects(note).front.adjusted(r.isVertical() ? 6 : 0, r.isVertical() ? 0 : 6, 0, 0);
    const QImage& up = r.image(KeyboardRenderer::Up);
    const QImage& other = r.image(KeyboardRenderer::BlackDown);
    // Starts empty, and uniting an empty rectangle with a pixel gives that pixel. If the pictures
    // agree everywhere it stays empty, which the callers read as no label.
    QRect box;
    for (int y = front.top(); y <= front.bottom(); ++y)
        for (int x = front.left(); x <= front.right(); ++x)
            if (up.pixel(x, y) != other.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(KeyboardRendererTest, LabelsSitAtTheFrontOfTheirKeysAndVanishWhenKeysGetNarrow)
{
    const QFontMetrics metrics(renderer.getLabelFont());
    // Horizontal: centred on C4, the text's bottom 6 pixels above the front edge.
    render(5320, -2000, 800, 80, false);
    const QRect c4 = labelBox(renderer, 48);
    ASSERT_FALSE(c4.isEmpty());
    EXPECT_NEAR(c4.center().x(), renderer.geometry().keyRects(48).front.center().x(), 3);
    // With breadth 80 the text box ends at row 73. The visible strokes end somewhere inside its
    // height, so the lower bound allows one full line height.
    EXPECT_LE(c4.bottom(), 80 - 6 - 1);
    EXPECT_GE(c4.bottom(), 80 - 6 - metrics.height());
    // Vertical: right-aligned 6 pixels from the front edge, centred on the key.
    render(5320, -2000, 80, 800, true);
    const QRect v4 = labelBox(renderer, 48);
    ASSERT_FALSE(v4.isEmpty());
    EXPECT_LE(v4.right(), 80 - 6);
    // Leaves 4 pixels for the blank space that a glyph may have on its right.
    EXPECT_GE(v4.right(), 80 - 6 - 4);
    EXPECT_NEAR(v4.center().y(), renderer.geometry().keyRects(48).front.center().y(), 3);
    // White keys narrower than "G0" carry no labels.
    const int narrow = (metrics.horizontalAdvance(QStringLiteral("G0")) - 1) * 70;
    render(narrow, 0, 800, 80, false);
    for (int note : {0, 2, 4})
        EXPECT_TRUE(labelBox(renderer, note).isEmpty()) << note;
    // Rendered again at the wide size, because the narrow render has replaced the labelled
    // picture.
    GlTestSupport::saveTestImage(render(5320, -2000, 800, 80, false).image(KeyboardRenderer::Up),
                                 QStringLiteral("KeyboardRenderer-up"));
}

} // namespace

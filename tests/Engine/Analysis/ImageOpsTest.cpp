/*
 * Runs the pixel operations, the QImage views and the resizer on small images and compares the
 * pixels read back with values worked out by hand or by a formula. The helpers build an image from
 * a function of position and channel, and read one pixel back as four ints, so a test is mostly a
 * table of inputs and expected pixels. Views write straight into the buffer or QImage they were
 * taken from, which is how an operation on a view, or on a part of one, shows up in its owner.
 * Operations that return a bool are also given mismatched sizes or channel counts, where they must
 * return false.
 */
#include "Analysis/ImageOps.h"
#include <QImage>
#include <gtest/gtest.h>
#include <array>
#include <cstdint>
#include <functional>
#include <random>

using namespace ImageOps;

namespace {

using Pixel = std::array<int, 4>;

// A buffer whose pixel (x, y) channel c is value(x, y, c).
ImageBuffer makeImage(int32_t width, int32_t height, int32_t channels,
                      const std::function<int(int32_t, int32_t, int32_t)>& value)
{
    ImageBuffer image(width, height, channels);
    // Rows are reached through row(y), as a row may be longer in memory than width * channels; the
    // index x * channels + c holds only within one row.
    ImageView view = image.view();
    // The value function is called row by row, then by pixel, then by channel, which fixes the
    // picture a random generator produces. Its result is cut to a byte, so it has to stay within 0
    // to 255: 256 would be stored as 0.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < channels; ++c)
                view.row(y)[x * channels + c] = static_cast<uint8_t>(value(x, y, c));
    return image;
}

// Only the first entries of p, as many as there are channels, reach the image: {1, 2, 3, 4} in
// three channels loses the 4. More than four channels would read past the end of p.
ImageBuffer onePixel(const Pixel& p, int32_t channels)
{
    return makeImage(1, 1, channels, [&](int32_t, int32_t, int32_t c) { return p[static_cast<size_t>(c)]; });
}

// Widens the byte to int, so that a failed comparison prints a number and not a character. The
// caller keeps x, y and c inside the view.
int at(const ConstImageView& view, int32_t x, int32_t y, int32_t c)
{
    return view.row(y)[x * view.channels + c];
}

// Channels the view lacks stay 0 from the initialisation, so a three-channel pixel compares equal
// to a Pixel ending in 0. The view may have at most four channels.
Pixel pixelOf(const ConstImageView& view, int32_t x = 0, int32_t y = 0)
{
    Pixel p{};
    for (int32_t c = 0; c < view.channels; ++c)
        p[static_cast<size_t>(c)] = at(view, x, y, c);
    return p;
}

}  // namespace

// ---------------------------------------------------------------- pixel operations

TEST(ImageOpsTest, GreyWeighsRedGreenAndBlueIn32768ths)
{
    struct Case
    {
        Pixel colour;
        int grey;
    };
    // The weights are 9798, 19235 and 3736, and the result is rounded to the nearest value: 149.7
    // gives 150 and 124.96 gives 125, where cutting off would give 149 and 124. White comes to
    // 255.008 and so still fits a byte.
    const Case cases[] = {
        {{255, 0, 0, 0}, 76},      // 9798 * 255 / 32768 = 76.2
        {{0, 255, 0, 0}, 150},     // 149.7
        {{0, 0, 255, 0}, 29},      // 29.1
        {{255, 255, 255, 0}, 255}, // the weights add up to 32769: still 255
        {{0, 0, 0, 255}, 0},       // alpha plays no part
        {{128, 128, 128, 7}, 128},
        {{10, 200, 40, 0}, 125},   // (97980 + 3847000 + 149440) / 32768 = 124.96
    };
    for (const Case& c : cases) {
        for (int32_t channels : {3, 4}) {
            SCOPED_TRACE(testing::Message() << c.colour[0] << "," << c.colour[1] << "," << c.colour[2] << " in "
                                            << channels << " channels");
            const ImageBuffer colour = onePixel(c.colour, channels);
            ImageBuffer grey(1, 1, 1);
            ASSERT_TRUE(toGrey(colour.view(), grey.view()));
            EXPECT_EQ(at(grey.view(), 0, 0, 0), c.grey);
        }
    }
    ImageBuffer grey(2, 1, 1);
    // The one-pixel source lives until the end of the full expression, long enough for the call; a
    // view of it must not be kept beyond that.
    EXPECT_FALSE(toGrey(onePixel({1, 2, 3, 4}, 3).view(), grey.view())) << "sizes differ";
    // The sizes match here, so the channel count alone has to cause the refusal.
    EXPECT_FALSE(toGrey(onePixel({1, 2, 3, 4}, 1).view(), ImageBuffer(1, 1, 1).view())) << "grey source";
}

TEST(ImageOpsTest, PremultiplyAndOverLeaveAlphaAlone)
{
    struct Case
    {
        const char* name;
        Pixel source;      // straight colour, premultiplied before the over
        // Target alphas such as 99 and 77 differ from the source's alpha, so an over that copied
        // or blended alpha would be noticed.
        Pixel target;      // already premultiplied
        Pixel premultiplied;
        Pixel result;
    };
    // In the half case green premultiplies to 100 * 128 / 255 = 50.2, stored as 50, and the target
    // keeps 200 * 127 / 255 = 99.6 of itself, together 149.6 or 150. White over white is 128 +
    // 127, exactly 255, with no overflow.
    const Case cases[] = {
        {"transparent source keeps the target", {200, 100, 50, 0}, {10, 20, 30, 99}, {0, 0, 0, 0},
         {10, 20, 30, 99}},
        {"opaque source replaces it", {200, 100, 50, 255}, {10, 20, 30, 99}, {200, 100, 50, 255},
         {200, 100, 50, 99}},
        // 200 * 128 / 255 = 100.4; 200 + 200 * 127 / 255 = 99.6 + 0
        {"half", {200, 100, 50, 128}, {200, 200, 200, 77}, {100, 50, 25, 128}, {200, 150, 125, 77}},
        {"white over white stays 255", {255, 255, 255, 128}, {255, 255, 255, 255}, {128, 128, 128, 128},
         {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBuffer source = onePixel(c.source, 4);
        ASSERT_TRUE(premultiply(source.view()));
        EXPECT_EQ(pixelOf(source.view()), c.premultiplied);
        ImageBuffer target = onePixel(c.target, 4);
        // over adds the source colour as it stands, so premultiply has to come first: a straight
        // 200 at alpha 128 would add up to 200 + 99.6, more than a byte holds.
        ASSERT_TRUE(over(source.view(), target.view()));
        EXPECT_EQ(pixelOf(target.view()), c.result);
    }
    // Without a fourth channel there is no alpha to work with, so both operations must refuse.
    ImageBuffer three = onePixel({1, 2, 3, 0}, 3);
    EXPECT_FALSE(premultiply(three.view()));
    EXPECT_FALSE(over(three.view(), onePixel({1, 2, 3, 4}, 4).view()));
}

TEST(ImageOpsTest, TheKeyboardsTintsComposeFromThePrimitives)
{
    // The black keys of a sounding keyboard: C (255 - I) / 255 + 255 I / 255
    // per channel, I the texture's grey; made as the key picture's steps
    // are: alpha = 255 - I over a colour fill, premultiplied, over white.
    const Pixel colour{200, 40, 90, 255};
    // The ends are the plain cases: 0 makes the key opaque and gives the pure colour, 255 makes it
    // transparent and leaves white. For 60 the red is 200 * 195 / 255 + 60 = 212.9.
    for (int texture : {0, 60, 128, 255}) {
        SCOPED_TRACE(texture);
        const ImageBuffer grey = onePixel({texture, 0, 0, 0}, 1);
        ImageBuffer inverted(1, 1, 1);
        // subtractFrom255 works in place, so the grey texture is copied first and stays as it was.
        ASSERT_TRUE(copy(grey.view(), inverted.view()));
        subtractFrom255(inverted.view());
        ImageBuffer key(1, 1, 4);
        // fill writes the alpha too, so it must run before copyToChannel puts the real alpha into
        // channel 3; premultiply in turn needs that alpha in place.
        fill(key.view(), {200, 40, 90, 0});
        ASSERT_TRUE(copyToChannel(inverted.view(), key.view(), 3));
        ASSERT_TRUE(premultiply(key.view()));
        ImageBuffer white(1, 1, 4);
        fill(white.view(), {255, 255, 255, 255});
        ASSERT_TRUE(over(key.view(), white.view()));
        for (int c = 0; c < 3; ++c) {
            // Premultiplying and compositing each round to a whole byte, hence the tolerance of 1.
            const double expected = colour[c] * (255.0 - texture) / 255.0 + texture;
            EXPECT_NEAR(at(white.view(), 0, 0, c), expected, 1.0) << "channel " << c;
        }
        EXPECT_EQ(at(white.view(), 0, 0, 3), 255);
    }
}

TEST(ImageOpsTest, CopiesFillsAndRegions)
{
    // 3 -> 4 keeps the target's alpha; 4 -> 3 drops it.
    ImageBuffer rgba = onePixel({1, 2, 3, 44}, 4);
    ASSERT_TRUE(copyColour(onePixel({9, 8, 7, 0}, 3).view(), rgba.view()));
    EXPECT_EQ(pixelOf(rgba.view()), (Pixel{9, 8, 7, 44}));
    ImageBuffer rgb(1, 1, 3);
    ASSERT_TRUE(copyColour(rgba.view(), rgb.view()));
    // The last 0 is only pixelOf's filler for the missing fourth channel.
    EXPECT_EQ(pixelOf(rgb.view()), (Pixel{9, 8, 7, 0}));
    EXPECT_FALSE(copyColour(onePixel({1, 0, 0, 0}, 1).view(), rgb.view()));
    // Unlike copyColour, copy does not convert between three and four channels.
    EXPECT_FALSE(copy(rgb.view(), rgba.view())) << "channel counts differ";

    // One channel written, the others kept.
    ImageBuffer target = makeImage(3, 2, 4, [](int32_t x, int32_t y, int32_t c) { return 10 * c + x + y; });
    const ImageBuffer grey = makeImage(3, 2, 1, [](int32_t x, int32_t y, int32_t) { return 100 + x + 3 * y; });
    ASSERT_TRUE(copyToChannel(grey.view(), target.view(), 1));
    // Valid channels are 0 to 3. The loop below compares all four, so it also shows that the
    // refused call wrote nothing.
    EXPECT_FALSE(copyToChannel(grey.view(), target.view(), 4));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(pixelOf(target.view(), x, y), (Pixel{x + y, 100 + x + 3 * y, 20 + x + y, 30 + x + y}));

    // Pixel (2, 1) was 3, 13, 23, 33; the grey copy made its second channel 100 + 2 + 3 = 105, and
    // now only the alpha changes.
    fillChannel(target.view(), 3, 255);
    EXPECT_EQ(pixelOf(target.view(), 2, 1), (Pixel{3, 105, 23, 255}));
    // Every channel is inverted, alpha included: 255 becomes 0.
    subtractFrom255(target.view());
    EXPECT_EQ(pixelOf(target.view(), 2, 1), (Pixel{252, 150, 232, 0}));

    // A region: the 2 x 2 block at (1, 1) of a 4 x 3 image, and nothing else.
    ImageBuffer canvas(4, 3, 3);
    fill(canvas.view(), {5, 5, 5, 0});
    const ImageView block = canvas.view().sub(QRect(1, 1, 5, 5));   // clipped to 3 x 2
    ASSERT_EQ(block.width, 3);
    ASSERT_EQ(block.height, 2);
    // The rectangle is relative to block, not to the canvas: its (0, 0) is the canvas pixel (1,
    // 1).
    fill(block.sub(QRect(0, 0, 2, 2)), {50, 60, 70, 0});
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            // No upper limit for y is needed, since the block ends on the canvas's last row, 2.
            const bool inside = x >= 1 && x <= 2 && y >= 1;
            EXPECT_EQ(pixelOf(canvas.view(), x, y), inside ? (Pixel{50, 60, 70, 0}) : (Pixel{5, 5, 5, 0}))
                << x << "," << y;
        }
    // A rectangle wholly outside gives an empty view.
    EXPECT_TRUE(canvas.view().sub(QRect(10, 10, 2, 2)).isEmpty());

    EXPECT_TRUE(ImageBuffer(0, 5, 3).isEmpty());
    // Two channels are not a supported layout, so the buffer stays empty despite its valid size.
    EXPECT_TRUE(ImageBuffer(5, 5, 2).isEmpty());
    // Five pixels of three bytes fill 15 bytes, yet the row is padded to a multiple of 32.
    EXPECT_EQ(ImageBuffer(5, 1, 3).view().step % 32, 0);
}

TEST(ImageOpsTest, ViewsOfQImagesByFormat)
{
    struct Case
    {
        QImage::Format format;
        int32_t channels;   // 0: no view
    };
    // The formats with a view store their bytes in the order red, green, blue, alpha. ARGB32 and
    // RGB32 are 32-bit words whose byte order depends on the machine, with blue first on
    // little-endian ones.
    const Case cases[] = {
        {QImage::Format_Grayscale8, 1}, {QImage::Format_RGB888, 3}, {QImage::Format_RGBA8888, 4},
        {QImage::Format_RGBA8888_Premultiplied, 4}, {QImage::Format_RGBX8888, 4},
        {QImage::Format_ARGB32, 0}, {QImage::Format_RGB32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        QImage image(7, 3, c.format);
        // A new QImage has undefined contents; the check of the untouched neighbour below needs a
        // known 0.
        image.fill(0);
        const ImageView view = viewOf(image);
        EXPECT_EQ(view.channels, c.channels);
        EXPECT_EQ(view.isEmpty(), c.channels == 0);
        if (c.channels == 0)
            continue;
        EXPECT_EQ(view.width, 7);
        // QImage pads its rows to 4 bytes, so seven RGB888 pixels take 24 bytes and not 21; the
        // view has to take over that length.
        EXPECT_EQ(view.step, image.bytesPerLine());
        // The last pixel of the last row is reached only with the right step and channel count; a
        // wrong one would colour some other pixel.
        fill(view.sub(QRect(6, 2, 1, 1)), {255, 255, 255, 255});
        EXPECT_EQ(qRed(image.pixel(6, 2)), 255);
        EXPECT_EQ(qRed(image.pixel(5, 2)), 0);
    }
    // A shared image is detached before it is written.
    QImage original(2, 2, QImage::Format_RGB888);
    original.fill(Qt::black);
    // The assignment copies no pixels: both images share one buffer until one detaches, so a view
    // of the shared data would turn the original red as well.
    QImage shared = original;
    fill(viewOf(shared), {255, 0, 0, 0});
    EXPECT_EQ(original.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(shared.pixel(0, 0), qRgb(255, 0, 0));
}

// ---------------------------------------------------------------- resizing

TEST(ImageOpsTest, AreaAveragingOnlyWhenBothSidesShrink)
{
    struct Case
    {
        int32_t sw, sh, tw, th;
        Resizer::Method method;
    };
    const Case cases[] = {
        {5320, 444, 1000, 60, Resizer::Method::AreaAverage},
        {5320, 444, 6000, 60, Resizer::Method::Lanczos3},
        {5320, 444, 1000, 444, Resizer::Method::Lanczos3},   // equal counts as not below
        {100, 100, 200, 300, Resizer::Method::Lanczos3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resizer::methodFor(c.sw, c.sh, c.tw, c.th), c.method) << c.tw << "x" << c.th;
}

TEST(ImageOpsTest, ResizedImagesKeepConstantsAndMonotoneRamps)
{
    struct Size
    {
        int32_t sw, sh, tw, th;
    };
    const Size sizes[] = {
        {532, 444, 100, 60},   // shrinking: area averaging
        {532, 44, 67, 43},
        {97, 13, 31, 7},
        {532, 44, 1000, 20},   // longer, thinner: Lanczos, widened across
        {40, 30, 123, 77},     // growing both ways
        {40, 30, 40, 30},
        {1, 1, 5, 3},
    };
    for (const Size& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.sw << "x" << s.sh << " -> " << s.tw << "x" << s.th);
        Resizer resizer;

        // A constant stays exactly that constant, channel by channel.
        const ImageBuffer constant = makeImage(s.sw, s.sh, 3, [](int32_t, int32_t, int32_t c) {
            // Staying exact requires each pixel's weights to add up to one: a small shortfall
            // would turn 255 into 254, and 131 shows an error in either direction.
            return c == 0 ? 0 : c == 1 ? 131 : 255;
        });
        ImageBuffer out(s.tw, s.th, 3);
        ASSERT_TRUE(resizer.resize(constant.view(), out.view()));
        for (int32_t y = 0; y < s.th; ++y)
            for (int32_t x = 0; x < s.tw; ++x)
                ASSERT_EQ(pixelOf(out.view(), x, y), (Pixel{0, 131, 255, 0})) << x << "," << y;

        // A ramp along x (the same in every row): still rising along x,
        // the same in every row but for a rounding, and within the ramp's
        // values.
        const ImageBuffer ramp = makeImage(s.sw, s.sh, 3, [&](int32_t x, int32_t, int32_t c) {
            // Channel 1 falls while the others rise, so its order is checked the other way round.
            // As x stays below the width, the rising ramp ends at 219 at most.
            return c == 1 ? 255 - 200 * x / s.sw : 20 + 200 * x / s.sw;
        });
        ASSERT_TRUE(resizer.resize(ramp.view(), out.view()));
        for (int32_t y = 0; y < s.th; ++y)
            for (int32_t x = 0; x < s.tw; ++x) {
                for (int32_t c = 0; c < 3; ++c)
                    ASSERT_NEAR(at(out.view(), x, y, c), at(out.view(), x, 0, c), 1) << x << "," << y;
                // Lanczos weights can be negative and overshoot near an edge; these bounds catch a
                // result that leaves the ramp's range.
                ASSERT_GE(at(out.view(), x, y, 0), 20);
                ASSERT_LE(at(out.view(), x, y, 0), 220);
                if (x > 0) {
                    ASSERT_GE(at(out.view(), x, y, 0), at(out.view(), x - 1, y, 0)) << x;
                    ASSERT_LE(at(out.view(), x, y, 1), at(out.view(), x - 1, y, 1)) << x;
                }
            }

        // The same along y.
        const ImageBuffer down = makeImage(s.sw, s.sh, 3, [&](int32_t, int32_t y, int32_t) {
            return 30 + 190 * y / s.sh;
        });
        ASSERT_TRUE(resizer.resize(down.view(), out.view()));
        for (int32_t y = 1; y < s.th; ++y)
            for (int32_t x = 0; x < s.tw; ++x)
                ASSERT_GE(at(out.view(), x, y, 2), at(out.view(), x, y - 1, 2)) << x << "," << y;
    }
}

TEST(ImageOpsTest, ResizingAveragesWhatItShrinksAndKeepsWhatItDoesNotScale)
{
    // A one-pixel checkerboard of 0 and 250 halved: every pixel the mean,
    // which picking samples would never give.
    const ImageBuffer board = makeImage(64, 32, 3, [](int32_t x, int32_t y, int32_t) { return (x + y) % 2 ? 250 : 0; });
    Resizer resizer;
    ImageBuffer half(32, 16, 3);
    // Each target pixel covers a 2 x 2 block holding two 0s and two 250s: 500 / 4 = 125 exactly.
    ASSERT_TRUE(resizer.resize(board.view(), half.view()));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(at(half.view(), x, y, 0), 125) << x << "," << y;
    // Only one side shrinking (Lanczos, widened): the other side's detail
    // stays, the shrinking side is averaged out.
    const ImageBuffer stripes = makeImage(64, 32, 3, [](int32_t x, int32_t, int32_t) { return x % 2 ? 250 : 0; });
    ImageBuffer narrow(16, 64, 3);
    ASSERT_TRUE(resizer.resize(stripes.view(), narrow.view()));
    // Four source columns go into one, again half 0 and half 250, but Lanczos weights need not
    // balance exactly, hence the tolerance of 6. The outermost columns are left out, as the
    // widened kernel reaches furthest past the edge there.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 1; x < 15; ++x)
            ASSERT_NEAR(at(narrow.view(), x, y, 0), 125, 6) << x << "," << y;   // picking: 0 or 250

    // The same size: every pixel as it was.
    std::mt19937 random(5);
    const ImageBuffer noise = makeImage(37, 23, 3, [&](int32_t, int32_t, int32_t) { return int(random() % 256); });
    ImageBuffer same(37, 23, 3);
    // An exact copy is possible with Lanczos too, since its kernel is 1 at the centre and 0 at
    // every other whole-pixel offset.
    ASSERT_TRUE(resizer.resize(noise.view(), same.view()));
    for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 37; ++x)
            ASSERT_EQ(pixelOf(same.view(), x, y), pixelOf(noise.view(), x, y)) << x << "," << y;

    // One object through several sizes gives what a fresh one gives.
    ImageBuffer again(32, 16, 3);
    // half came from this object's first call, so weights left over from the 16 x 64 or 37 x 23
    // runs would show as a difference.
    ASSERT_TRUE(resizer.resize(board.view(), again.view()));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(pixelOf(again.view(), x, y), pixelOf(half.view(), x, y));

    EXPECT_FALSE(resizer.resize(board.view(), ImageBuffer(10, 10, 4).view())) << "channel counts differ";
    EXPECT_FALSE(resizer.resize(ImageBuffer().view(), half.view())) << "nothing to resize";
}

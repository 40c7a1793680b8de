// Resizing the keyboard strip's ten-octave picture (5320 x 444, 8-bit RGB)
// to 1000 x 60 and to 3000 x 120 with ImageOps::Resizer against
// QImage::scaled with Qt::SmoothTransformation on the same picture, in one
// run: rounds of both back to back, medians per call and of the rounds'
// ratios. One Resizer serves all rounds of a size, as the keyboard keeps
// its own. Prints the figures with their target; exits 0 whatever they are.
#include "Analysis/ImageOps.h"
#include "TimingSupport.h"

#include <QImage>

#include <cstdio>

namespace {

constexpr int sourceWidth = 5320;
constexpr int sourceHeight = 444;
constexpr int rounds = 40;

// Something like ten octaves of keys: a light ground with dark stripes, a
// shading across, and a little noise, so that no row or column is flat.
QImage makeKeyboardPicture()
{
    QImage image(sourceWidth, sourceHeight, QImage::Format_RGB888);
    uint32_t noise = 12345;
    for (int y = 0; y < sourceHeight; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < sourceWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int inOctave = x % 532;
            const bool black = y < 277 && ((inOctave >= 49 && inOctave < 90) || (inOctave >= 144 && inOctave < 185)
                                           || (inOctave >= 272 && inOctave < 313));
            const int base = black ? 30 : 230 - y / 8;
            const int value = std::min(255, base + static_cast<int>((noise >> 24) & 7));
            row[3 * x] = static_cast<uchar>(value);
            row[3 * x + 1] = static_cast<uchar>(value - value / 16);
            row[3 * x + 2] = static_cast<uchar>(value - value / 8);
        }
    }
    return image;
}

}  // namespace

int main()
{
    const QImage picture = makeKeyboardPicture();
    const ImageOps::ConstImageView source = ImageOps::viewOf(picture);
    struct Size
    {
        int width;
        int height;
        const char* what;
    };
    const Size sizes[] = {
        {1000, 60, "ImageOps resize 5320x444 -> 1000x60 vs QImage::scaled"},
        {3000, 120, "ImageOps resize 5320x444 -> 3000x120 vs QImage::scaled"},
    };
    for (const Size& size : sizes) {
        ImageOps::Resizer resizer;
        ImageOps::ImageBuffer target(size.width, size.height, 3);
        QImage scaled;
        // Warm both up (weights, scratch, caches).
        resizer.resize(source, target.view());
        scaled = picture.scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const TimingSupport::PairedTiming timing = TimingSupport::pairedMedians(
            rounds, [&] { resizer.resize(source, target.view()); },
            [&] { scaled = picture.scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); });
        std::printf("%s: %.3f ms per call, QImage::scaled %.3f ms\n", size.what, timing.measured * 1e3,
                    timing.baseline * 1e3);
        TimingSupport::report(size.what, timing, 2.0);
        if (scaled.size() != QSize(size.width, size.height))
            std::printf("QImage::scaled gave %dx%d\n", scaled.width(), scaled.height());
    }
    return 0;
}

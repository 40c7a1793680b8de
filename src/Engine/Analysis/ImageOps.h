#pragma once
#include <QRect>
#include <array>
#include <cstdint>
#include <vector>

class QImage;

// Small image primitives on 8-bit pixels with 1, 3 or 4 interleaved
// channels (grey; R, G, B; R, G, B, A): allocation, copies, grey
// conversion, channel copies, fills, inversion, alpha premultiplication,
// "over" compositing and resizing. They work on views into anyone's memory,
// so a QImage of a byte-ordered format and an ImageBuffer serve alike.
//
// Every operation that takes two images works on equal sizes only and
// answers false (changing nothing) otherwise, or when a channel count does
// not fit; a region is chosen with sub(). Not thread-safe per image.
namespace ImageOps {

// A rectangle of pixels: width x height, rows step bytes apart, channels
// bytes per pixel. Byte is uint8_t or const uint8_t.
template <typename Byte>
struct BasicImageView
{
    Byte* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t step = 0;
    int32_t channels = 0;

    bool isEmpty() const { return !data || width <= 0 || height <= 0; }
    Byte* row(int32_t y) const { return data + static_cast<intptr_t>(y) * step; }
    // The part of the view inside rect (clipped; empty when outside).
    BasicImageView sub(const QRect& rect) const
    {
        const QRect clipped = rect.intersected(QRect(0, 0, width, height));
        if (clipped.isEmpty() || !data)
            return BasicImageView{nullptr, 0, 0, step, channels};
        return BasicImageView{row(clipped.top()) + static_cast<intptr_t>(clipped.left()) * channels,
                              clipped.width(), clipped.height(), step, channels};
    }
    // A writable view reads as a read-only one.
    operator BasicImageView<const uint8_t>() const { return {data, width, height, step, channels}; }
};

using ImageView = BasicImageView<uint8_t>;
using ConstImageView = BasicImageView<const uint8_t>;

// An image that owns its pixels, zeroed at allocation; rows padded to 32
// bytes. Channels other than 1, 3 and 4, or a size that is not positive,
// give an empty buffer.
class ImageBuffer
{
public:
    ImageBuffer() = default;
    ImageBuffer(int32_t width, int32_t height, int32_t channels);

    bool isEmpty() const { return pixels.empty(); }
    int32_t width() const { return w; }
    int32_t height() const { return h; }
    int32_t channels() const { return c; }
    ImageView view() { return ImageView{pixels.data(), w, h, step, c}; }
    ConstImageView view() const { return ConstImageView{pixels.data(), w, h, step, c}; }

private:
    std::vector<uint8_t> pixels;
    int32_t w = 0;
    int32_t h = 0;
    int32_t c = 0;
    int32_t step = 0;
};

// Views of a QImage's pixels: Grayscale8 as 1 channel, RGB888 as 3,
// RGBA8888, RGBA8888_Premultiplied and RGBX8888 as 4; any other format (the
// 32-bit ARGB formats keep their bytes in another order) gives an empty
// view. The writable view detaches a shared image first.
ImageView viewOf(QImage& image);
ConstImageView viewOf(const QImage& image);

// The same channels, byte for byte.
bool copy(const ConstImageView& source, const ImageView& target);
// R, G and B between images of 3 or 4 channels; a 4-channel target keeps
// its alpha.
bool copyColour(const ConstImageView& source, const ImageView& target);
// Grey of a 3- or 4-channel image into a 1-channel one:
// (9798 R + 19235 G + 3736 B) / 32768, rounded.
bool toGrey(const ConstImageView& source, const ImageView& target);
// A 1-channel image into one channel of a wider one; the other channels stay.
bool copyToChannel(const ConstImageView& source, const ImageView& target, int32_t channel);
// Every pixel becomes values (the first `channels` of them).
void fill(const ImageView& target, const std::array<uint8_t, 4>& values);
// One channel of every pixel becomes value.
void fillChannel(const ImageView& target, int32_t channel, uint8_t value);
// Every channel v becomes 255 - v.
void subtractFrom255(const ImageView& target);
// 4 channels: R, G and B become v * A / 255, rounded; A stays.
bool premultiply(const ImageView& target);
// Premultiplied "over" of 4-channel images: target's R, G and B become
// source + target * (255 - source A) / 255, rounded; target's alpha stays.
bool over(const ConstImageView& source, const ImageView& target);

// Resizes 8-bit images of 1, 3 or 4 channels (meant for 3) to the target's
// size: when both factors (target / source size) are below 1 by area
// averaging (each target pixel the mean of the source area it covers);
// otherwise by a Lanczos-3 filter, widened along an axis that shrinks so
// that it still averages. Edges repeat the border pixels. The filter
// weights and the scratch image are kept for the next call of the same
// sizes; one object serves one thread at a time.
class Resizer
{
public:
    enum class Method { AreaAverage, Lanczos3 };
    static Method methodFor(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight);

    // False for an empty image or differing channel counts.
    bool resize(const ConstImageView& source, const ImageView& target);

    // For every target index along one axis the first source index and the
    // weights of the source pixels from there, all within the source.
    struct AxisWeights
    {
        int32_t sourceSize = 0;
        int32_t targetSize = 0;
        Method method = Method::AreaAverage;
        int32_t taps = 0;              // weights per target index
        std::vector<int32_t> first;    // targetSize entries
        std::vector<float> weights;    // targetSize * taps, zero-padded
        void compute(int32_t sourceSize, int32_t targetSize, Method method);
    };

private:
    AxisWeights horizontal;
    AxisWeights vertical;
    std::vector<float> scratch;
};

}  // namespace ImageOps

/*
 * Works on 8-bit images through views that carry a pointer, a size, a row step and a channel
 * count. The simple operations check that their views fit together, refuse or do nothing if not,
 * and then go row by row, leaving any padding between rows alone. Resizer works in two passes:
 * AxisWeights turns each axis into a fixed number of weights per target pixel, the vertical pass
 * writes floats to a scratch image, and the horizontal pass turns those into bytes. Weights and
 * scratch are kept between calls, so calls on one Resizer must not overlap in time.
 */
#include "Analysis/ImageOps.h"
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace ImageOps {

namespace {

// Empty views never match, not even each other, so callers that pass this test can read row 0 and
// loop without further checks.
bool sameSize(const ConstImageView& a, const ImageView& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.width == b.width && a.height == b.height;
}

bool isColour(int32_t channels)
{
    return channels == 3 || channels == 4;
}

// v * a / 255 rounded to the nearest integer, for v, a in 0..255 (v * a
// never lies exactly half-way, 255 being odd).
inline uint8_t scaleBy(int v, int a)
{
    // Adding 127, half of 255 rounded down, makes the truncating division round to nearest. The
    // largest case, 255 * 255, gives 255 and still fits the byte.
    return static_cast<uint8_t>((v * a + 127) / 255);
}

}  // namespace

// ---------------------------------------------------------------- buffers and views

ImageBuffer::ImageBuffer(int32_t width, int32_t height, int32_t channels)
{
    if (width <= 0 || height <= 0 || (channels != 1 && channels != 3 && channels != 4))
        return;
    // Rounds the row up to a multiple of 32 bytes: 5 pixels of 3 channels are 15 bytes and take
    // 32. The 64-bit product cannot overflow, and a row too long for the 32-bit step leaves the
    // buffer without pixels.
    const int64_t rowBytes = (int64_t(width) * channels + 31) / 32 * 32;
    if (rowBytes > INT32_MAX)
        return;
    pixels.assign(static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 0);
    w = width;
    h = height;
    c = channels;
    step = static_cast<int32_t>(rowBytes);
}

namespace {

// Accepts only formats whose bytes lie in memory as grey or as red, green, blue and an optional
// fourth byte. Formats kept as 32-bit words, such as ARGB32, have a byte order that depends on the
// machine; they give 0, which viewOf turns into an empty view.
int32_t channelsOf(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Grayscale8:
        return 1;
    case QImage::Format_RGB888:
        return 3;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX8888:
        return 4;
    default:
        return 0;
    }
}

}  // namespace

ImageView viewOf(QImage& image)
{
    const int32_t channels = channelsOf(image.format());
    if (channels == 0 || image.isNull())
        return ImageView{};
    // The non-const bits() detaches an image that shares its pixels, so writing through the view
    // leaves other copies of the QImage alone. The view only borrows the memory and must not be
    // used after the image is gone or has reallocated.
    return ImageView{image.bits(), image.width(), image.height(), static_cast<int32_t>(image.bytesPerLine()),
                     channels};
}

ConstImageView viewOf(const QImage& image)
{
    const int32_t channels = channelsOf(image.format());
    if (channels == 0 || image.isNull())
        return ConstImageView{};
    // constBits() does not detach, so the view may point at pixels shared with other QImage
    // copies. It lasts only as long as that memory does.
    return ConstImageView{image.constBits(), image.width(), image.height(),
                          static_cast<int32_t>(image.bytesPerLine()), channels};
}

// ---------------------------------------------------------------- copies and conversions

bool copy(const ConstImageView& source, const ImageView& target)
{
    if (!sameSize(source, target) || source.channels != target.channels)
        return false;
    const size_t bytes = static_cast<size_t>(source.width) * static_cast<size_t>(source.channels);
    // memmove allows a row to overlap itself, so copying a view onto itself works. Only the pixel
    // bytes are copied, as the two row steps may differ.
    for (int32_t y = 0; y < source.height; ++y)
        std::memmove(target.row(y), source.row(y), bytes);
    return true;
}

// Copies the three colour channels between any mix of 3 and 4 channels. A fourth channel in the
// target is never written, so a caller that needs a defined alpha has to set it, for instance with
// fillChannel.
bool copyColour(const ConstImageView& source, const ImageView& target)
{
    if (!sameSize(source, target) || !isColour(source.channels) || !isColour(target.channels))
        return false;
    if (source.channels == 3 && target.channels == 3)
        return copy(source, target);
    const int32_t from = source.channels;
    const int32_t to = target.channels;
    for (int32_t y = 0; y < source.height; ++y) {
        const uint8_t* s = source.row(y);
        uint8_t* t = target.row(y);
        for (int32_t x = 0; x < source.width; ++x, s += from, t += to) {
            t[0] = s[0];
            t[1] = s[1];
            t[2] = s[2];
        }
    }
    return true;
}

bool toGrey(const ConstImageView& source, const ImageView& target)
{
    if (!sameSize(source, target) || !isColour(source.channels) || target.channels != 1)
        return false;
    const int32_t from = source.channels;
    for (int32_t y = 0; y < source.height; ++y) {
        const uint8_t* s = source.row(y);
        uint8_t* t = target.row(y);
        // Fixed-point weights with 15 fractional bits; 16384 is one half, for rounding. They add
        // up to 32769, one more than 1.0, yet white still fits: 255 * 32769 + 16384 = 8372479, and
        // shifted by 15 that is 255.
        for (int32_t x = 0; x < source.width; ++x, s += from)
            t[x] = static_cast<uint8_t>((9798 * s[0] + 19235 * s[1] + 3736 * s[2] + 16384) >> 15);
    }
    return true;
}

bool copyToChannel(const ConstImageView& source, const ImageView& target, int32_t channel)
{
    if (!sameSize(source, target) || source.channels != 1 || channel < 0 || channel >= target.channels)
        return false;
    const int32_t to = target.channels;
    for (int32_t y = 0; y < source.height; ++y) {
        const uint8_t* s = source.row(y);
        // Starts at the wanted channel and steps a whole pixel at a time, so the other channels
        // keep their values.
        uint8_t* t = target.row(y) + channel;
        for (int32_t x = 0; x < source.width; ++x, t += to)
            *t = s[x];
    }
    return true;
}

// Uses only as many of the four values as the target has channels. The first row is written pixel
// by pixel and then copied to the others.
void fill(const ImageView& target, const std::array<uint8_t, 4>& values)
{
    if (target.isEmpty() || target.channels < 1 || target.channels > 4)
        return;
    const int32_t channels = target.channels;
    uint8_t* first = target.row(0);
    for (int32_t x = 0; x < target.width; ++x)
        std::memcpy(first + static_cast<intptr_t>(x) * channels, values.data(), static_cast<size_t>(channels));
    const size_t bytes = static_cast<size_t>(target.width) * static_cast<size_t>(channels);
    for (int32_t y = 1; y < target.height; ++y)
        std::memcpy(target.row(y), first, bytes);
}

void fillChannel(const ImageView& target, int32_t channel, uint8_t value)
{
    if (target.isEmpty() || channel < 0 || channel >= target.channels)
        return;
    for (int32_t y = 0; y < target.height; ++y) {
        uint8_t* t = target.row(y) + channel;
        for (int32_t x = 0; x < target.width; ++x, t += target.channels)
            *t = value;
    }
}

// Inverts every channel, an alpha channel included. A second call restores the image.
void subtractFrom255(const ImageView& target)
{
    if (target.isEmpty())
        return;
    const int32_t bytes = target.width * target.channels;
    for (int32_t y = 0; y < target.height; ++y) {
        uint8_t* t = target.row(y);
        for (int32_t i = 0; i < bytes; ++i)
            t[i] = static_cast<uint8_t>(255 - t[i]);
    }
}

// Scales the colours by the alpha and leaves the alpha as it is: 200 at alpha 128 becomes 100.
// Nothing records that this was done, so a second call would scale the colours again.
bool premultiply(const ImageView& target)
{
    if (target.isEmpty() || target.channels != 4)
        return false;
    for (int32_t y = 0; y < target.height; ++y) {
        uint8_t* t = target.row(y);
        for (int32_t x = 0; x < target.width; ++x, t += 4) {
            const int a = t[3];
            t[0] = scaleBy(t[0], a);
            t[1] = scaleBy(t[1], a);
            t[2] = scaleBy(t[2], a);
        }
    }
    return true;
}

// Expects source colours already multiplied by their alpha, as premultiply leaves them. A source
// value of 100 at alpha 128 over 200 gives 100 + 200 * 127 / 255, rounded to 200. The target's
// alpha is not changed.
bool over(const ConstImageView& source, const ImageView& target)
{
    if (!sameSize(source, target) || source.channels != 4 || target.channels != 4)
        return false;
    for (int32_t y = 0; y < source.height; ++y) {
        const uint8_t* s = source.row(y);
        uint8_t* t = target.row(y);
        for (int32_t x = 0; x < source.width; ++x, s += 4, t += 4) {
            const int rest = 255 - s[3];
            for (int k = 0; k < 3; ++k)
                t[k] = static_cast<uint8_t>(std::min(255, s[k] + scaleBy(t[k], rest)));
        }
    }
    return true;
}

// ---------------------------------------------------------------- resizing

Resizer::Method Resizer::methodFor(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth,
                                   int32_t targetHeight)
{
    // Both sides have to shrink for averaging: 800 x 600 to 400 x 600 keeps its height and so uses
    // Lanczos on both axes.
    const bool shrinks = targetWidth < sourceWidth && targetHeight < sourceHeight;
    return shrinks ? Method::AreaAverage : Method::Lanczos3;
}

namespace {

double lanczos3(double x)
{
    x = std::fabs(x);
    // The formula below would be 0 / 0 at the centre, where the kernel's limit is 1.
    if (x < 1e-12)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    constexpr double pi = 3.14159265358979323846;
    const double px = pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

}  // namespace

// Computes, for each target index, the first source index and a row of weights that add up to 1.
// Both sizes must be positive, which resize checks beforehand. All rows get the same length, taps,
// so the passes can step through weights at a fixed stride.
void Resizer::AxisWeights::compute(int32_t from, int32_t to, Method how)
{
    // Repeated resizes between the same sizes reuse the tables; an empty first means nothing has
    // been computed yet.
    if (from == sourceSize && to == targetSize && how == method && !first.empty())
        return;
    sourceSize = from;
    targetSize = to;
    method = how;

    // Per target index the weights over the source indices [lo, hi], in
    // double, before they are packed.
    std::vector<std::vector<double>> perTarget(static_cast<size_t>(to));
    std::vector<int32_t> lows(static_cast<size_t>(to));
    const double scale = static_cast<double>(from) / to;   // source pixels per target pixel
    int32_t widest = 1;
    for (int32_t j = 0; j < to; ++j) {
        std::vector<double>& w = perTarget[static_cast<size_t>(j)];
        int32_t lo = 0;
        if (how == Method::AreaAverage) {
            // The source interval [a, b) the target pixel covers.
            const double a = j * scale;
            const double b = (j + 1) * scale;
            lo = std::min(from - 1, static_cast<int32_t>(std::floor(a)));
            const int32_t hi = std::max(lo, std::min(from - 1, static_cast<int32_t>(std::ceil(b)) - 1));
            // Each weight is the length of source pixel i inside [a, b). From 5 to 2 pixels,
            // target 0 covers [0, 2.5) and gets 1, 1, 0.5, which becomes 0.4, 0.4, 0.2 after
            // dividing by the sum.
            for (int32_t i = lo; i <= hi; ++i)
                w.push_back(std::max(0.0, std::min<double>(i + 1, b) - std::max<double>(i, a)));
        } else {
            // Widened by the shrink factor, so that a shrinking axis still
            // averages instead of picking samples.
            const double stretch = std::max(1.0, scale);
            const double radius = 3.0 * stretch;
            // The half-pixel offsets line up pixel centres rather than left edges. From 4 to 8
            // pixels, target 0 has its centre at -0.25 and samples -3 to 2; those from -3 to 0 all
            // add to the weight of pixel 0.
            const double centre = (j + 0.5) * scale - 0.5;
            const int32_t start = static_cast<int32_t>(std::floor(centre - radius)) + 1;
            const int32_t end = static_cast<int32_t>(std::floor(centre + radius));
            lo = std::max(0, std::min(from - 1, start));
            const int32_t hi = std::max(0, std::min(from - 1, end));
            w.assign(static_cast<size_t>(hi - lo + 1), 0.0);
            for (int32_t i = start; i <= end; ++i) {
                // Beyond the edges the border pixel repeats.
                const int32_t clamped = std::max(lo, std::min(hi, i));
                w[static_cast<size_t>(clamped - lo)] += lanczos3((i - centre) / stretch);
            }
        }
        double sum = 0.0;
        for (double v : w)
            sum += v;
        for (double& v : w)
            v = sum != 0.0 ? v / sum : 0.0;
        lows[static_cast<size_t>(j)] = lo;
        widest = std::max(widest, static_cast<int32_t>(w.size()));
    }

    taps = widest;
    first.assign(static_cast<size_t>(to), 0);
    weights.assign(static_cast<size_t>(to) * static_cast<size_t>(taps), 0.0f);
    for (int32_t j = 0; j < to; ++j) {
        const std::vector<double>& w = perTarget[static_cast<size_t>(j)];
        // Windows near the end start early enough to stay inside the source.
        const int32_t lo = std::max(0, std::min(lows[static_cast<size_t>(j)], from - taps));
        const int32_t shift = lows[static_cast<size_t>(j)] - lo;
        first[static_cast<size_t>(j)] = lo;
        float* out = weights.data() + static_cast<size_t>(j) * static_cast<size_t>(taps);
        float sum = 0.0f;
        size_t largest = 0;
        for (size_t k = 0; k < w.size(); ++k) {
            out[static_cast<size_t>(shift) + k] = static_cast<float>(w[k]);
            // Sums the rounded floats rather than the doubles, because the correction has to make
            // up for what the rounding lost. It goes to the largest weight, where it matters least
            // in proportion.
            sum += out[static_cast<size_t>(shift) + k];
            if (w[k] > w[largest])
                largest = k;
        }
        // Single precision on its own loses the exact sum of 1 that keeps a
        // constant image constant.
        if (!w.empty())
            out[static_cast<size_t>(shift) + largest] += 1.0f - sum;
    }
}

namespace {

inline uint8_t toByte(float v)
{
    // Lanczos weights can be negative, so sums may fall below 0 or above 255. Limiting first keeps
    // the cast in range: 255 + 0.5 still truncates to 255.
    return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, v)) + 0.5f);
}

// One target row from a row of floats (the vertical pass's result) along
// the horizontal weights.
template <int Channels>
void resampleRow(const float* row, uint8_t* out, const Resizer::AxisWeights& axis)
{
    const int32_t taps = axis.taps;
    const float* w = axis.weights.data();
    for (int32_t x = 0; x < axis.targetSize; ++x, w += taps, out += Channels) {
        const float* s = row + static_cast<intptr_t>(axis.first[static_cast<size_t>(x)]) * Channels;
        float sum[Channels] = {};
        for (int32_t k = 0; k < taps; ++k, s += Channels) {
            for (int c = 0; c < Channels; ++c)
                sum[c] += w[k] * s[c];
        }
        for (int c = 0; c < Channels; ++c)
            out[c] = toByte(sum[c]);
    }
}

}  // namespace

bool Resizer::resize(const ConstImageView& source, const ImageView& target)
{
    if (source.isEmpty() || target.isEmpty() || source.channels != target.channels
        || (source.channels != 1 && !isColour(source.channels)))
        return false;
    // One method is chosen for both axes, from the sizes of both.
    const Method method = methodFor(source.width, source.height, target.width, target.height);
    horizontal.compute(source.width, target.width, method);
    vertical.compute(source.height, target.height, method);

    // Vertically first: each row of the scratch image is a weighted sum of
    // whole source rows, which runs over contiguous memory.
    const size_t rowFloats = static_cast<size_t>(source.width) * static_cast<size_t>(source.channels);
    // The scratch image has the source's width and the target's height: 800 x 600 to 400 x 300
    // with 3 channels needs 2400 * 300 floats. It grows when needed and never shrinks.
    const size_t needed = rowFloats * static_cast<size_t>(target.height);
    if (scratch.size() < needed)
        scratch.resize(needed);
    const int32_t vtaps = vertical.taps;
    for (int32_t y = 0; y < target.height; ++y) {
        float* acc = scratch.data() + rowFloats * static_cast<size_t>(y);
        const float* w = vertical.weights.data() + static_cast<size_t>(y) * static_cast<size_t>(vtaps);
        const int32_t top = vertical.first[static_cast<size_t>(y)];
        {
            const uint8_t* s = source.row(top);
            // The first weight assigns instead of adding, which clears what an earlier resize left
            // in scratch. It therefore has to run even when the weight is 0, unlike the later
            // ones.
            const float w0 = w[0];
            for (size_t i = 0; i < rowFloats; ++i)
                acc[i] = w0 * s[i];
        }
        for (int32_t k = 1; k < vtaps; ++k) {
            const float wk = w[k];
            if (wk == 0.0f)
                continue;
            const uint8_t* s = source.row(top + k);
            for (size_t i = 0; i < rowFloats; ++i)
                acc[i] += wk * s[i];
        }
    }

    // No target byte is written before the vertical pass has read all the source rows it needs.
    for (int32_t y = 0; y < target.height; ++y) {
        const float* row = scratch.data() + rowFloats * static_cast<size_t>(y);
        uint8_t* out = target.row(y);
        switch (source.channels) {
        case 1:
            resampleRow<1>(row, out, horizontal);
            break;
        case 3:
            resampleRow<3>(row, out, horizontal);
            break;
        // Only 4 channels can reach this case, as the check at the top lets through just 1, 3 and
        // 4.
        default:
            resampleRow<4>(row, out, horizontal);
            break;
        }
    }
    return true;
}

}  // namespace ImageOps

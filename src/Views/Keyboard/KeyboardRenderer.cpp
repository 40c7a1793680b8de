/*
 * Produces the pictures of the keyboard strip in its up, pressed and selected states. One-octave
 * textures are tiled and scaled into whole keyboards, cut to the visible part, tinted with the
 * playing or selected colour, labelled with note names and packed into an atlas. loadTextures has
 * to run before renderImages, and again after reloadStyle or a change of orientation, because both
 * empty the buffers; without textures the pictures show no keys. drawLabels, makeStateAtlas and
 * keyAt work on the pictures, layout and pixel ratio that the last renderImages left.
 */
#include "Keyboard/KeyboardRenderer.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Util/Rounding.h"
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

// The key textures are a resource bundle of their own, compiled into the
// views; registering it here spares every program's main a call.
static void registerKeyTextures()
{
    // The local static runs the lambda once, however many renderers are built. The function stands
    // outside any namespace because Q_INIT_RESOURCE cannot be used inside one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(KeyTextures);
        return true;
    }();
    (void)registered;
}

namespace {

constexpr int breadthTexels = 444;
constexpr int octaves = 10;

const char* const textureNames[2][3] = {
    {":/images/horiz_up@2x.png", ":/images/horiz_black_down@2x.png", ":/images/horiz_white_down@2x.png"},
    {":/images/vert_up@2x.png", ":/images/vert_black_down@2x.png", ":/images/vert_white_down@2x.png"},
};

// Red is the lowest byte of the colour value and the top byte is dropped: 0x00336699 gives 0x99,
// 0x66, 0x33 and alpha 255.
std::array<uint8_t, 4> opaqueEntry(int index)
{
    const uint32_t value = ColorTable::getColor(index);
    return {{uint8_t(value & 0xFF), uint8_t((value >> 8) & 0xFF), uint8_t((value >> 16) & 0xFF), 255}};
}

uint8_t greyOf(const uint8_t* pixel)
{
    // The weights are about 0.299, 0.587 and 0.114 in units of 1/32768, and 16384 rounds to
    // nearest. They add up to 32769, yet white still gives 255, so the result fits the byte.
    return uint8_t((9798u * pixel[0] + 19235u * pixel[1] + 3736u * pixel[2] + 16384u) >> 15);
}

uint8_t scaled(int colour, int grey)
{
    // Adding 127 rounds to nearest: colour 50 at grey 100 is 19.6 and gives 20.
    return uint8_t((colour * grey + 127) / 255);
}

} // namespace

KeyboardRenderer::KeyboardRenderer(FrequencyConverter* frequencyConverter, LinLogConverter* frequencyAxis)
    : converter(frequencyConverter), axis(frequencyAxis)
{
    registerKeyTextures();
    orientation = axis && axis->vertical ? Vertical : Horizontal;
    reloadStyle();
}

// An empty keyboards[0] also makes the next renderImages scale again, even at an unchanged size.
// The finished images are kept.
void KeyboardRenderer::dropBuffers()
{
    for (auto& buffer : textures)
        buffer = ImageOps::ImageBuffer();
    for (auto& buffer : keyboards)
        buffer = ImageOps::ImageBuffer();
}

void KeyboardRenderer::reloadStyle()
{
    backgroundColor = {{50, 50, 50, 255}};
    selectedColor = opaqueEntry(ColorTable::Selected);
    playingColor = opaqueEntry(ColorTable::Playing);
    const FontTable::FontSpec& spec = FontTable::getFont(FontTable::Piano);
    labelFont = QFont();
    labelFont.setFamily(spec.face);
    // QFont accepts only positive point sizes; otherwise its default size stays.
    if (spec.size > 0.0)
        labelFont.setPointSizeF(spec.size);
    labelFont.setStyleStrategy(QFont::PreferAntialias);
    dropBuffers();
}

void KeyboardRenderer::updateOrientation()
{
    const int now = axis && axis->vertical ? Vertical : Horizontal;
    if (now == orientation)
        return;
    orientation = now;
    dropBuffers();
}

void KeyboardRenderer::loadTextures()
{
    for (int i = 0; i < 3; ++i) {
        const QImage loaded = QImage(QString::fromLatin1(textureNames[isVertical() ? 1 : 0][i]))
                                  .convertToFormat(QImage::Format_RGB888);
        textures[size_t(i)] = ImageOps::ImageBuffer(loaded.width(), loaded.height(), 3);
        if (!textures[size_t(i)].isEmpty())
            ImageOps::copy(ImageOps::viewOf(loaded), textures[size_t(i)].view());
    }
    // These were scaled from the previous textures.
    for (auto& buffer : keyboards)
        buffer = ImageOps::ImageBuffer();
}

// Tiles the octaves at texture size and scales the whole strip once, so an octave may end between
// pixels: a length of 1003 gives 100.3 pixels each, matching octaveLength() in KeyboardGeometry.
void KeyboardRenderer::resizeKeyboards(int length, int breadth)
{
    ++resizeCount;
    for (size_t i = 0; i < 3; ++i) {
        keyboards[i] = ImageOps::ImageBuffer();
        const ImageOps::ImageBuffer& octave = textures[i];
        if (octave.isEmpty())
            continue;
        // Ten octaves side by side (stacked on a vertical keyboard).
        const int step = isVertical() ? octave.height() : octave.width();
        ImageOps::ImageBuffer tiled(isVertical() ? octave.width() : step * octaves,
                                    isVertical() ? step * octaves : octave.height(), 3);
        for (int k = 0; k < octaves; ++k) {
            const QRect place = isVertical() ? QRect(0, k * step, octave.width(), step)
                                             : QRect(k * step, 0, step, octave.height());
            ImageOps::copy(octave.view(), tiled.view().sub(place));
        }
        keyboards[i] = isVertical() ? ImageOps::ImageBuffer(breadth, length, 3)
                                    : ImageOps::ImageBuffer(length, breadth, 3);
        resizer.resize(tiled.view(), keyboards[i].view());
    }
}

// Here width is the keyboard's length along the axis and height its breadth, whatever the
// orientation. A vertical strip is anchored at the view's bottom: with length 1000, viewLength 600
// and s = -100, d is 300 and rows 300..899 are copied, leaving the lowest 100 below the view. A
// horizontal strip with the same numbers shows columns 100..699.
void KeyboardRenderer::cutToView(int viewLength)
{
    const int length = width;
    const int s = -keyboardStart;
    QRect target;
    QPoint offset;  // keyboard pixel = view pixel + offset
    if (isVertical()) {
        const int d = length - viewLength + s;
        target = QRect(0, std::max(-d, 0), height, std::min(viewLength, length - d) - std::max(-d, 0));
        offset = QPoint(0, d);
    } else {
        target = QRect(std::max(s, 0), 0, std::min(viewLength, s + length) - std::max(s, 0), height);
        offset = QPoint(-s, 0);
    }
    for (size_t i = 0; i < 3; ++i) {
        QImage& picture = images[i];
        ImageOps::ImageView view = ImageOps::viewOf(picture);
        ImageOps::fill(view, backgroundColor);
        if (target.isEmpty() || keyboards[i].isEmpty())
            continue;
        ImageOps::copyColour(keyboards[i].view().sub(target.translated(offset)), view.sub(target));
    }
}

void KeyboardRenderer::renderImages(int w, int h, double r)
{
    pixelRatio = r;
    // The start of C0 in device pixels, negative when it lies before the view. Without an axis or
    // converter both ends are 0, and the empty length clears the pictures below.
    const int s = axis && converter ? truncToInt32(converter->keyUnitToPixel(converter->keyboardUnits[0], *axis) * r) : 0;
    const int end = axis && converter
                        ? truncToInt32(converter->keyUnitToPixel(converter->keyboardUnits[KeyboardGeometry::lastNote] + 4,
                                                                 *axis) * r)
                        : 0;
    const int length = end - s;
    const int breadth = truncToInt32((isVertical() ? w : h) * r);
    const int viewLength = truncToInt32((isVertical() ? h : w) * r);
    keyboardStart = -s;
    keys.setLayout(length, breadth, s, viewLength, isVertical());
    // The scaled keyboards and their recorded size survive this return, so they can be reused when
    // the same size comes back.
    if (length <= 0 || breadth <= 0 || viewLength <= 0) {
        for (auto& picture : images)
            picture = QImage();
        return;
    }
    // A change of start alone skips the scaling and just cuts another part out.
    if (length != width || breadth != height || keyboards[0].isEmpty()) {
        resizeKeyboards(length, breadth);
        width = length;
        height = breadth;
    }
    const QSize size = isVertical() ? QSize(breadth, viewLength) : QSize(viewLength, breadth);
    for (auto& picture : images)
        if (picture.size() != size) {
            picture = QImage(size, QImage::Format_RGBA8888);
            picture.fill(QColor(50, 50, 50));
        }
    cutToView(viewLength);
    // The selected variants must be made first, while WhiteDown and BlackDown still hold the plain
    // texture; later they would be derived from pixels already in the playing colour.
    images[UpSelected] = tint(images[Up], selectedColor);
    images[WhiteDownSelected] = tint(images[WhiteDown], selectedColor);
    images[BlackDownSelected] = tint(images[BlackDown], selectedColor);
    images[WhiteDown] = tint(images[WhiteDown], playingColor);
    tintBlackKeys(images[BlackDown], playingColor);
    // Set last, since the steps above count raw pixels, whereas the painter in drawLabels needs
    // logical units.
    for (auto& picture : images)
        picture.setDevicePixelRatio(r);
}

// Multiplies the colour by the grey level: white takes the full colour, black stays black, and 200
// at grey 128 gives 100. The result is a new image, so a caller may assign it back to its source.
QImage KeyboardRenderer::tint(const QImage& source, const std::array<uint8_t, 4>& colour)
{
    QImage result(source.size(), QImage::Format_RGBA8888);
    result.setDevicePixelRatio(source.devicePixelRatio());
    const QImage input = source.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < input.height(); ++y) {
        const uint8_t* from = input.constScanLine(y);
        uint8_t* to = result.scanLine(y);
        for (int x = 0; x < input.width(); ++x, from += 4, to += 4) {
            const int grey = greyOf(from);
            to[0] = scaled(colour[0], grey);
            to[1] = scaled(colour[1], grey);
            to[2] = scaled(colour[2], grey);
            to[3] = 255;
        }
    }
    return result;
}

// The opposite of tint: black takes the full colour and white stays white, so dark keys become
// visibly coloured. Colour 200 at grey 55 gives 157 + 55 = 212; the sum cannot pass 255 because
// the scaled part is at most 255 - grey.
void KeyboardRenderer::tintRect(QImage& image, const QRect& rect, const std::array<uint8_t, 4>& colour)
{
    if (image.format() != QImage::Format_RGBA8888)
        image = image.convertToFormat(QImage::Format_RGBA8888);
    const QRect clipped = rect.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        uint8_t* pixel = image.scanLine(y) + clipped.left() * 4;
        for (int x = clipped.left(); x <= clipped.right(); ++x, pixel += 4) {
            const int grey = greyOf(pixel);
            for (int c = 0; c < 3; ++c)
                pixel[c] = uint8_t(scaled(colour[size_t(c)], 255 - grey) + grey);
        }
    }
}

// The rectangles come from keys, so its layout must be the one the picture was cut with. Keys
// outside the view are clipped away in tintRect.
void KeyboardRenderer::tintBlackKeys(QImage& picture, const std::array<uint8_t, 4>& colour) const
{
    for (int note = KeyboardGeometry::firstNote; note <= KeyboardGeometry::lastNote; ++note)
        if (!KeyboardGeometry::isWhiteNote(note))
            tintRect(picture, keys.keyRects(note).rear, colour);
}

void KeyboardRenderer::drawLabels()
{
    if (images[Up].isNull() || !converter)
        return;
    const double r = pixelRatio;
    const QFontMetrics metrics(labelFont);
    const QString sample = QStringLiteral("G0");
    const double keyLogical = std::floor(keys.getLength() / r / KeyboardGeometry::whiteKeyCount);
    // Labels are left out altogether when a white key is too narrow for them. A length of 1400 at
    // ratio 2 leaves 10 logical pixels per key, too few for a sample 12 wide.
    if (isVertical() ? !(metrics.height() < keyLogical) : !(keyLogical >= metrics.horizontalAdvance(sample)))
        return;
    const double breadth = keys.getBreadth() / r;
    const double imageHeight = images[Up].height() / r;
    const double keyWidth = keys.whiteKeyWidth() / r;
    const double start = keys.getStart() / r;
    for (int index : {Up, WhiteDown, UpSelected, WhiteDownSelected}) {
        QPainter painter(&images[size_t(index)]);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(labelFont);
        painter.setPen(ColorTable::getQColor(ColorTable::KeyText));
        int k = 0;
        for (int note = KeyboardGeometry::firstNote; note <= KeyboardGeometry::lastNote; ++note) {
            if (!KeyboardGeometry::isWhiteNote(note))
                continue;
            const QString text = converter->getNoteName(note);
            const double textWidth = metrics.horizontalAdvance(text);
            const double textHeight = metrics.height();
            // k counts white keys only: with start 0 and keys 10 wide, the second C has k = 7 and
            // its centre at 75.
            const double centre = start + (k + 0.5) * keyWidth;
            ++k;
            QPointF baseline;
            if (isVertical()) {
                // Aligned to the front edge with a margin, but a long name is kept from starting
                // within the black keys' part.
                const double x = std::max(std::trunc(breadth) - textWidth - DpiScale::instance()->scaleY(6),
                                          KeyboardGeometry::blackKeyDepth * breadth);
                // drawText takes the baseline, and the axis runs upwards: image height 300, centre
                // 75, text height 14 and ascent 11 give 300 - 82 + 11 = 229.
                baseline = QPointF(x, imageHeight - roundHalfUp(textHeight * 0.5 + centre) + metrics.ascent());
            } else {
                const double x = roundHalfUp(centre - textWidth * 0.5);
                baseline = QPointF(
                    x, std::trunc(breadth - textHeight - DpiScale::instance()->scaleYInt(6)) + metrics.ascent());
            }
            painter.drawText(baseline, text);
        }
    }
}

int KeyboardRenderer::tileStep() const
{
    const QImage& tile = images[Up];
    return isVertical() ? tile.width() : tile.height();
}

QImage KeyboardRenderer::makeStateAtlas() const
{
    const QImage& first = images[Up];
    if (first.isNull())
        return QImage();
    // Tile t starts t * tileStep() pixels into the atlas, so code that picks tiles depends on this
    // order. In a horizontal atlas with tiles 100 high, UpSelected begins at row 200.
    static constexpr int order[TileCount] = {WhiteDown, BlackDown, UpSelected, WhiteDownSelected, BlackDownSelected};
    const int w = first.width();
    const int h = first.height();
    QImage atlas(isVertical() ? QSize(w * TileCount, h) : QSize(w, h * TileCount), QImage::Format_RGB32);
    for (int t = 0; t < TileCount; ++t) {
        // Tile and atlas share a format of 4 bytes per pixel, which lets whole rows be copied.
        const QImage tile = images[size_t(order[t])].convertToFormat(QImage::Format_RGB32);
        const QPoint at = isVertical() ? QPoint(t * w, 0) : QPoint(0, t * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(atlas.scanLine(at.y() + y) + at.x() * 4, tile.constScanLine(y), size_t(w) * 4);
    }
    atlas.setDevicePixelRatio(pixelRatio);
    return atlas;
}

KeyboardGeometry::KeyHit KeyboardRenderer::keyAt(QPoint logical, bool strict) const
{
    // The layout is in device pixels: at ratio 1.5 a logical 10 is looked up at 15.
    return keys.keyAt(logical.x() * pixelRatio, logical.y() * pixelRatio, strict);
}

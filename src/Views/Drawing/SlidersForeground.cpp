/*
 * Lays out slider labels, dashed lines and buttons as textured quads in clip coordinates, then
 * draws them from two batches, glyphs and pattern. The viewport size and both images have to be
 * set before rebuild, which bakes the pixel scale and texture sizes into the vertices. draw then
 * sends the batches to the target, and needs upload set after a rebuild for the new layout to
 * reach the buffers.
 */
#include "Drawing/SlidersForeground.h"
#include "Platform/DpiScale.h"
#include <cmath>

SlidersForeground::SlidersForeground(int layoutIndex, bool flipped) : flipped(flipped), layoutIndex(layoutIndex)
{
}

void SlidersForeground::initialize()
{
    lines.initialize();
    glyphs.initialize();
    pattern.initialize();
}

void SlidersForeground::setViewportSize(int w, int h)
{
    width = w;
    height = h;
    // Clip space is 2 units wide, so this is the size of one pixel: 0.0025 for a width of 800.
    // Vertices already laid out keep the old scale until the next rebuild.
    xScale = 2.0f / w;
    yScale = 2.0f / h;
    lines.setViewportSize(w, h);
    glyphs.setViewportSize(w, h);
    pattern.setViewportSize(w, h);
}

bool SlidersForeground::setGlyphImage(const QImage& image)
{
    // rebuild reads this size to decide whether there are labels to lay out.
    glyphImageWidth = image.width();
    glyphImageHeight = image.height();
    return glyphs.setImage(image, false, false);
}

bool SlidersForeground::updateGlyphImage(const QImage& image, const QRect& clip)
{
    const bool made = setGlyphImage(image);
    // When setGlyphImage reports true, or the image is null, no rows are written separately.
    if (made || image.isNull())
        return made;
    int first = 0;
    int end = image.height();
    if (!clip.isNull()) {
        // The clip in the image's texels, widened to whole rows.
        const double ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
        // Rounding outward keeps partly touched rows: top 10, height 5 and ratio 1.5 give rows 15
        // up to but not including 23.
        first = static_cast<int>(std::floor(clip.top() * ratio));
        end = static_cast<int>(std::ceil((clip.top() + clip.height()) * ratio));
    }
    glyphs.writeTexelRows(image, first, end - first);
    return made;
}

bool SlidersForeground::setPatternImage(const QImage& image)
{
    return pattern.setImage(image, true, true);
}

int SlidersForeground::buttonSize()
{
    // Setting the lowest bit makes the size odd, so a button has a middle pixel: 12 becomes 13,
    // and 15 stays 15.
    return DpiScale::instance()->scaleXInt(12) | 1;
}

void SlidersForeground::rebuild(const std::vector<SliderOverlayRecord>& sliders)
{
    // An empty label image has nothing to show; the batches keep the last
    // layout. (The -1 of construction does not stop it.)
    if (glyphImageWidth == 0 || glyphImageHeight == 0)
        return;
    glyphs.clear();
    pattern.clear();

    const int d = buttonSize();
    const float size = static_cast<float>(d);
    int glyphCount = 0;
    for (const SliderOverlayRecord& slider : sliders) {
        // List 1 is added first, so the quads of list 0 come after it in the batch.
        for (int list : {1, 0}) {
            for (const SliderLabelRecord& label : slider.labels[list]) {
                addGlyph(label);
                ++glyphCount;
            }
        }
        addDashedLine(slider.positions[0]);
        addDashedLine(slider.positions[1]);
        const uint32_t farBits[3] = {SliderOverlayRecord::FarButton1, SliderOverlayRecord::FarButton2,
                                     SliderOverlayRecord::FarButton3};
        for (int k = 1; k <= 3; ++k) {
            // A far bit wins over nearButtons. With d = 13 the button starts 39 pixels left of
            // buttonRight when far, 13 when near and 26 otherwise.
            const int offset = (slider.flags & farBits[k - 1]) ? 3 * d : (slider.nearButtons ? d : 2 * d);
            // The entries of the layouts alternate: layoutIndex 1 reads entries 1, 3 and 5.
            const QPointF& source = slider.atlas[layoutIndex + 2 * (k - 1)];
            // The limit buttons lie along the dashed lines: turned with them
            // when those run horizontally.
            const bool turned = k < 3 && !verticalLines;
            // Buttons stack upward from buttonBottom: with d = 13, the first starts 40 pixels
            // above it and the third 14.
            addAtlasRect(pattern, static_cast<float>(source.x()), static_cast<float>(source.y()), size, size,
                         buttonRight - offset, buttonBottom - (4 - k) * d - 1, size, size, turned);
        }
    }
    // The index counts must match the quads added above: one for each label, and five for each
    // slider (two lines and three buttons).
    glyphs.buildQuadIndices(glyphCount);
    pattern.buildQuadIndices(5 * static_cast<int>(sliders.size()));
}

void SlidersForeground::addGlyph(const SliderLabelRecord& record)
{
    const SliderLabelRecord::Destination& to = record.destination[layoutIndex];
    // The zero target size makes addAtlasRect reuse the source size, so a label is copied one
    // texel to one pixel.
    addAtlasRect(glyphs, static_cast<float>(record.x), static_cast<float>(record.y),
                 static_cast<float>(to.x1 - to.x0), static_cast<float>(to.y1 - to.y0), static_cast<float>(to.x0),
                 static_cast<float>(to.y0), 0.0f, 0.0f, false);
}

void SlidersForeground::addAtlasRect(TexturedRectSink& sink, float srcX, float srcY, float srcW, float srcH,
                                     float dstX, float dstY, float dstW, float dstH, bool turned)
{
    // One zero is enough to replace both target dimensions.
    if (dstW == 0.0f || dstH == 0.0f) {
        dstW = srcW;
        dstH = srcH;
    }
    const float tw = static_cast<float>(sink.getTextureWidth());
    const float th = static_cast<float>(sink.getTextureHeight());
    // Without a texture size the coordinates fall back to 0 instead of dividing by zero.
    const float uL = tw > 0 ? srcX / tw : 0.0f;
    const float uR = tw > 0 ? (srcX + srcW) / tw : 0.0f;
    const float vT = th > 0 ? srcY / th : 0.0f;
    const float vB = th > 0 ? (srcY + srcH) / th : 0.0f;
    // Each edge is cut to a whole pixel on its own: a left edge at 10.6 with width 5 spans 10 to
    // 15.
    const auto pixel = [](float p) { return static_cast<float>(static_cast<int>(p)); };
    const float left = pixel(dstX) * xScale - 1.0f;
    const float right = pixel(dstX + dstW) * xScale - 1.0f;
    // Pixel rows count downward but clip y points up: row 0 maps to 1, and row 100 of 400 to 0.5.
    const float top = 1.0f - pixel(dstY) * yScale;
    const float bottom = 1.0f - pixel(dstY + dstH) * yScale;
    if (!turned) {
        sink.addVertex({left, top, uL, vT});
        sink.addVertex({right, top, uR, vT});
        sink.addVertex({right, bottom, uR, vB});
        sink.addVertex({left, bottom, uL, vB});
    } else {
        // The image's top left goes to the top right corner, a clockwise quarter turn. The corners
        // still run clockwise, so the same quad indices fit.
        sink.addVertex({right, top, uL, vT});
        sink.addVertex({right, bottom, uR, vT});
        sink.addVertex({left, bottom, uR, vB});
        sink.addVertex({left, top, uL, vB});
    }
}

void SlidersForeground::addDashedLine(float position)
{
    // One texel of the pattern per pixel along the line; GL_REPEAT tiles it.
    const int texels = pattern.getTexelHeight();
    if (verticalLines) {
        // The number of repeats along the line: height 400 over 8 texels gives 50. The u
        // coordinate stays 0, so only the left edge of the pattern image is sampled.
        const float g = texels > 0 ? static_cast<float>(height) / texels : 0.0f;
        const float x = 2.0f * position - 1.0f;
        const float x1 = x + xScale / 2.0f;
        pattern.addVertex({x, 1.0f, 0.0f, 0.0f});
        pattern.addVertex({x1, 1.0f, 0.0f, 0.0f});
        pattern.addVertex({x1, -1.0f, 0.0f, g});
        pattern.addVertex({x, -1.0f, 0.0f, g});
    } else {
        const float g = texels > 0 ? static_cast<float>(width) / texels : 0.0f;
        // Position 0.25 gives y 0.5, or -0.5 when flipped.
        const float y = flipped ? 1.0f - 2.0f * (1.0f - position) : 1.0f - 2.0f * position;
        const float y1 = y + yScale / 2.0f;
        pattern.addVertex({1.0f, y, 0.0f, 0.0f});
        pattern.addVertex({1.0f, y1, 0.0f, 0.0f});
        pattern.addVertex({-1.0f, y1, 0.0f, g});
        pattern.addVertex({-1.0f, y, 0.0f, g});
    }
}

void SlidersForeground::draw(DrawingContext& target, bool upload, bool withPattern)
{
    // Applies to the labels only; the pattern batch, drawn after them, keeps its own setting.
    glyphs.setTransparency(transparency);
    drawSink(glyphs, upload, target, false);
    if (withPattern)
        drawSink(pattern, upload, target, true);
}

void SlidersForeground::drawSink(TexturedRectSink& sink, bool upload, DrawingContext& target, bool blended)
{
    // A glyph sink gets its texture only once labels were painted: until
    // then (and with nothing laid out) there is nothing to bind or draw.
    if (!sink.isDrawable() || sink.getIndexCount() == 0)
        return;
    sink.bindForDrawing(false);
    sink.applyTransparency();
    // Without an upload, the count already held by the sink is drawn from the buffers filled
    // earlier.
    int count = sink.getIndexCount();
    if (upload) {
        sink.uploadVertices();
        count = sink.uploadIndices();
    }
    if (blended)
        target.drawBlended(count);
    else
        target.drawTriangles(count);
    sink.releaseAfterDrawing();
}

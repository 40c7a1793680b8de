#pragma once
#include "GL/LineSink.h"
#include "GL/TexturedRectSink.h"
#include <QImage>
#include <QPointF>
#include <QRect>
#include <cstdint>
#include <vector>

// One label glyph of a slider: where it lies in the glyph image (logical
// pixels) and, per layout index (0 or 1), the pixel rectangle of the view
// it is drawn at. Only the rectangle's top-left corner and size count; the
// glyph shows at its source size.
struct SliderLabelRecord
{
    struct Destination
    {
        int32_t x0 = 0;
        int32_t y0 = 0;
        int32_t x1 = 0;
        int32_t y1 = 0;
    };

    int32_t x = 0;
    int32_t y = 0;
    Destination destination[2];
};

// What the overlay draws of one visible slider.
struct SliderOverlayRecord
{
    // Flag bits that move button 1, 2 or 3 to three button widths left of
    // the anchor.
    static constexpr uint32_t FarButton1 = 0x08;
    static constexpr uint32_t FarButton2 = 0x10;
    static constexpr uint32_t FarButton3 = 0x20;

    // The two label lists; the second is drawn first.
    std::vector<SliderLabelRecord> labels[2];
    // The two dashed lines, as positions 0..1 across the frequency axis.
    float positions[2] = {0.0f, 0.0f};
    uint32_t flags = 0;
    // Buttons not moved by their flag sit one button width left of the
    // anchor when set, two otherwise.
    bool nearButtons = false;
    // Top-left corners of the buttons' pictures in the pattern image
    // (logical pixels): button k (1..3) of layout j at entry j + 2(k - 1).
    QPointF atlas[6];
};

// The overtone sliders' overlay of a frequency view: the label glyphs of
// every visible slider from a glyph image, two dashed lines per slider and
// three small buttons from a repeating pattern image, plus the line batch
// into which the painter has the slider lines drawn.
//
// Owned by a frequency-view painter and drawn through its DrawingContext.
// The painter sets the glyph image before the first rebuild, rebuilds
// whenever the slider image or layout changed and otherwise draws the
// arrays again. The glyph image is what QPainter paints (Format_RGB32 or
// ARGB32, bytes B, G, R, A); the glyph sink swizzles, so both a new texture
// and an update of the existing one take those bytes as they are.
//
// GUI thread, with the painter's GL context current from initialize on.
class SlidersForeground
{
public:
    // How the owner draws the bound batch; neither is called for a count of
    // 0.
    class DrawingContext
    {
    public:
        virtual ~DrawingContext() = default;
        // The glyphs: blended or not as the owner's options say.
        virtual void drawTriangles(int indexCount) = 0;
        // The pattern: always blended (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA).
        virtual void drawBlended(int indexCount) = 0;
    };

    // layoutIndex: which destination of a label record and which atlas
    // entries serve this view (0 or 1). flipped: horizontal dashed lines
    // measure their position from the bottom.
    SlidersForeground(int layoutIndex, bool flipped);

    // GL set-up of the three sinks.
    void initialize();
    // Viewport in pixels; passed on to the three sinks.
    void setViewportSize(int width, int height);

    // Makes the glyph texture from image unless one of its size exists
    // (then false: the caller updates the texels, updateGlyphImage does
    // both).
    bool setGlyphImage(const QImage& image);
    // setGlyphImage, and when the texture was kept, writes the image rows
    // that clip (logical pixels, scaled by the image's device pixel ratio)
    // covers at their own rows. A null clip writes every row. Returns
    // setGlyphImage's answer.
    bool updateGlyphImage(const QImage& image, const QRect& clip);
    // Makes the pattern texture (always anew, repeating).
    bool setPatternImage(const QImage& image);

    // Lays out glyphs, dashed lines and buttons of the sliders, in order.
    // Nothing (both batches kept) when the last glyph image had a width or
    // height of 0.
    void rebuild(const std::vector<SliderOverlayRecord>& sliders);
    // Draws the glyphs through target.drawTriangles and, with withPattern,
    // the dashed lines and buttons through target.drawBlended. With upload
    // the arrays go to the GPU first. A sink without a texture or without
    // indices is skipped.
    void draw(DrawingContext& target, bool upload, bool withPattern);

    // One glyph of a label record, at its source size.
    void addGlyph(const SliderLabelRecord& record);
    // The source rectangle of sink's texture (logical pixels) at the
    // destination rectangle of the view (a zero width or height takes the
    // source's); turned: a quarter turn clockwise.
    void addAtlasRect(TexturedRectSink& sink, float srcX, float srcY, float srcW, float srcH, float dstX,
                      float dstY, float dstW, float dstH, bool turned);
    // A dashed line half a pixel wide at position (0..1 across the axis),
    // the pattern's first texel column repeating along it.
    void addDashedLine(float position);

    // The slider button size: 12 pixels scaled by the horizontal DPI factor,
    // made odd.
    static int buttonSize();

    // Dashed lines vertical (placed along x) or horizontal (along y).
    void setVerticalLines(bool value) { verticalLines = value; }
    bool getVerticalLines() const { return verticalLines; }
    void setTransparency(float value) { transparency = value; }
    float getTransparency() const { return transparency; }
    // Right edge and bottom of the button column, in pixels.
    void setButtonAnchor(float right, float bottom)
    {
        buttonRight = right;
        buttonBottom = bottom;
    }

    LineSink& getLines() { return lines; }
    TexturedRectSink& getGlyphs() { return glyphs; }
    TexturedRectSink& getPattern() { return pattern; }
    int getGlyphImageWidth() const { return glyphImageWidth; }
    int getGlyphImageHeight() const { return glyphImageHeight; }

private:
    // One textured sink's step of draw.
    void drawSink(TexturedRectSink& sink, bool upload, DrawingContext& target, bool blended);

    float xScale = 0.0f;
    float yScale = 0.0f;
    int width = 0;
    int height = 0;
    int glyphImageWidth = -1;
    int glyphImageHeight = -1;
    bool verticalLines = true;
    bool flipped;
    int layoutIndex;
    float transparency = 1.0f;
    LineSink lines;
    TexturedRectSink glyphs{true, true};
    TexturedRectSink pattern{false, false};
    float buttonRight = 0.0f;
    float buttonBottom = 0.0f;
};

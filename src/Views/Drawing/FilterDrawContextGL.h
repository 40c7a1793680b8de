#pragma once
#include "Analysis/FrequencyFilterData.h"
#include <cstdint>

class LineSink;

// The GL form of the engine's filter drawing interface: the frequency
// filter's rectangles and lines become quads of a LineSink, in pixels of the
// owning view (the sink's viewport).
//
// The context holds the sink bound for its whole life: construction empties
// and binds it (LineSink::bindForDrawing(true)), destruction releases it.
// In between the owner attaches the context to its DeviceContext, lets
// FrequencyFilterData::drawBands draw into it, uploads the sink and draws
// the index count blended (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA). GUI
// thread, with the sink's GL context current.
//
// Colours are packed as the batches want them: R, G, B, A bytes from the low
// end. Both start fully transparent black, the line width at 1 pixel.
class FilterDrawContextGL : public FilterDrawContext
{
public:
    explicit FilterDrawContextGL(LineSink* sink);
    ~FilterDrawContextGL() override;
    FilterDrawContextGL(const FilterDrawContextGL&) = delete;
    FilterDrawContextGL& operator=(const FilterDrawContextGL&) = delete;

    // The rectangle in the fill colour, then its four edges, each lineWidth
    // thick and centred on the edge, in the line colour: left, top, right,
    // bottom (five quads).
    void fillRect(float x0, float y0, float x1, float y1) override;
    // An axis-parallel line becomes a rectangle lineWidth thick around it;
    // any other a slanted quad of that thickness.
    void drawLine(float x0, float y0, float x1, float y1) override;
    void setLineColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
    void setFillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
    void setLineWidth(float width) override;

    LineSink* getSink() const { return sink; }
    uint32_t getLineColor() const { return penColor; }
    uint32_t getFillColor() const { return fillColor; }
    float getLineWidth() const { return lineWidth; }

private:
    LineSink* sink;
    uint32_t penColor = 0;
    uint32_t fillColor = 0;
    float lineWidth = 1.0f;
};

#pragma once
#include "Axes/ScaleWindow.h"
#include <memory>

namespace Options {
class AnalyzerData;
}

// The intensity axis of the frequency views: the colour map's range
// (colorMapTop - colorMapRange .. colorMapTop, in dB) while the spectrum is
// shown as measured, -normalizedSpectrumRange .. 0 while it is normalised.
// Dragging, the wheel and auto-scrolling write those options through the
// strategy of the current mode (SubType); the options' setters clamp them
// (top -50..0 dB, ranges 5..200 dB). After a change the options' listeners
// and the engine are told and the axis takes the new range at once.
//
// A vertical axis counts its values bottom-up from the axis end.
//
// GUI thread only.
class FreqViewIntensityScale : public ScaleWindow
{
public:
    // What the axis does in one display mode of the spectrum.
    class SubType
    {
    public:
        explicit SubType(FreqViewIntensityScale* owner) : owner(owner) {}
        virtual ~SubType() = default;
        SubType(const SubType&) = delete;
        SubType& operator=(const SubType&) = delete;

        // The mode the options ask for is this one.
        virtual bool isCurrent() const = 0;
        // The option a drag starts from.
        virtual double getValue() const = 0;
        // startValue: getValue at the press; pos: the pointer's coordinate.
        virtual void dragTo(int modifiers, double startValue, int pos) = 0;
        virtual void autoScroll(int step) = 0;
        virtual void zoomByWheel(int modifiers, int delta, int pos) = 0;
        // The owner's range from the options.
        virtual void setRange() = 0;

    protected:
        Options::AnalyzerData& analyzerData() const;
        // After an option changed: the owner tells the listeners and the
        // engine and takes the range.
        void changed(bool normalized) const;

        FreqViewIntensityScale* const owner;
    };

    // The spectrum as measured: the colour-map top and range.
    class RegularSpectrumType;
    // The normalised spectrum: its range below 0 dB.
    class NormalizedSpectrumType;

    FreqViewIntensityScale(FileSession* session, MultiOpenGLWindow* parent, int id);
    ~FreqViewIntensityScale() override;

    // The strategy of the current mode (replaced when the mode changed),
    // then its range; a repaint.
    void resized(int width, int height) override;
    bool isDraggable() const override { return true; }
    void updateValueAtPointer(QPoint point) override;
    void dragTo(int modifiers, double startValue, int pos) override;
    void autoScroll(int step) override;
    void zoomByWheel(int modifiers, int delta, int pos) override;
    double getDragStartValue() override;
    void broadcastPointerLeft() override;
    void broadcastPointerValue() override;
    // "%.1f dB" of the value under the pointer.
    void fillStatusbar(StatusbarInfo& out) override;
    // Bit 2 hides the pointer line, bit 16 puts it at value (dB).
    void onCursorChanged(int32_t what, double frequency, int32_t pixel, double value) override;

    // Keeps the strategy while it is the current mode's, else makes the
    // current mode's.
    void updateSubType();
    const SubType* getSubType() const { return subType.get(); }
    double getValueAtPointer() const { return valueAtPointer; }

private:
    SubType& currentSubType();
    // The value under coordinate pos (counted from the axis end on a
    // vertical axis).
    double valueUnderPixel(int pos) const;
    // Pixels from the press point to pos, growing towards lower values
    // along x and towards higher ones along y.
    int dragDistance(int pos) const;
    // The range from the strategy again, and a repaint.
    void refreshRange();

    std::unique_ptr<SubType> subType;
    double valueAtPointer = 0.0;
};

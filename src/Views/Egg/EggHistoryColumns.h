#pragma once
#include "Analysis/SignalProcessing.h"
#include "Drawing/RingTextureWindow.h"
#include <QPointF>
#include <cstdint>
#include <utility>
#include <vector>

class ColumnBatch;

// The EGG history's columns on the GUI side: a copy of the analysis ring,
// kept from frame to frame and brought up to date with every batch the
// update thread hands over, and the visible columns unrolled from it in
// time order and cut into the three curves the view draws.
//
// A column holds four floats (the fundamental, the contact quotient and the
// two dEGG figures); the first is not drawn. The copy has room for the
// batch's ring columns (columnCapacity); ring rows past them, which a ring
// larger than the room or an early batch may name, are dropped rather than
// written beyond it.
//
// A plain value object of the GUI thread; the caller holds the batch (its
// buffer's front slot) while take() reads it.
class EggHistoryColumns
{
public:
    static constexpr int valuesPerColumn = 4;

    // Copies the batch's blocks into the ring. A batch without data leaves
    // the ring state of the last one that had data. False, with nothing
    // changed, when its columns do not hold four values each.
    bool take(const ColumnBatch& batch);
    // Unrolls the visible columns into the window (zeros where the ring has
    // none) and fills the three curves, one value per ring column.
    void buildWindow();

    int getRingColumns() const { return ringColumns; }
    int getRingSize() const { return ringWindow.ringSize; }
    int getWriteOffset() const { return ringWindow.writeOffset; }
    const FrameRange& getVisibleColumns() const { return ringWindow.window; }
    const SignalProcessing::AlignedVector<float>& getRingCopy() const { return ringCopy; }
    const SignalProcessing::AlignedVector<float>& getWindow() const { return window; }
    const SignalProcessing::AlignedVector<float>& getCqValues() const { return cqValues; }
    const SignalProcessing::AlignedVector<float>& getDeggMaxValues() const { return deggMaxValues; }
    const SignalProcessing::AlignedVector<float>& getDeggMinValues() const { return deggMinValues; }

private:
    // Sizes ringCopy and window for columns ring columns; a new size starts
    // from zeros.
    void resize(int columns);

    int ringColumns = 0;
    SignalProcessing::AlignedVector<float> ringCopy;
    SignalProcessing::AlignedVector<float> window;
    SignalProcessing::AlignedVector<float> cqValues;
    SignalProcessing::AlignedVector<float> deggMaxValues;
    SignalProcessing::AlignedVector<float> deggMinValues;
    RingTextureWindow ringWindow;
};

// The polylines of one history curve over count values, x(i) = i * 2 /
// count - 1 (clip units), y the value. A value of exactly 0 is a gap; a
// value alone between gaps (or at either end) becomes a segment one column
// wide at its height, so that it still shows.
std::vector<std::vector<QPointF>> eggHistoryPolylines(const float* values, int count);

#include "Egg/EggHistoryColumns.h"
#include "Analysis/SpectrogramModel.h"
#include <algorithm>
#include <cstring>

namespace {

constexpr int n = EggHistoryColumns::valuesPerColumn;

// The values per column of a block: its own height, else the batch's.
int32_t heightOf(const ColumnBlock& block, const ColumnBatch& batch)
{
    return block.height > 0 ? block.height : batch.columnHeight();
}

} // namespace

void EggHistoryColumns::resize(int columns)
{
    columns = std::max(0, columns);
    const size_t floats = static_cast<size_t>(columns) * n;
    if (columns != ringColumns || ringCopy.size() != floats) {
        ringCopy.assign(floats, 0.0f);
        window.assign(floats, 0.0f);
        ringColumns = columns;
    }
}

bool EggHistoryColumns::take(const ColumnBatch& batch)
{
    if (!batch.holdsData())
        return true;
    for (int i = 0; i < batch.blockCount; ++i) {
        const ColumnBlock& block = batch.blocks[static_cast<size_t>(i)];
        if (!block.isEmpty() && heightOf(block, batch) != n)
            return false;
    }

    resize(batch.columnCapacity);
    // Every visible column was computed again: columns no block holds (past
    // the sound's end) must not keep what an earlier layout left.
    if (batch.fullUpdate)
        std::fill(ringCopy.begin(), ringCopy.end(), 0.0f);
    const int32_t ringSize = std::max(0, batch.ringSize);
    ringWindow.ringSize = ringSize;
    ringWindow.writeOffset = ringSize > 0 ? ((batch.ringOffset % ringSize) + ringSize) % ringSize : 0;
    ringWindow.window = FrameRange(batch.visibleColumns.first, batch.visibleColumns.second);
    ringWindow.selection = FrameRange();
    if (ringSize <= 0)
        return true;

    // Only what lands on the ring's rows of the visible columns is copied: a
    // block may begin before the first visible column or hold more columns
    // than the ring.
    const int32_t c0 = ringWindow.window.start;
    const int32_t shown = std::min(ringWindow.window.end - c0, ringSize);
    for (int i = 0; i < batch.blockCount; ++i) {
        const ColumnBlock& block = batch.blocks[static_cast<size_t>(i)];
        if (block.isEmpty() || block.skip < 0)
            continue;
        const int32_t first = std::max(block.first, c0);
        const int32_t end = std::min(block.end, c0 + shown);
        for (int32_t c = first; c < end; ++c) {
            // Wrapped at the ring size, so a block across the ring's end
            // goes on at its start.
            const int32_t row = (c - c0 + ringWindow.writeOffset) % ringSize;
            if (row >= ringColumns)
                continue;
            const size_t from = static_cast<size_t>(block.skip + c - block.first) * n;
            if (from + n > block.values.size())
                break;
            std::memcpy(ringCopy.data() + static_cast<size_t>(row) * n, block.values.data() + from,
                        n * sizeof(float));
        }
    }
    return true;
}

void EggHistoryColumns::buildWindow()
{
    std::fill(window.begin(), window.end(), 0.0f);
    ringWindow.computeSegments();
    for (int s = 0; s < ringWindow.getSegmentCount(); ++s) {
        const RingTextureWindow::Segment& segment = ringWindow.getSegment(s);
        const int count = segment.texEnd - segment.texStart;
        if (segment.texStart < 0 || segment.texEnd > ringColumns || count <= 0 || segment.dstStart < 0
            || segment.dstStart + count > ringColumns)
            continue;
        std::memcpy(window.data() + static_cast<size_t>(segment.dstStart) * n,
                    ringCopy.data() + static_cast<size_t>(segment.texStart) * n,
                    static_cast<size_t>(count) * n * sizeof(float));
    }
    const size_t k = window.size() / n;
    cqValues.resize(k);
    deggMaxValues.resize(k);
    deggMinValues.resize(k);
    for (size_t i = 0; i < k; ++i) {
        cqValues[i] = window[n * i + 1];
        deggMaxValues[i] = window[n * i + 2];
        deggMinValues[i] = window[n * i + 3];
    }
}

std::vector<std::vector<QPointF>> eggHistoryPolylines(const float* values, int count)
{
    std::vector<std::vector<QPointF>> lines;
    if (!values || count <= 0)
        return lines;
    const double step = 2.0 / count;
    const auto x = [step](int i) { return i * step - 1.0; };
    std::vector<QPointF> run;
    // A run of one point is a short level segment.
    const auto finish = [&](int last) {
        if (run.size() == 1)
            run.emplace_back(x(last + 1), run.front().y());
        if (!run.empty())
            lines.push_back(std::move(run));
        run.clear();
    };
    int last = -1;
    for (int i = 0; i < count; ++i) {
        if (values[i] == 0.0f) {
            if (last >= 0)
                finish(last);
            last = -1;
            continue;
        }
        run.emplace_back(x(i), values[i]);
        last = i;
    }
    if (last >= 0)
        finish(last);
    return lines;
}

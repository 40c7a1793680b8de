/*
 * Supplies the surroundings a painter needs in a test: a session opened on a silent WAV file, a
 * parent that records the calls made on it and returns preset answers, and colour table entries
 * that are put back afterwards. A test can take axis settings from here, publish a column batch
 * with known bins, and look up the expected colour through the session's own gradient. The colour
 * table is shared, so a change lasts until its scope ends.
 */
#include "Views/Painters/PainterTestSupport.h"
#include "Engine/AppEngine.h"
#include "GL/LineSink.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionViewData.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/LinearMapping.h"
#include <QDataStream>
#include <QFile>
#include <algorithm>

namespace PainterScene
{
bool writeSilentWav(const QString& path, double seconds, int rate)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto frames = static_cast<quint32>(seconds * rate);
    // One channel of 16-bit samples takes two bytes a frame: 0.5 seconds at 8000 Hz give 4000
    // frames and 8000 bytes.
    const quint32 dataBytes = frames * 2;
    QDataStream out(&file);
    // WAV numbers are little-endian, while QDataStream writes big-endian by default.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The size counts what follows this field: 4 bytes of WAVE, 24 of format chunk and 8 of data
    // header, then the samples.
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    const QByteArray silence(static_cast<int>(dataBytes), '\0');
    out.writeRawData(silence.constData(), silence.size());
    return out.status() == QDataStream::Ok;
}

bool FakePainterParent::renderSliderLabels(bool)
{
    ++labelCalls;
    return labelsPainted;
}

void FakePainterParent::addCursors(LineSinkColumnWriter&, float pitchHz, bool withReadouts)
{
    ++cursorCalls;
    lastPitchHz = pitchHz;
    lastWithReadouts = withReadouts;
}

bool FakePainterParent::renderSliderHandles(bool rebuildGlyphs)
{
    handleCalls.push_back(rebuildGlyphs);
    return handlesVisible;
}

PainterSession::PainterSession(double seconds)
{
    engine = std::make_unique<AppEngine>();
    engine->createImplementation(false);
    if (!folder.isValid())
        return;
    const QString path = folder.filePath(QStringLiteral("silence.wav"));
    if (!writeSilentWav(path, seconds))
        return;
    FileSession* opened = engine->createFileSession(false, nullptr);
    if (!opened || !opened->openFile(path, nullptr))
        return;
    // The tests hand the models their data themselves.
    opened->getViewData()->stopThreads();
    // Set only once the file is open and the threads are stopped; the early returns above leave it
    // at its initial value.
    session = opened;
}

PainterSession::~PainterSession() = default;

ColorTableScope::ColorTableScope() = default;

ColorTableScope::~ColorTableScope()
{
    ColorTable::ColorTableInstance& table = ColorTable::getInstance();
    // Newest first: an index set twice has its original colour in the older entry, which must be
    // written last.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        table.setColor(it->first, it->second.first);
        table.setWidth(it->first, it->second.second);
    }
}

void ColorTableScope::set(int index, uint32_t rgb, float width)
{
    ColorTable::ColorTableInstance& table = ColorTable::getInstance();
    saved.push_back({index, {table.getColor(index), table.getWidth(index)}});
    table.setColor(index, rgb);
    if (width > 0.0f)
        table.setWidth(index, width);
}

FrequencyViewSettings spectrogramSettings(int pixels, int columns, bool vertical)
{
    // Bin i at rate / (2 binsOnAxis) x i Hz; 1.5 pixels a bin, bin 0 half a
    // pixel below the axis start.
    const double binWidth = axisRate / (2.0 * binsOnAxis);
    const double pixelsPerHz = 1.5 / binWidth;
    // Bin i lies at pixel 1.5 i - 0.5, so bin 2 is at 2.5.
    const double low = 0.5 / pixelsPerHz;
    LinLogConverter axis;
    axis.setScaleMode(LinLogConverter::Linear, false);
    axis.setRange(low, low + pixels / pixelsPerHz, false);
    axis.setPixelExtent(pixels);
    axis.vertical = vertical;

    FrequencyViewSettings settings;
    settings.columnCapacity = columns;
    settings.pixelCount = pixels;
    settings.binCount = binsOnAxis;
    settings.rate = axisRate;
    settings.axis = axis;
    return settings;
}

bool deliver(ColumnTripleBuffer& buffer, const Delivery& delivery)
{
    ColumnBatch& batch = buffer.writerBatch();
    batch.clear();
    batch.visibleColumns = delivery.visible;
    batch.selectionColumns = delivery.selection;
    // With a hop of 1, the column numbers of a run can serve as the frame range passed to
    // allocate().
    batch.hop = 1;
    batch.ringSize = batch.columnCapacity;
    batch.ringOffset = delivery.ringOffset;
    batch.fullUpdate = delivery.fullUpdate ? 1 : 0;
    const int32_t height = batch.columnHeight();
    for (const ColumnRun& run : delivery.runs) {
        batch.allocate(FrameRange(run.first, run.end), true);
        for (int32_t c = run.first; c < run.end; ++c) {
            float* values = batch.columnPointer(c);
            std::fill(values, values + height, 0.0f);
            // A bin outside the column, such as -1, leaves it all zero.
            if (run.bin >= 0 && run.bin < height)
                values[run.bin] = run.value;
            // Pitch records count from the first visible column: if that is 10, column 12 has
            // record 2.
            if (c >= delivery.visible.first && c < delivery.visible.second)
                batch.pitchRecord(c - delivery.visible.first).frequency = run.pitchHz;
        }
    }
    batch.hasData = 1;
    return buffer.publish();
}

// The index must lie within the table, as it is not checked here. The floor colour is read at call
// time, so set it beforehand.
uint32_t colorMapEntry(FileSession& session, int floorIndex, int index)
{
    ColorGradientModel gradient(session.getOptions()->getColorGradient());
    ColorLookupTable table(4096, 96);
    gradient.fillLookupTable(table, ColorTable::getColor(floorIndex), 0.42f);
    const ColorLookupTable::Entry& entry = table.entries[static_cast<size_t>(index)];
    // Packed with red in the low byte: 0x10, 0x20, 0x30 becomes 0x302010.
    return static_cast<uint32_t>(entry.red) | static_cast<uint32_t>(entry.green) << 8 |
           static_cast<uint32_t>(entry.blue) << 16;
}
}

#pragma once
// The frequency-view painters' scene, shared by the painter tests and the
// SpectrogramTiming benchmark: an engine with one session opened on a
// generated silent WAV (its update threads stopped, so the tests own the
// models), a fake painter parent, and the spectrogram layout of the tests
// with the helpers that hand column blocks over through a real
// ColumnTripleBuffer. No test framework here, so programs outside the tests
// link it too.
//
// GUI thread only; needs the QApplication of the program.
#include "Analysis/SpectrogramModel.h"
#include "Painters/GLPainterParent.h"
#include "Settings/ColorTable.h"
#include <QImage>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class AppEngine;
class FileSession;

namespace PainterScene
{
// A one-channel 16-bit WAV of silence, written by hand (the views' tests
// reach no sound-file library). False when it cannot be written.
bool writeSilentWav(const QString& path, double seconds, int rate = 44100);

// The view a painter draws for: what it asked, and what it answers.
class FakePainterParent : public GLPainterParent
{
public:
    bool renderSliderLabels(bool) override;
    void addCursors(LineSinkColumnWriter& writer, float pitchHz, bool withReadouts) override;
    bool renderSliderHandles(bool rebuildGlyphs) override;
    bool sliderHandlesVisible() override { return handlesVisible; }
    QPoint viewportOrigin() override { return origin; }
    const QImage& getSliderLabelImage() const override { return labelImage; }
    const QImage& getSliderHandleImage() const override { return handleImage; }
    const std::vector<SliderLabelRecord>& getSliderLabelGlyphs() const override { return labelGlyphs; }

    // Answers.
    bool labelsPainted = false;
    bool handlesVisible = false;
    QPoint origin;
    QImage labelImage;
    QImage handleImage;
    std::vector<SliderLabelRecord> labelGlyphs;
    // Calls seen.
    int labelCalls = 0;
    int cursorCalls = 0;
    float lastPitchHz = -1.0f;
    bool lastWithReadouts = false;
    std::vector<bool> handleCalls;   // the rebuildGlyphs argument of each call
};

// An engine with one session on a silent WAV of the given length, its
// update threads stopped.
class PainterSession
{
public:
    explicit PainterSession(double seconds = 2.0);
    ~PainterSession();
    PainterSession(const PainterSession&) = delete;
    PainterSession& operator=(const PainterSession&) = delete;

    // False when the WAV could not be written or opened.
    bool isValid() const { return session != nullptr; }
    FileSession* getSession() const { return session; }
    AppEngine& getEngine() const { return *engine; }

private:
    QTemporaryDir folder;
    std::unique_ptr<AppEngine> engine;
    FileSession* session = nullptr;
};

// Restores the entries of the current colour table it was told to change.
class ColorTableScope
{
public:
    ColorTableScope();
    ~ColorTableScope();
    ColorTableScope(const ColorTableScope&) = delete;
    ColorTableScope& operator=(const ColorTableScope&) = delete;

    // Entry index gets the colour (red in the low byte) and, when positive,
    // the width.
    void set(int index, uint32_t rgb, float width = 0.0f);

private:
    std::vector<std::pair<int, std::pair<uint32_t, float>>> saved;
};

// The spectrogram layout of the tests: a linear axis of pixels pixels
// (vertical or not) on which bin i of binCount bins at rate Hz lies at pixel
// 1.5 i - 0.5, so every even bin sits on a pixel centre; a ring of columns
// columns.
constexpr int binsOnAxis = 256;
constexpr int axisRate = 24000;
FrequencyViewSettings spectrogramSettings(int pixels, int columns, bool vertical);
// The pixel (counted from the axis start) whose centre bin lies on; bin
// even.
inline int pixelOfBin(int bin)
{
    return bin * 3 / 2 - 1;
}

// A block of columns first..end whose values are 0 except bin, which holds
// value (no bin when bin < 0); its visible columns get the pitch pitchHz.
struct ColumnRun
{
    int32_t first = 0;
    int32_t end = 0;
    int bin = -1;
    float value = 1.0f;
    double pitchHz = 0.0;
};

// What one delivery carries.
struct Delivery
{
    std::pair<int32_t, int32_t> visible{0, 0};
    int32_t ringOffset = 0;
    std::pair<int32_t, int32_t> selection{0, 0};
    bool fullUpdate = false;
    std::vector<ColumnRun> runs;
};

// Fills the buffer's writer batch as the spectrogram model would (ring size
// = the layout's column capacity) and publishes it; the result of
// ColumnTripleBuffer::publish.
bool deliver(ColumnTripleBuffer& buffer, const Delivery& delivery);

// The 24-bit colour of entry index of a 4096-entry colour map row filled
// from the session's gradient with the floor colour of the entry floorIndex,
// as the spectrogram painter builds it.
uint32_t colorMapEntry(FileSession& session, int floorIndex, int index);

// The opaque colour of a packed colour (red in the low byte).
inline QRgb toRgb(uint32_t packed)
{
    return qRgb(static_cast<int>(packed & 0xFF), static_cast<int>((packed >> 8) & 0xFF),
                static_cast<int>((packed >> 16) & 0xFF));
}
}

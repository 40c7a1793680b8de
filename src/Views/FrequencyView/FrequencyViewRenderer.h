#pragma once
#include "Drawing/DeviceContextQt.h"
#include "FrequencyView/FrequencyViewBase.h"
#include "Painters/GLPainterParent.h"
#include "Sessions/FileSessionViewData.h"
#include "Ui/MainAppWindow.h"
#include "Ui/StatusbarSource.h"
#include "Util/FrameRange.h"
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class AnalyzerDisplayMode;
struct SpectrumReadoutView;
class FreqViewGLPainterBase;
class FreqViewModelInput;
class FrequencyAnalyzer;
class LinLogConverter;
class LineSinkColumnWriter;
class MultiOpenGLWindow;
class WaveViewModelInput;
namespace Options {
class AnalyzerDisplayType;
class QuillonOptions;
}

// The device context of a frequency view: DeviceContextQt that also notes,
// for the GL overlay, where each label box of a labels pass went in the
// label image and which view rectangle it covers (destination of both
// layouts). The notes start again with the text flow (resetTextFlow).
class FrequencyViewDeviceContext : public DeviceContextQt
{
public:
    using DeviceContextQt::DeviceContextQt;
    void resetTextFlow() override;
    int drawTextBox(const Rect& rectangle, QPoint& position, const QString& text, uint32_t colour, bool frame,
                    bool fill, bool useFont) override;
    // While handlesIntoImage is set, a handle goes into the label image
    // like a label (a glyph noted for its place on the view), and lines
    // across the view are left to the overlay's dashed lines.
    void drawHandle(const Rect& rectangle, uint32_t fillColour, int frameWidth, uint32_t frameColour) override;
    void drawAxisLine(double position, uint32_t style, uint32_t colour) override;

    // Where each label (and handle) went in the label image and where it
    // shows on the view, since the last resetTextFlow.
    std::vector<SliderLabelRecord> labelGlyphs;
    bool handlesIntoImage = false;

private:
    void noteGlyph(QPoint source, const Rect& destination);
};

// The drawing state of a frequency view, shared by the spectrogram and the
// spectrum kind: the mappings between pixels and time, frequency and
// intensity, the cursors and their readouts, the colours and fonts of the
// current scheme, the overtone sliders' two images, and the GL painter that
// draws the view (a FreqViewGLPainter for the spectrogram, a
// SpectrumGLPainter for the spectrum). The painter asks it for cursors,
// readouts and slider images through GLPainterParent.
//
// Mappings (view pixels; "vertical" is the frequency axis running up):
//   time:      seconds = (pixel - centreTimePixel) * secondsPerPixel + centreTime,
//              along x when vertical, else along y; all 0 until a range of
//              at least one frame was drawn on a view of some extent;
//   intensity: pixel = (dB - centreIntensity) * pixelsPerDb + centreIntensityPixel,
//              over 0..width when vertical, else height..0 (louder upwards).
//
// FrequencyView derives from it and answers the operations that need the
// child window (repaints, overlay text, geometry). GUI thread only; the
// painter runs with the GL context current.
class FrequencyViewRenderer : public FrequencyViewBase,
                              public CustomUIListener,
                              public StatusbarSource,
                              public UICursorListener,
                              public GLPainterParent
{
public:
    // Cursor-sharing flags of FileSession::notifyViewListeners.
    enum CursorFlags : int32_t {
        FrequencyHoverEnded = 1,
        IntensityHoverEnded = 2,
        FrequencyValid = 4,
        PixelValid = 8,
        LevelValid = 16
    };

    // frequencyAxisIndex: the session's axis 0 (spectrogram) or 1
    // (spectrum); secondary: the spectrum beside a spectrogram.
    FrequencyViewRenderer(FileSession* session, int frequencyAxisIndex, bool secondary);
    ~FrequencyViewRenderer() override;

    // ---- FrequencyViewBase, as far as the drawing state answers it
    bool isSpectrumView() const override { return false; }
    bool isSpectrogramView() const override { return false; }
    void setLinkedObject(void* object) override { linkedObject = object; }
    void setFrequencyAxisIndex(int index) override;
    int getFrequencyAxisIndex() const override { return frequencyAxisIndex; }
    DeviceContextQt& getDeviceContext() override { return *deviceContext; }
    void setCompanionView(FrequencyViewBase* view) override { companionView = view; }
    void setRulerLabelsOnSecondary(bool on) override { rulerLabelsOnSecondary = on; }
    void onTransparencyChanged() override;
    void invalidateAnalysis(bool) override {}
    void repaintAfterSliderChange(bool) override { requestRepaint(); }
    void reloadOptions() override { applyOptions(); }
    void onAnalyzerChanged() override {}
    void setIntensityRange(double top, double range) override;
    void onFrequencyAxisChanged() override;
    void registerTools() override {}
    void ensurePainter() override;
    bool shouldDrawCursors() const override { return true; }
    void drawOverlayText(QPoint, const QString&) override {}

    // ---- GLPainterParent
    bool renderSliderLabels(bool) override;
    void addCursors(LineSinkColumnWriter& writer, float pitchHz, bool withReadouts) override;
    bool renderSliderHandles(bool rebuildGlyphs) override;
    bool sliderHandlesVisible() override { return handlesVisible; }
    QPoint viewportOrigin() override { return QPoint(); }
    const QImage& getSliderLabelImage() const override { return sliderLabelImage; }
    const QImage& getSliderHandleImage() const override { return sliderHandleImage; }
    const std::vector<SliderLabelRecord>& getSliderLabelGlyphs() const override
    {
        return deviceContext->labelGlyphs;
    }

    // ---- StatusbarSource
    StatusbarInfo& getStatusbarInfo() override;
    // Only while a cursor is set and crossCursorPixel >= 0: time, frequency,
    // intensity (cleared when not valid) and note.
    void fillStatusbar(StatusbarInfo& out) override;

    // ---- UICursorListener: the hover of another view of the session.
    // Bit 1 hides the frequency cursor, 2 the cross cursor, 4 sets the
    // frequency cursor to frequency; on a view with an intensity axis 8
    // sets the cross cursor at pixel, else 16 at the pixel of value (dB).
    void onCursorChanged(int32_t what, double frequency, int32_t pixel, double value) override;

    // ---- CustomUIListener: colours and fonts again, then the view's own.
    void onCustomUIChanged() override;

    // ---- what the mouse tools call
    // The cursors at a point of the view; the other views of the session
    // are told when the session has its main view.
    void setCursorFromPoint(QPoint point, bool crossVisible, bool frequencyVisible, bool notifyEngine);
    // The cursors follow the pointer (hover), snapping as the option says;
    // the other views are not told.
    void setHoverCursor(QPoint point, bool notifyEngine, bool notifyListener);
    void clearCursor();
    // The intensity (and a snapped frequency) at the cursor from the
    // display mode's readout, then the cursor published to the time-range
    // model.
    void updateCursorReadout(bool notifyEngine);
    // On a vertical frequency axis a point near a file marker moves onto
    // the marker's edge or point.
    void snapToMarker(QPoint& point);
    bool displayHasTimeAxis() const;

    // ---- sizes and options
    // Stores the size; with neither 0 also the ratio, the device context's
    // area, the label image and the options (applyOptions).
    void resize(int w, int h, double ratio);
    void applyOptions();
    void applyColorsAndFonts();
    // The time mapping of the frames the spectrogram drew last.
    void setDrawnRange(const FrameRange& frames);
    // The GL window the view draws in is known (set by the view).
    void setSessionWindow(MultiOpenGLWindow* window) { sessionWindow = window; }

    // ---- readouts (the texts the overlay shows, top line first)
    // The note with its cents, "%s%+2ict": 446 Hz gives "A4+23ct".
    static QString noteWithCents(double hz);
    // The cursor readout: label, note, Hz and dB lines as the display type's
    // options ask; empty when none of the note, Hz and dB options is on.
    static QStringList cursorReadoutLines(const Options::AnalyzerDisplayType& type, int digits,
                                          const QString& label, double hz, double db, bool dbValid);
    // The pitch readout: label, note and Hz lines; empty when neither note
    // nor Hz is asked for or hz <= 0.
    static QStringList pitchReadoutLines(const Options::AnalyzerDisplayType& type, int digits,
                                         const QString& label, double hz);
    // The column of the playback position among the visible columns;
    // -1 for none (before the first, or within the last three).
    static int playbackColumn(int32_t frame, int32_t hop, int32_t firstVisibleColumn, int32_t visibleColumnCount);

    // ---- state read by the view, the tools and tests
    FreqViewGLPainterBase* getPainter() const { return painter.get(); }
    bool isSecondary() const { return secondary; }
    bool getShowsSpectrum() const;
    const AnalyzerDisplayMode* getDisplayMode() const { return displayMode; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    double getPixelRatio() const { return pixelRatio; }
    int getCrossCursorPixel() const { return crossCursorPixel; }
    int getFrequencyCursorPixel() const { return frequencyCursorPixel; }
    bool isCrossCursorVisible() const { return crossCursorVisible; }
    bool isFrequencyCursorVisible() const { return frequencyCursorVisible; }
    float getCursorFrequency() const { return cursorFrequency; }
    float getCursorIntensity() const { return cursorIntensity; }
    bool isIntensityValid() const { return intensityValid; }
    bool isHovering() const { return hovering; }
    void setHovering(bool on) { hovering = on; }
    // Time mapping.
    double getTimeSpan() const { return timeSpan; }
    double getCentreTime() const { return centreTime; }
    double getPixelsPerSecond() const { return pixelsPerSecond; }
    double getSecondsPerPixel() const { return secondsPerPixel; }
    double getCentreTimePixel() const { return centreTimePixel; }
    // Seconds at a pixel along the time axis.
    double timeAtPixel(double pixel) const { return (pixel - centreTimePixel) * secondsPerPixel + centreTime; }
    // Intensity mapping.
    double getIntensityRange() const { return intensityRange; }
    double getCentreIntensity() const { return centreIntensity; }
    double getPixelsPerDb() const { return pixelsPerDb; }
    double getDbPerPixel() const { return dbPerPixel; }
    double getCentreIntensityPixel() const { return centreIntensityPixel; }
    // The pixel of a level along the intensity axis, rounded.
    int intensityToPixel(double db) const;
    bool getSliderHandlesFlag() const { return handlesVisible; }
    FrequencyViewBase* getCompanionView() const { return companionView; }
    bool getRulerLabelsOnSecondary() const { return rulerLabelsOnSecondary; }
    // The display type and the options the view and its tools read (the
    // session's, else the program's).
    Options::QuillonOptions& options() const;

protected:
    // The view's own colours and fonts after a customisation change.
    virtual void onViewCustomUIChanged() {}
    // The session window's GL window's device pixel ratio (1 without one).
    double glDevicePixelRatio() const;
    // The published spectrum of the session with this view's axis, as the
    // display mode's readouts and peak searches take it.
    SpectrumReadoutView spectrumReadoutView() const;
    // Replaces the painter (the GL window's context current while the old
    // one goes); null only deletes it. The new one is resized to the view.
    void setPainter(std::unique_ptr<FreqViewGLPainterBase> newPainter);
    // The sliders show in this view: the set is not empty, it is fixed or
    // the display mode shows temporal sliders, and "showSliders" is on.
    bool slidersShown() const;
    void setSliderHandlesFlag(bool on) { handlesVisible = on; }

    QImage sliderLabelImage;
    QImage sliderHandleImage;
    // The session window of the view; set by the view after construction.
    MultiOpenGLWindow* sessionWindow = nullptr;
    bool geometryChanged = true;
    bool handlesVisible = false;
    int width = 0;
    int height = 0;
    double pixelRatio = 1.0;
    std::unique_ptr<FrequencyViewDeviceContext> deviceContext;
    bool secondary;
    bool rulerLabelsOnSecondary = false;
    bool hovering = false;
    bool showTimeRangeCrosshair = false;
    FrequencyAnalyzer* frequencyAnalyzer;
    FreqViewModelInput* freqViewInput;
    WaveViewModelInput* waveViewInput;
    bool drawTempered = true;
    double drawDecibelLines = 0.0;
    bool geometryDirty = false;
    bool transparentSliders = false;
    FrequencyViewBase* companionView = nullptr;
    void* linkedObject = nullptr;

    int frequencyCursorPixel = -1;
    bool crossCursorVisible = false;
    int crossCursorPixel = -1;
    float cursorFrequency = 0.0f;
    float cursorIntensity = 0.0f;
    bool intensityValid = false;
    bool frequencyCursorVisible = false;

    const AnalyzerDisplayMode* displayMode = nullptr;
    uint32_t backgroundColor = 0;
    int frequencyAxisIndex;
    LinLogConverter* converter;
    int textHeight = 0;
    uint32_t playbackColor = 0;
    uint32_t cursorColor = 0;
    uint32_t pitchColor = 0;
    uint32_t pitchTextColor = 0;
    uint32_t selectionColor = 0;
    float pitchWidth = 1.0f;
    float playbackWidth = 1.0f;
    uint32_t emptyBackgroundColor = 0;
    uint32_t selectedBackgroundColor = 0;
    QFont viewFont;
    QString pitchLabel;
    QString cursorLabel;

    double timeSpan = 0.0;
    double centreTime = 0.0;
    double pixelsPerSecond = 0.0;
    double secondsPerPixel = 0.0;
    double centreTimePixel = 0.0;

    double intensityRange = 0.0;
    double centreIntensity = 0.0;
    double pixelsPerDb = 0.0;
    double dbPerPixel = 0.0;
    double centreIntensityPixel = 0.0;

private:
    // The device context on the current axis, with the view's settings.
    void makeDeviceContext();
    // The intensity mapping of (top, range), normalised for a spectrum
    // when the option asks.
    void mapIntensity(double top, double range);
    // The display mode's readout at the cursor (snapToPeak: the hover's
    // snapping to the nearest peak); sets cursorIntensity, intensityValid,
    // a snapped cursorFrequency, frequencyCursorPixel and, on an intensity
    // axis, crossCursorPixel.
    void readOutAtCursor(bool snapToPeak);
    // After a readout: the cursor to the time-range model, a repaint, the
    // engine.
    void publishCursor(bool notifyEngine);
    // (position across the axis, frequency) of a view point.
    void pointToPositionAndFrequency(QPoint point, double& position, double& hz) const;
    // Queues lines stacked upwards from the bottom edge.
    void drawReadout(const QStringList& lines);

    std::unique_ptr<FreqViewGLPainterBase> painter;
};

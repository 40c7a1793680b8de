#pragma once
#include "GL/TexturedRectSink.h"
#include "Keyboard/KeyboardRenderer.h"
#include "Keyboard/KeyboardToneSource.h"
#include "Ui/MainAppWindow.h"
#include "Window/OpenGLChildWindow.h"
#include <array>

class FileSession;
class QMouseEvent;

// The textured piano keyboard beside a frequency axis of the session: each
// key at the frequencies of its note. The keyboard picture is the view's
// bitmap; sounding and selected keys are an overlay drawn with GL every
// frame from the renderer's five-tile atlas, so a change of the sounding
// tones repaints no bitmap. A press sounds the note under the pointer
// (piano group of the session's dispatcher), a glide with the button held
// moves the tone from key to key, a Ctrl-press toggles the note in the
// session's piano selection.
//
// GUI thread, except onTonesChanged, which only asks the GL window for a
// frame.
class KeyboardView : public OpenGLBitmapChildWindow, public CustomUIListener, public KeyboardToneSource
{
    Q_OBJECT

public:
    static constexpr int noteCount = 157;

    KeyboardView(FileSession* session, int axisIndex, MultiOpenGLWindow* parent, int id);
    ~KeyboardView() override;

    bool isGLWindow() const override { return true; }
    bool renderBitmap() override;
    void paintGL() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void onCustomUIChanged() override;
    // The frequency axes changed: pictures and atlas again.
    void onScaleChanged();
    void onTonesChanged(ToneSelectionOwner* selectionOwner, TonePlayer::ToneGroup groupID) override;

    const KeyboardRenderer& getRenderer() const { return renderer; }
    const TexturedRectSink& getOverlaySink() const { return overlaySink; }
    int getPressedNote() const { return pressedNote; }
    int getFirstVisibleNote() const { return firstVisibleNote; }
    int getLastVisibleNote() const { return lastVisibleNote; }
    const std::array<int, noteCount>& getNoteStates() const { return noteStates; }

public slots:
    void onMouseMove(QMouseEvent* event);
    void onMousePress(QMouseEvent* event);
    void onMouseRelease(QMouseEvent* event);

private:
    // The overlay's rectangles for the current note states; false when no
    // note sounds or is selected.
    bool buildOverlay();

    FileSession* session;
    bool overlayInitialized = false;
    bool atlasValid = false;
    KeyboardRenderer renderer;
    TexturedRectSink overlaySink;
    int pressedNote = -1;
    int firstVisibleNote = 0;
    int lastVisibleNote = 0;
    std::array<int, noteCount> noteStates{};
    bool buttonHeld = false;
};

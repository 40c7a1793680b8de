#pragma once
#include "Keyboard/KeyboardToneSource.h"
#include "Ui/MainAppWindow.h"
#include "Window/OpenGLChildWindow.h"
#include <cstdint>
#include <memory>
#include <vector>

class FileSession;
class FrequencyConverter;
class LinLogConverter;
class QMouseEvent;

// The piano keyboard beside a frequency axis drawn from key outlines: one
// object per key (Keyboard::PianoKey, see PianoKeys.h) whose outline
// follows the axis mapping exactly, painted with QPainter into the bitmap.
// Sounding keys show in Playing, selected ones in Selected. Presses, glides
// and Ctrl-presses control tones as the textured strip does; every change
// paints the whole bitmap again.
//
// GUI thread, except onTonesChanged, which only asks the GL window for a
// frame.
class Keyboard : public OpenGLBitmapChildWindow, public CustomUIListener, public KeyboardToneSource
{
    Q_OBJECT

public:
    class PianoKey;
    class BlackKey;
    class FullWhiteKey;
    class LeftWhiteKey;
    class MiddleWhiteKey;
    class RightWhiteKey;

    Keyboard(FileSession* session, int axisIndex, MultiOpenGLWindow* parent, int id);
    ~Keyboard() override;

    bool renderBitmap() override;
    // The new image, then the keys are built again at the next painting.
    void setGeometry(const QRect& rect) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The font and text colour are read at every painting, the key colours
    // when the keys are built: nothing to do here.
    void onCustomUIChanged() override {}
    void onScaleChanged();
    void onTonesChanged(ToneSelectionOwner* selectionOwner, TonePlayer::ToneGroup groupID) override;

    // Index in keys of the first key (in note order) containing point, -1
    // for none.
    int keyAt(const QPointF& point) const;
    // Keys for notes first..last of the axis in the orientation
    // (0 horizontal, 1 vertical), breadth across it.
    static std::vector<std::unique_ptr<PianoKey>> buildKeys(FrequencyConverter* converter, LinLogConverter* axis,
                                                            int orientation, int first, int last, int breadth);

    const std::vector<std::unique_ptr<PianoKey>>& getKeys() const { return keys; }
    int getCurrentKey() const { return currentKey; }
    bool areKeysValid() const { return keysValid; }

private:
    void mousePress(QMouseEvent* event);
    void mouseRelease(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void deleteKeys();

    FrequencyConverter* converter;
    LinLogConverter* axis;
    int vertical = 0;
    int breadth = 0;
    uint8_t firstNote = 0;
    uint8_t lastNote = 120;
    bool keysValid = false;
    std::vector<std::unique_ptr<PianoKey>> keys;
    int currentKey = -1;
    bool buttonHeld = false;
};

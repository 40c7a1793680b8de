/*
 * Paints one outline per note and turns left-button input on them into tones or selection changes.
 * A new size or scale clears keysValid and a tone change clears drawn; renderBitmap returns at
 * once while drawn is set, otherwise it builds invalid keys again, collects the tone states and
 * paints the whole piano. The widget filters its own events, so eventFilter is what calls the
 * mouse handlers. These search the keys of the last build and keep the held one as an index.
 */
#include "Keyboard/Keyboard.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Input/CursorManager.h"
#include "Keyboard/PianoKeys.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <array>

namespace {

constexpr int pointingHand = 10;

bool isBlackPitchClass(int pitchClass)
{
    return FrequencyConverter::isBlackKey(pitchClass);
}

} // namespace

Keyboard::Keyboard(FileSession* session, int axisIndex, MultiOpenGLWindow* parent, int id)
    : OpenGLBitmapChildWindow(parent, id),
      KeyboardToneSource(session),
      converter(&FrequencyConverter::instance()),
      axis(session ? &session->getLinLogConverter(axisIndex) : nullptr)
{
    installEventFilter(this);
}

Keyboard::~Keyboard()
{
    removeEventFilter(this);
    deleteKeys();
}

void Keyboard::deleteKeys()
{
    keys.clear();
}

// A white key's shape depends on which sides have a black neighbour inside first..last, so the
// ends of the range are special. For 0..120, note 0 is a LeftWhiteKey, 2 a MiddleWhiteKey, 4 a
// RightWhiteKey, and 120, a C whose black neighbour is out of range, a FullWhiteKey.
std::vector<std::unique_ptr<Keyboard::PianoKey>> Keyboard::buildKeys(FrequencyConverter* converter,
                                                                     LinLogConverter* axis, int orientation,
                                                                     int first, int last, int breadth)
{
    std::vector<std::unique_ptr<PianoKey>> made;
    for (int note = first; note <= last; ++note) {
        const int pitchClass = note % 12;
        const bool e_or_b = pitchClass == 4 || pitchClass == 11;
        const bool c_or_f = pitchClass == 0 || pitchClass == 5;
        std::unique_ptr<PianoKey> key;
        // The order of the tests matters: an E as first note or a C as last note would also match
        // a one-sided case and be notched for a key that is not there.
        if (isBlackPitchClass(pitchClass))
            key = std::make_unique<BlackKey>(converter, axis, orientation, note, breadth);
        else if ((note == first && e_or_b) || (note == last && c_or_f))
            key = std::make_unique<FullWhiteKey>(converter, axis, orientation, note, breadth);
        else if (note == first || c_or_f)
            key = std::make_unique<LeftWhiteKey>(converter, axis, orientation, note, breadth);
        else if (note == last || e_or_b)
            key = std::make_unique<RightWhiteKey>(converter, axis, orientation, note, breadth);
        else
            key = std::make_unique<MiddleWhiteKey>(converter, axis, orientation, note, breadth);
        // The list position is note - first; the mouse handlers rely on it when they add firstNote
        // to currentKey.
        made.push_back(std::move(key));
    }
    return made;
}

void Keyboard::setGeometry(const QRect& newRect)
{
    OpenGLBitmapChildWindow::setGeometry(newRect);
    keysValid = false;
}

void Keyboard::onScaleChanged()
{
    keysValid = false;
    update();
}

void Keyboard::onTonesChanged(ToneSelectionOwner*, TonePlayer::ToneGroup)
{
    // The states are not read here, since this may run outside the GUI thread; clearing drawn
    // makes renderBitmap collect them.
    drawn = false;
    if (MultiOpenGLMdiParentWindow* window = glWindow())
        window->requestUpdateFromThread();
}

bool Keyboard::renderBitmap()
{
    if (drawn)
        return false;
    if (!keysValid) {
        vertical = axis && axis->vertical ? 1 : 0;
        // QRect::right() and bottom() name the last pixel inside, so a rectangle at 0 that is 40
        // pixels wide gives a breadth of 39.
        breadth = vertical ? localRect.right() : localRect.bottom();
        firstNote = 0;
        lastNote = 120;
        deleteKeys();
        keys = buildKeys(converter, axis, vertical, firstNote, lastNote, breadth);
        keysValid = true;
    }
    image.fill(QColor(50, 50, 50));
    QPainter painter(&image);
    QFont font;
    FontTable::getFont(FontTable::Piano).applyToQFont(font, 1.0);
    painter.setFont(font);
    painter.setPen(ColorTable::getQColor(ColorTable::KeyText));
    QFontMetrics metrics(font);

    std::array<int, FrequencyConverter::NoteCount> states{};
    collectNoteStates(states);
    // Bit 0 means sounding and bit 1 selected, so a state of 3 sets both; a note past the end of
    // states shows neither.
    for (const auto& key : keys) {
        const size_t note = size_t(key->note);
        key->sounding = note < states.size() && (states[note] & 1) != 0;
        key->selected = note < states.size() && (states[note] & 2) != 0;
    }
    for (const auto& key : keys)
        key->draw(&painter, &metrics);
    drawn = true;
    return true;
}

int Keyboard::keyAt(const QPointF& point) const
{
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i]->contains(point))
            return int(i);
    return -1;
}

bool Keyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this)
        return OpenGLBitmapChildWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mousePress(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseRelease(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        mouseMove(static_cast<QMouseEvent*>(event));
        return true;
    default:
        return false;
    }
}

void Keyboard::mousePress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || buttonHeld)
        return;
    const int k = keyAt(event->localPos());
    // A press beside the keys leaves buttonHeld false, so dragging onto a key afterwards starts no
    // tone.
    if (k < 0)
        return;
    buttonHeld = true;
    currentKey = k;
    PianoKey& key = *keys[size_t(k)];
    if (event->modifiers() & Qt::ControlModifier) {
        key.selected = !key.selected;
        setKeySelected(key.note, key.selected);
    } else {
        startKeyTone(key.note);
    }
    update();
}

void Keyboard::mouseRelease(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !buttonHeld)
        return;
    buttonHeld = false;
    // currentKey is -1 when the pointer was dragged off the keys; mouseMove has stopped the tone
    // by then.
    if (currentKey >= 0) {
        stopKeyTone(firstNote + currentKey, true);
        currentKey = -1;
    }
    update();
}

void Keyboard::mouseMove(QMouseEvent* event)
{
    if (buttonHeld) {
        const int k = keyAt(event->localPos());
        if (k < 0 && currentKey >= 0) {
            // Leaving the keys stops the held one at once.
            stopKeyTone(firstNote + currentKey, true);
            // buttonHeld stays true, so gliding back onto a key starts its tone.
            currentKey = -1;
            update();
            return;
        }
        // Moves within the held key do not restart its tone. A glide to another key passes false
        // to stopKeyTone, while leaving the keys or releasing the button passes true.
        if (k >= 0 && k != currentKey) {
            if (currentKey >= 0)
                stopKeyTone(firstNote + currentKey, false);
            currentKey = k;
            startKeyTone(keys[size_t(k)]->note);
            update();
        }
    }
    CursorManager::setCursor(pointingHand);
}

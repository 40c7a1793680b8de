#pragma once
// Keyboards in a real engine session without a GL window: the session's
// frequency axis laid out so that the ten keyboard octaves (C0..B9, 280
// keyboard units) span a chosen number of pixels, and a session window for
// the keyboards to live in. GUI thread only.
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Sessions/FileSession.h"
#include "Support/EngineTestSupport.h"
#include "Tones/ToneDispatcher.h"
#include "Window/MultiOpenGLWindow.h"
#include <QTemporaryDir>
#include <cmath>
#include <memory>

namespace KeyboardTestSupport
{
// The frequency of a (fractional) keyboard unit.
inline double unitFrequency(double unit)
{
    return FrequencyConverter::instance().keyUnitFrequency(0) * std::pow(2.0, unit / 28.0);
}

// A logarithmic axis over pixels 0..viewLength on which the keyboard is
// length pixels long and C0 starts at pixel start.
inline void layOutAxis(LinLogConverter& axis, int length, int start, int viewLength, bool vertical)
{
    const double c0 = FrequencyConverter::instance().keyboardUnits[0];
    const double unitsPerPixel = 280.0 / length;
    axis.vertical = vertical;
    axis.setScaleMode(LinLogConverter::Logarithmic, false);
    axis.setPixelRange(0, viewLength);
    axis.setRange(unitFrequency(c0 - start * unitsPerPixel), unitFrequency(c0 + (viewLength - start) * unitsPerPixel),
                  false);
}

// An engine with one new session, its tone owner the dispatcher's active
// one, and a session window without a GL window.
struct Session
{
    Session()
    {
        engine = EngineTestSupport::makeEngine(folder.path());
        session = engine->getImplementation()->createFileSession(false, nullptr);
        dispatcher = session->getToneDispatcher();
        owner = session->getToneSelectionOwner();
        dispatcher->setActiveOwner(owner);
        window = std::make_unique<MultiOpenGLWindow>(nullptr, nullptr, session);
    }
    ~Session()
    {
        window.reset();
        if (dispatcher)
            dispatcher->forgetOwner(owner);
    }
    const ToneEntryList& sounding() const { return dispatcher->getTones(owner, ToneGroups::piano); }
    const ToneEntryList& selection() const { return owner->getSelection(ToneGroups::piano); }

    QTemporaryDir folder;
    std::unique_ptr<AppEngine> engine;
    FileSession* session = nullptr;
    ToneDispatcher* dispatcher = nullptr;
    ToneSelectionOwner* owner = nullptr;
    std::unique_ptr<MultiOpenGLWindow> window;
};

// The key tone of a note, as the keyboards make it.
inline ToneEntry noteTone(int id, int note)
{
    ToneEntry tone;
    tone.initFromNote(id, note);
    return tone;
}

// The notes of a tone list, in order.
inline std::vector<int> notesOf(const ToneEntryList& tones)
{
    std::vector<int> notes;
    for (const ToneEntry& tone : tones)
        notes.push_back(tone.note);
    return notes;
}
}

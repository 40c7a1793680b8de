#pragma once
#include "Tones/ToneDispatcher.h"
#include <iterator>

class FileSession;

// The tone control both keyboards share: a note n is the tone
// initFromNote(id n, note n) of the piano group (0) of the session's
// tone dispatcher, owned by the session's tone-selection owner. The source
// registers with the dispatcher for its whole life.
class KeyboardToneSource : public MidiInputSource
{
public:
    explicit KeyboardToneSource(FileSession* session);

    // startTone with a player update.
    void startKeyTone(int note);
    // stopTone; without update the tone only leaves the sounding list (the
    // start that follows updates the player).
    void stopKeyTone(int note, bool update);
    // Adds the note to, or removes it from, the owner's piano selection.
    void setKeySelected(int note, bool selected);

    // Per note 0..156: 1 sounding, 2 selected (or-ed). Notes of the tone
    // lists outside 0..156 are left out. True when any list held a tone.
    template <typename States>
    bool collectNoteStates(States& states) const;
};

template <typename States>
bool KeyboardToneSource::collectNoteStates(States& states) const
{
    for (auto& state : states)
        state = 0;
    const auto mark = [&](const ToneEntryList& tones, int bit) {
        for (const ToneEntry& tone : tones)
            if (tone.note >= 0 && static_cast<size_t>(tone.note) < std::size(states))
                states[static_cast<size_t>(tone.note)] |= bit;
        return !tones.empty();
    };
    bool any = false;
    if (owner)
        any |= mark(owner->getSelection(ToneGroups::piano), 2);
    if (dispatcher) {
        any |= mark(dispatcher->getTones(owner, ToneGroups::piano), 1);
        any |= mark(dispatcher->getTones(nullptr, ToneGroups::overtone), 1);
        any |= mark(dispatcher->getTones(nullptr, ToneGroups::third), 1);
    }
    return any;
}

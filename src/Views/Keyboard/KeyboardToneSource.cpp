/*
 * Turns piano key numbers into start, stop and select calls on the session's tone dispatcher, each
 * note packed by keyTone into the same kind of tone entry.
 */
#include "Keyboard/KeyboardToneSource.h"
#include "Sessions/FileSession.h"

namespace
{
ToneEntry keyTone(int note)
{
    ToneEntry tone;
    tone.initFromNote(note, note);
    return tone;
}
}  // namespace

// Without a session both base pointers are null, and the null tests below turn key actions into
// no-ops.
KeyboardToneSource::KeyboardToneSource(FileSession* session)
    : MidiInputSource(session ? session->getToneDispatcher() : nullptr,
                      session ? session->getToneSelectionOwner() : nullptr)
{
}

void KeyboardToneSource::startKeyTone(int note)
{
    if (dispatcher)
        dispatcher->startTone(this, ToneGroups::piano, keyTone(note), true);
}

void KeyboardToneSource::stopKeyTone(int note, bool update)
{
    if (dispatcher)
        dispatcher->stopTone(this, ToneGroups::piano, keyTone(note), update);
}

void KeyboardToneSource::setKeySelected(int note, bool selected)
{
    if (dispatcher)
        dispatcher->setToneSelected(this, ToneGroups::piano, keyTone(note), selected);
}

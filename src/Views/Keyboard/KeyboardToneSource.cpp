#include "Keyboard/KeyboardToneSource.h"
#include "Sessions/FileSession.h"

KeyboardToneSource::KeyboardToneSource(FileSession* session)
    : MidiInputSource(session ? session->getToneDispatcher() : nullptr,
                      session ? session->getToneSelectionOwner() : nullptr)
{
}

void KeyboardToneSource::startKeyTone(int note)
{
    if (dispatcher)
        dispatcher->startTone(this, ToneGroups::piano, initToneFromNote(note, note), true);
}

void KeyboardToneSource::stopKeyTone(int note, bool update)
{
    if (dispatcher)
        dispatcher->stopTone(this, ToneGroups::piano, initToneFromNote(note, note), update);
}

void KeyboardToneSource::setKeySelected(int note, bool selected)
{
    if (dispatcher)
        dispatcher->setToneSelected(this, ToneGroups::piano, initToneFromNote(note, note), selected);
}

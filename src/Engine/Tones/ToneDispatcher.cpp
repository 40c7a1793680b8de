/*
 * Keeps one sounding list per tone group, hands it to that group's player and tells the registered
 * sources about changes. The active owner's selections are a separate set: they are copied into
 * the sounding lists while playing is set, whereas startTone and stopTone change the sounding
 * lists alone. Changes run in the order list, player, sources, so a source that calls getTones
 * from its callback sees the new state. Players and the observer are optional and checked for null
 * before use.
 */
#include "Tones/ToneDispatcher.h"
#include <algorithm>
#include <cmath>

// --- ToneEntryList ----------------------------------------------------------------------

namespace
{
// Binary search for the first entry whose id is not below the wanted one. It relies on the list
// being ascending by id; on an unsorted list the result means nothing.
template <typename Iterator>
Iterator lowerById(Iterator begin, Iterator end, int32_t id)
{
    return std::lower_bound(begin, end, id, [](const ToneEntry& entry, int32_t wanted) { return entry.id < wanted; });
}

// Gives getTones something to refer to when it has no list to show, since it returns a reference
// and not a copy.
const ToneEntryList& emptyToneList()
{
    static const ToneEntryList empty;
    return empty;
}
}  // namespace

bool ToneEntryList::insertSorted(const ToneEntry& tone)
{
    const auto at = lowerById(begin(), end(), tone.id);
    // With ids 10 and 20, inserting 15 finds 20 and goes in before it. Inserting 20 finds an equal
    // id and stops, so the stored entry is kept and not overwritten.
    if (at != end() && at->id == tone.id)
        return false;
    insert(at, tone);
    return true;
}

// Compares ids only, so the other fields of the tone passed in don't matter.
bool ToneEntryList::remove(const ToneEntry& tone)
{
    const auto from = std::remove_if(begin(), end(), [&](const ToneEntry& entry) { return entry.id == tone.id; });
    // Must be worked out before erase, which invalidates the iterator.
    const bool removed = from != end();
    erase(from, end());
    return removed;
}

bool ToneEntryList::containsId(int32_t id) const
{
    return findId(id) != nullptr;
}

// The pointer refers into the list itself and is good only until the list next changes.
const ToneEntry* ToneEntryList::findId(int32_t id) const
{
    const auto at = lowerById(begin(), end(), id);
    return at != end() && at->id == id ? &*at : nullptr;
}

// --- ToneSelectionOwner and MidiInputSource ------------------------------------------------

ToneSelectionOwner::~ToneSelectionOwner() = default;

// Returns true even without a dispatcher, in which case nothing is activated.
bool ToneSelectionOwner::activate(ToneDispatcher* dispatcher)
{
    if (dispatcher)
        dispatcher->setActiveOwner(this);
    return true;
}

MidiInputSource::MidiInputSource(ToneDispatcher* toneDispatcher, ToneSelectionOwner* selectionOwner)
    : dispatcher(toneDispatcher), owner(selectionOwner)
{
    if (dispatcher)
        dispatcher->addSource(this);
}

// The pointer is already null here when the dispatcher was destroyed first, because its destructor
// clears it in its sources.
MidiInputSource::~MidiInputSource()
{
    if (dispatcher)
        dispatcher->removeSource(this);
}

// Declines by default, so updateSelection goes on to offer the change to the next source.
bool MidiInputSource::handleSelectionChange(int, const ToneEntryList&, ToneSelectionOwner*)
{
    return false;
}

// --- ToneDispatcher ------------------------------------------------------------------------

ToneDispatcher::~ToneDispatcher()
{
    // Sources outliving the dispatcher must not reach back into it.
    for (MidiInputSource* source : sources)
        if (source->getDispatcher() == this)
            source->dispatcher = nullptr;
}

// Null and repeated registrations are dropped, so a source is told once per change. Sources are
// told in the order they registered.
void ToneDispatcher::addSource(MidiInputSource* source)
{
    if (source && std::find(sources.begin(), sources.end(), source) == sources.end())
        sources.push_back(source);
}

void ToneDispatcher::removeSource(MidiInputSource* source)
{
    const auto at = std::find(sources.begin(), sources.end(), source);
    if (at != sources.end())
        sources.erase(at);
}

void ToneDispatcher::notifyAllSources()
{
    // A source may unregister itself while being told: walk a copy.
    const std::vector<MidiInputSource*> listeners = sources;
    // Each source is looked up again in the live list before the call, because an earlier callback
    // may have removed it. Sources added during the walk are not in the copy and hear only of
    // later changes.
    for (MidiInputSource* source : listeners)
        if (std::find(sources.begin(), sources.end(), source) != sources.end())
            source->onTonesChanged(activeOwner, ToneGroups::all);
}

// A null except leaves nobody out; handleMidiMessage relies on this because its tones come from no
// source.
void ToneDispatcher::notifyOtherSources(MidiInputSource* except, TonePlayer::ToneGroup code)
{
    const std::vector<MidiInputSource*> listeners = sources;
    for (MidiInputSource* source : listeners)
        if (source != except && std::find(sources.begin(), sources.end(), source) != sources.end())
            source->onTonesChanged(activeOwner, code);
}

const ToneEntryList& ToneDispatcher::getTones(const ToneSelectionOwner* owner, TonePlayer::ToneGroup group) const
{
    // The code for all groups (4) is no valid index either and gives the empty list.
    if (!validGroup(group) || (owner && owner != activeOwner))
        return emptyToneList();
    return sounding[group];
}

void ToneDispatcher::setActiveOwner(ToneSelectionOwner* owner)
{
    // Set before the lists are filled and the sources told, since the callbacks receive
    // activeOwner.
    activeOwner = owner;
    for (int group = 0; group < ToneGroups::count; ++group) {
        // The playing flag survives a change of owner, even to null: the next owner's selections
        // then sound at once. When not playing, tones begun through startTone are dropped too.
        if (playing) {
            sounding[group] = owner ? owner->getSelection(group) : ToneEntryList();
            if (players[group])
                players[group]->playTones(sounding[group]);
        } else {
            sounding[group].clear();
            if (players[group])
                players[group]->stopTones(false);
        }
    }
    notifyAllSources();
}

void ToneDispatcher::forgetOwner(ToneSelectionOwner* owner)
{
    if (owner && owner == activeOwner)
        setActiveOwner(nullptr);
}

// Copies the selections over the sounding lists, so a tone begun by startTone that is not selected
// drops out. Without an active owner the playing flag also stays as it was.
void ToneDispatcher::startPlaying()
{
    if (!activeOwner)
        return;
    playing = true;
    for (int group = 0; group < ToneGroups::count; ++group) {
        sounding[group] = activeOwner->getSelection(group);
        if (players[group])
            players[group]->playTones(sounding[group]);
    }
    notifyAllSources();
}

// Empties only the sounding lists. The owner's selections remain, so startPlaying can bring them
// back.
void ToneDispatcher::stopPlaying(bool flag)
{
    playing = false;
    for (int group = 0; group < ToneGroups::count; ++group) {
        sounding[group].clear();
        if (players[group])
            players[group]->stopTones(flag);
    }
    notifyAllSources();
}

void ToneDispatcher::startTone(MidiInputSource* source, TonePlayer::ToneGroup group, const ToneEntry& tone, bool update)
{
    if (!validGroup(group))
        return;
    // Comes before any player call, and also when the tone turns out to be sounding already.
    if (observer)
        observer->onToneStarting(group);
    if (sounding[group].insertSorted(tone)) {
        // With update false the list changes silently, which lets a caller add several tones and
        // then call refreshPlayers once for groups 0 and 1.
        if (update) {
            if (players[group])
                players[group]->playTones(sounding[group]);
            notifyOtherSources(source, group);
        }
        return;
    }
    // The tone was already listed: it is struck again, whatever update says, and no source is told
    // because the list is unchanged.
    if (players[group])
        players[group]->retriggerTone(tone);
}

void ToneDispatcher::stopTone(MidiInputSource* source, TonePlayer::ToneGroup group, const ToneEntry& tone, bool update)
{
    if (!validGroup(group))
        return;
    // A selected tone keeps sounding while the selection plays.
    if (playing && activeOwner && activeOwner->getSelection(group).containsId(tone.id))
        return;
    // The removal stands first in the condition so that it happens even when update is false.
    if (sounding[group].remove(tone) && update) {
        if (players[group])
            players[group]->playTones(sounding[group]);
        notifyOtherSources(source, group);
    }
}

// Edits the active owner's selection and, while playing, carries the same change over to the
// sounding list. Selecting a selected tone or deselecting an unselected one ends early without
// telling anyone.
void ToneDispatcher::setToneSelected(MidiInputSource* source, TonePlayer::ToneGroup group, const ToneEntry& tone, bool selected)
{
    if (!validGroup(group) || !activeOwner)
        return;
    ToneEntryList& selection = activeOwner->getSelection(group);
    const bool changed = selected ? selection.insertSorted(tone) : selection.remove(tone);
    if (!changed)
        return;
    // Nothing of the selection sounds now, so only the sources need to know.
    if (!playing) {
        notifyOtherSources(source, group);
        return;
    }
    if (selected) {
        if (observer)
            observer->onToneStarting(group);
        // The tone may already sound through startTone although it was not selected until now;
        // then it is retriggered instead of being listed twice.
        if (sounding[group].insertSorted(tone)) {
            if (players[group])
                players[group]->playTones(sounding[group]);
            notifyOtherSources(source, group);
        } else if (players[group]) {
            players[group]->retriggerTone(tone);
        }
        return;
    }
    if (sounding[group].remove(tone)) {
        if (players[group])
            players[group]->playTones(sounding[group]);
        notifyOtherSources(source, group);
    }
}

void ToneDispatcher::updateSelection(MidiInputSource* source, TonePlayer::ToneGroup group, ToneSelectionOwner* owner)
{
    if (!validGroup(group) || !owner || owner != activeOwner)
        return;
    const ToneEntryList& selection = activeOwner->getSelection(group);
    const std::vector<MidiInputSource*> listeners = sources;
    // Sources are asked in registration order until one returns true. The source that made the
    // change is asked as well; only the final notification leaves it out.
    for (MidiInputSource* candidate : listeners)
        if (std::find(sources.begin(), sources.end(), candidate) != sources.end() &&
            candidate->handleSelectionChange(group, selection, owner))
            break;
    // A source may have changed the selection while handling it: copy now.
    sounding[group] = activeOwner ? activeOwner->getSelection(group) : ToneEntryList();
    if (players[group])
        players[group]->playTones(sounding[group]);
    notifyOtherSources(source, group);
}

// Takes one group at a time; code 4 is rejected. The selection and the playing flag are left
// alone.
void ToneDispatcher::clearSoundingGroup(TonePlayer::ToneGroup group, bool notify)
{
    if (!validGroup(group))
        return;
    sounding[group].clear();
    if (players[group])
        players[group]->stopTones(true);
    if (notify)
        notifyAllSources();
}

// Empties the selections only: sounding lists and players are not touched. The sources are told
// even when there is no active owner.
void ToneDispatcher::clearActiveSelection()
{
    if (activeOwner)
        for (ToneEntryList& selection : activeOwner->selections)
            selection.clear();
    notifyAllSources();
}

void ToneDispatcher::refreshPlayers(MidiInputSource* except)
{
    for (int group = 0; group < 2; ++group)
        if (players[group])
            players[group]->playTones(sounding[group]);
    notifyOtherSources(except, ToneGroups::all);
}

// The dispatcher never deletes a player, so whoever sets one must take it out again, by null or
// clearTonePlayers, before destroying it.
void ToneDispatcher::setTonePlayer(TonePlayer::ToneGroup group, TonePlayer* player)
{
    if (validGroup(group))
        players[group] = player;
}

TonePlayer* ToneDispatcher::getTonePlayer(TonePlayer::ToneGroup group) const
{
    return validGroup(group) ? players[group] : nullptr;
}

void ToneDispatcher::clearTonePlayers()
{
    // The loop variable is a reference to the pointer; a plain copy would leave the array
    // unchanged.
    for (TonePlayer*& player : players)
        player = nullptr;
}

// The bytes 0x90, 69, 100 start tone 57, and 0x90, 69, 0 stop it. True means the message was a
// note message: it is also returned when stopTone leaves a selected tone sounding.
bool ToneDispatcher::handleMidiMessage(const std::vector<unsigned char>& message)
{
    if (message.size() < 3)
        return false;
    const unsigned char status = message[0];
    const int midiNote = message[1] & 0x7F;
    const int velocity = message[2] & 0x7F;
    // The whole status byte is compared, channel bits included, so 0x91 is ignored.
    const bool noteOn = status == 0x90 && velocity > 0;
    const bool noteOff = status == 0x80 || (status == 0x90 && velocity == 0);
    if (!noteOn && !noteOff)
        return false;
    // Notes 0 to 12 all end up at index 0: note 5 would give -7 and is raised to 0.
    const int noteIndex = std::max(0, midiNote - 12);
    ToneEntry tone;
    tone.initFromNote(noteIndex, noteIndex);
    if (noteOn)
        startTone(nullptr, ToneGroups::piano, tone, true);
    else
        stopTone(nullptr, ToneGroups::piano, tone, true);
    return true;
}

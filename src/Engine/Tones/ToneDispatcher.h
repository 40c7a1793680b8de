#pragma once
#include "Tones/ToneSources.h"
#include <cstdint>
#include <vector>

class ToneDispatcher;

// The tone groups (TonePlayer::ToneGroup).
namespace ToneGroups
{
constexpr TonePlayer::ToneGroup piano = 0;
constexpr TonePlayer::ToneGroup overtone = 1;
constexpr TonePlayer::ToneGroup third = 2;
constexpr TonePlayer::ToneGroup all = 4;
constexpr int count = 3;
}

// Tones ascending by id, each id at most once.
class ToneEntryList : public std::vector<ToneEntry>
{
public:
    using std::vector<ToneEntry>::vector;
    // Inserts at its place by id; false (nothing changed) when the id is
    // already listed.
    bool insertSorted(const ToneEntry& tone);
    // Removes every entry with the tone's id; true when one was removed.
    bool remove(const ToneEntry& tone);
    bool containsId(int32_t id) const;
    // The entry with that id, or null.
    const ToneEntry* findId(int32_t id) const;
};

// Holds the selected tones of the three groups (index = group). Exactly one
// owner is the dispatcher's active owner at a time.
class ToneSelectionOwner
{
public:
    virtual ~ToneSelectionOwner();
    // Makes this the dispatcher's active owner; true.
    virtual bool activate(ToneDispatcher* dispatcher);

    ToneEntryList& getSelection(TonePlayer::ToneGroup group) { return selections[index(group)]; }
    const ToneEntryList& getSelection(TonePlayer::ToneGroup group) const { return selections[index(group)]; }

    ToneEntryList selections[ToneGroups::count];

private:
    static int index(TonePlayer::ToneGroup group) { return group >= 0 && group < ToneGroups::count ? group : 0; }
};

// Anything that shows or edits tones: registered with the dispatcher for its
// whole life and told whenever the tones change.
class MidiInputSource
{
public:
    // Registers with dispatcher (unless already there); either may be null.
    MidiInputSource(ToneDispatcher* dispatcher, ToneSelectionOwner* owner);
    virtual ~MidiInputSource();
    MidiInputSource(const MidiInputSource&) = delete;
    MidiInputSource& operator=(const MidiInputSource&) = delete;

    // Offered a changed selection of the active owner; true when this source
    // took care of it.
    virtual bool handleSelectionChange(int group, const ToneEntryList& selection, ToneSelectionOwner* owner);
    // The tones of a group (4: of all groups) changed. Called on the thread
    // that changed them; sources that touch widgets hand it to the GUI thread.
    virtual void onTonesChanged(ToneSelectionOwner* selectionOwner, TonePlayer::ToneGroup groupID) = 0;

    ToneDispatcher* getDispatcher() const { return dispatcher; }
    ToneSelectionOwner* getOwner() const { return owner; }
    void setOwner(ToneSelectionOwner* newOwner) { owner = newOwner; }

protected:
    // The dispatcher clears it when it goes first.
    friend class ToneDispatcher;
    ToneDispatcher* dispatcher = nullptr;
    ToneSelectionOwner* owner = nullptr;
};

// Plays the three tone groups through their players and keeps every
// registered source informed. Holds no lock: GUI thread only (MIDI input is
// posted there first).
class ToneDispatcher
{
public:
    // Told before a tone starts (the engine switches a recorder that records
    // the tone players to that group's player).
    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void onToneStarting(int group) = 0;
    };

    ToneDispatcher() = default;
    ~ToneDispatcher();
    ToneDispatcher(const ToneDispatcher&) = delete;
    ToneDispatcher& operator=(const ToneDispatcher&) = delete;

    // The sounding list of the group when owner is null or the active owner;
    // else (and for a group outside 0..2) an empty list.
    const ToneEntryList& getTones(const ToneSelectionOwner* owner, TonePlayer::ToneGroup group) const;

    void setActiveOwner(ToneSelectionOwner* owner);
    ToneSelectionOwner* getActiveOwner() const { return activeOwner; }
    // Forgets the active owner when it is owner (before owner is destroyed);
    // the sounding lists are emptied and the players stopped.
    void forgetOwner(ToneSelectionOwner* owner);

    // The active owner's selections sound (nothing without an active owner).
    void startPlaying();
    void stopPlaying(bool flag);
    bool isPlaying() const { return playing; }

    void startTone(MidiInputSource* source, TonePlayer::ToneGroup group, const ToneEntry& tone, bool update);
    void stopTone(MidiInputSource* source, TonePlayer::ToneGroup group, const ToneEntry& tone, bool update);
    void setToneSelected(MidiInputSource* source, TonePlayer::ToneGroup group, const ToneEntry& tone, bool selected);
    // After a source changed the owner's selection of a group directly.
    void updateSelection(MidiInputSource* source, TonePlayer::ToneGroup group, ToneSelectionOwner* owner);
    void clearSoundingGroup(TonePlayer::ToneGroup group, bool notify);
    void clearActiveSelection();
    // playTones with the sounding lists on the players of groups 0 and 1,
    // then tells the sources other than except (code 4).
    void refreshPlayers(MidiInputSource* except);

    void setTonePlayer(TonePlayer::ToneGroup group, TonePlayer* player);
    TonePlayer* getTonePlayer(TonePlayer::ToneGroup group) const;
    void clearTonePlayers();
    void setObserver(Observer* newObserver) { observer = newObserver; }

    // One MIDI input message, on the GUI thread: a note-on of the first
    // channel (0x90, velocity above 0) starts the group-0 tone of that note
    // (id and note index = MIDI note - 12, at least 0), a note-off (0x80) or
    // a note-on with velocity 0 stops it; shorter messages and other status
    // bytes are ignored. True when the message started or stopped a tone.
    bool handleMidiMessage(const std::vector<unsigned char>& message);

    // Source registry (MidiInputSource's constructor and destructor).
    void addSource(MidiInputSource* source);
    void removeSource(MidiInputSource* source);
    const std::vector<MidiInputSource*>& getSources() const { return sources; }

    void notifyAllSources();
    void notifyOtherSources(MidiInputSource* source, TonePlayer::ToneGroup code);

private:
    static bool validGroup(TonePlayer::ToneGroup group) { return group >= 0 && group < ToneGroups::count; }

    ToneSelectionOwner* activeOwner = nullptr;
    ToneEntryList sounding[ToneGroups::count];
    bool playing = false;
    std::vector<MidiInputSource*> sources;
    TonePlayer* players[ToneGroups::count] = {nullptr, nullptr, nullptr};
    Observer* observer = nullptr;
};

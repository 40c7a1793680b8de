#pragma once
#include "Tones/ToneSources.h"
#include <cstdint>

class SliderData;
class ToneDispatcher;

// Sounds, in the overtone group, the tones of the temporal slider under the
// playback position: its reference line (the fundamental, with the set's
// "playBottomLabels") and its most recently selected line (with
// "playTopLabels"). Owned by the playback state for one playback; GUI
// thread. The slider set and the dispatcher must outlive it.
class PlaybackToneHighlighter
{
public:
    PlaybackToneHighlighter(ToneDispatcher& dispatcher, const SliderData& sliders);
    // Stops the tones it started.
    ~PlaybackToneHighlighter();
    PlaybackToneHighlighter(const PlaybackToneHighlighter&) = delete;
    PlaybackToneHighlighter& operator=(const PlaybackToneHighlighter&) = delete;

    // Playback has reached seconds (file time). Nothing unless the set is
    // temporal. The first slider whose span contains seconds (both ends
    // included) gives the tones; when they differ from the sounding ones
    // those are stopped and the new ones started; with no slider there (or
    // no tone to play) the sounding group is cleared once.
    void tick(double seconds);

    const SliderData& getSliderData() const { return sliders; }
    // The tones now sounding: 0, 1 or 2 of them.
    int32_t getSoundingCount() const { return soundingCount; }
    const ToneEntry& getSoundingTone(int32_t index) const { return tones[index == 1 ? 1 : 0]; }

private:
    void stopSounding();

    ToneDispatcher& dispatcher;
    const SliderData& sliders;
    ToneEntry tones[2];
    int32_t soundingCount = 0;
};

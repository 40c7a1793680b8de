/*
 * Keeps at most two tones sounding for the slider under the playback position. Each tick works out
 * the wanted tones, compares their ids with the recorded ones and calls the dispatcher only when
 * they differ. The record in tones and soundingCount has to match what was started, since the
 * destructor stops just those tones.
 */
#include "Tones/PlaybackToneHighlighter.h"
#include "Tones/SliderData.h"
#include "Tones/ToneDispatcher.h"

PlaybackToneHighlighter::PlaybackToneHighlighter(ToneDispatcher& dispatcher, const SliderData& sliders)
    : dispatcher(dispatcher), sliders(sliders)
{
}

PlaybackToneHighlighter::~PlaybackToneHighlighter()
{
    stopSounding();
}

void PlaybackToneHighlighter::stopSounding()
{
    // Only the last stop passes true, so two tones end with a single refresh of the player.
    for (int32_t i = 0; i < soundingCount; ++i)
        dispatcher.stopTone(nullptr, ToneGroups::overtone, tones[i], i + 1 == soundingCount);
    soundingCount = 0;
    tones[0] = ToneEntry();
    tones[1] = ToneEntry();
}

void PlaybackToneHighlighter::tick(double seconds)
{
    if (!sliders.temporal)
        return;
    ToneEntry next[2];
    int32_t nextCount = 0;
    const std::vector<Slider>& list = sliders.sliders;
    for (size_t i = 0; i < list.size(); ++i) {
        const Slider& slider = list[i];
        if (!(slider.begin <= seconds && slider.end >= seconds))
            continue;
        const int32_t index = static_cast<int32_t>(i);
        // The tone is written into the next free slot, which counts only if lineTone succeeds.
        if (sliders.playBottomLabels && sliders.lineTone(index, 0, next[nextCount]))
            ++nextCount;
        // Slider keeps selectedNumbers ascending, so back() is the selected line with the highest
        // number.
        if (sliders.playTopLabels && !slider.selectedNumbers.empty() &&
            sliders.lineTone(index, slider.selectedNumbers.back(), next[nextCount]) &&
            // The selected line may be the reference line itself.
            (nextCount == 0 || next[1].id != next[0].id))
            ++nextCount;
        // The first slider containing the time decides, even when it yields no tone.
        break;
    }
    if (nextCount == 0) {
        if (soundingCount > 0) {
            // The dispatcher's players stop at once; the records must not
            // keep tones that no longer sound.
            soundingCount = 0;
            tones[0] = ToneEntry();
            tones[1] = ToneEntry();
            dispatcher.clearSoundingGroup(ToneGroups::overtone, true);
        }
        return;
    }
    // Only the ids are compared, in order, so a tone whose pitch changed under the same id is not
    // restarted.
    bool same = nextCount == soundingCount;
    for (int32_t i = 0; same && i < nextCount; ++i)
        same = next[i].id == tones[i].id;
    if (same)
        return;
    // Stopped quietly: the starts below refresh the player with the new list.
    for (int32_t i = 0; i < soundingCount; ++i)
        dispatcher.stopTone(nullptr, ToneGroups::overtone, tones[i], false);
    soundingCount = nextCount;
    tones[0] = next[0];
    // next[1] may hold a rejected candidate, so it is taken over only when it was counted.
    tones[1] = nextCount > 1 ? next[1] : ToneEntry();
    for (int32_t i = 0; i < nextCount; ++i)
        dispatcher.startTone(nullptr, ToneGroups::overtone, tones[i], i + 1 == nextCount);
}

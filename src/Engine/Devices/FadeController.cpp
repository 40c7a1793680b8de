/*
 * Fills output buffers from a playback source while a queue of jobs decides how each stretch of
 * frames is shaped. Control calls such as seek, start and stop mostly edit the queue; pull then
 * runs the jobs, cutting the buffer into pieces that are read, multiplied by a ramp and counted
 * off. Two positions are kept: renderPosition is where the source is read, and position is what
 * callers see, following renderPosition only while tracking is on. When the queue runs dry, pull
 * looks ahead for a fade zone and queues the fades for it. A separate buffer plays out a fade tail
 * rendered in advance.
 */
#include "Devices/FadeController.h"
#include "Audio/DataSources.h"
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// A null pointer or a count of zero or less does nothing, so callers can pass a computed remainder
// without testing it first.
void zeroSamples(float* out, int64_t samples)
{
    if (out && samples > 0)
        std::memset(out, 0, static_cast<size_t>(samples) * sizeof(float));
}

}  // namespace

// --- job queue ---------------------------------------------------------------

FadeController::JobQueue::JobQueue()
{
    // Room for every queue that playback builds in practice (at most a
    // running job, a fade-out and a fade-in), so growth is rare.
    ring.resize(16);
    // The mask is the ring size minus one, which wraps an index correctly only while the size is a
    // power of two: after slot 15 comes (15 + 1) & 15 = 0.
    mask = 15;
}

// The job must not be a reference into this queue, because growth frees the old storage before the
// job is copied in.
void FadeController::JobQueue::push(const FadeJob& job)
{
    if (count == static_cast<int32_t>(ring.size())) {
        std::vector<FadeJob> larger(ring.size() * 2);
        // Copying through at() unrolls the ring into queue order, which is why head can restart at
        // 0. It must run while head and mask still describe the old ring.
        for (int32_t i = 0; i < count; ++i)
            larger[static_cast<size_t>(i)] = at(i);
        ring.swap(larger);
        head = 0;
        mask = static_cast<int32_t>(ring.size()) - 1;
    }
    // The count goes up first because back() finds its slot from it.
    ++count;
    back() = job;
}

void FadeController::JobQueue::popFront()
{
    if (count == 0)
        return;
    head = (head + 1) & mask;
    --count;
}

// --- job types ---------------------------------------------------------------

bool FadeController::FadeJob::FadeJobType::plainAdvance(FadeJob& job, FadeController& controller, int32_t frames)
{
    job.progress += frames;
    job.begun = true;
    job.framesLeft -= frames;
    // The jump waits for the last frame of the job. Both positions move together, so the reported
    // one is right even when tracking is off.
    if (job.framesLeft < 1 && job.jumpTarget != -1) {
        controller.renderPosition = job.jumpTarget;
        controller.position = job.jumpTarget;
    }
    return job.framesLeft < 1;
}

void FadeController::FadeJob::FadeJobType::fadeInBegin(FadeJob& job, FadeController& controller)
{
    controller.silent = false;
    // With nothing queued behind this fade-in, the reported position may follow the rendering
    // again. This matters after a seek from silence, where no fade-out runs to turn tracking back
    // on.
    if (controller.jobs.size() == 1)
        controller.tracking = true;
    if (job.jumpTarget != -1) {
        controller.renderPosition = job.jumpTarget;
        // Clearing the target keeps plainAdvance from jumping a second time when the fade-in ends,
        // and keeps queueFadeIn from redirecting a fade-in that already sounds.
        job.jumpTarget = -1;
    }
}

// Being nested in the controller, the base class may use its private members. The types in
// FadeJobTypes do not inherit that access, so they go through helpers like this one.
void FadeController::FadeJob::FadeJobType::rampApply(const FadeController& controller, float* buffer,
                                                     int32_t frames, int32_t progress)
{
    controller.applyRamp(buffer, frames, progress);
}

// Counts off the frames and, once the last one is out, does the jump. It returns false while
// frames remain, so the code after the early return runs at the end of the fade.
bool FadeController::FadeJob::FadeJobType::fadeOutEnd(FadeJob& job, FadeController& controller, int32_t frames)
{
    job.progress += frames;
    job.begun = true;
    job.framesLeft -= frames;
    if (job.framesLeft >= 1)
        return false;
    // Without a target the fade-out ends where rendering stands, so a following job goes on from
    // there.
    if (job.jumpTarget == -1)
        job.jumpTarget = controller.renderPosition;
    controller.renderPosition = job.jumpTarget;
    controller.tracking = true;
    controller.silent = true;
    controller.position = job.jumpTarget;
    // The listener is called after both positions and the flags are set, so it can read the state
    // as it is after the jump.
    if (controller.listener)
        controller.listener->onFadeOutFinished();
    return true;
}

// Clearing playing ends the loop in runJobs, and pull then fills the rest of its buffer with
// silence.
void FadeController::FadeJob::FadeJobType::thenStop(FadeController& controller)
{
    controller.tracking = false;
    controller.playing = false;
    if (controller.listener)
        controller.listener->playerThreadEnded(0);
}

// Turning tracking off holds the reported position still while the fade's frames are rendered.
void FadeController::FadeJob::FadeJobType::stopFadeBegin(FadeController& controller)
{
    controller.tracking = false;
    if (controller.listener)
        controller.listener->onStopFadeStarted();
}

namespace FadeJobTypes
{

// Jobs keep a bare pointer to their type, so each type object has static storage and outlives
// every queue.
const NoFading& NoFading::instance()
{
    static const NoFading type;
    return type;
}

bool NoFading::advance(FadeController::FadeJob& job, FadeController& controller, FadeController::PullContext&,
                       int32_t frames) const
{
    return plainAdvance(job, controller, frames);
}

const FadeIn& FadeIn::instance()
{
    static const FadeIn type;
    return type;
}

void FadeIn::begin(FadeController::FadeJob& job, FadeController& controller) const
{
    fadeInBegin(job, controller);
}

void FadeIn::apply(const FadeController& controller, float* buffer, int32_t frames, int32_t progress) const
{
    rampApply(controller, buffer, frames, progress);
}

bool FadeIn::advance(FadeController::FadeJob& job, FadeController& controller, FadeController::PullContext&,
                     int32_t frames) const
{
    return plainAdvance(job, controller, frames);
}

const FadeOut& FadeOut::instance()
{
    static const FadeOut type;
    return type;
}

// The two stopping types inherit this ramp and differ from a plain fade-out in how they begin or
// end.
void FadeOut::apply(const FadeController& controller, float* buffer, int32_t frames, int32_t progress) const
{
    rampApply(controller, buffer, frames, progress);
}

bool FadeOut::advance(FadeController::FadeJob& job, FadeController& controller, FadeController::PullContext&,
                      int32_t frames) const
{
    return fadeOutEnd(job, controller, frames);
}

const FadeOutAndStop& FadeOutAndStop::instance()
{
    static const FadeOutAndStop type;
    return type;
}

bool FadeOutAndStop::advance(FadeController::FadeJob& job, FadeController& controller,
                             FadeController::PullContext&, int32_t frames) const
{
    if (!fadeOutEnd(job, controller, frames))
        return false;
    // This must follow fadeOutEnd, which turns tracking on; thenStop turns it off again.
    thenStop(controller);
    return true;
}

const StopPlaybackAndFadeOut& StopPlaybackAndFadeOut::instance()
{
    static const StopPlaybackAndFadeOut type;
    return type;
}

void StopPlaybackAndFadeOut::begin(FadeController::FadeJob&, FadeController& controller) const
{
    stopFadeBegin(controller);
}

}  // namespace FadeJobTypes

// --- controller --------------------------------------------------------------

FadeController::FadeController()
{
    // Made here so that the first pull (on the audio thread) does not run
    // their initialisation.
    FadeJobTypes::NoFading::instance();
    FadeJobTypes::FadeIn::instance();
    FadeJobTypes::FadeOut::instance();
    FadeJobTypes::FadeOutAndStop::instance();
    FadeJobTypes::StopPlaybackAndFadeOut::instance();
}

FadeController::~FadeController() = default;

void FadeController::configureFormat(const PlaybackFormat& newFormat, int32_t newLatency, int32_t newFramesPerBuffer)
{
    format = newFormat;
    latency = newLatency;
    framesPerBuffer = newFramesPerBuffer;
    // The rendering code uses this copy, so a change made through the pointer from getFormat does
    // not reach it.
    channels = format.channels;
}

// Call this before setRange, since the range is cleared here. A negative length counts as 0.
void FadeController::setFadeLength(int32_t frames, bool linear)
{
    fadeLength = std::max<int32_t>(0, frames);
    rampTable.resize(fadeLength, linear);
    range = FrameRange(0, 0);
    rangeFadeZone = FrameRange(0, 0);
    fileFadeZone = FrameRange(fileRange.end - fadeLength, fileRange.end);
}

void FadeController::setLength(int32_t frames)
{
    fileRange = FrameRange(0, frames);
    // With 10000 frames and a fade of 100 the zone is 9900 to 10000. setFadeLength computes the
    // same zone from the same two values, so the two calls may come in either order.
    fileFadeZone = FrameRange(frames - fadeLength, frames);
}

void FadeController::setRange(const FrameRange& newRange)
{
    if (newRange == range)
        return;
    // This test needs the old range and zone, so it comes before they are replaced. A looping
    // position that was inside them but is outside the new range is moved to the new start.
    if (loop) {
        const auto inside = [](const FrameRange& r, int32_t frame) { return frame >= r.start && frame < r.end; };
        if ((inside(range, position) || inside(rangeFadeZone, position)) && !newRange.isEmpty() &&
            !inside(newRange, position))
            seek(newRange.start, sessionId);
    }
    range = newRange;
    // With a fade of 100, a range of 1000 to 5000 gets the zone 4900 to 5000. A range of 1000 to
    // 1150 is too short for both fades, so its zone starts at 1000, the range's own start.
    if (range.length() > 2 * fadeLength)
        rangeFadeZone = FrameRange(range.end - fadeLength, range.end);
    else if (range.isEmpty())
        rangeFadeZone = FrameRange(0, 0);
    else
        rangeFadeZone = FrameRange(range.start, range.start + 2 * fadeLength);
}

void FadeController::setLoop(bool newLoop)
{
    loop = newLoop;
}

void FadeController::removeJobsNotBegun()
{
    for (int32_t i = 0; i < jobs.size(); ++i) {
        if (!jobs.at(i).begun) {
            jobs.truncate(i);
            return;
        }
    }
}

void FadeController::queueFadeOut(const FadeJob::FadeJobType& type, int32_t jumpTarget)
{
    // Silence needs no fade-out.
    if (silent)
        return;
    FadeJob job;
    job.sessionId = -1;
    job.jumpTarget = jumpTarget;
    job.framesLeft = fadeLength;
    job.progress = 0;
    job.type = &type;
    jobs.push(job);
}

void FadeController::queueFadeIn(int32_t jumpTarget, int32_t jobSessionId)
{
    // The job before (a fade-out) jumps where this one fades in.
    if (!jobs.empty() && jobs.back().jumpTarget != -1)
        jobs.back().jumpTarget = jumpTarget;
    FadeJob job;
    job.sessionId = jobSessionId;
    job.jumpTarget = jumpTarget;
    job.framesLeft = fadeLength;
    // Fade-outs enter the ramp table at index 0 and fade-ins at fadeLength, so one table serves
    // both. With a fade of 100, a fade-in uses indexes 100 to 199.
    job.progress = fadeLength;
    job.type = &FadeJobTypes::FadeIn::instance();
    jobs.push(job);
}

// Playing at 5000 with a fade of 100, a seek to 20000 first fades out over frames 5000 to 5099,
// then fades in from 20000. The reported position is 20000 at once.
void FadeController::seek(int32_t frame, int32_t jobSessionId)
{
    // A job that has begun keeps sounding: cutting it off would click.
    removeJobsNotBegun();
    // A fade-out already running is reused instead of followed by a second one; queueFadeIn then
    // redirects its jump to the new frame.
    if (jobs.empty() || !jobs.back().type->isFadeOut())
        queueFadeOut(FadeJobTypes::FadeOut::instance(), frame);
    queueFadeIn(frame, jobSessionId);
    // renderPosition still runs through the old place during the fade-out, so pull must not copy
    // it over the new position. fadeOutEnd or fadeInBegin turns tracking on again.
    tracking = false;
    position = frame;
}

void FadeController::start(bool fromZero)
{
    if (fromZero)
        position = 0;
    // The old jobs are dropped without a fade. Setting silent also keeps a seek made before the
    // first pull from queueing a fade-out.
    jobs.clear();
    tracking = true;
    silent = true;
    renderPosition = position;
    queueFadeIn(-1, -1);
    playing = true;
}

// The result counts all queued frames, not just the stop's: a running fade-in with 30 frames left
// plus a fade-out of 100 gives 130.
int32_t FadeController::stopWithFadeOut()
{
    // This also drops the fade-in of a pending seek. The running fade-out keeps its jump target,
    // so playback still stops at the place sought.
    removeJobsNotBegun();
    if (!jobs.empty() && jobs.back().type->isFadeOut()) {
        // The fade-out already running becomes the stop.
        jobs.back().type = &FadeJobTypes::FadeOutAndStop::instance();
    } else {
        FadeJob job;
        job.sessionId = -1;
        // Jumping back to the reported position means the frames heard during the fade do not
        // count as played.
        job.jumpTarget = position;
        // A job of 0 frames still runs begin and advance, so stopping from silence makes the same
        // listener calls and ends at once.
        job.framesLeft = silent ? 0 : fadeLength;
        job.progress = 0;
        job.type = &FadeJobTypes::StopPlaybackAndFadeOut::instance();
        jobs.push(job);
    }
    int64_t frames = 0;
    for (int32_t i = 0; i < jobs.size(); ++i)
        frames += std::max<int32_t>(0, jobs.at(i).framesLeft);
    return static_cast<int32_t>(std::min<int64_t>(frames, INT32_MAX));
}

bool FadeController::render(float*, int32_t)
{
    return false;
}

void FadeController::onStreamFinished(int32_t code)
{
    if (listener)
        listener->playerThreadEnded(code);
}

// Delivers frames at renderPosition and advances it by the frames that really came from the
// source. Callers may ramp only the frames they asked for, because those behind them may be kept
// for the next piece.
void FadeController::renderFromSource(float* out, int32_t frames, bool& moreData)
{
    if (frames <= 0)
        return;
    // Frames read ahead by the piece before, from where this piece starts:
    // already in place.
    if (aheadFrames > 0 && out == aheadOut && renderPosition == aheadPosition) {
        // Both the address and the source position must match. After a jump the position differs,
        // so the frames read ahead are dropped and overwritten by a new read.
        const int32_t k = std::min(frames, aheadFrames);
        renderPosition += k;
        aheadPosition += k;
        aheadOut += static_cast<int64_t>(k) * channels;
        aheadFrames -= k;
        // Short of frames only when the source ended: the rest is silence
        // already.
        moreData = aheadFrames > 0 || (k == frames && aheadMore);
        return;
    }
    aheadFrames = 0;
    if (!source) {
        zeroSamples(out, static_cast<int64_t>(frames) * channels);
        moreData = false;
        return;
    }
    // A source read has a cost of its own beyond its frames: one read
    // fills the rest of the output buffer, and the next piece takes its
    // frames from there when it goes on where this one ends (no jump).
    const int32_t room = pieceEnd && pieceEnd > out
                             ? static_cast<int32_t>(std::max<int64_t>(frames, (pieceEnd - out) / channels))
                             : frames;
    // The source moves renderPosition itself, possibly past this piece, so the start is saved to
    // measure what was written and to set the position again below.
    const int32_t before = renderPosition;
    const bool more = source->renderPlayback(out, static_cast<int32_t>(static_cast<int64_t>(room) * channels),
                                             renderPosition);
    const int32_t written =
        more ? room : static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(renderPosition) - before, 0, room));
    if (!more) {
        // At the end the source writes only the frames it had; what follows
        // must be silence, not what the buffer held before.
        zeroSamples(out + static_cast<int64_t>(written) * channels, static_cast<int64_t>(room - written) * channels);
    }
    // For a piece of 200 frames with room for 512, a source that ends after 300 gives written 300
    // and used 200. The other 100 stay ahead, and the last 212 have been zeroed.
    const int32_t used = std::min(frames, written);
    renderPosition = before + used;
    aheadPosition = renderPosition;
    aheadOut = out + static_cast<int64_t>(frames) * channels;
    aheadFrames = written - used;
    aheadMore = more;
    moreData = aheadFrames > 0 || (written >= frames && more);
}

void FadeController::applyRamp(float* buffer, int32_t frames, int32_t progress) const
{
    // Indexes past the table (possible only when the fade length shrank
    // under a queued job) count as the ramp's end value 1.
    const int32_t tableSize = static_cast<int32_t>(rampTable.ramp.size());
    // With a table of 200 entries, progress 180 and 64 frames, 20 frames are multiplied and the
    // other 44 are left as they are.
    const int32_t first = std::clamp(progress, 0, tableSize);
    const int32_t n = std::clamp(tableSize - first, 0, frames);
    if (channels == 1) {
        const float* ramp = rampTable.ramp.data() + first;
        for (int32_t i = 0; i < n; ++i)
            buffer[i] *= ramp[i];
    } else if (channels == 2) {
        // The stereo table is indexed by sample, two entries to a frame, so one flat loop covers
        // both channels.
        const float* ramp = rampTable.stereo.data() + 2 * static_cast<size_t>(first);
        for (int32_t i = 0; i < 2 * n; ++i)
            buffer[i] *= ramp[i];
    } else if (channels > 2) {
        const float* ramp = rampTable.ramp.data() + first;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t c = 0; c < channels; ++c)
                buffer[static_cast<size_t>(i) * channels + c] *= ramp[i];
    }
}

// Looks for a fade zone in the frames about to be rendered and queues what is needed to reach and
// cross it. A window from 4800 and a zone from 4900 give a plain job of 100 frames, then the
// fade-out. Returns false, with the queue untouched, if the window misses the zone.
bool FadeController::checkBoundary(const FrameRange& window, const FrameRange& zone, int32_t jumpTarget)
{
    FrameRange inside;
    FrameRange before;
    FrameRange after;
    zone.split(window, inside, before, after, true);
    if (inside.isEmpty())
        return false;
    if (!before.isEmpty() && before.end <= zone.start) {
        FadeJob job;
        job.framesLeft = before.length();
        job.type = &FadeJobTypes::NoFading::instance();
        jobs.push(job);
    }
    if (loop) {
        queueFadeOut(FadeJobTypes::FadeOut::instance(), jumpTarget);
        queueFadeIn(jumpTarget, -1);
    } else {
        queueFadeOut(FadeJobTypes::FadeOutAndStop::instance(), jumpTarget);
    }
    return true;
}

void FadeController::runJobs(PullContext& context)
{
    // Every pass either uses up frames or removes a job: n is 0 only for a job with no frames
    // left, and its advance reports it done. That is what makes the loop end.
    while (context.framesLeft > 0 && !jobs.empty() && playing) {
        FadeJob& job = jobs.front();
        const FadeJob::FadeJobType* type = job.type;
        if (!job.begun)
            type->begin(job, *this);
        const int32_t n = std::min(context.framesLeft, std::max<int32_t>(0, job.framesLeft));
        float* piece = context.buffer + context.offset;
        if (n > 0) {
            renderFromSource(piece, n, context.moreData);
            type->apply(*this, piece, n, job.progress);
        }
        // job refers into the ring, and a push that grows the ring would leave it dangling, so it
        // is not read after this call.
        const bool done = type->advance(job, *this, context, n);
        if (done) {
            jobs.popFront();
            if (!jobs.empty() && jobs.front().sessionId != sessionId && listener &&
                listener->onSourceSwitch(&format))
                playing = false;
        }
        context.framesLeft -= n;
        // The offset uses the width fixed for this pull, since channels may change when the source
        // is switched.
        context.offset += n * context.channels;
    }
}

// Returns whether the stream should go on. Queued jobs keep it going even after the source has run
// out, because a jump may lead back to frames that can be played.
bool FadeController::pull(float* buffer, int32_t samples, int32_t)
{
    const int32_t oldPosition = position;
    bool moreData = true;
    if (!buffer || samples <= 0)
        return playing;
    const int32_t ch = std::max<int32_t>(1, channels);
    // With 7 samples in stereo there are 3 whole frames, and the one sample left over is zeroed.
    const int32_t frames = samples / ch;
    // Samples that make no whole frame stay silent.
    zeroSamples(buffer + static_cast<int64_t>(frames) * ch, samples - static_cast<int64_t>(frames) * ch);
    if (playing && channels >= 1) {
        // Frames read ahead live in one output buffer, so they must not carry over from one pull
        // to the next.
        aheadFrames = 0;
        pieceEnd = buffer + static_cast<int64_t>(frames) * channels;
        PullContext context;
        context.buffer = buffer;
        context.offset = 0;
        context.framesLeft = frames;
        context.moreData = true;
        context.channels = ch;
        while (context.framesLeft > 0) {
            if (!playing) {
                zeroSamples(context.buffer + context.offset,
                            static_cast<int64_t>(context.framesLeft) * context.channels);
                context.moreData = false;
                break;
            }
            if (jobs.empty()) {
                const FrameRange window(renderPosition, renderPosition + context.framesLeft);
                // The range's zone has priority; the file's end is checked only when the range's
                // zone is out of reach. The targets differ too: the start of the range, or frame
                // 0.
                if (!checkBoundary(window, rangeFadeZone, range.start))
                    checkBoundary(window, fileFadeZone, 0);
                if (jobs.empty()) {
                    renderFromSource(context.buffer + context.offset, context.framesLeft, context.moreData);
                    break;
                }
            }
            runJobs(context);
        }
        moreData = context.moreData;
        aheadFrames = 0;
        pieceEnd = nullptr;
    } else {
        zeroSamples(buffer, samples);
        moreData = false;
    }

    if (tracking) {
        position = renderPosition;
        // Catches a range end reached without a fade-out having jumped first. An empty range ends
        // at 0, which no position from 0 up can cross.
        if (oldPosition < range.end && renderPosition >= range.end) {
            if (loop) {
                seek(range.start, sessionId);
            } else {
                // stopWithFadeOut takes its jump target from position, so the range start must be
                // stored first.
                position = range.start;
                stopWithFadeOut();
            }
        }
    }
    // The comparison is with the position at the start of this pull, so it sees jumps made while
    // the buffer was filled.
    if (listener && position < oldPosition)
        listener->onPositionReset();

    // A gain of 1 or more leaves the samples unchanged.
    if (gain < 1.0f) {
        for (int32_t i = 0; i < samples; ++i)
            buffer[i] *= gain;
    }
    return playing && (!jobs.empty() || moreData);
}

// --- fade tail ---------------------------------------------------------------

float* PlaybackFadeTailBuffer::prepare(int32_t samples)
{
    samples = std::max<int32_t>(0, samples);
    remaining = samples;
    readPosition = 0;
    // Zero filling makes any part the caller does not render play as silence. The returned pointer
    // is valid until the next prepare, which may move the storage.
    buffer.assign(static_cast<size_t>(samples), 0.0f);
    return buffer.data();
}

// Counts are in samples, not frames. After prepare(1000), a pull of 512 leaves 488 and returns
// true; the next copies 488, adds 24 zeros and returns false. A pull without an output buffer uses
// nothing up.
bool PlaybackFadeTailBuffer::pull(float* out, int32_t samples, int32_t)
{
    if (!out || samples <= 0)
        return remaining > 0;
    const int32_t n = std::clamp(remaining, 0, samples);
    if (n > 0)
        std::memcpy(out, buffer.data() + readPosition, static_cast<size_t>(n) * sizeof(float));
    zeroSamples(out + n, samples - n);
    readPosition += n;
    remaining -= n;
    return remaining > 0;
}

void PlaybackFadeTailBuffer::onStreamFinished(int32_t code)
{
    if (owner)
        owner->playerThreadEnded(code);
}

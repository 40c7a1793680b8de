#pragma once
#include "Platform/Timer.h"
#include <QElapsedTimer>
#include <cstdint>

class FileSession;

// Moves a session window's time range, and with it optionally the time
// cursor, smoothly to a new place instead of jumping: 0.65 s along an
// ease-in-out curve, then exactly onto the target. Started by the engine's
// view requests, ticked by the waiting state while it runs. GUI thread only.
class Animation : public Tickable
{
public:
    // What the animation needs of the engine.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual bool hasActiveFileSession() const = 0;
        // False only while recording.
        virtual bool isNotRecording() const = 0;
        virtual void setTimeCursor(int32_t frame, bool clearSelection, bool flag) = 0;
        // Lets the engine state update the views.
        virtual void onSelectionChanged(bool activateAnalysis) = 0;
    };

    static constexpr double durationSeconds = 0.65;
    // Each step command during a running animation multiplies the scroll
    // speed by this, up to the limit.
    static constexpr double scrollSpeedStep = 1.025;
    static constexpr double scrollSpeedLimit = 25.0;

    Animation(Owner& engine, FileSession& session);

    // Sets the target and starts the clock; the live model is not touched.
    // A negative startFrame centres the current span on cursorFrame; a
    // length of 0 or less keeps the current span and moves its start to
    // startFrame; otherwise the target is {startFrame, startFrame + length}.
    void start(int32_t startFrame, int32_t length, int32_t cursorFrame, bool moveCursor);

    // True while running.
    bool tick() override;
    // The tick at a given time since start (the clock's reading in tick).
    bool tickAt(double elapsedSeconds);

    bool isRunning() const { return targetCursor >= 0; }
    // The target cursor while running, else the session's cursor.
    int32_t targetCursorFrame() const;
    double getScrollSpeed() const { return scrollSpeed; }
    void setScrollSpeed(double speed) { scrollSpeed = speed; }
    int32_t getTargetStart() const { return targetStart; }
    int32_t getTargetSpan() const { return targetSpan; }

    // The ease-in-out curve: the cubic Bezier over the values 0, 0.1, 1, 1
    // at parameter t (clamped to [0, 1]).
    static double easing(double t);

private:
    Owner& engine;
    FileSession& session;
    int32_t targetCursor = -1;
    int32_t targetStart = -1;
    int32_t targetSpan = 0;
    bool moveCursor = false;
    int32_t cursorDelta = 0;
    int32_t startDelta = 0;
    int32_t spanDelta = 0;
    double scrollSpeed = 1.0;
    QElapsedTimer timer;
};

#pragma once
#include <QString>
#include <cstdint>

// Progress sink of long file operations (opening, saving, converting, peak
// building, rendering edits); the file-progress dialog's worker implements
// it. Called on the thread that runs the operation (the GUI thread for
// everything the dialog drives), in the order: a phase begins, its
// progress is reported any number of times, the next phase begins, ...,
// completed once at the end.
class WaveViewLoadListener
{
public:
    virtual ~WaveViewLoadListener() = default;
    // A new phase named text; resetProgress puts the shown progress back
    // to 0. A cancel asked for in an earlier phase stays in force.
    virtual void beginAction(const QString& text, bool resetProgress) = 0;
    // A new phase named by the string-table text of that id; the shown
    // progress stays.
    virtual void beginActionById(unsigned stringId) = 0;
    // percent of the phase done. true: go on; false once the user has
    // cancelled (the operation stops where it can).
    virtual bool reportProgress(double percent) = 0;
    virtual bool isCancelled() = 0;
    // The operation ended, successfully or not.
    virtual void completed(bool success) = 0;
};

// Counts frames copied by a consolidation and reports them as a percentage.
class TransferProgress
{
public:
    TransferProgress(WaveViewLoadListener* sink, int32_t total) : sink(sink), total(total) {}
    // "Writing file contents to disk"
    void start()
    {
        if (sink)
            sink->beginActionById(60);
    }
    bool add(int32_t n)
    {
        done += n;
        if (!sink || total <= 0)
            return true;
        return sink->reportProgress(done * 100.0 / total);
    }

    WaveViewLoadListener* sink = nullptr;
    int32_t done = 0;
    int32_t total = 0;
};

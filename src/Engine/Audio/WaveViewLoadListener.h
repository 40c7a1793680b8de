#pragma once
#include <QString>
#include <cstdint>

// Progress sink of long file operations (opening, saving, converting, peak
// building); the file-progress dialog implements it.
class WaveViewLoadListener
{
public:
    virtual ~WaveViewLoadListener() = default;
    virtual void setActionText(const QString& text, bool resetProgress) = 0;
    virtual void setActionTextById(int stringId) = 0;
    // true: go on; false once the user has cancelled.
    virtual bool setProgress(double percent) = 0;
    virtual bool isCancelled() = 0;
    virtual void completed(int code) = 0;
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
            sink->setActionTextById(60);
    }
    bool add(int32_t n)
    {
        done += n;
        if (!sink || total <= 0)
            return true;
        return sink->setProgress(done * 100.0 / total);
    }

    WaveViewLoadListener* sink = nullptr;
    int32_t done = 0;
    int32_t total = 0;
};

#pragma once
#include <cstdint>

class FileSession;

// The engine's list of open file sessions.
class FileSessionManagerBase
{
public:
    virtual ~FileSessionManagerBase() = default;

    virtual int32_t getFileSessionCount() const = 0;
    // The session with that id, or null.
    virtual FileSession* findFileSession(int32_t id) const = 0;
    // The session at the position, 0 to count - 1.
    virtual FileSession* getFileSession(int32_t position) const = 0;
    // True when sessions are open and one of them is active.
    virtual bool hasActiveFileSession() const = 0;
    // The active session, or null.
    virtual FileSession* getActiveFileSession() const = 0;
};

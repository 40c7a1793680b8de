#pragma once
#include <cstdint>

class FileSession;

// The engine's registry of open file sessions, as the sessions and the pane
// layout use it.
class FileSessionManagerBase
{
public:
    virtual ~FileSessionManagerBase() = default;

    // Makes the newest session with that id active and tells its main view;
    // false when no session has the id (or it was active already). A
    // registry that cannot activate answers false.
    virtual bool activateFileSession(int32_t id);
    // The number of open sessions.
    virtual int32_t getFileSessionCount() const = 0;
    // The session with that id, or null.
    virtual FileSession* findFileSession(int32_t id) const = 0;
    // The same as findFileSession.
    virtual FileSession* getFileSessionById(int32_t id) const { return findFileSession(id); }
    // The session at the position in creation order, 0 to count - 1.
    virtual FileSession* getFileSession(int32_t position) const = 0;
    // True when sessions are open and one of them is active.
    virtual bool hasActiveFileSession() const = 0;
    // The active session, or null.
    virtual FileSession* getActiveFileSession() const = 0;
};

inline bool FileSessionManagerBase::activateFileSession(int32_t)
{
    return false;
}

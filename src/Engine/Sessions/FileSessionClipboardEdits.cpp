/*
 * Forwards the engine's clipboard requests to the implementation behind a session handle. Requests
 * that edit or play first pass through viewOf, which yields a view only if the handle has an
 * implementation with a file manager; without one they do nothing or return false. Resetting and
 * querying the copy buffer need just the implementation, and the system clipboard is asked without
 * a session.
 */
#include "Sessions/FileSessionClipboardEdits.h"
#include "Audio/AudioClipboard.h"
#include "Commands/AudioFileCommands.h"
#include "Sessions/SessionEngineServices.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionViewData.h"

namespace
{
class FileSessionEdits final : public SessionClipboardEdits
{
public:
    bool hasClipboardAudio(uint64_t& tag) override
    {
        // Cleared first, so no value from an earlier call shows through.
        tag = 0;
        return ClipboardManager::hasClipboardAudio(&tag);
    }

    void resetCopyBuffer(FileSession& session) override
    {
        if (FileSessionImplementation* impl = session.getImplementation())
            impl->resetCopyBuffer();
    }

    // The range and tag are written only when the result is true.
    bool getCopyBuffer(FileSession& session, FrameRange& range, uint64_t& tag) override
    {
        FileSessionImplementation* impl = session.getImplementation();
        const FileManagerCommands::AudioFileCopyCommand* copy = impl ? impl->getCopyBuffer() : nullptr;
        if (!copy)
            return false;
        range = copy->range;
        tag = copy->clipboardToken;
        return true;
    }

    void copySelection(FileSession& session) override
    {
        if (FileSessionViewData* view = viewOf(session))
            session.getImplementation()->copySelection(*view);
    }

    void cutSelection(FileSession& session) override
    {
        if (FileSessionViewData* view = viewOf(session))
            session.getImplementation()->cutSelection(*view);
    }

    void paste(FileSession& session) override
    {
        if (FileSessionViewData* view = viewOf(session))
            session.getImplementation()->paste(*view);
    }

    bool pasteFromClipboard(FileSession& session) override
    {
        FileSessionViewData* view = viewOf(session);
        return view && session.getImplementation()->pasteFromClipboard(*view);
    }

    bool importCopyBuffer(FileSession& target, FileSession& source) override
    {
        FileSessionViewData* view = viewOf(target);
        FileSessionImplementation* from = source.getImplementation();
        // The target needs a view, the source only an implementation; the import itself checks the
        // source's copy and file manager.
        return view && from && target.getImplementation()->importCopyBuffer(*view, *from);
    }

    void prepareForPlayback(FileSession& session) override
    {
        if (viewOf(session))
            session.prepareForPlayback();
    }

private:
    // The window of a handle with a file behind it, or null.
    static FileSessionViewData* viewOf(FileSession& session)
    {
        // A non-null result also proves that getImplementation is non-null, which is why callers
        // dereference it without a further test.
        return session.getImplementation() && session.getImplementation()->fileManager ? session.getViewData()
                                                                                          : nullptr;
    }
};
}  // namespace

SessionClipboardEdits& fileSessionClipboardEdits()
{
    // Built on the first call and kept until the process ends, so callers may hold the reference.
    static FileSessionEdits edits;
    return edits;
}

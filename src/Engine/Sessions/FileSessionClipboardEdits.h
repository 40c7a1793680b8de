#pragma once

class SessionClipboardEdits;

// Copy, cut and paste as the engine asks for them, carried out by the
// sessions' own edits on each handle's window. The object has no state of
// its own: one serves every engine of the process.
SessionClipboardEdits& fileSessionClipboardEdits();

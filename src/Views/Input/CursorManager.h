#pragma once

// The one place where the program changes the mouse cursor. The cursor is
// the application's override cursor, used as a single slot: a change
// replaces the top of Qt's override stack (or pushes one when there is
// none), and type 0 pops it.
//
// GUI thread only; the cursor state is not locked.
namespace CursorManager {

// Types: 0 normal (no override cursor), 1 size vertical, 2 size horizontal,
// 3 and 11 size all, 4 split vertical, 5 split horizontal, 6 and 7 open
// hand, 8, 9 and 13 closed hand, 10 pointing hand, 12 the transcription
// cursor (arrow with a note, hot spot at its top-left pixel), 14 forbidden,
// 15 wait. Any other type writes a debug message and acts as 0. Asking for
// the shape that already shows changes nothing. While a WaitCursor lives,
// every request is ignored (and not replayed afterwards).
void setCursor(int type);

} // namespace CursorManager

// Shows the wait cursor for its lifetime, around a long operation, and
// suppresses every other cursor change meanwhile. Nested wait cursors share
// one: only the outermost shows it and, when it ends, restores the normal
// cursor. Showing it processes pending events once so that it appears at
// once; user input is left queued then, so a Close or a second click cannot
// re-enter the operation that is running.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

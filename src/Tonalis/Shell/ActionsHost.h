#pragma once

// The window whose actions (menu entries, tool buttons) show option
// states, for code below that window's layer: an option page that changes
// such a state asks the window to refresh its actions. The main window
// implements it and registers itself for its lifetime; while none is
// registered (a test, the shutdown, a program without its main window)
// there is nothing to refresh: each caller checks get() first.
//
// GUI thread only.
class ActionsHost
{
public:
    // The registered window, or null.
    static ActionsHost* get();
    // The window registers in its constructor and passes null in its
    // destructor; registering null while another one is registered clears
    // it too.
    static void set(ActionsHost* host);

    // The enabled and checked states of the window's actions again.
    virtual void refreshActions() = 0;

protected:
    ~ActionsHost() = default;
};

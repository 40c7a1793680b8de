// Asks top-level windows to close the way a window manager does: a
// WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, sent to each
// window given by its X id (decimal or 0x-hex, as xdotool prints it).
//   CloseWindowHelper WINDOW [WINDOW...]
// Exits 0 when every message was sent, 1 when a window does not take
// WM_DELETE_WINDOW or does not exist, 2 on bad arguments or no display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool badWindow = false;

int noteError(Display*, XErrorEvent* event)
{
    if (event->error_code == BadWindow)
        badWindow = true;
    return 0;
}

// Whether the window lists WM_DELETE_WINDOW among its WM_PROTOCOLS: a
// window without it would be killed by a window manager, not asked.
bool takesDeleteWindow(Display* display, Window window, Atom deleteWindow)
{
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(display, window, &protocols, &count))
        return false;
    bool found = false;
    for (int i = 0; i < count; ++i)
        found = found || protocols[i] == deleteWindow;
    XFree(protocols);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WINDOW [WINDOW...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "CloseWindowHelper: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(noteError);
    const Atom protocolsAtom = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    int result = 0;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const Window window = std::strtoul(argv[i], &end, 0);
        if (!end || *end || window == 0) {
            std::fprintf(stderr, "CloseWindowHelper: not a window id: %s\n", argv[i]);
            result = 2;
            continue;
        }
        badWindow = false;
        const bool asks = takesDeleteWindow(display, window, deleteWindow);
        XSync(display, False);
        if (badWindow || !asks) {
            std::fprintf(stderr, "CloseWindowHelper: window %s %s\n", argv[i],
                         badWindow ? "does not exist" : "does not take WM_DELETE_WINDOW");
            result = result ? result : 1;
            continue;
        }
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocolsAtom;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XSync(display, False);
        if (badWindow) {
            std::fprintf(stderr, "CloseWindowHelper: window %s went away\n", argv[i]);
            result = result ? result : 1;
        }
    }
    XCloseDisplay(display);
    return result;
}

// Whether the viewer can open a window here, asked before Qt is started.
#ifndef QUILLON_APP_DISPLAYCHECK_HPP
#define QUILLON_APP_DISPLAYCHECK_HPP

// The one line to print when there is no display to show the window on (on
// Linux and other X11 or Wayland systems: neither DISPLAY nor WAYLAND_DISPLAY
// is set, and no Qt platform is chosen with QT_QPA_PLATFORM), or null.
const char* missingDisplayMessage();

#endif

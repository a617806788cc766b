#pragma once

#include <string>

// The two ways a desktop takes a wallpaper, each judged by what it did, never by a command
// that merely ran: the desktop portal's answer to the request, and GNOME's setting read back
// from the desktop's own store (gsettings writes into a memory store where it finds no
// desktop, and succeeds there without changing anything).
namespace platform::wallpaper {

enum class Outcome {
    Set,      // the desktop took the picture
    Refused,  // the desktop was asked and did not take it (the user declined, or it failed)
    NoWay,    // this way is not there (no portal, no gsettings)
};

// Asks the desktop portal and waits for its answer (the portal may first ask the user).
Outcome throughPortal(const std::string& uri);

// Sets GNOME's background setting and reads it back with a gsettings of its own. Only where
// the running desktop reads that setting (XDG_CURRENT_DESKTOP names GNOME or Unity): elsewhere
// (Openbox, Xfce, KDE, ...) the setting would be written, read back as set and change nothing
// on screen, so it is not written at all (NoWay).
Outcome throughGsettings(const std::string& uri);
// Whether a desktop named as XDG_CURRENT_DESKTOP names it ("ubuntu:GNOME") reads GNOME's
// background setting.
bool readsGnomeBackground(const std::string& currentDesktop);

}  // namespace platform::wallpaper

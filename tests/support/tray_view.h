// The tray as a user sees it on the virtual display: the tip of Kestrune's
// icon read from the tray's own tooltip with the mouse over the icon, the
// balloons that come into sight, and whether the icon shows its muted
// variant.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/wine_tray.h"

// Moves the mouse over the icon, as a user does to read its tip, and waits
// until the tip says `expected`; what it said last otherwise.
std::string TipUntil(const std::string& expected);

// The balloons the tray shows from its creation on, each time one comes
// into sight: a text of the tray's tooltips that is not the icon's tip.
// Balloons in sight when it is made are not counted.
class BalloonWatch {
  public:
    struct Shown {
        std::string text;
        DWORD lookBefore; // when the look before the one that saw it began
        DWORD seenAt;     // when the look that saw it ended
    };
    BalloonWatch();
    void Look();
    // Looks until the balloon with this text has come.
    bool WaitFor(const std::string& text, int timeoutMs);
    const Shown* Find(const std::string& text) const;
    std::vector<std::string> Texts() const;

  private:
    std::vector<Shown> shown_;
    std::vector<std::string> visible_;
    DWORD lastLook_ = 0;
};

// Whether the tray shows the icon, and its muted variant (the red stroke)
// or not, as the screen's pixels show it.
bool TrayShowsMutedIcon(bool muted);

// How many pixels of the icon's padlock and of its red stroke the tray
// shows in the icon's place.
struct IconLook {
    int yellow = 0;
    int red = 0;
};
IconLook TrayIconLook();

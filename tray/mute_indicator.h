// The mute indicator: a small window in the bottom right corner of the
// primary monitor's work area, over every other window, that shows the muted
// icon and "Muted" while the mute-locked devices read muted, and nothing
// otherwise. Clicks go through it to what lies below, it never takes the
// focus, and it has no taskbar button and no place in Alt+Tab. Switched on
// and off in the tray menu ("Show Mute Indicator").
#pragma once

#include <windows.h>

// Its window's class, by which others find it, and its text.
const char MUTE_INDICATOR_CLASS[] = "KestruneMuteIndicator";
const char MUTE_INDICATOR_TEXT[] = "Muted";

// Where the indicator stands in a work area, at a screen resolution of `dpi`
// dots per inch.
RECT IndicatorRect(const RECT& workArea, int dpi);

// Shows the indicator while it is switched on and CurrentMuteAnswer says
// muted, and hides it otherwise. Called wherever the tray is brought up to
// date. Nothing is made, and no device read, while it is switched off.
void RefreshMuteIndicator();

// With the main window: the indicator's window goes, with its class.
void DestroyMuteIndicator();

// What the locks have undone: counted for the lock page's "Undone:" line,
// and told in a balloon from the tray icon while the user asks for that.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "mixer/lock_enforcement.h"

// What one lock has undone since the program started.
struct UndoneTally {
    unsigned count;
    SYSTEMTIME last; // local time of the last one
};
// A lock that has undone nothing has a zero tally.
UndoneTally UndoneTallyOf(int device);

// At most one balloon a lock in this time; what is undone meanwhile is
// counted into the next one.
const DWORD BALLOON_INTERVAL_MS = 60000;
// While changes wait for their balloon, the main window's timer looks every
// BALLOON_TICK_MS whether their minute is over.
const UINT BALLOON_TICK_MS = 1000;

// One lock's balloons.
struct BalloonPace {
    bool shown;       // a balloon has been shown
    DWORD shownAt;    // its tick count
    unsigned pending; // changes undone and not told yet
};
// A change was undone at tick `now`. Returns how many changes the balloon
// due now tells of (this one and those counted before it), or 0 when the
// last balloon is less than a minute old.
unsigned PaceUndone(BalloonPace& pace, DWORD now);
// The same for the changes that wait: how many a balloon due now tells of,
// or 0 when none waits or their minute is not over.
unsigned PaceWaiting(BalloonPace& pace, DWORD now);

// Room for the balloon's text, the shell's szInfo.
const int BALLOON_TEXT_SIZE = sizeof(NOTIFYICONDATAA::szInfo);
// "Desk Mic was changed to 100 %; set back to 60 %", or "Desk Mic was
// unmuted; muted again"; a count above 1 adds how often it was set back.
void FormatBalloonText(const char* name, const UndoneChange& change, unsigned count,
                       char text[BALLOON_TEXT_SIZE]);

// What the lock enforcement calls for every change it undid.
extern const LockActionWatch LOCK_ACTION_WATCH;

// A tick of BALLOON_TIMER.
void OnBalloonTimer();

// The main window is going, and its timer with it: nothing more is told.
void ForgetLockNotices();

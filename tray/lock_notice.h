// What the locks have undone: counted for the lock page's "Undone:" line,
// and told in a balloon from the tray icon while the user asks for that; a
// device that refuses a held value, told on the output and in a balloon; a
// fight, when another program keeps changing a device.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "mixer/lock_enforcement.h"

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

// More than FIGHT_CHANGES outside changes of one lock within FIGHT_WINDOW_MS
// are a fight: something keeps changing the device. The page's line says so
// from that change on, until a change comes slower; a balloon tells it at
// most once a lock in FIGHT_BALLOON_MS.
const unsigned FIGHT_CHANGES = 10;
const DWORD FIGHT_WINDOW_MS = 10000;
const DWORD FIGHT_BALLOON_MS = 3600000;
// One lock's last changes: `recent` holds the ticks of the last
// FIGHT_CHANGES of them, the one `count` changes ago (from 0) at count %
// FIGHT_CHANGES. Records a change at `now`; whether it came in a fight.
bool PaceFight(DWORD recent[FIGHT_CHANGES], unsigned count, DWORD now);

// Room for a refusal's text: a device name, the words and a level's percent.
const int REFUSAL_TEXT_SIZE = 128;
// "Desk Mic does not take the mute: it stays unmuted", as the notices tell
// it; for the page, "The device does not take the held volume: it stays at
// 62 %.". `who` names the device, `stays` is what it reads: a mute value or
// a level.
void FormatRefusal(const char* who, bool mute, DWORD stays, bool page,
                   char text[REFUSAL_TEXT_SIZE]);

// What the lock enforcement tells of the locks, as the main window's watch
// hands it on: an undone change is counted for the page's "Undone:" line and
// told in a balloon while the user asks for that; a refusal is told on the
// output, and in a balloon likewise. The page itself is the window's.
void TellUndone(const UndoneChange& change);
void TellRefused(const UndoneChange& refusal);

// A tick of BALLOON_TIMER.
void OnBalloonTimer();

// The main window is going, and its timer with it: nothing more is told.
void ForgetLockNotices();

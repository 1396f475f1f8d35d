#include "tray/lock_notice.h"

#include "config/program_settings.h"
#include "core/device_lock.h"
#include "core/diag.h"
#include "core/process_handles.h"
#include "core/timers.h"
#include "tray/tray_icon.h"

namespace {

struct LockNotice {
    BalloonPace pace;
    UndoneChange latest; // the change the next balloon tells of
    DWORD recent[FIGHT_CHANGES];
    bool fightTold;
    DWORD fightToldAt;
};

struct {
    // One per record, grown with the table; null until a lock first acts.
    LockNotice* notices;
    int count;
    bool ticking; // BALLOON_TIMER runs
} lockNotices = {};

// The device's notice, the array grown to the table first. Null when there
// is no memory for it: the change then goes untold.
LockNotice* NoticeOf(int device) {
    if (device < 0 || device >= deviceCount)
        return nullptr;
    if (device >= lockNotices.count) {
        SIZE_T size = sizeof(LockNotice) * static_cast<SIZE_T>(deviceCount);
        HANDLE heap = GetProcessHeap();
        void* grown = lockNotices.notices
                          ? HeapReAlloc(heap, HEAP_ZERO_MEMORY, lockNotices.notices, size)
                          : HeapAlloc(heap, HEAP_ZERO_MEMORY, size);
        if (!grown)
            return nullptr;
        lockNotices.notices = static_cast<LockNotice*>(grown);
        lockNotices.count = deviceCount;
    }
    return &lockNotices.notices[device];
}

void ShowBalloon(int device, const LockNotice& notice, unsigned count) {
    char text[BALLOON_TEXT_SIZE];
    FormatBalloonText(DeviceLockTable[device].deviceName, notice.latest, count, text);
    ShowTrayBalloon(text);
}

void StartTicking() {
    if (!lockNotices.ticking)
        SetTimer(mainWindow, BALLOON_TIMER, BALLOON_TICK_MS, nullptr);
    lockNotices.ticking = true;
}

} // namespace

void TellUndone(const UndoneChange& change) {
    LockNotice* notice = NoticeOf(change.device);
    if (!notice)
        return;
    DWORD now = GetTickCount();
    UndoneTally& tally = DeviceLockTable[change.device].undone;
    bool fight = PaceFight(notice->recent, tally.count++, now);
    bool fightStarts = fight && !tally.fight;
    // The page line says, as of the last change, whether they come that fast.
    tally.fight = fight;
    GetLocalTime(&tally.last);
    notice->latest = change;
    if (!programSettings.notify) {
        // Switched on later, the first change is told at once.
        notice->pace = BalloonPace();
        return;
    }
    if (fightStarts && (!notice->fightTold || now - notice->fightToldAt >= FIGHT_BALLOON_MS)) {
        // Told instead of this minute's balloon.
        notice->fightTold = true;
        notice->fightToldAt = now;
        notice->pace = {true, now, 0};
        char text[BALLOON_TEXT_SIZE];
        wsprintfA(text, "Something keeps changing %s: a program's automatic gain control may be on",
                  DeviceLockTable[change.device].deviceName);
        ShowTrayBalloon(text);
        return;
    }
    unsigned count = PaceUndone(notice->pace, now);
    if (count)
        ShowBalloon(change.device, *notice, count);
    else
        StartTicking();
}

// Once a run of refusals: the output always, a balloon when asked for.
void TellRefused(const UndoneChange& refusal) {
    char text[BALLOON_TEXT_SIZE];
    FormatRefusal(DeviceLockTable[refusal.device].deviceName, refusal.mute, refusal.found, false,
                  text);
    DiagText(text);
    DiagEndLine();
    if (programSettings.notify)
        ShowTrayBalloon(text);
}

unsigned PaceWaiting(BalloonPace& pace, DWORD now) {
    if (pace.pending == 0)
        return 0;
    // Unsigned: right across the tick count's wrap too.
    if (pace.shown && now - pace.shownAt < BALLOON_INTERVAL_MS)
        return 0;
    unsigned count = pace.pending;
    pace.pending = 0;
    pace.shown = true;
    pace.shownAt = now;
    return count;
}

unsigned PaceUndone(BalloonPace& pace, DWORD now) {
    ++pace.pending;
    return PaceWaiting(pace, now);
}

bool PaceFight(DWORD recent[FIGHT_CHANGES], unsigned count, DWORD now) {
    DWORD& slot = recent[count % FIGHT_CHANGES];
    // Unsigned: right across the tick count's wrap too.
    bool fight = count >= FIGHT_CHANGES && now - slot < FIGHT_WINDOW_MS;
    slot = now;
    return fight;
}

void FormatBalloonText(const char* name, const UndoneChange& change, unsigned count,
                       char text[BALLOON_TEXT_SIZE]) {
    char said[BALLOON_TEXT_SIZE];
    if (change.mute)
        wsprintfA(said, "%s was %s; %s again", name, change.found ? "muted" : "unmuted",
                  change.held ? "muted" : "unmuted");
    else
        wsprintfA(said, "%s was changed to %d %%; set back to %d %%", name,
                  DeviceLevelToPercent(change.found), LevelToPercent(change.held));
    if (count > 1)
        wsprintfA(text, "%s (set back %u times in the last minute)", said, count);
    else
        lstrcpyA(text, said);
}

void FormatRefusal(const char* who, bool mute, DWORD stays, bool page,
                   char text[REFUSAL_TEXT_SIZE]) {
    char state[16];
    if (mute)
        lstrcpyA(state, stays ? "muted" : "unmuted");
    else
        wsprintfA(state, "at %d %%", DeviceLevelToPercent(stays));
    wsprintfA(text, "%s does not take the %s%s: it stays %s%s", who, page ? "held " : "",
              mute ? "mute" : "volume", state, page ? "." : "");
}

void OnBalloonTimer() {
    bool waiting = false;
    DWORD now = GetTickCount();
    for (int device = 0; device < lockNotices.count; ++device) {
        LockNotice& notice = lockNotices.notices[device];
        // Switched off meanwhile, or the lock's tab closed: nothing more is
        // told.
        if (!programSettings.notify || !(DeviceLockTable[device].flags & LOCK_ACTIVE))
            notice.pace.pending = 0;
        unsigned count = PaceWaiting(notice.pace, now);
        if (count)
            ShowBalloon(device, notice, count);
        waiting = waiting || notice.pace.pending > 0;
    }
    if (!waiting) {
        KillTimer(mainWindow, BALLOON_TIMER);
        lockNotices.ticking = false;
    }
}

void ForgetLockNotices() {
    if (lockNotices.notices)
        HeapFree(GetProcessHeap(), 0, lockNotices.notices);
    lockNotices.notices = nullptr;
    lockNotices.count = 0;
    lockNotices.ticking = false;
}

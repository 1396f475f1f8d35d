#include "tests/support/tray_calls.h"

#include <string.h>

#include "core/process_handles.h"
#include "tests/support/import_patch.h"
#include "ui/controls.h"
#include "ui/tray_icon.h"

namespace {

using NotifyIconCall = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAA);
using TrackPopupMenuCall = BOOL(WINAPI*)(HMENU, UINT, int, int, int, HWND, const RECT*);

// The recorder's record; only one recorder lives at a time.
std::vector<NotifyIconRecorder::Call> notifyCalls;
NotifyIconCall passNotifyTo = nullptr;

BOOL WINAPI RecordNotifyIcon(DWORD message, PNOTIFYICONDATAA icon) {
    NotifyIconRecorder::Call call = {message, {}};
    if (icon) {
        size_t size = icon->cbSize < sizeof call.icon ? icon->cbSize : sizeof call.icon;
        memcpy(&call.icon, icon, size);
    }
    notifyCalls.push_back(call);
    return passNotifyTo(message, icon);
}

HMENU trackedMenu = nullptr;

BOOL WINAPI CatchTrackedMenu(HMENU menu, UINT, int, int, int, HWND, const RECT*) {
    trackedMenu = menu;
    // As if the user closed the menu without choosing.
    return FALSE;
}

} // namespace

NotifyIconRecorder::NotifyIconRecorder() {
    notifyCalls.clear();
    slot_ = FindImportSlot("shell32.dll", "Shell_NotifyIconA");
    if (!slot_)
        return;
    previous_ = *slot_;
    passNotifyTo = reinterpret_cast<NotifyIconCall>(previous_);
    WriteSlot(slot_, reinterpret_cast<void*>(RecordNotifyIcon));
}

NotifyIconRecorder::~NotifyIconRecorder() {
    if (slot_)
        WriteSlot(slot_, previous_);
}

std::vector<NotifyIconRecorder::Call> NotifyIconRecorder::Calls() const {
    return notifyCalls;
}

NOTIFYICONDATAA NotifyIconRecorder::LastTold() const {
    for (auto call = notifyCalls.rbegin(); call != notifyCalls.rend(); ++call)
        if (call->message == NIM_ADD || call->message == NIM_MODIFY)
            return call->icon;
    return NOTIFYICONDATAA();
}

HMENU TrayMenu() {
    void** slot = FindImportSlot("user32.dll", "TrackPopupMenu");
    if (!slot)
        return nullptr;
    void* real = *slot;
    trackedMenu = nullptr;
    WriteSlot(slot, reinterpret_cast<void*>(CatchTrackedMenu));
    SendMessageA(mainWindow, WM_TRAYICON, TRAY_ICON_ID, MAKELPARAM(WM_RBUTTONDOWN, 0));
    WriteSlot(slot, real);
    return trackedMenu;
}

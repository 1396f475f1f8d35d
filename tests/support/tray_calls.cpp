/*
 * Redirects entries in this program's import table so that tests see what it passes to the shell
 * and which menu it opens. NotifyIconRecorder puts RecordNotifyIcon in the slot while it lives;
 * each call is stored in notifyCalls and passed on, and the recorder's readers work from that
 * list. TrayMenu swaps TrackPopupMenu only for the length of one message. The record and the
 * caught menu are shared by the whole file, because the replacement functions have no object to
 * reach.
 */
#include "tests/support/tray_calls.h"

#include <string.h>

#include "core/process_handles.h"
#include "tests/support/import_patch.h"
#include "tray/tray_icon.h"

namespace {

using NotifyIconCall = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAA);
using TrackPopupMenuCall = BOOL(WINAPI*)(HMENU, UINT, int, int, int, HWND, const RECT*);

// The recorder's record; only one recorder lives at a time.
std::vector<NotifyIconRecorder::Call> notifyCalls;
NotifyIconCall passNotifyTo = nullptr;

BOOL WINAPI RecordNotifyIcon(DWORD message, PNOTIFYICONDATAA icon) {
    NotifyIconRecorder::Call call = {message, {}, FALSE};
    if (icon) {
        // A larger cbSize is cut to the structure, so the copy cannot run past call.icon.
        size_t size = icon->cbSize < sizeof call.icon ? icon->cbSize : sizeof call.icon;
        memcpy(&call.icon, icon, size);
    }
    // Kept in call order: the shell's answer may come after a call made
    // meanwhile by a message this one let in.
    size_t index = notifyCalls.size();
    notifyCalls.push_back(call);
    BOOL result = passNotifyTo(message, icon);
    // Found by index, since a nested call may have grown the vector and moved its elements.
    notifyCalls[index].result = result;
    return result;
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
    // Set before the slot changes, because RecordNotifyIcon calls through it.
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
    NOTIFYICONDATAA held = {};
    for (const Call& call : notifyCalls) {
        // A call the shell refused changed nothing there, so it must not change the result.
        if (!call.result)
            continue;
        if (call.message == NIM_DELETE) {
            held = NOTIFYICONDATAA();
            continue;
        }
        if (call.message != NIM_ADD && call.message != NIM_MODIFY)
            continue;
        const NOTIFYICONDATAA& told = call.icon;
        held.cbSize = told.cbSize;
        held.hWnd = told.hWnd;
        held.uID = told.uID;
        if (told.uFlags & NIF_MESSAGE)
            held.uCallbackMessage = told.uCallbackMessage;
        if (told.uFlags & NIF_ICON)
            held.hIcon = told.hIcon;
        if (told.uFlags & NIF_TIP)
            memcpy(held.szTip, told.szTip, sizeof held.szTip);
        // Flags add up over the calls: an add with icon and tip, then a modify with only NIF_TIP,
        // leaves the first icon, the second tip and both flags.
        held.uFlags |= told.uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
    }
    return held;
}

std::vector<std::string> NotifyIconRecorder::Balloons() const {
    std::vector<std::string> texts;
    for (const Call& call : notifyCalls)
        if (call.result && (call.icon.uFlags & NIF_INFO) &&
            (call.message == NIM_ADD || call.message == NIM_MODIFY))
            texts.push_back(
                std::string(call.icon.szInfo, strnlen(call.icon.szInfo, sizeof call.icon.szInfo)));
    return texts;
}

HMENU TrayMenu() {
    void** slot = FindImportSlot("user32.dll", "TrackPopupMenu");
    if (!slot)
        return nullptr;
    void* real = *slot;
    // Cleared first, so that a menu caught by an earlier call is not returned again.
    trackedMenu = nullptr;
    WriteSlot(slot, reinterpret_cast<void*>(CatchTrackedMenu));
    // SendMessageA returns once the window has handled the message, so the real entry can go back
    // right after it.
    SendMessageA(mainWindow, WM_TRAYICON, TRAY_ICON_ID, MAKELPARAM(WM_RBUTTONDOWN, 0));
    WriteSlot(slot, real);
    return trackedMenu;
}

/*
 * Sends mouse and keyboard events through SendInput and finds the places in another process's
 * windows to aim them at. The mouse and key helpers all end in SendMouse or SendKey. Control
 * rectangles are fetched by RemoteRect and turned into screen coordinates by ClientToScreenRect,
 * so that points taken from them can go straight to ClickAt or DragFromTo. WineDrawnFrames stands
 * apart: it changes a Wine setting in the registry for as long as it lives.
 */
#include "tests/support/user_input.h"

#include <commctrl.h>
#include <string.h>

#include <atomic>
#include <iterator>

#include "tests/support/kestrune_process.h"
#include "tests/support/message_boxes.h"
#include "tests/support/remote_buffer.h"

namespace {

// Pause after each input event, so that the program has handled one event
// before the next arrives, as with a hand on the mouse.
const int INPUT_PAUSE_MS = 60;
// Steps of a drag, so that the trackbar sees the thumb travel.
const int DRAG_STEPS = 12;

const char X11_DRIVER_KEY[] = "Software\\Wine\\X11 Driver";
const char DECORATED_VALUE[] = "Decorated";

// A RECT that the window fills through a pointer in lParam.
RECT RemoteRect(HWND window, UINT message, WPARAM wParam) {
    // The control writes through the pointer in its own process, so the memory must come from
    // RemoteBuffer. If that fails, the rectangle stays all zero.
    RECT rect = {0, 0, 0, 0};
    RemoteBuffer buffer(window, sizeof rect);
    if (buffer.Valid()) {
        buffer.Write(0, &rect, sizeof rect);
        SendMessageA(window, message, wParam, buffer.Param());
        buffer.Read(0, &rect, sizeof rect);
    }
    return rect;
}

RECT ClientToScreenRect(HWND window, RECT rect) {
    // The RECT is passed as its two corner points; a null target window means the screen.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void SendMouse(DWORD flags, POINT screen) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    // Absolute coordinates run from 0 to 65535 over the primary screen.
    input.mi.dx = MulDiv(screen.x, 65535, width - 1);
    input.mi.dy = MulDiv(screen.y, 65535, height - 1);
    // Button events carry the position too, so a press or release happens at the given point.
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    SendInput(1, &input, sizeof input);
    Sleep(INPUT_PAUSE_MS);
}

void SendKey(WORD virtualKey, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
    Sleep(INPUT_PAUSE_MS);
}

} // namespace

WineDrawnFrames::WineDrawnFrames() {
    if (RegCreateKeyExA(HKEY_CURRENT_USER, X11_DRIVER_KEY, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                        nullptr, &key_, nullptr) != ERROR_SUCCESS) {
        // A null key tells the destructor that there is nothing to put back.
        key_ = nullptr;
        return;
    }
    // One byte is held back from the read, since a registry string need not be stored with its
    // terminator.
    DWORD size = sizeof previous_ - 1;
    hadValue_ = RegQueryValueExA(key_, DECORATED_VALUE, nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(previous_), &size) == ERROR_SUCCESS;
    const char no[] = "N";
    // With this value Wine draws the window frames itself and does not leave them to the window
    // manager. The size counts the terminator, as REG_SZ expects.
    RegSetValueExA(key_, DECORATED_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof no);
}

WineDrawnFrames::~WineDrawnFrames() {
    if (!key_)
        return;
    // A value that was not there before is deleted, not left behind as N.
    if (hadValue_)
        RegSetValueExA(key_, DECORATED_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(previous_),
                       static_cast<DWORD>(strlen(previous_) + 1));
    else
        RegDeleteValueA(key_, DECORATED_VALUE);
    RegCloseKey(key_);
}

void MoveMouseTo(POINT screen) {
    SendMouse(0, screen);
}

void ClickAt(POINT screen) {
    SendMouse(0, screen);
    SendMouse(MOUSEEVENTF_LEFTDOWN, screen);
    SendMouse(MOUSEEVENTF_LEFTUP, screen);
}

void DragFromTo(POINT from, POINT to) {
    SendMouse(0, from);
    SendMouse(MOUSEEVENTF_LEFTDOWN, from);
    for (int step = 1; step <= DRAG_STEPS; ++step) {
        // Multiplying before dividing makes the last step land exactly on the target: from x = 100
        // to 160 the steps are 105, 110 and so on up to 160.
        POINT at = {from.x + (to.x - from.x) * step / DRAG_STEPS,
                    from.y + (to.y - from.y) * step / DRAG_STEPS};
        SendMouse(0, at);
    }
    SendMouse(MOUSEEVENTF_LEFTUP, to);
}

void PressKey(WORD virtualKey) {
    SendKey(virtualKey, false);
    SendKey(virtualKey, true);
}

void PressChord(std::initializer_list<WORD> modifiers, WORD virtualKey) {
    for (WORD modifier : modifiers)
        SendKey(modifier, false);
    SendKey(virtualKey, false);
    SendKey(virtualKey, true);
    // Released in reverse order, as a hand does it: Ctrl and Shift go down, then Shift comes up
    // before Ctrl.
    for (auto modifier = std::rbegin(modifiers); modifier != std::rend(modifiers); ++modifier)
        SendKey(*modifier, true);
}

// The keys stay down for the whole session until LetKeysGo is called with the same list.
void HoldKeysDown(const std::vector<WORD>& keys) {
    for (WORD key : keys)
        SendKey(key, false);
}

void LetKeysGo(const std::vector<WORD>& keys) {
    // Testing before the decrement lets the unsigned index reach 0 without wrapping, and an empty
    // list sends nothing.
    for (size_t i = keys.size(); i-- > 0;)
        SendKey(keys[i], true);
}

POINT CentreOf(const RECT& rect) {
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

RECT ScreenRectOf(HWND window) {
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(window, &rect);
    return rect;
}

bool IsChecked(HWND checkBox) {
    // The message carries no pointer, so it works on another process's control without a
    // RemoteBuffer.
    return SendMessageA(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

POINT NonClientPoint(HWND window, LRESULT hitCode) {
    RECT outer = ScreenRectOf(window);
    // The caption buttons sit in the top band of the frame; scan it from the
    // right, where they are.
    for (int y = outer.top + 2; y < outer.top + 40 && y < outer.bottom; y += 2) {
        for (int x = outer.right - 2; x > outer.left; x -= 2) {
            // The window itself says what lies at the point, so no button sizes are assumed; steps
            // of 2 pixels keep the number of messages down.
            LRESULT hit = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y));
            if (hit == hitCode)
                return {x, y};
        }
    }
    // Returned when no scanned point gave the hit code; callers must check for it before clicking.
    return {-1, -1};
}

RECT TabScreenRect(HWND tabs, int index) {
    return ClientToScreenRect(tabs, RemoteRect(tabs, TCM_GETITEMRECT, index));
}

std::vector<std::string> TabTexts(HWND tabs) {
    std::vector<std::string> texts;
    // A failed read gives one telling entry, so it cannot pass for a control without tabs.
    if (!ReadTabTexts(tabs, &texts))
        texts.assign(1, "<tab texts not read>");
    return texts;
}

RECT SliderChannelScreenRect(HWND slider) {
    return ClientToScreenRect(slider, RemoteRect(slider, TBM_GETCHANNELRECT, 0));
}

RECT SliderThumbScreenRect(HWND slider) {
    return ClientToScreenRect(slider, RemoteRect(slider, TBM_GETTHUMBRECT, 0));
}

POINT SliderPointFor(HWND slider, int position) {
    RECT channel = SliderChannelScreenRect(slider);
    RECT thumb = SliderThumbScreenRect(slider);
    int thumbWidth = thumb.right - thumb.left;
    // The thumb's centre travels from half a thumb inside the channel's left
    // end to half a thumb inside its right end.
    int first = channel.left + thumbWidth / 2;
    // For a channel from 100 to 320 and a thumb 20 wide, the centre runs from 110 to 310, and
    // position 70 lies at 110 + 200 * 70 / 100 = 250. Positions are taken to run from 0 to 100.
    int last = channel.right - thumbWidth / 2;
    return {first + (last - first) * position / 100, (thumb.top + thumb.bottom) / 2};
}

HWND WaitForDroppedList(DWORD processId, int timeoutMs) {
    // ComboLBox is the system's class for a combo box's dropped list, which is a top-level window
    // and not a child of the combo box.
    return WaitForTopWindow(processId, "ComboLBox", timeoutMs);
}

// Acting as a user on another program's windows: real mouse and keyboard
// input through the system input queue, and where on the screen the common
// controls show what there is to click (read from inside the program's own
// process where a message returns a pointer). Knows none of Kestrune's own
// controls: those are in kestrune_windows.h.
#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/window_reading.h"

// How long a journey waits for anything the program should do at once.
const int REACT_TIMEOUT_MS = 5000;

// While it lives, programs started from now on draw their own frames and
// captions, as on Windows. Wine otherwise leaves them to a window manager,
// and the virtual display has none, so the caption buttons would not be on
// the screen to be clicked. The setting is put back afterwards.
class WineDrawnFrames {
  public:
    WineDrawnFrames();
    ~WineDrawnFrames();
    WineDrawnFrames(const WineDrawnFrames&) = delete;
    WineDrawnFrames& operator=(const WineDrawnFrames&) = delete;

  private:
    HKEY key_ = nullptr;
    bool hadValue_ = false;
    char previous_[16] = "";
};

// The one bounded wait (tests/support/waits.h), with the time a journey
// allows for what should happen at once.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = REACT_TIMEOUT_MS);

// Real input: SendInput puts it into the system input queue, which hands it
// to whatever window lies under the pointer or has the keyboard focus, as it
// would a user's hand.
void MoveMouseTo(POINT screen);
void ClickAt(POINT screen);
void DragFromTo(POINT from, POINT to);
void PressKey(WORD virtualKey);
// Presses a key with modifiers held, as the keyboard sends it: the
// modifiers down in order, the key down and up, the modifiers up in reverse
// order; e.g. PressChord({VK_MENU}, VK_F4) for Alt+F4.
void PressChord(std::initializer_list<WORD> modifiers, WORD virtualKey);
// Keys pressed in order and held down, as a hand holds them; and let go in
// the opposite order, the key itself first.
void HoldKeysDown(const std::vector<WORD>& keys);
void LetKeysGo(const std::vector<WORD>& keys);

POINT CentreOf(const RECT& rect);
RECT ScreenRectOf(HWND window);
bool IsChecked(HWND checkBox);

// A point of the window's frame that answers WM_NCHITTEST with the given
// code (HTCLOSE, HTMINBUTTON); {-1, -1} when none is found.
POINT NonClientPoint(HWND window, LRESULT hitCode);

// The tab strip of the main window, read from outside (its tab count and
// selection as any window's, in window_reading.h). Tab rectangles and texts
// come back through a pointer, so those messages are sent with a buffer
// allocated inside the program's process.
RECT TabScreenRect(HWND tabs, int index);
std::vector<std::string> TabTexts(HWND tabs);

// The trackbar's channel and thumb, in screen coordinates.
RECT SliderChannelScreenRect(HWND slider);
RECT SliderThumbScreenRect(HWND slider);
// The screen point of the channel where the thumb's centre stands at the
// given position of a 0..100 slider.
POINT SliderPointFor(HWND slider, int position);

// The drop-down list window of a process's combo box, once it is shown.
HWND WaitForDroppedList(DWORD processId, int timeoutMs = REACT_TIMEOUT_MS);

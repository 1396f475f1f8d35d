// The controls of a lock page: the volume slider and the three check boxes.
#pragma once

#include <windows.h>

// WM_HSCROLL. True when the message is answered 0 without default processing
// (the end of a slider action).
bool OnVolumeSlider(WPARAM wParam, HWND from);

void OnVolumeLockClicked();
void OnMuteLockClicked();
void OnMutedClicked();

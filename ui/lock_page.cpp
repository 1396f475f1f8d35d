#include "ui/lock_page.h"

#include <commctrl.h>
#include <stdio.h>

#include "core/controls.h"
#include "core/page.h"

void ShowPageVolume(int percent) {
    SendMessageA(controlWindows[IDC_VOLSLIDER], TBM_SETPOS, TRUE, percent);
    char text[16];
    snprintf(text, sizeof text, "%d", percent);
    SetWindowTextA(controlWindows[IDC_VOLVALUE], text);
}

void ShowPageMuted(unsigned long mute) {
    SendMessageA(controlWindows[IDC_MUTED], BM_SETCHECK, mute ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool OnVolumeSlider(WPARAM, HWND) {
    return false;
}
void OnVolumeLockClicked() {}
void OnMuteLockClicked() {}
void OnMutedClicked() {}

// The device-selection dialog that the "+" tab opens.
#pragma once

#include <windows.h>

// Its window class.
const char NEW_LOCK_DIALOG_CLASS[] = "NewLockDialog";

// Its controls.
const int IDC_DLG_DEVICES = 1;
const int IDC_DLG_PROMPT = 2;
const int IDC_DLG_OK = 3;
const int IDC_DLG_CANCEL = 4;

// Creates the dialog hidden, listing the devices of the table, and keeps its
// window (none if it could not be created); a null instance means this
// executable's module. A failed class registration writes its diagnostic
// line, and says so in *classRegistered (when given): without a picker class
// the program cannot go on.
void CreateNewLockDialog(HWND owner, HINSTANCE instance, bool* classRegistered = nullptr);

// Shows the dialog (if it exists) and disables its owner until HideNewLockDialog, which
// enables the owner again, gives it the focus (if it is in sight) and hides the dialog.
// Shown on another monitor than its owner's, or on none, the dialog is centred on the
// owner's.
void ShowNewLockDialog();
// Destroys the dialog (the main window does, as it goes) and forgets it.
void DestroyNewLockDialog();
void HideNewLockDialog();

// Lists the devices connected now again: each time the picker is shown, and
// when devices come or go while it is up.
void RefreshNewLockDialog();

// The top-left corner that centres a window of this size in a monitor's work
// area; a window larger than the area keeps its top-left corner in it, so
// that its caption can still be reached.
POINT CentreInWorkArea(const RECT& workArea, SIZE window);

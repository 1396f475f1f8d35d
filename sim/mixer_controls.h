// One control of a mixer line, found and used through the ordinary winmm
// calls on an open handle, as any other program would: mixsim, the tests'
// outside program and the bench's bare loop. Plain calls with no state of
// their own, linked against whichever winmm the program names, the
// simulated one or the system's.
#pragma once

#include <windows.h>
#include <mmsystem.h>

// Looks up the control of the type (MIXERCONTROL_CONTROLTYPE_VOLUME, _MUTE)
// on the line; *controlId changes only when it is found.
MMRESULT FindLineControl(HMIXER mixer, DWORD lineId, DWORD controlType, DWORD* controlId);

// Writes or reads the control's value, all channels as one.
MMRESULT SetControl(HMIXER mixer, DWORD controlId, DWORD value);
MMRESULT GetControl(HMIXER mixer, DWORD controlId, DWORD* value);

/*
 * Keeps one mixer handle per device in a table that Open fills on first use and CloseAll empties.
 * Set and Get both go through FindControl, which opens the mixer if needed and looks up the
 * control's ID on each call, and they hand on the first error code they meet.
 */
#include "tests/support/outside_program.h"

#include "sim/mixer_controls.h"

OutsideProgram::OutsideProgram(DWORD lineId) : lineId_(lineId) {}

OutsideProgram::~OutsideProgram() {
    CloseAll();
}

MMRESULT OutsideProgram::Open(int device) {
    if (device < 0)
        return MMSYSERR_BADDEVICEID;
    // Opening device 2 first makes three slots, with 0 and 1 null.
    if (static_cast<size_t>(device) >= handles_.size())
        handles_.resize(device + 1, nullptr);
    if (handles_[device])
        return MMSYSERR_NOERROR;
    HMIXER opened = nullptr;
    // The flag makes winmm take the number as a wave-in device index, not a mixer index.
    MMRESULT result = mixerOpen(&opened, static_cast<UINT>(device), 0, 0, MIXER_OBJECTF_WAVEIN);
    if (result == MMSYSERR_NOERROR)
        handles_[device] = opened;
    return result;
}

MMRESULT OutsideProgram::FindControl(int device, DWORD controlType, DWORD* controlId) {
    MMRESULT opened = Open(device);
    if (opened != MMSYSERR_NOERROR)
        return opened;
    return FindLineControl(handles_[device], lineId_, controlType, controlId);
}

MMRESULT OutsideProgram::Set(int device, DWORD controlType, DWORD value) {
    DWORD controlId = 0;
    MMRESULT found = FindControl(device, controlType, &controlId);
    if (found != MMSYSERR_NOERROR)
        return found;
    return SetControl(handles_[device], controlId, value);
}

MMRESULT OutsideProgram::Get(int device, DWORD controlType, DWORD* value) {
    *value = 0;
    DWORD controlId = 0;
    MMRESULT found = FindControl(device, controlType, &controlId);
    if (found != MMSYSERR_NOERROR)
        return found;
    return GetControl(handles_[device], controlId, value);
}

MMRESULT OutsideProgram::SetVolume(int device, DWORD level) {
    return Set(device, MIXERCONTROL_CONTROLTYPE_VOLUME, level);
}

MMRESULT OutsideProgram::SetMute(int device, DWORD value) {
    return Set(device, MIXERCONTROL_CONTROLTYPE_MUTE, value);
}

void OutsideProgram::CloseAll() {
    for (HMIXER& handle : handles_) {
        if (handle)
            mixerClose(handle);
        // Lets Open open it again, and keeps the destructor from closing it twice.
        handle = nullptr;
    }
}

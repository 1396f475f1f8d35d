#include "mixer/device_mixer.h"

#include <string.h>

#include "core/diag.h"
#include "core/process_handles.h"

namespace {

// "Error #<code><verb><device name><what>", the verb with its blanks.
void ReportError(MMRESULT code, const char* verb, const DeviceLock& lock, const char* what) {
    DiagText("Error #");
    DiagUnsigned(code);
    DiagText(verb);
    DiagText(lock.deviceName);
    DiagText(what);
    DiagEndLine();
}

// Looks up one control of the lock line; *id changes only when it is found.
void FindControl(DeviceLock& lock, MIXERLINECONTROLSA& query, DWORD type, DWORD* id,
                 const char* failure) {
    query.dwControlType = type;
    MMRESULT result = mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(lock.mixer), &query,
                                            MIXER_GETLINECONTROLSF_ONEBYTYPE);
    if (result == MMSYSERR_NOERROR)
        *id = query.pamxctrl->dwControlID;
    else
        ReportError(result, " getting ", lock, failure);
}

// Whether a call's result starts a run of failures: the first failure, or
// one with another code than the failure before it. Remembers the result.
bool StartsFailureRun(MMRESULT* lastFailure, MMRESULT result) {
    bool starts = result != MMSYSERR_NOERROR && result != *lastFailure;
    *lastFailure = result;
    return starts;
}

ControlCall CallResult(MMRESULT result) {
    if (result == MMSYSERR_NOERROR)
        return CALL_DONE;
    return DeviceHasGone(result) ? CALL_DEVICE_GONE : CALL_FAILED;
}

MIXERCONTROLDETAILS Details(DWORD controlId, DWORD* value) {
    MIXERCONTROLDETAILS details = {};
    details.cbStruct = sizeof details;
    details.dwControlID = controlId;
    details.cChannels = 1; // all channels as one uniform value
    details.cMultipleItems = 0;
    details.cbDetails = sizeof *value;
    details.paDetails = value;
    return details;
}

} // namespace

MMRESULT OpenDeviceMixer(int waveInId, DeviceLock& lock) {
    MMRESULT result =
        mixerOpen(&lock.mixer, static_cast<UINT>(waveInId), reinterpret_cast<DWORD_PTR>(mainWindow),
                  0, MIXER_OBJECTF_WAVEIN | CALLBACK_WINDOW);
    if (result != MMSYSERR_NOERROR) {
        // Opens that fail are tried again while the device is connected: a
        // run of the same failure is told once. Until a handle is open the
        // open's failure is the lock's read failure.
        if (result != lock.readFailure) {
            DiagText("Failed to open mixer for ");
            DiagSigned(waveInId);
            DiagText(": 0x");
            DiagHex(result);
            DiagEndLine();
        }
        lock.readFailure = result;
        return result;
    }
    // A new handle: its failures are news again, and what it reads.
    lock.readFailure = MMSYSERR_NOERROR;
    lock.writeFailure = MMSYSERR_NOERROR;
    lock.reading.volume = lock.reading.mute = ControlReading();

    MIXERCONTROLA control = {};
    control.cbStruct = sizeof control;
    MIXERLINECONTROLSA query = {};
    query.cbStruct = sizeof query;
    query.dwLineID = LOCK_LINE_ID;
    query.cControls = 1;
    query.cbmxctrl = sizeof control;
    query.pamxctrl = &control;
    FindControl(lock, query, MIXERCONTROL_CONTROLTYPE_VOLUME, &lock.volumeControlId,
                " volume control!");
    // Looked up whether or not the volume control was found.
    FindControl(lock, query, MIXERCONTROL_CONTROLTYPE_MUTE, &lock.muteControlId, " mute control!");
    return MMSYSERR_NOERROR;
}

bool HasOpenMixer(const DeviceLock& lock) {
    return IsConnected(lock) && lock.mixer != nullptr;
}

void CloseDeviceMixer(DeviceLock& lock) {
    if (lock.mixer)
        mixerClose(lock.mixer);
    lock.mixer = nullptr;
}

// A lock whose mixer is not open makes no mixer call at all, here and in
// SetControlValue: a null handle would name mixer device 0, another device.
ControlCall ReadControlValue(DeviceLock& lock, DWORD controlId, DWORD* value) {
    *value = 0;
    if (!lock.mixer)
        return CALL_FAILED;
    MIXERCONTROLDETAILS details = Details(controlId, value);
    MMRESULT result = mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(lock.mixer), &details,
                                              MIXER_GETCONTROLDETAILSF_VALUE);
    // An unplugged device fails on every poll pass: one line per run.
    if (StartsFailureRun(&lock.readFailure, result))
        ReportError(result, " getting line info for ", lock, "");
    if (result != MMSYSERR_NOERROR)
        *value = 0;
    return CallResult(result);
}

DWORD GetControlValue(DeviceLock& lock, DWORD controlId) {
    DWORD value = 0;
    ReadControlValue(lock, controlId, &value);
    return value;
}

ControlCall SetControlValue(DeviceLock& lock, DWORD controlId, DWORD value) {
    if (!lock.mixer)
        return CALL_FAILED;
    MIXERCONTROLDETAILS details = Details(controlId, &value);
    MMRESULT result = mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(lock.mixer), &details,
                                             MIXER_SETCONTROLDETAILSF_VALUE);
    if (StartsFailureRun(&lock.writeFailure, result))
        ReportError(result, " setting line info for ", lock, "");
    return CallResult(result);
}

MMRESULT ReadDeviceName(int waveInId, MIXERLINEA& line, char* name) {
    MMRESULT result =
        mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(waveInId)), &line,
                          MIXER_OBJECTF_WAVEIN | MIXER_GETLINEINFOF_COMPONENTTYPE);
    CopyDeviceName(name, line.Target.szPname, CP_ACP);
    return result;
}

MIXERLINEA WaveInLineQuery() {
    MIXERLINEA line = {};
    line.cbStruct = sizeof line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    return line;
}

bool DeviceIdStillNames(int record) {
    const DeviceLock& lock = DeviceLockTable[record];
    if (!IsConnected(lock))
        return true;
    if (static_cast<int>(waveInGetNumDevs()) != deviceTable.listedCount)
        return false;
    char name[DEVICE_NAME_SIZE] = "";
    MIXERLINEA line = WaveInLineQuery();
    return !DeviceHasGone(ReadDeviceName(lock.waveInId, line, name)) &&
           strcmp(name, lock.deviceName) == 0;
}

bool DeviceHasGone(MMRESULT result) {
    return result == MMSYSERR_NODRIVER || result == MMSYSERR_BADDEVICEID ||
           result == MMSYSERR_INVALHANDLE;
}

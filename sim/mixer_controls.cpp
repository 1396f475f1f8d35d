/*
 * Wraps the winmm records needed to look up one control of a line by its type and to read or write
 * its value. FindLineControl turns a line ID and a control type into a control ID, which
 * SetControl and GetControl then take. Nothing is printed or retried here: the winmm result code
 * goes back to the caller as it came.
 */
#include "sim/mixer_controls.h"

namespace {

HMIXEROBJ Object(HMIXER mixer) {
    return reinterpret_cast<HMIXEROBJ>(mixer);
}

// The record keeps the pointer, so *value must outlive the winmm call that uses it.
MIXERCONTROLDETAILS Details(DWORD controlId, MIXERCONTROLDETAILS_UNSIGNED* value) {
    MIXERCONTROLDETAILS details = {};
    details.cbStruct = sizeof details;
    details.dwControlID = controlId;
    details.cChannels = 1;
    details.cbDetails = sizeof *value;
    details.paDetails = value;
    return details;
}

} // namespace

MMRESULT FindLineControl(HMIXER mixer, DWORD lineId, DWORD controlType, DWORD* controlId) {
    MIXERCONTROLA control = {};
    control.cbStruct = sizeof control;
    MIXERLINECONTROLSA query = {};
    query.cbStruct = sizeof query;
    query.dwLineID = lineId;
    query.dwControlType = controlType;
    query.cControls = 1;
    query.cbmxctrl = sizeof control;
    query.pamxctrl = &control;
    MMRESULT result = mixerGetLineControlsA(
        Object(mixer), &query, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE);
    if (result == MMSYSERR_NOERROR)
        *controlId = control.dwControlID;
    return result;
}

MMRESULT SetControl(HMIXER mixer, DWORD controlId, DWORD value) {
    MIXERCONTROLDETAILS_UNSIGNED detail = {value};
    MIXERCONTROLDETAILS details = Details(controlId, &detail);
    return mixerSetControlDetails(Object(mixer), &details,
                                  MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
}

// A failed read stores 0, which is also an ordinary value: check the result before using *value.
MMRESULT GetControl(HMIXER mixer, DWORD controlId, DWORD* value) {
    MIXERCONTROLDETAILS_UNSIGNED detail = {0};
    MIXERCONTROLDETAILS details = Details(controlId, &detail);
    MMRESULT result = mixerGetControlDetailsA(
        Object(mixer), &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
    *value = result == MMSYSERR_NOERROR ? detail.dwValue : 0;
    return result;
}

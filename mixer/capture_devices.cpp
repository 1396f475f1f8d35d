#include "mixer/capture_devices.h"

#include <string.h>

#include "core/device_lock.h"
#include "core/diag.h"
#include "core/process_handles.h"

void EnumerateCaptureDevices() {
    DiagText("Enumerating input devices...");
    DiagEndLine();

    if (!CreateDeviceLockTable(static_cast<int>(waveInGetNumDevs()))) {
        // Nothing works without the table: end before anything uses it.
        DiagText("Error! Failed to allocate the device lock table");
        DiagEndLine();
        ExitProcess(0);
    }
    if (deviceCount == 0)
        MessageBoxA(nullptr, "Warning!\r\nNo wave input devices found!", PRODUCT_NAME,
                    MB_ICONWARNING);

    // One record for every query, not cleared in between: a failed query
    // leaves the name of the last successful one, which the device then gets.
    MIXERLINEA line = {};
    line.cbStruct = sizeof line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    for (int i = 0; i < deviceCount; ++i) {
        MMRESULT result =
            mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(i)), &line,
                              MIXER_OBJECTF_WAVEIN | MIXER_GETLINEINFOF_COMPONENTTYPE);
        if (result != MMSYSERR_NOERROR) {
            DiagText("Failed to get line info for device ");
            DiagSigned(i);
            DiagText(": 0x");
            DiagHex(result);
            DiagEndLine();
        }
        DeviceLock& lock = DeviceLockTable[i];
        memcpy(lock.deviceName, line.Target.szPname, sizeof lock.deviceName);
        lock.deviceName[sizeof lock.deviceName - 1] = '\0';

        DiagSigned(i);
        DiagText(") ");
        DiagText(lock.deviceName);
        DiagEndLine();
    }
}

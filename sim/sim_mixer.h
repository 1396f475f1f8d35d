// Control interface of the simulated system mixer (the test winmm.dll).
//
// The DLL exports the winmm mixer calls the program uses and, beside them,
// these functions for tests and for mixsim.exe. All of them act on one device
// set shared by every process of the Wine prefix, kept in a file-backed named
// mapping: %KESTRUNE_SIM_STATE% (a Windows path) if set, else
// kestrune-sim-mixer.dat in the temporary directory. The state outlives the
// processes, so a test starts with SimReset().
//
// The winmm side, in short: waveInGetNumDevs gives the device count. Each
// device has the wave-in destination line (SIM_LINE_ID) with one volume
// (0..65535) and one mute control. An object value is an open handle of the
// calling process, else, with MIXER_OBJECTF_MIXER, a device index below the
// count (so NULL reaches device 0), or with MIXER_OBJECTF_WAVEIN a wave-in
// index. A level above 65535 is refused with MMSYSERR_INVALPARAM. Every
// successful set posts MM_MIXM_CONTROL_CHANGE (wParam: the handle, lParam:
// the control ID) to the CALLBACK_WINDOW of every handle open on the device,
// in any process. A process's handles are closed when it ends. mixerGetID
// gives a device's mixer id, which is its index, as for a wave-in index.
#ifndef KESTRUNE_SIM_SIM_MIXER_H
#define KESTRUNE_SIM_SIM_MIXER_H

#include <windows.h>
#include <mmsystem.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SIM_MAX_DEVICES 16
#define SIM_MAX_NAME 31
#define SIM_MAX_HANDLES 64
#define SIM_LOG_CAPACITY 16384
// Every device has one line, the wave-in destination, with this ID.
#define SIM_LINE_ID 0xFFFF0000u
// SimEvent.control when the call named no control.
#define SIM_NONE 0xFFFFFFFFu

// Each fault makes one step fail with the code set for it on that device.
enum SimFault {
    SIM_FAULT_LINE,          // mixerGetLineInfoA (record left untouched)
    SIM_FAULT_OPEN,          // mixerOpen (*phmx left untouched)
    SIM_FAULT_VOLUME_LOOKUP, // mixerGetLineControlsA for the volume control
    SIM_FAULT_MUTE_LOOKUP,   // mixerGetLineControlsA for the mute control
    SIM_FAULT_READ,          // mixerGetControlDetailsA (values left untouched)
    SIM_FAULT_WRITE,         // mixerSetControlDetails (nothing stored)
    SIM_FAULT_COUNT
};

// The calls that go into the event log.
enum SimCall {
    SIM_CALL_GET_NUM_DEVS,        // value: the count returned
    SIM_CALL_GET_LINE_INFO,       // value: the component type asked for
    SIM_CALL_OPEN,                // handle: the new handle (0 on failure); value: fdwOpen
    SIM_CALL_GET_LINE_CONTROLS,   // control: the ID found; value: the control type asked for
    SIM_CALL_GET_CONTROL_DETAILS, // value: the value read (0 on failure)
    SIM_CALL_SET_CONTROL_DETAILS, // value: the value the caller wrote (first channel)
    SIM_CALL_CLOSE,
    SIM_CALL_GET_ID, // value: the mixer id given (0 on failure)
    SIM_CALL_COUNT
};

// One logged call.
typedef struct SimEvent {
    unsigned long long sequence; // increases by one per call, never reused
    long long time;              // QueryPerformanceCounter at the call
    DWORD processId;             // the calling process
    int call;                    // SimCall
    int device;                  // device index, -1 when unresolved
    DWORD handle;                // the handle used or opened, else the object value passed
    DWORD control;               // control ID, SIM_NONE if none
    DWORD value;
    MMRESULT result;
} SimEvent;

// A snapshot of one device.
typedef struct SimDeviceInfo {
    char name[SIM_MAX_NAME + 1];
    DWORD volume;
    DWORD mute;
    DWORD volumeId;
    DWORD muteId;
    DWORD quantum;
    DWORD steps;
    DWORD keep;
    BOOL notify;
    MMRESULT faults[SIM_FAULT_COUNT];
    int openHandles; // handles open on the device, in every process
} SimDeviceInfo;

// Removes every device, closes every handle (without notice) and empties the
// log. Sequence numbers keep counting.
void __cdecl SimReset(void);

// Appends a device: name cut to SIM_MAX_NAME chars, volume 0, mute 0, control
// IDs 0 and 1, no quantum, no steps, nothing kept, notifications on, no
// faults. Returns its index, or
// -1 when SIM_MAX_DEVICES exist already.
int __cdecl SimAddDevice(const char* name);

// Inserts a device at index (0 to the count), as SimAddDevice makes it; the
// devices from that index on move up one index, and handles open on them
// follow them. Returns index, or -1 when the index is bad or there is no room.
int __cdecl SimInsertDevice(int index, const char* name);

// The same, with the device's volume set in the same step: a program that
// looks at the devices never sees it at another level.
int __cdecl SimInsertDeviceWithVolume(int index, const char* name, DWORD volume);

// Removes a device; later devices move down one index. Handles open on it
// stay open but their calls fail with MMSYSERR_NODRIVER; handles on later
// devices follow their device. Returns 0, or -1 for a bad index.
int __cdecl SimRemoveDevice(int index);

int __cdecl SimDeviceCount(void);

// Handles still open, in any process, on devices that were removed (or that
// a resume dropped): a program that closes what went leaves none.
int __cdecl SimOrphanHandles(void);

// What the system does on waking from sleep: every device's volume is set
// to `volume` and its mute switch cleared, without notifications; with
// dropHandles the handles open on the devices die as on a removed device
// (their calls fail with MMSYSERR_NODRIVER). Then every top-level window
// gets WM_POWERBROADCAST with PBT_APMRESUMEAUTOMATIC, posted.
void __cdecl SimResume(DWORD volume, BOOL dropHandles);

// What the system does after a device has come or gone: posts WM_DEVICECHANGE
// with DBT_DEVNODES_CHANGED to every top-level window. Adding, inserting and
// removing announce nothing themselves.
void __cdecl SimAnnounceDeviceChange(void);

// Fills *out; returns 0, or -1 for a bad index.
int __cdecl SimGetDevice(int index, SimDeviceInfo* out);

// Makes one step (SimFault) fail with code from now on; code 0 clears it.
void __cdecl SimSetFault(int index, int fault, MMRESULT code);

// Direct state changes and reads, as the hardware or the system would do
// them: stored as given, not logged, no notification.
void __cdecl SimSetVolume(int index, DWORD level);
void __cdecl SimSetMute(int index, DWORD value);
DWORD __cdecl SimGetVolume(int index); // 0 for a bad index
DWORD __cdecl SimGetMute(int index);   // 0 for a bad index

// Control IDs the device reports for its volume and mute controls.
void __cdecl SimSetControlIds(int index, DWORD volumeId, DWORD muteId);

// With quantum q > 1, a level written through mixerSetControlDetails is
// stored as level - level % q.
void __cdecl SimSetQuantum(int index, DWORD quantum);

// With steps n > 1, the volume moves in n steps from 0 to 65535, as many
// devices' volumes do: a level written is stored as the nearest step (after
// the quantum), so that a held percent may never read back. 0 or 1: any
// level.
void __cdecl SimSetSteps(int index, DWORD steps);

// Controls whose own state wins over a write, as a hardware mute button's
// does: the write reports success (and notifies) but the value stays. Direct
// changes (SimSetVolume, SimSetMute) still change it, as the button does.
#define SIM_KEEP_VOLUME 1u
#define SIM_KEEP_MUTE 2u
void __cdecl SimSetKeep(int index, DWORD controls);

// Another program that is quicker: right after the next write of the
// volume that the device takes from the calling process, its level is set to
// `level`, before the writer can read it back; the one notice of the write
// tells of both. Once; SIM_NONE for none.
void __cdecl SimSetOvertake(int index, DWORD level);

// Whether a set on this device posts MM_MIXM_CONTROL_CHANGE.
void __cdecl SimSetNotify(int index, BOOL on);

// Empties the log; sequence numbers keep counting.
void __cdecl SimClearLog(void);

// The sequence number the next logged call will get.
unsigned long long __cdecl SimLogEnd(void);

// Reads the oldest event still in the log whose sequence is >= *sequence,
// and moves *sequence past it. Returns 1, or 0 when there is none. When the
// ring has overwritten what the reader asked for, out->sequence is greater
// than the *sequence passed in. Start at 0 to read the whole log.
int __cdecl SimLogNext(unsigned long long* sequence, SimEvent* out);

// The winmm name of a SimCall, "?" if out of range.
const char* __cdecl SimCallName(int call);

#ifdef __cplusplus
}
#endif

#endif

// The simulated system mixer: a winmm.dll that stands in for the audio
// capture devices in tests. Every process of the Wine prefix that loads it
// sees one device set, kept in a file-backed named mapping and guarded by a
// named mutex.
#define _WINMM_ // we define the winmm functions here, not import them
#include "sim/sim_mixer.h"

#include <dbt.h>
#include <stdio.h>
#include <string.h>

namespace {

const DWORD kMagic = 0x4D53454B; // "KESM"
// Raise this when the meaning of the shared state changes: openState starts afresh on a state file
// with another version. A changed size is noticed separately.
const DWORD kVersion = 3;
// resolve tries a value as a handle before it tries it as a device index, so the two ranges must
// not meet.
const DWORD kFirstHandle = 0x1000; // far above any device index
// A call that waits longer than this for the lock gives up and reports failure.
const DWORD kLockTimeoutMs = 10000;
const DWORD kMaxLevel = 65535;

// One simulated device, held by value in the shared mapping. It must stay free of pointers, which
// would mean nothing in another process. A device's index is its place in the array, so it changes
// when an earlier device comes or goes.
struct Device {
    char name[SIM_MAX_NAME + 1];
    DWORD volume;
    DWORD mute;
    DWORD volumeId;
    DWORD muteId;
    // For quantum and steps alike, 0 and 1 mean no rounding.
    DWORD quantum;
    DWORD steps;
    DWORD keep; // SIM_KEEP_ bits
    // The level another program sets right after the next volume write of
    // process overtaken, SIM_NONE for none.
    DWORD overtake;
    DWORD overtaken;
    BOOL notify;
    // The result each step is made to fail with; 0 lets it work.
    MMRESULT faults[SIM_FAULT_COUNT];
};

// An open mixer handle; handle 0 marks a free slot.
struct Slot {
    DWORD handle;
    DWORD processId;
    int device; // -1 once the device is removed
    // A window handle fits in 32 bits even in a 64-bit process. 0 means the handle was opened
    // without a callback window and gets no notices.
    DWORD window;
};

// The whole simulated system, laid out alike for every process that maps it. Apart from its setup
// in openState, it is used between lockState and unlockState, or under the mutex in DllMain. The
// first deviceCount devices are in use, without gaps, while slots may be free anywhere.
struct Shared {
    DWORD magic;
    DWORD version;
    DWORD size;
    int deviceCount;
    DWORD nextHandle;
    Device devices[SIM_MAX_DEVICES];
    Slot slots[SIM_MAX_HANDLES];
    unsigned long long logFirst; // oldest sequence not cleared
    // The sequence number the next event gets. It keeps rising, and its remainder by
    // SIM_LOG_CAPACITY is the event's place in log.
    unsigned long long logNext;
    SimEvent log[SIM_LOG_CAPACITY];
};

// Set once the mapping is open and its header checked. If that fails it stays NULL for the life of
// the process, and the calls report failure.
Shared* g_state;
HANDLE g_mutex;
HANDLE g_mapping;
INIT_ONCE g_once = INIT_ONCE_STATIC_INIT;

// Zeroing makes every slot free and the log empty. The handle counter needs its start value,
// because 0 marks a free slot.
void initState(Shared* s) {
    memset(s, 0, sizeof(*s));
    s->magic = kMagic;
    s->version = kVersion;
    s->size = sizeof(Shared);
    s->nextHandle = kFirstHandle;
}

bool acquire() {
    DWORD r = WaitForSingleObject(g_mutex, kLockTimeoutMs);
    // A process that died holding the lock leaves the state as consistent
    // as any single call leaves it.
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

// Object names follow the state file, so two state files never share a
// mapping.
DWORD pathHash(const char* path) {
    // A 32-bit FNV-1a hash. ASCII letters are lowered first because Windows file names ignore
    // case: C:\T.dat and c:\t.dat must lead to the same mutex and mapping.
    DWORD h = 2166136261u;
    for (const char* p = path; *p; ++p) {
        char c = *p;
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        h = (h ^ (unsigned char)c) * 16777619u;
    }
    return h;
}

// Runs once per process. It returns TRUE on failure too, which marks the attempt as finished, so
// it is not repeated; lockState tells the outcome by g_state.
BOOL CALLBACK openState(PINIT_ONCE, PVOID, PVOID*) {
    char given[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("KESTRUNE_SIM_STATE", given, sizeof(given));
    // For a buffer that is too small the function returns the size it needs, so a result of
    // sizeof(given) or more means nothing usable was stored.
    if (n == 0 || n >= sizeof(given)) {
        n = GetTempPathA(sizeof(given), given);
        // Leaves room for the 22 characters of the file name and the terminating zero.
        if (n == 0 || n + 24 >= sizeof(given))
            return TRUE;
        strcat(given, "kestrune-sim-mixer.dat");
    }
    char path[MAX_PATH];
    // Made absolute before hashing, so that processes given the same file from different working
    // directories agree on the object names.
    n = GetFullPathNameA(given, sizeof(path), path, NULL);
    if (n == 0 || n >= sizeof(path))
        return TRUE;

    char name[64];
    DWORD hash = pathHash(path);
    snprintf(name, sizeof(name), "KestruneSimMixerLock.%08lx", (unsigned long)hash);
    // The mutex comes before the file: it is held until the state is ready, so two processes
    // starting together cannot both initialise it.
    g_mutex = CreateMutexA(NULL, FALSE, name);
    if (!g_mutex || !acquire())
        return TRUE;

    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    Shared* view = NULL;
    bool fresh = false;
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(file, &size) || size.QuadPart != (LONGLONG)sizeof(Shared)) {
            // Fails harmlessly while another process has it mapped, and then
            // the size is already right.
            LARGE_INTEGER want;
            want.QuadPart = sizeof(Shared);
            // A new file has no bytes yet and is stretched to size here. Whatever a file of
            // another size held is not kept, as fresh leads to initState.
            if (SetFilePointerEx(file, want, NULL, FILE_BEGIN) && SetEndOfFile(file))
                fresh = true;
        }
        snprintf(name, sizeof(name), "KestruneSimMixer.%08lx", (unsigned long)hash);
        // The name makes a later process join the mapping that already exists.
        g_mapping = CreateFileMappingA(file, NULL, PAGE_READWRITE, 0, sizeof(Shared), name);
        if (g_mapping)
            view = (Shared*)MapViewOfFile(g_mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared));
        // The mapping keeps its own reference to the file, so the file handle is no longer needed.
        CloseHandle(file);
    }
    if (view) {
        if (fresh || view->magic != kMagic || view->version != kVersion ||
            view->size != sizeof(Shared))
            initState(view);
        // Published last, when the header is known to be right.
        g_state = view;
    }
    ReleaseMutex(g_mutex);
    return TRUE;
}

// Takes the shared lock, opening the state on first use. Returns the state,
// or NULL when it cannot be had.
Shared* lockState() {
    // Threads that arrive during the first opening wait here until it is done. A caller that gets
    // a state back owes an unlockState on every path out.
    InitOnceExecuteOnce(&g_once, openState, NULL, NULL);
    if (!g_state || !acquire())
        return NULL;
    return g_state;
}

void unlockState() {
    ReleaseMutex(g_mutex);
}

// Call with the lock held: the sequence number and the slot in the ring belong together. Failed
// calls are logged as well, with their result.
void logCall(Shared* s, int call, int device, DWORD handle, DWORD control, DWORD value,
             MMRESULT result) {
    // The ring wraps: once SIM_LOG_CAPACITY events have been written, each new one replaces the
    // oldest.
    SimEvent* e = &s->log[s->logNext % SIM_LOG_CAPACITY];
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    e->sequence = s->logNext;
    e->time = now.QuadPart;
    e->processId = GetCurrentProcessId();
    e->call = call;
    e->device = device;
    e->handle = handle;
    e->control = control;
    e->value = value;
    e->result = result;
    s->logNext++;
}

Device* deviceAt(Shared* s, int index) {
    if (index < 0 || index >= s->deviceCount)
        return NULL;
    return &s->devices[index];
}

// Handles belong to the process that opened them.
Slot* findSlot(Shared* s, DWORD handle) {
    // Needed because a closed slot keeps its process ID: without this test, 0 would match a slot
    // this process has freed.
    if (handle == 0)
        return NULL;
    DWORD pid = GetCurrentProcessId();
    for (int i = 0; i < SIM_MAX_HANDLES; ++i) {
        if (s->slots[i].handle == handle && s->slots[i].processId == pid)
            return &s->slots[i];
    }
    return NULL;
}

// Resolves the object of a mixer call to a device index, as winmm does: an
// open handle means its device; with MIXER_OBJECTF_MIXER a value below the
// device count is a mixer index (so a NULL handle reaches device 0); with
// MIXER_OBJECTF_WAVEIN the value is a wave-in index.
MMRESULT resolve(Shared* s, DWORD value, DWORD flags, int* device) {
    *device = -1;
    // The top four bits say what kind of object the value is; the lower bits carry the query of
    // the particular call and are ignored here.
    DWORD type = flags & 0xF0000000;
    if (type == MIXER_OBJECTF_WAVEIN) {
        if (value >= (DWORD)s->deviceCount)
            return MMSYSERR_BADDEVICEID;
        *device = (int)value;
        return MMSYSERR_NOERROR;
    }
    if (type != MIXER_OBJECTF_MIXER && type != MIXER_OBJECTF_HMIXER)
        return MMSYSERR_INVALFLAG;
    // Handles are tried for both remaining kinds. A handle whose device is gone is still known, so
    // it gives MMSYSERR_NODRIVER, unlike a value that was never a handle.
    if (Slot* slot = findSlot(s, value)) {
        if (slot->device < 0)
            return MMSYSERR_NODRIVER;
        *device = slot->device;
        return MMSYSERR_NOERROR;
    }
    // With two devices, the value 1 means device 1 here, but under MIXER_OBJECTF_HMIXER it falls
    // through to an invalid handle.
    if (type == MIXER_OBJECTF_MIXER && value < (DWORD)s->deviceCount) {
        *device = (int)value;
        return MMSYSERR_NOERROR;
    }
    return MMSYSERR_INVALHANDLE;
}

Slot* freeSlot(Shared* s) {
    for (int i = 0; i < SIM_MAX_HANDLES; ++i) {
        if (s->slots[i].handle == 0)
            return &s->slots[i];
    }
    return NULL;
}

// Larger sizes are accepted, as a caller may use longer records. Neither control is a list, so
// cMultipleItems has to be 0.
bool validControlStruct(const MIXERCONTROLDETAILS* d) {
    return d && d->cbStruct >= sizeof(MIXERCONTROLDETAILS) && d->cChannels >= 1 &&
           d->cMultipleItems == 0 && d->cbDetails >= sizeof(MIXERCONTROLDETAILS_UNSIGNED) &&
           d->paDetails;
}

// The checks that reading and writing a control value share: a usable
// details record, a plain value query, an object that names a device.
MMRESULT resolveDetails(Shared* s, DWORD object, const MIXERCONTROLDETAILS* pmxcd, DWORD flags,
                        int* index) {
    *index = -1;
    if (!validControlStruct(pmxcd))
        return MMSYSERR_INVALPARAM;
    // The query bits of get and set are the same (0 = value).
    if ((flags & MIXER_GETCONTROLDETAILSF_QUERYMASK) != MIXER_GETCONTROLDETAILSF_VALUE)
        return MMSYSERR_NOTSUPPORTED;
    return resolve(s, object, flags, index);
}

void copyName(char* to, const char* from) {
    // strncpy leaves no terminator when the name fills the space, so the last byte is set
    // separately. The target must hold SIM_MAX_NAME + 1 bytes; a NULL name becomes an empty one.
    strncpy(to, from ? from : "", SIM_MAX_NAME);
    to[SIM_MAX_NAME] = 0;
}

// Applies a change to one device under the lock; a bad index changes nothing.
template <typename Change> void changeDevice(int index, Change change) {
    Shared* s = lockState();
    if (!s)
        return;
    // The change runs with the lock held, so it must not call anything that waits for another
    // process using the simulator.
    if (Device* d = deviceAt(s, index))
        change(d);
    unlockState();
}

// Reads one value of a device under the lock; 0 for a bad index.
template <typename Read> DWORD readDevice(int index, Read read) {
    Shared* s = lockState();
    if (!s)
        return 0;
    const Device* d = deviceAt(s, index);
    DWORD value = d ? read(d) : 0;
    unlockState();
    return value;
}

} // namespace

extern "C" {

// Returns 0 both for no devices and for a state that cannot be had; only the first is logged.
UINT WINAPI waveInGetNumDevs(void) {
    Shared* s = lockState();
    if (!s)
        return 0;
    UINT count = (UINT)s->deviceCount;
    logCall(s, SIM_CALL_GET_NUM_DEVS, -1, 0, SIM_NONE, count, MMSYSERR_NOERROR);
    unlockState();
    return count;
}

MMRESULT WINAPI mixerGetLineInfoA(HMIXEROBJ hmxobj, LPMIXERLINEA pmxl, DWORD fdwInfo) {
    Shared* s = lockState();
    if (!s)
        return MMSYSERR_ERROR;
    DWORD object = (DWORD)(UINT_PTR)hmxobj;
    DWORD type = pmxl ? pmxl->dwComponentType : 0;
    int index = -1;
    // The checks run as a chain: each one applies only while r is still MMSYSERR_NOERROR, so the
    // first failure is the one returned and logged. The device index is valid once resolve has
    // succeeded, which is why the array is not touched earlier.
    MMRESULT r = MMSYSERR_NOERROR;
    if (!pmxl || pmxl->cbStruct < sizeof(MIXERLINEA))
        r = MMSYSERR_INVALPARAM;
    else if ((fdwInfo & MIXER_GETLINEINFOF_QUERYMASK) != MIXER_GETLINEINFOF_COMPONENTTYPE)
        r = MMSYSERR_NOTSUPPORTED;
    else
        r = resolve(s, object, fdwInfo, &index);
    if (r == MMSYSERR_NOERROR && type != MIXERLINE_COMPONENTTYPE_DST_WAVEIN)
        r = MIXERR_INVALLINE;
    // The set fault comes last, so it shows only for a request that would otherwise succeed.
    if (r == MMSYSERR_NOERROR)
        r = s->devices[index].faults[SIM_FAULT_LINE];
    // The caller's record is filled only on success. The device index and name in Target let the
    // caller tell which wave-in device the line belongs to.
    if (r == MMSYSERR_NOERROR) {
        pmxl->dwDestination = 0;
        pmxl->dwSource = 0;
        pmxl->dwLineID = SIM_LINE_ID;
        pmxl->fdwLine = MIXERLINE_LINEF_ACTIVE;
        pmxl->dwUser = 0;
        pmxl->cChannels = 1;
        pmxl->cConnections = 0;
        pmxl->cControls = 2;
        strcpy(pmxl->szShortName, "Capture");
        strcpy(pmxl->szName, "Capture");
        pmxl->Target.dwType = MIXERLINE_TARGETTYPE_WAVEIN;
        pmxl->Target.dwDeviceID = (DWORD)index;
        pmxl->Target.wMid = 0;
        pmxl->Target.wPid = 0;
        pmxl->Target.vDriverVersion = 0x0100;
        copyName(pmxl->Target.szPname, s->devices[index].name);
    }
    logCall(s, SIM_CALL_GET_LINE_INFO, index, object, SIM_NONE, type, r);
    unlockState();
    return r;
}

MMRESULT WINAPI mixerOpen(LPHMIXER phmx, UINT uMxId, DWORD_PTR dwCallback, DWORD_PTR dwInstance,
                          DWORD fdwOpen) {
    (void)dwInstance;
    Shared* s = lockState();
    if (!s)
        return MMSYSERR_ERROR;
    int index = -1;
    DWORD handle = 0;
    // fdwOpen carries the callback kind and the object kind together. They are split here, and
    // resolve gets the flags without the callback bits.
    DWORD callback = fdwOpen & CALLBACK_TYPEMASK;
    MMRESULT r = MMSYSERR_NOERROR;
    if (!phmx)
        r = MMSYSERR_INVALPARAM;
    else if (callback != CALLBACK_NULL && callback != CALLBACK_WINDOW)
        r = MMSYSERR_INVALFLAG;
    else if (callback == CALLBACK_WINDOW && !IsWindow((HWND)dwCallback))
        r = MMSYSERR_INVALPARAM;
    else {
        r = resolve(s, uMxId, fdwOpen & ~CALLBACK_TYPEMASK, &index);
        // An open names a device rather than a handle, so a number that fits nothing, such as 5
        // with two devices, is reported as a bad device ID.
        if (r == MMSYSERR_INVALHANDLE)
            r = MMSYSERR_BADDEVICEID;
    }
    if (r == MMSYSERR_NOERROR)
        r = s->devices[index].faults[SIM_FAULT_OPEN];
    if (r == MMSYSERR_NOERROR) {
        // The slots are shared by all processes, so handles left open elsewhere can use them up
        // too.
        Slot* slot = freeSlot(s);
        if (!slot) {
            r = MMSYSERR_NOMEM;
        } else {
            handle = s->nextHandle;
            // Handle values run 0x1000, 0x1004, 0x1008 and are not reused when a slot is, so a
            // stale handle does not match a newer one until the 32-bit counter wraps.
            s->nextHandle += 4;
            slot->handle = handle;
            slot->processId = GetCurrentProcessId();
            slot->device = index;
            slot->window = callback == CALLBACK_WINDOW ? (DWORD)dwCallback : 0;
            *phmx = (HMIXER)(UINT_PTR)handle;
        }
    }
    logCall(s, SIM_CALL_OPEN, index, handle, SIM_NONE, fdwOpen, r);
    unlockState();
    return r;
}

MMRESULT WINAPI mixerGetLineControlsA(HMIXEROBJ hmxobj, LPMIXERLINECONTROLSA pmxlc,
                                      DWORD fdwControls) {
    Shared* s = lockState();
    if (!s)
        return MMSYSERR_ERROR;
    DWORD object = (DWORD)(UINT_PTR)hmxobj;
    DWORD type = pmxlc ? pmxlc->dwControlType : 0;
    DWORD id = SIM_NONE;
    int index = -1;
    MMRESULT r = MMSYSERR_NOERROR;
    // Supports one way of asking: a single control, looked up by type, with room for one record.
    if (!pmxlc || pmxlc->cbStruct < sizeof(MIXERLINECONTROLSA) || pmxlc->cControls != 1 ||
        pmxlc->cbmxctrl < sizeof(MIXERCONTROLA) || !pmxlc->pamxctrl)
        r = MMSYSERR_INVALPARAM;
    else if ((fdwControls & MIXER_GETLINECONTROLSF_QUERYMASK) != MIXER_GETLINECONTROLSF_ONEBYTYPE)
        r = MMSYSERR_NOTSUPPORTED;
    else
        r = resolve(s, object, fdwControls, &index);
    if (r == MMSYSERR_NOERROR && pmxlc->dwLineID != SIM_LINE_ID)
        r = MIXERR_INVALLINE;
    bool volume = type == MIXERCONTROL_CONTROLTYPE_VOLUME;
    if (r == MMSYSERR_NOERROR && !volume && type != MIXERCONTROL_CONTROLTYPE_MUTE)
        r = MIXERR_INVALCONTROL;
    if (r == MMSYSERR_NOERROR) {
        const Device* d = &s->devices[index];
        // Volume and mute lookups fail separately, so a device can be made to lack one control and
        // still offer the other.
        r = d->faults[volume ? SIM_FAULT_VOLUME_LOOKUP : SIM_FAULT_MUTE_LOOKUP];
        if (r == MMSYSERR_NOERROR) {
            MIXERCONTROLA* c = pmxlc->pamxctrl;
            memset(c, 0, sizeof(*c));
            c->cbStruct = sizeof(*c);
            id = volume ? d->volumeId : d->muteId;
            c->dwControlID = id;
            c->dwControlType = type;
            c->fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
            strcpy(c->szShortName, volume ? "Volume" : "Mute");
            strcpy(c->szName, volume ? "Capture Volume" : "Capture Mute");
            c->Bounds.dwMinimum = 0;
            c->Bounds.dwMaximum = volume ? kMaxLevel : 1;
            // The levels 0 to 65535 are reported as 65536 steps even when the device rounds to
            // fewer, so a caller does not learn of the rounding here.
            c->Metrics.cSteps = volume ? kMaxLevel + 1 : 0;
        }
    }
    logCall(s, SIM_CALL_GET_LINE_CONTROLS, index, object, id, type, r);
    unlockState();
    return r;
}

MMRESULT WINAPI mixerGetControlDetailsA(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd,
                                        DWORD fdwDetails) {
    Shared* s = lockState();
    if (!s)
        return MMSYSERR_ERROR;
    DWORD object = (DWORD)(UINT_PTR)hmxobj;
    DWORD id = pmxcd ? pmxcd->dwControlID : SIM_NONE;
    DWORD value = 0;
    int index = -1;
    MMRESULT r = resolveDetails(s, object, pmxcd, fdwDetails, &index);
    if (r == MMSYSERR_NOERROR) {
        const Device* d = &s->devices[index];
        // The volume ID is compared first, here and when writing, so a device given the same ID
        // for both controls acts on its volume.
        if (id == d->volumeId)
            value = d->volume;
        else if (id == d->muteId)
            value = d->mute;
        else
            r = MIXERR_INVALCONTROL;
        // Tested after the ID, so an unknown control is reported as such even while a read fault
        // is set.
        if (r == MMSYSERR_NOERROR)
            r = d->faults[SIM_FAULT_READ];
        if (r == MMSYSERR_NOERROR) {
            BYTE* p = (BYTE*)pmxcd->paDetails;
            // Moves on by the caller's cbDetails, which may be more than the size of the
            // structure. Every channel gets the same value.
            for (DWORD ch = 0; ch < pmxcd->cChannels; ++ch, p += pmxcd->cbDetails)
                ((MIXERCONTROLDETAILS_UNSIGNED*)p)->dwValue = value;
        } else {
            value = 0;
        }
    }
    logCall(s, SIM_CALL_GET_CONTROL_DETAILS, index, object, id, value, r);
    unlockState();
    return r;
}

namespace {

// A level as the device stores it: cut to its quantum, then moved to the
// nearest of its steps (a step read back and written again stays).
DWORD storedLevel(const Device* d, DWORD level) {
    // With a quantum of 300, a level of 1000 becomes 900.
    if (d->quantum > 1)
        level -= level % d->quantum;
    // Also keeps a single step out of the division below, where last would be 0.
    if (d->steps > 1) {
        unsigned long long last = d->steps - 1;
        // Half of the range is added to round to the nearest step; last makes the product 64 bits
        // wide. With 5 steps, 20000 gives (80000 + 32767) / 65535 = 1, stored as 65535 / 4 =
        // 16383. Writing 16383 back gives (65532 + 32767) / 65535 = 1 again.
        unsigned long long step = (level * last + kMaxLevel / 2) / kMaxLevel;
        level = (DWORD)(step * kMaxLevel / last);
    }
    return level;
}

} // namespace

MMRESULT WINAPI mixerSetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd,
                                       DWORD fdwDetails) {
    Shared* s = lockState();
    if (!s)
        return MMSYSERR_ERROR;
    DWORD object = (DWORD)(UINT_PTR)hmxobj;
    DWORD id = pmxcd ? pmxcd->dwControlID : SIM_NONE;
    DWORD value = 0;
    int index = -1;
    MMRESULT r = resolveDetails(s, object, pmxcd, fdwDetails, &index);
    if (r == MMSYSERR_NOERROR) {
        // One level for all channels: the device has one.
        value = ((MIXERCONTROLDETAILS_UNSIGNED*)pmxcd->paDetails)->dwValue;
        Device* d = &s->devices[index];
        bool volume = id == d->volumeId;
        // Levels above 65535 are refused, while a mute value may be any number and is stored
        // unchanged. The write fault is reached only by a request that passes both checks.
        if (!volume && id != d->muteId)
            r = MIXERR_INVALCONTROL;
        else if (volume && value > kMaxLevel)
            r = MMSYSERR_INVALPARAM;
        else
            r = d->faults[SIM_FAULT_WRITE];
        // A control whose own state wins takes the write as done and keeps
        // what it has.
        if (r == MMSYSERR_NOERROR && !(d->keep & (volume ? SIM_KEEP_VOLUME : SIM_KEEP_MUTE))) {
            if (volume) {
                d->volume = storedLevel(d, value);
                // Works once, and only on a volume write by the process that asked for it. The
                // overtaking level is stored as given, without rounding, and adds no log entry or
                // notice of its own. A write that keep holds off leaves it waiting.
                if (d->overtake != SIM_NONE && d->overtaken == GetCurrentProcessId()) {
                    d->volume = d->overtake;
                    d->overtake = SIM_NONE;
                }
            } else
                d->mute = value;
        }
    }
    // Logs the value asked for, not the one stored: 20000 written to a device with 5 steps is
    // logged as 20000 although 16383 is kept.
    logCall(s, SIM_CALL_SET_CONTROL_DETAILS, index, object, id, value, r);

    // Collected under the lock, posted after it: every handle open on the
    // device, in any process, hears of the change.
    HWND windows[SIM_MAX_HANDLES];
    DWORD handles[SIM_MAX_HANDLES];
    int targets = 0;
    // A notice follows each successful write, even if the value did not change or keep held it,
    // and the writer's own handle gets one too.
    if (r == MMSYSERR_NOERROR && s->devices[index].notify) {
        for (int i = 0; i < SIM_MAX_HANDLES; ++i) {
            const Slot* slot = &s->slots[i];
            if (slot->handle != 0 && slot->device == index && slot->window != 0) {
                windows[targets] = (HWND)(UINT_PTR)slot->window;
                handles[targets] = slot->handle;
                ++targets;
            }
        }
    }
    // Once the lock is released a handle may be closed before its message is posted or read, so a
    // window can receive a notice for a handle it no longer has.
    unlockState();
    for (int i = 0; i < targets; ++i)
        PostMessageA(windows[i], MM_MIXM_CONTROL_CHANGE, (WPARAM)handles[i], (LPARAM)id);
    return r;
}

MMRESULT WINAPI mixerClose(HMIXER hmx) {
    Shared* s = lockState();
    if (!s)
        return MMSYSERR_ERROR;
    DWORD handle = (DWORD)(UINT_PTR)hmx;
    int index = -1;
    MMRESULT r = MMSYSERR_INVALHANDLE;
    if (Slot* slot = findSlot(s, handle)) {
        // -1 if the device was removed. Such a handle still closes without error, which is how its
        // slot becomes free again.
        index = slot->device;
        slot->handle = 0;
        r = MMSYSERR_NOERROR;
    }
    logCall(s, SIM_CALL_CLOSE, index, handle, SIM_NONE, 0, r);
    unlockState();
    return r;
}

MMRESULT WINAPI mixerGetID(HMIXEROBJ hmxobj, UINT* puMxId, DWORD fdwId) {
    Shared* s = lockState();
    if (!s)
        return MMSYSERR_ERROR;
    DWORD object = (DWORD)(UINT_PTR)hmxobj;
    int index = -1;
    MMRESULT r = puMxId ? resolve(s, object, fdwId, &index) : MMSYSERR_INVALPARAM;
    // Gives the device's present index: a handle opened on device 1 reports 2 after another device
    // is inserted before it.
    if (r == MMSYSERR_NOERROR)
        *puMxId = (UINT)index;
    logCall(s, SIM_CALL_GET_ID, index, object, SIM_NONE, r == MMSYSERR_NOERROR ? (DWORD)index : 0,
            r);
    unlockState();
    return r;
}

void __cdecl SimReset(void) {
    Shared* s = lockState();
    if (!s)
        return;
    s->deviceCount = 0;
    memset(s->devices, 0, sizeof(s->devices));
    // Drops the handles of all processes. Their old values are then unknown, not dead, so using
    // one gives an invalid handle instead of MMSYSERR_NODRIVER.
    memset(s->slots, 0, sizeof(s->slots));
    // Empties the log without touching its entries. Sequence numbers go on from where they were,
    // as do handle values.
    s->logFirst = s->logNext;
    unlockState();
}

namespace {

// With the state locked: inserts a device at index, moving the devices from
// there (and the handles open on them) up one index.
int insertDevice(Shared* s, int index, const char* name) {
    // An index equal to the count appends. A full table is refused before the move below, which
    // needs one free entry at the end.
    if (s->deviceCount >= SIM_MAX_DEVICES || index < 0 || index > s->deviceCount)
        return -1;
    memmove(&s->devices[index + 1], &s->devices[index], (s->deviceCount - index) * sizeof(Device));
    s->deviceCount++;
    Device* d = &s->devices[index];
    // Clears what the move left behind: the new device starts at level 0, unmuted, with no faults
    // and no rounding.
    memset(d, 0, sizeof(*d));
    copyName(d->name, name);
    d->volumeId = 0;
    d->muteId = 1;
    // Has to be set after the zeroing, since 0 would be a level to overtake with.
    d->overtake = SIM_NONE;
    d->notify = TRUE;
    // Handles follow their device: after an insert at 1, a handle open on device 1 refers to 2 and
    // one on device 0 stays. Dead handles, at -1, are below any index and stay dead.
    for (int i = 0; i < SIM_MAX_HANDLES; ++i) {
        Slot* slot = &s->slots[i];
        if (slot->handle != 0 && slot->device >= index)
            slot->device++;
    }
    return index;
}

} // namespace

int __cdecl SimAddDevice(const char* name) {
    Shared* s = lockState();
    if (!s)
        return -1;
    int index = insertDevice(s, s->deviceCount, name);
    unlockState();
    return index;
}

int __cdecl SimInsertDevice(int index, const char* name) {
    Shared* s = lockState();
    if (!s)
        return -1;
    int r = insertDevice(s, index, name);
    unlockState();
    return r;
}

int __cdecl SimInsertDeviceWithVolume(int index, const char* name, DWORD volume) {
    Shared* s = lockState();
    if (!s)
        return -1;
    int r = insertDevice(s, index, name);
    // Set under the same lock as the insert, so no other process sees the device at level 0 first.
    if (r >= 0)
        s->devices[r].volume = volume;
    unlockState();
    return r;
}

namespace {

// Posted, not sent, so a window that does not answer cannot hold up the caller. Returning TRUE
// keeps the enumeration going.
BOOL CALLBACK announceTo(HWND window, LPARAM) {
    PostMessageA(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    return TRUE;
}

} // namespace

void __cdecl SimAnnounceDeviceChange(void) {
    // Reaches top-level windows; EnumWindows does not list message-only ones.
    EnumWindows(announceTo, 0);
}

namespace {

BOOL CALLBACK resumeTo(HWND window, LPARAM) {
    PostMessageA(window, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    return TRUE;
}

} // namespace

void __cdecl SimResume(DWORD volume, BOOL dropHandles) {
    Shared* s = lockState();
    if (!s)
        return;
    // Stored directly, so there is no log entry, no control notice and no rounding, and keep does
    // not hold the old values.
    for (int i = 0; i < s->deviceCount; ++i) {
        s->devices[i].volume = volume;
        s->devices[i].mute = 0;
    }
    if (dropHandles) {
        // The handles stay in their slots as dead ones until their owners close them. Free slots
        // are marked too, which has no effect because mixerOpen sets the device anew.
        for (int i = 0; i < SIM_MAX_HANDLES; ++i)
            s->slots[i].device = -1;
    }
    // Released before the windows are told, so a program that reacts at once does not have to wait
    // for the lock.
    unlockState();
    EnumWindows(resumeTo, 0);
}

// Counts, over all processes, the handles that are still open though their device is gone, which
// shows whether a program closes its dead handles.
int __cdecl SimOrphanHandles(void) {
    Shared* s = lockState();
    if (!s)
        return 0;
    int orphans = 0;
    for (int i = 0; i < SIM_MAX_HANDLES; ++i) {
        if (s->slots[i].handle != 0 && s->slots[i].device < 0)
            ++orphans;
    }
    unlockState();
    return orphans;
}

int __cdecl SimRemoveDevice(int index) {
    Shared* s = lockState();
    if (!s)
        return -1;
    int r = -1;
    if (deviceAt(s, index)) {
        // Moves the later devices down over the removed one; for the last device that is zero
        // bytes.
        memmove(&s->devices[index], &s->devices[index + 1],
                (s->deviceCount - index - 1) * sizeof(Device));
        s->deviceCount--;
        // After removing device 1, a handle on it becomes -1, one on device 2 refers to 1, and one
        // already at -1 matches neither case.
        for (int i = 0; i < SIM_MAX_HANDLES; ++i) {
            Slot* slot = &s->slots[i];
            if (slot->device == index)
                slot->device = -1;
            else if (slot->device > index)
                slot->device--;
        }
        r = 0;
    }
    unlockState();
    return r;
}

int __cdecl SimDeviceCount(void) {
    Shared* s = lockState();
    if (!s)
        return 0;
    int count = s->deviceCount;
    unlockState();
    return count;
}

// Everything is copied under one lock, so the fields belong to the same moment. *out is left alone
// when -1 is returned.
int __cdecl SimGetDevice(int index, SimDeviceInfo* out) {
    Shared* s = lockState();
    if (!s)
        return -1;
    int r = -1;
    if (const Device* d = deviceAt(s, index)) {
        memcpy(out->name, d->name, sizeof(out->name));
        out->volume = d->volume;
        out->mute = d->mute;
        out->volumeId = d->volumeId;
        out->muteId = d->muteId;
        out->quantum = d->quantum;
        out->steps = d->steps;
        out->keep = d->keep;
        out->notify = d->notify;
        memcpy(out->faults, d->faults, sizeof(out->faults));
        out->openHandles = 0;
        for (int i = 0; i < SIM_MAX_HANDLES; ++i) {
            if (s->slots[i].handle != 0 && s->slots[i].device == index)
                out->openHandles++;
        }
        r = 0;
    }
    unlockState();
    return r;
}

void __cdecl SimSetFault(int index, int fault, MMRESULT code) {
    // The fault number indexes an array in the shared state, so one outside it is ignored.
    if (fault >= 0 && fault < SIM_FAULT_COUNT)
        changeDevice(index, [&](Device* d) { d->faults[fault] = code; });
}

void __cdecl SimSetVolume(int index, DWORD level) {
    // Bypasses the mixer path: the level is stored unrounded and regardless of keep, with no log
    // entry and no notice.
    changeDevice(index, [&](Device* d) { d->volume = level; });
}

void __cdecl SimSetMute(int index, DWORD value) {
    changeDevice(index, [&](Device* d) { d->mute = value; });
}

DWORD __cdecl SimGetVolume(int index) {
    return readDevice(index, [](const Device* d) { return d->volume; });
}

DWORD __cdecl SimGetMute(int index) {
    return readDevice(index, [](const Device* d) { return d->mute; });
}

void __cdecl SimSetControlIds(int index, DWORD volumeId, DWORD muteId) {
    changeDevice(index, [&](Device* d) {
        d->volumeId = volumeId;
        d->muteId = muteId;
    });
}

void __cdecl SimSetQuantum(int index, DWORD quantum) {
    changeDevice(index, [&](Device* d) { d->quantum = quantum; });
}

void __cdecl SimSetSteps(int index, DWORD steps) {
    changeDevice(index, [&](Device* d) { d->steps = steps; });
}

void __cdecl SimSetKeep(int index, DWORD controls) {
    changeDevice(index, [&](Device* d) { d->keep = controls; });
}

void __cdecl SimSetOvertake(int index, DWORD level) {
    // Armed for the calling process, so it must be called from the process whose write is to be
    // overtaken. A level of SIM_NONE calls it off.
    changeDevice(index, [&](Device* d) {
        d->overtake = level;
        d->overtaken = GetCurrentProcessId();
    });
}

void __cdecl SimSetNotify(int index, BOOL on) {
    changeDevice(index, [&](Device* d) { d->notify = on ? TRUE : FALSE; });
}

void __cdecl SimClearLog(void) {
    Shared* s = lockState();
    if (!s)
        return;
    s->logFirst = s->logNext;
    unlockState();
}

// Passing this number to SimLogNext later skips the events logged before now.
unsigned long long __cdecl SimLogEnd(void) {
    Shared* s = lockState();
    if (!s)
        return 0;
    unsigned long long end = s->logNext;
    unlockState();
    return end;
}

int __cdecl SimLogNext(unsigned long long* sequence, SimEvent* out) {
    Shared* s = lockState();
    if (!s)
        return 0;
    unsigned long long first = s->logFirst;
    // Entries older than the last SIM_LOG_CAPACITY have been overwritten. If the log holds C
    // entries and logNext is C + 5, events 0 to 4 are gone and reading starts at 5. The first
    // comparison keeps the unsigned subtraction from wrapping.
    if (s->logNext > SIM_LOG_CAPACITY && s->logNext - SIM_LOG_CAPACITY > first)
        first = s->logNext - SIM_LOG_CAPACITY;
    // A reader that fell behind jumps to the oldest event left, so a gap in the sequence numbers
    // it gets means events were lost.
    unsigned long long seq = *sequence > first ? *sequence : first;
    int found = 0;
    // At the end of the log both outputs stay unchanged, so the caller can ask again later with
    // the same sequence.
    if (seq < s->logNext) {
        *out = s->log[seq % SIM_LOG_CAPACITY];
        *sequence = seq + 1;
        found = 1;
    }
    unlockState();
    return found;
}

const char* __cdecl SimCallName(int call) {
    // Listed in the order of the SIM_CALL_ numbers, which index it.
    static const char* const names[SIM_CALL_COUNT] = {
        "waveInGetNumDevs",        "mixerGetLineInfoA",      "mixerOpen",  "mixerGetLineControlsA",
        "mixerGetControlDetailsA", "mixerSetControlDetails", "mixerClose", "mixerGetID",
    };
    return call >= 0 && call < SIM_CALL_COUNT ? names[call] : "?";
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // Like winmm, a process's handles go away with it.
    if (reason == DLL_PROCESS_DETACH && g_state && acquire()) {
        // g_state is tested first because a process that made no mixer call has no handles here,
        // and may have no mutex to wait for. Going through acquire rather than lockState avoids
        // opening the state just to leave.
        DWORD pid = GetCurrentProcessId();
        for (int i = 0; i < SIM_MAX_HANDLES; ++i) {
            if (g_state->slots[i].processId == pid)
                g_state->slots[i].handle = 0;
        }
        ReleaseMutex(g_mutex);
    }
    return TRUE;
}

} // extern "C"

// mixsim: drives the simulated system mixer from outside, as a test script,
// the system or "another program" would.
#include "sim/mixer_controls.h"
#include "sim/sim_mixer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The helpers return these too, so a result of kOk, being 0, lets run carry on.
const int kOk = 0;
const int kFailed = 1;
const int kUsage = 2;

const char kHelp[] =
    "usage: mixsim COMMAND [ARGS]\n"
    "Drives the simulated system mixer of this Wine prefix.\n"
    "\n"
    "  reset                          remove every device, close every handle, empty the log\n"
    "  add NAME                       add a device; prints its index\n"
    "  remove INDEX                   remove a device; later ones move down one index\n"
    "  plug NAME [INDEX]              connect a device, as a user plugs one in: add it\n"
    "                                 (at INDEX, moving the later ones up), then tell\n"
    "                                 every window (WM_DEVICECHANGE); prints its index\n"
    "  unplug INDEX                   disconnect a device: remove it, then tell every\n"
    "                                 window; its open handles stay dead\n"
    "  resume LEVEL [drop]            wake from sleep, as the system does: every device\n"
    "                                 set to LEVEL and unmuted without notice (with drop,\n"
    "                                 every open handle dies), then tell every window\n"
    "                                 (WM_POWERBROADCAST)\n"
    "  list                           one line per device\n"
    "  get INDEX volume|mute          print the stored value (not logged)\n"
    "  set INDEX volume|mute VALUE    set it as another program would: through the\n"
    "                                 mixer calls, logged, notifying open handles\n"
    "  poke INDEX volume|mute VALUE   change the stored value directly (not logged,\n"
    "                                 no notification)\n"
    "  fault INDEX line|open|volume|mute|read|write CODE\n"
    "                                 make that step fail with CODE (0 clears)\n"
    "  ids INDEX VOLID MUTEID         control IDs of the volume and mute controls\n"
    "  quantum INDEX Q                store written levels as level - level % Q\n"
    "  steps INDEX N                  the volume moves in N steps from 0 to 65535: a\n"
    "                                 written level is stored as the nearest step\n"
    "  keep INDEX none|volume|mute|both\n"
    "                                 the device's own state wins: writes of these controls\n"
    "                                 report success and notify, but the value stays\n"
    "  notify INDEX on|off            whether sets post MM_MIXM_CONTROL_CHANGE\n"
    "  log                            print the event log, oldest first\n"
    "  clearlog                       empty the event log\n"
    "\n"
    "Numbers are decimal or 0x hex. Exit status: 0 done, 1 failed, 2 bad usage.\n";

// The position of a name is the fault number that run hands to SimSetFault and that list looks up,
// so the order must follow the SIM_FAULT_ constants.
const char* const kFaultNames[SIM_FAULT_COUNT] = {"line", "open", "volume",
                                                  "mute", "read", "write"};
// By SIM_KEEP_ bits.
const char* const kKeepNames[] = {"none", "volume", "mute", "both"};

// Messages go to stderr, which leaves stdout to the results a script may capture. Returning the
// status lets a caller report and leave in one statement.
int usage(const char* message) {
    fprintf(stderr, "mixsim: %s (mixsim --help tells more)\n", message);
    return kUsage;
}

int fail(const char* message) {
    fprintf(stderr, "mixsim: %s\n", message);
    return kFailed;
}

// Base 0 takes decimal and 0x hex, and also reads a leading 0 as octal: "010" gives 8. The minus
// sign is turned down first because strtoull would accept it and negate the number in unsigned
// arithmetic. *out stays as it was on failure.
bool parseNumber(const char* text, DWORD* out) {
    if (!text || !*text || *text == '-')
        return false;
    char* end = NULL;
    unsigned long long v = strtoull(text, &end, 0);
    // Rejects trailing characters, and text without digits, where end stays at the start. The
    // range is tested in 64 bits, so 4294967296 is refused rather than cut to 0; a number too long
    // even for that comes back as the largest value and fails here as well.
    if (*end || v > 0xFFFFFFFFull)
        return false;
    *out = (DWORD)v;
    return true;
}

// Parses a device index and checks that the device exists: a missing
// device is a failure, not a usage error.
int parseIndex(const char* text, int* out) {
    DWORD v;
    // The limit is tested while v is still unsigned, before the casts to int below.
    if (!parseNumber(text, &v) || v >= SIM_MAX_DEVICES)
        return usage("bad device index");
    // The device may still be removed by another process after this test; the simulator's calls
    // check the index again for themselves.
    if ((int)v >= SimDeviceCount()) {
        fprintf(stderr, "mixsim: no device %lu\n", (unsigned long)v);
        return kFailed;
    }
    *out = (int)v;
    return kOk;
}

// 1 for volume, 0 for mute, -1 otherwise.
int parseControl(const char* text) {
    // The 1 and 0 double as "is it volume" in run, which has to rule out -1 first, as that would
    // count as true.
    if (strcmp(text, "volume") == 0)
        return 1;
    if (strcmp(text, "mute") == 0)
        return 0;
    return -1;
}

// Sets a control through the mixer calls, like any program would.
int setThroughMixer(int index, bool volume, DWORD value) {
    HMIXER mixer;
    // Opened without a callback window, so this handle gets no notice of its own write; handles
    // other programs opened with one do.
    MMRESULT r = mixerOpen(&mixer, (UINT)index, 0, 0, MIXER_OBJECTF_WAVEIN);
    if (r != MMSYSERR_NOERROR) {
        fprintf(stderr, "mixsim: mixerOpen failed with %u\n", r);
        return kFailed;
    }
    DWORD controlId = 0;
    r = FindLineControl(mixer, SIM_LINE_ID,
                        volume ? MIXERCONTROL_CONTROLTYPE_VOLUME : MIXERCONTROL_CONTROLTYPE_MUTE,
                        &controlId);
    // Names the call that r belongs to, for the message below. It moves on only once the lookup
    // has succeeded and the write has been tried.
    const char* step = "mixerGetLineControlsA";
    if (r == MMSYSERR_NOERROR) {
        r = SetControl(mixer, controlId, value);
        step = "mixerSetControlDetails";
    }
    // Closed before r is examined, so a failed lookup or write does not leave the handle open. The
    // result of the close is dropped to keep the earlier error.
    mixerClose(mixer);
    if (r != MMSYSERR_NOERROR) {
        fprintf(stderr, "mixsim: %s failed with %u\n", step, r);
        return kFailed;
    }
    return kOk;
}

int list() {
    int count = SimDeviceCount();
    for (int i = 0; i < count; ++i) {
        SimDeviceInfo d;
        // The count and each device are read under separate locks, so a device can vanish in
        // between; it is then left out.
        if (SimGetDevice(i, &d) != 0)
            continue;
        // The mask on keep holds the index within the four names, since SimSetKeep stores whatever
        // bits it is given.
        printf("%d  \"%s\"  volume=%lu mute=0x%08lx ids=%lu/%lu quantum=%lu steps=%lu keep=%s "
               "notify=%s handles=%d",
               i, d.name, (unsigned long)d.volume, (unsigned long)d.mute, (unsigned long)d.volumeId,
               (unsigned long)d.muteId, (unsigned long)d.quantum, (unsigned long)d.steps,
               kKeepNames[d.keep & 3], d.notify ? "on" : "off", d.openHandles);
        for (int f = 0; f < SIM_FAULT_COUNT; ++f) {
            if (d.faults[f])
                printf(" fault:%s=%u", kFaultNames[f], d.faults[f]);
        }
        printf("\n");
    }
    return kOk;
}

int printLog() {
    // Events carry raw performance counter ticks. Dividing by the frequency gives seconds:
    // 25000000 ticks at 10000000 per second print as 2.500000.
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // Starting at 0 means the oldest event still held: SimLogNext skips forward to it, then leaves
    // seq one past the event it returned.
    unsigned long long seq = 0;
    SimEvent e;
    while (SimLogNext(&seq, &e)) {
        printf("%llu  %.6f s  pid 0x%lx  %-23s  device %d  handle 0x%lx", e.sequence,
               (double)e.time / (double)frequency.QuadPart, (unsigned long)e.processId,
               SimCallName(e.call), e.device, (unsigned long)e.handle);
        if (e.control != SIM_NONE)
            printf("  control %lu", (unsigned long)e.control);
        printf("  value %lu (0x%lx)  -> %u\n", (unsigned long)e.value, (unsigned long)e.value,
               e.result);
    }
    return kOk;
}

// Commands that need no existing device come first, each checking its own arguments. The rest
// share the table below, which settles name and argument count before the index is parsed, so the
// blocks after it can use their arguments without counting them again.
int run(int argc, char** argv) {
    if (argc < 2)
        return usage("no command");
    const char* cmd = argv[1];
    int nargs = argc - 2;
    char** args = argv + 2;
    if (strcmp(cmd, "--help") == 0 || strcmp(cmd, "-h") == 0 || strcmp(cmd, "help") == 0) {
        fputs(kHelp, stdout);
        return kOk;
    }

    if (strcmp(cmd, "reset") == 0 || strcmp(cmd, "list") == 0 || strcmp(cmd, "log") == 0 ||
        strcmp(cmd, "clearlog") == 0) {
        if (nargs != 0)
            return usage("this command takes no arguments");
        if (strcmp(cmd, "reset") == 0)
            SimReset();
        else if (strcmp(cmd, "clearlog") == 0)
            SimClearLog();
        else if (strcmp(cmd, "list") == 0)
            return list();
        else
            return printLog();
        return kOk;
    }

    if (strcmp(cmd, "add") == 0) {
        if (nargs != 1)
            return usage("add takes a name");
        // Checked here because the simulator would cut a longer name without reporting it.
        if (strlen(args[0]) > SIM_MAX_NAME)
            return usage("name longer than 31 characters");
        int index = SimAddDevice(args[0]);
        if (index < 0)
            return fail("no room for another device");
        printf("%d\n", index);
        return kOk;
    }

    if (strcmp(cmd, "plug") == 0) {
        if (nargs != 1 && nargs != 2)
            return usage("plug takes a name and an optional index");
        if (strlen(args[0]) > SIM_MAX_NAME)
            return usage("name longer than 31 characters");
        // Without an index the device goes to the end. A given index beyond the end but under
        // SIM_MAX_DEVICES passes this check and is refused by SimInsertDevice, so it exits with 1,
        // not 2.
        DWORD at = (DWORD)SimDeviceCount();
        if (nargs == 2 && (!parseNumber(args[1], &at) || at >= SIM_MAX_DEVICES))
            return usage("bad device index");
        int index = SimInsertDevice((int)at, args[0]);
        if (index < 0)
            return fail("could not add the device there");
        // Told after the device is in place, so a window that lists the devices on this message
        // finds it.
        SimAnnounceDeviceChange();
        printf("%d\n", index);
        return kOk;
    }

    if (strcmp(cmd, "resume") == 0) {
        DWORD level;
        if (nargs < 1 || nargs > 2 || (nargs == 2 && strcmp(args[1], "drop") != 0))
            return usage("resume takes a level and an optional drop");
        if (!parseNumber(args[0], &level))
            return usage("bad level");
        // A second argument can only be the word drop by now, so the count alone decides.
        SimResume(level, nargs == 2);
        return kOk;
    }

    // Everything else starts with a device index.
    struct Shape {
        // The count includes the device index: "set 0 volume 500" has three arguments.
        const char* name;
        int nargs;
    };
    // A command added here also needs its own block below. One without it would run on to the end
    // of the function and be treated as notify.
    static const Shape shapes[] = {{"remove", 1}, {"unplug", 1}, {"get", 2}, {"set", 3},
                                   {"poke", 3},   {"fault", 3},  {"ids", 3}, {"quantum", 2},
                                   {"notify", 2}, {"steps", 2},  {"keep", 2}};
    const Shape* shape = NULL;
    for (const Shape& s : shapes) {
        if (strcmp(cmd, s.name) == 0)
            shape = &s;
    }
    if (!shape)
        return usage("unknown command");
    if (nargs != shape->nargs)
        return usage("wrong number of arguments");
    int index;
    // The index is set only when the status is kOk; any other status is already the exit status,
    // with its message printed.
    if (int r = parseIndex(args[0], &index))
        return r;

    if (strcmp(cmd, "remove") == 0)
        return SimRemoveDevice(index) == 0 ? kOk : fail("could not remove the device");
    if (strcmp(cmd, "unplug") == 0) {
        // The same removal as remove, but windows are told afterwards. With remove, a program has
        // to find out for itself.
        if (SimRemoveDevice(index) != 0)
            return fail("could not remove the device");
        SimAnnounceDeviceChange();
        return kOk;
    }

    if (strcmp(cmd, "get") == 0 || strcmp(cmd, "set") == 0 || strcmp(cmd, "poke") == 0) {
        int control = parseControl(args[1]);
        if (control < 0)
            return usage("control must be volume or mute");
        // The first letter is enough to tell get, set and poke apart, as no other command reaches
        // this block.
        if (cmd[0] == 'g') {
            printf("%lu\n", (unsigned long)(control ? SimGetVolume(index) : SimGetMute(index)));
            return kOk;
        }
        DWORD value;
        if (!parseNumber(args[2], &value))
            return usage("bad value");
        // Only set takes the way through the mixer calls, where faults, rounding and keep apply. A
        // poke below stores the number as given.
        if (cmd[0] == 's')
            return setThroughMixer(index, control == 1, value);
        if (control)
            SimSetVolume(index, value);
        else
            SimSetMute(index, value);
        return kOk;
    }

    if (strcmp(cmd, "fault") == 0) {
        int fault = -1;
        for (int f = 0; f < SIM_FAULT_COUNT; ++f) {
            if (strcmp(args[1], kFaultNames[f]) == 0)
                fault = f;
        }
        DWORD code;
        if (fault < 0)
            return usage("fault must be line, open, volume, mute, read or write");
        if (!parseNumber(args[2], &code))
            return usage("bad code");
        SimSetFault(index, fault, code);
        return kOk;
    }

    if (strcmp(cmd, "ids") == 0) {
        DWORD volumeId, muteId;
        // Both IDs are parsed before either is stored, so a bad second one leaves the device as it
        // was.
        if (!parseNumber(args[1], &volumeId) || !parseNumber(args[2], &muteId))
            return usage("bad control ID");
        SimSetControlIds(index, volumeId, muteId);
        return kOk;
    }

    if (strcmp(cmd, "quantum") == 0) {
        DWORD q;
        if (!parseNumber(args[1], &q))
            return usage("bad quantum");
        SimSetQuantum(index, q);
        return kOk;
    }

    if (strcmp(cmd, "steps") == 0) {
        DWORD n;
        if (!parseNumber(args[1], &n))
            return usage("bad number of steps");
        SimSetSteps(index, n);
        return kOk;
    }

    if (strcmp(cmd, "keep") == 0) {
        // The position of the name is the value stored: "both" is at 3, the volume and mute bits
        // together.
        for (DWORD keep = 0; keep < 4; ++keep) {
            if (strcmp(args[1], kKeepNames[keep]) == 0) {
                SimSetKeep(index, keep);
                return kOk;
            }
        }
        return usage("keep takes none, volume, mute or both");
    }

    // notify
    if (strcmp(args[1], "on") != 0 && strcmp(args[1], "off") != 0)
        return usage("notify takes on or off");
    SimSetNotify(index, strcmp(args[1], "on") == 0);
    return kOk;
}

} // namespace

int main(int argc, char** argv) {
    int status = run(argc, argv);
    fflush(stdout);
    return status;
}

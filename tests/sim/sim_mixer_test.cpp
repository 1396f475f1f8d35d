// The simulated system mixer, through the winmm calls the program makes and
// through mixsim.exe acting as another program.
#include <gtest/gtest.h>

#include <set>
#include <string.h>
#include <string>
#include <vector>

#include "sim/sim_mixer.h"
#include "tests/support/mixer_tool.h"
#include "tests/support/sim_log.h"

namespace {

// Checks the simulated mixer from both sides: this process calls winmm functions, while
// RunMixerTool runs mixsim.exe as a second process on the same simulated state. A test first lays
// out devices with the Sim* functions, which act directly on the simulation, then goes through the
// winmm helpers or the tool, and compares results, stored levels, posted messages and logged
// events. NotifyWindow gathers the change messages and runStep performs the one call that a given
// fault should break. Device indexes start at 0, and the control IDs are 0 for volume and 1 for
// mute unless SimSetControlIds changes them.
const DWORD kMessageTimeoutMs = 5000;
// How long to go on listening once what was expected has arrived, so that
// stray extra messages are seen.
const DWORD kQuietMs = 300;

// Base of every suite here. The simulated state is shared with other processes and outlasts a
// single test, so each test has to begin from a reset one for its device indexes, levels and event
// counts to hold.
class SimFixture : public ::testing::Test {
  protected:
    void SetUp() override { SimReset(); }
};
// Suite names start with "sim" so that `ctest -R sim` selects them.
using sim_mixer = SimFixture;
using sim_notify = SimFixture;
using sim_log = SimFixture;
using sim_tool = SimFixture;

// Wraps an open handle for the calls that take a mixer object. Pass MIXER_OBJECTF_HMIXER with it,
// unless the test is about how other flags resolve.
HMIXEROBJ obj(HMIXER h) {
    return (HMIXEROBJ)h;
}
// Passes a device index where a mixer object is expected. Index 0 becomes NULL, which the mixer
// calls take as device 0 under MIXER_OBJECTF_MIXER and MIXER_OBJECTF_WAVEIN.
HMIXEROBJ indexObj(UINT index) {
    return (HMIXEROBJ)(UINT_PTR)index;
}

// Looks the line up by component type, so cbStruct and dwComponentType are inputs and must be set
// before the call. Both are set again each time, which lets a caller reuse a record that an
// earlier query filled or altered.
MMRESULT lineInfo(UINT waveIn, MIXERLINEA* line) {
    line->cbStruct = sizeof(*line);
    line->dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    return mixerGetLineInfoA(indexObj(waveIn), line,
                             MIXER_OBJECTF_WAVEIN | MIXER_GETLINEINFOF_COMPONENTTYPE);
}

// Asks for the single control of the given type on the line SIM_LINE_ID; the mixer writes it
// straight into the caller's record. Flags of 0 mean MIXER_OBJECTF_MIXER, so then the object is a
// device index. It makes exactly one mixer call, which the log test counts on.
MMRESULT findControl(HMIXEROBJ o, DWORD flags, DWORD type, MIXERCONTROLA* control) {
    MIXERLINECONTROLSA controls = {};
    controls.cbStruct = sizeof(controls);
    controls.dwLineID = SIM_LINE_ID;
    controls.dwControlType = type;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof(*control);
    controls.pamxctrl = control;
    return mixerGetLineControlsA(o, &controls, flags | MIXER_GETLINECONTROLSF_ONEBYTYPE);
}

// The result keeps the pointer to value rather than a copy, so value must stay alive until the
// mixer call has been made. One channel is described, matching the one channel of the simulated
// line.
MIXERCONTROLDETAILS details(DWORD id, MIXERCONTROLDETAILS_UNSIGNED* value) {
    MIXERCONTROLDETAILS d = {};
    d.cbStruct = sizeof(d);
    d.dwControlID = id;
    d.cChannels = 1;
    d.cbDetails = sizeof(*value);
    d.paDetails = value;
    return d;
}

// Writes through the logged, notifying mixer call, unlike SimSetVolume and SimSetMute, which
// change the stored value directly. The value goes out unchecked so that tests can send levels
// beyond 65535 and see them refused.
MMRESULT setValue(HMIXEROBJ o, DWORD flags, DWORD id, DWORD value) {
    MIXERCONTROLDETAILS_UNSIGNED v = {value};
    MIXERCONTROLDETAILS d = details(id, &v);
    return mixerSetControlDetails(o, &d, flags | MIXER_SETCONTROLDETAILSF_VALUE);
}

// The buffer starts with the caller's own value and is copied back whatever the result. A failed
// read that writes nothing therefore leaves *value as it was, which runStep uses to detect a stray
// write.
MMRESULT getValue(HMIXEROBJ o, DWORD flags, DWORD id, DWORD* value) {
    MIXERCONTROLDETAILS_UNSIGNED v = {*value};
    MIXERCONTROLDETAILS d = details(id, &v);
    MMRESULT r = mixerGetControlDetailsA(o, &d, flags | MIXER_GETCONTROLDETAILSF_VALUE);
    *value = v.dwValue;
    return r;
}

// A message-only window that collects what the mixer posts to it.
class NotifyWindow {
  public:
    // Registering the class again for a second window in the same process fails harmlessly,
    // because the class from the first one is still there and CreateWindowA finds it by name.
    // Tests assert on Handle() where a missing window would mislead them.
    NotifyWindow() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.lpszClassName = "SimMixerTestNotify";
        RegisterClassA(&wc);
        window_ = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                                wc.hInstance, NULL);
    }
    ~NotifyWindow() { DestroyWindow(window_); }
    HWND Handle() const { return window_; }

    // Pumps until `want` MM_MIXM_CONTROL_CHANGE messages have come, then for
    // kQuietMs more; gives up after timeoutMs.
    std::vector<MSG> Collect(size_t want, DWORD timeoutMs) {
        // Collect has two phases sharing one clock: waiting for the expected count under
        // timeoutMs, then listening under kQuietMs. If the count is never reached it returns the
        // messages it has, so callers must check the size.
        std::vector<MSG> got;
        DWORD start = GetTickCount();
        DWORD limit = timeoutMs;
        bool quiet = false;
        for (;;) {
            MSG msg;
            // Empties the window's queue before the clock is looked at, so messages already
            // waiting are counted even when the time is up. Messages of other kinds are removed
            // and dropped without being dispatched.
            while (PeekMessageA(&msg, window_, 0, 0, PM_REMOVE)) {
                if (msg.message == MM_MIXM_CONTROL_CHANGE)
                    got.push_back(msg);
            }
            // Restarts the clock only once, when the count is first reached. Without the quiet
            // flag each pass would restart it and the loop would never end. With want 2, a third
            // message arriving 100 ms later is still collected and makes the caller's size check
            // fail.
            if (!quiet && got.size() >= want) {
                quiet = true;
                start = GetTickCount();
                limit = kQuietMs;
            }
            // The unsigned subtraction stays right when GetTickCount wraps around to 0. The return
            // just below keeps elapsed under limit, so the wait time passed on cannot underflow
            // into a huge one.
            DWORD elapsed = GetTickCount() - start;
            if (elapsed >= limit)
                return got;
            MsgWaitForMultipleObjects(0, NULL, FALSE, limit - elapsed, QS_ALLINPUT);
        }
    }

  private:
    HWND window_;
};

// Strips the line end that the tool prints, so that its output can be compared with a bare number;
// leading blanks and inner line ends stay.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

} // namespace

// Opens one handle on device 0 and two on device 1, all posting to the same window. A set on
// device 1 must give two messages, one for each of its handles; a message for the device 0 handle
// would show as a third.
TEST_F(sim_notify, SetByAnotherProcessReachesEveryHandleOnThatDevice) {
    SimAddDevice("Desk Microphone");
    SimAddDevice("Headset Mic");
    // IDs other than the defaults prove that the message carries the control's ID: lParam must be
    // 7 here, where a default volume ID would give 0.
    SimSetControlIds(1, 7, 8);
    NotifyWindow window;
    ASSERT_TRUE(window.Handle());
    HMIXER other, first, second;
    ASSERT_EQ(
        mixerOpen(&other, 0, (DWORD_PTR)window.Handle(), 0, CALLBACK_WINDOW | MIXER_OBJECTF_WAVEIN),
        MMSYSERR_NOERROR);
    ASSERT_EQ(
        mixerOpen(&first, 1, (DWORD_PTR)window.Handle(), 0, CALLBACK_WINDOW | MIXER_OBJECTF_WAVEIN),
        MMSYSERR_NOERROR);
    ASSERT_EQ(mixerOpen(&second, 1, (DWORD_PTR)window.Handle(), 0,
                        CALLBACK_WINDOW | MIXER_OBJECTF_WAVEIN),
              MMSYSERR_NOERROR);
    EXPECT_NE(first, second);
    // Taken after the opens and before the tool runs, so that the search below sees only events
    // from the set onwards.
    unsigned long long logStart = SimLogEnd();

    MixerToolRun child = RunMixerTool("set 1 volume 30000");
    ASSERT_EQ(child.status, 0u) << child.err;
    std::vector<MSG> got = window.Collect(2, kMessageTimeoutMs);

    std::set<WPARAM> handles;
    for (const MSG& m : got) {
        handles.insert(m.wParam);
        EXPECT_EQ(m.lParam, 7);
    }
    EXPECT_EQ(got.size(), 2u);
    // The count and the set are both needed: two messages for the same handle would pass the count
    // alone, and a repeated message would pass the set alone.
    EXPECT_EQ(handles, (std::set<WPARAM>{(WPARAM)first, (WPARAM)second}));
    DWORD level = 0;
    EXPECT_EQ(getValue(obj(first), MIXER_OBJECTF_HMIXER, 7, &level), MMSYSERR_NOERROR);
    EXPECT_EQ(level, 30000u);
    EXPECT_EQ(SimGetVolume(0), 0u);

    // The log says who wrote it.
    bool seen = false;
    for (const SimEvent& e : SimEventsSince(logStart)) {
        if (e.call == SIM_CALL_SET_CONTROL_DETAILS) {
            seen = true;
            EXPECT_EQ(e.processId, child.processId);
            EXPECT_EQ(e.device, 1);
            EXPECT_EQ(e.control, 7u);
            EXPECT_EQ(e.value, 30000u);
            EXPECT_EQ(e.result, MMSYSERR_NOERROR);
        }
    }
    EXPECT_TRUE(seen);
    mixerClose(other);
    mixerClose(first);
    mixerClose(second);
}

// Covers two different silences: a set that succeeds while notices are switched off, and sets that
// fail while they are on. The successful set at the end shows that the window was able to hear all
// along, so the empty collections mean something.
TEST_F(sim_notify, NothingArrivesWhenSwitchedOffOrWhenTheSetFails) {
    SimAddDevice("Desk Microphone");
    NotifyWindow window;
    HMIXER h;
    ASSERT_EQ(mixerOpen(&h, 0, (DWORD_PTR)window.Handle(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);

    SimSetNotify(0, FALSE);
    MixerToolRun child = RunMixerTool("set 0 mute 1");
    EXPECT_EQ(child.status, 0u) << child.err;
    // The value is stored even though nobody is told, which separates switched-off notices from a
    // refused write.
    EXPECT_EQ(SimGetMute(0), 1u);
    EXPECT_EQ(window.Collect(1, kQuietMs).size(), 0u) << "notifications are off";

    SimSetNotify(0, TRUE);
    // One above the highest level, 65535, so the mixer refuses it without any fault being set; the
    // next set is in range and fails only because of the fault.
    child = RunMixerTool("set 0 volume 65536");
    EXPECT_EQ(child.status, 1u);
    SimSetFault(0, SIM_FAULT_WRITE, MMSYSERR_NOTENABLED);
    child = RunMixerTool("set 0 volume 100");
    EXPECT_EQ(child.status, 1u);
    EXPECT_EQ(window.Collect(1, kQuietMs).size(), 0u) << "failed sets changed nothing";

    // The window does hear a set that succeeds.
    SimSetFault(0, SIM_FAULT_WRITE, 0);
    child = RunMixerTool("set 0 volume 100");
    EXPECT_EQ(child.status, 0u) << child.err;
    std::vector<MSG> got = window.Collect(1, kMessageTimeoutMs);
    // Exactly one also shows that none of the earlier, silent sets was merely late in arriving.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, (WPARAM)h);
    EXPECT_EQ(got[0].lParam, 0);
    mixerClose(h);
}

namespace {

// Runs the step a fault breaks, on a device addressed by index, and says
// whether the caller's record (or, for a write, the stored level) changed.
struct StepOutcome {
    MMRESULT result;
    bool touched;
};

// Each case fills the output with a known pattern, or stores a known level, makes the one call and
// compares. On success touched must be true and on an injected failure false. A fault number
// without a case returns success with touched false, which the fault test reports as a failure.
StepOutcome runStep(int fault, UINT device) {
    const unsigned char fill = 0xA5;
    StepOutcome o = {};
    switch (fault) {
    case SIM_FAULT_LINE: {
        MIXERLINEA line;
        memset(&line, fill, sizeof(line));
        line.cbStruct = sizeof(line);
        line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
        // The copy is taken after the input fields are set, so only what the mixer itself writes
        // counts as a change.
        MIXERLINEA before = line;
        o.result = mixerGetLineInfoA(indexObj(device), &line,
                                     MIXER_OBJECTF_WAVEIN | MIXER_GETLINEINFOF_COMPONENTTYPE);
        o.touched = memcmp(&line, &before, sizeof(line)) != 0;
        break;
    }
    case SIM_FAULT_OPEN: {
        HMIXER sentinel = (HMIXER)(UINT_PTR)0x5A5A5A5A;
        HMIXER h = sentinel;
        o.result = mixerOpen(&h, device, 0, 0, MIXER_OBJECTF_WAVEIN);
        o.touched = h != sentinel;
        // A successful open has to be closed again, since the step is run several times on a
        // device and would otherwise leave handles behind.
        if (o.result == MMSYSERR_NOERROR)
            mixerClose(h);
        break;
    }
    case SIM_FAULT_VOLUME_LOOKUP:
    case SIM_FAULT_MUTE_LOOKUP: {
        MIXERCONTROLA control, before;
        memset(&control, fill, sizeof(control));
        before = control;
        DWORD type = fault == SIM_FAULT_VOLUME_LOOKUP ? MIXERCONTROL_CONTROLTYPE_VOLUME
                                                      : MIXERCONTROL_CONTROLTYPE_MUTE;
        o.result = findControl(indexObj(device), MIXER_OBJECTF_MIXER, type, &control);
        o.touched = memcmp(&control, &before, sizeof(control)) != 0;
        break;
    }
    case SIM_FAULT_READ: {
        // The pattern lies far above 65535, so no volume level that the device can hold is
        // mistaken for an untouched buffer.
        DWORD value = 0xA5A5A5A5;
        o.result = getValue(indexObj(device), MIXER_OBJECTF_MIXER, 0, &value);
        o.touched = value != 0xA5A5A5A5;
        break;
    }
    case SIM_FAULT_WRITE:
        // Sets a known level directly, so it works even while write faults are on. 500 differs
        // from the 1234 written next, so a write that takes effect always shows as a change.
        SimSetVolume(device, 500);
        o.result = setValue(indexObj(device), MIXER_OBJECTF_MIXER, 0, 1234);
        o.touched = SimGetVolume(device) != 500;
        break;
    }
    return o;
}

} // namespace

TEST_F(sim_mixer, EachFaultFailsOnlyItsOwnStepWithItsOwnCode) {
    // The codes all differ, so a fault that reports another fault's code, or a fixed one, fails
    // the comparison.
    const struct {
        int fault;
        MMRESULT code;
    } cases[] = {
        {SIM_FAULT_LINE, MIXERR_INVALLINE},        {SIM_FAULT_OPEN, MMSYSERR_ALLOCATED},
        {SIM_FAULT_VOLUME_LOOKUP, MMSYSERR_NOMEM}, {SIM_FAULT_MUTE_LOOKUP, MMSYSERR_NODRIVER},
        {SIM_FAULT_READ, MMSYSERR_ERROR},          {SIM_FAULT_WRITE, MMSYSERR_NOTENABLED},
    };
    // For each fault three things are checked: the broken step on device 1 fails and leaves its
    // output alone, the other steps on device 1 still work, and the same step works on device 0.
    // Code 0 then clears the fault.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fault " << c.fault);
        SimReset();
        SimAddDevice("Healthy");
        SimAddDevice("Faulty");
        SimSetFault(1, c.fault, c.code);

        StepOutcome broken = runStep(c.fault, 1);
        EXPECT_EQ(broken.result, c.code);
        EXPECT_FALSE(broken.touched);
        for (int step = 0; step < SIM_FAULT_COUNT; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            if (step != c.fault) {
                StepOutcome other = runStep(step, 1);
                EXPECT_EQ(other.result, MMSYSERR_NOERROR);
                EXPECT_TRUE(other.touched);
            }
        }
        StepOutcome healthy = runStep(c.fault, 0);
        EXPECT_EQ(healthy.result, MMSYSERR_NOERROR);
        EXPECT_TRUE(healthy.touched);

        SimSetFault(1, c.fault, 0);
        EXPECT_EQ(runStep(c.fault, 1).result, MMSYSERR_NOERROR);
    }
}

TEST_F(sim_mixer, LineAndControlsDescribeTheDevice) {
    SimAddDevice("Desk Microphone");
    // With its terminating zero this name takes exactly the 32 characters of szPname, so a copy
    // that cuts one character short would show.
    SimAddDevice("A 31 character microphone name.");
    SimSetControlIds(1, 40, 41);

    MIXERLINEA line = {};
    ASSERT_EQ(lineInfo(1, &line), MMSYSERR_NOERROR);
    EXPECT_STREQ(line.Target.szPname, "A 31 character microphone name.");
    EXPECT_EQ(line.Target.dwDeviceID, 1u);
    EXPECT_EQ(line.Target.dwType, (DWORD)MIXERLINE_TARGETTYPE_WAVEIN);
    EXPECT_EQ(line.dwLineID, SIM_LINE_ID);
    EXPECT_EQ(line.dwDestination, 0u);
    EXPECT_EQ(line.cControls, 2u);
    EXPECT_EQ(line.cChannels, 1u);

    MIXERCONTROLA volume, mute;
    ASSERT_EQ(findControl(indexObj(1), 0, MIXERCONTROL_CONTROLTYPE_VOLUME, &volume),
              MMSYSERR_NOERROR);
    ASSERT_EQ(findControl(indexObj(1), 0, MIXERCONTROL_CONTROLTYPE_MUTE, &mute), MMSYSERR_NOERROR);
    EXPECT_EQ(volume.dwControlID, 40u);
    EXPECT_EQ(volume.dwControlType, (DWORD)MIXERCONTROL_CONTROLTYPE_VOLUME);
    EXPECT_EQ(volume.Bounds.dwMaximum, 65535u);
    EXPECT_EQ(mute.dwControlID, 41u);
    EXPECT_EQ(mute.dwControlType, (DWORD)MIXERCONTROL_CONTROLTYPE_MUTE);
    EXPECT_EQ(mute.Bounds.dwMaximum, 1u);

    // What the device does not have.
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    EXPECT_EQ(mixerGetLineInfoA(indexObj(1), &line,
                                MIXER_OBJECTF_WAVEIN | MIXER_GETLINEINFOF_COMPONENTTYPE),
              MIXERR_INVALLINE);
    // lineInfo puts the valid component type back, so this call can fail only because of the
    // index: the devices are 0 and 1.
    EXPECT_EQ(lineInfo(2, &line), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(findControl(indexObj(1), 0, MIXERCONTROL_CONTROLTYPE_BASS, &volume),
              MIXERR_INVALCONTROL);
    // ID 0 would name the volume control by default, but SimSetControlIds replaced it with 40, so
    // the old ID must no longer be accepted.
    DWORD value = 0;
    EXPECT_EQ(getValue(indexObj(1), 0, 0, &value), MIXERR_INVALCONTROL) << "IDs are 40 and 41";
}

TEST_F(sim_mixer, WrittenValuesAreStoredAsARealDeviceStoresThem) {
    // A quantum rounds volume down to a multiple: 45943 with 2 gives 45942, and 10 with 3 gives 9;
    // 0 and 1 leave it alone. Levels above 65535 are refused before any rounding and the old 777
    // stays. Mute takes any DWORD and ignores the quantum, so 3 stays 3 with quantum 2.
    const struct {
        bool volume;
        DWORD quantum;
        DWORD written;
        MMRESULT result;
        DWORD stored;
    } cases[] = {
        {true, 2, 45943, MMSYSERR_NOERROR, 45942},
        {true, 3, 10, MMSYSERR_NOERROR, 9},
        {true, 0, 45943, MMSYSERR_NOERROR, 45943},
        {true, 1, 45943, MMSYSERR_NOERROR, 45943},
        {true, 0, 65535, MMSYSERR_NOERROR, 65535},
        {true, 0, 65536, MMSYSERR_INVALPARAM, 777},
        {true, 2, 0xFFFFFFFF, MMSYSERR_INVALPARAM, 777},
        {false, 0, 0xFFFFFFFF, MMSYSERR_NOERROR, 0xFFFFFFFF},
        {false, 2, 3, MMSYSERR_NOERROR, 3},
    };
    SimAddDevice("Desk Microphone");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.volume ? "volume " : "mute ") << c.written << " quantum " << c.quantum);
        SimSetQuantum(0, c.quantum);
        // The direct setters skip the quantum: the odd 777 is stored whole even with a quantum of
        // 2, and so can serve as the mark of a refused write.
        SimSetVolume(0, 777);
        SimSetMute(0, 777);
        DWORD id = c.volume ? 0 : 1;
        EXPECT_EQ(setValue(indexObj(0), 0, id, c.written), c.result);
        DWORD read = 0;
        EXPECT_EQ(getValue(indexObj(0), 0, id, &read), MMSYSERR_NOERROR);
        EXPECT_EQ(read, c.stored);
        EXPECT_EQ(c.volume ? SimGetVolume(0) : SimGetMute(0), c.stored);
    }
}

// A volume that moves in steps stores the nearest step: ten steps are 0,
// 7281, ... 65535, so 60 % (39380) reads as 56 % (36408), and a step read
// back and written again stays where it is.
TEST_F(sim_mixer, AVolumeInStepsStoresTheNearestStep) {
    // With n steps the spacing is 65535 / (n - 1). For 10 that is 7281.67: 39380 lies at 5.41
    // steps, goes to step 5 and is stored as 36408, the fraction dropped. Writing 36408 lies just
    // under step 5, so rounding down instead of to the nearest would slip to step 4. Two steps
    // leave only 0 and 65535; 1 and 0 switch stepping off.
    const struct {
        DWORD steps;
        DWORD written;
        DWORD stored;
    } cases[] = {
        {10, 39380, 36408}, {10, 36408, 36408}, {10, 32000, 29126}, {10, 65535, 65535},
        {10, 62000, 65535}, {10, 0, 0},         {16, 39380, 39321}, {2, 30000, 0},
        {1, 39380, 39380},  {0, 12345, 12345},
    };
    SimAddDevice("Desk Microphone");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.written << " in " << c.steps << " steps");
        SimSetSteps(0, c.steps);
        EXPECT_EQ(setValue(indexObj(0), 0, 0, c.written), MMSYSERR_NOERROR);
        EXPECT_EQ(SimGetVolume(0), c.stored);
    }
    SimDeviceInfo info;
    ASSERT_EQ(SimGetDevice(0, &info), 0);
    // The last row set 0 steps, and the device record must report it; a new row added at the end
    // changes what this expects.
    EXPECT_EQ(info.steps, 0u);
}

// A control whose own state wins (a hardware mute button) takes a write as
// done and notifies as any set does, but keeps its value; the hardware still
// changes it.
TEST_F(sim_notify, AKeptControlReportsSuccessNotifiesAndKeepsItsValue) {
    SimAddDevice("Desk Microphone");
    NotifyWindow window;
    HMIXER h;
    ASSERT_EQ(mixerOpen(&h, 0, (DWORD_PTR)window.Handle(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    SimSetMute(0, 1);
    SimSetVolume(0, 500);
    // The rows cover each combination of the two keep bits, ending with none, where both writes
    // must take effect again.
    const struct {
        DWORD keep;
        bool volumeKept, muteKept;
    } cases[] = {{SIM_KEEP_MUTE, false, true},
                 {SIM_KEEP_VOLUME, true, false},
                 {SIM_KEEP_VOLUME | SIM_KEEP_MUTE, true, true},
                 {0, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        SimSetKeep(0, c.keep);
        SimDeviceInfo info;
        ASSERT_EQ(SimGetDevice(0, &info), 0);
        EXPECT_EQ(info.keep, c.keep);
        EXPECT_EQ(setValue(obj(h), MIXER_OBJECTF_HMIXER, 0, 1000), MMSYSERR_NOERROR);
        EXPECT_EQ(setValue(obj(h), MIXER_OBJECTF_HMIXER, 1, 0), MMSYSERR_NOERROR);
        // Both writes notify, kept or not. Exactly two messages per round also shows that the
        // direct resets at the end of the previous round posted nothing.
        EXPECT_EQ(window.Collect(2, kMessageTimeoutMs).size(), 2u);
        EXPECT_EQ(SimGetVolume(0), c.volumeKept ? 500u : 1000u);
        EXPECT_EQ(SimGetMute(0), c.muteKept ? 1u : 0u);
        // Restores the starting values for the next row, because a control that was not kept has
        // changed. The direct setters work despite the keep bits.
        SimSetMute(0, 1);
        SimSetVolume(0, 500);
    }
    SimSetKeep(0, SIM_KEEP_MUTE);
    SimSetMute(0, 0);
    EXPECT_EQ(SimGetMute(0), 0u) << "the button itself changes it";
    mixerClose(h);
}

TEST_F(sim_mixer, ObjectsResolveToDevicesAsWinmmResolvesThem) {
    SimAddDevice("Desk Microphone");
    SimAddDevice("Headset Mic");
    HMIXER open, closed;
    // Opened on device 1 so that a handle wrongly taken for device 0 changes the wrong level and
    // is noticed.
    ASSERT_EQ(mixerOpen(&open, 1, 0, 0, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
    ASSERT_EQ(mixerOpen(&closed, 1, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
    ASSERT_EQ(mixerClose(closed), MMSYSERR_NOERROR);
    EXPECT_EQ(mixerClose(closed), MMSYSERR_INVALHANDLE);

    // An object is first of all judged by its value: an open handle works under the mixer flag
    // too, and a small number works as an index. NULL means device 0 under the mixer flag but is
    // no handle under MIXER_OBJECTF_HMIXER. An index past the end gives MMSYSERR_INVALHANDLE here,
    // while opening that same index below gives MMSYSERR_BADDEVICEID.
    const struct {
        const char* what;
        HMIXEROBJ object;
        DWORD flags;
        MMRESULT result;
        int device; // the one whose level changes, -1 for none
    } cases[] = {
        {"NULL as mixer 0", NULL, MIXER_OBJECTF_MIXER, MMSYSERR_NOERROR, 0},
        {"index 1 as mixer 1", indexObj(1), MIXER_OBJECTF_MIXER, MMSYSERR_NOERROR, 1},
        {"open handle", obj(open), MIXER_OBJECTF_HMIXER, MMSYSERR_NOERROR, 1},
        {"open handle, mixer flag", obj(open), MIXER_OBJECTF_MIXER, MMSYSERR_NOERROR, 1},
        {"index past the end", indexObj(2), MIXER_OBJECTF_MIXER, MMSYSERR_INVALHANDLE, -1},
        {"NULL as handle", NULL, MIXER_OBJECTF_HMIXER, MMSYSERR_INVALHANDLE, -1},
        {"closed handle", obj(closed), MIXER_OBJECTF_HMIXER, MMSYSERR_INVALHANDLE, -1},
        {"made-up handle", (HMIXEROBJ)(UINT_PTR)0xDEAD0000, 0, MMSYSERR_INVALHANDLE, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both levels are cleared for every row, so that a write reaching the wrong device, or a
        // refused one that still stored something, is seen.
        SimSetVolume(0, 0);
        SimSetVolume(1, 0);
        EXPECT_EQ(setValue(c.object, c.flags, 0, 4321), c.result);
        EXPECT_EQ(SimGetVolume(0), c.device == 0 ? 4321u : 0u);
        EXPECT_EQ(SimGetVolume(1), c.device == 1 ? 4321u : 0u);
    }

    // A failed open must leave the caller's handle variable alone, so it starts with a
    // recognisable value.
    HMIXER untouched = (HMIXER)(UINT_PTR)0x5A5A5A5A;
    EXPECT_EQ(mixerOpen(&untouched, 2, 0, 0, MIXER_OBJECTF_WAVEIN), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(untouched, (HMIXER)(UINT_PTR)0x5A5A5A5A);
    mixerClose(open);
}

TEST_F(sim_mixer, HandleFollowsItsDeviceWhenTheSetChanges) {
    SimAddDevice("Unplugged");
    SimAddDevice("Stays");
    HMIXER gone, stays;
    ASSERT_EQ(mixerOpen(&gone, 0, 0, 0, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
    ASSERT_EQ(mixerOpen(&stays, 1, 0, 0, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
    ASSERT_EQ(SimRemoveDevice(0), 0);
    // Removing device 0 moved the other one down to index 0, so index 1 is now past the end and
    // the call reports -1.
    EXPECT_EQ(SimRemoveDevice(1), -1);
    ASSERT_EQ(SimDeviceCount(), 1);

    EXPECT_EQ(setValue(obj(stays), MIXER_OBJECTF_HMIXER, 0, 99), MMSYSERR_NOERROR);
    EXPECT_EQ(SimGetVolume(0), 99u);
    // The orphaned handle was opened on index 0, which now belongs to the other device. The write
    // must fail rather than land there, so the level is checked to be still 99. Closing such a
    // handle still succeeds.
    EXPECT_EQ(setValue(obj(gone), MIXER_OBJECTF_HMIXER, 0, 11), MMSYSERR_NODRIVER);
    EXPECT_EQ(SimGetVolume(0), 99u);
    EXPECT_EQ(mixerClose(gone), MMSYSERR_NOERROR);
    EXPECT_EQ(mixerClose(stays), MMSYSERR_NOERROR);
}

// mixerGetID names a handle's device as it names a wave-in id's, so that a
// program can tie its handles to devices; a handle on a removed device stays
// counted as an orphan until it is closed.
TEST_F(sim_mixer, HandlesAreTiedToDevicesAndOrphansAreCounted) {
    SimAddDevice("First");
    SimAddDevice("Second");
    HMIXER first, second;
    ASSERT_EQ(mixerOpen(&first, 0, 0, 0, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
    ASSERT_EQ(mixerOpen(&second, 1, 0, 0, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
    UINT id = 99;
    EXPECT_EQ(mixerGetID(indexObj(1), &id, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(mixerGetID(indexObj(2), &id, MIXER_OBJECTF_WAVEIN), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(SimOrphanHandles(), 0);

    ASSERT_EQ(SimRemoveDevice(0), 0);
    EXPECT_EQ(mixerGetID(obj(second), &id, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    EXPECT_EQ(id, 0u) << "the handle follows its device";
    EXPECT_EQ(mixerGetID(obj(first), &id, MIXER_OBJECTF_HMIXER), MMSYSERR_NODRIVER);
    EXPECT_EQ(SimOrphanHandles(), 1);
    EXPECT_EQ(mixerClose(first), MMSYSERR_NOERROR);
    EXPECT_EQ(SimOrphanHandles(), 0);

    // Inserted with its level in one step.
    ASSERT_EQ(SimInsertDeviceWithVolume(0, "First", 1234), 0);
    EXPECT_EQ(SimGetVolume(0), 1234u);
    EXPECT_EQ(mixerGetID(obj(second), &id, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(mixerClose(second), MMSYSERR_NOERROR);
}

// A wake from sleep: every level reset and every mute cleared without a
// notice, the handles killed when asked, and every top-level window told.
TEST_F(sim_mixer, ResumeResetsLevelsKillsHandlesAndTellsEveryWindow) {
    SimAddDevice("Desk");
    SimAddDevice("Headset");
    SimSetVolume(0, 100);
    SimSetMute(1, 1);
    // Has to be an ordinary top-level window: the message-only NotifyWindow does not receive
    // broadcasts.
    HWND window = CreateWindowExA(0, "Static", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    HMIXER kept;
    ASSERT_EQ(mixerOpen(&kept, 1, (DWORD_PTR)window, 0, MIXER_OBJECTF_WAVEIN | CALLBACK_WINDOW),
              MMSYSERR_NOERROR);

    // FALSE keeps the handles alive, hence no orphans afterwards; the tool's drop further down is
    // the opposite case.
    SimResume(65535, FALSE);
    EXPECT_EQ(SimGetVolume(0), 65535u);
    EXPECT_EQ(SimGetMute(1), 0u);
    EXPECT_EQ(SimOrphanHandles(), 0);
    MSG message;
    int broadcasts = 0, changes = 0;
    // Counts both kinds in one pass over the queue. The handle is open with this window as its
    // callback, so a reset that was announced as a change would be counted here.
    while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) {
        broadcasts +=
            message.message == WM_POWERBROADCAST && message.wParam == PBT_APMRESUMEAUTOMATIC;
        changes += message.message == MM_MIXM_CONTROL_CHANGE;
    }
    EXPECT_EQ(broadcasts, 1);
    EXPECT_EQ(changes, 0) << "a reset told as a change";

    EXPECT_EQ(RunMixerTool("resume 300 drop").status, 0u);
    EXPECT_EQ(SimGetVolume(1), 300u);
    EXPECT_EQ(SimOrphanHandles(), 1);
    // The device is still present, yet the handle answers as if its device were removed: a program
    // has to open it anew after such a resume. Closing the dead handle still works.
    EXPECT_EQ(setValue(obj(kept), MIXER_OBJECTF_HMIXER, 0, 5), MMSYSERR_NODRIVER);
    EXPECT_EQ(RunMixerTool("resume").status, 2u);
    EXPECT_EQ(RunMixerTool("resume 1 keep").status, 2u);
    EXPECT_EQ(mixerClose(kept), MMSYSERR_NOERROR);
    DestroyWindow(window);
}

// Each helper used here makes a single winmm call, so seven calls must give seven events. A helper
// that made an extra call would shift the table below.
TEST_F(sim_log, RecordsEveryCallInOrder) {
    SimAddDevice("Desk Microphone");
    SimAddDevice("Headset Mic");
    SimSetControlIds(1, 5, 6);
    SimSetQuantum(1, 2);
    SimSetVolume(1, 1000); // direct changes are not logged
    const DWORD me = GetCurrentProcessId();

    UINT count = waveInGetNumDevs();
    HMIXER h;
    ASSERT_EQ(mixerOpen(&h, 1, 0, 0, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
    MIXERCONTROLA control;
    ASSERT_EQ(findControl(obj(h), MIXER_OBJECTF_HMIXER, MIXERCONTROL_CONTROLTYPE_VOLUME, &control),
              MMSYSERR_NOERROR);
    EXPECT_EQ(setValue(obj(h), MIXER_OBJECTF_HMIXER, 5, 45943), MMSYSERR_NOERROR);
    EXPECT_EQ(setValue(obj(h), MIXER_OBJECTF_HMIXER, 5, 70000), MMSYSERR_INVALPARAM);
    DWORD read = 0;
    EXPECT_EQ(getValue(obj(h), MIXER_OBJECTF_HMIXER, 6, &read), MMSYSERR_NOERROR);
    EXPECT_EQ(mixerClose(h), MMSYSERR_NOERROR);

    const DWORD handle = (DWORD)(UINT_PTR)h;
    // Fields that a call has no use for hold -1, 0 or SIM_NONE. The meaning of value depends on
    // the call: the device count, the open flags, the control type asked for, or the level. A set
    // logs what was asked, so 45943 appears although quantum 2 stores 45942, and the refused 70000
    // is logged as well.
    const struct {
        int call;
        int device;
        DWORD handle;
        DWORD control;
        DWORD value;
        MMRESULT result;
    } want[] = {
        {SIM_CALL_GET_NUM_DEVS, -1, 0, SIM_NONE, 2, MMSYSERR_NOERROR},
        {SIM_CALL_OPEN, 1, handle, SIM_NONE, (DWORD)MIXER_OBJECTF_WAVEIN, MMSYSERR_NOERROR},
        {SIM_CALL_GET_LINE_CONTROLS, 1, handle, 5, (DWORD)MIXERCONTROL_CONTROLTYPE_VOLUME,
         MMSYSERR_NOERROR},
        {SIM_CALL_SET_CONTROL_DETAILS, 1, handle, 5, 45943, MMSYSERR_NOERROR},
        {SIM_CALL_SET_CONTROL_DETAILS, 1, handle, 5, 70000, MMSYSERR_INVALPARAM},
        {SIM_CALL_GET_CONTROL_DETAILS, 1, handle, 6, 0, MMSYSERR_NOERROR},
        {SIM_CALL_CLOSE, 1, handle, SIM_NONE, 0, MMSYSERR_NOERROR},
    };
    EXPECT_EQ(count, 2u);
    std::vector<SimEvent> events = SimEventsSince(0);
    ASSERT_EQ(events.size(), sizeof(want) / sizeof(want[0]));
    for (size_t i = 0; i < events.size(); ++i) {
        const SimEvent& e = events[i];
        SCOPED_TRACE(testing::Message() << "event " << i << " " << SimCallName(e.call));
        EXPECT_EQ(e.call, want[i].call);
        EXPECT_EQ(e.device, want[i].device);
        EXPECT_EQ(e.handle, want[i].handle);
        EXPECT_EQ(e.control, want[i].control);
        EXPECT_EQ(e.value, want[i].value);
        EXPECT_EQ(e.result, want[i].result);
        EXPECT_EQ(e.processId, me);
        if (i > 0) {
            EXPECT_EQ(e.sequence, events[i - 1].sequence + 1);
            EXPECT_GE(e.time, events[i - 1].time);
        }
    }
    // SimLogEnd gives the number that the next event will get, one past the newest. The check
    // after clearing relies on this.
    EXPECT_EQ(SimLogEnd(), events.back().sequence + 1);
    EXPECT_STREQ(SimCallName(SIM_CALL_SET_CONTROL_DETAILS), "mixerSetControlDetails");

    // Clearing empties the log, and numbering goes on.
    unsigned long long end = SimLogEnd();
    SimClearLog();
    EXPECT_TRUE(SimEventsSince(0).empty());
    waveInGetNumDevs();
    events = SimEventsSince(0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].sequence, end);
}

TEST_F(sim_log, FullRingKeepsTheNewestAndShowsWhatWasMissed) {
    SimAddDevice("Desk Microphone");
    unsigned long long start = SimLogEnd();
    // Overfills the ring by 1000 reads, and the set that follows makes it 1001. The oldest event
    // left is therefore start + 1001, which is end - SIM_LOG_CAPACITY.
    const int calls = SIM_LOG_CAPACITY + 1000;
    for (int i = 0; i < calls; ++i) {
        DWORD value = 0;
        getValue(indexObj(0), 0, 0, &value);
    }
    DWORD level = 0;
    setValue(indexObj(0), 0, 0, 4242);
    unsigned long long end = SimLogEnd();
    ASSERT_EQ(end - start, (unsigned long long)calls + 1);

    unsigned long long cursor = start;
    SimEvent e;
    // The cursor points at an event already overwritten. Reading jumps to the oldest one kept and
    // moves the cursor just past it, so a reader learns how many it missed by comparing the
    // sequence with the cursor it held before.
    ASSERT_TRUE(SimLogNext(&cursor, &e));
    EXPECT_EQ(e.sequence, end - SIM_LOG_CAPACITY) << "the oldest one still there";
    EXPECT_EQ(cursor, e.sequence + 1);
    std::vector<SimEvent> rest = SimEventsSince(cursor);
    // One fewer than the capacity, as SimLogNext has already taken the oldest event.
    ASSERT_EQ(rest.size(), (size_t)SIM_LOG_CAPACITY - 1);
    EXPECT_EQ(rest.back().sequence, end - 1);
    EXPECT_EQ(rest.back().call, SIM_CALL_SET_CONTROL_DETAILS);
    EXPECT_EQ(rest.back().value, 4242u);
    EXPECT_EQ(getValue(indexObj(0), 0, 0, &level), MMSYSERR_NOERROR);
    EXPECT_EQ(level, 4242u);
}

TEST_F(sim_tool, CommandsAndExitStatus) {
    SimAddDevice("Desk Microphone");
    // The rows run in order on one state, each in its own process, so later rows depend on earlier
    // ones: quantum 2 is still on when 45943 is set the second time. Status 0 is success, 1 a call
    // that the mixer refused, 2 a command that could not be understood.
    const struct {
        const char* args;
        DWORD status;
        const char* out; // expected output, NULL if not checked
    } cases[] = {
        {"poke 0 volume 45943", 0, ""},
        {"get 0 volume", 0, "45943"},
        {"poke 0 mute 0xFFFFFFFF", 0, ""},
        {"get 0 mute", 0, "4294967295"},
        {"add \"Headset Mic\"", 0, "1"},
        {"quantum 1 2", 0, ""},
        {"set 1 volume 45943", 0, ""},
        {"get 1 volume", 0, "45942"},
        {"steps 1 10", 0, ""},
        {"set 1 volume 39380", 0, ""},
        {"get 1 volume", 0, "36408"},
        {"steps 1 0", 0, ""},
        {"keep 1 mute", 0, ""},
        {"set 1 mute 1", 0, ""},
        {"get 1 mute", 0, "0"},
        {"keep 1 loudly", 2, ""},
        {"keep 1 none", 0, ""},
        {"set 1 volume 45943", 0, ""},
        {"fault 1 write 6", 0, ""},
        {"set 1 volume 1", 1, ""},
        {"set 0 volume 65536", 1, ""},
        {"get 2 volume", 1, ""},
        {"get 0 loudness", 2, ""},
        {"set 0 volume", 2, ""},
        {"set 0 volume twelve", 2, ""},
        {"frobnicate", 2, ""},
        {"", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        MixerToolRun r = RunMixerTool(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(trimmed(r.out), c.out);
        // The tool must write to its error output exactly when it fails: silence on failure and
        // noise on success are both wrong.
        EXPECT_EQ(r.err.empty(), c.status == 0) << r.err;
    }
    EXPECT_EQ(SimGetVolume(1), 45942u) << "the failed set stored nothing";
    SimDeviceInfo info;
    ASSERT_EQ(SimGetDevice(1, &info), 0);
    EXPECT_STREQ(info.name, "Headset Mic");
    // The write fault set by the tool is still in force and readable from this process, code
    // included.
    EXPECT_EQ(info.faults[SIM_FAULT_WRITE], 6u);
}

TEST_F(sim_tool, StateFileNamedByTheEnvironmentStartsEmptyWhenWrongSized) {
    SimAddDevice("Default Mic");
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(sizeof(dir), dir);
    // A unique number of 0 makes this call pick an unused name and create the file, which the next
    // call then truncates and fills.
    GetTempFileNameA(dir, "sim", 0, path);
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written;
    WriteFile(f, "KESM garbage of the wrong size", 30, &written, NULL);
    CloseHandle(f);

    // The tool's processes inherit the variable and so work on this file. It has to be removed
    // again before the test ends, or the tool runs of later tests would use a different state from
    // this process.
    SetEnvironmentVariableA("KESTRUNE_SIM_STATE", path);
    MixerToolRun listed = RunMixerTool("list");
    MixerToolRun added = RunMixerTool("add Other");
    MixerToolRun relisted = RunMixerTool("list");
    SetEnvironmentVariableA("KESTRUNE_SIM_STATE", NULL);

    EXPECT_EQ(listed.status, 0u);
    EXPECT_EQ(listed.out, "");
    // Index 0 shows that the garbage counted as no devices at all, and the second list, a separate
    // process, shows that the added device was kept in the file.
    EXPECT_EQ(trimmed(added.out), "0");
    EXPECT_NE(relisted.out.find("\"Other\""), std::string::npos) << relisted.out;
    // This process's state, in the default file, is another one.
    ASSERT_EQ(SimDeviceCount(), 1);
    SimDeviceInfo info;
    ASSERT_EQ(SimGetDevice(0, &info), 0);
    EXPECT_STREQ(info.name, "Default Mic");
    DeleteFileA(path);
}

// The floor for the benchmarks: a bare window program with Kestrune's loop
// shape (drain the queue, then pause for 1 ms) and nothing else.
//
//   bench_bare.exe RESULT_FILE [mixer] [reads=N] [msgwait | idle | pace=MS]
//   bench_bare.exe exit
//
// With "mixer" it opens mixer device 0 with its window as callback and notes
// the moment each MM_MIXM_CONTROL_CHANGE is dispatched, without acting on it.
// With "reads=N" every pass also reads the mute switch of devices 0 to N-1,
// as Kestrune's poll does with N locks: the floor that includes the mixer.
// With "msgwait" the pause is Kestrune's, a wait of at most 1 ms that a
// message ends at once; without it the pause is Sleep(1), for comparison.
// With "idle" the loop only waits for messages, with no time-out: the floor
// of a program that does nothing while nothing happens.
// With "pace=MS" the reads come at most every MS ms, timed from the
// performance counter, and the wait lasts until the next ones: Kestrune's
// paced poll with nothing else, the floor of its idle cost with locks.
// With "exit" alone it ends at once, with status 0.
// When its window is closed it writes to RESULT_FILE the number of loop
// passes (with a pace, of the passes that read), the seconds they took and one "dispatch <counter>"
// line per notification (QueryPerformanceCounter values).
#include <windows.h>
#include <mmsystem.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sim/mixer_controls.h"
#include "sim/sim_mixer.h"

namespace {

const char CLASS_NAME[] = "KestruneBenchBare";
const int WIDTH = 400;
const int MAX_READS = 16;
const int HEIGHT = 265;

// Plain storage, so that the exe stays a bare window program in size too.
const int MAX_DISPATCHES = 1 << 16;
long long dispatches[MAX_DISPATCHES];
int dispatchCount = 0;

void OnControlChange() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (dispatchCount < MAX_DISPATCHES)
        dispatches[dispatchCount++] = now.QuadPart;
}

LRESULT CALLBACK BareWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MM_MIXM_CONTROL_CHANGE: OnControlChange(); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Opens device's mixer and finds its mute control; false if it cannot.
bool OpenForReads(UINT device, HMIXER* mixer, DWORD* muteId) {
    return mixerOpen(mixer, device, 0, 0, MIXER_OBJECTF_WAVEIN) == MMSYSERR_NOERROR &&
           FindLineControl(*mixer, SIM_LINE_ID, MIXERCONTROL_CONTROLTYPE_MUTE, muteId) ==
               MMSYSERR_NOERROR;
}

// The read of each pass, as Kestrune's poll makes it: kept here, so that the
// measured pass is this call and nothing else.
DWORD ReadControl(HMIXER mixer, DWORD controlId) {
    DWORD value = 0;
    MIXERCONTROLDETAILS details = {};
    details.cbStruct = sizeof details;
    details.dwControlID = controlId;
    details.cChannels = 1;
    details.cbDetails = sizeof value;
    details.paDetails = &value;
    mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(mixer), &details,
                            MIXER_GETCONTROLDETAILSF_VALUE);
    return value;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    // The floor of a process start: nothing but starting and ending.
    if (strcmp(commandLine, "exit") == 0)
        return 0;
    char resultFile[MAX_PATH] = "";
    sscanf(commandLine, " \"%259[^\"]\"", resultFile) == 1 ||
        sscanf(commandLine, "%259s", resultFile);
    bool useMixer = strstr(commandLine, " mixer") != nullptr;
    bool messageWait = strstr(commandLine, " msgwait") != nullptr;
    bool idleWait = strstr(commandLine, " idle") != nullptr;
    const char* readsOption = strstr(commandLine, " reads=");
    int reads = readsOption ? atoi(readsOption + 7) : 0;
    const char* paceOption = strstr(commandLine, " pace=");
    long long paceMs = paceOption ? atoi(paceOption + 6) : 0;
    if (reads > MAX_READS)
        reads = MAX_READS;

    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = BareWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = CLASS_NAME;
    if (!RegisterClassExA(&windowClass))
        return 1;
    HWND window =
        CreateWindowExA(0, CLASS_NAME, CLASS_NAME, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                        CW_USEDEFAULT, WIDTH, HEIGHT, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);

    HMIXER mixer = nullptr;
    if (useMixer && mixerOpen(&mixer, 0, reinterpret_cast<DWORD_PTR>(window), 0,
                              MIXER_OBJECTF_WAVEIN | CALLBACK_WINDOW) != MMSYSERR_NOERROR)
        return 1;

    HMIXER readMixers[MAX_READS] = {};
    DWORD muteIds[MAX_READS] = {};
    for (int i = 0; i < reads; ++i)
        if (!OpenForReads(i, &readMixers[i], &muteIds[i]))
            return 1;

    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    long long passes = 0;
    long long paceTicks = frequency.QuadPart * paceMs / 1000;
    long long nextRead = start.QuadPart;
    MSG message = {};
    bool quit = false;
    while (!quit) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                quit = true;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        bool due = paceTicks == 0 || now.QuadPart >= nextRead;
        if (due) {
            for (int i = 0; i < reads; ++i)
                ReadControl(readMixers[i], muteIds[i]);
            nextRead = now.QuadPart + paceTicks;
            ++passes;
        }
        // Without a time-out, a wait after WM_QUIT would never end.
        if (quit)
            break;
        if (paceTicks > 0) {
            QueryPerformanceCounter(&now);
            long long left = nextRead > now.QuadPart ? nextRead - now.QuadPart : 0;
            DWORD waitMs =
                static_cast<DWORD>((left * 1000 + frequency.QuadPart - 1) / frequency.QuadPart);
            MsgWaitForMultipleObjectsEx(0, nullptr, waitMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        } else if (idleWait)
            MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        else if (messageWait)
            MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        else
            Sleep(1);
    }
    QueryPerformanceCounter(&end);

    FILE* out = fopen(resultFile, "w");
    if (out) {
        fprintf(out, "passes %lld\nseconds %.6f\n", passes,
                static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart);
        for (int i = 0; i < dispatchCount; ++i)
            fprintf(out, "dispatch %lld\n", dispatches[i]);
        fclose(out);
    }
    return 0;
}

/*
 * Launches mixsim.exe from the test program's folder, either waited for with its output captured
 * or left running for the caller. RunMixerTool creates two temporary files, hands them to the
 * child as its standard output and error, and reads them back after the wait. Failures of the run
 * itself come back in the same result as the tool's own output.
 */
#include "tests/support/mixer_tool.h"

#include "tests/support/file_bytes.h"

namespace {

// Far longer than the tool takes, even on a loaded machine.
const DWORD TOOL_TIMEOUT_MS = 30000;

std::string CommandLine(const std::string& arguments) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string directory = path;
    directory.erase(directory.rfind('\\') + 1);
    return "\"" + directory + "mixsim.exe\" " + arguments;
}

bool Launch(const std::string& arguments, STARTUPINFOA* startup, PROCESS_INFORMATION* process) {
    std::string command = CommandLine(arguments);
    // Handles are passed on only when the caller filled in the standard ones, so StartMixerTool's
    // child inherits none.
    BOOL inherit = (startup->dwFlags & STARTF_USESTDHANDLES) != 0;
    return CreateProcessA(nullptr, &command[0], nullptr, nullptr, inherit, 0, nullptr, nullptr,
                          startup, process) != FALSE;
}

// A temporary file that the tool inherits as its output; files rather than
// pipes, so that nothing it writes can block it while it is waited for.
HANDLE CaptureFile() {
    char directory[MAX_PATH] = "";
    char path[MAX_PATH] = "";
    GetTempPathA(sizeof directory, directory);
    // With 0 as its number the call picks a free name and creates the file, which CREATE_ALWAYS
    // below then opens anew.
    GetTempFileNameA(directory, "mix", 0, path);
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inheritable, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

std::string ReadBackAndClose(HANDLE file) {
    // The child wrote through an inherited copy of this handle, which shares its file position, so
    // that now stands behind the last byte written.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    std::string text = ReadToEnd(file);
    CloseHandle(file);
    return text;
}

} // namespace

MixerToolRun RunMixerTool(const std::string& arguments) {
    MixerToolRun run = {FAILED_RUN, 0, "", ""};
    HANDLE out = CaptureFile();
    HANDLE err = CaptureFile();
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    std::string problem;
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        problem = "mixsim.exe: no file for its output";
    } else if (!Launch(arguments, &startup, &process)) {
        problem = "mixsim.exe did not start: error " + std::to_string(GetLastError());
    } else {
        run.processId = process.dwProcessId;
        if (WaitForSingleObject(process.hProcess, TOOL_TIMEOUT_MS) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process.hProcess, &run.status);
        } else {
            TerminateProcess(process.hProcess, FAILED_RUN);
            // TerminateProcess only starts the end of the process; this waits for it before the
            // output is read.
            WaitForSingleObject(process.hProcess, TOOL_TIMEOUT_MS);
            problem = "mixsim.exe " + arguments + " did not end in time";
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (out != INVALID_HANDLE_VALUE)
        run.out = ReadBackAndClose(out);
    if (err != INVALID_HANDLE_VALUE)
        run.err = ReadBackAndClose(err);
    run.err += problem;
    return run;
}

HANDLE StartMixerTool(const std::string& arguments, DWORD* processId) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!Launch(arguments, &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    *processId = process.dwProcessId;
    return process.hProcess;
}

// A call with 1, volume and 300 runs the tool as "set 1 volume 300"; a run that does not start or
// times out gives false too, its status being FAILED_RUN.
bool SetFromOutside(int device, const char* control, int value) {
    return RunMixerTool("set " + std::to_string(device) + " " + control + " " +
                        std::to_string(value))
               .status == 0;
}

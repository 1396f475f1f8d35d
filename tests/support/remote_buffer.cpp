/*
 * Finds the process behind a window, allocates the block there and copies to and from it by
 * offset; when either step of the set-up fails, address_ stays null and each copy returns false.
 */
#include "tests/support/remote_buffer.h"

RemoteBuffer::RemoteBuffer(HWND window, SIZE_T size) : size_(size) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    process_ =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process_)
        address_ =
            VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

RemoteBuffer::~RemoteBuffer() {
    // Freed before the handle is closed, since the call needs it; MEM_RELEASE requires a size of
    // 0.
    if (address_)
        VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_)
        CloseHandle(process_);
}

bool RemoteBuffer::Write(SIZE_T offset, const void* data, SIZE_T size) {
    return address_ && offset + size <= size_ &&
           WriteProcessMemory(process_, Address() + offset, data, size, nullptr);
}

bool RemoteBuffer::Read(SIZE_T offset, void* data, SIZE_T size) {
    return address_ && offset + size <= size_ &&
           ReadProcessMemory(process_, Address() + offset, data, size, nullptr);
}

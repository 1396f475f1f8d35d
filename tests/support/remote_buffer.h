// A block of memory inside another process, for messages whose answer comes
// back through a pointer: the pointer must be valid where the message is
// handled. Freed, and the process let go, when the guard ends.
#pragma once

#include <windows.h>

class RemoteBuffer {
  public:
    // In the process that owns the window.
    RemoteBuffer(HWND window, SIZE_T size);
    ~RemoteBuffer();
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    bool Valid() const { return address_ != nullptr; }
    char* Address() const { return static_cast<char*>(address_); }
    LPARAM Param() const { return reinterpret_cast<LPARAM>(address_); }
    // Copies into or out of the block at an offset; false past its end or on
    // a failed copy.
    bool Write(SIZE_T offset, const void* data, SIZE_T size);
    bool Read(SIZE_T offset, void* data, SIZE_T size);

  private:
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
    SIZE_T size_;
};

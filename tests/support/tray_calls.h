// What the program tells the shell of its tray icon, and the menu it opens
// from the icon, seen at the program's own calls (through import patches).
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

// While it lives, every Shell_NotifyIconA call of this program's code is
// recorded (and still carried out), with a copy of the record it passed and
// what the shell answered.
class NotifyIconRecorder {
  public:
    struct Call {
        DWORD message;
        // The bytes the record's cbSize names; the rest stays zero.
        NOTIFYICONDATAA icon;
        BOOL result;
    };
    NotifyIconRecorder();
    ~NotifyIconRecorder();
    NotifyIconRecorder(const NotifyIconRecorder&) = delete;
    NotifyIconRecorder& operator=(const NotifyIconRecorder&) = delete;

    // False when the import could not be redirected.
    bool Installed() const { return slot_ != nullptr; }
    std::vector<Call> Calls() const;
    // What the shell holds now, as the calls it took have told it: of each
    // NIM_ADD or NIM_MODIFY only the members its flags name (the icon, the
    // tip, the callback message), and a NIM_DELETE clears it; all zero
    // before any.
    NOTIFYICONDATAA LastTold() const;
    // The texts of the balloons the shell took, oldest first.
    std::vector<std::string> Balloons() const;

  private:
    void** slot_ = nullptr;
    void* previous_ = nullptr;
};

// The menu that the main window opens for a right button down on its icon,
// caught at its TrackPopupMenu call, which opens nothing meanwhile; null if
// none was asked for.
HMENU TrayMenu();

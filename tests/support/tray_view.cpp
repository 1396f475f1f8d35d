/*
 * Observes the tray from the screen: tip and balloon texts come from the tray's tooltip windows,
 * the icon's state from its pixels. BalloonWatch keeps the texts of its last look and records a
 * balloon when a look finds a text the last one did not, so it only notices what is in sight
 * during a Look.
 */
#include "tests/support/tray_view.h"

#include <algorithm>

#include "core/version.h"
#include "tests/support/user_input.h"
#include "tests/support/waits.h"

namespace {

const int TIP_TIMEOUT_MS = 8000;
const DWORD LOOK_PAUSE_MS = 50;

// The colours of the icon's picture (tools/make-icon.py) as the screen
// shows them: the padlock's body, in both variants, and the red stroke of
// the muted one.
const COLORREF PADLOCK_YELLOW = RGB(0xF0, 0xBC, 0x28);
const COLORREF STROKE_RED = RGB(0xD8, 0x1E, 0x1E);

} // namespace

std::string TipUntil(const std::string& expected) {
    std::string said;
    WaitUntil(
        [&] {
            HWND icon = TrayIconWindow();
            if (!icon)
                return false;
            // Away and back: the tip shows again with its current text.
            MoveMouseTo({600, 600});
            Sleep(50);
            POINT centre = CentreOf(ScreenRectOf(icon));
            MoveMouseTo(centre);
            Sleep(50);
            MoveMouseTo({centre.x + 1, centre.y});
            // Up to 20 reads, 50 ms apart, give the tip about a second before this attempt counts
            // as failed.
            for (int i = 0; i < 20; ++i) {
                for (HWND tip : TrayTooltips()) {
                    said = TooltipText(tip);
                    if (said == expected)
                        return true;
                }
                Sleep(50);
            }
            return false;
        },
        TIP_TIMEOUT_MS);
    return said;
}

BalloonWatch::BalloonWatch() {
    Look();
    // Only the record is emptied; visible_ keeps the balloons already in sight, so the next look
    // does not take them for new.
    shown_.clear();
}

void BalloonWatch::Look() {
    DWORD start = GetTickCount();
    std::vector<std::string> visible;
    for (HWND tip : TrayTooltips()) {
        std::string text = TooltipText(tip);
        // A search that may only match at position 0 is a prefix test: a text starting with the
        // product name is the icon's tip.
        if (text.empty() || text.rfind(KESTRUNE_PRODUCT, 0) == 0)
            continue;
        visible.push_back(text);
        if (std::find(visible_.begin(), visible_.end(), text) == visible_.end())
            shown_.push_back({text, lastLook_, GetTickCount()});
    }
    // Replaced only after the loop, which compares with the previous look. A balloon that goes and
    // later returns is therefore recorded again.
    visible_ = visible;
    lastLook_ = start;
}

bool BalloonWatch::WaitFor(const std::string& text, int timeoutMs) {
    return WaitUntil(
        [&] {
            Look();
            return Find(text) != nullptr;
        },
        timeoutMs, [] { Sleep(LOOK_PAUSE_MS); });
}

// Gives the earliest match. The pointer leads into shown_, so a later Look that adds a balloon can
// make it invalid.
const BalloonWatch::Shown* BalloonWatch::Find(const std::string& text) const {
    for (const Shown& shown : shown_)
        if (shown.text == text)
            return &shown;
    return nullptr;
}

std::vector<std::string> BalloonWatch::Texts() const {
    std::vector<std::string> texts;
    for (const Shown& shown : shown_)
        texts.push_back(shown.text);
    return texts;
}

IconLook TrayIconLook() {
    IconLook look;
    // Without an icon window the rectangle stays empty, the loops do not run and both counts are
    // 0.
    RECT place = ScreenRectOf(TrayIconWindow());
    HDC screen = GetDC(nullptr);
    for (int y = place.top; y < place.bottom; ++y)
        for (int x = place.left; x < place.right; ++x) {
            COLORREF pixel = GetPixel(screen, x, y);
            look.yellow += pixel == PADLOCK_YELLOW;
            look.red += pixel == STROKE_RED;
        }
    ReleaseDC(nullptr, screen);
    return look;
}

bool TrayShowsMutedIcon(bool muted) {
    IconLook look = TrayIconLook();
    // Yellow is required in both cases, so a missing icon gives false whether muted is true or
    // false.
    return look.yellow > 0 && (look.red > 0) == muted;
}

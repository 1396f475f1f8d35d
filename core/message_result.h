// The rule by which the main window's and the picker's procedures answer a
// message: each handler says what becomes of the message once it has run, and
// the procedure applies that in one line. (The forwarding subclass answers
// with the control's own procedure instead.)
#pragma once

#include <windows.h>

struct MessageResult {
    bool passOn;   // the default procedure handles it too and gives the result
    LRESULT value; // else the answer
};

const MessageResult PASS_ON = {true, 0};
const MessageResult ANSWER_ZERO = {false, 0};

inline MessageResult AnswerWith(LRESULT value) {
    return {false, value};
}

inline LRESULT Finish(MessageResult result, HWND window, UINT message, WPARAM wParam,
                      LPARAM lParam) {
    return result.passOn ? DefWindowProcA(window, message, wParam, lParam) : result.value;
}

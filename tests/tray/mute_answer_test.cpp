#include <gtest/gtest.h>

#include <vector>

#include "tray/mute_answer.h"

namespace {

// Held muted or not, read or not, read muted or not.
const HeldMuteReading MUTED = {true, true, true};
const HeldMuteReading UNMUTED = {false, true, false};
const HeldMuteReading STILL_LIVE = {true, true, false};  // held muted, reads unmuted
const HeldMuteReading STILL_MUTED = {false, true, true}; // held unmuted, reads muted
const HeldMuteReading UNREAD = {true, false, true};

TEST(MuteAnswer, MutedOnlyWhenEveryDeviceReadsMutedAndRefusedWhenOneDoesNotReadAsHeld) {
    struct Case {
        std::vector<HeldMuteReading> readings;
        MuteAnswer answer;
    } cases[] = {
        {{}, MUTE_ANSWER_NONE},
        {{MUTED}, MUTE_ANSWER_MUTED},
        {{MUTED, MUTED}, MUTE_ANSWER_MUTED},
        {{UNMUTED}, MUTE_ANSWER_UNMUTED},
        {{MUTED, UNMUTED}, MUTE_ANSWER_UNMUTED},
        {{UNMUTED, MUTED}, MUTE_ANSWER_UNMUTED},
        {{STILL_LIVE}, MUTE_ANSWER_REFUSED},
        {{MUTED, STILL_LIVE, MUTED}, MUTE_ANSWER_REFUSED},
        {{STILL_MUTED, UNMUTED}, MUTE_ANSWER_REFUSED},
        {{UNMUTED, UNREAD}, MUTE_ANSWER_REFUSED},
        // A refusal is not undone by the devices after it.
        {{UNREAD, MUTED, UNMUTED}, MUTE_ANSWER_REFUSED},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        MuteAnswer answer = MUTE_ANSWER_NONE;
        for (const HeldMuteReading& reading : cases[i].readings)
            answer = WithReading(answer, reading);
        EXPECT_EQ(answer, cases[i].answer) << "case " << i;
    }
}

} // namespace

/*
 * Folds the lock table into one answer, device by device, reading each mute switch afresh on every
 * call.
 */
#include "tray/mute_answer.h"

#include "mixer/device_mixer.h"

MuteAnswer WithReading(MuteAnswer soFar, const HeldMuteReading& reading) {
    // A refusal sticks: one failed read or mismatch decides the answer, whatever later devices
    // read. Past this line, reading and held state agree.
    if (soFar == MUTE_ANSWER_REFUSED || !reading.read || reading.readMuted != reading.heldMuted)
        return MUTE_ANSWER_REFUSED;
    if (!reading.readMuted || soFar == MUTE_ANSWER_UNMUTED)
        return MUTE_ANSWER_UNMUTED;
    return MUTE_ANSWER_MUTED;
}

MuteAnswer CurrentMuteAnswer() {
    MuteAnswer answer = MUTE_ANSWER_NONE;
    for (int device = 0; device < deviceCount; ++device) {
        DeviceLock& lock = DeviceLockTable[device];
        if ((lock.flags & (LOCK_ACTIVE | LOCK_MUTE)) != (LOCK_ACTIVE | LOCK_MUTE) ||
            !IsConnected(lock))
            continue;
        DWORD value = 0;
        bool read = ReadControlValue(lock, lock.muteControlId, &value) == CALL_DONE;
        answer = WithReading(answer, {lock.lockedMute != 0, read, value != 0});
    }
    return answer;
}

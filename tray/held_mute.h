// The mute key's action with its direction given: what "/mute" and
// "/unmute" do, where the key would go the other way.
#pragma once

// Every active mute lock gets the given held state, written at once to its
// device, as the mute key writes it; the tray follows. The page is left to
// the caller.
void SetHeldMute(bool mute);

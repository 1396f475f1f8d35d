// What the lock enforcement may do to the page of the selected lock. Declared
// here so that the mixer side can call it; the window side defines it.
#pragma once

// Device index of the selected lock tab, or -1 while no lock tab is selected.
int SelectedDeviceIndex();

// Shows a volume percentage on the slider and in its label.
void ShowPageVolume(int percent);

// Checks "Device Muted:" exactly when the mute value is not 0.
void ShowPageMuted(unsigned long mute);

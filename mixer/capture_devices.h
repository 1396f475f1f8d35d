// The capture devices that the system reports at start-up.
#pragma once

// Lists the wave-input devices on standard output, creates the device lock
// table with one entry per device and names each entry. Warns in a message
// box when there is no device.
void EnumerateCaptureDevices();

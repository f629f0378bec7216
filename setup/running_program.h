// running_program.h: a Pigeonwatch that runs while the installer writes over
// its files is asked to quit, and the installer waits for it to end.
#pragma once
#include <windows.h>

// When a Pigeonwatch runs (its main window, class and title "Pigeonwatch"),
// sends it message 1127 (its quit request), posts it WM_QUIT and waits until
// its process has ended, at most timeoutMs in all. True when none runs (any
// more); false when one is still there after the time.
bool EndRunningPigeonwatch(DWORD timeoutMs);

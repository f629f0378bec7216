// window_front.h: the program's icons at the sizes windows use, and bringing
// a window to the front as the program's windows do when they open.
#pragma once
#include <windows.h>

// The icon id of the running program's resources at size x size pixels,
// loaded once and kept (do not destroy it); null when there is no such icon.
HICON ProgramIcon(UINT id, int size);

// Gives the window its big icon (iconId, 0 for the program icon 120) at 32 x
// 32, brings it to the foreground, makes it topmost and then not topmost again
// without moving or sizing it, raises it, activates it and gives it the focus.
void BringToFront(HWND window, UINT iconId);

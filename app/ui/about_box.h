// about_box.h: the About box ("About Pigeonwatch"): the program's name and
// version, modal over its owner, one at a time.
#pragma once
#include <windows.h>

// Shows the box modally over owner (null: none). While one is open, another
// request beeps and brings the open one to the front.
void ShowAboutBox(HWND owner);
// The open box, null while none is.
HWND AboutBoxWindow();

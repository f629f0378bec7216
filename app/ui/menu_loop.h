// menu_loop.h: whether a window of the program is in a menu loop.
//
// Windows with their own menus say when a menu loop starts
// (WM_ENTERMENULOOP) and ends (WM_EXITMENULOOP); meanwhile the program's
// keyboard hook leaves keys to the menu instead of handing them to
// accelerators and dialog navigation.
#pragma once

void SetInMenuLoop(bool inMenu);
bool InMenuLoop();

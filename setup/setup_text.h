// setup_text.h: the installer's texts from its own string table, and its
// message boxes built from them.
#pragma once
#include <windows.h>

#include <string>

// String id of the installer's string table; "" when it is missing.
std::string SetupText(UINT id);

// A message box over owner (null: none) with the OK button (or the buttons
// of style) titled with string titleId, its text string textId formatted
// with the arguments (printf style). Returns the button pressed.
int SetupMessage(HWND owner, UINT style, UINT titleId, UINT textId, ...);

// window_placement.h: a window's place and size kept in the global settings
// from one opening to the next (the preview's Txt_..., the compose window's
// Comp_...), when "Save window position" (SavTxtWndPos) allows it; and where
// a resizable dialog's controls lie, for its layout.
#pragma once
#include <windows.h>

// The setting numbers (global_settings.h) of one window's left, top, width,
// height and maximized flag.
struct PlacementSettings {
    int x, y, width, height, maximized;
};

// Puts a window that is not shown yet at its stored place and size, when
// SavTxtWndPos is 1 (or cannot be read) and the four numbers can all be
// read: maximized (and shown) when the flag is 1, otherwise left hidden for
// its opener to show. Without a stored place nothing changes.
void PlaceFromSettings(HWND window, const PlacementSettings& settings);

// Stores the window's normal place and size and whether it is maximized.
void StorePlacement(HWND window, const PlacementSettings& settings);

// The rectangle of the dialog's control id in the dialog's client area.
RECT DialogItemRect(HWND dialog, int id);

// window_placement.cpp: a window's place and size read from and written to
// the global settings.
#include "app/ui/window_placement.h"

#include "app/settings/global_settings.h"

namespace {

bool ReadSetting(int number, intptr_t* value)
{
    // True only when the setting could be read; callers use the result to decide whether to read
    // the value at all.
    return GetSetting(number, value) == ST_OK;
}

}  // namespace

RECT DialogItemRect(HWND dialog, int id)
{
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    // The screen rectangle's two corners are handled as two POINTs and mapped from screen
    // coordinates (null source) into the dialog's client area.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void PlaceFromSettings(HWND window, const PlacementSettings& settings)
{
    // Starts at 1 so an unreadable SavTxtWndPos still allows placing; only a value read as
    // something other than 1 stops here.
    intptr_t save = 1;
    if (ReadSetting(SETTING_SAV_TXT_WND_POS, &save) && save != 1)
        return;
    intptr_t x, y, w, h;
    if (!ReadSetting(settings.x, &x) || !ReadSetting(settings.y, &y) || !ReadSetting(settings.width, &w) ||
        !ReadSetting(settings.height, &h))
        return;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    // Filled first so that only the normal rectangle and showCmd change and the other placement
    // fields stay as they are.
    GetWindowPlacement(window, &placement);
    // Width and height become right and bottom: x 100, w 640 gives left 100, right 740.
    placement.rcNormalPosition = RECT{LONG(x), LONG(y), LONG(x + w), LONG(y + h)};
    intptr_t maximized = 0;
    placement.showCmd = ReadSetting(settings.maximized, &maximized) && maximized == 1 ? SW_SHOWMAXIMIZED : SW_HIDE;
    SetWindowPlacement(window, &placement);
}

void StorePlacement(HWND window, const PlacementSettings& settings)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement))
        return;
    // The normal (restored) rectangle, so a maximized window stores its restored size, not the
    // whole screen.
    const RECT& r = placement.rcNormalPosition;
    SetSetting(settings.x, r.left);
    SetSetting(settings.y, r.top);
    SetSetting(settings.width, r.right - r.left);
    SetSetting(settings.height, r.bottom - r.top);
    // Either sign counts as maximized; 1 or 0 is stored, the value PlaceFromSettings compares with
    // 1.
    SetSetting(settings.maximized, placement.showCmd == SW_SHOWMAXIMIZED || IsZoomed(window) ? 1 : 0);
}

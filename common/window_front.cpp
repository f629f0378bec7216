// window_front.cpp: the icon cache and BringToFront.
#include "common/window_front.h"

namespace {

constexpr UINT kProgramIconId = 120;

// Icons loaded so far, by id and size. Each is loaded once and kept for the
// life of the program: windows and the tray keep using what they were given,
// and the tray's animation changes its picture every second.
struct LoadedIcon {
    UINT id;
    int size;
    HICON icon;
};
LoadedIcon g_icons[32];
int g_iconCount;
CRITICAL_SECTION* IconLock()
{
    static CRITICAL_SECTION lock;
    static const bool made = [] {
        InitializeCriticalSection(&lock);
        return true;
    }();
    (void)made;
    return &lock;
}

}  // namespace

HICON ProgramIcon(UINT id, int size)
{
    EnterCriticalSection(IconLock());
    HICON found = nullptr;
    for (int i = 0; i < g_iconCount && !found; ++i) {
        if (g_icons[i].id == id && g_icons[i].size == size)
            found = g_icons[i].icon;
    }
    if (!found) {
        // Past the table's end the system keeps the icon instead.
        const bool keep = g_iconCount < static_cast<int>(sizeof g_icons / sizeof g_icons[0]);
        found = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON,
                                              size, size, keep ? 0 : LR_SHARED));
        if (found && keep)
            g_icons[g_iconCount++] = {id, size, found};
    }
    LeaveCriticalSection(IconLock());
    return found;
}

void BringToFront(HWND window, UINT iconId)
{
    if (!window)
        return;
    HICON big = ProgramIcon(iconId ? iconId : kProgramIconId, 32);
    if (big)
        SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SetForegroundWindow(window);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    BringWindowToTop(window);
    SetActiveWindow(window);
    SetFocus(window);
}

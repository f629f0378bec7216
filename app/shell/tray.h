// tray.h: the tray icon, its tip, clicks and menu, the tray commands and the
// new-mail notification window.
#pragma once
#include "app/check/notice_rules.h"
#include "app/engine/mail_records.h"

#include <windows.h>

#include <cstdint>

constexpr UINT kTrayIconId = 90001;

// Timers of the main window that belong to the tray: the single-click wait
// (no timer procedure: WM_TIMER), the checking animation and the flashing.
enum : UINT_PTR {
    TIMER_CLICK = 32,
    TIMER_ANIMATE = 151,
    TIMER_FLASH = 152,
};

bool TrayAdd(HWND mainWindow);
void TrayRemove();
// Shows icon 120..125 (120 becomes 126 when no check runs and automatic
// checking is off). Other ids are ignored.
void SetTrayIcon(UINT iconId);
// The tip, at most 63 characters (user-interface thread only: the check
// thread hands its progress texts over with CallOnUiThread).
void SetTrayTip(const char* text);
// Sums the accounts' mailboxes, sets tip and icon; the three totals go to the
// caller. Returns the number of failed included accounts.
uint32_t UpdateTraySummary(uint32_t* newChecked, uint32_t* unreadChecked, uint32_t* other);
// Sets tip and icon from a summary already made.
void ShowTraySummary(const TraySummary& summary);
// The checking animation (icons 121 and 120 in turn, every second) and the
// new-mail flashing (125 and 122); stopping the flashing shows 122 again when
// it was interrupted on the other picture.
void StartAnimation();
void StopAnimation();
void StartFlash();
void StopFlash();

bool LoadTrayMenu(HINSTANCE instance);
void DestroyTrayMenu();
HMENU TrayMenu();
void RebuildTrayMenu();
// Marks the double-click action (setting "DefMenu") as the menu's default
// item (inside "&Check mail" for its commands).
void MarkTrayDefault();
void EnableCancelItem(bool enable);

// The tray icon's callback (WM_COMMAND with the mouse message in lParam) and
// the single-click timer.
void OnTrayMouse(HWND mainWindow, UINT mouseMessage);
void OnClickTimer(HWND mainWindow);

void RunCommand(UINT command);
void ShowNotification(int count);
// The notification window, null while it is closed.
HWND NotificationWindow();
void CloseNotification();

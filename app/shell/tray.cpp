// tray.cpp: the tray icon with its pictures and tip, the clicks on it, the
// tray menu and its commands, and the new-mail notification window.
#include "app/shell/tray.h"

#include "app/check/check_engine.h"
#include "app/check/check_scheduler.h"
#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/shell/main_window.h"
#include "app/ui/about_box.h"
#include "app/ui/new_mail_actions.h"
#include "app/ui/program_help.h"
#include "app/ui/window_seams.h"
#include "common/event_trace.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "common/resource_text.h"
#include "common/window_front.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>

namespace {

// This is a position counted from zero, not a command id, so GetSubMenu and SetMenuDefaultItem use
// it by position.
constexpr int kCheckMailPosition = 4;  // the "&Check mail" popup in the tray menu
// Holds 63 characters and the terminating zero.
constexpr int kTipCapacity = 64;
constexpr UINT kFrameMs = 1000;

// Set by TrayAdd; while it is null, ModifyTray, TrayRemove and the timer functions do nothing.
HWND g_trayWindow;
bool g_trayAdded;
UINT g_shownIcon = IDI_TRAY_IDLE;
char g_tip[kTipCapacity];
UINT g_animationFrame;  // 0, 121 or 120
UINT g_flashFrame;      // 0, 125 or 122
HMENU g_menuResource;
HMENU g_trayMenu;
bool g_trayMenuOpen;      // TrackPopupMenuEx runs on the tray menu
bool g_destroyWhenClosed; // the tray menu goes once it has closed
// Non-null while the modeless notification dialog exists; NotificationProc clears it on
// WM_DESTROY.
HWND g_notification;

// The window and id together name the icon to the shell, so every Shell_NotifyIconA call starts
// from this block.
void FillNotifyData(NOTIFYICONDATAA* data)
{
    memset(data, 0, sizeof *data);
    data->cbSize = sizeof *data;
    data->hWnd = g_trayWindow;
    data->uID = kTrayIconId;
}

// The tip text is always copied, but the shell uses it only when flags include NIF_TIP; likewise
// the icon is used only with NIF_ICON, which is why SetTrayTip can pass a null icon.
void ModifyTray(UINT flags, HICON icon)
{
    if (!g_trayWindow)
        return;
    NOTIFYICONDATAA data;
    FillNotifyData(&data);
    data.uFlags = flags;
    data.hIcon = icon;
    CopyText(data.szTip, sizeof data.szTip, g_tip);
    Shell_NotifyIconA(NIM_MODIFY, &data);
}

// A failed read counts as enabled, so the toggle then turns checking off; while no check runs, the
// summary is redrawn so that SetTrayIcon swaps the idle picture for the disabled one or back.
void ToggleEnabled()
{
    intptr_t enabled = 1;
    GetSetting(SETTING_ENABLED, &enabled);
    const intptr_t now = enabled ? 0 : 1;
    SetSetting(SETTING_ENABLED, now);
    if (!CheckRunning())
        UpdateTraySummary(nullptr, nullptr, nullptr);
    if (g_trayMenu)
        CheckMenuItem(g_trayMenu, IDM_ENABLE_AUTO_CHECK, MF_BYCOMMAND | (now ? MF_CHECKED : MF_UNCHECKED));
    if (now)
        Reschedule(SCHED_ARM);
    else
        StopAccountTimers();
}

// With the cursor inside the work area the menu opens at the cursor. Above it (taskbar at the
// top), y becomes top+1. Left of it, the menu hangs from bottom-1 at left+1. Below or right of it,
// y becomes bottom-1 and the menu is bottom-aligned. Example: work area 0,0,1920,1040 with the
// cursor at (1800,1060) gives y 1039, with the menu rising from there.
void OpenTrayMenu(HWND window)
{
    if (!g_trayMenu)
        return;
    POINT cursor;
    GetCursorPos(&cursor);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int x = cursor.x, y = cursor.y;
    UINT align = TPM_TOPALIGN;
    if (cursor.y <= work.bottom && cursor.x <= work.right) {
        if (cursor.y < work.top) {
            y = work.top + 1;
        } else if (cursor.x < work.left) {
            x = work.left + 1;
            y = work.bottom - 1;
            align = TPM_BOTTOMALIGN;
        }
    } else {
        y = work.bottom - 1;
        align = TPM_BOTTOMALIGN;
    }
    // Making the window foreground before tracking, and posting WM_NULL afterwards, is the usual
    // pairing that lets a tray menu close when the user clicks elsewhere.
    SetForegroundWindow(window);
    TraceEvent("tray menu");
    g_trayMenuOpen = true;
    // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, which the main window
    // already receives as the tray callback message; the call returns 0 when the menu is
    // dismissed.
    const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(
        g_trayMenu, align | TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, x, y,
        window, nullptr));
    g_trayMenuOpen = false;
    PostMessageA(window, WM_NULL, 0, 0);
    // The program was asked to quit while the menu was open: nothing chosen
    // runs, and the menu's loop may have taken the quit message.
    if (ShuttingDown()) {
        // DestroyTrayMenu was deferred while the menu's loop ran; now that the loop has returned,
        // the destruction completes here.
        if (g_destroyWhenClosed)
            DestroyTrayMenu();
        PostQuitMessage(0);
        return;
    }
    if (chosen)
        RunCommand(chosen);
}

// One step of the checking animation or of the new-mail flashing.
VOID CALLBACK IconTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    if (id == TIMER_ANIMATE) {
        g_animationFrame = g_animationFrame == IDI_TRAY_CHECKING ? IDI_TRAY_IDLE : IDI_TRAY_CHECKING;
        SetTrayIcon(g_animationFrame);
    } else if (id == TIMER_FLASH) {
        g_flashFrame = g_flashFrame == IDI_TRAY_FLASH ? IDI_TRAY_NEW : IDI_TRAY_FLASH;
        SetTrayIcon(g_flashFrame);
    }
}

// Every button closes the window except a mail client that failed to start. "Remind Later" stores
// SETTING_REMIND_LATER=1 without acknowledging, and IDCANCEL closes the window without doing
// either.
INT_PTR CALLBACK NotificationProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetFocus(GetDlgItem(dialog, IDOK));  // "Remind &Later", the default button
        // FALSE because focus was already set by hand to IDOK.
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_NOTIFY_RESULT:
            PostMessageA(MainWindow(), UM_SHOWRESULT, 0, 0);
            DestroyWindow(dialog);
            return TRUE;
        case IDC_NOTIFY_MAIL_CLIENT:
            // Mail is acknowledged and the window closed only when the client started; otherwise
            // the window stays open.
            if (StartMailClient(nullptr, dialog)) {
                AcknowledgeNewMail(nullptr);
                DestroyWindow(dialog);
            }
            return TRUE;
        case IDC_NOTIFY_IGNORE:
            AcknowledgeNewMail(nullptr);
            DestroyWindow(dialog);
            return TRUE;
        case IDOK:
            SetSetting(SETTING_REMIND_LATER, 1);
            DestroyWindow(dialog);
            return TRUE;
        case IDCANCEL:
            DestroyWindow(dialog);
            return TRUE;
        default:
            break;
        }
        break;
    case WM_DESTROY:
        g_notification = nullptr;
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

}  // namespace

// The callback message is WM_COMMAND, so mouse events on the icon reach the main window's
// WM_COMMAND with the mouse message in lParam. The icon is added with the title as its tip, and
// g_tip takes the title only when it is still empty.
bool TrayAdd(HWND mainWindow)
{
    g_trayWindow = mainWindow;
    NOTIFYICONDATAA data;
    FillNotifyData(&data);
    data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = WM_COMMAND;
    data.hIcon = ProgramIcon(IDI_TRAY_IDLE, 16);
    LoadResourceText(IDS_TITLE_PIGEONWATCH, data.szTip, sizeof data.szTip);
    if (!g_tip[0])
        CopyText(g_tip, sizeof g_tip, data.szTip);
    g_trayAdded = Shell_NotifyIconA(NIM_ADD, &data) != FALSE;
    return g_trayAdded;
}

void TrayRemove()
{
    if (!g_trayWindow)
        return;
    NOTIFYICONDATAA data;
    FillNotifyData(&data);
    Shell_NotifyIconA(NIM_DELETE, &data);
    g_trayAdded = false;
}

// IDI_TRAY_DISABLED lies outside the accepted range, so callers cannot request it directly. The
// disabled picture replaces the idle one only when the setting reads as 0; a failed read keeps
// idle.
void SetTrayIcon(UINT iconId)
{
    if (iconId < IDI_TRAY_IDLE || iconId > IDI_TRAY_FLASH)
        return;
    if (iconId == IDI_TRAY_IDLE && !CheckRunning()) {
        intptr_t enabled = 1;
        if (GetSetting(SETTING_ENABLED, &enabled) == ST_OK && enabled == 0)
            iconId = IDI_TRAY_DISABLED;
    }
    g_shownIcon = iconId;
    ModifyTray(NIF_ICON, ProgramIcon(iconId, 16));
}

void SetTrayTip(const char* text)
{
    CopyText(g_tip, sizeof g_tip, text);
    ModifyTray(NIF_TIP, nullptr);
    TraceEvent("tip %s", g_tip);
}

// Any of the out pointers may be null; ToggleEnabled passes all three as null.
uint32_t UpdateTraySummary(uint32_t* newChecked, uint32_t* unreadChecked, uint32_t* other)
{
    const TraySummary sum = SummarizeAllAccounts();
    ShowTraySummary(sum);
    if (newChecked)
        *newChecked = sum.newChecked;
    if (unreadChecked)
        *unreadChecked = sum.unreadChecked;
    if (other)
        *other = sum.other;
    return sum.failed;
}

// The title and the counts text are joined into one printf format that takes two ints:
// new+unread+other, then old. Example: 2 new, 1 unread, 0 other and 5 old give 3 and 5.
void ShowTraySummary(const TraySummary& sum)
{
    char title[32], counts[64], tip[kTipCapacity];
    LoadResourceText(IDS_TITLE_PIGEONWATCH, title, sizeof title);
    LoadResourceText(IDS_SHELL_TIP_COUNTS, counts, sizeof counts);
    char format[96];
    snprintf(format, sizeof format, "%s%s", title, counts);
    snprintf(tip, sizeof tip, format, static_cast<int>(sum.newChecked + sum.unreadChecked + sum.other),
             static_cast<int>(sum.old));
    SetTrayTip(tip);
    SetTrayIcon(sum.icon);
}

void StartAnimation()
{
    if (g_trayWindow)
        SetTimer(g_trayWindow, TIMER_ANIMATE, kFrameMs, IconTimerProc);
}

void StopAnimation()
{
    if (g_trayWindow)
        KillTimer(g_trayWindow, TIMER_ANIMATE);
}

void StartFlash()
{
    if (g_trayWindow)
        SetTimer(g_trayWindow, TIMER_FLASH, kFrameMs, IconTimerProc);
}

// A g_flashFrame of 0 means no flashing took place, so the icon is left alone. Stopping on the
// flash picture restores IDI_TRAY_NEW, and the reset to 0 makes the next flash start on
// IDI_TRAY_FLASH.
void StopFlash()
{
    if (g_trayWindow)
        KillTimer(g_trayWindow, TIMER_FLASH);
    if (g_flashFrame != 0 && g_flashFrame != IDI_TRAY_NEW)
        SetTrayIcon(IDI_TRAY_NEW);
    g_flashFrame = 0;
}

// The tray menu is the resource's first popup; the resource handle is kept so DestroyTrayMenu can
// free the whole menu.
bool LoadTrayMenu(HINSTANCE instance)
{
    g_menuResource = LoadMenuA(instance, MAKEINTRESOURCEA(IDR_TRAY_MENU));
    if (!g_menuResource)
        return false;
    g_trayMenu = GetSubMenu(g_menuResource, 0);
    return g_trayMenu != nullptr;
}

void DestroyTrayMenu()
{
    // A menu is not destroyed under its own loop: it is ended, and goes once
    // that loop has returned.
    if (g_trayMenuOpen) {
        EndMenu();
        g_destroyWhenClosed = true;
        return;
    }
    g_destroyWhenClosed = false;
    if (g_menuResource)
        DestroyMenu(g_menuResource);
    g_menuResource = nullptr;
    g_trayMenu = nullptr;
}

HMENU TrayMenu()
{
    return g_trayMenu;
}

void EnableCancelItem(bool enable)
{
    if (g_trayMenu)
        EnableMenuItem(g_trayMenu, IDM_CANCEL_CHECK, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

// Account items are deleted from IDM_ACCOUNT_BASE upward until the first id that is missing.
// Without an active profile they stay removed and the profile items stay grayed. Otherwise account
// i is inserted at position 3+i with id IDM_ACCOUNT_BASE+i; for example, two accounts become ids
// BASE and BASE+1 at positions 3 and 4.
void RebuildTrayMenu()
{
    if (!g_trayMenu)
        return;
    HMENU check = GetSubMenu(g_trayMenu, kCheckMailPosition);
    if (check)
        for (UINT id = IDM_ACCOUNT_BASE; DeleteMenu(check, id, MF_BYCOMMAND); ++id) {
        }
    static const UINT kProfileItems[] = {IDM_ENABLE_AUTO_CHECK, IDM_COMPOSE, IDM_START_MAIL_CLIENT,
                                         IDM_SHOW_RESULT};
    const bool active = IsProfileActive();
    for (UINT id : kProfileItems)
        EnableMenuItem(g_trayMenu, id, MF_BYCOMMAND | (active ? MF_ENABLED : MF_GRAYED));
    if (!active)
        return;
    if (AnyAccountConfigured()) {
        intptr_t enabled = 1;
        GetSetting(SETTING_ENABLED, &enabled);
        CheckMenuItem(g_trayMenu, IDM_ENABLE_AUTO_CHECK,
                      MF_BYCOMMAND | (enabled ? MF_CHECKED : MF_UNCHECKED));
        if (enabled)
            Reschedule(SCHED_ARM);
    } else {
        EnableMenuItem(g_trayMenu, IDM_ENABLE_AUTO_CHECK, MF_BYCOMMAND | MF_GRAYED);
    }
    if (check) {
        const uint32_t count = AccountCount();
        for (uint32_t i = 0; i < count; ++i) {
            const char* name = AccountName(AccountAt(i));
            InsertMenuA(check, 3 + i, MF_BYPOSITION | MF_STRING, IDM_ACCOUNT_BASE + i, name ? name : "");
        }
    }
    MarkTrayDefault();
}

// Both defaults are cleared first, and an unreadable setting leaves none. A top-level command is
// marked by its id. IDM_CHECK_ALL, IDM_CHECK_INCLUDED and account ids instead mark the "&Check
// mail" popup by position and the command inside it; for example, BASE+1 marks the popup and the
// second account.
void MarkTrayDefault()
{
    if (!g_trayMenu)
        return;
    HMENU check = GetSubMenu(g_trayMenu, kCheckMailPosition);
    intptr_t defMenu = 0;
    SetMenuDefaultItem(g_trayMenu, static_cast<UINT>(-1), FALSE);
    if (check)
        SetMenuDefaultItem(check, static_cast<UINT>(-1), FALSE);
    if (GetSetting(SETTING_DEF_MENU, &defMenu) == ST_OK) {
        if (defMenu != IDM_CHECK_ALL && defMenu != IDM_CHECK_INCLUDED && defMenu < IDM_ACCOUNT_BASE) {
            SetMenuDefaultItem(g_trayMenu, static_cast<UINT>(defMenu), FALSE);
        } else {
            SetMenuDefaultItem(g_trayMenu, kCheckMailPosition, TRUE);
            if (check)
                SetMenuDefaultItem(check, static_cast<UINT>(defMenu), FALSE);
        }
    }
}

// A single click waits slightly longer than the double-click time, so a double click can kill the
// timer before it fires. Without an active profile, neither click does anything, but the right
// button still opens the menu.
void OnTrayMouse(HWND mainWindow, UINT mouseMessage)
{
    switch (mouseMessage) {
    case WM_LBUTTONDOWN:
        if (IsProfileActive())
            SetTimer(mainWindow, TIMER_CLICK, GetDoubleClickTime() + 10, nullptr);
        break;
    case WM_LBUTTONDBLCLK: {
        KillTimer(mainWindow, TIMER_CLICK);
        if (!IsProfileActive())
            break;
        intptr_t command = 0;
        // An unreadable setting falls back to showing the result window.
        if (GetSetting(SETTING_DEF_MENU, &command) != ST_OK)
            command = IDM_SHOW_RESULT;
        RunCommand(static_cast<UINT>(command));
        break;
    }
    case WM_RBUTTONDOWN:
        OpenTrayMenu(mainWindow);
        break;
    default:
        break;
    }
}

// Only values above 1 run a command; 0, 1 or an unreadable setting run nothing.
void OnClickTimer(HWND mainWindow)
{
    KillTimer(mainWindow, TIMER_CLICK);
    intptr_t command = 0;
    if (GetSetting(SETTING_SNGL_CLICK_MENU, &command) == ST_OK && command > 1)
        RunCommand(static_cast<UINT>(command));
}

// Shared by the tray menu, the double click and the single-click timer.
void RunCommand(UINT command)
{
    TraceEvent("command %u", command);
    switch (command) {
    case IDM_SETTINGS:
        Seams().showSettingsDialog(nullptr);
        break;
    case IDM_ENABLE_AUTO_CHECK:
        ToggleEnabled();
        break;
    case IDM_CANCEL_CHECK:
        CancelCheck(ST_CANCELLED);
        break;
    case IDM_EXIT:
        Shutdown();
        break;
    case IDM_SHOW_RESULT:
        Seams().showResultWindow();
        break;
    case IDM_ABOUT:
        // Grayed while the box is open (a second request beeps).
        if (g_trayMenu)
            EnableMenuItem(g_trayMenu, IDM_ABOUT, MF_BYCOMMAND | MF_GRAYED);
        ShowAboutBox(nullptr);
        if (g_trayMenu)
            EnableMenuItem(g_trayMenu, IDM_ABOUT, MF_BYCOMMAND | MF_ENABLED);
        break;
    case IDM_START_MAIL_CLIENT:
        // Flashing stops and mail is acknowledged only when the client started and no result
        // window is open.
        if (StartMailClient(nullptr, MainWindow()) && !ResultWindow()) {
            StopFlash();
            AcknowledgeNewMail(nullptr);
        }
        break;
    case IDM_HELP:
        ShowHelp(HELP_CONTENTS, 0);
        break;
    case IDM_CHECK_ALL:
        StopAccountTimers();
        Reschedule(SCHED_QUEUE_ALL, CHECK_BY_USER);
        break;
    case IDM_CHECK_INCLUDED:
        MarkSkippedAccounts();
        StopAccountTimers();
        Reschedule(SCHED_QUEUE_INCLUDED, CHECK_BY_USER);
        break;
    case IDM_COMPOSE:
        Seams().openComposeWindow(nullptr, nullptr, nullptr, 0, false);
        break;
    case IDM_PROFILES:
        Seams().openProfilesDialog(MainWindow(), 3);
        break;
    default:
        // Account commands map onto account timer ids. Example: with 3 accounts,
        // IDM_ACCOUNT_BASE+2 queues kAccountTimerBase+2; with 2 accounts it is ignored.
        if (command >= IDM_ACCOUNT_BASE && command - IDM_ACCOUNT_BASE < AccountCount())
            QueueAccount(kAccountTimerBase + (command - IDM_ACCOUNT_BASE), CHECK_BY_USER);
        break;
    }
}

// A count below 1 closes an open window by sending it IDOK, which also stores remind-later. An
// existing window only has its text replaced. A new window has no owner and stays topmost.
void ShowNotification(int count)
{
    if (ShuttingDown())
        return;
    if (count < 1) {
        if (g_notification)
            SendMessageA(g_notification, WM_COMMAND, IDOK, 0);
        return;
    }
    if (!g_notification) {
        g_notification = CreateDialogParamA(AppInstance(), MAKEINTRESOURCEA(IDD_NOTIFY), nullptr,
                                            NotificationProc, 0);
        if (!g_notification)
            return;
        ShowWindow(g_notification, SW_SHOW);
        BringToFront(g_notification, IDI_TRAY_IDLE);
        // It stays above the other windows until it is answered.
        SetWindowPos(g_notification, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetFocus(GetDlgItem(g_notification, IDOK));
    }
    char format[128], text[160];
    LoadResourceText(IDS_SHELL_YOU_HAVE_NEW, format, sizeof format);
    snprintf(text, sizeof text, format, count);
    SetDlgItemTextA(g_notification, IDC_NOTIFY_TEXT, text);
    TraceEvent("notification %s", text);
}

HWND NotificationWindow()
{
    return g_notification;
}

// Clearing the handle here also covers a window that is already gone.
void CloseNotification()
{
    if (g_notification)
        DestroyWindow(g_notification);
    g_notification = nullptr;
}

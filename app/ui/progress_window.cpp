// progress_window.cpp: the check progress window, modeless for background
// runs and modal over the result window while a single message is fetched.
// The texts are kept while the window is closed and shown when it opens;
// the check thread writes them through SetProgressTitle and ProgressCallback.
#include "app/ui/progress_window.h"

#include "app/check/check_engine.h"
#include "app/resources/resource_ids.h"
#include "app/settings/global_settings.h"
#include "common/fixed_text.h"
#include "common/resource_text.h"
#include "common/window_front.h"

#include <cstdio>

namespace {

constexpr int kTextCapacity = 80;  // 79 characters kept
constexpr UINT_PTR kPollTimer = 1;
constexpr LPARAM kFromProgram = 1;  // lParam of an "&Hide" the program sends

HWND volatile g_window;
bool g_modeless;
bool g_hideEnabled;
char g_title[kTextCapacity];
char g_status[kTextCapacity];
volatile LONG g_textLock;  // the texts are written by both threads; held only for a copy

void LockTexts()
{
    while (InterlockedExchange(&g_textLock, 1) != 0)
        Sleep(0);
}

void UnlockTexts()
{
    InterlockedExchange(&g_textLock, 0);
}

void CloseWindow(HWND dialog, int id, bool fromProgram)
{
    if (g_modeless) {
        RECT r;
        if (GetWindowRect(dialog, &r)) {
            SetSetting(SETTING_PROGRESS_WND_X, r.left);
            SetSetting(SETTING_PROGRESS_WND_Y, r.top);
        }
        g_window = nullptr;
        DestroyWindow(dialog);
    } else {
        g_window = nullptr;
        EndDialog(dialog, fromProgram ? 0 : id);
    }
}

INT_PTR CALLBACK ProgressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        g_window = dialog;
        LockTexts();
        if (g_title[0])
            SetDlgItemTextA(dialog, IDC_PROGRESS_TITLE, g_title);
        SetDlgItemTextA(dialog, IDC_PROGRESS_STATUS, g_status);
        UnlockTexts();
        EnableWindow(GetDlgItem(dialog, IDOK), g_hideEnabled);
        if (g_modeless) {
            intptr_t x = 0, y = 0;
            if (GetSetting(SETTING_PROGRESS_WND_X, &x) == ST_OK &&
                GetSetting(SETTING_PROGRESS_WND_Y, &y) == ST_OK)
                SetWindowPos(dialog, nullptr, static_cast<int>(x), static_cast<int>(y), 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER);
        } else {
            // The run may have ended before this window came up.
            SetTimer(dialog, kPollTimer, 250, nullptr);
            if (CheckRunFinished())
                PostMessageA(dialog, WM_COMMAND, IDOK, kFromProgram);
        }
        BringToFront(dialog, IDI_TRAY_IDLE);
        return TRUE;
    }
    case WM_TIMER:
        if (wParam == kPollTimer && CheckRunFinished())
            PostMessageA(dialog, WM_COMMAND, IDOK, kFromProgram);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            CloseWindow(dialog, IDOK, lParam == kFromProgram);
            return TRUE;
        case IDC_PROGRESS_SKIP:
            CancelCheck(ST_SKIPPED);
            return TRUE;
        case IDCANCEL:
            CancelCheck(ST_CANCELLED);
            CloseWindow(dialog, IDCANCEL, false);
            return TRUE;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

}  // namespace

int ShowProgress(HWND owner, bool hideEnabled)
{
    if (g_window) {
        BringToFront(g_window, IDI_TRAY_IDLE);
        return 0;
    }
    g_hideEnabled = hideEnabled;
    if (!owner) {
        g_modeless = true;
        HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROGRESS), nullptr,
                                         ProgressProc, 0);
        if (dialog)
            ShowWindow(dialog, SW_SHOW);
        return 0;
    }
    g_modeless = false;
    const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROGRESS), owner,
                                           ProgressProc, 0);
    g_window = nullptr;
    return result == IDOK ? 1 : 0;
}

void CloseProgress()
{
    HWND window = g_window;
    if (window) {
        // A modeless window goes at once (keeping its position); a modal one
        // ends its loop when the command arrives.
        if (g_modeless)
            SendMessageA(window, WM_COMMAND, IDOK, kFromProgram);
        else
            PostMessageA(window, WM_COMMAND, IDOK, kFromProgram);
    }
    LockTexts();
    g_title[0] = '\0';
    g_status[0] = '\0';
    UnlockTexts();
}

void SetProgressTitle(const char* text)
{
    LockTexts();
    CopyText(g_title, sizeof g_title, text);
    char copy[kTextCapacity];
    CopyText(copy, sizeof copy, g_title);
    UnlockTexts();
    HWND window = g_window;
    if (window)
        SetDlgItemTextA(window, IDC_PROGRESS_TITLE, copy);
}

void ProgressCallback(const char* text, intptr_t)
{
    LockTexts();
    CopyText(g_status, sizeof g_status, text);
    char status[kTextCapacity];
    CopyText(status, sizeof status, g_status);
    UnlockTexts();
    HWND window = g_window;
    if (window)
        SetDlgItemTextA(window, IDC_PROGRESS_STATUS, status);
}

void ProgressTexts(char* title, char* status, size_t capacity)
{
    LockTexts();
    CopyText(title, capacity, g_title);
    CopyText(status, capacity, g_status);
    UnlockTexts();
}

HWND ProgressWindow()
{
    return g_window;
}

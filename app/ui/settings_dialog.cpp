// settings_dialog.cpp: the Settings dialog's frame: the tab control with its
// three pages, leaving the pages, "&Profiles...", "Uninstall Pigeonwatch",
// the system menu's "About...", help per page; its opener; and the dial-up
// operations the check engine calls around a run.
#include "app/ui/settings_dialog.h"

#include "app/check/check_engine.h"
#include "app/check/check_scheduler.h"
#include "app/engine/dialup.h"
#include "app/resources/resource_ids.h"
#include "app/settings/dialup_settings.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/ui/about_box.h"
#include "app/ui/profiles_dialog.h"
#include "app/ui/program_help.h"
#include "app/ui/settings_pages.h"
#include "app/ui/window_seams.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "common/resource_text.h"
#include "common/window_front.h"

#include <commctrl.h>

#include <cstdio>

namespace {

const SettingsPage kPages[] = {
    {IDS_TAB_ACCOUNTS, CreateAccountsPage, LeaveAccountsPage, IDH_SETTINGS_ACCOUNTS},
    {IDS_TAB_CONNECTION, CreateConnectionPage, LeaveConnectionPage, IDH_SETTINGS_CONNECTION},
    {IDS_TAB_COMMON, CreateCommonPage, LeaveCommonPage, IDH_SETTINGS_COMMON},
};
constexpr int kPageCount = sizeof kPages / sizeof kPages[0];

// The dialog's end when the uninstall went ahead: the program is quitting.
constexpr INT_PTR kEndedByUninstall = -2;

struct Frame {
    HWND dialog;
    HWND pages[kPageCount];
    POINT pagePosition;
    char caption[64];  // the template's caption, before the profile's name
};
Frame g_frame;

HWND Tabs(HWND dialog)
{
    return GetDlgItem(dialog, IDC_SETTINGS_TABS);
}

void ShowPage(int index)
{
    HWND page = g_frame.pages[index];
    if (page != nullptr)
        SetWindowPos(page, HWND_TOP, g_frame.pagePosition.x, g_frame.pagePosition.y, 0, 0,
                     SWP_NOSIZE | SWP_SHOWWINDOW);
}

void HidePage(int index)
{
    if (index >= 0 && index < kPageCount && g_frame.pages[index] != nullptr)
        ShowWindow(g_frame.pages[index], SW_HIDE);
}

void DestroyPages()
{
    for (HWND& page : g_frame.pages) {
        if (page != nullptr)
            DestroyWindow(page);
        page = nullptr;
    }
}

void FocusFirstControl(HWND dialog, HWND page)
{
    HWND first = GetNextDlgTabItem(page, nullptr, FALSE);
    if (first != nullptr)
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
}

// The pages from the settings of the active profile, page 0 shown.
bool BuildPages(HWND dialog)
{
    char caption[sizeof g_frame.caption + MAX_PATH];
    if (IsProfileActive())
        snprintf(caption, sizeof caption, "%s: %s", g_frame.caption, ActiveProfileName());
    else
        CopyText(caption, sizeof caption, g_frame.caption);
    SetWindowTextA(dialog, caption);

    HWND tabs = Tabs(dialog);
    DestroyPages();
    SendMessageA(tabs, TCM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < kPageCount; ++i) {
        char title[64];
        LoadResourceText(kPages[i].titleId, title, sizeof title);
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = title;
        if (SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item)) < 0)
            return false;
        g_frame.pages[i] = kPages[i].create(dialog);
        if (g_frame.pages[i] == nullptr)
            return false;
    }
    // The page sits in the tab control's display area, 4 pixels further right.
    RECT area;
    GetClientRect(tabs, &area);
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    MapWindowPoints(tabs, dialog, reinterpret_cast<POINT*>(&area), 2);
    g_frame.pagePosition = POINT{area.left + 4, area.top};
    SendMessageA(tabs, TCM_SETCURSEL, 0, 0);
    ShowPage(0);
    FocusFirstControl(dialog, g_frame.pages[0]);
    ShowWindow(tabs, SW_SHOW);
    return true;
}

// Builds the pages; when that fails the user is told and the dialog ends.
bool BuildPagesOrEnd(HWND dialog)
{
    if (BuildPages(dialog))
        return true;
    const DWORD error = GetLastError();
    DestroyPages();
    ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_PIGEONWATCH, IDS_SHELL_WINDOW_FAILED, static_cast<int>(error));
    EndDialog(dialog, 0);
    return false;
}

int SelectedPage(HWND dialog)
{
    return static_cast<int>(SendMessageA(Tabs(dialog), TCM_GETCURSEL, 0, 0));
}

// The page that refused to be left comes to the front.
void SwitchToPage(HWND dialog, int index)
{
    const int shown = SelectedPage(dialog);
    if (shown != index)
        HidePage(shown);
    SendMessageA(Tabs(dialog), TCM_SETCURSEL, index, 0);
    ShowPage(index);
}

// Asks the pages in order whether they may be left; the first that refuses
// stops the pass and is shown. When all agree they are destroyed.
bool LeaveAllPages(HWND dialog, int command)
{
    for (int i = 0; i < kPageCount; ++i) {
        if (g_frame.pages[i] != nullptr && kPages[i].leave(g_frame.pages[i], command) == ST_BAD_ARGUMENT) {
            SwitchToPage(dialog, i);
            return false;
        }
    }
    DestroyPages();
    return true;
}

void OnProfiles(HWND dialog)
{
    for (;;) {
        if (LeaveAllPages(dialog, kLeaveOk))
            break;
        const int answer =
            ShowMessage(dialog, MB_YESNOCANCEL | MB_ICONQUESTION, IDS_TITLE_PIGEONWATCH, IDS_SAVE_SETTINGS);
        if (answer == IDYES)
            continue;
        if (answer == IDNO && LeaveAllPages(dialog, kLeaveCancel))
            break;
        return;
    }
    Seams().openProfilesDialog(dialog, PROFILES_BUSY_PROFILES);
    // Another profile's accounts: the queue was emptied for them, and what is
    // queued now names them as they are.
    if (ProfilesChanged())
        ResetAccountsChanged();
    if (IsProfileActive())
        BuildPagesOrEnd(dialog);
    else
        EndDialog(dialog, 1);
}

void OnUninstall(HWND dialog)
{
    if (!LeaveAllPages(dialog, kLeaveOk))
        return;
    // When it goes ahead the program has shut down under this dialog: the
    // profile is closed and the tray menu is gone.
    if (Seams().uninstall(false, dialog) != 0) {
        EndDialog(dialog, kEndedByUninstall);
        return;
    }
    BuildPagesOrEnd(dialog);
}

void AddAboutItem(HWND dialog)
{
    HMENU system = GetSystemMenu(dialog, FALSE);
    if (system == nullptr)
        return;
    char text[64];
    LoadResourceText(IDS_ABOUT_ITEM, text, sizeof text);
    InsertMenuA(system, 2, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenuA(system, 3, MF_BYPOSITION | MF_STRING, IDM_ABOUT, text);
}

BOOL OnInitDialog(HWND dialog)
{
    g_frame = Frame{};
    g_frame.dialog = dialog;
    HoldChecks(HOLD_SETTINGS, dialog);
    GetWindowTextA(dialog, g_frame.caption, sizeof g_frame.caption);
    SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ProgramIcon(IDI_TRAY_IDLE, 16)));
    BringToFront(dialog, 0);
    AddAboutItem(dialog);
    BuildPagesOrEnd(dialog);
    return FALSE;  // the focus is set
}

INT_PTR CALLBACK FrameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SETTINGS_OK:
            if (LeaveAllPages(dialog, kLeaveOk))
                EndDialog(dialog, kLeaveOk);
            return TRUE;
        case IDCANCEL:
            if (LeaveAllPages(dialog, kLeaveCancel))
                EndDialog(dialog, kLeaveCancel);
            return TRUE;
        case IDOK:
            // Enter moves on to the next field; it never closes the dialog.
            SendMessageA(dialog, WM_NEXTDLGCTL, 0, FALSE);
            return TRUE;
        case IDC_SETTINGS_PROFILES:
            OnProfiles(dialog);
            return TRUE;
        case IDC_SETTINGS_UNINSTALL:
            OnUninstall(dialog);
            return TRUE;
        case IDM_COPY: {
            HWND focus = GetFocus();
            if (focus != nullptr)
                SendMessageA(focus, WM_COPY, 0, 0);
            return TRUE;
        }
        default:
            break;
        }
        break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == (IDM_ABOUT & 0xFFF0)) {
            ShowAboutBox(dialog);
            return TRUE;
        }
        break;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom != IDC_SETTINGS_TABS)
            break;
        if (header->code == TCN_SELCHANGING)
            HidePage(SelectedPage(dialog));
        else if (header->code == TCN_SELCHANGE)
            ShowPage(SelectedPage(dialog));
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, FALSE);
        return TRUE;
    }
    case WM_HELP: {
        const int page = SelectedPage(dialog);
        if (page >= 0 && page < kPageCount)
            ShowHelp(HELP_CONTEXT, kPages[page].helpTopic);
        else
            ShowHelp(HELP_CONTENTS, 0);
        return TRUE;
    }
    case WM_DESTROY:
        DestroyPages();
        return FALSE;
    default:
        break;
    }
    return FALSE;
}

BOOL CALLBACK SendRebuildTree(HWND window, LPARAM)
{
    SendMessageA(window, UM_REBUILDTREE, 0, 0);
    return TRUE;
}

// The tray menu and the timers (and the result window's tree) are built anew.
void RebuildTree()
{
    EnumThreadWindows(GetCurrentThreadId(), SendRebuildTree, 0);
}

// The dialog's loop ended because the program is quitting.
bool QuitPosted()
{
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

// --- dial-up around a check run ---------------------------------------------

void DialForRun(const char* entry)
{
    DialUpDial(entry);
}

void HangUpForRun(bool newMail)
{
    const DialupSettingsRecord* settings = DialupSettings();
    HangUpAfterRun(settings->UseAutoDial, settings->UseAutoHangUp != 0, settings->DontHangUpIfNew != 0, newMail);
}

}  // namespace

void ShowSettingsDialog(HWND owner)
{
    if (!IsProfileActive()) {
        const int chosen = Seams().openProfilesDialog(owner, PROFILES_BUSY_SETTINGS | PROFILES_BUSY_PROFILES);
        if (chosen == 2 || !IsProfileActive()) {
            RebuildTree();
            return;
        }
    }
    if (SettingsWindowOpen(true)) {
        MessageBeep(static_cast<UINT>(-1));
        return;
    }
    // The dialog changes and frees accounts: the check thread has to be gone
    // first, not only asked to stop.
    StopCheckAndWait();
    StopAccountTimers();
    ResetAccountsChanged();

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SETTINGS), owner,
                                           FrameProc, 0);
    HoldChecks(HOLD_SETTINGS, nullptr);
    g_frame.dialog = nullptr;
    if (result == kEndedByUninstall || QuitPosted())
        return;
    if (result == kLeaveOk)
        SaveActiveProfile();
    // The queue names accounts by their places in the list, which additions,
    // renames and deletions have changed.
    if (AccountsChanged())
        ClearCheckQueue();
    RebuildTree();
}

HWND SettingsDialogWindow()
{
    return g_frame.dialog;
}

void OpenGlobalFilters(HWND owner)
{
    intptr_t context = 0;
    if (GetSetting(SETTING_GLOBAL_FILTER_CONTEXT, &context) != ST_OK || context == 0) {
        ShowMessage(owner, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_FILTER_INIT_FAILED, -1);
        return;
    }
    Seams().filterModify(reinterpret_cast<void*>(context), owner);
}

void ConnectSettingsDialog()
{
    WindowSeams seams = Seams();
    seams.showSettingsDialog = ShowSettingsDialog;
    SetWindowSeams(&seams);
    const DialupOps dialup = {DialForRun, HangUpForRun, DialUpConnected};
    SetDialupOps(&dialup);
}

// settings_pages.h: the pages of the Settings dialog and what the frame
// expects of each.
//
// A page is a child dialog of the frame. The frame creates it when it builds
// its pages and asks it to be left when the dialog ends (with "&OK" or
// "&Cancel") or before "&Profiles..." and "Uninstall Pigeonwatch"; the frame
// never looks into a page. A page that refuses to be left (ST_BAD_ARGUMENT)
// keeps the dialog open and is shown; any other answer lets it go, and once
// every page has let go the frame destroys them all.
//
// The Accounts page changes accounts at once, each change with its own
// question; the Connection and Common pages change nothing until they are
// left with "&OK" (the two tray click actions excepted, which are stored
// when chosen).
#pragma once
#include "common/status_code.h"

#include <windows.h>

// The commands that leave the pages.
constexpr int kLeaveOk = 1549;     // "&OK"
constexpr int kLeaveCancel = 2;    // "&Cancel"

struct SettingsPage {
    unsigned titleId;                              // the tab's title
    HWND (*create)(HWND frame);                    // the page window, or null
    StatusCode (*leave)(HWND page, int command);   // 0 to let go, ST_BAD_ARGUMENT to refuse
    DWORD helpTopic;                               // F1 on this page
};

HWND CreateAccountsPage(HWND frame);
StatusCode LeaveAccountsPage(HWND page, int command);
HWND CreateConnectionPage(HWND frame);
StatusCode LeaveConnectionPage(HWND page, int command);
HWND CreateCommonPage(HWND frame);
StatusCode LeaveCommonPage(HWND page, int command);

// Whether the Accounts page added, renamed or deleted an account since the
// dialog opened (the account indices the check queue holds no longer name the
// same accounts then). Cleared by ResetAccountsChanged.
bool AccountsChanged();
void ResetAccountsChanged();

// The pop-up of a tray click action at the point (screen coordinates), over
// owner: the tray menu's items with the accounts in "&Check mail", for the
// single click with "No single click action" (command 1) first; the current
// action is the default item. The command chosen, or 0.
UINT ChooseClickAction(HWND owner, POINT at, bool single);


// settings_dialog.h: the Settings dialog, where the user sets up accounts,
// the connection (dial-up and proxy) and the common settings.
//
// One modal dialog at a time, opened from the tray menu, at a first start
// without accounts, from the result window and from the compose window, all
// through ShowSettingsDialog. While it is open the check engine is held: no
// check starts and the account timers are stopped; they start again when it
// closes.
#pragma once
#include <windows.h>

// Opens the dialog modally over owner (null: no owner). Without an active
// profile the Profiles dialog comes first. When the Settings or the Profiles
// dialog is open already, that one comes to the front with a beep. A running
// check is stopped, and waited for, before the dialog opens. Leaving it with
// "&OK" writes the profile file; afterwards the tray menu and the account
// timers are rebuilt (UM_REBUILDTREE to every window of this thread).
void ShowSettingsDialog(HWND owner);

// The open Settings dialog, null while it is closed.
HWND SettingsDialogWindow();

// The global filter rules in the plug-in's editor, modal over owner (the
// Accounts and the Common page's "&Global Filters").
void OpenGlobalFilters(HWND owner);

// Fills the window seam of the Settings dialog and the check engine's
// dial-up operations (dialling and hanging up around a run by the dial-up
// settings, and whether a connection is up).
void ConnectSettingsDialog();

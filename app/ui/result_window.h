// result_window.h: the result window ("Mail Box"): the accounts in a tree,
// the selected account's messages as they were last seen on its server, and
// everything the user does with them there: open them whole or in part, mark
// them for deletion, reply, forward, return them with a "User unknown"
// report, make filter rules of them, check accounts, clear an account's log.
//
// A resizable dialog run modally without owner on the user-interface thread;
// at most one exists. It talks to no server itself: checks and single
// retrievals go through the check engine, and it registers with the engine
// (SetResultWindow) so that UM_ACCOUNTUPDATED reaches it after each account.
// Windows built elsewhere (compose, report, filter, Settings) are reached
// through the window seams.
#pragma once
#include "app/engine/mail_records.h"

#include <windows.h>

// Opens the result window and returns when it has closed (then new mail is
// acknowledged for all accounts and the working set trimmed), or brings the
// open one to the front.
void ShowResultWindow();

// Asks "Some messages will be deleted. Are you sure?" over owner when the
// account (null: any account) has messages marked for deletion, unless
// ConfirmMsgDel is stored as 0. False when the user answered No.
bool ConfirmPendingDeletions(Account* account, HWND owner);

// Fills the window seams' showResultWindow with this window.
void ConnectResultWindow();

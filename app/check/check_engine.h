// check_engine.h: the check engine: the check thread that empties the check
// queue with one POP3 session per account (or fetches one message for the
// result window), records each account's outcome and announces new mail.
//
// The user-interface thread owns the accounts, their mailboxes and entries;
// a session works on a copy of its account's mailbox, and the outcome is
// carried over on the user-interface thread while the check thread waits
// (mailbox_handover.h). The engine opens no window of its own: it reports
// through the private window messages and the event sink of check_events.h,
// and the dialogs that change accounts hold checks while they are open.
//
// Everything here is called on the user-interface thread (the thread that
// called CheckEngineInit) unless it says otherwise.
#pragma once
#include "app/check/check_events.h"
#include "app/engine/pop3_session.h"
#include "common/status_code.h"

#include <windows.h>

#include <cstdint>

// The engine's hand-over objects: the started event, the check mutex, the
// show event and a message-only window through which the check thread has
// the user-interface thread run the engine's calls. mainWindow receives the
// private messages (UM_SHOWRESULT, UM_NOTIFYNEWMAIL, UM_SHOWFILTERED, UM_QUIT).
bool CheckEngineInit(HWND mainWindow);
void CheckEngineClose();

// Starts a run over the queued accounts (request null) or a single retrieval
// (shown modally over owner with the progress window, returning when the
// message is in the request's buffer). ST_EXISTS while a check runs or a
// single retrieval waits for its thread; ST_SERVER_ERROR while a dialog holds
// checks (it comes to the front).
StatusCode StartCheck(CheckRequest* request, HWND owner);

// Set while a check thread exists (any thread may ask).
bool CheckRunning();
// Set once the running (or last) check has closed its progress window; the
// modal progress window ends by itself when it opens after that.
bool CheckRunFinished();

// Cancels the run (ST_CANCELLED, also hanging up) or skips the account being
// checked (ST_SKIPPED).
void CancelCheck(StatusCode code);
// Cancels a running check and waits for the check thread to end, handling
// the calls it hands to this thread meanwhile. Call it before the accounts
// are freed or replaced: profile switches, the Settings dialog, shutdown.
void StopCheckAndWait();

// The dialogs that change accounts hold checks while they are open: no check
// starts and no run continues meanwhile, and a check asked for brings the
// holding dialog to the front. A dialog says so when it opens (its window)
// and when it closes (null).
enum CheckHolder {
    HOLD_SETTINGS,  // the Settings dialog
    HOLD_PROFILES,  // the Profiles dialog
};
void HoldChecks(CheckHolder holder, HWND dialog);
// True while that dialog is open; with bringToFront it comes to the front.
bool CheckHeldBy(CheckHolder holder, bool bringToFront);
// True while either dialog is open (any thread may ask; only the
// user-interface thread brings a dialog to the front).
bool SettingsWindowOpen(bool bringToFront);

// The result window says when it opens (its window) and closes (null). While
// it is open it receives UM_ACCOUNTUPDATED after each account, checks mark
// the messages they confirm as read, and new mail is not announced by the
// notification window.
void SetResultWindow(HWND window);
HWND ResultWindow();

// New mail seen by the user: marks the account's (null: every account's) new
// and unread messages as read, unless the account keeps removed messages.
// During a run the marking waits until the sessions are over and then covers
// only the messages known before the run. The sink's mailAcknowledged follows.
void AcknowledgeNewMail(Account* account);

// The summary over all accounts (tray icon and tip, run totals).
TraySummary SummarizeAllAccounts();

// Dial-up around a run: dial the entry; hang up after a run (newMail: there
// was new mail) or a cancel; whether a dial-up connection is up. Until set,
// there is no dial-up.
struct DialupOps {
    void (*dial)(const char* entry);
    void (*hangUp)(bool newMail);
    bool (*connected)();
};
void SetDialupOps(const DialupOps* ops);

// The session's display of a filtered message (check thread): sends
// UM_SHOWFILTERED to the main window and waits (10 s at most) until the main
// window calls FilteredMessageShown.
void ShowFilteredMessage(Account* account, const char* messageText);
void FilteredMessageShown();

// Runs fn(argument) on the user-interface thread and returns when it is done:
// directly when called there, else through the engine's window.
void RunOnUiThread(void (*fn)(intptr_t argument), intptr_t argument);
// True on the user-interface thread while it runs a call of the check thread
// (RunOnUiThread). A message sent from elsewhere can arrive meanwhile (the
// call's own system calls let sent messages in, as Shell_NotifyIcon does):
// whatever waits for the check thread must then wait until the call has
// returned (post it to be handled later), since the check thread waits for
// the call.
bool InCheckThreadCall();
// Runs fn(argument) later on the user-interface thread, from its message loop.
void PostToUiThread(void (*fn)(intptr_t argument), intptr_t argument);
// From any thread: the program shuts down (UM_QUIT to the main window).
void RequestShutdown();

// check_scheduler.h: when accounts are checked, and the check thread.
//
// Interval accounts have a system timer each (id 1000 + the account's index);
// scheduled accounts are queued by a clock that ticks every five minutes.
// Accounts due go on the check queue; StartCheck runs one check thread at a
// time, which empties the queue with one POP3 session per account, records
// each account's outcome and announces new mail. The same thread fetches a
// single message for the result window.
//
// Everything here runs on the user-interface thread, except that the check
// thread dequeues and reschedules under the queue lock.
#pragma once
#include "app/engine/pop3_session.h"
#include "app/shell/schedule_rules.h"

#include <windows.h>

enum : UINT_PTR {
    TIMER_CLICK = 32,
    TIMER_ANIMATE = 151,
    TIMER_FLASH = 152,
    TIMER_RETRY = 153,
    TIMER_CLOCK = 154,
};

// Creates the queue lock and starts the retry and clock timers on the main
// window. False when any of them could not be made.
bool SchedulerInit(HWND mainWindow);
void SchedulerStop();

// The check engine's hand-over objects (started event, check mutex).
bool CheckEngineInit();
void CheckEngineClose();

StatusCode Reschedule(uint32_t mode);
// Queues the account of an account timer id (1000 + index) and starts a check
// unless the Settings or Profiles dialog is open. 1 when queued.
int QueueAccount(UINT_PTR timerId);
void StopAccountTimers();
// Empties the check queue (under its lock). Its indices name the accounts of
// the profile that was active when they were queued.
void ClearCheckQueue();

// Starts a run over the queued accounts (request null) or a single retrieval
// (shown modally over owner with the progress window). ST_EXISTS while a check
// runs or a single retrieval waits for its thread; ST_SERVER_ERROR while the
// Settings or Profiles dialog is open.
StatusCode StartCheck(CheckRequest* request, HWND owner);

// Set while a check thread exists.
bool CheckRunning();
// Set once the running (or last) check has closed its progress window; the
// modal progress window ends by itself when it opens after that.
bool CheckRunFinished();

// Cancels the run (ST_CANCELLED, also hanging up) or skips the account being
// checked (ST_SKIPPED).
void CancelCheck(StatusCode code);

// Cancels a running check and waits for the check thread to end, pumping
// this thread's messages meanwhile (the check thread may be waiting for a
// window of this thread). Call it before the accounts are freed or replaced:
// profile switches, the Settings dialog, shutdown.
void StopCheckAndWait();

// True while the Settings or Profiles dialog is open; with bringToFront that
// dialog comes to the front.
bool SettingsWindowOpen(bool bringToFront);
// The Profiles dialog tells the shell when it opens (its window) and closes (null).
void SetProfilesDialogWindow(HWND dialog);

// The account's next check time of day; false when there is none.
bool NextCheckTime(const Account* account, ClockTime* next);

// The tray's animation and flashing timers.
void StartAnimation();
void StopAnimation();
void StartFlash();
void StopFlash();

// The session's filtered-message display, as SessionSeams::showFiltered:
// sends UM_SHOWFILTERED to the main window and waits (10 s at most) for it.
void ShowFilteredMessage(Account* account, const char* messageText);

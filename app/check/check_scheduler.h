// check_scheduler.h: when accounts are checked.
//
// Interval accounts have a system timer each (id 1000 + the account's index);
// scheduled accounts are queued by a clock that ticks every five minutes; a
// retry timer starts a check when accounts wait in the queue. Accounts due go
// on the check queue, a stack under its own lock, which the check thread
// (check_engine.h) empties. The timers belong to the main window and fire on
// the user-interface thread; the check thread dequeues and reschedules under
// the queue lock.
#pragma once
#include "app/check/schedule_rules.h"
#include "common/status_code.h"

#include <windows.h>

enum : UINT_PTR {
    TIMER_RETRY = 153,
    TIMER_CLOCK = 154,
};

// Creates the queue lock and starts the retry and clock timers on the main
// window. False when any of them could not be made.
bool SchedulerInit(HWND mainWindow);
// Kills every account timer and the scheduler's own, and closes the lock.
void SchedulerStop();

// The rescheduling modes SCHED_ARM .. SCHED_AFTER_CANCEL over all accounts;
// the queueing modes queue with the origin given (CHECK_BY_USER for the
// user's check commands) and start a check at once (unless a dialog holds
// checks). ST_NOT_READY when the queue could not be locked.
StatusCode Reschedule(uint32_t mode, CheckOrigin origin = CHECK_AUTOMATIC);
// Queues the account of an account timer id (1000 + index) with the origin
// given, and starts a check unless the Settings or Profiles dialog holds
// checks. 1 when queued.
int QueueAccount(UINT_PTR timerId, CheckOrigin origin = CHECK_AUTOMATIC);
void StopAccountTimers();
// Empties the check queue. Its indices name the accounts of the profile that
// was active when they were queued: a profile switch clears it first.
void ClearCheckQueue();

// The account's next check time of day; false when there is none.
bool NextCheckTime(const Account* account, ClockTime* next);

// For the check engine: whether the queue is empty, and the next account
// index to check (-1 when none) with who queued it.
bool CheckQueueEmpty();
int32_t DequeueAccount(CheckOrigin* origin = nullptr);

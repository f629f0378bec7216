// schedule_rules.h: when accounts are due for a check, and the order in which
// a run takes them.
//
// Everything here is plain logic over the account records: the 5-minute
// schedule masks, the next check time shown to the user, the delay of the
// 5-minute clock, the stack-ordered check queue and the account state changes
// of rescheduling. Starting and killing the system timers is left to the
// caller through SchedulerTimerOps, so the rules run the same under test.
#pragma once
#include "app/engine/mail_records.h"
#include "common/date_time.h"

#include <cstdint>

enum : uint32_t {
    SCHED_ARM = 0,
    SCHED_QUEUE_INCLUDED = 1,
    SCHED_QUEUE_ALL = 2,
    SCHED_AFTER_RUN = 3,
    SCHED_AFTER_CANCEL = 4,
};

// Account timers have id 1000 + the account's index.
constexpr uint32_t kAccountTimerBase = 1000;
constexpr int kCheckQueueCapacity = 256;

// True when the schedule (25 words: word 0 every hour, word 1 + h hour h, bit k
// minute 5k) selects hour:minute. Hour -1 or minute 65535 ask whether any word
// is set at all. A minute that is not a multiple of 5 never matches.
bool ScheduleMatches(const uint16_t* schedule, int hour, int minute);

struct ClockTime {
    int hour;
    int minute;
    int second;
};

// The account's next check as a time of day, given the local time now.
// Interval accounts: TimerStart + ChkTime minutes. Scheduled accounts: the
// first selected 5-minute mark strictly after now, looking up to a day ahead;
// false when the schedule selects nothing.
bool NextCheckTimeAt(const Account* account, const DateTime& now, ClockTime* next);

// Milliseconds until just after the next 5-minute mark (the clock timer's
// next period) for a local time of minute:second.millisecond.
uint32_t ClockDelayMs(int minute, int second, int millisecond);

// Who put an account on the check queue: a timer (the account's interval,
// the schedule's clock, the check at start) or the user (a check command of
// the tray or the result window). Only a check the user asked for may put
// questions to the user, such as whether to trust a server's certificate.
enum CheckOrigin : uint8_t {
    CHECK_AUTOMATIC = 0,
    CHECK_BY_USER = 1,
};

// The check queue: a stack of account indices, each with who queued it; the
// last one put on is taken first.
struct CheckQueue {
    int32_t items[kCheckQueueCapacity];
    int32_t top;  // index of the top item, -1 when empty
    CheckOrigin origins[kCheckQueueCapacity];
};

void QueueClear(CheckQueue* queue);
bool QueueHasRoom(const CheckQueue* queue);
bool QueuePush(CheckQueue* queue, int32_t index, CheckOrigin origin = CHECK_AUTOMATIC);
// Removes every occurrence of index; returns CHECK_BY_USER when the user
// had queued any of them.
CheckOrigin QueueRemove(CheckQueue* queue, int32_t index);
// The next index to check, or -1 when the queue is empty; *origin (when
// given) says who queued it.
int32_t QueuePop(CheckQueue* queue, CheckOrigin* origin = nullptr);
bool QueueContains(const CheckQueue* queue, int32_t index);

// What rescheduling needs from the platform.
struct SchedulerTimerOps {
    // Starts (or restarts) the account's interval timer; false on failure.
    bool (*startTimer)(void* context, int32_t index, uint32_t periodMs);
    void (*killTimer)(void* context, int32_t index);
    // The local time, for TimerStart.
    void (*now)(void* context, DateTime* time);
    // A timer that could not be started in SCHED_ARM (reported to the user).
    void (*timerFailed)(void* context, int32_t index);
    void* context;
};

// The accounts the rules walk, by index.
struct SchedulerAccounts {
    Account* (*at)(void* context, int32_t index);
    int32_t (*count)(void* context);
    void* context;
};

// Puts the account on the queue: kills its timer, removes it from wherever it
// is in the queue, sets state 557 and pushes it. The entry keeps the user as
// its origin when the user had queued the account already: a timer that
// fires meanwhile does not turn the user's request into its own. False when
// the queue is full or the id names no account. (The caller holds the queue
// lock and starts the check afterwards.)
bool QueueAccountRule(CheckQueue* queue, const SchedulerAccounts& accounts,
                      const SchedulerTimerOps& ops, uint32_t timerId,
                      CheckOrigin origin = CHECK_AUTOMATIC);

// The five rescheduling modes over all accounts, walked from the last to the
// first so that a queued run checks them in list order. The queueing modes
// queue with the given origin.
void RescheduleRule(CheckQueue* queue, const SchedulerAccounts& accounts,
                    const SchedulerTimerOps& ops, uint32_t mode,
                    CheckOrigin origin = CHECK_AUTOMATIC);

// Kills every account's timer (removing it from the queue) and sets state 555.
void StopAccountTimersRule(CheckQueue* queue, const SchedulerAccounts& accounts,
                           const SchedulerTimerOps& ops);

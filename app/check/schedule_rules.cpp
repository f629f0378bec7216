// schedule_rules.cpp: schedule masks, next check times, the clock delay, the
// check queue and the account state changes of rescheduling.
#include "app/check/schedule_rules.h"

#include "app/engine/account_fields.h"

namespace {

constexpr int kSlotsPerHour = 12;
constexpr int kSlotsPerDay = 24 * kSlotsPerHour;

}  // namespace

bool ScheduleMatches(const uint16_t* schedule, int hour, int minute)
{
    if (!schedule)
        return false;
    // Either sentinel turns the call into a test of whether the schedule selects anything at all,
    // over all 25 words.
    if (hour == -1 || minute == 65535) {
        for (int i = 0; i < 25; ++i)
            if (schedule[i] != 0)
                return true;
        return false;
    }
    if (minute < 0 || minute % 5 != 0 || minute > 55 || hour < 0 || hour > 23)
        return false;
    // Bit k stands for minute 5k, in the every-hour word 0 or in the hour's own word. For 14:35, k
    // is 7, and bit 7 of word 0 and of word 15 are tested.
    const int k = minute / 5;
    return ((schedule[0] >> k) & 1) != 0 || ((schedule[1 + hour] >> k) & 1) != 0;
}

bool NextCheckTimeAt(const Account* account, const DateTime& now, ClockTime* next)
{
    if (!account || !next)
        return false;
    if (!account->UseSchedule) {
        // Interval accounts need no search: the time is TimerStart plus ChkTime minutes, with the
        // minutes carried into the hour. TimerStart 22:50:10 and ChkTime 90 give 140 minutes, so
        // the result is 00:20:10.
        const int minutes = account->TimerStart.minute + static_cast<int>(account->ChkTime);
        next->minute = minutes % 60;
        next->hour = (minutes / 60 + account->TimerStart.hour) % 24;
        next->second = account->TimerStart.second;
        return true;
    }
    // The first 5-minute mark strictly after now, then every mark of the next
    // day in order: the first one the schedule selects is the next check.
    int slot = now.hour * kSlotsPerHour + now.minute / 5 + 1;
    // At 14:37 the search starts at slot 176, which is 14:40. At 14:35 it starts there too,
    // because the mark now stands on is excluded. From 23:57 the slot is 288, which wraps to
    // 00:00. The last step reaches now's own mark a day later.
    for (int step = 0; step < kSlotsPerDay; ++step, ++slot) {
        const int s = slot % kSlotsPerDay;
        const int hour = s / kSlotsPerHour;
        const int minute = (s % kSlotsPerHour) * 5;
        if (ScheduleMatches(account->Schedule, hour, minute)) {
            next->hour = hour;
            next->minute = minute;
            next->second = 0;
            return true;
        }
    }
    return false;
}

uint32_t ClockDelayMs(int minute, int second, int millisecond)
{
    const int rest = minute % 5;
    // The delay runs to the next mark plus one millisecond. At 12:30.500 the rest is 2, so 180000
    // - 30000 - 500 + 1 = 149501. Exactly on a mark, as at 10:00.000, a full 300001 follows. The
    // floor keeps the delay at least 1.
    int64_t delay = rest != 0 ? (5 - rest) * 60000 : 300000;
    delay -= 1000 * second;
    delay -= millisecond;
    delay += 1;
    if (delay < 1)
        delay = 1;
    return static_cast<uint32_t>(delay);
}

void QueueClear(CheckQueue* queue)
{
    queue->top = -1;
}

bool QueueHasRoom(const CheckQueue* queue)
{
    return queue->top < kCheckQueueCapacity - 1;
}

bool QueuePush(CheckQueue* queue, int32_t index, CheckOrigin origin)
{
    if (!QueueHasRoom(queue))
        return false;
    ++queue->top;
    queue->items[queue->top] = index;
    queue->origins[queue->top] = origin;
    return true;
}

CheckOrigin QueueRemove(CheckQueue* queue, int32_t index)
{
    CheckOrigin removed = CHECK_AUTOMATIC;
    int32_t kept = -1;
    // The removal compacts in place and keeps the order of the entries that stay, so the rest of
    // the run keeps its sequence.
    for (int32_t i = 0; i <= queue->top; ++i) {
        if (queue->items[i] != index) {
            ++kept;
            queue->items[kept] = queue->items[i];
            queue->origins[kept] = queue->origins[i];
        } else if (queue->origins[i] == CHECK_BY_USER) {
            removed = CHECK_BY_USER;
        }
    }
    queue->top = kept;
    return removed;
}

int32_t QueuePop(CheckQueue* queue, CheckOrigin* origin)
{
    if (queue->top < 0)
        return -1;
    if (origin != nullptr)
        *origin = queue->origins[queue->top];
    return queue->items[queue->top--];
}

bool QueueContains(const CheckQueue* queue, int32_t index)
{
    for (int32_t i = 0; i <= queue->top; ++i)
        if (queue->items[i] == index)
            return true;
    return false;
}

namespace {

CheckOrigin KillAccountTimer(CheckQueue* queue, const SchedulerTimerOps& ops, int32_t index)
{
    ops.killTimer(ops.context, index);
    return QueueRemove(queue, index);
}

// Starts the interval timer of an account; false when the system refused it.
bool ArmAccount(const SchedulerTimerOps& ops, Account* account, int32_t index)
{
    // A ChkTime of 0 runs as 1 minute, and larger values are capped at kLongestCheckInterval; 15
    // minutes give a 900000 ms period. TimerStart and the state change only after the timer
    // started, so a refused timer leaves the account as it was.
    uint32_t minutes = account->ChkTime ? account->ChkTime : 1;
    if (minutes > kLongestCheckInterval)
        minutes = kLongestCheckInterval;
    if (!ops.startTimer(ops.context, index, minutes * 60000u))
        return false;
    ops.now(ops.context, &account->TimerStart);
    account->SchedState = SCHED_WAITING;
    return true;
}

void AfterRun(const SchedulerTimerOps& ops, Account* account, int32_t index)
{
    // Only accounts whose check has ended are touched. Included interval accounts get their timer
    // again. Scheduled or excluded accounts go idle, as does one whose timer was refused, and that
    // refusal is not reported here.
    if (account->SchedState != SCHED_CHECKED)
        return;
    if (account->CheckIt && !account->UseSchedule) {
        if (!ArmAccount(ops, account, index))
            account->SchedState = SCHED_IDLE;
    } else {
        account->SchedState = SCHED_IDLE;
    }
}

}  // namespace

bool QueueAccountRule(CheckQueue* queue, const SchedulerAccounts& accounts,
                      const SchedulerTimerOps& ops, uint32_t timerId, CheckOrigin origin)
{
    // Room is tested before the account is taken out of the queue, so a full queue refuses even an
    // account already on it and leaves that entry where it is.
    if (!QueueHasRoom(queue) || timerId < kAccountTimerBase)
        return false;
    const int32_t index = static_cast<int32_t>(timerId - kAccountTimerBase);
    if (index >= accounts.count(accounts.context))
        return false;
    Account* account = accounts.at(accounts.context, index);
    if (!account)
        return false;
    // Every earlier entry of the account is removed first, so it ends up once, at the top, and is
    // checked next. QueuePush cannot fail here, because room was checked and the removal only
    // frees more.
    if (KillAccountTimer(queue, ops, index) == CHECK_BY_USER)
        origin = CHECK_BY_USER;
    account->SchedState = SCHED_QUEUED;
    QueuePush(queue, index, origin);
    return true;
}

void RescheduleRule(CheckQueue* queue, const SchedulerAccounts& accounts,
                    const SchedulerTimerOps& ops, uint32_t mode, CheckOrigin origin)
{
    // Walking backwards pushes the last account first. With accounts 0, 1 and 2, the pushes are 2,
    // 1, 0, and QueuePop returns 0, 1, 2.
    for (int32_t index = accounts.count(accounts.context) - 1; index >= 0; --index) {
        Account* account = accounts.at(accounts.context, index);
        if (!account)
            continue;
        switch (mode) {
        case SCHED_QUEUE_ALL:
            QueueAccountRule(queue, accounts, ops, kAccountTimerBase + index, origin);
            break;
        case SCHED_QUEUE_INCLUDED:
            if (account->CheckIt) {
                QueueAccountRule(queue, accounts, ops, kAccountTimerBase + index, origin);
                break;
            }
            // An excluded account falls through to the arming test, whose CheckIt condition leaves
            // it as it is.
            [[fallthrough]];
        case SCHED_ARM:
            // Running timers and queued accounts are left alone, so their TimerStart and next
            // check time are not reset.
            if (account->CheckIt && !account->UseSchedule &&
                account->SchedState != SCHED_WAITING && account->SchedState != SCHED_QUEUED) {
                if (!ArmAccount(ops, account, index) && ops.timerFailed)
                    ops.timerFailed(ops.context, index);
            }
            break;
        case SCHED_AFTER_CANCEL:
            if (account->SchedState == SCHED_QUEUED || account->SchedState == SCHED_CHECKED) {
                QueueRemove(queue, index);
                // An account that was queued but never checked is handled as
                // one whose check has ended, so that its timer runs again.
                account->SchedState = SCHED_CHECKED;
            }
            AfterRun(ops, account, index);
            break;
        case SCHED_AFTER_RUN:
            AfterRun(ops, account, index);
            break;
        default:
            break;
        }
    }
}

void StopAccountTimersRule(CheckQueue* queue, const SchedulerAccounts& accounts,
                           const SchedulerTimerOps& ops)
{
    const int32_t count = accounts.count(accounts.context);
    for (int32_t index = 0; index < count; ++index) {
        Account* account = accounts.at(accounts.context, index);
        if (!account)
            continue;
        KillAccountTimer(queue, ops, index);
        account->SchedState = SCHED_IDLE;
    }
}

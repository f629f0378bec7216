// check_scheduler.cpp: the account timers, the 5-minute clock, the retry
// timer and the check queue under its lock.
#include "app/check/check_scheduler.h"

#include "app/check/check_engine.h"
#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/dialup_settings.h"
#include "app/settings/global_settings.h"
#include "common/event_trace.h"
#include "common/message_box.h"

#include <cstring>

namespace {

// How long queue users wait for its lock; past that the program shuts down.
constexpr DWORD kQueueWaitMs = 60000;
// The retry timer's period: 30 s.
constexpr UINT kRetryMs = 30000;
// The clock timer's first period, and its fallback when the computed delay cannot be set.
constexpr UINT kTickMs = 1000;

HWND g_window;
HANDLE g_queueMutex;
// top -1 marks the queue empty, as CheckQueueEmpty tests with top < 0.
CheckQueue g_queue = {{}, -1, {}};

// --- the queue lock -------------------------------------------------------

bool LockQueue()
{
    // No mutex before SchedulerInit or after SchedulerStop: nothing is locked and callers take
    // their failure path.
    if (!g_queueMutex)
        return false;
    const DWORD r = WaitForSingleObject(g_queueMutex, kQueueWaitMs);
    // An abandoned mutex is owned all the same.
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED)
        return true;
    RequestShutdown();
    return false;
}

void UnlockQueue()
{
    if (!ReleaseMutex(g_queueMutex))
        RequestShutdown();
}

// --- the rules' view of the platform ---------------------------------------

Account* AccountByIndex(void*, int32_t index)
{
    return index < 0 ? nullptr : AccountAt(static_cast<uint32_t>(index));
}

int32_t CountAccounts(void*)
{
    return static_cast<int32_t>(AccountCount());
}

VOID CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD);

bool StartAccountTimer(void*, int32_t index, uint32_t periodMs)
{
    if (!g_window)
        return false;
    TraceEvent("account timer %d armed for %u ms", index, periodMs);
    // An account's timer id is kAccountTimerBase plus its index (index 3 gives kAccountTimerBase +
    // 3); TimerProc and TimerClock pass such ids to QueueAccount.
    return SetTimer(g_window, kAccountTimerBase + index, periodMs, TimerProc) != 0;
}

void KillAccountTimer(void*, int32_t index)
{
    if (g_window)
        KillTimer(g_window, kAccountTimerBase + index);
}

void LocalNow(void*, DateTime* time)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    static_assert(sizeof now == sizeof *time, "DateTime mirrors SYSTEMTIME");
    memcpy(time, &now, sizeof now);
}

// Timers that could not be started while the queue was locked; they are
// reported once it is unlocked, since a message box waits for the user.
struct TimerFailures {
    int count;
    DWORD errors[8];
};

void RecordTimerFailure(void* context, int32_t)
{
    // Read first, before any other call can overwrite the failed SetTimer's error.
    const DWORD error = GetLastError();
    TimerFailures* failures = static_cast<TimerFailures*>(context);
    // At most 8 errors are kept and later ones dropped; a null context, as in kTimerOps used by
    // QueueAccount, records nothing.
    if (failures && failures->count < static_cast<int>(sizeof failures->errors / sizeof failures->errors[0]))
        failures->errors[failures->count++] = error;
}

void ShowTimerFailure(intptr_t error)
{
    ShowMessage(g_window, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_SHELL_TIMER_START_FAILED,
                static_cast<int>(error));
}

void ReportTimerFailures(const TimerFailures& failures)
{
    for (int i = 0; i < failures.count; ++i) {
        // On behalf of the check thread (which waits for this call) the box
        // comes later, from the message loop, so that the thread can end.
        if (InSendMessage())
            PostToUiThread(ShowTimerFailure, static_cast<intptr_t>(failures.errors[i]));
        else
            ShowTimerFailure(static_cast<intptr_t>(failures.errors[i]));
    }
}

const SchedulerAccounts kAccounts = {AccountByIndex, CountAccounts, nullptr};
const SchedulerTimerOps kTimerOps = {StartAccountTimer, KillAccountTimer, LocalNow,
                                     RecordTimerFailure, nullptr};

bool AutomaticCheckingOn()
{
    intptr_t enabled = 1;
    return GetSetting(SETTING_ENABLED, &enabled) != ST_OK || enabled != 0;
}

void TimerClock()
{
    KillTimer(g_window, TIMER_CLOCK);
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Re-armed on every tick with the delay ClockDelayMs derives from the current minute, second
    // and millisecond; a failed SetTimer falls back to 1 s.
    const UINT delay = ClockDelayMs(now.wMinute, now.wSecond, now.wMilliseconds);
    if (!SetTimer(g_window, TIMER_CLOCK, delay, TimerProc))
        SetTimer(g_window, TIMER_CLOCK, kTickMs, TimerProc);
    TraceEvent("clock tick, next in %u ms", delay);
    // Schedules are matched only on minutes divisible by 5: at 10:35 the accounts are looked at,
    // at 10:37 nothing happens.
    if (now.wMinute % 5 != 0 || !AutomaticCheckingOn())
        return;
    const uint32_t count = AccountCount();
    for (uint32_t i = 0; i < count; ++i) {
        const Account* account = AccountAt(i);
        // Each matching account is queued by its timer id, and QueueAccount may start a check at
        // once.
        if (account && account->CheckIt && account->UseSchedule &&
            ScheduleMatches(account->Schedule, now.wHour, now.wMinute))
            QueueAccount(kAccountTimerBase + i);
    }
}

void TimerRetry()
{
    if (SettingsWindowOpen(false) || CheckQueueEmpty() || !AutomaticCheckingOn())
        return;
    // Killed around StartCheck, which can show a message box, so no retry fires inside it; setting
    // it again restarts the 30 s period.
    KillTimer(g_window, TIMER_RETRY);
    StartCheck(nullptr, g_window);
    SetTimer(g_window, TIMER_RETRY, kRetryMs, TimerProc);
}

VOID CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    if (id >= kAccountTimerBase) {
        // An account timer queues its account; with automatic checking off it stops every account
        // timer instead.
        if (AutomaticCheckingOn())
            QueueAccount(id);
        else
            StopAccountTimers();
        return;
    }
    if (id == TIMER_RETRY)
        TimerRetry();
    else if (id == TIMER_CLOCK)
        TimerClock();
}

}  // namespace

bool SchedulerInit(HWND mainWindow)
{
    g_window = mainWindow;
    QueueClear(&g_queue);
    g_queueMutex = CreateMutexA(nullptr, FALSE, nullptr);
    const bool retry = SetTimer(mainWindow, TIMER_RETRY, kRetryMs, TimerProc) != 0;
    const bool clock = SetTimer(mainWindow, TIMER_CLOCK, kTickMs, TimerProc) != 0;
    // Any of the three failing makes init fail; the timers that were set stay set.
    return g_queueMutex && retry && clock;
}

void SchedulerStop()
{
    if (!g_queueMutex)
        return;
    StopAccountTimers();
    KillTimer(g_window, TIMER_RETRY);
    KillTimer(g_window, TIMER_CLOCK);
    // Waits up to 60 s for a holder to release the lock before closing it; LockQueue fails from
    // then on.
    WaitForSingleObject(g_queueMutex, kQueueWaitMs);
    CloseHandle(g_queueMutex);
    g_queueMutex = nullptr;
}

StatusCode Reschedule(uint32_t mode, CheckOrigin origin)
{
    if (!LockQueue())
        return ST_NOT_READY;
    TimerFailures failures{};
    SchedulerTimerOps ops = kTimerOps;
    ops.context = &failures;
    // The rule's timer failures reach failures through ops.context.
    RescheduleRule(&g_queue, kAccounts, ops, mode, origin);
    // Read under the lock; the check itself starts only after unlocking.
    const bool queued = g_queue.top >= 0;
    UnlockQueue();
    // Reported after unlocking, since a message box waits for the user.
    ReportTimerFailures(failures);
    // Queued accounts are checked at once, as QueueAccount does for one.
    if ((mode == SCHED_QUEUE_ALL || mode == SCHED_QUEUE_INCLUDED) && queued && !SettingsWindowOpen(false))
        StartCheck(nullptr, g_window);
    return ST_OK;
}

int QueueAccount(UINT_PTR timerId, CheckOrigin origin)
{
    if (!LockQueue())
        return 0;
    const bool queued =
        QueueAccountRule(&g_queue, kAccounts, kTimerOps, static_cast<uint32_t>(timerId), origin);
    UnlockQueue();
    if (!queued)
        return 0;
    // While a dialog holds checks, the account stays queued for the retry timer.
    if (!SettingsWindowOpen(false))
        StartCheck(nullptr, g_window);
    return 1;
}

void StopAccountTimers()
{
    if (!LockQueue())
        return;
    StopAccountTimersRule(&g_queue, kAccounts, kTimerOps);
    UnlockQueue();
}

void ClearCheckQueue()
{
    if (!LockQueue())
        return;
    QueueClear(&g_queue);
    UnlockQueue();
}

bool NextCheckTime(const Account* account, ClockTime* next)
{
    DateTime now;
    LocalNow(nullptr, &now);
    return NextCheckTimeAt(account, now, next);
}

bool CheckQueueEmpty()
{
    // A queue that cannot be locked counts as empty.
    if (!LockQueue())
        return true;
    const bool empty = g_queue.top < 0;
    UnlockQueue();
    return empty;
}

int32_t DequeueAccount(CheckOrigin* origin)
{
    // -1 on a lock failure, the same answer as for an empty queue.
    if (!LockQueue())
        return -1;
    const int32_t index = QueuePop(&g_queue, origin);
    UnlockQueue();
    return index;
}

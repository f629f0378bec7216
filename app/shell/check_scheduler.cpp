// check_scheduler.cpp: the account timers, the 5-minute clock, the retry
// timer, the check queue under its lock, StartCheck and the check thread.
#include "app/shell/check_scheduler.h"

#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/dialup_settings.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/shell/main_window.h"
#include "app/shell/notice_rules.h"
#include "app/shell/progress_window.h"
#include "app/shell/shell_seams.h"
#include "app/shell/shell_trace.h"
#include "app/shell/tray.h"
#include "common/message_box.h"
#include "common/resource_text.h"

namespace {

// This is how long LockQueue waits before it asks for shutdown and reports the lock as not taken.
constexpr DWORD kQueueWaitMs = 60000;
// This is how long StartCheck waits for a new check thread to report that it started, and how long
// ShowFilteredMessage waits for its message to be shown.
constexpr DWORD kStartWaitMs = 10000;
constexpr UINT kRetryMs = 30000;
constexpr UINT kTickMs = 1000;
// After each run, the check thread trims the process working set to this size, 100 KiB.
constexpr SIZE_T kWorkingSetBytes = 102400;

HWND g_window;
HANDLE g_queueMutex;
// top -1 marks the empty queue; QueueEmpty tests top < 0.
CheckQueue g_queue = {{}, -1};
// The check thread owns this for its whole run. StartCheck probes it with a zero wait to tell
// whether a run is going on.
HANDLE g_checkMutex;
// Manual reset: StartCheck resets it before creating each thread, and the thread sets it once it
// is running.
HANDLE g_startedEvent;
HANDLE g_checkThread;       // the last check thread started (user-interface thread only)
DWORD g_checkThreadId;
volatile LONG g_checkRunning;
volatile LONG g_runFinished;  // the thread has closed the progress window
HWND g_profilesDialog;
bool g_retrievalWaiting;      // a single retrieval waits in its modal progress window

// --- the queue lock -------------------------------------------------------

bool LockQueue()
{
    // Before SchedulerInit or after SchedulerStop there is no mutex, and every queue operation
    // gives up.
    if (!g_queueMutex)
        return false;
    // An abandoned mutex is owned all the same. A 60-second timeout or a failed wait asks the
    // program to shut down and reports the lock as not taken.
    const DWORD r = WaitForSingleObject(g_queueMutex, kQueueWaitMs);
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
    // Negative indexes map to null without reaching AccountAt.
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
    ShellTrace("account timer %d armed for %u ms", index, periodMs);
    // The timer id is kAccountTimerBase plus the account index. This is how TimerProc tells
    // account timers from the fixed ones, and it is the id TimerProc hands to QueueAccount.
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
    // Copies the SYSTEMTIME bytewise into DateTime. The static_assert checks only that the sizes
    // agree, so the field order of DateTime must follow SYSTEMTIME.
    memcpy(time, &now, sizeof now);
}

// Timers that could not be started while the queue was locked; they are
// reported once it is unlocked, since a message box waits for the user.
struct TimerFailures {
    int count;
    // There is room for eight errors; further failures in one reschedule are dropped.
    DWORD errors[8];
};

void RecordTimerFailure(void* context, int32_t)
{
    // The last error is read first, before anything else can overwrite the error of the failed
    // timer call.
    const DWORD error = GetLastError();
    TimerFailures* failures = static_cast<TimerFailures*>(context);
    // A null context, as in kTimerOps itself, records nothing. Only Reschedule supplies a
    // TimerFailures.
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
// QueueAccount and StopAccountTimers share this table with its null context. Reschedule copies it
// to attach its own failure list.
const SchedulerTimerOps kTimerOps = {StartAccountTimer, KillAccountTimer, LocalNow,
                                     RecordTimerFailure, nullptr};

bool AutomaticCheckingOn()
{
    intptr_t enabled = 1;
    // Checking counts as on when the setting cannot be read or is nonzero.
    return GetSetting(SETTING_ENABLED, &enabled) != ST_OK || enabled != 0;
}

bool QueueEmpty()
{
    // A lock failure reads as empty, so no check is started on it.
    if (!LockQueue())
        return true;
    const bool empty = g_queue.top < 0;
    UnlockQueue();
    return empty;
}

int32_t DequeueAccount()
{
    // Returns -1 when the lock cannot be taken. The check loop ends on any negative index.
    if (!LockQueue())
        return -1;
    const int32_t index = QueuePop(&g_queue);
    UnlockQueue();
    return index;
}

bool DialupRequiredButDown()
{
    const DialupSettingsRecord* dialup = DialupSettings();
    // True only when UseAutoDial is 2 and the dial-up seam reports no connection. Queued accounts
    // then wait for the retry timer.
    return dialup && dialup->UseAutoDial == 2 && !Seams().dialupConnected();
}

// Waits for an object while the messages sent to this thread are handled.
DWORD WaitHandlingSentMessages(HANDLE object, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        // The remaining time is worked out again after each sent message: with 500 ms asked and
        // 120 ms elapsed, the next wait is 380 ms. Unsigned subtraction keeps this right across a
        // GetTickCount wrap.
        const DWORD elapsed = GetTickCount() - start;
        const DWORD rest = milliseconds == INFINITE ? INFINITE
                           : elapsed >= milliseconds ? 0 : milliseconds - elapsed;
        const DWORD r = MsgWaitForMultipleObjects(1, &object, FALSE, rest, QS_SENDMESSAGE);
        // WAIT_OBJECT_0 + 1 means a message was sent to this thread. Any other result (the object,
        // a timeout or a failure) is returned.
        if (r != WAIT_OBJECT_0 + 1)
            return r;
        MSG msg;
        // Peeking with PM_QS_SENDMESSAGE runs the pending sent messages. This lets another
        // thread's SendMessage to this thread complete while this thread waits.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void TimerClock()
{
    // The clock timer is re-armed with a fresh delay from ClockDelayMs each time. If that timer
    // cannot be set, a 1-second tick keeps the clock going.
    KillTimer(g_window, TIMER_CLOCK);
    SYSTEMTIME now;
    GetLocalTime(&now);
    const UINT delay = ClockDelayMs(now.wMinute, now.wSecond, now.wMilliseconds);
    if (!SetTimer(g_window, TIMER_CLOCK, delay, TimerProc))
        SetTimer(g_window, TIMER_CLOCK, kTickMs, TimerProc);
    // Schedules are looked at only on minutes divisible by five (10:35, for example, but not
    // 10:36), and only while automatic checking is on.
    if (now.wMinute % 5 != 0 || !AutomaticCheckingOn())
        return;
    const uint32_t count = AccountCount();
    for (uint32_t i = 0; i < count; ++i) {
        const Account* account = AccountAt(i);
        // The account is queued under its timer id, the same form an account timer uses.
        if (account && account->CheckIt && account->UseSchedule &&
            ScheduleMatches(account->Schedule, now.wHour, now.wMinute))
            QueueAccount(kAccountTimerBase + i);
    }
}

void TimerRetry()
{
    // While a settings window is open, the queue is empty or checking is off, the retry timer
    // keeps running untouched.
    if (SettingsWindowOpen(false) || QueueEmpty() || !AutomaticCheckingOn())
        return;
    // The timer is killed and set again around the attempt, so the next retry comes a full 30
    // seconds later. When dial-up is required but down, no check starts and only the timer is
    // re-armed.
    KillTimer(g_window, TIMER_RETRY);
    if (!DialupRequiredButDown())
        StartCheck(nullptr, g_window);
    SetTimer(g_window, TIMER_RETRY, kRetryMs, TimerProc);
}

VOID CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    // Ids from kAccountTimerBase up are account timers. When checking has been turned off, the
    // first one to fire stops all of them.
    if (id >= kAccountTimerBase) {
        if (AutomaticCheckingOn())
            QueueAccount(id);
        else
            StopAccountTimers();
        return;
    }
    switch (id) {
    case TIMER_ANIMATE: AnimateTrayIcon(); break;
    case TIMER_FLASH: FlashTrayIcon(); break;
    case TIMER_RETRY: TimerRetry(); break;
    case TIMER_CLOCK: TimerClock(); break;
    default: break;
    }
}

// --- calls the check thread hands to the user-interface thread -------------

void UiReschedule(intptr_t mode) { Reschedule(static_cast<uint32_t>(mode)); }
void UiStartAnimation(intptr_t) { StartAnimation(); }
void UiStopAnimation(intptr_t) { StopAnimation(); }
void UiStopFlash(intptr_t) { StopFlash(); }
void UiStartFlash(intptr_t) { StartFlash(); }
void UiEnableCancel(intptr_t on) { EnableCancelItem(on != 0); }
void UiCloseProgress(intptr_t) { CloseProgress(); }
void UiSaveProfile(intptr_t) { SaveActiveProfile(); }
void UiSummary(intptr_t totals)
{
    // totals is the address of the check thread's three-element array; UpdateTraySummary gets its
    // three entries.
    uint32_t* t = reinterpret_cast<uint32_t*>(totals);
    UpdateTraySummary(&t[0], &t[1], &t[2]);
}

void HangUp(bool newMail)
{
    Seams().hangUp(newMail);
}

void EndThread()
{
    // Releases the check mutex first, then clears the running flag. Every exit made after the
    // mutex was taken comes through here.
    ReleaseMutex(g_checkMutex);
    InterlockedExchange(&g_checkRunning, 0);
}

bool ResultWindowOpen()
{
    return Seams().resultWindow() != nullptr;
}

DWORD WINAPI CheckThread(void* parameter)
{
    CheckRequest* request = static_cast<CheckRequest*>(parameter);
    InterlockedExchange(&g_checkRunning, 1);
    // The event is set before waiting for the mutex because StartCheck holds the mutex until this
    // event is set. Waiting first would keep both threads waiting until StartCheck gives up after
    // 10 seconds.
    SetEvent(g_startedEvent);
    const DWORD got = WaitForSingleObject(g_checkMutex, INFINITE);
    if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) {
        InterlockedExchange(&g_checkRunning, 0);
        return 0;
    }
    // A null request means check mode: accounts come from the queue, and own stands in for the
    // request, with its Account set for each account.
    const bool checkMode = request == nullptr;
    CheckRequest own{};
    if (checkMode) {
        // The queue may have been emptied between StartCheck and here, and the thread then ends
        // without a run.
        if (QueueEmpty()) {
            EndThread();
            return 0;
        }
        CallOnUiThread(UiEnableCancel, 1);
        request = &own;
    }
    ShellTrace("check run begins");

    intptr_t visual = VISUAL_RESULT_WINDOW;
    // visual stays at VISUAL_RESULT_WINDOW when the setting cannot be read.
    GetSetting(SETTING_NEW_MAIL_VISUAL, &visual);
    CallOnUiThread(UiStopFlash, 0);
    CallOnUiThread(UiStartAnimation, 0);
    SessionRunBegin();
    const DialupSettingsRecord* dialup = DialupSettings();
    // Dials only when UseAutoDial is 1 and an entry name is given.
    if (dialup && dialup->UseAutoDial == 1 && dialup->DialUpEntry && dialup->DialUpEntry[0]) {
        char text[80];
        LoadResourceText(IDS_SHELL_DIALING, text, sizeof text);
        ProgressCallback(text, 0);
        Seams().dial(dialup->DialUpEntry);
    }

    // Acknowledgements of new mail asked for from now on wait for the end of
    // the sessions.
    BeginMailboxWork();
    bool cancelled = false;
    bool clientStarted = false;
    bool clientFailed = false;
    bool defaultSound = false;
    // Check mode runs once for each queued account until the queue is empty or a session is
    // cancelled. A single request runs once.
    for (;;) {
        Account* account = request->Account;
        if (checkMode) {
            const int32_t index = DequeueAccount();
            account = index < 0 ? nullptr : AccountAt(static_cast<uint32_t>(index));
            if (!account)
                break;
            MailboxPrepare(account->Mailbox, account->DontCleanOldMsgs != 0, ResultWindowOpen());
            own.Account = account;
        }
        SetProgressTitle(AccountName(account));
        const StatusCode st = Pop3Session(request, ProgressCallback);

        // Running out of memory ends everything: the sessions, the mailbox work and the check
        // mutex are released before shutdown is requested.
        if (st == ST_NO_MEMORY) {
            ShowMessage(nullptr, MB_OK | MB_ICONSTOP, IDS_TITLE_PIGEONWATCH, IDS_STATUS_NO_MEMORY);
            HangUp(false);
            SessionRunEnd();
            EndMailboxWork();
            EndThread();
            // The user-interface thread shuts down; its quit message belongs there.
            RequestShutdown();
            return static_cast<DWORD>(-1);
        }
        // A settings window opened during the session stops the run without recording results,
        // rescheduling or closing the progress window.
        if (SettingsWindowOpen(false)) {
            HangUp(false);
            SessionRunEnd();
            EndMailboxWork();
            CallOnUiThread(UiStopAnimation, 0);
            EndThread();
            return 0;
        }
        if (checkMode) {
            // ST_OK gives RESULT_OK and ST_TIMEOUT gives RESULT_NONE. Every other code,
            // ST_CANCELLED included, gives RESULT_ERROR.
            account->CheckResult = st == ST_OK ? RESULT_OK : st == ST_TIMEOUT ? RESULT_NONE : RESULT_ERROR;
            MailboxRecount(account->Mailbox, st);
            SessionStatusText(account->StatusText, sizeof account->StatusText);
            LocalNow(nullptr, &account->LastCheck);
            account->SchedState = SCHED_CHECKED;
            ShellTrace("account %s: %s", AccountName(account), account->StatusText);
            HWND result = Seams().resultWindow();
            // The message is sent, not posted, so the result window shows this account before the
            // next one is checked.
            if (result)
                SendMessageA(result, UM_ACCOUNTUPDATED, 0, reinterpret_cast<LPARAM>(account));
            intptr_t onlyOnce = 0, remind = 0;
            GetSetting(SETTING_NOTIFY_ONLY_ONCE, &onlyOnce);
            GetSetting(SETTING_REMIND_LATER, &remind);
            const AccountNotice notice = DecideAccountNotice(account, visual, onlyOnce != 0, remind == 1);
            if (notice.playOwnSound)
                PlayNewMailSound(account);
            if (notice.playDefaultSound)
                defaultSound = true;
            if (notice.startClient) {
                // A started client marks the mailbox read. A failure is remembered for the run's
                // notice.
                if (StartMailClient(account, nullptr)) {
                    MailboxMarkAllRead(account->Mailbox);
                    clientStarted = true;
                } else {
                    clientFailed = true;
                }
            }
        }
        // A cancelled session still has its account's result recorded above before the loop ends.
        if (st == ST_CANCELLED) {
            cancelled = true;
            break;
        }
        if (!checkMode)
            break;
    }

    SessionRunEnd();
    EndMailboxWork();
    CallOnUiThread(UiStopAnimation, 0);
    uint32_t totals[3] = {0, 0, 0};
    // The user-interface thread fills the three counts (new, unread and other, as the trace line
    // names them) through UpdateTraySummary.
    CallOnUiThread(UiSummary, reinterpret_cast<intptr_t>(totals));
    if (!checkMode)
        totals[0] = totals[1] = totals[2] = 0;
    if (defaultSound)
        PlayNewMailSound(nullptr);
    // The hang-up is told of new mail when a client was started or any count is nonzero.
    if (checkMode)
        HangUp(clientStarted || totals[0] != 0 || totals[1] != 0 || totals[2] != 0);
    CallOnUiThread(UiReschedule, cancelled ? SCHED_AFTER_CANCEL : SCHED_AFTER_RUN);
    // The flag is set before the progress window is closed, so CheckRunFinished is already true
    // when the close arrives.
    InterlockedExchange(&g_runFinished, 1);
    CallOnUiThread(UiCloseProgress, 0);

    if (checkMode) {
        CallOnUiThread(UiEnableCancel, 0);
        TraySummary sum{};
        sum.newChecked = totals[0];
        sum.unreadChecked = totals[1];
        sum.other = totals[2];
        intptr_t onlyOnce = 0, remind = 0;
        GetSetting(SETTING_NOTIFY_ONLY_ONCE, &onlyOnce);
        GetSetting(SETTING_REMIND_LATER, &remind);
        const RunFacts facts{visual, onlyOnce != 0, remind == 1, clientFailed, ResultWindowOpen()};
        const RunNotice notice = DecideRunNotice(sum, facts);
        // The result message is posted, so the result window opens after this thread moves on. The
        // new-mail notice below is sent instead and waits for the window's handling.
        if (notice.showResult)
            PostMessageA(g_window, UM_SHOWRESULT, 0, 0);
        if (notice.clearRemindLater)
            SetSetting(SETTING_REMIND_LATER, 0);
        if (notice.notify)
            SendMessageA(g_window, UM_NOTIFYNEWMAIL, notice.notifyCount, 0);
        if (notice.flash)
            CallOnUiThread(UiStartFlash, 0);
        if (AutomaticCheckingOn())
            CallOnUiThread(UiReschedule, SCHED_ARM);
        if (notice.saveProfile)
            CallOnUiThread(UiSaveProfile, 0);
        ShellTrace("check run ends: %u new, %u unread, %u other", totals[0], totals[1], totals[2]);
    }
    SetProcessWorkingSetSize(GetCurrentProcess(), kWorkingSetBytes, kWorkingSetBytes);
    EndThread();
    return 0;
}

// Ends the check thread's own windows (the password prompt, a message box) so
// that it can see the cancel.
BOOL CALLBACK CancelThreadWindow(HWND window, LPARAM)
{
    // Posts IDCANCEL to each top-level window of the check thread. Returning TRUE lets the
    // enumeration reach all of them.
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

}  // namespace

bool SchedulerInit(HWND mainWindow)
{
    // Clears the queue, creates its lock, and starts the retry timer and a 1-second clock that
    // TimerClock then re-aligns. Any failure returns false, though timers already set stay set.
    g_window = mainWindow;
    QueueClear(&g_queue);
    g_queueMutex = CreateMutexA(nullptr, FALSE, nullptr);
    const bool retry = SetTimer(mainWindow, TIMER_RETRY, kRetryMs, TimerProc) != 0;
    const bool clock = SetTimer(mainWindow, TIMER_CLOCK, kTickMs, TimerProc) != 0;
    return g_queueMutex && retry && clock;
}

void SchedulerStop()
{
    if (!g_queueMutex)
        return;
    // Account timers are stopped while the lock still exists, since StopAccountTimers needs it.
    StopAccountTimers();
    KillTimer(g_window, TIMER_ANIMATE);
    KillTimer(g_window, TIMER_FLASH);
    KillTimer(g_window, TIMER_RETRY);
    KillTimer(g_window, TIMER_CLOCK);
    // Waits up to 60 s for any holder of the lock to finish before the handle is closed; the
    // wait's result is not checked. Afterwards, LockQueue fails at once.
    WaitForSingleObject(g_queueMutex, kQueueWaitMs);
    CloseHandle(g_queueMutex);
    g_queueMutex = nullptr;
}

bool CheckEngineInit()
{
    // The event is created manual-reset and not signalled.
    g_startedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_checkMutex = CreateMutexA(nullptr, FALSE, nullptr);
    return g_startedEvent && g_checkMutex;
}

void CheckEngineClose()
{
    // Only the kept handle is closed; the thread is not waited for here.
    if (g_checkThread) {
        CloseHandle(g_checkThread);
        g_checkThread = nullptr;
    }
    if (g_startedEvent)
        CloseHandle(g_startedEvent);
    if (g_checkMutex)
        CloseHandle(g_checkMutex);
    g_startedEvent = nullptr;
    g_checkMutex = nullptr;
}

StatusCode Reschedule(uint32_t mode)
{
    if (!LockQueue())
        return ST_NOT_READY;
    // Timer failures are collected under the lock and shown after it is released, since a message
    // box waits for the user.
    TimerFailures failures{};
    SchedulerTimerOps ops = kTimerOps;
    ops.context = &failures;
    RescheduleRule(&g_queue, kAccounts, ops, mode);
    const bool queued = g_queue.top >= 0;
    UnlockQueue();
    ReportTimerFailures(failures);
    // Queued accounts are checked at once, as QueueAccount does for one.
    if ((mode == SCHED_QUEUE_ALL || mode == SCHED_QUEUE_INCLUDED) && queued && !SettingsWindowOpen(false))
        StartCheck(nullptr, g_window);
    return ST_OK;
}

int QueueAccount(UINT_PTR timerId)
{
    // Returns 1 when the account was queued, even if an open settings window keeps the check from
    // starting now; the retry timer starts it later.
    if (!LockQueue())
        return 0;
    const bool queued = QueueAccountRule(&g_queue, kAccounts, kTimerOps, static_cast<uint32_t>(timerId));
    UnlockQueue();
    if (!queued)
        return 0;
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

bool CheckRunning()
{
    // The flag is read without the lock; it is written only with interlocked exchanges.
    return g_checkRunning != 0;
}

void CancelCheck(StatusCode code)
{
    SessionAbort(code);
    // Only a cancel hangs up the dial-up line; other abort codes leave it up.
    if (code == ST_CANCELLED)
        HangUp(false);
}

void StopCheckAndWait()
{
    if (!g_checkThread)
        return;
    bool stopped = false;
    // Each 200 ms round aborts the session again and cancels the thread's windows, so a prompt
    // that opened meanwhile is closed too. Sent messages are handled during the wait, so the
    // thread's calls to this thread can finish.
    while (WaitForSingleObject(g_checkThread, 0) != WAIT_OBJECT_0) {
        SessionAbort(ST_CANCELLED);
        EnumThreadWindows(g_checkThreadId, CancelThreadWindow, 0);
        WaitHandlingSentMessages(g_checkThread, 200);
        stopped = true;
    }
    // Hangs up only when the thread was still running.
    if (stopped)
        HangUp(false);
    CloseHandle(g_checkThread);
    g_checkThread = nullptr;
}

StatusCode StartCheck(CheckRequest* request, HWND owner)
{
    // When a settings window is open, it is brought to the front and no check starts.
    if (SettingsWindowOpen(true))
        return ST_SERVER_ERROR;
    // A single retrieval's modal wait keeps its thread to itself: an account
    // timer or the retry timer firing meanwhile leaves the queue for later.
    if (g_retrievalWaiting || !g_checkMutex)
        return ST_EXISTS;
    // An abandoned mutex is owned all the same (its thread ended without
    // releasing it).
    const DWORD got = WaitForSingleObject(g_checkMutex, 0);
    if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED)
        return ST_EXISTS;
    // When nothing is queued, or dial-up is required but down, the mutex is released and the call
    // succeeds without starting a thread.
    if (!request && (QueueEmpty() || DialupRequiredButDown())) {
        if (!ReleaseMutex(g_checkMutex))
            RequestShutdown();
        return ST_OK;
    }
    if (g_checkThread) {
        // The previous thread has ended (it released the check mutex); its
        // handle was kept so that shutdown could wait for it.
        WaitForSingleObject(g_checkThread, INFINITE);
        CloseHandle(g_checkThread);
        g_checkThread = nullptr;
    }
    // The mutex stays owned from here until the thread has signalled, so the thread's own mutex
    // wait cannot succeed before StartCheck has finished setting up.
    ResetEvent(g_startedEvent);
    InterlockedExchange(&g_runFinished, 0);
    InterlockedExchange(&g_checkRunning, 1);
    g_checkThread = CreateThread(nullptr, 0, CheckThread, request, 0, &g_checkThreadId);
    // If there is no thread, or no start signal arrives within 10 s, the session is aborted, the
    // handle dropped, the error shown and the mutex released. ST_OK is returned all the same.
    if (!g_checkThread || WaitForSingleObject(g_startedEvent, kStartWaitMs) != WAIT_OBJECT_0) {
        if (g_checkThread)
            CancelCheck(ST_CANCELLED);
        InterlockedExchange(&g_checkRunning, 0);
        if (g_checkThread) {
            CloseHandle(g_checkThread);
            g_checkThread = nullptr;
        }
        ShowMessage(owner, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_SHELL_CHECK_START_FAILED);
        if (!ReleaseMutex(g_checkMutex))
            RequestShutdown();
        return ST_OK;
    }
    if (!ReleaseMutex(g_checkMutex)) {
        RequestShutdown();
        return ST_OK;
    }
    if (request) {
        // The wait has a handle of its own: a shutdown from within the modal
        // window closes the kept one.
        HANDLE thread = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), g_checkThread, GetCurrentProcess(), &thread,
                             SYNCHRONIZE, FALSE, 0))
            thread = nullptr;
        g_retrievalWaiting = true;
        ShowProgress(owner, false);
        // The wait repeats every 500 ms. If ShowProgress has returned while the thread still runs,
        // the window comes back with the stopping title until the thread ends or shutdown begins.
        while (WaitHandlingSentMessages(thread ? thread : g_checkThread, 500) == WAIT_TIMEOUT) {
            if (ShuttingDown())
                break;
            char text[80];
            LoadResourceText(IDS_SHELL_STOPPING, text, sizeof text);
            SetProgressTitle(text);
            ShowProgress(owner, false);
        }
        g_retrievalWaiting = false;
        if (thread)
            CloseHandle(thread);
    } else {
        intptr_t show = 0;
        // A queued check shows the progress window without an owner, and only when no result
        // window is open and the setting is exactly 1.
        if (!ResultWindowOpen() && GetSetting(SETTING_SHOW_PROGRESS_WINDOW, &show) == ST_OK && show == 1)
            ShowProgress(nullptr, true);
    }
    return ST_OK;
}

bool CheckRunFinished()
{
    return g_runFinished != 0;
}

bool SettingsWindowOpen(bool bringToFront)
{
    // The settings dialog is asked about through the seam. The Profiles dialog counts as open
    // while its window still exists.
    if (Seams().settingsDialogOpen(bringToFront))
        return true;
    HWND profiles = g_profilesDialog;
    if (profiles && IsWindow(profiles)) {
        if (bringToFront)
            BringToFront(profiles, 0);
        return true;
    }
    return false;
}

void SetProfilesDialogWindow(HWND dialog)
{
    g_profilesDialog = dialog;
}

bool NextCheckTime(const Account* account, ClockTime* next)
{
    DateTime now;
    LocalNow(nullptr, &now);
    // The next check time is worked out from the current local time.
    return NextCheckTimeAt(account, now, next);
}

void StartAnimation()
{
    if (g_window)
        SetTimer(g_window, TIMER_ANIMATE, kTickMs, TimerProc);
}

void StopAnimation()
{
    if (g_window)
        KillTimer(g_window, TIMER_ANIMATE);
}

void StartFlash()
{
    if (g_window)
        SetTimer(g_window, TIMER_FLASH, kTickMs, TimerProc);
}

void StopFlash()
{
    if (g_window)
        KillTimer(g_window, TIMER_FLASH);
    // Restores the icon even before the window exists.
    ResetFlashIcon();
}

void ShowFilteredMessage(Account* account, const char* messageText)
{
    // The event is reset before sending, so only the handling of this message ends the wait, which
    // lasts at most 10 s.
    HANDLE shown = ShowEvent();
    if (!g_window)
        return;
    if (shown)
        ResetEvent(shown);
    SendMessageA(g_window, UM_SHOWFILTERED, reinterpret_cast<WPARAM>(AccountName(account)),
                 reinterpret_cast<LPARAM>(messageText));
    if (shown)
        WaitForSingleObject(shown, kStartWaitMs);
}

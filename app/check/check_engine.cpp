// check_engine.cpp: StartCheck, the check thread, cancel and stop, the hold
// of the dialogs, the hand-over of each account's outcome to the
// user-interface thread, and the acknowledgement of new mail.
#include "app/check/check_engine.h"

#include "app/check/check_scheduler.h"
#include "app/check/mailbox_handover.h"
#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/dialup_settings.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "common/event_trace.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "common/resource_text.h"
#include "common/window_front.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Calls the check thread hands to the user-interface thread.
constexpr UINT UM_ENGINE_CALL = WM_USER + 150;
constexpr char kEngineWindowClass[] = "PigeonwatchCheckEngine";

// Up to 10 s for a new check thread to signal g_startedEvent; past that StartCheck treats the
// start as failed.
constexpr DWORD kStartWaitMs = 10000;
// Up to 10 s that ShowFilteredMessage waits for FilteredMessageShown after its send has returned.
constexpr DWORD kShowWaitMs = 10000;
// The working set's minimum and maximum after each run: 102400 bytes, that is 100 KiB.
constexpr SIZE_T kWorkingSetBytes = 102400;

HWND g_mainWindow;
HWND g_engineWindow;
DWORD g_uiThreadId;
// Held by StartCheck while it decides and by the check thread for its whole run; StartCheck
// failing to get it at once means a run is going.
HANDLE g_checkMutex;
HANDLE g_startedEvent;
// Manual-reset event that pairs ShowFilteredMessage with FilteredMessageShown; both skip it when
// it is null.
HANDLE g_showEvent;
HANDLE g_checkThread;       // the last check thread started (user-interface thread only)
DWORD g_checkThreadId;
// Set by StartCheck before the thread is created and by the thread itself; cleared in EndThread
// after the mutex has been released.
volatile LONG g_checkRunning;
volatile LONG g_runFinished;  // the thread has closed the progress window
bool g_retrievalWaiting;      // a single retrieval waits in its modal progress window
// Indexed by CheckHolder; volatile since the check thread also reads it through
// SettingsWindowOpen.
HWND volatile g_holders[2];
HWND g_resultWindow;
DialupOps g_dialup;

// Acknowledgements asked for while the sessions of a run work: carried out
// when they are over (user-interface thread only).
struct Acknowledgements {
    // True from OnUiRunStarted until EndMailboxWork; while set, AcknowledgeNewMail only records
    // what it is asked.
    bool runWorking = false;
    // Set by a null acknowledgement; it covers every account, so the list is then ignored.
    bool all = false;
    // Accounts to acknowledge after the run, without duplicates, since AcknowledgeNewMail checks
    // with std::find before adding.
    std::vector<Account*> accounts;
};
Acknowledgements g_acks;

CheckEventSink g_sink;

// --- the hand-over window ---------------------------------------------------

// How deep the user-interface thread is in calls of the check thread.
int g_engineCallDepth = 0;

// wParam carries the function and lParam its argument, as RunOnUiThread and PostToUiThread pack
// them. The depth counts nested calls, since a call that lets sent messages in can receive
// another; InCheckThreadCall reads it.
LRESULT CALLBACK EngineWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_ENGINE_CALL) {
        ++g_engineCallDepth;
        reinterpret_cast<void (*)(intptr_t)>(wParam)(static_cast<intptr_t>(lParam));
        --g_engineCallDepth;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool CreateEngineWindow()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = EngineWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kEngineWindowClass;
    RegisterClassA(&wc);  // already registered after an earlier start: fine
    // A message-only window belongs to the thread that creates it, so calls sent to it from the
    // check thread run on the user-interface thread; CheckEngineInit therefore has to run there.
    g_engineWindow = CreateWindowExA(0, kEngineWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     wc.hInstance, nullptr);
    return g_engineWindow != nullptr;
}

// Waits for an object while the calls sent to this thread are handled. A
// wait wakes only for messages that arrive after this thread last looked at
// its queue: a call the check thread sent before (while this thread was busy
// with a message of its own, such as UM_QUIT) is handled before each wait,
// or the two threads would wait for each other.
DWORD WaitHandlingSentMessages(HANDLE object, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        // PeekMessage with PM_QS_SENDMESSAGE handles the sent messages already waiting, which the
        // wait below would not wake for.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        // The rest is recomputed after each wake-up, and unsigned subtraction survives a wrap of
        // GetTickCount. With 500 ms asked and 600 elapsed, rest is 0 and the wait returns at once
        // unless the object is signalled.
        const DWORD elapsed = GetTickCount() - start;
        const DWORD rest = milliseconds == INFINITE ? INFINITE
                           : elapsed >= milliseconds ? 0 : milliseconds - elapsed;
        const DWORD r = MsgWaitForMultipleObjects(1, &object, FALSE, rest, QS_SENDMESSAGE);
        // WAIT_OBJECT_0 + 1 means a sent message arrived: loop to handle it and wait again. The
        // object, a timeout or a failure goes back to the caller.
        if (r != WAIT_OBJECT_0 + 1)
            return r;
    }
}

// --- small views of the settings -----------------------------------------

bool AutomaticCheckingOn()
{
    intptr_t enabled = 1;
    // A setting that cannot be read counts as on.
    return GetSetting(SETTING_ENABLED, &enabled) != ST_OK || enabled != 0;
}

bool DialupRequiredButDown()
{
    const DialupSettingsRecord* dialup = DialupSettings();
    // UseAutoDial 2 with no connected op, or one that reports false, keeps StartCheck from
    // starting a run over the queue.
    return dialup && dialup->UseAutoDial == 2 && !(g_dialup.connected && g_dialup.connected());
}

void HangUp(bool newMail)
{
    if (g_dialup.hangUp)
        g_dialup.hangUp(newMail);
}

bool ResultWindowOpen()
{
    HWND window = g_resultWindow;
    return window != nullptr;
}

void LocalNow(DateTime* time)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Only the sizes are checked; the memcpy also relies on DateTime having SYSTEMTIME's field
    // layout.
    static_assert(sizeof now == sizeof *time, "DateTime mirrors SYSTEMTIME");
    memcpy(time, &now, sizeof now);
}

// --- acknowledgements --------------------------------------------------------

// An acknowledgement carried out after a run covers only what the user had
// been told of: the messages that run found stay new, to be announced.
void MarkRead(Account* account, bool afterRun)
{
    // A null account, or one with DontCleanOldMsgs set, is left as it is.
    if (account == nullptr || account->DontCleanOldMsgs)
        return;
    if (afterRun)
        MailboxMarkEarlierRead(account->Mailbox);
    else
        MailboxMarkAllRead(account->Mailbox);
}

void MarkEveryAccountRead(bool afterRun)
{
    const uint32_t count = AccountCount();
    for (uint32_t i = 0; i < count; ++i)
        MarkRead(AccountAt(i), afterRun);
}

// The sessions of a run are over: the acknowledgements that waited for them
// are carried out now.
void EndMailboxWork()
{
    // Cleared first, so that AcknowledgeNewMail marks at once from here on.
    g_acks.runWorking = false;
    if (g_acks.all) {
        MarkEveryAccountRead(true);
    } else {
        for (Account* account : g_acks.accounts)
            MarkRead(account, true);
    }
    g_acks.all = false;
    g_acks.accounts.clear();
}

// --- the check thread's steps on the user-interface thread -------------------

void OnUiRunStarted(intptr_t checkMode)
{
    // From here until EndMailboxWork, acknowledgements are deferred instead of carried out.
    g_acks.runWorking = true;
    if (g_sink.runStarted)
        g_sink.runStarted(checkMode != 0);
}

void OnUiEndMailboxWork(intptr_t)
{
    EndMailboxWork();
}

struct AccountStart {
    Account* account;
    MailboxWork* work;
    StatusCode result;
};

void OnUiAccountStarts(intptr_t parameter)
{
    AccountStart* start = reinterpret_cast<AccountStart*>(parameter);
    Account* account = start->account;
    // Runs on this thread because it owns the mailboxes; start->work receives the session's work,
    // and any status other than ST_OK makes the check thread end the run through EndWithoutMemory.
    start->result = MailboxWorkBegin(account->Mailbox, account->DontCleanOldMsgs != 0, ResultWindowOpen(),
                                     &start->work);
}

struct AccountEnd {
    Account* account;
    MailboxWork* work;
    StatusCode status;
    // Sized like Account::StatusText so that the copy into the account fits.
    char statusText[sizeof(Account::StatusText)];
    intptr_t visual;
    // What MailboxWorkApply returned; ST_NO_MEMORY ends the run.
    StatusCode applied;
    // Decided on this thread, carried out by the check thread once the call has returned.
    AccountNotice notice;
};

void OnUiAccountChecked(intptr_t parameter)
{
    AccountEnd* end = reinterpret_cast<AccountEnd*>(parameter);
    Account* account = end->account;
    // The session's work is applied to the account's mailbox and then freed whatever the status,
    // so the check thread does not free it again.
    end->applied = MailboxWorkApply(end->work, &account->Mailbox, end->status);
    MailboxWorkFree(&end->work);
    const StatusCode st = end->status;
    // ST_OK gives RESULT_OK, ST_TIMEOUT gives RESULT_NONE, and every other status gives
    // RESULT_ERROR.
    account->CheckResult = st == ST_OK ? RESULT_OK : st == ST_TIMEOUT ? RESULT_NONE : RESULT_ERROR;
    CopyText(account->StatusText, sizeof account->StatusText, end->statusText);
    LocalNow(&account->LastCheck);
    account->SchedState = SCHED_CHECKED;
    TraceEvent("account %s: %s", AccountName(account), account->StatusText);
    if (g_resultWindow)
        SendMessageA(g_resultWindow, UM_ACCOUNTUPDATED, 0, reinterpret_cast<LPARAM>(account));
    if (g_sink.accountChecked)
        g_sink.accountChecked(account);
    intptr_t onlyOnce = 0, remind = 0;
    GetSetting(SETTING_NOTIFY_ONLY_ONCE, &onlyOnce);
    GetSetting(SETTING_REMIND_LATER, &remind);
    // Only REMIND_LATER equal to 1 counts as on; any other value is off.
    end->notice = DecideAccountNotice(account, end->visual, onlyOnce != 0, remind == 1);
}

void OnUiClientStarted(intptr_t account)
{
    // Once the account's mail client has started, all its messages count as read.
    MailboxMarkAllRead(reinterpret_cast<Account*>(account)->Mailbox);
}

void OnUiRunTotals(intptr_t totals)
{
    // Deferred acknowledgements are carried out before the summary, so the totals already include
    // them.
    EndMailboxWork();
    // Written into the check thread's local variable, which stays in scope because that thread
    // waits in SendMessage until this returns.
    TraySummary* summary = reinterpret_cast<TraySummary*>(totals);
    *summary = SummarizeAllAccounts();
    if (g_sink.runTotals)
        g_sink.runTotals(*summary);
}

void OnUiReschedule(intptr_t mode)
{
    Reschedule(static_cast<uint32_t>(mode));
}

void OnUiCloseProgress(intptr_t)
{
    if (g_sink.closeProgress)
        g_sink.closeProgress();
}

struct RunEnd {
    bool checkMode;
    RunNotice notice;
};

void OnUiRunEnded(intptr_t parameter)
{
    const RunEnd* end = reinterpret_cast<const RunEnd*>(parameter);
    if (g_sink.runEnded)
        g_sink.runEnded(end->checkMode, end->notice);
}

void OnUiSaveProfile(intptr_t)
{
    SaveActiveProfile();
}

// --- the check thread ----------------------------------------------------------

void Progress(CheckText which, const char* text)
{
    if (g_sink.progress)
        g_sink.progress(which, text);
}

void SessionProgress(const char* text, intptr_t)
{
    Progress(CHECK_TEXT_STATUS, text);
}

// The mutex is released on the check thread, which owns it, before the running flag is cleared.
void EndThread()
{
    ReleaseMutex(g_checkMutex);
    InterlockedExchange(&g_checkRunning, 0);
}

// Out of memory anywhere in a run: the user is told on this thread, and the
// program shuts down on its own.
DWORD EndWithoutMemory()
{
    // The message box is shown on the check thread itself, which keeps the run and the mutex until
    // the user closes it.
    ShowMessage(nullptr, MB_OK | MB_ICONSTOP, IDS_TITLE_PIGEONWATCH, IDS_STATUS_NO_MEMORY);
    HangUp(false);
    SessionRunEnd();
    // Carries out the deferred acknowledgements, since OnUiRunTotals is not reached on this path.
    RunOnUiThread(OnUiEndMailboxWork, 0);
    EndThread();
    RequestShutdown();
    return static_cast<DWORD>(-1);
}

DWORD WINAPI CheckThread(void* parameter)
{
    CheckRequest* request = static_cast<CheckRequest*>(parameter);
    InterlockedExchange(&g_checkRunning, 1);
    // StartCheck waits for this while it still holds the check mutex, so the wait below blocks
    // until StartCheck releases it.
    SetEvent(g_startedEvent);
    const DWORD got = WaitForSingleObject(g_checkMutex, INFINITE);
    // A failed wait leaves the thread without the mutex, so only the flag is cleared and nothing
    // is released.
    if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) {
        InterlockedExchange(&g_checkRunning, 0);
        return 0;
    }
    // A null request is a run over the queued accounts; a request is a single retrieval.
    const bool checkMode = request == nullptr;
    CheckRequest own{};
    if (checkMode) {
        // The queue may have been emptied between StartCheck's look at it and now.
        if (CheckQueueEmpty()) {
            EndThread();
            return 0;
        }
        // own is refilled for each dequeued account and handed to the session in place of a
        // caller's request.
        request = &own;
    }
    TraceEvent("check run begins");

    intptr_t visual = VISUAL_RESULT_WINDOW;
    // Read once: the visual holds for every account of the run.
    GetSetting(SETTING_NEW_MAIL_VISUAL, &visual);
    RunOnUiThread(OnUiRunStarted, checkMode ? 1 : 0);
    SessionRunBegin();
    const DialupSettingsRecord* dialup = DialupSettings();
    // Dials only with UseAutoDial 1, a non-empty entry and a dial op; the dial runs on this thread
    // and holds the run until it returns.
    if (dialup && dialup->UseAutoDial == 1 && dialup->DialUpEntry && dialup->DialUpEntry[0] && g_dialup.dial) {
        char text[80];
        LoadResourceText(IDS_SHELL_DIALING, text, sizeof text);
        Progress(CHECK_TEXT_STATUS, text);
        g_dialup.dial(dialup->DialUpEntry);
    }

    bool cancelled = false;
    bool clientStarted = false;
    bool clientFailed = false;
    bool defaultSound = false;
    for (;;) {
        // For a single retrieval the caller's request names the account; in check mode it is
        // replaced by the dequeued one below.
        Account* account = request->Account;
        AccountStart start{account, nullptr, ST_OK};
        if (checkMode) {
            CheckOrigin origin = CHECK_AUTOMATIC;
            // -1 means the queue is empty or its lock could not be had; both end the loop.
            const int32_t index = DequeueAccount(&origin);
            account = index < 0 ? nullptr : AccountAt(static_cast<uint32_t>(index));
            if (!account)
                break;
            start.account = account;
            RunOnUiThread(OnUiAccountStarts, reinterpret_cast<intptr_t>(&start));
            if (start.result != ST_OK)
                return EndWithoutMemory();
            own.Account = account;
            // The session works on this copy; start.work stays for OnUiAccountChecked to apply and
            // free.
            own.WorkMailbox = MailboxWorkCopy(start.work);
            own.UserAsked = origin == CHECK_BY_USER ? 1 : 0;
        }
        Progress(CHECK_TEXT_TITLE, AccountName(account));
        const StatusCode st = Pop3Session(request, SessionProgress);

        if (st == ST_NO_MEMORY) {
            MailboxWorkFree(&start.work);
            return EndWithoutMemory();
        }
        // Checked after every session, so a Settings or Profiles dialog opened meanwhile stops the
        // run before the next account.
        if (SettingsWindowOpen(false)) {
            // The dialog changes the accounts: this run ends here, and its
            // last session's outcome is not recorded.
            MailboxWorkFree(&start.work);
            HangUp(false);
            SessionRunEnd();
            RunOnUiThread(OnUiEndMailboxWork, 0);
            RunEnd end{checkMode, RunNotice{}};
            RunOnUiThread(OnUiRunEnded, reinterpret_cast<intptr_t>(&end));
            EndThread();
            return 0;
        }
        if (checkMode) {
            AccountEnd end{};
            end.account = account;
            // The work passes to end, and OnUiAccountChecked frees it.
            end.work = start.work;
            end.status = st;
            SessionStatusText(end.statusText, sizeof end.statusText);
            end.visual = visual;
            RunOnUiThread(OnUiAccountChecked, reinterpret_cast<intptr_t>(&end));
            if (end.applied == ST_NO_MEMORY)
                return EndWithoutMemory();
            // The account's own sound plays at once on this thread; the default sound is only
            // noted here and played once after the run.
            if (end.notice.playOwnSound && g_sink.playSound)
                g_sink.playSound(account);
            if (end.notice.playDefaultSound)
                defaultSound = true;
            if (end.notice.startClient) {
                // A missing startMailClient member, or one that returns false, is remembered as a
                // failure for DecideRunNotice.
                if (g_sink.startMailClient && g_sink.startMailClient(account)) {
                    RunOnUiThread(OnUiClientStarted, reinterpret_cast<intptr_t>(account));
                    clientStarted = true;
                } else {
                    clientFailed = true;
                }
            }
        }
        // A cancel ends the loop only after its account's outcome has been recorded.
        if (st == ST_CANCELLED) {
            cancelled = true;
            break;
        }
        // A single retrieval makes exactly one pass.
        if (!checkMode)
            break;
    }

    SessionRunEnd();
    TraySummary totals{};
    RunOnUiThread(OnUiRunTotals, reinterpret_cast<intptr_t>(&totals));
    if (!checkMode)
        totals = TraySummary{};
    if (defaultSound && g_sink.playSound)
        g_sink.playSound(nullptr);
    if (checkMode)
        HangUp(clientStarted || totals.newChecked != 0 || totals.unreadChecked != 0 || totals.other != 0);
    // The scheduler is told whether the run was cancelled or emptied its queue.
    RunOnUiThread(OnUiReschedule, cancelled ? SCHED_AFTER_CANCEL : SCHED_AFTER_RUN);
    // Set before the progress window is closed, so a modal progress window that opens only after
    // this ends by itself.
    InterlockedExchange(&g_runFinished, 1);
    RunOnUiThread(OnUiCloseProgress, 0);

    RunEnd end{checkMode, RunNotice{}};
    if (checkMode) {
        intptr_t onlyOnce = 0, remind = 0;
        GetSetting(SETTING_NOTIFY_ONLY_ONCE, &onlyOnce);
        GetSetting(SETTING_REMIND_LATER, &remind);
        const RunFacts facts{visual, onlyOnce != 0, remind == 1, clientFailed, ResultWindowOpen()};
        end.notice = DecideRunNotice(totals, facts);
        // UM_SHOWRESULT is posted and not waited for; UM_NOTIFYNEWMAIL is sent, so this thread
        // waits until the main window has handled it.
        if (end.notice.showResult)
            PostMessageA(g_mainWindow, UM_SHOWRESULT, 0, 0);
        if (end.notice.clearRemindLater)
            SetSetting(SETTING_REMIND_LATER, 0);
        if (end.notice.notify)
            SendMessageA(g_mainWindow, UM_NOTIFYNEWMAIL, end.notice.notifyCount, 0);
    }
    RunOnUiThread(OnUiRunEnded, reinterpret_cast<intptr_t>(&end));
    if (checkMode) {
        // The account timers are armed again only while automatic checking is on.
        if (AutomaticCheckingOn())
            RunOnUiThread(OnUiReschedule, SCHED_ARM);
        if (end.notice.saveProfile)
            RunOnUiThread(OnUiSaveProfile, 0);
        TraceEvent("check run ends: %u new, %u unread, %u other", totals.newChecked, totals.unreadChecked,
                   totals.other);
    }
    SetProcessWorkingSetSize(GetCurrentProcess(), kWorkingSetBytes, kWorkingSetBytes);
    EndThread();
    return 0;
}

// Ends the check thread's own windows (the password prompt, a message box) so
// that it can see the cancel.
BOOL CALLBACK CancelThreadWindow(HWND window, LPARAM)
{
    // Posted rather than sent, so each of the check thread's windows gets IDCANCEL from its own
    // loop; returning TRUE keeps the enumeration going.
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

}  // namespace

bool CheckEngineInit(HWND mainWindow)
{
    g_mainWindow = mainWindow;
    g_uiThreadId = GetCurrentThreadId();
    // Manual-reset events: StartCheck resets the started event itself before each new thread.
    g_startedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_checkMutex = CreateMutexA(nullptr, FALSE, nullptr);
    g_showEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const bool window = CreateEngineWindow();
    // The show event is not required: ShowFilteredMessage and FilteredMessageShown skip it when it
    // is null.
    return g_startedEvent && g_checkMutex && window;
}

void CheckEngineClose()
{
    // Closes the kept handle without waiting; StopCheckAndWait is the call that waits for the
    // thread.
    if (g_checkThread) {
        CloseHandle(g_checkThread);
        g_checkThread = nullptr;
    }
    // With the mutex null afterwards, a single retrieval still waiting in StartCheck leaves its
    // loop, and later StartCheck calls return ST_EXISTS.
    for (HANDLE* handle : {&g_startedEvent, &g_checkMutex, &g_showEvent}) {
        if (*handle)
            CloseHandle(*handle);
        *handle = nullptr;
    }
    if (g_engineWindow)
        DestroyWindow(g_engineWindow);
    g_engineWindow = nullptr;
    // Drops any deferred acknowledgements along with the run state.
    g_acks = Acknowledgements{};
}

StatusCode StartCheck(CheckRequest* request, HWND owner)
{
    // An open Settings or Profiles dialog is brought to the front and the check refused.
    if (SettingsWindowOpen(true))
        return ST_SERVER_ERROR;
    // A single retrieval's modal wait keeps its thread to itself: an account
    // timer or the retry timer firing meanwhile leaves the queue for later.
    if (g_retrievalWaiting || !g_checkMutex)
        return ST_EXISTS;
    // An abandoned mutex is owned all the same (its thread ended without
    // releasing it).
    const DWORD got = WaitForSingleObject(g_checkMutex, 0);
    // A zero-time wait: any other result means a check thread owns the mutex.
    if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED)
        return ST_EXISTS;
    // A queue run with an empty queue, or with dial-up required but down, has nothing to do; this
    // is not an error.
    if (!request && (CheckQueueEmpty() || DialupRequiredButDown())) {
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
    // Reset before the thread starts, so only the new thread's signal ends the wait below, and the
    // finished flag starts cleared for this run.
    ResetEvent(g_startedEvent);
    InterlockedExchange(&g_runFinished, 0);
    InterlockedExchange(&g_checkRunning, 1);
    // For a single retrieval the thread keeps using request until the wait below ends.
    g_checkThread = CreateThread(nullptr, 0, CheckThread, request, 0, &g_checkThreadId);
    // A thread that was not created, or did not signal within 10 s, counts as a failed start: its
    // session is aborted, its handle closed and the user told.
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
    // Releasing lets the new thread take the mutex and begin; a failed release shuts the program
    // down.
    if (!ReleaseMutex(g_checkMutex)) {
        RequestShutdown();
        return ST_OK;
    }
    if (request) {
        // The wait has a handle of its own: a shutdown from within the modal
        // window closes the kept one.
        HANDLE thread = nullptr;
        // SYNCHRONIZE access is all the waits need; if duplication fails, the kept handle is
        // waited on.
        if (!DuplicateHandle(GetCurrentProcess(), g_checkThread, GetCurrentProcess(), &thread,
                             SYNCHRONIZE, FALSE, 0))
            thread = nullptr;
        // While set, every other StartCheck returns ST_EXISTS, so the queue waits until this
        // retrieval is over.
        g_retrievalWaiting = true;
        if (g_sink.showProgress)
            g_sink.showProgress(owner, false);
        // The modal progress window runs first; once it returns, the loop waits in 500 ms steps
        // while the thread still runs, showing the stopping text and the window again each time;
        // without a showProgress member it waits with no time limit.
        while (WaitHandlingSentMessages(thread ? thread : g_checkThread, 500) == WAIT_TIMEOUT) {
            // The engine was closed meanwhile (the program shuts down).
            if (!g_checkMutex)
                break;
            char text[80];
            LoadResourceText(IDS_SHELL_STOPPING, text, sizeof text);
            Progress(CHECK_TEXT_TITLE, text);
            if (g_sink.showProgress)
                g_sink.showProgress(owner, false);
            else
                WaitHandlingSentMessages(thread ? thread : g_checkThread, INFINITE);
        }
        g_retrievalWaiting = false;
        if (thread)
            CloseHandle(thread);
    } else {
        intptr_t show = 0;
        // The modeless progress window opens only while the result window is closed, the setting
        // reads exactly 1 and the sink has showProgress.
        if (!ResultWindowOpen() && GetSetting(SETTING_SHOW_PROGRESS_WINDOW, &show) == ST_OK && show == 1 &&
            g_sink.showProgress)
            g_sink.showProgress(nullptr, true);
    }
    return ST_OK;
}

bool CheckRunning()
{
    return g_checkRunning != 0;
}

bool CheckRunFinished()
{
    return g_runFinished != 0;
}

void CancelCheck(StatusCode code)
{
    SessionAbort(code);
    // Only a full cancel hangs up; ST_SKIPPED leaves the connection up for the next account.
    if (code == ST_CANCELLED)
        HangUp(false);
}

void StopCheckAndWait()
{
    if (!g_checkThread)
        return;
    bool stopped = false;
    // Each pass aborts the session again and cancels the thread's prompts and message boxes, then
    // waits 200 ms while handling the calls the thread sends here, without which a thread inside
    // RunOnUiThread could not end.
    while (WaitForSingleObject(g_checkThread, 0) != WAIT_OBJECT_0) {
        SessionAbort(ST_CANCELLED);
        EnumThreadWindows(g_checkThreadId, CancelThreadWindow, 0);
        WaitHandlingSentMessages(g_checkThread, 200);
        stopped = true;
    }
    // Hangs up only when the thread was still running at the first look.
    if (stopped)
        HangUp(false);
    CloseHandle(g_checkThread);
    g_checkThread = nullptr;
}

void HoldChecks(CheckHolder holder, HWND dialog)
{
    g_holders[holder] = dialog;
}

bool CheckHeldBy(CheckHolder holder, bool bringToFront)
{
    HWND dialog = g_holders[holder];
    // IsWindow also treats a dialog destroyed without calling HoldChecks as not holding.
    if (dialog == nullptr || !IsWindow(dialog))
        return false;
    // Only the user-interface thread brings the dialog forward; the check thread gets just the
    // answer.
    if (bringToFront && GetCurrentThreadId() == g_uiThreadId)
        BringToFront(dialog, 0);
    return true;
}

bool SettingsWindowOpen(bool bringToFront)
{
    return CheckHeldBy(HOLD_SETTINGS, bringToFront) || CheckHeldBy(HOLD_PROFILES, bringToFront);
}

void SetResultWindow(HWND window)
{
    g_resultWindow = window;
}

HWND ResultWindow()
{
    return g_resultWindow;
}

void AcknowledgeNewMail(Account* account)
{
    // While a run's sessions work, the acknowledgement is only recorded and the sink is not told.
    if (g_acks.runWorking) {
        if (!account)
            g_acks.all = true;
        else if (std::find(g_acks.accounts.begin(), g_acks.accounts.end(), account) == g_acks.accounts.end())
            g_acks.accounts.push_back(account);
        return;
    }
    if (account)
        MarkRead(account, false);
    else
        MarkEveryAccountRead(false);
    // mailAcknowledged follows only a marking carried out at once.
    if (g_sink.mailAcknowledged)
        g_sink.mailAcknowledged(account);
}

TraySummary SummarizeAllAccounts()
{
    const uint32_t count = AccountCount();
    // AccountAt's pointers are passed as they are, in index order.
    std::vector<Account*> accounts;
    accounts.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        accounts.push_back(AccountAt(i));
    return SummarizeAccounts(accounts.data(), static_cast<uint32_t>(accounts.size()));
}

void SetDialupOps(const DialupOps* ops)
{
    // A null ops clears every member, so there is no dial-up afterwards.
    g_dialup = ops ? *ops : DialupOps{};
}

void ShowFilteredMessage(Account* account, const char* messageText)
{
    if (!g_mainWindow)
        return;
    // Reset before the send, so a FilteredMessageShown from an earlier display cannot end this
    // wait.
    if (g_showEvent)
        ResetEvent(g_showEvent);
    SendMessageA(g_mainWindow, UM_SHOWFILTERED, reinterpret_cast<WPARAM>(AccountName(account)),
                 reinterpret_cast<LPARAM>(messageText));
    // On timeout the session goes on all the same.
    if (g_showEvent)
        WaitForSingleObject(g_showEvent, kShowWaitMs);
}

void FilteredMessageShown()
{
    if (g_showEvent)
        SetEvent(g_showEvent);
}

void RunOnUiThread(void (*fn)(intptr_t argument), intptr_t argument)
{
    // Called directly on the user-interface thread, or when no engine window exists (before
    // CheckEngineInit or after CheckEngineClose).
    if (GetCurrentThreadId() == g_uiThreadId || !g_engineWindow) {
        fn(argument);
        return;
    }
    // SendMessage returns only after EngineWindowProc has run fn on the window's thread.
    SendMessageA(g_engineWindow, UM_ENGINE_CALL, reinterpret_cast<WPARAM>(fn), static_cast<LPARAM>(argument));
}

bool InCheckThreadCall()
{
    return GetCurrentThreadId() == g_uiThreadId && g_engineCallDepth > 0;
}

void PostToUiThread(void (*fn)(intptr_t argument), intptr_t argument)
{
    // With no window, or a failed post, fn runs at once on the calling thread.
    if (!g_engineWindow || !PostMessageA(g_engineWindow, UM_ENGINE_CALL, reinterpret_cast<WPARAM>(fn),
                                         static_cast<LPARAM>(argument)))
        fn(argument);
}

void RequestShutdown()
{
    if (g_mainWindow)
        PostMessageA(g_mainWindow, UM_QUIT, 0, 0);
}

void SetCheckEventSink(const CheckEventSink* sink)
{
    g_sink = sink ? *sink : CheckEventSink{};
}

const CheckEventSink& CheckEvents()
{
    return g_sink;
}

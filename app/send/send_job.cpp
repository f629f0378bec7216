// send_job.cpp: send jobs, the send thread and the modal wait behind the
// send progress dialog.
//
// Who holds what. A detached send's thread owns its job and control block
// from the start. Otherwise the caller owns both and ends the thread with
// EndSendThread; the thread touches the control block only until it has
// marked itself finished under the block's lock. When the waiter gives up
// (the program shuts down), it hands both over under the same lock and the
// thread frees them when it ends; the job then goes to whichever of the
// caller (ReleaseSendJob) and the thread lets go of it last.
//
// The progress dialog registers itself as it opens; the thread sends its
// progress texts and its closing command to that dialog, and a dialog that
// opens after the thread has finished ends at once. A server certificate
// that fails its check is put to the user through that dialog too: the
// thread waits until the dialog is open, then has it ask on its own thread.
#include "app/send/send_job.h"

#include "app/engine/dialup.h"
#include "app/resources/resource_ids.h"
#include "app/send/smtp_session.h"
#include "app/settings/account_list.h"
#include "app/settings/dialup_settings.h"
#include "app/settings/global_settings.h"
#include "app/ui/certificate_prompt.h"
#include "app/ui/small_dialogs.h"
#include "common/event_trace.h"
#include "common/fixed_text.h"
#include "common/resource_text.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

struct SendThreadState {
    std::mutex lock;
    HWND dialog = nullptr;   // the progress dialog while it is open
    bool cancelled = false;  // Cancel came; the connection is aborted
    bool finished = false;   // the thread no longer uses the job or the block
    bool abandoned = false;  // the waiter gave up: the thread frees the block
    bool noDialog = false;   // the progress dialog could not be shown
    // Set (under the lock) whenever one of the four above changes, for a
    // thread that waits for the dialog to ask a question over it.
    HANDLE changed = nullptr;
    // Dial-up as set when the send started.
    uint8_t useAutoDial = 0;
    uint8_t autoHangUp = 0;
    uint8_t keepLineIfNew = 0;
    char* dialEntry = nullptr;
    // The session's text; copied into the job unless the job was handed over.
    char errorText[kSendErrorCapacity] = "";
    // The last progress text, for a dialog that opens after it came.
    char progress[128] = "";
};

namespace {

bool (*g_shuttingDown)() = nullptr;

constexpr DWORD kWaitStep = 500;

void ClearSecret(char* text)
{
    if (text != nullptr)
        SecureZeroMemory(text, strlen(text));
}

void FreeJob(SendJob* job)
{
    ClearSecret(job->password);
    for (char* text : {job->heloName, job->server, job->login, job->password, job->proxyServer, job->fromAddress,
                       job->to, job->replyTo, job->fromName, job->cc, job->bcc, job->subject, job->trustedCert,
                       job->accountName})
        free(text);
    free(job);
}

// The thread lets go of a job that was handed over to it.
void DropThreadHold(SendJob* job)
{
    if (InterlockedDecrement(&job->holders) == 0)
        FreeJob(job);
}

void FreeControl(SendThreadControl* control)
{
    if (control->state != nullptr) {
        free(control->state->dialEntry);
        if (control->state->changed != nullptr)
            CloseHandle(control->state->changed);
        delete control->state;
    }
    delete control;
}

void LoadText(unsigned id, char* out, size_t capacity)
{
    LoadResourceText(id, out, int(capacity));
}

// The proxy and dial-up settings, read on the caller's thread (the settings
// belong to the user-interface thread; the check thread reads them too while
// it runs) so that the send thread holds copies of its own.
bool TakeSettings(SendThreadControl* control)
{
    SendJob* job = control->job;
    if (job->proxyServer == nullptr) {
        intptr_t server = 0, param = 0;
        if (GetSetting(SETTING_PROXY_SOCKS_SERVER, &server) == ST_OK && server != 0 &&
            GetSetting(SETTING_PROXY_SOCKS_PARAM, &param) == ST_OK) {
            if (SetJobText(&job->proxyServer, reinterpret_cast<const char*>(server)) != ST_OK)
                return false;
            job->proxyParam = uint32_t(param);
        }
    }
    const DialupSettingsRecord* dialup = DialupSettings();
    SendThreadState* state = control->state;
    if (dialup != nullptr) {
        state->useAutoDial = dialup->UseAutoDial;
        state->autoHangUp = dialup->UseAutoHangUp;
        state->keepLineIfNew = dialup->DontHangUpIfNew;
        if (dialup->DialUpEntry != nullptr && dialup->DialUpEntry[0] != '\0' &&
            (state->dialEntry = DuplicateText(dialup->DialUpEntry)) == nullptr)
            return false;
    }
    return true;
}

void Progress(const char* text, intptr_t context)
{
    SendThreadState* state = reinterpret_cast<SendThreadControl*>(context)->state;
    HWND dialog = nullptr;
    {
        std::lock_guard<std::mutex> hold(state->lock);
        dialog = state->dialog;
        CopyText(state->progress, sizeof state->progress, text);
    }
    SetSendProgressDialogText(dialog, text);
}

// What the certificate prompt needs on the dialog's thread, and its answer.
struct TrustQuestion {
    const SendJob* job;
    const TlsCertificate* certificate;
};

// On the progress dialog's thread, the user-interface thread, which owns the
// accounts: the prompt over the dialog, and on "Trust this certificate" the
// thumbprint into the job's account (saved into the profile). The send goes
// on even when the account could not be stored.
intptr_t AskOnDialogThread(void* dialog, void* argument)
{
    const TrustQuestion* question = static_cast<const TrustQuestion*>(argument);
    const SendJob* job = question->job;
    StatusCode answer = AskTrustCertificate(static_cast<HWND>(dialog), job->accountName, job->server,
                                            question->certificate);
    if (answer == ST_OK && job->accountName != nullptr) {
        Account* account = FindAccount(job->accountName);
        StatusCode stored =
            account != nullptr ? TrustAccountCertificate(account, true, question->certificate->thumbprint)
                               : ST_NOT_FOUND;
        TraceEvent("sending certificate trusted for %s: %s (%u)", job->accountName,
                   question->certificate->thumbprint, unsigned(stored));
    }
    return answer == ST_OK ? 1 : 0;
}

// The progress dialog, once it is open; null when nobody will answer: the
// send was cancelled, handed over at shutdown, or the dialog could not be
// shown.
HWND DialogToAskOver(SendThreadState* state)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(state->lock);
            if (state->cancelled || state->abandoned || state->noDialog)
                return nullptr;
            if (state->dialog != nullptr)
                return state->dialog;
            ResetEvent(state->changed);
        }
        WaitForSingleObject(state->changed, INFINITE);
    }
}

// The session's question about a certificate that failed its check: never
// asked in a detached send (nobody waits for it); otherwise over the
// progress dialog, on its thread.
StatusCode AskTrust(const TlsCertificate* certificate, intptr_t context)
{
    SendThreadControl* control = reinterpret_cast<SendThreadControl*>(context);
    if (control->detached)
        return ST_CANCELLED;
    HWND dialog = DialogToAskOver(control->state);
    TrustQuestion question{control->job, certificate};
    return RunOnSendProgressDialog(dialog, AskOnDialogThread, &question) == 1 ? ST_OK : ST_CANCELLED;
}

// Tells a thread waiting in DialogToAskOver to look again. Under the lock.
void Changed(SendThreadState* state)
{
    SetEvent(state->changed);
}

DWORD WINAPI SendThreadMain(void* parameter)
{
    SendThreadControl* control = static_cast<SendThreadControl*>(parameter);
    SendThreadState* state = control->state;
    SendJob* job = control->job;
    const bool detached = control->detached != 0;
    // After this the starter no longer reads the block (detached) or only
    // through the lock, and the handles are not this thread's to use.
    SetEvent(control->startedEvent);

    if (state->useAutoDial == 1 && state->dialEntry != nullptr) {
        char text[128];
        LoadText(IDS_SHELL_DIALING, text, sizeof text);
        Progress(text, reinterpret_cast<intptr_t>(control));
        DialUpDial(state->dialEntry);
    }

    int result = 0;
    NetConnection* connection = NetConnectionCreate();
    if (connection == nullptr) {
        result = -1;
        LoadText(IDS_STATUS_NO_MEMORY, state->errorText, sizeof state->errorText);
    } else {
        {
            std::lock_guard<std::mutex> hold(state->lock);
            control->connection = connection;
            if (state->cancelled)
                NetAbort(connection);
        }
        result = RunSmtpSession(job, connection, state->errorText, sizeof state->errorText, Progress,
                                reinterpret_cast<intptr_t>(control), AskTrust);
        {
            std::lock_guard<std::mutex> hold(state->lock);
            control->connection = nullptr;
        }
        NetConnectionRelease(connection);
    }
    HangUpAfterRun(state->useAutoDial, state->autoHangUp != 0, state->keepLineIfNew != 0, false);

    HWND dialog = nullptr;
    bool abandoned = false;
    {
        std::lock_guard<std::mutex> hold(state->lock);
        abandoned = state->abandoned;
        dialog = state->dialog;
        if (!abandoned) {
            job->result = uint32_t(result);
            CopyText(job->errorText, sizeof job->errorText, state->errorText);
        }
        state->finished = true;
    }
    // A waiting caller may free the block from here on.
    CloseSendProgressDialog(dialog);
    if (detached) {
        ReleaseSendJob(job);
        FreeControl(control);
    } else if (abandoned) {
        CloseHandle(control->startedEvent);
        CloseHandle(control->thread);
        DropThreadHold(job);
        FreeControl(control);
    }
    return 0;
}

// The send progress dialog is opening: it ends at once when the thread has
// finished, else it is where the thread's texts and closing command go.
bool ProgressOpened(void* dialog, void* context)
{
    SendThreadState* state = static_cast<SendThreadControl*>(context)->state;
    std::lock_guard<std::mutex> hold(state->lock);
    if (state->finished)
        return true;
    state->dialog = static_cast<HWND>(dialog);
    Changed(state);
    // Called on the dialog's own thread: the text is set directly.
    SetSendProgressDialogText(dialog, state->progress);
    return false;
}

// The dialog has ended (shown: how; -1 when it could not be shown).
void ProgressClosed(SendThreadControl* control, int shown)
{
    std::lock_guard<std::mutex> hold(control->state->lock);
    control->state->dialog = nullptr;
    if (shown == -1) {
        control->state->noDialog = true;
        Changed(control->state);
    }
}

// Hands a running send over to its thread; false when it has finished.
bool HandOver(SendThreadControl* control)
{
    SendThreadState* state = control->state;
    std::lock_guard<std::mutex> hold(state->lock);
    if (state->finished)
        return false;
    state->abandoned = true;
    state->dialog = nullptr;
    Changed(state);
    InterlockedExchange(&control->job->holders, 2);
    return true;
}

// The thread could not be started: the job learns why, and what was made is
// freed (the job too when detached).
StatusCode StartFailed(SendThreadControl* control, SendThreadControl** out, unsigned textId)
{
    SendJob* job = control->job;
    job->result = ST_SERVER_ERROR;
    if (control->detached) {
        ReleaseSendJob(job);
    } else {
        LoadText(textId, job->errorText, sizeof job->errorText);
        *out = nullptr;
    }
    if (control->startedEvent != nullptr)
        CloseHandle(control->startedEvent);
    if (control->thread != nullptr)
        CloseHandle(control->thread);
    FreeControl(control);
    return ST_SERVER_ERROR;
}

} // namespace

SendJob* NewSendJob()
{
    return static_cast<SendJob*>(calloc(1, sizeof(SendJob)));
}

void ReleaseSendJob(SendJob* job)
{
    if (job == nullptr)
        return;
    // A job handed over to a running thread goes with the last holder.
    if (job->holders != 0 && InterlockedDecrement(&job->holders) != 0)
        return;
    FreeJob(job);
}

StatusCode SetJobText(char** field, const char* text)
{
    if (field == nullptr)
        return ST_BAD_ARGUMENT;
    return SetOwnedText(field, text) ? ST_OK : ST_NO_MEMORY;
}

StatusCode FillSendAccount(SendJob* job, Account* account, HWND owner, bool mayAsk)
{
    (void)owner;  // the password prompt is system-modal, as the check's
    if (job == nullptr || account == nullptr)
        return ST_BAD_ARGUMENT;
    job->port = uint16_t(account->SendPort);
    job->timeout = account->SendTmout;
    job->security = account->SendSecurity;
    if (account->SendServer != nullptr && SetJobText(&job->server, account->SendServer) != ST_OK)
        return ST_NO_MEMORY;
    if (SetJobText(&job->trustedCert, account->SendTrustedCert) != ST_OK ||
        SetJobText(&job->accountName, AccountName(account)) != ST_OK)
        return ST_NO_MEMORY;
    if (account->SendSecured == 0)
        return ST_OK;
    const bool incoming = account->SendSecured == 2;
    const char* login = incoming ? account->ChkLogin : account->SendLogin;
    char** stored = incoming ? &account->ChkPswd : &account->SendPswd;
    const uint32_t kind = incoming ? account->ChkPswdType : account->SendPswdType;
    if (login == nullptr)
        return ST_OK;
    // A login that is there, even empty, means EHLO and authentication.
    free(job->login);
    job->login = static_cast<char*>(malloc(strlen(login) + 1));
    if (job->login == nullptr)
        return ST_NO_MEMORY;
    strcpy(job->login, login);

    // Saved, or asked for once already this run: the account has it.
    const bool toAsk = kind == 2 || (kind == 1 && *stored == nullptr);
    if (!toAsk)
        return SetJobText(&job->password, *stored);
    if (!mayAsk)
        return ST_NOT_READY;
    char* answer = nullptr;
    StatusCode asked = AskPassword(AccountName(account), login, &answer);
    if (asked != ST_OK) {
        free(answer);
        return asked;
    }
    StatusCode result = SetJobText(&job->password, answer);
    if (kind == 1 && result == ST_OK) {
        // Kept for the program's run, as the check keeps its "Ask Once" answer.
        free(*stored);
        *stored = answer;
    } else {
        ClearSecret(answer);
        free(answer);
    }
    return result;
}

StatusCode StartSendThread(HWND owner, SendJob* job, bool detached, SendThreadControl** control)
{
    if (job == nullptr || (!detached && control == nullptr)) {
        if (job != nullptr && detached)
            ReleaseSendJob(job);
        return ST_BAD_ARGUMENT;
    }
    if (control != nullptr && !detached)
        *control = nullptr;
    SendThreadControl* made = new (std::nothrow) SendThreadControl{};
    if (made != nullptr && (made->state = new (std::nothrow) SendThreadState) == nullptr) {
        delete made;
        made = nullptr;
    }
    if (made == nullptr) {
        if (detached)
            ReleaseSendJob(job);
        return ST_NO_MEMORY;
    }
    made->job = job;
    made->ownerWindow = detached ? nullptr : owner;
    made->detached = detached ? 1 : 0;
    if (!detached)
        *control = made;
    if (!TakeSettings(made)) {
        job->result = ST_SERVER_ERROR;
        if (detached) {
            ReleaseSendJob(job);
        } else {
            LoadText(IDS_STATUS_NO_MEMORY, job->errorText, sizeof job->errorText);
            *control = nullptr;
        }
        FreeControl(made);
        return ST_NO_MEMORY;
    }

    made->startedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    made->state->changed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (made->startedEvent == nullptr || made->state->changed == nullptr)
        return StartFailed(made, control, IDS_SEND_NO_EVENT);
    const HANDLE started = made->startedEvent;
    DWORD id = 0;
    made->thread = CreateThread(nullptr, 0, SendThreadMain, made, 0, &id);
    if (made->thread == nullptr)
        return StartFailed(made, control, IDS_SEND_NO_THREAD);
    const HANDLE thread = made->thread;
    // A detached thread may end and free its block as soon as it has set the
    // event: from here on only the local copies of the handles are used.
    const HANDLE both[2] = {started, thread};
    const DWORD first = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    if (first != WAIT_OBJECT_0)
        return StartFailed(made, control, IDS_SEND_NOT_STARTED);
    if (detached) {
        CloseHandle(started);
        CloseHandle(thread);
    }
    return ST_OK;
}

void CancelSend(SendThreadControl* control)
{
    if (control == nullptr)
        return;
    std::lock_guard<std::mutex> hold(control->state->lock);
    control->state->cancelled = true;
    Changed(control->state);
    if (control->connection != nullptr)
        NetAbort(control->connection);
}

void EndSendThread(SendThreadControl* control)
{
    if (control == nullptr)
        return;
    WaitForSingleObject(control->thread, INFINITE);
    CloseHandle(control->startedEvent);
    CloseHandle(control->thread);
    FreeControl(control);
}

StatusCode SendAndWait(HWND owner, SendJob* job)
{
    SendThreadControl* control = nullptr;
    StatusCode started = StartSendThread(owner, job, false, &control);
    if (started != ST_OK)
        return started;
    const char* first = job->server;
    for (;;) {
        const int ended = ShowSendProgress(owner, first, ProgressOpened, control);
        ProgressClosed(control, ended);
        // The program's quitting ends the dialog too (as a Cancel, under
        // Wine): that is no Cancel of the user's.
        MSG quit;
        if (ended == IDCANCEL && !PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
            CancelSend(control);
        if (WaitForSingleObject(control->thread, kWaitStep) == WAIT_OBJECT_0)
            break;
        if (g_shuttingDown != nullptr && g_shuttingDown() && HandOver(control)) {
            // The thread goes on with the job and frees the block; the caller
            // may release the job as usual.
            job->result = ST_SERVER_ERROR;
            LoadText(IDS_SEND_HANDED_OVER, job->errorText, sizeof job->errorText);
            return ST_SERVER_ERROR;
        }
        first = nullptr;
    }
    EndSendThread(control);
    job->result = job->result == 0 ? ST_OK : ST_SERVER_ERROR;
    return job->result;
}

void SetSendShutdownQuery(bool (*shuttingDown)())
{
    g_shuttingDown = shuttingDown;
}

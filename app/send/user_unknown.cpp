// user_unknown.cpp: the "User unknown" report's values from the account, the
// returned message and the clock, and its send.
#include "app/send/user_unknown.h"

#include "app/engine/session_seams.h"
#include "app/send/send_job.h"
#include "app/send/smtp_text.h"
#include "app/send/user_unknown_text.h"
#include "app/ui/window_seams.h"
#include "common/event_trace.h"
#include "common/fixed_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The local date as "%Y%m%d", by the same clock as the Date header.
void LocalDay(char* out, size_t capacity)
{
    time_t now = time(nullptr);
    struct tm local = {};
    // localtime hands back a shared result, so it is copied at once; a failed conversion leaves
    // the zeroed tm.
    if (const struct tm* converted = localtime(&now))
        local = *converted;
    snprintf(out, capacity, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// One seeding per report, from the clocks and this thread.
uint32_t ReportSeed()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // The counter's low 32 bits make two reports started in the same second differ; the shifted
    // thread id separates threads.
    return uint32_t(time(nullptr)) ^ uint32_t(counter.QuadPart) ^ (GetCurrentThreadId() << 16);
}

// The report's text for the account and the returned message.
StatusCode BuildReport(const Account* account, const char* messageText, char* sender, size_t senderCapacity,
                       char** report)
{
    // The returned text is freed at the end on every path, success or failure.
    char* returned = ReturnedMessageText(messageText);
    if (returned == nullptr)
        return ST_NO_MEMORY;
    StatusCode result = ReportSender(returned, sender, senderCapacity);
    // This at-sign check is what lets ReturnUserUnknown take the domain after the at sign without
    // a null test.
    if (result == ST_OK && (account->Email == nullptr || strchr(account->Email, '@') == nullptr))
        result = ST_NOT_READY;
    char host[256], arrival[512];
    if (result == ST_OK && !ReceivedFrom(returned, host, sizeof host, arrival, sizeof arrival))
        result = ST_BAD_ARGUMENT;
    if (result == ST_OK) {
        char date[128], day[16];
        FormatDateHeader(date, sizeof date);
        LocalDay(day, sizeof day);
        ReportInput input = {account->Email, sender, date, day, DrawReportRandom(ReportSeed()),
                             host, arrival, returned};
        // Every input is ready only here, after the sender, the account address and the arrival
        // were all found.
        result = BuildUserUnknownReport(input, report);
    }
    free(returned);
    return result;
}

void ReturnFromCheck(Account* account, const char* messageText)
{
    // Detached and without an owner window; the result only reaches the trace.
    StatusCode result = ReturnUserUnknown(nullptr, account, messageText, true);
    TraceEvent("user unknown report started: 0x%x", static_cast<unsigned>(result));
}

} // namespace

StatusCode ReturnUserUnknown(HWND owner, Account* account, const char* messageText, bool detached)
{
    if (account == nullptr || messageText == nullptr)
        return ST_BAD_ARGUMENT;
    if (account->SendServer == nullptr || account->SendServer[0] == '\0')
        return ST_NOT_READY;
    char sender[512];
    char* report = nullptr;
    StatusCode result = BuildReport(account, messageText, sender, sizeof sender, &report);
    if (result != ST_OK)
        return result;

    SendJob* job = NewSendJob();
    if (job == nullptr) {
        free(report);
        return ST_NO_MEMORY;
    }
    job->mode = SendModeRaw;
    // From here the report belongs to the job: the failure paths below release the job and never
    // free report themselves.
    job->replyTo = report;
    const char* domain = strchr(account->Email, '@') + 1;
    char from[512];
    snprintf(from, sizeof from, "MAILER-DAEMON@%s", domain);
    result = FillSendAccount(job, account, owner, !detached);
    if (result == ST_OK)
        result = SetJobText(&job->to, sender);
    if (result == ST_OK)
        result = SetJobText(&job->fromAddress, from);
    if (result == ST_OK)
        result = SetJobText(&job->heloName, domain);
    if (result != ST_OK) {
        ReleaseSendJob(job);
        return result;
    }
    if (detached)
        return StartSendThread(nullptr, job, true, nullptr);
    // Interactive: SendAndWait returns when the send has ended, and the job is released here.
    result = SendAndWait(owner, job);
    ReleaseSendJob(job);
    return result;
}

void ConnectUserUnknownReport()
{
    // Each seam set is copied, one field replaced and the whole set installed again, so the other
    // entries stay as they were.
    WindowSeams windows = Seams();
    windows.returnUserUnknown = ReturnUserUnknown;
    SetWindowSeams(&windows);
    SessionSeams session = *CurrentSessionSeams();
    session.returnUserUnknown = ReturnFromCheck;
    SetSessionSeams(&session);
}

// check_reports.cpp: the shell's side of the check engine's event sink.
#include "app/shell/check_reports.h"

#include "app/check/check_engine.h"
#include "app/shell/progress_window.h"
#include "app/shell/tray.h"

namespace {

void Progress(CheckText which, const char* text)
{
    if (which == CHECK_TEXT_TITLE)
        SetProgressTitle(text);
    else
        ProgressCallback(text, 0);
}

void PlayReportedSound(Account* account)
{
    PlayNewMailSound(account);
}

bool StartClient(Account* account)
{
    return StartMailClient(account, nullptr) != 0;
}

void RunStarted(bool checkMode)
{
    StopFlash();
    StartAnimation();
    if (checkMode)
        EnableCancelItem(true);
}

void RunTotals(const TraySummary& summary)
{
    StopAnimation();
    ShowTraySummary(summary);
}

void RunEnded(bool checkMode, const RunNotice& notice)
{
    StopAnimation();
    if (checkMode)
        EnableCancelItem(false);
    if (notice.flash)
        StartFlash();
}

void MailAcknowledged(Account* account)
{
    if (!account && !CheckRunning()) {
        StopFlash();
        UpdateTraySummary(nullptr, nullptr, nullptr);
    }
}

int ShowProgressWindow(HWND owner, bool hideEnabled)
{
    return ShowProgress(owner, hideEnabled);
}

const CheckEventSink kSink = {
    Progress, PlayReportedSound,        StartClient,         RunStarted,    nullptr,
    RunTotals, RunEnded, MailAcknowledged, ShowProgressWindow, CloseProgress,
};

}  // namespace

void ConnectCheckReports()
{
    SetCheckEventSink(&kSink);
}

// check_reports.cpp: the shell's side of the check engine's event sink.
#include "app/shell/check_reports.h"

#include "app/check/check_engine.h"
#include "app/resources/resource_ids.h"
#include "app/shell/tray.h"
#include "app/ui/new_mail_actions.h"
#include "app/ui/progress_window.h"
#include "common/resource_text.h"

#include <cstdio>

namespace {

// The text's address travels as the integer argument of RunOnUiThread.
void SetTipOnUiThread(intptr_t text)
{
    SetTrayTip(reinterpret_cast<const char*>(text));
}

// The progress window's two lines, and the tray tip "account: step".
void Progress(CheckText which, const char* text)
{
    // A title change goes only to the progress window. A status change also updates the tray tip.
    if (which == CHECK_TEXT_TITLE) {
        SetProgressTitle(text);
        return;
    }
    ProgressCallback(text, 0);
    char title[80], status[80], format[16], tip[160];
    // Both current lines are read back after the status update, so the tip combines the title with
    // the new status through the resource format.
    ProgressTexts(title, status, sizeof title);
    LoadResourceText(IDS_SHELL_TIP_PROGRESS, format, sizeof format);
    snprintf(tip, sizeof tip, format, title, status);
    // The tip belongs to the user-interface thread, like the tray icon.
    RunOnUiThread(SetTipOnUiThread, reinterpret_cast<intptr_t>(tip));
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
    // Only an acknowledgement for no particular account, made while no run is in progress, stops
    // flashing and clears the tray summary.
    if (!account && !CheckRunning()) {
        StopFlash();
        UpdateTraySummary(nullptr, nullptr, nullptr);
    }
}

int ShowProgressWindow(HWND owner, bool hideEnabled)
{
    return ShowProgress(owner, hideEnabled);
}

// Handlers are given by position, so their order must follow the member order of CheckEventSink.
// The fifth entry is left null.
const CheckEventSink kSink = {
    Progress, PlayReportedSound,        StartClient,         RunStarted,    nullptr,
    RunTotals, RunEnded, MailAcknowledged, ShowProgressWindow, CloseProgress,
};

}  // namespace

void ConnectCheckReports()
{
    // The sink is a static constant, so the pointer stays valid for the life of the program.
    SetCheckEventSink(&kSink);
}

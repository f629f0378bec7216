// window_seams.cpp: the defaults of the windows and services the program's
// windows reach through seams: a short "not available" message where the user
// asked for a window, nothing (or a failure) otherwise.
#include "app/ui/window_seams.h"

#include "app/resources/resource_ids.h"
#include "app/ui/profiles_dialog.h"
#include "common/event_trace.h"
#include "common/message_box.h"

namespace {

void NotAvailable(HWND owner)
{
    // A null owner shows the message without an owner window.
    ShowMessage(owner, MB_OK | MB_ICONINFORMATION, IDS_TITLE_PIGEONWATCH, IDS_SHELL_NOT_AVAILABLE);
}

// Each default for a window the user asked for records a trace event first and then shows the "not
// available" message.
void NoSettingsDialog(HWND owner)
{
    TraceEvent("settings dialog requested");
    NotAvailable(owner);
}
void NoResultWindow()
{
    TraceEvent("result window requested");
    NotAvailable(nullptr);
}
void NoCompose(const char*, const MessageEntry*, const MimeMessage*, int, bool)
{
    TraceEvent("compose window requested");
    NotAvailable(nullptr);
}
// The preview default shows nothing and gives no message.
void NoPreview(const char*, const char*, size_t) {}
// This default is not a stub: it opens the real Profiles dialog and returns its result.
int ProfilesDialog(HWND owner, int mode)
{
    return OpenProfilesDialog(owner, mode);
}
// ST_NOT_READY tells the caller that no report was sent.
StatusCode NoReport(HWND, Account*, const char*, bool) { return ST_NOT_READY; }
bool NoFilters() { return false; }
// -1 from both filter dialogs; for the "Add filter" dialog this is not the 0 that means a rule was
// added.
int NoFilterModify(void*, HWND) { return -1; }
int NoFilterBlock(void*, HWND, const char*, const char*) { return -1; }
// 0 reads as "the user declined"; for the "/delorig" default it is the process's exit code.
int NoUninstall(bool, HWND) { return 0; }
int NoDeleteOriginal(const char*) { return 0; }
void NoFlashing() {}
void NoTrayDefault() {}

// Positional aggregate initialisation: the order must match the member order of WindowSeams, or
// functions land in the wrong members.
const WindowSeams kDefaults = {
    NoSettingsDialog, NoResultWindow, NoCompose,     NoPreview,     ProfilesDialog, NoReport,
    NoFilters,        NoFilterModify, NoFilterBlock, NoUninstall,   NoDeleteOriginal, NoFlashing,
    NoTrayDefault,
};

// The live table starts as the defaults, so Seams() can be called before any SetWindowSeams.
WindowSeams g_seams = kDefaults;

template <typename T>
void Take(T& member, T given, T fallback)
{
    // Every entry of kDefaults is a function, so no member of g_seams is ever left null.
    member = given ? given : fallback;
}

}  // namespace

const WindowSeams& Seams()
{
    return g_seams;
}

void SetWindowSeams(const WindowSeams* seams)
{
    // A null table puts back every default at once.
    if (!seams) {
        g_seams = kDefaults;
        return;
    }
    // Members are taken one by one: a table that fills only some members keeps the defaults for
    // the rest, and a null member also replaces an earlier setting with the default.
    Take(g_seams.showSettingsDialog, seams->showSettingsDialog, kDefaults.showSettingsDialog);
    Take(g_seams.showResultWindow, seams->showResultWindow, kDefaults.showResultWindow);
    Take(g_seams.openComposeWindow, seams->openComposeWindow, kDefaults.openComposeWindow);
    Take(g_seams.openPreviewWindow, seams->openPreviewWindow, kDefaults.openPreviewWindow);
    Take(g_seams.openProfilesDialog, seams->openProfilesDialog, kDefaults.openProfilesDialog);
    Take(g_seams.returnUserUnknown, seams->returnUserUnknown, kDefaults.returnUserUnknown);
    Take(g_seams.filterAvailable, seams->filterAvailable, kDefaults.filterAvailable);
    Take(g_seams.filterModify, seams->filterModify, kDefaults.filterModify);
    Take(g_seams.filterBlockMessage, seams->filterBlockMessage, kDefaults.filterBlockMessage);
    Take(g_seams.uninstall, seams->uninstall, kDefaults.uninstall);
    Take(g_seams.deleteOriginal, seams->deleteOriginal, kDefaults.deleteOriginal);
    Take(g_seams.stopFlashing, seams->stopFlashing, kDefaults.stopFlashing);
    Take(g_seams.trayDefaultChanged, seams->trayDefaultChanged, kDefaults.trayDefaultChanged);
}

// shell_seams.cpp: the defaults of the windows and services the shell opens
// but does not own: a short "not available" message where the user asked for
// a window, nothing otherwise.
#include "app/shell/shell_seams.h"

#include "app/resources/resource_ids.h"
#include "app/shell/main_window.h"
#include "app/ui/profiles_dialog.h"
#include "common/event_trace.h"
#include "common/message_box.h"

namespace {

// Shows an information box over the main window, titled with the program's title and reporting
// that the requested window is not available.
void NotAvailable()
{
    ShowMessage(MainWindow(), MB_OK | MB_ICONINFORMATION, IDS_TITLE_PIGEONWATCH,
                IDS_SHELL_NOT_AVAILABLE);
}

void NoSettingsDialog(HWND)
{
    TraceEvent("settings dialog requested");
    NotAvailable();
}
void NoResultWindow()
{
    TraceEvent("result window requested");
    NotAvailable();
}
void NoCompose() { NotAvailable(); }
// The preview default does nothing and shows no message.
void NoPreview(const char*, const char*, size_t) {}
// The Profiles default is the real dialog: it forwards the owner and mode and returns the dialog's
// own result.
int ProfilesDialog(HWND owner, int mode)
{
    return OpenProfilesDialog(owner, mode);
}
// Serves as the default for both uninstall and deleteOriginal, and returns exit code 0.
int NoUninstall(const char*) { return 0; }

const ShellSeams kDefaults = {
    NoSettingsDialog, NoResultWindow, NoCompose, NoPreview, ProfilesDialog, NoUninstall, NoUninstall,
};

// Starts as the defaults, so every member of Seams() is non-null even before SetShellSeams runs.
ShellSeams g_seams = kDefaults;

// A null given member falls back, so the stored member is never null.
template <typename T>
void Take(T& member, T given, T fallback)
{
    member = given ? given : fallback;
}

}  // namespace

const ShellSeams& Seams()
{
    return g_seams;
}

void SetShellSeams(const ShellSeams* seams)
{
    // A null table restores all defaults at once.
    if (!seams) {
        g_seams = kDefaults;
        return;
    }
    // Each member is taken separately, so a caller may fill only some members and leave the rest
    // null to keep their defaults.
    Take(g_seams.showSettingsDialog, seams->showSettingsDialog, kDefaults.showSettingsDialog);
    Take(g_seams.showResultWindow, seams->showResultWindow, kDefaults.showResultWindow);
    Take(g_seams.openComposeWindow, seams->openComposeWindow, kDefaults.openComposeWindow);
    Take(g_seams.openPreviewWindow, seams->openPreviewWindow, kDefaults.openPreviewWindow);
    Take(g_seams.openProfilesDialog, seams->openProfilesDialog, kDefaults.openProfilesDialog);
    Take(g_seams.uninstall, seams->uninstall, kDefaults.uninstall);
    Take(g_seams.deleteOriginal, seams->deleteOriginal, kDefaults.deleteOriginal);
}

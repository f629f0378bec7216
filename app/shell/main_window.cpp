// main_window.cpp: the program's start-up, its hidden main window, the message
// loop with the keyboard hook, and the shutdown.
#include "app/shell/main_window.h"

#include "app/check/check_engine.h"
#include "app/check/check_scheduler.h"
#include "app/engine/message_file.h"
#include "app/engine/session_seams.h"
#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/send/compose_window.h"
#include "app/send/preview_window.h"
#include "app/send/send_job.h"
#include "app/send/user_unknown.h"
#include "app/shell/check_reports.h"
#include "app/shell/command_line.h"
#include "app/shell/tray.h"
#include "app/ui/certificate_prompt.h"
#include "app/ui/filter_plugin.h"
#include "app/ui/help_browser.h"
#include "app/ui/menu_loop.h"
#include "app/ui/progress_window.h"
#include "app/ui/profiles_dialog.h"
#include "app/ui/program_help.h"
#include "app/ui/result_window.h"
#include "app/ui/settings_dialog.h"
#include "app/ui/small_dialogs.h"
#include "app/ui/window_seams.h"
#include "app/uninstall/uninstall.h"
#include "common/event_trace.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "common/resource_text.h"
#include "common/window_front.h"

#include <cstring>

const char kMainWindowClass[] = "Pigeonwatch";

namespace {

HINSTANCE g_instance;
HWND g_mainWindow;
HACCEL g_accelerators;
HHOOK g_hook;
UINT g_taskbarCreated;
volatile LONG g_shuttingDown;

constexpr SIZE_T kWorkingSetBytes = 102400;

// Posted by the main window to itself after a quit request: it is handled
// by whichever message loop runs once an open menu has ended, and makes sure
// that a quit message follows (a menu's own loop may have taken the first).
constexpr UINT kQuitAgain = WM_APP + 1;

// The keyboard messages the hook hands to accelerators and dialogs
// (WM_KEYDOWN to WM_SYSDEADCHAR; WM_UNICHAR stays with its window).
constexpr UINT kFirstKeyMessage = 256;
constexpr UINT kLastKeyMessage = 264;

void TrimWorkingSet()
{
    SetProcessWorkingSetSize(GetCurrentProcess(), kWorkingSetBytes, kWorkingSetBytes);
}

void SetHelpFilePath()
{
    SetHelpFile("");
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return;
    char* slash = strrchr(path, '\\');
    if (!slash)
        return;
    slash[1] = '\0';
    char name[64];
    LoadResourceText(IDS_SHELL_HELP_FILE, name, sizeof name);
    char file[MAX_PATH];
    if (strlen(path) + strlen(name) < sizeof file) {
        CopyText(file, sizeof file, path);
        strcat(file, name);
        SetHelpFile(file);
    }
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        g_taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
        PostMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ProgramIcon(IDI_TRAY_IDLE, 32)));
        return 0;
    }
    case WM_CLOSE:
        Shutdown();
        return 0;
    case WM_QUERYENDSESSION:
        Shutdown();
        return 1;
    case WM_ENDSESSION:
        Shutdown();
        return 0;
    case WM_HELP:
        ShowHelp(HELP_CONTENTS, 0);
        return 0;
    case WM_COMMAND:
        OnTrayMouse(window, static_cast<UINT>(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == TIMER_CLICK)
            OnClickTimer(window);
        return 0;
    case UM_SHOWRESULT:
        RunCommand(IDM_SHOW_RESULT);
        return 0;
    case UM_NOTIFYNEWMAIL:
        ShowNotification(static_cast<int>(wParam));
        return 0;
    case UM_QUIT:
        // Sent by another program (a test, the installer) while this thread
        // runs a call of the check thread, the shutdown would wait for the
        // check thread, which waits for the call: it comes again once the
        // call has returned.
        if (InCheckThreadCall()) {
            PostMessageA(window, UM_QUIT, 0, 0);
            return 0;
        }
        // A menu or a modal window of the program may be open, each with a
        // message loop of its own: the menu is ended, and the modal loops end
        // at the quit message, each passing it on to the loop below it.
        Shutdown();
        EndMenu();
        PostMessageA(window, kQuitAgain, 0, 0);
        return 0;
    case kQuitAgain:
        PostQuitMessage(0);
        return 0;
    case UM_REBUILDTREE:
        // After a profile switch or new settings: the accounts changed, and
        // with them the tip and the icon.
        RebuildTrayMenu();
        if (!CheckRunning())
            UpdateTraySummary(nullptr, nullptr, nullptr);
        return 0;
    case UM_SHOWFILTERED:
        TraceEvent("filtered message to show for %s", wParam ? reinterpret_cast<const char*>(wParam) : "");
        if (lParam) {
            const char* text = reinterpret_cast<const char*>(lParam);
            Seams().openPreviewWindow(reinterpret_cast<const char*>(wParam), text, strlen(text));
        }
        FilteredMessageShown();
        return 0;
    default:
        break;
    }
    if (g_taskbarCreated != 0 && message == g_taskbarCreated) {
        TrayAdd(window);
        UpdateTraySummary(nullptr, nullptr, nullptr);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Gives accelerators and dialog keys to windows that run their own modal loops.
LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam)
{
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    if (code >= 0 && wParam == PM_REMOVE && msg && msg->message >= kFirstKeyMessage &&
        msg->message <= kLastKeyMessage && !InMenuLoop()) {
        HWND active = GetActiveWindow();
        bool taken = false;
        if (active && g_accelerators && TranslateAcceleratorA(active, g_accelerators, msg))
            taken = true;
        else if (active && IsDialogMessageA(active, msg))
            taken = true;
        if (taken) {
            msg->message = 0;
            msg->wParam = 0;
            msg->lParam = 0;
        }
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

int MessageLoop()
{
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got != 1)
            break;
        HWND active = GetActiveWindow();
        if (g_accelerators && active && TranslateAcceleratorA(active, g_accelerators, &msg))
            continue;
        if (active && IsDialogMessageA(active, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

const char* ListedAccountName(const Account* account)
{
    return AccountName(account);
}

void EnableSettingsCommand(bool enabled)
{
    if (TrayMenu())
        EnableMenuItem(TrayMenu(), IDM_SETTINGS, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// The Profiles dialog stops and holds the check engine itself; the tray's
// "&Settings..." command is grayed while it is open. The settings module
// opens it (at start without a profile) through its seam.
void ConnectProfilesDialog()
{
    ProfilesDialogHooks hooks{};
    hooks.enableSettingsCommand = EnableSettingsCommand;
    SetProfilesDialogHooks(&hooks);
    ConnectUiToSettings();
}

// The user's trust in a server's certificate, stored on the user-interface
// thread, which owns the accounts.
struct TrustedCertificate {
    Account* account;
    const char* thumbprint;
    StatusCode result;
};

void StoreTrustedCertificate(intptr_t argument)
{
    TrustedCertificate* trust = reinterpret_cast<TrustedCertificate*>(argument);
    trust->result = TrustAccountCertificate(trust->account, false, trust->thumbprint);
    TraceEvent("certificate trusted for %s: %s (%u)", AccountName(trust->account), trust->thumbprint,
               unsigned(trust->result));
}

// A check the user asked for met a certificate that failed its check: the
// prompt on the check thread (like the password prompt), and on "Trust this
// certificate" its thumbprint goes into the account, which is saved. The
// check goes on even when the account could not be saved.
StatusCode ConfirmCheckCertificate(Account* account, const TlsCertificate* certificate)
{
    TraceEvent("certificate prompt for %s", AccountName(account));
    StatusCode answer = AskTrustCertificate(nullptr, AccountName(account), account->ChkServer, certificate);
    if (answer != ST_OK)
        return answer;
    TrustedCertificate trust{account, certificate->thumbprint, ST_OK};
    RunOnUiThread(StoreTrustedCertificate, reinterpret_cast<intptr_t>(&trust));
    return trust.result == ST_NO_MEMORY ? ST_NO_MEMORY : ST_OK;
}

// The session reaches the settings, the password and certificate prompts
// and the preview window through its seams.
void InstallSessionSeams()
{
    SessionSeams seams = *CurrentSessionSeams();
    seams.getSetting = GetSetting;
    seams.askPassword = AskPasswordForAccount;
    seams.confirmCertificate = ConfirmCheckCertificate;
    seams.showFiltered = ShowFilteredMessage;
    SetSessionSeams(&seams);
    SetAccountNameLookup(ListedAccountName);
}

// Retrieved messages are saved under the download root setting, in a folder
// named after the account.
const char* DownloadRoot()
{
    intptr_t value = 0;
    if (GetSetting(SETTING_DWN_RT_DIR, &value) != ST_OK)
        return nullptr;
    return reinterpret_cast<const char*>(value);
}

void ShowMessageFileError(const char* text)
{
    ShowMessage(nullptr, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_SHELL_PLAIN_TEXT, text);
}

void ConnectMessageFiles()
{
    MessageFileHooks hooks{};
    hooks.downloadRoot = DownloadRoot;
    hooks.accountName = ListedAccountName;
    hooks.showError = ShowMessageFileError;
    SetMessageFileHooks(&hooks);
}

// The Settings dialog's click actions mark the tray menu's default item.
void ConnectTrayToSettings()
{
    WindowSeams seams = Seams();
    seams.trayDefaultChanged = MarkTrayDefault;
    SetWindowSeams(&seams);
}

bool CreateMainWindow()
{
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = g_instance;
    wc.lpszClassName = kMainWindowClass;
    if (!RegisterClassA(&wc)) {
        ShowMessage(nullptr, MB_OK | MB_ICONSTOP, IDS_TITLE_PIGEONWATCH, IDS_SHELL_CLASS_FAILED,
                    static_cast<int>(GetLastError()));
        return false;
    }
    g_mainWindow = CreateWindowExA(0, kMainWindowClass, kMainWindowClass, WS_POPUP, 0, 0, -1, -1,
                                   nullptr, nullptr, g_instance, nullptr);
    if (!g_mainWindow) {
        ShowMessage(nullptr, MB_OK | MB_ICONSTOP, IDS_TITLE_PIGEONWATCH, IDS_SHELL_WINDOW_FAILED,
                    static_cast<int>(GetLastError()));
        return false;
    }
    if (!LoadTrayMenu(g_instance)) {
        ShowMessage(nullptr, MB_OK | MB_ICONSTOP, IDS_TITLE_PIGEONWATCH, IDS_SHELL_MENU_FAILED,
                    static_cast<int>(GetLastError()));
        return false;
    }
    TrayAdd(g_mainWindow);
    SetHelpOwner(g_mainWindow);
    return true;
}

// Start-up after the single-instance test; false when the program cannot run.
bool Initialise(HINSTANCE instance, const char* profile)
{
    g_instance = instance;
    ConnectShellHooks();
    const StatusCode st = StartProfiles(profile[0] ? profile : nullptr);
    if (st != ST_OK) {
        if (st != ST_CANCELLED)
            ShowMessage(nullptr, MB_OK | MB_ICONEXCLAMATION, IDS_TITLE_PIGEONWATCH,
                        IDS_SHELL_INIT_SETTINGS_FAILED, st);
        return false;
    }
    if (!CreateMainWindow())
        return false;
    if (!SchedulerInit(g_mainWindow)) {
        ShowMessage(nullptr, MB_OK, IDS_TITLE_PIGEONWATCH, IDS_SHELL_TIMER_INIT_FAILED);
        return false;
    }
    if (!CheckEngineInit(g_mainWindow)) {
        ShowMessage(nullptr, MB_OK, IDS_TITLE_PIGEONWATCH, IDS_SHELL_MAIL_INIT_FAILED);
        return false;
    }
    RebuildTrayMenu();
    UpdateTraySummary(nullptr, nullptr, nullptr);

    if (IsProfileActive() && !AnyAccountConfigured()) {
        TraceEvent("settings-dialog at start");
        RunCommand(IDM_SETTINGS);
        return true;
    }
    intptr_t value = 0;
    if (GetSetting(SETTING_ENABLED, &value) == ST_OK && value != 1)
        return true;
    MarkSkippedAccounts();
    value = 0;
    if (GetSetting(SETTING_CHECK_ON_START, &value) != ST_OK)
        value = 0;
    if (value == 1)
        Reschedule(SCHED_QUEUE_INCLUDED);
    else if (value > 1)
        Reschedule(SCHED_QUEUE_ALL);
    else
        Reschedule(SCHED_ARM);
    return true;
}

// The uninstall, from the Settings dialog or the "/uninstall" start; the
// program quits when it went ahead.
int UninstallAndQuit(bool full, HWND owner)
{
    const int ran = Uninstall(full, owner);
    if (ran != 0)
        Shutdown();
    return ran;
}

// The uninstall and the self-deleting copy ("/delorig"), wired before the
// command line is acted on.
void ConnectUninstall()
{
    WindowSeams seams = Seams();
    seams.uninstall = UninstallAndQuit;
    seams.deleteOriginal = FinishDeletion;
    SetWindowSeams(&seams);
}

// Sending: the "User unknown" report for the result window and the filter's
// return action; a send waited for at shutdown is left to its thread.
void ConnectSending()
{
    ConnectUserUnknownReport();
    SetSendShutdownQuery(ShuttingDown);
}

// A window that shows the new mail stops the tray's flashing when it is
// activated.
void ConnectFlashing()
{
    WindowSeams seams = Seams();
    seams.stopFlashing = StopFlash;
    SetWindowSeams(&seams);
}

}  // namespace

void ConnectShellHooks()
{
    ConnectProfilesDialog();
    InstallSessionSeams();
    ConnectMessageFiles();
    ConnectCheckReports();
    ConnectFlashing();
    ConnectResultWindow();
    ConnectPreviewWindow();
    ConnectComposeWindow();
    ConnectSettingsDialog();
    ConnectTrayToSettings();
    ConnectFilterPlugin();
    ConnectUninstall();
    SetHelpViewer(OpenHelpInBrowser);
    ConnectSending();
}

HINSTANCE AppInstance()
{
    // Before start-up (a program that only shows the shell's windows) the
    // resources are those of the running program.
    return g_instance ? g_instance : GetModuleHandleA(nullptr);
}

HWND MainWindow()
{
    return g_mainWindow;
}

bool ShuttingDown()
{
    return g_shuttingDown != 0;
}

void Shutdown()
{
    if (InterlockedExchange(&g_shuttingDown, 1) != 0)
        return;
    TraceEvent("shutdown (thread %lu)", GetCurrentThreadId());
    CloseNotification();
    DestroyTrayMenu();
    if (g_mainWindow) {
        // The check thread works on the accounts: it has to end before the
        // profile is closed and the accounts are freed.
        StopCheckAndWait();
        CheckEngineClose();
        SchedulerStop();
        StopAnimation();
        StopFlash();
        CloseProgress();
        TrayRemove();
        ShowHelp(HELP_QUIT, 0);
    }
    ShutdownProfiles();
    PostQuitMessage(0);
}

int RunPigeonwatch(HINSTANCE instance, const char* commandLine)
{
    g_instance = instance;
    CommandLineRequest request;
    ParseCommandLine(commandLine, &request);
    ConnectUninstall();
    if (request.mode == RUN_DELORIG)
        return Seams().deleteOriginal(commandLine);

    // A second start pokes the first one. The uninstall asks its question
    // first and only then ends a running Pigeonwatch (and waits for it), so
    // that "No" leaves it running.
    HWND running = FindWindowA(kMainWindowClass, kMainWindowClass);
    if (running && request.mode != RUN_UNINSTALL) {
        PostMessageA(running, WM_COMMAND, 0, WM_RBUTTONDOWN);
        return 1;
    }
    SetHelpFilePath();
    if (request.mode == RUN_UNINSTALL) {
        Seams().uninstall(true, nullptr);
        return 0;
    }

    if (!Initialise(instance, request.profile)) {
        Shutdown();
        return -1;
    }
    TraceEvent("started");
    TrimWorkingSet();
    g_accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_ACCELERATORS));
    g_hook = SetWindowsHookExA(WH_GETMESSAGE, KeyboardHook, nullptr, GetCurrentThreadId());
    MessageLoop();
    Shutdown();
    if (g_hook)
        UnhookWindowsHookEx(g_hook);
    TraceEvent("ended");
    return 0;
}

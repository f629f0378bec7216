// gallery.cpp: opens one window of the program with plausible content, so
// that scripts/screenshots can take its picture without a Windows desktop.
//
//   pw_gallery.exe --list      the names of the windows it can open
//   pw_gallery.exe NAME FILE   opens NAME, writes "x y width height" of its
//                              window (screen pixels) into FILE, then keeps
//                              it open until FILE is deleted (at most a
//                              minute)
//
// To add a window, add a function that opens it (modal dialogs may simply run:
// the gallery finds the first window the opening thread shows) and a row to
// kWindows.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/resources/resource_ids.h"
#include "app/send/preview_window.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/ui/about_box.h"
#include "app/ui/certificate_prompt.h"
#include "app/ui/progress_window.h"
#include "app/shell/tray.h"
#include "app/ui/profiles_dialog.h"
#include "app/ui/result_window.h"
#include "app/ui/saved_folders.h"
#include "app/ui/saved_messages.h"
#include "app/ui/schedule_editor.h"
#include "app/ui/server_dialogs.h"
#include "app/ui/settings_dialog.h"
#include "app/ui/settings_pages.h"
#include "app/ui/small_dialogs.h"
#include "app/ui/window_seams.h"
#include "common/fixed_text.h"
#include "app/settings/account_list.h"

namespace {

// Modeless windows live on their thread's message loop.
void RunUntilClosed(HWND window)
{
    MSG msg;
    while (window != nullptr && IsWindow(window) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageA(window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

void OpenAbout()
{
    ShowAboutBox(nullptr);
}

void OpenCheckProgress()
{
    SetProgressTitle("Work mail");
    ProgressCallback("Retrieving message 2 of 5", 0);
    ShowProgress(nullptr, true);
    RunUntilClosed(ProgressWindow());
}

void OpenNotification()
{
    ShowNotification(3);
    RunUntilClosed(NotificationWindow());
}

void OpenLinesToRead()
{
    uint32_t lines = 20;
    bool whole = false;
    AskLinesToRead(nullptr, &lines, &whole);
}

void OpenPasswordPrompt()
{
    char* password = nullptr;
    AskPassword("Work mail", "ann.smith", &password);
    free(password);
}

// A check's question about a certificate from an authority nobody trusts.
void OpenCertificatePrompt()
{
    TlsCertificate certificate{};
    certificate.verdict = TLS_CERT_NOT_TRUSTED;
    CopyText(certificate.thumbprint, sizeof certificate.thumbprint,
             "32c906e6abd0a1e7f0502196a1d07f72210dacae5bb5be54cc8f1ca5d0185d58");
    CopyText(certificate.subject, sizeof certificate.subject, "CN=mail.example.org, O=Example Mail Services");
    CopyText(certificate.issuer, sizeof certificate.issuer, "CN=Example Private Root CA, O=Example Mail Services");
    certificate.validFrom = {2025, 11, 0, 3, 9, 0, 0, 0};
    certificate.validUntil = {2027, 11, 0, 3, 9, 0, 0, 0};
    AskTrustCertificate(nullptr, "Work mail", "mail.example.org", &certificate);
}

void OpenSchedule()
{
    uint16_t schedule[kScheduleWords] = {};
    schedule[0] = (1 << 0) | (1 << 6);      // every hour at :00 and :30
    schedule[1 + 8] = (1 << 3);             // 08:15
    schedule[1 + 12] = (1 << 0) | (1 << 9); // 12:00, 12:45
    schedule[1 + 18] = (1 << 6);            // 18:30
    EditSchedule(nullptr, schedule);
}

void OpenSendProgress()
{
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ShowSendProgress(owner, "smtp.example.org");
}

// A folder of sample profiles, "Home" active and default.
void OpenProfiles()
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    std::string folder = std::string(base) + "pw-gallery-profiles\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char* name : {"Home", "Work", "Travel"}) {
        std::string path = folder + name + ".pwpf";
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
    }
    // Start as with "Home" as the default profile, then put the user's
    // default back: the dialog does not read it again.
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Brindor", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    char saved[600] = "";
    DWORD size = sizeof saved;
    bool hadValue = RegQueryValueExA(key, "PigeonwatchDefProfile", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(saved), &size) == ERROR_SUCCESS;
    std::string home = folder + "Home.pwpf";
    RegSetValueExA(key, "PigeonwatchDefProfile", 0, REG_SZ, reinterpret_cast<const BYTE*>(home.c_str()),
                   static_cast<DWORD>(home.size() + 1));
    StartProfiles(nullptr);
    if (hadValue)
        RegSetValueExA(key, "PigeonwatchDefProfile", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved), size);
    else
        RegDeleteValueA(key, "PigeonwatchDefProfile");
    RegCloseKey(key);
    OpenProfilesDialog(nullptr, PROFILES_BUSY_PROFILES);
    DeactivateProfile();  // the settings go back to the file, the registry is left clean
}

// A profile of its own in the temporary folder, active while a window shows
// its accounts; the file goes when the window has closed.
struct SampleProfile {
    std::string path;
    SampleProfile()
    {
        char base[MAX_PATH];
        GetTempPathA(sizeof base, base);
        path = std::string(base) + "pw-gallery-sample.pwpf";
        DeleteFileA(path.c_str());
        ActivateProfile(path.c_str());
    }
    ~SampleProfile()
    {
        DeactivateProfile();
        DeleteFileA(path.c_str());
    }
};

void AddSample(Account* account, const char* from, const char* subject, uint32_t size, DateTime date,
               uint32_t state)
{
    MessageEntry entry{};
    snprintf(entry.Uidl, sizeof entry.Uidl, "%s-%u", subject, size);
    CopyText(entry.From, sizeof entry.From, from);
    CopyText(entry.To, sizeof entry.To, "ann.smith@example.org");
    CopyText(entry.Subject, sizeof entry.Subject, subject);
    entry.Size = size;
    snprintf(entry.SizeText, sizeof entry.SizeText, "%.1fKB", size / 1024.0);
    entry.Date = date;
    entry.State = state;
    MailboxAdd(&account->Mailbox, &entry);
}

Account* SampleAccount(const char* name, uint32_t result, const char* status)
{
    Account* account = nullptr;
    if (AddAccount(name, &account) != ST_OK)
        return nullptr;
    account->CheckResult = result;
    CopyText(account->StatusText, sizeof account->StatusText, status);
    GetLocalTime(reinterpret_cast<SYSTEMTIME*>(&account->LastCheck));
    account->SchedState = SCHED_CHECKED;
    return account;
}

void OpenResult()
{
    SampleProfile profile;
    Account* work = SampleAccount("Work", RESULT_OK, "No errors");
    const DateTime monday{2026, 3, 1, 2, 9, 15, 0, 0};
    const DateTime tuesday{2026, 3, 2, 3, 17, 42, 5, 0};
    const DateTime none{kNoDateYear, 0, 0, 0, 0, 0, 0, 0};
    AddSample(work, "Bob Jones <bob@example.org>", "Minutes of the meeting", 5120, monday, MSG_READ);
    AddSample(work, "Carol White <carol@example.com>", "Re: budget for March", 13107, tuesday, MSG_NEW);
    AddSample(work, "newsletter@shop.example", "Spring offers", 40960, tuesday, MSG_DELETE);
    AddSample(work, "Dan <dan@example.net>", "No date on this one", 820, none, MSG_UNREAD);
    MailboxTally(work->Mailbox);
    Account* home = SampleAccount("Home", RESULT_ERROR, "-ERR Authentication failed.");
    AddSample(home, "Mum <mum@example.org>", "Sunday lunch", 2048, monday, MSG_READ);
    MailboxTally(home->Mailbox);
    SampleAccount("Travel", RESULT_NONE, "");
    ShowResultWindow();
}

constexpr char kSampleMessage[] =
    "From: Carol White <carol@example.com>\r\n"
    "To: Ann Smith <ann.smith@example.org>\r\n"
    "Cc: Bob Jones <bob@example.org>\r\n"
    "Subject: Re: budget for March\r\n"
    "Date: Mon, 2 Mar 2026 17:42:05 +0000\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
    "\r\n"
    "--b1\r\n"
    "Content-Type: text/plain; charset=us-ascii\r\n"
    "\r\n"
    "Hello Ann,\r\n\r\nthe figures for March are in the sheet attached.\r\n"
    "Let me know what you think.\r\n\r\nCarol\r\n"
    "--b1\r\n"
    "Content-Type: application/vnd.ms-excel; name=\"budget-march.xls\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "Content-Disposition: attachment; filename=\"budget-march.xls\"\r\n"
    "\r\n"
    "0M8R4KGxGuEAAAAAAAAAAAAAAAAAAAAAPgADAP7/CQAGAAAAAAAAAAAAAAABAAAA\r\n"
    "--b1--\r\n";

void OpenPreview()
{
    SampleProfile profile;
    OpenPreviewWindow("Work", kSampleMessage, 0);
    RunUntilClosed(FindWindowA(nullptr, "Message preview: Re: budget for March"));
}

// A download root with three account folders.
std::string SampleRoot()
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    const std::string root = std::string(base) + "pw-gallery-saved\\";
    CreateDirectoryA(root.c_str(), nullptr);
    const char* files[] = {
        "Work\\260301-091500-Minutes of the meeting-1a2b3c.eml",
        "Work\\260302-174205-Re_ budget for March-4d5e6f.eml",
        "Work\\p260302-180000-Spring offers-7a8b9c.eml",
        "Home\\260301-120000-Sunday lunch-0f0e0d.eml",
        "Travel\\260215-083000-Your booking-aa11bb.eml",
    };
    for (const char* file : files) {
        std::string path = root + file;
        CreateDirectoryA(path.substr(0, path.rfind('\\')).c_str(), nullptr);
        HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(handle, kSampleMessage, sizeof kSampleMessage - 1, &written, nullptr);
        CloseHandle(handle);
    }
    return root;
}

void OpenSavedDirectories()
{
    SampleProfile profile;
    const std::string root = SampleRoot();
    free(GlobalSettingsBlock()->DwnRtDir);
    GlobalSettingsBlock()->DwnRtDir = DuplicateText(root.c_str());
    ShowSavedDirectories(nullptr);
}

void OpenSavedMessages()
{
    const std::string root = SampleRoot();
    ScanSavedRoot(root.c_str());
    uint32_t folder = 0;
    SavedFolderIndex("Work", &folder);
    ShowSavedMessages(nullptr, folder);
    FreeSavedRoot();
}

INT_PTR CALLBACK AbortSampleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

void OpenPrintAbort()
{
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PRINT_ABORT), nullptr, AbortSampleProc, 0);
}

// A profile of three accounts for the Settings dialog, active while show
// runs; the file is removed afterwards.
const char kSampleProfile[] =
    "<PIGEONWATCH6>\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch]\r\n"
    "\"ProxySocksServer\"=\"proxy.example.org\"\r\n"
    "\"ProxySocksParam\"=dword:05000438\r\n"
    "\"NewMailVisual\"=dword:00000002\r\n"
    "\"Check On Start\"=hex:01\r\n"
    "\"DwnRtDir\"=\"C:\\\\Mail\\\\Saved\\\\\"\r\n"
    "\"DefMenu\"=dword:00009c54\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\Home]\r\n"
    "\"FullUserName\"=\"Ann Smith\"\r\n\"Email\"=\"ann.smith@example.org\"\r\n"
    "\"ChkServer\"=\"pop.example.org\"\r\n\"ChkLogin\"=\"ann.smith\"\r\n"
    "\"SendServer\"=\"smtp.example.org\"\r\n\"CheckIt\"=hex:01\r\n\"ChkTime\"=dword:0000000a\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\Work]\r\n"
    "\"FullUserName\"=\"Ann Smith\"\r\n\"Email\"=\"a.smith@corp.example.com\"\r\n"
    "\"ChkServer\"=\"mail.corp.example.com\"\r\n\"ChkLogin\"=\"asmith\"\r\n\"CheckIt\"=hex:01\r\n"
    "\"ChkTime\"=dword:0000001e\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\Old mail (archive)]\r\n"
    "\"ChkServer\"=\"pop.old.example.net\"\r\n\"ChkLogin\"=\"ann\"\r\n\"CheckIt\"=hex:00\r\n\r\n";

void WithSampleProfile(void (*show)())
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    std::string path = std::string(base) + "Sample profile.pwpf";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, kSampleProfile, sizeof kSampleProfile - 1, &written, nullptr);
    CloseHandle(file);
    if (ActivateProfile(path.c_str()) == ST_OK) {
        show();
        DeactivateProfile();
    }
    DeleteFileA(path.c_str());
}

// Shows a page of the Settings dialog as a click on its tab does.
DWORD WINAPI SelectTab(void* page)
{
    for (int waited = 0; waited < 10000; waited += 50) {
        HWND frame = FindWindowA("#32770", "Settings: Sample profile");
        if (frame != nullptr && IsWindowVisible(frame)) {
            SendDlgItemMessageA(frame, IDC_SETTINGS_TABS, TCM_SETCURFOCUS, reinterpret_cast<WPARAM>(page), 0);
            return 0;
        }
        Sleep(50);
    }
    return 0;
}

void OpenSettingsAt(intptr_t page)
{
    if (page != 0)
        CloseHandle(CreateThread(nullptr, 0, SelectTab, reinterpret_cast<void*>(page), 0, nullptr));
    ShowSettingsDialog(nullptr);
}

void OpenSettingsAccounts() { WithSampleProfile([] { OpenSettingsAt(0); }); }
void OpenSettingsConnection() { WithSampleProfile([] { OpenSettingsAt(1); }); }
void OpenSettingsCommon() { WithSampleProfile([] { OpenSettingsAt(2); }); }

Account SampleServerAccount()
{
    Account account{};
    AccountDefaults(&account);
    account.ChkSecurity = SECURITY_TLS;
    account.ChkPort = 995;
    account.SendSecurity = SECURITY_START_TLS;
    account.SendPort = 587;
    account.SendSecured = 1;
    account.SendLogin = const_cast<char*>("ann.smith");
    return account;
}

void OpenIncomingServer()
{
    Account account = SampleServerAccount();
    EditIncomingServer(nullptr, &account, "pop.example.org");
}

void OpenOutgoingServer()
{
    Account account = SampleServerAccount();
    EditOutgoingServer(nullptr, &account, "smtp.example.org");
}

// The double-click action's pop-up; its default is "&Check mail".
void OpenClickActionMenu()
{
    WithSampleProfile([] {
        HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        ChooseClickAction(owner, POINT{60, 60}, false);
        DestroyWindow(owner);
    });
}

struct GalleryWindow {
    const char* name;
    void (*open)();
};

const GalleryWindow kWindows[] = {
    {"about", OpenAbout},
    {"check-progress", OpenCheckProgress},
    {"notification", OpenNotification},
    {"lines-to-read", OpenLinesToRead},
    {"password-prompt", OpenPasswordPrompt},
    {"certificate-prompt", OpenCertificatePrompt},
    {"schedule", OpenSchedule},
    {"send-progress", OpenSendProgress},
    {"profiles", OpenProfiles},
    {"result", OpenResult},
    {"preview", OpenPreview},
    {"saved-directories", OpenSavedDirectories},
    {"saved-messages", OpenSavedMessages},
    {"print-abort", OpenPrintAbort},
    {"settings-accounts", OpenSettingsAccounts},
    {"settings-connection", OpenSettingsConnection},
    {"settings-common", OpenSettingsCommon},
    {"incoming-server", OpenIncomingServer},
    {"outgoing-server", OpenOutgoingServer},
    {"click-action-menu", OpenClickActionMenu},
};

DWORD WINAPI RunWindow(void* open)
{
    reinterpret_cast<void (*)()>(open)();
    return 0;
}

struct Found {
    HWND window;
};

BOOL CALLBACK FirstVisible(HWND window, LPARAM data)
{
    char className[32];
    GetClassNameA(window, className, sizeof className);
    if (!IsWindowVisible(window) || strcmp(className, "STATIC") == 0)
        return TRUE;
    reinterpret_cast<Found*>(data)->window = window;
    return FALSE;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || (strcmp(argv[1], "--list") != 0 && argc < 3)) {
        fprintf(stderr, "usage: pw_gallery --list | NAME FILE\n");
        return 2;
    }
    if (strcmp(argv[1], "--list") == 0) {
        for (const GalleryWindow& window : kWindows)
            printf("%s\n", window.name);
        return 0;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    for (const GalleryWindow& entry : kWindows) {
        if (strcmp(argv[1], entry.name) != 0)
            continue;
        DWORD threadId = 0;
        HANDLE thread = CreateThread(nullptr, 0, RunWindow, reinterpret_cast<void*>(entry.open), 0, &threadId);
        Found found{nullptr};
        for (int waited = 0; waited < 15000 && found.window == nullptr; waited += 50) {
            Sleep(50);
            EnumThreadWindows(threadId, FirstVisible, reinterpret_cast<LPARAM>(&found));
        }
        if (found.window == nullptr) {
            fprintf(stderr, "pw_gallery: %s did not open\n", entry.name);
            return 1;
        }
        SetWindowPos(found.window, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE);
        Sleep(700);  // let it paint
        RECT rect;
        GetWindowRect(found.window, &rect);
        FILE* out = fopen(argv[2], "w");
        if (out == nullptr)
            return 1;
        fprintf(out, "%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        fclose(out);
        for (int waited = 0; waited < 60000 && GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES; waited += 100)
            Sleep(100);
        PostMessageA(found.window, WM_COMMAND, IDCANCEL, 0);
        WaitForSingleObject(thread, 5000);
        return 0;
    }
    fprintf(stderr, "pw_gallery: no window named %s\n", argv[1]);
    return 2;
}

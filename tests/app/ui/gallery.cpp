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
#include <winsock2.h>  // before windows.h
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/resources/resource_ids.h"
#include "app/mime/mime_message.h"
#include "app/send/address_book.h"
#include "app/send/compose_window.h"
#include "app/send/preview_window.h"
#include "app/send/send_job.h"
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
    // Returns at once for a null window; otherwise it pumps every message of this thread until the
    // window is destroyed or GetMessageA gives 0 (WM_QUIT) or -1 (error).
    MSG msg;
    while (window != nullptr && IsWindow(window) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // IsDialogMessageA handles the window's keyboard navigation (Tab, Enter, Esc); only the
        // messages it leaves are translated and dispatched.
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
    // Title and status line are set before the window is shown; ProgressWindow() then gives the
    // window this thread pumps until it closes.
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
    // Starting values for the prompt; it gets their addresses, so it may write the user's choice
    // into them.
    uint32_t lines = 20;
    bool whole = false;
    AskLinesToRead(nullptr, &lines, &whole);
}

void OpenPasswordPrompt()
{
    // Starts null so that free is harmless when nothing was handed back; otherwise the buffer from
    // AskPassword is released with free.
    char* password = nullptr;
    AskPassword("Work mail", "ann.smith", &password);
    free(password);
}

// A check's question about a certificate from an authority nobody trusts.
void OpenCertificatePrompt()
{
    // Value-initialised, so every field not set below is zero and each text starts empty.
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
    // Word 0 holds minutes that apply to every hour, and word 1 + h those of hour h alone; going
    // by the comments, bit n stands for minute 5 * n, so bit 3 is :15, bit 6 is :30 and bit 9 is
    // :45.
    uint16_t schedule[kScheduleWords] = {};
    schedule[0] = (1 << 0) | (1 << 6);      // every hour at :00 and :30
    schedule[1 + 8] = (1 << 3);             // 08:15
    schedule[1 + 12] = (1 << 0) | (1 << 9); // 12:00, 12:45
    schedule[1 + 18] = (1 << 6);            // 18:30
    EditSchedule(nullptr, schedule);
}

// A server that greets once the progress dialog is there and then says
// nothing more, so that the send waits, "Authorizing", until the gallery
// cancels it.
DWORD WINAPI GreetAndWait(void* parameter)
{
    // The listening socket arrives through the thread's pointer parameter; accept blocks until the
    // send connects, and it fails once the listener is closed, which ends the thread.
    const SOCKET listener = reinterpret_cast<SOCKET>(parameter);
    const SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET)
        return 0;
    // Polls in 50 ms steps, for up to 10 s, for the send's progress dialog (class #32770, the
    // standard dialog class); the greeting goes out once it appears or when the wait runs out.
    for (int waited = 0; waited < 10000; waited += 50) {
        HWND progress = FindWindowA("#32770", "Send Mail Progress...");
        if (progress != nullptr && IsWindowVisible(progress))
            break;
        Sleep(50);
    }
    // sizeof - 1 leaves out the terminating NUL, so only the line itself, ending in CRLF, is sent.
    static const char kGreeting[] = "220 smtp.example.org ESMTP\r\n";
    send(client, kGreeting, sizeof kGreeting - 1, 0);
    char buffer[512];
    // Whatever the client sends is read and never answered, so the exchange stalls after the
    // greeting; the loop ends when the client closes or the connection fails.
    while (recv(client, buffer, sizeof buffer, 0) > 0) {
    }
    closesocket(client);
    return 0;
}

// A send under way, as the compose window waits for it.
void OpenSendProgress()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The zeroed address has port 0, so bind takes any free loopback port, and getsockname then
    // reads the chosen one back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    // The server runs on its own thread because SendAndWait below blocks this one until the send
    // ends.
    HANDLE server = CreateThread(nullptr, 0, GreetAndWait, reinterpret_cast<void*>(listener), 0, nullptr);
    // A hidden 1-by-1 STATIC popup serves as owner; FirstVisible skips STATIC and invisible
    // windows, so it is never taken for the window to photograph.
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    SendJob* job = NewSendJob();
    SetJobText(&job->server, "localhost");
    // getsockname gives the port in network byte order, hence ntohs.
    job->port = ntohs(address.sin_port);
    job->timeout = 60;
    job->mode = SendModeRaw;
    SetJobText(&job->replyTo, "Subject: gallery\r\n\r\nText");
    SetJobText(&job->to, "bob@example.org");
    // Blocks until the send ends, which in the gallery happens when main posts IDCANCEL to the
    // progress window.
    SendAndWait(owner, job);
    ReleaseSendJob(job);
    // Closing the listener makes a still-waiting accept fail, so the server thread can end; it
    // gets 5 s to do so.
    closesocket(listener);
    WaitForSingleObject(server, 5000);
    CloseHandle(server);
    DestroyWindow(owner);
}

// A folder of sample profiles, "Home" active and default.
void OpenProfiles()
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    // CreateDirectoryA fails without harm when the folder is left from an earlier run.
    std::string folder = std::string(base) + "pw-gallery-profiles\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char* name : {"Home", "Work", "Travel"}) {
        std::string path = folder + name + ".pwpf";
        // CREATE_ALWAYS makes each profile an empty file and truncates any file left from before.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
    }
    // Start as with "Home" as the default profile, then put the user's
    // default back: the dialog does not read it again.
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Brindor", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // size goes in as the buffer size and comes back as the stored value's length with its
    // terminator, which is the length restoring writes back.
    char saved[600] = "";
    DWORD size = sizeof saved;
    bool hadValue = RegQueryValueExA(key, "PigeonwatchDefProfile", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(saved), &size) == ERROR_SUCCESS;
    std::string home = folder + "Home.pwpf";
    // home.size() + 1 stores the terminating NUL with the text.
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
        // A file left by an earlier run is removed before activation, so the profile never starts
        // from old contents.
        DeleteFileA(path.c_str());
        ActivateProfile(path.c_str());
    }
    ~SampleProfile()
    {
        // Deactivation comes first because it writes the settings back to the file; deleting
        // afterwards removes what it wrote.
        DeactivateProfile();
        DeleteFileA(path.c_str());
    }
};

void AddSample(Account* account, const char* from, const char* subject, uint32_t size, DateTime date,
               uint32_t state)
{
    MessageEntry entry{};
    // The UIDL joins subject and size with '-', e.g. "Spring offers-40960", so each sample below
    // gets a different one.
    snprintf(entry.Uidl, sizeof entry.Uidl, "%s-%u", subject, size);
    CopyText(entry.From, sizeof entry.From, from);
    CopyText(entry.To, sizeof entry.To, "ann.smith@example.org");
    CopyText(entry.Subject, sizeof entry.Subject, subject);
    entry.Size = size;
    // Size in KB to one decimal: 5120 gives 5.0KB, 13107 gives 12.8KB and 820 gives 0.8KB.
    snprintf(entry.SizeText, sizeof entry.SizeText, "%.1fKB", size / 1024.0);
    entry.Date = date;
    entry.State = state;
    MailboxAdd(&account->Mailbox, &entry);
}

Account* SampleAccount(const char* name, uint32_t result, const char* status)
{
    Account* account = nullptr;
    // A failed AddAccount gives null and sets nothing else.
    if (AddAccount(name, &account) != ST_OK)
        return nullptr;
    account->CheckResult = result;
    CopyText(account->StatusText, sizeof account->StatusText, status);
    // The current local time is written through a SYSTEMTIME cast, so LastCheck must share
    // SYSTEMTIME's layout.
    GetLocalTime(reinterpret_cast<SYSTEMTIME*>(&account->LastCheck));
    account->SchedState = SCHED_CHECKED;
    return account;
}

void OpenResult()
{
    SampleProfile profile;
    Account* work = SampleAccount("Work", RESULT_OK, "No errors");
    // DateTime values list year, month, day of week, day, hour, minute, second and milliseconds,
    // the SYSTEMTIME order that SampleAccount's cast relies on.
    const DateTime monday{2026, 3, 1, 2, 9, 15, 0, 0};
    const DateTime tuesday{2026, 3, 2, 3, 17, 42, 5, 0};
    // A year of kNoDateYear marks a message without a date; its other fields are zero.
    const DateTime none{kNoDateYear, 0, 0, 0, 0, 0, 0, 0};
    AddSample(work, "Bob Jones <bob@example.org>", "Minutes of the meeting", 5120, monday, MSG_READ);
    AddSample(work, "Carol White <carol@example.com>", "Re: budget for March", 13107, tuesday, MSG_NEW);
    // The four messages take the read, new, delete and unread states, so each of them shows in the
    // list.
    AddSample(work, "newsletter@shop.example", "Spring offers", 40960, tuesday, MSG_DELETE);
    AddSample(work, "Dan <dan@example.net>", "No date on this one", 820, none, MSG_UNREAD);
    MailboxTally(work->Mailbox);
    Account* home = SampleAccount("Home", RESULT_ERROR, "-ERR Authentication failed.");
    AddSample(home, "Mum <mum@example.org>", "Sunday lunch", 2048, monday, MSG_READ);
    MailboxTally(home->Mailbox);
    // Travel gets no messages, RESULT_NONE and an empty status.
    SampleAccount("Travel", RESULT_NONE, "");
    ShowResultWindow();
}

// One multipart message under boundary b1, a plain-text part and a base64 attachment; the preview,
// the compose window and each saved .eml file use it.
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
    // The window is found by its title, "Message preview: " followed by the subject; if it is not
    // there, RunUntilClosed returns at once and the profile is removed.
    RunUntilClosed(FindWindowA(nullptr, "Message preview: Re: budget for March"));
}

Account* SampleSender(const char* name, const char* fullName, const char* email, const char* server)
{
    // On failure the account comes back null and none of the texts are set.
    Account* account = nullptr;
    if (AddAccount(name, &account) == ST_OK) {
        SetOwnedText(&account->FullUserName, fullName);
        SetOwnedText(&account->Email, email);
        SetOwnedText(&account->SendServer, server);
    }
    return account;
}

// A forward of the sample message, with its spreadsheet attached again.
void OpenCompose()
{
    SampleProfile profile;
    // Two senders give the compose window a choice; the window opens with "Work".
    SampleSender("Home", "Ann Smith", "ann.smith@example.org", "smtp.example.org");
    SampleSender("Work", "Ann Smith", "a.smith@corp.example.com", "mail.corp.example.com");
    MimeMessage* message = ParseMessage(kSampleMessage, 0);
    OpenComposeWindow("Work", nullptr, message, 0, true);
    ReleaseMessage(message);
    // The window is found by its title; To and Cc are filled in after it opens, so the picture
    // shows addressees.
    HWND window = FindWindowA(nullptr, "Pigeonsend");
    SetDlgItemTextA(window, IDC_COMPOSE_TO, "Bob Jones <bob@example.org>");
    SetDlgItemTextA(window, IDC_COMPOSE_CC, "dan@example.net");
    RunUntilClosed(window);
}

// The stand-in address book (tests/support/wab_stand_in.cpp, built beside
// the tests) registered for as long as the picker is open, with contacts of
// its own; the user's registration comes back afterwards.
const char kSampleContacts[] =
    "Bob Jones\tbob@example.org\tbob.jones@home.example\n"
    "Carol White\tcarol@example.com\n"
    "Dan Brown\tdan@example.net\n"
    "*Project team\n"
    "Mum\tmum@example.org\n";

// Opens every contact and chooses Carol, as a user would look around.
DWORD WINAPI ExpandContacts(void*)
{
    // Polls in 50 ms steps, for up to 10 s, for the visible picker, expands each top-level item of
    // its tree, then selects the second one (Carol, the second contact) and ends.
    for (int waited = 0; waited < 10000; waited += 50) {
        HWND picker = FindWindowA("#32770", "Address Book");
        if (picker != nullptr && IsWindowVisible(picker)) {
            HWND tree = GetDlgItem(picker, IDC_ABOOK_TREE);
            for (HTREEITEM item = TreeView_GetRoot(tree); item != nullptr; item = TreeView_GetNextSibling(tree, item))
                TreeView_Expand(tree, item, TVE_EXPAND);
            // With only one top-level item the sibling is null and nothing stays selected.
            TreeView_SelectItem(tree, TreeView_GetNextSibling(tree, TreeView_GetRoot(tree)));
            return 0;
        }
        Sleep(50);
    }
    return 0;
}

void OpenAddressBookPicker()
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    const std::string contacts = std::string(folder) + "pw-gallery-contacts.txt";
    HANDLE file = CreateFileA(contacts.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    // sizeof - 1 leaves the array's terminating NUL out of the file.
    WriteFile(file, kSampleContacts, sizeof kSampleContacts - 1, &written, nullptr);
    CloseHandle(file);
    // The file's path goes into this process's environment under PW_WAB_CONTACTS.
    SetEnvironmentVariableA("PW_WAB_CONTACTS", contacts.c_str());

    // PW_WAB_STAND_IN is a path from the build; one starting with '/' gets the Z: drive in front,
    // and every slash becomes a backslash, so /b/wab.dll turns into Z:\b\wab.dll.
    std::string library = PW_WAB_STAND_IN;
    if (library[0] == '/')
        library = "Z:" + library;
    for (char& c : library)
        c = c == '/' ? '\\' : c;
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\WAB\\DLLPath", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    char saved[MAX_PATH + 1] = "";
    // The query may fill at most MAX_PATH bytes of a MAX_PATH + 1 buffer, so the last byte stays
    // zero and the restored text ends even if the stored one had no terminator.
    DWORD size = MAX_PATH;
    const bool hadValue =
        RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(saved), &size) == ERROR_SUCCESS;
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                   static_cast<DWORD>(library.size() + 1));

    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    // Hidden EDIT children of the hidden owner, under the compose window's IDs, give
    // OpenAddressBook the To, Cc and Bcc fields whose IDs it is passed below.
    const struct {
        int id;
        const char* text;
    } fields[] = {{IDC_COMPOSE_TO, "\"Bob Jones\" <bob@example.org>, team@example.org"},
                  {IDC_COMPOSE_CC, "\"Dan Brown\" <dan@example.net>"},
                  {IDC_COMPOSE_BCC, ""}};
    for (const auto& field : fields)
        CreateWindowExA(0, "EDIT", field.text, WS_CHILD, 0, 0, 1, 1, owner,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(field.id)), GetModuleHandleA(nullptr), nullptr);
    // The handle is closed at once; the thread runs on and ends by itself.
    CloseHandle(CreateThread(nullptr, 0, ExpandContacts, nullptr, 0, nullptr));
    // Blocks until the picker closes; only then are the owner, the registry value and the contacts
    // file put away.
    OpenAddressBook(owner, IDC_COMPOSE_TO, IDC_COMPOSE_CC, IDC_COMPOSE_BCC);
    DestroyWindow(owner);

    if (hadValue)
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(saved), size);
    else
        RegDeleteValueA(key, nullptr);
    RegCloseKey(key);
    DeleteFileA(contacts.c_str());
}

// A download root with three account folders.
std::string SampleRoot()
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    const std::string root = std::string(base) + "pw-gallery-saved\\";
    // CreateDirectoryA fails harmlessly for a root or a folder already there, so a later run
    // reuses them and CREATE_ALWAYS overwrites the files.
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
        // The account folder is the path cut at its last backslash: root + "Work\...eml" gives
        // root + "Work".
        CreateDirectoryA(path.substr(0, path.rfind('\\')).c_str(), nullptr);
        HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        // Every file gets the same sample message, without its terminating NUL.
        WriteFile(handle, kSampleMessage, sizeof kSampleMessage - 1, &written, nullptr);
        CloseHandle(handle);
    }
    return root;
}

void OpenSavedDirectories()
{
    SampleProfile profile;
    const std::string root = SampleRoot();
    // The old root text is freed before the duplicated sample root takes its place in the settings
    // block.
    free(GlobalSettingsBlock()->DwnRtDir);
    GlobalSettingsBlock()->DwnRtDir = DuplicateText(root.c_str());
    ShowSavedDirectories(nullptr);
}

void OpenSavedMessages()
{
    const std::string root = SampleRoot();
    // ScanSavedRoot has to run first, since SavedFolderIndex looks "Work" up in what it found;
    // FreeSavedRoot releases that once ShowSavedMessages returns.
    ScanSavedRoot(root.c_str());
    uint32_t folder = 0;
    SavedFolderIndex("Work", &folder);
    ShowSavedMessages(nullptr, folder);
    FreeSavedRoot();
}

INT_PTR CALLBACK AbortSampleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    // Cancel, whether clicked or posted by main to close the gallery, ends the dialog.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    // TRUE for WM_INITDIALOG lets the system set the default focus; every other message is left to
    // default handling.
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
    // The file name matches the "Settings: Sample profile" title that SelectTab waits for.
    std::string path = std::string(base) + "Sample profile.pwpf";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, kSampleProfile, sizeof kSampleProfile - 1, &written, nullptr);
    CloseHandle(file);
    // show runs only when the profile activates; the file is deleted either way.
    if (ActivateProfile(path.c_str()) == ST_OK) {
        show();
        DeactivateProfile();
    }
    DeleteFileA(path.c_str());
}

// Shows a page of the Settings dialog as a click on its tab does.
DWORD WINAPI SelectTab(void* page)
{
    // Polls in 50 ms steps, for up to 10 s, for the visible Settings frame, then gives up without
    // changing the page.
    for (int waited = 0; waited < 10000; waited += 50) {
        HWND frame = FindWindowA("#32770", "Settings: Sample profile");
        if (frame != nullptr && IsWindowVisible(frame)) {
            // TCM_SETCURFOCUS, unlike TCM_SETCURSEL, makes the tab control send its
            // selection-change notifications, so the dialog switches page as it does for a click;
            // page is the tab's zero-based index.
            SendDlgItemMessageA(frame, IDC_SETTINGS_TABS, TCM_SETCURFOCUS, reinterpret_cast<WPARAM>(page), 0);
            return 0;
        }
        Sleep(50);
    }
    return 0;
}

void OpenSettingsAt(intptr_t page)
{
    // Page 0 is the first tab, shown anyway, so no helper thread starts; the handle of a thread
    // that does start is closed at once.
    if (page != 0)
        CloseHandle(CreateThread(nullptr, 0, SelectTab, reinterpret_cast<void*>(page), 0, nullptr));
    ShowSettingsDialog(nullptr);
}

// Capture-free lambdas convert to the plain function pointer that WithSampleProfile takes.
void OpenSettingsAccounts() { WithSampleProfile([] { OpenSettingsAt(0); }); }
void OpenSettingsConnection() { WithSampleProfile([] { OpenSettingsAt(1); }); }
void OpenSettingsCommon() { WithSampleProfile([] { OpenSettingsAt(2); }); }

Account SampleServerAccount()
{
    // Value-initialised and filled by AccountDefaults, then given TLS on 995 (the usual
    // POP3-over-TLS port) for incoming mail and STARTTLS on 587 (submission) with a login for
    // outgoing mail.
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
    // The account lives on the stack and is dropped when the dialog returns; the server name is
    // passed beside it.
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
        // The hidden STATIC owner gives the pop-up a window and is passed over by FirstVisible;
        // the menu opens while the sample profile is active.
        HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        ChooseClickAction(owner, POINT{60, 60}, false);
        DestroyWindow(owner);
    });
}

// The installer's dialogs, in the built pwsetup.exe: a window of another
// process, found by its title.
PROCESS_INFORMATION g_installer;
HWND g_installerWindow;

BOOL CALLBACK FindInstallerWindow(HWND window, LPARAM title)
{
    DWORD process = 0;
    // A window counts only if it belongs to the installer's process, is visible and has exactly
    // the title asked for, as read into 64 bytes.
    GetWindowThreadProcessId(window, &process);
    char text[64] = "";
    GetWindowTextA(window, text, sizeof text);
    if (process != g_installer.dwProcessId || !IsWindowVisible(window) ||
        strcmp(text, reinterpret_cast<const char*>(title)) != 0)
        return TRUE;
    g_installerWindow = window;
    // Returning FALSE stops EnumWindows at the first match.
    return FALSE;
}

HWND WaitForInstallerWindow(const char* title)
{
    // Cleared first, so a window found by an earlier wait does not count; polls in 50 ms steps for
    // up to 15 s and returns null if nothing matched.
    g_installerWindow = nullptr;
    for (int waited = 0; waited < 15000 && g_installerWindow == nullptr; waited += 50) {
        Sleep(50);
        EnumWindows(FindInstallerWindow, reinterpret_cast<LPARAM>(title));
    }
    return g_installerWindow;
}

// Starts the installer; with a licence, "&Read License" is pressed. The
// window shown is published for the gallery; when it has closed, the
// installer is cancelled.
HWND g_installerShown;

void OpenInstaller(bool license)
{
    std::string path = "Z:" PW_SETUP_EXE;
    for (char& c : path)
        c = c == '/' ? '\\' : c;
    // The path is quoted so that spaces in it don't split the command line; CreateProcessA gets a
    // writable buffer through &line[0].
    std::string line = "\"" + path + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &g_installer))
        return;
    // Only the process handle is kept, to wait for the process to exit at the end.
    CloseHandle(g_installer.hThread);
    HWND dialog = WaitForInstallerWindow("Pigeonwatch Installation");
    HWND shown = dialog;
    if (dialog != nullptr && license) {
        PostMessageA(dialog, WM_COMMAND, 1007, 0);  // "&Read License"
        shown = WaitForInstallerWindow("Pigeonwatch License");
    }
    // Published for main, which cannot find a window of another process among this thread's
    // windows.
    g_installerShown = shown;
    // Waits until the shown window is gone, which main brings about by posting IDCANCEL to it.
    while (shown != nullptr && IsWindow(shown))
        Sleep(50);
    // When the license window was the one closed, the main dialog is still open and is cancelled
    // too; the process then gets up to 10 s to exit.
    if (dialog != nullptr && IsWindow(dialog))
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    WaitForSingleObject(g_installer.hProcess, 10000);
}

void OpenInstallerDialog() { OpenInstaller(false); }
void OpenInstallerLicense() { OpenInstaller(true); }

struct GalleryWindow {
    const char* name;
    void (*open)();
};

// argv[1] is matched against these names in order, and --list prints them; each opener runs on a
// thread of its own.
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
    {"compose", OpenCompose},
    {"address-book", OpenAddressBookPicker},
    {"saved-directories", OpenSavedDirectories},
    {"saved-messages", OpenSavedMessages},
    {"print-abort", OpenPrintAbort},
    {"settings-accounts", OpenSettingsAccounts},
    {"settings-connection", OpenSettingsConnection},
    {"settings-common", OpenSettingsCommon},
    {"incoming-server", OpenIncomingServer},
    {"outgoing-server", OpenOutgoingServer},
    {"click-action-menu", OpenClickActionMenu},
    {"installer", OpenInstallerDialog},
    {"installer-license", OpenInstallerLicense},
};

DWORD WINAPI RunWindow(void* open)
{
    // The opener's function pointer travels through the thread's void* parameter and is cast back
    // here.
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
    // Invisible windows and STATIC ones, the hidden owners some openers create, are passed over;
    // the first other window stops the enumeration.
    if (!IsWindowVisible(window) || strcmp(className, "STATIC") == 0)
        return TRUE;
    reinterpret_cast<Found*>(data)->window = window;
    return FALSE;
}

}  // namespace

int main(int argc, char** argv)
{
    // Usage fails with status 2 when there is no first argument, or a name comes without FILE;
    // --list needs nothing more.
    if (argc < 2 || (strcmp(argv[1], "--list") != 0 && argc < 3)) {
        fprintf(stderr, "usage: pw_gallery --list | NAME FILE\n");
        return 2;
    }
    if (strcmp(argv[1], "--list") == 0) {
        for (const GalleryWindow& window : kWindows)
            printf("%s\n", window.name);
        return 0;
    }
    // ICC_WIN95_CLASSES registers the common controls, such as the tree view and the tab control
    // that the windows use.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    for (const GalleryWindow& entry : kWindows) {
        if (strcmp(argv[1], entry.name) != 0)
            continue;
        DWORD threadId = 0;
        // The opener runs on its own thread, so a modal dialog may block there while this thread
        // looks for its window.
        HANDLE thread = CreateThread(nullptr, 0, RunWindow, reinterpret_cast<void*>(entry.open), 0, &threadId);
        Found found{nullptr};
        // For up to 15 s in 50 ms steps, looks for the first visible non-STATIC top-level window
        // of that thread, or else the installer's window published in g_installerShown.
        for (int waited = 0; waited < 15000 && found.window == nullptr; waited += 50) {
            Sleep(50);
            EnumThreadWindows(threadId, FirstVisible, reinterpret_cast<LPARAM>(&found));
            if (found.window == nullptr)
                found.window = g_installerShown;
        }
        if (found.window == nullptr) {
            fprintf(stderr, "pw_gallery: %s did not open\n", entry.name);
            return 1;
        }
        // Moves the window to (40, 40) and to the top without changing its size, then gives it 700
        // ms to paint.
        SetWindowPos(found.window, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE);
        Sleep(700);  // let it paint
        RECT rect;
        GetWindowRect(found.window, &rect);
        FILE* out = fopen(argv[2], "w");
        if (out == nullptr)
            return 1;
        // Left and top, then width and height from the corners: a rect of 40,40,440,340 is written
        // as "40 40 400 300".
        fprintf(out, "%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        fclose(out);
        // Waits for the caller to delete FILE, checking every 100 ms for at most 60 s.
        for (int waited = 0; waited < 60000 && GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES; waited += 100)
            Sleep(100);
        // Posting IDCANCEL asks the window to close as Cancel would; the opener's thread gets 15 s
        // to finish, and 0 is returned either way.
        PostMessageA(found.window, WM_COMMAND, IDCANCEL, 0);
        WaitForSingleObject(thread, 15000);
        return 0;
    }
    // No entry matched, so the status is 2, as for bad usage.
    fprintf(stderr, "pw_gallery: no window named %s\n", argv[1]);
    return 2;
}

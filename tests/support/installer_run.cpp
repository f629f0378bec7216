// installer_run.cpp: driving pwsetup.exe from a test, and the shell's view
// of what it installed (see installer_run.h).
#include "support/installer_run.h"

#include "support/program_run.h"
#include "support/registry_keys.h"
#include "support/test_folders.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <functional>
#include <utility>

namespace {

constexpr int kDestination = 1011;  // the installer's destination edit
constexpr int kGroup = 1015;        // "Create Pigeonwatch program group"
constexpr int kDesktop = 1014;      // "Add a Pigeonwatch icon on the desktop"
constexpr int kInstall = 1016;      // "&Install >"
constexpr int kBoxText = 0xFFFF;    // a message box's text

// A window's text. Not SMTO_ABORTIFHUNG: the installer's thread counts as
// hung right after it waited for a running program to end.
std::string Text(HWND window)
{
    // Waits at most 5 seconds for the window's thread to answer; stays empty otherwise.
    char text[1024] = "";
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000,
                        nullptr);
    return text;
}

std::string ClassOf(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

DWORD ProcessOf(HWND window)
{
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    return id;
}

// Points to the caller's function, so the enumeration callback can call it through LPARAM.
struct WindowSearch {
    const std::function<bool(HWND)>* test;
    HWND found;
};

BOOL CALLBACK TestWindow(HWND window, LPARAM data)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(data);
    // Returning FALSE stops EnumWindows at the first visible match.
    if (IsWindowVisible(window) && (*search->test)(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The first visible top-level window that passes the test.
HWND FindTopWindow(const std::function<bool(HWND)>& test)
{
    WindowSearch search{&test, nullptr};
    EnumWindows(TestWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Empty when the shell cannot give the folder.
std::string ShellFolder(int folder)
{
    char path[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, folder, nullptr, 0, path)))
        return "";
    return path;
}

}  // namespace

bool InFreshPrefix()
{
    char value[8] = "";
    // Only the exact value "1" counts.
    return GetEnvironmentVariableA("PW_FRESH_PREFIX", value, sizeof value) > 0 && strcmp(value, "1") == 0;
}

void InstallationTest::SetUp()
{
    if (!InFreshPrefix())
        GTEST_SKIP() << "installs into the system: runs only in its own prefix (scripts/fresh-prefix)";
    ASSERT_EQ(FindWindowA("Pigeonwatch", "Pigeonwatch"), nullptr) << "a Pigeonwatch is running";
    // Clears any earlier installation so each test starts from none.
    RemoveInstallation();
}

InstallerRun::InstallerRun(const std::string& setupPath)
{
    // Quoted so a path with spaces stays one argument. CreateProcessA may write to the command
    // line, hence the writable buffer.
    std::string line = "\"" + setupPath + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    EXPECT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process_))
        << setupPath << ": " << GetLastError();
    // Only the process handle is kept, for WaitExit and the destructor.
    if (process_.hThread != nullptr)
        CloseHandle(process_.hThread);
    const DWORD id = process_.dwProcessId;
    // Polls for up to 30 seconds for a window of this process with the dialog's title and the
    // destination edit.
    PumpUntil(
        [&] {
            dialog_ = FindTopWindow([&](HWND window) {
                return ProcessOf(window) == id && Text(window) == "Pigeonwatch Installation" &&
                       GetDlgItem(window, kDestination) != nullptr;
            });
            return dialog_ != nullptr;
        },
        30000);
    EXPECT_NE(dialog_, nullptr) << "the installer's dialog did not open";
}

InstallerRun::~InstallerRun()
{
    if (process_.hProcess == nullptr)
        return;
    // An installer still running is ended with exit code 99 so it does not outlive the test.
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 99);
        WaitForSingleObject(process_.hProcess, 10000);
    }
    CloseHandle(process_.hProcess);
}

std::string InstallerRun::Destination() const
{
    return Text(GetDlgItem(dialog_, kDestination));
}

void InstallerRun::Choose(const std::string& destination, bool group, bool desktop)
{
    SendMessageTimeoutA(GetDlgItem(dialog_, kDestination), WM_SETTEXT, 0,
                        reinterpret_cast<LPARAM>(destination.c_str()), SMTO_NORMAL, 5000, nullptr);
    for (const auto& [id, wanted] : {std::pair<int, bool>{kGroup, group}, {kDesktop, desktop}}) {
        HWND box = GetDlgItem(dialog_, id);
        DWORD_PTR state = 0;
        SendMessageTimeoutA(box, BM_GETCHECK, 0, 0, SMTO_NORMAL, 5000, &state);
        // Clicks only when the state differs, so the dialog sees each change as a user's click;
        // the state is then read back and checked.
        if ((state == BST_CHECKED) != wanted)
            SendMessageTimeoutA(box, BM_CLICK, 0, 0, SMTO_NORMAL, 5000, nullptr);
        SendMessageTimeoutA(box, BM_GETCHECK, 0, 0, SMTO_NORMAL, 5000, &state);
        EXPECT_EQ(state == BST_CHECKED, wanted) << "box " << id;
    }
}

void InstallerRun::Press(int control)
{
    // Posted so the test's thread does not wait while the installer handles the command, which may
    // open a modal box.
    PostMessageA(dialog_, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog_, control)));
}

HWND InstallerRun::WaitForMessageBox(DWORD timeoutMs) const
{
    const DWORD id = process_.dwProcessId;
    HWND box = nullptr;
    PumpUntil(
        [&] {
            box = FindTopWindow([&](HWND window) {
                // A dialog-class window of the installer, other than its main dialog, that has the
                // message-box text control.
                return ProcessOf(window) == id && window != dialog_ && ClassOf(window) == "#32770" &&
                       GetDlgItem(window, kBoxText) != nullptr;
            });
            return box != nullptr;
        },
        timeoutMs);
    return box;
}

void InstallerRun::Answer(HWND box, int button) const
{
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    // Waits up to 10 seconds for the box to close, reporting its text when it stays.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(box); }, 10000)) << "the box stayed: " << BoxText(box);
}

HWND InstallerRun::WaitForWindow(const char* title, DWORD timeoutMs) const
{
    const DWORD id = process_.dwProcessId;
    HWND found = nullptr;
    PumpUntil(
        [&] {
            found = FindTopWindow([&](HWND window) {
                // With no title, any dialog-class window of the installer other than its main
                // dialog.
                return ProcessOf(window) == id && window != dialog_ &&
                       (title != nullptr ? Text(window) == title : ClassOf(window) == "#32770");
            });
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

DWORD InstallerRun::WaitExit(DWORD timeoutMs)
{
    return ProcessExitCode(process_.hProcess, timeoutMs);
}

std::string BoxTitle(HWND box)
{
    return Text(box);
}

std::string BoxText(HWND box)
{
    return Text(GetDlgItem(box, kBoxText));
}

HWND WaitForFolderWindow(const std::string& folderName, DWORD timeoutMs)
{
    const DWORD self = GetCurrentProcessId();
    HWND found = nullptr;
    PumpUntil(
        [&] {
            found = FindTopWindow([&](HWND window) {
                // A window of another process, not a dialog, whose title is the folder's name.
                return ProcessOf(window) != self && ClassOf(window) != "#32770" && Text(window) == folderName;
            });
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

// Choose, Install, the question, the group's folder window when group is set, the closing message,
// then exit code 0 within 20 seconds. Returns the two boxes' texts, fewer when it stops early.
std::vector<std::string> InstallWithDialog(const std::string& setupPath, const std::string& destination,
                                           bool group, bool desktop)
{
    std::vector<std::string> texts;
    InstallerRun run(setupPath);
    if (run.Dialog() == nullptr)
        return texts;
    run.Choose(destination, group, desktop);
    run.Press(kInstall);
    HWND question = run.WaitForMessageBox();
    EXPECT_NE(question, nullptr) << "no question before installing";
    if (question == nullptr)
        return texts;
    texts.push_back(BoxText(question));
    run.Answer(question, IDOK);
    if (group) {
        HWND folder = WaitForFolderWindow("Pigeonwatch", 30000);
        EXPECT_NE(folder, nullptr) << "the group's folder did not open";
        if (folder != nullptr)
            PostMessageA(folder, WM_CLOSE, 0, 0);
    }
    HWND done = run.WaitForMessageBox();
    EXPECT_NE(done, nullptr) << "no message after installing";
    if (done == nullptr)
        return texts;
    texts.push_back(BoxText(done));
    run.Answer(done, IDOK);
    EXPECT_EQ(run.WaitExit(20000), 0u) << "the installer did not end";
    return texts;
}

std::string StartMenuProgramsFolder()
{
    const std::string common = ShellFolder(CSIDL_COMMON_PROGRAMS);
    // The all-users folder first; the user's own when that is empty.
    return common.empty() ? ShellFolder(CSIDL_PROGRAMS) : common;
}

std::string UserDesktopFolder()
{
    return ShellFolder(CSIDL_DESKTOPDIRECTORY);
}

std::string UserDocumentsFolder()
{
    return ShellFolder(CSIDL_PERSONAL);
}

ShortcutInfo ReadShortcut(const std::string& linkPath)
{
    ShortcutInfo info;
    // Uninitialised only when this call succeeded, so an earlier initialisation on the thread
    // stays balanced.
    const HRESULT initialised = CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    WCHAR wide[MAX_PATH];
    // Stops at the first failing step, leaving info.read false and the fields empty.
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, MAX_PATH) > 0 &&
        SUCCEEDED(file->Load(wide, STGM_READ))) {
        char text[MAX_PATH] = "";
        link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH);
        info.target = text;
        // Reset before each read, so a failed read gives empty text rather than the previous
        // field's text.
        text[0] = '\0';
        link->GetArguments(text, sizeof text);
        info.arguments = text;
        text[0] = '\0';
        link->GetWorkingDirectory(text, sizeof text);
        info.workingFolder = text;
        text[0] = '\0';
        link->GetIconLocation(text, sizeof text, &info.iconIndex);
        info.iconFile = text;
        info.read = true;
    }
    if (file != nullptr)
        file->Release();
    if (link != nullptr)
        link->Release();
    if (SUCCEEDED(initialised))
        CoUninitialize();
    return info;
}

const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pigeonwatch";

void RemoveInstallation()
{
    // Removes the fixed install folders, the program group, the desktop shortcut and the uninstall
    // key; the rest may already be gone.
    RemoveFolderTree("C:\\Apps");
    RemoveFolderTree("C:\\Program Files\\Pigeonwatch");
    RemoveFolderTree(StartMenuProgramsFolder() + "\\Pigeonwatch");
    DeleteFileA((UserDesktopFolder() + "\\Pigeonwatch 6.3.lnk").c_str());
    DeleteMachineRegistryTree(kUninstallKey);
}

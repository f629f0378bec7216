// uninstall.cpp: the self-uninstall and the temporary copy's deletion (see
// uninstall.h).
//
// A running program file cannot be deleted, so the uninstall copies the
// program into the temporary folder and starts the copy with "/delorig". The
// copy inherits a handle to this process and waits on it; once this process
// has ended it deletes the program and the plug-in. The copy's own file was
// opened for deletion on close, with a handle the copy inherits too, so the
// system removes it when the copy ends.
#include "app/uninstall/uninstall.h"

#include "app/check/check_engine.h"
#include "app/check/check_scheduler.h"
#include "app/resources/resource_ids.h"
#include "app/settings/profiles.h"
#include "app/ui/program_help.h"
#include "app/uninstall/delete_request.h"
#include "common/message_box.h"
#include "common/resource_text.h"
#include "common/settings_store.h"

#include <shlobj.h>

#include <initializer_list>
#include <string>

namespace {

const char kSyncEvent[] = "PgnWchDeleteSyncEvent";
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pigeonwatch";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kBrindorKey[] = "Software\\Brindor";
const char kMainWindow[] = "Pigeonwatch";  // the main window's class and title
// The files the program's folder may hold beside the program and the
// plug-in: the help's contents page, the help of earlier versions and the
// index their help viewer made, and an earlier version's settings converter.
const char* const kOtherFiles[] = {"Pigeonwatch-contents.html", "Pigeonwatch.hlp", "Pigeonwatch.cnt",
                                   "Pigeonwatch.GID", "pw60convert.exe"};
// How long another running Pigeonwatch is given to end, and the copy to say
// that it runs.
constexpr DWORD kOtherInstanceMs = 10000;
constexpr DWORD kCopyStartMs = 10000;
// How long the copy keeps trying to delete a file or the folder that is
// still in use (the file manager may show the folder).
constexpr DWORD kInUseMs = 4000;
constexpr DWORD kRetryMs = 100;

std::string Text(UINT id)
{
    char text[256];
    LoadResourceText(id, text, sizeof text);
    return text;
}

std::string ShellFolder(int folder)
{
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, folder, &list)) || list == nullptr)
        return "";
    char path[MAX_PATH] = "";
    const bool found = SHGetPathFromIDListA(list, path) != FALSE;
    CoTaskMemFree(list);
    return found ? path : "";
}

void HandleOneMessage()
{
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A Pigeonwatch running in another process keeps its files in use: it is
// asked to quit (saving its profile) and given a few seconds to end.
void EndOtherInstance()
{
    HWND window = FindWindowA(kMainWindow, kMainWindow);
    DWORD processId = 0;
    if (window == nullptr || GetWindowThreadProcessId(window, &processId) == 0 ||
        processId == GetCurrentProcessId())
        return;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(window, UM_QUIT, 0, 0, SMTO_ABORTIFHUNG, kOtherInstanceMs, &ignored);
    PostMessageA(window, WM_QUIT, 0, 0);
    if (process != nullptr) {
        WaitForSingleObject(process, kOtherInstanceMs);
        CloseHandle(process);
    }
}

void RemoveRegistryEntries()
{
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "Pigeonwatch");
        RegCloseKey(key);
    }
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kBrindorKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, "PigeonwatchDefProfile");
    DWORD subkeys = 1, values = 1;
    const bool empty = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                        nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                       subkeys == 0 && values == 0;
    RegCloseKey(key);
    if (empty)
        RegDeleteKeyA(HKEY_CURRENT_USER, kBrindorKey);
}

void RemoveFilesAndShortcuts()
{
    if (HelpFile()[0] != '\0')
        DeleteFileA(HelpFile());
    char folder[MAX_PATH];
    ProgramDirectory(folder, sizeof folder);
    if (folder[0] != '\0') {
        for (const char* name : kOtherFiles)
            DeleteFileA((std::string(folder) + name).c_str());
    }
    const std::string name = Text(IDS_PROGRAM_NAME);
    const std::string programLink = name + " 6.3.lnk";
    std::string programs = ShellFolder(CSIDL_COMMON_PROGRAMS);
    if (programs.empty())
        programs = ShellFolder(CSIDL_PROGRAMS);
    if (!programs.empty()) {
        const std::string group = programs + "\\" + name + "\\";
        for (const std::string& link : {programLink, Text(IDS_UNINSTALL_LINK) + ".lnk", Text(IDS_HELP_LINK) + ".lnk",
                                        Text(IDS_CONVERTER_LINK) + ".lnk"})
            DeleteFileA((group + link).c_str());
        RemoveDirectoryA(group.c_str());  // only when empty
    }
    const std::string desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
    if (!desktop.empty())
        DeleteFileA((desktop + "\\" + programLink).c_str());
}

// Starts the temporary copy that deletes the program and the plug-in once
// this process has ended. False when any step fails or the copy does not
// say in time that it runs.
bool StartDeletingCopy()
{
    char program[MAX_PATH], temp[MAX_PATH], copy[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
    if (length == 0 || length >= sizeof program || GetTempPathA(sizeof temp, temp) == 0 ||
        GetTempFileNameA(temp, "shd", 0, copy) == 0)
        return false;
    if (!CopyFileA(program, copy, FALSE)) {
        DeleteFileA(copy);
        return false;
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE copyFile = CreateFileA(copy, 0, FILE_SHARE_READ, &inherited, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE,
                                  nullptr);
    if (copyFile == INVALID_HANDLE_VALUE) {
        DeleteFileA(copy);
        return false;
    }
    HANDLE self = nullptr;
    HANDLE event = nullptr;
    bool started = false;
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE,
                        0) &&
        (event = CreateEventA(nullptr, TRUE, FALSE, kSyncEvent)) != nullptr) {
        char folder[MAX_PATH];
        ProgramDirectory(folder, sizeof folder);
        std::string line = DeleteCommandLine(copy, reinterpret_cast<uintptr_t>(self), program,
                                             std::string(folder) + kPluginFileName);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // The copy starts in the temporary folder: a process's current
        // folder cannot be removed, and the program's folder is to go.
        if (CreateProcessA(copy, &line[0], nullptr, nullptr, TRUE, 0, nullptr, temp, &startup, &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            HandleOneMessage();
            started = WaitForSingleObject(event, kCopyStartMs) == WAIT_OBJECT_0;
        }
    }
    if (event != nullptr)
        CloseHandle(event);
    if (self != nullptr)
        CloseHandle(self);
    CloseHandle(copyFile);
    return started;
}

bool InUse(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Deletes the file, trying again for a while when it is still in use.
void DeleteWhenFree(const std::string& path)
{
    for (DWORD waited = 0; !DeleteFileA(path.c_str()) && InUse(GetLastError()) && waited < kInUseMs;
         waited += kRetryMs)
        Sleep(kRetryMs);
}

// Removes the folder when it is empty, trying again for a while when it is
// in use; a folder that holds other files stays.
void RemoveFolderWhenEmpty(const std::string& folder)
{
    for (DWORD waited = 0; !RemoveDirectoryA(folder.c_str()) && InUse(GetLastError()) && waited < kInUseMs;
         waited += kRetryMs)
        Sleep(kRetryMs);
}

}  // namespace

int Uninstall(bool full, HWND owner)
{
    if (ShowMessage(owner, MB_YESNO | MB_ICONQUESTION, IDS_UNINSTALL_TITLE,
                    full ? IDS_UNINSTALL_CONFIRM_FULL : IDS_UNINSTALL_CONFIRM) != IDYES)
        return 0;
    if (full)
        EndOtherInstance();
    StopCheckAndWait();
    StopAccountTimers();
    ShutdownProfiles();
    RemoveRegistryEntries();
    RemoveFilesAndShortcuts();
    if (!StartDeletingCopy())
        ShowMessage(owner, MB_OK | MB_ICONEXCLAMATION, IDS_TITLE_PIGEONWATCH, IDS_UNINSTALL_CANT_DELETE);
    return 1;
}

int FinishDeletion(const char* commandLine)
{
    HandleOneMessage();
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, kSyncEvent);
    if (event != nullptr) {
        SetEvent(event);
        CloseHandle(event);
    }
    const DeleteRequest request = ReadDeleteRequest(commandLine);
    if (!request.hasHandle)
        return 0;
    HANDLE process = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(request.processHandle));
    const DWORD waited = WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
    // A handle that was no process (a command line typed by hand) gives no
    // sign that the program has ended: nothing is deleted then.
    if (waited != WAIT_OBJECT_0 || !request.deletesFiles)
        return 0;
    char temp[MAX_PATH];
    if (GetTempPathA(sizeof temp, temp) != 0)
        SetCurrentDirectoryA(temp);
    DeleteWhenFree(request.program);
    DeleteWhenFree(request.plugin);
    RemoveFolderWhenEmpty(request.folder);
    return 0;
}

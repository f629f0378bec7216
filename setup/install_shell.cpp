// install_shell.cpp: the uninstall entry, the shell's folders, and the
// shortcuts made through the shell's link object (see install_shell.h).
#include "setup/install_shell.h"

#include "setup/resources/resource_ids.h"
#include "setup/setup_rules.h"
#include "setup/setup_text.h"

#include <windows.h>
#include <shlobj.h>


// The key sits under the Uninstall list of HKEY_LOCAL_MACHINE. It is both read for an earlier
// installation and written for this one.
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pigeonwatch";

namespace {

// The version string appears in the entry's DisplayName and in its DisplayVersion.
const char kVersion[] = "6.3";
// The versions whose program links an installation removes.
const char* const kEarlierVersions[] = {"4.0", "5.0", "5.1", "6.0", "6.2"};
// This is the largest command that is read or written. Each buffer adds one byte, so a terminator
// always fits.
constexpr DWORD kUninstallCommandBytes = 1039;

void SetText(HKEY key, const char* name, const std::string& text)
{
    // The count includes the terminating NUL, as REG_SZ data expects. Failures to set a value are
    // ignored.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
}

void SetNumber(HKEY key, const char* name, DWORD number)
{
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

std::string ShellFolder(int folder)
{
    LPITEMIDLIST list = nullptr;
    // An empty string is returned when the folder is unknown or has no file-system path. The ID
    // list comes from the shell's allocator and is freed with CoTaskMemFree.
    if (FAILED(SHGetSpecialFolderLocation(nullptr, folder, &list)) || list == nullptr)
        return "";
    char path[MAX_PATH] = "";
    const bool found = SHGetPathFromIDListA(list, path) != FALSE;
    CoTaskMemFree(list);
    return found ? path : "";
}

void DeleteVersionedLinks(const std::string& folder, const std::string& name)
{
    // Each earlier version gives a name such as "<folder>\Pigeonwatch 5.1.lnk". Links that do not
    // exist are simply not deleted.
    for (const char* version : kEarlierVersions)
        DeleteFileA((folder + "\\" + name + " " + version + ".lnk").c_str());
}

}  // namespace

std::string EarlierUninstallCommand()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "";
    char command[kUninstallCommandBytes + 1] = "";
    // At most 1039 bytes are read into the 1040-byte buffer. A longer value fails the read and
    // yields "".
    DWORD size = kUninstallCommandBytes;
    DWORD type = 0;
    const LONG read = RegQueryValueExA(key, "UninstallString", nullptr, &type, reinterpret_cast<BYTE*>(command),
                                       &size);
    RegCloseKey(key);
    // Only REG_SZ is accepted; for example, a REG_EXPAND_SZ value also yields "".
    if (read != ERROR_SUCCESS || type != REG_SZ)
        return "";
    // The terminator is written at the returned size, because the stored data need not end in a
    // NUL.
    command[size < sizeof command ? size : sizeof command - 1] = '\0';
    return command;
}

bool WriteUninstallEntry(const std::string& programPath)
{
    char command[kUninstallCommandBytes + 1];
    // When UninstallCommand returns false, nothing is written to the registry.
    if (!UninstallCommand(programPath.c_str(), command, sizeof command))
        return false;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    SetText(key, "DisplayName", SetupText(IDS_PROGRAM_NAME) + " " + kVersion);
    SetText(key, "UninstallString", command);
    // The list of installed programs shows the program's icon and version;
    // the entry offers only the removal.
    SetText(key, "DisplayIcon", programPath + ",0");
    SetText(key, "DisplayVersion", kVersion);
    SetNumber(key, "NoModify", 1);
    SetNumber(key, "NoRepair", 1);
    RegCloseKey(key);
    return true;
}

std::string ProgramsFolder()
{
    const std::string common = ShellFolder(CSIDL_COMMON_PROGRAMS);
    // The all-users Start menu folder is preferred; the user's folder is used only when the common
    // one cannot be resolved.
    return common.empty() ? ShellFolder(CSIDL_PROGRAMS) : common;
}

std::string DesktopFolder()
{
    return ShellFolder(CSIDL_DESKTOPDIRECTORY);
}

void RemoveEarlierShortcuts()
{
    const std::string name = SetupText(IDS_PROGRAM_NAME);
    const std::string programs = ProgramsFolder();
    if (!programs.empty()) {
        const std::string group = programs + "\\" + name;
        DeleteVersionedLinks(group, name);
        DeleteFileA((group + "\\" + SetupText(IDS_UNINSTALL_LINK) + ".lnk").c_str());
        DeleteFileA((group + "\\" + SetupText(IDS_HELP_LINK) + ".lnk").c_str());
        RemoveDirectoryA(group.c_str());  // only when empty
    }
    const std::string desktop = DesktopFolder();
    if (!desktop.empty())
        DeleteVersionedLinks(desktop, name);
}

bool CreateShortcut(const std::string& linkPath, const ShortcutParts& parts)
{
    // CoInitialize returns S_FALSE when COM is already initialised on this thread. Both S_OK and
    // S_FALSE count as SUCCEEDED and need the matching CoUninitialize below; a failure must not be
    // balanced.
    const HRESULT initialised = CoInitialize(nullptr);
    bool saved = false;
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        link->SetPath(parts.target.c_str());
        link->SetWorkingDirectory(parts.workingFolder.c_str());
        if (!parts.arguments.empty())
            link->SetArguments(parts.arguments.c_str());
        if (!parts.iconFile.empty())
            link->SetIconLocation(parts.iconFile.c_str(), parts.iconIndex);
        IPersistFile* file = nullptr;
        WCHAR widePath[MAX_PATH];
        // IPersistFile::Save takes a wide path, so the ANSI link path is converted with the system
        // code page. A path longer than MAX_PATH characters fails the conversion, and nothing is
        // saved.
        if (MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, widePath, MAX_PATH) > 0 &&
            SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            saved = SUCCEEDED(file->Save(widePath, TRUE));
            file->Release();
        }
        // Both interfaces are released before CoUninitialize, which ends COM for this call.
        link->Release();
    }
    if (SUCCEEDED(initialised))
        CoUninitialize();
    return saved;
}

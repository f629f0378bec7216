// installation.cpp: the installation's steps in their order (see
// installation.h).
#include "setup/installation.h"

#include "setup/carried_files.h"
#include "setup/install_shell.h"
#include "setup/resources/resource_ids.h"
#include "setup/running_program.h"
#include "setup/setup_rules.h"
#include "setup/setup_text.h"

const char kProgramFile[] = "Pigeonwatch.exe";
const char kPluginFile[] = "pwfilter.dll";
const char kHelpFile[] = "Pigeonwatch.html";
const char kHelpContentsFile[] = "Pigeonwatch-contents.html";

static_assert(sizeof kHelpContentsFile - 1 == kLongestInstalledName, "the longest installed name");

namespace {

const char kVersionedLink[] = " 6.3.lnk";
constexpr UINT kErrorStyle = MB_OK | MB_ICONSTOP;

std::string InFolder(const std::string& folder, const std::string& name)
{
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

bool CreateFolders(HWND dialog, const std::string& destination)
{
    for (const std::string& folder : FoldersToCreate(destination.c_str())) {
        if (CreateDirectoryA(folder.c_str(), nullptr))
            continue;
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesA(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        SetupMessage(dialog, kErrorStyle, IDS_INSTALLATION_ERROR, IDS_DIRECTORY_FAILED, folder.c_str(),
                     static_cast<int>(error));
        return false;
    }
    return true;
}

// Writes one carried file; a failure is reported.
bool InstallFile(HWND dialog, UINT resource, const std::string& path, const FILETIME& time)
{
    CarriedData data{};
    if (LoadCarried(resource, &data) && WriteFileWhole(path.c_str(), data.bytes, data.size, time))
        return true;
    SetupMessage(dialog, kErrorStyle, IDS_INSTALLATION_ERROR, IDS_FILE_FAILED, path.c_str());
    return false;
}

// The program group with its three shortcuts; the group's folder, or "" when
// it could not be made.
std::string CreateGroup(HWND dialog, const std::string& destination)
{
    const std::string name = SetupText(IDS_PROGRAM_NAME);
    const std::string programs = ProgramsFolder();
    const std::string group = programs.empty() ? "" : InFolder(programs, name);
    if (group.empty() || (!CreateDirectoryA(group.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)) {
        SetupMessage(dialog, kErrorStyle, IDS_INSTALLATION_ERROR, IDS_GROUP_FAILED);
        return "";
    }
    const std::string program = InFolder(destination, kProgramFile);
    // Failures to make a shortcut are not reported.
    CreateShortcut(InFolder(group, name + kVersionedLink), {program, destination, "", "", 0});
    // The uninstall shortcut shows the program's fourth picture (the
    // envelope with the red cross).
    CreateShortcut(InFolder(group, SetupText(IDS_UNINSTALL_LINK) + ".lnk"),
                   {program, destination, "/uninstall", program, 3});
    CreateShortcut(InFolder(group, SetupText(IDS_HELP_LINK) + ".lnk"),
                   {InFolder(destination, kHelpFile), destination, "", "", 0});
    return group;
}

// The group's folder in the file manager; the completion message comes
// once its window is up (or after two seconds).
void OpenFolderWindow(const std::string& folder)
{
    std::string command = "explorer.exe \"" + folder + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return;
    WaitForInputIdle(process.hProcess, 2000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

void BringToFront(HWND window)
{
    SetForegroundWindow(window);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    BringWindowToTop(window);
}

}  // namespace

bool RunInstallation(HWND dialog, const InstallChoice& choice)
{
    const std::string& destination = choice.destination;
    if (!CreateFolders(dialog, destination))
        return false;
    const std::string program = InFolder(destination, kProgramFile);
    // A running Pigeonwatch keeps its program file in use: it has to end
    // before anything is written over, or nothing is.
    if (!EndRunningPigeonwatch(kProgramEndMs)) {
        SetupMessage(dialog, kErrorStyle, IDS_INSTALLATION_ERROR, IDS_FILE_FAILED, program.c_str());
        return false;
    }
    const FILETIME time = InstalledFileTime();
    if (!InstallFile(dialog, IDR_CARRIED_PROGRAM, program, time))
        return false;
    InstallFile(dialog, IDR_CARRIED_PLUGIN, InFolder(destination, kPluginFile), time);
    RemoveEarlierShortcuts();
    WriteUninstallEntry(program);  // a failure goes unreported
    InstallFile(dialog, IDR_CARRIED_HELP, InFolder(destination, kHelpFile), time);
    InstallFile(dialog, IDR_CARRIED_HELP_CONTENTS, InFolder(destination, kHelpContentsFile), time);

    const std::string group = choice.group ? CreateGroup(dialog, destination) : "";
    const std::string desktop = choice.desktop ? DesktopFolder() : "";
    if (!desktop.empty())
        CreateShortcut(InFolder(desktop, SetupText(IDS_PROGRAM_NAME) + kVersionedLink),
                       {program, destination, "", "", 0});
    if (!group.empty())
        OpenFolderWindow(group);

    BringToFront(dialog);
    SetupMessage(dialog, MB_OK | MB_ICONINFORMATION, IDS_INSTALLATION_TITLE, IDS_INSTALLATION_COMPLETED);
    return true;
}

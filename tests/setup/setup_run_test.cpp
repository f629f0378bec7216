// setup_run_test.cpp: the built pwsetup.exe driven through its dialog as a
// user drives it, in a Wine prefix of its own (scripts/fresh-prefix; each
// case first removes what the one before installed): the folder it
// proposes, a typed destination without a drive, both boxes checked and
// both cleared, a destination of blanks and a question answered "Cancel";
// the files it writes (byte for byte the built ones, with the date stamp's
// time), its uninstall entry and its shortcuts, read back through the
// shell's link object; and installing over a running Pigeonwatch, which is
// asked to quit and awaited, or, when it does not end, left alone.
#include "support/dialog_driver.h"
#include "support/installer_run.h"
#include "support/mail_fixture.h"
#include "support/program_run.h"
#include "support/registry_keys.h"
#include "support/test_folders.h"
#include "support/test_files.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr int kInstall = 1016;
constexpr int kLicense = 1007;
constexpr int kBrowse = 1001;
constexpr int kLicenseText = 1009;

std::string Built(const char* unixPath)
{
    return MailFixtureWindowsPath(unixPath);
}

std::string SetupProgram()
{
    return Built(PW_SETUP_EXE);
}

// The installed files and the built ones they come from.
struct InstalledFile {
    const char* name;
    std::string built;
};
std::vector<InstalledFile> InstalledFiles()
{
    return {
        {"Pigeonwatch.exe", Built(PW_PIGEONWATCH_EXE)},
        {"pwfilter.dll", Built(PW_PWFILTER_DLL)},
        {"Pigeonwatch.html", Built(PW_HELP_DIR "/Pigeonwatch.html")},
        {"Pigeonwatch-contents.html", Built(PW_HELP_DIR "/Pigeonwatch-contents.html")},
    };
}

// 8 December 2002, 00:00:00, taken as UTC.
FILETIME StampTime()
{
    SYSTEMTIME system{2002, 12, 0, 8, 0, 0, 0, 0};
    FILETIME time{};
    SystemTimeToFileTime(&system, &time);
    return time;
}

bool HasStampTime(const std::string& path)
{
    FILETIME written{};
    const FILETIME stamp = StampTime();
    return LastWriteTime(path, &written) && CompareFileTime(&written, &stamp) == 0;
}

std::string Question(const std::string& destination, bool group, bool desktop)
{
    return "Destination directory:\n\t" + destination + "\n\nCreate Pigeonwatch group:\n\t" +
           (group ? "Yes" : "No") + "\n\nAdd a Pigeonwatch icon on the desktop:\t\n\t" + (desktop ? "Yes" : "No") +
           "\n";
}

const char kCompleted[] = "\nInstallation completed.\n";

std::string Group()
{
    return StartMenuProgramsFolder() + "\\Pigeonwatch";
}

std::string DesktopLink()
{
    return UserDesktopFolder() + "\\Pigeonwatch 6.3.lnk";
}

BOOL CALLBACK AddIconGroup(HMODULE, LPCSTR, LPSTR name, LONG_PTR found)
{
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<int>*>(found)->push_back(static_cast<int>(LOWORD(name)));
    return TRUE;
}

// The icon groups of a program in the order the shell numbers them.
std::vector<int> IconGroups(const std::string& program)
{
    std::vector<int> ids;
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr)
        return ids;
    EnumResourceNamesA(module, RT_GROUP_ICON, AddIconGroup, reinterpret_cast<LONG_PTR>(&ids));
    FreeLibrary(module);
    return ids;
}

class SetupRun : public InstallationTest {
protected:
    void ExpectInstalledFiles(const std::string& folder)
    {
        for (const InstalledFile& file : InstalledFiles()) {
            const std::string path = folder + "\\" + file.name;
            const std::string built = ReadWholeFile(file.built, "built file missing");
            EXPECT_TRUE(ReadWholeFile(path) == built) << path << " differs from " << file.built;
            EXPECT_TRUE(HasStampTime(path)) << path;
        }
    }

    void ExpectUninstallEntry(const std::string& folder)
    {
        const std::string program = folder + "\\Pigeonwatch.exe";
        EXPECT_EQ(MachineRegistryValues(kUninstallKey),
                  (std::vector<std::string>{"DisplayIcon=" + program + ",0", "DisplayName=Pigeonwatch 6.3",
                                            "DisplayVersion=6.3", "NoModify=#1", "NoRepair=#1",
                                            "UninstallString=\"" + program + "\" /uninstall"}));
    }
};

TEST_F(SetupRun, ATypedFolderWithoutDriveWithGroupAndDesktopLinksThenASecondRunProposesIt)
{
    // Nothing installed yet: the Windows drive's "Program Files".
    {
        InstallerRun first(SetupProgram());
        EXPECT_EQ(first.Destination(), "C:\\Program Files\\Pigeonwatch");
        first.Press(IDCANCEL);
        EXPECT_EQ(first.WaitExit(10000), 0u);
    }
    EXPECT_EQ(InstallWithDialog(SetupProgram(), "Apps\\Mail", true, true),
              (std::vector<std::string>{Question("C:\\Apps\\Mail", true, true), kCompleted}));
    const std::string folder = "C:\\Apps\\Mail";
    const std::string program = folder + "\\Pigeonwatch.exe";
    ExpectInstalledFiles(folder);
    ExpectUninstallEntry(folder);

    struct Link {
        std::string path;
        std::string target;
        std::string arguments;
        int iconIndex;
    } links[] = {
        {Group() + "\\Pigeonwatch 6.3.lnk", program, "", 0},
        {Group() + "\\Uninstall Pigeonwatch.lnk", program, "/uninstall", 3},
        {Group() + "\\Pigeonwatch Help.lnk", folder + "\\Pigeonwatch.html", "", 0},
        {DesktopLink(), program, "", 0},
    };
    for (const Link& link : links) {
        const ShortcutInfo read = ReadShortcut(link.path);
        ASSERT_TRUE(read.read) << link.path;
        EXPECT_EQ(read.target, link.target) << link.path;
        EXPECT_EQ(read.arguments, link.arguments) << link.path;
        EXPECT_EQ(read.workingFolder, folder) << link.path;
        if (link.iconIndex != 0) {
            EXPECT_EQ(read.iconFile, program) << link.path;
            EXPECT_EQ(read.iconIndex, link.iconIndex) << link.path;
        }
    }
    // The uninstall link's icon number 3 is the program's fourth icon group:
    // 123, the envelope with the red cross.
    const std::vector<int> icons = IconGroups(program);
    ASSERT_GT(icons.size(), 3u);
    EXPECT_EQ(icons[3], 123);

    InstallerRun again(SetupProgram());
    EXPECT_EQ(again.Destination(), "C:\\Apps\\Mail\\");
    again.Press(IDCANCEL);
    EXPECT_EQ(again.WaitExit(10000), 0u);
}

TEST_F(SetupRun, BothBoxesClearedMakeNoLinkButWriteFilesAndEntryAndRemoveEarlierLinks)
{
    // An earlier version's files and links.
    const std::string folder = "C:\\Program Files\\Pigeonwatch";
    CreateDirectoryA(folder.c_str(), nullptr);
    WriteWholeFile(folder + "\\Pigeonwatch.exe", "an earlier program");
    CreateDirectoryA(Group().c_str(), nullptr);
    for (const char* name : {"Pigeonwatch 5.1.lnk", "Uninstall Pigeonwatch.lnk", "Pigeonwatch Help.lnk"})
        WriteWholeFile(Group() + "\\" + name, "link");
    const std::string earlierDesktopLink = UserDesktopFolder() + "\\Pigeonwatch 6.2.lnk";
    WriteWholeFile(earlierDesktopLink, "link");

    // The proposed folder, as it stands.
    EXPECT_EQ(InstallWithDialog(SetupProgram(), "C:\\Program Files\\Pigeonwatch", false, false),
              (std::vector<std::string>{Question(folder, false, false), kCompleted}));
    ExpectInstalledFiles(folder);
    ExpectUninstallEntry(folder);
    EXPECT_FALSE(FileExists(Group())) << "the emptied group stays";
    EXPECT_FALSE(FileExists(earlierDesktopLink));
    EXPECT_FALSE(FileExists(DesktopLink()));
    // The folder window comes before "Installation completed." when it comes.
    EXPECT_EQ(WaitForFolderWindow("Pigeonwatch", 0), nullptr);
}

TEST_F(SetupRun, BlanksAreRefusedCancelInstallsNothingTheLicenseAndBrowse)
{
    InstallerRun run(SetupProgram());
    ASSERT_NE(run.Dialog(), nullptr);
    run.Choose("  \t ", true, true);
    run.Press(kInstall);
    HWND refused = run.WaitForMessageBox();
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(BoxTitle(refused), "Installation Error");
    EXPECT_EQ(BoxText(refused), "Invalid destination path.");
    run.Answer(refused, IDOK);

    run.Choose("C:\\Apps\\Mail", true, false);
    run.Press(kInstall);
    HWND question = run.WaitForMessageBox();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(BoxText(question), Question("C:\\Apps\\Mail", true, false));
    run.Answer(question, IDCANCEL);
    EXPECT_FALSE(FileExists("C:\\Apps"));
    EXPECT_FALSE(MachineRegistryKeyExists(kUninstallKey));

    // The licence, and then the dialog is still there to cancel.
    run.Press(kLicense);
    HWND license = run.WaitForWindow("Pigeonwatch License");
    ASSERT_NE(license, nullptr);
    char text[64] = "";
    SendDlgItemMessageA(license, kLicenseText, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::string(text).rfind("Pigeonwatch is a mail notifier", 0), 0u) << text;
    PostMessageA(license, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(license); }, 10000));

    // "B&rowse" opens at the nearest folder of the typed path that exists,
    // and the folder chosen comes back.
    run.Choose("C:\\windows\\system32\\no such folder\\deeper", true, true);
    run.Press(kBrowse);
    HWND browser = run.WaitForWindow(nullptr);
    ASSERT_NE(browser, nullptr);
    PostMessageA(browser, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(browser); }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return run.Destination() != "C:\\windows\\system32\\no such folder\\deeper"; },
                          10000));
    EXPECT_EQ(run.Destination(), "C:\\windows\\system32");
    run.Press(IDCANCEL);
    EXPECT_EQ(run.WaitExit(10000), 0u);
}

TEST_F(SetupRun, OverARunningPigeonwatchItAsksItToQuitWaitsAndWrites)
{
    const std::string folder = "C:\\Apps\\Mail";
    InstallWithDialog(SetupProgram(), folder, false, false);
    // The installed files made different, so that writing them shows.
    const std::string program = folder + "\\Pigeonwatch.exe";
    const std::string plugin = folder + "\\pwfilter.dll";
    WriteWholeFile(plugin, "not a library");
    HANDLE file = CreateFileA(program.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    SetFileTime(file, nullptr, nullptr, &now);
    CloseHandle(file);
    ASSERT_FALSE(HasStampTime(program));

    ProgramRun run("setup", program);
    run.WriteProfile(ProfileText("", {{"Work", 1, "ann", "pw1"}}));
    run.StartFirst();
    ASSERT_NE(WaitForWindow("Pigeonwatch", "Pigeonwatch", 20000), nullptr) << run.Trace();

    EXPECT_EQ(InstallWithDialog(SetupProgram(), folder, false, false),
              (std::vector<std::string>{Question(folder, false, false), kCompleted}));
    // The program ended (its settings written back) before its files were.
    EXPECT_EQ(run.WaitExit(0), 0u) << run.Trace();
    EXPECT_NE(ReadWholeFile(run.profile).find("\\Pigeonwatch\\Work]"), std::string::npos);
    ExpectInstalledFiles(folder);
}

// A stand-in for a Pigeonwatch that runs from the folder being installed
// to: its main window, and its program file in use until it has ended.
struct RunningStandIn {
    PROCESS_INFORMATION process{};
    RunningStandIn(const std::string& program, const char* mode)
    {
        std::string line = "\"" + MailFixtureWindowsPath(PW_RUNNING_STAND_IN) + "\" \"" + program + "\" " + mode;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        EXPECT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process));
        CloseHandle(process.hThread);
        EXPECT_NE(WaitForWindow("Pigeonwatch", "Pigeonwatch", 20000), nullptr);
    }
    bool Ended() const { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }
    ~RunningStandIn()
    {
        TerminateProcess(process.hProcess, 0);
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hProcess);
    }
};

// A Pigeonwatch that takes a while to end after it was asked to quit is
// awaited; one that does not end is left alone: "Failed to install" for the
// program, nothing written, and the dialog stays for another try.
TEST_F(SetupRun, ARunningPigeonwatchIsAwaitedAndOneThatDoesNotEndIsNotWrittenOver)
{
    const std::string folder = "C:\\Apps\\Mail";
    const std::string program = folder + "\\Pigeonwatch.exe";
    for (const char* mode : {"slow", "stubborn"}) {
        SCOPED_TRACE(mode);
        const bool ends = std::string(mode) == "slow";
        RemoveFolderTree("C:\\Apps");
        DeleteMachineRegistryTree(kUninstallKey);
        CreateDirectoryA("C:\\Apps", nullptr);
        CreateDirectoryA(folder.c_str(), nullptr);
        WriteWholeFile(program, "the running program");
        RunningStandIn running(program, mode);

        InstallerRun run(SetupProgram());
        ASSERT_NE(run.Dialog(), nullptr);
        run.Choose(folder, false, false);
        run.Press(kInstall);
        HWND question = run.WaitForMessageBox();
        ASSERT_NE(question, nullptr);
        run.Answer(question, IDOK);
        HWND next = run.WaitForMessageBox();
        ASSERT_NE(next, nullptr);
        if (ends) {
            EXPECT_EQ(BoxText(next), kCompleted);
            EXPECT_TRUE(running.Ended());
            run.Answer(next, IDOK);
            EXPECT_EQ(run.WaitExit(10000), 0u);
            ExpectInstalledFiles(folder);
            continue;
        }
        EXPECT_EQ(BoxTitle(next), "Installation Error");
        EXPECT_EQ(BoxText(next), "Failed to install " + program);
        run.Answer(next, IDOK);
        EXPECT_TRUE(ReadWholeFile(program) == "the running program") << "written over";
        EXPECT_FALSE(FileExists(folder + "\\pwfilter.dll"));
        EXPECT_FALSE(MachineRegistryKeyExists(kUninstallKey));
        EXPECT_TRUE(IsWindowVisible(run.Dialog()));
        run.Press(IDCANCEL);
        EXPECT_EQ(run.WaitExit(10000), 0u);
    }
}

}  // namespace

// uninstall_run_test.cpp: the installed program removes itself, end to end,
// in a Wine prefix of its own (scripts/fresh-prefix): installed by the built
// installer, started with "/uninstall" from its folder while it runs with a
// profile in the documents folder, answered No (nothing changes, it keeps
// running) and then Yes; and started from its Settings dialog. After Yes the
// profile holds the settings of that moment, the registry entries, the help
// and the shortcuts are gone, the temporary copy deletes the program and the
// plug-in and then the folder, unless a file of the user's keeps it. The
// installed program's help opens in the browser at the page's topic. And the
// temporary copy's start, given other files to delete, deletes nothing.
#include "support/dialog_driver.h"
#include "support/installer_run.h"
#include "support/mail_fixture.h"
#include "support/program_run.h"
#include "support/registry_keys.h"
#include "support/test_files.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kBrindorKey[] = "Software\\Brindor";
const char kStoreKey[] = "Software\\Brindor\\Pigeonwatch";
const char kQuestionTitle[] = "Pigeonwatch Uninstallation";
constexpr int kUninstallButton = 1516;
constexpr int kFontSample = 1702;           // a control of the Common page
constexpr int kNotificationMessage = 1201;  // "N&otification message" there
// What the system posts to the focused window when F1 is pressed (it then
// asks for help with WM_HELP); a WM_HELP of another process cannot be posted.
constexpr UINT kKeyF1 = 0x004D;

std::string SetupProgram()
{
    return MailFixtureWindowsPath(PW_SETUP_EXE);
}

// "Pigeonwatch.exe /uninstall" started as its shortcut starts it.
PROCESS_INFORMATION StartUninstall(const std::string& folder)
{
    std::string line = "\"" + folder + "\\Pigeonwatch.exe\" /uninstall";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    EXPECT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                               &process));
    CloseHandle(process.hThread);
    return process;
}

// The exit code of a process started here, whose handle then goes.
DWORD ExitCode(HANDLE process, DWORD timeoutMs)
{
    const DWORD code = ProcessExitCode(process, timeoutMs);
    CloseHandle(process);
    return code;
}

// The question, its text, and the answer given.
std::string Answer(int button)
{
    HWND box = WaitForVisibleWindow("#32770", kQuestionTitle, 30000);
    if (box == nullptr)
        return "no question";
    const std::string text = ItemText(box, 0xFFFF);
    PostMessageA(box, WM_COMMAND, button, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(box); }, 10000));
    return text;
}

std::vector<std::string> TemporaryCopies()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(temp) + "shd*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

bool HasValue(const std::vector<std::string>& values, const std::string& prefix)
{
    for (const std::string& value : values) {
        if (value.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

class UninstallRun : public InstallationTest {
protected:
    void SetUp() override
    {
        InstallationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        DeleteRegistryTree(kBrindorKey);
        for (const std::string& copy : TemporaryCopies())
            ADD_FAILURE() << "a temporary copy was left behind: " << copy;
    }

    const std::string folder = "C:\\Apps\\Pigeonwatch";
    const std::string program = folder + "\\Pigeonwatch.exe";
};

TEST_F(UninstallRun, NoChangesNothingYesRemovesAllButTheProfileAndAUsersFile)
{
    InstallWithDialog(SetupProgram(), folder, true, true);
    ASSERT_TRUE(FileExists(program));
    const std::string group = StartMenuProgramsFolder() + "\\Pigeonwatch";
    const std::string desktopLink = UserDesktopFolder() + "\\Pigeonwatch 6.3.lnk";
    // A file of the user's, earlier versions' files and link, the start on
    // logon and the default profile's value.
    WriteWholeFile(folder + "\\notes.txt", "mine");
    const char* const earlier[] = {"Pigeonwatch.hlp", "Pigeonwatch.cnt", "Pigeonwatch.GID", "pw60convert.exe"};
    for (const char* name : earlier)
        WriteWholeFile(folder + "\\" + name, "earlier");
    WriteWholeFile(group + "\\Pigeonwatch 6.0 settings converter.lnk", "link");
    PutRegistryText(kRunKey, "Pigeonwatch", program);
    PutRegistryText(kBrindorKey, "PigeonwatchDefProfile", "C:\\nowhere.pwpf");

    // The installed program runs, with a profile in the documents folder and
    // a setting of the moment in its store.
    ProgramRun running("uninstall", program);
    running.profile = UserDocumentsFolder() + "\\Uninstall test.pwpf";
    running.WriteProfile(ProfileText("", {{"Home", 1, "ann", "pw"}}));
    running.StartFirst();
    ASSERT_TRUE(running.WaitTrace("started", 20000)) << running.Trace();
    PutRegistryText(kStoreKey, "Planted", "at the moment of uninstalling");

    const std::string fullQuestion =
        "Are you sure you want to completely remove Pigeonwatch and all of its components?";
    PROCESS_INFORMATION declined = StartUninstall(folder);
    EXPECT_EQ(Answer(IDNO), fullQuestion);
    EXPECT_EQ(ExitCode(declined.hProcess, 20000), 0u);
    EXPECT_EQ(running.WaitExit(0), 12345u) << "No ended the running program";
    for (const std::string& path : {program, folder + "\\pwfilter.dll", folder + "\\Pigeonwatch.html",
                                    group + "\\Uninstall Pigeonwatch.lnk", desktopLink})
        EXPECT_TRUE(FileExists(path)) << path;
    EXPECT_TRUE(MachineRegistryKeyExists(kUninstallKey));
    EXPECT_TRUE(HasValue(RegistryValues(kRunKey), "Pigeonwatch="));

    PROCESS_INFORMATION accepted = StartUninstall(folder);
    EXPECT_EQ(Answer(IDYES), fullQuestion);
    EXPECT_EQ(ExitCode(accepted.hProcess, 30000), 0u);
    EXPECT_EQ(running.WaitExit(20000), 0u) << running.Trace();
    const std::string saved = ReadWholeFile(running.profile);
    EXPECT_NE(saved.find("\\Pigeonwatch\\Home]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Planted\"=\"at the moment of uninstalling\""), std::string::npos) << saved;

    // The temporary copy deletes the program and the plug-in once the
    // uninstalling process has ended, and goes itself.
    EXPECT_TRUE(PumpUntil([&] { return !FileExists(program) && !FileExists(folder + "\\pwfilter.dll"); }, 30000));
    EXPECT_TRUE(PumpUntil([&] { return TemporaryCopies().empty(); }, 30000));
    EXPECT_TRUE(FileExists(folder + "\\notes.txt"));
    for (const char* name : earlier)
        EXPECT_FALSE(FileExists(folder + "\\" + name)) << name;
    EXPECT_FALSE(FileExists(folder + "\\Pigeonwatch.html"));
    EXPECT_FALSE(FileExists(folder + "\\Pigeonwatch-contents.html"));
    EXPECT_FALSE(FileExists(group));
    EXPECT_FALSE(FileExists(desktopLink));
    EXPECT_FALSE(MachineRegistryKeyExists(kUninstallKey));
    EXPECT_FALSE(HasValue(RegistryValues(kRunKey), "Pigeonwatch="));
    EXPECT_FALSE(RegistryKeyExists(kBrindorKey)) << "nothing else was in it";
}

// The browser's stand-in, as the program for web addresses.
struct BrowserStandIn {
    std::string log;
    BrowserStandIn()
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        log = std::string(temp) + "pw-browser.log";
        DeleteFileA(log.c_str());
        SetEnvironmentVariableA("PW_BROWSER_LOG", log.c_str());
        const std::string command = "\"" + MailFixtureWindowsPath(PW_BROWSER_STAND_IN) + "\" \"%1\"";
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>(command.size() + 1));
        RegCloseKey(key);
    }
    ~BrowserStandIn() { DeleteFileA(log.c_str()); }
};

TEST_F(UninstallRun, FromTheSettingsDialogAnEmptiedFolderGoesAndAnotherProgramsKeyStays)
{
    InstallWithDialog(SetupProgram(), folder, false, false);
    ASSERT_TRUE(FileExists(program));
    PutRegistryText(std::string(kBrindorKey) + "\\Another program", "Kept", "yes");
    PutRegistryText(kBrindorKey, "PigeonwatchDefProfile", "C:\\nowhere.pwpf");
    BrowserStandIn browser;

    // A profile without a configured account: the Settings dialog opens at
    // start.
    ProgramRun running("settings", program);
    running.profile = UserDocumentsFolder() + "\\Settings test.pwpf";
    running.WriteProfile(ProfileText("\"NewMailVisual\"=dword:00000001\r\n", {{"Home", 1, "", ""}}));
    running.StartFirst();
    HWND settings = WaitForVisibleWindow("#32770", "Settings: Settings test", 20000);
    ASSERT_NE(settings, nullptr) << running.Trace();

    // F1: the installed help, in the browser, at the page's topic.
    PostMessageA(settings, kKeyF1, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return !ReadWholeFile(browser.log).empty(); }, 20000)) << running.Trace();
    EXPECT_EQ(ReadWholeFile(browser.log), "\"file:///C:/Apps/Pigeonwatch/Pigeonwatch.html#topic-20301\"\n");

    // A change not yet saved, then "Uninstall Pigeonwatch".
    HWND common = FindChildDialog(settings, kFontSample);
    ASSERT_NE(common, nullptr);
    Press(common, kNotificationMessage);
    PostMessageA(settings, WM_COMMAND, kUninstallButton, 0);
    EXPECT_EQ(Answer(IDYES), "Are you sure you want to uninstall Pigeonwatch?");
    EXPECT_EQ(running.WaitExit(30000), 0u) << running.Trace();
    EXPECT_NE(ReadWholeFile(running.profile).find("\"NewMailVisual\"=dword:00000002"), std::string::npos);

    EXPECT_TRUE(PumpUntil([&] { return !FileExists(folder); }, 30000)) << "the emptied folder stays";
    EXPECT_TRUE(FileExists("C:\\Apps"));
    EXPECT_FALSE(MachineRegistryKeyExists(kUninstallKey));
    EXPECT_EQ(RegistryValues(kBrindorKey), std::vector<std::string>{});
    EXPECT_TRUE(RegistryKeyExists(std::string(kBrindorKey) + "\\Another program"));
    EXPECT_TRUE(PumpUntil([&] { return TemporaryCopies().empty(); }, 30000));
}

// The temporary copy's start typed by hand, naming a file of the user's:
// it waits for the process it is given, and deletes nothing.
TEST_F(UninstallRun, TheCopysStartDeletesNothingButTheProgramAndThePlugin)
{
    const std::string userFolder = "C:\\Apps\\Mine";
    CreateDirectoryA("C:\\Apps", nullptr);
    CreateDirectoryA(userFolder.c_str(), nullptr);
    WriteWholeFile(userFolder + "\\notes.txt", "mine");
    WriteWholeFile(userFolder + "\\pwfilter.dll", "mine too");

    // A process that has ended, for the copy to wait on.
    std::string exitLine = "cmd.exe /c exit 0";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION ended{};
    ASSERT_TRUE(CreateProcessA(nullptr, &exitLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &ended));
    CloseHandle(ended.hThread);
    ASSERT_EQ(WaitForSingleObject(ended.hProcess, 20000), WAIT_OBJECT_0);
    HANDLE inherited = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), ended.hProcess, GetCurrentProcess(), &inherited, SYNCHRONIZE,
                                TRUE, 0));
    CloseHandle(ended.hProcess);

    std::string line = "\"" + MailFixtureWindowsPath(PW_PIGEONWATCH_EXE) + "\" /delorig " +
                       std::to_string(reinterpret_cast<uintptr_t>(inherited)) + " \"" + userFolder +
                       "\\notes.txt\" \"" + userFolder + "\\pwfilter.dll\"";
    PROCESS_INFORMATION copy{};
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &copy));
    CloseHandle(copy.hThread);
    CloseHandle(inherited);
    EXPECT_EQ(ExitCode(copy.hProcess, 20000), 0u);
    EXPECT_EQ(ReadWholeFile(userFolder + "\\notes.txt"), "mine");
    EXPECT_EQ(ReadWholeFile(userFolder + "\\pwfilter.dll"), "mine too");
}

}  // namespace

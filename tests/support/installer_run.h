// installer_run.h: pwsetup.exe started by a test as a user starts it and
// driven through its dialog: the destination and the two boxes set, its
// buttons pressed, its message boxes read and answered, the folder window
// it opens closed. With the shell's view of an installation: its folders,
// and shortcuts read back through the shell's link object.
//
// The installer changes the system (files under the drive's folders, the
// machine's uninstall entries, the Start menu and the desktop): its tests
// run in a Wine prefix of their own (scripts/fresh-prefix), which
// InFreshPrefix() tells.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

// Whether this test program runs in the fresh prefix made for it
// (PW_FRESH_PREFIX=1, set by CTest with that prefix).
bool InFreshPrefix();

// The fixture of the tests that install: skipped outside the fresh prefix;
// each case begins with no Pigeonwatch running and with what an earlier
// case installed removed (RemoveInstallation).
class InstallationTest : public ::testing::Test {
protected:
    void SetUp() override;
};

class InstallerRun {
public:
    // Starts the installer and waits for its dialog (a test failure when it
    // does not come).
    explicit InstallerRun(const std::string& setupPath);
    // An installer still running then is ended.
    ~InstallerRun();
    InstallerRun(const InstallerRun&) = delete;
    InstallerRun& operator=(const InstallerRun&) = delete;

    HWND Dialog() const { return dialog_; }
    std::string Destination() const;
    // Types the destination and sets the two boxes as a user clicks them.
    void Choose(const std::string& destination, bool group, bool desktop);
    // Presses a button of the dialog.
    void Press(int control);
    // The next message box of the installer (not one of its dialogs); null
    // when none came in time.
    HWND WaitForMessageBox(DWORD timeoutMs = 30000) const;
    // Presses the box's button and waits for the box to go.
    void Answer(HWND box, int button) const;
    // A visible window of the installer with that title (null: any dialog)
    // other than the main dialog, such as the licence or the folder
    // browser; null when none came in time.
    HWND WaitForWindow(const char* title, DWORD timeoutMs = 10000) const;
    // The exit code, or 12345 when the installer did not end in time.
    DWORD WaitExit(DWORD timeoutMs);

private:
    PROCESS_INFORMATION process_{};
    HWND dialog_ = nullptr;
};

// The texts of a message box: its title, and its text.
std::string BoxTitle(HWND box);
std::string BoxText(HWND box);

// A window of the file manager showing the folder (its title is the
// folder's name), opened by another process; null when none came in time.
HWND WaitForFolderWindow(const std::string& folderName, DWORD timeoutMs);

// One installation as a user makes it: the destination typed, the boxes
// set, "&Install >" pressed, the question answered with OK, the group's
// folder window (when the group is made) closed, and "Installation
// completed." acknowledged. Returns the texts of the boxes shown on the way,
// in order; the running test fails when the installation does not end so.
std::vector<std::string> InstallWithDialog(const std::string& setupPath, const std::string& destination,
                                           bool group, bool desktop);

// The shell's folders as the installer takes them: the programs folder of
// the Start menu (the common one, else the user's) and the user's desktop.
std::string StartMenuProgramsFolder();
std::string UserDesktopFolder();
std::string UserDocumentsFolder();

// A shortcut read back through the shell's link object.
struct ShortcutInfo {
    bool read = false;
    std::string target;
    std::string arguments;
    std::string workingFolder;
    std::string iconFile;
    int iconIndex = 0;
};
ShortcutInfo ReadShortcut(const std::string& linkPath);

// The uninstall entry's key below HKEY_LOCAL_MACHINE.
extern const char kUninstallKey[];

// Removes what an installation into C:\Apps or the proposed folder made:
// the folders, the program group, the desktop link and the uninstall entry.
void RemoveInstallation();

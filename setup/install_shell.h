// install_shell.h: what the installer leaves in the system beside the files:
// the uninstall entry, the program group and the desktop shortcut, made with
// the shell's link object, and the shortcuts of earlier versions it removes.
#pragma once
#include <string>

// The uninstall entry's key below HKEY_LOCAL_MACHINE.
extern const char kUninstallKey[];

// The uninstall command of an earlier installation (the entry's
// "UninstallString", at most 1039 bytes); "" when there is none.
std::string EarlierUninstallCommand();

// Writes the uninstall entry for the program at programPath: its name
// "Pigeonwatch 6.3", the uninstall command, the icon and version shown in the
// list of installed programs. False when the key cannot be created.
bool WriteUninstallEntry(const std::string& programPath);

// The programs folder of the Start menu (the common one, else the user's),
// and the user's desktop folder; "" when the system has none.
std::string ProgramsFolder();
std::string DesktopFolder();

// Removes the shortcuts earlier versions made: in the programs folder's
// "Pigeonwatch" group the versioned program links, the uninstall and the
// help link, then the group itself when that left it empty; on the desktop
// the versioned program links.
void RemoveEarlierShortcuts();

// A shortcut at linkPath to target, started in workingFolder, with the
// arguments and the icon (file and number) when given. False when the shell
// link cannot be made or saved.
struct ShortcutParts {
    std::string target;
    std::string workingFolder;
    std::string arguments;  // none when empty
    std::string iconFile;   // the target's own icon when empty
    int iconIndex = 0;
};
bool CreateShortcut(const std::string& linkPath, const ShortcutParts& parts);

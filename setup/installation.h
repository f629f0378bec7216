// installation.h: the installation itself, once the user has confirmed the
// destination: folders, files, the uninstall entry, the shortcuts.
#pragma once
#include <windows.h>

#include <string>

// The names the installed files get in the destination folder.
extern const char kProgramFile[];       // "Pigeonwatch.exe"
extern const char kPluginFile[];        // "pwfilter.dll"
extern const char kHelpFile[];          // "Pigeonwatch.html"
extern const char kHelpContentsFile[];  // "Pigeonwatch-contents.html"
// The longest of them, for the room a destination must leave.
constexpr size_t kLongestInstalledName = 25;

// How long a running Pigeonwatch is given to end before its files are
// written over.
constexpr DWORD kProgramEndMs = 10000;

struct InstallChoice {
    std::string destination;  // whole: "X:\..." without a trailing backslash (but a root's)
    bool group;               // create the program group in the Start menu
    bool desktop;             // put a program link on the desktop
};

// Creates the destination folder (and those above it), ends a running
// Pigeonwatch, writes the carried files with the stamp's time, removes the
// shortcuts of earlier versions, writes the uninstall entry, makes the
// shortcuts chosen, opens the new group's folder, and reports completion
// over dialog. Failures are reported as they come; a folder that cannot be
// made, a Pigeonwatch that does not end or a program file that cannot be
// written stop the installation and return false (the dialog stays, so that
// the user can correct the destination); otherwise true.
bool RunInstallation(HWND dialog, const InstallChoice& choice);

// delete_request.h: the command line of the self-deleting copy that the
// uninstall starts, and what such a command line may ask for.
//
//   "<copy>" /delorig <handle> "<folder>\Pigeonwatch.exe" "<folder>\pwfilter.dll"
//
// The copy waits for the uninstalling process (the handle it inherited),
// then deletes the program and the plug-in, then their folder when it is
// empty. A command line can be typed by anyone, so the copy deletes nothing
// but a program named Pigeonwatch.exe, a plug-in named pwfilter.dll beside
// it, and their folder. No Windows API here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

extern const char kProgramFileName[];  // "Pigeonwatch.exe"
extern const char kPluginFileName[];   // "pwfilter.dll"

// The copy's command line: the copy's path, "/delorig", the handle's value
// and the two paths, each path in double quotes.
std::string DeleteCommandLine(const std::string& copyPath, uint64_t processHandle, const std::string& program,
                              const std::string& plugin);

// The arguments of a command line as the C runtime splits them: blanks and
// tabs separate, double quotes group, and backslashes escape a quote.
std::vector<std::string> CommandLineArguments(const char* commandLine);

struct DeleteRequest {
    bool hasHandle;          // a process handle to wait for was given
    uint64_t processHandle;
    bool deletesFiles;       // the program and the plug-in below may be deleted
    std::string program;     // "X:\...\Pigeonwatch.exe"
    std::string plugin;      // the same folder's "pwfilter.dll"
    std::string folder;      // their folder, with a trailing backslash
};

// Reads the copy's command line (the whole line, program name first). The
// handle is a decimal number other than 0. The files are deleted only when
// both paths are whole ("X:\..." or "\\server\share\..."), name the program
// and the plug-in (letter case aside) in one folder, and hold no ".." step,
// wildcard or forward slash.
DeleteRequest ReadDeleteRequest(const char* commandLine);

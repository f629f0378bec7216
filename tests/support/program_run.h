// program_run.h: Pigeonwatch.exe started as a user starts it, for the
// end-to-end tests: a profile file written from account specs, the program
// run with its own folder, profile and trace file (PIGEONWATCH_TRACE), and
// small helpers to read its windows and stop it.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The built Pigeonwatch.exe (a Windows path).
std::string ProgramPath();

// A password as the profile stores it (scrambled byte pairs, "hex:" data).
std::string Scrambled(const std::string& text);

struct TestAccountSpec {
    std::string name;
    uint16_t port;
    std::string login;    // empty: not configured
    std::string password;
    int passwordType = 0; // 0 saved, 2 asked at every check
};

// A profile file in the text dump form the program imports: the global
// values (dump lines), then one key per account.
std::string ProfileText(const std::string& globals, const std::vector<TestAccountSpec>& accounts,
                        int timeoutSeconds = 30);

// One started program with its own folder, profile and trace file.
struct ProgramRun {
    std::string dir;
    std::string profile;
    std::string trace;
    std::string program = ProgramPath();  // the program started
    PROCESS_INFORMATION process{};

    explicit ProgramRun(const std::string& tag);
    ~ProgramRun();
    void WriteProfile(const std::string& text);
    // Starts the program; returns the process (the caller closes it unless it is kept).
    PROCESS_INFORMATION Start();
    void StartFirst() { process = Start(); }
    std::string Trace() const;
    bool WaitTrace(const std::string& text, DWORD ms) const;
    // The exit code, or 12345 when the program did not end in time.
    DWORD WaitExit(DWORD ms);
};

// The text of a dialog's control (of any process).
std::string ItemText(HWND dialog, int id);

// Asks the program's main window to quit (UM_QUIT).
void Quit(HWND mainWindow);

// How often what occurs in text.
size_t Count(const std::string& text, const std::string& what);

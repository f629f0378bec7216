// program_run.h: Pigeonwatch.exe started by a test as a user starts it, with
// a profile file of the test's own and a trace file to read its events from,
// and reading the windows of that other process.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// A password as the profile file stores it (scrambled, as hex byte pairs).
std::string Scrambled(const std::string& text);

struct TestAccountSpec {
    std::string name;
    uint16_t port;
    std::string login;    // empty: not configured
    std::string password;
    int passwordType = 0; // 0 saved, 2 asked at every check
};

// A profile file in the text dump form the program imports: the global
// values (lines of the dump) and one key per account on 127.0.0.1.
std::string ProfileText(const std::string& globals, const std::vector<TestAccountSpec>& accounts,
                        int timeoutSeconds = 30);

// A text value line of the dump ("name"="value", backslashes doubled).
std::string ProfileTextValue(const std::string& name, const std::string& value);

// A key of the dump that gives the account its address and an SMTP server on
// 127.0.0.1 at port with its own login and saved password.
std::string ProfileSendingKey(const std::string& account, const std::string& email, uint16_t port,
                              const std::string& login, const std::string& password);

// One started program with its own folder, profile and trace file.
struct ProgramRun {
    std::string program;  // Windows path of Pigeonwatch.exe
    std::string dir;
    std::string profile;
    std::string trace;
    PROCESS_INFORMATION process{};

    ProgramRun(const std::string& tag, const std::string& programPath);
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

// The text of a control of another process's dialog.
std::string ItemText(HWND dialog, int id);

// Asks the program to shut down (UM_QUIT to its main window).
void Quit(HWND mainWindow);

// The texts of a list view row of another process, column by column.
std::vector<std::string> RemoteListRow(HWND list, int row, int columns);
// The number of rows of a list view (of any process).
int RemoteListCount(HWND list);
// The row's image index and whether it is selected.
int RemoteListImage(HWND list, int row);
bool RemoteListSelected(HWND list, int row);
// Selects and focuses the row alone.
void RemoteListSelect(HWND list, int row);

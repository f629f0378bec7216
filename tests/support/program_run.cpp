// program_run.cpp: starting Pigeonwatch.exe for the end-to-end tests.
#include "support/program_run.h"

#include "support/mail_fixture.h"
#include "support/test_files.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr UINT kUmQuit = WM_USER + 103;

}  // namespace

std::string ProgramPath()
{
    return MailFixtureWindowsPath(PW_PIGEONWATCH_EXE);
}

std::string Scrambled(const std::string& text)
{
    std::string out;
    char byte[8];
    for (size_t i = 0; i < text.size(); ++i) {
        const int c = static_cast<unsigned char>(text[i]);
        const int sc = static_cast<signed char>(text[i]);
        const int b0 = ((static_cast<int>(i) + 0x61) << 4 | (sc >> 4)) & 0xFF;
        const int b1 = ((c << 4) | (((static_cast<int>(i) + 0x41) >> 4) & 0x0F)) & 0xFF;
        snprintf(byte, sizeof byte, "%s%02x,%02x", i ? "," : "", b0, b1);
        out += byte;
    }
    return out;
}

std::string ProfileText(const std::string& globals, const std::vector<TestAccountSpec>& accounts,
                        int timeoutSeconds)
{
    std::string t = "<PIGEONWATCH6>\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch]\r\n";
    t += globals;
    t += "\r\n";
    char line[128];
    for (const TestAccountSpec& a : accounts) {
        t += "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\" + a.name + "]\r\n";
        if (!a.login.empty()) {
            t += "\"ChkServer\"=\"127.0.0.1\"\r\n";
            t += "\"ChkLogin\"=\"" + a.login + "\"\r\n";
            if (a.passwordType == 0)
                t += "\"ChkPswd\"=hex:" + Scrambled(a.password) + "\r\n";
            snprintf(line, sizeof line, "\"ChkPswdType\"=dword:%08x\r\n", a.passwordType);
            t += line;
        }
        snprintf(line, sizeof line, "\"ChkPort\"=dword:%08x\r\n\"ChkTmout\"=dword:%08x\r\n", a.port,
                 timeoutSeconds);
        t += line;
        t += "\"CheckIt\"=hex:01\r\n\"ChkTime\"=dword:0000000a\r\n\r\n";
    }
    return t;
}

ProgramRun::ProgramRun(const std::string& tag)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    dir = std::string(temp) + "pwrun-" + tag + "-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    profile = dir + "\\test.pwpf";
    trace = dir + "\\trace.txt";
    DeleteFileA(trace.c_str());
}

ProgramRun::~ProgramRun()
{
    if (process.hProcess) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hProcess);
    }
    DeleteFileA(profile.c_str());
    DeleteFileA(trace.c_str());
    // A copy of the program made in the folder goes with it.
    if (program.compare(0, dir.size() + 1, dir + "\\") == 0)
        DeleteFileA(program.c_str());
    RemoveDirectoryA(dir.c_str());
}

void ProgramRun::WriteProfile(const std::string& text)
{
    WriteWholeFile(profile, text);
}

PROCESS_INFORMATION ProgramRun::Start()
{
    SetEnvironmentVariableA("PIGEONWATCH_TRACE", trace.c_str());
    std::string line = "\"" + program + "\" /profile:" + profile;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    EXPECT_TRUE(CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << GetLastError();
    if (pi.hThread)
        CloseHandle(pi.hThread);
    return pi;
}

std::string ProgramRun::Trace() const
{
    return ReadWholeFile(trace);
}

bool ProgramRun::WaitTrace(const std::string& text, DWORD ms) const
{
    return PumpUntil([&] { return Trace().find(text) != std::string::npos; }, ms);
}

DWORD ProgramRun::WaitExit(DWORD ms)
{
    if (WaitForSingleObject(process.hProcess, ms) != WAIT_OBJECT_0)
        return 12345;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
}

std::string ItemText(HWND dialog, int id)
{
    char text[256] = "";
    HWND item = GetDlgItem(dialog, id);
    if (item)
        SendMessageTimeoutA(item, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                            nullptr);
    return text;
}

void Quit(HWND mainWindow)
{
    DWORD_PTR result;
    SendMessageTimeoutA(mainWindow, kUmQuit, 0, 0, SMTO_ABORTIFHUNG, 10000, &result);
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

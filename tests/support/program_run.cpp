// program_run.cpp: starting Pigeonwatch.exe for a test, and reading the
// windows of that other process (texts by WM_GETTEXT, which the system
// carries across; list view rows through memory in that process).
#include "support/program_run.h"

#include "support/test_files.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <commctrl.h>

#include <cstdio>
#include <initializer_list>

namespace {

// Quit sends this number as the program's UM_QUIT, so it has to agree with the number the program
// itself uses for that message.
constexpr UINT kUmQuit = WM_USER + 103;

}  // namespace

// Turns each input byte into two hex bytes with its index mixed in. b0 takes index plus 0x61 in
// its high nibble and the byte's high nibble low. b1 takes the byte's low nibble high and the
// upper nibble of index plus 0x41 low. For 'A' at index 0: b0 = (0x610|4)&0xFF = 0x14 and b1 =
// (0x410|4)&0xFF = 0x14, giving "14,14".
std::string Scrambled(const std::string& text)
{
    std::string out;
    char byte[8];
    for (size_t i = 0; i < text.size(); ++i) {
        const int c = static_cast<unsigned char>(text[i]);
        // sc keeps the sign, so for bytes from 0x80 up the arithmetic shift fills b0's high nibble
        // with ones: 0xE9 at any index gives b0 0xFE.
        const int sc = static_cast<signed char>(text[i]);
        const int b0 = ((static_cast<int>(i) + 0x61) << 4 | (sc >> 4)) & 0xFF;
        const int b1 = ((c << 4) | (((static_cast<int>(i) + 0x41) >> 4) & 0x0F)) & 0xFF;
        // The longest piece is a comma plus "xx,xx" and the terminator, seven bytes, which fits in
        // eight. Only pieces after the first start with a comma, so the result is one
        // comma-separated list as a hex: value needs.
        snprintf(byte, sizeof byte, "%s%02x,%02x", i ? "," : "", b0, b1);
        out += byte;
    }
    return out;
}

// Accounts with an empty login get only the port, timeout, check flag and interval, with no
// server, login or password.
std::string ProfileText(const std::string& globals, const std::vector<TestAccountSpec>& accounts,
                        int timeoutSeconds)
{
    std::string t = "<PIGEONWATCH6>\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch]\r\n";
    t += globals;
    // globals is inserted unchanged, so each of its lines must end in CRLF itself; this CRLF only
    // adds the blank line that closes the main key.
    t += "\r\n";
    char line[128];
    for (const TestAccountSpec& a : accounts) {
        t += "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\" + a.name + "]\r\n";
        if (!a.login.empty()) {
            t += "\"ChkServer\"=\"127.0.0.1\"\r\n";
            t += "\"ChkLogin\"=\"" + a.login + "\"\r\n";
            // Only a saved password (type 0) is written, scrambled; any other type leaves ChkPswd
            // out entirely.
            if (a.passwordType == 0)
                t += "\"ChkPswd\"=hex:" + Scrambled(a.password) + "\r\n";
            // %08x writes the DWORD as eight hex digits, so type 2 becomes dword:00000002.
            snprintf(line, sizeof line, "\"ChkPswdType\"=dword:%08x\r\n", a.passwordType);
            t += line;
        }
        // Port 110 becomes dword:0000006e and the default 30-second timeout dword:0000001e; both
        // lines fit the 128-byte buffer.
        snprintf(line, sizeof line, "\"ChkPort\"=dword:%08x\r\n\"ChkTmout\"=dword:%08x\r\n", a.port,
                 timeoutSeconds);
        t += line;
        // Every account gets CheckIt set to 01 and ChkTime fixed at 0x0a.
        t += "\"CheckIt\"=hex:01\r\n\"ChkTime\"=dword:0000000a\r\n\r\n";
    }
    return t;
}

ProgramRun::ProgramRun(const std::string& tag, const std::string& programPath) : program(programPath)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The tag and this test process's id both go into the folder name, so different tests, or test
    // processes running at once, use separate folders; a folder that already exists is reused.
    dir = std::string(temp) + "pwrun-" + tag + "-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    profile = dir + "\\test.pwpf";
    trace = dir + "\\trace.txt";
    // A trace left in a reused folder is removed so that WaitTrace cannot match lines from an
    // earlier run.
    DeleteFileA(trace.c_str());
}

ProgramRun::~ProgramRun()
{
    // A program still running is ended with exit code 99; the wait that follows lets the process
    // finish before its profile and trace files are deleted.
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
    // RemoveDirectoryA removes only an empty folder, so any other file left in it keeps the folder
    // in place.
    RemoveDirectoryA(dir.c_str());
}

void ProgramRun::WriteProfile(const std::string& text)
{
    WriteWholeFile(profile, text);
}

PROCESS_INFORMATION ProgramRun::Start()
{
    // The variable is set in this process and the child inherits it because CreateProcessA gets a
    // null environment; it also stays set for every later start.
    SetEnvironmentVariableA("PIGEONWATCH_TRACE", trace.c_str());
    // Quoting the program path keeps a path with spaces as one argument.
    std::string line = "\"" + program + "\" /profile:" + profile;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessA may write into its command line, so it gets a writable, null-terminated copy.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    // A failed start records a test failure with the error code but still returns pi, whose
    // handles are then null.
    EXPECT_TRUE(CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << GetLastError();
    // Only the process handle is handed on; the thread handle is not needed.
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
    // The predicate rereads the whole trace file on every check, so text written at any time since
    // the trace was started matches.
    return PumpUntil([&] { return Trace().find(text) != std::string::npos; }, ms);
}

DWORD ProgramRun::WaitExit(DWORD ms)
{
    // A timeout and a failed wait both give 12345.
    if (WaitForSingleObject(process.hProcess, ms) != WAIT_OBJECT_0)
        return 12345;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
}

// WM_GETTEXT is carried across processes by the system, so a local buffer works here. A missing
// control or a window that hangs or times out leaves the text empty, and longer texts are cut to
// 255 characters.
std::string ItemText(HWND dialog, int id)
{
    char text[256] = "";
    HWND item = GetDlgItem(dialog, id);
    if (item)
        SendMessageTimeoutA(item, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 2000, nullptr);
    return text;
}

void Quit(HWND mainWindow)
{
    DWORD_PTR result;
    // The reply is not examined, so a caller confirms the shutdown with WaitExit.
    SendMessageTimeoutA(mainWindow, kUmQuit, 0, 0, SMTO_ABORTIFHUNG, 10000, &result);
}

// Only backslashes are escaped: C:\dir is written as "C:\\dir".
std::string ProfileTextValue(const std::string& name, const std::string& value)
{
    std::string escaped;
    for (char c : value)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return "\"" + name + "\"=\"" + escaped + "\"\r\n";
}

// Builds one key with Email, SendServer, SendPort, SendSecured, SendLogin and a scrambled
// SendPswd, then a blank line. Port 587 gives dword:0000024b.
std::string ProfileSendingKey(const std::string& account, const std::string& email, uint16_t port,
                              const std::string& login, const std::string& password)
{
    char line[96];
    snprintf(line, sizeof line, "\"SendPort\"=dword:%08x\r\n\"SendSecured\"=hex:01\r\n", port);
    return "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\" + account + "]\r\n" +
           ProfileTextValue("Email", email) + ProfileTextValue("SendServer", "127.0.0.1") + line +
           ProfileTextValue("SendLogin", login) + "\"SendPswd\"=hex:" + Scrambled(password) + "\r\n\r\n";
}

namespace {

// Memory in another process for the list view's records and texts.
struct RemoteBuffer {
    // Opened with just the rights that allocation, reading, writing and freeing need; it is null
    // when the list's process cannot be opened.
    HANDLE process = nullptr;
    // This address is valid only inside the list's process: it is passed to messages and memory
    // calls, never dereferenced here.
    char* memory = nullptr;
    // On failure memory stays null, which makes Put and Get return false so callers stop before
    // sending anything.
    explicit RemoteBuffer(HWND window, size_t size)
    {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
        if (process != nullptr)
            memory = static_cast<char*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    }
    ~RemoteBuffer()
    {
        if (memory != nullptr)
            VirtualFreeEx(process, memory, 0, MEM_RELEASE);
        if (process != nullptr)
            CloseHandle(process);
    }
    bool Put(const void* data, size_t size, size_t offset = 0)
    {
        return memory != nullptr && WriteProcessMemory(process, memory + offset, data, size, nullptr);
    }
    bool Get(void* data, size_t size, size_t offset = 0)
    {
        return memory != nullptr && ReadProcessMemory(process, memory + offset, data, size, nullptr);
    }
};

// The record sits at offset 0 and the text at offset 256, clear of LVITEMA, which is well under
// 256 bytes in 32- and 64-bit builds.
constexpr size_t kTextOffset = 256;
constexpr size_t kTextSize = 512;

// Copies the caller's record into the list's process and sends message with the row as wParam and
// the remote record as lParam. It then copies back only iImage, state and, when text is wanted,
// the text. Each call allocates and frees its own remote buffer.
bool RemoteItem(HWND list, LVITEMA* item, UINT message, std::string* text)
{
    RemoteBuffer buffer(list, kTextOffset + kTextSize);
    LVITEMA copy = *item;
    if (text != nullptr) {
        // The list view writes the text through pszText inside its own process, so the pointer
        // must be the remote address.
        copy.pszText = buffer.memory + kTextOffset;
        copy.cchTextMax = kTextSize;
    }
    if (!buffer.Put(&copy, sizeof copy))
        return false;
    DWORD_PTR result = 0;
    // A failed send returns false with item unchanged; the message's own result value is not
    // examined.
    if (!SendMessageTimeoutA(list, message, item->iItem, reinterpret_cast<LPARAM>(buffer.memory), SMTO_ABORTIFHUNG,
                             5000, &result))
        return false;
    LVITEMA back{};
    buffer.Get(&back, sizeof back);
    item->iImage = back.iImage;
    item->state = back.state;
    if (text != nullptr) {
        char chars[kTextSize] = "";
        buffer.Get(chars, sizeof chars, kTextOffset);
        // Terminates the text in case the list filled all 512 bytes.
        chars[kTextSize - 1] = '\0';
        *text = chars;
    }
    return true;
}

}  // namespace

// Makes one remote round trip per column; a column that cannot be read stays an empty string, so
// the vector always has columns entries.
std::vector<std::string> RemoteListRow(HWND list, int row, int columns)
{
    std::vector<std::string> texts;
    for (int column = 0; column < columns; ++column) {
        LVITEMA item{};
        item.iItem = row;
        item.iSubItem = column;
        std::string text;
        RemoteItem(list, &item, LVM_GETITEMTEXTA, &text);
        texts.push_back(text);
    }
    return texts;
}

int RemoteListCount(HWND list)
{
    DWORD_PTR count = 0;
    // LVM_GETITEMCOUNT carries no pointer, so no remote memory is needed; a timeout leaves 0.
    SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
    return static_cast<int>(count);
}

int RemoteListImage(HWND list, int row)
{
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    // Gives -1 when the record could not be written or the message failed.
    return RemoteItem(list, &item, LVM_GETITEMA, nullptr) ? item.iImage : -1;
}

bool RemoteListSelected(HWND list, int row)
{
    DWORD_PTR state = 0;
    // The mask goes in lParam and the state comes back as the result, so no remote memory is
    // needed; a timeout reads as not selected.
    SendMessageTimeoutA(list, LVM_GETITEMSTATE, row, LVIS_SELECTED, SMTO_ABORTIFHUNG, 5000, &state);
    return (state & LVIS_SELECTED) != 0;
}


// First clears selected and focused on every row, since index -1 applies the state to all items,
// then sets both on row. Without the first pass, rows selected earlier would stay selected. One
// buffer serves both steps.
void RemoteListSelect(HWND list, int row)
{
    RemoteBuffer buffer(list, sizeof(LVITEMA));
    DWORD_PTR result = 0;
    for (int target : {-1, row}) {
        LVITEMA item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = target < 0 ? 0 : LVIS_SELECTED | LVIS_FOCUSED;
        // If the remote buffer could not be made, nothing is sent.
        if (!buffer.Put(&item, sizeof item))
            return;
        SendMessageTimeoutA(list, LVM_SETITEMSTATE, target, reinterpret_cast<LPARAM>(buffer.memory),
                            SMTO_ABORTIFHUNG, 5000, &result);
    }
}

// ras_stand_in.cpp: a stand-in for the system's remote access library
// (rasapi32.dll), which Wine provides only as an empty stub. Built as
// rasapi32.dll beside the test programs that dial, and loaded in place of the
// system's with the DLL override "rasapi32=n".
//
// The test sets up the phone book, the open connections and the outcome of a
// dial in the registry, and reads back the calls the program made:
//
//   HKCU\Software\Pigeonwatch Tests\Remote Access
//     Entries      REG_MULTI_SZ  the phone-book entries, in order
//     Connections  REG_MULTI_SZ  one "<handle> <entry>" per open connection,
//                                "<handle> <entry> disconnected" for one
//                                whose line has dropped
//     DialError    REG_DWORD     what dialling answers (absent or 0: the
//                                entry connects)
//     DialHold,    REG_SZ        the name of an event that dialling or
//     HangUpHold                 hanging up waits for (60 seconds at most)
//                                before it acts, so that a test can look at
//                                the caller meanwhile
//     Calls        REG_MULTI_SZ  one line per call, appended here
//
// The records are declared here from the library's documented interface, on
// their own, so that a mistake in the program's declarations shows as a size
// the stand-in refuses (error 632) rather than as a match.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// kStandInKey in ras_stand_in_control.cpp names the same key; the two must stay equal for the test
// and the DLL to share values.
const char kKey[] = "Software\\Pigeonwatch Tests\\Remote Access";

// Remote-access error numbers the DLL answers with; on 603 the caller also learns the size it
// needs through *bytes.
constexpr DWORD kBufferTooSmall = 603;
constexpr DWORD kInvalidSize = 632;
constexpr DWORD kEntryNotFound = 623;
// The states RasGetConnectStatusA reports for a listed connection and for one marked disconnected.
constexpr DWORD kStateConnected = 0x2000;
constexpr DWORD kStateDisconnected = 0x2001;

// The handle after dwSize is pointer-sized, so this record's size differs between 32- and 64-bit
// builds.
struct Connection {
    DWORD dwSize;
    HANDLE hrasconn;
    char szEntryName[257];
    char szDeviceType[17];
    char szDeviceName[129];
};
struct ConnectionStatus {
    DWORD dwSize;
    DWORD rasconnstate;
    DWORD dwError;
    char szDeviceType[17];
    char szDeviceName[129];
};
struct DialParams {
    DWORD dwSize;
    char szEntryName[257];
    char szPhoneNumber[129];
    char szCallbackNumber[129];
    char szUserName[257];
    char szPassword[257];
    char szDomain[16];
};
struct EntryName {
    DWORD dwSize;
    char szEntryName[257];
};

// 32-bit: 4 + 4 + 257 + 17 + 129 = 411, rounded up to 412. 64-bit: the handle is padded to offset
// 8, and 16 + 403 = 419 is rounded up to 424.
static_assert(sizeof(Connection) == (sizeof(void*) == 4 ? 412 : 424), "first-version connection record");
// 4 + 4 + 4 + 17 + 129 = 158, rounded to 160. Dial parameters: 4 + 1045 = 1049, rounded to 1052.
// Entry name: 4 + 257 = 261, rounded to 264.
static_assert(sizeof(ConnectionStatus) == 160, "first-version status record");
static_assert(sizeof(DialParams) == 1052, "first-version dial parameters");
static_assert(sizeof(EntryName) == 264, "first-version entry name");

// Serializes the read-modify-write of registry values among threads of one process only; it does
// nothing across processes.
CRITICAL_SECTION g_lock;

struct Lock {
    Lock() { EnterCriticalSection(&g_lock); }
    ~Lock() { LeaveCriticalSection(&g_lock); }
};

// A missing key or value, or an empty one, gives no items. The buffer is two bytes longer than the
// value and zero-filled, so the walk ends even when the stored data lacks its final nulls; an
// empty item ends the list.
std::vector<std::string> ReadList(const char* name)
{
    std::vector<std::string> items;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return items;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
        std::vector<char> data(size + 2, '\0');
        if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) ==
            ERROR_SUCCESS) {
            for (const char* p = data.data(); *p != '\0'; p += strlen(p) + 1)
                items.emplace_back(p);
        }
    }
    RegCloseKey(key);
    return items;
}

// Each item is followed by a null and the whole by one more, so an empty list is stored as a
// single null. The key is created when missing, and failures are ignored.
void WriteList(const char* name, const std::vector<std::string>& items)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    std::string data;
    for (const std::string& item : items)
        data += item + '\0';
    data += '\0';
    RegSetValueExA(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(data.size()));
    RegCloseKey(key);
}

// Gives 0 when the key or value is missing, which is how an absent DialError means the dial
// succeeds.
DWORD ReadNumber(const char* name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
    }
    return value;
}

// Waits for the event named by the value, when there is one.
void WaitForHold(const char* name)
{
    char event[MAX_PATH] = "";
    // One byte is held back so that a stored text without its null still ends in one of the zeros
    // the array starts with.
    DWORD size = sizeof event - 1;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    LONG found = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(event), &size);
    RegCloseKey(key);
    if (found != ERROR_SUCCESS || event[0] == '\0')
        return;
    // An event that does not exist yet means no wait. Otherwise the call waits up to 60 seconds
    // and then goes on either way.
    HANDLE hold = OpenEventA(SYNCHRONIZE, FALSE, event);
    if (hold != nullptr) {
        WaitForSingleObject(hold, 60000);
        CloseHandle(hold);
    }
}

// Rereads and rewrites the whole Calls list each time, so callers hold the lock while recording.
void Record(const std::string& call)
{
    std::vector<std::string> calls = ReadList("Calls");
    calls.push_back(call);
    WriteList("Calls", calls);
}

struct OpenConnection {
    unsigned long handle;
    std::string entry;
    bool dropped;
};

std::vector<OpenConnection> Connections()
{
    std::vector<OpenConnection> open;
    for (const std::string& line : ReadList("Connections")) {
        OpenConnection c{};
        char entry[300] = "";
        char state[32] = "";
        // "100 Office disconnected" gives handle 100, entry Office and dropped true. A line with
        // fewer than two fields is skipped, and an entry name ends at its first space.
        if (sscanf(line.c_str(), "%lu %299s %31s", &c.handle, entry, state) >= 2) {
            c.entry = entry;
            c.dropped = strcmp(state, "disconnected") == 0;
            open.push_back(c);
        }
    }
    return open;
}

void SaveConnections(const std::vector<OpenConnection>& open)
{
    std::vector<std::string> lines;
    for (const OpenConnection& c : open)
        lines.push_back(std::to_string(c.handle) + " " + c.entry + (c.dropped ? " disconnected" : ""));
    WriteList("Connections", lines);
}

void Copy(char* dst, size_t capacity, const std::string& src)
{
    // snprintf cuts src to capacity - 1 characters and always terminates it.
    snprintf(dst, capacity, "%s", src.c_str());
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH)
        InitializeCriticalSection(&g_lock);
    return TRUE;
}

__declspec(dllexport) DWORD WINAPI RasEnumEntriesA(const char*, const char*, EntryName* entries, DWORD* bytes,
                                                   DWORD* count)
{
    Lock lock;
    // The call is recorded before its arguments are checked, so a refused call shows in Calls too;
    // the phone-book arguments are ignored.
    Record("RasEnumEntriesA");
    if (entries == nullptr || bytes == nullptr || count == nullptr || entries->dwSize != sizeof(EntryName))
        return kInvalidSize;
    const std::vector<std::string> names = ReadList("Entries");
    // Two entries need 2 × 264 = 528 bytes; a caller offering 264 gets 603 with *bytes 528 and
    // *count 2, and can call again with a larger buffer.
    const DWORD needed = static_cast<DWORD>(names.size() * sizeof(EntryName));
    if (*bytes < needed) {
        *bytes = needed;
        *count = static_cast<DWORD>(names.size());
        return kBufferTooSmall;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        entries[i].dwSize = sizeof(EntryName);
        Copy(entries[i].szEntryName, sizeof entries[i].szEntryName, names[i]);
    }
    *bytes = needed;
    *count = static_cast<DWORD>(names.size());
    return 0;
}

__declspec(dllexport) DWORD WINAPI RasEnumConnectionsA(Connection* connections, DWORD* bytes, DWORD* count)
{
    Lock lock;
    if (connections == nullptr || bytes == nullptr || count == nullptr ||
        connections->dwSize != sizeof(Connection)) {
        // Only a refused size is recorded here; successful enumerations leave no line.
        Record("RasEnumConnectionsA bad size");
        return kInvalidSize;
    }
    const std::vector<OpenConnection> open = Connections();
    const DWORD needed = static_cast<DWORD>(open.size() * sizeof(Connection));
    if (*bytes < needed) {
        *bytes = needed;
        *count = static_cast<DWORD>(open.size());
        return kBufferTooSmall;
    }
    for (size_t i = 0; i < open.size(); ++i) {
        // Each record is zeroed first, so the device name stays empty and the type reads "modem".
        connections[i] = Connection{};
        connections[i].dwSize = sizeof(Connection);
        // The handles are the numbers from the Connections value turned into pointers.
        connections[i].hrasconn = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(open[i].handle));
        Copy(connections[i].szEntryName, sizeof connections[i].szEntryName, open[i].entry);
        Copy(connections[i].szDeviceType, sizeof connections[i].szDeviceType, "modem");
    }
    *bytes = needed;
    *count = static_cast<DWORD>(open.size());
    return 0;
}

__declspec(dllexport) DWORD WINAPI RasGetConnectStatusA(HANDLE connection, ConnectionStatus* status)
{
    Lock lock;
    // Only state and error are filled in; the device fields stay as the caller passed them.
    if (status == nullptr || status->dwSize != sizeof(ConnectionStatus)) {
        Record("RasGetConnectStatusA bad size");
        return kInvalidSize;
    }
    for (const OpenConnection& c : Connections()) {
        if (reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(c.handle)) == connection) {
            status->rasconnstate = c.dropped ? kStateDisconnected : kStateConnected;
            status->dwError = 0;
            return 0;
        }
    }
    // An unknown handle, including one already hung up, answers ERROR_INVALID_HANDLE.
    return ERROR_INVALID_HANDLE;
}

// For an entry listed in Entries this fills a fixed number, user and password and reports through
// *password that one is stored. Any other entry gets 623, the one error RasGetErrorStringA
// describes.
__declspec(dllexport) DWORD WINAPI RasGetEntryDialParamsA(const char*, DialParams* parameters, BOOL* password)
{
    Lock lock;
    if (parameters == nullptr || parameters->dwSize != sizeof(DialParams)) {
        Record("RasGetEntryDialParamsA bad size");
        return kInvalidSize;
    }
    const std::string entry = parameters->szEntryName;
    Record("RasGetEntryDialParamsA " + entry);
    for (const std::string& name : ReadList("Entries")) {
        if (name == entry) {
            Copy(parameters->szPhoneNumber, sizeof parameters->szPhoneNumber, "5550100");
            Copy(parameters->szUserName, sizeof parameters->szUserName, "dialer");
            Copy(parameters->szPassword, sizeof parameters->szPassword, "secret");
            if (password != nullptr)
                *password = TRUE;
            return 0;
        }
    }
    return kEntryNotFound;
}

__declspec(dllexport) DWORD WINAPI RasDialA(void*, const char*, DialParams* parameters, DWORD, void* notifier,
                                            HANDLE* connection)
{
    // The hold comes before the lock, so other calls from other threads of the program still
    // proceed while dialling is held.
    WaitForHold("DialHold");
    Lock lock;
    if (parameters == nullptr || connection == nullptr || parameters->dwSize != sizeof(DialParams)) {
        Record("RasDialA bad size");
        return kInvalidSize;
    }
    // Records the parameters as received, so a test can check what the program passed; the
    // notifier is only noted, never called, and the dial completes before returning.
    Record(std::string("RasDialA ") + parameters->szEntryName + " number=" + parameters->szPhoneNumber +
           " user=" + parameters->szUserName + " password=" + parameters->szPassword +
           (notifier != nullptr ? " notifier" : ""));
    std::vector<OpenConnection> open = Connections();
    // The new handle is one more than the highest listed, starting at 100: with 100 and 104 open,
    // the next is 105.
    unsigned long handle = 100;
    for (const OpenConnection& c : open)
        if (c.handle >= handle)
            handle = c.handle + 1;
    *connection = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(handle));
    const DWORD error = ReadNumber("DialError");
    // When DialError is set, the handle is returned but not listed, so hanging it up later answers
    // ERROR_INVALID_HANDLE.
    if (error != 0)
        return error;  // the handle is the caller's to hang up
    open.push_back(OpenConnection{handle, parameters->szEntryName, false});
    SaveConnections(open);
    return 0;
}

__declspec(dllexport) DWORD WINAPI RasHangUpA(HANDLE connection)
{
    // As in RasDialA, the hold is waited out before the lock is taken.
    WaitForHold("HangUpHold");
    Lock lock;
    // Turns the pointer back into the number RasDialA handed out, such as 100 for the first dial.
    const unsigned long handle = static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(connection));
    Record("RasHangUpA " + std::to_string(handle));
    std::vector<OpenConnection> open = Connections();
    for (size_t i = 0; i < open.size(); ++i) {
        if (open[i].handle == handle) {
            // Dropped and live connections are removed alike, and the rest keep their order.
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
            SaveConnections(open);
            return 0;
        }
    }
    return ERROR_INVALID_HANDLE;
}

__declspec(dllexport) DWORD WINAPI RasGetErrorStringA(UINT error, char* text, DWORD capacity)
{
    if (text == nullptr || capacity == 0)
        return ERROR_INVALID_PARAMETER;
    // Any error other than 623 answers ERROR_INVALID_PARAMETER and leaves text unchanged; the
    // message is cut to capacity - 1 characters.
    if (error != kEntryNotFound)
        return ERROR_INVALID_PARAMETER;
    snprintf(text, capacity, "The phone book entry of this connection cannot be found.");
    return 0;
}

}  // extern "C"

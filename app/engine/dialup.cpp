// dialup.cpp: the remote access library, loaded at run time, and the
// program's own dial-up connection.
//
// The records below are those of the library's first interface version, which
// every version of the library accepts: a connection 412 bytes, a connection
// status 160, the dial parameters 1052 and a phone-book entry name 264 in the
// 32-bit program. The 64-bit build lays them out as the 64-bit library does:
// the same fields, with the connection handle pointer-sized, so the
// connection record is 424 bytes there and the others keep their sizes.
#include "app/engine/dialup.h"

#include "app/resources/resource_ids.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "common/resource_text.h"

#include <cstdlib>
#include <cstring>

namespace {

// Field widths of the first interface version, terminators included.
constexpr int kEntryName = 256 + 1;
constexpr int kDeviceType = 16 + 1;
constexpr int kDeviceName = 128 + 1;
constexpr int kPhoneNumber = 128 + 1;
constexpr int kUserName = 256 + 1;
constexpr int kPassword = 256 + 1;
constexpr int kDomain = 15 + 1;

constexpr DWORD kStateConnected = 0x2000;
constexpr DWORD kStateDisconnected = 0x2001;
constexpr DWORD kBufferTooSmall = 603;
constexpr DWORD kNotEnoughMemory = 8;

using ConnectionHandle = HANDLE;

struct RasConnection {
    DWORD size;
    ConnectionHandle handle;
    char entryName[kEntryName];
    char deviceType[kDeviceType];
    char deviceName[kDeviceName];
};

struct RasConnectionStatus {
    DWORD size;
    DWORD state;
    DWORD error;
    char deviceType[kDeviceType];
    char deviceName[kDeviceName];
};

struct RasDialParameters {
    DWORD size;
    char entryName[kEntryName];
    char phoneNumber[kPhoneNumber];
    char callbackNumber[kPhoneNumber];
    char userName[kUserName];
    char password[kPassword];
    char domain[kDomain];
};

struct RasEntryName {
    DWORD size;
    char entryName[kEntryName];
};

static_assert(sizeof(RasConnection) == (sizeof(void*) == 4 ? 412 : 424), "connection record");
static_assert(sizeof(RasConnectionStatus) == 160, "connection status record");
static_assert(sizeof(RasDialParameters) == 1052, "dial parameters record");
static_assert(sizeof(RasEntryName) == 264, "entry name record");

using RasDialFn = DWORD(WINAPI*)(void* extensions, const char* phoneBook, RasDialParameters* parameters,
                                 DWORD notifierType, void* notifier, ConnectionHandle* connection);
using RasEnumEntriesFn = DWORD(WINAPI*)(const char* reserved, const char* phoneBook, RasEntryName* entries,
                                        DWORD* bytes, DWORD* count);
using RasEnumConnectionsFn = DWORD(WINAPI*)(RasConnection* connections, DWORD* bytes, DWORD* count);
using RasGetErrorStringFn = DWORD(WINAPI*)(UINT error, char* text, DWORD capacity);
using RasHangUpFn = DWORD(WINAPI*)(ConnectionHandle connection);
using RasGetEntryDialParamsFn = DWORD(WINAPI*)(const char* phoneBook, RasDialParameters* parameters,
                                               BOOL* passwordStored);
using RasGetConnectStatusFn = DWORD(WINAPI*)(ConnectionHandle connection, RasConnectionStatus* status);

struct Library {
    RasDialFn dial;
    RasEnumEntriesFn enumEntries;
    RasEnumConnectionsFn enumConnections;
    RasGetErrorStringFn errorString;
    RasHangUpFn hangUp;
    RasGetEntryDialParamsFn entryDialParams;
    RasGetConnectStatusFn connectStatus;
};

enum : LONG { LIBRARY_NOT_TRIED, LIBRARY_LOADING, LIBRARY_LOADED, LIBRARY_UNAVAILABLE };

volatile LONG g_state = LIBRARY_NOT_TRIED;
Library g_library;
// The connection the program dialled; null when it holds none.
void* volatile g_own;

template <typename Fn>
bool Find(HMODULE module, const char* name, Fn* fn)
{
    *fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return *fn != nullptr;
}

// Loads the library on first use; the check thread and the user-interface
// thread may both get here first.
bool Loaded()
{
    LONG state = InterlockedCompareExchange(&g_state, LIBRARY_LOADING, LIBRARY_NOT_TRIED);
    if (state == LIBRARY_NOT_TRIED) {
        HMODULE module = LoadLibraryA("RASAPI32.DLL");
        Library found{};
        bool complete = module != nullptr && Find(module, "RasDialA", &found.dial) &&
                        Find(module, "RasEnumEntriesA", &found.enumEntries) &&
                        Find(module, "RasEnumConnectionsA", &found.enumConnections) &&
                        Find(module, "RasGetErrorStringA", &found.errorString) &&
                        Find(module, "RasHangUpA", &found.hangUp) &&
                        Find(module, "RasGetEntryDialParamsA", &found.entryDialParams) &&
                        Find(module, "RasGetConnectStatusA", &found.connectStatus);
        if (complete)
            g_library = found;
        InterlockedExchange(&g_state, complete ? LIBRARY_LOADED : LIBRARY_UNAVAILABLE);
        return complete;
    }
    while (state == LIBRARY_LOADING) {
        Sleep(1);
        state = InterlockedCompareExchange(&g_state, LIBRARY_LOADING, LIBRARY_LOADING);
    }
    return state == LIBRARY_LOADED;
}

// The open connections: 0 or the library's error. The first call has room
// for one; when there are more, the library says how much room it needs.
DWORD OpenConnections(RasConnection** connections, DWORD* count)
{
    *connections = nullptr;
    *count = 0;
    DWORD bytes = sizeof(RasConnection);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD capacity = bytes / sizeof(RasConnection) + 1;
        RasConnection* buffer = static_cast<RasConnection*>(calloc(capacity, sizeof(RasConnection)));
        if (buffer == nullptr)
            return kNotEnoughMemory;
        buffer[0].size = sizeof(RasConnection);
        bytes = capacity * sizeof(RasConnection);
        DWORD found = 0;
        const DWORD error = g_library.enumConnections(buffer, &bytes, &found);
        if (error == ERROR_SUCCESS) {
            *connections = buffer;
            *count = found < capacity ? found : capacity;
            return ERROR_SUCCESS;
        }
        free(buffer);
        if (error != kBufferTooSmall)
            return error;
    }
    return kBufferTooSmall;
}

}  // namespace

bool DialUpAvailable()
{
    return Loaded();
}

bool DialUpConnected()
{
    if (!Loaded())
        return false;
    RasConnection* connections = nullptr;
    DWORD count = 0;
    if (OpenConnections(&connections, &count) != ERROR_SUCCESS || count == 0) {
        free(connections);
        return false;
    }
    // Any connection that is up counts (a network connection of another kind
    // may be listed before the dial-up line).
    bool connected = false;
    bool gone = false;
    for (DWORD i = 0; i < count && !connected; ++i) {
        RasConnectionStatus status{};
        status.size = sizeof status;
        if (g_library.connectStatus(connections[i].handle, &status) == ERROR_SUCCESS &&
            status.state != kStateDisconnected)
            connected = status.state == kStateConnected;
        else
            gone = true;
    }
    free(connections);
    if (!connected && gone)
        DialUpHangUp();
    return connected;
}

bool DialUpDial(const char* entry)
{
    if (entry == nullptr || entry[0] == '\0' || !Loaded())
        return false;
    if (DialUpConnected())
        return true;
    RasDialParameters parameters{};
    parameters.size = sizeof parameters;
    CopyText(parameters.entryName, sizeof parameters.entryName, entry);
    BOOL passwordStored = FALSE;
    if (g_library.entryDialParams(nullptr, &parameters, &passwordStored) != ERROR_SUCCESS)
        return false;
    // The entry's own numbers are dialled.
    parameters.phoneNumber[0] = '\0';
    parameters.callbackNumber[0] = '\0';
    ConnectionHandle connection = nullptr;
    const DWORD error = g_library.dial(nullptr, nullptr, &parameters, 0, nullptr, &connection);
    SecureZeroMemory(parameters.password, sizeof parameters.password);
    // A failed dial may still have opened a connection, which is the
    // program's to hang up.
    void* previous = InterlockedExchangePointer(const_cast<void**>(&g_own), connection);
    if (previous != nullptr && previous != connection)
        g_library.hangUp(previous);
    if (error != ERROR_SUCCESS) {
        DialUpHangUp();
        return false;
    }
    return true;
}

void DialUpHangUp()
{
    void* connection = InterlockedExchangePointer(const_cast<void**>(&g_own), nullptr);
    if (connection != nullptr && g_state == LIBRARY_LOADED)
        g_library.hangUp(connection);
}

void DialUpForget()
{
    InterlockedExchangePointer(const_cast<void**>(&g_own), nullptr);
}

uint32_t DialUpEntries(std::vector<std::string>* names)
{
    if (names == nullptr)
        return ERROR_INVALID_PARAMETER;
    names->clear();
    if (!Loaded())
        return ERROR_SUCCESS;
    DWORD bytes = sizeof(RasEntryName);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD capacity = bytes / sizeof(RasEntryName) + 1;
        RasEntryName* entries = static_cast<RasEntryName*>(calloc(capacity, sizeof(RasEntryName)));
        if (entries == nullptr)
            return kNotEnoughMemory;
        entries[0].size = sizeof(RasEntryName);
        bytes = capacity * sizeof(RasEntryName);
        DWORD count = 0;
        const DWORD error = g_library.enumEntries(nullptr, nullptr, entries, &bytes, &count);
        if (error == ERROR_SUCCESS) {
            for (DWORD i = 0; i < count && i < capacity; ++i) {
                entries[i].entryName[kEntryName - 1] = '\0';
                names->push_back(entries[i].entryName);
            }
        }
        free(entries);
        if (error != kBufferTooSmall)
            return error;
    }
    return kBufferTooSmall;
}

void DialUpShowError(HWND owner, uint32_t error)
{
    if (!Loaded()) {
        ShowMessage(owner, MB_OK | MB_ICONSTOP, IDS_DIALUP_ERROR_TITLE, IDS_DIALUP_NO_LIBRARY);
        return;
    }
    char text[257] = "";
    if (g_library.errorString(error, text, sizeof text) != ERROR_SUCCESS || text[0] == '\0') {
        ShowMessage(owner, MB_OK | MB_ICONSTOP, IDS_DIALUP_ERROR_TITLE, IDS_DIALUP_UNDEFINED);
        return;
    }
    text[sizeof text - 1] = '\0';
    ShowMessage(owner, MB_OK | MB_ICONSTOP, IDS_DIALUP_ERROR_TITLE, IDS_SHELL_PLAIN_TEXT, text);
}

void HangUpAfterRun(uint32_t useAutoDial, bool hangUpWhenFinished, bool keepLineOnNewMail, bool newMail)
{
    if (useAutoDial != 1 || !hangUpWhenFinished)
        return;
    if (keepLineOnNewMail && newMail)
        DialUpForget();
    else
        DialUpHangUp();
}

// ras_stand_in_control.cpp: the stand-in's registry key, written and read.
#include "support/ras_stand_in_control.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const char kStandInKey[] = "Software\\Pigeonwatch Tests\\Remote Access";

// A key that cannot be created fails the running test; the result of the write itself is not
// checked.
void WriteValue(const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kStandInKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot write the stand-in's key";
        return;
    }
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

} // namespace

void StandInReset()
{
    // RegDeleteKeyA removes a key only when it has no subkeys; this key holds only values, so one
    // call clears everything.
    RegDeleteKeyA(HKEY_CURRENT_USER, kStandInKey);
}

// The layout the DLL's ReadList walks: each item followed by a null, then one more null.
void StandInWriteList(const char* name, const std::vector<std::string>& items)
{
    std::string data;
    for (const std::string& item : items)
        data += item + '\0';
    data += '\0';
    WriteValue(name, REG_MULTI_SZ, data.data(), DWORD(data.size()));
}

void StandInWriteNumber(const char* name, DWORD value)
{
    WriteValue(name, REG_DWORD, &value, sizeof value);
}

void StandInWriteText(const char* name, const std::string& text)
{
    // The size counts the terminating null.
    WriteValue(name, REG_SZ, text.c_str(), DWORD(text.size() + 1));
}

std::vector<std::string> StandInReadList(const char* name)
{
    std::vector<std::string> items;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kStandInKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return items;
    char data[8192] = {};
    // Two zero bytes are held back so that the walk always meets a double null; a value over 8190
    // bytes fails the query and reads as empty.
    DWORD size = sizeof data - 2;
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS) {
        for (const char* p = data; *p != '\0'; p += strlen(p) + 1)
            items.emplace_back(p);
    }
    RegCloseKey(key);
    return items;
}

std::vector<std::string> StandInCalls(const std::string& function)
{
    std::vector<std::string> found;
    for (const std::string& call : StandInReadList("Calls")) {
        // Matches the bare name or the name followed by a space: "RasEnumConnectionsA" finds
        // "RasEnumConnectionsA bad size" but not a longer function name that starts the same way.
        if (call.compare(0, function.size() + 1, function + " ") == 0 || call == function)
            found.push_back(call);
    }
    return found;
}

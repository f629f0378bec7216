// registry_keys.cpp: raw registry access for tests.
#include "support/registry_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

void PutRegistryText(const std::string& key, const std::string& name, const std::string& text)
{
    HKEY handle = nullptr;
    // A failed create makes ASSERT_EQ return from this function, so the value is not written.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                              nullptr),
              ERROR_SUCCESS)
        << key;
    EXPECT_EQ(RegSetValueExA(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             DWORD(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

void PutRegistryNumber(const std::string& key, const std::string& name, uint32_t number)
{
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                              nullptr),
              ERROR_SUCCESS)
        << key;
    DWORD value = number;
    EXPECT_EQ(RegSetValueExA(handle, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                             sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

namespace {

// A missing key gives an empty list. The entries are sorted, so tests can compare them without
// depending on the order of enumeration.
std::vector<std::string> ValuesOf(HKEY root, const std::string& key)
{
    std::vector<std::string> values;
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        char name[512];
        BYTE data[4096];
        DWORD nameLength = sizeof name;
        // One byte is held back so that the text can be terminated at data[dataLength]; a larger
        // value or a longer name makes RegEnumValueA fail and ends the listing there.
        DWORD dataLength = sizeof data - 1;
        DWORD type = 0;
        if (RegEnumValueA(handle, index, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS)
            break;
        if (type == REG_DWORD && dataLength == 4) {
            DWORD number = 0;
            memcpy(&number, data, 4);
            // A DWORD value 5 named Count appears as "Count=#5".
            values.push_back(std::string(name) + "=#" + std::to_string(number));
        } else {
            data[dataLength] = 0;
            // Any other type is shown as text up to its first zero byte.
            values.push_back(std::string(name) + "=" + reinterpret_cast<const char*>(data));
        }
    }
    RegCloseKey(handle);
    std::sort(values.begin(), values.end());
    return values;
}

bool KeyExists(HKEY root, const std::string& key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

// Deletes subkeys depth-first, always enumerating index 0 because each deletion moves the rest
// down. A subkey that cannot be deleted stops the loop, and the final RegDeleteKeyA then fails on
// the key that is still not empty.
LONG DeleteTree(HKEY parent, const std::string& key)
{
    HKEY handle = nullptr;
    LONG result = RegOpenKeyExA(parent, key.c_str(), 0, KEY_READ | DELETE, &handle);
    if (result != ERROR_SUCCESS)
        return result;
    for (;;) {
        char name[512];
        DWORD length = sizeof name;
        if (RegEnumKeyExA(handle, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (DeleteTree(handle, name) != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(handle);
    return RegDeleteKeyA(parent, key.c_str());
}

void DeleteTreeOf(HKEY root, const std::string& key)
{
    LONG result = DeleteTree(root, key);
    // A key that is already missing counts as success, so cleanup may run before the key was ever
    // made.
    EXPECT_TRUE(result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) << key << ": " << result;
}

}  // namespace

std::vector<std::string> RegistryValues(const std::string& key)
{
    return ValuesOf(HKEY_CURRENT_USER, key);
}

bool RegistryKeyExists(const std::string& key)
{
    return KeyExists(HKEY_CURRENT_USER, key);
}

void DeleteRegistryTree(const std::string& key)
{
    DeleteTreeOf(HKEY_CURRENT_USER, key);
}

std::vector<std::string> MachineRegistryValues(const std::string& key)
{
    return ValuesOf(HKEY_LOCAL_MACHINE, key);
}

bool MachineRegistryKeyExists(const std::string& key)
{
    return KeyExists(HKEY_LOCAL_MACHINE, key);
}

void DeleteMachineRegistryTree(const std::string& key)
{
    DeleteTreeOf(HKEY_LOCAL_MACHINE, key);
}

// Replaces the key's DACL with a single entry that lets Everyone read, change the DACL and delete.
// Writes then fail with access denied, while the destructor can still reopen the key to unlock it.
ReadOnlyKey::ReadOnlyKey(const std::string& path) : path_(path)
{
    PSID everyone = nullptr;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    // 256 bytes is ample for one ACE with a single-subauthority SID; alignas(DWORD) gives the
    // alignment an ACL needs.
    alignas(DWORD) uint8_t acl[256];
    InitializeAcl(reinterpret_cast<ACL*>(acl), sizeof acl, ACL_REVISION);
    AddAccessAllowedAce(reinterpret_cast<ACL*>(acl), ACL_REVISION, KEY_READ | WRITE_DAC | DELETE, everyone);
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<ACL*>(acl), FALSE);
    HKEY key = nullptr;
    // The handle is opened with WRITE_DAC alone, which is all RegSetKeySecurity needs here.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, WRITE_DAC, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor), ERROR_SUCCESS);
    RegCloseKey(key);
    FreeSid(everyone);
    // Make sure the key is locked indeed.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, &key), ERROR_ACCESS_DENIED);
}

// Sets a null DACL, which grants everyone full access, so later cleanup can delete the key; the
// DACL the key had before locking is not put back.
ReadOnlyKey::~ReadOnlyKey()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, WRITE_DAC, &key) != ERROR_SUCCESS)
        return;
    SECURITY_DESCRIPTOR open;
    InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
    RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &open);
    RegCloseKey(key);
}

namespace {

// Sets (text) or removes (null) the value; a failure fails the running test.
void SetMachineText(const std::string& key, const std::string& name, const char* text)
{
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                              nullptr),
              ERROR_SUCCESS)
        << key;
    if (text != nullptr)
        EXPECT_EQ(RegSetValueExA(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 DWORD(strlen(text) + 1)),
                  ERROR_SUCCESS);
    else
        RegDeleteValueA(handle, name.c_str());
    RegCloseKey(handle);
}

}  // namespace

// Saves the value only when it exists as REG_SZ and fits in 1023 bytes; the destructor restores
// that text or, otherwise, deletes the value. A value of another type or a larger size therefore
// counts as absent and is deleted at the end.
MachineTextOverride::MachineTextOverride(const std::string& key, const std::string& name, const char* text)
    : key_(key), name_(name)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS) {
        char data[1024];
        DWORD size = sizeof data - 1;
        DWORD type = 0;
        if (RegQueryValueExA(handle, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
            // Terminates in case the stored text lacks its null; size is at most 1023 here.
            data[size] = '\0';
            saved_ = data;
            hadValue_ = true;
        }
        RegCloseKey(handle);
    }
    SetMachineText(key_, name_, text);
}

MachineTextOverride::~MachineTextOverride()
{
    SetMachineText(key_, name_, hadValue_ ? saved_.c_str() : nullptr);
}

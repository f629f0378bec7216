// registry_keys.h: raw access to keys below HKEY_CURRENT_USER for tests that
// plant values the program reads and inspect what it wrote, and a key that
// cannot be written to; and to keys below HKEY_LOCAL_MACHINE, which an
// installation writes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes a text (REG_SZ) or a number (REG_DWORD) value, creating the key;
// a failure fails the running test.
void PutRegistryText(const std::string& key, const std::string& name, const std::string& text);
void PutRegistryNumber(const std::string& key, const std::string& name, uint32_t number);

// The values of a key, sorted by name, each as "name=text" for a text and
// "name=#number" (decimal) for a number; empty when the key is missing.
std::vector<std::string> RegistryValues(const std::string& key);

bool RegistryKeyExists(const std::string& key);

// Deletes the key with everything below it (a missing key is fine).
void DeleteRegistryTree(const std::string& key);

// The same for keys below HKEY_LOCAL_MACHINE.
std::vector<std::string> MachineRegistryValues(const std::string& key);
bool MachineRegistryKeyExists(const std::string& key);
void DeleteMachineRegistryTree(const std::string& key);

// A key below HKCU that may be read and deleted but not written to, for as
// long as the object lives; afterwards anyone may do anything with it.
class ReadOnlyKey {
public:
    explicit ReadOnlyKey(const std::string& path);
    ~ReadOnlyKey();
    ReadOnlyKey(const ReadOnlyKey&) = delete;
    ReadOnlyKey& operator=(const ReadOnlyKey&) = delete;

private:
    std::string path_;
};

// Sets a text value below HKEY_LOCAL_MACHINE (an empty name: the key's
// default value), or removes it (text null), for as long as the object
// lives; afterwards the value it replaced, or its absence, comes back.
class MachineTextOverride {
public:
    MachineTextOverride(const std::string& key, const std::string& name, const char* text);
    ~MachineTextOverride();
    MachineTextOverride(const MachineTextOverride&) = delete;
    MachineTextOverride& operator=(const MachineTextOverride&) = delete;

private:
    std::string key_, name_, saved_;
    bool hadValue_ = false;
};

// Helpers of the settings tests: a clean HKCU\Software\Brindor before every
// test, raw registry access to plant and inspect values, scratch folders, and
// capturing of message boxes.
#pragma once
#include "support/test_files.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>
#include <windows.h>

namespace settings_test {

constexpr const char* kStorePath = "Software\\Brindor\\Pigeonwatch";

// Deletes HKCU\Software\Brindor with everything below it.
void DeleteBrindorKey();

// Raw registry access below HKCU.
void PutRaw(const std::string& key, const std::string& name, DWORD type,
            const std::vector<uint8_t>& data);
void PutText(const std::string& key, const std::string& name, const std::string& text);
void PutNumber(const std::string& key, const std::string& name, uint32_t number);
bool GetRaw(const std::string& key, const std::string& name, DWORD* type,
            std::vector<uint8_t>* data);
bool KeyExists(const std::string& key);
std::vector<std::string> SubkeyNames(const std::string& key);

// A new empty folder under the temporary folder (with trailing backslash).
std::string MakeScratchFolder();
void RemoveFolder(const std::string& folder);
// The names of the files and folders in folder, sorted ("." and ".." left out).
std::vector<std::string> FolderEntries(const std::string& folder);
// A file of tests/app/settings/fixtures.
std::string FixturePath(const char* name);

// Message boxes shown while a Capture lives are recorded, not shown; each
// answers IDOK (or the answer set).
struct ShownMessage {
    unsigned style;
    std::string title;
    std::string text;
};
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    const std::vector<ShownMessage>& Shown() const;
};

// Base of every test that touches the registry: the Brindor key is deleted
// before and after each test, and settings state is released afterwards.
class CleanStoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the store key (created empty); closed after the test.
    void* OpenTestStore();

private:
    std::vector<void*> opened_;
};

}  // namespace settings_test

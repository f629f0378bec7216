// Helpers of the settings tests (see settings_test_support.h).
#include "settings_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/settings/account_list.h"
#include "app/settings/dialup_settings.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/settings/settings_seams.h"
#include "common/message_box.h"
#include "common/settings_store.h"

namespace settings_test {

namespace {

// Every message recorded by RecordMessage lands here; a MessageCapture clears it when built, and
// Shown returns this same list, so captures alive at the same time share one record.
std::vector<ShownMessage> g_shown;

// Hook that MessageCapture installs in place of real message boxes. It ignores the owner window,
// keeps the style, title and text, and answers IDOK, so the code under test goes on as if the user
// had pressed OK.
int RecordMessage(void*, unsigned style, const char* title, const char* text)
{
    g_shown.push_back(ShownMessage{style, title, text});
    return IDOK;
}

}  // namespace

void DeleteBrindorKey()
{
    // ASSERT_EQ fails the current test if the deletion fails. A key that is already gone counts as
    // deleted, so this passes on a fresh registry.
    ASSERT_EQ(DeleteTree(StoreRootCurrentUser(), "Software\\Brindor"), ST_OK);
}

void PutRaw(const std::string& key, const std::string& name, DWORD type,
            const std::vector<uint8_t>& data)
{
    HKEY handle = nullptr;
    // RegCreateKeyExA also creates any missing parent keys below HKCU, so values can be planted
    // under subkeys that do not exist yet.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(handle, name.c_str(), 0, type, data.data(),
                             static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

void PutText(const std::string& key, const std::string& name, const std::string& text)
{
    // Stores the text with its terminating zero. For example, "123" becomes 4 bytes, matching the
    // 7 bytes the store itself writes for "abcdef".
    PutRaw(key, name, REG_SZ, std::vector<uint8_t>(text.c_str(), text.c_str() + text.size() + 1));
}

void PutNumber(const std::string& key, const std::string& name, uint32_t number)
{
    std::vector<uint8_t> bytes(4);
    // Copies the number in memory order, which is REG_DWORD's byte order. This is why the tests
    // read a flag from 0x11223344 as its low byte 0x44.
    memcpy(bytes.data(), &number, 4);
    PutRaw(key, name, REG_DWORD, bytes);
}

bool GetRaw(const std::string& key, const std::string& name, DWORD* type,
            std::vector<uint8_t>* data)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    // The first query passes no buffer and only fetches the type and size. The second fills a
    // buffer of that size, and resize trims it to the count actually returned.
    LONG error = RegQueryValueExA(handle, name.c_str(), nullptr, type, nullptr, &size);
    if (error == ERROR_SUCCESS) {
        data->assign(size, 0);
        error = RegQueryValueExA(handle, name.c_str(), nullptr, type, data->data(), &size);
        data->resize(size);
    }
    RegCloseKey(handle);
    return error == ERROR_SUCCESS;
}

bool KeyExists(const std::string& key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

std::vector<std::string> SubkeyNames(const std::string& key)
{
    std::vector<std::string> names;
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return names;
    // Enumerates subkeys by increasing index and stops at the first failure. Length is declared
    // inside the loop, so it is reset each round; the call overwrites it with the name's length.
    for (DWORD i = 0;; ++i) {
        char name[260];
        DWORD length = sizeof name;
        if (RegEnumKeyExA(handle, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name);
    }
    RegCloseKey(handle);
    return names;
}

std::string MakeScratchFolder()
{
    char temp[MAX_PATH + 1];
    GetTempPathA(sizeof temp, temp);
    // The counter persists across calls and, together with the process id, gives each folder a new
    // name. A name that already exists moves on to the next number.
    static int counter = 0;
    for (;;) {
        char folder[MAX_PATH + 64];
        snprintf(folder, sizeof folder, "%spw-settings-%lu-%d\\", temp,
                 static_cast<unsigned long>(GetCurrentProcessId()), ++counter);
        if (CreateDirectoryA(folder, nullptr))
            return folder;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    }
}

void RemoveFolder(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    // Folder must end with a backslash, because the wildcard is appended directly.
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string path = folder + name;
            // Subfolders are emptied recursively first, because RemoveDirectoryA removes only
            // empty folders.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveFolder(path + "\\");
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name != "." && name != "..")
                names.push_back(name);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Sorted so tests can compare lists without depending on the enumeration order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string FixturePath(const char* name)
{
    // The source folder is a host path; Wine shows the host's root as drive Z:.
    std::string path = std::string("Z:") + PW_SETTINGS_FIXTURES + "/" + name;
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

MessageCapture::MessageCapture()
{
    // Drops earlier records, so Shown lists only messages from this capture onward.
    g_shown.clear();
    SetMessageBoxHook(RecordMessage);
}

MessageCapture::~MessageCapture()
{
    // A null hook lets message boxes show normally again.
    SetMessageBoxHook(nullptr);
}

const std::vector<ShownMessage>& MessageCapture::Shown() const
{
    return g_shown;
}

void* CleanStoreTest::OpenTestStore()
{
    StoreHandle store = nullptr;
    EXPECT_EQ(StoreOpen(kStoreKeyPath, &store), ST_OK);
    // Each handle is kept so that TearDown closes it.
    opened_.push_back(store);
    return store;
}

void CleanStoreTest::SetUp()
{
    DeleteBrindorKey();
}

void CleanStoreTest::TearDown()
{
    {
        // Deactivating a profile may show messages; the capture answers them instead of blocking,
        // and it ends with this block.
        MessageCapture quiet;
        if (IsProfileActive())
            DeactivateProfile();
    }
    DestroyAccountList();
    ForgetDialupStore();
    CloseGlobalSettings();
    for (StoreHandle store : opened_)
        StoreClose(store);
    opened_.clear();
    SetFilterContextSeams(nullptr);
    SetPickSaveFileSeam(nullptr);
    SetProfilesDialogSeam(nullptr);
    // Deleting the key comes last, after every store handle and settings object has been released.
    DeleteBrindorKey();
}

}  // namespace settings_test

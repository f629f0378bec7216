// The store helpers against Wine's registry: every value kind in both
// directions (including reads of a stored type the kind does not expect),
// deletion by empty or null data, argument and kind refusals, subkeys,
// DeleteTree, QueryStoreInfo and SplitPath.
#include "common/settings_store.h"

#include <cstdlib>
#include <cstring>

#include "settings_test_support.h"

using namespace settings_test;

namespace {

class SettingsStore : public CleanStoreTest {};

TEST_F(SettingsStore, TextKinds)
{
    StoreHandle store = OpenTestStore();
    for (uint32_t kind : {VK_STRING_BUF, VK_STRING, VK_PATH_BUF, VK_PATH}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(WriteValue(store, nullptr, "T", "abcdef", 0, kind), ST_OK);
        DWORD type = 0;
        std::vector<uint8_t> raw;
        ASSERT_TRUE(GetRaw(kStorePath, "T", &type, &raw));
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(raw.size(), 7u);  // with its terminating zero

        // Buffer kinds cut to capacity - 1 and report the bytes copied.
        char buffer[4] = "zzz";
        uint32_t size = sizeof buffer;
        ASSERT_EQ(ReadValue(store, nullptr, "T", buffer, &size, VK_STRING_BUF), ST_OK);
        EXPECT_STREQ(buffer, "abc");
        EXPECT_EQ(size, 3u);
        // Copy kinds hand over a new text and the stored size.
        char* copy = nullptr;
        size = 0;
        ASSERT_EQ(ReadValue(store, nullptr, "T", &copy, &size, VK_PATH), ST_OK);
        EXPECT_STREQ(copy, "abcdef");
        EXPECT_EQ(size, 7u);
        free(copy);

        // An empty text deletes the value.
        ASSERT_EQ(WriteValue(store, nullptr, "T", "", 0, kind), ST_OK);
        EXPECT_FALSE(GetRaw(kStorePath, "T", &type, &raw));
    }
    char buffer[8] = "keep";
    EXPECT_EQ(ReadValue(store, nullptr, "Missing", buffer, nullptr, VK_STRING_BUF), ST_BAD_ARGUMENT);
    EXPECT_STREQ(buffer, "");  // no capacity: the buffer is cleared
}

TEST_F(SettingsStore, NumberFlagAndBlockKinds)
{
    StoreHandle store = OpenTestStore();
    uint32_t number = 0x11223344;
    uint8_t flag = 7;
    uint8_t block[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(WriteValue(store, nullptr, "N", &number, 4, VK_DWORD), ST_OK);
    ASSERT_EQ(WriteValue(store, nullptr, "F", &flag, 1, VK_FLAG), ST_OK);
    ASSERT_EQ(WriteValue(store, nullptr, "B", block, sizeof block, VK_BINARY), ST_OK);
    DWORD type = 0;
    std::vector<uint8_t> raw;
    ASSERT_TRUE(GetRaw(kStorePath, "N", &type, &raw));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    ASSERT_TRUE(GetRaw(kStorePath, "F", &type, &raw));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(raw, std::vector<uint8_t>{7});

    uint32_t n = 0;
    EXPECT_EQ(ReadValue(store, nullptr, "N", &n, nullptr, VK_DWORD), ST_OK);
    EXPECT_EQ(n, 0x11223344u);
    // A byte block read as a number gives its first byte.
    EXPECT_EQ(ReadValue(store, nullptr, "B", &n, nullptr, VK_DWORD), ST_OK);
    EXPECT_EQ(n, 1u);
    // A text read as a number leaves the destination and succeeds.
    PutText(kStorePath, "S", "123");
    n = 99;
    EXPECT_EQ(ReadValue(store, nullptr, "S", &n, nullptr, VK_DWORD), ST_OK);
    EXPECT_EQ(n, 99u);
    // A flag is the first stored byte whatever the type: a number's low byte.
    uint8_t f = 0;
    EXPECT_EQ(ReadValue(store, nullptr, "N", &f, nullptr, VK_FLAG), ST_OK);
    EXPECT_EQ(f, 0x44);
    EXPECT_EQ(ReadValue(store, nullptr, "S", &f, nullptr, VK_FLAG), ST_OK);
    EXPECT_EQ(f, '1');

    // Blocks: min(stored, capacity), and the count comes back.
    uint8_t small[3] = {};
    uint32_t size = sizeof small;
    EXPECT_EQ(ReadValue(store, nullptr, "B", small, &size, VK_BINARY), ST_OK);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(small[2], 3);
    uint8_t big[50] = {};
    size = sizeof big;
    EXPECT_EQ(ReadValue(store, nullptr, "B", big, &size, VK_BINARY), ST_OK);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(ReadValue(store, nullptr, "B", big, nullptr, VK_BINARY), ST_BAD_ARGUMENT);

    // Null data deletes, whatever the kind.
    EXPECT_EQ(WriteValue(store, nullptr, "N", nullptr, 4, VK_DWORD), ST_OK);
    EXPECT_EQ(ReadValue(store, nullptr, "N", &n, nullptr, VK_DWORD), ST_NOT_FOUND);
}

TEST_F(SettingsStore, Passwords)
{
    StoreHandle store = OpenTestStore();
    ASSERT_EQ(WriteValue(store, nullptr, "P", "abc", 0, VK_PASSWORD), ST_OK);
    DWORD type = 0;
    std::vector<uint8_t> raw;
    ASSERT_TRUE(GetRaw(kStorePath, "P", &type, &raw));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(raw, (std::vector<uint8_t>{0x16, 0x14, 0x26, 0x24, 0x36, 0x34}));
    char* text = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(ReadValue(store, nullptr, "P", &text, &length, VK_PASSWORD), ST_OK);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(length, 3u);
    free(text);

    // The write-only kind stores the same bytes and cannot be read back.
    ASSERT_EQ(WriteValue(store, nullptr, "Q", "\xE9", 0, VK_SCRAMBLED), ST_OK);
    ASSERT_TRUE(GetRaw(kStorePath, "Q", &type, &raw));
    EXPECT_EQ(raw, (std::vector<uint8_t>{0xFE, 0x94}));
    text = nullptr;
    EXPECT_EQ(ReadValue(store, nullptr, "Q", &text, nullptr, VK_SCRAMBLED), ST_SERVER_ERROR);
    ASSERT_EQ(ReadValue(store, nullptr, "Q", &text, nullptr, VK_PASSWORD), ST_OK);
    EXPECT_STREQ(text, "\xE9");
    free(text);

    // A stored block of odd length: the last byte is ignored.
    PutRaw(kStorePath, "Odd", REG_BINARY, {0x16, 0x14, 0x26});
    ASSERT_EQ(ReadValue(store, nullptr, "Odd", &text, nullptr, VK_PASSWORD), ST_OK);
    EXPECT_STREQ(text, "a");
    free(text);
    ASSERT_EQ(WriteValue(store, nullptr, "P", "", 0, VK_PASSWORD), ST_OK);
    EXPECT_FALSE(GetRaw(kStorePath, "P", &type, &raw));
}

TEST_F(SettingsStore, RefusalsAndSubkeys)
{
    StoreHandle store = OpenTestStore();
    uint32_t n = 5;
    EXPECT_EQ(ReadValue(store, nullptr, "Absent", &n, nullptr, VK_DWORD), ST_NOT_FOUND);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(ReadValue(nullptr, nullptr, "A", &n, nullptr, VK_DWORD), ST_BAD_ARGUMENT);
    EXPECT_EQ(ReadValue(store, nullptr, nullptr, &n, nullptr, VK_DWORD), ST_BAD_ARGUMENT);
    EXPECT_EQ(ReadValue(store, nullptr, "A", nullptr, nullptr, VK_DWORD), ST_BAD_ARGUMENT);
    EXPECT_EQ(WriteValue(nullptr, nullptr, "A", &n, 4, VK_DWORD), ST_BAD_ARGUMENT);
    // An unknown kind fails in both directions.
    EXPECT_EQ(WriteValue(store, nullptr, "A", &n, 4, 0x8009), ST_SERVER_ERROR);
    EXPECT_EQ(WriteValue(store, nullptr, "A", &n, 4, 0x7FFF), ST_SERVER_ERROR);
    PutNumber(kStorePath, "A", 1);
    EXPECT_EQ(ReadValue(store, nullptr, "A", &n, nullptr, 0x8009), ST_SERVER_ERROR);

    // Values of a subkey; a missing subkey reads as a missing value.
    EXPECT_EQ(ReadValue(store, "Home", "ChkPort", &n, nullptr, VK_DWORD), ST_NOT_FOUND);
    n = 995;
    ASSERT_EQ(WriteValue(store, "Home", "ChkPort", &n, 4, VK_DWORD), ST_OK);
    n = 0;
    EXPECT_EQ(ReadValue(store, "Home", "ChkPort", &n, nullptr, VK_DWORD), ST_OK);
    EXPECT_EQ(n, 995u);
    // Removals through a subkey; a missing subkey is not created for them.
    ASSERT_EQ(WriteValue(store, "Home", "Nick", "X", 0, VK_STRING), ST_OK);
    ASSERT_EQ(WriteValue(store, "Home", "Nick", "", 0, VK_STRING), ST_OK);
    char* nick = nullptr;
    EXPECT_EQ(ReadValue(store, "Home", "Nick", &nick, nullptr, VK_STRING), ST_NOT_FOUND);
    free(nick);
    ASSERT_EQ(WriteValue(store, "Home", "ChkPort", nullptr, 4, VK_DWORD), ST_OK);
    EXPECT_EQ(ReadValue(store, "Home", "ChkPort", &n, nullptr, VK_DWORD), ST_NOT_FOUND);
    EXPECT_EQ(WriteValue(store, "Gone", "Nick", "", 0, VK_STRING), ST_OK);
    EXPECT_FALSE(KeyExists(std::string(kStorePath) + "\\Gone"));
    StoreHandle sub = nullptr;
    ASSERT_EQ(OpenSubkey(store, "Work", &sub), ST_OK);
    CloseSubkey(sub);
    uint32_t subkeys = 0;
    uint32_t longest = 0;
    ASSERT_EQ(QueryStoreInfo(store, &subkeys, &longest), ST_OK);
    EXPECT_EQ(subkeys, 2u);
    EXPECT_EQ(longest, 4u);
}

TEST_F(SettingsStore, DeleteTree)
{
    PutNumber(std::string(kStorePath) + "\\A\\B\\C", "x", 1);
    PutNumber(std::string(kStorePath) + "\\A\\D", "y", 2);
    PutNumber(std::string(kStorePath) + "\\Keep", "z", 3);
    std::string a = std::string(kStorePath) + "\\A";
    EXPECT_EQ(DeleteTree(StoreRootCurrentUser(), a.c_str()), ST_OK);
    EXPECT_FALSE(KeyExists(a));
    EXPECT_TRUE(KeyExists(std::string(kStorePath) + "\\Keep"));
    // A key that is not there counts as deleted.
    EXPECT_EQ(DeleteTree(StoreRootCurrentUser(), a.c_str()), ST_OK);
}

TEST(SplitPathTest, Parts)
{
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* extension;
    } cases[] = {
        {"C:\\Users\\ann\\Work.pwpf", "C:\\Users\\ann\\", "Work", "pwpf"},
        {"\"C:\\Program Files\\pw.exe\"", "C:\\Program Files\\", "pw", "exe"},
        {"C:\\dir.d\\noext", "C:\\dir.d\\", "noext", ""},
        {"name.tar.gz", "", "name.tar", "gz"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char directory[260];
        char name[260];
        char extension[260];
        SplitPath(c.path, directory, sizeof directory, name, sizeof name, extension,
                  sizeof extension);
        EXPECT_STREQ(directory, c.directory);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(extension, c.extension);
    }
    char directory[260];
    ProgramDirectory(directory, sizeof directory);
    EXPECT_EQ(directory[strlen(directory) - 1], '\\');
}

}  // namespace

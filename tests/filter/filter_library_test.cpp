// The built pwfilter.dll through its exports, against Wine's registry: the
// export table, loading both stored forms, saving, moving a set, the global
// set, and the calls' argument rules.
#include "plugin_library.h"

#include "support/registry_keys.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every set these tests open lives under this key, and SetPath builds the same prefix, so deleting
// this tree in SetUp and TearDown gives each test an empty store.
const std::string kStore = "Software\\Brindor\\Pigeonwatch";

class FilterLibrary : public ::testing::Test {
protected:
    void SetUp() override { DeleteRegistryTree(kStore); }
    // Plugin() loads the library once for the whole process, so a global set assigned by one test
    // would still be in force in the next; clearing it here keeps each test's actions to its own
    // sets.
    void TearDown() override
    {
        Plugin().assignGlobal(nullptr);
        DeleteRegistryTree(kStore);
    }
};

std::string Header(const std::string& fields)
{
    return "\r\n" + fields + "Date: Tue, 10 Dec 2002 14:03:01 -0500\r\n\r\n.\r\n";
}

// The names of a DLL's export table, read from the file as it lies on disk,
// and its machine.
struct ExportTable {
    // Left at 0 when the DOS header or the file header cannot be read.
    WORD machine = 0;
    std::vector<std::string> names;
};

// Parses the PE headers from the file bytes, not from the loaded image. Reads that must fit go
// through at, and any read that fails ends with whatever has been gathered so far, down to an
// empty table.
ExportTable ReadExportTable(const std::string& path)
{
    ExportTable table;
    const std::string file = ReadWholeFile(path);
    // Returns nullptr when the range runs past the end of the file. With a 100-byte file, at(96,
    // 4) succeeds and at(97, 4) gives nullptr.
    auto at = [&](size_t offset, size_t size) -> const char* {
        return offset + size <= file.size() ? file.data() + offset : nullptr;
    };
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
    if (dos == nullptr || dos->e_magic != IMAGE_DOS_SIGNATURE)
        return table;
    // e_lfanew is where the NT headers start. The 4 skips the PE signature that comes before the
    // file header.
    const size_t nt = size_t(dos->e_lfanew);
    const auto* header = reinterpret_cast<const IMAGE_FILE_HEADER*>(at(nt + 4, sizeof(IMAGE_FILE_HEADER)));
    if (header == nullptr)
        return table;
    table.machine = header->Machine;
    // The optional header's first WORD picks the 32- or 64-bit layout. The two layouts differ in
    // size, so DataDirectory sits at a different offset in each.
    const size_t optional = nt + 4 + sizeof(IMAGE_FILE_HEADER);
    const WORD* magic = reinterpret_cast<const WORD*>(at(optional, 2));
    // Stays all zero when the magic is neither known value, and the VirtualAddress check below
    // then returns the table with no names.
    IMAGE_DATA_DIRECTORY exports = {};
    if (magic != nullptr && *magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        exports = reinterpret_cast<const IMAGE_OPTIONAL_HEADER32*>(at(optional, sizeof(IMAGE_OPTIONAL_HEADER32)))
                      ->DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    else if (magic != nullptr && *magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        exports = reinterpret_cast<const IMAGE_OPTIONAL_HEADER64*>(at(optional, sizeof(IMAGE_OPTIONAL_HEADER64)))
                      ->DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // The section table starts SizeOfOptionalHeader bytes after the optional header. A size of 0
    // makes at check only that this start lies within the file.
    const auto* sections =
        reinterpret_cast<const IMAGE_SECTION_HEADER*>(at(optional + header->SizeOfOptionalHeader, 0));
    // A relative address of the image as an offset in the file.
    auto fileOffset = [&](DWORD rva) -> size_t {
        // Takes each section's extent as the larger of its virtual and raw sizes. For a section at
        // 0x2000 with raw data at 0x800, rva 0x2010 maps to 0x810. An rva outside every section
        // maps to file.size(), and at then returns nullptr for any nonzero size.
        for (WORD i = 0; sections != nullptr && i < header->NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData))
                return rva - s.VirtualAddress + s.PointerToRawData;
        }
        return file.size();
    };
    const auto* directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
        at(fileOffset(exports.VirtualAddress), sizeof(IMAGE_EXPORT_DIRECTORY)));
    // A zero export address means the image has no export directory.
    if (exports.VirtualAddress == 0 || directory == nullptr)
        return table;
    // The names array holds NumberOfNames RVAs, one per exported name.
    const auto* names = reinterpret_cast<const DWORD*>(
        at(fileOffset(directory->AddressOfNames), directory->NumberOfNames * sizeof(DWORD)));
    for (DWORD i = 0; names != nullptr && i < directory->NumberOfNames; ++i) {
        // strnlen is bounded by the bytes left in the file, so a name with no terminator stops at
        // the file's end.
        const char* name = at(fileOffset(names[i]), 1);
        if (name != nullptr)
            table.names.emplace_back(name, strnlen(name, file.size() - size_t(name - file.data())));
    }
    return table;
}

// Exact equality with undecorated names shows the table holds no size-suffixed or mangled names.
// Sorting makes the comparison independent of the table's order. The GetProcAddress loop then
// checks that the loader resolves each name the file lists.
TEST(FilterLibraryExports, SevenPlainNamesInTheBuildsArchitecture)
{
    const ExportTable table = ReadExportTable(PluginPath());
#ifdef _WIN64
    EXPECT_EQ(table.machine, IMAGE_FILE_MACHINE_AMD64);
#else
    EXPECT_EQ(table.machine, IMAGE_FILE_MACHINE_I386);
#endif
    std::vector<std::string> names = table.names;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Filter_AssignGlobal", "Filter_BlockMsgDlg", "Filter_ChangePath",
                                               "Filter_Close", "Filter_GetMsgAction", "Filter_Initialize",
                                               "Filter_Modify"}));
    HMODULE module = Plugin().module;
    ASSERT_NE(module, nullptr);
    for (const std::string& name : names)
        EXPECT_NE(GetProcAddress(module, name.c_str()), nullptr) << name;
}

TEST_F(FilterLibrary, LoadsBothFormsDropsMalformedValuesAndSavesInTheNewForm)
{
    const std::string key = RuleKey("Home");
    PutRegistryText(key, "000", "<1 1 1>:abc");
    PutRegistryText(key, "001", "<9 1 1>:x");   // no such field: loaded, never matches
    PutRegistryText(key, "002", "1 40 abc");    // the older form
    PutRegistryText(key, "003", "<1 1 1>abc");  // no colon: dropped
    PutRegistryText(key, "004", "5 1 abc");     // field out of range: dropped
    // The set's default; with no header, as in the next line, getAction returns it as it stands.
    PutRegistryNumber(key, "All", 0x12);
    OpenSet set("Home");
    ASSERT_NE(set.get(), nullptr);
    EXPECT_EQ(Plugin().getAction(set.get(), nullptr), 0x12u);
    // Both To rules match: delete is on one only, do not notify on one only.
    EXPECT_EQ(Plugin().getAction(set.get(), Header("To: abc@example.org\r\n").c_str()), ACTION_NONE);
    EXPECT_EQ(Plugin().getAction(set.get(), Header("To: x@example.org\r\n").c_str()), 0x12u);

    // Saved where it is (a move to its own place): dense, in the new form.
    ASSERT_EQ(Plugin().changePath(set.get(), HKEY_CURRENT_USER, SetPath("Home").c_str()), 0u);
    // The three surviving rules are renumbered densely from 000. The older "1 40 abc" is rewritten
    // as "<1 1 40>:abc". The default reads back as #18, which is 0x12.
    EXPECT_EQ(RegistryValues(key),
              (std::vector<std::string>{"000=<1 1 1>:abc", "001=<9 1 1>:x", "002=<1 1 40>:abc", "All=#18"}));
}

TEST_F(FilterLibrary, ChangePathWritesTheNewPlaceBeforeItRemovesTheOld)
{
    const std::vector<std::string> rules = {"000=<2 1 1>:offer", "001=<3 3 80000000>:[list]", "All=#1"};
    for (const char* name : {"Home", "Work"}) {
        PutRegistryText(RuleKey(name), "000", "<2 1 1>:offer");
        PutRegistryText(RuleKey(name), "001", "<3 3 80000000>:[list]");
        PutRegistryNumber(RuleKey(name), "All", 1);
    }
    // A stale value at the new place is replaced, and the old key goes.
    PutRegistryText(RuleKey("Private"), "007", "<1 1 1>:stale");
    OpenSet home("Home");
    ASSERT_EQ(Plugin().changePath(home.get(), HKEY_CURRENT_USER, SetPath("Private").c_str()), 0u);
    EXPECT_EQ(RegistryValues(RuleKey("Private")), rules);
    EXPECT_FALSE(RegistryKeyExists(RuleKey("Home")));
    EXPECT_TRUE(RegistryKeyExists(SetPath("Home"))) << "only the rules' key is the set's to remove";
    // The moved set still filters: the From rule's action 0x01 comes back.
    EXPECT_EQ(Plugin().getAction(home.get(), Header("From: offer@example.org\r\n").c_str()), 0x01u);

    // A place that cannot be written: the move fails, and the rules stay
    // where they were.
    OpenSet work("Work");
    // Makes the Office rules key unwritable for the rest of the test.
    ReadOnlyKey locked(RuleKey("Office"));
    EXPECT_EQ(Plugin().changePath(work.get(), HKEY_CURRENT_USER, SetPath("Office").c_str()), ST_SERVER_ERROR);
    EXPECT_EQ(RegistryValues(RuleKey("Work")), rules);
    // The failed move leaves nothing at the new place.
    EXPECT_TRUE(RegistryValues(RuleKey("Office")).empty());
}

TEST_F(FilterLibrary, TheGlobalSetIsConsultedAfterTheAccountsRules)
{
    PutRegistryText(RuleKey("Work"), "000", "<3 1 1>:sale");
    PutRegistryText(RuleKey("_GLB_SETTINGS_"), "000", "<2 1 10>:shop");
    PutRegistryNumber(RuleKey("_GLB_SETTINGS_"), "All", 0x40);
    OpenSet work("Work");
    OpenSet global("_GLB_SETTINGS_");
    // Its Subject "Big SALE" matches the account rule "sale" although the case differs. Its From
    // also holds "shop" for the global rule.
    const std::string sale = Header("From: news@shop.example\r\nSubject: Big SALE\r\n");
    const std::string other = Header("From: friend@example.org\r\nSubject: hi\r\n");
    EXPECT_EQ(Plugin().getAction(work.get(), sale.c_str()), 0x01u);
    EXPECT_EQ(Plugin().getAction(work.get(), other.c_str()), 0u);
    EXPECT_EQ(Plugin().assignGlobal(global.get()), 0u);
    // The account's delete (0x01) and the global save (0x10) both match, and only 0x10 is
    // returned.
    EXPECT_EQ(Plugin().getAction(work.get(), sale.c_str()), 0x10u) << "save wins over delete";
    // The account has no default of its own, so the global default 0x40 applies.
    EXPECT_EQ(Plugin().getAction(work.get(), other.c_str()), 0x40u) << "the global default";
    EXPECT_EQ(Plugin().assignGlobal(nullptr), 0u);
    EXPECT_EQ(Plugin().getAction(work.get(), sale.c_str()), 0x01u);
}

TEST_F(FilterLibrary, ArgumentRules)
{
    const PluginLibrary& p = Plugin();
    // A non-null start value, so the next check shows that a failed initialize still writes
    // nullptr through its out argument.
    FilterSet* set = reinterpret_cast<FilterSet*>(1);  // must be left alone
    EXPECT_EQ(p.initialize(HKEY_CURRENT_USER, nullptr, &set), ST_BAD_ARGUMENT);
    EXPECT_EQ(set, nullptr);
    EXPECT_EQ(p.initialize(HKEY_CURRENT_USER, "", &set), ST_BAD_ARGUMENT);
    EXPECT_EQ(p.initialize(HKEY_CURRENT_USER, SetPath("Home").c_str(), nullptr), ST_BAD_ARGUMENT);
    // Calls refused for bad arguments create no rules key.
    EXPECT_FALSE(RegistryKeyExists(RuleKey("Home")));
    EXPECT_EQ(p.getAction(nullptr, "Subject: x\r\n"), 0u);
    // A null set, or a pointer to a null set, gives 1 from changePath and close.
    EXPECT_EQ(p.changePath(nullptr, HKEY_CURRENT_USER, SetPath("Home").c_str()), 1u);
    EXPECT_EQ(p.close(nullptr), 1u);
    FilterSet* none = nullptr;
    EXPECT_EQ(p.close(&none), 1u);
    EXPECT_EQ(p.modify(nullptr, nullptr), ST_BAD_ARGUMENT);

    // A new set creates its key; closing writes nothing.
    ASSERT_EQ(p.initialize(HKEY_CURRENT_USER, SetPath("Home").c_str(), &set), 0u);
    EXPECT_TRUE(RegistryKeyExists(RuleKey("Home")));
    EXPECT_EQ(p.close(&set), 0u);
    EXPECT_EQ(set, nullptr);
    EXPECT_TRUE(RegistryValues(RuleKey("Home")).empty());
}

}  // namespace

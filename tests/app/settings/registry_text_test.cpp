// Registry dump files against Wine's registry and file system: the exact file
// an export writes, export and import reproducing every value and empty key,
// the import's refusals and skipped lines, sections outside the imported key,
// an export that cannot replace its file leaving the old one whole, and
// exports to targets of the longest path.
#include "app/settings/registry_text.h"

#include <algorithm>
#include <cstring>

#include "settings_test_support.h"

using namespace settings_test;

namespace {

// Unlike the profiles fixture, the scratch folder is removed before the base teardown runs.
class RegistryText : public CleanStoreTest {
protected:
    void SetUp() override
    {
        CleanStoreTest::SetUp();
        folder_ = MakeScratchFolder();
    }
    void TearDown() override
    {
        RemoveFolder(folder_);
        CleanStoreTest::TearDown();
    }
    // Writes text to a file in the scratch folder and imports it with the profile header, the
    // current-user root and the store path. It returns the import's error number, which is 0 on
    // success.
    uint32_t Import(const std::string& text)
    {
        std::string path = folder_ + "in.pwpf";
        WriteWholeFile(path, text);
        return ImportFile(path.c_str(), "<PIGEONWATCH6>", "HKEY_CURRENT_USER", kStorePath);
    }
    std::string folder_;
};

// The start of every profile dump: the header, a blank line and the store key's line.
const std::string kHead = "<PIGEONWATCH6>\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch]\r\n";

TEST_F(RegistryText, ExportWritesTheLayout)
{
    std::string home = std::string(kStorePath) + "\\Home";
    // Values are put in name order: Wine enumerates them by name, Windows in
    // the order they were set.
    PutRaw(kStorePath, "Check On Start", REG_BINARY, {1});
    PutNumber(kStorePath, "Enabled", 1);
    PutText(home, "ChkLogin", "ann");
    PutRaw(home, "ChkPswd", REG_BINARY, {0x16, 0x14, 0x26, 0x24, 0x36, 0x34});
    // REG_MULTI_SZ is not a stored type, so it is exported as the bare name and "=", matching
    // RT_OTHER in the format tests.
    PutRaw(home, "Multi", REG_MULTI_SZ, {'a', 0, 0});
    // An empty value name is written as "", the key's default value.
    PutNumber(home + "\\MsgBox", "", 3);
    std::string path = folder_ + "out.pwpf";
    // The expected layout shows each key as its key line, its values, then a blank line, with
    // sub-keys following their parent.
    ASSERT_EQ(ExportKey(StoreRootCurrentUser(), kStorePath, "<PIGEONWATCH6>", path.c_str()), 0u);
    EXPECT_EQ(ReadWholeFile(path),
              kHead +
              "\"Check On Start\"=hex:01\r\n"
              "\"Enabled\"=dword:00000001\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\Home]\r\n"
              "\"ChkLogin\"=\"ann\"\r\n"
              "\"ChkPswd\"=hex:16,14,26,24,36,34\r\n"
              "\"Multi\"=\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\Home\\MsgBox]\r\n"
              "\"\"=dword:00000003\r\n"
              "\r\n");
    // No header given: REGEDIT4.
    ASSERT_EQ(ExportKey(StoreRootCurrentUser(), kStorePath, nullptr, path.c_str()), 0u);
    EXPECT_EQ(ReadWholeFile(path).substr(0, 12), "REGEDIT4\r\n\r\n");
    // Error numbers, whether the file was at fault, and the system's error.
    struct Failure {
        void* root;
        const char* key;
        std::string file;
        uint32_t error;
        bool inFile;
        uint32_t lastError;
    } failures[] = {
        {reinterpret_cast<void*>(0x12345), kStorePath, path, 87, false, 87},
        {StoreRootCurrentUser(), "Software\\Brindor\\Nothing", path, 1016, false, 1016},
        {StoreRootCurrentUser(), kStorePath, folder_ + "missing\\out.pwpf", 82, true,
         ERROR_PATH_NOT_FOUND},
    };
    // Each failure has an expected return and the system's error. A bad root handle gives 87 and a
    // missing key gives 1016, neither at fault in the file. A missing target folder gives 82 with
    // the file at fault, and the system reports ERROR_PATH_NOT_FOUND.
    for (const Failure& f : failures) {
        // Both fields start at the opposite of the expected values, so passing proves ExportKey
        // sets them rather than leaving them as they were.
        ExportFailure failure{!f.inFile, 12345};
        EXPECT_EQ(ExportKey(f.root, f.key, nullptr, f.file.c_str(), &failure), f.error);
        EXPECT_EQ(failure.inFile, f.inFile) << f.error;
        EXPECT_EQ(failure.lastError, f.lastError) << f.error;
    }
}

TEST_F(RegistryText, ExportThenImportReproducesTheKey)
{
    std::string home = std::string(kStorePath) + "\\Home";
    std::vector<uint8_t> block(300);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(255 - i);
    PutText(kStorePath, "MailReader", "\"C:\\Program Files\\Mail\\mail.exe\" \\\\host\\\"x\"");
    PutText(kStorePath, "Name \"with\" \\ marks", "");
    PutRaw(kStorePath, "Big", REG_BINARY, block);
    PutNumber(kStorePath, "Param", 0x05000438);
    PutNumber(home, "ChkPort", 995);
    // A key with neither values nor sub-keys checks that export and import keep even an empty key.
    HKEY empty = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (home + "\\Filters\\Empty").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &empty, nullptr), ERROR_SUCCESS);
    RegCloseKey(empty);

    std::string path = folder_ + "round.pwpf";
    ASSERT_EQ(ExportKey(StoreRootCurrentUser(), kStorePath, "<PIGEONWATCH6>", path.c_str()), 0u);
    std::string text = ReadWholeFile(path);
    size_t big = text.find("\"Big\"=hex:");
    ASSERT_NE(big, std::string::npos);
    std::string bigLine = text.substr(big, text.find("\r\n", big) - big);
    EXPECT_EQ(std::count(bigLine.begin(), bigLine.end(), ','), 299);

    // The whole tree is deleted, so everything found afterwards must have been recreated by the
    // import.
    DeleteBrindorKey();
    ASSERT_EQ(ImportFile(path.c_str(), "<PIGEONWATCH6>", "HKEY_CURRENT_USER", kStorePath), 0u);
    DWORD type = 0;
    std::vector<uint8_t> raw;
    ASSERT_TRUE(GetRaw(kStorePath, "MailReader", &type, &raw));
    EXPECT_STREQ(reinterpret_cast<const char*>(raw.data()),
                 "\"C:\\Program Files\\Mail\\mail.exe\" \\\\host\\\"x\"");
    ASSERT_TRUE(GetRaw(kStorePath, "Name \"with\" \\ marks", &type, &raw));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    ASSERT_TRUE(GetRaw(kStorePath, "Big", &type, &raw));
    EXPECT_EQ(raw, block);
    ASSERT_TRUE(GetRaw(kStorePath, "Param", &type, &raw));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    ASSERT_TRUE(GetRaw(home, "ChkPort", &type, &raw));
    EXPECT_TRUE(KeyExists(home + "\\Filters\\Empty"));
    // A second export gives the same file.
    std::string again = folder_ + "again.pwpf";
    ASSERT_EQ(ExportKey(StoreRootCurrentUser(), kStorePath, "<PIGEONWATCH6>", again.c_str()), 0u);
    // A second export of the imported key must match the first byte for byte.
    EXPECT_EQ(ReadWholeFile(again), text);
}

TEST_F(RegistryText, ImportRefusals)
{
    // The three texts have a REGEDIT4 header, a key outside the store, and no key line at all.
    // Each returns 11 and writes nothing, not even the parent key.
    const char* refused[] = {
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch]\r\n\"A\"=dword:1\r\n",
        "<PIGEONWATCH6>\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"A\"=dword:1\r\n",
        "<PIGEONWATCH6>\r\n\r\n\"A\"=dword:1\r\n",
    };
    for (const char* text : refused) {
        EXPECT_EQ(Import(text), 11u) << text;
        EXPECT_FALSE(KeyExists("Software\\Brindor"));
        EXPECT_FALSE(KeyExists("Software\\Other"));
    }
    EXPECT_EQ(Import(""), 0u);  // an empty file imports nothing
    // A file that does not exist returns 1, even with every header check left null.
    EXPECT_EQ(ImportFile((folder_ + "none.pwpf").c_str(), nullptr, nullptr, nullptr), 1u);
}

TEST_F(RegistryText, MalformedLinesAreSkipped)
{
    std::string store = kStorePath;
    // Every malformed line is skipped and the import still returns 0. Spaces around a line and
    // around "=" are trimmed, so "Padded" is kept.
    ASSERT_EQ(Import(kHead +
                     "\"Bad\"=hex:0g\r\n"
                     "\"Before\"=dword:00000001\r\n"
                     "  \"Padded\" = \"kept\"  \r\n"
                     "\"Escape\"=\"a\\tb\"\r\n"
                     "\"NoValue\"=zz\r\n"
                     "; a comment\r\n"
                     "\"Text\"=\"line one\r\nline two\"\r\n"
                     "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\Home\r\n"
                     "\"Orphan\"=dword:00000002\r\n"
                     "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\Home]\r\n"
                     "\"After\"=hex:0A,0b\r\n"),
              0u);
    DWORD type = 0;
    std::vector<uint8_t> raw;
    EXPECT_FALSE(GetRaw(store, "Bad", &type, &raw));
    EXPECT_TRUE(GetRaw(store, "Before", &type, &raw));
    ASSERT_TRUE(GetRaw(store, "Padded", &type, &raw));
    EXPECT_STREQ(reinterpret_cast<const char*>(raw.data()), "kept");
    EXPECT_FALSE(GetRaw(store, "Escape", &type, &raw));
    EXPECT_FALSE(GetRaw(store, "NoValue", &type, &raw));
    // A text with a line break is cut there: the line lacks its closing quote.
    EXPECT_FALSE(GetRaw(store, "Text", &type, &raw));
    // A key line without "]" leaves no key current until the next good one.
    EXPECT_FALSE(GetRaw(store, "Orphan", &type, &raw));
    ASSERT_TRUE(GetRaw(store + "\\Home", "After", &type, &raw));
    EXPECT_EQ(raw, (std::vector<uint8_t>{0x0a, 0x0b}));
}

// Whether root\key holds the value name; it is deleted, so that a value
// planted by a failing run does not stay behind.
bool TakeValue(HKEY root, const char* key, const char* name)
{
    HKEY opened = nullptr;
    // Returns false when the key cannot be opened. Otherwise the value is deleted whether or not
    // it was found.
    if (RegOpenKeyExA(root, key, 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS)
        return false;
    bool found = RegQueryValueExA(opened, name, nullptr, nullptr, nullptr, nullptr) ==
                 ERROR_SUCCESS;
    RegDeleteValueA(opened, name);
    RegCloseKey(opened);
    return found;
}

TEST_F(RegistryText, SectionsOutsideTheStoreAreNotImported)
{
    const char* run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const char* machine = "Software\\Brindor\\Pigeonwatch";
    // Both values are cleared first, so a leftover from an earlier failing run cannot make the
    // checks below fail.
    TakeValue(HKEY_CURRENT_USER, run, "PigeonwatchPlanted");
    TakeValue(HKEY_LOCAL_MACHINE, machine, "C");
    // Only sections inside the store, matched in any case, are written. Sections under another
    // root, another key, or a key name that merely starts with the store's are skipped without
    // making the import fail.
    ASSERT_EQ(Import(kHead +
                     "\"A\"=dword:00000001\r\n\r\n"
                     "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
                     "\"PigeonwatchPlanted\"=\"C:\\\\evil.exe\"\r\n\r\n"
                     "[HKEY_CURRENT_USER\\Software\\Brindor\\PigeonwatchX]\r\n"
                     "\"B\"=dword:00000001\r\n\r\n"
                     "[HKEY_LOCAL_MACHINE\\Software\\Brindor\\Pigeonwatch]\r\n"
                     "\"C\"=dword:00000001\r\n\r\n"
                     "[hkey_current_user\\software\\brindor\\pigeonwatch\\Home]\r\n"
                     "\"D\"=dword:00000001\r\n"),
              0u);
    EXPECT_FALSE(TakeValue(HKEY_CURRENT_USER, run, "PigeonwatchPlanted"));
    EXPECT_FALSE(TakeValue(HKEY_LOCAL_MACHINE, machine, "C"));
    EXPECT_FALSE(KeyExists("Software\\Brindor\\PigeonwatchX"));
    DWORD type = 0;
    std::vector<uint8_t> raw;
    EXPECT_TRUE(GetRaw(kStorePath, "A", &type, &raw));
    EXPECT_TRUE(GetRaw(std::string(kStorePath) + "\\Home", "D", &type, &raw));
}

TEST_F(RegistryText, FailedExportKeepsTheOldFile)
{
    PutNumber(kStorePath, "Enabled", 1);
    std::string path = folder_ + "locked.pwpf";
    WriteWholeFile(path, "old contents");
    // The target is held open without sharing, so it cannot be replaced.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ExportFailure failure{};
    EXPECT_EQ(ExportKey(StoreRootCurrentUser(), kStorePath, "<PIGEONWATCH6>", path.c_str(),
                        &failure), 82u);
    CloseHandle(held);
    EXPECT_TRUE(failure.inFile);
    EXPECT_NE(failure.lastError, 0u);
    // The export reports 82 and marks the file as at fault, while lastError holds the system's own
    // nonzero code, which differs from 82.
    EXPECT_NE(failure.lastError, 82u);
    EXPECT_EQ(ReadWholeFile(path), "old contents");
    // No temporary file left behind.
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"locked.pwpf"});
}

TEST_F(RegistryText, ExportFitsBesideTheLongestTarget)
{
    // Targets of the longest path the system opens (259 characters), with
    // file names of several lengths: the temporary file must fit beside each.
    PutNumber(kStorePath, "Enabled", 1);
    for (size_t nameLength : {1u, 2u, 6u, 30u}) {
        // The folder is sized so that folder plus name is 259 characters: it holds 259 -
        // nameLength characters including its backslash. For example, with nameLength 6 and a
        // 20-character folder_, that is 232 d's, giving a 253-character folder.
        std::string folder = folder_ + std::string(258 - folder_.size() - nameLength, 'd') + "\\";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << nameLength;
        std::string path = folder + std::string(nameLength, 'p');
        ASSERT_EQ(path.size(), 259u);
        WriteWholeFile(path, "old contents");
        EXPECT_EQ(ExportKey(StoreRootCurrentUser(), kStorePath, "<PIGEONWATCH6>", path.c_str()),
                  0u) << nameLength;
        EXPECT_EQ(ReadWholeFile(path).substr(0, 16), "<PIGEONWATCH6>\r\n") << nameLength;
        // Only the target must remain, so the temporary file, whatever its name length, was placed
        // and removed within the path limit.
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{std::string(nameLength, 'p')});
        RemoveFolder(folder);
    }
}

}  // namespace

// Saving retrieved messages as files, and dates in local time.
#include "app/engine/message_date.h"
#include "app/engine/message_file.h"

#include <windows.h>

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The folder the Root hook reports; while it is empty, Root returns null and a save is expected to
// fail.
std::string g_root;
std::vector<std::string> g_shown;
// When set, HalfWrite alternates between a short write and a full-disk failure.
bool g_failWrites = false;

const char* Root() { return g_root.empty() ? nullptr : g_root.c_str(); }
const char* Name(const Account*) { return "Work Mail"; }
void Show(const char* text) { g_shown.push_back(text); }

// Writes half of what it is given, then reports a full disk.
int HalfWrite(void* file, const char* bytes, unsigned long count, unsigned long* written)
{
    if (!g_failWrites) {
        DWORD done = 0;
        BOOL ok = WriteFile(static_cast<HANDLE>(file), bytes, DWORD(count), &done, nullptr);
        *written = done;
        return ok;
    }
    // Persists across calls: the first call in failing mode writes half the bytes and still
    // returns success with that short count, the next sets ERROR_DISK_FULL and writes nothing, and
    // so on alternately.
    static bool second = false;
    second = !second;
    if (second) {
        DWORD done = 0;
        WriteFile(static_cast<HANDLE>(file), bytes, DWORD(count / 2), &done, nullptr);
        *written = done;
        return 1;
    }
    SetLastError(ERROR_DISK_FULL);
    *written = 0;
    return 0;
}


// The first line is a POP3 status line that the save drops. The subject has leading and trailing
// blanks plus ':', '/', '?' and a tab, which the file name shows as underscores ("Re_ a_b__c").
// The dot-stuffed line and the final ".\r\n" stay in the file as received.
const std::string kReply =
    "+OK 120 octets\r\nReceived: by x; Tue, 10 Dec 2002 14:03:01 -0500\r\nSubject: \t  Re: a/b?\tc  \r\n\r\n"
    "..dot-stuffed\r\nlast\r\n.\r\n";

class MessageFileTest : public ::testing::Test {
protected:
    std::string base;

    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        // GetTempPathA ends its result with a backslash, and the process id keeps parallel runs in
        // separate folders.
        base = std::string(temp) + "pw_msgfile_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(base.c_str(), nullptr);
        // The hooks in order: root folder, account display name, message display, and the write
        // routine.
        MessageFileHooks hooks = {Root, Name, Show, HalfWrite};
        SetMessageFileHooks(&hooks);
        g_shown.clear();
        g_failWrites = false;
    }

    void TearDown() override
    {
        // The hooks are cleared and g_root is emptied so that no later test inherits this root.
        SetMessageFileHooks(nullptr);
        g_root.clear();
        RemoveTree(base);
    }

    // Works depth-first, so each folder's contents go before the folder itself; failures are
    // ignored.
    static void RemoveTree(const std::string& folder)
    {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string name = found.cFileName;
                if (name == "." || name == "..")
                    continue;
                std::string path = folder + "\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(path);
                else
                    DeleteFileA(path.c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(folder.c_str());
    }

    // The name the reply is saved under: its local date and the rule.
    std::string ExpectedName(bool partial)
    {
        DateTime date;
        // Builds the name from the parsed date and subject, so the expectation follows this
        // machine's time zone instead of a fixed string.
        ExtractMessageDate(kReply.c_str(), &date);
        char subject[32];
        MessageFileSubject(kReply.c_str(), subject, sizeof subject);
        char name[kMessageFileNameSize];
        MessageFileName(&date, subject, "UID:1", partial, name, sizeof name);
        return name;
    }
};

TEST_F(MessageFileTest, SavesTheReplyAfterItsFirstLine)
{
    Account account = {};
    // With g_root empty the save returns 1 and writes nothing.
    EXPECT_EQ(SaveMessageFile(&account, "UID:1", false, false, kReply.c_str()), 1u) << "no root";

    // Neither root nor its Work Mail subfolder exists yet; both exist after the save, since the
    // file is then read from there.
    g_root = base + "\\root";
    ASSERT_EQ(SaveMessageFile(&account, "UID:1", false, false, kReply.c_str()), ST_OK);
    std::string name = ExpectedName(false);
    EXPECT_NE(name.find("-Re_ a_b__c-UID_1.eml"), std::string::npos) << name;
    std::string path = base + "\\root\\Work Mail\\" + name;
    // The file holds everything after the first '\n', so the status line is gone.
    EXPECT_EQ(ReadWholeFile(path, "<missing>"), kReply.substr(kReply.find('\n') + 1));

    // The same folder with a trailing backslash; a partial copy lives beside.
    g_root = base + "\\root\\";
    // The partial flag gives a different file name, so the full copy from above is kept, and both
    // hold the same bytes.
    ASSERT_EQ(SaveMessageFile(&account, "UID:1", true, false, kReply.c_str()), ST_OK);
    EXPECT_EQ(ReadWholeFile(base + "\\root\\Work Mail\\" + ExpectedName(true), "<missing>"), ReadWholeFile(path, "<missing>"));
    // Neither save showed any message.
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(MessageFileTest, FailuresAreReportedAndLeaveNoPartialFile)
{
    Account account = {};
    // Two levels are missing, so creating root fails with system error 3 (path not found), the
    // number shown in parentheses.
    g_root = base + "\\missing\\root";
    // A fourth argument of true keeps the failure quiet; false shows it once through the Show
    // hook.
    EXPECT_EQ(SaveMessageFile(&account, "id", false, true, kReply.c_str()), ST_FILE_ERROR);
    EXPECT_TRUE(g_shown.empty()) << "quiet";
    EXPECT_EQ(SaveMessageFile(&account, "id", false, false, kReply.c_str()), ST_FILE_ERROR);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0], "Failed to create \"" + g_root + "\" (3).");

    // A full disk: the short file is removed and the save is a failure.
    g_root = base;
    g_failWrites = true;
    // The save cannot complete: the first write stores only half, and the next one reports a full
    // disk.
    std::string big = kReply + std::string(100000, 'x');
    EXPECT_EQ(SaveMessageFile(&account, "id", false, true, big.c_str()), ST_FILE_ERROR);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((base + "\\Work Mail\\*.eml").c_str(), &found);
    // No .eml file may remain in the account folder, because the short file was deleted. cFileName
    // means something only when a file was found.
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << found.cFileName;
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

TEST(MessageDateLocal, UtcFieldsAreConvertedWithTheSystemRules)
{
    const char* text = "+OK\r\nReceived: by x; Tue, 10 Dec 2002 14:03:01 -0500\r\n\r\n";
    DateTime date;
    ExtractMessageDate(text, &date);
    // The header time 14:03:01 at -0500 is 19:03:01 UTC on Tuesday 10 Dec 2002 (day of week 2).
    // The system's local conversion of that UTC time gives the expected fields.
    SYSTEMTIME utc = {2002, 12, 2, 10, 19, 3, 1, 0};
    FILETIME u, l;
    SystemTimeToFileTime(&utc, &u);
    FileTimeToLocalFileTime(&u, &l);
    SYSTEMTIME local;
    FileTimeToSystemTime(&l, &local);
    EXPECT_EQ(date.year, local.wYear);
    EXPECT_EQ(date.day, local.wDay);
    EXPECT_EQ(date.hour, local.wHour);
    EXPECT_EQ(date.minute, local.wMinute);
    // Without a zone the time stays as written.
    ASSERT_EQ(ParseMailDate("10 Dec 2002 14:03:01", &date), 1);
    EXPECT_EQ(date.hour, 14);
    // Without seconds the parse fails, and the year is set to kNoDateYear.
    EXPECT_EQ(ParseMailDate("10 Dec 2002 14:03", &date), 0);
    EXPECT_EQ(date.year, kNoDateYear);
}

} // namespace

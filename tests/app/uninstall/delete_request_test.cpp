// delete_request_test.cpp: the self-deleting copy's command line: written
// and read back, split as the C runtime splits it, and what it may ask to
// delete: only Pigeonwatch.exe and pwfilter.dll of one folder.
#include "app/uninstall/delete_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each path is written in quotes, so a path with spaces comes back as one argument. Reading the
// line back gives the same handle and paths, and the folder is the program path up to and
// including its last backslash.
TEST(DeleteRequest, TheCopysCommandLineReadsBack)
{
    const std::string line = DeleteCommandLine("C:\\users\\Ann Smith\\Temp\\shd1A.tmp", 1234,
                                                "C:\\Program Files\\Pigeonwatch\\Pigeonwatch.exe",
                                                "C:\\Program Files\\Pigeonwatch\\pwfilter.dll");
    EXPECT_EQ(line, "\"C:\\users\\Ann Smith\\Temp\\shd1A.tmp\" /delorig 1234 "
                    "\"C:\\Program Files\\Pigeonwatch\\Pigeonwatch.exe\" "
                    "\"C:\\Program Files\\Pigeonwatch\\pwfilter.dll\"");
    // The whole line goes in, the copy's own path first. That first argument has no part in the
    // request, as the later cases with "x" in its place show.
    const DeleteRequest request = ReadDeleteRequest(line.c_str());
    EXPECT_TRUE(request.hasHandle);
    EXPECT_EQ(request.processHandle, 1234u);
    EXPECT_TRUE(request.deletesFiles);
    EXPECT_EQ(request.program, "C:\\Program Files\\Pigeonwatch\\Pigeonwatch.exe");
    EXPECT_EQ(request.plugin, "C:\\Program Files\\Pigeonwatch\\pwfilter.dll");
    EXPECT_EQ(request.folder, "C:\\Program Files\\Pigeonwatch\\");
}

TEST(DeleteRequest, ArgumentsAreSplitAsTheRuntimeSplitsThem)
{
    using Arguments = std::vector<std::string>;
    // Outside quotes, blanks and tabs split arguments, and runs of them at either end give no
    // empty arguments, while a quoted empty pair gives one. Quotes may open and close inside an
    // argument and are dropped. For example, a"b c"d e gives "ab cd" and then "e", because the
    // quoted blank does not split.
    struct Case { const char* line; Arguments arguments; } cases[] = {
        {"a b\tc", {"a", "b", "c"}},
        {"  \"C:\\Program Files\\x.exe\"  /delorig ", {"C:\\Program Files\\x.exe", "/delorig"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"\"a\\\"b\" c", {"a\"b", "c"}},           // \" is a quote
        {"\"a\\\\\" c", {"a\\", "c"}},             // \\" is a backslash, then the closing quote
        {"C:\\dir\\ x", {"C:\\dir\\", "x"}},       // backslashes alone stay
        {"\"\" x", {"", "x"}},
        {"", {}},
    };
    // Streaming c.line names the input whose split failed.
    for (const Case& c : cases)
        EXPECT_EQ(CommandLineArguments(c.line), c.arguments) << c.line;
}

TEST(DeleteRequest, OnlyTheProgramAndThePluginOfOneFolderMayBeDeleted)
{
    // A handle is read only from a positive decimal number right after /delorig. Zero, a negative,
    // trailing letters, a missing number or another switch give none, and without a handle nothing
    // is deleted even when both paths would pass. Files are deleted only for the two expected
    // names in any case, in one folder given by a drive or UNC path with backslashes, with no
    // "..", no wildcard and no missing second path.
    struct Case { const char* line; bool handle; bool deletes; } cases[] = {
        {"x /delorig 88 \"D:\\Mail\\PIGEONWATCH.EXE\" \"D:\\Mail\\PWFilter.DLL\"", true, true},
        {"x /delorig 88 \"\\\\server\\apps\\Pigeonwatch.exe\" \"\\\\server\\apps\\pwfilter.dll\"", true, true},
        // Other files, other folders, relative or hidden ways there.
        {"x /delorig 88 \"C:\\Mail\\notes.txt\" \"C:\\Mail\\pwfilter.dll\"", true, false},
        {"x /delorig 88 \"C:\\Mail\\Pigeonwatch.exe\" \"C:\\Mail\\notes.dll\"", true, false},
        {"x /delorig 88 \"C:\\Mail\\Pigeonwatch.exe\" \"C:\\Other\\pwfilter.dll\"", true, false},
        {"x /delorig 88 \"C:\\Mail\\Pigeonwatch.exe\" \"C:\\Mail\\..\\pwfilter.dll\"", true, false},
        {"x /delorig 88 \"C:\\Windows\\..\\Pigeonwatch.exe\" \"C:\\Windows\\..\\pwfilter.dll\"", true, false},
        {"x /delorig 88 \"Mail\\Pigeonwatch.exe\" \"Mail\\pwfilter.dll\"", true, false},
        {"x /delorig 88 \"C:/Mail/Pigeonwatch.exe\" \"C:/Mail/pwfilter.dll\"", true, false},
        {"x /delorig 88 \"C:\\Mail\\*.exe\" \"C:\\Mail\\pwfilter.dll\"", true, false},
        {"x /delorig 88 \"C:\\Mail\\Pigeonwatch.exe\"", true, false},
        // No usable handle: nothing to wait for, nothing deleted.
        {"x /delorig 0 \"C:\\Mail\\Pigeonwatch.exe\" \"C:\\Mail\\pwfilter.dll\"", false, false},
        {"x /delorig -5 \"C:\\Mail\\Pigeonwatch.exe\" \"C:\\Mail\\pwfilter.dll\"", false, false},
        {"x /delorig 12a \"C:\\Mail\\Pigeonwatch.exe\" \"C:\\Mail\\pwfilter.dll\"", false, false},
        {"x /delorig", false, false},
        {"x /uninstall 88 \"C:\\Mail\\Pigeonwatch.exe\" \"C:\\Mail\\pwfilter.dll\"", false, false},
    };
    for (const Case& c : cases) {
        const DeleteRequest request = ReadDeleteRequest(c.line);
        EXPECT_EQ(request.hasHandle, c.handle) << c.line;
        EXPECT_EQ(request.deletesFiles, c.deletes) << c.line;
        // A refused request leaves all three paths empty, so no caller is handed paths that failed
        // the check.
        if (!request.deletesFiles) {
            EXPECT_TRUE(request.program.empty() && request.plugin.empty() && request.folder.empty()) << c.line;
        }
    }
}

}  // namespace

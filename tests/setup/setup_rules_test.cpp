// setup_rules_test.cpp: the installer's rules: the uninstall command and the
// folder it proposes from an earlier one, the destination made whole and the
// folders on its way, the date stamp, and the licence as its dialog shows it.
#include "setup/setup_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(SetupRules, UninstallCommandAndTheFolderItNames)
{
    char command[64];
    ASSERT_TRUE(UninstallCommand("C:\\Program Files\\Pigeonwatch\\Pigeonwatch.exe", command, sizeof command));
    EXPECT_STREQ(command, "\"C:\\Program Files\\Pigeonwatch\\Pigeonwatch.exe\" /uninstall");
    // A command that does not fit is refused whole.
    char small[16];
    EXPECT_FALSE(UninstallCommand("C:\\Apps\\Pigeonwatch.exe", small, sizeof small));
    EXPECT_STREQ(small, "");

    struct Case { const char* command; const char* folder; } cases[] = {
        {"\"C:\\Program Files\\Pigeonwatch\\Pigeonwatch.exe\" /uninstall", "C:\\Program Files\\Pigeonwatch\\"},
        // Earlier versions wrote the path without quotes.
        {"D:\\Apps\\Mail\\Pigeonwatch.exe /uninstall", "D:\\Apps\\Mail\\"},
        {"C:\\Pigeonwatch.exe /uninstall", "C:\\"},
        {"C:\\Apps\\Pigeonwatch.exe", nullptr},          // no " /uninstall"
        {"Pigeonwatch.exe /uninstall", nullptr},         // no drive and folder
        {"\\\\server\\apps\\Pigeonwatch.exe /uninstall", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        char folder[260] = "x";
        EXPECT_EQ(FolderFromUninstallCommand(c.command, folder, sizeof folder), c.folder != nullptr) << c.command;
        EXPECT_STREQ(folder, c.folder ? c.folder : "") << c.command;
    }
}

TEST(SetupRules, TypedDestinationsAreMadeWhole)
{
    struct Case { const char* typed; const char* whole; } cases[] = {
        {"Apps\\Mail", "C:\\Apps\\Mail"},
        {"  \tApps\\Mail \t", "C:\\Apps\\Mail"},
        {"\\Apps\\Mail", "C:\\Apps\\Mail"},
        {"D:\\Program Files\\Pigeonwatch\\", "D:\\Program Files\\Pigeonwatch"},
        {"C:\\Program Files\\Pigeonwatch\\\\", "C:\\Program Files\\Pigeonwatch"},
        {"E:\\", "E:\\"},
        {"Pigeonwatch", "C:\\Pigeonwatch"},
        {"   ", nullptr},
        {"\t", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        char whole[260] = "x";
        EXPECT_EQ(CompleteDestination(c.typed, 'C', whole, sizeof whole), c.whole != nullptr) << c.typed;
        EXPECT_STREQ(whole, c.whole ? c.whole : "") << c.typed;
    }
    // A destination that leaves no room is refused, at the last byte.
    char exact[sizeof "C:\\Apps"];
    EXPECT_TRUE(CompleteDestination("Apps", 'C', exact, sizeof exact));
    EXPECT_FALSE(CompleteDestination("Apps1", 'C', exact, sizeof exact));
}

TEST(SetupRules, FoldersOnTheWayToTheDestination)
{
    using Folders = std::vector<std::string>;
    EXPECT_EQ(FoldersToCreate("C:\\Apps\\Mail"), (Folders{"C:\\Apps", "C:\\Apps\\Mail"}));
    EXPECT_EQ(FoldersToCreate("C:\\Program Files\\Pigeonwatch"),
              (Folders{"C:\\Program Files", "C:\\Program Files\\Pigeonwatch"}));
    EXPECT_EQ(FoldersToCreate("D:\\Pigeonwatch"), (Folders{"D:\\Pigeonwatch"}));
    EXPECT_EQ(FoldersToCreate("C:\\"), Folders{});
}

TEST(SetupRules, DateStamp)
{
    StampTime stamp{};
    const std::string given = "2002 12 08 0 0 0 0";
    ASSERT_TRUE(ParseDateStamp(given.data(), given.size(), &stamp));
    EXPECT_EQ(stamp.year, 2002);
    EXPECT_EQ(stamp.month, 12);
    EXPECT_EQ(stamp.day, 8);
    EXPECT_EQ(stamp.hour + stamp.minute + stamp.second + stamp.millisecond, 0);
    // The resource is not terminated: only its bytes count.
    const char cut[] = "1999 1 2 3 4 5 6789";
    ASSERT_TRUE(ParseDateStamp(cut, sizeof cut - 3, &stamp));
    EXPECT_EQ(stamp.second, 5);
    EXPECT_EQ(stamp.millisecond, 67);

    const char* const refused[] = {
        "2002 12 08 0 0 0",        // six numbers
        "2002 13 08 0 0 0 0",      // month 13
        "2002 12 32 0 0 0 0",      // day 32
        "2002 12 08 24 0 0 0",     // hour 24
        "2002 12 08 0 60 0 0",     // minute 60
        "2002 12 08 0 0 0 1000",   // millisecond 1000
        "1600 12 08 0 0 0 0",      // before file times begin
        "2002x12 08 0 0 0 0",
        "",
    };
    for (const char* text : refused) {
        StampTime kept{1, 1, 1, 1, 1, 1, 1};
        EXPECT_FALSE(ParseDateStamp(text, strlen(text), &kept)) << text;
        EXPECT_EQ(kept.year, 1) << text;
    }
}

TEST(SetupRules, LicenseAsTheDialogShowsIt)
{
    struct Case { std::string text; std::string shown; } cases[] = {
        {"Terms\nof use\n", "Terms\r\nof use"},
        {"Terms\r\nof use\r\n", "Terms\r\nof use"},
        {"Terms\r\n\r\n", "Terms\r\n"},
        {"No break", "No break"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LicenseForDisplay(c.text.data(), c.text.size()), c.shown) << c.text;
}

}  // namespace

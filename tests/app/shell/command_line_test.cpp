// command_line_test.cpp: what the program's command line asks for.
#include "app/shell/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, Switches)
{
    // /uninstall must be lowercase, while /profile: matches in any case and has blanks around its
    // path trimmed. A /profile: with no path leaves the profile empty.
    struct Case { const char* line; CommandLineMode mode; const char* profile; } cases[] = {
        {"Pigeonwatch.exe", RUN_NORMAL, ""},
        {"x /uninstall", RUN_UNINSTALL, ""},
        {"x /UNINSTALL", RUN_NORMAL, ""},
        {"x /delorig 12 c:\\p.exe", RUN_DELORIG, ""},
        {"x /PROFILE:  C:\\My Profiles\\Home.pwpf \t", RUN_NORMAL, "C:\\My Profiles\\Home.pwpf"},
        {"x /profile:", RUN_NORMAL, ""},
    };
    for (const Case& c : cases) {
        // A new request for each case, so no field carries over.
        CommandLineRequest r;
        ParseCommandLine(c.line, &r);
        EXPECT_EQ(r.mode, c.mode) << c.line;
        EXPECT_STREQ(r.profile, c.profile) << c.line;
    }
}

}  // namespace

// The names an account may take and the texts its fields may hold: each name
// that would nest registry keys, write into the global rules' key, leave the
// download root or fail as a folder is refused; ordinary names pass.
#include "app/settings/account_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AccountRules, NamesThatCannotBeAKeyAndAFolderAreRefused)
{
    const struct {
        std::string name;
        AccountNameProblem expected;
    } cases[] = {
        {"Home", NAME_OK},
        {"Work mail (old)", NAME_OK},
        {"Mr. Smith", NAME_OK},
        {"console", NAME_OK},       // a device name only when it is the whole stem
        {"COM10", NAME_OK},
        {"_GLB_SETTINGS_x", NAME_OK},
        {"\xE9t\xE9", NAME_OK},      // Windows-1252 letters
        {"", NAME_EMPTY},
        {std::string(kAccountNameMax, 'a'), NAME_OK},
        {std::string(kAccountNameMax + 1, 'a'), NAME_TOO_LONG},
        {"Home\\Filters", NAME_BAD_CHARACTER},
        {"a/b", NAME_BAD_CHARACTER},
        {"C:", NAME_BAD_CHARACTER},
        {"what?", NAME_BAD_CHARACTER},
        {"star*", NAME_BAD_CHARACTER},
        {"\"quoted\"", NAME_BAD_CHARACTER},
        {"<in>", NAME_BAD_CHARACTER},
        {"pipe|", NAME_BAD_CHARACTER},
        {"line\r\nbreak", NAME_BAD_CHARACTER},
        {"tab\tinside", NAME_BAD_CHARACTER},
        {"del\x7F", NAME_BAD_CHARACTER},
        {"_GLB_SETTINGS_", NAME_RESERVED},
        {"_glb_settings_", NAME_RESERVED},
        {"..", NAME_RESERVED},
        {".", NAME_RESERVED},
        {"Home.", NAME_RESERVED},
        {"con", NAME_RESERVED},
        {"NUL.txt", NAME_RESERVED},
        {"Aux", NAME_RESERVED},
        {"com1", NAME_RESERVED},
        {"LPT9.log", NAME_RESERVED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckAccountName(c.name.c_str()), c.expected) << '"' << c.name << '"';
    EXPECT_EQ(CheckAccountName(nullptr), NAME_EMPTY);
}

TEST(AccountRules, ControlCharactersAreFoundAnywhere)
{
    EXPECT_FALSE(HasControlCharacter(nullptr));
    EXPECT_FALSE(HasControlCharacter(""));
    EXPECT_FALSE(HasControlCharacter("ann.smith@example.com"));
    EXPECT_FALSE(HasControlCharacter("p\xE4ss w\xF6rd~"));
    EXPECT_TRUE(HasControlCharacter("ann\r\nRCPT TO:<x@example.com>"));
    EXPECT_TRUE(HasControlCharacter("\nann"));
    EXPECT_TRUE(HasControlCharacter("ann\t"));
    EXPECT_TRUE(HasControlCharacter("ann\x7F"));
    EXPECT_TRUE(HasControlCharacter("\x1B"));
}

}  // namespace

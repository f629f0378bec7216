// The names an account may take and the texts its fields may hold: each name
// that would nest registry keys, write into the global rules' key, leave the
// download root or fail as a folder is refused; ordinary names pass. The
// port a server dialog proposes when the server's security changes.
#include "app/settings/account_rules.h"
#include "app/engine/mail_records.h"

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

// A new security choice brings its usual port only while the field holds a
// usual port of the choice before; a port the user set stays.
TEST(AccountRules, SwitchingTheSecurityProposesItsPortOnlyOverTheUsualOne)
{
    const struct {
        bool outgoing;
        unsigned previous, chosen, port, shown;
    } cases[] = {
        // POP3: 110 without TLS and with STLS, 995 over TLS.
        {false, SECURITY_NONE, SECURITY_TLS, 110, 995},
        {false, SECURITY_TLS, SECURITY_NONE, 995, 110},
        {false, SECURITY_TLS, SECURITY_START_TLS, 995, 110},
        {false, SECURITY_NONE, SECURITY_START_TLS, 110, 110},
        {false, SECURITY_START_TLS, SECURITY_TLS, 110, 995},
        {false, SECURITY_NONE, SECURITY_TLS, 1110, 1110},  // the user's own port stays
        {false, SECURITY_TLS, SECURITY_NONE, 110, 110},    // not the usual port of TLS
        {false, SECURITY_NONE, SECURITY_TLS, 0, 0},
        // SMTP: 25 or 587 without TLS and with STARTTLS, 465 over TLS.
        {true, SECURITY_NONE, SECURITY_TLS, 25, 465},
        {true, SECURITY_NONE, SECURITY_TLS, 587, 465},
        {true, SECURITY_START_TLS, SECURITY_TLS, 587, 465},
        {true, SECURITY_TLS, SECURITY_START_TLS, 465, 587},
        {true, SECURITY_TLS, SECURITY_NONE, 465, 25},
        {true, SECURITY_NONE, SECURITY_START_TLS, 25, 25},  // 25 serves STARTTLS too
        {true, SECURITY_START_TLS, SECURITY_NONE, 587, 587},
        {true, SECURITY_NONE, SECURITY_TLS, 2525, 2525},
        // A security this program does not know has no usual port.
        {false, 7, SECURITY_TLS, 110, 110},
        {true, SECURITY_NONE, 7, 25, 25},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProposedServerPort(c.outgoing, c.previous, c.chosen, c.port), c.shown)
            << (c.outgoing ? "SMTP " : "POP3 ") << c.previous << " -> " << c.chosen << " at " << c.port;
    }
}

} // namespace

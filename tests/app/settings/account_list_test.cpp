// The account list against Wine's registry: load defaults, every value in
// and out of its field, copies and the comparison with a working copy, the
// names that do and do not become accounts, sorting, saving, adding, deleting
// and the rename rules (including the filter rules travelling with a renamed
// account).
#include "app/settings/account_list.h"

#include <cstdlib>
#include <cstring>
#include <tuple>

#include "app/settings/message_lists.h"
#include "app/settings/settings_seams.h"
#include "common/fixed_text.h"
#include "settings_test_support.h"
#include "support/registry_keys.h"

using namespace settings_test;

namespace {

// Joins kStorePath and the name with a backslash, the registry path separator. For example,
// AccountKey("Home") gives kStorePath followed by "\Home", the key holding that account's values.
std::string AccountKey(const char* name)
{
    return std::string(kStorePath) + "\\" + name;
}

// Adds nothing to CleanStoreTest; every test below gets that fixture's setup and teardown.
class AccountList : public CleanStoreTest {};

// A stored ChkPort or ChkTime of 0 counts as unset and is replaced by the default (110, 1).
// Missing timeouts and the send port also get defaults (30, 25, 30), while a missing CheckIt stays
// 0.
TEST_F(AccountList, LoadAppliesDefaults)
{
    std::string home = AccountKey("Home");
    PutNumber(home, "ChkPort", 0);
    PutNumber(home, "ChkTime", 0);
    PutText(home, "ChkServer", "pop.example.org");
    PutNumber(home, "ChkPswdType", 1);
    // ChkPswdType 1 means the stored ChkPswd bytes are not loaded. SendPswd has no type value and
    // is loaded.
    PutRaw(home, "ChkPswd", REG_BINARY, {0x16, 0x14});          // ignored: not "Save"
    PutRaw(home, "SendPswd", REG_BINARY, {0x16, 0x14, 0x26, 0x24});
    // Three bytes fill only the first entries of Schedule. Later entries, up to Schedule[24], stay
    // zero instead of reading past the short block.
    PutRaw(home, "Schedule", REG_BINARY, {0x41, 0x00, 0x01});  // shorter than 50 bytes
    ASSERT_EQ(LoadAccounts(OpenTestStore()), ST_OK);
    ASSERT_EQ(AccountCount(), 1u);
    // The lookup uses "HOME" for an account stored as "Home", so FindAccount ignores case while
    // AccountName keeps the stored spelling.
    const Account* a = FindAccount("HOME");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ChkPort, 110u);
    EXPECT_EQ(a->ChkTmout, 30u);
    EXPECT_EQ(a->SendPort, 25u);
    EXPECT_EQ(a->SendTmout, 30u);
    EXPECT_EQ(a->ChkTime, 1u);
    EXPECT_EQ(a->CheckIt, 0);  // absent means not included
    EXPECT_STREQ(a->ChkServer, "pop.example.org");
    EXPECT_EQ(a->ChkPswd, nullptr);
    EXPECT_STREQ(a->SendPswd, "ab");
    EXPECT_EQ(a->Schedule[0], 0x41);
    EXPECT_EQ(a->Schedule[1], 0x01);
    EXPECT_EQ(a->Schedule[24], 0);
    // Run-time state that is not stored in the registry starts at RESULT_NONE and SCHED_IDLE.
    EXPECT_EQ(a->CheckResult, RESULT_NONE);
    EXPECT_EQ(a->SchedState, SCHED_IDLE);
    EXPECT_STREQ(AccountName(a), "Home");
}

// Every value of the key: name, stored type and bytes, in the registry's order.
using KeyValues = std::vector<std::tuple<std::string, DWORD, std::vector<uint8_t>>>;
// Lists a key's values as name, type and bytes in enumeration order; a key that cannot be opened
// gives an empty list. Comparing two results therefore checks names, types, bytes and order
// together.
KeyValues ValuesOf(const std::string& key)
{
    KeyValues values;
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return values;
    // The loop ends at the first index RegEnumValueA rejects, which includes running out of
    // values.
    for (DWORD i = 0;; ++i) {
        char name[256];
        // nameLength and size are in/out arguments that RegEnumValueA overwrites, so both are
        // reset to their buffer sizes on every pass.
        DWORD nameLength = sizeof name;
        DWORD type = 0;
        std::vector<uint8_t> data(1024);
        DWORD size = static_cast<DWORD>(data.size());
        if (RegEnumValueA(handle, i, name, &nameLength, nullptr, &type, data.data(), &size) !=
            ERROR_SUCCESS)
            break;
        // Trims the 1024-byte buffer to the value's real size, so sizes and trailing bytes are
        // compared exactly.
        data.resize(size);
        values.emplace_back(name, type, data);
    }
    RegCloseKey(handle);
    return values;
}

// The planted schedule block: bytes 1 to 50.
std::vector<uint8_t> PlantedSchedule()
{
    // The bytes run 1 to 50, so a shifted or swapped byte anywhere in the block changes the
    // comparison.
    std::vector<uint8_t> schedule(50);
    for (size_t i = 0; i < schedule.size(); ++i)
        schedule[i] = static_cast<uint8_t>(i + 1);
    return schedule;
}

// Plants every account value under key, each with a content no other has.
void PlantEveryValue(const std::string& home)
{
    // Writes 29 values whose contents all differ, so a value read into the wrong field fails the
    // matching check below.
    PutText(home, "FullUserName", "Ann Example");
    PutText(home, "Email", "ann@example.org");
    PutText(home, "ReplyAdr", "replies@example.org");
    PutText(home, "ChkServer", "pop.example.org");
    PutNumber(home, "ChkPort", 995);
    PutNumber(home, "ChkTmout", 45);
    PutText(home, "ChkLogin", "ann");
    PutNumber(home, "ChkPswdType", 0);
    PutRaw(home, "ChkPswd", REG_BINARY, {0x16, 0x14, 0x26, 0x24, 0x36, 0x34});  // abc
    PutRaw(home, "ChkSecured", REG_BINARY, {0x01});
    PutText(home, "SendServer", "smtp.example.org");
    PutNumber(home, "SendPort", 587);
    PutNumber(home, "SendTmout", 60);
    PutText(home, "SendLogin", "ann.smtp");
    PutNumber(home, "SendPswdType", 0);
    PutRaw(home, "SendPswd", REG_BINARY, {0x16, 0x14, 0x26, 0x24});  // ab
    PutRaw(home, "SendSecured", REG_BINARY, {0x02});
    PutRaw(home, "DontCleanOldMsgs", REG_BINARY, {0x03});
    PutRaw(home, "CheckIt", REG_BINARY, {0x04});
    PutRaw(home, "UseSchedule", REG_BINARY, {0x05});
    PutRaw(home, "Schedule", REG_BINARY, PlantedSchedule());
    PutNumber(home, "ChkTime", 15);
    PutText(home, "MailClnt", "\"C:\\Mail\\mail.exe\" /new");
    PutText(home, "NewMailSnd", "C:\\Sounds\\ding.wav");
    PutText(home, "DownloadDir", "C:\\Mail\\In");
    PutNumber(home, "ChkSecurity", 2);
    PutText(home, "ChkTrustedCert", "5d0c9a1e77aa01ff00112233445566778899aabbccddeeff0123456789abcdef");
    PutNumber(home, "SendSecurity", 1);
    PutText(home, "SendTrustedCert", "AB:CD");
}

// Each stored value lands in its own field (every value has a content no
// other has) and a save writes the same types and bytes back.
TEST_F(AccountList, EveryValueLoadsIntoItsFieldAndSavesBackAsItWas)
{
    std::string home = AccountKey("Home");
    PlantEveryValue(home);
    std::vector<uint8_t> schedule = PlantedSchedule();
    KeyValues stored = ValuesOf(home);
    // The count of 29 confirms the planting before the round trip relies on it.
    ASSERT_EQ(stored.size(), 29u);

    ASSERT_EQ(LoadAccounts(OpenTestStore()), ST_OK);
    Account* a = FindAccount("Home");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->FullUserName, "Ann Example");
    EXPECT_STREQ(a->Email, "ann@example.org");
    EXPECT_STREQ(a->ReplyAdr, "replies@example.org");
    EXPECT_STREQ(a->ChkServer, "pop.example.org");
    EXPECT_EQ(a->ChkPort, 995u);
    EXPECT_EQ(a->ChkTmout, 45u);
    EXPECT_STREQ(a->ChkLogin, "ann");
    EXPECT_EQ(a->ChkPswdType, 0u);
    EXPECT_STREQ(a->ChkPswd, "abc");
    EXPECT_EQ(a->ChkSecured, 1);
    EXPECT_STREQ(a->SendServer, "smtp.example.org");
    EXPECT_EQ(a->SendPort, 587u);
    EXPECT_EQ(a->SendTmout, 60u);
    EXPECT_STREQ(a->SendLogin, "ann.smtp");
    EXPECT_EQ(a->SendPswdType, 0u);
    EXPECT_STREQ(a->SendPswd, "ab");
    EXPECT_EQ(a->SendSecured, 2);
    EXPECT_EQ(a->DontCleanOldMsgs, 3);
    EXPECT_EQ(a->CheckIt, 4);
    EXPECT_EQ(a->UseSchedule, 5);
    // Compares the raw 50 bytes, so the in-memory Schedule must keep the stored byte layout.
    EXPECT_EQ(memcmp(a->Schedule, schedule.data(), schedule.size()), 0);
    EXPECT_EQ(a->ChkTime, 15u);
    EXPECT_STREQ(a->MailClnt, "\"C:\\Mail\\mail.exe\" /new");
    EXPECT_STREQ(a->NewMailSnd, "C:\\Sounds\\ding.wav");
    EXPECT_STREQ(a->DownloadDir, "C:\\Mail\\In");
    EXPECT_EQ(a->ChkSecurity, 2u);
    EXPECT_STREQ(a->ChkTrustedCert, "5d0c9a1e77aa01ff00112233445566778899aabbccddeeff0123456789abcdef");
    EXPECT_EQ(a->SendSecurity, 1u);
    EXPECT_STREQ(a->SendTrustedCert, "AB:CD");

    // The key is deleted before saving, so the comparison sees only what SaveAccount writes, with
    // no planted value surviving by chance.
    ASSERT_EQ(DeleteTree(StoreRootCurrentUser(), home.c_str()), ST_OK);
    ASSERT_EQ(SaveAccount(a), ST_OK);
    EXPECT_EQ(ValuesOf(home), stored);
}

// "Copy": a copy of a loaded account, saved under a name of its own, holds
// every value of the original but the download folder and the trusted
// certificates.
TEST_F(AccountList, CopySavesEveryValueButTheDownloadFolder)
{
    // AddAccount creates the empty "Copy", AccountCopyFields fills it from Home, and the save
    // writes it. Home's values minus the three left uncopied, 29 - 3 = 26, must match Copy's key
    // exactly.
    PlantEveryValue(AccountKey("Home"));
    ASSERT_EQ(LoadAccounts(OpenTestStore()), ST_OK);
    Account* copy = nullptr;
    ASSERT_EQ(AddAccount("Copy", &copy), ST_OK);
    ASSERT_EQ(AccountCopyFields(copy, FindAccount("Home")), ST_OK);
    ASSERT_EQ(SaveAccount(copy), ST_OK);
    KeyValues expected = ValuesOf(AccountKey("Home"));
    std::erase_if(expected, [](const auto& value) {
        return std::get<0>(value) == "DownloadDir" || std::get<0>(value) == "ChkTrustedCert" ||
               std::get<0>(value) == "SendTrustedCert";
    });
    ASSERT_EQ(expected.size(), 26u);
    EXPECT_EQ(ValuesOf(AccountKey("Copy")), expected);

    ASSERT_EQ(LoadAccounts(AccountStore()), ST_OK);
    copy = FindAccount("Copy");
    ASSERT_NE(copy, nullptr);
    // After reloading, the uncopied folder is absent. The next lines copy in the three missing
    // values, so AccountFieldsEqual must then find every other field equal.
    EXPECT_EQ(copy->DownloadDir, nullptr);
    copy->DownloadDir = strdup("C:\\Mail\\In");
    copy->ChkTrustedCert = strdup(FindAccount("Home")->ChkTrustedCert);
    copy->SendTrustedCert = strdup(FindAccount("Home")->SendTrustedCert);
    EXPECT_TRUE(AccountFieldsEqual(copy, FindAccount("Home")));
}

// The form of an account being edited: a working copy that equals the stored
// account until something in it changes, and equals it again once stored
// back, saved and loaded.
TEST_F(AccountList, WorkingCopyComparesWithTheStoredAccount)
{
    PlantEveryValue(AccountKey("Home"));
    ASSERT_EQ(LoadAccounts(OpenTestStore()), ST_OK);
    Account* home = FindAccount("Home");
    // A zero-initialized Account outside the list. It owns its copied strings, which
    // AccountFieldsRelease frees at the end.
    Account working{};
    ASSERT_EQ(AccountCopyAllFields(&working, home), ST_OK);
    EXPECT_TRUE(AccountFieldsEqual(&working, home));
    // Both sides switch to type 1, so the type itself is not a difference when the fields are
    // compared.
    working.ChkPswdType = home->ChkPswdType = 1;  // "Ask Once": the password is not stored
    // Home's Email becomes null and the working copy's becomes "". The comparison still holds, so
    // AccountFieldsEqual treats null and empty text as equal.
    SetOwnedText(&home->Email, nullptr);
    free(working.Email);
    working.Email = strdup("");  // an emptied edit
    EXPECT_TRUE(AccountFieldsEqual(&working, home));
    // A single changed schedule entry is enough to make the two differ. 0x0FFF is wider than a
    // byte, so entries are more than one byte wide.
    working.Schedule[3] = 0x0FFF;
    EXPECT_FALSE(AccountFieldsEqual(&working, home));
    // The edits are copied back into the listed account and saved, as a form's OK would do.
    ASSERT_EQ(AccountCopyAllFields(home, &working), ST_OK);
    ASSERT_EQ(SaveAccount(home), ST_OK);

    ASSERT_EQ(LoadAccounts(AccountStore()), ST_OK);
    home = FindAccount("Home");
    // Type 1 keeps ChkPswd out of the registry, so after reloading it is null while the working
    // copy still holds it. That is the only difference, and clearing it makes the two equal.
    EXPECT_EQ(home->ChkPswd, nullptr);
    EXPECT_EQ(home->Schedule[3], 0x0FFF);
    EXPECT_FALSE(AccountFieldsEqual(&working, home)) << "the password stayed in the form";
    SetOwnedText(&working.ChkPswd, nullptr);
    EXPECT_TRUE(AccountFieldsEqual(&working, home));
    AccountFieldsRelease(&working);
}

// A key with this exact uppercase name is passed over when loading, even though it has a Filters
// subkey, so only Home is listed.
TEST_F(AccountList, GlobalRulesKeyIsNoAccount)
{
    PutNumber(AccountKey("_GLB_SETTINGS_") + "\\Filters", "Count", 0);
    PutNumber(AccountKey("Home"), "CheckIt", 1);
    ASSERT_EQ(LoadAccounts(OpenTestStore()), ST_OK);
    ASSERT_EQ(AccountCount(), 1u);
    EXPECT_STREQ(AccountName(AccountAt(0)), "Home");
}

// The lowercase spelling does load as an account, so this skip matches case. AddAccount still
// refuses the lowercase name below.
TEST_F(AccountList, LowercaseGlobalNameIsAnAccount)
{
    PutNumber(AccountKey("_glb_settings_"), "CheckIt", 1);
    ASSERT_EQ(LoadAccounts(OpenTestStore()), ST_OK);
    ASSERT_EQ(AccountCount(), 1u);
    EXPECT_STREQ(AccountName(AccountAt(0)), "_glb_settings_");
}

TEST_F(AccountList, SortedByName)
{
    for (const char* name : {"beta", "gamma", "Alpha"})
        PutNumber(AccountKey(name), "CheckIt", 1);
    ASSERT_EQ(LoadAccounts(OpenTestStore()), ST_OK);
    ASSERT_EQ(AccountCount(), 3u);
    EXPECT_STREQ(AccountName(AccountAt(0)), "Alpha");
    EXPECT_STREQ(AccountName(AccountAt(1)), "beta");
    EXPECT_STREQ(AccountName(AccountAt(2)), "gamma");
    Account* added = nullptr;
    ASSERT_EQ(AddAccount("Delta", &added), ST_OK);
    // Byte order would put "Delta" before "beta", but it lands at index 2 (Alpha, beta, Delta,
    // gamma), so insertion sorts without regard to case.
    EXPECT_EQ(AccountIndex(added), 2);
}

TEST_F(AccountList, SaveWritesEveryValue)
{
    ASSERT_EQ(LoadAccounts(OpenTestStore()), ST_OK);
    Account* a = nullptr;
    ASSERT_EQ(AddAccount("Home", &a), ST_OK);
    // A new account starts zeroed with a mailbox already attached, and has no registry key until
    // it is saved.
    EXPECT_EQ(a->ChkPort, 0u);  // a zeroed record until the defaults are applied
    EXPECT_NE(a->Mailbox, nullptr);
    EXPECT_FALSE(KeyExists(AccountKey("Home")));  // nothing written yet
    // AccountDefaults fills the defaults a load would apply. CheckIt comes back as 1 after the
    // reload even though this test never sets it.
    AccountDefaults(a);
    a->ChkServer = strdup("pop.example.org");
    a->ChkLogin = strdup("ann");
    a->ChkPswd = strdup("abc");
    a->SendPswd = strdup("secret");
    a->SendPswdType = 2;
    a->Schedule[24] = 0x0FFF;
    ASSERT_EQ(SaveAccount(a), ST_OK);

    DWORD type = 0;
    std::vector<uint8_t> raw;
    ASSERT_TRUE(GetRaw(AccountKey("Home"), "ChkPswd", &type, &raw));
    EXPECT_EQ(raw, (std::vector<uint8_t>{0x16, 0x14, 0x26, 0x24, 0x36, 0x34}));
    // SendPswdType 2 keeps the send password out of the registry. An empty Email is written as no
    // value at all, not as an empty string.
    EXPECT_FALSE(GetRaw(AccountKey("Home"), "SendPswd", &type, &raw));  // not "Save"
    EXPECT_FALSE(GetRaw(AccountKey("Home"), "Email", &type, &raw));     // empty
    ASSERT_TRUE(GetRaw(AccountKey("Home"), "Schedule", &type, &raw));
    // A 50-byte Schedule is always written, even when only entry 24 is set.
    EXPECT_EQ(raw.size(), 50u);
    ASSERT_TRUE(GetRaw(AccountKey("Home"), "CheckIt", &type, &raw));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    // An account without encryption is stored as accounts always were.
    for (const char* name : {"ChkSecurity", "ChkTrustedCert", "SendSecurity", "SendTrustedCert"})
        EXPECT_FALSE(GetRaw(AccountKey("Home"), name, &type, &raw)) << name;

    // A password remembered under another kind is removed on the next save.
    PutRaw(AccountKey("Home"), "SendPswd", REG_BINARY, {0x16, 0x14});
    // Saving by list index behaves like SaveAccount. The SendPswd planted under type 2 is removed,
    // not left in place.
    ASSERT_EQ(SaveAccountAt(0), ST_OK);
    EXPECT_FALSE(GetRaw(AccountKey("Home"), "SendPswd", &type, &raw));

    ASSERT_EQ(LoadAccounts(AccountStore()), ST_OK);
    const Account* back = FindAccount("home");
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->ChkLogin, "ann");
    EXPECT_STREQ(back->ChkPswd, "abc");
    EXPECT_EQ(back->SendPswd, nullptr);
    EXPECT_EQ(back->SendPswdType, 2u);
    EXPECT_EQ(back->CheckIt, 1);
    EXPECT_EQ(back->Schedule[24], 0x0FFF);
    // An Account that is not in the list is refused with ST_NOT_FOUND, and nothing is written.
    Account stranger{};
    EXPECT_EQ(SaveAccount(&stranger), ST_NOT_FOUND);
}

// The user trusts a certificate: its thumbprint replaces the one trusted
// before, for the incoming or the outgoing server, and is saved at once.
TEST_F(AccountList, TrustingACertificateStoresItsThumbprintAndSaves)
{
    // A 64-digit hex thumbprint. The registry is read right after each call with no SaveAccount,
    // so TrustAccountCertificate writes straight away. It stores the value as text with its NUL,
    // and it replaces the older value planted for the incoming side.
    const std::string thumbprint = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    PutNumber(AccountKey("Home"), "ChkSecurity", 2);
    PutText(AccountKey("Home"), "ChkTrustedCert", "an older one");
    ASSERT_EQ(LoadAccounts(OpenTestStore()), ST_OK);
    Account* home = FindAccount("Home");
    ASSERT_NE(home, nullptr);
    for (bool outgoing : {false, true}) {
        const char* name = outgoing ? "SendTrustedCert" : "ChkTrustedCert";
        ASSERT_EQ(TrustAccountCertificate(home, outgoing, thumbprint.c_str()), ST_OK) << name;
        EXPECT_STREQ(outgoing ? home->SendTrustedCert : home->ChkTrustedCert, thumbprint.c_str());
        DWORD type = 0;
        std::vector<uint8_t> raw;
        ASSERT_TRUE(GetRaw(AccountKey("Home"), name, &type, &raw)) << name;
        EXPECT_EQ(std::string(raw.begin(), raw.end()), thumbprint + '\0');
    }
    // Refused, changing nothing: what is no SHA-256 thumbprint, and an
    // account that is not in the list.
    for (const char* bad : {"", "0011", "00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff:00:11:22:33:44:55:66:77:88"
                                        ":99:aa:bb:cc:dd:ee:ff"})
        EXPECT_EQ(TrustAccountCertificate(home, false, bad), ST_BAD_ARGUMENT) << bad;
    EXPECT_EQ(TrustAccountCertificate(home, false, nullptr), ST_BAD_ARGUMENT);
    // The refusals left the thumbprint stored earlier in place.
    EXPECT_STREQ(home->ChkTrustedCert, thumbprint.c_str());
    Account stranger{};
    // For an account outside the list the status is ST_NOT_FOUND and its field stays null.
    EXPECT_EQ(TrustAccountCertificate(&stranger, false, thumbprint.c_str()), ST_NOT_FOUND);
    EXPECT_EQ(stranger.ChkTrustedCert, nullptr);
}

TEST_F(AccountList, AddAndDelete)
{
    // Before LoadAccounts there is no list to add to, so ST_NOT_READY comes first.
    EXPECT_EQ(AddAccount("Home", nullptr), ST_NOT_READY);  // no list yet
    ASSERT_EQ(LoadAccounts(OpenTestStore()), ST_OK);
    Account* a = nullptr;
    ASSERT_EQ(AddAccount("Home", &a), ST_OK);
    EXPECT_EQ(AddAccount("", nullptr), ST_EMPTY_NAME);
    EXPECT_EQ(AddAccount(nullptr, nullptr), ST_EMPTY_NAME);
    // A name differing only in case counts as existing, and the count stays at 1 after the refused
    // adds.
    EXPECT_EQ(AddAccount("HOME", nullptr), ST_EXISTS);
    // A name that would nest keys or write into the global rules' key.
    EXPECT_EQ(AddAccount("Home\\Filters", nullptr), ST_BAD_ARGUMENT);
    EXPECT_EQ(AddAccount("_glb_settings_", nullptr), ST_BAD_ARGUMENT);
    EXPECT_EQ(AccountCount(), 1u);
    ASSERT_EQ(SaveAccount(a), ST_OK);
    // Subkeys are planted after the save so that DeleteAccount must remove the whole key tree, not
    // only the account's values.
    PutNumber(AccountKey("Home") + "\\Filters", "Count", 1);
    PutText(AccountKey("Home") + "\\MsgBox", "id", "x");
    ASSERT_EQ(DeleteAccount(a), ST_OK);
    EXPECT_FALSE(KeyExists(AccountKey("Home")));
    EXPECT_EQ(AccountCount(), 0u);
    Account stranger{};
    // Deleting an account that is not listed gives ST_BAD_ARGUMENT, where saving one gave
    // ST_NOT_FOUND.
    EXPECT_EQ(DeleteAccount(&stranger), ST_BAD_ARGUMENT);
}

TEST_F(AccountList, RenameRules)
{
    for (const char* name : {"work", "Home"})
        PutNumber(AccountKey(name), "CheckIt", 1);
    PutText(AccountKey("work"), "ChkLogin", "ann");
    PutNumber(AccountKey("work") + "\\Filters", "Count", 2);
    PutText(AccountKey("work") + "\\Filters\\Rule1", "Subject", "offer");
    ASSERT_EQ(LoadAccounts(OpenTestStore()), ST_OK);
    Account* work = FindAccount("work");
    ASSERT_NE(work, nullptr);

    // Renaming to the identical name returns 1, not ST_OK, and changes nothing.
    EXPECT_EQ(RenameAccount(work, "work"), 1u);       // identical: nothing changes
    // A change of case alone collides with the account's own entry, as "HOME" collides with the
    // other account.
    EXPECT_EQ(RenameAccount(work, "Work"), ST_EXISTS);  // the account itself clashes
    EXPECT_EQ(RenameAccount(work, "HOME"), ST_EXISTS);
    EXPECT_EQ(RenameAccount(work, ""), ST_BAD_ARGUMENT);
    EXPECT_EQ(RenameAccount(work, ".."), ST_BAD_ARGUMENT);
    EXPECT_STREQ(AccountName(work), "work");

    ASSERT_EQ(RenameAccount(work, "Alpha"), ST_OK);
    // A rename re-sorts the list, and the old key is gone.
    EXPECT_EQ(AccountIndex(work), 0);  // sorted again
    EXPECT_FALSE(KeyExists(AccountKey("work")));
    DWORD type = 0;
    std::vector<uint8_t> raw;
    ASSERT_TRUE(GetRaw(AccountKey("Alpha"), "ChkLogin", &type, &raw));
    // Without the plug-in the rules are carried over, not lost.
    ASSERT_TRUE(GetRaw(AccountKey("Alpha") + "\\Filters", "Count", &type, &raw));
    ASSERT_TRUE(GetRaw(AccountKey("Alpha") + "\\Filters\\Rule1", "Subject", &type, &raw));
    EXPECT_STREQ(reinterpret_cast<const char*>(raw.data()), "offer");

    // Rules that cannot be written under the new name: the old subkey stays whole.
    {
        // While this object is alive, the new name's Filters key cannot be written. The rename
        // still succeeds and the account's values move, but the rules are left whole under the old
        // name, not deleted.
        ReadOnlyKey locked(AccountKey("Gamma") + "\\Filters");
        ASSERT_EQ(RenameAccount(work, "Gamma"), ST_OK);
    }
    EXPECT_STREQ(AccountName(work), "Gamma");
    ASSERT_TRUE(GetRaw(AccountKey("Alpha") + "\\Filters\\Rule1", "Subject", &type, &raw));
    EXPECT_STREQ(reinterpret_cast<const char*>(raw.data()), "offer");
    EXPECT_TRUE(GetRaw(AccountKey("Alpha") + "\\Filters", "Count", &type, &raw));
    EXPECT_TRUE(GetRaw(AccountKey("Gamma"), "ChkLogin", &type, &raw));
}

// A stand-in plug-in that records what it is asked.
std::vector<std::string> g_calls;
StatusCode FakeInitialize(const char* name, void** context)
{
    g_calls.push_back(std::string("init ") + name);
    *context = strdup(name);
    return ST_OK;
}
StatusCode FakeChangePath(void* context, const char* name)
{
    g_calls.push_back(std::string("move ") + static_cast<char*>(context) + " " + name);
    // Only the target name "Stuck" fails, to drive the fallback path.
    return strcmp(name, "Stuck") == 0 ? ST_FAILED : ST_OK;  // a move that fails
}
void FakeAssignGlobal(void* context)
{
    // A null context is logged as "null". No "global" entry is expected in the call list, so this
    // is never called in that test.
    g_calls.push_back(std::string("global ") + (context ? static_cast<char*>(context) : "null"));
}
StatusCode FakeClose(void** context)
{
    g_calls.push_back(std::string("close ") + static_cast<char*>(*context));
    free(*context);
    *context = nullptr;
    return ST_OK;
}

// The expected log shows the sequence. Contexts are created in list order (Spare before work). A
// successful plug-in move suppresses the copy, while a failed one falls back to copying and still
// removes the old key. Add and delete open and close a context. Destroying the list closes the
// remaining contexts in its sorted order: Office (work) before Stuck (Spare).
TEST_F(AccountList, PluginContextsFollowTheAccounts)
{
    FilterContextSeams seams{FakeInitialize, FakeChangePath, FakeAssignGlobal, FakeClose};
    SetFilterContextSeams(&seams);
    g_calls.clear();
    PutNumber(AccountKey("work") + "\\Filters", "Count", 2);
    PutNumber(AccountKey("Spare") + "\\Filters", "Count", 3);
    ASSERT_EQ(LoadAccounts(OpenTestStore()), ST_OK);
    Account* work = FindAccount("work");
    ASSERT_EQ(RenameAccount(work, "Office"), ST_OK);
    // The plug-in moved the rules itself: they are not copied behind its back.
    EXPECT_FALSE(KeyExists(AccountKey("Office") + "\\Filters"));
    // The plug-in failed to move them: they are copied after all.
    ASSERT_EQ(RenameAccount(FindAccount("Spare"), "Stuck"), ST_OK);
    DWORD type = 0;
    std::vector<uint8_t> raw;
    EXPECT_TRUE(GetRaw(AccountKey("Stuck") + "\\Filters", "Count", &type, &raw));
    EXPECT_FALSE(KeyExists(AccountKey("Spare")));
    Account* home = nullptr;
    ASSERT_EQ(AddAccount("Home", &home), ST_OK);
    ASSERT_EQ(DeleteAccount(home), ST_OK);
    ASSERT_EQ(SaveMessageLists(), ST_OK);  // destroys the list
    EXPECT_EQ(g_calls, (std::vector<std::string>{"init Spare", "init work", "move work Office",
                                                 "move Spare Stuck", "init Home", "close Home",
                                                 "close work", "close Spare"}));
}

// A server alone does not make an account configured; a server and a login on the same account do.
TEST_F(AccountList, ConfiguredAndSkipped)
{
    ASSERT_EQ(LoadAccounts(OpenTestStore()), ST_OK);
    Account* a = nullptr;
    Account* b = nullptr;
    ASSERT_EQ(AddAccount("A", &a), ST_OK);
    ASSERT_EQ(AddAccount("B", &b), ST_OK);
    a->ChkServer = strdup("pop");
    EXPECT_FALSE(AnyAccountConfigured());
    b->ChkServer = strdup("pop");
    b->ChkLogin = strdup("bob");
    EXPECT_TRUE(AnyAccountConfigured());

    // A is set to be checked and B to be skipped, each with a stale error result, and B also
    // queued.
    a->CheckIt = 1;
    a->CheckResult = RESULT_ERROR;
    b->CheckIt = 0;
    b->CheckResult = RESULT_ERROR;
    b->SchedState = SCHED_QUEUED;
    MessageEntry entry{};
    // B's mailbox gets an entry and a recount before the marking, so the zero NewCount checked
    // afterwards is set by MarkSkippedAccounts.
    ASSERT_EQ(MailboxAdd(&b->Mailbox, &entry), ST_OK);
    MailboxRecount(b->Mailbox, ST_OK);
    // Only accounts with CheckIt 0 are marked. B gets the "Skipped..." text, a cleared result, an
    // idle schedule state and a zero new count, while A keeps its error.
    MarkSkippedAccounts();
    EXPECT_EQ(a->CheckResult, RESULT_ERROR);
    EXPECT_STREQ(b->StatusText, "Skipped...");
    EXPECT_EQ(b->CheckResult, RESULT_NONE);
    EXPECT_EQ(b->SchedState, SCHED_IDLE);
    EXPECT_EQ(MailboxCounters(b->Mailbox)->NewCount, 0u);
}

}  // namespace

// The table of the account's stored fields: the default rules of new and of
// loaded accounts, the password rule, the order of loads and saves, copying
// (with and without the download folder, and when memory runs out) and
// comparing. Loading and saving through the registry are tested with the
// account list.
#include "app/engine/account_fields.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// An account record freed with its texts; zeroed like a loaded record before
// its values are read.
struct Record {
    // calloc leaves every field zero, so each text starts as a null pointer and each number as 0
    // until a test sets it; the FixZeros and Clear checks start from that state.
    Account* a = static_cast<Account*>(calloc(1, sizeof(Account)));
    Record() = default;
    // Copying is deleted because a copied Record would hold the same pointer, and both destructors
    // would pass it to AccountRelease.
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    ~Record() { AccountRelease(a); }
    // Lets a test write stored->ChkPort; calls that take an Account* are given .a directly.
    Account* operator->() const { return a; }
};

// Every stored field set, each to a content no other field has.
void FillEveryField(Account* a)
{
    // Every text is duplicated with strdup, so AccountRelease, SetDefaults and the copy functions
    // can free it like any text they own.
    a->FullUserName = strdup("Ann Example");
    a->Email = strdup("ann@example.org");
    a->ReplyAdr = strdup("replies@example.org");
    a->ChkServer = strdup("pop.example.org");
    a->ChkPort = 995;
    a->ChkTmout = 45;
    a->ChkLogin = strdup("ann");
    a->ChkPswd = strdup("pop secret");
    a->ChkSecured = 1;
    // A password kind of 0 is the one under which passwords are loaded and saved, so a filled
    // record keeps both passwords among its stored values.
    a->ChkPswdType = 0;
    a->SendServer = strdup("smtp.example.org");
    a->SendPort = 587;
    a->SendTmout = 60;
    a->SendLogin = strdup("ann.smtp");
    a->SendPswd = strdup("smtp secret");
    a->SendSecured = 2;
    a->SendPswdType = 0;
    // These flags get 3, 4 and 5 rather than 1, so each differs from its default and from the
    // others, and a field read at another field's offset would show.
    a->DontCleanOldMsgs = 3;
    a->CheckIt = 4;
    a->UseSchedule = 5;
    a->ChkTime = 15;
    // Words 0x100 to 0x118, each nonzero and distinct; the copy test checks Schedule[24] == 0x118,
    // which is 0x100 + 24.
    for (uint16_t i = 0; i < 25; ++i)
        a->Schedule[i] = static_cast<uint16_t>(0x100 + i);
    a->MailClnt = strdup("mail.exe /new");
    a->NewMailSnd = strdup("ding.wav");
    a->DownloadDir = strdup("C:\\Mail");
    a->ChkSecurity = 2;
    // The two trusted certificates are texts that AccountCopyFields leaves out, while the security
    // numbers beside them are copied.
    a->ChkTrustedCert = strdup("5d0c9a1e");
    a->SendSecurity = 1;
    a->SendTrustedCert = strdup("77aa01ff");
}

// Reads a number or flag through the field table, at the table's byte offset and size, so the
// checks cover the table's offsets as well as the struct. A size of 1 is read as one byte; any
// other size as four bytes with memcpy, so no alignment is assumed. An unknown name returns
// 0xFFFFFFFF, which no case expects, so the caller's comparison fails as well.
uint32_t Number(const Account* a, const char* name)
{
    const AccountField* field = FindAccountField(name);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions that return
    // void.
    EXPECT_NE(field, nullptr) << name;
    if (field == nullptr)
        return 0xFFFFFFFF;
    const uint8_t* at = reinterpret_cast<const uint8_t*>(a) + field->offset;
    if (field->size == 1)
        return *at;
    uint32_t value = 0;
    memcpy(&value, at, sizeof value);
    return value;
}

TEST(AccountFields, DefaultRulesOfNewAndOfLoadedAccounts)
{
    // A loaded record starts zeroed; a value that is absent (or stored as 0)
    // is what the zero rules make of 0.
    const struct {
        const char* name;
        uint32_t newAccount;
        // The value after AccountFieldsFixZeros on an all-zero record; CheckIt is the one row
        // where it differs from the new-account value (0 against 1).
        uint32_t loadedFromZero;
    } cases[] = {
        {"ChkPort", 110, 110},     {"ChkTmout", 30, 30},       {"SendPort", 25, 25},
        {"SendTmout", 30, 30},     {"ChkTime", 1, 1},          {"CheckIt", 1, 0},
        {"ChkPswdType", 0, 0},     {"SendPswdType", 0, 0},     {"ChkSecured", 0, 0},
        {"SendSecured", 0, 0},     {"DontCleanOldMsgs", 0, 0}, {"UseSchedule", 0, 0},
        {"ChkSecurity", 0, 0},     {"SendSecurity", 0, 0},
    };
    // The record is filled first, so SetDefaults must overwrite every field rather than only fill
    // zeros; the loop over texts below then shows each replaced text became null.
    Record fresh;
    FillEveryField(fresh.a);
    AccountFieldsSetDefaults(fresh.a);  // frees the texts it replaces
    Record loaded;
    // Only FixZeros runs on this zeroed record, as on an account read from a store where some
    // values are absent.
    AccountFieldsFixZeros(loaded.a);
    Account* created = AccountCreate();
    // AccountCreate must give exactly the values that SetDefaults gives a filled record.
    EXPECT_TRUE(AccountFieldsEqual(created, fresh.a));
    AccountRelease(created);

    // Counting the number and flag kinds in the table makes this fail when a number is added to
    // the table without a row in cases (14 rows now).
    uint32_t numbers = 0;
    for (uint32_t i = 0; i < AccountFieldCount(); ++i) {
        const AccountField* field = AccountFieldAt(i);
        if (field->kind == VK_DWORD || field->kind == VK_FLAG)
            ++numbers;
    }
    EXPECT_EQ(numbers, std::size(cases)) << "every number and flag has a case";
    for (const auto& c : cases) {
        EXPECT_EQ(Number(fresh.a, c.name), c.newAccount) << c.name;
        EXPECT_EQ(Number(loaded.a, c.name), c.loadedFromZero) << c.name;
    }
    for (const Account* a : {fresh.a, loaded.a}) {
        // The same 14 texts FillEveryField sets; none of them gets a default under either rule.
        for (char* text : {a->FullUserName, a->Email, a->ReplyAdr, a->ChkServer, a->ChkLogin,
                           a->ChkPswd, a->SendServer, a->SendLogin, a->SendPswd, a->MailClnt,
                           a->NewMailSnd, a->DownloadDir, a->ChkTrustedCert, a->SendTrustedCert})
            EXPECT_EQ(text, nullptr);
        for (uint16_t word : a->Schedule)
            EXPECT_EQ(word, 0);
    }

    // Only zeros are replaced; a stored value stays, however small.
    Record stored;
    // 1 is the smallest nonzero port, so FixZeros must replace only an exact 0, not a small value.
    stored->ChkPort = 1;
    stored->ChkTime = 600;
    stored->CheckIt = 0;
    AccountFieldsFixZeros(stored.a);
    EXPECT_EQ(stored->ChkPort, 1u);
    EXPECT_EQ(stored->ChkTime, 600u);
    // A stored CheckIt of 0 stays 0, matching the 0 in the loaded-from-zero column.
    EXPECT_EQ(stored->CheckIt, 0);
    // SendPort was left at 0, so it alone takes its default of 25 here: the rule works field by
    // field.
    EXPECT_EQ(stored->SendPort, 25u);

    // Clearing leaves every stored field zero; the run-time fields stay.
    Record cleared;
    FillEveryField(cleared.a);
    // A run-time field set before clearing, to show AccountFieldsClear changes only fields in the
    // table.
    cleared->SchedState = SCHED_QUEUED;
    AccountFieldsClear(cleared.a);
    Record zero;
    // A fresh zeroed Record is the reference, so equality means every stored field, texts
    // included, is zero or null.
    EXPECT_TRUE(AccountFieldsEqual(cleared.a, zero.a));
    // Unlike SetDefaults, clearing applies no defaults: the port stays 0.
    EXPECT_EQ(cleared->ChkPort, 0u);
    EXPECT_EQ(cleared->SchedState, SCHED_QUEUED);
}

TEST(AccountFields, PasswordsAreLoadedAndSavedOnlyUnderTheirSaveKind)
{
    const struct {
        const char* password;
        const char* kind;
    } pairs[] = {{"ChkPswd", "ChkPswdType"}, {"SendPswd", "SendPswdType"}};
    // For each password and its kind field, each kind 0, 1 and 2 is tried on a filled record.
    for (const auto& pair : pairs) {
        const AccountField* password = FindAccountField(pair.password);
        const AccountField* kind = FindAccountField(pair.kind);
        ASSERT_NE(password, nullptr);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(password->kind, static_cast<uint32_t>(VK_PASSWORD));
        for (uint32_t value : {0u, 1u, 2u}) {
            SCOPED_TRACE(std::string(pair.kind) + " " + std::to_string(value));
            Record a;
            FillEveryField(a.a);
            // The kind is written as four bytes at its table offset, the size its save length of 4
            // reports.
            memcpy(reinterpret_cast<uint8_t*>(a.a) + kind->offset, &value, sizeof value);
            // The address of the record's char* slot for this password, to compare with the load
            // target and the saved data.
            char** text = reinterpret_cast<char**>(reinterpret_cast<uint8_t*>(a.a) +
                                                   password->offset);
            // Preset to 99 to see that AccountFieldSaveData writes a length of 0 for a text,
            // whether or not it hands the text on.
            uint32_t length = 99;
            const void* saved = AccountFieldSaveData(a.a, password, &length);
            EXPECT_EQ(length, 0u);
            if (value == 0) {
                // Under kind 0 the load target is the password's own slot, where a loaded text is
                // placed, and the save data is the text itself.
                EXPECT_EQ(AccountFieldLoadTarget(a.a, password), text);
                EXPECT_EQ(saved, *text);
            } else {
                // Under any other kind the loader gets no target, so a stored password is not
                // read, and a null save tells the store to delete its value.
                EXPECT_EQ(AccountFieldLoadTarget(a.a, password), nullptr) << "not read";
                EXPECT_EQ(saved, nullptr) << "deleted from the store";
            }
            // The kind itself, and everything else, is read and written as always.
            EXPECT_NE(AccountFieldLoadTarget(a.a, kind), nullptr);
            // The kind field is saved from its own place in the record with a length of 4,
            // whatever its value.
            EXPECT_EQ(AccountFieldSaveData(a.a, kind, &length),
                      static_cast<const void*>(reinterpret_cast<uint8_t*>(a.a) + kind->offset));
            EXPECT_EQ(length, 4u);
        }
    }
    Record a;
    FillEveryField(a.a);
    uint32_t length = 0;
    // The schedule is saved from its array as 50 bytes: 25 words of two bytes.
    EXPECT_EQ(AccountFieldSaveData(a.a, FindAccountField("Schedule"), &length), a->Schedule);
    EXPECT_EQ(length, 50u);
    // CheckIt is saved as a single byte, matching the size-1 read in Number.
    EXPECT_EQ(AccountFieldSaveData(a.a, FindAccountField("CheckIt"), &length),
              static_cast<const void*>(&a->CheckIt));
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(AccountFieldSaveData(a.a, FindAccountField("MailClnt"), &length), a->MailClnt);
    EXPECT_EQ(length, 0u);
    a->Email[0] = '\0';  // an empty text is handed on; the store deletes it
    EXPECT_EQ(AccountFieldSaveData(a.a, FindAccountField("Email"), &length), a->Email);
}

// The encryption values came after profiles were in use: a save leaves out
// a security of 0 (as it leaves out an empty text), so an account that does
// not use them is stored as before.
TEST(AccountFields, SecurityValuesAreStoredOnlyWhenSet)
{
    // Both security fields are checked with the same values on otherwise zeroed records.
    for (const char* name : {"ChkSecurity", "SendSecurity"}) {
        const AccountField* field = FindAccountField(name);
        ASSERT_NE(field, nullptr) << name;
        EXPECT_EQ(field->kind, static_cast<uint32_t>(VK_DWORD));
        // 7 lies beyond the values FillEveryField uses; any nonzero value is saved the same way as
        // 1 and 2.
        for (uint32_t value : {0u, 1u, 2u, 7u}) {
            Record a;
            // Apart from this field the record is zero, so the result depends on this value alone.
            memcpy(reinterpret_cast<uint8_t*>(a.a) + field->offset, &value, sizeof value);
            uint32_t length = 99;
            const void* saved = AccountFieldSaveData(a.a, field, &length);
            if (value == 0) {
                EXPECT_EQ(saved, nullptr) << name << ": deleted from the store";
                EXPECT_EQ(length, 0u) << name;
            } else {
                EXPECT_EQ(saved, static_cast<const void*>(reinterpret_cast<uint8_t*>(a.a) + field->offset)) << name;
                EXPECT_EQ(length, 4u) << name;
            }
        }
    }
    // Every number that was stored before is stored whatever its value.
    Record zero;
    uint32_t length = 0;
    // On the same all-zero record these numbers are still handed on, so skipping a zero belongs to
    // the security fields, not to numbers in general.
    EXPECT_NE(AccountFieldSaveData(zero.a, FindAccountField("ChkPswdType"), &length), nullptr);
    EXPECT_NE(AccountFieldSaveData(zero.a, FindAccountField("ChkPort"), &length), nullptr);
    EXPECT_NE(AccountFieldSaveData(zero.a, FindAccountField("DontCleanOldMsgs"), &length), nullptr);
}

// Profile files list an account's values in the order the registry gives
// them, which on Windows is the order of their first writes.
TEST(AccountFields, LoadAndSaveOrders)
{
    // The load order is the table's index order, as AccountFieldAt gives it.
    const std::vector<std::string> load = {
        "FullUserName", "Email",       "ReplyAdr",         "ChkServer", "ChkPort",
        "ChkTmout",     "ChkLogin",    "ChkPswdType",      "ChkPswd",   "ChkSecured",
        "SendServer",   "SendPort",    "SendTmout",        "SendLogin", "SendPswdType",
        "SendPswd",     "SendSecured", "DontCleanOldMsgs", "CheckIt",   "UseSchedule",
        "Schedule",     "ChkTime",     "MailClnt",         "NewMailSnd", "DownloadDir",
        "ChkSecurity",  "ChkTrustedCert", "SendSecurity", "SendTrustedCert"};
    // The save order differs from the load order in one place: SendSecured moves from after
    // SendPswd to just after SendTmout. In both orders each password kind comes before its
    // password, so a loader that follows the load order has the kind in the record by the time
    // AccountFieldLoadTarget decides on the password.
    const std::vector<std::string> save = {
        "FullUserName", "Email",        "ReplyAdr",         "ChkServer", "ChkPort",
        "ChkTmout",     "ChkLogin",     "ChkPswdType",      "ChkPswd",   "ChkSecured",
        "SendServer",   "SendPort",     "SendTmout",        "SendSecured", "SendLogin",
        "SendPswdType", "SendPswd",     "DontCleanOldMsgs", "CheckIt",   "UseSchedule",
        "Schedule",     "ChkTime",      "MailClnt",         "NewMailSnd", "DownloadDir",
        "ChkSecurity",  "ChkTrustedCert", "SendSecurity", "SendTrustedCert"};
    std::vector<std::string> loaded;
    std::vector<std::string> saved;
    for (uint32_t i = 0; i < AccountFieldCount(); ++i) {
        loaded.push_back(AccountFieldAt(i)->name);
        saved.push_back(AccountFieldInSaveOrder(i)->name);
    }
    EXPECT_EQ(loaded, load);
    EXPECT_EQ(saved, save);
    // Both lookups return null one past the end rather than reading beyond the table.
    EXPECT_EQ(AccountFieldAt(AccountFieldCount()), nullptr);
    EXPECT_EQ(AccountFieldInSaveOrder(AccountFieldCount()), nullptr);
    EXPECT_EQ(FindAccountField("chkport"), nullptr) << "value names compare exactly";
}

TEST(AccountFields, CopiesDuplicateEveryStoredFieldAndCopyLeavesTheDownloadFolderAndTrustedCertificatesOut)
{
    Record src;
    FillEveryField(src.a);
    // StatusText is a run-time field of src, set to show it is not carried over.
    src->StatusText[0] = 'S';
    Record dst;
    // The target's old folder is not kept: AccountCopyFields leaves the folder null.
    dst->DownloadDir = strdup("D:\\Old");
    dst->Email = strdup("old@example.org");  // replaced, and freed
    // Run-time values of the target that must survive the copy.
    dst->SchedState = SCHED_WAITING;
    strcpy(dst->StatusText, "kept");

    ASSERT_EQ(AccountCopyFields(dst.a, src.a), ST_OK);
    EXPECT_EQ(dst->DownloadDir, nullptr);
    // The user trusted a certificate for one account, not for its copies.
    EXPECT_EQ(dst->ChkTrustedCert, nullptr);
    EXPECT_EQ(dst->SendTrustedCert, nullptr);
    // The security numbers are copied although the certificates that go with them are not.
    EXPECT_EQ(dst->ChkSecurity, 2u);
    EXPECT_EQ(dst->SendSecurity, 1u);
    // Unequal only because of the three texts left out, as the restoring below shows.
    EXPECT_FALSE(AccountFieldsEqual(dst.a, src.a));
    EXPECT_STREQ(dst->ChkPswd, "pop secret");
    // The copy duplicates each text, so freeing either record leaves the other's texts valid.
    EXPECT_NE(dst->ChkPswd, src->ChkPswd) << "a copy of its own";
    EXPECT_STREQ(dst->SendLogin, "ann.smtp");
    EXPECT_EQ(dst->SendPort, 587u);
    EXPECT_EQ(dst->Schedule[24], 0x118);
    EXPECT_EQ(dst->SchedState, SCHED_WAITING) << "run-time fields are not copied";
    EXPECT_STREQ(dst->StatusText, "kept");
    // Restoring the three left-out texts with copies of src's; equality then proves every other
    // stored field came across.
    dst->DownloadDir = strdup(src->DownloadDir);
    dst->ChkTrustedCert = strdup(src->ChkTrustedCert);
    dst->SendTrustedCert = strdup(src->SendTrustedCert);
    EXPECT_TRUE(AccountFieldsEqual(dst.a, src.a)) << "all the rest is copied";

    Record all;
    ASSERT_EQ(AccountCopyAllFields(all.a, src.a), ST_OK);
    EXPECT_TRUE(AccountFieldsEqual(all.a, src.a));
    // AccountCopyAllFields duplicates the folder as well, instead of sharing src's pointer.
    EXPECT_NE(all->DownloadDir, src->DownloadDir);
    // Onto itself, each source text is also the target text being replaced, and the values must
    // come through unchanged.
    ASSERT_EQ(AccountCopyAllFields(all.a, all.a), ST_OK);  // onto itself
    EXPECT_TRUE(AccountFieldsEqual(all.a, src.a));
    // AccountCopyFields onto itself still empties the folder and the certificates, as it does for
    // any target.
    ASSERT_EQ(AccountCopyFields(all.a, all.a), ST_OK);
    EXPECT_EQ(all->DownloadDir, nullptr);
    EXPECT_EQ(all->ChkTrustedCert, nullptr);

    // A null target or source is refused with ST_BAD_ARGUMENT.
    EXPECT_EQ(AccountCopyFields(nullptr, src.a), ST_BAD_ARGUMENT);
    EXPECT_EQ(AccountCopyAllFields(dst.a, nullptr), ST_BAD_ARGUMENT);
}

TEST(AccountFields, EqualWhenEveryStoredFieldIs)
{
    // Each case changes b only; the expected result must hold with the arguments either way round.
    const struct {
        const char* change;
        std::function<void(Account*)> apply;
        // A null text and an empty text count as equal, a null text and a nonempty one do not, and
        // texts compare with letter case, so ann and Ann differ.
        bool equal;
    } cases[] = {
        {"nothing", [](Account*) {}, true},
        {"a server", [](Account* a) { a->ChkServer[0] = 'P'; }, false},
        {"letter case of the login", [](Account* a) { a->ChkLogin[0] = 'A'; }, false},
        {"a password", [](Account* a) { a->SendPswd[0] = 'S'; }, false},
        {"a text missing", [](Account* a) { free(a->Email); a->Email = nullptr; }, false},
        {"a text for a missing one", [](Account* a) { a->ReplyAdr = strdup("r"); }, false},
        {"an empty text for a missing one",
         [](Account* a) { free(a->ReplyAdr); a->ReplyAdr = strdup(""); }, true},
        {"the download folder", [](Account* a) { a->DownloadDir[0] = 'D'; }, false},
        {"the sound", [](Account* a) { a->NewMailSnd[0] = 'D'; }, false},
        {"a port", [](Account* a) { a->ChkPort = 110; }, false},
        {"the password kind", [](Account* a) { a->ChkPswdType = 1; }, false},
        {"a flag", [](Account* a) { a->CheckIt = 0; }, false},
        {"the last schedule word", [](Account* a) { a->Schedule[24] ^= 0x800; }, false},
        {"the interval", [](Account* a) { a->ChkTime = 16; }, false},
        {"the incoming security", [](Account* a) { a->ChkSecurity = 1; }, false},
        {"a trusted certificate", [](Account* a) { a->SendTrustedCert[0] = '8'; }, false},
        {"run-time fields only",
         [](Account* a) {
             // Changing only run-time fields, which equality ignores.
             a->SchedState = SCHED_CHECKED;
             a->CheckResult = RESULT_ERROR;
             strcpy(a->StatusText, "changed");
         },
         true},
    };
    for (const auto& c : cases) {
        // ReplyAdr is missing on both sides before the change.
        Record a;
        FillEveryField(a.a);
        // Freed before nulling, since FillEveryField allocated it.
        free(a->ReplyAdr);
        a->ReplyAdr = nullptr;
        Record b;
        FillEveryField(b.a);
        free(b->ReplyAdr);
        b->ReplyAdr = nullptr;
        c.apply(b.a);
        EXPECT_EQ(AccountFieldsEqual(a.a, b.a), c.equal) << c.change;
        // Swapping the arguments checks that the comparison is symmetric, including null against
        // an empty text.
        EXPECT_EQ(AccountFieldsEqual(b.a, a.a), c.equal) << c.change << ", swapped";
    }
    Record a;
    // Two null pointers compare equal; a record against null does not.
    EXPECT_TRUE(AccountFieldsEqual(nullptr, nullptr));
    EXPECT_FALSE(AccountFieldsEqual(a.a, nullptr));
}

// Fails the n-th duplication (counting from 1), after passing the others on.
int g_failAt = 0;
// Counts every call of FailingDuplicate since the last reset.
int g_duplications = 0;
char* FailingDuplicate(const char* text)
{
    // With g_failAt at 0 the count, which starts at 1, never matches, so every text is duplicated;
    // the counting pass runs this way. With g_failAt at 3, calls 1 and 2 succeed and the third
    // returns null.
    return ++g_duplications == g_failAt ? nullptr : strdup(text);
}

TEST(AccountFields, RunningOutOfMemoryInACopyLeavesItsTargetAsItWas)
{
    Record src;
    FillEveryField(src.a);
    Record before;
    // before's values differ from src's, so a partly done copy would make dst differ from before.
    before->ChkServer = strdup("old.example.org");
    before->DownloadDir = strdup("D:\\Old");
    before->ChkPort = 111;
    for (bool all : {false, true}) {
        // Every text of src is set: a copy duplicates each once, but the
        // download folder and the two trusted certificates.
        g_failAt = 0;
        g_duplications = 0;
        // First pass: count the duplications of a successful copy, with no failure set.
        SetAccountFieldsDuplicator(FailingDuplicate);
        {
            // In its own block, so counted is released at the block's end.
            Record counted;
            ASSERT_EQ(all ? AccountCopyAllFields(counted.a, src.a)
                          : AccountCopyFields(counted.a, src.a),
                      ST_OK);
        }
        SetAccountFieldsDuplicator(nullptr);
        int texts = g_duplications;
        // 14 with all fields; 11 with AccountCopyFields, which skips the folder and both
        // certificates.
        EXPECT_EQ(texts, all ? 14 : 11);
        // Fail each duplication in turn, from the first to the last.
        for (g_failAt = 1; g_failAt <= texts; ++g_failAt) {
            SCOPED_TRACE(std::string(all ? "all fields" : "copy") + ", duplication " +
                         std::to_string(g_failAt));
            Record dst;
            // dst is set up with the default duplicator, so its own copies are not counted.
            ASSERT_EQ(AccountCopyAllFields(dst.a, before.a), ST_OK);
            // ChkServer's pointer is kept to check that the failed copy did not swap in a new
            // text, even an equal one.
            char* server = dst->ChkServer;
            // Reset, so that the g_failAt-th duplication of the copy below fails.
            g_duplications = 0;
            SetAccountFieldsDuplicator(FailingDuplicate);
            StatusCode result = all ? AccountCopyAllFields(dst.a, src.a)
                                    : AccountCopyFields(dst.a, src.a);
            SetAccountFieldsDuplicator(nullptr);
            EXPECT_EQ(result, ST_NO_MEMORY);
            // A failed copy changes nothing: every stored field still equals before's.
            EXPECT_TRUE(AccountFieldsEqual(dst.a, before.a));
            EXPECT_EQ(dst->ChkServer, server) << "the same text, not a copy";
        }
    }
    Record dst;
    // With the hook set to nullptr the default duplicator is back, and a full copy succeeds.
    ASSERT_EQ(AccountCopyAllFields(dst.a, src.a), ST_OK);  // the default again
    EXPECT_TRUE(AccountFieldsEqual(dst.a, src.a));
}

}  // namespace

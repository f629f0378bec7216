// Profiles against Wine's registry and file system: a full round trip of a
// profile file (activate, change, deactivate, compare with the expected file,
// activate again), new and refused files, the store key's life, the default
// profile, and a deactivation whose file cannot be written.
#include "app/settings/profiles.h"

#include <cstdlib>
#include <cstring>

#include "app/settings/account_list.h"
#include "app/settings/dialup_settings.h"
#include "app/settings/global_settings.h"
#include "app/settings/settings_seams.h"
#include "settings_test_support.h"

using namespace settings_test;

namespace {

// Fixture giving each test the cleaned store from CleanStoreTest plus a scratch folder of its own.
// The folder is removed only after the base class's teardown has run.
class Profiles : public CleanStoreTest {
protected:
    void SetUp() override
    {
        CleanStoreTest::SetUp();
        folder_ = MakeScratchFolder();
    }
    void TearDown() override
    {
        CleanStoreTest::TearDown();
        RemoveFolder(folder_);
    }
    // Activates name in a folder of its own and changes a value; the folder
    // is then removed, so that the profile file cannot be written. *path gets
    // the profile's path.
    void ActivateWhereItCannotBeSaved(const char* name, std::string* path)
    {
        // The profile goes into a sub-folder so that removing that sub-folder later leaves the
        // profile's path pointing into a folder that no longer exists. A failing ASSERT here only
        // returns from this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        std::string sub = folder_ + "gone\\";
        ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
        *path = sub + name;
        // Activation happens while the sub-folder still exists, so the missing file can be created
        // empty, as MissingFileStartsEmpty shows.
        ASSERT_EQ(ActivateProfile(path->c_str()), ST_OK);
        // Writes straight into the store's Home sub-key. 995 is 0x3e3, so callers later look for
        // dword:000003e3 in whatever dump gets written.
        PutNumber(std::string(kStorePath) + "\\Home", "ChkPort", 995);
        // From here on, deactivation cannot write *path, which drives it into the fallbacks tested
        // below.
        RemoveFolder(sub);
    }
    // Ends with a backslash, since file and folder names are appended to it directly.
    std::string folder_;
};

// Reads a setting by number. On failure it records a non-fatal failure tagged with the number and
// returns 0, because value starts at 0. Text settings come back as a pointer held in the intptr_t,
// which callers cast to const char*.
intptr_t Get(int number)
{
    intptr_t value = 0;
    EXPECT_EQ(GetSetting(number, &value), ST_OK) << "setting " << number;
    return value;
}

// Zero-initialised first, so fields not set here and the tails of the copied strings are zero. The
// uidl and subject must fit their arrays, because strcpy does no bounds check.
MessageEntry Entry(const char* uidl, const char* subject, uint32_t state)
{
    MessageEntry e{};
    strcpy(e.Uidl, uidl);
    strcpy(e.From, "\"Carol\" <carol@example.org>");
    strcpy(e.Subject, subject);
    e.Size = 2048;
    e.Date = DateTime{2024, 3, 1, 4, 9, 0, 5, 0};
    e.State = state;
    return e;
}

// The fixture is copied into the scratch folder so that deactivation, which writes the profile
// back, never overwrites the fixture itself.
TEST_F(Profiles, RoundTripThroughTheFile)
{
    std::string path = folder_ + "Round.pwpf";
    WriteWholeFile(path, ReadWholeFile(FixturePath("round_trip_in.pwpf")));
    ASSERT_EQ(ActivateProfile(path.c_str()), ST_OK);
    EXPECT_TRUE(IsProfileActive());
    // The active name is the file name without its folder and without .pwpf, for example
    // Round.pwpf gives Round. ProfilesDirectory is the file's folder with its trailing backslash,
    // which equals folder_.
    EXPECT_STREQ(ActiveProfileName(), "Round");
    EXPECT_EQ(ProfilesDirectory(), folder_);

    // What the file said.
    ASSERT_EQ(AccountCount(), 2u);
    Account* home = FindAccount("Home");
    Account* work = FindAccount("Work");
    ASSERT_NE(home, nullptr);
    ASSERT_NE(work, nullptr);
    EXPECT_STREQ(home->ChkPswd, "abc");
    EXPECT_EQ(MailboxCount(home->Mailbox), 6u);
    EXPECT_EQ(Get(32), 100);
    EXPECT_EQ(Get(6), 3);

    // Changes of every kind: geometry, global block, dial-up, accounts, entries.
    ASSERT_EQ(SetSetting(32, 200), ST_OK);
    ASSERT_EQ(SetSetting(49, 7), ST_OK);
    GlobalSettingsBlock()->NLinesDwnLoad = 25;
    ASSERT_EQ(SaveGlobalSettings(), ST_OK);
    DialupSettings()->UseAutoHangUp = 0;
    ASSERT_EQ(SaveDialupSettings(), ST_OK);
    MailboxConfirm(home->Mailbox, 1u);
    MessageEntry fresh = Entry("u6", "Fresh", MSG_NEW);
    // The file held 6 Home entries, so adding this one makes 7, as checked after reactivation.
    ASSERT_EQ(MailboxAdd(&home->Mailbox, &fresh), ST_OK);
    MessageEntry marked = Entry("w1", "Quoted \"subject\" \\ here", MSG_DELETE);
    ASSERT_EQ(MailboxAdd(&work->Mailbox, &marked), ST_OK);
    work->Email = strdup("bob@example.com");
    // SaveAccount writes the account, including the new Email, into the store key; deactivation
    // then carries it into the file.
    ASSERT_EQ(SaveAccount(work), ST_OK);

    // Deactivation exports the store key into the profile file and then deletes the key.
    DeactivateProfile();
    EXPECT_FALSE(IsProfileActive());
    EXPECT_FALSE(KeyExists(kStorePath));  // the registry keeps nothing between runs
    std::string written = ReadWholeFile(path);
    std::string expected = ReadWholeFile(FixturePath("round_trip_out.pwpf"));
    ASSERT_FALSE(expected.empty());
    // On a mismatch the actual output is written one level above folder_, so it survives
    // TearDown's removal of the scratch folder and can be compared with the fixture by hand.
    if (written != expected)
        WriteWholeFile(folder_ + "..\\round_trip_actual.pwpf", written);
    EXPECT_EQ(written, expected);

    // Activating again restores every value and entry.
    ASSERT_EQ(ActivateProfile(path.c_str()), ST_OK);
    EXPECT_EQ(Get(32), 200);
    EXPECT_EQ(Get(49), 7);
    EXPECT_EQ(Get(18), 25);
    EXPECT_EQ(Get(5), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(Get(3)), "socks.example.org");
    EXPECT_STREQ(reinterpret_cast<const char*>(Get(19)), "-13 400 0 204 >Tahoma");
    EXPECT_EQ(DialupSettings()->UseAutoDial, 2);
    EXPECT_EQ(DialupSettings()->UseAutoHangUp, 0);
    EXPECT_STREQ(DialupSettings()->DialUpEntry, "My ISP");
    home = FindAccount("Home");
    work = FindAccount("Work");
    ASSERT_NE(home, nullptr);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(AccountCount(), 2u);
    EXPECT_STREQ(home->FullUserName, "Ann Example");
    EXPECT_STREQ(home->ChkPswd, "abc");
    EXPECT_STREQ(home->MailClnt, "\"C:\\Program Files\\Mail\\mail.exe\" /new");
    EXPECT_EQ(home->Schedule[0], 0x41);
    EXPECT_EQ(home->Schedule[10], 0x01);
    EXPECT_EQ(home->ChkTime, 10u);
    EXPECT_EQ(home->CheckIt, 1);
    EXPECT_EQ(work->CheckIt, 0);
    EXPECT_EQ(work->ChkPswdType, 1u);
    EXPECT_STREQ(work->Email, "bob@example.com");
    ASSERT_EQ(MailboxCount(home->Mailbox), 7u);
    const uint32_t states[] = {0, 2, 2, 3, 4, 5, 0};
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(MailboxEntryAt(home->Mailbox, i)->State, states[i]) << i;
    EXPECT_STREQ(MailboxEntryAt(home->Mailbox, 6)->Subject, "Fresh");
    EXPECT_STREQ(MailboxEntryAt(home->Mailbox, 3)->SizeText, "2.9KB");
    ASSERT_EQ(MailboxCount(work->Mailbox), 1u);
    EXPECT_STREQ(MailboxEntryAt(work->Mailbox, 0)->Subject, "Quoted \"subject\" \\ here");
    EXPECT_EQ(MailboxEntryAt(work->Mailbox, 0)->State, MSG_DELETE);
    // The filter keys come only from the input fixture; their presence shows that keys carried
    // through the written file are recreated in the store.
    EXPECT_TRUE(KeyExists(std::string(kStorePath) + "\\Home\\Filters\\Rule0"));
    EXPECT_TRUE(KeyExists(std::string(kStorePath) + "\\_GLB_SETTINGS_\\Filters"));

    // Deactivating again without changes writes the same file.
    DeactivateProfile();
    // A second deactivation with nothing changed must give a byte-identical file, so the written
    // output cannot depend on anything but the stored values.
    EXPECT_EQ(ReadWholeFile(path), expected);
}

// Setting 32 is absent in a fresh profile (ST_BAD_ARGUMENT) and unreadable with no profile active
// (ST_NOT_READY). After deactivation it comes back from the file alone.
TEST_F(Profiles, GeometrySurvivesDeactivation)
{
    std::string path = folder_ + "Geometry.pwpf";
    ASSERT_EQ(ActivateProfile(path.c_str()), ST_OK);
    intptr_t value = 0;
    EXPECT_EQ(GetSetting(32, &value), ST_BAD_ARGUMENT);
    ASSERT_EQ(SetSetting(32, 100), ST_OK);
    EXPECT_EQ(Get(32), 100);
    DeactivateProfile();
    EXPECT_EQ(GetSetting(32, &value), ST_NOT_READY);
    ASSERT_EQ(ActivateProfile(path.c_str()), ST_OK);
    EXPECT_EQ(Get(32), 100);
}

TEST_F(Profiles, MissingFileStartsEmpty)
{
    std::string path = folder_ + "New.pwpf";
    ASSERT_EQ(ActivateProfile(path.c_str()), ST_OK);
    EXPECT_EQ(ReadWholeFile(path), "");  // created empty
    EXPECT_EQ(AccountCount(), 0u);
    // Nothing is stored in the new profile, yet setting 4 reads as 0x05000438, so GetSetting
    // supplies that value when the store has none.
    EXPECT_EQ(Get(4), 0x05000438);
    // An empty store still produces the header, a blank line, the store's key line and a blank
    // line, each ending in CR LF.
    SaveActiveProfile();
    const std::string empty =
        "<PIGEONWATCH6>\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch]\r\n\r\n";
    EXPECT_EQ(ReadWholeFile(path), empty);
    EXPECT_TRUE(KeyExists(kStorePath));  // saving keeps the profile active
    DeactivateProfile();
    EXPECT_EQ(ReadWholeFile(path), empty);
}

// Three refusals, each showing one message in order. A REGEDIT4 header is not the profile header,
// so activation returns ST_NOT_READY with error 11 in the text. An empty path returns
// ST_EMPTY_NAME with a stop icon. Activating while a profile is active also returns ST_EMPTY_NAME,
// but under the title "Error" and with a different text.
TEST_F(Profiles, RefusedActivations)
{
    MessageCapture capture;
    std::string wrong = folder_ + "Wrong.pwpf";
    WriteWholeFile(wrong, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch]\r\n");
    EXPECT_EQ(ActivateProfile(wrong.c_str()), ST_NOT_READY);
    EXPECT_FALSE(IsProfileActive());
    EXPECT_EQ(ActivateProfile(""), ST_EMPTY_NAME);
    std::string good = folder_ + "Good.pwpf";
    ASSERT_EQ(ActivateProfile(good.c_str()), ST_OK);
    EXPECT_EQ(ActivateProfile(good.c_str()), ST_EMPTY_NAME);
    ASSERT_EQ(capture.Shown().size(), 3u);
    EXPECT_EQ(capture.Shown()[0].title, "Pigeonwatch");
    EXPECT_EQ(capture.Shown()[0].text, "Failed to load file \"" + wrong + "\" (11)");
    EXPECT_EQ(capture.Shown()[0].style, static_cast<unsigned>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(capture.Shown()[1].text, "Empty account name.");
    EXPECT_EQ(capture.Shown()[1].style, static_cast<unsigned>(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(capture.Shown()[2].title, "Error");
    EXPECT_EQ(capture.Shown()[2].text, "Profile \"" + good + "\" is active");
}

std::string g_offered;
std::string g_offeredTitle;
// Save-file seam: records the title and extension it was given, copies g_offered into the caller's
// buffer (snprintf truncates at capacity) and returns 1, which the code under test takes as a
// chosen name.
int OfferOtherName(void*, char* path, size_t capacity, const char* title, const char* extension)
{
    g_offeredTitle = std::string(title) + " " + extension;
    snprintf(path, capacity, "%s", g_offered.c_str());
    return 1;
}

// The original file cannot be written, so the save dialog is offered with the title "Export
// Settings" and the extension pwpf. The offered name works, so no message appears, and the store
// key is still deleted.
TEST_F(Profiles, UnwritableFileOffersAnotherName)
{
    std::string path;
    ASSERT_NO_FATAL_FAILURE(ActivateWhereItCannotBeSaved("P.pwpf", &path));
    g_offered = folder_ + "Other.pwpf";
    SetPickSaveFileSeam(OfferOtherName);
    MessageCapture capture;
    DeactivateProfile();
    EXPECT_EQ(g_offeredTitle, "Export Settings pwpf");
    EXPECT_TRUE(capture.Shown().empty());
    EXPECT_NE(ReadWholeFile(g_offered).find("\"ChkPort\"=dword:000003e3"), std::string::npos);
    EXPECT_FALSE(KeyExists(kStorePath));
}

TEST_F(Profiles, UnwritableFileGoesToARecoveryFile)
{
    // The save dialog cancelled (not there), or offering a name that fails too.
    struct Case {
        // A null seam makes the code behave as if the dialog were cancelled, as the comment above
        // says.
        PickSaveFileFn dialog;
        const char* offered;
    } cases[] = {{nullptr, ""}, {OfferOtherName, "missing\\Other.pwpf"}};
    for (const Case& c : cases) {
        std::string path;
        ASSERT_NO_FATAL_FAILURE(ActivateWhereItCannotBeSaved("Lost.pwpf", &path));
        g_offered = folder_ + c.offered;
        SetPickSaveFileSeam(c.dialog);
        MessageCapture capture;
        DeactivateProfile();
        // The seam is reset before the ASSERTs below, so a failing iteration does not leave it set
        // for the next case or the next test.
        SetPickSaveFileSeam(nullptr);
        ASSERT_EQ(capture.Shown().size(), 1u) << c.offered;
        const std::string& text = capture.Shown()[0].text;
        EXPECT_EQ(capture.Shown()[0].title, "Error");
        // The number is the system's error of the last failed write.
        const std::string head = "Failed to save settings to file (3)\n" +
                                 (c.dialog != nullptr ? g_offered : path) +
                                 "\n\nThe settings were saved to the file\n";
        ASSERT_EQ(text.substr(0, head.size()), head);
        std::string recovery = text.substr(head.size());
        EXPECT_NE(recovery.find("Lost-recovered"), std::string::npos);
        std::string dump = ReadWholeFile(recovery);
        // The recovery file's location is chosen by the code under test, not by the fixture, so it
        // is deleted as soon as it has been read.
        DeleteFileA(recovery.c_str());
        EXPECT_EQ(dump.substr(0, 16), "<PIGEONWATCH6>\r\n");
        EXPECT_NE(dump.find("\"ChkPort\"=dword:000003e3"), std::string::npos);
        EXPECT_FALSE(KeyExists(kStorePath));
    }
}

int g_dialogsOffered = 0;
// Counts calls and returns 0, so a call would count as a cancelled dialog.
int CountDialogs(void*, char*, size_t, const char*, const char*)
{
    ++g_dialogsOffered;
    return 0;
}

// With the store key deleted while the profile is active, the export fails on the registry side
// (1016) rather than on the file. No dialog must be offered, one message names the path, and the
// old file stays untouched.
TEST_F(Profiles, UnreadableStoreIsNotOfferedAnotherName)
{
    std::string path = folder_ + "Kept.pwpf";
    WriteWholeFile(path, "<PIGEONWATCH6>\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch]\r\n"
                         "\"Enabled\"=dword:00000001\r\n\r\n");
    std::string old = ReadWholeFile(path);
    ASSERT_EQ(ActivateProfile(path.c_str()), ST_OK);
    DeleteBrindorKey();  // the store key is gone behind the program's back
    g_dialogsOffered = 0;
    SetPickSaveFileSeam(CountDialogs);
    MessageCapture capture;
    DeactivateProfile();
    SetPickSaveFileSeam(nullptr);
    EXPECT_EQ(g_dialogsOffered, 0);
    ASSERT_EQ(capture.Shown().size(), 1u);
    EXPECT_EQ(capture.Shown()[0].text, "Failed to save settings to file (1016)\n" + path);
    EXPECT_EQ(ReadWholeFile(path), old);  // the profile is not replaced by an empty one
    EXPECT_FALSE(IsProfileActive());
}

// The path exceeds what the system opens, so activation fails with 206 in the text. Enabled is
// planted first; the store key still existing afterwards shows the store was not cleared before
// the refusal.
TEST_F(Profiles, OverlongPathIsRefusedBeforeTheStoreIsTouched)
{
    PutNumber(kStorePath, "Enabled", 0);
    std::string path = folder_ + std::string(300, 'p') + ".pwpf";
    MessageCapture capture;
    EXPECT_EQ(ActivateProfile(path.c_str()), ST_NOT_READY);
    ASSERT_EQ(capture.Shown().size(), 1u);
    EXPECT_EQ(capture.Shown()[0].text, "Failed to load file \"" + path + "\" (206)");
    EXPECT_TRUE(KeyExists(kStorePath));
    EXPECT_FALSE(IsProfileActive());
}

// The per-user Run key, whose values name programs started at logon.
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The Run key is created first so the value can be written. Results are collected, and the value
// is removed, before any ASSERT, so a failure cannot leave a logon entry behind. Saving with
// StartOnLogon set to 1 must write a REG_SZ value holding this executable's path; setting it to 0
// must remove that value.
TEST_F(Profiles, StartOnLogonFollowsTheSetting)
{
    HKEY run = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &run, nullptr), ERROR_SUCCESS);
    // Default mode is required here; the start-up test shows that a profile named on the command
    // line leaves the logon entry alone.
    ASSERT_TRUE(IsDefaultMode());
    ASSERT_EQ(ActivateProfile((folder_ + "Logon.pwpf").c_str()), ST_OK);
    GlobalSettingsBlock()->StartOnLogon = 1;
    ASSERT_EQ(SaveGlobalSettings(), ST_OK);
    DWORD type = 0;
    std::vector<uint8_t> raw;
    bool written = GetRaw(kRunKey, "Pigeonwatch", &type, &raw) && type == REG_SZ;
    std::string entry = written ? reinterpret_cast<const char*>(raw.data()) : "";
    char self[MAX_PATH + 1] = "";
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    GlobalSettingsBlock()->StartOnLogon = 0;
    ASSERT_EQ(SaveGlobalSettings(), ST_OK);
    bool removed = !GetRaw(kRunKey, "Pigeonwatch", &type, &raw);
    RegDeleteValueA(run, "Pigeonwatch");
    RegCloseKey(run);
    ASSERT_TRUE(written);
    EXPECT_EQ(entry, self);
    EXPECT_TRUE(removed);
}

int g_dialogMode = 0;
// Profiles dialog seam: records the mode it was called with and returns 2, which this test treats
// as the user cancelling.
int CancelDialog(void*, int mode)
{
    g_dialogMode = mode;
    return 2;
}

TEST_F(Profiles, StartWithTheDefaultProfile)
{
    // No default profile: the Profiles dialog is offered; cancelling it leaves none active.
    SetProfilesDialogSeam(CancelDialog);
    ASSERT_EQ(StartProfiles(nullptr), ST_OK);
    // With no default profile set, StartProfiles opens the dialog with mode 3 and still returns
    // ST_OK when it is cancelled.
    EXPECT_EQ(g_dialogMode, 3);
    EXPECT_FALSE(IsProfileActive());
    EXPECT_TRUE(IsDefaultMode());
    EXPECT_NE(ProfilesDirectory()[0], '\0');

    std::string path = folder_ + "Default.pwpf";
    // The default path is kept in a value outside the store key; the second StartProfiles reads it
    // and activates that file, creating it empty.
    ASSERT_EQ(SetDefaultProfilePath(path.c_str()), ST_OK);
    DWORD type = 0;
    std::vector<uint8_t> raw;
    ASSERT_TRUE(GetRaw("Software\\Brindor", "PigeonwatchDefProfile", &type, &raw));
    ASSERT_EQ(StartProfiles(nullptr), ST_OK);
    EXPECT_TRUE(IsProfileActive());
    EXPECT_STREQ(ActiveProfileName(), "Default");
    EXPECT_STREQ(DefaultProfilePath(), path.c_str());
    DeactivateProfile();
    // The default profile's path lives outside the store key and survives.
    EXPECT_TRUE(GetRaw("Software\\Brindor", "PigeonwatchDefProfile", &type, &raw));
}

}  // namespace

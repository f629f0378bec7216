// Start-up with a profile named on the command line (its own program, since
// that clears the default mode for the rest of the process): the file is
// created and activated, the default profile and the start-on-logon entry are
// left alone, and shutting down writes the file and clears the store key.
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"

#include "settings_test_support.h"

using namespace settings_test;

namespace {

class ProfilesStartup : public CleanStoreTest {};

const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST_F(ProfilesStartup, CommandLineProfile)
{
    std::string folder = MakeScratchFolder();
    std::string path = folder + "Cmd.pwpf";
    PutText("Software\\Brindor", "PigeonwatchDefProfile", "C:\\elsewhere\\Default.pwpf");
    PutText(kRunKey, "Pigeonwatch", "sentinel");

    ASSERT_EQ(StartProfiles(path.c_str()), ST_OK);
    EXPECT_TRUE(IsProfileActive());
    EXPECT_FALSE(IsDefaultMode());
    EXPECT_STREQ(ActiveProfileName(), "Cmd");
    EXPECT_STREQ(DefaultProfilePath(), "");
    EXPECT_EQ(ReadWholeFile(path), "");  // created empty

    GlobalSettingsBlock()->StartOnLogon = 1;
    ASSERT_EQ(SaveGlobalSettings(), ST_OK);
    EXPECT_EQ(SetDefaultProfilePath(path.c_str()), ST_NOT_READY);
    ShutdownProfiles();

    DWORD type = 0;
    std::vector<uint8_t> raw;
    ASSERT_TRUE(GetRaw(kRunKey, "Pigeonwatch", &type, &raw));
    EXPECT_STREQ(reinterpret_cast<const char*>(raw.data()), "sentinel");
    HKEY run = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, &run) == ERROR_SUCCESS) {
        RegDeleteValueA(run, "Pigeonwatch");
        RegCloseKey(run);
    }
    ASSERT_TRUE(GetRaw("Software\\Brindor", "PigeonwatchDefProfile", &type, &raw));
    EXPECT_STREQ(reinterpret_cast<const char*>(raw.data()), "C:\\elsewhere\\Default.pwpf");
    EXPECT_FALSE(KeyExists(kStorePath));
    EXPECT_FALSE(IsProfileActive());
    EXPECT_NE(ReadWholeFile(path).find("\"StartOnLogon\"=hex:01"), std::string::npos);
    RemoveFolder(folder);
}

}  // namespace

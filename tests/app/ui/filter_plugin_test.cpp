// The program's side of the filter plug-in with the real library beside this
// test program, as beside Pigeonwatch.exe: rule sets made for the accounts
// and the global rules when a profile is activated, the check's action for a
// message, renaming an account (a move that fails keeps the old rules),
// "Add filter" through the windows' seam, and the rules travelling back into
// the profile file.
#include "app/ui/filter_plugin.h"

#include "app/engine/session_seams.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/ui/window_seams.h"
#include "support/dialog_driver.h"
#include "support/registry_keys.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

const std::string kStore = "Software\\Brindor\\Pigeonwatch";

std::string Rules(const std::string& name)
{
    return kStore + "\\" + name + "\\Filters";
}

std::string Header(const std::string& fields)
{
    return "\r\n" + fields + "Date: Tue, 10 Dec 2002 14:03:01 -0500\r\n\r\n.\r\n";
}

// The value lines of a key's section in a profile file, sorted.
std::vector<std::string> Section(const std::string& profile, const std::string& key)
{
    std::vector<std::string> lines;
    const std::string header = "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\" + key + "]\r\n";
    size_t at = profile.find(header);
    if (at == std::string::npos)
        return lines;
    at += header.size();
    for (size_t end = profile.find("\r\n", at); end != std::string::npos && end > at;
         at = end + 2, end = profile.find("\r\n", at))
        lines.push_back(profile.substr(at, end - at));
    std::sort(lines.begin(), lines.end());
    return lines;
}

const char kProfile[] =
    "<PIGEONWATCH6>\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch]\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\Work]\r\n"
    "\"ChkServer\"=\"pop.example.org\"\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\Work\\Filters]\r\n"
    "\"000\"=\"<3 1 1>:sale\"\r\n"
    "\"All\"=dword:00000000\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\_GLB_SETTINGS_\\Filters]\r\n"
    "\"000\"=\"2 10 shop\"\r\n"
    "\"All\"=dword:00000040\r\n\r\n";

TEST(FilterPlugin, RuleSetsLiveWithTheProfileAndFollowTheirAccounts)
{
    MessageRecorder quiet;  // the program's own message boxes
    DeleteRegistryTree("Software\\Brindor");
    ConnectFilterPlugin();
    EXPECT_TRUE(Seams().filterAvailable());
    TempFolder folder;
    const std::string profile = folder.File("Filters.pwpf");
    WriteWholeFile(profile, kProfile);
    ASSERT_EQ(ActivateProfile(profile.c_str()), ST_OK);

    Account* work = FindAccount("Work");
    ASSERT_NE(work, nullptr);
    ASSERT_NE(work->FilterContext, nullptr);
    intptr_t global = 0;
    ASSERT_EQ(GetSetting(SETTING_GLOBAL_FILTER_CONTEXT, &global), ST_OK);
    EXPECT_NE(global, 0);
    // The check's action: the account's rule, the global rule (older form)
    // and the global default.
    auto action = [&](const std::string& fields) {
        return CurrentSessionSeams()->filterAction(work->FilterContext, Header(fields).c_str());
    };
    EXPECT_EQ(action("From: news@shop.example\r\nSubject: Big SALE\r\n"), 0x10u);
    EXPECT_EQ(action("From: friend@example.org\r\nSubject: Sale tonight\r\n"), 0x01u);
    EXPECT_EQ(action("From: friend@example.org\r\nSubject: hi\r\n"), 0x40u);

    // Renamed: the rules move with the account.
    ASSERT_EQ(RenameAccount(work, "Office"), ST_OK);
    EXPECT_EQ(RegistryValues(Rules("Office")), (std::vector<std::string>{"000=<3 1 1>:sale", "All=#0"}));
    EXPECT_FALSE(RegistryKeyExists(kStore + "\\Work"));
    // Renamed to where the rules cannot be written: the old key keeps them.
    {
        ReadOnlyKey locked(Rules("Stuck"));
        ASSERT_EQ(RenameAccount(work, "Stuck"), ST_OK);
        EXPECT_STREQ(AccountName(work), "Stuck");
        EXPECT_EQ(RegistryValues(Rules("Office")), (std::vector<std::string>{"000=<3 1 1>:sale", "All=#0"}));
    }
    ASSERT_EQ(RenameAccount(work, "Home"), ST_OK);
    EXPECT_EQ(RegistryValues(Rules("Home")), (std::vector<std::string>{"000=<3 1 1>:sale", "All=#0"}));

    // "Add filter" as the result window calls it: a From rule for the global set.
    std::atomic<int> added{12345};
    DialogThread thread([&] {
        added = Seams().filterBlockMessage(work->FilterContext, nullptr, "Ann <ann@example.org>", "Hello");
    });
    HWND add = thread.WaitForWindow("Add filter");
    ASSERT_NE(add, nullptr);
    PostMessageA(add, WM_COMMAND, IDOK, 0);
    HWND rule = thread.WaitForWindow("Edit Filter");
    ASSERT_NE(rule, nullptr);
    PostMessageA(rule, WM_COMMAND, 1010, 0);  // "&Save"
    ASSERT_TRUE(thread.Join(20000));
    EXPECT_EQ(added.load(), 0);
    EXPECT_EQ(action("From: Ann <ann@example.org>\r\nSubject: hi\r\n"), 0x01u);

    // The rules go back into the profile file, in the new form.
    DeactivateProfile();
    const std::string saved = ReadWholeFile(profile);
    EXPECT_EQ(Section(saved, "_GLB_SETTINGS_\\Filters"),
              (std::vector<std::string>{"\"000\"=\"<2 1 10>:shop\"", "\"001\"=\"<2 1 1>:Ann <ann@example.org>\"",
                                        "\"All\"=dword:00000040"}))
        << saved;
    EXPECT_EQ(Section(saved, "Home\\Filters"),
              (std::vector<std::string>{"\"000\"=\"<3 1 1>:sale\"", "\"All\"=dword:00000000"}))
        << saved;
    EXPECT_FALSE(RegistryKeyExists(kStore));
}

}  // namespace

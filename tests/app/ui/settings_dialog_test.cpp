// The Settings dialog over a real profile and the real registry, worked
// through its controls: the Accounts page's questions, refusals and stored
// values, the Common page's settings, leaving the pages, "&Profiles..." and
// "Uninstall Pigeonwatch", and the check that has to end before the dialog
// opens.
// Winsock 2 comes before windows.h, which the other headers include.
#include <winsock2.h>

#include "app/ui/settings_dialog.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/check/check_engine.h"
#include "app/check/check_scheduler.h"
#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/settings/settings_seams.h"
#include "app/ui/profiles_dialog.h"
#include "app/ui/window_seams.h"
#include "common/fixed_text.h"
#include "support/dialog_driver.h"
#include "support/test_files.h"
#include "support/window_waits.h"

namespace {

const char kStoreKey[] = "Software\\Brindor\\Pigeonwatch";

std::string StoreKey(const std::string& account)
{
    return account.empty() ? kStoreKey : std::string(kStoreKey) + "\\" + account;
}

bool StoredValue(const std::string& account, const char* name, DWORD* type, std::vector<BYTE>* data)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, StoreKey(account).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    BYTE buffer[1024];
    DWORD size = sizeof buffer;
    const bool found = RegQueryValueExA(key, name, nullptr, type, buffer, &size) == ERROR_SUCCESS;
    if (found && data != nullptr)
        data->assign(buffer, buffer + size);
    RegCloseKey(key);
    return found;
}

std::string StoredText(const std::string& account, const char* name)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!StoredValue(account, name, &type, &data) || data.empty())
        return "<none>";
    return std::string(reinterpret_cast<const char*>(data.data()));
}

// A number, or the first byte of a byte block.
long StoredNumber(const std::string& account, const char* name)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!StoredValue(account, name, &type, &data) || data.empty())
        return -1;
    if (type == REG_DWORD && data.size() == 4) {
        DWORD value = 0;
        memcpy(&value, data.data(), 4);
        return static_cast<long>(value);
    }
    return data[0];
}

bool KeyExists(const std::string& account)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, StoreKey(account).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

int SelectedRow(HWND list)
{
    return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// A click on a row: it becomes selected and focused.
void ClickRow(HWND list, int row)
{
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

std::vector<std::string> Texts(const std::vector<ShownMessage>& messages)
{
    std::vector<std::string> texts;
    for (const ShownMessage& m : messages)
        texts.push_back(m.title + ": " + m.text);
    return texts;
}

// The dialog open on a thread of its own, with its pages.
struct OpenDialog {
    explicit OpenDialog(void (*before)() = nullptr)
        : thread([before] {
              if (before != nullptr)
                  before();
              ShowSettingsDialog(nullptr);
          })
    {
        frame = thread.WaitForDialog();
        FindPages();
    }
    void FindPages()
    {
        accounts = FindChildDialog(frame, IDC_ACC_LIST);
        connection = FindChildDialog(frame, IDC_CONN_AUTO_DIAL);
        common = FindChildDialog(frame, IDC_COM_FONT_SAMPLE);
    }
    HWND List() const { return GetDlgItem(accounts, IDC_ACC_LIST); }
    // "&OK" or "&Cancel" that ends the dialog.
    bool End(int id)
    {
        Click(frame, id);
        return thread.Join();
    }
    DialogThread thread;
    HWND frame = nullptr;
    HWND accounts = nullptr;
    HWND connection = nullptr;
    HWND common = nullptr;
};

class SettingsDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        profile = std::string(temp) + "pw-settings-dialog-" + std::to_string(GetCurrentProcessId()) + ".pwpf";
        DeleteFileA(profile.c_str());
        ASSERT_EQ(ActivateProfile(profile.c_str()), ST_OK);
    }
    void TearDown() override
    {
        SetWindowSeams(nullptr);
        if (IsProfileActive() || AccountList() != nullptr)
            DeactivateProfile();
        DeleteFileA(profile.c_str());
        HKEY run = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_ALL_ACCESS,
                          &run) == ERROR_SUCCESS) {
            RegDeleteValueA(run, "Pigeonwatch");
            RegCloseKey(run);
        }
    }
    // An account stored as the program stores it.
    Account* Add(const char* name, const char* login, const char* password)
    {
        Account* account = nullptr;
        EXPECT_EQ(AddAccount(name, &account), ST_OK);
        if (account == nullptr)
            return nullptr;
        AccountDefaults(account);
        SetOwnedText(&account->ChkServer, "pop.example.com");
        SetOwnedText(&account->ChkLogin, login);
        SetOwnedText(&account->ChkPswd, password);
        EXPECT_EQ(SaveAccount(account), ST_OK);
        return account;
    }
    std::string profile;
    MessageRecorder messages;
};

// Typing another account's name (in any letter case) and choosing another
// row asks to save; the refused save keeps the row; for 2 seconds the same
// click neither asks nor switches; a later click asks again.
TEST_F(SettingsDialogTest, ADuplicateNameRefusesTheRowChangeAndIsRememberedForTwoSeconds)
{
    Add("Home", "ann", "a1");
    Add("Work", "bob", "b2");
    OpenDialog dialog;
    ASSERT_NE(dialog.accounts, nullptr);
    HWND list = dialog.List();
    ASSERT_EQ(ListViewColumn(list), (std::vector<std::string>{"Home", "Work"}));
    EXPECT_EQ(GetText(dialog.accounts, IDC_ACC_NAME), "Home");

    SetText(dialog.accounts, IDC_ACC_NAME, "WORK");
    messages.Answer(IDYES);
    ClickRow(list, 1);
    EXPECT_EQ(Texts(messages.Messages()),
              (std::vector<std::string>{"Confirmation: Do you want save account \"Home\"?", "Error: Account exist."}));
    const DWORD refused = GetTickCount();
    EXPECT_EQ(SelectedRow(list), 0);
    EXPECT_EQ(GetText(dialog.accounts, IDC_ACC_NAME), "WORK");

    ClickRow(list, 1);  // at once: nothing is asked, nothing switches
    EXPECT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(SelectedRow(list), 0);

    // Later the click asks again; "No" drops the typed name and switches.
    ASSERT_TRUE(PumpUntil([&] { return GetTickCount() - refused > 2100; }, 5000));
    messages.Answer(IDNO);
    ClickRow(list, 1);
    EXPECT_EQ(messages.Messages().size(), 3u);
    EXPECT_EQ(SelectedRow(list), 1);
    EXPECT_EQ(GetText(dialog.accounts, IDC_ACC_NAME), "Work");
    EXPECT_EQ(GetText(dialog.accounts, IDC_ACC_CHK_LOGIN), "bob");
    ASSERT_TRUE(dialog.End(IDCANCEL));
    EXPECT_NE(FindAccount("Home"), nullptr);
    EXPECT_TRUE(KeyExists("Home"));
}

// "Cop&y" keeps every field but the name (and the download folder); without
// a name it cannot be saved.
TEST_F(SettingsDialogTest, CopyKeepsEverythingButTheName)
{
    Account* home = Add("Home", "ann", "a1");
    SetOwnedText(&home->FullUserName, "Ann Smith");
    SetOwnedText(&home->Email, "ann@example.com");
    SetOwnedText(&home->SendServer, "smtp.example.com");
    SetOwnedText(&home->SendLogin, "ann-smtp");
    SetOwnedText(&home->SendPswd, "s3");
    SetOwnedText(&home->DownloadDir, "C:\\Mail\\Home");
    home->SendSecured = 1;
    home->ChkPort = 995;
    home->ChkTime = 7;
    home->Schedule[3] = 0x0041;
    ASSERT_EQ(SaveAccount(home), ST_OK);

    OpenDialog dialog;
    Click(dialog.accounts, IDC_ACC_COPY);
    EXPECT_EQ(GetText(dialog.accounts, IDC_ACC_NAME), "");
    EXPECT_EQ(GetText(dialog.accounts, IDC_ACC_FULL_NAME), "Ann Smith");
    EXPECT_EQ(GetText(dialog.accounts, IDC_ACC_CHECK_EVERY), "7");
    Click(dialog.accounts, IDC_ACC_SAVE);
    EXPECT_EQ(Texts(messages.Messages()), (std::vector<std::string>{"Error: Empty account name."}));
    EXPECT_EQ(AccountCount(), 1u);

    SetText(dialog.accounts, IDC_ACC_NAME, "  Home copy\t");
    Click(dialog.accounts, IDC_ACC_SAVE);
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(ListViewColumn(dialog.List()), (std::vector<std::string>{"Home", "Home copy"}));
    EXPECT_EQ(SelectedRow(dialog.List()), 1);
    ASSERT_TRUE(dialog.End(IDCANCEL));  // the saved copy stays

    for (const char* value : {"FullUserName", "Email", "ChkServer", "ChkLogin", "ChkPswd", "ChkPort", "SendServer",
                              "SendLogin", "SendPswd", "SendSecured", "ChkTime", "Schedule", "CheckIt"}) {
        DWORD typeHome = 0, typeCopy = 0;
        std::vector<BYTE> dataHome, dataCopy;
        ASSERT_TRUE(StoredValue("Home", value, &typeHome, &dataHome)) << value;
        ASSERT_TRUE(StoredValue("Home copy", value, &typeCopy, &dataCopy)) << value;
        EXPECT_EQ(dataHome, dataCopy) << value;
    }
    EXPECT_EQ(StoredText("Home copy", "DownloadDir"), "<none>");
}

// Account names that would nest keys, write into the global rules' key or
// leave the download root, and texts with line breaks, are refused when
// stored; nothing is added or written.
TEST_F(SettingsDialogTest, NamesAndTextsThatCannotBeStoredAreRefused)
{
    OpenDialog dialog;
    // No accounts: only "&New" and "&Global Filters" can be used.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog.accounts, IDC_ACC_NAME)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog.accounts, IDC_ACC_SAVE)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog.accounts, IDC_ACC_NEW)));
    Click(dialog.accounts, IDC_ACC_NEW);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog.accounts, IDC_ACC_NAME)));
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"Home\\Filters", "An account name cannot contain control characters or any of these characters:"},
        {"..\\..\\Windows", "An account name cannot contain control characters or any of these characters:"},
        {"C:", "An account name cannot contain control characters or any of these characters:"},
        {"_glb_settings_", "The name \"_glb_settings_\" cannot be an account name"},
        {"..", "The name \"..\" cannot be an account name"},
        {"nul", "The name \"nul\" cannot be an account name"},
    };
    for (const auto& c : cases) {
        SetText(dialog.accounts, IDC_ACC_NAME, c.name);
        Click(dialog.accounts, IDC_ACC_SAVE);
        const std::vector<ShownMessage> shown = messages.Messages();
        ASSERT_FALSE(shown.empty()) << c.name;
        EXPECT_EQ(shown.back().title, "Error") << c.name;
        EXPECT_EQ(shown.back().text.compare(0, strlen(c.message), c.message), 0) << shown.back().text;
        EXPECT_EQ(AccountCount(), 0u) << c.name;
    }
    EXPECT_FALSE(KeyExists("Home"));
    EXPECT_EQ(StoredText("_glb_settings_", "ChkServer"), "<none>");

    // A login with a line break would end the USER command early.
    SetText(dialog.accounts, IDC_ACC_NAME, "Home");
    SetText(dialog.accounts, IDC_ACC_CHK_LOGIN, "ann\r\nDELE 1");
    Click(dialog.accounts, IDC_ACC_SAVE);
    EXPECT_EQ(messages.Messages().back().text,
              "The field \"Login name (incoming mail)\" contains a line break or another control character. Remove it "
              "and try again.");
    EXPECT_EQ(AccountCount(), 0u);
    SetText(dialog.accounts, IDC_ACC_CHK_LOGIN, "ann");
    const size_t shown = messages.Messages().size();
    Click(dialog.accounts, IDC_ACC_SAVE);
    EXPECT_EQ(messages.Messages().size(), shown);
    EXPECT_EQ(StoredText("Home", "ChkLogin"), "ann");
    ASSERT_TRUE(dialog.End(IDCANCEL));
}

// "Use schedule" with an empty schedule cannot be stored while the account
// is included; a new account is not added by the refused save.
TEST_F(SettingsDialogTest, AnIncludedAccountNeedsASchedule)
{
    OpenDialog dialog;
    Click(dialog.accounts, IDC_ACC_NEW);
    SetText(dialog.accounts, IDC_ACC_NAME, "Home");
    ASSERT_TRUE(IsChecked(dialog.accounts, IDC_ACC_CHECK_IT));
    Press(dialog.accounts, IDC_ACC_USE_SCHEDULE);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog.accounts, IDC_ACC_CHECK_EVERY)));
    Click(dialog.accounts, IDC_ACC_SAVE);
    EXPECT_EQ(Texts(messages.Messages()), (std::vector<std::string>{"Error: No Schedule!"}));
    EXPECT_EQ(AccountCount(), 0u);
    EXPECT_TRUE(ListViewColumn(dialog.List()).empty());

    Press(dialog.accounts, IDC_ACC_CHECK_IT);
    Click(dialog.accounts, IDC_ACC_SAVE);
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(ListViewColumn(dialog.List()), (std::vector<std::string>{"Home"}));
    EXPECT_EQ(StoredNumber("Home", "UseSchedule"), 1);
    EXPECT_EQ(StoredNumber("Home", "CheckIt"), 0);
    ASSERT_TRUE(dialog.End(IDCANCEL));
}

// The password field shows a placeholder: left alone it keeps the stored
// password; "Ask Each Time" removes it; a typed password replaces it.
// Interval and ports are bounded.
TEST_F(SettingsDialogTest, ThePasswordPlaceholderKeepsThePasswordAndAskEachTimeRemovesIt)
{
    Add("Home", "ann", "a1");
    DWORD type = 0;
    std::vector<BYTE> scrambled;
    ASSERT_TRUE(StoredValue("Home", "ChkPswd", &type, &scrambled));
    OpenDialog dialog;
    HWND page = dialog.accounts;
    EXPECT_EQ(GetText(page, IDC_ACC_CHK_PASSWORD), "The password is not shown");

    SetText(page, IDC_ACC_FULL_NAME, "Ann");
    SetText(page, IDC_ACC_CHECK_EVERY, "99999");
    Click(page, IDC_ACC_SAVE);
    std::vector<BYTE> kept;
    ASSERT_TRUE(StoredValue("Home", "ChkPswd", &type, &kept));
    EXPECT_EQ(kept, scrambled);
    EXPECT_EQ(StoredText("Home", "FullUserName"), "Ann");
    EXPECT_EQ(StoredNumber("Home", "ChkTime"), 35791);
    EXPECT_EQ(GetText(page, IDC_ACC_CHECK_EVERY), "35791");

    SendDlgItemMessageA(page, IDC_ACC_PASSWORD_TYPE, CB_SETCURSEL, 2, 0);
    Click(page, IDC_ACC_SAVE);
    EXPECT_FALSE(StoredValue("Home", "ChkPswd", &type, nullptr));
    EXPECT_EQ(StoredNumber("Home", "ChkPswdType"), 2);
    EXPECT_EQ(FindAccount("Home")->ChkPswd, nullptr);

    SendDlgItemMessageA(page, IDC_ACC_PASSWORD_TYPE, CB_SETCURSEL, 0, 0);
    SetText(page, IDC_ACC_CHK_PASSWORD, "new secret");
    Click(page, IDC_ACC_SAVE);
    EXPECT_STREQ(FindAccount("Home")->ChkPswd, "new secret");
    ASSERT_TRUE(StoredValue("Home", "ChkPswd", &type, &kept));
    EXPECT_EQ(kept.size(), 2 * strlen("new secret"));
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_TRUE(dialog.End(IDCANCEL));
}

// The incoming and outgoing server dialogs edit the form's working copy:
// what they set is stored with the form, not before.
TEST_F(SettingsDialogTest, TheServerDialogsEditWhatTheFormStores)
{
    Add("Home", "ann", "a1");
    OpenDialog dialog;
    HWND page = dialog.accounts;
    SetText(page, IDC_ACC_SEND_SERVER, "smtp.example.com");

    PostMessageA(page, WM_COMMAND, IDC_ACC_SEND_ADVANCED, 0);
    HWND outgoing = dialog.thread.WaitForWindow("Outgoing mail server");
    ASSERT_NE(outgoing, nullptr);
    EXPECT_EQ(GetText(outgoing, IDC_SERVER_NAME), "smtp.example.com");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(outgoing, IDC_SERVER_OWN_LOGIN)));
    Press(outgoing, IDC_SERVER_SECURED);
    Press(outgoing, IDC_SERVER_OWN_LOGIN);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(outgoing, IDC_SERVER_LOGIN)));
    SetText(outgoing, IDC_SERVER_PORT, "587");
    SetText(outgoing, IDC_SERVER_LOGIN, "ann-smtp");
    SetText(outgoing, IDC_SERVER_PASSWORD, "s3");
    Click(outgoing, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(outgoing); }, 5000));
    EXPECT_EQ(StoredNumber("Home", "SendPort"), 25);  // not stored yet

    PostMessageA(page, WM_COMMAND, IDC_ACC_CHK_ADVANCED, 0);
    HWND incoming = dialog.thread.WaitForWindow("Incoming mail server");
    ASSERT_NE(incoming, nullptr);
    EXPECT_EQ(GetText(incoming, IDC_SERVER_NAME), "pop.example.com");
    EXPECT_EQ(GetText(incoming, IDC_SERVER_PORT), "110");
    SetText(incoming, IDC_SERVER_PORT, "70000");
    Press(incoming, IDC_SERVER_SECURED);
    Click(incoming, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(incoming); }, 5000));

    // The changes count as changes of the form: "&OK" asks to save them.
    messages.Answer(IDYES);
    ASSERT_TRUE(dialog.End(IDC_SETTINGS_OK));
    EXPECT_EQ(Texts(messages.Messages()), (std::vector<std::string>{"Confirmation: Do you want save account \"Home\"?"}));
    EXPECT_EQ(StoredNumber("Home", "SendPort"), 587);
    EXPECT_EQ(StoredNumber("Home", "SendSecured"), 1);
    EXPECT_EQ(StoredText("Home", "SendLogin"), "ann-smtp");
    EXPECT_STREQ(FindAccount("Home")->SendPswd, "s3");
    EXPECT_EQ(StoredNumber("Home", "ChkPort"), 65535);
    EXPECT_EQ(StoredNumber("Home", "ChkSecured"), 1);
}

// The texts of a drop-down list and its selection (-1: none).
std::vector<std::string> ChoiceTexts(HWND dialog, int id)
{
    std::vector<std::string> texts;
    HWND list = GetDlgItem(dialog, id);
    const int count = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[128] = "";
        SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

int Chosen(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

// Picks an entry of a drop-down list, as the user does.
void Choose(HWND dialog, int id, int index)
{
    HWND list = GetDlgItem(dialog, id);
    SendMessageA(list, CB_SETCURSEL, index, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// The "Security" choice of both server dialogs: a new choice brings its
// usual port while the field holds the previous one's, and the choice is
// stored with the form. A value this program does not know shows no choice
// and is kept.
TEST_F(SettingsDialogTest, TheSecurityChoiceProposesItsPortAndIsStoredWithTheForm)
{
    Add("Home", "ann", "a1");
    OpenDialog dialog;
    HWND page = dialog.accounts;

    PostMessageA(page, WM_COMMAND, IDC_ACC_CHK_ADVANCED, 0);
    HWND incoming = dialog.thread.WaitForWindow("Incoming mail server");
    ASSERT_NE(incoming, nullptr);
    EXPECT_EQ(ChoiceTexts(incoming, IDC_SERVER_SECURITY),
              (std::vector<std::string>{"None (not encrypted)", "STLS (encrypt after connecting)",
                                        "POP3 over TLS (SSL)"}));
    EXPECT_EQ(Chosen(incoming, IDC_SERVER_SECURITY), 0);
    const struct {
        int choice;
        const char* typed;  // the port typed before the choice, or null
        const char* shown;
    } incomingSteps[] = {
        {SECURITY_TLS, nullptr, "995"},
        {SECURITY_START_TLS, nullptr, "110"},
        {SECURITY_NONE, nullptr, "110"},
        {SECURITY_TLS, "1995", "1995"},  // a port of the user's own stays
    };
    for (const auto& step : incomingSteps) {
        if (step.typed != nullptr)
            SetText(incoming, IDC_SERVER_PORT, step.typed);
        Choose(incoming, IDC_SERVER_SECURITY, step.choice);
        EXPECT_EQ(GetText(incoming, IDC_SERVER_PORT), step.shown) << "incoming choice " << step.choice;
    }
    Click(incoming, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(incoming); }, 5000));

    PostMessageA(page, WM_COMMAND, IDC_ACC_SEND_ADVANCED, 0);
    HWND outgoing = dialog.thread.WaitForWindow("Outgoing mail server");
    ASSERT_NE(outgoing, nullptr);
    EXPECT_EQ(ChoiceTexts(outgoing, IDC_SERVER_SECURITY),
              (std::vector<std::string>{"None (not encrypted)", "STARTTLS (encrypt after connecting)",
                                        "SMTP over TLS (SSL)"}));
    const struct {
        int choice;
        const char* shown;
    } outgoingSteps[] = {
        {SECURITY_START_TLS, "25"},  // 25 serves STARTTLS too
        {SECURITY_TLS, "465"},
        {SECURITY_START_TLS, "587"},
        {SECURITY_NONE, "587"},
        {SECURITY_START_TLS, "587"},
    };
    for (const auto& step : outgoingSteps) {
        Choose(outgoing, IDC_SERVER_SECURITY, step.choice);
        EXPECT_EQ(GetText(outgoing, IDC_SERVER_PORT), step.shown) << "outgoing choice " << step.choice;
    }
    Click(outgoing, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(outgoing); }, 5000));
    EXPECT_EQ(StoredNumber("Home", "ChkSecurity"), -1) << "not stored before the form";

    messages.Answer(IDYES);
    ASSERT_TRUE(dialog.End(IDC_SETTINGS_OK));
    EXPECT_EQ(StoredNumber("Home", "ChkSecurity"), 2);
    EXPECT_EQ(StoredNumber("Home", "ChkPort"), 1995);
    EXPECT_EQ(StoredNumber("Home", "SendSecurity"), 1);
    EXPECT_EQ(StoredNumber("Home", "SendPort"), 587);

    // A security value of a later version: no choice shown, kept on "OK".
    FindAccount("Home")->ChkSecurity = 7;
    OpenDialog again;
    PostMessageA(again.accounts, WM_COMMAND, IDC_ACC_CHK_ADVANCED, 0);
    incoming = again.thread.WaitForWindow("Incoming mail server");
    ASSERT_NE(incoming, nullptr);
    EXPECT_EQ(Chosen(incoming, IDC_SERVER_SECURITY), -1);
    Click(incoming, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(incoming); }, 5000));
    ASSERT_TRUE(again.End(IDCANCEL));
    EXPECT_EQ(FindAccount("Home")->ChkSecurity, 7u);
}

// "&Profiles..." with an unsaved change asks on the Accounts page first,
// then whether to save the settings; "No" leaves the pages unsaved and the
// Profiles dialog opens; the pages are built again afterwards. (With the
// frame's system menu and Enter key.)
int g_profilesOpened;
int ProfilesStandIn(HWND, int mode)
{
    ++g_profilesOpened;
    return mode == PROFILES_BUSY_PROFILES ? 2 : -1;
}

TEST_F(SettingsDialogTest, ProfilesAsksOnTheAccountsPageFirst)
{
    Add("Home", "ann", "a1");
    g_profilesOpened = 0;
    WindowSeams seams = Seams();
    seams.openProfilesDialog = ProfilesStandIn;
    SetWindowSeams(&seams);
    OpenDialog dialog;
    // The frame: "About..." below a separator in the system menu, and Enter
    // moves on instead of closing.
    HMENU system = GetSystemMenu(dialog.frame, FALSE);
    char item[64] = "";
    GetMenuStringA(system, 3, item, sizeof item, MF_BYPOSITION);
    EXPECT_STREQ(item, "About...");
    EXPECT_EQ(GetMenuItemID(system, 3), static_cast<UINT>(IDM_ABOUT));
    EXPECT_EQ(GetMenuState(system, 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    Click(dialog.frame, IDOK);
    EXPECT_TRUE(IsWindowVisible(dialog.frame));
    SetText(dialog.accounts, IDC_ACC_NAME, "Renamed");

    messages.Answer(IDCANCEL);  // the account
    messages.Answer(IDCANCEL);  // the settings
    Click(dialog.frame, IDC_SETTINGS_PROFILES);
    EXPECT_EQ(Texts(messages.Messages()),
              (std::vector<std::string>{"Confirmation: Do you want save account \"Home\"?",
                                        "Pigeonwatch: Do you want save settings?"}));
    EXPECT_EQ(g_profilesOpened, 0);
    EXPECT_EQ(GetText(dialog.accounts, IDC_ACC_NAME), "Renamed");

    messages.Answer(IDCANCEL);
    messages.Answer(IDNO);
    Click(dialog.frame, IDC_SETTINGS_PROFILES);
    EXPECT_EQ(messages.Messages().size(), 4u);
    EXPECT_EQ(g_profilesOpened, 1);
    dialog.FindPages();
    ASSERT_NE(dialog.accounts, nullptr);
    EXPECT_EQ(GetText(dialog.accounts, IDC_ACC_NAME), "Home");
    EXPECT_EQ(WindowText(dialog.frame), "Settings: " + std::string(ActiveProfileName()));
    ASSERT_TRUE(dialog.End(IDCANCEL));
    EXPECT_NE(FindAccount("Home"), nullptr);
    EXPECT_EQ(FindAccount("Renamed"), nullptr);
}

// Every control of the Common page round-trips through "&OK".
TEST_F(SettingsDialogTest, CommonSettingsRoundTripThroughOk)
{
    const struct {
        int id;
        const char* value;
    } boxes[] = {
        {IDC_COM_SND_SYNC, "SndSync"},
        {IDC_COM_NOTIFY_ONCE, "NotifyOnlyOnce"},
        {IDC_COM_SHOW_PROGRESS, "ShowProgressWindow"},
        {IDC_COM_CONFIRM_DELETE, "ConfirmMsgDel"},
        {IDC_COM_SHOW_SOURCE, "ShowHdr"},
        {IDC_COM_SAVE_POSITION, "SavTxtWndPos"},
        {IDC_COM_CONFIRM_SAVE, "ConfirmReplySave"},
        {IDC_COM_WHOLE_MESSAGE, "WholeMsg"},
        {IDC_COM_ASK_LINES, "AskNLines"},
        {IDC_COM_START_ON_LOGON, "StartOnLogon"},
    };
    std::vector<bool> before;
    {
        OpenDialog dialog;
        HWND page = dialog.common;
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(IsChecked(page, IDC_COM_VISUAL_RESULT));  // the default, 1
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_COM_ALL_ACCOUNTS)));
        for (const auto& box : boxes) {
            before.push_back(IsChecked(page, box.id));
            Press(page, box.id);
        }
        Press(page, IDC_COM_VISUAL_FLASH);
        Press(page, IDC_COM_CHECK_ON_START);
        Press(page, IDC_COM_ALL_ACCOUNTS);
        SetText(page, IDC_COM_LINES, "25");
        SetText(page, IDC_COM_SOUND, "C:\\Sounds\\new.wav");
        SetText(page, IDC_COM_MAIL_READER, "C:\\Mail\\client.exe");
        SetText(page, IDC_COM_DOWNLOAD_ROOT, "C:\\Mail\\Saved\\");
        ASSERT_TRUE(dialog.End(IDC_SETTINGS_OK));
    }
    for (size_t i = 0; i < sizeof boxes / sizeof boxes[0]; ++i)
        EXPECT_EQ(StoredNumber("", boxes[i].value), before[i] ? 0 : 1) << boxes[i].value;
    EXPECT_EQ(StoredNumber("", "NewMailVisual"), 4);
    EXPECT_EQ(StoredNumber("", "Check On Start"), 2);
    EXPECT_EQ(StoredNumber("", "NLinesDwnLoad"), 25);
    EXPECT_EQ(StoredText("", "NewMailSound"), "C:\\Sounds\\new.wav");
    EXPECT_EQ(StoredText("", "MailReader"), "C:\\Mail\\client.exe");
    EXPECT_EQ(StoredText("", "DwnRtDir"), "C:\\Mail\\Saved\\");
    // "&OK" wrote the profile file too.
    EXPECT_NE(ReadWholeFile(profile).find("\"NLinesDwnLoad\"=dword:00000019"), std::string::npos);

    OpenDialog again;
    for (size_t i = 0; i < sizeof boxes / sizeof boxes[0]; ++i)
        EXPECT_EQ(IsChecked(again.common, boxes[i].id), !before[i]) << boxes[i].value;
    EXPECT_TRUE(IsChecked(again.common, IDC_COM_VISUAL_FLASH));
    EXPECT_TRUE(IsChecked(again.common, IDC_COM_ALL_ACCOUNTS));
    EXPECT_EQ(GetText(again.common, IDC_COM_LINES), "25");
    ASSERT_TRUE(again.End(IDCANCEL));
}

// "&Cancel" drops every change of the Common page but the click actions,
// which are stored when chosen; the double-click action becomes the tray
// menu's default at once.
int g_trayDefaults;

TEST_F(SettingsDialogTest, CancelKeepsOnlyTheClickActions)
{
    g_trayDefaults = 0;
    WindowSeams seams = Seams();
    seams.trayDefaultChanged = [] { ++g_trayDefaults; };
    SetWindowSeams(&seams);
    OpenDialog dialog;
    HWND page = dialog.common;
    Press(page, IDC_COM_NOTIFY_ONCE);
    SetText(page, IDC_COM_LINES, "99");

    // The double click: "&Check mail" then "All &Included" in the pop-up.
    PostMessageA(page, WM_COMMAND, IDC_COM_DOUBLE_CLICK, 0);
    ASSERT_NE(WaitForVisibleWindow("#32768", nullptr, 5000), nullptr);
    PostMessageA(page, WM_KEYDOWN, 'C', 0);
    PostMessageA(page, WM_KEYDOWN, 'I', 0);
    ASSERT_TRUE(PumpUntil([] { return g_trayDefaults == 1; }, 5000));
    EXPECT_EQ(StoredNumber("", "DefMenu"), IDM_CHECK_INCLUDED);

    // The single click: its list starts with "No single click action".
    PostMessageA(page, WM_COMMAND, IDC_COM_SINGLE_CLICK, 0);
    ASSERT_NE(WaitForVisibleWindow("#32768", nullptr, 5000), nullptr);
    PostMessageA(page, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(page, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(PumpUntil([] { return StoredNumber("", "SnglClickMenu") == 1; }, 5000));
    EXPECT_EQ(g_trayDefaults, 1);

    ASSERT_TRUE(dialog.End(IDCANCEL));
    EXPECT_EQ(StoredNumber("", "NotifyOnlyOnce"), -1);
    EXPECT_EQ(StoredNumber("", "NLinesDwnLoad"), -1);
    EXPECT_EQ(GlobalSettingsBlock()->NotifyOnlyOnce, 0);
    EXPECT_EQ(GlobalSettingsBlock()->NLinesDwnLoad, 10u);
    EXPECT_EQ(StoredNumber("", "DefMenu"), IDM_CHECK_INCLUDED);
}

// The font is stored in its text form on "&OK"; "&Cancel" drops a font
// chosen meanwhile. (The system's font dialog picks its own face when the
// stored one is not installed.)
constexpr int kFontFaceList = 1136;  // the font dialog's face list
TEST_F(SettingsDialogTest, TheResultWindowFontIsStoredAsText)
{
    ASSERT_TRUE(CopyText(GlobalSettingsBlock()->RFont, kRFontCapacity, "-16 700 0 0 >Tahoma") > 0);
    ASSERT_EQ(SaveGlobalSettings(), ST_OK);
    for (int end : {IDCANCEL, IDC_SETTINGS_OK}) {
        OpenDialog dialog;
        PostMessageA(dialog.common, WM_COMMAND, IDC_COM_FONT_BROWSE, 0);
        HWND font = dialog.thread.WaitForWindow("Font");
        ASSERT_NE(font, nullptr);
        const std::string chosenFace = GetText(font, kFontFaceList);
        PostMessageA(font, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(font); }, 5000));
        ASSERT_TRUE(dialog.End(end));
        const std::string stored = StoredText("", "RFont");
        if (end == IDCANCEL) {
            EXPECT_EQ(stored, "-16 700 0 0 >Tahoma");
            continue;
        }
        int height = 0, weight = 0, italic = 0, charSet = -1;
        char face[64] = "";
        ASSERT_EQ(sscanf(stored.c_str(), "%d %d %d %d >%63[^\n]", &height, &weight, &italic, &charSet, face), 5)
            << stored;
        EXPECT_LT(height, 0) << stored;
        EXPECT_GT(weight, 0) << stored;
        EXPECT_TRUE(italic == 0 || italic == 1) << stored;
        EXPECT_FALSE(chosenFace.empty());
        EXPECT_EQ(face, chosenFace) << stored;
    }
}

// The filter buttons reach the plug-in through its seams: hidden without
// it; "&Filters" makes the account's rule set first when it has none, and a
// set that cannot be made is reported.
struct FilterCalls {
    std::vector<std::string> initialized;
    std::vector<std::pair<void*, HWND>> modified;
    bool refuse = false;
} g_filters;

StatusCode InitializeStandIn(const char* name, void** context)
{
    g_filters.initialized.push_back(name);
    *context = g_filters.refuse ? nullptr : reinterpret_cast<void*>(0x1000 + g_filters.initialized.size());
    return g_filters.refuse ? ST_NOT_READY : ST_OK;
}

TEST_F(SettingsDialogTest, TheFilterButtonsReachThePlugInThroughItsSeams)
{
    Add("Home", "ann", "a1");
    {
        OpenDialog dialog;
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog.accounts, IDC_ACC_FILTERS)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog.accounts, IDC_ACC_GLOBAL_FILTERS)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog.common, IDC_COM_GLOBAL_FILTERS)));
        ASSERT_TRUE(dialog.End(IDCANCEL));
    }
    g_filters = FilterCalls{};
    WindowSeams seams = Seams();
    seams.filterAvailable = [] { return true; };
    seams.filterModify = [](void* set, HWND owner) {
        g_filters.modified.emplace_back(set, owner);
        return 0;
    };
    SetWindowSeams(&seams);
    FilterContextSeams contexts{};
    contexts.initialize = InitializeStandIn;
    SetFilterContextSeams(&contexts);

    OpenDialog dialog;
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog.accounts, IDC_ACC_FILTERS)));
    Click(dialog.accounts, IDC_ACC_FILTERS);
    Click(dialog.accounts, IDC_ACC_FILTERS);  // the set is made once
    Click(dialog.common, IDC_COM_GLOBAL_FILTERS);
    EXPECT_EQ(g_filters.initialized, (std::vector<std::string>{"Home", "_GLB_SETTINGS_"}));
    ASSERT_EQ(g_filters.modified.size(), 3u);
    EXPECT_EQ(g_filters.modified[0], std::make_pair(reinterpret_cast<void*>(0x1001), dialog.accounts));
    EXPECT_EQ(g_filters.modified[1].first, reinterpret_cast<void*>(0x1001));
    EXPECT_EQ(g_filters.modified[2], std::make_pair(reinterpret_cast<void*>(0x1002), dialog.common));

    // An account whose set cannot be made.
    g_filters.refuse = true;
    FindAccount("Home")->FilterContext = nullptr;
    Click(dialog.accounts, IDC_ACC_FILTERS);
    EXPECT_EQ(Texts(messages.Messages()), (std::vector<std::string>{"Error: Failed to initialize a filter (-1)."}));
    EXPECT_EQ(g_filters.modified.size(), 3u);
    ASSERT_TRUE(dialog.End(IDCANCEL));
    SetFilterContextSeams(nullptr);
    FindAccount("Home")->FilterContext = nullptr;
}

// "Uninstall Pigeonwatch" that goes ahead has closed the program under the
// dialog: the dialog ends and rebuilds nothing; declined, the pages are built
// again.
int g_uninstallAnswer;
int g_rebuilds;

int UninstallStandIn(bool full, HWND owner)
{
    EXPECT_FALSE(full);
    EXPECT_NE(owner, nullptr);
    if (g_uninstallAnswer == 1)
        DeactivateProfile();  // the program shuts down: the accounts are gone
    return g_uninstallAnswer;
}

LRESULT CALLBACK CountRebuilds(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_REBUILDTREE)
        ++g_rebuilds;
    return DefWindowProcA(window, message, wParam, lParam);
}

void MakeRebuildCounter()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = CountRebuilds;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PwRebuildCounter";
    RegisterClassA(&wc);
    CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
}

TEST_F(SettingsDialogTest, AnUninstallThatWentAheadEndsTheDialogWithoutRebuilding)
{
    Add("Home", "ann", "a1");
    WindowSeams seams = Seams();
    seams.uninstall = UninstallStandIn;
    SetWindowSeams(&seams);

    g_rebuilds = 0;
    g_uninstallAnswer = 0;
    {
        OpenDialog dialog(MakeRebuildCounter);
        Click(dialog.frame, IDC_SETTINGS_UNINSTALL);
        dialog.FindPages();
        ASSERT_NE(dialog.accounts, nullptr);
        EXPECT_EQ(ListViewColumn(dialog.List()), (std::vector<std::string>{"Home"}));
        ASSERT_TRUE(dialog.End(IDCANCEL));
    }
    EXPECT_EQ(g_rebuilds, 1);

    g_rebuilds = 0;
    g_uninstallAnswer = 1;
    {
        OpenDialog dialog(MakeRebuildCounter);
        PostMessageA(dialog.frame, WM_COMMAND, IDC_SETTINGS_UNINSTALL, 0);
        ASSERT_TRUE(dialog.thread.Join());
    }
    EXPECT_EQ(g_rebuilds, 0);
    EXPECT_FALSE(IsProfileActive());
}

// A check that runs when the dialog is asked for has ended before the
// dialog shows (and so before it can change or free an account).
struct SilentServer {
    SOCKET listener = INVALID_SOCKET;
    uint16_t port = 0;
    SilentServer()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(1, 1), &data);
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = inet_addr("127.0.0.1");
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener, 4);
        int length = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
    }
    ~SilentServer() { closesocket(listener); }
};

volatile LONG g_runningWhenShown = -1;
std::string g_caption;

DWORD WINAPI CloseWhenShown(void*)
{
    HWND frame = WaitForVisibleWindow("#32770", g_caption.c_str(), 20000);
    InterlockedExchange(&g_runningWhenShown, CheckRunning() ? 1 : 0);
    if (frame != nullptr)
        PostMessageA(frame, WM_COMMAND, IDCANCEL, 0);
    return 0;
}

TEST_F(SettingsDialogTest, ARunningCheckHasEndedBeforeTheDialogShows)
{
    SilentServer silent;
    Account* account = Add("Silent", "ann", "a1");
    SetOwnedText(&account->ChkServer, "127.0.0.1");
    account->ChkPort = silent.port;
    account->ChkTmout = 120;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PwSettingsOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance,
                                 nullptr);
    ASSERT_TRUE(SchedulerInit(owner));
    ASSERT_TRUE(CheckEngineInit(owner));
    Reschedule(SCHED_QUEUE_ALL);
    ASSERT_TRUE(CheckRunning());

    g_caption = "Settings: " + std::string(ActiveProfileName());
    HANDLE watcher = CreateThread(nullptr, 0, CloseWhenShown, nullptr, 0, nullptr);
    ShowSettingsDialog(nullptr);  // on the thread the engine belongs to
    WaitForSingleObject(watcher, 20000);
    CloseHandle(watcher);
    EXPECT_EQ(g_runningWhenShown, 0);
    EXPECT_FALSE(CheckRunning());
    EXPECT_STREQ(account->StatusText, "Operation canceled");
    CheckEngineClose();
    SchedulerStop();
    DestroyWindow(owner);
}

}  // namespace

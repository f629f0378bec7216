// The lines-to-read question, the password prompt and the send progress
// dialog, each run as its caller runs it and worked through its controls.
#include "app/ui/small_dialogs.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "app/resources/resource_ids.h"
#include "support/dialog_driver.h"

namespace {

TEST(LinesToRead, OkStoresNumberAndFlagCancelKeepsThem)
{
    struct Case {
        int button;
        const char* typed;
        bool checkWhole;
        int result;
        uint32_t lines;
        bool whole;
    } cases[] = {
        {IDOK, "25", true, 1, 25, true},
        {IDOK, "", false, 1, 0, false},  // an empty field: headers only
        {IDCANCEL, "99", true, 0, 10, false},
    };
    for (const auto& c : cases) {
        uint32_t lines = 10;
        bool whole = false;
        int result = -1;
        // The dialog runs modally on its own thread while this thread fills in and clicks its
        // controls, so the call only returns after the click below.
        DialogThread thread([&] { result = AskLinesToRead(nullptr, &lines, &whole); });
        HWND dialog = thread.WaitForDialog();
        ASSERT_NE(nullptr, dialog);
        // The starting values of 10 and false must show up in the controls, and Cancel must leave
        // them untouched in the caller's variables.
        EXPECT_EQ("10", GetText(dialog, IDC_LINES_COUNT));
        EXPECT_FALSE(IsChecked(dialog, IDC_LINES_WHOLE));
        SetText(dialog, IDC_LINES_COUNT, c.typed);
        SetChecked(dialog, IDC_LINES_WHOLE, c.checkWhole);
        Click(dialog, c.button);
        ASSERT_TRUE(thread.Join());
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.lines, lines);
        EXPECT_EQ(c.whole, whole);
    }
    // With no place to store the whole-message flag the call returns 0, and no dialog is driven
    // here.
    uint32_t lines = 0;
    EXPECT_EQ(0, AskLinesToRead(nullptr, &lines, nullptr));
}

// Gives the prompt the account name to show, whatever account is passed.
const char* NameOfAccount(const Account*)
{
    return "Work mail";
}

TEST(PasswordPrompt, ShowsAccountAndReturnsWhatWasTyped)
{
    struct Case {
        int button;
        const char* typed;
        StatusCode result;
    } cases[] = {
        {IDOK, "s3cret", ST_OK},
        {IDOK, "", ST_NOT_READY},
        {IDCANCEL, "s3cret", ST_CANCELLED},
    };
    // Installed before any prompt opens and reset to nullptr at the end so later tests don't see
    // it.
    SetAccountNameLookup(NameOfAccount);
    for (const auto& c : cases) {
        Account* account = AccountCreate();
        account->ChkLogin = strdup("ann");
        char* password = nullptr;
        // Holds a value no case expects, so a call that never assigns the result fails the check.
        StatusCode result = 0xFFFFFFFF;
        DialogThread thread([&] { result = AskPasswordForAccount(account, &password); });
        HWND dialog = thread.WaitForWindow("Pigeonwatch Password Prompt");
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ("Work mail", GetText(dialog, IDC_PASSWORD_ACCOUNT));
        EXPECT_EQ("ann", GetText(dialog, IDC_PASSWORD_LOGIN));
        // The password field must carry the ES_PASSWORD style, so typed characters are masked.
        EXPECT_NE(0, GetWindowLongA(GetDlgItem(dialog, IDC_PASSWORD_EDIT), GWL_STYLE) & ES_PASSWORD);
        SetText(dialog, IDC_PASSWORD_EDIT, c.typed);
        Click(dialog, c.button);
        ASSERT_TRUE(thread.Join());
        EXPECT_EQ(c.result, result);
        // Only OK hands back a string, which the test frees. An empty field or Cancel leave the
        // pointer null, and free accepts that.
        if (c.result == ST_OK) {
            ASSERT_NE(nullptr, password);
            EXPECT_STREQ(c.typed, password);
        } else {
            EXPECT_EQ(nullptr, password);
        }
        free(password);
        AccountRelease(account);
    }
    SetAccountNameLookup(nullptr);
    // A null output pointer gives ST_NOT_READY.
    EXPECT_EQ(ST_NOT_READY, AskPassword("a", "b", nullptr));
}

// A plain top-level window on the dialog's thread to own it.
HWND CreateOwner()
{
    // Created on the dialog's thread, because the owner of a modal dialog must belong to the
    // thread that runs it.
    return CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

TEST(SendProgress, OnlyCancelIsAvailableAndTheSenderClosesIt)
{
    // The send progress dialog borrows the check progress template.
    for (bool cancel : {false, true}) {
        // The dialog thread writes the owner before it opens the dialog, so the owner is set once
        // WaitForWindow has found the dialog.
        HWND owner = nullptr;
        int result = 0;
        DialogThread thread([&] {
            owner = CreateOwner();
            // With no server name, the title falls back to "Please wait...", as the check below
            // expects.
            result = ShowSendProgress(owner, cancel ? nullptr : "smtp.example.org");
            DestroyWindow(owner);
        });
        HWND dialog = thread.WaitForWindow("Send Mail Progress...");
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ(cancel ? "Please wait..." : "smtp.example.org", GetText(dialog, IDC_PROGRESS_TITLE));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_PROGRESS_SKIP)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));
        // This thread plays the sender.
        SetSendProgressText("Sending message", owner);
        EXPECT_EQ("Sending message", GetText(dialog, IDC_PROGRESS_STATUS));
        if (cancel)
            Click(dialog, IDCANCEL);
        else
            CloseSendProgress(owner);
        ASSERT_TRUE(thread.Join());
        // Closing from the sender ends the dialog with 1, and Cancel ends it with IDCANCEL.
        EXPECT_EQ(cancel ? IDCANCEL : 1, result);
    }
}

}  // namespace

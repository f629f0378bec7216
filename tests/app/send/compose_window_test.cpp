// The compose window in this process, on a thread of its own, worked through
// its controls and menu over a profile of two accounts: new messages,
// replies from the result window and the preview, forwards with their
// attachments, drafts saved and opened again, plain files opened, the
// attachment list, Close's question, the checks before sending, the stored
// place and the layout, several windows at once, the menu's commands and the
// address book buttons.
#include "app/send/compose_window.h"

#include "app/check/check_events.h"
#include "app/mime/mime_message.h"
#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/ui/menu_loop.h"
#include "app/ui/program_help.h"
#include "app/ui/window_seams.h"
#include "common/fixed_text.h"
#include "compose_driver.h"
#include "support/dialog_driver.h"
#include "support/registry_keys.h"
#include "support/test_files.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// The compose window's caption, which the recorded calls below also show as the owner of the
// settings and profiles dialogs.
const char kCaption[] = "Pigeonsend";

// The replaced dialogs and the help viewer each append one line here, so a test compares the calls
// made with a list of strings; SetUp empties it.
struct SeamCalls {
    std::vector<std::string> calls;
};
SeamCalls g_seams;

// Records the owner's caption, or "none" for no owner, instead of showing the settings dialog.
void SettingsSeam(HWND owner)
{
    g_seams.calls.push_back(std::string("settings ") + (owner != nullptr ? WindowText(owner) : "none"));
}
// Records the owner and the mode instead of showing the profiles dialog, and returns 2, which no
// test here checks.
int ProfilesSeam(HWND owner, int mode)
{
    g_seams.calls.push_back("profiles " + (owner != nullptr ? WindowText(owner) : std::string("none")) + " " +
                            std::to_string(mode));
    return 2;
}
// Records the help command and its data; the window and the file name are ignored.
void HelpViewer(HWND, const char*, UINT command, ULONG_PTR data)
{
    g_seams.calls.push_back("help " + std::to_string(command) + " " + std::to_string(data));
}

// An EXPECT rather than an ASSERT lets the helper return. On failure it returns null and fills in
// nothing.
Account* AddSender(const char* name, const char* fullName, const char* email, const char* server)
{
    Account* account = nullptr;
    EXPECT_EQ(AddAccount(name, &account), ST_OK) << name;
    if (account != nullptr) {
        SetOwnedText(&account->FullUserName, fullName);
        SetOwnedText(&account->Email, email);
        SetOwnedText(&account->SendServer, server);
    }
    return account;
}

// The caller owns the result and frees it with ReleaseMessage.
MimeMessage* Parse(const std::string& text)
{
    return ParseMessage(text.c_str(), text.size());
}

// The rows of the attachment list.
Texts AttachmentRows(HWND window)
{
    return ListViewColumn(GetDlgItem(window, IDC_COMPOSE_ATTACHMENTS));
}

// GetWindowRect gives screen coordinates. Mapping both corners from the screen (null) into the
// window makes the control rectangles comparable with each other and with GetClientRect.
RECT ClientRectOf(HWND window, int id)
{
    RECT rect{};
    GetWindowRect(GetDlgItem(window, id), &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Each test starts from a fresh profile with the accounts "Work" and "Home", and with the settings
// and profiles dialogs sent to the recording functions above. The window member is the one the
// helpers act on.
class ComposeWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seams = SeamCalls{};
        ASSERT_EQ(ActivateProfile(folder.File("Compose.pwpf").c_str()), ST_OK);
        work = AddSender("Work", "Ann Smith", "ann@work.example", "smtp.work.example");
        AddSender("Home", "Ann", "ann@home.example", "smtp.home.example");
        GlobalSettingsBlock()->ConfirmReplySave = 0;
        // Only the two dialog routes are changed in the routes Seams() returns before they are
        // installed.
        WindowSeams seams = Seams();
        seams.showSettingsDialog = SettingsSeam;
        seams.openProfilesDialog = ProfilesSeam;
        SetWindowSeams(&seams);
    }
    void TearDown() override
    {
        composer.reset();
        // The routes are reset after the compose thread is gone and before the profile is
        // deactivated.
        SetWindowSeams(nullptr);
        DeactivateProfile();
    }
    // Opens the window(s) that open() makes, on a thread of their own.
    HWND Open(std::function<void()> open)
    {
        // open runs on the new thread. A null window is reported but still returned, so callers
        // that need it check it themselves.
        composer = std::make_unique<ComposeThread>(std::move(open));
        window = composer->Window();
        EXPECT_NE(window, nullptr);
        return window;
    }
    // A null account leaves the choice to the window.
    HWND OpenNew(const char* account = nullptr)
    {
        return Open([account] { OpenComposeWindow(account, nullptr, nullptr, 0, false); });
    }
    // Reads from window, which tests with several windows point at the window they are checking.
    std::string Field(int id) const { return GetText(window, id); }

    TempFolder folder;
    MessageRecorder recorder;
    Account* work = nullptr;
    std::unique_ptr<ComposeThread> composer;
    HWND window = nullptr;
};

TEST_F(ComposeWindowTest, TheAccountChosenShowsItsSenderAndARebuildKeepsIt)
{
    struct Case {
        const char* given;
        const char* selected;
    };
    // Sorted; chosen by the beginning of the name, letter case ignored.
    const Case cases[] = {{nullptr, "Home"}, {"wo", "Work"}, {"WORK", "Work"}, {"Nowhere", "Home"}};
    for (const Case& c : cases) {
        OpenNew(c.given);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(WindowText(window), kCaption);
        EXPECT_EQ(ComboBoxTexts(window, IDC_COMPOSE_ACCOUNT), (Texts{"Home", "Work"}));
        EXPECT_EQ(Field(IDC_COMPOSE_ACCOUNT), c.selected) << (c.given ? c.given : "(none)");
        const std::string domain = c.selected[0] == 'H' ? "home" : "work";
        EXPECT_EQ(Field(IDC_COMPOSE_EMAIL), "ann@" + domain + ".example");
        for (int empty : {IDC_COMPOSE_TO, IDC_COMPOSE_CC, IDC_COMPOSE_BCC, IDC_COMPOSE_SUBJECT, IDC_COMPOSE_TEXT})
            EXPECT_EQ(Field(empty), "");
        // With nothing attached, the list and its label stay hidden.
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, IDC_COMPOSE_ATTACHMENTS)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, IDC_COMPOSE_ATTACHMENT_LABEL)));
        EXPECT_TRUE(composer->Close());
    }

    OpenNew();
    // Choosing an account fills in its name, address and send server.
    ChooseComboBoxText(window, IDC_COMPOSE_ACCOUNT, "Work");
    EXPECT_EQ(Field(IDC_COMPOSE_NAME), "Ann Smith");
    EXPECT_EQ(Field(IDC_COMPOSE_EMAIL), "ann@work.example");
    EXPECT_EQ(Field(IDC_COMPOSE_SERVER), "smtp.work.example");

    // After the Settings: a new account is listed, the chosen one and what
    // the user typed stay.
    SetText(window, IDC_COMPOSE_NAME, "Ann S.");
    AddSender("Archive", "Old", "old@example.org", "smtp.old.example");
    // The message sent after the accounts change. The combo box is refilled in sorted order, while
    // the selection and the edited name stay.
    SendMessageA(window, UM_REBUILDTREE, 0, 0);
    EXPECT_EQ(ComboBoxTexts(window, IDC_COMPOSE_ACCOUNT), (Texts{"Archive", "Home", "Work"}));
    EXPECT_EQ(Field(IDC_COMPOSE_ACCOUNT), "Work");
    EXPECT_EQ(Field(IDC_COMPOSE_NAME), "Ann S.");
    // The chosen account gone: the first one, with its sender.
    ASSERT_EQ(DeleteAccount(FindAccount("Work")), ST_OK);
    SendMessageA(window, UM_REBUILDTREE, 0, 0);
    EXPECT_EQ(Field(IDC_COMPOSE_ACCOUNT), "Archive");
    EXPECT_EQ(Field(IDC_COMPOSE_NAME), "Old");
    EXPECT_EQ(Field(IDC_COMPOSE_SERVER), "smtp.old.example");
    EXPECT_TRUE(composer->Close());
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(ComposeWindowTest, ARepliedEntryGetsItsSubjectOnceAndItsReplyAddress)
{
    struct Case {
        const char* subject;
        const char* replyTo;
        const char* expectedSubject;
        const char* expectedTo;
    };
    // A subject that already starts with "RE:" in any case is kept; otherwise "RE: " is put in
    // front, also for an empty subject. To is the entry's Reply-To when it has one, else its From.
    const Case cases[] = {
        {"Hello", "", "RE: Hello", "Carol <carol@example.com>"},
        {"RE: Hello", "replies@example.com", "RE: Hello", "replies@example.com"},
        {"re: hello", "", "re: hello", "Carol <carol@example.com>"},
        {"", "", "RE: ", "Carol <carol@example.com>"},
    };
    for (const Case& c : cases) {
        MessageEntry entry{};
        CopyText(entry.From, sizeof entry.From, "Carol <carol@example.com>");
        CopyText(entry.ReplyTo, sizeof entry.ReplyTo, c.replyTo);
        CopyText(entry.Subject, sizeof entry.Subject, c.subject);
        // The lambda holds its own copy of the entry and passes that copy's address.
        Open([entry] { OpenComposeWindow("Work", &entry, nullptr, 0, false); });
        EXPECT_EQ(Field(IDC_COMPOSE_SUBJECT), c.expectedSubject);
        EXPECT_EQ(Field(IDC_COMPOSE_TO), c.expectedTo);
        EXPECT_EQ(Field(IDC_COMPOSE_CC), "");
        // A reply from a list entry has no body to quote, so the text stays empty.
        EXPECT_EQ(Field(IDC_COMPOSE_TEXT), "");
        EXPECT_EQ(Field(IDC_COMPOSE_ACCOUNT), "Work");
        EXPECT_TRUE(composer->Close());
    }
}

TEST_F(ComposeWindowTest, AReplyFromThePreviewQuotesItsTextKeepsCcAndUsesReplyTo)
{
    // Reply-To wins over From for To. The Cc header carries over to Cc, and Envelope-To becomes
    // the sender address instead of the account's own.
    const std::string mail = Crlf(
        "From: Carol <carol@example.com>\n"
        "Reply-To: Team <team@example.com>\n"
        "To: ann@work.example\n"
        "Cc: Bob <bob@example.org>, dan@example.net\n"
        "Subject: Plans\n"
        "Envelope-To: ann.smith@work.example\n"
        "MIME-Version: 1.0\n"
        "Content-Type: multipart/alternative; boundary=\"alt\"\n"
        "\n"
        "--alt\n"
        "Content-Type: text/plain; charset=us-ascii\n"
        "\n"
        "Line one\n"
        "\n"
        "Line two\n"
        "--alt\n"
        "Content-Type: text/html; charset=us-ascii\n"
        "\n"
        "<p>HTML line</p>\n"
        "--alt--\n");
    Open([mail] {
        MimeMessage* message = Parse(mail);
        // WantPlainText quotes the text/plain alternative and leaves the HTML one out.
        OpenComposeWindow("Work", nullptr, message, WantPlainText, false);
        ReleaseMessage(message);  // the window keeps copies of what it took
    });
    EXPECT_EQ(Field(IDC_COMPOSE_SUBJECT), "RE: Plans");
    EXPECT_EQ(Field(IDC_COMPOSE_TO), "Team <team@example.com>");
    EXPECT_EQ(Field(IDC_COMPOSE_CC), "Bob <bob@example.org>, dan@example.net");
    EXPECT_EQ(Field(IDC_COMPOSE_EMAIL), "ann.smith@work.example");
    // Each line gets "> ", the blank one too, and the final line break is dropped.
    EXPECT_EQ(Field(IDC_COMPOSE_TEXT), "> Line one\r\n> \r\n> Line two");
    // The filled-in text does not count as modified, so closing does not ask to save it even when
    // set to ask.
    EXPECT_EQ(SendDlgItemMessageA(window, IDC_COMPOSE_TEXT, EM_GETMODIFY, 0, 0), 0);
    EXPECT_TRUE(composer->Close());

    // The HTML view replied to; a saved copy whose From is its first line.
    Open([mail] {
        MimeMessage* message = Parse(mail);
        OpenComposeWindow("Work", nullptr, message, WantHtmlText, false);
        ReleaseMessage(message);
    });
    // rfind from position 0 only checks whether the text starts with "> HTML line".
    EXPECT_EQ(Field(IDC_COMPOSE_TEXT).rfind("> HTML line", 0), 0u) << Field(IDC_COMPOSE_TEXT);
    EXPECT_TRUE(composer->Close());
    const std::string copy = Crlf("From: First <first@example.org>\nSubject: Copy\n\nText\n");
    Open([copy] {
        MimeMessage* message = Parse(copy);
        // With no account named and no Envelope-To, the first account in sorted order, Home,
        // supplies the address.
        OpenComposeWindow(nullptr, nullptr, message, WantPlainText, false);
        ReleaseMessage(message);
    });
    EXPECT_EQ(Field(IDC_COMPOSE_TO), "First <first@example.org>");
    EXPECT_EQ(Field(IDC_COMPOSE_SUBJECT), "RE: Copy");
    EXPECT_EQ(Field(IDC_COMPOSE_EMAIL), "ann@home.example");  // no Envelope-To
    EXPECT_TRUE(composer->Close());
}

// A mail with a text part and four attachments: base64, quoted-printable,
// one without a transfer encoding and an empty one.
std::string ForwardedMail(const char* subject)
{
    // Only data.bin and notes.txt are expected in the window (see the forward test). The part with
    // no transfer encoding and the empty part are not taken over.
    return Crlf(std::string("From: Carol <carol@example.com>\nSubject: ") + subject +
                "\n"
                "MIME-Version: 1.0\n"
                "Content-Type: multipart/mixed; boundary=\"mix\"\n"
                "\n"
                "--mix\n"
                "Content-Type: text/plain\n"
                "\n"
                "See the files.\n"
                "--mix\n"
                "Content-Type: application/octet-stream; name=\"data.bin\"\n"
                "Content-Transfer-Encoding: base64\n"
                "\n"
                "AAECAwT/\n"
                "--mix\n"
                "Content-Type: text/plain; name=\"notes.txt\"\n"
                "Content-Transfer-Encoding: quoted-printable\n"
                "\n"
                "caf=E9 =3D 1\n"
                "--mix\n"
                "Content-Type: text/plain; name=\"plain.txt\"\n"
                "\n"
                "not encoded\n"
                "--mix\n"
                "Content-Type: application/octet-stream; name=\"empty.bin\"\n"
                "Content-Transfer-Encoding: base64\n"
                "\n"
                "\n"
                "--mix--\n");
}

TEST_F(ComposeWindowTest, AForwardTakesTheTextAndTheAttachmentsThatDecode)
{
    struct Case {
        const char* subject;
        const char* expected;
    };
    // "Fw: x" keeps its prefix because the check ignores case; only "x" gains "FW: ".
    const Case cases[] = {{"Fw: x", "Fw: x"}, {"x", "FW: x"}, {"FW: Report", "FW: Report"}};
    for (const Case& c : cases) {
        const std::string mail = ForwardedMail(c.subject);
        Open([mail] {
            MimeMessage* message = Parse(mail);
            OpenComposeWindow("Work", nullptr, message, 0, true);
            ReleaseMessage(message);
        });
        EXPECT_EQ(Field(IDC_COMPOSE_SUBJECT), c.expected);
        // A forward starts with no recipient and takes the text part as its text.
        EXPECT_EQ(Field(IDC_COMPOSE_TO), "");
        EXPECT_EQ(Field(IDC_COMPOSE_TEXT), "See the files.");
        // Taken-over attachments are listed by bare name, while files attached from disk show
        // their full path.
        EXPECT_EQ(AttachmentRows(window), (Texts{"data.bin", "notes.txt"}));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, IDC_COMPOSE_ATTACHMENTS)));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, IDC_COMPOSE_ATTACHMENT_LABEL)));
        // The text moved down below the list.
        EXPECT_GT(ClientRectOf(window, IDC_COMPOSE_TEXT).top, ClientRectOf(window, IDC_COMPOSE_ATTACHMENTS).bottom);
        EXPECT_TRUE(composer->Close());
    }
}

TEST_F(ComposeWindowTest, ADraftIsSavedExactlyAndOpensAgainAsTyped)
{
    // A lone dot, a leading dot, a blank line and quotes, all of which the file must hold
    // untouched.
    const std::string text = "First line\r\n.\r\n.hidden\r\n\r\nLast \"quoted\" line";
    struct Case {
        const char* cc;
        const char* bcc;
        std::string header;
    };
    // The header has a bare From, a To line, CC and BCC only when they are filled, the subject and
    // the X-Unsent mark, then a blank line and the text with no line break added.
    const Case cases[] = {
        {"", "", "From:\r\nTo: bob@example.org\r\nSubject: Plans: <draft>\r\nX-Unsent: 1\r\n\r\n"},
        {"cc@example.org", "Hidden <bcc@example.org>",
         "From:\r\nTo: bob@example.org\r\nCC: cc@example.org\r\nBCC: Hidden <bcc@example.org>\r\n"
         "Subject: Plans: <draft>\r\nX-Unsent: 1\r\n\r\n"},
    };
    for (const Case& c : cases) {
        OpenNew("Work");
        SetText(window, IDC_COMPOSE_TO, "bob@example.org");
        SetText(window, IDC_COMPOSE_CC, c.cc);
        SetText(window, IDC_COMPOSE_BCC, c.bcc);
        SetText(window, IDC_COMPOSE_SUBJECT, "Plans: <draft>");
        SetText(window, IDC_COMPOSE_TEXT, text.c_str());
        // Each case writes its own file, named after whether copies are filled.
        const std::string path = folder.File(std::string("draft") + (c.cc[0] != '\0' ? "-copies" : "") + ".txt");
        // The name offered by the save dialog is the subject without ':', '<' and '>'.
        EXPECT_EQ(composer->ChooseFile(window, IDM_SAVE_AS, "Save As", path), "Plans draft");
        EXPECT_EQ(ReadWholeFile(path), c.header + text);
        EXPECT_TRUE(composer->Close());

        // Opened in another window: the fields and the text as they were.
        OpenNew("Home");
        // The X-Unsent mark makes the file open as a draft, so all its header fields come back.
        // The Home window keeps its own account, since the draft's From is empty.
        EXPECT_EQ(composer->ChooseFile(window, IDM_OPEN, "Open file", path), "");
        EXPECT_EQ(Field(IDC_COMPOSE_TO), "bob@example.org");
        EXPECT_EQ(Field(IDC_COMPOSE_CC), c.cc);
        EXPECT_EQ(Field(IDC_COMPOSE_BCC), c.bcc);
        EXPECT_EQ(Field(IDC_COMPOSE_SUBJECT), "Plans: <draft>");
        EXPECT_EQ(Field(IDC_COMPOSE_TEXT), text);
        EXPECT_EQ(Field(IDC_COMPOSE_ACCOUNT), "Home");
        // Text loaded from a draft does not count as modified.
        EXPECT_EQ(SendDlgItemMessageA(window, IDC_COMPOSE_TEXT, EM_GETMODIFY, 0, 0), 0);
        EXPECT_TRUE(composer->Close());
    }
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(ComposeWindowTest, OpeningAFileWithoutTheDraftMarkReplacesOnlyTheText)
{
    struct Case {
        const char* file;
        const char* text;
    };
    // Without the X-Unsent mark, To and Subject stay and only the text is replaced. Plain text
    // comes in as it is, with LF endings turned into CRLF, and a saved mail gives only its text
    // part, its own header ignored.
    const Case cases[] = {
        // Plain text, a blank line and a colon in its first line included.
        {"Note: buy milk\r\n\r\nand bread\r\n.\r\n", "Note: buy milk\r\n\r\nand bread\r\n.\r\n"},
        {"Unix lines\n\nend\n", "Unix lines\r\n\r\nend\r\n"},
        // A saved mail: its text part.
        {"From: Carol <carol@example.com>\r\nSubject: Old\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
         "Mail text\r\n--b--\r\n",
         "Mail text"},
    };
    for (const Case& c : cases) {
        OpenNew("Work");
        SetText(window, IDC_COMPOSE_TO, "keep@example.org");
        SetText(window, IDC_COMPOSE_SUBJECT, "Kept");
        SetText(window, IDC_COMPOSE_TEXT, "replaced");
        const std::string path = folder.File("plain.txt");
        WriteWholeFile(path, c.file);
        composer->ChooseFile(window, IDM_OPEN, "Open file", path);
        EXPECT_EQ(Field(IDC_COMPOSE_TEXT), c.text) << c.file;
        EXPECT_EQ(Field(IDC_COMPOSE_TO), "keep@example.org");
        EXPECT_EQ(Field(IDC_COMPOSE_SUBJECT), "Kept");
        EXPECT_TRUE(composer->Close());
    }
}

TEST_F(ComposeWindowTest, CloseAsksToSaveAChangedTextOnlyWhenSetToAsk)
{
    GlobalSettingsBlock()->ConfirmReplySave = 1;
    OpenNew("Work");
    SetText(window, IDC_COMPOSE_SUBJECT, "Unsaved");
    TypeInto(window, IDC_COMPOSE_TEXT, "typed words");

    recorder.Answer(IDCANCEL);
    PostMessageA(window, WM_COMMAND, IDC_COMPOSE_CLOSE, 0);
    // The command was posted, so the test can wait while the window's thread sits in the question;
    // Cancel keeps the window open.
    ASSERT_TRUE(PumpUntil([&] { return recorder.Messages().size() == 1; }, 10000));
    const ShownMessage asked = recorder.Messages()[0];
    EXPECT_EQ(asked.title, "Pigeonwatch");
    EXPECT_EQ(asked.text, "Do you want to save this message?");
    // 0xF masks the button group of the style, which MB_YESNOCANCEL sets.
    EXPECT_EQ(asked.style & 0xF, UINT(MB_YESNOCANCEL));
    EXPECT_TRUE(IsWindow(window));

    // Yes, then the save dialog cancelled: still open.
    recorder.Answer(IDYES);
    // IDCANCEL asks the window to close, as Close does. After Yes the save dialog opens with
    // "Unsaved" as its name, and cancelling it keeps the window open.
    EXPECT_EQ(composer->ChooseFile(window, IDCANCEL, "Save As", ""), "Unsaved");
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(recorder.Messages().size(), 2u);

    // Yes and a name: saved, then closed.
    const std::string path = folder.File("kept.txt");
    recorder.Answer(IDYES);
    // Yes and a file name: the message is saved and then the window closes.
    composer->ChooseFile(window, IDCANCEL, "Save As", path);
    EXPECT_TRUE(composer->WaitClosed());
    // To is empty, so its line is "To: " with a space, while From stays bare.
    EXPECT_EQ(ReadWholeFile(path), "From:\r\nTo: \r\nSubject: Unsaved\r\nX-Unsent: 1\r\n\r\ntyped words");

    // No closes without saving; an unchanged text is not asked about.
    OpenNew("Work");
    TypeInto(window, IDC_COMPOSE_TEXT, "more words");
    recorder.Answer(IDNO);
    EXPECT_TRUE(composer->Close());
    // The question answered No is the fourth box.
    EXPECT_EQ(recorder.Messages().size(), 4u);
    MessageEntry entry{};
    CopyText(entry.Subject, sizeof entry.Subject, "Hello");
    // A reply whose text was never changed closes without a question, so the count stays at four.
    Open([entry] { OpenComposeWindow("Work", &entry, nullptr, 0, false); });
    EXPECT_TRUE(composer->Close());
    EXPECT_EQ(recorder.Messages().size(), 4u);
    // Not set to ask: a changed text closes at once.
    GlobalSettingsBlock()->ConfirmReplySave = 0;
    OpenNew("Work");
    TypeInto(window, IDC_COMPOSE_TEXT, "words");
    // When not set to ask, the changed text closes without a fifth box.
    EXPECT_TRUE(composer->Close());
    EXPECT_EQ(recorder.Messages().size(), 4u);
}

TEST_F(ComposeWindowTest, AttachedFilesAreListedAndTheDeleteKeyRemovesThem)
{
    const std::string first = folder.File("first.bin");
    const std::string second = folder.File("second.txt");
    const std::string empty = folder.File("empty.txt");
    WriteWholeFile(first, "one");
    WriteWholeFile(second, "two");
    WriteWholeFile(empty, "");
    OpenNew("Work");
    // Cancelled with nothing attached: the list stays hidden.
    composer->ChooseFile(window, IDC_COMPOSE_ATTACH, "Open file", "");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, IDC_COMPOSE_ATTACHMENTS)));
    composer->ChooseFile(window, IDC_COMPOSE_ATTACH, "Open file", first);
    composer->ChooseFile(window, IDC_COMPOSE_ATTACH, "Open file", second);
    // Files from disk are listed by full path, in the order they were attached.
    EXPECT_EQ(AttachmentRows(window), (Texts{first, second}));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, IDC_COMPOSE_ATTACHMENTS)));
    // An empty file is refused with a message and not listed.
    composer->ChooseFile(window, IDC_COMPOSE_ATTACH, "Open file", empty);
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0].text, "The file \"" + empty + "\" cannot be read, or it is empty.");
    EXPECT_EQ(AttachmentRows(window), (Texts{first, second}));

    // After row 0 is deleted, second.txt becomes row 0 and takes the selection and focus, so
    // Delete works again right away.
    EXPECT_TRUE(PressDeleteOnRow(GetDlgItem(window, IDC_COMPOSE_ATTACHMENTS), 0));
    EXPECT_EQ(AttachmentRows(window), (Texts{second}));
    HWND list = GetDlgItem(window, IDC_COMPOSE_ATTACHMENTS);
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), 0);
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), 0);
    EXPECT_TRUE(PressDeleteOnRow(GetDlgItem(window, IDC_COMPOSE_ATTACHMENTS), 0));
    EXPECT_EQ(AttachmentRows(window), Texts{});
    // Removing the last attachment hides the list and its label again.
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, IDC_COMPOSE_ATTACHMENT_LABEL)));
    EXPECT_TRUE(composer->Close());
}

TEST_F(ComposeWindowTest, WhatCannotBeSentIsSaidAndNothingIsSent)
{
    struct Case {
        const char* what;
        std::function<void(HWND)> change;
        const char* message;
    };
    // Each case first restores a valid form, then breaks one thing. A CR, LF or other control
    // character in To, Subject or Name is refused, because it would otherwise turn into extra
    // header lines or protocol commands.
    const Case cases[] = {
        {"no recipients", [](HWND w) { SetText(w, IDC_COMPOSE_TO, ""); }, "No recipients."},
        {"nothing to send",
         [](HWND w) {
             SetText(w, IDC_COMPOSE_SUBJECT, "");
             SetText(w, IDC_COMPOSE_TEXT, "");
         },
         "Message and Subject are empty. Nothing to send."},
        {"no server", [](HWND w) { SetText(w, IDC_COMPOSE_SERVER, ""); }, "Send server name is empty."},
        {"a line break in To",
         [](HWND w) { SetText(w, IDC_COMPOSE_TO, "bob@example.org\r\nRCPT TO:<eve@example.org>"); },
         "The field \"To\" contains a line break or another control character. Remove it and try again."},
        {"a control character in the subject", [](HWND w) { SetText(w, IDC_COMPOSE_SUBJECT, "Hi\x1b[2J"); },
         "The field \"Subject\" contains a line break or another control character. Remove it and try again."},
        {"a line break in the name", [](HWND w) { SetText(w, IDC_COMPOSE_NAME, "Ann\nBcc: eve@example.org"); },
         "The field \"Name\" contains a line break or another control character. Remove it and try again."},
    };
    OpenNew("Work");
    for (const Case& c : cases) {
        SetText(window, IDC_COMPOSE_TO, "bob@example.org");
        SetText(window, IDC_COMPOSE_NAME, "Ann Smith");
        SetText(window, IDC_COMPOSE_SERVER, "127.0.0.1");
        SetText(window, IDC_COMPOSE_SUBJECT, "Subject");
        SetText(window, IDC_COMPOSE_TEXT, "Text");
        c.change(window);
        const size_t before = recorder.Messages().size();
        // Sent rather than posted: the checks show their box before any send starts, so the box is
        // recorded by the time SendMessageA returns.
        SendMessageA(window, WM_COMMAND, IDC_COMPOSE_SEND, 0);
        ASSERT_EQ(recorder.Messages().size(), before + 1) << c.what;
        const ShownMessage shown = recorder.Messages().back();
        EXPECT_EQ(shown.title, "Error") << c.what;
        EXPECT_EQ(shown.text, c.message) << c.what;
        // A refused message leaves the button reading "&Send".
        EXPECT_EQ(WindowText(GetDlgItem(window, IDC_COMPOSE_SEND)), "&Send") << c.what;
    }
    EXPECT_TRUE(composer->Close());

    // Without any account.
    ASSERT_EQ(DeleteAccount(FindAccount("Work")), ST_OK);
    ASSERT_EQ(DeleteAccount(FindAccount("Home")), ST_OK);
    // With no account left, the combo box is empty, and sending stops at the account lookup
    // although every field is filled in.
    OpenNew();
    EXPECT_EQ(Field(IDC_COMPOSE_ACCOUNT), "");
    SetText(window, IDC_COMPOSE_TO, "bob@example.org");
    SetText(window, IDC_COMPOSE_SERVER, "127.0.0.1");
    SetText(window, IDC_COMPOSE_TEXT, "Text");
    SendMessageA(window, WM_COMMAND, IDC_COMPOSE_SEND, 0);
    EXPECT_EQ(recorder.Messages().back().text, "Can't get account.");
    EXPECT_TRUE(composer->Close());
}

TEST_F(ComposeWindowTest, TheWindowKeepsItsPlaceAndItsLayoutFollowsItsSize)
{
    // The stored place and size become the window's frame; S 0 means not maximized, as the value
    // read back below shows.
    SetSetting(SETTING_COMP_X, 60);
    SetSetting(SETTING_COMP_Y, 50);
    SetSetting(SETTING_COMP_W, 900);
    SetSetting(SETTING_COMP_H, 700);
    SetSetting(SETTING_COMP_S, 0);
    OpenNew("Work");
    RECT frame;
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, 60);
    EXPECT_EQ(frame.top, 50);
    EXPECT_EQ(frame.right - frame.left, 900);
    EXPECT_EQ(frame.bottom - frame.top, 700);

    // The groups share the width, the fields stretch with them, the list and
    // the text take the width, the text the height, the buttons the corners.
    RECT client;
    GetClientRect(window, &client);
    const RECT from = ClientRectOf(window, IDC_COMPOSE_FROM_GROUP);
    const RECT to = ClientRectOf(window, IDC_COMPOSE_TO_GROUP);
    // The two groups are equal within a pixel and placed like mirror images: From's left margin
    // equals the gap to the right of To.
    EXPECT_NEAR(from.right - from.left, to.right - to.left, 1);
    EXPECT_EQ(from.left, client.right - to.right);
    // (Dialog units become pixels one rectangle at a time: a pixel either way.)
    EXPECT_NEAR(to.right - ClientRectOf(window, IDC_COMPOSE_SUBJECT).right,
                from.right - ClientRectOf(window, IDC_COMPOSE_SERVER).right, 1);
    EXPECT_GT(ClientRectOf(window, IDC_COMPOSE_TO_BUTTON).left, to.left);
    const RECT text = ClientRectOf(window, IDC_COMPOSE_TEXT);
    const RECT close = ClientRectOf(window, IDC_COMPOSE_CLOSE);
    const RECT attach = ClientRectOf(window, IDC_COMPOSE_ATTACH);
    EXPECT_EQ(text.left, from.left);
    EXPECT_NEAR(text.right, to.right, 1);
    EXPECT_NEAR(close.right, to.right, 1);
    EXPECT_EQ(attach.left, from.left);
    EXPECT_EQ(attach.bottom, close.bottom);
    EXPECT_LT(text.bottom, close.top);
    EXPECT_GT(text.bottom, close.top - 20);
    EXPECT_EQ(text.top, ClientRectOf(window, IDC_COMPOSE_ATTACHMENT_LABEL).top);  // no attachments

    // It cannot be made smaller than it was made, nor lower than its layout needs.
    SetWindowPos(window, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(window, &frame);
    EXPECT_GT(frame.right - frame.left, 500);
    EXPECT_GT(frame.bottom - frame.top, 200);
    EXPECT_GT(ClientRectOf(window, IDC_COMPOSE_TEXT).bottom - ClientRectOf(window, IDC_COMPOSE_TEXT).top, 40);
    EXPECT_GT(ClientRectOf(window, IDC_COMPOSE_SEND).left, ClientRectOf(window, IDC_COMPOSE_ATTACH).right);

    // Closing writes the new place and size back to the stored settings.
    SetWindowPos(window, nullptr, 30, 40, 800, 600, SWP_NOZORDER);
    EXPECT_TRUE(composer->Close());
    intptr_t x = 0, y = 0, w = 0, h = 0, maximized = -1;
    GetSetting(SETTING_COMP_X, &x);
    GetSetting(SETTING_COMP_Y, &y);
    GetSetting(SETTING_COMP_W, &w);
    GetSetting(SETTING_COMP_H, &h);
    GetSetting(SETTING_COMP_S, &maximized);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(maximized, 0);

    // With S at 1, the next window opens maximized.
    SetSetting(SETTING_COMP_S, 1);
    OpenNew("Work");
    EXPECT_TRUE(IsZoomed(window));
    EXPECT_TRUE(composer->Close());
    // Not kept when "Save window position" is off.
    SetSetting(SETTING_COMP_S, 0);
    // With window positions not saved, the stored frame 800 wide is not used.
    GlobalSettingsBlock()->SavTxtWndPos = 0;
    OpenNew("Work");
    GetWindowRect(window, &frame);
    EXPECT_NE(frame.right - frame.left, 800);
    EXPECT_TRUE(composer->Close());
}

TEST_F(ComposeWindowTest, SeveralWindowsKeepTheirOwnState)
{
    const std::string mail = ForwardedMail("Files");
    // One thread opens both windows, a blank Home message and a Work forward, so they share its
    // message loop.
    composer = std::make_unique<ComposeThread>([mail] {
        OpenComposeWindow("Home", nullptr, nullptr, 0, false);
        MimeMessage* message = Parse(mail);
        OpenComposeWindow("Work", nullptr, message, 0, true);
        ReleaseMessage(message);
    });
    const std::vector<HWND> windows = composer->Windows(2);
    ASSERT_EQ(windows.size(), 2u);
    // The order of the two windows is not relied on, so the forward is found by its subject.
    HWND forward = GetText(windows[0], IDC_COMPOSE_SUBJECT) == "FW: Files" ? windows[0] : windows[1];
    HWND fresh = forward == windows[0] ? windows[1] : windows[0];
    EXPECT_EQ(AttachmentRows(forward), (Texts{"data.bin", "notes.txt"}));
    EXPECT_EQ(AttachmentRows(fresh), Texts{});
    EXPECT_EQ(GetText(fresh, IDC_COMPOSE_ACCOUNT), "Home");
    EXPECT_EQ(GetText(forward, IDC_COMPOSE_ACCOUNT), "Work");

    window = forward;
    EXPECT_TRUE(PressDeleteOnRow(GetDlgItem(window, IDC_COMPOSE_ATTACHMENTS), 0));
    EXPECT_EQ(AttachmentRows(forward), (Texts{"notes.txt"}));
    window = fresh;
    // Closing one window leaves the thread and the other window running.
    EXPECT_TRUE(composer->CloseOne(fresh));
    // The other one goes on.
    window = forward;
    EXPECT_TRUE(PressDeleteOnRow(GetDlgItem(window, IDC_COMPOSE_ATTACHMENTS), 0));
    EXPECT_EQ(AttachmentRows(forward), Texts{});
    EXPECT_EQ(GetText(forward, IDC_COMPOSE_SUBJECT), "FW: Files");
    EXPECT_TRUE(composer->CloseOne(forward));
    // The thread ends once its last window is gone.
    EXPECT_TRUE(composer->WaitClosed());
}

TEST_F(ComposeWindowTest, TheMenuReachesHelpSettingsAndProfilesAndMarksItsLoop)
{
    // Help goes to the recording viewer, under a fixed help file name.
    SetHelpFile("Z:\\pigeonwatch.hlp");
    SetHelpViewer(HelpViewer);
    OpenNew("Work");
    struct Case {
        UINT message;
        WPARAM command;
        const char* call;
    };
    // Context help is expected as HELP_CONTEXT with one fixed context number, the same for the
    // menu item and for WM_HELP.
    const std::string help = std::to_string(HELP_CONTEXT) + " " + std::to_string(0x20600);
    const Case cases[] = {
        {WM_COMMAND, IDM_HELP, "help 3 0"},  // HELP_CONTENTS
        {WM_COMMAND, IDM_COMPOSE_HELP, nullptr},
        {WM_HELP, 0, nullptr},
        {WM_COMMAND, IDM_SETTINGS, "settings Pigeonsend"},
        {WM_COMMAND, IDM_PROFILES, "profiles Pigeonsend 3"},
    };
    for (const Case& c : cases) {
        g_seams.calls.clear();
        HELPINFO info{};
        info.cbSize = sizeof info;
        // WM_HELP carries a pointer to a HELPINFO in lParam; the other messages get 0.
        SendMessageA(window, c.message, c.command, c.message == WM_HELP ? reinterpret_cast<LPARAM>(&info) : 0);
        // Each command must make exactly one recorded call; a null call stands for the context
        // help line.
        EXPECT_EQ(g_seams.calls, Texts{c.call != nullptr ? c.call : "help " + help}) << c.command;
    }
    // Ctrl+R and Ctrl+F reach every window through the accelerator table:
    // here they do nothing.
    SendMessageA(window, WM_COMMAND, IDM_REPLY, 0);
    SendMessageA(window, WM_COMMAND, IDM_FORWARD, 0);
    EXPECT_TRUE(IsWindow(window));

    // Entering the menu loop sets what InMenuLoop reports, and leaving it clears that again.
    SendMessageA(window, WM_ENTERMENULOOP, FALSE, 0);
    EXPECT_TRUE(InMenuLoop());
    SendMessageA(window, WM_EXITMENULOOP, FALSE, 0);
    EXPECT_FALSE(InMenuLoop());
    EXPECT_TRUE(composer->Close());
    // Viewer and help file are reset so later tests do not reach the recording viewer.
    SetHelpViewer(nullptr);
    SetHelpFile("");
}

TEST_F(ComposeWindowTest, TheAddressButtonsOpenThePickerOnTheWindowsFields)
{
    // A single tab-separated contact; the environment variable names the file that holds the
    // picker's contacts.
    const std::string contacts = folder.File("contacts.txt");
    WriteWholeFile(contacts, "Ann Smith\tann@example.org\n");
    SetEnvironmentVariableA("PW_WAB_CONTACTS", contacts.c_str());
    MachineTextOverride registration(kWabRegistration, "", WabStandInPath().c_str());
    OpenNew("Work");
    SetText(window, IDC_COMPOSE_TO, "b@x.org, a@x.org");
    SetText(window, IDC_COMPOSE_BCC, "hidden@x.org");
    // Posted, because the picker is modal and the handler stays inside it until it closes.
    PostMessageA(window, WM_COMMAND, IDC_COMPOSE_CC_BUTTON, 0);
    HWND picker = composer->WaitForWindow("Address Book");
    ASSERT_NE(picker, nullptr);
    HWND tree = GetDlgItem(picker, IDC_ABOOK_TREE);
    // The root item is the only contact. It is added to Cc, and OK closes the picker.
    TreeView_SelectItem(tree, TreeView_GetRoot(tree));
    Click(picker, IDC_ABOOK_ADD_CC);
    Click(picker, IDOK);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(picker); }, 5000));
    // The picker writes all three fields back: To comes back sorted, Cc gets the contact as a
    // quoted name with its address, and Bcc stays as it was.
    EXPECT_EQ(Field(IDC_COMPOSE_TO), "a@x.org, b@x.org");
    EXPECT_EQ(Field(IDC_COMPOSE_CC), "\"Ann Smith\" <ann@example.org>");
    EXPECT_EQ(Field(IDC_COMPOSE_BCC), "hidden@x.org");
    EXPECT_TRUE(composer->Close());
    // Cleared so that the variable does not reach later tests.
    SetEnvironmentVariableA("PW_WAB_CONTACTS", nullptr);
}

}  // namespace

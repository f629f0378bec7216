// The preview window in this process, on a thread of its own, worked
// through its menu and controls: the three views of the body, the header
// fields, reply and forward through the compose seam, the page it writes for
// the web browser, saving an attachment through the save dialog, and the
// stored placement.
#include "app/send/preview_window.h"

#include "app/mime/message_text.h"
#include "app/resources/resource_ids.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/ui/window_seams.h"
#include "support/dialog_driver.h"
#include "support/test_files.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Records the latest call through the compose seam; calls counts them, so a test can tell that
// exactly one reply or forward was asked for.
struct ComposeCall {
    int calls = 0;
    std::string account;
    int want = 0;
    bool forward = false;
    std::string quoted;  // the text of the part the compose window would quote
};
// Globals, because the seam and hook are plain function pointers with no context; SetUp resets
// both before each test.
ComposeCall g_compose;
std::string g_browserPath;

// Stands in for the compose window: it keeps the account, the wanted part and the forward flag,
// and asks GetMessageText for that same part, so a test sees what a reply would quote. When
// GetMessageText does not return ST_OK, quoted keeps its earlier value, which is empty after
// SetUp.
void Compose(const char* account, const MessageEntry*, const MimeMessage* message, int want, bool forward)
{
    ++g_compose.calls;
    g_compose.account = account != nullptr ? account : "";
    g_compose.want = want;
    g_compose.forward = forward;
    char* text = nullptr;
    if (GetMessageText(message, static_cast<uint32_t>(want), &text, nullptr) == ST_OK)
        g_compose.quoted = text;
    free(text);
}

// Keeps the path instead of starting a browser, so the test can read the page that was written.
void OpenInBrowser(const char* path)
{
    g_browserPath = path;
}

// Lines as the edit shows them, without carriage returns.
std::string WithoutCr(std::string text)
{
    // The edit control holds CRLF line ends, and every '\r' is dropped, so "a\r\nb" becomes "a\nb"
    // and can be compared with text written using "\n".
    std::string out;
    for (char c : text) {
        if (c != '\r')
            out += c;
    }
    return out;
}

// The plain part comes before the HTML part, and there is a Cc line and an encoded-word subject,
// so the first view, the HTML view and every header field each have something to show.
const std::string kAlternative = Crlf(
    "From: Carol <carol@example.com>\n"
    "To: Ann <ann@example.org>\n"
    "Cc: Bob <bob@example.org>\n"
    "Subject: =?utf-8?Q?Caf=C3=A9?= plans\n"
    "Date: Mon, 2 Mar 2026 17:42:05 +0000\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/alternative; boundary=\"alt\"\n"
    "\n"
    "--alt\n"
    "Content-Type: text/plain; charset=us-ascii\n"
    "\n"
    "Plain words here.\n"
    "--alt\n"
    "Content-Type: text/html; charset=us-ascii\n"
    "\n"
    "<html><body><p>HTML <b>words</b> here.</p></body></html>\n"
    "--alt--\n");

class PreviewWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset so that no call or path recorded by an earlier test is still present.
        g_compose = ComposeCall{};
        g_browserPath.clear();
        // Starts from the current seams and replaces only the compose window.
        WindowSeams seams = Seams();
        seams.openComposeWindow = Compose;
        SetWindowSeams(&seams);
        PreviewHooks hooks{};
        hooks.openInBrowser = OpenInBrowser;
        SetPreviewHooks(&hooks);
        // The profile lives in the temporary folder; the ASSERT stops the test if it cannot be
        // activated.
        const std::string profile = folder.File("Preview.pwpf");
        ASSERT_EQ(ActivateProfile(profile.c_str()), ST_OK);
        // With ShowHdr at 0 the window opens on the body. The last test sets it to 1 and sees the
        // source view checked instead.
        GlobalSettingsBlock()->ShowHdr = 0;
    }
    void TearDown() override
    {
        // The test may already have closed the window. PostMessage is used because the window
        // belongs to the preview thread, and IDCANCEL closes it.
        if (window != nullptr && IsWindow(window))
            PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        // The thread is dropped after the close is posted and before the profile, hooks and seams
        // are undone.
        thread.reset();
        DeactivateProfile();
        SetPreviewHooks(nullptr);
        SetWindowSeams(nullptr);
    }
    // Opens the preview on its own thread, which runs the window until it
    // has closed.
    void Open(const std::string& text, const char* caption)
    {
        thread = std::make_unique<DialogThread>([text, caption] {
            // "Work" is the account that a reply passes on; the first test checks it in
            // g_compose.account.
            OpenPreviewWindow("Work", text.c_str(), text.size());
            // The window was created on this thread, so this thread has to pump its messages; the
            // 60 s limit ends the thread if the window never closes.
            HWND preview = FindWindowA(nullptr, caption);
            PumpUntil([&] { return !IsWindow(preview); }, 60000);
        });
        // Waits for a window with this caption on the preview thread; the ASSERT below stops the
        // test if none appears.
        window = thread->WaitForWindow(caption);
        ASSERT_NE(window, nullptr);
    }
    std::string Body() const { return WithoutCr(GetText(window, IDC_PREVIEW_BODY)); }
    // GetMenuState returns 0xFFFFFFFF when no item has that command, so this reports whether the
    // menu offers the command at all.
    bool HasMenuItem(UINT command) const { return GetMenuState(GetMenu(window), command, MF_BYCOMMAND) != 0xFFFFFFFF; }
    bool Closed()
    {
        // Waits up to 5 s for the window to close, then drops the thread whatever the outcome.
        const bool closed = PumpUntil([&] { return !IsWindow(window); }, 5000);
        thread.reset();
        return closed;
    }

    TempFolder folder;
    MessageRecorder recorder;
    std::unique_ptr<DialogThread> thread;
    HWND window = nullptr;
};

TEST_F(PreviewWindowTest, AlternativePartsShowPlainThenHtmlAndAReplyQuotesWhatIsShown)
{
    // The subject is expected after the window decodes the encoded word, not as the raw bytes in
    // the header.
    const std::string subject = std::string("Caf") + "\xe9" + " plans";
    Open(kAlternative, ("Message preview: " + subject).c_str());
    EXPECT_EQ(GetText(window, IDC_PREVIEW_FROM), "Carol <carol@example.com>");
    EXPECT_EQ(GetText(window, IDC_PREVIEW_TO), "Ann <ann@example.org>");
    EXPECT_EQ(GetText(window, IDC_PREVIEW_CC), "Bob <bob@example.org>");
    EXPECT_EQ(GetText(window, IDC_PREVIEW_SUBJECT), subject);
    // Only the year is checked, so the test does not depend on how the date is formatted; the
    // streamed text shows the actual value when the check fails.
    EXPECT_NE(GetText(window, IDC_PREVIEW_DATE).find("2026"), std::string::npos) << GetText(window, IDC_PREVIEW_DATE);
    // The attachment list stays hidden when a message has no attachments.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, IDC_PREVIEW_ATTACHMENTS)));
    EXPECT_EQ(Body(), "Plain words here.");
    EXPECT_TRUE(HasMenuItem(IDM_PREVIEW_HTML));
    EXPECT_TRUE(HasMenuItem(IDM_PREVIEW_BROWSER));

    // A cross-thread SendMessage returns only after the handler has run, so Body() reads the new
    // view.
    SendMessageA(window, WM_COMMAND, IDM_PREVIEW_HTML, 0);
    EXPECT_EQ(Body(), "HTML words here.");
    SendMessageA(window, WM_COMMAND, IDM_PREVIEW_SOURCE, 0);
    EXPECT_EQ(Body(), WithoutCr(kAlternative));
    // A second Source command returns to the HTML view, which was showing before, and not to the
    // plain view.
    SendMessageA(window, WM_COMMAND, IDM_PREVIEW_SOURCE, 0);
    EXPECT_EQ(Body(), "HTML words here.");

    // The reply asks for the part shown, and the window closes.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_REPLY, 1), 0);
    // The reply went out with MAKEWPARAM(IDM_REPLY, 1), meaning notification code 1, the
    // accelerator form of WM_COMMAND.
    EXPECT_EQ(g_compose.calls, 1);
    EXPECT_EQ(g_compose.account, "Work");
    // The part asked for follows the view shown, which is HTML here.
    EXPECT_EQ(g_compose.want, WantHtmlText);
    EXPECT_FALSE(g_compose.forward);
    EXPECT_EQ(WithoutCr(g_compose.quoted), "HTML words here.");
    EXPECT_TRUE(Closed());
    // Closing stored the window's place.
    intptr_t width = 0;
    // SETTING_TXT_W is written when the window closes.
    EXPECT_EQ(GetSetting(SETTING_TXT_W, &width), ST_OK);
    EXPECT_GT(width, 0);
}

TEST_F(PreviewWindowTest, AnHtmlOnlyMessageAndThePageTheBrowserGets)
{
    // The page carries a script, a meta refresh, an onload handler, a remote image, a data image,
    // an iframe and a javascript: link, so each removal and each kept item below can be checked.
    const std::string html = Crlf(
        "From: Shop <shop@example.com>\n"
        "Subject: Offers\n"
        "MIME-Version: 1.0\n"
        "Content-Type: text/html; charset=us-ascii\n"
        "\n"
        "<html><head><script>steal()</script>"
        "<meta http-equiv=\"refresh\" content=\"0;url=http://shop.example/\"></head>"
        "<body onload=\"track()\"><p style=\"color: red\">Big offers</p>"
        "<img src=\"http://shop.example/pixel.gif\"><img src=\"data:image/gif;base64,R0lGOD\">"
        "<iframe src=\"http://shop.example/\"></iframe><a href=\"javascript:buy()\">buy</a></body></html>\n");
    Open(html, "Message preview: Offers");
    // Shown reduced to text through the plain view's fallback.
    EXPECT_EQ(Body().find("<"), std::string::npos) << Body();
    EXPECT_NE(Body().find("Big offers"), std::string::npos) << Body();
    // The HTML item is offered only alongside a plain alternative, while the browser item is still
    // offered.
    EXPECT_FALSE(HasMenuItem(IDM_PREVIEW_HTML));
    EXPECT_TRUE(HasMenuItem(IDM_PREVIEW_BROWSER));

    SendMessageA(window, WM_COMMAND, IDM_PREVIEW_BROWSER, 0);
    ASSERT_FALSE(g_browserPath.empty());
    EXPECT_NE(g_browserPath.find("pw-htmlpreview.htm"), std::string::npos);
    const std::string page = ReadWholeFile(g_browserPath);
    // rfind(...,0) == 0 means the page starts with this mark; 0014 is the length of
    // "about:internet", which has 14 characters.
    EXPECT_EQ(page.rfind("<!-- saved from url=(0014)about:internet -->", 0), 0u) << page;
    EXPECT_NE(page.find("Content-Security-Policy"), std::string::npos);
    for (const char* gone : {"<script", "steal", "refresh", "onload", "pixel.gif", "<iframe", "javascript"})
        EXPECT_EQ(page.find(gone), std::string::npos) << gone << " in " << page;
    // The inline style, the data image and the link text survive; only the javascript: target is
    // removed.
    for (const char* kept : {"<p style=\"color: red\">Big offers</p>", "data:image/gif;base64,R0lGOD", ">buy</a>"})
        EXPECT_NE(page.find(kept), std::string::npos) << kept << " not in " << page;
    DeleteFileA(g_browserPath.c_str());
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(Closed());
}

TEST_F(PreviewWindowTest, AnAttachmentIsSavedByteForByte)
{
    // 512 bytes made of every byte value twice, so any byte altered on the way is caught.
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    bytes += bytes;
    // base64 of the 512 bytes, in lines of 76 characters.
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string flat;
    // Groups of three bytes. 512 = 170 × 3 + 2, so the last group has left == 2 and ends with a
    // single '=', which gives 171 × 4 = 684 characters.
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        // Packs up to three bytes into 24 bits, with missing bytes taken as zero, and then reads
        // them out as four 6-bit indexes.
        const unsigned n = (unsigned char)bytes[i] << 16 | (left > 1 ? (unsigned char)bytes[i + 1] << 8 : 0) |
                           (left > 2 ? (unsigned char)bytes[i + 2] : 0);
        flat += kAlphabet[n >> 18 & 63];
        flat += kAlphabet[n >> 12 & 63];
        flat += left > 1 ? kAlphabet[n >> 6 & 63] : '=';
        flat += left > 2 ? kAlphabet[n & 63] : '=';
    }
    std::string encoded;
    // 684 = 9 × 76, so there are nine full lines, each ending in CRLF.
    for (size_t i = 0; i < flat.size(); i += 76)
        encoded += flat.substr(i, 76) + "\r\n";
    const std::string message =
        Crlf("Subject: Data\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"m\"\n\n--m\n"
             "Content-Type: text/plain\n\nSee the file.\n--m\n"
             "Content-Type: application/octet-stream; name=\"table.bin\"\n"
             "Content-Transfer-Encoding: base64\n\n") +
        encoded + "--m--\r\n";
    Open(message, "Message preview: Data");
    HWND list = GetDlgItem(window, IDC_PREVIEW_ATTACHMENTS);
    EXPECT_TRUE(IsWindowVisible(list));
    ASSERT_EQ(ListView_GetItemCount(list), 1);
    EXPECT_EQ(ListViewText(list, 0), "table.bin");

    // A double click on the row asks for a name in the save dialog.
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Value-initialising leaves iItem at 0, the only row.
    NMITEMACTIVATE click{};
    click.hdr.hwndFrom = list;
    click.hdr.idFrom = IDC_PREVIEW_ATTACHMENTS;
    click.hdr.code = NM_DBLCLK;
    // Sent from a thread of its own: the handler waits in the save dialog.
    HWND preview = window;
    // The cross-thread SendMessage blocks until the handler returns, which happens only after the
    // save dialog closes. It is therefore sent from another thread while this one drives the
    // dialog.
    DialogThread notify([&] { SendMessageA(preview, WM_NOTIFY, IDC_PREVIEW_ATTACHMENTS, reinterpret_cast<LPARAM>(&click)); });
    // The handler runs on the window's own thread, so the save dialog belongs to that thread.
    HWND save = thread->WaitForWindow("Save As");
    ASSERT_NE(save, nullptr);
    HWND field = FileDialogNameField(save);
    // The name field starts with the attachment's own name.
    EXPECT_EQ(WindowText(field), "table.bin");
    const std::string path = folder.File("saved.bin");
    // A full path puts the saved file inside the temporary folder.
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageA(save, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(notify.Join(10000));
    EXPECT_EQ(ReadWholeFile(path), bytes);

    // The source view holds the encoded attachment too.
    SendMessageA(window, WM_COMMAND, IDM_PREVIEW_SOURCE, 0);
    // The source view shows the raw message, so the first base64 line appears there unchanged.
    EXPECT_NE(Body().find(encoded.substr(0, 76)), std::string::npos);
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(Closed());
}

TEST_F(PreviewWindowTest, ASavedCopyWithoutDateShowsItsFirstFieldAndTheSourceWhenAskedFor)
{
    // A saved copy starts with its first header field; no Date field.
    GlobalSettingsBlock()->ShowHdr = 1;
    // There is no Date field, and the text ends with a line holding a single ".".
    const std::string copy = Crlf("From: First <first@example.org>\nSubject: Undated\n\nText\n.\n");
    Open(copy, "Message preview: Undated");
    EXPECT_EQ(GetText(window, IDC_PREVIEW_FROM), "First <first@example.org>");
    // "<?>" stands in for a date the message does not have.
    EXPECT_EQ(GetText(window, IDC_PREVIEW_DATE), "<?>");
    // With ShowHdr at 1 the window opens on the source view, and its menu item is checked.
    EXPECT_EQ(GetMenuState(GetMenu(window), IDM_PREVIEW_SOURCE, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_EQ(Body(), WithoutCr(copy));
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(Closed());
}

}  // namespace
